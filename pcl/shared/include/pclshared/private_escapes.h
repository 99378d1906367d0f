// The private printer escapes between vorlui and vorlgfx: the codes and the
// byte layouts of what they carry. vorlui sends them with ExtEscape on the
// application's printer DC while a job runs; vorlgfx answers them in
// DrvEscape. In the real system the two sides live in different processes,
// so every payload is an explicit little-endian byte format: the receiver
// reads it through a bounds-checked reader, never as a struct.
//
// An escape succeeds when it answers a positive value. The sender owns both
// buffers; the receiver copies what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorl {

enum class PrivateEscapeCode : std::uint32_t {
  OverlayQuery = 0x5001,            // in u32 (0 ENDPAGE, 1 ENDDOC); out the 44-byte PageFrame
  ReadSettings = 0x5002,            // out the 5368-byte SettingsBlock
  WatermarkBracket = 0x5003,        // in u32 (1 begin, 0 end); out u32
  OverlayOffset = 0x5004,           // in {i32 dx, i32 dy}
  WriteSettings = 0x5005,           // in the 5368-byte SettingsBlock
  ReadAnnotation = 0x5006,          // out the 768-byte AnnotationBlock
  WriteAnnotation = 0x5007,         // in the 768-byte AnnotationBlock
  AnnotationBracket = 0x5008,       // in u32 (1 begin, 0 end); out u32
  DirectFaxFlag = 0x5009,           // out u32
  SidesDone = 0x500A,               // out u32
  WritePrivateRecord = 0x500B,      // in the 4472-byte PrinterDataRecord
  PageSetup = 0x5010,               // in the 10-byte page set-up
  JobMark = 0x5020,                 // in u32 1
  TransferBracket = 0x5021,         // in u16 (0 before, 1 after the hand-over)
  DocumentName = 0x5023,            // in the 522-byte document name
  FaxSendList = 0x5024,             // in a fax destination list
  PjlHeaderTable = 0x5025,          // in the PJL header table
  ReadJobIdentification = 0x5028,   // out the 12-byte job identification
  WriteJobIdentification = 0x5029,  // in the 12-byte job identification
  SharedPrinterQuery = 0x502A,      // out u32
  WarningShown = 0x502B,            // in u32
  ApplicationBlock2112 = 0x502C,    // in 2112 bytes, kept and not used
  ApplicationDataWrite = 0x502D,    // in any bytes: the application data block
  ApplicationDataRead = 0x502E,     // in u16 selector; out its size or the block
  ApplicationBytes = 0x502F,        // in any bytes, kept and not used
  ApplicationBlock8 = 0x5030,       // in 8 bytes, kept and not used
  PaperRegion = 0x5100,             // in u16 region (1 letter-size countries, 2 other)
};

constexpr int to_int(PrivateEscapeCode code) noexcept { return static_cast<int>(code); }

// Sizes of the fixed payloads.
inline constexpr std::size_t kEscapeSettingsBlockBytes = 5368;
inline constexpr std::size_t kEscapePrivateRecordBytes = 4472;
inline constexpr std::size_t kEscapeFlagBytes = 4;     // the u32 of 0x5001, 0x5003, 0x5008, 0x5009, 0x502A, 0x502B
inline constexpr std::size_t kEscapeBracketBytes = 2;  // the u16 of 0x5021
inline constexpr std::size_t kEscapeRegionBytes = 2;   // the u16 of 0x5100
inline constexpr std::size_t kEscapeOffsetBytes = 8;   // {i32 dx, i32 dy} of 0x5004

// Values of the u32 and u16 inputs.
inline constexpr std::uint32_t kOverlayAtEndPage = 0;
inline constexpr std::uint32_t kOverlayAtEndDoc = 1;
inline constexpr std::uint32_t kBracketBegin = 1;
inline constexpr std::uint32_t kBracketEnd = 0;
inline constexpr std::uint16_t kTransferBegin = 0;
inline constexpr std::uint16_t kTransferEnd = 1;

// ---------------------------------------------------------------- PageFrame (0x5001 out)
// Three i32 due flags, then two areas of four f32 (left, top, right,
// bottom) in device pixels: area A is the logical page's printable area,
// area B the output paper's.
inline constexpr std::size_t kPageFrameSheetDue = 0;
inline constexpr std::size_t kPageFramePageDue = 4;
inline constexpr std::size_t kPageFrameAnnotationDue = 8;
inline constexpr std::size_t kPageFrameAreaA = 12;
inline constexpr std::size_t kPageFrameAreaB = 28;
inline constexpr std::size_t kPageFrameBytes = 44;
static_assert(kPageFrameAreaA + 4 * 4 == kPageFrameAreaB && kPageFrameAreaB + 4 * 4 == kPageFrameBytes);

