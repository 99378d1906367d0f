// Printers and drivers: installation, handles and rights, and the printer and
// driver records written into callers' buffers.
#include <gtest/gtest.h>

#include <filesystem>

#include "byte_compare.h"
#include "spooler_fixture.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace {

using namespace spooler_test;
namespace fs = std::filesystem;

// Asks for a record the usual way: size first, then the record.
std::vector<BYTE> get_printer(HANDLE h, DWORD level) {
  // The strings and the DEVMODE of the record are pointers into the returned vector, so callers
  // keep it in a variable for as long as they read the record.
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed));
  return buf;
}

// Reads back everything the fixture installed and checks two things: the values, and that each
// pointer leads into the caller's own buffer and not to memory of the spooler.
TEST_F(SpoolerTest, PrinterLevelTwoCarriesTheInstalledPrinter) {
  Printer p(open(0));
  ASSERT_NE(nullptr, p.h);
  std::vector<BYTE> buf = get_printer(p, 2);
  ASSERT_GE(buf.size(), sizeof(PRINTER_INFO_2W));
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(nullptr, pi->pServerName);
  EXPECT_EQ(u"Vorl Colour 5500", str(pi->pPrinterName));
  EXPECT_EQ(u"IP_127.0.0.1", str(pi->pPortName));
  EXPECT_EQ(u"Vorl Colour PCL6", str(pi->pDriverName));
  EXPECT_EQ(u"Second floor", str(pi->pComment));
  EXPECT_EQ(u"Room 12", str(pi->pLocation));
  EXPECT_EQ(u"winprint", str(pi->pPrintProcessor));
  EXPECT_EQ(u"RAW", str(pi->pDatatype));
  // A printer of this spooler is local, whatever the caller said.
  EXPECT_EQ(PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL, pi->Attributes);
  EXPECT_EQ(0u, pi->cJobs);
  // The DEVMODE comes whole (public part and 8 driver bytes), inside the buffer.
  ASSERT_NE(nullptr, pi->pDevMode);
  ASSERT_TRUE(inside(buf, pi->pDevMode, sizeof(DEVMODEW) + 8));
  const BYTE* dm = reinterpret_cast<const BYTE*>(pi->pDevMode);
  // Compares the public part and the driver's private bytes with the DEVMODE given at
  // installation, so a change to any byte would show.
  EXPECT_BYTES_EQ(devmode_, std::vector<BYTE>(dm, dm + devmode_.size()));
  // Includes pShareName, pSepFile and pParameters, which are not compared above: they must still
  // point to a terminated string in the buffer and may not be null.
  for (const WCHAR* s : {pi->pPrinterName, pi->pShareName, pi->pPortName, pi->pDriverName, pi->pComment, pi->pLocation,
                         pi->pSepFile, pi->pPrintProcessor, pi->pDatatype, pi->pParameters}) {
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(inside(buf, s, (std::char_traits<char16_t>::length(s) + 1) * 2));
  }
}

TEST_F(SpoolerTest, TooSmallBufferIsLeftUntouched) {
  Printer p(open(0));
  DWORD needed = 0;
  ASSERT_FALSE(GetPrinterW(p, 2, nullptr, 0, &needed));
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W));
  // Filled with CC, with 16 bytes more than needed, so that any byte written by a failing call, or
  // behind the end by a successful one, can be seen.
  std::vector<BYTE> buf(needed + 16, 0xCC);
  DWORD again = 0;
  // One byte short is the nearest miss. The call must fail, report the same size as before and
  // write no part of the record.
  EXPECT_FALSE(GetPrinterW(p, 2, buf.data(), needed - 1, &again));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(needed, again);
  EXPECT_BYTES_EQ(std::vector<BYTE>(needed + 16, 0xCC), buf);
  // The exact size is enough, and nothing lands behind it.
  EXPECT_TRUE(GetPrinterW(p, 2, buf.data(), needed, &again));
  EXPECT_BYTES_EQ(std::vector<BYTE>(16, 0xCC), std::vector<BYTE>(buf.begin() + needed, buf.end()));
}

