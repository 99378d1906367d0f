// Printing through the host PostScript driver with the test plug-in pair:
// the order of the host's calls over a job, the job's PostScript, and
// Ghostscript rendering it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host_fixture.h"
#include "host_render.h"
#include "pshost/core/settings.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/spooler.h"

using namespace pshost_test;

namespace {

using vplat::testing::HaveGhostscript;

std::string spooled(DWORD job) { return vplat::testing::SpooledJob(job); }

class PrintTest : public HostTest {
 protected:
  // Prints two pages: a red box, a line and a text on the first, a green
  // ellipse and a text on the second. With `reset`, the DC is reset to
  // landscape between them. Answers the job id.
  // The two pages; with `reset`, the DC is reset to landscape between
  // them. Answers the job id.
  DWORD print_two_pages(const char16_t* printer = kPrinter, const DEVMODEW* dm = nullptr, bool reset = false) {
    HDC dc = CreateDCW(nullptr, printer, nullptr, dm);
    EXPECT_NE(nullptr, dc) << GetLastError();
    if (!dc) return 0;
    const DEVMODEW landscape = vplat::testing::LandscapeDevmode();
    vplat::testing::TwoPages pages;
    if (reset) pages.reset = &landscape;
    const DWORD job = vplat::testing::PrintTwoPages(dc, pages);
    EXPECT_NE(job, 0u);
    EXPECT_TRUE(DeleteDC(dc));
    return job;
  }

};

TEST_F(PrintTest, AJobCallsThePlugInInTheHostsOrder) {
  print_two_pages();
  const std::vector<std::string> expected = {
      "DllGetClassObject render",
      "ps.QueryInterface IPrintOemPS2",
      "ps.PublishDriverInterface",
      "ps.GetInfo 1",
      "ps.EnableDriver",
      "ps.DevMode 1",
      "ps.DevMode 2",
      // The imageable area of A4 with 12-point margins, in micrometres
      // from the paper's top-left corner.
      "ps.GetPDEVAdjustment 1 4233 4233 205669 292806",
      "ps.EnablePDEV resolution 600",
      "ps.job part value 7",
      "ps.hook StartDoc",
      "ps.hook Escape hello",
      "ps.Command 1",
      "ps.Command 6",
      "ps.Command 12",
      "ps.Command 13",
      "ps.Command 14",
      "ps.Command 15",
      "ps.Command 16",
      "ps.Command 17",
      "ps.Command 101",
      "ps.Command 102",
      "ps.hook SendPage",
      "ps.Command 101",
      "ps.Command 102",
      "ps.hook SendPage",
      "ps.hook EndDoc",
      "ps.Command 18",
      "ps.Command 20",
  };
  auto ps = log("ps.");
  auto render_calls = log("DllGetClassObject render");
  ps.insert(ps.begin(), render_calls.begin(), render_calls.end());
  ASSERT_GE(ps.size(), expected.size() + 3);
  EXPECT_EQ(expected, std::vector<std::string>(ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(expected.size())));
  // Then the PDEV goes: its plug-in saw every byte of the host's output.
  EXPECT_EQ(0u, ps[expected.size()].rfind("ps.DisablePDEV host output ", 0));
  EXPECT_EQ("ps.DisableDriver", ps[expected.size() + 1]);
  EXPECT_EQ("ps.destroyed", ps[expected.size() + 2]);
  // The user-interface plug-in's escape reached the rendering plug-in.
  EXPECT_TRUE(logged("ui.escape answered 1"));
}

TEST_F(PrintTest, TheJobIsADscDocumentWithThePlugInsPostScriptInItsPlaces) {
  const std::string ps = spooled(print_two_pages());
  auto after = [&](const std::string& first, const std::string& then) {
    const auto a = ps.find(first);
    return a != std::string::npos && ps.find(then, a + first.size()) == a + first.size();
  };
  EXPECT_EQ(0u, ps.find("% test plug-in at 1\n%!PS-Adobe-3.0\n"));
  EXPECT_NE(std::string::npos, ps.find("%%Title: (Two \\(pages\\))\n"));
  EXPECT_TRUE(after("%%DocumentSuppliedResources: procset VplatPSHost 1.0 0\n", "%%+ procset TestPlugin 1.0 0\n"));
  EXPECT_TRUE(after("setcolorspace}bind def\n%%EndResource\n", "%%BeginResource: procset TestPlugin 1.0 0\n"));
  EXPECT_TRUE(after("gsave mysetup concat colspRefresh\n", "testmark\n%%EndPageSetup\n"));
  EXPECT_NE(std::string::npos, ps.find("%%BeginFeature: *PageSize A4\n<</PageSize [595 842] /ImagingBBox null>> setpagedevice\n"));
  EXPECT_NE(std::string::npos, ps.find("%%Page: 2 2\n"));
  // The trailer names the printer fonts the pages used: none here.
  EXPECT_TRUE(after("%%Trailer\n% test plug-in at 18\n%%DocumentNeededResources:\n%%Pages: 2\n%%EOF\n",
                    "% test plug-in at 20\n"));
}

TEST_F(PrintTest, GhostscriptRendersTheJobsTwoPages) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const auto pages = render(spooled(print_two_pages()), "two_pages");
  ASSERT_EQ(2u, pages.size());
  // At 36 dpi: the plug-in's blue mark at the imageable area's corner, the
  // red box of page one, the green ellipse's middle on page two.
  using Rgb = std::array<int, 3>;
  EXPECT_EQ((Rgb{0, 0, 255}), pages[0].at(14, 14));
  EXPECT_EQ((Rgb{255, 0, 0}), pages[0].at(78, 60));
  EXPECT_EQ((Rgb{255, 255, 255}), pages[0].at(150, 300));
  EXPECT_EQ((Rgb{0, 160, 0}), pages[1].at(96, 78));
}