// ---------------------------------------------------------------- AnnotationBlock (0x5007 in, 0x5006 out)
// vorlui fills the present flag and the texts; vorlgfx answers the item
// positions and the page number. Texts are UTF-16 with a terminator inside
// their field; a text whose first unit is 0 is empty.
inline constexpr std::size_t kAnnotationBlockItems = 6;  // user, owner, document, page number, date, time
inline constexpr std::uint16_t kAnnotationItemOff = 0xFFFF;

inline constexpr std::size_t kAnnotationPresent = 0;    // i32
inline constexpr std::size_t kAnnotationPositions = 4;  // six u16
inline constexpr std::size_t kAnnotationUser = 16;      // 64 units
inline constexpr std::size_t kAnnotationUserChars = 64;
inline constexpr std::size_t kAnnotationOwner = 144;  // 32 units: user name, '\', computer name
inline constexpr std::size_t kAnnotationOwnerChars = 32;
inline constexpr std::size_t kAnnotationDocument = 208;  // 261 units
inline constexpr std::size_t kAnnotationDocumentChars = 261;
inline constexpr std::size_t kAnnotationPage = 730;  // u16
inline constexpr std::size_t kAnnotationDate = 732;  // 11 units
inline constexpr std::size_t kAnnotationDateChars = 11;
inline constexpr std::size_t kAnnotationTime = 754;  // 7 units
inline constexpr std::size_t kAnnotationTimeChars = 7;
inline constexpr std::size_t kAnnotationBlockBytes = 768;
static_assert(kAnnotationPositions + 2 * kAnnotationBlockItems <= kAnnotationUser);
static_assert(kAnnotationUser + 2 * kAnnotationUserChars == kAnnotationOwner);
static_assert(kAnnotationOwner + 2 * kAnnotationOwnerChars == kAnnotationDocument);
static_assert(kAnnotationDocument + 2 * kAnnotationDocumentChars == kAnnotationPage);
static_assert(kAnnotationPage + 2 == kAnnotationDate);
static_assert(kAnnotationDate + 2 * kAnnotationDateChars == kAnnotationTime);
static_assert(kAnnotationTime + 2 * kAnnotationTimeChars == kAnnotationBlockBytes);

// ---------------------------------------------------------------- page set-up (0x5010 in)
// u16 model paper id, then four u16 margins in tenths of a millimetre (left,
// right, top, bottom). The same ten bytes follow the job DEVMODE of
// CREATEDCPRE as its tail, with dmDriverExtra raised by ten.
inline constexpr std::size_t kPageSetupBytes = 10;
inline constexpr std::uint16_t kPageSetupDefaultPaper = 256;
inline constexpr std::uint16_t kPageSetupDefaultMargin = 46;

// ---------------------------------------------------------------- job identification (0x5028 out, 0x5029 in)
// {u32 vendor escapes enabled, u32 page mode on, u16 page mode}; bytes 10
// and 11 are not written by the receiver and travel back unchanged.
inline constexpr std::size_t kJobIdentificationBytes = 12;

// ---------------------------------------------------------------- document name (0x5023 in)
inline constexpr std::size_t kDocumentNameChars = 261;  // 260 characters and the terminator
inline constexpr std::size_t kDocumentNameBytes = 2 * kDocumentNameChars;
static_assert(kDocumentNameBytes == 522);

// ---------------------------------------------------------------- PJL header table (0x5025 in)
// A 16-byte head {u32 count, u32 entry size E, u32 offset of the first entry
// (16), u32 offset of the placeholder table (16 + E x count)}, then count
// entries E bytes apart, each {u32 length L, L bytes of PJL job header}, then
// count u32 placeholder offsets. Sent with (E + 4) x count + 16 bytes.
inline constexpr std::size_t kPjlTableHeadBytes = 16;
inline constexpr std::size_t kPjlTableCount = 0;
inline constexpr std::size_t kPjlTableEntrySize = 4;
inline constexpr std::size_t kPjlTableFirstEntry = 8;
inline constexpr std::size_t kPjlTablePlaceholders = 12;
inline constexpr std::size_t kPjlTableEntryLengthBytes = 4;

// The bytes sent for `count` entries of `entry_size` bytes; 0 when that does
// not fit 32 bits.
constexpr std::uint64_t PjlTableSendBytes(std::uint64_t count, std::uint64_t entry_size) noexcept {
  const std::uint64_t n = (entry_size + 4) * count + kPjlTableHeadBytes;
  return n > 0x7FFFFFFF ? 0 : n;
}

}  // namespace vorl