TEST_F(SpoolerTest, PrinterLevelsOneFourAndFive) {
  Printer p(open(0));
  {
    auto buf = get_printer(p, 1);
    const auto* pi = reinterpret_cast<const PRINTER_INFO_1W*>(buf.data());
    EXPECT_EQ(PRINTER_ENUM_ICON8, pi->Flags);
    // The description is put together from the printer's name, its driver and its location, joined
    // by commas without spaces.
    EXPECT_EQ(u"Vorl Colour 5500,Vorl Colour PCL6,Room 12", str(pi->pDescription));
    EXPECT_EQ(u"Vorl Colour 5500", str(pi->pName));
    EXPECT_EQ(u"Second floor", str(pi->pComment));
  }
  {
    auto buf = get_printer(p, 4);
    const auto* pi = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
    EXPECT_EQ(u"Vorl Colour 5500", str(pi->pPrinterName));
    EXPECT_EQ(nullptr, pi->pServerName);
    EXPECT_EQ(PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL, pi->Attributes);
  }
  {
    auto buf = get_printer(p, 5);
    const auto* pi = reinterpret_cast<const PRINTER_INFO_5W*>(buf.data());
    EXPECT_EQ(u"Vorl Colour 5500", str(pi->pPrinterName));
    EXPECT_EQ(u"IP_127.0.0.1", str(pi->pPortName));
    // Both timeouts are in milliseconds: 15 and 45 seconds.
    EXPECT_EQ(15000u, pi->DeviceNotSelectedTimeout);
    EXPECT_EQ(45000u, pi->TransmissionRetryTimeout);
  }
  DWORD needed = 0;
  // No buffer is passed either, yet the error names the level, so the level is judged before the
  // size.
  EXPECT_FALSE(GetPrinterW(p, 3, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError());
}

// The paper of the DEVMODE a level's record carries: 0 without one.
SHORT stored_paper(HANDLE h, DWORD level) {
  const std::vector<BYTE> buf = get_printer(h, level);
  // Too small to hold even one pointer: the result -1 matches no expected paper, so the check
  // fails without reading past the buffer.
  if (buf.size() < sizeof(PRINTER_INFO_8W)) return -1;
  // Levels 8 and 9 both consist of a single DEVMODE pointer, so the level 8 type serves to read
  // either.
  const DEVMODEW* dm = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode
                                  : reinterpret_cast<const PRINTER_INFO_8W*>(buf.data())->pDevMode;
  if (!dm) return 0;
  EXPECT_TRUE(inside(buf, dm, sizeof(DEVMODEW)));
  return dm->dmPaperSize;
}

// The single-pointer record fits level 8 as well as level 9. A null dm passes a null DEVMODE,
// which at level 9 removes the user's own defaults.
bool set_devmode(HANDLE h, DWORD level, std::vector<BYTE>* dm) {
  PRINTER_INFO_9W info{dm ? reinterpret_cast<LPDEVMODEW>(dm->data()) : nullptr};
  return SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
}

// The printer's default DEVMODE (level 8) is everyone's; a user's own
// (level 9) is that user's alone and goes before the printer's in level 2
// and in the jobs the user starts without a DEVMODE.
TEST_F(SpoolerTest, EachUserKeepsDefaultsOfTheirOwnOverThePrinters) {
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "ann"));
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "0"));
  auto letter = make_devmode(4, DMPAPER_LETTER);
  auto a3 = make_devmode(0, DMPAPER_A3);
  auto a5 = make_devmode(0, DMPAPER_A5);
  // The paper expected at each level, with 0 for no DEVMODE. Level 2 shows the result of the other
  // two: the user's own if there is one, otherwise the printer's.
  struct Expected {
    SHORT level8, level9, level2;
  };
  // Opens a new handle each time, so the answer is for the user set at that moment and not for one
  // a longer-lived handle was opened under.
  auto expect = [&](const char* when, const Expected& e) {
    SCOPED_TRACE(when);
    Printer p(open(0));
    ASSERT_NE(nullptr, p.h);
    EXPECT_EQ(e.level8, stored_paper(p, 8));
    EXPECT_EQ(e.level9, stored_paper(p, 9));
    EXPECT_EQ(e.level2, stored_paper(p, 2));
  };
  expect("before any user's own", {DMPAPER_A4, 0, DMPAPER_A4});
  {
    // A plain user keeps defaults of their own, and may not change the printer's.
    Printer p(open(0));
    // The refusal leaves the printer's default alone: the check after this block still finds A4 at
    // level 8.
    EXPECT_FALSE(set_devmode(p, 8, &a3));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(set_devmode(p, 9, &letter));
  }
  expect("ann's own", {DMPAPER_A4, DMPAPER_LETTER, DMPAPER_LETTER});
  {
    // The job ann starts without a DEVMODE carries hers.
    Printer p(open(0));
    // Neither the document nor the handle brings a DEVMODE, so the spooler has to pick one, and
    // the Letter of ann's own goes before the printer's A4.
    DOC_INFO_1W di{const_cast<LPWSTR>(u"notes"), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(p, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(0u, job);
    DWORD needed = 0;
    GetJobW(p, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(p, job, 2, buf.data(), needed, &needed));
    const DEVMODEW* dm = reinterpret_cast<const JOB_INFO_2W*>(buf.data())->pDevMode;
    ASSERT_NE(nullptr, dm);
    EXPECT_EQ(DMPAPER_LETTER, dm->dmPaperSize);
    EXPECT_TRUE(EndDocPrinter(p));
  }
  // A second user sees none of ann's settings: level 9 is empty and level 2 falls back to the
  // printer's.
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "bob"));
  expect("bob, who has none", {DMPAPER_A4, 0, DMPAPER_A4});
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "1"));
  {
    Printer admin(open(PRINTER_ALL_ACCESS));
    EXPECT_TRUE(set_devmode(admin, 8, &a3));
  }
  expect("the printer's changed, seen by bob", {DMPAPER_A3, 0, DMPAPER_A3});
  // User names match without regard to case, so ANN gets the defaults saved as ann.
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "ANN"));
  expect("the printer's changed, ann keeps hers", {DMPAPER_A3, DMPAPER_LETTER, DMPAPER_LETTER});
  {
    Printer p(open(0));
    EXPECT_TRUE(set_devmode(p, 9, &a5));
  }
  expect("ann's own again", {DMPAPER_A3, DMPAPER_A5, DMPAPER_A5});
  {
    Printer p(open(0));
    // After the removal level 2 falls back to A3, the printer's current default, and not to the A4
    // it had when ann first saved hers.
    EXPECT_TRUE(set_devmode(p, 9, nullptr));
  }
  expect("ann's own removed", {DMPAPER_A3, 0, DMPAPER_A3});
  {
    // A user's own goes with the printer.
    Printer p(open(0));
    // Sets a default of the user's own just before the deletion; without it the check after the
    // printer is added again would pass for want of anything to remove.
    EXPECT_TRUE(set_devmode(p, 9, &a5));
    Printer admin(open(PRINTER_ALL_ACCESS));
    ASSERT_TRUE(DeletePrinter(admin));
  }
  // The same name is installed with the original A4 DEVMODE. If the old user default were tied to
  // the name alone and had stayed, A5 would show up at levels 9 and 2.
  HANDLE again = add_printer(kPrinter, devmode_.data());
  ASSERT_NE(nullptr, again);
  ClosePrinter(again);
  expect("the printer added again", {DMPAPER_A4, 0, DMPAPER_A4});
  // Neither level is one EnumPrintersW lists.
  DWORD needed = 0, count = 0;
  // GetPrinterW answers levels 8 and 9, but the list does not accept level 8 and says so before
  // asking for a buffer.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 8, nullptr, 0, &needed, &count));
  EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError());
}

