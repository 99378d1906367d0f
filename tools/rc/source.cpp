// Reading a resource source (JSON) into resources.
//
// {
//   "language": 1036,                         default language (0 = neutral)
//   "strings": { "16": "text", ... },          strings in the default language
//   "string_tables": [ { "language": 1041, "strings": { ... } } ],
//   "dialogs": [ { "id": 101, "style": "WS_CHILD | DS_CONTROL", "exstyle": 0,
//                  "help_id": 0, "x": 0, "y": 0, "cx": 252, "cy": 218,
//                  "caption": "Paper", "menu": 5, "class": "name",
//                  "font": { "size": 8, "face": "MS Shell Dlg", "weight": 400,
//                            "italic": false, "charset": 1 },
//                  "controls": [ { "class": "BUTTON", "id": 1, "text": "OK",
//                                  "style": [...], "exstyle": 0, "help_id": 0,
//                                  "x": 0, "y": 0, "cx": 50, "cy": 14,
//                                  "data": "hex bytes" } ] } ],
//   "bitmaps": [ { "id": 100, "file": "paper.png" } ],        .png or .bmp
//   "icons": [ { "id": 252, "file": "check.ico" },            .ico or .png
//              { "id": 253, "files": ["a16.png", "a32.png"] } ],
//   "data": [ { "type": "RCDATA", "id": 6, "file": "x.bin" },  or "hex", "text"
//             { "type": 260, "name": "GLYPHS", "hex": "00 01" } ],
//   "version": { "file_version": "1.0.0.3", "product_version": "5.2.0.0",
//                "file_type": 2, "file_subtype": 0,
//                "string_tables": [ { "language": 1033, "codepage": 1200,
//                                     "strings": { "ProductVersion": "5.2.0.0" } } ] }
// }
//
// Every resource may name "language"; names ("name") are kept in upper case;
// a control's "text" may be {"id": n} for a picture's resource id; a style is
// a number, a text of names and numbers joined by '|', or a list of them.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

#include "rc.h"
#include "vplat/machine.h"

namespace vorl::rc {
namespace rsrc = vplat::rsrc;
using nlohmann::json;
namespace {

// Turns a JSON text into resource records and hands them to write_image for the finished image.
// compile_source parses the text, then passes one Context by reference through the section
// readers, which append records and the paths of the files they read. The default language must be
// set before the readers run, because language_of falls back on it. Strings take another path:
// they are gathered per language across their tables and cut into blocks afterwards. Faults leave
// as CompileError; compile_source translates the JSON library's own exceptions, so readers can
// rely on at() and get() to report missing or mistyped fields.
struct Context {
  std::filesystem::path base;
  // Paths in the order they were read, already joined with base; a file named twice appears twice.
  std::vector<std::filesystem::path> inputs;
  std::uint16_t language = 0;
  // Shared by all icons of the source, whatever their language: if the first icon has two pictures
  // they take ids 1 and 2, and the next icon starts at 3.
  std::uint16_t next_icon_id = 1;
  std::vector<Resource> resources;
};

// Refuses a misspelled field instead of silently ignoring it, and guarantees an object for the
// contains() and at() calls that follow. A missing field goes unnoticed here; callers test for it
// or let at() throw.
void check_keys(const json& j, std::initializer_list<std::string_view> allowed, const std::string& what) {
  if (!j.is_object()) throw CompileError(what + ": expected an object");
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (auto a : allowed) known = known || a == key;
    if (!known) throw CompileError(what + ": unknown field \"" + key + "\"");
  }
}

// Callers narrow the result with a static_cast, so lo and hi must lie within the target type for
// nothing to be cut off. A value written as 1.0 is a floating-point number to the JSON library and
// is refused.
std::int64_t integer(const json& j, const std::string& what, std::int64_t lo, std::int64_t hi) {
  if (!j.is_number_integer()) throw CompileError(what + ": expected a whole number");
  const auto v = j.get<std::int64_t>();
  if (v < lo || v > hi) throw CompileError(what + ": " + std::to_string(v) + " out of range");
  return v;
}

std::u16string text(const json& j, const std::string& what) {
  if (!j.is_string()) throw CompileError(what + ": expected a text");
  return vplat::from_utf8(j.get<std::string>());
}

// Accepts decimal, or hexadecimal after 0x: "0x40" gives 64. A leading zero alone doesn't change
// the base, so "010" is 10. A bare "0x" is too short to count as a prefix and fails on the 'x' as
// a bad digit.
std::uint32_t parse_number(std::string_view s, const std::string& what) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint64_t v = 0;
  // Reached for example by a version such as "1..2.3", whose second part is empty.
  if (s.empty()) throw CompileError(what + ": empty number");
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) throw CompileError(what + ": bad number \"" + std::string(s) + "\"");
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Tested after each digit, so v is at most 0xFFFFFFFF when it is next multiplied and the
    // 64-bit value can't wrap, however long the text is.
    if (v > 0xFFFFFFFFull) throw CompileError(what + ": number too large");
  }
  return static_cast<std::uint32_t>(v);
}