TEST_F(PrintTest, AResetBetweenPagesKeepsOneDocument) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::string ps = spooled(print_two_pages(kPrinter, nullptr, true));
  EXPECT_TRUE(logged("ps.ResetPDEV"));
  EXPECT_EQ(ps.find("%!PS-Adobe-3.0"), ps.rfind("%!PS-Adobe-3.0"));
  EXPECT_NE(std::string::npos, ps.find("%%Pages: 2\n"));
  const auto pages = render(ps, "reset");
  EXPECT_EQ(2u, pages.size());
}

TEST_F(PrintTest, ASheetsDevmodeReachesTheJobAndItsPlugInPart) {
  auto dm = full_devmode();
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmOrientation = DMORIENT_LANDSCAPE;
  // The plug-in's part carries its value into the job.
  vbytes::store_u32(dm.data() + pub->dmSize + vplat::pshost::kHostPartSize + 12, 33);
  clear_log();
  const std::string ps = spooled(print_two_pages(kPrinter, pub));
  EXPECT_TRUE(logged("ps.DevMode 4"));
  EXPECT_TRUE(logged("ps.job part value 33"));
  EXPECT_NE(std::string::npos, ps.find("%%Orientation: Landscape\n"));
}

TEST_F(PrintTest, WithoutAPlugInTheHostWritesItsJobAlone) {
  add_driver(u"Plain PS", u"");
  add_printer(u"Plain PS Printer", u"Plain PS");
  const std::string ps = spooled(print_two_pages(u"Plain PS Printer"));
  EXPECT_EQ(0u, ps.find("%!PS-Adobe-3.0\n"));
  EXPECT_EQ(std::string::npos, ps.find("test plug-in"));
  EXPECT_TRUE(log("ps.").empty());
  if (HaveGhostscript()) {
    EXPECT_EQ(2u, render(ps, "plain").size());
  }
}

TEST_F(PrintTest, APlugInOfTheFirstInterfaceIsAskedButDoesNotCarryTheOutput) {
  vplat::set_machine_fact("vpstest.v1", "1");
  const std::string ps = spooled(print_two_pages());
  EXPECT_FALSE(logged("ps.QueryInterface IPrintOemPS2"));
  EXPECT_TRUE(log("ps.GetPDEVAdjustment").empty());
  EXPECT_TRUE(logged("ps.DisablePDEV host output 0 bytes"));
  EXPECT_TRUE(logged("ps.Command 101"));
  EXPECT_NE(std::string::npos, ps.find("%%EOF"));
}

TEST_F(PrintTest, APlugInThatRefusesThePdevRefusesTheDc) {
  vplat::set_machine_fact("vpstest.fail", "EnablePDEV");
  EXPECT_EQ(nullptr, CreateDCW(nullptr, kPrinter, nullptr, nullptr));
  EXPECT_TRUE(logged("ps.destroyed"));
  EXPECT_FALSE(logged("ps.DisablePDEV host output 0 bytes"));
}

TEST_F(PrintTest, ADcRefusedAtItsFirstEventLeavesNothingToTheUnload) {
  // The host's user-interface DLL held by the DC alone, as an application
  // that only prints has it: the refused DC unloads it.
  FreeLibrary(ui_);
  ui_ = nullptr;
  vplat::set_machine_fact("vpstest.fail", "DocumentEvent");
  EXPECT_EQ(nullptr, CreateDCW(nullptr, kPrinter, nullptr, nullptr));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"PS5UI.DLL"));
  vplat::set_machine_fact("vpstest.fail", "");
  const std::string ps = spooled(print_two_pages());
  EXPECT_NE(std::string::npos, ps.find("%%EOF"));
}

TEST_F(PrintTest, ACallThatCarriesOrDecidesTheJobFailingFailsIt) {
  // Each call that carries the job's bytes or decides what they say (the
  // plug-ins, the font's size and weight, the colours) fails once at each of
  // its calls in the clean job; the plug-in of the first interface leaves the
  // host's writes to the host. A failed document leaves no job spooled; a
  // failed drawing call fails to the application, which ends the job.
  const struct {
    const char* call;
    const char* first_interface;  // machine fact vpstest.v1
    bool drawing;
  } cases[] = {
      {"WritePrinter", "0", false},        {"WritePrinter", "1", false}, {"GetPrivateProfileStringW", "0", false},
      {"EngCreatePalette", "0", false},    {"FONTOBJ_pxoGetXform", "0", true},
      {"XFORMOBJ_iGetXform", "0", true},   {"FONTOBJ_pifi", "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (std::string(c.first_interface) == "1" ? " (first interface)" : ""));
    vplat::set_machine_fact("vpstest.v1", c.first_interface);
    vplat::reset_call_counts();
    ASSERT_NE(0u, print_two_pages());
    const unsigned long calls = vplat::call_count(c.call);
    ASSERT_GT(calls, 0u);
    const std::size_t spooled_jobs = vplat::spool_jobs(kPrinter).size();
    for (unsigned long k = 0; k < calls; ++k) {
      SCOPED_TRACE("failing after " + std::to_string(k) + " calls");
      vplat::ScopedFailure failure(c.call, 0, 1, static_cast<int>(k));
      HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
      if (!dc) continue;
      EXPECT_EQ(0u, vplat::testing::PrintTwoPages(dc, {}));
      DeleteDC(dc);
    }
    if (!c.drawing) EXPECT_EQ(spooled_jobs, vplat::spool_jobs(kPrinter).size());
  }
}

}  // namespace
