// The private printer escapes between the PCL driver's user interface
// (vorlui) and its graphics DLL (vorlgfx): the codes and the byte layouts of
// what they carry. vorlui sends them with ExtEscape on the application's
// printer DC while a job runs; vorlgfx answers them in DrvEscape. In the real
// system the two sides live in different processes, so every payload is an
// explicit little-endian byte format: the receiver checks each against these
// sizes and reads it through a bounds-checked reader, never as a struct, and
// the sender builds them to them.
//
// An escape succeeds when it answers a positive value. The sender owns both
// buffers; the receiver copies what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorl::escape {

enum class PrivateEscapeCode : std::uint32_t {
  PageFrame = 0x5001,             // in u32 0 end of page, 1 end of document; out the PageFrame
  ReadSettings = 0x5002,          // out the SettingsBlock
  WatermarkPass = 0x5003,         // in u32 1 begin, 0 end; out u32 the pass before
  OverlayOffset = 0x5004,         // in i32 dx, i32 dy
  WriteSettings = 0x5005,         // in the SettingsBlock
  ReadAnnotations = 0x5006,       // out the AnnotationBlock
  WriteAnnotations = 0x5007,      // in the AnnotationBlock
  AnnotationPass = 0x5008,        // in u32 1 begin, 0 end; out u32 the stamp flag before
  FaxModel = 0x5009,              // out u32: 1 for a direct-fax model
  SidesDone = 0x500A,             // out u32
  WritePrinterRecord = 0x500B,    // in the PrinterDataRecord
  PageSetup = 0x5010,             // in the PageSetupEscape
  JobActive = 0x5020,             // in u32 1
  TransferLock = 0x5021,          // in u16 0 before the hand-over, 1 after
  DocumentName = 0x5023,          // in UTF-16 text
  FaxSendList = 0x5024,           // in the fax destination list, or nothing
  PjlHeaderTable = 0x5025,        // in the PjlHeaderTable
  ReadJobMode = 0x5028,           // out the job-mode state
  WriteJobMode = 0x5029,          // in the job-mode state
  CopyFileQuestion = 0x502A,      // out u32
  CopyFileWarned = 0x502B,        // in u32
  PrivateBlock = 0x502C,          // in 2112 bytes, kept only
  ApplicationData = 0x502D,       // in any bytes
  ApplicationDataQuery = 0x502E,  // in u16 selector; out u32 size or the block
  PrivateData = 0x502F,           // in any bytes, kept only
  PrivateWords = 0x5030,          // in 8 bytes, kept only
  PaperRegion = 0x5100,           // in u16 (its first byte): 1 letter countries, 2 others
};

constexpr std::uint32_t to_u32(PrivateEscapeCode c) noexcept { return static_cast<std::uint32_t>(c); }

// The SettingsBlock (the driver's DEVMODE with its settings extension) and
// the PrinterDataRecord travel whole.
inline constexpr std::size_t kSettingsBlockEscapeBytes = 5368;
inline constexpr std::size_t kPrinterRecordEscapeBytes = 4472;

// The u32 of 0x5001, 0x5003, 0x5008, 0x5009, 0x502A and 0x502B; the u16 of
// 0x5021 and 0x5100; {i32 dx, i32 dy} of 0x5004.
inline constexpr std::size_t kFlagEscapeBytes = 4;
inline constexpr std::size_t kOffsetEscapeBytes = 8;
inline constexpr std::uint32_t kAtEndOfPage = 0;
inline constexpr std::uint32_t kAtEndOfDocument = 1;
inline constexpr std::uint32_t kPassBegin = 1;
inline constexpr std::uint32_t kPassEnd = 0;
inline constexpr std::uint16_t kLockBefore = 0;
inline constexpr std::uint16_t kLockAfter = 1;

// PageFrame: three i32 due flags, then areas A and B as four f32 each
// (left, top, right, bottom) in device pixels: area A the logical page's
// printable area, area B the output paper's.
inline constexpr std::size_t kPageFrameBytes = 44;
inline constexpr std::size_t kPageFrameSheetDue = 0;
inline constexpr std::size_t kPageFramePageDue = 4;
inline constexpr std::size_t kPageFrameAnnotationDue = 8;
inline constexpr std::size_t kPageFrameAreaA = 12;
inline constexpr std::size_t kPageFrameAreaB = 28;
static_assert(kPageFrameAreaA + 4 * 4 == kPageFrameAreaB && kPageFrameAreaB + 4 * 4 == kPageFrameBytes);

