// The growable buffer.
#include "document/growable_buffer.h"

#include <cstdio>
#include <cstring>

#include "pscommon/module/memory.h"

namespace tamsrend {
namespace {

// A formatted text takes at most this much, its terminator included.
constexpr DWORD kFormatRoom = 1024;

}  // namespace

GrowableBuffer::~GrowableBuffer() { pscommon::FreeMemory(data_); }

// Must come before the first append: with a block allocated, the capacity would no longer match
// it.
void GrowableBuffer::Init(DWORD capacity) { capacity_ = capacity; }

bool GrowableBuffer::Reserve(DWORD n) {
  if (!data_) {
    // Doubling zero would never end.
    if (capacity_ == 0) return false;
    void* block = pscommon::AllocMemory(capacity_);
    if (!block) return false;
    data_ = static_cast<std::uint8_t*>(block);
    data_[0] = 0;
    if (capacity_ > 1) data_[1] = 0;
  }
  if (capacity_ - used_ >= n) return true;
  // Counted in 64 bits so that doubling cannot wrap; past 32 bits it is refused. With 65536 bytes,
  // 60000 used and 10000 more wanted, 5536 are free and the capacity becomes 131072.
  std::uint64_t capacity = capacity_;
  while (capacity - used_ < n) capacity *= 2;
  if (capacity > 0xFFFFFFFFu) return false;
  void* block = data_;
  if (!pscommon::ReAllocMemory(&block, static_cast<DWORD>(capacity), true)) return false;
  data_ = static_cast<std::uint8_t*>(block);
  capacity_ = static_cast<DWORD>(capacity);
  return true;
}

bool GrowableBuffer::Append(const void* bytes, DWORD n) {
  if (!bytes || n == 0 || !Reserve(n)) return false;
  std::memcpy(data_ + used_, bytes, n);
  used_ += n;
  return true;
}

bool GrowableBuffer::AppendText(const char* text) {
  if (!text) return false;
  const std::size_t length = std::strlen(text);
  if (length >= 0xFFFFFFFFu || !Reserve(static_cast<DWORD>(length + 1))) return false;
  std::memcpy(data_ + used_, text, length + 1);
  // The terminator is not counted, so the next append overwrites it: "AB" and then "CD" leave
  // "ABCD" with 4 used.
  used_ += static_cast<DWORD>(length);
  return true;
}

bool GrowableBuffer::AppendFormat(const char* format, ...) {
  if (!format || !Reserve(kFormatRoom)) return false;
  va_list args;
  va_start(args, format);
  // Answers the full length even when the text is cut: 2000 gives 1023 more used bytes and false.
  const int n = std::vsnprintf(reinterpret_cast<char*>(data_ + used_), kFormatRoom, format, args);
  va_end(args);
  if (n < 0) return false;
  // What did not fit is left out, and the caller told.
  const DWORD written = static_cast<DWORD>(n) < kFormatRoom ? static_cast<DWORD>(n) : kFormatRoom - 1;
  used_ += written;
  return static_cast<DWORD>(n) < kFormatRoom;
}

}  // namespace tamsrend
