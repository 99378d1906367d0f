/*
 * Sets up a complete job header run for the PJL tests: a host with the data libraries installed,
 * fixed user, computer and clock facts, a loaded model, and settings that a test can change. Tests
 * load a model, adjust settings through Set, SetText or PlainJob, and then build the header text
 * with Build or Header. The job info holds a view of the fixture's settings, so changes made after
 * SetUp reach the next header. TearDown gives back only what was really acquired.
 */
#include "pjl_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "pclcommon/base/text_services.h"
#include "pclcommon/pjl/pjl_text.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "stream_read.h"

using vorl::DDMID;

namespace {

// A missing file is reported with EXPECT, because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return vtest::ReadAllBytes(in);
}

}  // namespace

// The libraries must be installed before LoadDataAccessLibrary looks for them. GoogleTest runs
// TearDown even after a fatal failure here, so data_access_ is set only once the load has
// succeeded.
void PjlTest::SetUp() {
  SetUpHost();
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  Install(PCL_TEST_QELPK, u"qelpk64.dll");
  ASSERT_EQ(LoadDataAccessLibrary(host_), 1);
  data_access_ = true;
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "ada"));
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kComputerName, "LAB7"));
  FixClock(2026, 3, 14, 9, 26, 53);
  // The mode is kept outside the fixture, so it is reset here to keep one test's choice from
  // reaching the next.
  SetPjlTextMode(PjlTextMode::kUndecided);
  info_.settings = SettingsView(block_, record_);
  info_.document_name = u"Quarterly report.docx";
}

// The printer and the model go before the data access library, and the base fixture comes last,
// since it was set up first.
void PjlTest::TearDown() {
  if (printer_) ClosePrinter(printer_);
  vplat::release_clock();
  if (model_.loaded) UnloadModelDatabaseFiles(&model_, &base_);
  if (data_access_) UnloadDataAccessLibrary();
  DriverDirectoryTest::TearDown();
}

void PjlTest::FixClock(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  vplat::fix_clock(t);
}

void PjlTest::LoadModel(const char* model_file, const char* base_file, const std::string& dir) {
  // Lets a test load a second model without leaking the first one.
  if (model_.loaded) UnloadModelDatabaseFiles(&model_, &base_);
  ASSERT_EQ(LoadModelDatabaseFromBytes(ReadFile(dir + "/" + model_file), ReadFile(dir + "/" + base_file), &model_,
                                       &base_),
            kPclOk);
}

// The current value is read only to learn the setting's type and size, so callers can pass a plain
// number for a setting of any width up to 8 bytes.
void PjlTest::Set(DDMID id, std::int64_t value) {
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t slot[8] = {};
  ASSERT_EQ(GetSettingValue(id, block_.data(), record_.data(), &type, &size, slot), kPclOk) << vorl::to_u16(id);
  std::uint8_t bytes[8] = {};
  // Spreads the value out with the lowest byte first: 600 is 0x258 and gives 0x58, 0x02 and then
  // zeros. The setter is told the real size, so a 16-bit setting uses the first two bytes.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  ASSERT_EQ(SetSettingValue(id, block_.data(), record_.data(), type, size, bytes), kPclOk) << vorl::to_u16(id);
}

void PjlTest::SetText(DDMID id, std::u16string_view text) {
  // A string_view need not end in a zero, so a copy supplies one. The setter gets the address of
  // the text pointer and a size in bytes that includes the terminator: "ada" counts as 2 * (3 + 1)
  // = 8.
  const std::u16string terminated(text);
  const WCHAR* address = terminated.c_str();
  ASSERT_EQ(SetSettingValue(id, block_.data(), record_.data(), kValueText,
                            static_cast<std::int32_t>(2 * (terminated.size() + 1)), &address),
            kPclOk)
      << vorl::to_u16(id);
}

void PjlTest::PlainJob() {
  Set(DDMID::Copies, 1);     // dmCopies
  Set(DDMID::Color, 2);     // dmColor: colour
  Set(DDMID::Duplex, 1);     // dmDuplex: simplex
  Set(DDMID::PrintQuality, 600);   // dmPrintQuality
  Set(DDMID::PagesPerSheet, 1);    // pages per sheet
  Set(DDMID::MpTrayPaper, 9);    // paper: A4
}

// Returns the builder's result, negative on failure, in which case the output string is left
// alone.
int PjlTest::Build(std::string* out) {
  const int bound = GetPjlHeaderMaxSize(&model_, &base_);
  EXPECT_GT(bound, 0);
  // The filler is not zero, so the terminator check below passes only if the builder wrote one. A
  // bound of 0 or less still yields one byte, because the EXPECT above does not stop the function.
  std::vector<char> buffer(static_cast<std::size_t>(bound > 0 ? bound : 1), '\x7F');
  const int n = BuildPjlJobHeader(&model_, &base_, &info_, buffer.data(), buffer.size());
  if (n >= 0) {
    EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0');
    if (out) out->assign(buffer.data(), static_cast<std::size_t>(n));
  }
  return n;
}

std::string PjlTest::Header() {
  std::string header;
  const int n = Build(&header);
  EXPECT_GE(n, 0);
  return header;
}

HANDLE PjlTest::AddPrinter() {
  DRIVER_INFO_3W di{};
  std::u16string deps = u"vorldata.dll";
  // Dependent files are a list closed by an empty string: this zero ends the name, and the
  // string's own terminator ends the list.
  deps.push_back(0);
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(u"Vorl Colour PCL6");
  di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
  di.pDriverPath = const_cast<LPWSTR>(u"vorlgfx.dll");
  di.pDataFile = const_cast<LPWSTR>(u"VORLC35.DDD");
  di.pConfigFile = const_cast<LPWSTR>(u"vorlui.dll");
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
  for (const char16_t* f : {u"vorlgfx.dll", u"VORLC35.DDD"}) WriteMachineFile(DriverPath(f), "MZ");
  EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(u"KV-C3550");
  pi.pPortName = const_cast<LPWSTR>(u"IP_127.0.0.1");
  pi.pDriverName = di.pName;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  EXPECT_NE(added, nullptr) << GetLastError();
  // The handle from adding is closed and the printer reopened with full access. That second handle
  // is kept in printer_, which TearDown closes.
  if (added) ClosePrinter(added);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_TRUE(OpenPrinterW(pi.pPrinterName, &printer_, &defaults));
  return printer_;
}

void PjlTest::AddUserDefinedPaperForm() {
  info_.printer = AddPrinter();
  ASSERT_NE(info_.printer, nullptr);
  WCHAR name[64] = {};
  // The form gets the name belonging to slot 0, so it can be found as that slot's paper.
  ASSERT_EQ(MakeUserDefinedPaperName(0, name, 64), 1);
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.pName = name;
  form.Size = {210449, 297051};  // rounds to 210 x 297 mm
  form.ImageableArea = {0, 0, 210449, 297051};
  ASSERT_TRUE(AddFormW(info_.printer, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
}
