// DEVMODEs of earlier versions brought to the current one: copied, replaced
// by the defaults, converted in one step or in two through the base layout;
// the spooler's entry with its size rules. Old DEVMODEs are written out here
// byte by byte at the offsets their layouts had.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "convert_fixture.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"

using vorl::DDMID;

namespace {

// Checks how a printer DEVMODE becomes a current one of 1532 bytes, 220 public and 1312 private.
// Most tests build a source, either today's defaults with a few words changed or an old layout
// made by OldDevmode, and send it through Convert into a fresh target. The return code then tells
// which path was taken: copied, converted or replaced by the defaults. Settings are not read from
// the bare DEVMODE; AsBlock first puts the default extension behind it. Tests that need the
// printer's stored data write it before converting, as the entry is given just the printer's name.
class DevmodeConvertTest : public ConvertTest {
 protected:
  // An old DEVMODE: the public part of 220 bytes and `extra` private bytes,
  // all zero but the header words.
  vtest::Bytes OldDevmode(std::uint16_t extra, std::uint16_t layout, std::uint16_t driver,
                          std::u16string_view model = kModelName) {
    // Bytes that a test does not poke stay zero, and a conversion reads them as old values. Zero
    // is not valid everywhere: layouts up to 0x3002 need 1 or 8 at byte 344, so tests of those
    // must set it.
    vtest::Bytes b(220u + extra, 0);
    PutText(b, 0, u"Office Colour");  // dmDeviceName
    Put16(b, 64, 0x0401);             // dmSpecVersion
    Put16(b, 66, 0x0300);             // dmDriverVersion of the old driver
    Put16(b, 68, 220);                // dmSize
    // The stated private size matches the buffer, 220 + extra bytes in all. Tests choose extra to
    // be long enough for the layout's highest offset, or too short on purpose.
    Put16(b, 70, extra);              // dmDriverExtra
    Put32(b, 72, 0x00000003);         // dmFields
    Put16(b, 76, 2);                  // dmOrientation: landscape
    Put16(b, 78, 11);                 // dmPaperSize
    Put16(b, 220, layout);            // settings layout version
    Put16(b, 222, driver);            // driver version
    PutText(b, 224, model);           // model name
    return b;
  }

  // Converts through the spooler's entry into a 1532-byte DEVMODE.
  int Convert(const vtest::Bytes& source, vtest::Bytes& target) {
    // The 0xEE fill makes bytes the conversion leaves unwritten show up in a whole-buffer
    // comparison, where zeros could pass for real values.
    target.assign(kDriverDevmodeBytes, 0xEE);
    // In and out: it carries the target's capacity in, and the entry stores the size needed or
    // written there. Exactly 1532 is the smallest capacity accepted.
    LONG size = static_cast<LONG>(kDriverDevmodeBytes);
    return ConvertDevModeForPrinter(kPrinterName, reinterpret_cast<const DEVMODEW*>(source.data()),
                                    reinterpret_cast<DEVMODEW*>(target.data()), &size, kConvertDevmodeToCurrent);
  }

  vtest::Bytes DefaultDevmode() {
    vtest::Bytes block = DefaultBlock();
    // Cuts off the extension, since the settings block is longer than the DEVMODE at its front.
    block.resize(kDriverDevmodeBytes);
    return block;
  }

  // A converted DEVMODE with a default extension behind it, for reading
  // settings.
  vtest::Bytes AsBlock(const vtest::Bytes& devmode) {
    vtest::Bytes block = DefaultBlock();
    // Reads 1532 bytes whatever the vector's length, so devmode must hold at least that many.
    std::memcpy(block.data(), devmode.data(), kDriverDevmodeBytes);
    return block;
  }
};

TEST_F(DevmodeConvertTest, ACurrentDevmodeIsCopied) {
  vtest::Bytes source = DefaultDevmode();
  Put16(source, 86, 7);     // dmCopies
  // XOR with a nonzero value changes the byte whatever the default is, so the comparison shows
  // that the private part comes from the source and not from the defaults.
  source[1400] ^= 0x5A;     // a private byte
  vtest::Bytes target;
  EXPECT_EQ(Convert(source, target), kDevmodeCopied);
  EXPECT_BYTES_EQ(source, target);
}

// Each case changes one word of an otherwise current DEVMODE, so that word alone must turn the
// copy into defaults. Today's driver version is 0x1010, which makes 0x1011 one too new. Layout
// 0x5004 is refused here because the driver word still says 0x1010; with 0x1004 beside it the same
// layout is converted.
TEST_F(DevmodeConvertTest, SourcesOfAnotherShapeModelOrNewerDriverTakeTheDefaults) {
  struct Case {
    const char* name;
    std::size_t at;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"dmSize 212", 68, 212},
      {"dmSpecVersion 0x0400", 64, 0x0400},
      {"private part of 68 bytes", 70, 68},
      {"newer driver", 222, 0x1011},
      {"same driver, other layout", 220, 0x5004},
      {"other model", 224, u'X'},
  };
  const vtest::Bytes defaults = DefaultDevmode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Bytes source = DefaultDevmode();
    // Seven copies mark the source. If any of it were carried over, the target would differ from
    // the defaults at byte 86.
    Put16(source, 86, 7);
    Put16(source, c.at, c.value);
    vtest::Bytes target;
    EXPECT_EQ(Convert(source, target), kDevmodeDefaultsWritten);
    EXPECT_BYTES_EQ(defaults, target);
  }
}