// AnnotationBlock: vorlui fills the switch and the texts; vorlgfx answers
// the places and the sheet side number. Texts are UTF-16 with a terminator
// inside their field; a text whose first unit is 0 is empty.
inline constexpr std::size_t kAnnotationBlockBytes = 768;
inline constexpr std::size_t kAnnotationItems = 6;  // user, owner, document, page number, date, time
inline constexpr std::uint16_t kAnnotationItemOff = 0xFFFF;
inline constexpr std::size_t kAnnotationSwitch = 0;      // i32
inline constexpr std::size_t kAnnotationPlaceTable = 4;  // six i16, -1 for an item that is off
inline constexpr std::size_t kAnnotationUser = 16;       // 64 UTF-16 characters
inline constexpr std::size_t kAnnotationUserBytes = 128;
inline constexpr std::size_t kAnnotationOwner = 144;  // user\host, 32 characters
inline constexpr std::size_t kAnnotationOwnerBytes = 64;
inline constexpr std::size_t kAnnotationDocument = 208;  // 261 characters
inline constexpr std::size_t kAnnotationDocumentBytes = 522;
inline constexpr std::size_t kAnnotationSide = 730;  // u16 sheet side number
inline constexpr std::size_t kAnnotationDate = 732;  // 11 characters
inline constexpr std::size_t kAnnotationDateBytes = 22;
inline constexpr std::size_t kAnnotationTime = 754;  // 7 characters, of which 12 bytes are kept
inline constexpr std::size_t kAnnotationTimeBytes = 14;
inline constexpr std::size_t kAnnotationTimeKeptBytes = 12;
static_assert(kAnnotationPlaceTable + 2 * kAnnotationItems <= kAnnotationUser);
static_assert(kAnnotationUser + kAnnotationUserBytes == kAnnotationOwner);
static_assert(kAnnotationOwner + kAnnotationOwnerBytes == kAnnotationDocument);
static_assert(kAnnotationDocument + kAnnotationDocumentBytes == kAnnotationSide);
static_assert(kAnnotationSide + 2 == kAnnotationDate);
static_assert(kAnnotationDate + kAnnotationDateBytes == kAnnotationTime);
static_assert(kAnnotationTime + kAnnotationTimeBytes == kAnnotationBlockBytes);

// PageSetupEscape: u16 paper id, then u16 margins left, right, top, bottom
// in tenths of a millimetre (256 and 46 each when nothing else applies). The
// same ten bytes follow the job DEVMODE of CREATEDCPRE as its tail.
inline constexpr std::size_t kPageSetupBytes = 10;
inline constexpr std::uint16_t kPageSetupDefaultPaper = 256;
inline constexpr std::uint16_t kPageSetupDefaultMargin = 46;

// The job-mode state: u32 vendor escapes enabled, u32 page mode on, u16
// page mode; bytes 10 and 11 are not written and travel back unchanged.
inline constexpr std::size_t kJobModeBytes = 12;

// PjlHeaderTable: u32 count, u32 entry size b, u32 offset of the first entry
// (16), u32 offset of the placeholder table (16 + b * count); then count
// entries of b bytes {u32 header length, header bytes}; then count u32
// placeholder offsets. Sent with (b + 4) * count + 16 bytes.
inline constexpr std::size_t kPjlHeaderTableHead = 16;
inline constexpr std::size_t kPjlTableCount = 0;
inline constexpr std::size_t kPjlTableEntrySize = 4;
inline constexpr std::size_t kPjlTableFirstEntry = 8;
inline constexpr std::size_t kPjlTablePlaceholders = 12;
inline constexpr std::size_t kPjlEntryLengthBytes = 4;

// The bytes a table of `count` entries of `entry_size` bytes is sent with; 0
// when that does not fit an escape's size.
constexpr std::uint64_t PjlTableSendBytes(std::uint64_t count, std::uint64_t entry_size) noexcept {
  const std::uint64_t n = (entry_size + 4) * count + kPjlHeaderTableHead;
  return n > 0x7FFFFFFF ? 0 : n;
}

// The document name escape as the user interface sends it: 261 characters.
inline constexpr std::size_t kDocumentNameEscapeBytes = 522;

inline constexpr std::size_t kPrivateBlockBytes = 2112;
inline constexpr std::size_t kPrivateWordsBytes = 8;

}  // namespace vorl::escape
