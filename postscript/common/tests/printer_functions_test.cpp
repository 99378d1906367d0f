// The printer-function module: loaded from the driver directory under the
// base name of string 2 and ".kpl", asked whether it supports a function
// before the function is called, and its absence answered and logged.
#include <gtest/gtest.h>

#include <string>

#include "ps_fixture.h"
#include "pscommon/module/printer_functions.h"
#include "vplat/module_services.h"

namespace {

using pscommon::PrinterFunctionId;

// Each test installs its own module file or leaves it out, then judges the outcome by return
// values, the log and the module's own record of the calls it received. The loaded module is state
// of the whole process, so the tests also check its reference count, which tells whether an
// attempt loaded it again, kept it or freed it.
class PrinterFunctionsTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { StartLogging(4); }

  // GetModuleHandleW takes no reference, so reading the record leaves the count checked by the
  // tests unchanged.
  static std::string Calls() {
    const HMODULE module = GetModuleHandleW(DriverPath(u"tamsfr.kpl").c_str());
    if (!module) return "(not loaded)";
    using Recorded = const char* (*)();
    const auto recorded = reinterpret_cast<Recorded>(GetProcAddress(module, "RecordedPrinterFunctionCalls"));
    return recorded ? recorded() : "(no record)";
  }
};

TEST_F(PrinterFunctionsTest, AsksFunctionZeroFirstAndCallsOnlyWhatIsSupported) {
  Install(PS_TEST_FUNCTIONS, u"tamsfr.kpl");
  // A record entry is the function number with the printer type in brackets. Function 0 asks for
  // support: type 9007 gives 0(9007);1001(9007); for the capability bits, while type 1 ends after
  // 0(1); because the answer was no.
  const struct {
    PrinterFunctionId function;
    WORD printer_type;
    bool called;
    DWORD answer;  // the output's first bytes; 0xEEEEEEEE untouched
    const char* calls;
  } cases[] = {
      {PrinterFunctionId::PrinterType, 0, true, 0xEEEE0000 | 9007, "0(0);1(0);"},
      {PrinterFunctionId::CapabilityBits, 9007, true, 0x33A70, "0(9007);1001(9007);"},
      {PrinterFunctionId::CapabilityBits, 1, false, 0xEEEEEEEE, "0(1);"},
      {PrinterFunctionId::JobControlSupport, 9007, false, 0xEEEEEEEE, "0(9007);"},
  };
  std::string all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calls);
    // The fill shows how much was written: the printer type takes only the low two bytes, so 9007
    // (0x232F) leaves 0xEEEE232F.
    DWORD output = 0xEEEEEEEE;
    EXPECT_EQ(pscommon::CallPrinterFunction(c.function, c.printer_type, nullptr, &output), c.called);
    EXPECT_EQ(output, c.answer);
    // The module's record runs on from case to case, so the expected text has to grow with it.
    all += c.calls;
    EXPECT_EQ(Calls(), all);
  }
  // Loaded once for all calls.
  EXPECT_EQ(vplat::module_reference_count(GetModuleHandleW(DriverPath(u"tamsfr.kpl").c_str())), 1);
  EXPECT_NE(pscommon::GetPrinterFunctionModule(), nullptr);
  EXPECT_EQ(ReadLog(), "");
}

TEST_F(PrinterFunctionsTest, AMissingModuleFailsEveryCallAndIsLoggedEachTime) {
  DWORD output = 0xEEEEEEEE;
  EXPECT_FALSE(pscommon::CallPrinterFunction(PrinterFunctionId::PrinterType, 0, nullptr, &output));
  // This makes a load attempt of its own, which accounts for the second of the two log entries
  // counted below.
  EXPECT_EQ(pscommon::GetPrinterFunctionModule(), nullptr);
  EXPECT_EQ(output, 0xEEEEEEEE);
  const std::string line =
      "KVPS[ERROR]: printer_functions.cpp(";
  // Searched apart from the prefix, because a source line number stands between them. 126 is
  // ERROR_MOD_NOT_FOUND.
  const std::string text =
      "PrinterFunctions: Cannot load the Printer DLL [name = c:\\windows\\system32\\spool\\drivers\\x64\\3\\tamsfr.kpl, "
      "err = 126].\r\n";
  const std::string log = ReadLog();
  std::size_t lines = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << log;
  EXPECT_NE(log.find(line), std::string::npos);
}

TEST_F(PrinterFunctionsTest, AModuleWithoutTheExportStaysLoadedUntilTheNextAttempt) {
  Install(PS_TEST_HOST, u"tamsfr.kpl");  // a module without OupmFunction
  const std::u16string path = DriverPath(u"tamsfr.kpl");
  EXPECT_FALSE(pscommon::LoadPrinterFunctionModule());
  const HMODULE first = GetModuleHandleW(path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vplat::module_reference_count(first), 1);

  // The next attempt frees it before loading again; then a module with the
  // export takes its place.
  Install(PS_TEST_FUNCTIONS, u"tamsfr.kpl");
  EXPECT_TRUE(pscommon::LoadPrinterFunctionModule());
  const HMODULE second = GetModuleHandleW(path.c_str());
  ASSERT_NE(second, nullptr);
  // Both modules have the same path, so the count alone can't tell them apart; the export checked
  // next proves that the new one is loaded.
  EXPECT_EQ(vplat::module_reference_count(second), 1);
  EXPECT_NE(GetProcAddress(second, "OupmFunction"), nullptr);

  pscommon::UnloadPrinterFunctionModule();
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

}  // namespace
