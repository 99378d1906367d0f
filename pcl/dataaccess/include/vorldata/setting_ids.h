// The vocabulary of driver settings: setting ids (DDMID), the value types a
// setting is stored and exchanged in, and the three buffers settings live in.
// Shared by vorldata, the common library and everything that reads or writes a
// setting by id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorl {

// Id of one driver setting. Every 16-bit number is a possible id; the names
// below are the settings that code refers to by name. The full set of ids with
// rows is the setting type table.
enum class DDMID : std::uint16_t {
  None = 0x0000,

  // Public DEVMODEW fields.
  DeviceName = 0x0001,
  SpecVersion = 0x0002,
  DriverVersion = 0x0003,
  Size = 0x0004,
  DriverExtra = 0x0005,
  Fields = 0x0006,
  Orientation = 0x0007,
  PaperSize = 0x0008,
  PaperLength = 0x0009,
  PaperWidth = 0x000A,
  Scale = 0x000B,
  Copies = 0x000C,
  DefaultSource = 0x000D,
  ResolutionPair = 0x000E,  // dmPrintQuality in the high, dmYResolution in the low 16 bits
  Color = 0x000F,
  Duplex = 0x0010,
  TTOption = 0x0011,
  Collate = 0x0012,
  FormName = 0x0013,
  PrintQuality = 0x0014,
  YResolution = 0x0015,
  ICMMethod = 0x0016,
  ICMIntent = 0x0017,
  MediaType = 0x0018,
  DitherType = 0x0019,

  // Private DEVMODE part.
  DDMVersion = 0x0101,
  DRVVersion = 0x0102,
  ModelName = 0x0103,
  FlagWord1 = 0x0104,  // bits are settings 0x0501-0x0520
  FlagWord2 = 0x0105,  // bits are settings 0x0521-0x0540
  FinishingPosition = 0x010B,  // 267: position chosen relative to the page
  PositionClass = 0x0127,  // 295
  StaplePosition = 0x0140,  // 320: staple choice relative to the page
  FinishingPositionDevice = 0x0145,  // 325: device position derived from 267
  StapleDevice = 0x0146,  // 326: device value derived from 320
  PunchPosition = 0x0155,  // 341: punch choice relative to the page
  PunchDevice = 0x0158,  // 344: device value derived from 341
  Font1 = 0x0130,  // first stored LOGFONTW
  Font1Angle = 0x0137,  // 311: escapement and orientation of Font1 together
  Font2 = 0x0165,  // second stored LOGFONTW
  Font2Angle = 0x016C,  // 364: escapement and orientation of Font2 together
  Lane0Word356 = 0x0188,  // 392-403: byte lanes of the words at bytes 356, 360, 364, 368
  Lane1Word356 = 0x0189,
  Lane2Word356 = 0x018A,
  Lane0Word360 = 0x018B,
  Lane1Word360 = 0x018C,
  Lane2Word360 = 0x018D,
  Lane0Word364 = 0x018E,
  Lane1Word364 = 0x018F,
  Lane2Word364 = 0x0190,
  Lane0Word368 = 0x0191,
  Lane1Word368 = 0x0192,
  Lane2Word368 = 0x0193,
  FlagWord3 = 0x01CE,  // bits are settings 0x0541-0x0560

  InvertedFlag = 0x0505,  // the one flag that reads 1 when its bit is clear

  // Settings extension.
  // Device and job settings the graphics DLL reads.
  OutputPaper = 0x0106,            // 262: paper the printer prints on (267: as the document)
  InputTray = 0x0109,              // 265: the paper source
  ColorMode = 0x010E,              // 270: 0 automatic, 1 monochrome, 2 colour
  DeviceFontsOff = 0x0124,         // 292: 1 hides the printer's fonts
  JobCopyFile = 0x0150,            // 336: keep a copy of the job stream in a file
  JobCopyFileName = 0x0152,        // 338: base name of that file
  PatternResolution = 0x015C,      // 348: resolution of raster patterns
  EdgeToEdge = 0x017F,             // 383: print to the paper's edges
  DefaultDeviceFont = 0x0180,      // 384: id of the device font of DEVINFO
  DefaultFontSize = 0x0181,        // 385: its size in tenths of a point
  PatternAtDeviceResolution = 0x0182,  // 386: raster patterns at the device resolution
  PageSetupTail = 0x0183,          // 387: a DEVMODE carries the page set-up record behind it
  SideReportFirst = 0x050D,        // 1293: "KVSR" value 1 of each logical page
  SideReportSecond = 0x050E,       // 1294: "KVSR" value 4 of each logical page
  DontJournal = 0x0535,            // 1333: 0 adds GCAPS_DONTJOURNAL
  ErrorReportOn = 0x0538,          // 1336: BeginSession reports errors
  JobCopyFileDirectory = 0x0725,   // 1829: folder of the job copy file
  ProtocolVersion = 0x200D,        // 8205: job protocol word of the printer

