// The driver's device-capability answers, index by index, on the sample model
// (its papers, bins and resolutions written out below) and on small relatives
// of it; the count-only calls; the availability flags and their fallbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/capabilities/device_capabilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/papers/paper_slots.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

constexpr std::uint16_t kAll = kCapsModelOpen | kCapsSettingsBuilt | kCapsRecordRead;
constexpr std::int32_t kSamplePapers = 42;

// What applications read out of the answers.
std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& out, std::int32_t n) {
  std::vector<std::uint16_t> v;
  for (std::int32_t i = 0; i < n; ++i) v.push_back(vbytes::load_u16(out.data() + 2 * i));
  return v;
}
std::vector<std::int32_t> Longs(const std::vector<std::uint8_t>& out, std::int32_t n) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < n; ++i) v.push_back(static_cast<std::int32_t>(vbytes::load_u32(out.data() + 4 * i)));
  return v;
}
// Slot i of `chars` characters, up to its first zero (or all of it).
std::u16string Name(const std::vector<std::uint8_t>& out, std::size_t i, std::size_t chars) {
  std::u16string s;
  for (std::size_t k = 0; k < chars; ++k) {
    const char16_t c = vbytes::load_u16(out.data() + (i * chars + k) * 2);
    if (c == 0) break;
    s += c;
  }
  return s;
}

class DeviceCapsTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    AddSamplePrinter();
    ASSERT_NE(OpenSample(), nullptr);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
    // The user-defined slots: names "Size A" to "Size T", sizes 2000 + n by 2500 + n.
    for (std::uint16_t n = 0; n < kCustomPaperSlots; ++n) {
      SetText(vorl::custom_paper_name(n), std::u16string(u"Size ") + char16_t(u'A' + n));
      SetNumber(vorl::custom_paper_width(n), 2000u + n);
      SetNumber(vorl::custom_paper_height(n), 2500u + n);
    }
  }
  // Adds a form with its size in micrometres.
  void AddForm(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  }
  // Forms 119, 120 and 121 for the first and third user-defined papers and 8K.
  void AddPaperForms() {
    AddForm(u"User Defined 1", 100099, 150099);  // cut to 1000 x 1500 tenths
    AddForm(u"User Defined 3", 120000, 180000);
    AddForm(u"8K", 270000, 390000);
  }
  std::int32_t Ask(WORD capability, void* output, std::uint16_t flags = kAll) {
    return DispatchDeviceCapability(printer_, capability, output, flags, block_.data(), record_.data(), model_);
  }
  // Asks for the count, then for the answer into a buffer of that many
  // records of `record_bytes`, filled with 0xEE first.
  std::vector<std::uint8_t> AskList(WORD capability, std::size_t record_bytes, std::int32_t expected_count) {
    const std::int32_t count = Ask(capability, nullptr);
    EXPECT_EQ(count, expected_count);
    if (count <= 0) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * record_bytes + 8, 0xEE);
    EXPECT_EQ(Ask(capability, out.data()), count);
    // Nothing is written behind the last record.
    EXPECT_BYTES_EQ(vtest::hex("EE EE EE EE EE EE EE EE"),
                    std::vector<std::uint8_t>(out.end() - 8, out.end()));
    return out;
  }
};

TEST_F(DeviceCapsTest, PapersAreFormIdsOrFormIndexesAndZeroWithoutAForm) {
  AddPaperForms();
  const auto out = AskList(DC_PAPERS, 2, kSamplePapers);
  const std::vector<std::uint16_t> expected = {
      1,   3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 20, 27, 28, 37, 43, 70,  // built-in forms: their DMPAPER value
      121,                                                          // 8K: the form added under its name
      0,   0, 0, 0,                                                 // 16K, 8x10, 12x18, SRA3: no form
      119, 0, 120,                                                  // User Defined 1-3: form 1 and 3 only
      0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};         // User Defined 4-20
  EXPECT_EQ(Words(out, kSamplePapers), expected);
}

