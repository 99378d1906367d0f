// The XOR scrambler with its key setting, and the combined operations, against
// bytes worked out by hand; ScrambleText's stored form of a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/base/text_services.h"
#include "pclshared/scrambler.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/windows.h"

namespace {

// Runs the scrambler against a TempMachine whose registry may hold a key setting. GoogleTest
// builds a new fixture object for every test, so the tests that expect the default key count on a
// key stored by another test not reaching them.
class ScramblerTest : public ::testing::Test {
 protected:
  // Stores the machine-wide key setting as `type` with `bytes`.
  void SetKey(const vtest::Bytes& bytes, DWORD type = REG_BINARY) {
    HKEY key = nullptr;
    // ASSERT_ works here because the helper returns void; a failure ends only SetKey, not the test
    // that called it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, kScramblerKeyValue, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  vtest::Bytes Scramble(const vtest::Bytes& in) {
    vtest::Bytes out(in.size(), 0);
    std::int32_t n = 0;
    // The room passed is exactly the input size, since scrambling keeps the length. EXPECT_ is
    // used because ASSERT_ cannot stand in a function that returns a value.
    EXPECT_EQ(ScrambleBytes(in.data(), static_cast<std::int32_t>(in.size()), out.data(), &n,
                            static_cast<std::int32_t>(out.size())),
              kScrambleOk);
    EXPECT_EQ(n, static_cast<std::int32_t>(in.size()));
    return out;
  }

  vplat::testing::TempMachine machine_;
};

TEST_F(ScramblerTest, DefaultKeyScramblesByteByByte) {
  EXPECT_BYTES_EQ(vtest::hex("2A FC 46 B7"   // "abcd" ^ 4B 9E 25 D3
                             "2E F8"),       // "ef" ^ 4B 9E
                  Scramble(vtest::ascii("abcdef")));
}

TEST_F(ScramblerTest, ScramblingTwiceRestoresTheInput) {
  vtest::Bytes all(257);
  // 7 is odd, so the first 256 products modulo 256 take every byte value once. The 257th byte
  // leaves a last group of one after 64 groups of four.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_BYTES_EQ(all, Scramble(Scramble(all)));
}

TEST_F(ScramblerTest, MachineWideKeySettingReplacesTheDefault) {
  SetKey(vtest::hex("01 02 03 04"));
  // 61^01, 62^02, 63^03 and 64^04 all give 60; the key then starts again, so 65^01 and 66^02 give
  // 64.
  EXPECT_BYTES_EQ(vtest::hex("60 60 60 60 64 64"), Scramble(vtest::ascii("abcdef")));
}

// The DWORD case has the right four bytes, so it shows that the registry type is checked apart
// from the size. In each case the default key must be used, not a padded or cut one.
TEST_F(ScramblerTest, KeySettingOfAnotherSizeOrTypeIsIgnored) {
  const struct {
    const char* name;
    vtest::Bytes bytes;
    DWORD type;
  } cases[] = {
      {"three bytes", vtest::hex("01 02 03"), REG_BINARY},
      {"five bytes", vtest::hex("01 02 03 04 05"), REG_BINARY},
      {"a DWORD", vtest::hex("01 02 03 04"), REG_DWORD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetKey(c.bytes, c.type);
    EXPECT_BYTES_EQ(vtest::hex("2A FC 46 B7 2E F8"), Scramble(vtest::ascii("abcdef")));
  }
}

TEST_F(ScramblerTest, StopsAtTheFirstGroupThatDoesNotFit) {
  const vtest::Bytes in = vtest::ascii("abcdef");
  vtest::Bytes out(6, 0);
  std::int32_t n = -1;
  // With room for 4, the group "abcd" is written and "ef" would end at 6. The count reports the 4
  // bytes done and the rest of the buffer keeps its zeros.
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out.data(), &n, 4), kScrambleNoRoom);
  EXPECT_EQ(n, 4);
  EXPECT_BYTES_EQ(vtest::hex("2A FC 46 B7 00 00"), out);
  // The last partial group is checked too.
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out.data(), &n, 5), kScrambleNoRoom);
  EXPECT_EQ(n, 4);

  EXPECT_EQ(ScrambleBytes(nullptr, 6, out.data(), &n, 6), kScrambleNullArgument);
  EXPECT_EQ(ScrambleBytes(in.data(), 0, out.data(), &n, 6), kScrambleBadLength);
  // No room at all counts as a bad length, not as kScrambleNoRoom.
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out.data(), &n, 0), kScrambleBadLength);
}

