// The output channel: buffering, the sinks of each mode and the
// write-failure prompt of file writes.
#include "output/output_channel.h"

#include <cstring>
#include <new>

#include "output/files.h"
#include "output/page_store.h"
#include "output/resource_texts.h"
#include "pclcommon/base/resource_ids.h"

namespace vorlgfx {
namespace {

// Gathers small writes in the channel's buffer and passes them, by mode, to a printer handle, a
// file, both, or the page store. WriteChannel and FlushChannel both end in WriteToSinks, which
// picks its sinks from the mode alone, so the functions that open or close a sink must keep mode,
// sink and file in step. Opening a spooler job or a file sink drops what the buffer holds, while a
// tee flushes it at both ends. DestroyChannel neither flushes nor ends a spool job, so the
// matching close call has to come before it.
bool ToSpooler(ChannelMode m) { return m == ChannelMode::Spooler || m == ChannelMode::SpoolerAndFile; }
bool ToFile(ChannelMode m) { return m == ChannelMode::File || m == ChannelMode::SpoolerAndFile; }

bool IsKnownMode(ChannelMode m) {
  switch (m) {
    case ChannelMode::Closed:
    case ChannelMode::Spooler:
    case ChannelMode::PageStore:
    case ChannelMode::File:
    case ChannelMode::SpoolerAndFile:
      return true;
  }
  return false;
}

// Asks whether to try a failed file write again: true for OK.
bool AskRetry(const OutputChannel& c) {
  const std::u16string text = LoadResourceText(c.resources, c.message_id);
  const std::u16string caption = LoadResourceText(c.resources, vorlres::id(vorlres::StringId::kWarningCaption));
  // A box that cannot be shown returns 0, which counts as Cancel, so the write fails instead of
  // looping.
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(),
                     MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OKCANCEL) == IDOK;
}

// All `length` bytes into the file. A write that fails part-way goes on,
// after the user's OK, with the bytes not yet written, so that no byte
// reaches the file twice.
int WriteFileWithPrompt(OutputChannel& c, const std::uint8_t* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    // Keeps the cast to DWORD from cutting a large length: 0x50000000 bytes go out as 0x40000000
    // and then 0x10000000.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(length - done, 0x40000000));
    DWORD n = 0;
    const int ok = WriteFileHandle(c.file, bytes + done, piece, &n);
    // Added before the result is tested, because a failed write may have taken some bytes. If 2000
    // of 5000 went out, the next try starts at byte 2000 with 3000 left.
    done += n;
    if (ok) continue;
    if (!AskRetry(c)) return -1;
  }
  return 0;
}

// There is no second try here: WritePrinterChunked reports 0 bytes on failure, so nothing tells
// where a repeat would have to start.
int WriteSpooler(OutputChannel& c, const std::uint8_t* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(length - done, 0x40000000));
    DWORD n = 0;
    if (!WritePrinterChunked(c.sink, bytes + done, piece, &n) || n != piece) return -1;
    done += piece;
  }
  return 0;
}

// Bytes straight to the sinks of the current mode.
int WriteToSinks(OutputChannel& c, const std::uint8_t* bytes, std::size_t length) {
  if (c.mode == ChannelMode::PageStore)
    return WriteStoreBytes(&c, bytes, length) == static_cast<std::int64_t>(length) ? 0 : -1;
  // Both sinks are tried, so a spooler failure does not keep the bytes from the file. Closed
  // matches neither test and would give 0, which is why the callers turn that mode away first.
  int result = 0;
  if (ToSpooler(c.mode)) result |= WriteSpooler(c, bytes, length);
  if (ToFile(c.mode)) result |= WriteFileWithPrompt(c, bytes, length);
  return result ? -1 : 0;
}

// Resetting the handle makes a second call do nothing, so callers need not test whether a file is
// open.
void CloseFile(OutputChannel& c) {
  if (c.file != INVALID_HANDLE_VALUE) CloseFileHandle(c.file);
  c.file = INVALID_HANDLE_VALUE;
}

// Besides giving the size, this leaves the file pointer at the end, so that writes after
// OpenFileSink append.
std::int64_t FileEnd(HANDLE file) {
  LARGE_INTEGER zero{}, end{};
  return SetFilePointerEx(file, zero, &end, FILE_END) ? end.QuadPart : -1;
}

}  // namespace

OutputChannel* CreateChannel(HMODULE resources) {
  void* block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(OutputChannel));
  if (!block) return nullptr;
  auto* c = new (block) OutputChannel{};
  c->mode = ChannelMode::Closed;
  c->resources = resources;
  // The empty value is not zero, so the zeroed block alone would look like an open file.
  c->file = INVALID_HANDLE_VALUE;
  return c;
}

void DestroyChannel(OutputChannel* channel) {
  if (!channel) return;
  // The channel goes whatever its store answers.
  if (channel->store) (void)EndStoredPages(channel);
  CloseFile(*channel);
  GlobalFree(channel);
}

int OpenChannelOnSpooler(OutputChannel* c, HANDLE printer) {
  if (!c) return -1;
  // What jobs that ended abnormally left in the page store goes first.
  (void)SweepTempFiles();
  c->sink = UseSpoolerJob(printer);
  c->fill = 0;
  if (!IsSpoolerHandleSet(c->sink)) {
    c->mode = ChannelMode::Closed;
    return -1;
  }
  c->mode = ChannelMode::Spooler;
  return 0;
}