TEST_F(DeviceCapsTest, PaperSizesInTenthsOfAMillimetre) {
  AddPaperForms();
  const auto out = AskList(DC_PAPERSIZE, 8, kSamplePapers);
  const std::vector<std::int32_t> expected = {
      2159, 2794,  // Letter
      2794, 4318,  // Tabloid
      2159, 3556,  // Legal
      1397, 2159,  // Statement
      1842, 2667,  // Executive
      2970, 4200,  // A3
      2100, 2970,  // A4
      1480, 2100,  // A5
      2570, 3640,  // B4 (JIS)
      1820, 2570,  // B5 (JIS)
      2159, 3302,  // Folio
      1048, 2413,  // Envelope #10
      1100, 2200,  // Envelope DL
      1620, 2290,  // Envelope C5
      984,  1905,  // Envelope Monarch
      1000, 1480,  // Japanese Postcard
      1050, 1480,  // A6
      2730, 3940,  // 8K: the model's size, not its form's
      1970, 2730,  // 16K
      2032, 2540,  // 8x10
      3048, 4572,  // 12x18
      3200, 4500,  // SRA3
      1000, 1500,  // User Defined 1: its form, 100099 x 150099 micrometres cut
      2001, 2501,  // User Defined 2: no form, the slot's own size
      1200, 1800,  // User Defined 3: its form
      2003, 2503, 2004, 2504, 2005, 2505, 2006, 2506, 2007, 2507, 2008, 2508, 2009, 2509, 2010, 2510,
      2011, 2511, 2012, 2512, 2013, 2513, 2014, 2514, 2015, 2515, 2016, 2516, 2017, 2517, 2018, 2518,
      2019, 2519,  // User Defined 4-20
  };
  EXPECT_EQ(Longs(out, 2 * kSamplePapers), expected);
}

// A user-defined paper without a form of its name gets its own values, never
// those of the user-defined paper before it that had one.
TEST_F(DeviceCapsTest, UserPaperWithoutFormKeepsNothingOfThePaperBefore) {
  AddForm(u"User Defined 1", 100000, 150000);
  std::vector<std::uint8_t> ids(2 * kSamplePapers), sizes(8 * kSamplePapers), names(128 * kSamplePapers);
  ASSERT_EQ(Ask(DC_PAPERS, ids.data()), kSamplePapers);
  ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), kSamplePapers);
  ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), kSamplePapers);
  const struct {
    std::size_t index;
    std::uint16_t id;
    std::int32_t width, height;
    std::u16string name;
  } cases[] = {
      {22, 119, 1000, 1500, u"Size A (100 x 150 mm)"},
      {23, 0, 2001, 2501, u"Size B (200 x 250 mm)"},
      {24, 0, 2002, 2502, u"Size C (200 x 250 mm)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(vbytes::load_u16(ids.data() + 2 * c.index), c.id);
    EXPECT_EQ(static_cast<std::int32_t>(vbytes::load_u32(sizes.data() + 8 * c.index)), c.width);
    EXPECT_EQ(static_cast<std::int32_t>(vbytes::load_u32(sizes.data() + 8 * c.index + 4)), c.height);
    EXPECT_EQ(Name(names, c.index, 64), c.name);
  }
}

