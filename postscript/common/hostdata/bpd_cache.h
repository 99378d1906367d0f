// The host's binary PPD cache (".BPD") read from its bytes: the UI block at
// the reference at 0x2C; in it the resource module's name (0x04), the counts
// of document and installable features (0x18, 0x1C) and the feature array
// (0x20); feature records of 96 bytes (0x00 keyword, 0x0C default option,
// 0x28 option record size, 0x2C option count, 0x30 option array); option
// records (0x00 keyword, 0x04 display name: a UTF-16 text's reference, or
// when negative a string id). A reference is an offset into the file; every
// one is checked against the file before it is followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "pscommon/hostdata/host_data.h"
#include "vplat/bytes.h"

namespace pscommon {

class BpdCache {
 public:
  explicit BpdCache(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    const vbytes::ByteReader r(bytes_);
    std::uint32_t ui = 0, documents = 0, installables = 0;
    if (!r.peek_at(0x2C, ui) || !vbytes::in_bounds(bytes_.size(), ui, 0x24) || !r.peek_at(ui + 0x04, module_) ||
        !r.peek_at(ui + 0x18, documents) || !r.peek_at(ui + 0x1C, installables) || !r.peek_at(ui + 0x20, features_))
      return;
    const std::uint64_t count = static_cast<std::uint64_t>(documents) + installables;
    if (count == 0 || count > bytes_.size() / kFeatureRecord ||
        !vbytes::in_bounds(bytes_.size(), features_, count * kFeatureRecord))
      return;
    count_ = static_cast<std::uint32_t>(count);
  }

  bool Valid() const { return count_ != 0; }
  std::uint32_t FeatureCount() const { return count_; }

  // The record offset of a feature, by keyword or index; false when none.
  bool Feature(const KeywordOrIndex& ref, std::uint32_t& position, std::size_t& record) const {
    for (std::uint32_t i = 0; i < count_; ++i) {
      const std::size_t at = features_ + static_cast<std::size_t>(i) * kFeatureRecord;
      if (ref.keyword ? Ansi(U32(at)) == ref.keyword : i == ref.index) {
        position = i;
        record = at;
        return true;
      }
    }
    return false;
  }

  std::uint32_t DefaultOption(std::size_t feature) const { return U32(feature + 0x0C); }

  // The option record of a feature's option, by keyword or index.
  bool Option(std::size_t feature, const KeywordOrIndex& ref, std::size_t& record) const {
    const std::uint32_t size = U32(feature + 0x28);
    const std::uint32_t count = U32(feature + 0x2C);
    const std::uint32_t array = U32(feature + 0x30);
    if (size < 8 || count == 0 || !vbytes::in_bounds(bytes_.size(), array, static_cast<std::uint64_t>(size) * count))
      return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = array + static_cast<std::size_t>(i) * size;
      if (ref.keyword ? Ansi(U32(at)) == ref.keyword : i == ref.index) {
        record = at;
        return true;
      }
    }
    return false;
  }

  std::int32_t DisplayName(std::size_t option) const { return static_cast<std::int32_t>(U32(option + 4)); }
  std::u16string_view Utf16(std::uint32_t at) const {
    if (at % 2 != 0 || at >= bytes_.size()) return {};
    const std::size_t chars = (bytes_.size() - at) / 2;
    std::size_t n = 0;
    while (n < chars && vbytes::load_u16(bytes_.data() + at + 2 * n) != 0) ++n;
    if (n == chars) return {};  // no end inside the file
    return {reinterpret_cast<const char16_t*>(bytes_.data() + at), n};
  }
  std::string_view Ansi(std::uint32_t at) const {
    if (at >= bytes_.size()) return {};
    const auto* begin = reinterpret_cast<const char*>(bytes_.data() + at);
    const std::size_t n = strnlen(begin, bytes_.size() - at);
    if (at + n >= bytes_.size()) return {};
    return {begin, n};
  }
  std::string_view ResourceModule() const { return module_ ? Ansi(module_) : std::string_view(); }

 private:
  static constexpr std::size_t kFeatureRecord = 96;
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    return vbytes::ByteReader(bytes_).peek_at(at, v) ? v : 0;
  }

  std::vector<std::uint8_t> bytes_;
  std::uint32_t module_ = 0;
  std::uint32_t features_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace pscommon
