// A caller's DEVMODE merged into the driver's settings of the sample model:
// the public fields taken (validated or not), the private part taken only
// with the driver's own header, DEVMODEs cut short or larger than the driver's
// own, and the trust checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/settings/settings_view.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

using vorl::DDMID;

namespace {

using vtest::Bytes;
using vtest::hex;

constexpr std::uint16_t kOperationValidate = 2;

class DevmodeMergeTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    StartWithSampleDefaults();
    if (HasFatalFailure()) return;
    // The caller's DEVMODE starts as the driver's own default DEVMODE.
    source_.assign(block_.begin(), block_.begin() + kDriverDevmodeBytes);
  }

  int Merge(const std::vector<std::uint8_t>& source, std::uint16_t operation = kOperationValidate) {
    return MergeDevmodeSettings(model_, block_.data(), source.data(), source.size(), record_.data(), printer_,
                                operation);
  }
  // A private setting of a caller's DEVMODE, in the setting's own type.
  void PutSetting(std::vector<std::uint8_t>& dm, DDMID id, std::int32_t value) {
    ASSERT_GE(dm.size(), kDriverDevmodeBytes);
    ASSERT_EQ(SettingsView(dm, record_).SetNumber(id, value), SettingStatus::Ok) << vorl::to_u16(id);
  }
  static void Put16(std::vector<std::uint8_t>& dm, std::size_t offset, std::uint16_t v) {
    vbytes::store_u16(dm.data() + offset, v);
  }
  static void Put32(std::vector<std::uint8_t>& dm, std::size_t offset, std::uint32_t v) {
    vbytes::store_u32(dm.data() + offset, v);
  }
  Bytes BlockBytes(std::size_t offset, std::size_t n) const {
    return Bytes(block_.begin() + static_cast<std::ptrdiff_t>(offset),
                 block_.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  // The destination's dmFields as they stand.
  std::uint32_t Fields() const { return vbytes::load_u32(block_.data() + 72); }

  std::vector<std::uint8_t> source_;
};

TEST_F(DevmodeMergeTest, PublicFieldsAreValidatedTakenAndFlagged) {
  Put32(block_, 72, 0);  // the destination's dmFields start empty
  Put32(source_, 72, 0x07009111);  // orientation, scale, copies, duplex, collate, ICM intent, media, dither
  Put16(source_, 76, 5);           // dmOrientation 5: invalid, skipped
  Put16(source_, 84, 50);          // dmScale: the private scale flag is clear, not taken
  Put16(source_, 86, 3);           // dmCopies 3
  Put16(source_, 94, 2);           // dmDuplex: long edge
  Put16(source_, 100, 0);          // dmCollate off
  Put32(source_, 192, 9);          // dmICMIntent 9: invalid, skipped
  Put32(source_, 196, 0x105);      // dmMediaType: no option of the model, taken all the same
  Put32(source_, 200, 0x102);      // dmDitherType: taken all the same

  ASSERT_EQ(Merge(source_), 1);
  const Bytes head = hex(
      "01 00"    // 76 dmOrientation: still portrait
      " 09 00"   // 78 dmPaperSize A4
      " 9A 0B"   // 80 dmPaperLength 2970
      " 34 08"   // 82 dmPaperWidth 2100
      " 64 00"   // 84 dmScale: still 100
      " 03 00"   // 86 dmCopies 3
      " 07 00"   // 88 dmDefaultSource: auto select
      " 58 02"   // 90 dmPrintQuality 600
      " 02 00"   // 92 dmColor: colour, after PrintColor
      " 02 00"   // 94 dmDuplex: long edge
      " 58 02"   // 96 dmYResolution 600
      " 01 00"   // 98 dmTTOption: the default's 1, as the font options' download has it
      " 00 00"); // 100 dmCollate off
  EXPECT_BYTES_EQ(head, BlockBytes(76, head.size()));
  const Bytes icm = hex(
      "01 00 00 00"    // 188 dmICMMethod: none, after ColorManagement
      " 01 00 00 00"   // 192 dmICMIntent: unchanged
      " 05 01 00 00"   // 196 dmMediaType 0x105
      " 02 01 00 00"); // 200 dmDitherType 0x102
  EXPECT_BYTES_EQ(icm, BlockBytes(188, icm.size()));
  // Taken fields, DM_COLOR and DM_ICMMETHOD from the mirrored settings; no
  // DM_ORIENTATION, DM_SCALE or DM_ICMINTENT.
  EXPECT_EQ(Fields(), 0x06809900u);
}

TEST_F(DevmodeMergeTest, CopiesZeroLeavesTheDestinationsCopies) {
  Put16(block_, 86, 2);
  Put32(block_, 72, Fields() & ~DM_COPIES);
  Put32(source_, 72, DM_COPIES);
  Put16(source_, 86, 0);
  ASSERT_EQ(Merge(source_), 1);
  EXPECT_BYTES_EQ(hex("02 00"), BlockBytes(86, 2));
  EXPECT_EQ(Fields() & DM_COPIES, 0u);
}

TEST_F(DevmodeMergeTest, PrivatePartOnlyWithTheDriversOwnHeader) {
  const struct {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
    bool own;
  } cases[] = {
      {"own header", 64, 0x0401, true},
      {"dmSpecVersion 0x0400", 64, 0x0400, false},
      {"dmSize 156", 68, 156, false},
      {"dmDriverExtra 1300", 70, 1300, false},
      {"private version 0x1011", 222, 0x1011, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
    std::vector<std::uint8_t> source(block_.begin(), block_.begin() + kDriverDevmodeBytes);
    Put32(source, 72, DM_COPIES);
    Put16(source, 86, 4);
    PutSetting(source, DDMID::PagesPerSheet, 4);  // pages per sheet, a private setting
    Put16(source, c.offset, c.value);
    ASSERT_EQ(Merge(source), 1);
    EXPECT_EQ(Number(DDMID::Copies), 4u);  // the public field in every case
    EXPECT_EQ(Number(DDMID::PagesPerSheet), c.own ? 4u : 1u);
  }
}

// A private value the job could not be started with is none the merge takes:
// the destination keeps its own, and the caller's valid values beside it
// still come through.
TEST_F(DevmodeMergeTest, APrivateValueOutsideTheModelsOptionsKeepsTheDestinations) {
  const struct {
    const char* name;
    DDMID id;
    std::int32_t value;
    std::int32_t kept;  // what the merge leaves; -1: the caller's value
  } cases[] = {
      {"pages per sheet 4", DDMID::PagesPerSheet, 4, -1},
      {"pages per sheet 3", DDMID::PagesPerSheet, 3, 1},
      {"pages per sheet 0", DDMID::PagesPerSheet, 0, 1},
      {"pages per sheet 0x81", DDMID::PagesPerSheet, 0x81, 1},
      {"output paper with its high byte changed", DDMID::OutputPaper, 267 + 0x100, 267},
      {"output paper 0xFFFF", DDMID::OutputPaper, 0xFFFF, 267},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
    ASSERT_EQ(Number(DDMID::PagesPerSheet), 1u);
    ASSERT_EQ(Number(DDMID::OutputPaper), 267u);
    std::vector<std::uint8_t> source(block_.begin(), block_.begin() + kDriverDevmodeBytes);
    PutSetting(source, DDMID::ScalePercent, 80);
    PutSetting(source, c.id, c.value);
    ASSERT_EQ(Merge(source), 1);
    EXPECT_EQ(Number(c.id), static_cast<std::uint32_t>(c.kept < 0 ? c.value : c.kept));
    EXPECT_EQ(Number(DDMID::ScalePercent), 80u);
  }
}

// A value the model could not be read to check fails the merge (and with it
// the job), rather than let the destination's value stand for the caller's:
// a long-edge duplex job printed one-sided, its private part dropped for a
// model name not read. Each case reads the model where the one before does
// not; the same merge without that field goes through under the same fault.
TEST_F(DevmodeMergeTest, AModelThatCannotBeReadFailsTheMerge) {
  const struct {
    const char* name;
    bool public_only;
    DWORD field;
    std::size_t offset;
    std::uint16_t value;
  } cases[] = {
      {"dmDuplex against the model's options", true, DM_DUPLEX, 94, 2},
      {"dmDefaultSource against the model's options", true, DM_DEFAULTSOURCE, 88, 7},
      {"the resolution pair against the model's options", true, DM_PRINTQUALITY | DM_YRESOLUTION, 90, 1200},
      {"the model's name, to take the private part", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
    std::vector<std::uint8_t> source(block_.begin(), block_.begin() + kDriverDevmodeBytes);
    if (c.public_only) {
      source.resize(220);
      Put16(source, 70, 0);  // dmDriverExtra 0: no private part, no model name to check
    }
    Put32(source, 72, DM_COPIES);
    Put16(source, 86, 3);
    {
      vplat::ScopedFailure conversions("MultiByteToWideChar");
      ASSERT_EQ(Merge(source), c.public_only ? 1 : 0);  // the copies alone read no model text
    }
    if (!c.public_only) continue;
    Put32(source, 72, DM_COPIES | c.field);
    Put16(source, c.offset, c.value);
    if (c.field & DM_YRESOLUTION) Put16(source, 96, c.value);
    vplat::ScopedFailure conversions("MultiByteToWideChar");
    EXPECT_EQ(Merge(source), 0);
  }
}

TEST_F(DevmodeMergeTest, ScaleOnlyWhenTheCallersScaleFlagIsSet) {
  for (std::int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
    std::vector<std::uint8_t> source(block_.begin(), block_.begin() + kDriverDevmodeBytes);
    PutSetting(source, DDMID::ScaleField, flag);
    Put32(source, 72, DM_SCALE);
    Put16(source, 84, 50);
    ASSERT_EQ(Merge(source), 1);
    EXPECT_BYTES_EQ(flag ? hex("32 00") : hex("64 00"), BlockBytes(84, 2));
    // DM_SCALE follows the flag taken with the private part.
    EXPECT_EQ(Fields() & DM_SCALE, flag ? DM_SCALE : 0u);
  }
}

TEST_F(DevmodeMergeTest, ACallersDevmodeIsCheckedAgainstTheBytesGiven) {
  const Bytes before = block_;
  const struct {
    const char* name;
    std::size_t given;
    std::uint16_t size, extra;
  } refused[] = {
      {"too short to hold dmSize", 71, 220, 0},
      {"private part cut short", 1531, 220, 1312},
      {"public part cut short", 219, 220, 0},
      {"sizes far beyond the bytes", 1532, 0xFFFF, 0xFFFF},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> source(source_);
    Put16(source, 68, c.size);
    Put16(source, 70, c.extra);
    Put32(source, 72, DM_COPIES);
    Put16(source, 86, 5);
    source.resize(c.given);  // exactly the bytes given: a read past them is caught
    EXPECT_EQ(Merge(source), 0);
    EXPECT_BYTES_EQ(before, block_);
  }
}

TEST_F(DevmodeMergeTest, APublicOnlyDevmodeIsReadNoFurtherThanItsEnd) {
  std::vector<std::uint8_t> source(source_.begin(), source_.begin() + 220);
  Put16(source, 70, 0);  // dmDriverExtra 0
  Put32(source, 72, DM_COPIES | DM_PAPERSIZE);
  Put16(source, 78, 8);  // A3
  Put16(source, 86, 2);
  ASSERT_EQ(Merge(source), 1);
  EXPECT_EQ(Number(DDMID::Copies), 2u);
  EXPECT_EQ(Number(DDMID::PaperSize), 8u);
  EXPECT_EQ(Text(DDMID::FormName), u"A3");
  // The paper dimensions flag of the caller reads as clear: no length or
  // width bits.
  EXPECT_EQ(Fields() & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
}

TEST_F(DevmodeMergeTest, BytesBeyondTheStatedSizeAreNotRead) {
  // The caller's buffer holds the driver's private part with the paper
  // dimensions flag set, but its DEVMODE says it ends after the public part.
  for (std::uint16_t extra : {std::uint16_t{1312}, std::uint16_t{0}}) {
    SCOPED_TRACE(extra);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
    std::vector<std::uint8_t> source(block_.begin(), block_.begin() + kDriverDevmodeBytes);
    PutSetting(source, DDMID::PaperDimensionFields, 1);
    Put16(source, 70, extra);
    Put32(source, 72, DM_PAPERSIZE);
    Put16(source, 78, 8);
    ASSERT_EQ(Merge(source), 1);
    EXPECT_EQ(Number(DDMID::PaperSize), 8u);
    EXPECT_EQ(Fields() & (DM_PAPERLENGTH | DM_PAPERWIDTH), extra ? (DM_PAPERLENGTH | DM_PAPERWIDTH) : 0u);
  }
}

TEST_F(DevmodeMergeTest, ALargerDevmodeGivesOnlyItsPublicFields) {
  std::vector<std::uint8_t> source(source_);
  source.resize(220 + 2000, 0xEE);
  Put16(source, 70, 2000);  // dmDriverExtra of another driver
  Put32(source, 72, DM_COPIES);
  Put16(source, 86, 6);
  PutSetting(source, DDMID::PagesPerSheet, 4);
  ASSERT_EQ(Merge(source), 1);
  EXPECT_EQ(Number(DDMID::Copies), 6u);
  EXPECT_EQ(Number(DDMID::PagesPerSheet), 1u);
}

// An application's public-only DEVMODE with a user-defined size: taken
// within the model's range for user-defined sizes (900-3200 by 1400-4572
// tenths, upright or turned), else refused and the paper left as it was.
TEST_F(DevmodeMergeTest, AUserDefinedSizeIsTakenOnlyWithinTheModelsRange) {
  struct Case {
    const char* what;
    const char* size;  // dmPaperLength, dmPaperWidth
    bool taken;
    std::uint16_t length, width;
  };
  const Case cases[] = {
      {"6.5 m long (found by fuzzing)", "FF FF  34 08", false, 2970, 2100},
      {"1 mm by 1 mm", "0A 00  0A 00", false, 2970, 2100},
      {"a negative width", "C4 09  30 F8", false, 2970, 2100},
      {"within the range", "C4 09  DC 05", true, 2500, 1500},
      {"the smallest", "78 05  84 03", true, 1400, 900},
      {"the largest", "DC 11  80 0C", true, 4572, 3200},
      {"the largest turned", "80 0C  DC 11", true, 3200, 4572},
      {"a little too narrow", "78 05  83 03", false, 2970, 2100},
      {"a little too long", "DD 11  80 0C", false, 2970, 2100},
  };
  constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
  const std::vector<std::uint8_t> defaults = block_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    block_ = defaults;
    Bytes app = hex(std::string(R"(
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   # dmDeviceName: empty
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
        01 04        # dmSpecVersion
        00 00        # dmDriverVersion
        DC 00        # dmSize 220: the public part alone
        00 00        # dmDriverExtra
        0E 00 00 00  # dmFields: paper size, length and width
        00 00        # dmOrientation
        00 01        # dmPaperSize 256: user-defined
    )") + c.size);
    app.resize(220, 0);  // the rest of the public part: zero
    ASSERT_EQ(Merge(app), 1);
    EXPECT_EQ(Number(DDMID::PaperSize), c.taken ? 256u : 9u);
    EXPECT_EQ(Number(DDMID::PaperLength), c.length);
    EXPECT_EQ(Number(DDMID::PaperWidth), c.width);
    if (!c.taken) EXPECT_EQ(Fields() & kPaperFields, vbytes::load_u32(defaults.data() + 72) & kPaperFields);
  }
}

TEST_F(DevmodeMergeTest, NullArguments) {
  EXPECT_EQ(MergeDevmodeSettings(model_, block_.data(), nullptr, 0, record_.data(), printer_, 2), 1);
  EXPECT_EQ(MergeDevmodeSettings(model_, nullptr, source_.data(), source_.size(), record_.data(), printer_, 2), 0);
  EXPECT_EQ(MergeDevmodeSettings(model_, block_.data(), source_.data(), source_.size(), nullptr, printer_, 2), 0);
}

TEST_F(DevmodeMergeTest, EnforcedPolicyWinsOverTheCallersValue) {
  WritePolicy("[KV_C3550_PCL6]\r\nduplex.enforced=1\r\n");  // dmDuplex 2
  ASSERT_NE(OpenSample(), nullptr);
  Put32(source_, 72, DM_DUPLEX);
  Put16(source_, 94, 1);
  ASSERT_EQ(Merge(source_), 1);
  EXPECT_BYTES_EQ(hex("02 00"), BlockBytes(94, 2));
}

TEST_F(DevmodeMergeTest, ResolutionByModelOptionOrByPrintQuality) {
  Put32(source_, 72, DM_PRINTQUALITY | DM_YRESOLUTION);
  Put16(source_, 90, 1200);
  Put16(source_, 96, 1200);
  ASSERT_EQ(Merge(source_), 1);  // 1200 x 1200 is an option of the model
  EXPECT_BYTES_EQ(hex("B0 04"), BlockBytes(90, 2));
  EXPECT_BYTES_EQ(hex("B0 04"), BlockBytes(96, 2));

  Put16(source_, 90, 300);
  Put16(source_, 96, 300);
  ASSERT_EQ(Merge(source_), 1);  // 300 x 300 is not: kept
  EXPECT_BYTES_EQ(hex("B0 04"), BlockBytes(90, 2));

  ASSERT_EQ(Merge(source_, 16), 1);  // operation 16 takes dmPrintQuality as both
  EXPECT_BYTES_EQ(hex("2C 01"), BlockBytes(90, 2));
  EXPECT_BYTES_EQ(hex("2C 01"), BlockBytes(96, 2));
  EXPECT_EQ(Fields() & (DM_PRINTQUALITY | DM_YRESOLUTION), DM_PRINTQUALITY | DM_YRESOLUTION);

  EXPECT_EQ(MergeResolutionFields(model_, block_.data(), source_.data(), record_.data(), 4), 0);
}

TEST_F(DevmodeMergeTest, RefreshedPrinterDevmodeFollowsThePolicy) {
  WritePolicy("[KV_C3550_PCL6]\r\nduplex.enforced=1\r\n");  // dmDuplex 2
  ASSERT_NE(OpenSample(), nullptr);
  // The driver's defaults: simplex.
  HANDLE printer = AddPrinterWith(u"Office Simplex", source_);
  ASSERT_NE(printer, nullptr);

  // Exactly the DEVMODE's bytes: the policy must not reach past them.
  std::vector<std::uint8_t> buffer(kDriverDevmodeBytes);
  auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
  std::int32_t size = static_cast<std::int32_t>(buffer.size());
  std::int32_t converted = 0;
  PRINTER_INFO_2W* info = RefreshPrinterDevMode(printer, model_, dm, &size, &converted);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(info->pDevMode, dm);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Office Simplex");
  EXPECT_BYTES_EQ(hex("02 00"), Bytes(buffer.begin() + 94, buffer.begin() + 96));  // dmDuplex
  EXPECT_BYTES_EQ(Bytes(source_.begin(), source_.begin() + 94), Bytes(buffer.begin(), buffer.begin() + 94));
  GlobalFree(info);

  EXPECT_EQ(RefreshPrinterDevMode(printer, model_, dm, &size, nullptr), nullptr);
  EXPECT_EQ(RefreshPrinterDevMode(nullptr, model_, dm, &size, &converted), nullptr);
  ClosePrinter(printer);
}

// A printer DEVMODE that cannot be converted is none: the caller does not
// go on with a buffer the conversion left half-written.
TEST_F(DevmodeMergeTest, ARefreshWhoseConversionFailsGivesNothing) {
  ASSERT_NE(OpenSample(), nullptr);
  HANDLE printer = AddPrinterWith(u"Office Refresh", source_);
  ASSERT_NE(printer, nullptr);
  for (const char* call : {"GetVersionExW", "OpenPrinterW"}) {
    SCOPED_TRACE(call);
    std::vector<std::uint8_t> buffer(kDriverDevmodeBytes);
    std::int32_t size = static_cast<std::int32_t>(buffer.size());
    std::int32_t converted = 0;
    vplat::inject_failure(call, ERROR_NOT_ENOUGH_MEMORY, 1, 0);
    PRINTER_INFO_2W* info =
        RefreshPrinterDevMode(printer, model_, reinterpret_cast<DEVMODEW*>(buffer.data()), &size, &converted);
    vplat::clear_all_failures();
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(converted, 0);
    if (info) GlobalFree(info);
  }
  ClosePrinter(printer);
}

TEST_F(DevmodeMergeTest, HeaderChecks) {
  EXPECT_EQ(CheckDevmodeHeader(model_, source_.data(), record_.data()), 1);
  EXPECT_EQ(CheckDevmodeHeader(model_, nullptr, record_.data()), 0);
  EXPECT_EQ(CheckQueryPrintValues(source_.data(), source_.size()), 1);

  const struct {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
    int header, query;
  } cases[] = {
      {"dmSize 212", 68, 212, 1, 1},
      {"dmSize 200", 68, 200, 0, 0},
      {"dmDriverExtra 0", 70, 0, 0, 0},
      {"drv version", 222, 0x1011, 0, 0},
      {"model name", 224, u'X', 0, 1},  // the query check knows no model
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> dm(source_);
    Put16(dm, c.offset, c.value);
    EXPECT_EQ(CheckDevmodeHeader(model_, dm.data(), record_.data()), c.header);
    EXPECT_EQ(CheckQueryPrintValues(dm.data(), dm.size()), c.query);
  }
  EXPECT_EQ(CheckQueryPrintValues(source_.data(), 1000), 0);  // cut short
  EXPECT_EQ(CheckQueryPrintValues(nullptr, 0), 0);
}

}  // namespace
