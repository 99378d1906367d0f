// File layout: the 224-byte file header, the header items 0-39, the record
// directory with its kind tables, and the record bodies; for the model file
// and for the base file it names.
#include <array>
#include <map>

#include "builder.h"

namespace modelc {

namespace {

// Compiles a JSON model source into the bytes of a model file and, when the source has a base
// object, of a base file. compile_source reads the names and revisions, gives the records to a
// Builder, makes the header items and has the bodies encoded. One lambda, lay_out, then writes
// either file: it computes the positions of tables and bodies first and emits the bytes in that
// same order. The two calls share a map of body offsets, so the base file must be laid out before
// the model file that points into it.
constexpr std::size_t kHeaderSize = 224;
// The text fields keep room for a closing zero, so a name has at most 63 bytes and a version text
// at most 23.
constexpr std::size_t kNameField = 64;
constexpr std::size_t kVersionField = 24;

// Shapes of the header items: stored count (false: one element) and element
// size (0: each element a u16 byte length and a stored string).
struct ItemShape {
  int id;
  const char* name;
  bool counted;
  int size;
};
// Items are written in this order with no id beside them, so a reader finds one only by the sizes
// of those before it. Moving a row or changing its shape shifts everything after it.
constexpr std::array<ItemShape, 40> kItems = {{
    {0, "", false, 4},  // written by the compiler: the byte length of items 1-39
    {1, "picture", false, 2},
    {2, "pjl_base_size", false, 4},
    {3, "item3", true, 2},
    {4, "copies_max", false, 2},
    {5, "color", false, 1},
    {6, "transform_mode", false, 4},
    {7, "device_flag", false, 1},
    {8, "item8", false, 4},
    {9, "item9", false, 4},
    {10, "custom_size_step", false, 2},
    {11, "item11", false, 4},
    {12, "option_mask", false, 4},
    {13, "color_profile", false, 0},
    {14, "item14", true, 1},
    {15, "item15", false, 4},
    {16, "print_rate", false, 2},
    {17, "model_text0", false, 0},
    {18, "color_engine_data", false, 0},
    {19, "render_dll", false, 0},
    {20, "job_attribute_library", false, 0},
    {21, "color_engine", false, 0},
    {22, "model_text5", false, 0},
    {23, "model_kind", false, 1},
    {24, "pjl_item_lines", false, 2},
    {25, "pjl_item_line_size", false, 2},
    {26, "features1", false, 4},
    {27, "item27", true, 2},
    {28, "fax_files", true, 0},
    {29, "ui_text29", false, 0},
    {30, "machine_registry_path", false, 0},
    {31, "info_text1", false, 0},
    {32, "info_text2", false, 0},
    {33, "user_registry_path", false, 0},
    {34, "ui_values", true, 2},
    {35, "resource_modules", true, 0},
    {36, "device_comm_files", true, 0},
    {37, "device_comm_extra", false, 0},
    {38, "ui_text38", false, 0},
    {39, "features2", true, 4},
}};

// Any size other than 1 or 2 writes four bytes; items of size 0 are strings and must not come
// here.
void put_fixed(Out& o, int size, std::uint32_t v) {
  if (size == 1) o.u8(static_cast<std::uint8_t>(v));
  else if (size == 2) o.u16(static_cast<std::uint16_t>(v));
  else o.u32(v);
}

// Chooses the same widths as put_fixed, whose casts would silently drop the high bits of a larger
// value.
std::uint32_t fixed_value(const json& v, int size, const std::string& where) {
  if (size == 1) return u8_of(v, where);
  if (size == 2) return u16_of(v, where);
  return u32_of(v, where);
}

// Items 1-39 of one file.
Bytes header_items(const json& items, Symbols& sym, const std::string& file) {
  // Null stands for a file without header items; the items are still written, from null values.
  if (!items.is_null() && !items.is_object()) throw CompileError(file + ": \"header_items\" is an object");
  std::map<int, json> by_id;
  // When `items` is null the iterator belongs to no container, so is_object() is tested before it
  // is compared with end().
  for (auto it = items.is_object() ? items.begin() : json::const_iterator(); items.is_object() && it != items.end();
       ++it) {
    int id = -1;
    for (const auto& s : kItems)
      if (it.key() == s.name || it.key() == std::to_string(s.id)) id = s.id;
    // Refuses item 0 as well as unknown keys, since its length is written by lay_out.
    if (id <= 0) throw CompileError(file + ": unknown header item \"" + it.key() + "\"");
    // An item can be given by name or by number, "copies_max" or "4"; if both are present, the one
    // visited later wins.
    by_id[id] = it.value();
  }
  Out o;
  for (const auto& s : kItems) {
    if (s.id == 0) continue;
    const std::string where = file + " header item " + std::to_string(s.id) + " (" + s.name + ")";
    // A missing item becomes null and is still written, because leaving it out would shift the
    // items behind it. Fixed numbers become 0 and lists get a count of 0.
    const json v = by_id.count(s.id) ? by_id[s.id] : json();
    if (!s.counted) {
      if (s.size == 0) {
        put_stored_string(o, v, sym.codec(), where);
      } else if (s.id == 1 && v.is_string()) {
        o.u16(sym.key_of(12, v, where));  // the model's picture, by label
      } else {
        put_fixed(o, s.size, v.is_null() ? 0 : fixed_value(v, s.size, where));
      }
      continue;
    }
    if (!v.is_null() && !v.is_array()) throw CompileError(where + ": a list is expected");
    const std::size_t n = v.is_array() ? v.size() : 0;
    if (n > 0xFFFF) throw CompileError(where + ": too many elements");
    // The list [5, 7] for item 34 is stored as 2, 5, 7 in two bytes each, six bytes in all.
    o.u16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      if (s.size == 0)
        put_stored_string(o, v[i], sym.codec(), where);
      else
        put_fixed(o, s.size, fixed_value(v[i], s.size, where));
    }
  }
  return o.take();
}

void put_text_field(Out& o, const std::string& ansi, std::size_t width, const std::string& where) {
  // The width counts encoded bytes, not characters; in codepage 932 one character can take two. A
  // text as long as the field is refused, so at least one zero follows it.
  if (ansi.size() >= width) throw CompileError(where + ": longer than " + std::to_string(width - 1) + " bytes");
  Bytes b(ansi.begin(), ansi.end());
  b.resize(width, 0);
  o.bytes(b);
}

// In the base file's own header `base_name` stays empty, which gives a field of zeros.
struct FileHead {
  std::string database_name;
  std::string version_text;
  std::uint32_t revision = 0;
  std::string model_name;
  std::string base_name;
};

Bytes file_header(const FileHead& h, const TextCodec& codec, const std::string& file) {
  Out o;
  put_text_field(o, codec.to_ansi(h.database_name, file), kNameField, file + " database_name");
  put_text_field(o, codec.to_ansi(h.version_text, file), kVersionField, file + " version_text");
  o.u32(0);
  // The format revision is the one big-endian number of the format.
  o.u8(static_cast<std::uint8_t>(h.revision >> 24)).u8(static_cast<std::uint8_t>(h.revision >> 16));
  // Revision 0x01020304 is stored as 01 02 03 04, high byte first.
  o.u8(static_cast<std::uint8_t>(h.revision >> 8)).u8(static_cast<std::uint8_t>(h.revision));
  put_text_field(o, codec.to_ansi(h.model_name, file), kNameField, file + " model_name");
  put_text_field(o, codec.to_ansi(h.base_name, file), kNameField, file + " base file name");
  Bytes b = o.take();
  // The fields add up to 64 + 24 + 4 + 4 + 64 + 64 = 224 bytes; this catches a change to one of
  // them that leaves kHeaderSize behind.
  if (b.size() != kHeaderSize) throw CompileError(file + ": header size");
  return b;
}

std::uint32_t checked_offset(std::size_t off, const std::string& file) {
  // Offsets are stored in 32 bits, so a larger one has to stop the compilation before the cast
  // cuts it short.
  if (off > 0xFFFFFFFFull) throw CompileError(file + ": file larger than 4 GB");
  return static_cast<std::uint32_t>(off);
}

}  // namespace