TEST_F(DeviceCapsTest, PaperNamesInSlotsOfSixtyFourCharacters) {
  AddPaperForms();
  const auto out = AskList(DC_PAPERNAMES, 128, kSamplePapers);
  const struct {
    std::size_t index;
    std::u16string name;
  } cases[] = {
      {0, u"Letter"},           {6, u"A4"},    {11, u"Envelope #10"},         {15, u"Japanese Postcard"},
      {17, u"8K"},              {21, u"SRA3"}, {22, u"Size A (100 x 150 mm)"}, {24, u"Size C (120 x 180 mm)"},
      {41, u"Size T (201 x 251 mm)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Name(out, c.index, 64), c.name);
  }
  // A slot is the name and zeros to its end.
  std::vector<std::uint8_t> a4_slot(128, 0);
  a4_slot[0] = 'A';
  a4_slot[2] = '4';
  EXPECT_BYTES_EQ(a4_slot, std::vector<std::uint8_t>(out.begin() + 6 * 128, out.begin() + 7 * 128));
}

// The count-only call reads the model only: the spooler's forms are not asked.
TEST_F(DeviceCapsTest, PaperCountWithoutOutputAsksNoForms) {
  vplat::ScopedFailure forms("EnumFormsW", ERROR_ACCESS_DENIED);
  for (WORD capability : {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES}) {
    SCOPED_TRACE(capability);
    EXPECT_EQ(Ask(capability, nullptr), kSamplePapers);
  }
  // With an output buffer the forms are needed: without them nothing is
  // filled and the answer is the error, not a count over an untouched buffer.
  std::vector<std::uint8_t> out(2 * kSamplePapers, 0xEE);
  EXPECT_EQ(Ask(DC_PAPERS, out.data()), kCapsError);
}

TEST_F(DeviceCapsTest, ExtentsTakeWidthAndHeightApart) {
  // Smallest width 984 (Envelope Monarch), smallest height 1480 (Japanese
  // Postcard, A6); largest width 3200 (SRA3), largest height 4572 (12x18).
  EXPECT_EQ(static_cast<std::uint32_t>(Ask(DC_MINEXTENT, nullptr)), (1480u << 16) | 984u);
  EXPECT_EQ(static_cast<std::uint32_t>(Ask(DC_MAXEXTENT, nullptr)), (4572u << 16) | 3200u);
}

TEST_F(DeviceCapsTest, BinsAreTheSourcesTheResolverAccepts) {
  // Neither the large capacity feeder nor the paper feeder with cassettes 3
  // and 4 is installed: choosing them is refused.
  auto out = AskList(DC_BINS, 2, 4);
  EXPECT_EQ(Words(out, 4), (std::vector<std::uint16_t>{7, 4, 1, 3}));
  out = AskList(DC_BINNAMES, 48, 4);
  const char16_t* names[] = {u"Auto Select", u"MP Tray",    u"Cassette 1",
                             u"Cassette 2",  u"Cassette 3", u"Cassette 4"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Name(out, i, 24), names[i]) << i;

  SetNumber(DDMID::LargeCapacityFeeder, 1);
  SetNumber(vorl::nth_id(DDMID::LargeCapacityFeeder, 1), 1);  // the paper feeder
  out = AskList(DC_BINS, 2, 7);
  EXPECT_EQ(Words(out, 7), (std::vector<std::uint16_t>{7, 4, 1, 3, 2, 257, 11}));
  out = AskList(DC_BINNAMES, 48, 7);
  for (std::size_t i = 4; i < 6; ++i) EXPECT_EQ(Name(out, i, 24), names[i]) << i;
  EXPECT_EQ(Name(out, 6, 24), u"Large Capacity Feeder");
}

TEST_F(DeviceCapsTest, ResolutionsAsPairsOfLongs) {
  const auto out = AskList(DC_ENUMRESOLUTIONS, 8, 2);
  EXPECT_EQ(Longs(out, 4), (std::vector<std::int32_t>{600, 600, 1200, 1200}));
}

TEST_F(DeviceCapsTest, MediaReadyNamesStraightFromTheModel) {
  const auto out = AskList(DC_MEDIAREADY, 128, kSamplePapers);
  const struct {
    std::size_t index;
    std::u16string name;
  } cases[] = {{0, u"Letter"}, {6, u"A4"}, {17, u"8K"}, {22, u"User Defined 1"}, {41, u"User Defined 20"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Name(out, c.index, 64), c.name);
  }
}

TEST_F(DeviceCapsTest, DevmodeHeaderAndFieldsFromTheJobDevmode) {
  const struct {
    WORD capability;
    std::int32_t expected;
  } cases[] = {
      {DC_VERSION, 0x0401},  // dmSpecVersion
      {DC_DRIVER, 0x1010},   // the private part's version word
      {DC_SIZE, 220},
      {DC_EXTRA, 1312},
      {DC_FIELDS, static_cast<std::int32_t>(Number(DDMID::Fields))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(Ask(c.capability, nullptr), c.expected);
  }
  // Read from the DEVMODE, not the driver's own values.
  SetNumber(DDMID::Fields, DM_ORIENTATION | DM_COPIES);
  EXPECT_EQ(Ask(DC_FIELDS, nullptr), 0x101);
  SetNumber(DDMID::DRVVersion, 0x1234);
  EXPECT_EQ(Ask(DC_DRIVER, nullptr), 0x1234);
}

TEST_F(DeviceCapsTest, FieldsSupportedWhenNoDevmodeWasBuilt) {
  // Windows 2000 and later with the model's device flag: the twelve fields
  // and the ICM method, ICM intent, media type and dither type.
  EXPECT_EQ(Ask(DC_FIELDS, nullptr, kCapsModelOpen), 0x0781FF13);
  SetFact(vplat::fact::kOsVersion, "4.0.1381");  // NT 4: no conditional fields
  EXPECT_EQ(Ask(DC_FIELDS, nullptr, kCapsModelOpen), 0x0001FF13);
}

TEST_F(DeviceCapsTest, DuplexAndStapleFollowTheInstalledOptions) {
  EXPECT_EQ(Ask(DC_DUPLEX, nullptr), 1);  // the duplex unit comes built in
  SetNumber(DDMID::DuplexUnit, 0);
  EXPECT_EQ(Ask(DC_DUPLEX, nullptr), 0);

  EXPECT_EQ(Ask(DC_STAPLE, nullptr), 0);  // no stapler
  SetNumber(DDMID::Stapler, 1);
  EXPECT_EQ(Ask(DC_STAPLE, nullptr), 1);
  SetNumber(DDMID::StapleFunction, 0);  // the staple function off
  EXPECT_EQ(Ask(DC_STAPLE, nullptr), 0);
}

TEST_F(DeviceCapsTest, ModelHeaderAnswersAndConstants) {
  const struct {
    WORD capability;
    std::int32_t expected;
  } cases[] = {
      {DC_COPIES, 999},       {DC_COLORDEVICE, 1},      {DC_PRINTRATE, 35}, {DC_PRINTRATEPPM, 35},
      {DC_PRINTRATEUNIT, 1},  {DC_TRUETYPE, 6},         {DC_ORIENTATION, 90}, {DC_COLLATE, 1},
      {DC_FILEDEPENDENCIES, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(Ask(c.capability, nullptr), c.expected);
  }
}

TEST_F(DeviceCapsTest, FileDependenciesWriteOneEmptyText) {
  std::vector<std::uint8_t> out(6, 0xEE);
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES, out.data()), 0);
  EXPECT_BYTES_EQ(vtest::hex("00 00 EE EE EE EE"), out);
}

TEST_F(DeviceCapsTest, CollateFromWindowsXpOn) {
  SetFact(vplat::fact::kOsVersion, "5.0.2195");
  EXPECT_EQ(Ask(DC_COLLATE, nullptr), kCapsError);
  SetFact(vplat::fact::kOsVersion, "5.1.2600");
  EXPECT_EQ(Ask(DC_COLLATE, nullptr), 1);
}

// What each handler answers when the caller could not open or build what it
// needs: its fallback, or the error. No block or context is given, so a
// handler that read one anyway would fail the test under the sanitizers.
TEST_F(DeviceCapsTest, MissingFlagsGiveFallbacksOrTheError) {
  const struct {
    WORD capability;
    std::uint16_t flags;
    std::int32_t expected;
  } cases[] = {
      {DC_COPIES, 0, 999},          {DC_FIELDS, 0, 0x1FF13},        {DC_VERSION, 0, 1280},
      {DC_DRIVER, 0, 4112},         {DC_SIZE, 0, 220},              {DC_EXTRA, 0, 1312},
      {DC_PRINTRATEUNIT, 0, 1},     {DC_TRUETYPE, 0, 6},            {DC_ORIENTATION, 0, 90},
      {DC_FILEDEPENDENCIES, 0, 0},  {DC_COLLATE, 0, 1},
      {DC_PAPERS, 0, kCapsError},   {DC_PAPERSIZE, 0, kCapsError},  {DC_PAPERNAMES, 0, kCapsError},
      {DC_BINS, 0, kCapsError},     {DC_BINNAMES, 0, kCapsError},   {DC_ENUMRESOLUTIONS, 0, kCapsError},
      {DC_DUPLEX, 0, kCapsError},   {DC_MINEXTENT, 0, kCapsError},  {DC_MAXEXTENT, 0, kCapsError},
      {DC_COLORDEVICE, 0, kCapsError}, {DC_MEDIAREADY, 0, kCapsError}, {DC_PRINTRATE, 0, kCapsError},
      {DC_PRINTRATEPPM, 0, kCapsError}, {DC_STAPLE, 0, kCapsError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(DispatchDeviceCapability(nullptr, c.capability, nullptr, c.flags, nullptr, nullptr, nullptr),
              c.expected);
  }
}

// Each list and record answer needs all of its flags: any one missing is the error.
TEST_F(DeviceCapsTest, EachNeededFlagCounts) {
  const struct {
    WORD capability;
    std::uint16_t needed;
  } cases[] = {
      {DC_PAPERS, kAll},         {DC_BINS, kAll},          {DC_MINEXTENT, kAll},
      {DC_ENUMRESOLUTIONS, 1},   {DC_COLORDEVICE, 1},      {DC_MEDIAREADY, 1},
      {DC_PRINTRATE, 1},         {DC_DUPLEX, 2 | 4},       {DC_STAPLE, 1 | 4},
  };
  for (const auto& c : cases) {
    for (std::uint16_t bit : {kCapsModelOpen, kCapsSettingsBuilt, kCapsRecordRead}) {
      if (!(c.needed & bit)) continue;
      SCOPED_TRACE(testing::Message() << c.capability << " without " << bit);
      EXPECT_EQ(Ask(c.capability, nullptr, static_cast<std::uint16_t>(kAll & ~bit)), kCapsError);
    }
  }
}

TEST_F(DeviceCapsTest, UnknownIndexesAnswerTheError) {
  for (WORD capability : {WORD{0}, WORD{19}, WORD{23}, WORD{28}, WORD{33}, WORD{0xFFFF}}) {
    SCOPED_TRACE(capability);
    EXPECT_EQ(Ask(capability, nullptr), kCapsError);
  }
}

TEST(DeviceCapabilityTable, HoldsTheTwentyFiveIndexesOnce) {
  std::vector<std::uint16_t> indexes;
  for (const DeviceCapabilityRow& row : kDeviceCapabilityTable) {
    if (!row.handler) break;
    indexes.push_back(static_cast<std::uint16_t>(row.index));
  }
  EXPECT_EQ(kDeviceCapabilityTable.back().handler, nullptr);
  EXPECT_EQ(indexes, (std::vector<std::uint16_t>{16, 3, 2, 6, 12, 13, 15, 10, 11, 8, 9, 1, 18, 7, 17, 14, 4, 5, 32,
                                                 29, 26, 31, 27, 30, 22}));
}

// ---------------------------------------------------------------- the entry's core

// A DEVMODE with the public part only: dmSpecVersion 0x0401 (offset 64),
// dmDriverVersion 0x5010 (66), dmSize 220 (68), dmDriverExtra at 70 as given,
// dmFields DM_ORIENTATION (72), dmOrientation 2 (76).
std::vector<std::uint8_t> PublicDevmode(std::uint16_t driver_extra) {
  std::vector<std::uint8_t> dm(220, 0);
  const auto put = [&](std::size_t at, const char* bytes) {
    const auto b = vtest::hex(bytes);
    std::copy(b.begin(), b.end(), dm.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(64, "01 04");  // dmSpecVersion
  put(66, "10 50");  // dmDriverVersion
  put(68, "DC 00");  // dmSize
  put(70, driver_extra ? "20 05" : "00 00");  // dmDriverExtra: 1312 or 0
  put(72, "01 00 00 00");  // dmFields
  put(76, "02 00");  // dmOrientation
  return dm;
}

// A printer of the sample model whose DEVMODE is the driver's default.
class DeviceCapsCoreTest : public DeviceCapsTest {
 protected:
  void SetUp() override {
    DeviceCapsTest::SetUp();
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Office Core");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
    info.pDevMode = reinterpret_cast<DEVMODEW*>(block_.data());
    core_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(core_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (core_) ClosePrinter(core_);
    DeviceCapsTest::TearDown();
  }
  HANDLE core_ = nullptr;
};

TEST_F(DeviceCapsCoreTest, BuildsTheJobSettingsOfThePrinter) {
  const struct {
    WORD capability;
    std::int32_t expected;
  } cases[] = {
      {DC_PAPERS, kSamplePapers}, {DC_BINS, 4}, {DC_VERSION, 0x0401}, {DC_COPIES, 999}, {DC_DUPLEX, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, c.capability, nullptr, nullptr, 0), c.expected);
  }
  std::vector<std::uint8_t> out(2 * kSamplePapers);
  ASSERT_EQ(DeviceCapabilitiesForPrinter(core_, DC_PAPERS, out.data(), nullptr, 0), kSamplePapers);
  EXPECT_EQ(vbytes::load_u16(out.data() + 2 * 6), 9);  // A4
}

TEST_F(DeviceCapsCoreTest, MergesTheCallersDevmodeOnlyWithinTheBytesGiven) {
  auto dm = PublicDevmode(0);
  const auto* given = reinterpret_cast<const DEVMODEW*>(dm.data());
  EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, DC_PAPERS, nullptr, given, dm.size()), kSamplePapers);
  EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, DC_VERSION, nullptr, given, dm.size()), 0x0401);

  // The same 220 bytes claiming a private part behind them: refused, so the
  // job settings count as not built and only the model answers remain.
  dm = PublicDevmode(1312);
  given = reinterpret_cast<const DEVMODEW*>(dm.data());
  EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, DC_PAPERS, nullptr, given, dm.size()), kCapsError);
  EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, DC_VERSION, nullptr, given, dm.size()), 1280);
  EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, DC_ENUMRESOLUTIONS, nullptr, given, dm.size()), 2);
}