TEST_F(SpoolerTest, EnumPrintersListsTheLocalPrinters) {
  HANDLE second = add_printer(u"Second", nullptr);
  ASSERT_NE(nullptr, second);
  ClosePrinter(second);

  // Starts at 7 so that the 0 below proves that the failing call sets the count.
  DWORD needed = 0, count = 7;
  ASSERT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(0u, count);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
  ASSERT_EQ(2u, count);
  const auto* list = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  EXPECT_EQ(u"Vorl Colour 5500", str(list[0].pPrinterName));
  EXPECT_EQ(u"Second", str(list[1].pPrinterName));
  // "Second" takes (6 + 1) * 2 = 14 bytes with its terminator.
  EXPECT_TRUE(inside(buf, list[1].pPrinterName, 14));

  // Level 2 packs both DEVMODEs; the second printer has none.
  ASSERT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  // Level 2 needs another size, so the buffer is replaced and list must not be used after this
  // line.
  buf.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  const auto* two = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_TRUE(inside(buf, two[0].pDevMode, devmode_.size()));
  EXPECT_EQ(nullptr, two[1].pDevMode);

  // Connections and network printers: there are none.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count));
  // With nothing to list the call succeeds even without a buffer and asks for 0 bytes, where a
  // list with printers in it fails for want of space.
  EXPECT_EQ(0u, count);
  EXPECT_EQ(0u, needed);
}

