// The page store: record arrays, the entry chain of a stored page, and the
// store the output channel holds.
#include "output/page_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "output/output_channel.h"
#include "util/copies.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

// Records pages one after another in a temporary file and reads them back. While a page is
// recorded, the channel's flushes land here as raw bytes through WriteStoreBytes, and
// AppendStoreEntry puts entries between them, chained by the distance from one to the next. Two
// record arrays, indexed by page number less first_index, hold each page's entry and its file
// offsets. One SegmentIndex serves both writing and reading, so a recording and a replay cannot
// overlap. A replay takes raw bytes up to an entry, then its header and payload, and repeats this
// until the header call answers 0.
bool Writing(const SegmentIndex& s) { return s.state == kSegmentWriting; }
bool Reading(const SegmentIndex& s) { return s.state == kSegmentReading; }

// The store of a channel while it records.
PageStore* StoreOf(const OutputChannel* c) { return c ? c->store : nullptr; }

// Index `index` of the store is one of its stored pages.
bool IsStoredIndex(const PageStore& s, std::uint16_t index) {
  // With first_index 3 and two pages ended, 3 and 4 are stored and 5 is not.
  return index >= s.first_index && index - s.first_index < s.pages_ended;
}

int Offsets(const PageStore& s, std::uint16_t index, OffsetEntry* out) {
  return GetRecord(&s.offsets, static_cast<std::uint32_t>(index - s.first_index), out);
}

// Makes the window hold the byte of the page being read at `at`: when it
// does not, as much of the page from there on as the window takes is read
// from the file, in one read, with a seek only when the file may stand
// elsewhere. False when that seek or read fails.
bool HoldInWindow(const SegmentIndex& s, ReadWindow& w, TempFile* file, std::uint32_t at) {
  if (at >= w.start && at - w.start < w.length) return true;
  // Emptied before the read, so that a failure leaves no window that seems to hold valid bytes.
  w.length = 0;
  // Stops at the page's end, so bytes of a following page never enter the window. The callers
  // ensure that `at` lies before that end.
  const std::uint32_t fill = std::min(kReadWindowBytes, static_cast<std::uint32_t>(s.end) - at);
  // A seek is saved only when the window's note and the file's own position agree, as when one
  // window follows directly on the last.
  const bool there = w.file_at == at && file->position == at;
  // Stays unknown if the seek or read fails, which forces a seek the next time.
  w.file_at = kFileStandsUnknown;
  if ((!there && SeekTempFile(file, at) != 0) || ReadTempFile(file, w.bytes, fill) != fill) return false;
  w.start = at;
  w.length = fill;
  w.file_at = at + fill;
  return true;
}