// The source's lower-case spelling is expected back in the target: the name decides whether to
// copy, but is not rewritten by the copy.
TEST_F(DevmodeConvertTest, TheModelNameIsComparedWithoutCase) {
  vtest::Bytes source = DefaultDevmode();
  PutText(source, 224, u"kv-c3550 pcl6");
  vtest::Bytes target;
  EXPECT_EQ(Convert(source, target), kDevmodeCopied);
  EXPECT_BYTES_EQ(source, target);
}

TEST_F(DevmodeConvertTest, ACopiedDevmodeNeverClaimsMoreThanItsBytes) {
  // A current DEVMODE with a private tail of 10 bytes: the 1532 bytes are
  // copied and dmDriverExtra is today's 1312 again.
  vtest::Bytes source = DefaultDevmode();
  // 1322 is 1312 + 10, and 220 + 1322 gives the 1542 bytes of the next line. If this length
  // reached the target, a reader trusting dmDriverExtra would run 10 bytes past its 1532.
  Put16(source, 70, 1322);
  source.resize(1542, 0x44);
  vtest::Bytes target;
  EXPECT_EQ(Convert(source, target), kDevmodeCopied);
  // 20 05 is 0x0520, or 1312, low byte first; the source held 2A 05.
  EXPECT_BYTES_EQ(vtest::hex("20 05"), vtest::Bytes(target.begin() + 70, target.begin() + 72));
  EXPECT_BYTES_EQ(vtest::Bytes(source.begin() + 72, source.begin() + 1532),
                  vtest::Bytes(target.begin() + 72, target.end()));
}

TEST_F(DevmodeConvertTest, Layout4004IsConvertedInTwoSteps) {
  // Any nonzero old collate has to come out as 1, not as itself: 7 becomes 1 and 0 stays 0.
  for (const std::uint32_t collate : {7u, 0u}) {
    SCOPED_TRACE(collate);
    // 220 + 1200 makes 1420 bytes, enough for this layout's reads up to byte 1354.
    vtest::Bytes source = OldDevmode(1200, 0x4004, 0x0400);
    Put32(source, 304, collate);    // collate, kept in the private part then
    Put32(source, 1008, 1);         // flag word of layer 0x2000 (LockedSwitch)
    Put16(source, 1014, 0x0203);    // PosterTiles
    Put16(source, 312, 5);          // old tray code 5: today 6 (OutputBin)
    Put32(source, 1348, 9);         // BookletMode becomes 2
    Put16(source, 1352, 30);        // above 20: FoldSheets becomes 20
    vtest::Bytes target;
    ASSERT_EQ(Convert(source, target), kDevmodeConverted);

    EXPECT_BYTES_EQ(vtest::hex("01 04"    // dmSpecVersion
                               " 03 50"   // dmDriverVersion 0x5003 (older than 0x5000)
                               " DC 00"   // dmSize 220
                               " 20 05"   // dmDriverExtra 1312
                               " 03 00 00 00"  // dmFields
                               " 02 00"   // dmOrientation
                               " 0B 00"), // dmPaperSize
                    vtest::Bytes(target.begin() + 64, target.begin() + 80));
    // Layout 0x5010 and driver version 0x1010, low byte first. Both words must be today's, or the
    // result would be taken for an old DEVMODE the next time it is converted.
    EXPECT_BYTES_EQ(vtest::hex("10 50 10 10"), vtest::Bytes(target.begin() + 220, target.begin() + 224));
    const vtest::Bytes block = AsBlock(target);
    const vtest::Bytes defaults = DefaultBlock();
    EXPECT_EQ(Number(block, DDMID::Collate), collate != 0 ? 1u : 0u);
    EXPECT_EQ(Number(block, DDMID::ScaleField), Number(defaults, DDMID::ScaleField));
    EXPECT_EQ(Number(block, DDMID::LockedSwitch), 1u);
    EXPECT_EQ(Number(block, DDMID::PosterTiles), 0x0203u);
    EXPECT_EQ(Number(block, DDMID::OutputBin), 6u);
    EXPECT_EQ(Number(block, DDMID::BookletMode), 2u);
    EXPECT_EQ(Number(block, DDMID::FoldSheets), 20u);
    EXPECT_EQ(Text(block, DDMID::ModelName), kModelName);
  }
}