TEST_F(SpoolerTest, DriverLevelsNameFilesInTheDriverDirectory) {
  Printer p(open(0));
  // The records hold full paths, so each expected file name is put behind this directory.
  const std::u16string dir = std::u16string(vplat::kDriverDirectory) + u"\\";
  DWORD needed = 0;
  ASSERT_FALSE(GetPrinterDriverW(p, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(p, nullptr, 3, buf.data(), needed, &needed));
  const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  EXPECT_EQ(3u, di->cVersion);
  EXPECT_EQ(u"Vorl Colour PCL6", str(di->pName));
  EXPECT_EQ(u"Windows x64", str(di->pEnvironment));
  EXPECT_EQ(dir + u"vorlgfx.dll", str(di->pDriverPath));
  EXPECT_EQ(dir + u"VORLMDL.DDD", str(di->pDataFile));
  EXPECT_EQ(dir + u"vorlui.dll", str(di->pConfigFile));
  EXPECT_EQ(u"RAW", str(di->pDefaultDataType));
  // Dependent files: each full path ended by a NUL, the list by another.
  const WCHAR* deps = di->pDependentFiles;
  // Checked before the list is read; the loop-free comparison below needs the whole of it in the
  // buffer.
  ASSERT_NE(nullptr, deps);
  std::u16string expect = dir + u"vorldata.dll";
  expect += u'\0';
  expect += dir + u"vorlres.vrs";
  expect += u'\0';
  expect += u'\0';
  ASSERT_TRUE(inside(buf, deps, expect.size() * 2));
  // Built from a length and not from a terminator, so the NULs between the paths and the closing
  // one are part of the comparison.
  EXPECT_EQ(expect, std::u16string(deps, expect.size()));

  // The environment matches in any case. The buffer sized for level 3 is used again, as the
  // smaller records of levels 2 and 1 fit in it.
  ASSERT_TRUE(
      GetPrinterDriverW(p, const_cast<LPWSTR>(u"windows X64"), 2, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  const auto* two = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  EXPECT_EQ(dir + u"VORLMDL.DDD", str(two->pDataFile));
  ASSERT_TRUE(GetPrinterDriverW(p, nullptr, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  EXPECT_EQ(u"Vorl Colour PCL6", str(reinterpret_cast<const DRIVER_INFO_1W*>(buf.data())->pName));

  // An environment the driver is not installed for is refused by name, before the buffer matters.
  EXPECT_FALSE(GetPrinterDriverW(p, const_cast<LPWSTR>(u"Windows NT x86"), 2, buf.data(),
                                 static_cast<DWORD>(buf.size()), &needed));
  EXPECT_EQ(ERROR_INVALID_ENVIRONMENT, GetLastError());
}

TEST_F(SpoolerTest, DriverDirectoryAndDriverFiles) {
  WCHAR dir[80];
  DWORD needed = 0;
  // The size is in bytes, not characters: 10 bytes hold 5 of the 37 characters.
  ASSERT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), 10, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  const std::u16string want = u"c:\\windows\\system32\\spool\\drivers\\x64";
  // The directory has 37 characters, so (37 + 1) * 2 = 76 bytes are needed, which the 160 bytes of
  // dir can hold.
  EXPECT_EQ((want.size() + 1) * 2, needed);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed));
  EXPECT_EQ(want, str(dir));

  // A file copied there moves into the version directory when the driver is added.
  std::ofstream(*vplat::map_path(want + u"\\newui.dll")) << "MZ";
  // The files are given as bare names and the spooler finds them. The record is used again further
  // down, with just pConfigFile replaced.
  DRIVER_INFO_2W di{3,
                    const_cast<LPWSTR>(u"Another"),
                    nullptr,
                    const_cast<LPWSTR>(u"vorlgfx.dll"),
                    const_cast<LPWSTR>(u"vorlmdl.ddd"),
                    const_cast<LPWSTR>(u"newui.dll")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
  EXPECT_TRUE(fs::exists(*vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\newui.dll")));
  // The file is moved and not copied: it has to be gone from where it was put.
  EXPECT_FALSE(fs::exists(*vplat::map_path(want + u"\\newui.dll")));

  // A missing file is told apart from a path that names no file. The last parts of the two paths
  // consist of dots and spaces, so they are refused as invalid and not looked up.
  struct Case {
    const char16_t* config;
    DWORD error;
  } cases[] = {
      {u"missing.dll", ERROR_FILE_NOT_FOUND},
      {u"c:\\windows\\..", ERROR_INVALID_PARAMETER},
      {u"sub\\ . .", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.config));
    di.pConfigFile = const_cast<LPWSTR>(c.config);
    EXPECT_FALSE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di)));
    EXPECT_EQ(c.error, GetLastError());
  }
}

// Each row spoils one thing in an otherwise valid request, so the error can be traced to it.
// AddPrinterW must return null and set the error listed.
TEST_F(SpoolerTest, AddPrinterRefusesWhatCannotBeAPrinter) {
  auto devmode = make_devmode(0, DMPAPER_LETTER);
  struct Case {
    const char* what;
    const char16_t* name;
    const char16_t* driver;
    const char16_t* port;
    const char16_t* datatype;
    // Written into dmSize alone, while the buffer stays as it is. 220 is the size of a whole
    // DEVMODEW and passes; 10 and 1532 are the values refused.
    WORD dm_size;
    DWORD error;
  } cases[] = {
      {"same name, other case", u"VORL colour 5500", kDriver, kPort, nullptr, 220, ERROR_PRINTER_ALREADY_EXISTS},
      {"unknown driver", u"New", u"No Such Driver", kPort, nullptr, 220, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"backslash in name", u"a\\b", kDriver, kPort, nullptr, 220, ERROR_INVALID_PRINTER_NAME},
      {"comma in name", u"a,b", kDriver, kPort, nullptr, 220, ERROR_INVALID_PRINTER_NAME},
      {"empty name", u"", kDriver, kPort, nullptr, 220, ERROR_INVALID_PRINTER_NAME},
      {"no port", u"New", kDriver, nullptr, nullptr, 220, ERROR_UNKNOWN_PORT},
      {"other datatype", u"New", kDriver, kPort, u"NT EMF 1.008", 220, ERROR_INVALID_DATATYPE},
      {"DEVMODE too short", u"New", kDriver, kPort, nullptr, 10, ERROR_INVALID_PARAMETER},
      {"DEVMODE too long", u"New", kDriver, kPort, nullptr, 1532, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew in each round, because all rows share the one DEVMODE and a bad size would
    // otherwise carry over.
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmSize), &c.dm_size, 2);
    // Fields that are not set below stay zero or null, so a row with a null port or datatype
    // really leaves it out.
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(c.name);
    pi.pDriverName = const_cast<LPWSTR>(c.driver);
    pi.pPortName = const_cast<LPWSTR>(c.port);
    pi.pDatatype = const_cast<LPWSTR>(c.datatype);
    pi.pDevMode = reinterpret_cast<LPDEVMODEW>(devmode.data());
    EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)));
    EXPECT_EQ(c.error, GetLastError());
  }
}

