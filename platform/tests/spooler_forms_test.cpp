// Forms: the built-in list in DMPAPER order with its sizes in micrometres, and
// the forms added, changed and deleted by administrators.
#include <gtest/gtest.h>

#include "spooler_fixture.h"

namespace {

using namespace spooler_test;

// Checks the spooler's form calls through printer and server handles: listing, reading, adding,
// changing and deleting. Lists go through one helper that asks for the size first and then
// fetches, and the records are read in place, so a buffer must outlive the pointers taken from it.
// Form names match without regard to case. The tests rely on 118 built-in forms being present at
// the start, so an added form is the 119th, and a count of 118 at the end shows that refused calls
// left nothing behind.
LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Makes two calls: the first has no buffer, must fail and reports the bytes needed, the second
// fills a buffer of that size. The pName pointers in the records lead into the returned vector, so
// the caller has to keep it while reading them.
std::vector<BYTE> enum_forms(HANDLE h, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_GT(needed, 0u);
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
  return buf;
}

TEST_F(SpoolerTest, BuiltInFormsFollowDmpaperOrder) {
  Printer p(open(0));
  DWORD count = 0;
  std::vector<BYTE> buf = enum_forms(p, count);
  ASSERT_EQ(118u, count);
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  struct Case {
    int dmpaper;
    const char16_t* name;
    // Width and height in thousandths of a millimetre: Letter is 8.5 by 11 inches, and 8.5 * 25400
    // = 215900.
    LONG cx, cy;
  } cases[] = {
      {1, u"Letter", 215900, 279400},
      {5, u"Legal", 215900, 355600},
      {7, u"Executive", 184150, 266700},
      {8, u"A3", 297000, 420000},
      {9, u"A4", 210000, 297000},
      {11, u"A5", 148000, 210000},
      {12, u"B4 (JIS)", 257000, 364000},
      {13, u"B5 (JIS)", 182000, 257000},
      {20, u"Envelope #10", 104775, 241300},
      {27, u"Envelope DL", 110000, 220000},
      {28, u"Envelope C5", 162000, 229000},
      {37, u"Envelope Monarch", 98425, 190500},
      {43, u"Japanese Postcard", 100000, 148000},
      {52, u"Tabloid Extra", 296926, 457200},
      {70, u"A6", 105000, 148000},
      {77, u"A4 Rotated", 297000, 210000},
      {118, u"PRC Envelope #10 Rotated", 458000, 324000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dmpaper);
    // DMPAPER numbers start at 1 and the array at 0, so A4, number 9, is forms[8].
    const FORM_INFO_1W& f = forms[c.dmpaper - 1];
    EXPECT_EQ(c.name, str(f.pName));
    EXPECT_EQ(FORM_BUILTIN, f.Flags);
    EXPECT_EQ(c.cx, f.Size.cx);
    EXPECT_EQ(c.cy, f.Size.cy);
    EXPECT_EQ(0, f.ImageableArea.left);
    EXPECT_EQ(0, f.ImageableArea.top);
    EXPECT_EQ(c.cx, f.ImageableArea.right);
    EXPECT_EQ(c.cy, f.ImageableArea.bottom);
    // The name must lie in the buffer together with its terminator: "A4" takes (2 + 1) * 2 = 6
    // bytes.
    EXPECT_TRUE(inside(buf, f.pName, (std::char_traits<char16_t>::length(f.pName) + 1) * 2));
  }
  // Every built-in form has a size and a name of its own.
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_GT(forms[i].Size.cx, 0) << i;
    // Each form is compared with those before it, which covers every pair once.
    for (DWORD j = 0; j < i; ++j) EXPECT_NE(str(forms[i].pName), str(forms[j].pName)) << i << " " << j;
  }
}