// The n bytes of the page being read at its reading position, from the
// window. False when they are not all in the page, or a read fails.
bool ReadPageBytes(const SegmentIndex& s, ReadWindow& w, TempFile* file, std::uint8_t* out, std::uint32_t n) {
  // Works on a copy; the callers advance the position only after success, so a failed read leaves
  // it where it was.
  std::uint32_t at = s.position;
  const auto end = static_cast<std::uint32_t>(s.end);
  // Compared with the bytes left rather than by adding n to the position, which could overflow.
  if (n > end - at) return false;
  while (n > 0) {
    if (!HoldInWindow(s, w, file, at)) return false;
    const std::uint32_t from = at - w.start;
    // A request may span windows: with a window of 50 bytes from 100, reading 30 at 140 copies 10,
    // refills at 150 and copies the rest.
    const std::uint32_t count = std::min(n, w.length - from);
    std::memcpy(out, w.bytes + from, count);
    out += count;
    at += count;
    n -= count;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- record arrays

int AllocRecordArray(RecordArray* a, std::uint16_t element_size, std::uint16_t step) {
  // The array must be zeroed or already allocated, since a non-null block in it is freed. That
  // happens only once the new block exists, so a failure keeps the old array.
  if (!a || element_size == 0 || step == 0) return -1;
  void* block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, std::size_t{element_size} * step);
  if (!block) return -1;
  if (a->elements) GlobalFree(a->elements);
  *a = RecordArray{step, element_size, step, static_cast<std::uint8_t*>(block)};
  return 0;
}

int GrowRecordArray(RecordArray* a) {
  // The capacity is a 16-bit count. With a step of 100, a capacity of 65435 can still grow to
  // 65535, but 65436 is refused.
  if (!a || !a->elements || a->capacity > std::numeric_limits<std::uint16_t>::max() - a->step) return -1;
  const std::uint16_t capacity = static_cast<std::uint16_t>(a->capacity + a->step);
  void* block = ResizeGlobalBlock(a->elements, std::size_t{a->capacity} * a->element_size,
                                  std::size_t{capacity} * a->element_size);
  if (!block) return -1;
  // The block may have moved, so pointers into the elements must not be kept across a call.
  a->elements = static_cast<std::uint8_t*>(block);
  a->capacity = capacity;
  return 0;
}

// Copies element_size bytes, so `element` must be of the type the array was allocated for. The
// limit is the capacity, not the number of slots in use.
int PutRecord(RecordArray* a, std::uint32_t index, const void* element) {
  if (!a || !a->elements || !element || index >= a->capacity) return -1;
  std::memcpy(a->elements + std::size_t{index} * a->element_size, element, a->element_size);
  return 0;
}

int GetRecord(const RecordArray* a, std::uint32_t index, void* element) {
  if (!a || !a->elements || !element || index >= a->capacity) return -1;
  std::memcpy(element, a->elements + std::size_t{index} * a->element_size, a->element_size);
  return 0;
}

int ClearRecord(RecordArray* a, std::uint32_t index) {
  if (!a || !a->elements || index >= a->capacity) return -1;
  std::memset(a->elements + std::size_t{index} * a->element_size, 0, a->element_size);
  return 0;
}

// Leaves an empty array, so freeing it again does no harm.
int FreeRecordArray(RecordArray* a) {
  if (!a) return -1;
  if (a->elements) GlobalFree(a->elements);
  *a = RecordArray{};
  return 0;
}

// ---------------------------------------------------------------- segment index

int InitSegmentIndex(SegmentIndex* s) {
  if (!s) return -1;
  *s = SegmentIndex{kSegmentIdle, -1, -1, 0, 0, 0};
  return 0;
}

int BeginSegmentWrite(SegmentIndex* s, TempFile* file) {
  if (!s || !file || s->state != kSegmentIdle) return -1;
  const std::int64_t size = GetTempFileSize(file);
  // Offsets are kept as signed 32-bit numbers, so a file beyond 2147483647 bytes cannot be
  // indexed.
  if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) return -1;
  s->state = kSegmentWriting;
  // Minus one means no entry yet, because 0 is a real file offset.
  s->first = s->last = -1;
  s->end = static_cast<std::int32_t>(size);
  return 0;
}

// Adds an entry at the end of the file: kind at byte 0, payload length at 2, distance to the next
// entry at 4, then the payload. The entry before it is patched to point here.
int AppendEntry(SegmentIndex* s, TempFile* file, std::uint16_t kind, std::span<const std::uint8_t> payload) {
  if (!s || !file || !Writing(*s) || payload.size() > std::numeric_limits<std::uint16_t>::max()) return -1;
  const std::int64_t end = GetTempFileSize(file);
  const std::int64_t next = end + kEntryHeaderBytes + payload.size();
  // Tested before anything is written, so an entry that would not fit leaves the file and the
  // chain untouched.
  if (end < 0 || next > std::numeric_limits<std::int32_t>::max()) return -1;
  if (s->last >= 0) {
    std::uint8_t distance[4];
    vbytes::ByteWriter(distance).u32(static_cast<std::uint32_t>(end - s->last));
    // Fills in the distance the previous header left at 0. With that entry at 500 and this one at
    // 700, 200 is written at 504.
    if (SeekTempFile(file, static_cast<std::uint32_t>(s->last) + 4) != 0 || WriteTempFile(file, distance, 4) != 4)
      return -1;
  } else {
    s->first = static_cast<std::int32_t>(end);
  }
  s->last = static_cast<std::int32_t>(end);
  std::uint8_t header[kEntryHeaderBytes];
  // Distance 0 marks the last entry of the chain until another one is appended.
  vbytes::ByteWriter(header).u16(kind).u16(static_cast<std::uint16_t>(payload.size())).u32(0);
  // The patch above left the file standing in the middle, so it has to go back to the end first.
  if (SeekTempFile(file, static_cast<std::uint32_t>(end)) != 0 || WriteTempFile(file, header, sizeof header) < 0 ||
      WriteTempFile(file, payload.data(), static_cast<std::uint32_t>(payload.size())) < 0)
    return -1;
  s->end = static_cast<std::int32_t>(next);
  // The writes above are tested only for negative results; comparing the size also catches a short
  // one.
  return GetTempFileSize(file) == next ? 0 : -1;
}

