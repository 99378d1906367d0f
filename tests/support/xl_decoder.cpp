// Tokenizer of the PCL XL binary stream (low-byte-first binding).
#include "xl_decoder.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include <vplat/bytes.h>

#include "xl_checker.h"

namespace vtest::xl {
namespace {

// Walks a byte span once from front to back and turns it into a list of operations and vendor
// blocks. DecodeXl chooses its branch by the byte at the cursor: a value is held until its
// attribute identifier arrives, the pair joins a pending list, and the next operator takes that
// list together with any embedded data right behind it. Each operation passes the checker before
// it is stored. Reading helpers hand back an offset and a message on trouble, and the first such
// fault ends the walk.
constexpr std::uint8_t kUel[] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};

// How a tag lays out its value.
enum class Shape { Scalar, Array, XY, Box };
// The order matters: LayoutOf casts the low three bits of a tag straight to this enum.
enum class Elem { UByte, UInt16, UInt32, SInt16, SInt32, Real32 };

struct Layout {
  Shape shape;
  Elem elem;
};

// The layout of a value tag; nullopt for bytes that are not value tags.
std::optional<Layout> LayoutOf(std::uint8_t tag) {
  // The low three bits give the element and the upper five the shape. Tag 0xC9 splits into 1 and
  // 0xC8, an array of UInt16; 0xD3 splits into 3 and 0xD0, an XY pair of SInt16.
  const std::uint8_t kind = tag & 0x07;
  if (kind > 5) return std::nullopt;
  const Elem elem = static_cast<Elem>(kind);
  switch (tag & 0xF8) {
    case 0xC0: return Layout{Shape::Scalar, elem};
    case 0xC8: return Layout{Shape::Array, elem};
    case 0xD0: return Layout{Shape::XY, elem};
    case 0xE0: return Layout{Shape::Box, elem};
    default: return std::nullopt;
  }
}

std::size_t ElemSize(Elem e) {
  switch (e) {
    case Elem::UByte: return 1;
    case Elem::UInt16: case Elem::SInt16: return 2;
    case Elem::UInt32: case Elem::SInt32: case Elem::Real32: return 4;
  }
  // ReadValue divides by this size, so a new element kind needs its own case above; reaching this
  // zero would divide by zero.
  return 0;
}

// Applies between tokens only. A value or an identifier may be preceded by such bytes, but inside
// a value they count as data.
bool IsWhitespace(std::uint8_t b) {
  return b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x20;
}

bool IsKnownOperator(std::uint8_t b) {
  for (XLOperator op : vorlgfx::kXLAllOperators) {
    if (static_cast<std::uint8_t>(op) == b) return true;
  }
  return false;
}

std::string Hex2(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::string AttrName(std::uint16_t id) {
  for (XLAttribute a : vorlgfx::kXLAllAttributes) {
    if (static_cast<std::uint16_t>(a) == id) return vorlgfx::XLAttributeName(a);
  }
  // Identifiers outside the table still get a readable label, so error messages can name them.
  return "attr#" + std::to_string(id);
}

// A cursor over the input that reports positions with the caller's base; the
// bytes themselves are read through the bounds-checked reader.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, std::size_t base) : r_(bytes), base_(base) {}

  bool at_end() const { return r_.at_end(); }
  // With a base of 100 and five bytes consumed this gives 105, which is the position used in
  // errors and stored offsets.
  std::size_t abs() const { return base_ + r_.pos(); }
  std::size_t left() const { return r_.remaining(); }
  // The byte at the cursor; only called when not at the end.
  std::uint8_t peek() const {
    std::uint8_t b = 0;
    (void)r_.peek_at(r_.pos(), b);
    return b;
  }
  bool skip(std::size_t n) { return r_.skip(n); }
  bool starts_with(std::span<const std::uint8_t> s) const {
    // The length test must come first, as it keeps memcmp from reading past the end of the input.
    return left() >= s.size() && std::memcmp(r_.data().data() + r_.pos(), s.data(), s.size()) == 0;
  }

  // Little-endian element of the given kind; false when fewer bytes remain.
  bool elem(Elem e, std::int64_t& iv, float& fv) {
    // Only one output is written: fv for Real32, iv for the rest. Callers that read a count,
    // length or identifier therefore pass a float they ignore.
    switch (e) {
      case Elem::UByte: return integer<std::uint8_t>(iv);
      case Elem::UInt16: return integer<std::uint16_t>(iv);
      case Elem::UInt32: return integer<std::uint32_t>(iv);
      case Elem::SInt16: return integer<std::int16_t>(iv);
      case Elem::SInt32: return integer<std::int32_t>(iv);
      case Elem::Real32: return r_.f32(fv);
    }
    return false;
  }

  // `n` bytes, or false when fewer remain.
  bool take(std::size_t n, std::span<const std::uint8_t>& out) { return r_.bytes(n, out); }

 private:
  template <typename T>
  bool integer(std::int64_t& iv) {
    T v;
    // The cursor moves only after a successful peek. T decides how the bytes widen: FF FF becomes
    // 65535 as UInt16 and -1 as SInt16.
    if (!r_.peek_at(r_.pos(), v) || !r_.skip(sizeof v)) return false;
    iv = v;
    return true;
  }

  vbytes::ByteReader r_;
  std::size_t base_;
};

struct Failure {
  std::size_t offset;
  std::string message;
};

// Reads one value whose tag is at the cursor.
std::optional<Failure> ReadValue(Reader& r, Value& out) {
  // Kept before the cursor moves, so truncation errors point at the tag and not at the place where
  // the bytes ran out.
  const std::size_t at = r.abs();
  const std::uint8_t tag = r.peek();
  // The caller must have seen LayoutOf accept this byte; dereferencing an empty optional is
  // undefined.
  const Layout layout = *LayoutOf(tag);
  const char* name = vorlgfx::XLDataTypeName(static_cast<XLDataType>(tag));
  const std::string what = name ? name : Hex2(tag);
  r.skip(1);
  out = Value{};
  out.type = static_cast<XLDataType>(tag);

  std::size_t count = 1;
  if (layout.shape == Shape::XY) count = 2;
  if (layout.shape == Shape::Box) count = 4;
  if (layout.shape == Shape::Array) {
    if (r.at_end()) return Failure{at, "truncated " + what + ": no element count"};
    const std::uint8_t ctag = r.peek();
    // An array carries a second tag that says how wide its element count is. C8 C0 03 41 42 43 is
    // a ubyte array with a one-byte count of 3, followed by its three elements.
    if (ctag != static_cast<std::uint8_t>(XLDataType::ubyte) && ctag != static_cast<std::uint8_t>(XLDataType::uint16)) {
      return Failure{r.abs(), what + " with its element count given as " + Hex2(ctag) + " (not ubyte or uint16)"};
    }
    r.skip(1);
    std::int64_t n = 0;
    float unused;
    if (!r.elem(ctag == 0xC0 ? Elem::UByte : Elem::UInt16, n, unused)) {
      return Failure{at, "truncated " + what + ": element count cut off"};
    }
    count = static_cast<std::size_t>(n);
  }
  // Compares whole elements: with 7 bytes left and two-byte elements, 7 / 2 = 3, so a count of 3
  // passes and 4 fails. A count of zero always passes and leaves the value empty.
  if (r.left() / ElemSize(layout.elem) < count) {
    return Failure{at, "truncated " + what + ": " + std::to_string(count) + " element(s) of " +
                           std::to_string(ElemSize(layout.elem)) + " byte(s) need more than the " +
                           std::to_string(r.left()) + " left"};
  }
  for (std::size_t k = 0; k < count; ++k) {
    std::int64_t iv = 0;
    float fv = 0;
    // The result can be ignored because the size test above has already proved that all elements
    // are present.
    r.elem(layout.elem, iv, fv);
    if (layout.elem == Elem::Real32) {
      out.reals.push_back(fv);
    } else {
      out.ints.push_back(iv);
    }
  }
  return std::nullopt;
}

// Reads the embedded data that follows an operator, when a data-length tag
// is next; keeps its bytes when `keep`.
std::optional<Failure> ReadEmbeddedData(Reader& r, Operation& op, bool keep) {
  // Data is optional, so the end of input or a different tag is no failure. The length tag must
  // directly follow the operator byte.
  if (r.at_end()) return std::nullopt;
  const std::uint8_t tag = r.peek();
  if (tag != static_cast<std::uint8_t>(XLDataType::dataLength) &&
      tag != static_cast<std::uint8_t>(XLDataType::dataLengthByte)) {
    return std::nullopt;
  }
  const std::size_t at = r.abs();
  r.skip(1);
  std::int64_t length = 0;
  float unused;
  const bool is_byte = tag == static_cast<std::uint8_t>(XLDataType::dataLengthByte);
  if (!r.elem(is_byte ? Elem::UByte : Elem::UInt32, length, unused)) {
    return Failure{at, std::string("truncated ") + (is_byte ? "dataLengthByte" : "dataLength") + " after " + op.name()};
  }
  std::span<const std::uint8_t> data;
  if (!r.take(static_cast<std::size_t>(length), data)) {
    return Failure{at, "embedded data of " + std::to_string(length) + " bytes after " + op.name() +
                           " runs past the end (" + std::to_string(r.left()) + " left)"};
  }
  // Set even for a length of zero, which keeps empty data distinct from no data. The size is
  // recorded whether or not the bytes are kept.
  op.has_data = true;
  op.data_size = data.size();
  if (keep) op.data.assign(data.begin(), data.end());
  return std::nullopt;
}

}  // namespace

