// The compiler's encoders for the small pieces that record bodies and header
// items are made of: numbers, stored strings, typed values, value and condition
// items and counted arrays.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "modelc.h"
#include "vplat/bytes.h"

namespace modelc {

// A number from the source: a JSON integer or a text "0x..."/decimal, checked
// against [lo, hi].
std::int64_t number(const json& v, std::int64_t lo, std::int64_t hi, const std::string& where);
std::uint8_t u8_of(const json& v, const std::string& where);
std::uint16_t u16_of(const json& v, const std::string& where);
std::uint32_t u32_of(const json& v, const std::string& where);
// A count or byte length written as a u16; one that does not fit is refused
// rather than cut.
std::uint16_t u16_size(std::size_t n, const std::string& where);
// Bytes from a hex text ("0A ff 10"; blanks ignored).
Bytes hex_bytes(const std::string& text, const std::string& where);
// Bytes from a hex field: one text, or a list of texts joined (for long
// blocks written over several lines). Null gives no bytes.
Bytes hex_field(const json& v, const std::string& where);
// A field of an object, or null when absent.
const json& field(const json& obj, const char* name);

// Little-endian output of one body or header area; numbers are range-checked
// by the callers.
class Out {
 public:
  Out& u8(std::uint8_t v) { w_.u8(v); return *this; }
  Out& u16(std::uint16_t v) { w_.u16(v); return *this; }
  Out& u32(std::uint32_t v) { w_.u32(v); return *this; }
  Out& bytes(const Bytes& b) { w_.bytes(b.data(), b.size()); return *this; }
  std::size_t size() const { return w_.size(); }
  void patch_u32(std::size_t off, std::uint32_t v) { w_.patch_u32(off, v); }
  Bytes take() { return w_.take(); }

 private:
  vbytes::ByteWriter w_;
};

// Texts of the model are ANSI in one code page (1252 or 932); the source is
// UTF-8.
class TextCodec {
 public:
  explicit TextCodec(int codepage) : codepage_(codepage) {}
  std::string to_ansi(const std::string& utf8, const std::string& where) const;
  int codepage() const { return codepage_; }

 private:
  int codepage_;
};

// What the encoders need to know of the other records: keys and positions of
// records named by label or key, and size pairs written inline.
class Symbols {
 public:
  virtual ~Symbols() = default;
  // The key of a record of `kind`, named by its key (a number) or its label.
  virtual std::uint16_t key_of(int kind, const json& ref, const std::string& where) = 0;
  // The 1-based position of a record of `kind` in its kind table.
  virtual std::uint16_t index_of(int kind, const json& ref, const std::string& where) = 0;
  // The key of a size pair (kind 17): a key, a label, or [[w, h], [w, h]]
  // written inline (which makes a size-pair record). Null or 0 gives 0.
  virtual std::uint16_t pair_key(const json& ref, const std::string& where) = 0;
  virtual const TextCodec& codec() const = 0;
};

// The N bytes of a stored string: a UTF-8 text (written bit-inverted with its
// terminator), {"res": [module, id], "text": fallback} (a string resource
// reference, behind the inverted fallback), or {"hex": "..."} (bytes as they
// are). Null gives no bytes.
Bytes stored_string(const json& text, const TextCodec& codec, const std::string& where);
// u16 length, then the bytes.
void put_stored_string(Out& out, const json& text, const TextCodec& codec, const std::string& where);

// A typed value: byte type, u16 length, value. Forms: {"flag": b}, {"i16": n},
// {"u16": n}, {"i32": n}, {"u32": n}, {"text": t}, {"f32": x}, {"u8": n},
// {"long": n}, {"array": kind-20 label or position}, {"none": type} (no value),
// {"type": t, "hex": "..."}; "length" overrides the written length.
void put_typed_value(Out& out, const json& v, Symbols& sym, const std::string& where);

// A value item: u16 kept, byte operator, u16 setting id, typed value.
// {"setting": id, "op": "=="|"!="|"<"|"<="|">"|">="|"pair"|number, "value": typed, "kept": n}
void put_value_item(Out& out, const json& item, Symbols& sym, const std::string& where);

// Counted array: u32 byte length of what follows, u16 count, elements.
void put_counted(Out& out, std::size_t count, const std::string& where,
                 const std::function<void(Out&, std::size_t)>& element);
// Counted array of key elements; each entry a key or a label of `kind`.
void put_key_array(Out& out, const json& list, int kind, Symbols& sym, const std::string& where);
// Counted array of condition items. The connector is "and", "or", "end" or a
// number; unwritten it is "end" on the last item and "and" on the others.
void put_conditions(Out& out, const json& list, Symbols& sym, const std::string& where);

}  // namespace modelc
