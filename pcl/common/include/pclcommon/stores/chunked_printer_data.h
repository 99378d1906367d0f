// Blobs in the printer's printer data. The spooler limits the size of one
// value, so every blob of the driver is kept as a REG_DWORD size value (the
// blob's name followed by "Size") and binary chunks of 768 bytes named after
// the blob with the suffixes 1 to k (k at most 99, so a blob holds at most
// 76032 bytes). Blobs are addressed by their names ("N_Dev", "TMBInfo",
// "FaxSendList") or by a kind number for the five record blobs.
//
// Buffers handed out come from GlobalAlloc; the caller frees them with
// GlobalFree.
#pragma once

#include <array>
#include <cstdint>

#include "vplat/windows.h"

inline constexpr DWORD kPrinterDataChunkBytes = 768;
inline constexpr DWORD kPrinterDataMaxChunks = 99;
inline constexpr DWORD kPrinterDataMaxBlobBytes = kPrinterDataChunkBytes * kPrinterDataMaxChunks;
static_assert(kPrinterDataMaxBlobBytes == 76032);

// The record blobs addressed by kind.
enum class PrinterDataBlob : std::int32_t {
  kFontSubTable = 0,
  kSysTTFontList = 1,
  kPrinterData = 2,
  kUserSettingInfo = 3,
  kPaperMarginArray = 4,
};

// The value names of one blob kind.
struct PrinterDataBlobNames {
  PrinterDataBlob kind;
  const WCHAR* size_value;
  const WCHAR* chunk_prefix;
};

inline constexpr std::array<PrinterDataBlobNames, 5> kPrinterDataBlobNames = {{
    {PrinterDataBlob::kFontSubTable, u"FontSubTableSize", u"FontSubTable"},
    {PrinterDataBlob::kSysTTFontList, u"SysTTFontListSize", u"SysTTFontList"},
    {PrinterDataBlob::kPrinterData, u"PrinterDataSize", u"PrinterData"},
    {PrinterDataBlob::kUserSettingInfo, u"UserSettingInfoSize", u"UserSettingInfo"},
    {PrinterDataBlob::kPaperMarginArray, u"PaperMarginArraySize", u"PaperMarginArray"},
}};
static_assert(kPrinterDataBlobNames.size() == 5);

// The names of kind `kind`; null for a number that is no kind.
[[nodiscard]] const PrinterDataBlobNames* FindPrinterDataBlob(std::int32_t kind);

// Writes `size` bytes as the size value and its chunks: 1 on success; 0 when
// more than 99 chunks would be needed, for a null printer or names, for data
// missing with a size above 0, or when a write fails (what was written stays).
// A size of 0 writes only the size value.
[[nodiscard]] int WriteChunkedPrinterValue(HANDLE printer, const void* data, DWORD size, const WCHAR* chunk_prefix,
                                           const WCHAR* size_value);

// Reads a blob into a new buffer (*out, with its size in *size): 1 on
// success; 0 when the size value (a REG_DWORD of 4 bytes) or any chunk is
// missing, a chunk is not exactly the bytes its place needs, or 100 chunks or
// more would be needed. A blob of size 0 gives 1 with a null buffer. On
// failure *out is null and *size 0.
[[nodiscard]] int ReadChunkedPrinterValue(HANDLE printer, void** out, DWORD* size, const WCHAR* chunk_prefix,
                                          const WCHAR* size_value);

// WriteChunkedPrinterValue for a blob kind; 0 for a size of 0 or below, a
// null printer or a number that is no kind.
[[nodiscard]] int WriteChunkedPrinterData(HANDLE printer, const void* data, std::int32_t size, std::int32_t kind);

// Reads of the printer's data (its blobs, its identity) that fail for
// another cause than the value being absent are noted, per thread: a
// setting found missing after them may only have been unreadable, and is
// then no entry to ask the user for. NoteStoreReadFailure keeps the first
// error since the last TakeStoreReadFailure (ERROR_SUCCESS and
// ERROR_FILE_NOT_FOUND are no failure); TakeStoreReadFailure answers it,
// ERROR_SUCCESS for none, and forgets it.
void NoteStoreReadFailure(DWORD error);
[[nodiscard]] DWORD TakeStoreReadFailure();

// Reads a blob kind. With `use_caller_buffer` 0 a new buffer is made and
// handed out in *buffer. Otherwise the blob is read into the caller's
// *buffer, whose capacity the caller gives in *size: a stored blob larger
// than that is refused. *size receives the blob's size. 1 on success; 0 when
// the blob is missing, its size is 0, more than 99 chunks would be needed or
// a chunk is missing or of the wrong size (a new buffer is then freed and
// *buffer cleared; a caller's buffer may hold part of the chunks).
[[nodiscard]] int ReadChunkedPrinterData(HANDLE printer, std::int32_t* size, std::int32_t kind, void** buffer,
                                         std::int32_t use_caller_buffer);

// Deletes the chunks 1 to k of a blob kind and then its size value: 1 when
// there was no size value or every deletion succeeded; 0 when the stored size
// is 0 or a deletion fails (later chunks then stay).
[[nodiscard]] int DeleteChunkedPrinterData(HANDLE printer, std::int32_t kind);

// GetPrinterW's answer at `level` in a new buffer sized as it asks; null on
// failure.
[[nodiscard]] void* GetPrinterInfoAlloc(HANDLE printer, DWORD level);

// GetPrinterDriverW's answer at `level` for the current environment in a new
// buffer; null on failure.
[[nodiscard]] void* GetPrinterDriverInfoAlloc(HANDLE printer, DWORD level);
