// A printer whose driver's set-up did not store its settings record, as a
// printer added by the platform can be left: the driver prints on it with
// the model's defaults, and the runner weighs a job's choices by the
// model's rules over those defaults, as over a stored record.
#include <gtest/gtest.h>

#include "runner_fixture.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

namespace fs = std::filesystem;

class RunnerSetupTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    options_.package = VORL_PCL_PACKAGE;
    options_.document = dir_ / "pages.json";
    std::ofstream(options_.document) << runner_test::kSheetTablePages;
  }

  // Removes the printer's settings record: its size value and its chunks.
  void RemoveSettingsRecord() {
    std::u16string name = u"Vorl C3550";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    std::u16string value = u"PrinterDataSize";
    EXPECT_EQ(DeletePrinterDataW(printer, value.data()), static_cast<DWORD>(ERROR_SUCCESS));
    for (int chunk = 1; chunk <= 6; ++chunk) {
      value = u"PrinterData" + vplat::from_utf8(std::to_string(chunk));
      EXPECT_EQ(DeletePrinterDataW(printer, value.data()), static_cast<DWORD>(ERROR_SUCCESS));
    }
    ClosePrinter(printer);
  }
};

TEST_F(RunnerSetupTest, APrinterWithoutItsSettingsRecordPrintsWithTheModelsDefaults) {
  // One instant for every job, so that two jobs write the same bytes.
  const vplat::ScopedClock noon(SYSTEMTIME{2024, 5, 5, 17, 12, 0, 0, 0}, 1000);
  // Choices the model's rules weigh: a booklet brings short-edge duplex.
  options_.settings = {"page_layout=2", "pages_per_sheet=1", "booklet_binding=1"};
  ASSERT_EQ(0, run()) << err_.str();
  const std::string stored = output();
  RemoveSettingsRecord();
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_TRUE(output() == stored) << "the job prints otherwise without the record";
  // A pair the rules refuse is refused there too.
  options_.settings = {"page_layout=2", "duplex=simplex"};
  EXPECT_EQ(2, run());
  EXPECT_EQ(err_.str(),
            "vorl-print: setting duplex: simplex cannot stand with page_layout 2 (A booklet is turned on the short "
            "edge.)\n");
}

}  // namespace
