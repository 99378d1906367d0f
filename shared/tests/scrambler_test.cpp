// The XOR scrambler with its key setting, and the combined operations, against
// bytes worked out by hand; stored forms read back by the system's own Base64
// decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "drivershared/scrambler.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/windows.h"
#include "stream_read.h"

namespace {

class ScramblerTest : public ::testing::Test {
 protected:
  // Stores the machine-wide key setting as `type` with `bytes`.
  void SetKey(const vtest::Bytes& bytes, DWORD type = REG_BINARY) {
    HKEY key = nullptr;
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
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_BYTES_EQ(all, Scramble(Scramble(all)));
}

TEST_F(ScramblerTest, MachineWideKeySettingReplacesTheDefault) {
  SetKey(vtest::hex("01 02 03 04"));
  EXPECT_BYTES_EQ(vtest::hex("60 60 60 60 64 64"), Scramble(vtest::ascii("abcdef")));
}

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

// A key setting that is there but cannot be read is no answer: scrambled
// with the default instead, a secret would reach the printer in a form it
// cannot read. The registry's error is the caller's last error.
TEST_F(ScramblerTest, AKeySettingThatCannotBeReadScramblesNothing) {
  SetKey(vtest::hex("01 02 03 04"));
  for (const char* call : {"RegOpenKeyExW", "RegQueryValueExW"}) {
    SCOPED_TRACE(call);
    vtest::Bytes out(6, 0);
    std::int32_t n = 0;
    vplat::ScopedFailure failure(call, ERROR_READ_FAULT, 1);
    EXPECT_EQ(ScrambleBytes(vtest::ascii("abcdef").data(), 6, out.data(), &n, 6), kScrambleNoKey);
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_EQ(n, 0);
  }
}

TEST_F(ScramblerTest, StopsAtTheFirstGroupThatDoesNotFit) {
  const vtest::Bytes in = vtest::ascii("abcdef");
  vtest::Bytes out(6, 0);
  std::int32_t n = -1;
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out.data(), &n, 4), kScrambleNoRoom);
  EXPECT_EQ(n, 4);
  EXPECT_BYTES_EQ(vtest::hex("2A FC 46 B7 00 00"), out);
  // The last partial group is checked too.
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out.data(), &n, 5), kScrambleNoRoom);
  EXPECT_EQ(n, 4);

  EXPECT_EQ(ScrambleBytes(nullptr, 6, out.data(), &n, 6), kScrambleNullArgument);
  EXPECT_EQ(ScrambleBytes(in.data(), 0, out.data(), &n, 6), kScrambleBadLength);
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out.data(), &n, 0), kScrambleBadLength);
}

TEST_F(ScramblerTest, EncodesScrambledBytesInBase64AndBack) {
  const vtest::Bytes in = vtest::ascii("abcdef");
  char text[9] = {};
  std::int32_t n = 0;
  ASSERT_EQ(EncodeScrambledBase64(in.data(), 6, text, &n, 9), kScrambleOk);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "KvxGty74");  // 2A FC 46 | B7 2E F8

  std::uint8_t plain[7] = {};
  ASSERT_EQ(DecodeScrambledBase64(text, n, plain, &n, 7), kScrambleOk);
  EXPECT_BYTES_EQ(in, vtest::Bytes(plain, plain + n));
}

TEST_F(ScramblerTest, TwelveBytesEncodeToSixteenCharacters) {
  const vtest::Bytes in = vtest::ascii("0123456789AB");
  char text[17] = {};
  std::int32_t n = 0;
  ASSERT_EQ(EncodeScrambledBase64(in.data(), 12, text, &n, 16), kScrambleOk);
  EXPECT_EQ(n, 16);
  EXPECT_EQ(text[16], '\0');
}

TEST_F(ScramblerTest, CombinedOperationsReportShortMemory) {
  const vtest::Bytes in = vtest::ascii("abc");
  char text[8] = {};
  std::uint8_t plain[8] = {};
  std::int32_t n = 0;
  vplat::ScopedFailure no_memory("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(EncodeScrambledBase64(in.data(), 3, text, &n, 8), kScrambleNoMemory);
  EXPECT_EQ(DecodeScrambledBase64("KvxG", 4, plain, &n, 8), kScrambleNoMemory);
}

// The stored forms of secrets as the printer receives them: the text's bytes
// XOR-ed with the default key 4B 9E 25 D3, then Base64.
struct StoredForm {
  const char* plain;
  const char* scrambled;  // hex
  const char* stored;
};
constexpr StoredForm kStoredForms[] = {
    {"1234", "7A AC 16 E7", "eqwW5w=="},
    {"abcdef", "2A FC 46 B7 2E F8", "KvxGty74"},
    {"0123456789AB", "7B AF 17 E0 7F AB 13 E4 73 A7 64 91", "e68X4H+rE+Rzp2SR"},
    {"\xE9t\xE9", "A2 EA CC", "ourM"},  // "été" in code page 1252
};

// What coreutils' `base64 -d` makes of a text; nullopt when the program is
// missing or refuses the text.
std::optional<vtest::Bytes> SystemBase64Decode(const std::string& text, const std::filesystem::path& dir) {
  const std::filesystem::path in = dir / "stored.b64";
  const std::filesystem::path out = dir / "decoded.bin";
  std::ofstream(in, std::ios::binary) << text;
  const std::string command = "base64 -d '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream decoded(out, std::ios::binary);
  return vtest::ReadAllBytes(decoded);
}

TEST_F(ScramblerTest, StoredFormsMatchBytesWrittenByHandAndDecodeWithTheSystemsBase64) {
  if (std::system("command -v base64 > /dev/null 2>&1") != 0) GTEST_SKIP() << "coreutils' base64 is not installed";
  for (const StoredForm& f : kStoredForms) {
    SCOPED_TRACE(f.stored);
    const vtest::Bytes plain = vtest::ascii(f.plain);
    char text[32] = {};
    std::int32_t n = 0;
    ASSERT_EQ(EncodeScrambledBase64(plain.data(), static_cast<std::int32_t>(plain.size()), text, &n, sizeof text),
              kScrambleOk);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), f.stored);

    const auto decoded = SystemBase64Decode(text, machine_.root());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_BYTES_EQ(vtest::hex(f.scrambled), *decoded);
    EXPECT_BYTES_EQ(plain, Scramble(*decoded));
  }
}

}  // namespace