// The handle belongs to the channel and has to be given back through CloseChannelSecondJob. The
// mode is Spooler for GDI's job too, so it does not tell which close is due; the caller must know.
int OpenChannelOnSecondJob(OutputChannel* c, HANDLE printer, const WCHAR* document) {
  if (!c) return -1;
  c->sink = OpenSecondPrintJob(printer, nullptr, document);
  c->fill = 0;
  if (!c->sink) {
    c->mode = ChannelMode::Closed;
    return -1;
  }
  c->mode = ChannelMode::Spooler;
  return 0;
}

// Goes by the sink, not the mode: a channel that writes only to a file and never had a printer
// handle answers 0.
int IsChannelOpen(const OutputChannel* c) { return c && c->sink ? 1 : 0; }

int CloseChannelSpooler(OutputChannel* c) {
  if (!c || !c->sink) return -1;
  // Has to run before the mode becomes Closed, which FlushChannel refuses.
  const int result = FlushChannel(c);
  c->sink = nullptr;
  c->mode = ChannelMode::Closed;
  return result;
}

int CloseChannelSecondJob(OutputChannel* c, bool failed) {
  if (!c || !c->sink) return -1;
  int result = failed ? -1 : FlushChannel(c);
  // When the flush was skipped, the buffer still holds bytes of the failed job; they are dropped
  // with it.
  c->fill = 0;
  // The close already fails; the abort only tidies up.
  if (result != 0) (void)AbortSecondPrintJob(c->sink);
  else if (!CloseSecondPrintJob(c->sink)) result = -1;
  c->sink = nullptr;
  c->mode = ChannelMode::Closed;
  return result;
}

std::int64_t WriteChannel(OutputChannel* c, std::size_t length, const void* bytes) {
  if (!c || c->mode == ChannelMode::Closed) return -1;
  if (length == 0) return 0;
  if (!bytes) return -1;
  // With 2000 bytes held, 48 more fit exactly and stay; 49 would not, so the 2000 are flushed and
  // the 49 follow directly, which keeps the stream in order.
  if (c->fill + length <= kChannelBufferBytes) {
    std::memcpy(c->buffer + c->fill, bytes, length);
    c->fill += static_cast<std::uint32_t>(length);
    return static_cast<std::int64_t>(length);
  }
  int result = FlushChannel(c);
  result |= WriteToSinks(*c, static_cast<const std::uint8_t*>(bytes), length);
  return result ? -1 : static_cast<std::int64_t>(length);
}

int FlushChannel(OutputChannel* c) {
  if (!c || c->mode == ChannelMode::Closed) return -1;
  if (c->fill == 0) return 0;
  const int result = WriteToSinks(*c, c->buffer, c->fill);
  // Emptied after a failure too, so that a later flush does not send the same bytes again.
  c->fill = 0;
  return result;
}

int SetChannelMode(OutputChannel* c, ChannelMode mode) {
  if (!c || !IsKnownMode(c->mode)) return -1;
  // Flushes under the old mode, so the bytes reach the sinks they were gathered for. The new mode
  // is set even when this fails; a caller that wants the old one back restores it itself.
  const int result = c->mode == ChannelMode::Closed ? 0 : FlushChannel(c);
  c->mode = mode;
  return result;
}

int OpenFileSink(OutputChannel* c, const WCHAR* path, std::int64_t* size, bool create) {
  if (!c) return -1;
  CloseFile(*c);
  c->file = OpenFileHandle(path, create ? kOpenCreateNew : 0);
  const std::int64_t end = c->file == INVALID_HANDLE_VALUE ? -1 : FileEnd(c->file);
  if (end < 0) {
    CloseFile(*c);
    return -1;
  }
  if (size) *size = end;
  c->fill = 0;
  c->mode = ChannelMode::File;
  return 0;
}

int CloseFileSink(OutputChannel* c, std::int64_t* size) {
  if (!c || c->file == INVALID_HANDLE_VALUE) return -1;
  // Comes before the size is taken, so that the size counts the buffered bytes.
  int result = FlushChannel(c);
  const std::int64_t end = FileEnd(c->file);
  if (end < 0) result = -1;
  if (size) *size = end;
  c->mode = ChannelMode::Spooler;
  CloseFile(*c);
  return result;
}

int TeeToFile(OutputChannel* c, const WCHAR* path) {
  if (!c || c->mode != ChannelMode::Spooler) return -1;
  // Opened before anything else changes, so a path that cannot be opened leaves the channel as it
  // was.
  HANDLE file = OpenFileHandle(path, kOpenCreateNew);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // What the buffer holds already belongs to the spooler alone.
  if (FlushChannel(c)) {
    CloseFileHandle(file);
    return -1;
  }
  CloseFile(*c);
  c->file = file;
  c->mode = ChannelMode::SpoolerAndFile;
  return 0;
}

int EndTee(OutputChannel* c) {
  if (!c || c->mode != ChannelMode::SpoolerAndFile) return -1;
  // Still in the tee mode, so the last buffered bytes reach the file as well as the spooler.
  const int result = FlushChannel(c);
  c->mode = ChannelMode::Spooler;
  CloseFile(*c);
  return result;
}

}  // namespace vorlgfx
