// The private DEVMODE part's defaults and '$' keywords, byte by byte against
// parts written out here, the merge of another part and where the part lies
// in a full DEVMODE.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/fault.h"

namespace {

using pscommon::KeywordValueType;
using T = KeywordValueType;
using Part = std::array<std::uint8_t, 200>;

// The defaults: size 200, "QMWT", "0040", then a body of zeros but the flag
// bits "$UseDocumentMonitor" and "$DisableFrameNup".
vtest::Bytes DefaultBytes() {
  // Written by hand, without the code under test, so that it can judge InitPrivateDevmode. The
  // literal covers bytes 0 to 35: 12 of header, 4 of printer type, 16 of identity and 4 of flags.
  // Numbers are little-endian, so C8 00 is 200 and 01 02 00 00 is 0x201, bit 0 and bit 9.
  vtest::Bytes part = vtest::hex(
      "C8 00 00 00  51 4D 57 54  30 30 34 30"  // size, "QMWT", "0040"
      "00 00 00 00"                           // printer type, reserved
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // identity
      "01 02 00 00");                         // flags 0x201
  part.resize(200, 0);
  return part;
}

// The same part as made by the code under test. EXPECT_TRUE stands here because gtest's ASSERT
// macros return without a value, which a function returning a Part does not allow.
Part Defaults() {
  Part part{};
  EXPECT_TRUE(pscommon::InitPrivateDevmode(part));
  return part;
}

// For keywords whose value is text. A refused read comes back as "(fails)", so a test can expect a
// refusal in the same way as an option name.
std::string ReadText(const Part& part, const char* keyword) {
  char text[64] = {};
  if (!pscommon::GetDevmodeValue(part, keyword, nullptr, text, sizeof text)) return "(fails)";
  return text;
}

TEST(PrivateDevmodeTest, DefaultsAreTheHeaderAndTwoFlags) {
  EXPECT_BYTES_EQ(DefaultBytes(), Defaults());
  DWORD size = 0;
  ASSERT_TRUE(pscommon::GetPrivateDevmodeSize(&size));
  EXPECT_EQ(size, 200u);
  EXPECT_FALSE(pscommon::GetPrivateDevmodeSize(nullptr));
  std::array<std::uint8_t, 199> short_part{};
  EXPECT_FALSE(pscommon::InitPrivateDevmode(short_part));

  const Part part = Defaults();
  // In a body of zeros an option keyword reads as its option 0, and "$JobType" and
  // "$ImageRotation" read as the choice that has no flag bit set. "General" and "Black" both come
  // from the same zero byte at 198.
  for (const auto& [keyword, text] : std::vector<std::pair<const char*, const char*>>{
           {"$JobType", "Normal"},
           {"$ImageRotation", "None"},
           {"$SpecifyDocName", "Auto"},
           {"$BannerSheet", "UsePrinterSetting"},
           {"$BindMarginLocation", "None"},
           {"$MixSizedOrientation", "Portrait"},
           {"$GraphicsMode", "General"},
           {"$ColorBalanceTarget", "Black"}}) {
    EXPECT_EQ(ReadText(part, keyword), text) << keyword;
  }
  DWORD bits = 0;
  ASSERT_TRUE(pscommon::GetDevmodeValue(part, "$DisableFrameNup", nullptr, &bits, sizeof bits));
  EXPECT_EQ(bits, 0x200u);  // the masked bits, not 1
}

// Each keyword written into the defaults changes these bytes and no others.
TEST(PrivateDevmodeTest, KeywordsLandAtTheirPlaces) {
  // 25 characters are 50 bytes, offsets 40 to 89, which fills the name's field right up to
  // "$StartPrintTime" at 90 and leaves no room for an end.
  const std::u16string name25 = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
  const DWORD on = 1;
  const DWORD off = 0;
  // The minute is in the low byte and the hour in the high one: 0x1E is 30 and 0x0A is 10, so this
  // is 10:30, stored as 1E 0A.
  const WORD time = 0x0A1E;
  const DWORD width = 0x12345678;
  // The value pointer is untyped, so its target must fit the keyword: char text for options, a
  // DWORD for flags and widths, a WORD for the time, UTF-16 for names. Offsets count from the
  // start of the part, header included. Flag rows hold the default 0x201 with one change: "Secure"
  // adds 0x04 and gives 0x205, or 05 02 00 00, while "$DisableFrameNup" off removes 0x200 and
  // leaves 0x001.
  const struct {
    const char* keyword;
    const void* value;
    std::size_t offset;  // in the part
    const char* bytes;
  } cases[] = {
      {"$JobType", "Secure", 32, "05 02 00 00"},
      {"$JobType", "Proof", 32, "09 02 00 00"},
      {"$JobType", "Delay", 32, "41 02 00 00"},
      {"$ImageRotation", "All", 32, "21 02 00 00"},  // mode 0 at 178
      {"$SpecifyDocName", "Input", 38, "01"},
      {"$BannerSheet", "None", 176, "02"},
      {"$BindMarginLocation", "RightLef", 180, "07"},
      {"$MixSizedOrientation", "Landscape", 196, "01"},
      {"$UseDocumentMonitor", &off, 32, "00 02 00 00"},
      {"$StapleNotificationForVigil", &on, 32, "03 02 00 00"},
      {"$IntUserSize", &on, 32, "11 02 00 00"},
      {"$DisableFrameNup", &off, 32, "01 00 00 00"},
      {"$SaddleMargin", &on, 32, "01 06 00 00"},
      {"$MixSizedStapleDocument", &on, 32, "01 0A 00 00"},
      {"$MixSizedPunchDocument", &on, 32, "01 12 00 00"},
      {"$ColorBalanceAdjustment", &on, 32, "01 22 00 00"},
      {"$StartPrintTime", &time, 90, "1E 0A"},
      {"$IntUserPtWidth", &width, 156, "78 56 34 12"},
      {"$IntUserPtHeight", &width, 160, "78 56 34 12"},
      {"$BindMarginFrontWidth", &width, 184, "78 56 34 12"},
      {"$BindMarginBackWidth", &width, 188, "78 56 34 12"},
      {"$SaddleMarginWidth", &width, 192, "78 56 34 12"},
      {"$DocumentName", u"Q3", 40, "51 00 33 00 00 00"},
      {"$DocumentName", name25.c_str(), 40,
       "41 00 42 00 43 00 44 00 45 00 46 00 47 00 48 00 49 00 4A 00 4B 00 4C 00 4D 00"
       "4E 00 4F 00 50 00 51 00 52 00 53 00 54 00 55 00 56 00 57 00 58 00 59 00"},
      {"$IntUserSizeName", u"Card", 92, "43 00 61 00 72 00 64 00 00 00"},
      {"$GraphicsMode", "Expert", 198, "01"},
      {"$ColorBalanceTarget", "Yellow", 198, "03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    // A fresh part for each row, so that a row's expected bytes are the defaults with that row's
    // bytes laid over them. Comparing the whole part also catches a write outside the keyword's
    // own field.
    Part part = Defaults();
    ASSERT_TRUE(pscommon::SetDevmodeValue(part, c.keyword, c.value));
    vtest::Bytes expected = DefaultBytes();
    const vtest::Bytes bytes = vtest::hex(c.bytes);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_BYTES_EQ(expected, part);
  }
}

// "$ImageRotation" is kept in two places: flag bit 0x20 says whether there is a rotation, and the
// byte at 178 says which one, 0 for "All", 1 for "PortOnly" and 2 for "LandOnly". A write has to
// keep both in step.
TEST(PrivateDevmodeTest, OptionKeywordsReadBackAsTheirTexts) {
  Part part = Defaults();
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$JobType", "Delay"));
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$ImageRotation", "PortOnly"));
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$BindMarginLocation", "TopSef"));
  EXPECT_EQ(ReadText(part, "$JobType"), "Delay");
  EXPECT_EQ(ReadText(part, "$ImageRotation"), "PortOnly");
  EXPECT_EQ(part[178], 1);
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$ImageRotation", "LandOnly"));
  EXPECT_EQ(part[178], 2);
  EXPECT_EQ(ReadText(part, "$BindMarginLocation"), "TopSef");
  // "Normal" and "None" have no bit of their own. They read back only if the write has cleared the
  // bits left by "Delay" (0x40) and by the rotation (0x20).
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$JobType", "Normal"));
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$ImageRotation", "None"));
  EXPECT_EQ(ReadText(part, "$JobType"), "Normal");
  EXPECT_EQ(ReadText(part, "$ImageRotation"), "None");
  // "Secure" wins when several job bits are set.
  part[32] |= 0x4C;
  // 0x4C is 0x04 "Secure", 0x08 "Proof" and 0x40 "Delay" together. A write of one option does not
  // leave such a mix, but a part from elsewhere may hold it.
  EXPECT_EQ(ReadText(part, "$JobType"), "Secure");
  // A mode without a name fails.
  part[32] |= 0x20;
  // 3 is one past "LandOnly". The 0x20 bit has to be on as well, since a part without it reads as
  // "None".
  part[178] = 3;
  EXPECT_EQ(ReadText(part, "$ImageRotation"), "(fails)");

  // The size given must have room for the closing zero too. "$JobType" still reads "Secure" from
  // the bits set above, which needs 7 bytes, so 6 are refused rather than filled with a cut text.
  char small[6] = {};
  EXPECT_FALSE(pscommon::GetDevmodeValue(part, "$BannerSheet", nullptr, small, 5));  // "UsePrinterSetting"
  EXPECT_FALSE(pscommon::GetDevmodeValue(part, "$JobType", nullptr, small, 6));     // "Secure" and its end
}

// Option texts match by case, so "secure" is refused. One part serves all rows, because a refused
// write must leave it equal to the defaults for the next row.
TEST(PrivateDevmodeTest, RefusedWritesLeaveThePartAsItWas) {
  Part part = Defaults();
  const DWORD one = 1;
  const struct {
    const char* keyword;
    const void* value;
  } cases[] = {
      {"$JobType", "secure"},
      {"$ImageRotation", "Sideways"},
      {"$BannerSheet", "Never"},
      {"$ColorDensity_CyanLow", "1"},
      {"$ColorDensity", "1"},
      {"$NoSuchKeyword", &one},
      {nullptr, &one},
      {"$IntUserSize", nullptr},
  };
  for (const auto& c : cases) {
    // The trace prints the keyword, and one row's keyword is null, so it needs a text to stand in
    // for it.
    SCOPED_TRACE(c.keyword ? c.keyword : "(null)");
    EXPECT_FALSE(pscommon::SetDevmodeValue(part, c.keyword, c.value));
    EXPECT_BYTES_EQ(DefaultBytes(), part);
  }
  char text[64];
  // The "$ColorDensity_" keywords are known by name, and asking for a type alone succeeds for one
  // of them below, but their values can be neither read nor written here.
  EXPECT_FALSE(pscommon::GetDevmodeValue(part, "$ColorDensity_CyanLow", nullptr, text, sizeof text));
  EXPECT_FALSE(pscommon::GetDevmodeValue(part, "$NoSuchKeyword", nullptr, text, sizeof text));
  // The flag's byte, 32, lies well inside these 120 bytes, yet both calls refuse: it is not enough
  // that the one field fits.
  std::array<std::uint8_t, 120> short_part{};
  EXPECT_FALSE(pscommon::SetDevmodeValue(short_part, "$IntUserSize", &one));
  EXPECT_FALSE(pscommon::GetDevmodeValue(short_part, "$IntUserSize", nullptr, text, sizeof text));
}

TEST(PrivateDevmodeTest, ReadsReportTheRowType) {
  const Part part = Defaults();
  const struct {
    const char* keyword;
    KeywordValueType type;
  } cases[] = {{"$JobType", T::Text},          {"$UseDocumentMonitor", T::Flag}, {"$StartPrintTime", T::Word},
               {"$IntUserPtWidth", T::Dword},   {"$DocumentName", T::WideText},   {"$ColorDensity_YellowHigh", T::Text}};
  for (const auto& c : cases) {
    KeywordValueType type{};
    // A null buffer of size 0 asks for the type alone and succeeds, so a caller can learn how to
    // read a value before it provides room for it.
    EXPECT_TRUE(pscommon::GetDevmodeValue(part, c.keyword, &type, nullptr, 0)) << c.keyword;
    EXPECT_EQ(type, c.type) << c.keyword;
  }
  // Adding or removing a keyword row changes this count.
  EXPECT_EQ(pscommon::DevmodeKeywords().size(), 37u);
}

TEST(PrivateDevmodeTest, TheDocumentNameNeedsABufferLargerThanItsField) {
  Part part = Defaults();
  const std::u16string name25 = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$DocumentName", name25.c_str()));
  // The 0xEE filler shows which bytes a read has written.
  std::array<std::uint8_t, 52> buffer;
  buffer.fill(0xEE);
  EXPECT_FALSE(pscommon::GetDevmodeValue(part, "$DocumentName", nullptr, buffer.data(), 50));
  // The size must be greater than the field's 50 bytes: 50 fails and 51 passes. Still only 50
  // bytes are written, so a caller that wants a terminated string from a full name must add the
  // end itself.
  ASSERT_TRUE(pscommon::GetDevmodeValue(part, "$DocumentName", nullptr, buffer.data(), 51));
  EXPECT_BYTES_EQ(std::span(part).subspan(40, 50), std::span(buffer).first(50));
  EXPECT_EQ(buffer[50], 0xEE);  // no end is added
  // A number reads into a buffer of its own width.
  WORD time = 0;
  EXPECT_TRUE(pscommon::GetDevmodeValue(part, "$StartPrintTime", nullptr, &time, sizeof time));
  EXPECT_FALSE(pscommon::GetDevmodeValue(part, "$StartPrintTime", nullptr, &time, 1));
}

TEST(PrivateDevmodeTest, GraphicsModeAndColourBalanceTargetShareOneByte) {
  Part part = Defaults();
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$ColorBalanceTarget", "Magenta"));
  EXPECT_EQ(ReadText(part, "$GraphicsMode"), "(fails)");  // no third option
  // "Expert" stores 1 in byte 198, which the colour target reads as "Cyan", so the "Magenta" set
  // before is lost. Whichever of the two keywords is written last decides both.
  ASSERT_TRUE(pscommon::SetDevmodeValue(part, "$GraphicsMode", "Expert"));
  EXPECT_EQ(ReadText(part, "$ColorBalanceTarget"), "Cyan");
}

TEST(PrivateDevmodeTest, FixedFieldsAndTheDefaultDocumentNameChoice) {
  Part part = Defaults();
  pscommon::SetDevmodePrinterType(part, 9007);
  pscommon::SetDevmodeTrayMediaCode(part, 0x0102);
  const std::uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  pscommon::SetDevmodePrinterId(part, id);
  vtest::Bytes expected = DefaultBytes();
  // These 26 bytes run from 12 to 37: the type 9007 (0x232F, so 2F 23), two reserved bytes, the
  // identity, the flags and the tray/media code. The flags are repeated only because the copy runs
  // across them.
  const auto fields = vtest::hex("2F 23 00 00  01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10  01 02 00 00  02 01");
  std::copy(fields.begin(), fields.end(), expected.begin() + 12);
  EXPECT_BYTES_EQ(expected, part);
  EXPECT_EQ(pscommon::GetDevmodePrinterType(part), 9007);
  EXPECT_EQ(pscommon::GetDevmodeTrayMediaCode(part), 0x0102);
}

TEST(PrivateDevmodeTest, AMergeTakesEveryKeywordAndTheInputsTrayCode) {
  Part input = Defaults();
  ASSERT_TRUE(pscommon::SetDevmodeValue(input, "$JobType", "Proof"));
  ASSERT_TRUE(pscommon::SetDevmodeValue(input, "$DocumentName", u"Q3 report"));
  // "Magenta" makes the input's "$GraphicsMode" unreadable, as the two share a byte. The merge
  // must still succeed and carry that byte over.
  ASSERT_TRUE(pscommon::SetDevmodeValue(input, "$ColorBalanceTarget", "Magenta"));
  pscommon::SetDevmodePrinterType(input, 9007);
  const std::uint8_t id[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  pscommon::SetDevmodePrinterId(input, id);

  Part output = Defaults();
  pscommon::SetDevmodeTrayMediaCode(output, 5);
  ASSERT_TRUE(pscommon::MergePrivateDevmode(output, input));
  // The output's printer type and identity were zero, so the input's were taken; otherwise the
  // parts would differ from byte 12 on.
  EXPECT_BYTES_EQ(input, output);  // the tray/media code 0 included

  // A printer type and identity of the output stay.
  Part typed = Defaults();
  pscommon::SetDevmodePrinterType(typed, 1);
  const std::uint8_t own[16] = {7};
  pscommon::SetDevmodePrinterId(typed, own);
  ASSERT_TRUE(pscommon::MergePrivateDevmode(typed, input));
  EXPECT_EQ(pscommon::GetDevmodePrinterType(typed), 1);
  EXPECT_EQ(typed[16], 7);
}

// An input that is not current is no error: the merge returns true and leaves the output alone, so
// success does not mean that anything was taken over. Byte 4 is the first of the signature, and
// byte 10 turns "0040" into "0030".
TEST(PrivateDevmodeTest, AMergeReadsNothingOfAPartThatIsNotCurrent) {
  Part input = Defaults();
  ASSERT_TRUE(pscommon::SetDevmodeValue(input, "$JobType", "Secure"));
  Part foreign = input;
  foreign[4] = 'X';
  Part old_version = input;
  old_version[10] = '3';
  for (const Part* bad : {&foreign, &old_version}) {
    Part output = Defaults();
    ASSERT_TRUE(pscommon::MergePrivateDevmode(output, *bad));
    EXPECT_BYTES_EQ(DefaultBytes(), output);
  }
  Part output = Defaults();
  ASSERT_TRUE(pscommon::MergePrivateDevmode(output, std::span(input).first(150)));  // shorter than it says
  EXPECT_BYTES_EQ(DefaultBytes(), output);
  std::array<std::uint8_t, 100> small{};
  // An output too small for a part is refused, however good the input is.
  EXPECT_FALSE(pscommon::MergePrivateDevmode(small, input));
}

// A full DEVMODE: the public part (dmSize 220), the host's part, then ours.
TEST(PrivateDevmodeTest, ThePartIsFoundInTheDriverExtraBytesOnlyWhenItIsWhole) {
  const std::size_t host_part = 24;
  // 444 bytes in all, with the part at 244. The sizes 220 and 224 each fit in the low byte of
  // their 16-bit fields, so the high bytes can stay zero.
  std::vector<std::uint8_t> devmode(220 + host_part + 200, 0);
  devmode[68] = 220;  // dmSize
  devmode[70] = host_part + 200;  // dmDriverExtra
  const Part ours = Defaults();
  std::copy(ours.begin(), ours.end(), devmode.begin() + 220 + host_part);
  const auto found = pscommon::FindPrivateDevmode(devmode);
  ASSERT_EQ(found.size(), 200u);
  // The result is a view into the caller's buffer and not a copy, so it is valid only as long as
  // that buffer is.
  EXPECT_EQ(found.data(), devmode.data() + 220 + host_part);

  // The driver-extra bytes end before the part does.
  devmode[70] = host_part + 199;
  EXPECT_TRUE(pscommon::FindPrivateDevmode(devmode).empty());
  // They say more than the buffer holds.
  devmode[70] = 0xFF;
  // 0x01FF is 511 driver-extra bytes, which would end at 731 in a buffer of 444. The 60 bytes
  // below stop before dmSize at 68 can be read.
  devmode[71] = 0x01;
  EXPECT_TRUE(pscommon::FindPrivateDevmode(devmode).empty());
  EXPECT_TRUE(pscommon::FindPrivateDevmode(std::span(devmode).first(60)).empty());
}

class DefaultDocNameTest : public pstest::PsPrinterTest {};

TEST_F(DefaultDocNameTest, AutoWhenThePrinterStoresSecureJobs) {
  // Made once, before the values change, so the store has to show what was written to the printer
  // after it was built.
  const pscommon::PrinterDataStore store(printer_);
  const struct {
    WORD secure_print;
    const char* name;
  } cases[] = {{0, "Input"}, {1, "Input"}, {2, "Auto"}, {7, "Auto"}, {8, "Input"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(pscommon::SetSupportSecurePrint(printer_, c.secure_print));
    EXPECT_STREQ(pscommon::DefaultSpecifyDocName(store), c.name);
    Part part = Defaults();
    ASSERT_TRUE(pscommon::SetDefaultSpecifyDocName(store, part));
    // The defaults already read "Auto", so it is the "Input" rows that prove the choice was
    // written into the part.
    EXPECT_EQ(ReadText(part, "$SpecifyDocName"), c.name);
  }
}

// A support type that cannot be read is no "Input": the part is not made,
// and the read's own error says why.
TEST_F(DefaultDocNameTest, ASupportTypeThatCannotBeReadMakesNoDefault) {
  // With 2 stored, a working read would give "Auto", so the refusals below come from the failed
  // read and not from the value.
  ASSERT_TRUE(pscommon::SetSupportSecurePrint(printer_, 2));
  const pscommon::PrinterDataStore store(printer_);
  Part part = Defaults();
  const Part before = part;
  {
    vplat::ScopedFailure unreadable("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(pscommon::SetDefaultSpecifyDocName(store, part));
    // Callers learn the cause from GetLastError, so nothing on the way out may replace the read's
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  EXPECT_EQ(part, before);
  // A part the values make for themselves likewise.
  char text[16] = {};
  {
    const pscommon::PrinterDataStore unread(printer_);
    vplat::ScopedFailure unreadable("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 1);
    // The empty span gives the values no part to work on. The failure is set up before they are
    // built, so it is in force whether the default is made in the constructor or in Get.
    pscommon::DevmodeValues values({}, nullptr, &unread);
    EXPECT_FALSE(values.Get("$SpecifyDocName", pscommon::KeywordValueType::Text, text, sizeof text));
  }
  // Once the failure's scope has ended, a new store and new values read the stored 2 and the same
  // call succeeds.
  const pscommon::PrinterDataStore fresh(printer_);
  pscommon::DevmodeValues made({}, nullptr, &fresh);
  ASSERT_TRUE(made.Get("$SpecifyDocName", pscommon::KeywordValueType::Text, text, sizeof text));
  EXPECT_STREQ(text, "Auto");
}

}  // namespace