TEST_F(ScramblerTest, EncodesScrambledBytesInBase64AndBack) {
  const vtest::Bytes in = vtest::ascii("abcdef");
  char text[9] = {};
  std::int32_t n = 0;
  ASSERT_EQ(EncodeScrambledBase64(in.data(), 6, text, &n, 9), kScrambleOk);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "KvxGty74");  // 2A FC 46 | B7 2E F8

  std::uint8_t plain[7] = {};
  // n goes in as the 8 characters of text and comes back as the 6 decoded bytes.
  ASSERT_EQ(DecodeScrambledBase64(text, n, plain, &n, 7), kScrambleOk);
  EXPECT_BYTES_EQ(in, vtest::Bytes(plain, plain + n));
}

TEST_F(ScramblerTest, TwelveBytesEncodeToSixteenCharacters) {
  const vtest::Bytes in = vtest::ascii("0123456789AB");
  char text[17] = {};
  std::int32_t n = 0;
  // 12 bytes make four groups of three, hence 16 characters without padding. Room for exactly 16
  // is enough, so no place for a terminator is demanded; text[16] is zero from its initializer.
  ASSERT_EQ(EncodeScrambledBase64(in.data(), 12, text, &n, 16), kScrambleOk);
  EXPECT_EQ(n, 16);
  EXPECT_EQ(text[16], '\0');
}

TEST_F(ScramblerTest, CombinedOperationsReportShortMemory) {
  const vtest::Bytes in = vtest::ascii("abc");
  char text[8] = {};
  std::uint8_t plain[8] = {};
  std::int32_t n = 0;
  // GlobalAlloc fails until this object goes out of scope, so it covers both calls below: each
  // direction needs memory of its own besides the caller's buffer.
  vplat::ScopedFailure no_memory("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(EncodeScrambledBase64(in.data(), 3, text, &n, 8), kScrambleNoMemory);
  EXPECT_EQ(DecodeScrambledBase64("KvxG", 4, plain, &n, 8), kScrambleNoMemory);
}

TEST_F(ScramblerTest, ScrambleTextStoresTheAnsiFormAndReadsItBack) {
  WCHAR* stored = nullptr;
  ASSERT_EQ(ScrambleText(kScrambleTextEncode, u"abcdef", &stored), 1);
  EXPECT_EQ(std::u16string(stored), u"KvxGty74");

  WCHAR* plain = nullptr;
  ASSERT_EQ(ScrambleText(kScrambleTextDecode, stored, &plain), 1);
  EXPECT_EQ(std::u16string(plain), u"abcdef");
  GlobalFree(stored);
  GlobalFree(plain);

  // Non-ASCII letters go through the ANSI code page (1252): 70 E4 73 73 77 F6 72 64.
  ASSERT_EQ(ScrambleText(kScrambleTextEncode, u"pässwörd", &stored), 1);
  // Eight ANSI bytes are two groups of three and one of two, hence 12 characters ending in one
  // "=". The first group is 70^4B, E4^9E, 73^25 = 3B 7A 56, which reads "O3pW".
  EXPECT_EQ(std::u16string(stored), u"O3pWoDxoV7c=");
  ASSERT_EQ(ScrambleText(kScrambleTextDecode, stored, &plain), 1);
  EXPECT_EQ(std::u16string(plain), u"pässwörd");
  GlobalFree(stored);
  GlobalFree(plain);
}

TEST_F(ScramblerTest, ScrambleTextRefusesEmptyAndMissingTexts) {
  // A non-null start value, never dereferenced, makes the check below prove that a refused call
  // clears the result.
  WCHAR* out = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(ScrambleText(kScrambleTextEncode, u"", &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ScrambleText(kScrambleTextEncode, nullptr, &out), 0);
  EXPECT_EQ(ScrambleText(kScrambleTextDecode, u"", &out), 0);
  EXPECT_EQ(ScrambleText(kScrambleTextEncode, u"x", nullptr), 0);
}

}  // namespace