std::uint32_t style(const json& j, const std::string& what) {
  // A field left out arrives as null, because the callers pass value(..., json()), and means no
  // style bits.
  if (j.is_null()) return 0;
  if (j.is_number_integer()) return static_cast<std::uint32_t>(integer(j, what, 0, 0xFFFFFFFF));
  if (j.is_array()) {
    std::uint32_t v = 0;
    // The recursion lets a list mix numbers, texts and further lists; their bits are ORed, so
    // order and repetition don't matter.
    for (const auto& e : j) v |= style(e, what);
    return v;
  }
  if (!j.is_string()) throw CompileError(what + ": expected a style");
  const std::string s = j.get<std::string>();
  std::uint32_t v = 0;
  std::size_t start = 0;
  // The comparison includes s.size() so that an empty last part is still seen. For "A|" the second
  // pass starts at 2, equal to the size, finds an empty part and throws; an empty text fails the
  // same way on its first pass.
  while (start <= s.size()) {
    std::size_t end = s.find('|', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    // For a part of blanks alone, find_first_not_of returns npos and this erases everything. The
    // next line then computes npos + 1, which is 0, and erases from the start of an empty text,
    // leaving the empty part for the test below.
    part.erase(0, part.find_first_not_of(" \t"));
    part.erase(part.find_last_not_of(" \t") + 1);
    if (part.empty()) throw CompileError(what + ": empty part in \"" + s + "\"");
    // The first character decides: a digit means a number, anything else is looked up as a style
    // name.
    if (part[0] >= '0' && part[0] <= '9') {
      v |= parse_number(part, what);
    } else if (auto known = style_value(part)) {
      v |= *known;
    } else {
      throw CompileError(what + ": unknown style \"" + part + "\"");
    }
    start = end + 1;
  }
  return v;
}

// Joins the name to the base directory; an absolute name replaces the base, as the path operator
// defines. The path is recorded as an input once the file has been opened and read.
Bytes read_file(Context& c, const json& j, const std::string& what) {
  if (!j.is_string()) throw CompileError(what + ": expected a file name");
  const std::filesystem::path p = c.base / j.get<std::string>();
  std::ifstream in(p, std::ios::binary);
  if (!in) throw CompileError(what + ": cannot read " + p.string());
  // The extra parentheses around the first argument keep the line from being parsed as a function
  // declaration. Stream buffer iterators deliver raw bytes without skipping white space.
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  c.inputs.push_back(p);
  return b;
}

// Pairs digits as they come, ignoring separators even inside a byte, so "0 1" is the single byte
// 0x01. An empty text gives no bytes.
Bytes hex_bytes(const json& j, const std::string& what) {
  if (!j.is_string()) throw CompileError(what + ": expected hex digits");
  Bytes out;
  // The first digit of an unfinished byte, or -1 when none is pending.
  int high = -1;
  for (char ch : j.get<std::string>()) {
    int d = -1;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else if (ch == ' ' || ch == '\n' || ch == '\t' || ch == ',') continue;
    else throw CompileError(what + ": bad hex digit");
    if (high < 0) {
      high = d;
    } else {
      // The shift binds tighter than the OR: for "2A", 2 << 4 is 0x20, and with 0x0A that makes
      // 0x2A.
      out.push_back(static_cast<std::uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  if (high >= 0) throw CompileError(what + ": odd number of hex digits");
  return out;
}

// "id" (a number) or "name" (a text) of a resource.
rsrc::ResourceKey resource_name(const json& item, const std::string& what) {
  rsrc::ResourceKey k;
  const bool has_id = item.contains("id"), has_name = item.contains("name");
  // Equal flags mean that both fields are present or neither is; both cases are refused.
  if (has_id == has_name) throw CompileError(what + ": give either \"id\" or \"name\"");
  if (has_id) {
    // Indexing a const JSON object needs the key to exist, so each such access in these readers
    // follows a contains() test or an earlier at().
    k.id = static_cast<std::uint16_t>(integer(item["id"], what + " id", 1, 0xFFFF));
  } else {
    // Folding happens before the key is stored, so "logo" and "LOGO" name the same resource and
    // count as duplicates within one type and language.
    k.name = vplat::fold_case(text(item["name"], what + " name"));
    if (k.name.empty()) throw CompileError(what + ": empty name");
  }
  return k;
}

// An explicit 0 counts as given: it selects the neutral language even when the source's default is
// another one.
std::uint16_t language_of(const Context& c, const json& item, const std::string& what) {
  return item.contains("language") ? static_cast<std::uint16_t>(integer(item["language"], what + " language", 0, 0xFFFF))
                                   : c.language;
}

// For resources whose type is one of the predefined numbers. data() builds its records itself,
// since its type may also be a name.
void add(Context& c, rsrc::ResourceType type, rsrc::ResourceKey name, std::uint16_t language, Bytes data) {
  Resource r;
  r.type.id = static_cast<std::uint16_t>(type);
  r.name = std::move(name);
  r.language = language;
  r.data = std::move(data);
  c.resources.push_back(std::move(r));
}

// A whole number and {"id": n} both give an id, while any text stays a text, even one made of
// digits such as "5".
rsrc::TextOrId text_or_id(const json& j, const std::string& what) {
  rsrc::TextOrId v;
  if (j.is_number_integer()) {
    v.id = static_cast<std::uint16_t>(integer(j, what, 1, 0xFFFE));
  } else if (j.is_object()) {
    check_keys(j, {"id"}, what);
    v.id = static_cast<std::uint16_t>(integer(j.at("id"), what, 1, 0xFFFE));
  } else {
    v.text = text(j, what);
  }
  return v;
}

// Replaces the name of a predefined control class by its atom, ignoring case: "Edit" becomes 0x81.
// Other names, such as "msctls_updown32", fall through and stay texts; a number is taken as an
// atom directly.
rsrc::TextOrId window_class(const json& j, const std::string& what) {
  if (j.is_string()) {
    const std::u16string name = text(j, what);
    for (std::uint16_t atom = 0x80; atom <= 0x85; ++atom)
      if (vplat::equal_nocase(rsrc::control_class_name(atom), name)) return rsrc::TextOrId{atom, {}};
  }
  return text_or_id(j, what);
}

// A missing coordinate or size is 0. The bounds are those of a signed 16-bit value, so 40000 is
// refused rather than wrapping to a negative position.
SHORT unit(const json& j, const char* key, const std::string& what) {
  return j.contains(key) ? static_cast<SHORT>(integer(j[key], what + " " + key, -32768, 32767)) : 0;
}

void dialogs(Context& c, const json& list) {
  if (!list.is_array()) throw CompileError("dialogs: expected a list");
  for (const auto& d : list) {
    std::string what = "dialog";
    check_keys(d, {"id", "name", "language", "style", "exstyle", "help_id", "x", "y", "cx", "cy", "caption", "menu",
                   "class", "font", "controls"},
               what);
    const auto name = resource_name(d, what);
    // Later messages carry the number, as in "dialog 7 style"; a dialog with a name is reported as
    // plain "dialog".
    what += name.is_id() ? " " + std::to_string(name.id) : "";
    rsrc::DialogTemplate t;
    t.style = style(d.value("style", json()), what + " style");
    t.ex_style = style(d.value("exstyle", json()), what + " exstyle");
    if (d.contains("help_id")) t.help_id = static_cast<DWORD>(integer(d["help_id"], what + " help_id", 0, 0xFFFFFFFF));
    t.x = unit(d, "x", what), t.y = unit(d, "y", what), t.cx = unit(d, "cx", what), t.cy = unit(d, "cy", what);
    if (d.contains("caption")) t.caption = text(d["caption"], what + " caption");
    if (d.contains("menu")) t.menu = text_or_id(d["menu"], what + " menu");
    // Goes through text_or_id and not window_class, so a control class name given here stays a
    // text and isn't turned into an atom.
    if (d.contains("class")) t.window_class = text_or_id(d["class"], what + " class");
    if (d.contains("font")) {
      const json& f = d["font"];
      check_keys(f, {"size", "face", "weight", "italic", "charset"}, what + " font");
      rsrc::DialogFont font;
      // Size and face are mandatory once a font is given, since at() throws without them. The
      // remaining fields keep the defaults of DialogFont when absent.
      font.point_size = static_cast<std::uint16_t>(integer(f.at("size"), what + " font size", 1, 0xFFFF));
      font.face = text(f.at("face"), what + " font face");
      if (f.contains("weight")) font.weight = static_cast<std::uint16_t>(integer(f["weight"], what + " font weight", 0, 1000));
      // A value other than true or false makes get<bool>() throw, which compile_source reports as
      // a CompileError.
      if (f.contains("italic")) font.italic = f["italic"].get<bool>() ? 1 : 0;
      if (f.contains("charset")) font.charset = static_cast<std::uint8_t>(integer(f["charset"], what + " font charset", 0, 255));
      t.font = std::move(font);
    }
    if (d.contains("controls")) {
      if (!d["controls"].is_array()) throw CompileError(what + " controls: expected a list");
      // Controls are counted from 1 in messages, because their ids may be missing or repeated.
      int n = 0;
      for (const auto& k : d["controls"]) {
        const std::string cw = what + " control " + std::to_string(++n);
        check_keys(k, {"class", "id", "text", "style", "exstyle", "help_id", "x", "y", "cx", "cy", "data"}, cw);
        rsrc::DialogControl ctl;
        if (!k.contains("class")) throw CompileError(cw + ": needs a class");
        ctl.window_class = window_class(k["class"], cw + " class");
        // Allows -1 as well as the full unsigned range; the cast turns -1 into 0xFFFFFFFF, the
        // same value that 4294967295 gives.
        if (k.contains("id")) ctl.id = static_cast<DWORD>(integer(k["id"], cw + " id", -1, 0xFFFFFFFF));
        if (k.contains("text")) ctl.text = text_or_id(k["text"], cw + " text");
        ctl.style = style(k.value("style", json()), cw + " style");
        ctl.ex_style = style(k.value("exstyle", json()), cw + " exstyle");
        if (k.contains("help_id")) ctl.help_id = static_cast<DWORD>(integer(k["help_id"], cw + " help_id", 0, 0xFFFFFFFF));
        ctl.x = unit(k, "x", cw), ctl.y = unit(k, "y", cw), ctl.cx = unit(k, "cx", cw), ctl.cy = unit(k, "cy", cw);
        if (k.contains("data")) ctl.creation_data = hex_bytes(k["data"], cw + " data");
        t.controls.push_back(std::move(ctl));
      }
    }
    add(c, rsrc::ResourceType::kDialog, name, language_of(c, d, what), encode_dialog(t));
  }
}

void bitmaps(Context& c, const json& list) {
  if (!list.is_array()) throw CompileError("bitmaps: expected a list");
  for (const auto& b : list) {
    check_keys(b, {"id", "name", "language", "file"}, "bitmap");
    const auto name = resource_name(b, "bitmap");
    const std::string file = b.at("file").get<std::string>();
    const std::string what = "bitmap " + file;
    // The file is read before its extension is looked at, so a missing file of an unsupported kind
    // is reported as unreadable.
    const Bytes data = read_file(c, b["file"], what);
    // Folded to upper case, so the comparisons below accept .png, .PNG and mixed spellings alike.
    const auto ext = vplat::fold_case(vplat::from_utf8(std::filesystem::path(file).extension().string()));
    Bytes dib;
    if (ext == u".PNG") dib = png_to_dib(data, what);
    else if (ext == u".BMP") dib = bmp_to_dib(data, what);
    else throw CompileError(what + ": a bitmap is a .png or .bmp file");
    add(c, rsrc::ResourceType::kBitmap, name, language_of(c, b, what), std::move(dib));
  }
}

void icons(Context& c, const json& list) {
  if (!list.is_array()) throw CompileError("icons: expected a list");
  for (const auto& i : list) {
    check_keys(i, {"id", "name", "language", "file", "files"}, "icon");
    const auto name = resource_name(i, "icon");
    // Both spellings end up as one list, so a single "file" takes the same path as "files".
    json files = json::array();
    if (i.contains("file") == i.contains("files")) throw CompileError("icon: give either \"file\" or \"files\"");
    if (i.contains("file")) files.push_back(i["file"]);
    else files = i["files"];
    std::vector<IconImage> images;
    for (const auto& f : files) {
      const std::string file = f.get<std::string>();
      const std::string what = "icon " + file;
      const Bytes data = read_file(c, f, what);
      const auto ext = vplat::fold_case(vplat::from_utf8(std::filesystem::path(file).extension().string()));
      if (ext == u".ICO") {
        // One .ico may hold several pictures; they join the list in file order, and .ico and .png
        // files can be mixed within one icon.
        for (auto& img : ico_images(data, what)) images.push_back(std::move(img));
      } else if (ext == u".PNG") {
        images.push_back(png_icon_image(data, what));
      } else {
        throw CompileError(what + ": an icon is a .ico or .png file");
      }
    }
    if (images.empty()) throw CompileError("icon: no pictures");
    // Adding in size_t avoids a 16-bit wrap. The limit also keeps the counter itself in range:
    // from 65533, two pictures take 65533 and 65534 and leave it at 65535, after which a further
    // picture is refused.
    if (std::size_t{c.next_icon_id} + images.size() > 0xFFFF) throw CompileError("icon: too many pictures");
    const std::uint16_t lang = language_of(c, i, "icon");
    // Kept before the loop advances the counter, since the group refers to its pictures by
    // consecutive ids from this one.
    const std::uint16_t first = c.next_icon_id;
    for (auto& img : images) {
      rsrc::ResourceKey id;
      id.id = c.next_icon_id++;
      add(c, rsrc::ResourceType::kIcon, id, lang, std::move(img.image));
    }
    add(c, rsrc::ResourceType::kGroupIcon, name, lang, icon_group(images, first));
  }
}

// Resolves a type in three steps: a number is used as it is, a listed name in any case becomes its
// predefined number, and any other text is kept as a custom type name in upper case. A misspelled
// predefined name is therefore no error but a new named type.
rsrc::ResourceKey data_type(const json& j) {
  static constexpr std::pair<std::string_view, rsrc::ResourceType> kTypes[] = {
      {"BITMAP", rsrc::ResourceType::kBitmap}, {"ICON", rsrc::ResourceType::kIcon},
      {"DIALOG", rsrc::ResourceType::kDialog}, {"STRING", rsrc::ResourceType::kString},
      {"RCDATA", rsrc::ResourceType::kRcData}, {"GROUP_ICON", rsrc::ResourceType::kGroupIcon},
      {"VERSION", rsrc::ResourceType::kVersion}, {"MANIFEST", rsrc::ResourceType::kManifest},
  };
  rsrc::ResourceKey k;
  if (j.is_number_integer()) {
    k.id = static_cast<std::uint16_t>(integer(j, "data type", 1, 0xFFFF));
    return k;
  }
  const std::u16string name = vplat::fold_case(text(j, "data type"));
  for (const auto& [n, t] : kTypes)
    if (name == vplat::from_utf8(n)) {
      k.id = static_cast<std::uint16_t>(t);
      return k;
    }
  if (name.empty()) throw CompileError("data type: empty name");
  k.name = name;
  return k;
}

void data(Context& c, const json& list) {
  if (!list.is_array()) throw CompileError("data: expected a list");
  for (const auto& d : list) {
    check_keys(d, {"type", "id", "name", "language", "file", "hex", "text"}, "data");
    if (!d.contains("type")) throw CompileError("data: needs a type");
    Resource r;
    r.type = data_type(d["type"]);
    r.name = resource_name(d, "data");
    r.language = language_of(c, d, "data");
    // Each contains() adds 0 or 1, so the sum is the number of contents given; none is refused
    // just like two.
    const int sources = d.contains("file") + d.contains("hex") + d.contains("text");
    if (sources != 1) throw CompileError("data: give one of \"file\", \"hex\" or \"text\"");
    if (d.contains("file")) r.data = read_file(c, d["file"], "data");
    else if (d.contains("hex")) r.data = hex_bytes(d["hex"], "data");
    else {
      const std::string t = d["text"].get<std::string>();
      // Stored as the UTF-8 bytes of the JSON text, with no terminator and no conversion to
      // UTF-16.
      r.data.assign(t.begin(), t.end());
    }
    c.resources.push_back(std::move(r));
  }
}

// Taking the array by reference fixes its length at four, matching the loop. Each part goes
// through parse_number, so hexadecimal parts are accepted too.
void version_number(const json& j, std::uint16_t (&out)[4], const std::string& what) {
  if (!j.is_string()) throw CompileError(what + ": expected a text like \"1.2.3.4\"");
  const std::string v = j.get<std::string>();
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = v.find('.', at);
    // The first three parts must be followed by a dot and the fourth must not. "1.2.3" fails at i
    // = 2, where no dot is left, and "1.2.3.4.5" fails at i = 3, where one still follows.
    if ((dot == std::string::npos) != (i == 3)) throw CompileError(what + ": expected four numbers in \"" + v + "\"");
    const std::uint32_t n = parse_number(v.substr(at, dot == std::string::npos ? std::string::npos : dot - at), what);
    if (n > 0xFFFF) throw CompileError(what + ": " + std::to_string(n) + " out of range");
    out[i] = static_cast<std::uint16_t>(n);
    // On the last pass dot is npos and this wraps to 0, but the loop ends before the value is
    // used.
    at = dot + 1;
  }
}

void version(Context& c, const json& v) {
  check_keys(v, {"file_version", "product_version", "file_type", "file_subtype", "string_tables"}, "version");
  VersionInfo info;
  // Both versions are mandatory: at() throws when one is absent, and the message names the missing
  // key.
  version_number(v.at("file_version"), info.file_version, "version file_version");
  version_number(v.at("product_version"), info.product_version, "version product_version");
  if (v.contains("file_type")) info.file_type = static_cast<std::uint32_t>(integer(v["file_type"], "version file_type", 0, 0xFFFFFFFF));
  if (v.contains("file_subtype"))
    info.file_subtype = static_cast<std::uint32_t>(integer(v["file_subtype"], "version file_subtype", 0, 0xFFFFFFFF));
  if (v.contains("string_tables")) {
    if (!v["string_tables"].is_array()) throw CompileError("version string_tables: expected a list");
    for (const auto& t : v["string_tables"]) {
      check_keys(t, {"language", "codepage", "strings"}, "version string table");
      VersionInfo::Table table;
      table.language = static_cast<std::uint16_t>(integer(t.at("language"), "version language", 0, 0xFFFF));
      if (t.contains("codepage")) table.codepage = static_cast<std::uint16_t>(integer(t["codepage"], "version codepage", 0, 0xFFFF));
      if (!t.at("strings").is_object()) throw CompileError("version strings: expected an object of names and texts");
      // The JSON library keeps object members sorted by key, so the texts are stored in key order
      // and not as written in the source. The tables themselves keep their order, being a list.
      for (const auto& [name, value] : t["strings"].items())
        table.values.emplace_back(vplat::from_utf8(name), text(value, "version string " + name));
      info.tables.push_back(std::move(table));
    }
  }
  rsrc::ResourceKey name;
  // The name is fixed at 1 and the language is the source's default; the languages of the string
  // tables affect just the contents.
  name.id = 1;
  add(c, rsrc::ResourceType::kVersion, name, c.language, encode_version(info));
}

// Adds one table to the set of its language, so calls for the same language merge, and an id
// repeated in another table is caught as well as one within a table.
void strings(const json& table, std::uint16_t language,
             std::map<std::uint16_t, std::map<std::uint16_t, std::u16string>>& out) {
  if (!table.is_object()) throw CompileError("strings: expected an object of ids and texts");
  auto& lang = out[language];
  for (const auto& [key, value] : table.items()) {
    const std::uint32_t id = parse_number(key, "string id");
    if (id > 0xFFFF) throw CompileError("string id " + key + " out of range");
    // Keys are compared as numbers: "1" and "0x1" are different JSON keys but the same id, so the
    // second insertion fails and is reported.
    if (!lang.emplace(static_cast<std::uint16_t>(id), text(value, "string " + key)).second)
      throw CompileError("string " + key + " is given twice");
  }
}

}  // namespace

Compiled compile_source(std::string_view json_text, const std::filesystem::path& base_dir) {
  json root;
  try {
    // Parsed in a try block of its own, so that broken syntax is told apart from a well-formed
    // source with wrong contents.
    root = json::parse(json_text);
  } catch (const json::exception& e) {
    throw CompileError(std::string("not a JSON source: ") + e.what());
  }
  Context c;
  c.base = base_dir;
  try {
    check_keys(root, {"language", "strings", "string_tables", "dialogs", "bitmaps", "icons", "data", "version"},
               "source");
    // Has to come before the sections, which use it for items without a language.
    if (root.contains("language")) c.language = static_cast<std::uint16_t>(integer(root["language"], "language", 0, 0xFFFF));
    // Filled completely before blocks are made. Ids 1 and 2 share a block even if they come from
    // different tables; making blocks table by table would produce that block twice, which
    // write_image refuses.
    std::map<std::uint16_t, std::map<std::uint16_t, std::u16string>> string_sets;
    if (root.contains("strings")) strings(root["strings"], c.language, string_sets);
    if (root.contains("string_tables")) {
      if (!root["string_tables"].is_array()) throw CompileError("string_tables: expected a list");
      for (const auto& t : root["string_tables"]) {
        check_keys(t, {"language", "strings"}, "string table");
        strings(t.at("strings"), language_of(c, t, "string table"), string_sets);
      }
    }
    for (const auto& [lang, set] : string_sets)
      for (auto& r : string_blocks(set, lang)) c.resources.push_back(std::move(r));
    if (root.contains("dialogs")) dialogs(c, root["dialogs"]);
    if (root.contains("bitmaps")) bitmaps(c, root["bitmaps"]);
    if (root.contains("icons")) icons(c, root["icons"]);
    if (root.contains("data")) data(c, root["data"]);
    if (root.contains("version")) version(c, root["version"]);
  } catch (const json::exception& e) {
    // Catches failures of at() and get() in the readers. A CompileError isn't a json::exception,
    // so it passes through with its own message.
    throw CompileError(std::string("source: ") + e.what());
  }
  Compiled out;
  // Duplicates between sections first show up here, where the records of all sections are
  // together.
  out.image = write_image(std::move(c.resources));
  out.inputs = std::move(c.inputs);
  return out;
}

}  // namespace vorl::rc
