// KeyValueList: keys and values over a multi-string.
#include <cstring>

#include "pscommon/text/string_list.h"

namespace pscommon {

KeyValueList::KeyValueList(const char* multi, char separator) {
  Reset();
  separator_ = separator;
  Assign(multi);
}

const char* KeyValueList::Next() {
  if (separator_ != '\0') return StringList::Next();
  // The cursor stands on a key: skip it and its value.
  if (buffer_[cursor_] == '\0') return nullptr;
  const std::size_t value = After(cursor_);
  if (value >= end_) return nullptr;
  const std::size_t next = After(value);
  if (next >= end_) return nullptr;
  cursor_ = next;
  return buffer_ + next;
}

bool KeyValueList::Append(const char*) { return false; }

bool KeyValueList::AppendMulti(const char*) { return false; }

bool KeyValueList::Contains(const char* text) const { return text && Lookup(text); }

const char* KeyValueList::At(int index) const {
  if (index <= 0) return buffer_;
  if (index >= count_ / 2) return nullptr;
  const int string_index = separator_ == '\0' ? index * 2 : index;
  std::size_t at = 0;
  for (int i = 0; i < string_index && at < end_; ++i) at = After(at);
  return at < end_ ? buffer_ + at : nullptr;
}

const char* KeyValueList::Lookup(const char* text) const {
  if (!text) return nullptr;
  if (separator_ == '\0') return Find(text);
  const std::size_t length = std::strlen(text);
  for (std::size_t at = 0; at < end_; at = After(at)) {
    const char* entry = buffer_ + at;
    const char* const entry_end = entry + std::strlen(entry);
    // The entry's start, then the place after each separator in it.
    for (const char* place = entry; place;) {
      if (static_cast<std::size_t>(entry_end - place) >= length && std::strncmp(place, text, length) == 0 &&
          (place[length] == separator_ || place[length] == '\0'))
        return place;
      const char* sep = std::strchr(place, separator_);
      place = sep ? sep + 1 : nullptr;
    }
  }
  return nullptr;
}

const char* KeyValueList::GetValue(const char* key) const {
  const char* found = Lookup(key);
  if (!found) return nullptr;
  const auto at = static_cast<std::size_t>(found - buffer_);
  if (separator_ == '\0') {
    // Only a key (the 1st, 3rd, 5th ... string) has a value after it.
    int index = 0;
    std::size_t s = 0;
    while (s < at) {
      s = After(s);
      ++index;
    }
    if (index % 2 != 0) return nullptr;
    const std::size_t value = After(at);
    return value < end_ ? buffer_ + value : nullptr;
  }
  // A key stands at an entry's start and the separator follows it.
  std::size_t s = 0;
  while (s < at) s = After(s);
  if (s != at) return nullptr;
  const std::size_t length = std::strlen(key);
  return found[length] == separator_ ? found + length + 1 : nullptr;
}

}  // namespace pscommon
