// The INI profile functions: parsing rules, listings, buffers too small, and
// writes checked byte for byte.
#include <gtest/gtest.h>

#include <thread>

#include "byte_compare.h"
#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

// A list of names as the profile functions give it: each name ends with a NUL.
template <std::size_t N>
std::u16string names(const char16_t (&s)[N]) {
  // Drops only the NUL the compiler adds and keeps those written in the literal: u"a=1\0" has N =
  // 5 and gives the four characters a, =, 1, NUL.
  return std::u16string(s, N - 1);
}

// Almost every line stands for one parsing rule, and the tests also count on the exact lengths.
// The section list, for example, takes 7 + 6 + 15 = 28 characters with its NULs, so renaming a
// section changes the numbers in BuffersTooSmall.
constexpr const char kPolicy[] =
    "; administrator settings\r\n"
    "[Header]\r\n"
    "  Model Name = KV RMQ 3000  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Unbalanced=\"abc\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "Number=12abc\r\n"
    "Negative=-5\r\n"
    "QuotedNumber=\"7\"\r\n"
    "\r\n"
    "[Other]\r\n"
    "; a=commented\r\n"
    "a=1\r\n"
    "[ spaced section ]\r\n"
    "k = v = w\r\n";

// Every test gets its own fixture object and with it its own machine and a fresh policy.cfg, so
// files written by one test are not seen by the next.
class Ini : public ::testing::Test {
 protected:
  void SetUp() override { put_file(m.drive_c() / "drv" / "policy.cfg", kPolicy); }

  // GetPrivateProfileStringW into a buffer of `size`; the text up to the
  // answer's length (lists keep their NULs).
  std::u16string read(const char16_t* section, const char16_t* key, const char16_t* def, DWORD size, DWORD* ret,
                      const char16_t* file = u"c:\\drv\\policy.cfg") {
    // Two cells more than the function is told of, all filled with '#'. A '#' found later proves
    // that a cell was not written, which is how the tests notice a write past the end.
    std::vector<WCHAR> buf(size + 2, u'#');
    *ret = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
    last_ = buf;
    return std::u16string(buf.data(), *ret);
  }

  TempMachine m;
  // The whole buffer of the latest read(), guard cells included, for checks beyond the returned
  // length. Each read() replaces it.
  std::vector<WCHAR> last_;
};

TEST_F(Ini, ParsingRules) {
  struct Case {
    const char* what;
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string want;
  } cases[] = {
      {"names without regard to case, blanks trimmed", u"HEADER", u"model name", u"NODATA", u"KV RMQ 3000"},
      {"double quotes stripped, inner blanks kept", u"Header", u"Quoted", u"NODATA", u"  spaced  "},
      {"single quotes stripped", u"Header", u"Single", u"NODATA", u"x"},
      {"an unmatched quote stays", u"Header", u"Unbalanced", u"NODATA", u"\"abc"},
      {"an empty value is not the default", u"Header", u"Empty", u"NODATA", u""},
      {"a line without '=' reads as empty", u"Header", u"NoEquals", u"NODATA", u""},
      {"the first of two equal keys", u"Header", u"DUP", u"NODATA", u"first"},
      {"a missing key gives the default", u"Header", u"Missing", u"NODATA", u"NODATA"},
      {"a missing section gives the default", u"Nowhere", u"a", u"0", u"0"},
      {"the default loses its trailing blanks", u"Nowhere", u"a", u"def  ", u"def"},
      {"a null default is empty", u"Nowhere", u"a", nullptr, u""},
      {"a comment line is no key", u"Other", u"; a", u"NODATA", u"NODATA"},
      {"a section name is trimmed inside its brackets", u"spaced section", u"K", u"NODATA", u"v = w"},
  };
  // The 64 characters are ample for every row, so nothing is cut here. The returned length leaves
  // out the terminating NUL, which must stand right behind the text.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DWORD ret = 0;
    EXPECT_EQ(read(k.section, k.key, k.def, 64, &ret), k.want);
    EXPECT_EQ(ret, k.want.size());
    EXPECT_EQ(last_[ret], u'\0');
  }
}