// Conversion must leave the printer's stored data alone. The two values are planted as markers
// that have to survive, and TMBInfoSize, absent before, must not be created.
TEST_F(DevmodeConvertTest, ConvertingNeverReplacesThePrintersSavedSnapshot) {
  SetPrinterValue(printer_, u"N_DevSize", REG_DWORD, vtest::hex("04 00 00 00"));
  SetPrinterValue(printer_, u"N_Dev1", REG_BINARY, vtest::hex("DE AD BE EF"));
  vtest::Bytes source = OldDevmode(1200, 0x4004, 0x0400);
  vtest::Bytes target;
  ASSERT_EQ(Convert(source, target), kDevmodeConverted);
  EXPECT_BYTES_EQ(vtest::hex("04 00 00 00"), PrinterValue(printer_, u"N_DevSize"));
  EXPECT_BYTES_EQ(vtest::hex("DE AD BE EF"), PrinterValue(printer_, u"N_Dev1"));
  EXPECT_FALSE(PrinterValueExists(printer_, u"TMBInfoSize"));
}

TEST_F(DevmodeConvertTest, Layout3000FixUpsAndTheValuesThatFailThem) {
  struct Case {
    std::uint16_t at344;
    int result;
    std::uint32_t setting348;
  };
  // At byte 344 the value 1 becomes 150 and 8 becomes 200. With 5 the whole DEVMODE falls back to
  // the defaults, even though the other values set below are the same valid ones as in the first
  // two cases.
  const Case cases[] = {{1, kDevmodeConverted, 150}, {8, kDevmodeConverted, 200}, {5, kDevmodeDefaultsWritten, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at344);
    vtest::Bytes source = OldDevmode(1200, 0x3000, 0x0300);
    // Shifts and creep are rounded to the nearest ten, with a half going up: 2104 gives 2100, 2975
    // gives 2980 and 1234 gives 1230.
    Put16(source, 324, 2104);   // rounds to 2100 (FrontShift)
    Put16(source, 326, 2975);   // rounds to 2980 (BackShift)
    Put16(source, 1364, 1234);  // rounds to 1230 (BookletCreep)
    Put32(source, 316, 0x100);  // FinishingSwitch on
    Put16(source, 346, 3);      // 3 means none: ColorRendering is 0
    Put16(source, 344, c.at344);
    vtest::Bytes target;
    ASSERT_EQ(Convert(source, target), c.result);
    if (c.result == kDevmodeDefaultsWritten) {
      EXPECT_BYTES_EQ(DefaultDevmode(), target);
      continue;
    }
    const vtest::Bytes block = AsBlock(target);
    EXPECT_EQ(Number(block, DDMID::PatternResolution), c.setting348);
    EXPECT_EQ(Number(block, DDMID::FrontShift), 2100u);
    EXPECT_EQ(Number(block, DDMID::BackShift), 2980u);
    EXPECT_EQ(Number(block, DDMID::BookletCreep), 1230u);
    EXPECT_EQ(Number(block, DDMID::FinishingSwitch), 1u);
    EXPECT_EQ(Number(block, DDMID::ColorRendering), 0u);
    EXPECT_EQ(Number(block, DDMID::ColorEngineMode), 0u);
  }
}

