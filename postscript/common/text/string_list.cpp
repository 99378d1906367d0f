// StringList and the multi-string functions.
#include "pscommon/text/string_list.h"

#include <cstring>
#include <functional>
#include <string>

namespace pscommon {
namespace {

// The bytes of a multi-string with its final NUL and its number of strings,
// read no further than `limit` bytes; false when it does not end within them.
bool Measure(const char* multi, std::size_t limit, std::size_t* bytes, int* strings) {
  // Stands at the start of a string on each pass. "a\0bc\0\0" ends with i at 5, giving 6 bytes and
  // 2 strings.
  std::size_t i = 0;
  int n = 0;
  for (;;) {
    if (i >= limit) return false;
    if (multi[i] == '\0') break;
    const void* nul = std::memchr(multi + i, '\0', limit - i);
    if (!nul) return false;
    i = static_cast<std::size_t>(static_cast<const char*>(nul) - multi) + 1;
    ++n;
  }
  *bytes = i + 1;
  *strings = n;
  return true;
}

}  // namespace

// A multi-string too long for the buffer leaves the list empty, not shortened.
StringList::StringList(const char* initial) {
  if (initial && initial[0]) (void)AppendMulti(initial);
}

// A copy that cannot have its memory is empty, as a list that failed to grow.
StringList::StringList(const StringList& other) { (void)AppendMulti(other.buffer_); }

// The offset must be the start of a string. After the last string the result is end_, where
// callers have to stop.
std::size_t StringList::After(std::size_t offset) const { return offset + std::strlen(buffer_ + offset) + 1; }

// Keeps the layout all methods rely on: end_ is the offset of the final NUL and the place of the
// next string. separator_ is not touched.
void StringList::Reset() {
  std::memset(buffer_, 0, sizeof buffer_);
  count_ = 0;
  cursor_ = 0;
  end_ = 0;
}

// Call this before Next, which moves on before it returns and would otherwise skip the first
// string.
const char* StringList::First() {
  if (count_ == 0) return nullptr;
  cursor_ = 0;
  return buffer_;
}

const char* StringList::Next() {
  if (buffer_[cursor_] == '\0') return nullptr;
  const std::size_t next = After(cursor_);
  // At the last string the cursor stays put, so a string appended later is still found by the next
  // call.
  if (next >= end_) return nullptr;
  cursor_ = next;
  return buffer_ + next;
}

const char* StringList::At(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  std::size_t at = 0;
  // count_ can exceed the strings in the buffer when a separator is set, so the walk must also
  // stop at end_.
  for (int i = 0; i < index && at < end_; ++i) at = After(at);
  return at < end_ ? buffer_ + at : nullptr;
}

bool StringList::Append(const char* text) {
  // An empty string is refused because its NUL would read as the end of the list.
  if (!text || !text[0]) return false;
  const std::size_t length = std::strlen(text);
  // The text, its NUL and the final NUL.
  if (length + 2 > sizeof buffer_ - end_) return false;
  std::memcpy(buffer_ + end_, text, length + 1);
  end_ += length + 1;
  buffer_[end_] = '\0';
  ++count_;
  return true;
}

bool StringList::AppendMulti(const char* multi) {
  int strings = 0;
  // Writes over the present final NUL and returns the place of the new one. Either all the strings
  // fit in the remaining room or nothing changes.
  char* last = CopyMultiString(buffer_ + end_, multi, sizeof buffer_ - end_, &strings);
  if (!last) return false;
  end_ = static_cast<std::size_t>(last - buffer_);
  count_ += strings;
  return true;
}

// Null leaves the list as it is, while a text that does not fit empties it. The source must lie
// outside buffer_, which Reset clears before the copy.
void StringList::Assign(const char* multi) {
  if (!multi) return;
  std::size_t bytes = 0;
  int strings = 0;
  // The strings with their NULs take at most 2047 bytes, the final NUL the last.
  const bool fits = Measure(multi, sizeof buffer_, &bytes, &strings);
  Reset();
  if (!fits) return;
  std::memcpy(buffer_, multi, bytes);
  end_ = bytes - 1;
  // With a separator each string holds a key and a value and counts twice: "A=1" and "B=2" give 4.
  count_ = strings * (separator_ != '\0' ? 2 : 1);
}

const char* StringList::Find(const char* text) const {
  if (!text) return nullptr;
  for (std::size_t at = 0; at < end_; at = After(at))
    if (std::strcmp(buffer_ + at, text) == 0) return buffer_ + at;
  return nullptr;
}

int StringList::IndexOf(const char* text) const {
  if (!text) return -1;
  int index = 0;
  for (std::size_t at = 0; at < end_; at = After(at), ++index)
    if (std::strcmp(buffer_ + at, text) == 0) return index;
  return -1;
}

bool StringList::Contains(const char* text) const { return text && Find(text); }

// A pointer to the start of a string in the list means that very string, even when an equal one
// stands earlier. In "a", "b", "a" a pointer to the last gives 4, while an outside "a" gives 0.
std::ptrdiff_t StringList::OffsetOf(const char* text) const {
  // std::less orders pointers to unrelated objects, which the built-in < does not guarantee.
  const std::less<const char*> before;
  if (!before(text, buffer_) && before(text, buffer_ + end_)) {
    for (std::size_t at = 0; at < end_; at = After(at))
      if (buffer_ + at == text) return static_cast<std::ptrdiff_t>(at);
  }
  const char* found = Find(text);
  return found ? found - buffer_ : -1;
}

bool StringList::Remove(const char* text) {
  if (!text || !text[0]) return false;
  const std::ptrdiff_t found = OffsetOf(text);
  if (found < 0) return false;
  const auto at = static_cast<std::size_t>(found);
  // Measured before the move, which overwrites the string.
  const std::size_t length = std::strlen(buffer_ + at) + 1;
  // Everything behind it, the final NUL included, moves down over it.
  std::memmove(buffer_ + at, buffer_ + at + length, end_ + 1 - (at + length));
  // Clears the freed tail. Removing "ab" from "ab", "c" moves 3 bytes down, clears the 3 behind
  // them and takes end_ from 5 to 2.
  std::memset(buffer_ + end_ + 1 - length, 0, length);
  end_ -= length;
  --count_;
  // A cursor behind the removed string follows its own string down. A cursor on the removed string
  // keeps its offset, where the following string or the final NUL now stands.
  if (cursor_ >= at + length) cursor_ -= length;
  else if (cursor_ > end_) cursor_ = 0;
  return true;
}

bool StringList::Replace(const char* old_text, const char* new_text) {
  // An empty new text would end the list at its place.
  if (!old_text || !old_text[0] || !new_text || !new_text[0]) return false;
  const std::ptrdiff_t found = OffsetOf(old_text);
  if (found < 0) return false;
  const auto at = static_cast<std::size_t>(found);
  const std::string replacement(new_text);  // may point into the buffer
  const std::size_t old_length = std::strlen(buffer_ + at);
  const std::size_t new_end = end_ - old_length + replacement.size();
  if (new_end + 1 > sizeof buffer_) return false;
  // The tail moves before the new text is written, or a longer text would overwrite it.
  std::memmove(buffer_ + at + replacement.size(), buffer_ + at + old_length, end_ + 1 - (at + old_length));
  std::memcpy(buffer_ + at, replacement.data(), replacement.size());
  if (new_end < end_) std::memset(buffer_ + new_end + 1, 0, end_ - new_end);
  // A cursor on the replaced string stays at its start; one behind it shifts by the difference in
  // length.
  if (cursor_ > at) cursor_ = cursor_ + replacement.size() - old_length;
  end_ = new_end;
  return true;
}

bool StringList::CopyTo(char* destination, DWORD* size) const {
  if (!size) return false;
  // Counts the final NUL. With a null or too small destination the caller gets this size and
  // false, and can call again with enough room.
  const auto needed = static_cast<DWORD>(end_ + 1);
  if (!destination || *size < needed) {
    *size = needed;
    return false;
  }
  std::memcpy(destination, buffer_, needed);
  *size = needed;
  return true;
}

bool StringList::Equals(const char* multi) const { return MultiStringEquals(buffer_, multi); }

// The size bounds both the writing and the reading of the source. Nothing is written on failure;
// on success the result points at the final NUL, where more strings can be added.
char* CopyMultiString(char* destination, const char* source, std::size_t size, int* count) {
  if (!destination || !source) return nullptr;
  std::size_t bytes = 0;
  int strings = 0;
  if (!Measure(source, size, &bytes, &strings)) return nullptr;
  std::memcpy(destination, source, bytes);
  if (count) *count = strings;
  return destination + bytes - 1;
}

// Has no length limit, so the multi-string must end with its final NUL. The index is written only
// when the text is found.
const char* FindInMultiString(const char* multi, const char* text, int* index) {
  if (!multi || !text) return nullptr;
  int i = 0;
  for (const char* p = multi; *p; p += std::strlen(p) + 1, ++i) {
    if (std::strcmp(p, text) == 0) {
      if (index) *index = i;
      return p;
    }
  }
  return nullptr;
}

bool MultiStringEquals(const char* a, const char* b) {
  if (!a || !b) return false;
  while (*a && *b) {
    if (std::strcmp(a, b) != 0) return false;
    a += std::strlen(a) + 1;
    b += std::strlen(b) + 1;
  }
  // The loop ends when either side runs out; they are equal only if both did, so "a" differs from
  // "a", "b".
  return *a == '\0' && *b == '\0';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Folds only A to Z, whatever the locale; other bytes must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace pscommon