TEST_F(Ini, NullKeyListsKeysAndNullSectionListsSections) {
  DWORD ret = 0;
  // Keys come in file order and in the file's spelling. Both dup and DUP are listed although a
  // lookup finds only the first, and a line without '=' counts as a key. Comment lines are left
  // out.
  const std::u16string keys =
      names(u"Model Name\0Quoted\0Single\0Unbalanced\0Empty\0NoEquals\0dup\0DUP\0Number\0Negative\0QuotedNumber\0");
  EXPECT_EQ(read(u"header", nullptr, u"NODATA", 200, &ret), keys);
  EXPECT_EQ(last_[ret], u'\0');  // the list's own terminator
  const std::u16string sections = names(u"Header\0Other\0spaced section\0");
  EXPECT_EQ(read(nullptr, nullptr, nullptr, 100, &ret), sections);
  EXPECT_EQ(last_[ret], u'\0');
  WCHAR listed[100];
  // The dedicated function must give the same list and the same length. The comparison takes one
  // character more than that length to cover the final NUL.
  EXPECT_EQ(GetPrivateProfileSectionNamesW(listed, 100, u"c:\\drv\\policy.cfg"), sections.size());
  EXPECT_EQ(std::u16string(listed, sections.size() + 1), sections + u'\0');

  // A section without keys lists nothing; a missing one gives the default.
  put_file(m.drive_c() / "drv" / "empty.cfg", "[model_x]\r\n; nothing\r\n[default]\r\nk=1\r\n");
  // The section exists, so the answer is an empty list and not the default. An empty list is still
  // ended by two NULs, both of which must have replaced the '#' filling.
  EXPECT_EQ(read(u"model_x", nullptr, u"", 100, &ret, u"c:\\drv\\empty.cfg"), u"");
  EXPECT_EQ(ret, 0u);
  EXPECT_EQ(last_[0], u'\0');
  EXPECT_EQ(last_[1], u'\0');
  EXPECT_EQ(read(u"model_y", nullptr, u"", 100, &ret, u"c:\\drv\\empty.cfg"), u"");
}

TEST_F(Ini, BuffersTooSmall) {
  DWORD ret = 0;
  // A value: cut to nSize - 1 characters and a NUL.
  EXPECT_EQ(read(u"Header", u"Model Name", nullptr, 5, &ret), u"KV R");
  EXPECT_EQ(ret, 4u);
  EXPECT_EQ(last_[4], u'\0');
  EXPECT_EQ(last_[5], u'#');  // nothing past the buffer
  // A default is cut the same way.
  EXPECT_EQ(read(u"Header", u"Missing", u"NODATA", 3, &ret), u"NO");
  EXPECT_EQ(ret, 2u);
  // A list: cut, two NULs, nSize - 2.
  EXPECT_EQ(read(nullptr, nullptr, nullptr, 8, &ret), u"Header");
  EXPECT_EQ(ret, 6u);
  EXPECT_EQ(last_[6], u'\0');
  EXPECT_EQ(last_[7], u'\0');
  EXPECT_EQ(last_[8], u'#');
  EXPECT_EQ(read(u"Header", nullptr, nullptr, 4, &ret), u"Mo");
  EXPECT_EQ(ret, 2u);
  // One cell cannot hold the two NULs of a cut list, so a single NUL is written and the cell
  // behind it stays untouched.
  EXPECT_EQ(read(nullptr, nullptr, nullptr, 1, &ret), u"");
  EXPECT_EQ(ret, 0u);
  EXPECT_EQ(last_[0], u'\0');
  EXPECT_EQ(last_[1], u'#');
  // Exactly the room needed for a list and its final NUL.
  EXPECT_EQ(read(nullptr, nullptr, nullptr, 29, &ret).size(), 28u);
  EXPECT_EQ(last_[28], u'\0');
  EXPECT_EQ(read(nullptr, nullptr, nullptr, 28, &ret).size(), 26u);
}