// Goes through rights in order: a plain user, one given access to this printer, another user
// without it, and an administrator denied it. Each step depends on the facts the earlier ones set.
TEST_F(SpoolerTest, RightsFollowTheUserAndThePrinter) {
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "0"));
  // A plain user may use the printer, not administer it.
  EXPECT_EQ(nullptr, open(PRINTER_ALL_ACCESS));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ(nullptr, open(PRINTER_ACCESS_ADMINISTER));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  {
    Printer plain(open(0));
    ASSERT_NE(nullptr, plain.h);
    DWORD one = 1;
    // The printer data calls return their error directly, so GetLastError is not asked here.
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              SetPrinterDataW(plain, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4));
  }
  EXPECT_EQ(nullptr, add_printer(u"Mine", nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());

  // Rights given on this printer count for this user only.
  ASSERT_TRUE(vplat::set_printer_access(kPrinter, "User", PRINTER_ALL_ACCESS));
  {
    // IsAdmin is still 0, so the access set for this printer alone is what lets the handle open
    // and the value be written.
    Printer admin(open(PRINTER_ALL_ACCESS));
    ASSERT_NE(nullptr, admin.h);
    DWORD one = 1;
    EXPECT_EQ(ERROR_SUCCESS,
              SetPrinterDataW(admin, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4));
  }
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "guest"));
  EXPECT_EQ(nullptr, open(PRINTER_ACCESS_ADMINISTER));

  // An administrator whose rights on this printer were taken away.
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "1"));
  ASSERT_TRUE(vplat::set_printer_access(kPrinter, "guest", PRINTER_READ));
  // Access set for a user on the printer goes before the administrator's general right, so even
  // IsAdmin 1 does not help until the entry is cleared.
  EXPECT_EQ(nullptr, open(PRINTER_ALL_ACCESS));
  ASSERT_TRUE(vplat::clear_printer_access(kPrinter, "guest"));
  Printer again(open(PRINTER_ALL_ACCESS));
  EXPECT_NE(nullptr, again.h);
}

