// OupmFunction of the built tamsfr.kpl as the plug-ins reach it: every id
// asked through CallPrinterFunction (function 0 first), and the ids the
// dispatcher answers without listing them called on the export itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "ps_fixture.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/text/field_text.h"

namespace {

using pscommon::PrinterFunctionId;
using Id = PrinterFunctionId;

// Gives each test a started environment with the module installed. Tests call listed ids through
// CallPrinterFunction and use Export for ids which that path would refuse.
class OupmFunctionTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override {
    Install(PS_TEST_TAMSFR, u"tamsfr.kpl");
    // A fatal failure in SetUp keeps the test body from running, so no test calls into a module
    // that did not start.
    ASSERT_TRUE(Start());
  }

  // The export itself, for the ids that are not listed.
  pscommon::OupmFunctionProc Export() const {
    const HMODULE module = pscommon::GetPrinterFunctionModule();
    // Null is returned when the module or the export is absent; the tests assert on it before they
    // call through the pointer.
    return module ? reinterpret_cast<pscommon::OupmFunctionProc>(GetProcAddress(module, "OupmFunction")) : nullptr;
  }

  static constexpr WORD kModel = 9007;
};

// The output's first bytes after the call; EE where nothing was written.
std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    // The high four bits come first, so the byte 0x2F is printed as "2F".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