// Gives the offset of the first entry, or -1 for a page without entries. A call outside writing
// gives -1 too, so EndJobStoredPage checks the state beforehand.
std::int32_t EndSegmentWrite(SegmentIndex* s) {
  if (!s || !Writing(*s)) return -1;
  s->state = kSegmentIdle;
  return s->first;
}

int BeginSegmentRead(SegmentIndex* s, ReadWindow* w, TempFile* file, const OffsetEntry& page) {
  if (!s || !w || !file || s->state != kSegmentIdle) return -1;
  const std::int64_t size = GetTempFileSize(file);
  // The offsets must describe a range inside the file, with the first entry, if there is one,
  // within it. A failed size query (-1) is refused here as well, since it is below any accepted
  // end.
  if (page.start < 0 || page.end < page.start || page.end > size ||
      (page.first_entry >= 0 && (page.first_entry < page.start || page.first_entry > page.end)))
    return -1;
  // The window may still hold bytes from an earlier replay, so it starts empty.
  w->start = w->length = 0;
  w->file_at = kFileStandsUnknown;
  if (SeekTempFile(file, static_cast<std::uint32_t>(page.start)) != 0) return -1;
  w->file_at = static_cast<std::uint32_t>(page.start);
  s->state = kSegmentReading;
  s->position = static_cast<std::uint32_t>(page.start);
  s->end = page.end;
  s->first = page.first_entry;
  // Raw bytes run up to the first entry, or to the page's end without one. For a page from 1000 to
  // 1600 with its first entry at 1200, the first 200 bytes are raw.
  s->segment_end = page.first_entry >= 0 ? page.first_entry : page.end;
  return 0;
}

std::int64_t ReadRawBytes(SegmentIndex* s, ReadWindow* w, TempFile* file, std::uint8_t* buffer, std::uint32_t n) {
  if (!s || !w || !file || !Reading(*s)) return -1;
  const std::uint32_t left = static_cast<std::uint32_t>(s->segment_end) - s->position;
  const std::uint32_t count = std::min(n, left);
  // For a non-zero n, 0 means the segment is used up and the next call should be ReadEntryHeader.
  if (count == 0) return 0;
  if (!ReadPageBytes(*s, *w, file, buffer, count)) return -1;
  s->position += count;
  return count;
}

// Hands out a pointer into the window instead of copying. It holds only until a later read refills
// the window, and a run may be shorter than the segment, so callers repeat until 0.
std::int64_t ReadRawRun(SegmentIndex* s, ReadWindow* w, TempFile* file, const std::uint8_t** bytes) {
  if (!s || !w || !file || !bytes || !Reading(*s)) return -1;
  const std::uint32_t left = static_cast<std::uint32_t>(s->segment_end) - s->position;
  if (left == 0) return 0;
  if (!HoldInWindow(*s, *w, file, s->position)) return -1;
  const std::uint32_t from = s->position - w->start;
  const std::uint32_t count = std::min(left, w->length - from);
  *bytes = w->bytes + from;
  s->position += count;
  return count;
}

int ReadEntryHeader(SegmentIndex* s, ReadWindow* w, TempFile* file, std::uint16_t* kind, std::uint16_t* length) {
  if (!s || !w || !file || !kind || !length || !Reading(*s)) return -1;
  // The page is finished. The state goes idle here already, so another replay may begin even
  // without EndSegmentRead.
  if (s->position == static_cast<std::uint32_t>(s->end)) {
    s->state = kSegmentIdle;
    return 0;
  }
  // A header is read only where a segment ends; payload or raw bytes not yet taken make the call
  // fail instead of being skipped.
  if (s->position != static_cast<std::uint32_t>(s->segment_end)) return -1;
  const std::uint32_t at = s->position;
  std::uint8_t bytes[kEntryHeaderBytes];
  if (static_cast<std::uint32_t>(s->end) - at < kEntryHeaderBytes || !ReadPageBytes(*s, *w, file, bytes, sizeof bytes))
    return -1;
  vbytes::ByteReader r(bytes, sizeof bytes);
  std::uint32_t distance = 0;
  if (!r.u16(*kind) || !r.u16(*length) || !r.u32(distance)) return -1;
  // The chain stays inside the page, and a payload inside its segment.
  const std::uint32_t room = static_cast<std::uint32_t>(s->end) - at;
  // A distance below the header and payload size would put the next entry inside this one. The
  // lower limit also makes each step go forward, so a damaged chain cannot loop.
  if ((distance != 0 && (distance > room || distance < kEntryHeaderBytes + *length)) ||
      kEntryHeaderBytes + std::uint32_t{*length} > room)
    return -1;
  s->position = at + kEntryHeaderBytes;
  // The segment now covers the payload and the raw bytes behind it. For an entry at 1200 with
  // distance 150 it ends at 1350; with distance 0 it ends with the page.
  s->segment_end = distance ? static_cast<std::int32_t>(at + distance) : s->end;
  return 1;
}

