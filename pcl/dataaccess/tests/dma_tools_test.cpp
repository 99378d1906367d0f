// vorldata's functions for outside tools, called through the loaded library
// with a tool's context over hand-made buffers: numbers, texts, secrets,
// LOGFONTs and the per-user record, and the sizes a tool declares.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "temp_machine.h"
#include "vorldata/dma_tools.h"
#include "vplat/fault.h"

namespace {

using vtest::Bytes;
using vtest::hex;

// Added to an offset inside the extension to get the offset in the whole block: extension byte
// 3804 is block byte 5336, so a four-byte value there ends at 5340, inside the 5368 bytes.
constexpr std::size_t kExt = 1532;  // the settings extension in the block

// Gives a null pointer when the name is not exported, without reporting it. Fn must match the real
// signature of the entry, since the cast checks nothing.
template <typename Fn>
Fn Bind(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// The library is loaded once for the suite, while googletest builds a new fixture object for each
// test. Buffers and context therefore start fresh, and no test depends on what another one stored.
class DmaToolsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing dependency
    // shows here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of later
    // lookups by other libraries.
    library_ = dlopen(VORLDATA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (library_) dlclose(library_);
    library_ = nullptr;
  }
  void SetUp() override {
    // With glibc a null handle makes dlsym search the default scope instead of failing, so the
    // handle is checked before any name is looked up.
    ASSERT_NE(library_, nullptr);
    get_value_ = Bind<PFN_DMA_GetValue>(library_, "DMA_GetValue");
    set_value_ = Bind<PFN_DMA_SetValue>(library_, "DMA_SetValue");
    get_string_ = Bind<PFN_DMA_GetStringData>(library_, "DMA_GetStringData");
    set_string_ = Bind<PFN_DMA_SetStringData>(library_, "DMA_SetStringData");
    get_font_ = Bind<PFN_DMA_GetLogFontData>(library_, "DMA_GetLogFontData");
    set_font_ = Bind<PFN_DMA_SetLogFontData>(library_, "DMA_SetLogFontData");
    get_user_ = Bind<PFN_DMA_GetUserSettingInfo>(library_, "DMA_GetUserSettingInfo");
    set_user_ = Bind<PFN_DMA_SetUserSettingInfo>(library_, "DMA_SetUserSettingInfo");
    // Bind reports nothing itself; this loop stops the test with the name of an entry that the
    // library does not export.
    for (const char* name : kDmaToolEntryNames) ASSERT_NE(dlsym(library_, name), nullptr) << name;
    // The context holds plain pointers into the two vectors, so a test may change their bytes but
    // must not resize them while the context is in use.
    context_.devmode = block_.data();
    context_.printer_data = record_.data();
    std::strcpy(context_.name, "KV-C3550");
  }
  // Copies n bytes out for comparison. There is no range check: offset + n must not exceed the
  // buffer's size.
  Bytes At(const std::vector<std::uint8_t>& buffer, std::size_t offset, std::size_t n) const {
    return Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                 buffer.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  // Overwrites bytes in place and never grows the buffer, so offset plus the length of bytes must
  // fit in it.
  void Put(std::vector<std::uint8_t>& buffer, std::size_t offset, const Bytes& bytes) {
    std::memcpy(buffer.data() + offset, bytes.data(), bytes.size());
  }

  static inline void* library_ = nullptr;
  vplat::testing::TempMachine machine_;
  PFN_DMA_GetValue get_value_ = nullptr;
  PFN_DMA_SetValue set_value_ = nullptr;
  PFN_DMA_GetStringData get_string_ = nullptr;
  PFN_DMA_SetStringData set_string_ = nullptr;
  PFN_DMA_GetLogFontData get_font_ = nullptr;
  PFN_DMA_SetLogFontData set_font_ = nullptr;
  PFN_DMA_GetUserSettingInfo get_user_ = nullptr;
  PFN_DMA_SetUserSettingInfo set_user_ = nullptr;
  // Both buffers start as zeros. Several tests rely on this when they expect 00 in bytes that a
  // refused or narrow write must leave alone.
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(5368);
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(4472);
  DmaContext context_{};
};

TEST_F(DmaToolsTest, NumbersByFunctionId) {
  // Stored with the low byte first, so these four bytes are read back as 0x12345678.
  Put(block_, kExt + 3804, hex("78 56 34 12"));   // setting 0x0761
  Put(block_, 86, hex("FE FF"));                  // dmCopies -2
  Put(record_, 4466, hex("07"));                  // setting 0x1108
  struct Case {
    int function_id;
    int result;
    DWORD value;
  };
  // The last column is also the check that a refused call leaves the output alone: 0xEEEE is put
  // in before each call and must still be there afterwards. dmCopies is FE FF in the block and has
  // to arrive as 0xFFFE, not 0xFFFFFFFE.
  for (const Case& c : {Case{0x0245, kDmaOk, 0x12345678}, Case{0x000C, kDmaOk, 0xFFFE},  // no sign extension
                        Case{0x0328, kDmaOk, 7}, Case{0x0320, kDmaUnknownFunction, 0xEEEE},
                        Case{0x0200, kDmaUnknownFunction, 0xEEEE}, Case{0x0103, kDmaIsText, 0xEEEE},
                        Case{0x0130, kDmaIsLogFont, 0xEEEE}}) {
    SCOPED_TRACE(c.function_id);
    DWORD value = 0xEEEE;
    EXPECT_EQ(get_value_(&context_, c.function_id, &value), c.result);
    EXPECT_EQ(value, c.value);
  }
  // A missing output pointer is a failure even for a function id that has just been read
  // successfully.
  EXPECT_EQ(get_value_(&context_, 0x0245, nullptr), kDmaFailed);
  EXPECT_EQ(get_value_(nullptr, 0x0245, nullptr), kDmaFailed);
}

TEST_F(DmaToolsTest, WritesTakeTheWidthOfTheSetting) {
  // Of 0x1234 only 34 is stored. The comparison covers two bytes so that a 16-bit write, which
  // would put 12 into the neighbour, is noticed.
  EXPECT_EQ(set_value_(&context_, 0x0108, 0x1234), kDmaOk);  // a byte setting keeps the low byte
  EXPECT_BYTES_EQ(At(block_, 300, 2), hex("34 00"));
  // As 32 bits -3 is 0xFFFFFFFD; the low 16 bits are stored as FD FF.
  EXPECT_EQ(set_value_(&context_, 0x000C, -3), kDmaOk);
  EXPECT_BYTES_EQ(At(block_, 86, 2), hex("FD FF"));  // dmCopies
  // Text and font ids are refused with the same codes that reading them as numbers gives, so a
  // tool learns which pair of functions to use.
  EXPECT_EQ(set_value_(&context_, 0x0103, 1), kDmaIsText);
  EXPECT_EQ(set_value_(&context_, 0x0130, 1), kDmaIsLogFont);
  EXPECT_EQ(set_value_(&context_, 0x0320, 1), kDmaUnknownFunction);
}

TEST_F(DmaToolsTest, WithoutTheRecordEveryRecordSettingFails) {
  context_.printer_data = nullptr;
  DWORD value = 0;
  EXPECT_EQ(get_value_(&context_, 0x0328, &value), kDmaFailed);
  EXPECT_EQ(set_value_(&context_, 0x0328, 1), kDmaFailed);
  EXPECT_EQ(get_value_(&context_, 0x000C, &value), kDmaOk);  // the DEVMODE is there
  // 490 units of two bytes are the 980 bytes declared below. The 5A filler lets the test tell
  // cleared bytes from untouched ones.
  std::vector<WCHAR> user(490, 0x5A5A);
  DWORD length = 980;
  EXPECT_EQ(get_user_(&context_, user.data(), &length), kDmaFailed);
  EXPECT_EQ(user[0], 3);  // cleared and marked layout 3 before it failed
  EXPECT_EQ(user[100], 0);
}

TEST_F(DmaToolsTest, TextsInTheSystemCodePage) {
  DWORD length = 0;
  // A zero length with no buffer is the size query: the call reports the space needed through
  // length and returns kDmaBufferTooSmall, not success.
  EXPECT_EQ(get_string_(&context_, 0x0103, nullptr, &length), kDmaBufferTooSmall);
  EXPECT_EQ(length, 32u);  // 64 bytes of UTF-16
  // The 5 counts the terminator. The expected E9 00 needs a system code page that maps byte E9 to
  // U+00E9.
  EXPECT_EQ(set_string_(&context_, 0x0103, "Caf\xE9", 5), kDmaOk);
  EXPECT_BYTES_EQ(At(block_, 224, 10), hex("43 00 61 00 66 00 E9 00 00 00"));
  char text[32];
  // The stored text needs only five bytes, yet 31 is refused: the buffer is measured against the
  // whole field, not against the current text.
  length = 31;
  EXPECT_EQ(get_string_(&context_, 0x0103, text, &length), kDmaBufferTooSmall);
  length = 32;
  EXPECT_EQ(get_string_(&context_, 0x0103, text, &length), kDmaOk);
  EXPECT_STREQ(text, "Caf\xE9");
  EXPECT_EQ(length, 32u);
  // With length already at 32 this is no longer a size query, so the null buffer is an error.
  EXPECT_EQ(get_string_(&context_, 0x0103, nullptr, &length), kDmaFailed);
  EXPECT_EQ(get_string_(&context_, 0x000C, text, &length), kDmaWrongKind);
  EXPECT_EQ(get_string_(&context_, 0x0130, text, &length), kDmaIsLogFont);
}

// A text that cannot be converted is a failure, not an empty text stored in
// the caller's place; what was stored before stays.
TEST_F(DmaToolsTest, ATextThatCannotBeConvertedIsNotStored) {
  // Puts a known text in the field first; without it an untouched field and one overwritten with
  // an empty text would look the same.
  ASSERT_EQ(set_string_(&context_, 0x0103, "Before", 7), kDmaOk);
  LOGFONTA font{};
  std::strcpy(font.lfFaceName, "Arial");
  {
    vplat::ScopedFailure conversion("MultiByteToWideChar");
    // The three calls cover a plain text, a secret and a font's face name. All must report the
    // failed conversion instead of storing a partial result.
    EXPECT_EQ(set_string_(&context_, 0x0103, "After", 6), kDmaFailed);
    EXPECT_EQ(set_string_(&context_, 0x9001, "1234", 5), kDmaFailed);
    EXPECT_EQ(set_font_(&context_, 0x0130, &font, 60), kDmaFailed);
  }
  // 42 00 65 00 is the "Be" of "Before"; a stored "After" would begin with 41 00. The secret's
  // field has never been written, so it must still hold its initial zeros.
  EXPECT_BYTES_EQ(At(block_, 224, 4), hex("42 00 65 00"));
  EXPECT_BYTES_EQ(At(record_, 3052, 2), hex("00 00"));
}

TEST_F(DmaToolsTest, DeclaredLengthsAreCheckedAgainstTheText) {
  // 64 bytes of UTF-16: 32 characters with the terminator.
  EXPECT_EQ(set_string_(&context_, 0x0103, "x", 33), kDmaInputTooLong);
  // A text whose terminator lies beyond the declared length: nothing stored,
  // nothing read past the declared bytes.
  EXPECT_EQ(set_string_(&context_, 0x0103, "abcdef", 3), kDmaInputTooLong);
  // Neither refused call above may have touched the field, which still holds its initial zeros.
  EXPECT_BYTES_EQ(At(block_, 224, 2), hex("00 00"));
  EXPECT_EQ(set_string_(&context_, 0x0103, nullptr, 3), kDmaFailed);
  // JobText (function id 0x0149) is an 8-bit text of 49 bytes, copied
  // as it stands.
  DWORD length = 0;
  EXPECT_EQ(get_string_(&context_, 0x0149, nullptr, &length), kDmaBufferTooSmall);
  // For an 8-bit text the full field size is reported, not half of it as for the 64-byte UTF-16
  // field of 0x0103.
  EXPECT_EQ(length, 49u);
  EXPECT_EQ(set_string_(&context_, 0x0149, "AB", 3), kDmaOk);
  EXPECT_BYTES_EQ(At(block_, 693, 4), hex("41 42 00 00"));
  EXPECT_EQ(set_string_(&context_, 0x0149, "AB", 50), kDmaInputTooLong);
}

TEST_F(DmaToolsTest, SecretsAreStoredEncodedAndCannotBeRead) {
  DWORD length = 0;
  EXPECT_EQ(get_string_(&context_, 0x9005, nullptr, &length), kDmaBufferTooSmall);
  // The size query works for a secret too and gives the longest input: 20 characters and the
  // terminator.
  EXPECT_EQ(length, 21u);
  char text[64];
  length = sizeof text;
  // 64 bytes are more than enough, so the failure comes from the setting being a secret and not
  // from the size.
  EXPECT_EQ(get_string_(&context_, 0x9005, text, &length), kDmaFailed);
  // "1234" XOR 4B 9E 25 D3 = 7A AC 16 E7, in Base64 "eqwW5w==", into the
  // 34-byte field of SecureCodeEncoded (record byte 3052).
  EXPECT_EQ(set_string_(&context_, 0x9001, "1234", 5), kDmaOk);
  EXPECT_BYTES_EQ(At(record_, 3052, 18), hex("65 00 71 00 77 00 57 00 35 00 77 00 3D 00 3D 00 00 00"));
  EXPECT_EQ(set_string_(&context_, 0x9001, "", 1), kDmaOk);
  EXPECT_BYTES_EQ(At(record_, 3052, 2), hex("00 00"));
  // Twelve characters become 16 in Base64; with the terminator that is 17 UTF-16 units, exactly
  // the 34 bytes of the field. Thirteen would become 20 and no longer fit.
  EXPECT_EQ(set_string_(&context_, 0x9001, "123456789012", 13), kDmaOk);
  EXPECT_EQ(set_string_(&context_, 0x9001, "1234567890123", 14), kDmaInputTooLong);
  // Twenty characters become 28 in Base64, and 29 units with the terminator take 58 bytes.
  EXPECT_EQ(set_string_(&context_, 0x9005, "12345678901234567890", 21), kDmaOk);  // the 58-byte field
}

TEST_F(DmaToolsTest, LogFonts) {
  LOGFONTA font{};
  // Too large for 16 bits, so a narrowed copy would show. As 32 bits it is 0xFFFEEE90, stored as
  // 90 EE FE FF.
  font.lfHeight = -70000;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfPitchAndFamily = 0x22;
  std::strcpy(font.lfFaceName, "Arial");
  // LOGFONTA is 28 bytes of numbers and flags plus a 32-byte face name, 60 in all. The declared
  // size must be exactly that: one more and one less are both refused, with different codes.
  EXPECT_EQ(set_font_(&context_, 0x0130, &font, 61), kDmaInputTooLong);
  EXPECT_EQ(set_font_(&context_, 0x0130, &font, 59), kDmaBufferTooSmall);
  ASSERT_EQ(set_font_(&context_, 0x0130, &font, 60), kDmaOk);
  // The block holds the wide form: the first 28 bytes keep their layout, and the face name is
  // widened to UTF-16 behind them.
  EXPECT_BYTES_EQ(At(block_, 588, 40), hex("90 EE FE FF  00 00 00 00  00 00 00 00  00 00 00 00  BC 02 00 00"
                                           "01 00 00 00 00 00 00 22"
                                           "41 00 72 00 69 00 61 00 6C 00 00 00"));
  LOGFONTA back{};
  DWORD size = 0;
  EXPECT_EQ(get_font_(&context_, 0x0130, nullptr, &size), kDmaBufferTooSmall);
  EXPECT_EQ(size, 60u);
  size = 59;
  EXPECT_EQ(get_font_(&context_, 0x0130, &back, &size), kDmaBufferTooSmall);
  size = 60;
  ASSERT_EQ(get_font_(&context_, 0x0130, &back, &size), kDmaOk);
  EXPECT_EQ(back.lfHeight, -70000);
  EXPECT_EQ(back.lfWeight, 700);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  EXPECT_EQ(get_font_(&context_, 0x0103, &back, &size), kDmaIsText);
  EXPECT_EQ(get_font_(&context_, 0x000C, &back, &size), kDmaWrongKind);
  // A face name without its terminator is cut to 31 characters.
  std::memset(font.lfFaceName, 'F', sizeof font.lfFaceName);
  ASSERT_EQ(set_font_(&context_, 0x0130, &font, 60), kDmaOk);
  // The face name starts 28 bytes into the font. Byte 60 of it is the 31st character, still an F,
  // and byte 62 is the terminator that replaces the 32nd.
  EXPECT_BYTES_EQ(At(block_, 588 + 28 + 60, 4), hex("46 00 00 00"));
}

TEST_F(DmaToolsTest, UserRecordFromThePrinterRecord) {
  DWORD length = 0;
  EXPECT_EQ(get_user_(&context_, nullptr, &length), kDmaBufferTooSmall);
  EXPECT_EQ(length, 980u);
  Put(record_, 1134, hex("41 00 64 00 61 00 00 00"));  // SecureUserId "Ada"
  Put(record_, 1244, hex("09 00"));                     // MailboxNumber
  Put(record_, 3846, hex("01"));                        // AccountOwnerPrompt, a byte
  // Filled with EE so that the zero terminators and the high bytes expected below must really have
  // been written.
  std::vector<std::uint8_t> user(980, 0xEE);
  length = 979;
  EXPECT_EQ(get_user_(&context_, reinterpret_cast<WCHAR*>(user.data()), &length), kDmaBufferTooSmall);
  length = 980;
  ASSERT_EQ(get_user_(&context_, reinterpret_cast<WCHAR*>(user.data()), &length), kDmaOk);
  // Fields move to other offsets on the way: record bytes 1134, 1244 and 3846 arrive at 74, 134
  // and 624 of the user record.
  EXPECT_BYTES_EQ(At(user, 0, 2), hex("03 00"));                             // layout 3
  EXPECT_BYTES_EQ(At(user, 8, 18), hex("4B 00 56 00 2D 00 43 00 33 00 35 00 35 00 30 00 00 00"));  // the name
  EXPECT_BYTES_EQ(At(user, 74, 8), hex("41 00 64 00 61 00 00 00"));
  EXPECT_BYTES_EQ(At(user, 134, 2), hex("09 00"));
  EXPECT_BYTES_EQ(At(user, 624, 1), hex("01"));

  // A name that runs over its field is refused.
  std::memset(context_.name, 'N', sizeof context_.name);
  EXPECT_EQ(get_user_(&context_, reinterpret_cast<WCHAR*>(user.data()), &length), kDmaFailed);
}

TEST_F(DmaToolsTest, UserRecordIntoThePrinterRecord) {
  std::vector<std::uint8_t> user(980, 0);
  // The first word is the layout number. The call receives no length, so this word alone tells it
  // how many bytes it may read.
  Put(user, 0, hex("03 00"));
  Put(user, 2, hex("34 12"));                     // header: not written back
  Put(user, 74, hex("42 00 6F 00 00 00"));        // 5129 "Bo"
  Put(user, 624, hex("01"));                      // 5165
  Put(user, 640, hex("05 00"));                   // 5178
  EXPECT_EQ(set_user_(&context_, user.data()), kDmaOk);
  EXPECT_BYTES_EQ(At(record_, 1134, 6), hex("42 00 6F 00 00 00"));
  EXPECT_BYTES_EQ(At(record_, 3846, 1), hex("01"));
  EXPECT_BYTES_EQ(At(record_, 4172, 2), hex("05 00"));
  EXPECT_BYTES_EQ(At(record_, 4, 2), hex("00 00"));

  // A layout-2 record is 556 bytes: nothing beyond them is read.
  std::vector<std::uint8_t> v2(556, 0);
  // The fields at 624 and 640 lie past the end of this buffer, so the layout must be looked at
  // before they are.
  Put(v2, 0, hex("02 00"));
  Put(v2, 74, hex("43 00 00 00"));  // 5129 "C"
  EXPECT_EQ(set_user_(&context_, v2.data()), kDmaOk);
  EXPECT_BYTES_EQ(At(record_, 1134, 4), hex("43 00 00 00"));

  // The buffer still has its full 980 bytes; only the unknown layout number can cause the failure.
  Put(user, 0, hex("07 00"));
  EXPECT_EQ(set_user_(&context_, user.data()), kDmaFailed);
  EXPECT_EQ(set_user_(&context_, nullptr), kDmaFailed);
}

}  // namespace
