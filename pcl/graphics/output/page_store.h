// The page store: the PCL XL bytes of sheet sides whose output must wait
// (pages replayed for copies, reverse order, booklets and posters, and pages
// held until their colour is known) go into one temporary file per job. While
// a page is recorded the output channel writes into the store instead of the
// spooler, and the sequencer adds entries where the replay has to act: the
// page start, the page end, the side end and each page transform. A stored
// page is read back in chunks of 1024 bytes, taken from a window of the file
// that one read fills with up to 64 KB of the page.
//
// The store file, little-endian: the stored pages one after the other; in a
// page, raw stream bytes and entries alternate. An entry is
//
//   u16 kind, u16 payload length, u32 distance to the page's next entry
//   header (0 for the last), payload
//
// and the raw bytes after its payload up to the next header (or the page's
// end) are the stream bytes recorded after it. The distance is written as 0
// and patched when the next entry of the page is appended.
//
// Operations answer 0 (or a count) for success and -1 for failure.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "output/temp_file.h"
#include "pagecolor/page_color.h"
#include "util/page_record.h"

namespace vorlgfx {

struct OutputChannel;

// Entry kinds and their payload lengths.
inline constexpr std::uint16_t kEntryPageStart = 0;
inline constexpr std::uint16_t kEntryPageEnd = 1;
inline constexpr std::uint16_t kEntrySideEnd = 2;
inline constexpr std::uint16_t kEntryTransform = 3;
inline constexpr std::uint16_t kPageStartPayloadBytes = 52;
inline constexpr std::uint16_t kTransformPayloadBytes = 24;
inline constexpr std::uint32_t kEntryHeaderBytes = 8;
// The size of the pieces a replay moves.
inline constexpr std::uint32_t kReplayChunkBytes = 1024;
// The most of a page one read of the file brings, and so the longest run a
// replay hands on: a run this long the spooler writes without copying it.
inline constexpr std::uint32_t kReadWindowBytes = 256 * 1024;

// A growable array of fixed-size elements (zeroed GlobalAlloc memory): the
// first capacity is the growth step; growing adds one step and keeps the
// contents.
struct RecordArray {
  std::uint16_t capacity;
  std::uint16_t element_size;
  std::uint16_t step;
  std::uint8_t* elements;
};

// -1 when either is 0 or no memory is left.
[[nodiscard]] int AllocRecordArray(RecordArray* array, std::uint16_t element_size, std::uint16_t step);
// -1 when the capacity would pass 65535 or no memory is left (the array stays).
[[nodiscard]] int GrowRecordArray(RecordArray* array);
// Whole elements by index (below the capacity).
[[nodiscard]] int PutRecord(RecordArray* array, std::uint32_t index, const void* element);
int GetRecord(const RecordArray* array, std::uint32_t index, void* element);
[[nodiscard]] int ClearRecord(RecordArray* array, std::uint32_t index);
int FreeRecordArray(RecordArray* array);

// The reading and writing state of the entries of one stored page.
inline constexpr std::int16_t kSegmentIdle = 0;
inline constexpr std::int16_t kSegmentReading = 1;
inline constexpr std::int16_t kSegmentWriting = 2;

struct SegmentIndex {
  std::int16_t state;
  std::int32_t first;        // offset of the first entry, -1 none
  std::int32_t last;         // offset of the last entry, -1 none
  std::int32_t segment_end;  // reading: where the raw bytes of the current segment end
  std::int32_t end;          // writing: end of the written data; reading: end of the page
  std::uint32_t position;    // reading position
};

// The bytes of the page being read that the last read of the file brought:
// a file offset and a length (0: empty). Emptied when a page's reading
// begins, as the file may have been written since.
inline constexpr std::uint32_t kFileStandsUnknown = 0xFFFFFFFF;
struct ReadWindow {
  std::uint32_t start;
  std::uint32_t length;
  // Where the window's own seek or read left the file: the next read there
  // needs no seek. kFileStandsUnknown after a read that failed.
  std::uint32_t file_at;
  std::uint8_t bytes[kReadWindowBytes];
};

// Where a stored page lies in the file.
struct OffsetEntry {
  std::int32_t start;
  std::int32_t end;
  std::int32_t first_entry;  // -1 when the page has no entry
};

// What the store keeps about a stored page in memory: the logical page at
// its start, and the colour of its side at its end.
struct StoredPageEntry {
  LogicalPageRecord logical;
  PageColorTable color_table;
  std::int32_t color_state;
};

// The payload of a page-start entry: the values of the side's BeginPage and
// what the replay puts back into the job.
struct PageStartPayload {
  std::uint8_t color_code;
  std::uint8_t media_source;  // 0: none
  std::uint8_t media_size;    // 'Q': the custom size
  float custom_width_mm;
  float custom_height_mm;
  PageRecord output;
  std::int16_t tray_value;
  std::int32_t color_source;
};

// The store of a job; the output channel holds it.
struct PageStore {
  TempFile file;
  RecordArray pages;    // StoredPageEntry
  RecordArray offsets;  // OffsetEntry
  std::uint16_t first_index;
  std::uint16_t pages_ended;
  SegmentIndex segments;
  std::uint16_t resumed_mode;  // the channel's mode to go back to after a page
  ReadWindow window;
};

[[nodiscard]] int InitSegmentIndex(SegmentIndex* index);
// idle -> writing: first and last -1, end = the file's size.
[[nodiscard]] int BeginSegmentWrite(SegmentIndex* index, TempFile* file);
// Appends an entry at the end of the file and patches the previous entry's
// distance.
[[nodiscard]] int AppendEntry(SegmentIndex* index, TempFile* file, std::uint16_t kind,
                              std::span<const std::uint8_t> payload);
// writing -> idle: the first entry's offset.
[[nodiscard]] std::int32_t EndSegmentWrite(SegmentIndex* index);
// idle -> reading the page of `page`, through `window` (emptied). The
// reads below take the page's bytes from the window, and read the file only
// for bytes it does not hold: a failed read of the file fails them.
[[nodiscard]] int BeginSegmentRead(SegmentIndex* index, ReadWindow* window, TempFile* file, const OffsetEntry& page);
// Up to n raw bytes of the current segment: the count read.
[[nodiscard]] std::int64_t ReadRawBytes(SegmentIndex* index, ReadWindow* window, TempFile* file, std::uint8_t* buffer,
                                        std::uint32_t n);
// The raw bytes of the current segment that the window holds from the
// reading position on, read into it first when it holds none: `bytes`
// points into the window until the next read. The count; 0 at the
// segment's end.
[[nodiscard]] std::int64_t ReadRawRun(SegmentIndex* index, ReadWindow* window, TempFile* file,
                                      const std::uint8_t** bytes);
// The next entry header, when the raw bytes before it were read: 1 with the
// kind and payload length, 0 at the page's end (reading is over and the
// index idle), -1 for a header that does not fit the page.
[[nodiscard]] int ReadEntryHeader(SegmentIndex* index, ReadWindow* window, TempFile* file, std::uint16_t* kind,
                                  std::uint16_t* length);
std::int64_t ReadEntryPayload(SegmentIndex* index, ReadWindow* window, TempFile* file, std::uint8_t* buffer,
                              std::uint32_t n);
[[nodiscard]] int EndSegmentRead(SegmentIndex* index);

// The payload bytes of a page-start entry and back (-1 for a wrong length).
[[nodiscard]] std::array<std::uint8_t, kPageStartPayloadBytes> EncodePageStart(const PageStartPayload& p);
int DecodePageStart(std::span<const std::uint8_t> bytes, PageStartPayload* out);

// The store on the job's channel. BeginStoredPages starts recording at
// stored-page index `first` (both arrays growing by `step`) with a new
// temporary file; EndStoredPages frees it all and deletes the file.
[[nodiscard]] int BeginStoredPages(OutputChannel* channel, std::uint16_t first, std::uint16_t step);
int EndStoredPages(OutputChannel* channel);
// 1 while the channel has a store.
[[nodiscard]] int HasStoredPages(const OutputChannel* channel);
// Opens stored page `index` (the first index plus the pages ended): the
// channel writes into the store until EndJobStoredPage.
[[nodiscard]] int StartJobStoredPage(OutputChannel* channel, std::uint16_t index);
// Flushes the channel's buffer, so that the entry follows every byte
// written before it, and appends the entry.
[[nodiscard]] int AppendStoreEntry(OutputChannel* channel, std::uint16_t kind, std::span<const std::uint8_t> payload);
// Ends the open stored page with the colour of its side; the channel goes
// back to the mode it had.
[[nodiscard]] int EndJobStoredPage(OutputChannel* channel, const PageColorTable& table, std::int32_t color_state);
int PutStoredPageEntry(OutputChannel* channel, std::uint16_t index, const StoredPageEntry& entry);
[[nodiscard]] int GetStoredPageEntry(const OutputChannel* channel, std::uint16_t index, StoredPageEntry* entry);
// Reading stored page `index` back.
[[nodiscard]] int BeginPageReplay(OutputChannel* channel, std::uint16_t index);
std::int64_t ReadReplayBytes(OutputChannel* channel, std::uint8_t* buffer, std::uint32_t n);
// The page's raw bytes as the store's window holds them, without a copy:
// a replay hands the channel each run whole.
[[nodiscard]] std::int64_t ReadReplayRun(OutputChannel* channel, const std::uint8_t** bytes);
[[nodiscard]] int ReadReplayHeader(OutputChannel* channel, std::uint16_t* kind, std::uint16_t* length);
std::int64_t ReadReplayPayload(OutputChannel* channel, std::uint8_t* buffer, std::uint32_t n);
// Ends a reading that stopped before the page's end.
[[nodiscard]] int EndPageReplay(OutputChannel* channel);
// Writes bytes of a recorded page into the store's file.
[[nodiscard]] std::int64_t WriteStoreBytes(OutputChannel* channel, const std::uint8_t* bytes, std::size_t n);

}  // namespace vorlgfx
