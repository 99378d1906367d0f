// Printing through a printer DC: the order in which GDI drives the graphics
// DLL and the document events of the user-interface DLL, escapes, resetting
// the DC between pages, and failures on the way.
#include <fstream>
#include <iterator>
#include <optional>

#include "gdi_fixture.h"
#include "vplat/fault.h"
#include "vplat/spooler.h"
#include "stream_read.h"

using namespace gdi_test;

namespace {

using Calls = std::vector<std::string>;

// Gives "" when the job has no spool file, so a comparison with expected bytes fails with a
// readable difference and the empty optional is never dereferenced.
std::string spooled(DWORD job) {
  auto file = vplat::spool_file_of_job(job);
  if (!file) return "";
  std::ifstream in(*file, std::ios::binary);
  return vtest::ReadAllText(in);
}

class PrintTest : public RecorderTest {};

// Runs a one-page document from open_dc() to DeleteDC and compares the whole call list, so an
// extra, missing or swapped call fails as surely as a wrong one.
TEST_F(PrintTest, DrivesTheDeviceAndTheEventsInThePlatformOrder) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc) << GetLastError();
  DOCINFOW di{sizeof(DOCINFOW), u"Order", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_TRUE(Rectangle(dc, 10, 10, 50, 50));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
  // Names in capitals are document events, names starting with Drv are calls into the graphics
  // DLL. CREATEDCPRE precedes the first driver call, and the teardown runs the set-up backwards:
  // surface, PDEV, driver. The one Rectangle arrives as DrvStrokeAndFillPath. DrvQueryDriverInfo
  // stands in the log but is not part of this list.
  const Calls expected = {
      "CREATEDCPRE",        "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV",
      "DrvEnableSurface",   "CREATEDCPOST",    "STARTDOC",      "DrvStartDoc",         "STARTDOCPOST",
      "STARTPAGE",          "DrvStartPage",    "DrvStrokeAndFillPath", "ENDPAGE",      "DrvSendPage",
      "ENDDOC",             "DrvEndDoc",       "ENDDOCPOST",    "DELETEDC",            "DrvDisableSurface",
      "DrvDisablePDEV",     "DrvDisableDriver"};
  EXPECT_EQ(expected, calls());
  // The device got the printer's handle, its name and port, and the DEVMODE.
  EXPECT_NE(std::string::npos,
            log().find("DrvEnablePDEV device=\"Recording Printer\" port=\"FILE:\" patterns=6 caps=320 devinfo=312 "
                       "printer=yes dmSize=220 dmDriverExtra=0 paper=9 copies=1"));
  // The user-mode question comes first, then the table.
  EXPECT_NE(std::string::npos, log().find("DrvQueryDriverInfo mode=1\nDrvEnableDriver version=0x30100 cj=16"));
  // The event before creation carries no DC because none exists yet; by STARTDOCPOST both the DC
  // and the job number are known.
  EXPECT_NE(std::string::npos, log().find("CREATEDCPRE nodc"));
  EXPECT_NE(std::string::npos, log().find("STARTDOCPOST dc job=" + std::to_string(job)));
  EXPECT_NE(std::string::npos, log().find("DrvStartDoc doc=\"Order\" job=" + std::to_string(job)));
}

// The recording driver writes a line of text for each document call as its print data, so the
// spool file shows both what was written and in which order.
TEST_F(PrintTest, WhatTheDriverWritesEndsInTheSpoolJob) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Spooled", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The expected text is the entire file. It starts with the DEVMODE fields the driver saw and
  // ends with fl=0, the flag of a normal end; the abort tests look for fl=1.
  const std::string bytes = spooled(static_cast<DWORD>(job));
  EXPECT_EQ("DrvStartDoc doc=\"Spooled\" job=" + std::to_string(job) +
                " paper=9 orientation=1 copies=1 collate=0 duplex=0 color=0\n"
                "DrvStartPage\n"
                "DrvSendPage\n"
                "DrvEndDoc fl=0\n",
            bytes);
  // A job ended by EndDoc stays listed and counts as finished. The tests of failed documents rely
  // on the opposite value of this flag.
  const auto jobs = vplat::spool_jobs(kPrinter);
  ASSERT_EQ(1u, jobs.size());
  EXPECT_TRUE(jobs[0].finished);
  EXPECT_EQ(u"Spooled", jobs[0].document);
}