bool Value::is_real() const {
  const auto tag = static_cast<std::uint8_t>(type);
  return (tag & 0x07) == 5;
}

// An index out of range yields 0.0, so a caller that must tell a missing element from a zero has
// to check the count itself.
double Value::num(std::size_t k) const {
  if (is_real()) return k < reals.size() ? reals[k] : 0.0;
  return k < ints.size() ? static_cast<double>(ints[k]) : 0.0;
}

std::string Value::text() const {
  std::string s;
  // Each element is narrowed to one char, so the text is faithful only for byte-sized elements.
  for (std::int64_t v : ints) s.push_back(static_cast<char>(v));
  return s;
}

std::string Value::str() const {
  const char* name = vorlgfx::XLDataTypeName(type);
  std::string out = name ? name : Hex2(static_cast<std::uint8_t>(type));
  const bool array = (static_cast<std::uint8_t>(type) & 0xF8) == 0xC8;
  if (array && type == XLDataType::ubyte_array && !ints.empty()) {
    bool printable = true;
    // A double quote also rules out the quoted form, since it would look like the end of the
    // string.
    for (std::int64_t v : ints) printable = printable && v >= 0x20 && v < 0x7F && v != '"';
    if (printable) return out + "(\"" + text() + "\")";
  }
  if (array) out += "[" + std::to_string(count()) + "]";
  out += "(";
  // Only arrays are cut, at 32 elements. The bracketed count still shows the full length, and
  // ",..." marks the cut.
  const std::size_t shown = array && count() > 32 ? 32 : count();
  for (std::size_t k = 0; k < shown; ++k) {
    if (k) out += ",";
    if (is_real()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(reals[k]));
      out += buf;
    } else {
      out += std::to_string(ints[k]);
    }
  }
  if (shown < count()) out += ",...";
  return out + ")";
}