TEST_F(OupmFunctionTest, EveryListedIdIsAnsweredForTheModelAndRefusedForOthers) {
  // The keyword function takes its capacity through a pointer, so the number needs a variable
  // whose address can stand in the table.
  const std::uint32_t capacity_9 = 9;
  const char* product = "Laser Printer 7400qe";
  // The expected bytes show the width of an answer as well as its value: type 9007 is 0x232F and
  // fills two bytes as 2F 23, while the capability bits fill four. Rows with false in the third
  // value expect EE throughout, because a refused call must write nothing. The picture's input is
  // split into two literals, since \0 followed by the digit 2 would be read as one octal escape.
  const struct {
    Id id;
    WORD printer_type;
    const void* input;
    bool called;
    const char* output;  // the first 8 bytes
  } cases[] = {
      {Id::PrinterType, kModel, product, true, "2F 23 EE EE EE EE EE EE"},
      {Id::PrinterType, 0, product, true, "2F 23 EE EE EE EE EE EE"},  // asked for any type
      {Id::PrinterType, 0, "Laser Printer 7400QE", true, "00 00 EE EE EE EE EE EE"},
      {Id::ReadModelString, kModel, nullptr, true, "00 EE EE EE EE EE EE EE"},
      {Id::CompareModelString, kModel, "x", true, "00 00 00 00 EE EE EE EE"},
      {Id::JobControlSupport, kModel, nullptr, true, "03 00 EE EE EE EE EE EE"},
      {Id::ArchiveSupport, kModel, nullptr, true, "00 00 EE EE EE EE EE EE"},
      {Id::SecurePrintSupport, kModel, nullptr, true, "04 00 EE EE EE EE EE EE"},
      {Id::StorageKeyword, kModel, nullptr, true, "4F 70 74 69 6F 6E 32 00"},  // "Option2"
      {Id::StorageBuiltIn, kModel, nullptr, true, "00 00 00 00 EE EE EE EE"},
      {Id::DeviceOptionCount, kModel, nullptr, true, "03 00 00 00 EE EE EE EE"},
      {Id::CapabilityBits, kModel, nullptr, true, "70 3A 03 00 EE EE EE EE"},
      {Id::InstalledOptionKeywords, kModel, &capacity_9, true, "4F 70 74 69 6F 6E 31 00"},  // "Option1", ...
      {Id::DevicePicture, kModel, "Option1\0" "2TrayModule\0", true, "FC 2A 00 00 EE EE EE EE"},  // 11004
      {Id::JobControlSupport, 1, nullptr, false, "EE EE EE EE EE EE EE EE"},
      {Id::CapabilityBits, 0, nullptr, false, "EE EE EE EE EE EE EE EE"},
      {Id::TrayCode, kModel, "Tray1", false, "EE EE EE EE EE EE EE EE"},      // answered, not listed
      {Id::TrayMediaCode, kModel, nullptr, false, "EE EE EE EE EE EE EE EE"},
      {Id::UserSizeFeature, kModel, nullptr, false, "EE EE EE EE EE EE EE EE"},
      {Id::IsUserSizeOption, kModel, "x", false, "EE EE EE EE EE EE EE EE"},
      {static_cast<Id>(101), kModel, nullptr, false, "EE EE EE EE EE EE EE EE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    std::array<std::uint8_t, 64> output;
    // The fill value marks bytes that the call leaves alone, so a write that is too wide shows up
    // in the comparison.
    output.fill(0xEE);
    EXPECT_EQ(pscommon::CallPrinterFunction(c.id, c.printer_type, const_cast<void*>(c.input), output.data()), c.called);
    EXPECT_EQ(Hex(output.data(), 8), c.output);
  }
}

TEST_F(OupmFunctionTest, FunctionZeroAnswersWhatTheListHolds) {
  const auto entry = Export();
  ASSERT_NE(entry, nullptr);
  // Id 1 is supported even for the unknown type 4711, while 102 needs a known model. Ids 4, 7, 600
  // and 101 are not in the list and answer 0 for the model too.
  const struct {
    DWORD asked;
    WORD printer_type;
    DWORD answer;
  } cases[] = {{1, 4711, 1}, {1, kModel, 1}, {102, kModel, 1}, {102, 4711, 0}, {4, kModel, 0},
               {7, kModel, 0}, {600, kModel, 0}, {101, kModel, 0}, {1007, kModel, 1}, {1003, kModel, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // The preset value differs from both 0 and 1, so an answer that was never written fails the
    // comparison.
    DWORD answer = 0xEEEEEEEE;
    // The id asked about is passed as the pointer value itself, as function 0 expects, and not as
    // the address of a variable.
    entry(0, c.printer_type, reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(c.asked)), &answer);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(OupmFunctionTest, TheRuleTablesAreAddressesIntoTheModule) {
  // The output receives an address, so a pointer to this pointer is passed and the records are
  // then read in place.
  const pscommon::FieldRuleRecord* rules = nullptr;
  ASSERT_TRUE(pscommon::CallPrinterFunction(Id::FieldRuleAdjustments, kModel, nullptr, &rules));
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules[0].id, 11104);
  EXPECT_EQ(rules[0].flags, 0xC0013u);
  EXPECT_EQ(rules[1].maximum, 12);
  // Id 0 marks the end of the rules, the sign by which a reader without a count knows where to
  // stop.
  EXPECT_EQ(rules[2].id, 0);
  const pscommon::FieldRuleRecord* codes = nullptr;
  ASSERT_TRUE(pscommon::CallPrinterFunction(Id::DeviceCodeTable, kModel, nullptr, &codes));
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes[0].id, 8);
  EXPECT_EQ(codes[0].flags, 0x20000u);
  EXPECT_EQ(codes[0].maximum, 12);
}

TEST_F(OupmFunctionTest, InstalledOptionKeywordsAreWrittenOnlyWhenTheyFit) {
  // The list needs exactly 9 bytes, so 9 is the smallest capacity that fits and 8 the largest that
  // does not.
  for (const DWORD capacity : {9u, 8u}) {
    std::array<char, 16> output;
    output.fill('#');
    // The call itself succeeds for both capacities; whether the list fitted shows only in the
    // buffer.
    ASSERT_TRUE(pscommon::CallPrinterFunction(Id::InstalledOptionKeywords, kModel, const_cast<DWORD*>(&capacity),
                                              output.data()));
    // Ten bytes are compared: with capacity 9 the tenth must still be '#', so nothing was written
    // past the list, and with capacity 8 all ten must be untouched.
    EXPECT_EQ(std::string(output.data(), 10), capacity == 9 ? std::string("Option1\0\0#", 10) : std::string(10, '#'));
  }
}

TEST_F(OupmFunctionTest, TheDevicePictureFollowsTheHostsAnswerForTheTrayModule) {
  // The sizes are given because the texts contain NULs, and they count the literal's own one:
  // "Option1\0None\0" is 8 + 5 + 1 = 14. The literals are split before 3 and 4 so that \0 and the
  // digit do not merge into one octal escape. An option without a picture, a missing Option1 and
  // an empty answer all give 0.
  const struct {
    const char* answer;  // alternating keyword and option
    std::size_t size;
    DWORD bitmap;
  } cases[] = {
      {"Option1\0None\0", 14, 11002},
      {"Option2\0True\0Option1\0" "3TrayModule\0", 34, 11005},
      {"Option1\0" "4TrayModule\0", 21, 0},
      {"Option2\0True\0", 14, 0},
      {"", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitmap);
    std::string answer(c.answer, c.size);
    // The added NUL gives even the empty answer two NULs, so that it too ends as a multi-string.
    answer.push_back('\0');
    DWORD bitmap = 0xEEEEEEEE;
    ASSERT_TRUE(pscommon::CallPrinterFunction(Id::DevicePicture, kModel, answer.data(), &bitmap));
    EXPECT_EQ(bitmap, c.bitmap);
  }
}

TEST_F(OupmFunctionTest, DeviceParametersAreGivenToARecordOfTheirSize) {
  pscommon::DeviceCommParams params{};
  params.size = sizeof params;
  ASSERT_TRUE(pscommon::CallPrinterFunction(Id::DeviceCommParams, kModel, nullptr, &params));
  EXPECT_STREQ(params.probe_module, "qelprobe2.dll");
  EXPECT_STREQ(params.device_identity, "1.3.6.1.4.1.57213.10898.10.2");
  EXPECT_STREQ(params.third_text, "");

  pscommon::DeviceCommParams other{};
  // A size that does not match makes the function leave the record alone. The call still counts as
  // made, so the null field is what shows the refusal.
  other.size = 16;
  ASSERT_TRUE(pscommon::CallPrinterFunction(Id::DeviceCommParams, kModel, nullptr, &other));
  EXPECT_EQ(other.probe_module, nullptr);
}

TEST_F(OupmFunctionTest, TrayCodesOfAModelWithoutTrayTable) {
  const auto entry = Export();
  ASSERT_NE(entry, nullptr);
  WORD code = 0xEEEE;
  // These ids are answered but not listed, so they are called on the export. The special slot name
  // gives 0 before the missing tray table is considered.
  entry(static_cast<DWORD>(Id::TrayCode), kModel, const_cast<char*>("*UseFormTrayTable"), &code);
  EXPECT_EQ(code, 0);
  entry(static_cast<DWORD>(Id::TrayCode), kModel, const_cast<char*>("Tray1"), &code);
  EXPECT_EQ(code, 11);
  pscommon::TrayMediaOptions options{"Tray1", "Plain"};
  entry(static_cast<DWORD>(Id::TrayMediaCode), kModel, &options, &code);
  // The tray code is 11 and not 8, so the media type "Plain" is never looked up.
  EXPECT_EQ(code, 11);
  DWORD untouched = 0xEEEEEEEE;
  // An id outside the switch must leave the output as it was, which the preset value makes
  // visible.
  entry(4242, kModel, nullptr, &untouched);
  EXPECT_EQ(untouched, 0xEEEEEEEEu);
}

}  // namespace