std::int64_t ReadEntryPayload(SegmentIndex* s, ReadWindow* w, TempFile* file, std::uint8_t* buffer, std::uint32_t n) {
  // The limit is the segment, not the payload length, so the caller passes the length from the
  // header. Bytes beyond it are raw bytes for ReadRawBytes or ReadRawRun.
  if (!s || !w || !file || !Reading(*s) || n > static_cast<std::uint32_t>(s->segment_end) - s->position) return -1;
  if (!ReadPageBytes(*s, *w, file, buffer, n)) return -1;
  s->position += n;
  return n;
}

int EndSegmentRead(SegmentIndex* s) {
  // Idle is accepted because the last ReadEntryHeader may have ended the read already. A segment
  // being written is refused, so this call cannot stop a recording.
  if (!s || (!Reading(*s) && s->state != kSegmentIdle)) return -1;
  s->state = kSegmentIdle;
  return 0;
}

// ---------------------------------------------------------------- page-start payload

std::array<std::uint8_t, kPageStartPayloadBytes> EncodePageStart(const PageStartPayload& p) {
  // The fields take 52 bytes in a fixed order, unused ones written as 0. DecodePageStart reads the
  // same order, so both must change together.
  std::array<std::uint8_t, kPageStartPayloadBytes> out{};
  vbytes::ByteWriter w(out);
  const PageRecord& r = p.output;
  w.u8(p.color_code).u8(p.media_source).u8(p.media_size).u8(0);
  w.f32(p.custom_width_mm).f32(p.custom_height_mm);
  w.i16(r.paper).i16(r.width).i16(r.height).i16(r.printable_width).i16(r.printable_height);
  w.i16(r.offset_x).i16(r.offset_y).i16(0).i16(0);
  w.i16(r.left).i16(r.right).i16(r.top).i16(r.bottom).u16(0).i32(r.flag);
  w.i16(p.tray_value).u16(0).i32(p.color_source);
  return out;
}

int DecodePageStart(std::span<const std::uint8_t> bytes, PageStartPayload* out) {
  if (!out || bytes.size() != kPageStartPayloadBytes) return -1;
  vbytes::ByteReader r(bytes);
  PageStartPayload p{};
  PageRecord& o = p.output;
  std::uint8_t reserved8 = 0;
  std::uint16_t reserved16 = 0;
  // Reading stops at the first field that fails, and at_end makes sure that no byte is left over.
  const bool ok = r.u8(p.color_code) && r.u8(p.media_source) && r.u8(p.media_size) && r.u8(reserved8) &&
                  r.f32(p.custom_width_mm) && r.f32(p.custom_height_mm) && r.i16(o.paper) && r.i16(o.width) &&
                  r.i16(o.height) && r.i16(o.printable_width) && r.i16(o.printable_height) && r.i16(o.offset_x) &&
                  r.i16(o.offset_y) && r.i16(o.reserved[0]) && r.i16(o.reserved[1]) && r.i16(o.left) &&
                  r.i16(o.right) && r.i16(o.top) && r.i16(o.bottom) && r.u16(o.pad) && r.i32(o.flag) &&
                  r.i16(p.tray_value) && r.u16(reserved16) && r.i32(p.color_source) && r.at_end();
  if (!ok) return -1;
  // The unused fields are read only to step over them; zeroing them keeps whatever the file held
  // there from the caller.
  o.reserved[0] = o.reserved[1] = 0;
  o.pad = 0;
  *out = p;
  return 0;
}

// ---------------------------------------------------------------- the channel's store