// The layout version selects the fix-ups, so the same old value can end differently: tray 263
// becomes 15 from layout 0x4001 but the default source from 0x4003. For 0x2000, a zero at byte
// 1014 gives PosterTiles 514 (0x0202) and PageLayout 0, while 0x0203 is kept and sets PageLayout
// to 1.
TEST_F(DevmodeConvertTest, FixUpsOfTheFirstFamilyByLayout) {
  struct Poke {
    std::size_t at;
    std::uint16_t value;
  };
  struct Expect {
    DDMID id;
    std::uint32_t value;
  };
  struct Case {
    const char* name;
    std::uint16_t layout;
    std::vector<Poke> pokes;
    std::vector<Expect> expect;
  };
  // Read from the default block rather than written as a number, so the 0x4003 case follows the
  // model's default.
  const std::uint32_t default_source = Number(DefaultBlock(), DDMID::DefaultSource);
  const Case cases[] = {
      // Old position codes at byte 308 become today's classes (PagesPerSheet).
      {"0x100 code 0", 0x100, {{308, 0}}, {{DDMID::PagesPerSheet, 1}}},
      {"0x100 code 2", 0x100, {{308, 2}}, {{DDMID::PagesPerSheet, 2}}},
      {"0x100 code 3", 0x100, {{308, 3}}, {{DDMID::PagesPerSheet, 4}}},
      {"0x100 code 6", 0x100, {{308, 6}}, {{DDMID::PagesPerSheet, 4}}},
      {"0x100 code 7", 0x100, {{308, 7}}, {{DDMID::PagesPerSheet, 1}}},
      {"0x100 colour 2 is off", 0x100, {{342, 2}}, {{DDMID::ColorMode, 0}}},
      {"0x2000 no position", 0x2000, {{1014, 0}}, {{DDMID::PosterTiles, 514}, {DDMID::PageLayout, 0}}},
      {"0x2000 a position", 0x2000, {{1014, 0x0203}}, {{DDMID::PosterTiles, 0x0203}, {DDMID::PageLayout, 1}}},
      {"0x4001 tray 263", 0x4001, {{88, 263}, {342, 3}},
       {{DDMID::DefaultSource, 15}, {DDMID::ColorMode, 0}, {DDMID::AutoColorSwitch, 0}}},
      {"0x4002 colour 1", 0x4002, {{342, 1}}, {{DDMID::ColorMode, 1}}},
      {"0x4003 tray 263 takes the default", 0x4003, {{88, 263}}, {{DDMID::DefaultSource, default_source}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Bytes source = OldDevmode(1200, c.layout, 0x0400);
    Put16(source, 344, 1);  // the only values layouts up to 0x3002 may hold: 1 or 8
    // Pokes come after the general setup, so a case may override any word, the one at byte 344
    // included.
    for (const Poke& p : c.pokes) Put16(source, p.at, p.value);
    vtest::Bytes target;
    ASSERT_EQ(Convert(source, target), kDevmodeConverted);
    const vtest::Bytes block = AsBlock(target);
    for (const Expect& e : c.expect) EXPECT_EQ(Number(block, e.id), e.value) << "setting " << vorl::to_u16(e.id);
  }
}

// The second family keeps its settings at other offsets than the first: the old tray code is at
// byte 304, where layout 0x4004 holds collate, and that layout's tray code is at 312.
TEST_F(DevmodeConvertTest, Layout5001TakesTheSecondFamilysFixUps) {
  vtest::Bytes source = OldDevmode(2600, 0x5001, 0x1000);
  Put32(source, 288, 0x200);      // bit 9: BookletMode becomes 2
  source[1203] = 21;              // above 20: FoldSheets becomes 20
  Put16(source, 304, 12);         // old tray code 12: today 1 (OutputBin)
  source[2622] = 9;               // layer 0x5002 is not replayed for 0x5001
  vtest::Bytes target;
  ASSERT_EQ(Convert(source, target), kDevmodeConverted);
  // This family has no known place of dmDriverVersion, and 0x5001 is newer
  // than 0x5000: it keeps the default.
  EXPECT_BYTES_EQ(vtest::hex("01 04 10 50 DC 00 20 05"), vtest::Bytes(target.begin() + 64, target.begin() + 72));
  const vtest::Bytes block = AsBlock(target);
  EXPECT_EQ(Number(block, DDMID::BookletMode), 2u);
  EXPECT_EQ(Number(block, DDMID::FoldSheets), 20u);
  EXPECT_EQ(Number(block, DDMID::OutputBin), 1u);
}

TEST_F(DevmodeConvertTest, Layout5002ReplaysItsOwnRows) {
  vtest::Bytes source = OldDevmode(2600, 0x5002, 0x1000);
  const vtest::Bytes settings444to450 = vtest::hex("04 00 01 00 02 03 01");
  // Seven one-byte values in a row, setting 444 (OutputBin) at byte 2620 up to 450 at byte 2626.
  // They need no translation: byte 2622 holds 1 and setting 446 must read 1.
  std::copy(settings444to450.begin(), settings444to450.end(), source.begin() + 2620);
  vtest::Bytes target;
  ASSERT_EQ(Convert(source, target), kDevmodeConverted);
  const vtest::Bytes block = AsBlock(target);
  for (unsigned n = 0; n < settings444to450.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Number(block, vorl::nth_id(DDMID::OutputBin, n)), settings444to450[n]);
  }
}

// The length check has to come before the layout's reads, and a short source is not converted in
// part: the target is the plain defaults.
TEST_F(DevmodeConvertTest, AnOldDevmodeTooShortForItsLayoutTakesTheDefaults) {
  // Layout 0x4004 reads up to byte 1354; this one ends at byte 420.
  vtest::Bytes source = OldDevmode(200, 0x4004, 0x0400);
  vtest::Bytes target;
  EXPECT_EQ(Convert(source, target), kDevmodeDefaultsWritten);
  EXPECT_BYTES_EQ(DefaultDevmode(), target);
}

TEST_F(DevmodeConvertTest, Layout5004IsConvertedInOneStepWithTheRecordsValues) {
  // The printer's record of the current version, with the five values that
  // moved into the DEVMODE.
  vtest::Bytes record = DefaultRecord();
  Put16(record, 1112, 3);         // PrinterOtherSettingsChoice -> 456
  record[1602] = 1;               // PrinterPublicFieldsLinked -> 457
  Put16(record, 886, 1);          // PrinterUseJobProtocol -> 1332 (a flag)
  // Must be stored before Convert runs, because the conversion can find these values only through
  // the printer.
  ASSERT_EQ(WriteChunkedPrinterData(printer_, record.data(), static_cast<std::int32_t>(record.size()),
                                    static_cast<std::int32_t>(PrinterDataBlob::kPrinterData)),
            1);

  vtest::Bytes source = DefaultDevmode();
  Put16(source, 220, 0x5004);
  // The driver word must be older as well; layout 0x5004 under today's 0x1010 takes the defaults.
  Put16(source, 222, 0x1004);
  Put16(source, 86, 9);  // dmCopies comes across
  const std::uint32_t on = 1;
  for (const DDMID id : {DDMID::PureBlackGrayTextFlag, DDMID::PureBlackGrayGraphicsFlag,
                              DDMID::PureBlackColorGraphicsFlag})
    ASSERT_EQ(SetSettingValue(id, source.data(), nullptr, kValueInt32, 4, &on), kPclOk) << vorl::to_u16(id);
  vtest::Bytes target;
  ASSERT_EQ(Convert(source, target), kDevmodeConverted);
  EXPECT_BYTES_EQ(vtest::hex("09 00"), vtest::Bytes(target.begin() + 86, target.begin() + 88));
  EXPECT_BYTES_EQ(vtest::hex("10 50 10 10"), vtest::Bytes(target.begin() + 220, target.begin() + 224));
  const vtest::Bytes block = AsBlock(target);
  // Text counts 1 and graphics 2. Both gray flags are on, giving 1 + 2 = 3, while for colour only
  // the graphics flag is on, giving 2.
  EXPECT_EQ(Number(block, DDMID::PureBlackGray), 3u);  // 1308 and 1311
  EXPECT_EQ(Number(block, DDMID::PureBlackColor), 2u);  // 1309 only
  EXPECT_EQ(Number(block, DDMID::OtherSettingsChoice), 3u);
  EXPECT_EQ(Number(block, DDMID::PublicFieldsLinked), 1u);
  EXPECT_EQ(Number(block, DDMID::UseJobProtocol), 1u);
}

// A longer private part is accepted only from a current DEVMODE, which is copied and cut to size.
// With the older versions 0x5005 and 0x1005, 1400 private bytes against today's 1312 lead to the
// defaults.
TEST_F(DevmodeConvertTest, AnOlderPrivatePartLongerThanTodaysTakesTheDefaults) {
  vtest::Bytes source = DefaultDevmode();
  Put16(source, 70, 1400);
  source.resize(220 + 1400, 0);
  Put16(source, 220, 0x5005);
  Put16(source, 222, 0x1005);
  vtest::Bytes target;
  EXPECT_EQ(Convert(source, target), kDevmodeDefaultsWritten);
  EXPECT_BYTES_EQ(DefaultDevmode(), target);
}

TEST_F(DevmodeConvertTest, ASourceIsReadOnlyAsFarAsTheBytesGiven) {
  vtest::Bytes source = DefaultDevmode();
  // This call writes the full settings block, extension included, so the target is larger than the
  // 1532 bytes the spooler's entry needs.
  vtest::Bytes target(kSettingsBlockBytes);
  // The DEVMODE declares 1532 bytes, the caller has 1000.
  EXPECT_EQ(ConvertDevmodeToCurrent(std::span(source).first(1000), target.data(), kPrinterName, model_.get()),
            kDefaultsWritten);
  EXPECT_BYTES_EQ(DefaultBlock(), target);
  // 60 bytes end before dmSize at 68 and dmDriverExtra at 70, so not even the header's sizes can
  // be read.
  EXPECT_EQ(ConvertDevmodeToCurrent(std::span(source).first(60), target.data(), kPrinterName, model_.get()),
            kDefaultsWritten);
}

TEST_F(DevmodeConvertTest, TheSpoolersSizeRules) {
  const vtest::Bytes source = DefaultDevmode();
  const auto* in = reinterpret_cast<const DEVMODEW*>(source.data());
  vtest::Bytes out(2000, 0);
  auto* target = reinterpret_cast<DEVMODEW*>(out.data());

  // Cleared first so that the code read afterwards comes from this call and not from an earlier
  // one.
  SetLastError(0);
  EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, in, target, nullptr, kConvertDevmodeToCurrent),
            kDevmodeConvertFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Both modes share the size rule: a capacity of 1000 fails, and size comes back as 1532 so that
  // the caller can allocate and call again.
  for (const DWORD mode : {kConvertDevmodeToCurrent, kConvertDevmodeDriverDefault}) {
    SCOPED_TRACE(mode);
    LONG size = 1000;
    SetLastError(0);
    EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, in, target, &size, mode), kDevmodeBufferTooSmall);
    EXPECT_EQ(size, 1532);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  }

  // Too much room is fine; size is lowered from 2000 to the 1532 bytes written.
  LONG size = 2000;
  EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, in, target, &size, kConvertDevmodeToCurrent), kDevmodeCopied);
  EXPECT_EQ(size, 1532);
  EXPECT_EQ(out[1532], 0);  // nothing written past the DEVMODE

  size = 1532;
  EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, nullptr, target, &size, kConvertDevmodeToCurrent),
            kDevmodeConvertFailed);
  EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, in, nullptr, &size, kConvertDevmodeToCurrent),
            kDevmodeConvertFailed);
  // Mode 2 is neither of the two modes and is refused although every other argument is valid.
  EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, in, target, &size, 2), kDevmodeConvertFailed);
  EXPECT_EQ(ConvertDevModeForPrinter(u"No Such Printer", in, target, &size, kConvertDevmodeToCurrent),
            kDevmodeConvertFailed);
}