// The spooler's server name and its administrator test answer as the
// kernel's GetComputerNameW and the token's Administrators group do.
TEST_F(SpoolerTest, ServerNameAndAdministratorAreTheKernels) {
  // Facts stay set from one row to the next, so the row that leaves both unset has to come first.
  struct Case {
    const char* computer;  // null: fact not set
    const char* admin;     // null: fact not set
  } cases[] = {
      {nullptr, nullptr}, {"", "0"}, {"PRINTHOST", "1"}, {"printhost", "0x0"},
  };
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // Builds S-1-5-32-544, the well-known identifier of the Administrators group. The memory belongs
  // to the caller and is given back by FreeSid at the end.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.computer ? c.computer : "(unset)") + " / " + (c.admin ? c.admin : "(unset)"));
    if (c.computer) {
      ASSERT_TRUE(vplat::set_machine_fact("ComputerName", c.computer));
    }
    if (c.admin) {
      ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", c.admin));
    }
    WCHAR computer[64];
    DWORD size = 64;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    if (!c.computer || !*c.computer) {
      EXPECT_EQ(std::u16string(computer), u"WORKSTATION");
    }
    // The expected server name is made from what the kernel answers, so the check holds whatever
    // name the fact leads to.
    std::u16string server = u"\\\\" + std::u16string(computer);
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_NAME, server.data(), 4, nullptr, 0, &needed, &count));
    // Asking for space means that the name was accepted as this server and a printer was found; a
    // foreign name ends with ERROR_INVALID_NAME instead.
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError()) << "server name " << vplat::to_utf8(server);
    std::u16string other = u"\\\\VORLHOST";
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_NAME, other.data(), 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(ERROR_INVALID_NAME, GetLastError());

    BOOL member = FALSE;
    // The null token stands for the caller's own. The answer is not in the table: opening with
    // full access has to agree with it, also for a spelling such as 0x0.
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    Printer full(open(PRINTER_ALL_ACCESS));
    EXPECT_EQ(member != FALSE, full.h != nullptr);
  }
  FreeSid(admins);
}

