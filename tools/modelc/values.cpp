// Encoders of the pieces that record bodies and header items are made of.
#include "values.h"

#include <iconv.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <memory>

namespace modelc {

// Turns pieces of the JSON source into the bytes that records and header items consist of, and
// throws CompileError with the place in the source when a piece does not fit. Numbers and hex
// texts are checked first; texts are converted to the code page and stored inverted; typed values,
// value items and condition lists are built on top of these and appended to an Out. Symbols
// supplies the text codec and turns references into keys or positions. A missing member reads as
// null throughout, which lets the encoders choose between a default and an error.
const json& field(const json& obj, const char* name) {
  static const json null_value;
  if (!obj.is_object()) return null_value;
  auto it = obj.find(name);
  return it == obj.end() ? null_value : *it;
}

// Both bounds are inclusive. Integers, booleans and strings are accepted, while a fraction such as
// 1.5 or a null is an error, so a required member that is missing gets reported here.
std::int64_t number(const json& v, std::int64_t lo, std::int64_t hi, const std::string& where) {
  std::int64_t n = 0;
  if (v.is_number_integer()) {
    n = v.get<std::int64_t>();
  } else if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) throw CompileError(where + ": number too large");
    n = static_cast<std::int64_t>(u);
  } else if (v.is_boolean()) {
    n = v.get<bool>() ? 1 : 0;
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    std::size_t used = 0;
    try {
      // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "010" is 8.
      n = std::stoll(s, &used, 0);
    } catch (const std::exception&) {
      throw CompileError(where + ": \"" + s + "\" is no number");
    }
    // stoll stops quietly at the first character it cannot use: for "12ab" it returns 12 with used
    // at 2 of 4. Comparing the lengths turns such a half-read string into an error.
    if (used != s.size()) throw CompileError(where + ": \"" + s + "\" is no number");
  } else {
    throw CompileError(where + ": a number is expected, not " + v.dump());
  }
  if (n < lo || n > hi) throw CompileError(where + ": " + std::to_string(n) + " is out of range");
  return n;
}

std::uint8_t u8_of(const json& v, const std::string& where) {
  return static_cast<std::uint8_t>(number(v, 0, 0xFF, where));
}
std::uint16_t u16_of(const json& v, const std::string& where) {
  return static_cast<std::uint16_t>(number(v, 0, 0xFFFF, where));
}
std::uint32_t u32_of(const json& v, const std::string& where) {
  return static_cast<std::uint32_t>(number(v, 0, 0xFFFFFFFFll, where));
}

// Guards the narrowing cast: without the check a size of 65536 would be written as 0 and the
// reader would lose its place in the data.
std::uint16_t u16_size(std::size_t n, const std::string& where) {
  if (n > 0xFFFF) throw CompileError(where + ": " + std::to_string(n) + " is more than a 16-bit count or length holds");
  return static_cast<std::uint16_t>(n);
}

Bytes hex_bytes(const std::string& text, const std::string& where) {
  Bytes out;
  // Holds the first digit of a byte until the second arrives; -1 means none is waiting. White
  // space is skipped without resetting it, so "4 1" still gives the single byte 41.
  int hi = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else throw CompileError(where + ": bad hex digit '" + std::string(1, c) + "'");
    if (hi < 0) {
      hi = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(hi << 4 | d));
      hi = -1;
    }
  }
  // A digit left waiting at the end means half a byte, which is reported rather than dropped or
  // padded.
  if (hi >= 0) throw CompileError(where + ": odd number of hex digits");
  return out;
}

Bytes hex_field(const json& v, const std::string& where) {
  if (v.is_null()) return {};
  if (v.is_string()) return hex_bytes(v.get<std::string>(), where);
  if (!v.is_array()) throw CompileError(where + ": hex bytes are a text or a list of texts");
  // The parts are joined before decoding, so errors such as an odd digit count are judged over the
  // whole list and not part by part.
  std::string all;
  for (const auto& part : v) {
    if (!part.is_string()) throw CompileError(where + ": hex bytes are a text or a list of texts");
    all += part.get<std::string>();
    all += ' ';
  }
  return hex_bytes(all, where);
}

std::string TextCodec::to_ansi(const std::string& utf8, const std::string& where) const {
  // Plain ASCII has the same bytes in UTF-8 and in the target code pages, so it is returned
  // unchanged and needs no converter.
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) return utf8;
  const char* target = codepage_ == 932 ? "CP932" : "CP1252";
  iconv_t cd = iconv_open(target, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw CompileError(where + ": no converter to " + target);
  // Closes the converter on every way out, including the throw for a text the code page cannot
  // hold.
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
  std::string in = utf8;
  std::string out(in.size() * 2 + 8, '\0');
  char* ip = in.data();
  std::size_t il = in.size();
  char* op = out.data();
  std::size_t ol = out.size();
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1))
    throw CompileError(where + ": \"" + utf8 + "\" cannot be written in code page " + std::to_string(codepage_));
  // iconv lowers ol by the bytes it writes, so the difference is the length used. A two-byte "é"
  // gets a buffer of 12; one byte is written for code page 1252, ol ends at 11, and the text is
  // cut to 1.
  out.resize(out.size() - ol);
  return out;
}