TEST_F(SpoolerTest, GetFormByNameWithExactSize) {
  Printer p(open(0));
  DWORD needed = 0;
  ASSERT_FALSE(GetFormW(p, w(u"a4"), 1, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(sizeof(FORM_INFO_1W) + 6, needed);  // the record and "A4" with its terminator
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetFormW(p, w(u"a4"), 1, buf.data(), needed, &needed));
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  EXPECT_EQ(u"A4", str(f->pName));
  EXPECT_EQ(210000, f->Size.cx);
  EXPECT_EQ(297000, f->Size.cy);

  // needed still holds the size that was enough for A4, and the name is the part that changed.
  EXPECT_FALSE(GetFormW(p, w(u"No Such Form"), 1, buf.data(), needed, &needed));
  EXPECT_EQ(ERROR_INVALID_FORM_NAME, GetLastError());
}

TEST_F(SpoolerTest, AddedFormsComeAfterTheBuiltInOnes) {
  Printer p(open(0));
  FORM_INFO_1W form{FORM_USER, w(u"User Defined 1"), {100000, 150000}, {4000, 5000, 96000, 145000}};
  ASSERT_TRUE(AddFormW(p, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  EXPECT_FALSE(AddFormW(p, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(ERROR_FILE_EXISTS, GetLastError());

  DWORD count = 0;
  std::vector<BYTE> buf = enum_forms(p, count);
  ASSERT_EQ(119u, count);
  // Index 118 is the 119th record, the first after the built-in ones.
  const FORM_INFO_1W& added = reinterpret_cast<const FORM_INFO_1W*>(buf.data())[118];
  EXPECT_EQ(u"User Defined 1", str(added.pName));
  EXPECT_EQ(FORM_USER, added.Flags);
  EXPECT_EQ(150000, added.Size.cy);
  EXPECT_EQ(96000, added.ImageableArea.right);

  // The form to change is chosen by the name argument, and the name inside the record does not
  // rename it, as the read below shows.
  FORM_INFO_1W bigger{FORM_USER, w(u"ignored"), {120000, 180000}, {0, 0, 120000, 180000}};
  ASSERT_TRUE(SetFormW(p, w(u"user defined 1"), 1, reinterpret_cast<LPBYTE>(&bigger)));
  DWORD needed = 0;
  // Reusing buf overwrites the enumeration, so the reference added must not be read from here on.
  buf.assign(200, 0);
  ASSERT_TRUE(GetFormW(p, w(u"User Defined 1"), 1, buf.data(), 200, &needed));
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  EXPECT_EQ(u"User Defined 1", str(f->pName));
  EXPECT_EQ(180000, f->Size.cy);

  ASSERT_TRUE(DeleteFormW(p, w(u"USER DEFINED 1")));
  // A second delete of the same name fails, which proves that the first one removed the form.
  EXPECT_FALSE(DeleteFormW(p, w(u"USER DEFINED 1")));
  EXPECT_EQ(ERROR_INVALID_FORM_NAME, GetLastError());
}

TEST_F(SpoolerTest, FormChangesThatAreRefused) {
  HANDLE server = nullptr;
  // A null printer name opens the print server itself, and the form calls accept that handle too.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  Printer p(server);
  FORM_INFO_1W letter{FORM_USER, w(u"Letter"), {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(AddFormW(p, 1, reinterpret_cast<LPBYTE>(&letter)));
  EXPECT_EQ(ERROR_FILE_EXISTS, GetLastError());
  // A built-in form gives a different error here than in AddFormW: adding its name reports a
  // duplicate, changing or deleting it an invalid parameter.
  EXPECT_FALSE(SetFormW(p, w(u"Letter"), 1, reinterpret_cast<LPBYTE>(&letter)));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_FALSE(DeleteFormW(p, w(u"letter")));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

  struct Case {
    const char* what;
    SIZEL size;
    RECTL area;
  } bad[] = {
      {"no width", {0, 1000}, {0, 0, 0, 1000}},
      {"negative height", {1000, -5}, {0, 0, 1000, 0}},
      {"area wider than the form", {1000, 1000}, {0, 0, 1001, 1000}},
      {"area upside down", {1000, 1000}, {0, 500, 1000, 400}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    FORM_INFO_1W f{FORM_USER, w(u"Odd"), c.size, c.area};
    EXPECT_FALSE(AddFormW(p, 1, reinterpret_cast<LPBYTE>(&f)));
    EXPECT_EQ(ERROR_INVALID_FORM_SIZE, GetLastError());
  }

  // Rights are dropped after the size checks, so that those fail for the size and not for access.
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "0"));
  FORM_INFO_1W ok{FORM_USER, w(u"Fine"), {1000, 1000}, {0, 0, 1000, 1000}};
  Printer plain(open(0));
  EXPECT_FALSE(AddFormW(plain, 1, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  // Reading the forms needs no rights.
  DWORD count = 0;
  enum_forms(plain, count);
  // Still 118: neither the forms of bad size nor the one refused for lack of rights was stored.
  EXPECT_EQ(118u, count);
}

}  // namespace
