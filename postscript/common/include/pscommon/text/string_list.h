// Multi-strings: ANSI strings one after the other, each ended by a NUL, the
// whole ended by an empty string. The PostScript modules pass keywords,
// option names, printer-data texts and configuration lines around in this
// form. StringList keeps one in a fixed buffer of 2048 bytes with a cursor;
// KeyValueList reads key/value lists kept the same way. Texts compare
// exactly (case counts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vplat/windows.h"

namespace pscommon {

inline constexpr std::size_t kStringListBytes = 2048;

class StringList {
 public:
  // An empty list, then the strings of `initial` when it is given and its
  // first string is not empty.
  explicit StringList(const char* initial = nullptr);
  StringList(const StringList& other);
  StringList& operator=(const StringList&) = delete;

  // Virtual operations in the order the plug-ins' other code expects them.
  virtual ~StringList() = default;
  // The string after the cursor (which moves to it), or null at the end.
  virtual const char* Next();
  // Appends a string: false for a null or empty text, or when the text, its
  // NUL and the final NUL would not fit.
  [[nodiscard]] virtual bool Append(const char* text);
  // True when the text is one of the strings.
  virtual bool Contains(const char* text) const;
  // Appends a whole multi-string; false when it does not fit, and then
  // nothing changes.
  [[nodiscard]] virtual bool AppendMulti(const char* multi);
  // The string at `index` (from 0), or null outside the list.
  virtual const char* At(int index) const;

  // Empties the list.
  void Reset();
  // The first string (the cursor moves to it), or null for an empty list.
  const char* First();
  // Replaces the contents by a multi-string; null changes nothing. A
  // multi-string that does not fit leaves the list empty.
  void Assign(const char* multi);
  // The list's string equal to `text`, or null; its position, or -1.
  const char* Find(const char* text) const;
  int IndexOf(const char* text) const;
  // Removes a string, given as a pointer to one of the list's strings or as
  // a text to find; false for a null or empty text or one not found.
  [[nodiscard]] bool Remove(const char* text);
  // Replaces the string `old_text` (a pointer into the list or a text to
  // find) by `new_text`; false when either is null or empty, `old_text` is
  // not found or the result would not fit, and then nothing changes.
  [[nodiscard]] bool Replace(const char* old_text, const char* new_text);
  // Copies the multi-string with its final NUL into `destination` of *size
  // bytes and stores the bytes copied in *size; on failure (no destination,
  // too small) stores the bytes needed and answers false.
  [[nodiscard]] bool CopyTo(char* destination, DWORD* size) const;
  // True when `multi` holds the same strings in the same order.
  bool Equals(const char* multi) const;

  int Count() const { return count_; }
  // The multi-string itself (always ended by its empty string).
  const char* Data() const { return buffer_; }

 protected:
  // Offset of the string after the one at `offset`.
  std::size_t After(std::size_t offset) const;
  // The offset of a string given as a pointer into the buffer or found as a
  // text; -1 when there is none.
  std::ptrdiff_t OffsetOf(const char* text) const;

  char buffer_[kStringListBytes] = {};
  // 0 for a plain list; a KeyValueList's separator, with which Assign counts
  // every string as a key and a value.
  char separator_ = 0;
  int count_ = 0;
  std::size_t cursor_ = 0;  // the string last returned by First or Next
  std::size_t end_ = 0;     // the final empty string
};

// A read-only list of keys and values. Separator 0: keys and values are
// alternate strings ("key", "value", ...); any other separator: each string
// is one entry of key, separator and value. The count is always keys plus
// values (two per entry).
class KeyValueList : public StringList {
 public:
  KeyValueList(const char* multi, char separator);
  KeyValueList(const KeyValueList&) = delete;

  // The next key.
  const char* Next() override;
  // Always false: the list is read-only.
  [[nodiscard]] bool Append(const char* text) override;
  // True when Lookup finds the text.
  bool Contains(const char* text) const override;
  [[nodiscard]] bool AppendMulti(const char* multi) override;
  // The entry with index `index` (0 or less: the first, the empty text for
  // an empty list): with separator 0 its key, else the whole entry (its key
  // runs to the separator). Null past the last entry.
  const char* At(int index) const override;
  // The first place that matches `text`: with separator 0 a whole string,
  // key or value; otherwise an entry's start or the text after a separator
  // in it, followed by a separator or the entry's end. Null when none does.
  virtual const char* Lookup(const char* text) const;

  // The value of `key`, or null: only a first match that is a key counts.
  const char* GetValue(const char* key) const;
  char Separator() const { return separator_; }

  // Read-only: the pairs of keys and values stay whole.
  bool Remove(const char* text) = delete;
  bool Replace(const char* old_text, const char* new_text) = delete;
};

// Copies a multi-string (its strings and its final NUL) to `destination` of
// `size` bytes; the number of strings in *count when asked. The address of
// the final NUL in the destination, or null when either pointer is null or
// the multi-string does not fit (the source is never read past `size`
// bytes).
char* CopyMultiString(char* destination, const char* source, std::size_t size, int* count);
// The string of `multi` equal to `text` and its position in *index, or null.
const char* FindInMultiString(const char* multi, const char* text, int* index);
// True when both hold the same strings in the same order; false for null.
bool MultiStringEquals(const char* a, const char* b);
// True when both texts are equal but for the case of ASCII letters (the
// configuration's names and values, paths).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace pscommon