TEST_F(PrintTest, EscapesReachTheDriverAfterTheirDocumentEvent) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  // Drops what opening the DC recorded, so that l[0] and l[1] below are the first escape's event
  // and driver call.
  clear();
  char out[8] = {};
  // The answer is the number 4 and the driver echoes its input. The buffer starts zeroed, so the
  // four echoed bytes are terminated for the string comparison.
  EXPECT_EQ(4, ExtEscape(dc, 0x7F00, 4, "ping", sizeof out, out));
  EXPECT_STREQ("ping", out);
  // QUERYESCSUPPORT takes the escape code in question as its input data, hence the address of a
  // USHORT. The answer is 1 for a supported code and 0 for an unsupported one, through ExtEscape
  // and Escape alike.
  const USHORT asked = 0x7F00;
  EXPECT_EQ(1, ExtEscape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr));
  EXPECT_EQ(1, Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr));
  const USHORT unknown = 0x7F01;
  EXPECT_EQ(0, ExtEscape(dc, QUERYESCSUPPORT, sizeof unknown, reinterpret_cast<LPCSTR>(&unknown), 0, nullptr));
  const auto l = lines();
  ASSERT_GE(l.size(), 2u);
  // Both lines speak of the same code: 32512 is 0x7F00 in decimal. 70 69 6E 67 are the bytes of
  // "ping".
  EXPECT_EQ("DrvDocumentEvent ESCAPE dc code=32512", l[0]);
  EXPECT_EQ("DrvEscape code=0x7F00 in=4 [70696E67] out=8", l[1]);
  // A memory DC has no driver: nothing is supported.
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(0, ExtEscape(mem, 0x7F00, 4, "ping", sizeof out, out));
  DeleteDC(mem);
  DeleteDC(dc);
}

TEST_F(PrintTest, TheUiDllsDevmodeIsTheOneTheDeviceGets) {
  // Must be set before open_dc(), since the device receives its DEVMODE while the DC is being
  // made. Without this fact the first test sees copies=1.
  vplat::set_machine_fact("vrui.copies", "7");
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  EXPECT_NE(std::string::npos, log().find("dmSize=220 dmDriverExtra=0 paper=9 copies=7"));
  DeleteDC(dc);
}

TEST_F(PrintTest, OverlaysDrawnAtEndPageComeBeforeThePageIsSent) {
  vplat::set_machine_fact("vrui.overlay", "1");
  vplat::set_machine_fact("vrui.escape", "1");
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Overlay", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const Calls c = calls();
  // Cuts the calls from ENDPAGE up to and including DrvSendPage; the + 1 is needed because the end
  // of a range is exclusive. DrvTextOut between the two shows that the page still accepts drawing
  // during the event.
  const Calls middle(std::find(c.begin(), c.end(), "ENDPAGE"), std::find(c.begin(), c.end(), "DrvSendPage") + 1);
  EXPECT_EQ((Calls{"ENDPAGE", "DrvTextOut", "DrvSendPage"}), middle);
  EXPECT_NE(std::string::npos, log().find("vrui escape answered 4 job!"));
  EXPECT_NE(std::string::npos, log().find("vrui overlay drawn"));
}