int BeginStoredPages(OutputChannel* c, std::uint16_t first, std::uint16_t step) {
  if (!c || c->store || step == 0) return -1;
  void* block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(PageStore));
  if (!block) return -1;
  auto* s = new (block) PageStore{};
  // Attached before the parts are set up, so that EndStoredPages can find the store and undo a
  // setup that fails half-way.
  c->store = s;
  s->first_index = first;
  if (InitTempFile(&s->file, 0, c->resources) != 0 || InitSegmentIndex(&s->segments) != 0 ||
      AllocRecordArray(&s->pages, sizeof(StoredPageEntry), step) != 0 ||
      AllocRecordArray(&s->offsets, sizeof(OffsetEntry), step) != 0 || CreateTempFile(&s->file) != 0) {
    EndStoredPages(c);
    return -1;
  }
  return 0;
}

int EndStoredPages(OutputChannel* c) {
  PageStore* s = StoreOf(c);
  if (!s) return -1;
  // A page still open goes with the store: the channel writes where it did
  // before the page began.
  if (c->mode == ChannelMode::PageStore) {
    // The buffered bytes belong to the abandoned page and must not reach the sink the channel
    // returns to.
    c->fill = 0;
    c->mode = static_cast<ChannelMode>(s->resumed_mode);
  }
  FreeRecordArray(&s->pages);
  FreeRecordArray(&s->offsets);
  // The answer is kept for the caller, but the store is released whether or not the file could be
  // deleted.
  const int deleted = DeleteTempFile(&s->file);
  c->store = nullptr;
  GlobalFree(s);
  return deleted;
}

int HasStoredPages(const OutputChannel* c) { return StoreOf(c) ? 1 : 0; }

// Pages are recorded strictly in order: with first_index 1 and two pages ended, only 3 is
// accepted. The channel must be open and not already recording.
int StartJobStoredPage(OutputChannel* c, std::uint16_t index) {
  PageStore* s = StoreOf(c);
  if (!s || c->mode == ChannelMode::PageStore || c->mode == ChannelMode::Closed ||
      index != s->first_index + s->pages_ended || IsTempFileWritable(&s->file) != 1)
    return -1;
  const std::uint32_t slot = static_cast<std::uint32_t>(index - s->first_index);
  while (slot >= static_cast<std::uint32_t>(s->pages.capacity))
    if (GrowRecordArray(&s->pages) != 0) return -1;
  while (slot >= static_cast<std::uint32_t>(s->offsets.capacity))
    if (GrowRecordArray(&s->offsets) != 0) return -1;
  const std::int64_t size = SeekTempFileEnd(&s->file);
  if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) return -1;
  // Start and end are both the current file size and there is no entry yet; EndJobStoredPage fills
  // in the real end and first entry.
  const OffsetEntry where{static_cast<std::int32_t>(size), static_cast<std::int32_t>(size), -1};
  if (ClearRecord(&s->pages, slot) != 0 || PutRecord(&s->offsets, slot, &where) != 0 ||
      BeginSegmentWrite(&s->segments, &s->file) != 0)
    return -1;
  const ChannelMode before = c->mode;
  // The switch flushes first, so bytes written before the page go to the old sink and not into the
  // page. It sets the new mode even on failure, so mode and segment state are put back by hand.
  if (SetChannelMode(c, ChannelMode::PageStore) != 0) {
    c->mode = before;
    s->segments.state = kSegmentIdle;
    return -1;
  }
  s->resumed_mode = static_cast<std::uint16_t>(before);
  return 0;
}

int AppendStoreEntry(OutputChannel* c, std::uint16_t kind, std::span<const std::uint8_t> payload) {
  PageStore* s = StoreOf(c);
  // Buffered raw bytes were written before this entry, so they must reach the file first to keep
  // the order.
  if (!s || c->mode != ChannelMode::PageStore || FlushChannel(c) != 0) return -1;
  return AppendEntry(&s->segments, &s->file, kind, payload);
}

