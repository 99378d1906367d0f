// A byte buffer on the module's heap that doubles its capacity as bytes are
// appended: it holds the host's output of a document until the job header
// is written, and the texts of the job-header writers.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>

#include "vplat/windows.h"

namespace tamsrend {

class GrowableBuffer {
 public:
  explicit GrowableBuffer(DWORD capacity = 0x10000) : capacity_(capacity) {}
  GrowableBuffer(const GrowableBuffer&) = delete;
  GrowableBuffer& operator=(const GrowableBuffer&) = delete;
  virtual ~GrowableBuffer();

  // Sets the capacity the first block takes.
  void Init(DWORD capacity);
  // Room for `n` more bytes: the first block, or the capacity doubled until
  // they fit. False (the buffer as it was) when memory is short.
  [[nodiscard]] bool Reserve(DWORD n);
  // False for no bytes or no room.
  [[nodiscard]] bool Append(const void* bytes, DWORD n);
  // The text with its terminator in the buffer; the terminator is not
  // counted as used.
  [[nodiscard]] bool AppendText(const char* text);
  // A formatted text of at most 1023 characters; a longer one is cut there
  // and the call answers false.
  [[nodiscard]] bool AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::span<const std::uint8_t> Bytes() const { return {data_, used_}; }
  DWORD Capacity() const { return capacity_; }
  DWORD Used() const { return used_; }
  void Clear() { used_ = 0; }
  // Forgets what was appended after the first `used` bytes.
  void Truncate(DWORD used) {
    if (used < used_) used_ = used;
  }

 private:
  std::uint8_t* data_ = nullptr;
  DWORD capacity_;
  DWORD used_ = 0;
};

// The text buffer of the job-header writers.
class TextBuffer : public GrowableBuffer {
 public:
  TextBuffer() : GrowableBuffer(0x8000) {}
};

}  // namespace tamsrend
