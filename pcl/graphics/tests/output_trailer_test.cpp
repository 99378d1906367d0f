// The PJL trailer, the booklet set placeholder and the job user name.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "byte_compare.h"
#include "output/pjl_trailer.h"
#include "output_fixture.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/pjl/pjl_text.h"
#include "stream_read.h"

namespace {

using namespace output_test;
using namespace vorlgfx;
using vtest::Bytes;
using vtest::hex;

// Binary mode matters: newline translation on Windows would alter the bytes that Model searches
// and patches.
Bytes ReadBuilt(const char* name) {
  std::ifstream in(std::string(VORL_MODEL_DIR) + "/" + name, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// The sample model, with or without the feature bit of "@PJL EOJ" (its
// feature word 0x4567000E has it).
struct Model {
  // Both halves are loaded by one call in the constructor and released by one call in the
  // destructor, so they live and end together.
  ModelFile model{};
  ModelFile base{};
  explicit Model(bool pjl_eoj) {
    Bytes m = ReadBuilt("VORLC35.DDD");
    // The word 0x4567000E as it lies in the file, lowest byte first.
    const Bytes word = hex("0E 00 67 45");
    auto at = std::search(m.begin(), m.end(), word.begin(), word.end());
    EXPECT_NE(at, m.end());
    EXPECT_EQ(std::search(at + 1, m.end(), word.begin(), word.end()), m.end()) << "the word is not unique";
    // Byte 2 of the word holds bits 16 to 23. Clearing 0x04 there turns 0x67 into 0x63, so the
    // word becomes 0x4563000E and the model falls back to "@EOJO". The patch must come before the
    // load, which takes its bytes from m.
    if (!pjl_eoj && at != m.end()) at[2] &= static_cast<std::uint8_t>(~0x04);
    EXPECT_EQ(LoadModelDatabaseFromBytes(m, ReadBuilt("VORLBASE.DDD"), &model, &base), kPclOk);
  }
  ~Model() { UnloadModelDatabaseFiles(&model, &base); }
};

class TrailerTest : public OutputTest {
 protected:
  // The text mode is set after the base fixture, so it holds whatever that set up. The expected
  // trailers are written out with one byte per character.
  void SetUp() override {
    OutputTest::SetUp();
    SetPjlTextMode(PjlTextMode::kAnsi);
  }
};

// The size calls report five bytes more than the writers then return: 20 for 15 written, 23 for
// 18, and 14 for the 9 of the escape sequence alone. Callers must send the returned count, not the
// size.
TEST_F(TrailerTest, TheTrailerEndsTheJobInOneOrTwoPiecesWithTheSameBytes) {
  struct Case {
    bool pjl_eoj;
    int size;
    Bytes bytes;
  };
  const Case cases[] = {
      {false, 20, hex("1B 25 2D 31 32 33 34 35 58"  // ESC %-12345X
                      "40 45 4F 4A 4F 0A")},        // "@EOJO" LF
      {true, 23, hex("1B 25 2D 31 32 33 34 35 58"
                     "40 50 4A 4C 20 45 4F 4A 0A")},  // "@PJL EOJ" LF
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pjl_eoj ? "@PJL EOJ" : "@EOJO");
    Model m(k.pjl_eoj);
    ASSERT_EQ(PjlTrailerSize(&m.model, &m.base), k.size);
    // A buffer of exactly the reported size has to be enough. Only the first n bytes are compared,
    // since the rest is not part of the trailer.
    std::vector<char> one(static_cast<std::size_t>(k.size), 'x');
    const int n = WritePjlTrailer(&m.model, &m.base, one.data(), one.size());
    ASSERT_EQ(n, k.size - 5);
    EXPECT_BYTES_EQ(k.bytes, Bytes(one.begin(), one.begin() + n));

    ASSERT_EQ(PjlUelSize(), 14);
    std::vector<char> uel(14), eoj(static_cast<std::size_t>(PjlEojLineSize(&m.model, &m.base)));
    const int a = WritePjlUelOnly(uel.data(), uel.size());
    const int b = WritePjlEojLine(&m.model, &m.base, eoj.data(), eoj.size());
    ASSERT_EQ(a, 9);
    // What is left after the 9 bytes of the escape sequence: 20 - 5 - 9 = 6 for "@EOJO" and its
    // LF, 23 - 5 - 9 = 9 for "@PJL EOJ" and its LF.
    ASSERT_EQ(b, k.size - 5 - 9);
    Bytes two(uel.begin(), uel.begin() + a);
    two.insert(two.end(), eoj.begin(), eoj.begin() + b);
    EXPECT_BYTES_EQ(k.bytes, two);
  }
}

// The placeholder is 38 spaces starting at offset 5, behind "@PJL" and its LF. Comparing whole
// strings also covers the padding and the closing LF, so a stray zero byte would show up.
TEST_F(TrailerTest, TheSetNumberFillsThePlaceholderWithoutATerminator) {
  struct Case {
    bool pjl_eoj;
    std::string expected;
  };
  const std::string spaces38(38, ' ');
  const Case cases[] = {
      {true, "@PJL SET JOBATTR=\"@BKTP=3\"" + std::string(38 - 26, ' ') + "\n"},
      {false, "@BKTP=3" + std::string(38 - 7, ' ') + "\n"},
  };
  for (const Case& k : cases) {
    Model m(k.pjl_eoj);
    std::string header = "@PJL\n" + spaces38 + "\n";
    EXPECT_EQ(PatchBookletSetAttribute(&m.model, &m.base, 3, 5, header.data(), header.size()), 1);
    EXPECT_EQ(header, "@PJL\n" + k.expected);
    // Offset 0: no placeholder, nothing changes.
    std::string untouched = "@PJL\n" + spaces38 + "\n";
    // The result 1 means success, not that something was written; the header without a placeholder
    // gets it too.
    EXPECT_EQ(PatchBookletSetAttribute(&m.model, &m.base, 3, 0, untouched.data(), untouched.size()), 1);
    EXPECT_EQ(untouched, "@PJL\n" + spaces38 + "\n");
    // A placeholder offset past the header never writes outside it.
    EXPECT_EQ(PatchBookletSetAttribute(&m.model, &m.base, 3, 40, untouched.data(), untouched.size()), 0);
    EXPECT_EQ(untouched, "@PJL\n" + spaces38 + "\n");
  }
}

TEST_F(TrailerTest, TheUserNameOfAServiceComesFromWinlogon) {
  WCHAR name[kPjlUserNameChars + 1];
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "ada"));
  EXPECT_EQ(GetPjlUserName(name), 0);
  EXPECT_EQ(std::u16string(name), u"ada");

  // From here on the account is the service's, so the name has to come from the registry, where
  // the value is still absent.
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "SYSTEM"));
  EXPECT_EQ(GetPjlUserName(name), -1);  // no Winlogon value yet
  // The buffer still held "ada" from the call before, so an empty string shows that a failed call
  // clears it.
  EXPECT_EQ(std::u16string(name), u"");

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string value = u"night-operator";
  // The registry wants the size in bytes with the terminator: (14 + 1) * 2 = 30.
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(GetPjlUserName(name), 0);
  EXPECT_EQ(std::u16string(name), u"night-operator");

  ASSERT_TRUE(vplat::set_machine_fact("UserName", "System"));  // only "SYSTEM" exactly is the service
  // The Winlogon value is still set, so a comparison that ignored case would give "night-operator"
  // here.
  EXPECT_EQ(GetPjlUserName(name), 0);
  EXPECT_EQ(std::u16string(name), u"System");
}

}  // namespace