int EndJobStoredPage(OutputChannel* c, const PageColorTable& table, std::int32_t color_state) {
  PageStore* s = StoreOf(c);
  if (!s || c->mode != ChannelMode::PageStore || !Writing(s->segments)) return -1;
  const std::uint16_t index = static_cast<std::uint16_t>(s->first_index + s->pages_ended);
  // Runs while the segment is still writing, because WriteStoreBytes refuses bytes in any other
  // state. The end offset taken below then counts them.
  int r = FlushChannel(c);
  StoredPageEntry entry{};
  const std::uint32_t slot = static_cast<std::uint32_t>(index - s->first_index);
  // Read, changed and put back, so that what PutStoredPageEntry stored during the page survives.
  r |= GetRecord(&s->pages, slot, &entry);
  entry.color_table = table;
  entry.color_state = color_state;
  r |= PutRecord(&s->pages, slot, &entry);
  OffsetEntry where{};
  r |= GetRecord(&s->offsets, slot, &where);
  where.first_entry = EndSegmentWrite(&s->segments);
  const std::int64_t end = GetTempFileSize(&s->file);
  if (end < 0 || end > std::numeric_limits<std::int32_t>::max()) r = -1;
  where.end = static_cast<std::int32_t>(end);
  r |= PutRecord(&s->offsets, slot, &where);
  c->mode = static_cast<ChannelMode>(s->resumed_mode);
  // The mode is restored and the page counted even if a step failed; only the result tells the
  // caller.
  ++s->pages_ended;
  return r ? -1 : 0;
}

int PutStoredPageEntry(OutputChannel* c, std::uint16_t index, const StoredPageEntry& entry) {
  PageStore* s = StoreOf(c);
  // Unlike IsStoredIndex, this also accepts the page after the last ended one, which is the page
  // being recorded. StartJobStoredPage clears that slot, so an entry put there before the start is
  // lost.
  if (!s || index < s->first_index || index - s->first_index > s->pages_ended) return -1;
  return PutRecord(&s->pages, static_cast<std::uint32_t>(index - s->first_index), &entry);
}

int GetStoredPageEntry(const OutputChannel* c, std::uint16_t index, StoredPageEntry* entry) {
  const PageStore* s = StoreOf(c);
  if (!s || index < s->first_index || index - s->first_index > s->pages_ended) return -1;
  return GetRecord(&s->pages, static_cast<std::uint32_t>(index - s->first_index), entry);
}

int BeginPageReplay(OutputChannel* c, std::uint16_t index) {
  PageStore* s = StoreOf(c);
  if (!s || !IsStoredIndex(*s, index)) return -1;
  OffsetEntry where{};
  if (Offsets(*s, index, &where) != 0) return -1;
  // Fails while a page is being recorded or another replay is open, since the segment must be
  // idle.
  return BeginSegmentRead(&s->segments, &s->window, &s->file, where);
}

std::int64_t ReadReplayBytes(OutputChannel* c, std::uint8_t* buffer, std::uint32_t n) {
  PageStore* s = StoreOf(c);
  return s ? ReadRawBytes(&s->segments, &s->window, &s->file, buffer, n) : -1;
}

// The bytes lie in the store's own window, so the pointer also ends with EndStoredPages.
std::int64_t ReadReplayRun(OutputChannel* c, const std::uint8_t** bytes) {
  PageStore* s = StoreOf(c);
  return s ? ReadRawRun(&s->segments, &s->window, &s->file, bytes) : -1;
}

int ReadReplayHeader(OutputChannel* c, std::uint16_t* kind, std::uint16_t* length) {
  PageStore* s = StoreOf(c);
  return s ? ReadEntryHeader(&s->segments, &s->window, &s->file, kind, length) : -1;
}

std::int64_t ReadReplayPayload(OutputChannel* c, std::uint8_t* buffer, std::uint32_t n) {
  PageStore* s = StoreOf(c);
  return s ? ReadEntryPayload(&s->segments, &s->window, &s->file, buffer, n) : -1;
}

int EndPageReplay(OutputChannel* c) {
  PageStore* s = StoreOf(c);
  return s ? EndSegmentRead(&s->segments) : -1;
}

// Writes where the file stands, which is its end: StartJobStoredPage seeks there and AppendEntry
// finishes there. The count returned may be short, so WriteToSinks compares it with the length.
std::int64_t WriteStoreBytes(OutputChannel* c, const std::uint8_t* bytes, std::size_t n) {
  PageStore* s = StoreOf(c);
  if (!s || !Writing(s->segments) || n > std::numeric_limits<std::uint32_t>::max()) return -1;
  return WriteTempFile(&s->file, bytes, static_cast<std::uint32_t>(n));
}

}  // namespace vorlgfx
