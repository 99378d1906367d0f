// The OutputChannel: every byte of a job, from the PJL job header through
// the PCL XL stream to the trailer, goes through it. Small writes gather in
// a 2048-byte buffer; the channel hands them on by its mode to the spooler
// (the job GDI opened for the DC, or a second spool job of the same
// printer), to a file, or to the spooler and a file at once (the job copy
// file). A write that does not fit the buffer flushes it and is then sent
// whole, never split into the buffer, so large image and font data reach the
// sink in one call (cut into WritePrinter pieces there).
//
// File writes that fail ask the user: OK tries the bytes not yet written
// again, Cancel fails the write and so the job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

namespace vorlgfx {

struct PageStore;

inline constexpr std::size_t kChannelBufferBytes = 2048;

enum class ChannelMode : std::uint16_t {
  Closed = 0,
  Spooler = 1,
  PageStore = 2,  // into the page store, while a page is recorded
  File = 3,
  SpoolerAndFile = 4,
};

// One job's channel; a zeroed GlobalAlloc block (it holds no C++ objects).
struct OutputChannel {
  ChannelMode mode;
  HANDLE sink;  // the printer handle WritePrinter writes to; null while closed
  HMODULE resources;  // the resource file, for the write-failure prompt
  HANDLE file;        // INVALID_HANDLE_VALUE when none
  UINT message_id;    // text of the file write-failure prompt (0: none yet)
  std::uint32_t fill;
  std::uint8_t buffer[kChannelBufferBytes];
  PageStore* store;  // the job's recorded pages, while it records
};

// A new channel in mode 0 without a file; null when no memory is left.
[[nodiscard]] OutputChannel* CreateChannel(HMODULE resources);
// Closes a file still open, deletes the page store with its file and frees
// the channel.
void DestroyChannel(OutputChannel* channel);

// The sink becomes the job GDI opened for this DC: mode 1, buffer empty. A
// null handle leaves mode 0 and fails (-1). The temporary files of jobs that
// ended abnormally are swept first.
[[nodiscard]] int OpenChannelOnSpooler(OutputChannel* channel, HANDLE printer);
// The sink becomes a new spool job on the same printer (OpenSecondPrintJob).
[[nodiscard]] int OpenChannelOnSecondJob(OutputChannel* channel, HANDLE printer, const WCHAR* document);
// 1 when the channel has a sink.
[[nodiscard]] int IsChannelOpen(const OutputChannel* channel);
// Flushes and forgets GDI's job (vorlgfx never ends it): mode 0. The flush's
// result; -1 without a sink.
[[nodiscard]] int CloseChannelSpooler(OutputChannel* channel);
// Flushes, then ends and closes the second spool job: mode 0; -1 when any of
// it failed. A job whose stream failed (`failed`, or a failed flush) is
// thrown away instead, as an aborted job is: its stream may stop anywhere.
[[nodiscard]] int CloseChannelSecondJob(OutputChannel* channel, bool failed = false);

// Takes `length` bytes: the length, or -1 (closed channel, null bytes with a
// length, or a failed write or flush).
[[nodiscard]] std::int64_t WriteChannel(OutputChannel* channel, std::size_t length, const void* bytes);
// Empties the buffer into the sink: 0 or -1. The buffer is empty afterwards
// in every case.
[[nodiscard]] int FlushChannel(OutputChannel* channel);
// Flushes and switches to `mode`: the flush's result; -1 when the current
// mode is not a known one.
[[nodiscard]] int SetChannelMode(OutputChannel* channel, ChannelMode mode);

// Opens (create: makes anew) the file at `path`, moves to its end (its size
// into *size) and writes to it alone: mode 3. -1 leaves no file open.
[[nodiscard]] int OpenFileSink(OutputChannel* channel, const WCHAR* path, std::int64_t* size, bool create);
// Flushes, moves to the end (the final size into *size), closes the file:
// mode 1.
[[nodiscard]] int CloseFileSink(OutputChannel* channel, std::int64_t* size);
// Only in mode 1: makes the file at `path` anew and writes every byte to the
// spooler and to it: mode 4.
[[nodiscard]] int TeeToFile(OutputChannel* channel, const WCHAR* path);
// Flushes, closes the file: mode 1. The flush's result.
[[nodiscard]] int EndTee(OutputChannel* channel);

}  // namespace vorlgfx
