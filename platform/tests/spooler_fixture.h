// A machine with one driver installed and one printer added, for the spooler's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "vplat/devmode.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace spooler_test {

inline constexpr const char16_t* kPrinter = u"Vorl Colour 5500";
inline constexpr const char16_t* kDriver = u"Vorl Colour PCL6";
inline constexpr const char16_t* kPort = u"IP_127.0.0.1";

// A DEVMODE of the public part and `extra` driver bytes (0x5A each).
inline std::vector<BYTE> make_devmode(WORD extra, SHORT paper) {
  // The public part is overwritten below, so the 0x5A filler survives only in the driver's extra
  // bytes.
  std::vector<BYTE> buf(sizeof(DEVMODEW) + extra, 0x5A);
  DEVMODEW dm{};
  // Copies the 16 characters without a terminator; the zeroed structure supplies it. A longer name
  // must stay below the 32 characters of dmDeviceName.
  std::memcpy(dm.dmDeviceName, kPrinter, std::char_traits<char16_t>::length(kPrinter) * 2);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x5010;
  dm.dmSize = sizeof(DEVMODEW);
  // dmSize plus dmDriverExtra must equal the buffer's length, since readers find the end of the
  // block from these two fields.
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_PAPERSIZE;
  dm.dmPaperSize = paper;
  std::memcpy(buf.data(), &dm, sizeof dm);
  return buf;
}

// Owns a printer handle for one test.
struct Printer {
  HANDLE h = nullptr;
  Printer() = default;
  explicit Printer(HANDLE handle) : h(handle) {}
  ~Printer() {
    if (h) ClosePrinter(h);
  }
  // A copy would close the same handle twice.
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  // Lets the wrapper be passed straight to the spooler calls; it keeps ownership, so callers must
  // not close the result.
  operator HANDLE() const { return h; }
};

// Set-up goes in order of dependence: driver files, then the driver, then the printer that names
// it.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"vorlgfx.dll", "vorlui.dll", "vorlmdl.ddd"}) put_driver_file(f, "MZ");
    install_driver();
    // A failed ASSERT inside install_driver returns only from that function, so it has to be
    // checked for here.
    if (HasFatalFailure()) return;
    devmode_ = make_devmode(8, DMPAPER_A4);
    HANDLE h = add_printer(kPrinter, devmode_.data());
    ASSERT_NE(nullptr, h) << GetLastError();
    // Tests open their own handles, with the access each one needs.
    ClosePrinter(h);
  }

  void put_driver_file(const std::string& name, const std::string& content) {
    std::ofstream(*vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(name)))
        << content;
  }

  void install_driver() {
    // A list of names, each ended by a null, with one more null after the last. The nulls are
    // appended singly because a literal would be cut at its first one; the string's own terminator
    // closes the list.
    std::u16string deps = u"vorldata.dll";
    deps += u'\0';
    deps += u"vorlres.vrs";
    deps += u'\0';
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(kDriver);
    di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    di.pDriverPath = const_cast<LPWSTR>(u"vorlgfx.dll");
    // Names the file placed as vorlmdl.ddd, but with a foreign directory and in capitals.
    di.pDataFile = const_cast<LPWSTR>(u"c:\\somewhere\\VORLMDL.DDD");
    di.pConfigFile = const_cast<LPWSTR>(u"vorlui.dll");
    di.pDependentFiles = deps.data();
    di.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
  }

  // The caller owns the returned handle and must close it; null means the printer was not added.
  HANDLE add_printer(const char16_t* name, BYTE* devmode,
                     DWORD attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_NETWORK) {
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(name);
    pi.pPortName = const_cast<LPWSTR>(kPort);
    pi.pDriverName = const_cast<LPWSTR>(kDriver);
    pi.pComment = const_cast<LPWSTR>(u"Second floor");
    pi.pLocation = const_cast<LPWSTR>(u"Room 12");
    pi.pDevMode = reinterpret_cast<LPDEVMODEW>(devmode);
    pi.Attributes = attributes;
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  }

  // Opens the test printer; null when refused.
  HANDLE open(ACCESS_MASK access, const char16_t* name = kPrinter) {
    // Only the access is filled in. With access 0 these defaults are not passed at all, so the
    // open asks for nothing specific.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, access ? &defaults : nullptr)) return nullptr;
    return h;
  }

  vplat::testing::TempMachine machine_;
  std::vector<BYTE> devmode_;
};

// True when [p, p + n) lies inside `buf`.
inline bool inside(const std::vector<BYTE>& buf, const void* p, std::size_t n) {
  const auto* b = static_cast<const BYTE*>(p);
  // The end may coincide with the buffer's end: in 10 bytes, offset 8 with n = 2 passes and n = 3
  // does not.
  return b >= buf.data() && b + n <= buf.data() + buf.size();
}

// A null pointer becomes readable text, so a comparison fails with a message instead of crashing.
inline std::u16string str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

}  // namespace spooler_test