TEST_F(Ini, Numbers) {
  const char16_t* file = u"c:\\drv\\policy.cfg";
  EXPECT_EQ(GetPrivateProfileIntW(u"Other", u"a", 42, file), 1u);
  // Reading stops at the first character that is no digit, so "12abc" gives 12.
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"Number", 42, file), 12u);
  // The quotes are stripped before the number is read.
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"QuotedNumber", 42, file), 7u);
  // A key that exists never falls back to the default of 42: a negative value and a text without
  // leading digits both give 0.
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"Negative", 42, file), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"Model Name", 42, file), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"Missing", 42, file), 42u);
  // The default is returned as an unsigned number, so -1 comes back with all bits set.
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"Missing", -1, file), 0xFFFFFFFFu);
  EXPECT_EQ(GetPrivateProfileIntA("OTHER", "A", 42, "c:\\drv\\policy.cfg"), 1u);
}

TEST_F(Ini, SectionsAsLines) {
  WCHAR buf[64];
  // The comment line of [Other] is not part of the answer. The length counts the NUL after each
  // line but not the one that ends the list.
  const std::u16string other = names(u"a=1\0");
  EXPECT_EQ(GetPrivateProfileSectionW(u"other", buf, 64, u"c:\\drv\\policy.cfg"), other.size());
  EXPECT_EQ(std::u16string(buf, other.size() + 1), other + u'\0');
  // Blanks around the first '=' are removed, while those around the second belong to the value and
  // stay.
  const std::u16string spaced = names(u"k=v = w\0");
  EXPECT_EQ(GetPrivateProfileSectionW(u"spaced section", buf, 64, u"c:\\drv\\policy.cfg"), spaced.size());
  EXPECT_EQ(std::u16string(buf, spaced.size()), spaced);
  EXPECT_EQ(GetPrivateProfileSectionW(u"Header", buf, 10, u"c:\\drv\\policy.cfg"), 8u);  // cut: nSize - 2
  EXPECT_EQ(std::u16string(buf, 10), std::u16string(u"Model Na\0\0", 10));
  EXPECT_EQ(GetPrivateProfileSectionW(u"Missing", buf, 64, u"c:\\drv\\policy.cfg"), 0u);
  EXPECT_EQ(buf[0], u'\0');

  char abuf[64];
  // The length is given because the literal contains NULs: 6 + 1 + 8 + 1 = 16. A plain conversion
  // would stop after "Empty=".
  const std::string lines("Empty=\0NoEquals\0", 16);
  // Lines ending in a bare LF are read as well, and a key without '=' is returned without one.
  put_file(m.drive_c() / "drv" / "tams.cfg", "[DEFAULT]\nEmpty=\nNoEquals\n");
  EXPECT_EQ(GetPrivateProfileSectionA("default", abuf, 64, "c:\\drv\\tams.cfg"), lines.size());
  EXPECT_EQ(std::string(abuf, lines.size() + 1), lines + '\0');
}

TEST_F(Ini, MissingFilesAndNamesWithoutAPath) {
  DWORD ret = 0;
  // Clears the error first, so that the code checked below can only come from the read itself.
  SetLastError(0);
  EXPECT_EQ(read(u"DEFAULT", u"Log", u"0", 255, &ret, u"c:\\drv\\vorl.cfg"), u"0");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Filled beforehand so that the NUL found in the first cell is known to have been written.
  WCHAR listed[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetPrivateProfileSectionNamesW(listed, 4, u"c:\\drv\\vorl.cfg"), 0u);
  EXPECT_EQ(listed[0], u'\0');
  // A bare file name lives in the Windows directory.
  put_file(m.drive_c() / "windows" / "vorl.cfg", "[DEFAULT]\r\nLog=0x3\r\n");
  EXPECT_EQ(read(u"DEFAULT", u"Log", u"0", 255, &ret, u"vorl.cfg"), u"0x3");
  // A successful read resets the error left by the missing file.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A file outside the machine is never read.
  EXPECT_EQ(read(u"DEFAULT", u"Log", u"0", 255, &ret, u"c:\\..\\..\\etc\\x.cfg"), u"0");
}