  ExtensionVersion = 0x0701,

  // Private settings record.
  RecordSize = 0x200A,
  RecordVersion2 = 0x200B,
  RecordVersion1 = 0x200C,
};

constexpr std::uint16_t to_u16(DDMID id) noexcept { return static_cast<std::uint16_t>(id); }

// How a setting's value is stored, and (as an exchange type) how it is handed
// to and taken from callers.
enum class SettingValueType : std::uint16_t {
  None = 0,      // no exchange type
  Int32 = 1,     // signed 32-bit; also every single-bit flag (as 0 or 1)
  Short = 2,     // signed 16-bit
  UShort = 3,    // unsigned 16-bit
  Long = 4,      // signed 32-bit
  ULong = 5,     // unsigned 32-bit
  Text = 6,      // UTF-16 text with terminator (setting 329: 8-bit text)
  Byte = 8,      // unsigned byte
  LogFont = 9,   // LOGFONTW, 92 bytes
  FontLong = 10, // signed 32-bit member of a stored LOGFONTW
};

constexpr std::uint16_t to_u16(SettingValueType t) noexcept { return static_cast<std::uint16_t>(t); }

// Which buffer a setting lives in.
enum class SettingStore : std::uint16_t {
  Devmode = 0,         // the driver's DEVMODE, offsets from its start
  DeviceSettings = 1,  // the settings extension directly behind the DEVMODE
  PrinterData = 2,     // the printer's private settings record
};

constexpr std::uint16_t to_u16(SettingStore s) noexcept { return static_cast<std::uint16_t>(s); }

// Sizes of the three stores.
inline constexpr std::size_t kDriverDevmodeSize = 1532;
inline constexpr std::size_t kDeviceSettingsBlockSize = 3836;
inline constexpr std::size_t kSettingsBlockSize = kDriverDevmodeSize + kDeviceSettingsBlockSize;
inline constexpr std::size_t kPrinterDataRecordSize = 4472;
static_assert(kSettingsBlockSize == 5368);

// Size in bytes of one store.
constexpr std::size_t store_size(SettingStore s) noexcept {
  switch (s) {
    case SettingStore::Devmode: return kDriverDevmodeSize;
    case SettingStore::DeviceSettings: return kDeviceSettingsBlockSize;
    case SettingStore::PrinterData: return kPrinterDataRecordSize;
  }
  return 0;
}

// The three id ranges of single-bit flag settings.
inline constexpr std::uint16_t kDevmodeFlagFirst = 0x0501;
inline constexpr std::uint16_t kDevmodeFlagLast = 0x0560;
inline constexpr std::uint16_t kRecordFlagFirst = 0x1001;
inline constexpr std::uint16_t kRecordFlagLast = 0x1020;
inline constexpr std::uint16_t kRecordFlag2First = 0x1201;
inline constexpr std::uint16_t kRecordFlag2Last = 0x1220;

// Status codes of reading and writing a setting by id.
enum class DmaStatus : std::uint16_t {
  Ok = 0,
  NoRange = 1,       // the id lies in no range of the table's directory
  TypeMismatch = 2,  // write: the type is neither the stored nor the exchange type
  TooLong = 4,       // write: a text or LOGFONTW longer than its field or declared size
  SizeMismatch = 8,  // write: the declared size does not match the type
  Failed = 16,       // no row, a buffer or value missing, a failed composed or linked step
};

constexpr std::uint16_t to_u16(DmaStatus s) noexcept { return static_cast<std::uint16_t>(s); }

// True for an id in one of the flag ranges.
constexpr bool is_flag_id(std::uint16_t id) noexcept {
  return (id >= kDevmodeFlagFirst && id <= kDevmodeFlagLast) ||
         (id >= kRecordFlagFirst && id <= kRecordFlagLast) ||
         (id >= kRecordFlag2First && id <= kRecordFlag2Last);
}

}  // namespace vorl