namespace {

// "A" is stored as BE FF. Input ends at a zero byte, since its inverse would be the terminator. An
// empty text still yields FF, which keeps it distinct from an absent text with no bytes.
Bytes inverted(const std::string& ansi) {
  Bytes b;
  for (unsigned char c : ansi) {
    if (c == 0) break;
    b.push_back(static_cast<std::uint8_t>(~c));
  }
  b.push_back(0xFF);  // the terminator, inverted
  return b;
}

}  // namespace

Bytes stored_string(const json& text, const TextCodec& codec, const std::string& where) {
  if (text.is_null()) return {};
  if (text.is_string()) {
    Bytes b = inverted(codec.to_ansi(text.get<std::string>(), where));
    // Called for its check; the returned size is not needed.
    u16_size(b.size(), where + " text");
    return b;
  }
  if (!text.is_object()) throw CompileError(where + ": a text is a string or an object");
  // Hex is stored exactly as written, neither inverted nor terminated, so the source has to supply
  // both.
  if (text.contains("hex")) {
    Bytes b = hex_field(field(text, "hex"), where);
    if (b.size() > 0xFFFF) throw CompileError(where + ": text too long");
    return b;
  }
  const json& res = field(text, "res");
  if (!res.is_array() || res.size() != 2) throw CompileError(where + ": \"res\" is [module, string id]");
  const std::uint16_t module = u16_of(res[0], where + " module");
  const std::uint16_t id = u16_of(res[1], where + " string id");
  if (module == 0 || id == 0) throw CompileError(where + ": module and string id of a reference are not 0");
  // The bytes in front of the reference are the inverted fallback text, so
  // that a reader without the module still finds a sensible text.
  const json& fallback = field(text, "text");
  Bytes b = inverted(fallback.is_string() ? codec.to_ansi(fallback.get<std::string>(), where) : std::string());
  // Module and id follow the terminator uninverted, low byte first, and a zero closes the
  // reference. Module 1 and id 258 without a fallback give FF 01 00 02 01 00.
  b.push_back(static_cast<std::uint8_t>(module));
  b.push_back(static_cast<std::uint8_t>(module >> 8));
  b.push_back(static_cast<std::uint8_t>(id));
  b.push_back(static_cast<std::uint8_t>(id >> 8));
  b.push_back(0);
  if (b.size() > 0xFFFF) throw CompileError(where + ": text too long");
  return b;
}

void put_stored_string(Out& out, const json& text, const TextCodec& codec, const std::string& where) {
  const Bytes b = stored_string(text, codec, where);
  // stored_string has already limited the size, so the cast loses nothing. An absent text is
  // written as length 0 with no bytes after it.
  out.u16(static_cast<std::uint16_t>(b.size())).bytes(b);
}