// Declared ahead so that compile can wrap it.
Compiled compile_source(const json& source);

// Turns exceptions of the JSON library, such as a number where "file" needs a string, into
// CompileError, so a caller need not know that library's types.
Compiled compile(const json& source) {
  try {
    return compile_source(source);
  } catch (const json::exception& e) {
    throw CompileError(e.what());
  }
}

Compiled compile_source(const json& source) {
  if (!source.is_object()) throw CompileError("a model source is an object");
  const int codepage = static_cast<int>(number(source.value("codepage", json(1252)), 0, 65535, "codepage"));
  if (codepage != 1252 && codepage != 932) throw CompileError("codepage is 1252 or 932");
  const std::string model_file = source.value("file", std::string());
  if (model_file.empty()) throw CompileError("\"file\" names the model file");

  FileHead mh;
  mh.database_name = source.value("database_name", std::string());
  mh.version_text = source.value("version_text", std::string());
  mh.revision = u32_of(field(source, "revision"), "revision");
  mh.model_name = source.value("model_name", std::string());

  const json& base = field(source, "base");
  // Anything but an object counts as no base; `bh` then keeps its defaults, with revision 0.
  const bool has_base = base.is_object();
  FileHead bh;
  std::string base_file;
  if (has_base) {
    base_file = base.value("file", std::string());
    if (base_file.empty()) throw CompileError("base: \"file\" names the base file");
    if (base_file.find_first_of("\\/:") != std::string::npos)
      throw CompileError("base: the base file is named without a directory");
    // What the base object leaves out is taken over from the model's own values.
    bh.database_name = base.value("database_name", mh.database_name);
    bh.version_text = base.value("version_text", mh.version_text);
    bh.revision = base.contains("revision") ? u32_of(base["revision"], "base revision") : mh.revision;
    bh.model_name = base.value("model_name", mh.model_name);
    mh.base_name = base_file;
  }

  Builder builder(field(source, "records"), field(base, "kinds"), has_base, mh.revision, bh.revision, codepage);
  // Header items may name records by label, so they are made after the
  // records are known and before the bodies are placed.
  const Bytes model_items = header_items(field(source, "header_items"), builder, model_file);
  const Bytes base_items = has_base ? header_items(field(base, "header_items"), builder, base_file) : Bytes();
  // Must come before lay_out, which works out offsets from the final body sizes.
  builder.encode_all();

  // Base file: header, items, a directory of empty kind tables, bodies.
  std::map<std::pair<int, std::size_t>, std::uint32_t> body_offsets;
  Compiled out;
  // Body offsets count from the start of the file that holds the body. They are keyed by kind and
  // by position in the full record list, so both calls use the same key for a record.
  auto lay_out = [&](const FileHead& head, const Bytes& items, bool is_base, const std::string& name) {
    Out o;
    o.bytes(file_header(head, builder.codec(), name));
    // This length is header item 0; it does not count its own four bytes.
    o.u32(static_cast<std::uint32_t>(items.size())).bytes(items);
    const std::size_t directory = o.size();
    // The directory has a 6-byte head and 7 bytes for each of the 21 kinds, 153 in all. With 100
    // bytes of items it starts at 224 + 4 + 100 = 328 and the tables at 481.
    const std::size_t tables = directory + 6 + 7 * kDirectoryKinds.size();
    std::size_t pos = tables;
    std::vector<std::size_t> table_at;
    for (const auto& k : kDirectoryKinds) {
      table_at.push_back(pos);
      // A table has a 6-byte head and 7 bytes per entry: source, key and offset. Two records make
      // 20 bytes, so a table at 481 puts the next at 501.
      pos += 6 + (is_base ? 0 : 7 * builder.records(k.kind).size());
    }
    // Bodies follow the tables, in directory order.
    std::size_t body = pos;
    for (const auto& k : kDirectoryKinds) {
      const auto& list = builder.records(k.kind);
      for (std::size_t i = 0; i < list.size(); ++i) {
        // Skips bodies that belong to the other file, while `i` still counts them.
        if (list[i].in_base != is_base) continue;
        body_offsets[{k.kind, i}] = checked_offset(body, name);
        body += list[i].body.size();
      }
    }
    o.u32(0).u16(0);
    for (std::size_t i = 0; i < kDirectoryKinds.size(); ++i) {
      o.u8(0).u8(0).u8(0);
      o.u32(checked_offset(table_at[i], name));
    }
    for (const auto& k : kDirectoryKinds) {
      const auto& list = builder.records(k.kind);
      // The model file lists all records, also those whose bodies lie in the base file; the base
      // file's tables stay empty.
      o.u32(0).u16(static_cast<std::uint16_t>(is_base ? 0 : list.size()));
      if (is_base) continue;
      if (list.size() > 0xFFFF) throw CompileError(name + ": too many records of one kind");
      // The offsets of the model's own bodies come from the loop above, those of base records from
      // the earlier call; at() throws if one is absent.
      for (std::size_t i = 0; i < list.size(); ++i)
        o.u8(list[i].source).u16(list[i].key).u32(body_offsets.at({k.kind, i}));
    }
    // Must visit the bodies in the order in which the offsets were assigned, or the table entries
    // would point at the wrong bytes.
    for (const auto& k : kDirectoryKinds)
      for (const auto& r : builder.records(k.kind))
        if (r.in_base == is_base) o.bytes(r.body);
    return o.take();
  };
  // The base file first: the model file's tables need its body offsets.
  if (has_base) out.base = OutputFile{base_file, lay_out(bh, base_items, true, base_file)};
  out.model = OutputFile{model_file, lay_out(mh, model_items, false, model_file)};
  return out;
}

}  // namespace modelc