// A printer without a DEVMODE of its own (the fixture's) has no job settings.
TEST_F(DeviceCapsCoreTest, PrinterWithoutItsDevmodeHasNoJobSettings) {
  EXPECT_EQ(DeviceCapabilitiesForPrinter(printer_, DC_VERSION, nullptr, nullptr, 0), 1280);
  EXPECT_EQ(DeviceCapabilitiesForPrinter(printer_, DC_PAPERS, nullptr, nullptr, 0), kCapsError);
  EXPECT_EQ(DeviceCapabilitiesForPrinter(printer_, DC_COPIES, nullptr, nullptr, 0), 999);
}

TEST_F(DeviceCapsCoreTest, WithoutTheModelDatabaseAnswersTheFallbacks) {
  CloseModelDatabase(model_);
  model_ = nullptr;
  ASSERT_TRUE(DeleteFileW(DriverPath(u"VORLC35.DDD").c_str()));
  const struct {
    WORD capability;
    std::int32_t expected;
  } cases[] = {
      {DC_COPIES, 999}, {DC_FIELDS, 0x1FF13}, {DC_VERSION, 1280}, {DC_PAPERS, kCapsError}, {DC_BINS, kCapsError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(DeviceCapabilitiesForPrinter(core_, c.capability, nullptr, nullptr, 0), c.expected);
  }
}

// ---------------------------------------------------------------- relatives of the sample

class DeviceCapsVariantTest : public DeviceCapsTest {
 protected:
  void SetUp() override { SettingsModelTest::SetUp(); AddSamplePrinter(); }
  // Opens a relative of the sample from the driver directory and builds its
  // job settings (settings its model lacks keep their zero defaults).
  void OpenVariant(const char* model, const char* base, std::u16string_view model_name,
                   std::u16string_view base_name) {
    Install((std::string(DEVCAPS_MODEL_DIR "/") + model).c_str(), model_name);
    Install((std::string(DEVCAPS_MODEL_DIR "/") + base).c_str(), base_name);
    if (model_) CloseModelDatabase(model_);
    model_ = OpenModelDatabaseFile(DriverPath(model_name).c_str());
    ASSERT_NE(model_, nullptr);
    // The variants lack some of the sample's records, so a group may end
    // early; the tests read what the header gives.
    (void)BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour");
  }
  void OpenSmall() { OpenVariant("VORLCAPS.DDD", "VORLCAPB.DDD", u"VORLCAPS.DDD", u"VORLCAPB.DDD"); }
};

TEST_F(DeviceCapsVariantTest, CopiesColourAndRateFromTheHeader) {
  OpenSmall();
  EXPECT_EQ(Ask(DC_COPIES, nullptr), 99);
  EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr), 1);  // stated as 18
  EXPECT_EQ(Ask(DC_PRINTRATE, nullptr), 50);
}

