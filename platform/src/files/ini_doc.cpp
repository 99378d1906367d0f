// The INI document: reading lines from bytes, finding sections and keys,
// editing and writing back.
#include "files/ini_doc.h"

#include "vplat/bytes.h"
#include "vplat/machine.h"

namespace vplat::ini {
namespace {

// Turns the bytes of an INI file into a list of lines and edits that list in place, with no
// separate index of sections or keys. parse() looks for a byte-order mark and hands the bytes to
// the UTF-16 or the ANSI reader; each line read keeps both its decoded text and its own bytes.
// Lookups classify the decoded text anew on each call, so the line numbers they return hold only
// until lines are inserted or erased. Edits drop the kept bytes of what they change, and
// serialize() encodes just those parts again.
constexpr std::uint16_t kByteOrderMark = 0xFEFF;  // FF FE in the file

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Serves line text and line ends alike: an added "\r\n" takes four bytes in a UTF-16 file (0D 00
// 0A 00) and two in an ANSI one.
std::vector<std::uint8_t> encode(std::u16string_view s, bool utf16) {
  vbytes::ByteWriter w;
  if (utf16)
    w.utf16(s);
  else
    w.text(utf16_to_ansi(s));
  return w.take();
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Copies the half-open range [from, to); a reversed or out-of-bounds range gives an empty vector.
// The length is passed as 0 when to < from, because the unsigned difference would wrap.
std::vector<std::uint8_t> copy_range(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
  if (!vbytes::in_bounds(bytes.size(), from, to >= from ? to - from : 0) || to < from) return {};
  auto piece = bytes.subspan(from, to - from);
  return std::vector<std::uint8_t>(piece.begin(), piece.end());
}

// Lines of a UTF-16LE file; the reader stands after the byte-order mark.
void read_utf16(vbytes::ByteReader& r, std::span<const std::uint8_t> bytes, std::vector<Line>& lines,
                std::vector<std::uint8_t>& trailing) {
  Line cur;
  std::size_t start = r.pos();
  std::uint16_t u = 0;
  while (r.remaining() >= 2) {
    // Taken before the read moves on, so that at a line end the text is [start, at) and the line
    // end is [at, r.pos()).
    const std::size_t at = r.pos();
    if (!r.u16(u)) break;
    if (u != u'\n' && u != u'\r') {
      cur.text += static_cast<char16_t>(u);
      continue;
    }
    cur.eol = std::u16string(1, static_cast<char16_t>(u));
    std::uint16_t next = 0;
    // CR LF counts as one line end, a lone CR or LF as one too. CR CR LF therefore ends two lines,
    // the first with CR and the second with CR LF.
    if (u == u'\r' && r.peek_at(r.pos(), next) && next == u'\n' && r.skip(2)) cur.eol += u'\n';
    cur.raw_text = copy_range(bytes, start, at);
    cur.raw_eol = copy_range(bytes, at, r.pos());
    lines.push_back(std::move(cur));
    cur = Line{};
    start = r.pos();
  }
  // After whole units are read, one byte at most is left. For FF FE 61 00 62 the text ends at 4:
  // "a" becomes the last line and 62 goes to trailing.
  const std::size_t text_end = bytes.size() - r.remaining();
  if (start < text_end) {
    cur.raw_text = copy_range(bytes, start, text_end);
    // Present but empty: the file has no line end here. An absent value would tell serialize() to
    // encode eol instead.
    cur.raw_eol = std::vector<std::uint8_t>{};
    lines.push_back(std::move(cur));
  }
  // An odd last byte is half a character: it stays at the very end.
  trailing = copy_range(bytes, text_end, bytes.size());
}

// Lines of a file in the ANSI code page. Line ends are found byte by byte:
// neither CR nor LF can be the second byte of a double-byte character.
void read_ansi(vbytes::ByteReader& r, std::span<const std::uint8_t> bytes, std::vector<Line>& lines) {
  std::size_t start = r.pos();
  std::uint8_t b = 0;
  // Decodes a whole line at once, so both bytes of a double-byte character reach the converter
  // together.
  auto text_of = [&](std::size_t from, std::size_t to) {
    const std::vector<std::uint8_t> piece = copy_range(bytes, from, to);
    return ansi_to_utf16(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
  };
  while (!r.at_end()) {
    const std::size_t at = r.pos();
    if (!r.u8(b)) break;
    if (b != '\n' && b != '\r') continue;
    Line line;
    line.text = text_of(start, at);
    line.eol = std::u16string(1, static_cast<char16_t>(b));
    std::uint8_t next = 0;
    if (b == '\r' && r.peek_at(r.pos(), next) && next == '\n' && r.skip(1)) line.eol += u'\n';
    line.raw_text = copy_range(bytes, start, at);
    line.raw_eol = copy_range(bytes, at, r.pos());
    lines.push_back(std::move(line));
    start = r.pos();
  }
  // For "a=1\r\nb" start is 5 and the size 6, so "b" becomes a line without an end. A file that
  // closes with a line end gets no extra empty line.
  if (start < bytes.size()) {
    Line line;
    line.text = text_of(start, bytes.size());
    line.raw_text = copy_range(bytes, start, bytes.size());
    line.raw_eol = std::vector<std::uint8_t>{};
    lines.push_back(std::move(line));
  }
}

}  // namespace

// The result is a view into the caller's text and must not outlive it. Text of blanks only gives
// an empty view.
std::u16string_view trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

LineInfo classify(std::u16string_view text) {
  if (const std::size_t nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
  const std::u16string_view t = trim(text);
  LineInfo info;
  if (t.empty()) return info;
  if (t[0] == u';') {
    info.kind = LineInfo::Kind::Comment;
    return info;
  }
  if (t[0] == u'[') {
    const std::u16string_view rest = t.substr(1);
    info.kind = LineInfo::Kind::Section;
    // Without a ']' find() gives npos and substr() takes all the rest, so "[abc" still opens
    // section abc. Text after the ']' is ignored.
    info.name = std::u16string(trim(rest.substr(0, rest.find(u']'))));
    return info;
  }
  info.kind = LineInfo::Kind::Entry;
  const std::size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) {
    // The value stays unset, which lets entries() tell "key" from "key=".
    info.name = std::u16string(t);
  } else {
    info.name = std::u16string(trim(t.substr(0, eq)));
    info.value = std::u16string(trim(t.substr(eq + 1)));
  }
  return info;
}

Document Document::parse(std::span<const std::uint8_t> bytes) {
  Document d;
  vbytes::ByteReader r(bytes);
  std::uint16_t mark = 0;
  // The peek fails on fewer than two bytes, so such a file goes to the ANSI reader; an empty one
  // gives a document without lines.
  if (r.peek_at(0, mark) && mark == kByteOrderMark && r.skip(2)) {
    d.utf16_ = true;
    d.preamble_ = copy_range(bytes, 0, 2);
    read_utf16(r, bytes, d.lines_, d.trailing_);
  } else {
    read_ansi(r, bytes, d.lines_);
  }
  return d;
}

std::vector<std::uint8_t> Document::serialize() const {
  std::vector<std::uint8_t> out = preamble_;
  for (const Line& line : lines_) {
    // Text and line end are chosen separately: set() on an existing key encodes the text anew but
    // keeps the old line end, while ensure_line_end() does the reverse.
    append(out, line.raw_text ? *line.raw_text : encode(line.text, utf16_));
    append(out, line.raw_eol ? *line.raw_eol : encode(line.eol, utf16_));
  }
  append(out, trailing_);
  return out;
}

std::vector<std::u16string> Document::section_names() const {
  std::vector<std::u16string> names;
  for (const Line& line : lines_) {
    LineInfo info = classify(line.text);
    if (info.kind == LineInfo::Kind::Section) names.push_back(std::move(info.name));
  }
  return names;
}

std::optional<std::size_t> Document::find_section(std::u16string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const LineInfo info = classify(lines_[i].text);
    if (info.kind == LineInfo::Kind::Section && equal_nocase(info.name, section)) return i;
  }
  return std::nullopt;
}

// Gives the end of a half-open range: the index of the next header, or the line count for the last
// section.
std::size_t Document::section_end(std::size_t header) const {
  for (std::size_t i = header + 1; i < lines_.size(); ++i)
    if (classify(lines_[i].text).kind == LineInfo::Kind::Section) return i;
  return lines_.size();
}

std::optional<std::size_t> Document::find_key(std::size_t header, std::u16string_view key) const {
  const std::size_t end = section_end(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const LineInfo info = classify(lines_[i].text);
    if (info.kind == LineInfo::Kind::Entry && equal_nocase(info.name, key)) return i;
  }
  return std::nullopt;
}

bool Document::has_section(std::u16string_view section) const { return find_section(section).has_value(); }

std::vector<Entry> Document::entries(std::u16string_view section) const {
  std::vector<Entry> out;
  const auto header = find_section(section);
  if (!header) return out;
  const std::size_t end = section_end(*header);
  for (std::size_t i = *header + 1; i < end; ++i) {
    LineInfo info = classify(lines_[i].text);
    if (info.kind == LineInfo::Kind::Entry) out.push_back(Entry{std::move(info.name), std::move(info.value)});
  }
  return out;
}

std::optional<std::u16string> Document::value(std::u16string_view section, std::u16string_view key) const {
  const auto header = find_section(section);
  if (!header) return std::nullopt;
  const auto at = find_key(*header, key);
  if (!at) return std::nullopt;
  return classify(lines_[*at].text).value.value_or(std::u16string());
}

void Document::ensure_line_end(std::size_t index) {
  Line& line = lines_[index];
  if (!line.eol.empty()) return;
  line.eol = u"\r\n";
  // The kept bytes are empty for a line read without an end; left in place, serialize() would
  // write them and lose the new line end.
  line.raw_eol.reset();
}

// Leaves raw_text and raw_eol unset, so that serialize() encodes the line. An index equal to the
// line count appends.
void Document::insert_line(std::size_t index, std::u16string text) {
  Line line;
  line.text = std::move(text);
  line.eol = u"\r\n";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void Document::set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  const auto header = find_section(section);
  if (!header) {
    // Without this the new header would run on from an unended last line, as in "x=1[s]".
    if (!lines_.empty()) ensure_line_end(lines_.size() - 1);
    insert_line(lines_.size(), u"[" + std::u16string(section) + u"]");
    insert_line(lines_.size(), std::u16string(key) + u"=" + std::u16string(value));
    return;
  }
  if (const auto at = find_key(*header, key)) {
    Line& line = lines_[*at];
    // The name is read from the old text before the assignment replaces it. Blanks around it go: "
    // Key = 1" set to 2 becomes "Key=2".
    line.text = classify(line.text).name + u"=" + std::u16string(value);
    line.raw_text.reset();
    return;
  }
  // Starting at the header covers a section without entries. With [a], x=1, a blank line and [b],
  // end is 3 and after becomes 1, so the key goes in at 2 and the blank line stays before [b].
  std::size_t after = *header;
  const std::size_t end = section_end(*header);
  for (std::size_t i = *header + 1; i < end; ++i)
    if (classify(lines_[i].text).kind == LineInfo::Kind::Entry) after = i;
  ensure_line_end(after);
  insert_line(after + 1, std::u16string(key) + u"=" + std::u16string(value));
}

bool Document::remove_key(std::u16string_view section, std::u16string_view key) {
  const auto header = find_section(section);
  if (!header) return false;
  const auto at = find_key(*header, key);
  if (!at) return false;
  // If the key occurs again in the section, the next occurrence is now the one value() finds.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

bool Document::remove_section(std::u16string_view section) {
  const auto header = find_section(section);
  if (!header) return false;
  const std::size_t end = section_end(*header);
  // Comments and blank lines up to the next header go too. A later section of the same name then
  // becomes the one that lookups find.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header), lines_.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

}  // namespace vplat::ini