TEST_F(SpoolerTest, OpenPrinterChecksNameAndDefaults) {
  EXPECT_EQ(nullptr, open(0, u"No Such Printer"));
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());

  PRINTER_DEFAULTSW emf{const_cast<LPWSTR>(u"NT EMF 1.008"), nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &emf));
  EXPECT_EQ(ERROR_INVALID_DATATYPE, GetLastError());
  // A failed open leaves no handle behind in the caller's variable.
  EXPECT_EQ(nullptr, h);

  Printer any_case(open(0, u"vorl COLOUR 5500"));
  EXPECT_NE(nullptr, any_case.h);

  // Placed after the real opens, as it makes the next OpenPrinterW fail. The same open would
  // succeed otherwise, so the error seen must be the injected one.
  vplat::ScopedFailure f("OpenPrinterW", ERROR_ACCESS_DENIED, 1);
  EXPECT_EQ(nullptr, open(0));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

TEST_F(SpoolerTest, DeletedPrinterIsGoneWithItsData) {
  // Opened before the deletion, to see what a handle still held by someone answers afterwards.
  Printer keep(open(0));
  {
    Printer admin(open(PRINTER_ALL_ACCESS));
    DWORD v = 7;
    ASSERT_EQ(ERROR_SUCCESS,
              SetPrinterDataW(admin, const_cast<LPWSTR>(u"Flag"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4));
    Printer plain(open(PRINTER_ACCESS_USE));
    // Deleting needs a handle opened with administer rights; the user's being an administrator is
    // not enough, as admin and plain belong to the same user.
    EXPECT_FALSE(DeletePrinter(plain));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    ASSERT_TRUE(DeletePrinter(admin));
  }
  EXPECT_EQ(nullptr, open(0));
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(keep, 2, nullptr, 0, &needed));
  // An old handle learns that its printer was deleted, whereas opening by name, as above, finds no
  // such printer.
  EXPECT_EQ(ERROR_PRINTER_DELETED, GetLastError());

  HANDLE h = add_printer(kPrinter, nullptr);
  ASSERT_NE(nullptr, h);
  DWORD type = 0;
  // A new printer under the old name must not inherit the value 7 stored for the deleted one.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetPrinterDataW(h, const_cast<LPWSTR>(u"Flag"), &type, nullptr, 0, &needed));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, PrintersSurviveAReopenOfTheMachine) {
  // Closes and opens the machine, so the port and the DEVMODE below have to come from what was
  // stored and not from memory.
  machine_.reopen();
  Printer p(open(0));
  ASSERT_NE(nullptr, p.h);
  auto buf = get_printer(p, 2);
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(u"IP_127.0.0.1", str(pi->pPortName));
  const BYTE* dm = reinterpret_cast<const BYTE*>(pi->pDevMode);
  EXPECT_BYTES_EQ(devmode_, std::vector<BYTE>(dm, dm + devmode_.size()));
}

TEST_F(SpoolerTest, ClosedHandlesAreRefused) {
  // A plain HANDLE and not a Printer, because the test closes it by hand and the wrapper would
  // close it once more.
  HANDLE h = open(0);
  ASSERT_TRUE(ClosePrinter(h));
  // The closed handle is recognised as invalid, both when it is closed again and when it is used.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 1, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

}  // namespace