TEST_F(Ini, AnsiReadsInTheMachinesCodePage) {
  put_file(m.drive_c() / "a.ini", "[S]\r\nName=caf\xE9\r\n");
  char buf[16];
  // The byte E9 passes through the narrow function unchanged and becomes U+00E9 in the wide one,
  // so both count four characters.
  EXPECT_EQ(GetPrivateProfileStringA("s", "name", "", buf, 16, "c:\\a.ini"), 4u);
  EXPECT_EQ(std::string(buf), "caf\xE9");
  WCHAR wbuf[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"name", u"", wbuf, 16, u"c:\\a.ini"), 4u);
  EXPECT_EQ(std::u16string(wbuf), u"caf\u00e9");
}

TEST_F(Ini, Utf16FilesAreReadAndWrittenAsUtf16) {
  put_file(m.drive_c() / "u.ini", vtest::hex(R"(
      FF FE                                  # byte-order mark
      5B 00 53 00 5D 00 0D 00 0A 00          # [S] CR LF
      6B 00 3D 00 E9 00 E5 65 0D 00 0A 00    # k=é日 CR LF
  )"));
  WCHAR buf[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buf, 16, u"c:\\u.ini"), 2u);
  EXPECT_EQ(std::u16string(buf), u"\u00e9\u65e5");
  // The new line joins the end of [S] in the file's own encoding, low byte first, with the
  // byte-order mark still at the front and not repeated.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k2", u"\u65e5", u"c:\\u.ini"));
  EXPECT_BYTES_EQ(vtest::hex(R"(
      FF FE
      5B 00 53 00 5D 00 0D 00 0A 00
      6B 00 3D 00 E9 00 E5 65 0D 00 0A 00
      6B 00 32 00 3D 00 E5 65 0D 00 0A 00    # k2=日 CR LF
  )"),
                  host_bytes(m.drive_c() / "u.ini"));
}

TEST_F(Ini, WriteCreateReplaceDeleteRoundTrip) {
  const fs::path host = m.drive_c() / "fav.ini";
  const char16_t* file = u"c:\\fav.ini";
  // The first write creates the file, the section and the key. Names and values are joined by '='
  // without blanks, and every line ends with CR LF.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Model Name", u"KV RMQ", file));
  EXPECT_EQ(text(host_bytes(host)), "[Header]\r\nModel Name=KV RMQ\r\n");
  // A new key goes to the end of its section, a new section to the end of the file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Lang", u"1041", file));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sel Comment", u"Size", u"5", file));
  EXPECT_EQ(text(host_bytes(host)), "[Header]\r\nModel Name=KV RMQ\r\nLang=1041\r\n[Sel Comment]\r\nSize=5\r\n");
  // Replacing keeps the key's spelling in the file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"HEADER", u"model name", u"X", file));
  EXPECT_EQ(text(host_bytes(host)), "[Header]\r\nModel Name=X\r\nLang=1041\r\n[Sel Comment]\r\nSize=5\r\n");
  // A null value deletes the key; a null key the section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Lang", nullptr, file));
  EXPECT_EQ(text(host_bytes(host)), "[Header]\r\nModel Name=X\r\n[Sel Comment]\r\nSize=5\r\n");
  // The section's header line goes together with its keys.
  ASSERT_TRUE(WritePrivateProfileStringW(u"header", nullptr, nullptr, file));
  EXPECT_EQ(text(host_bytes(host)), "[Sel Comment]\r\nSize=5\r\n");
  // Deleting what is not there changes nothing.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Lang", nullptr, file));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Nowhere", nullptr, nullptr, file));
  EXPECT_EQ(text(host_bytes(host)), "[Sel Comment]\r\nSize=5\r\n");
  DWORD ret = 0;
  EXPECT_EQ(read(u"Sel Comment", u"Size", u"", 8, &ret, file), u"5");
}