TEST_F(PrintTest, ThePageAddedAtEndDocIsAFullPage) {
  vplat::set_machine_fact("vrui.extra", "1");
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Extra", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  // Leaves out StartDocW's calls, so the list begins with the ENDDOC event.
  clear();
  ASSERT_GT(EndDoc(dc), 0);
  // The page is started and ended while ENDDOC is being answered, so its own STARTPAGE and ENDPAGE
  // events nest inside that event. DrvEndDoc has to wait for the event to return, or the added
  // page would come after the end of the document.
  EXPECT_EQ((Calls{"ENDDOC", "STARTPAGE", "DrvStartPage", "ENDPAGE", "DrvSendPage", "DrvEndDoc", "ENDDOCPOST"}),
            calls());
  EXPECT_NE(std::string::npos, log().find("vrui extra page 1 1"));
  DeleteDC(dc);
}

TEST_F(PrintTest, ResetDcMakesANewDeviceThatTakesTheJobOver) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  DEVMODEW landscape = make_devmode(DMPAPER_A4);
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  // Not while a page is open.
  EXPECT_EQ(nullptr, ResetDCW(dc, &landscape));
  ASSERT_GT(EndPage(dc), 0);
  // Also discards whatever the refused reset recorded; the list below belongs to the successful
  // one alone.
  clear();
  // The same handle comes back, so the caller's DC stays usable with another device behind it. The
  // old surface and PDEV are disabled last, after RESETDCPOST, and the driver itself stays enabled
  // for the new device.
  EXPECT_EQ(dc, ResetDCW(dc, &landscape));
  // The new device is told of the running document before the UI DLL hands
  // the job over to it.
  EXPECT_EQ((Calls{"RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV", "DrvResetPDEV", "DrvEnableSurface",
                   "DrvStartDoc", "RESETDCPOST", "DrvDisableSurface", "DrvDisablePDEV"}),
            calls());
  // The job number is the one StartDocW returned: the new device continues the running spool job
  // and opens no second one.
  EXPECT_NE(std::string::npos, log().find("DrvStartDoc doc=\"Reset\" job=" + std::to_string(job)));
  EXPECT_NE(std::string::npos, log().find("orientation=2"));
  // The new device is landscape: its printable area is the turned one.
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
}

// The same sequence as a reset inside a document, except that no DrvStartDoc stands between
// DrvEnableSurface and RESETDCPOST.
TEST_F(PrintTest, ResetOutsideADocumentStartsNone) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  clear();
  DEVMODEW letter = make_devmode(DMPAPER_LETTER);
  EXPECT_EQ(dc, ResetDCW(dc, &letter));
  EXPECT_EQ((Calls{"RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV", "DrvResetPDEV", "DrvEnableSurface",
                   "RESETDCPOST", "DrvDisableSurface", "DrvDisablePDEV"}),
            calls());
  DeleteDC(dc);
}

TEST_F(PrintTest, ANewDeviceThatRefusesTheRunningJobEndsIt) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Refused", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // Devices made from now on refuse the document.
  vplat::set_machine_fact("vrec.fail", "DrvStartDoc");
  clear();
  DEVMODEW landscape = make_devmode(DMPAPER_A4);
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  EXPECT_EQ(nullptr, ResetDCW(dc, &landscape));
  // RESETDCPOST is raised although the new device refused. Only one of the two devices is disabled
  // before ABORTDOC, which leaves the other to receive the DrvEndDoc that closes the document as
  // aborted.
  EXPECT_EQ((Calls{"RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV", "DrvResetPDEV", "DrvEnableSurface",
                   "DrvStartDoc", "RESETDCPOST", "DrvDisableSurface", "DrvDisablePDEV", "ABORTDOC", "DrvEndDoc"}),
            calls());
  EXPECT_NE(std::string::npos, log().find("DrvEndDoc fl=1"));
  // The document is over and its spool job was not finished.
  EXPECT_EQ(SP_ERROR, EndDoc(dc));
  // Also passes when no job is listed; the rule checked is only that none counts as finished.
  for (const auto& j : vplat::spool_jobs(kPrinter)) EXPECT_FALSE(j.finished);
  DeleteDC(dc);
}

