// The printer's web page button of the first page as a user meets it: the
// device-communication module finds the printer at its port, and the shell
// is asked to open "http://<its address>/" (recorded, never run).
#include <string>
#include <vector>

#include "sample_printer.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "snmp_agent.h"
#include "vplat/driver_ui.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kWebPage = 3831;

class WebPageTest : public SheetFixture {
 protected:
  // Another printer of the driver, at `port`, whose sheets the test opens.
  void UsePort(const std::u16string& port) {
    std::u16string name = printer_ + u" at its address";
    std::u16string driver = vplat::from_utf8(package_.driver);
    std::u16string copy = port;
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = copy.data();
    info.pDriverName = driver.data();
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr) << GetLastError();
    ClosePrinter(added);
    printer_ = name;
  }

  // Clicks the button on the first page and answers the shell's record.
  std::vector<vplat::LaunchRecord> ClickWebPage() {
    vplat::clear_launches();
    SheetSteps steps({
        [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kWebPage))); },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
    return vplat::launches();
  }
};

TEST_F(WebPageTest, TheShellOpensThePrintersPageAtTheAddressTheDeviceGives) {
  tlx_testing::SnmpAgent agent;
  const std::string why = agent.start(probe_testing::sample_printer());
  if (!why.empty()) GTEST_SKIP() << "the test agent (snmpd) could not be started: " << why;
  const std::string port = "IP_127.0.0.1:" + std::to_string(agent.port());
  UsePort(std::u16string(port.begin(), port.end()));
  const std::vector<vplat::LaunchRecord> launched = ClickWebPage();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].kind, vplat::LaunchRecord::Kind::kShellExecute);
  EXPECT_EQ(launched[0].verb, u"open");
  EXPECT_EQ(launched[0].file, u"http://127.0.0.1/");
  EXPECT_EQ(launched[0].command, static_cast<UINT>(SW_SHOW));
}

// Without a device at the port nothing is opened.
TEST_F(WebPageTest, NoDeviceOpensNothing) { EXPECT_TRUE(ClickWebPage().empty()); }

}  // namespace
}  // namespace vorlui_test