TEST_F(DeviceCapsVariantTest, ColourDeviceStatements) {
  OpenVariant("VORLMONO.DDD", "VORLMONB.DDD", u"VORLMONO.DDD", u"VORLMONB.DDD");
  EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr, kCapsModelOpen), 0);
  OpenVariant("VORLNOCO.DDD", "VORLNOCB.DDD", u"VORLNOCO.DDD", u"VORLNOCB.DDD");
  EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr, kCapsModelOpen), kCapsError);
}

// 2100 x 2970 and 1000 x 3000: the smallest is 1000 x 2970, a size neither has.
TEST_F(DeviceCapsVariantTest, ExtentsOfTwoPapers) {
  OpenSmall();
  EXPECT_EQ(static_cast<std::uint32_t>(Ask(DC_MINEXTENT, nullptr)), (2970u << 16) | 1000u);
  EXPECT_EQ(static_cast<std::uint32_t>(Ask(DC_MAXEXTENT, nullptr)), (3000u << 16) | 2100u);
}

TEST_F(DeviceCapsVariantTest, ResolutionLowHalfFirst) {
  OpenSmall();
  const auto out = AskList(DC_ENUMRESOLUTIONS, 8, 1);
  EXPECT_BYTES_EQ(vtest::hex("2C 01 00 00"    // 300: the low 16 bits
                             " 58 02 00 00"), // 600: the high 16 bits
                  std::vector<std::uint8_t>(out.begin(), out.begin() + 8));
}

TEST_F(DeviceCapsVariantTest, BinNamesKeepTwentyThreeCharacters) {
  OpenSmall();
  const auto out = AskList(DC_BINNAMES, 48, 2);
  EXPECT_EQ(Name(out, 0, 24), u"Auto Select");
  // "Side Feeder for Long Envelopes" cut to 23 characters, the 24th is zero.
  EXPECT_EQ(Name(out, 1, 24), u"Side Feeder for Long En");
  EXPECT_EQ(vbytes::load_u16(out.data() + 48 + 46), 0);
}

}  // namespace
