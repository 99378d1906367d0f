// A fresh machine with one printer, the resource file in the driver
// directory and a spool job started on the printer as GDI starts it for a
// DC: the sink the output tests write to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "testing/test_printer.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"
#include "stream_read.h"

namespace output_test {

inline constexpr const char16_t* kPrinter = u"Vorl Output Printer";

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vplat::clear_message_boxes();
    const std::u16string dir(vplat::kDriverDirectory);
    ASSERT_TRUE(vplat::install_module(VORLGFX_TEST_VORLRES, dir + u"\\vorlres.vrs"));
    resources_ = LoadLibraryExW((dir + u"\\vorlres.vrs").c_str(), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(resources_, nullptr);
    ASSERT_TRUE(vorlgfx::testing::AddTestPrinter(kPrinter)) << GetLastError();
  }

  void TearDown() override {
    if (job_handle_) ClosePrinter(job_handle_);
    if (resources_) FreeLibrary(resources_);
    vplat::clear_all_failures();
    vplat::clear_message_boxes();
  }

  // Starts a spool job on the printer as GDI does for a DC.
  HANDLE StartGdiJob(const char16_t* document = u"Output test") {
    std::u16string printer = kPrinter;
    EXPECT_TRUE(OpenPrinterW(printer.data(), &job_handle_, nullptr));
    std::u16string doc = document, raw = u"RAW";
    DOC_INFO_1W di{doc.data(), nullptr, raw.data()};
    job_ = StartDocPrinterW(job_handle_, 1, reinterpret_cast<LPBYTE>(&di));
    EXPECT_NE(job_, 0u);
    return job_handle_;
  }

  // Ends GDI's job and answers the bytes it spooled.
  std::vector<std::uint8_t> EndGdiJob() {
    EXPECT_TRUE(EndDocPrinter(job_handle_));
    return SpooledBytes(job_);
  }

  static std::vector<std::uint8_t> SpooledBytes(DWORD job) {
    const auto file = vplat::spool_file_of_job(job);
    if (!file) return {};
    return ReadHostFile(*file);
  }

  static std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  static std::vector<std::uint8_t> ReadMachineFile(std::u16string_view windows_path) {
    const auto host = vplat::map_path(windows_path);
    return host ? ReadHostFile(*host) : std::vector<std::uint8_t>{};
  }

  vplat::testing::TempMachine machine_;
  HMODULE resources_ = nullptr;
  HANDLE job_handle_ = nullptr;
  DWORD job_ = 0;
};

}  // namespace output_test
