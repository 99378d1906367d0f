// The private escapes between the PCL driver's user interface and vorlgfx:
// their codes and the byte layouts of their payloads (little-endian). The
// receiver checks every payload against these sizes; the sender builds them
// to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorldata/setting_ids.h"

namespace vorlgfx {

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

inline constexpr std::size_t kSettingsBlockEscapeBytes = vorl::kSettingsBlockSize;
inline constexpr std::size_t kPrinterRecordEscapeBytes = vorl::kPrinterDataRecordSize;
static_assert(kSettingsBlockEscapeBytes == 5368 && kPrinterRecordEscapeBytes == 4472);

// PageFrame: three i32 due flags, then areas A and B as four f32 each
// (left, top, right, bottom) in device pixels.
inline constexpr std::size_t kPageFrameBytes = 44;
inline constexpr std::size_t kPageFrameSheetDue = 0;
inline constexpr std::size_t kPageFramePageDue = 4;
inline constexpr std::size_t kPageFrameAnnotationDue = 8;
inline constexpr std::size_t kPageFrameAreaA = 12;
inline constexpr std::size_t kPageFrameAreaB = 28;
static_assert(kPageFrameAreaB + 4 * 4 == kPageFrameBytes);

// AnnotationBlock.
inline constexpr std::size_t kAnnotationBlockBytes = 768;
inline constexpr std::size_t kAnnotationSwitch = 0;      // i32
inline constexpr std::size_t kAnnotationPlaceTable = 4;  // six i16, -1 for an item that is off
inline constexpr std::size_t kAnnotationUser = 16;       // 64 UTF-16 characters
inline constexpr std::size_t kAnnotationUserBytes = 128;
inline constexpr std::size_t kAnnotationOwner = 144;     // user\host, 32 characters
inline constexpr std::size_t kAnnotationOwnerBytes = 64;
inline constexpr std::size_t kAnnotationDocument = 208;  // 261 characters
inline constexpr std::size_t kAnnotationDocumentBytes = 522;
inline constexpr std::size_t kAnnotationSide = 730;      // u16 sheet side number
inline constexpr std::size_t kAnnotationDate = 732;      // 11 characters
inline constexpr std::size_t kAnnotationDateBytes = 22;
inline constexpr std::size_t kAnnotationTime = 754;      // 7 characters, of which 12 bytes are kept
inline constexpr std::size_t kAnnotationTimeBytes = 14;
inline constexpr std::size_t kAnnotationTimeKeptBytes = 12;
static_assert(kAnnotationUser + kAnnotationUserBytes == kAnnotationOwner);
static_assert(kAnnotationOwner + kAnnotationOwnerBytes == kAnnotationDocument);
static_assert(kAnnotationDocument + kAnnotationDocumentBytes == kAnnotationSide);
static_assert(kAnnotationTime + kAnnotationTimeBytes <= kAnnotationBlockBytes);

// PageSetupEscape: u16 paper id, then u16 margins left, right, top, bottom.
inline constexpr std::size_t kPageSetupBytes = 10;

// The job-mode state: u32 vendor escapes enabled, u32 page mode on, u16
// page mode; bytes 10 and 11 are not written.
inline constexpr std::size_t kJobModeBytes = 12;

// PjlHeaderTable: u32 count, u32 entry size b, u32 offset of the first entry
// (16), u32 offset of the placeholder table (16 + b * count); then count
// entries of b bytes {u32 header length, header bytes}; then count u32
// placeholder offsets.
inline constexpr std::size_t kPjlHeaderTableHead = 16;

// The document name escape as the user interface sends it: 261 characters.
inline constexpr std::size_t kDocumentNameEscapeBytes = 522;

inline constexpr std::size_t kPrivateBlockBytes = 2112;
inline constexpr std::size_t kPrivateWordsBytes = 8;

}  // namespace vorlgfx
