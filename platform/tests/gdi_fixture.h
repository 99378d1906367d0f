// A machine with the recording driver installed and one printer on it, for
// the tests of the graphics engine and the application-side GDI. The test
// holds its own load of the recorder so that its log outlives every DC.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "vplat/gdi.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace gdi_test {

inline constexpr const char16_t* kPrinter = u"Recording Printer";
inline constexpr const char16_t* kDriver = u"Vorl Recording Driver";

inline LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

// A public-only DEVMODE for the printer.
inline DEVMODEW make_devmode(SHORT paper = DMPAPER_A4, SHORT copies = 1) {
  DEVMODEW dm{};
  std::memcpy(dm.dmDeviceName, kPrinter, std::char_traits<char16_t>::length(kPrinter) * 2);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  dm.dmPaperSize = paper;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmCopies = copies;
  return dm;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string dir(vplat::kDriverDirectory);
    std::string error;
    ASSERT_TRUE(vplat::install_module(VPLAT_RECORDER_MODULE, dir + u"\\vrecord.dll", &error)) << error;
    ASSERT_TRUE(vplat::install_module(VPLAT_RECORDER_UI_MODULE, dir + u"\\vrecordui.dll", &error)) << error;
    std::ofstream(*vplat::map_path(dir + u"\\vrecord.dat")) << "recorder";
    DRIVER_INFO_2W di{3, w(kDriver), w(u"Windows x64"), w(u"vrecord.dll"), w(u"vrecord.dat"), w(u"vrecordui.dll")};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
    DEVMODEW dm = make_devmode();
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = w(kPrinter);
    pi.pPortName = w(u"FILE:");
    pi.pDriverName = w(kDriver);
    pi.pDevMode = &dm;
    pi.pPrintProcessor = w(u"winprint");
    pi.pDatatype = w(u"RAW");
    pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(nullptr, h) << GetLastError();
    ClosePrinter(h);
    recorder_ = LoadLibraryW((dir + u"\\vrecord.dll").c_str());
    ASSERT_NE(nullptr, recorder_);
    log_ = reinterpret_cast<const char* (*)()>(GetProcAddress(recorder_, "vrec_log"));
    clear_ = reinterpret_cast<void (*)()>(GetProcAddress(recorder_, "vrec_clear"));
    ASSERT_TRUE(log_ && clear_);
    clear_();
  }

  void TearDown() override {
    if (recorder_) FreeLibrary(recorder_);
  }

  HDC open_dc(const DEVMODEW* dm = nullptr) {
    DEVMODEW def = make_devmode();
    return CreateDCW(nullptr, kPrinter, nullptr, dm ? dm : &def);
  }

  // A DC with an open document and page; the log starts after them.
  HDC open_page() {
    HDC dc = open_dc();
    if (!dc) return nullptr;
    DOCINFOW di{sizeof(DOCINFOW), u"Test", nullptr, nullptr, 0};
    if (StartDocW(dc, &di) <= 0 || StartPage(dc) <= 0) return nullptr;
    clear_();
    return dc;
  }

  std::string log() const { return log_(); }
  void clear() { clear_(); }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(log_());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // The calls in order: the first word of every line that starts one (and
  // the event name of document events).
  std::vector<std::string> calls(bool with_font_queries = false) const {
    std::vector<std::string> out;
    for (const std::string& l : lines()) {
      if (l.empty() || l[0] == ' ' || l.rfind("vrui ", 0) == 0) continue;
      std::istringstream words(l);
      std::string first, second;
      words >> first >> second;
      if (!with_font_queries && (first.rfind("DrvQuery", 0) == 0 || first == "DrvGetGlyphMode")) continue;
      out.push_back(first == "DrvDocumentEvent" ? second : first);
    }
    return out;
  }

  // The lines from the first one that starts with `start` (included) on.
  std::vector<std::string> from(const std::string& start) const {
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& l : lines()) {
      if (!on && l.rfind(start, 0) == 0) on = true;
      if (on) out.push_back(l);
    }
    return out;
  }

 private:
  vplat::testing::TempMachine machine_;
  HMODULE recorder_ = nullptr;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
};

}  // namespace gdi_test
