// Bounds-checked little-endian reading and writing of byte buffers.
//
// Every byte that comes from outside (files, printer data, registry values,
// escape payloads, SNMP replies, model databases) is read through ByteReader:
// a read past the end fails and leaves the cursor where it was, and offsets are
// checked without overflow. ByteWriter appends to a growing buffer, or writes
// into a fixed span and remembers that it ran out of room.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vbytes {

// True when [off, off + len) lies inside a buffer of `size` bytes.
constexpr bool in_bounds(std::size_t size, std::size_t off, std::size_t len) noexcept {
  return off <= size && len <= size - off;
}

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> data) noexcept : data_(data) {}
  ByteReader(const void* data, std::size_t size) noexcept
      : data_(static_cast<const std::uint8_t*>(data), data ? size : 0) {}

  std::size_t size() const noexcept { return data_.size(); }
  std::size_t pos() const noexcept { return pos_; }
  std::size_t remaining() const noexcept { return data_.size() - pos_; }
  bool at_end() const noexcept { return pos_ == data_.size(); }
  std::span<const std::uint8_t> data() const noexcept { return data_; }

  [[nodiscard]] bool seek(std::size_t off) noexcept {
    if (off > data_.size()) return false;
    pos_ = off;
    return true;
  }
  [[nodiscard]] bool skip(std::size_t n) noexcept {
    if (!in_bounds(data_.size(), pos_, n)) return false;
    pos_ += n;
    return true;
  }

  [[nodiscard]] bool u8(std::uint8_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool u16(std::uint16_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool u32(std::uint32_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool u64(std::uint64_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool i8(std::int8_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool i16(std::int16_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool i32(std::int32_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool i64(std::int64_t& v) noexcept { return fixed(v); }
  [[nodiscard]] bool f32(float& v) noexcept {
    std::uint32_t raw;
    if (!u32(raw)) return false;
    v = std::bit_cast<float>(raw);
    return true;
  }

  // Big-endian forms, for the wire formats that use them.
  [[nodiscard]] bool u16be(std::uint16_t& v) noexcept {
    if (!in_bounds(data_.size(), pos_, 2)) return false;
    v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  [[nodiscard]] bool u32be(std::uint32_t& v) noexcept {
    if (!in_bounds(data_.size(), pos_, 4)) return false;
    v = (std::uint32_t{data_[pos_]} << 24) | (std::uint32_t{data_[pos_ + 1]} << 16) |
        (std::uint32_t{data_[pos_ + 2]} << 8) | std::uint32_t{data_[pos_ + 3]};
    pos_ += 4;
    return true;
  }

  // A view of the next n bytes; the cursor moves past them.
  [[nodiscard]] bool bytes(std::size_t n, std::span<const std::uint8_t>& out) noexcept {
    if (!in_bounds(data_.size(), pos_, n)) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  [[nodiscard]] bool copy(void* dst, std::size_t n) noexcept {
    if (!in_bounds(data_.size(), pos_, n)) return false;
    if (n) std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // A reader over the next n bytes; the cursor moves past them.
  [[nodiscard]] bool sub(std::size_t n, ByteReader& out) noexcept {
    std::span<const std::uint8_t> s;
    if (!bytes(n, s)) return false;
    out = ByteReader(s);
    return true;
  }

  // Reads at an absolute offset without moving the cursor.
  template <typename T>
  [[nodiscard]] bool peek_at(std::size_t off, T& v) const noexcept {
    static_assert(std::is_integral_v<T>);
    if (!in_bounds(data_.size(), off, sizeof(T))) return false;
    v = load<T>(data_.data() + off);
    return true;
  }

 private:
  template <typename T>
  static T load(const std::uint8_t* p) noexcept {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (U{p[i]} << (8 * i)));
    return static_cast<T>(v);
  }
  template <typename T>
  bool fixed(T& v) noexcept {
    if (!in_bounds(data_.size(), pos_, sizeof(T))) return false;
    v = load<T>(data_.data() + pos_);
    pos_ += sizeof(T);
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Writes little-endian values. Over an owned vector it grows; over a fixed span
// it stops at the end and remembers the overflow (ok() turns false and stays).
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::span<std::uint8_t> fixed) noexcept : fixed_(fixed), is_fixed_(true) {}

  bool ok() const noexcept { return ok_; }
  std::size_t size() const noexcept { return is_fixed_ ? pos_ : buf_.size(); }
  const std::vector<std::uint8_t>& buffer() const noexcept { return buf_; }
  std::vector<std::uint8_t> take() { return std::move(buf_); }

  ByteWriter& u8(std::uint8_t v) { return put(&v, 1); }
  ByteWriter& u16(std::uint16_t v) { return le(v); }
  ByteWriter& u32(std::uint32_t v) { return le(v); }
  ByteWriter& u64(std::uint64_t v) { return le(v); }
  ByteWriter& i8(std::int8_t v) { return le(static_cast<std::uint8_t>(v)); }
  ByteWriter& i16(std::int16_t v) { return le(static_cast<std::uint16_t>(v)); }
  ByteWriter& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v)); }
  ByteWriter& i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v)); }
  ByteWriter& f32(float v) { return le(std::bit_cast<std::uint32_t>(v)); }
  ByteWriter& u16be(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    return put(b, 2);
  }
  ByteWriter& u32be(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    return put(b, 4);
  }
  ByteWriter& bytes(std::span<const std::uint8_t> b) { return put(b.data(), b.size()); }
  ByteWriter& bytes(const void* p, std::size_t n) { return put(p, n); }
  ByteWriter& zeros(std::size_t n) {
    for (std::size_t i = 0; i < n && ok_; ++i) u8(0);
    return *this;
  }
  // Text as its bytes, without a terminator.
  ByteWriter& text(std::string_view s) { return put(s.data(), s.size()); }
  // UTF-16 code units, little-endian, without a terminator.
  ByteWriter& utf16(std::u16string_view s) {
    for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
    return *this;
  }

  // Overwrites already written bytes (for sizes known only afterwards).
  bool patch_u32(std::size_t off, std::uint32_t v) noexcept {
    std::uint8_t* base = is_fixed_ ? fixed_.data() : buf_.data();
    if (!in_bounds(size(), off, 4)) return false;
    for (int i = 0; i < 4; ++i) base[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return true;
  }
  bool patch_u16(std::size_t off, std::uint16_t v) noexcept {
    std::uint8_t* base = is_fixed_ ? fixed_.data() : buf_.data();
    if (!in_bounds(size(), off, 2)) return false;
    base[off] = static_cast<std::uint8_t>(v);
    base[off + 1] = static_cast<std::uint8_t>(v >> 8);
    return true;
  }

 private:
  template <typename T>
  ByteWriter& le(T v) {
    std::uint8_t b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return put(b, sizeof(T));
  }
  ByteWriter& put(const void* p, std::size_t n) {
    if (!ok_ || n == 0) return *this;
    if (is_fixed_) {
      if (!in_bounds(fixed_.size(), pos_, n)) {
        ok_ = false;
        return *this;
      }
      std::memcpy(fixed_.data() + pos_, p, n);
      pos_ += n;
    } else {
      const auto* b = static_cast<const std::uint8_t*>(p);
      buf_.insert(buf_.end(), b, b + n);
    }
    return *this;
  }

  std::vector<std::uint8_t> buf_;
  std::span<std::uint8_t> fixed_;
  std::size_t pos_ = 0;
  bool is_fixed_ = false;
  bool ok_ = true;
};

// Little-endian loads and stores at fixed offsets of a buffer whose size the
// caller has already checked (for records of a fixed, static_assert'ed size).
inline std::uint16_t load_u16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load_u32(const std::uint8_t* p) noexcept {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
inline void store_u16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace vbytes