// A null source is accepted in this mode, whereas converting to the current version fails without
// one.
TEST_F(DevmodeConvertTest, DriverDefaultModeWritesTheDefaults) {
  vtest::Bytes out(kDriverDevmodeBytes, 0xEE);
  LONG size = static_cast<LONG>(kDriverDevmodeBytes);
  EXPECT_EQ(ConvertDevModeForPrinter(kPrinterName, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                                     kConvertDevmodeDriverDefault),
            kDevmodeDefaultsWritten);
  EXPECT_BYTES_EQ(DefaultDevmode(), out);
}

TEST_F(DevmodeConvertTest, ASourceMayBeConvertedInPlace) {
  // The private size is 1312 so that the buffer has the 1532 bytes the result needs. Source and
  // target are the same memory, so the old values must be read before the result overwrites them;
  // collate at byte 304 would be lost otherwise.
  vtest::Bytes buffer = OldDevmode(1312, 0x4004, 0x0400);
  Put32(buffer, 304, 1);
  LONG size = static_cast<LONG>(kDriverDevmodeBytes);
  auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
  ASSERT_EQ(ConvertDevModeForPrinter(kPrinterName, dm, dm, &size, kConvertDevmodeToCurrent), kDevmodeConverted);
  EXPECT_EQ(Number(AsBlock(buffer), DDMID::Collate), 1u);
}

}  // namespace