namespace {

void put_le(Bytes& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// The first member recognised in the order below decides the form. What is written is the type, a
// 16-bit length and the value's bytes.
void put_typed_value(Out& out, const json& v, Symbols& sym, const std::string& where) {
  if (!v.is_object() || v.empty()) throw CompileError(where + ": a typed value is an object such as {\"u16\": 1}");
  std::uint8_t type = 0;
  Bytes value;
  if (v.contains("flag")) {
    type = 1;
    value.push_back(number(v["flag"], 0, 255, where) ? 1 : 0);
  } else if (v.contains("i16")) {
    type = 2;
    // The cast to the unsigned type of the same width keeps the two's complement bits: -2 becomes
    // FE FF.
    put_le(value, static_cast<std::uint16_t>(number(v["i16"], -32768, 32767, where)), 2);
  } else if (v.contains("u16")) {
    type = 3;
    put_le(value, u16_of(v["u16"], where), 2);
  } else if (v.contains("i32")) {
    type = 4;
    put_le(value, static_cast<std::uint32_t>(number(v["i32"], INT32_MIN, INT32_MAX, where)), 4);
  } else if (v.contains("u32")) {
    type = 5;
    put_le(value, u32_of(v["u32"], where), 4);
  } else if (v.contains("text")) {
    type = 6;
    value = stored_string(v["text"], sym.codec(), where);
    if (value.empty()) throw CompileError(where + ": a text value needs a text; write {\"none\": 6} for none");
  } else if (v.contains("f32")) {
    type = 7;
    if (!v["f32"].is_number()) throw CompileError(where + ": f32 needs a number");
    put_le(value, std::bit_cast<std::uint32_t>(v["f32"].get<float>()), 4);
  } else if (v.contains("u8")) {
    type = 8;
    value.push_back(u8_of(v["u8"], where));
  } else if (v.contains("long")) {
    type = 10;
    put_le(value, static_cast<std::uint32_t>(number(v["long"], INT32_MIN, INT32_MAX, where)), 4);
  } else if (v.contains("array")) {
    type = 128;
    // An array operand holds no elements, just the 16-bit position of the array record that
    // Symbols finds for the reference.
    put_le(value, sym.index_of(20, v["array"], where), 2);
  } else if (v.contains("none")) {
    type = u8_of(v["none"], where);
  } else if (v.contains("type") && v.contains("hex")) {
    type = u8_of(v["type"], where);
    value = hex_field(v["hex"], where);
  } else {
    throw CompileError(where + ": unknown typed value " + v.dump());
  }
  std::uint16_t length = static_cast<std::uint16_t>(value.size());
  // The length above was cut to 16 bits before this test, so the test has to look at the full size
  // and come before anything is written.
  if (value.size() > 0xFFFF) throw CompileError(where + ": value too long");
  if (v.contains("length")) {
    // Types 1 and 10 store a fixed number of bytes whatever the length says;
    // other types store exactly `length` bytes.
    length = u16_of(v["length"], where);
    if (type != 1 && type != 10 && length != value.size())
      throw CompileError(where + ": \"length\" differs from the value's bytes");
  }
  out.u8(type).u16(length);
  // The bytes written are those of the value, not as many as the length says: {"flag": 1,
  // "length": 4} stores length 4 and one byte. A length of 0 leaves the bytes out.
  if (length != 0) out.bytes(value);
}

void put_value_item(Out& out, const json& item, Symbols& sym, const std::string& where) {
  if (!item.is_object()) throw CompileError(where + ": a value item is an object");
  const json& op = field(item, "op");
  std::uint8_t code = 1;
  if (op.is_string()) {
    // A string that is none of the known signs is read as a number, so "7" and "0x07" both work,
    // and anything else is an error from number().
    const std::string s = op.get<std::string>();
    if (s == "==") code = 1;
    else if (s == "!=") code = 2;
    else if (s == "<") code = 3;
    else if (s == "<=") code = 4;
    else if (s == ">") code = 5;
    else if (s == ">=") code = 6;
    else if (s == "pair") code = 9;
    else code = u8_of(op, where + " op");
  } else if (!op.is_null()) {
    code = u8_of(op, where + " op");
  }
  out.u16(u16_of(item.value("kept", json(0)), where + " kept"));
  out.u8(code);
  // The setting has no default: when it is missing, field() returns null and the number check
  // rejects it.
  out.u16(u16_of(field(item, "setting"), where + " setting"));
  const json& value = field(item, "value");
  if (value.is_null())
    out.u8(0).u16(0);  // no operand
  else
    put_typed_value(out, value, sym, where + " value");
}

void put_counted(Out& out, std::size_t count, const std::string& where,
                 const std::function<void(Out&, std::size_t)>& element) {
  if (count > 0xFFFF) throw CompileError(where + ": too many elements");
  // The byte length goes in front of the data, so the elements are collected in a buffer first.
  // The length includes the 2-byte count: three 16-bit keys give 8, an empty list gives 2.
  Out inner;
  inner.u16(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) element(inner, i);
  const Bytes b = inner.take();
  out.u32(static_cast<std::uint32_t>(b.size())).bytes(b);
}

void put_key_array(Out& out, const json& list, int kind, Symbols& sym, const std::string& where) {
  if (!list.is_null() && !list.is_array()) throw CompileError(where + ": a list is expected");
  const std::size_t n = list.is_array() ? list.size() : 0;
  put_counted(out, n, where, [&](Out& o, std::size_t i) {
    o.u16(sym.key_of(kind, list[i], where + "[" + std::to_string(i) + "]"));
  });
}

void put_conditions(Out& out, const json& list, Symbols& sym, const std::string& where) {
  if (!list.is_null() && !list.is_array()) throw CompileError(where + ": a list of conditions is expected");
  const std::size_t n = list.is_array() ? list.size() : 0;
  put_counted(out, n, where, [&](Out& o, std::size_t i) {
    const std::string w = where + "[" + std::to_string(i) + "]";
    put_value_item(o, list[i], sym, w);
    const json& c = field(list[i], "connector");
    // The last condition ends the list and the others are joined by "and" unless the source says
    // otherwise; a single condition gets 3. An explicit connector replaces this default at any
    // position.
    std::uint8_t code = i + 1 == n ? 3 : 1;
    if (c.is_string()) {
      const std::string s = c.get<std::string>();
      if (s == "and") code = 1;
      else if (s == "or") code = 2;
      else if (s == "end") code = 3;
      else throw CompileError(w + ": connector is \"and\", \"or\", \"end\" or a number");
    } else if (!c.is_null()) {
      // A number is taken as it stands within 0 to 255. Unlike an operator, a connector written as
      // a numeric string is refused above.
      code = u8_of(c, w + " connector");
    }
    o.u8(code);
  });
}

}  // namespace modelc