TEST_F(Ini, LinesNotTouchedKeepTheirBytes) {
  // Mixes what a rewrite could easily normalise: trailing blanks, bare LFs, an empty line, text
  // behind a section's bracket and no line end at the end of the file.
  put_file(m.drive_c() / "keep.ini", "; keep me  \n[A]\nx = 1\n\n[B]\ty=2");
  // The new key goes behind the last line of [A] that holds text, ahead of the empty line. Only
  // the added line gets CR LF; its neighbours keep their LF.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"z", u"3", u"c:\\keep.ini"));
  EXPECT_EQ(text(host_bytes(m.drive_c() / "keep.ini")), "; keep me  \n[A]\nx = 1\nz=3\r\n\n[B]\ty=2");
  // The last line gets a line end before anything follows it.
  ASSERT_TRUE(WritePrivateProfileStringW(u"C", u"w", u"4", u"c:\\keep.ini"));
  EXPECT_EQ(text(host_bytes(m.drive_c() / "keep.ini")), "; keep me  \n[A]\nx = 1\nz=3\r\n\n[B]\ty=2\r\n[C]\r\nw=4\r\n");
}

TEST_F(Ini, AnsiWritesUseTheCodePage) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"\u00e9\u65e5", u"c:\\w.ini"));
  EXPECT_BYTES_EQ(vtest::hex("5B 53 5D 0D 0A"        // [S] CR LF
                             "6B 3D E9 3F 0D 0A"),   // k=é? (no ANSI form of 日) CR LF
                  host_bytes(m.drive_c() / "w.ini"));
  // The narrow function stores the byte as given, and reading it back returns the same single
  // byte.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "\xE9", "c:\\w.ini"));
  char buf[8];
  EXPECT_EQ(GetPrivateProfileStringA("S", "a", "", buf, 8, "c:\\w.ini"), 1u);
  EXPECT_EQ(std::string(buf), "\xE9");
}

TEST_F(Ini, WriteFailures) {
  // A missing directory is reported and not created.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"c:\\no\\dir\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", u"c:\\x.ini"));
  // The path climbs above the drive's root. It has to fail, and the check after it makes sure that
  // no file was written in the machine's root directory instead.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"c:\\..\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(fs::exists(m.root() / "x.ini"));
  // Deleting from a missing file succeeds and makes no file.
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, u"c:\\gone.ini"));
  EXPECT_FALSE(fs::exists(m.drive_c() / "gone.ini"));
  // A file held without write sharing cannot be written.
  Handle h(open(u"c:\\drv\\policy.cfg", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_FALSE(WritePrivateProfileStringW(u"Other", u"a", u"2", u"c:\\drv\\policy.cfg"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(text(host_bytes(m.drive_c() / "drv" / "policy.cfg")), kPolicy);
  // Closes the handle before the next failure is set up; otherwise the sharing violation could
  // hide the error expected there.
  h.reset();
  vplat::ScopedFailure f("WritePrivateProfileStringW", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(WritePrivateProfileStringW(u"Other", u"a", u"2", u"c:\\drv\\policy.cfg"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Both threads add different keys to one section of one file. If a write worked from a stale copy
// of the file, the other thread's key would vanish although both calls succeeded.
TEST_F(Ini, WritersOnSeveralThreadsAllSucceed) {
  auto writer = [](char16_t tag) {
    for (int i = 0; i < 40; ++i) {
      const std::u16string key = std::u16string(1, tag) + vplat::from_utf8(std::to_string(i));
      EXPECT_TRUE(WritePrivateProfileStringW(u"S", key.c_str(), u"v", u"c:\\threads.ini"));
    }
  };
  std::thread a(writer, u'a'), b(writer, u'b');
  a.join();
  b.join();
  // Large enough for the full list: each thread's names take 10 * 3 + 30 * 4 = 150 characters with
  // their NULs, 300 in all.
  WCHAR buf[1024];
  const DWORD n = GetPrivateProfileStringW(u"S", nullptr, u"", buf, 1024, u"c:\\threads.ini");
  // Every name ends with one NUL, and n leaves out the list's final one, so the count equals the
  // number of keys: 2 * 40 = 80.
  EXPECT_EQ(std::count(buf, buf + n, u'\0'), 80);
}

}  // namespace