// A document whose end fails is thrown away as an aborted one: what the
// driver wrote may stop anywhere, and no job is left for a printer to read.
TEST_F(PrintTest, ADocumentWhoseEndFailsLeavesNoSpoolJob) {
  // Each row breaks the end of the document at a different stage: in the graphics DLL, in the
  // event, or in the spooler. A row sets either fact and value or call, and leaves the others
  // null.
  struct Case {
    const char* what;
    const char* fact;   // machine fact that makes the test DLLs fail ...
    const char* value;  // ... this call
    const char* call;   // else a stand-in call that fails
  };
  const Case cases[] = {
      {"the graphics DLL's end of the document", "vrec.fail", "DrvEndDoc", nullptr},
      {"the ENDDOC event", "vrui.fail", "ENDDOC", nullptr},
      {"the spool job's end", nullptr, nullptr, "EndDocPrinter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fact) vplat::set_machine_fact(c.fact, c.value);
    HDC dc = open_page();
    ASSERT_NE(nullptr, dc);
    ASSERT_GT(EndPage(dc), 0);
    {
      // The optional arms the failure only for the row that names a call. The inner block ends it
      // before the spool list is read and the DC deleted, so these run undisturbed.
      std::optional<vplat::ScopedFailure> failure;
      if (c.call) failure.emplace(c.call, 0, 1);
      EXPECT_EQ(SP_ERROR, EndDoc(dc));
    }
    // Stricter than asking for an unfinished job: the job must be gone from the list.
    EXPECT_TRUE(vplat::spool_jobs(kPrinter).empty());
    DeleteDC(dc);
    // The fact would otherwise stay in force, and the next row would fail for this row's reason.
    if (c.fact) vplat::set_machine_fact(c.fact, "");
  }
}

// The user-interface DLL the driver names answers the document events; one
// that cannot be loaded makes no DC, where the job would print without what
// its events add.
TEST_F(PrintTest, AUserInterfaceDllThatCannotBeLoadedMakesNoDc) {
  clear();
  {
    // Lasts until the end of the block, so the second open_dc() below also proves that a failed
    // load is not remembered.
    vplat::ScopedFailure load("LoadLibraryW", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(nullptr, open_dc());
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  }
  // Not even CREATEDCPRE or DrvEnableDriver was recorded, so the load fails before the graphics
  // DLL is enabled.
  EXPECT_EQ((Calls{}), calls());
  HDC dc = open_dc();
  EXPECT_NE(nullptr, dc);
  DeleteDC(dc);
}

TEST_F(PrintTest, ADeviceThatCannotBeMadeGivesNoDcAndIsNotDisabled) {
  struct Case {
    const char* failing;
    Calls calls;
  };
  // Both rows still raise CREATEDCPOST and DELETEDC, so the events stay paired when no DC results.
  // Each step is undone only if it succeeded: a failed DrvEnablePDEV is followed by no
  // DrvDisablePDEV, while DrvDisableDriver always answers the DrvEnableDriver that worked.
  const Case cases[] = {
      {"DrvEnablePDEV",
       {"CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV", "CREATEDCPOST", "DELETEDC", "DrvDisableDriver"}},
      // No surface: the PDEV is disabled, the surface that was never made is not.
      {"DrvEnableSurface",
       {"CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvDisablePDEV",
        "CREATEDCPOST", "DELETEDC", "DrvDisableDriver"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    vplat::set_machine_fact("vrec.fail", c.failing);
    clear();
    EXPECT_EQ(nullptr, open_dc());
    // Only requires that some error is set; which code it is stays open.
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    EXPECT_EQ(c.calls, calls());
  }
}

TEST_F(PrintTest, AFailedStartDocEventStartsNoJob) {
  vplat::set_machine_fact("vrui.fail", "STARTDOC");
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  clear();
  DOCINFOW di{sizeof(DOCINFOW), u"Refused", nullptr, nullptr, 0};
  EXPECT_EQ(SP_ERROR, StartDocW(dc, &di));
  // The event comes before both the spooler and the driver, so its failure stops StartDocW with no
  // DrvStartDoc and no job to clean up.
  EXPECT_EQ((Calls{"STARTDOC"}), calls());
  EXPECT_TRUE(vplat::spool_jobs(kPrinter).empty());
  DeleteDC(dc);
}

TEST_F(PrintTest, AFailedDrvStartDocThrowsTheSpoolJobAway) {
  vplat::set_machine_fact("vrec.fail", "DrvStartDoc");
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Failed", nullptr, nullptr, 0};
  EXPECT_EQ(SP_ERROR, StartDocW(dc, &di));
  // The failed start leaves the DC outside any document, so a page cannot be started either.
  EXPECT_EQ(SP_ERROR, StartPage(dc));
  for (const auto& j : vplat::spool_jobs(kPrinter)) EXPECT_FALSE(j.finished);
  DeleteDC(dc);
}

TEST_F(PrintTest, AbortDocEndsTheDocumentAsAborted) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Aborted", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  clear();
  EXPECT_EQ(1, AbortDoc(dc));
  // The open page is dropped: neither ENDPAGE nor DrvSendPage appears before the end.
  EXPECT_EQ((Calls{"ABORTDOC", "DrvEndDoc"}), calls());
  EXPECT_NE(std::string::npos, log().find("DrvEndDoc fl=1"));
  EXPECT_EQ(SP_ERROR, EndDoc(dc));
  DeleteDC(dc);
}

TEST_F(PrintTest, DeletingADcInADocumentAbortsIt) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  DOCINFOW di{sizeof(DOCINFOW), u"Left", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  clear();
  EXPECT_TRUE(DeleteDC(dc));
  // The abort comes first, while the surface still exists for DrvEndDoc; only then does the usual
  // teardown of a DC follow.
  EXPECT_EQ((Calls{"ABORTDOC", "DrvEndDoc", "DELETEDC", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}),
            calls());
}

TEST_F(PrintTest, DrawingOutsideAPageFails) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  clear();
  // Without StartDocW and StartPage there is no page to draw on. The call is refused before it
  // reaches the driver, as the empty call list shows.
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(calls().empty());
  DeleteDC(dc);
}

TEST_F(PrintTest, AnInformationContextAnswersButDoesNotPrint) {
  HDC ic = CreateICW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, ic);
  EXPECT_NE(std::string::npos, log().find("CREATEDCPRE nodc"));
  // The same width as a printing DC reports, so an information context has a real device behind
  // it; only starting a document is refused.
  EXPECT_EQ(2380, GetDeviceCaps(ic, HORZRES));
  DOCINFOW di{sizeof(DOCINFOW), u"No", nullptr, nullptr, 0};
  EXPECT_EQ(SP_ERROR, StartDocW(ic, &di));
  DeleteDC(ic);
}

TEST_F(PrintTest, AnUnknownPrinterGivesNoDc) {
  EXPECT_EQ(nullptr, CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  // The name is rejected before either DLL records a call.
  EXPECT_TRUE(calls().empty());
}

TEST_F(PrintTest, DeviceCapsComeFromTheDevicesGdiInfo) {
  HDC dc = open_dc();
  ASSERT_NE(nullptr, dc);
  // A4 at 300 dpi: 2480 x 3507 pixels, 50-pixel margins.
  EXPECT_EQ(2380, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(3407, GetDeviceCaps(dc, VERTRES));
  EXPECT_EQ(2480, GetDeviceCaps(dc, PHYSICALWIDTH));
  EXPECT_EQ(3507, GetDeviceCaps(dc, PHYSICALHEIGHT));
  EXPECT_EQ(50, GetDeviceCaps(dc, PHYSICALOFFSETX));
  EXPECT_EQ(300, GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_EQ(DT_RASPRINTER, GetDeviceCaps(dc, TECHNOLOGY));
  EXPECT_EQ(1, GetDeviceCaps(dc, NUMFONTS));
  DeleteDC(dc);
}

}  // namespace