std::string Operation::name() const {
  if (IsKnownOperator(code)) return vorlgfx::XLOperatorName(op());
  return "op#" + Hex2(code);
}

const Value* Operation::get(XLAttribute a) const {
  for (const Attribute& at : attributes) {
    // DecodeXl rejects repeated identifiers, so in a decoded operation the first match is the only
    // one. The pointer refers into attributes and lasts only as long as that vector is unchanged.
    if (at.id == static_cast<std::uint16_t>(a)) return &at.value;
  }
  return nullptr;
}

std::string Operation::str() const {
  std::string out = name();
  for (const Attribute& a : attributes) out += " " + AttrName(a.id) + "=" + a.value.str();
  if (has_data) out += " data[" + std::to_string(data_size) + "]";
  return out;
}

XlResult DecodeXl(std::span<const std::uint8_t> bytes, const Options& options, std::size_t base) {
  XlResult result;
  Reader r(bytes, base);
  detail::Checker checker(options);
  std::vector<Attribute> pending;  // attributes given so far for the next operator
  std::optional<Attribute> value;  // a value still waiting for its identifier

  // Operations and blocks gathered before the fault stay in the result, so a caller can see how
  // far decoding got.
  auto fail = [&](std::size_t offset, const std::string& message) {
    result.ok = false;
    result.error_offset = offset;
    result.error = "byte " + std::to_string(offset) + ": " + message;
    result.end = offset;
    return result;
  };

  while (!r.at_end()) {
    const std::uint8_t b = r.peek();
    const std::size_t at = r.abs();
    if (IsWhitespace(b)) {
      r.skip(1);
      continue;
    }
    if (b == kUel[0]) {
      if (!r.starts_with(kUel)) return fail(at, "escape byte that does not start a UEL");
      if (value || !pending.empty()) return fail(at, "UEL after attributes without their operator");
      // The UEL is not consumed: end becomes the offset of its escape byte, and the checker's
      // final test still runs.
      break;
    }
    if (LayoutOf(b)) {
      if (value) return fail(at, "a value follows the value at byte " + std::to_string(value->offset) +
                                     " that has no attribute identifier");
      Attribute a;
      a.offset = at;
      if (auto f = ReadValue(r, a.value)) return fail(f->offset, f->message);
      value = std::move(a);
      continue;
    }
    if (b == static_cast<std::uint8_t>(XLDataType::attr_ubyte) ||
        b == static_cast<std::uint8_t>(XLDataType::attr_uint16)) {
      const bool is_byte = b == static_cast<std::uint8_t>(XLDataType::attr_ubyte);
      r.skip(1);
      std::int64_t id = 0;
      float unused;
      if (!r.elem(is_byte ? Elem::UByte : Elem::UInt16, id, unused)) {
        return fail(at, std::string("truncated ") + (is_byte ? "attr_ubyte" : "attr_uint16") + " identifier");
      }
      // The identifier is read before this test so that the message can name it.
      if (!value) return fail(at, "attribute identifier " + AttrName(static_cast<std::uint16_t>(id)) + " without a value");
      for (const Attribute& p : pending) {
        if (p.id == id) return fail(at, "attribute " + AttrName(p.id) + " given twice");
      }
      value->id = static_cast<std::uint16_t>(id);
      pending.push_back(std::move(*value));
      // Moving from the optional does not empty it; without the reset the next value would be
      // refused as following an unidentified one.
      value.reset();
      continue;
    }
    if (b == static_cast<std::uint8_t>(XLDataType::dataLength) ||
        b == static_cast<std::uint8_t>(XLDataType::dataLengthByte)) {
      // ReadEmbeddedData consumes the length tag that belongs to an operator, so one met here is
      // stray.
      return fail(at, "embedded data where no operator precedes it");
    }
    // Tried before the operator lookup, and only between complete operations. A zero size with an
    // empty error means the bytes are no vendor block, and the byte goes on to the operator test.
    if (!value && pending.empty() && checker.TakesVendorBlock()) {
      VendorBlock block;
      std::string error;
      // Offsets in messages include the base but the span does not: base 100 and at 130 give index
      // 30.
      const std::size_t local = at - base;
      if (const std::size_t n = ReadVendorBlock(bytes.subspan(local), at, block, error)) {
        // The index of the operation that comes next: a block met after three operations gets 3.
        block.before_op = result.ops.size();
        result.blocks.push_back(std::move(block));
        r.skip(n);
        continue;
      }
      if (!error.empty()) return fail(at, error);
    }
    if (IsKnownOperator(b)) {
      if (value) return fail(value->offset, "value without an attribute identifier before operator " +
                                                std::string(vorlgfx::XLOperatorName(static_cast<XLOperator>(b))));
      Operation op;
      op.code = b;
      op.offset = at;
      op.attributes = std::move(pending);
      // A moved-from vector has unspecified contents, so it is cleared before the next operator's
      // attributes are collected.
      pending.clear();
      r.skip(1);
      if (auto f = ReadEmbeddedData(r, op, options.keep_data)) return fail(f->offset, f->message);
      // The checker carries state from one operation to the next, so it must see them in stream
      // order. An operation that fails is not added to the result.
      if (auto fault = checker.Check(op)) return fail(fault.offset, fault.message);
      result.ops.push_back(std::move(op));
      continue;
    }
    return fail(at, "byte " + Hex2(b) + " is neither a data type, an attribute, embedded data nor an operator");
  }

  const std::size_t end = r.abs();
  // These two tests matter when the input simply ran out, as the UEL branch has already refused
  // leftovers. They come before Finish so that an incomplete operation is reported first.
  if (value) return fail(value->offset, "stream ends after a value without its attribute identifier");
  if (!pending.empty()) return fail(pending.front().offset, "stream ends after attributes without their operator");
  if (auto fault = checker.Finish(end)) return fail(fault.offset, fault.message);
  result.ok = true;
  result.end = end;
  return result;
}

}  // namespace vtest::xl
