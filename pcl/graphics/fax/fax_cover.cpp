// The cover sheet's item tables, its line layout and the cover block.
#include "fax/fax_cover.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "fonts/font_record.h"
#include "vplat/bytes.h"
#include "vplat/windows.h"

namespace vorlgfx {
namespace {

// Item kinds.
enum : std::int16_t {
  // Kinds are chosen row by row, and each table's text function gives them its own meaning.
  // kCompany is the recipient's company in the second table but the sender's address in the third,
  // and kNumber is the recipient's number in one and the sender's fax number in the other.
  // Changing a kind here therefore touches several tables.
  kPages = 0,
  kLabel = 1,
  kName = 2,
  kTitle = 3,
  kCompany = 4,
  kCompanyTitle = 5,
  kSenderPhone = 6,
  kNumberLabel = 7,
  kNumber = 8,
  kSender1 = 9,
  kSender2 = 10,
};

// The row that ends a table.
constexpr CoverItem E = {kCoverTableEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// {kind, label, font kind, right, baseline, size, x, y, line bytes, lines, step}
constexpr CoverItem kTable1[2][3] = {
    {{kLabel, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {kPages, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}, E},
    {{kLabel, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {kPages, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}, E},
};
// The two variants of this table differ in row count, so they are separate arrays and not one
// two-dimensional one. Only this variant has the kTitle and kCompanyTitle rows, so the two title
// settings have no effect in the other layout.
constexpr CoverItem kTable2Variant0[] = {
    {kLabel, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},  {kName, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {kTitle, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},    {kCompany, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {kCompanyTitle, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0}, {kNumberLabel, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {kNumber, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},  E,
};
constexpr CoverItem kTable2Variant1[] = {
    {kLabel, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0},         {kName, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {kCompany, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},         {kNumberLabel, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {kNumber, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},         E,
};
// The address rows start at 1101 and step by 40, so five lines end at 1261 and stay above the
// phone row at 1323. More lines or a larger step would run into that row.
constexpr CoverItem kTable3[2][8] = {
    {{kLabel, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {kName, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {kCompany, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40}, {kLabel, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {kSenderPhone, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0}, {kLabel, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {kNumber, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0}, E},
    {{kLabel, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {kName, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {kCompany, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40}, {kLabel, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {kSenderPhone, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0}, {kLabel, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {kNumber, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0}, E},
};
// With every item filled, variant 0 gives 2 + 8 + 11 + 19 = 40 lines over the four tables, exactly
// kMaxCoverLines. A further row or a higher line count in a table would make the last lines of
// this one drop out.
constexpr CoverItem kTable4[2][5] = {
    {{kLabel, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0}, {kSender1, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {kLabel, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0}, {kSender2, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49}, E},
    {{kLabel, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0}, {kSender1, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {kLabel, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0}, {kSender2, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49}, E},
};
static_assert(std::size(kTable2Variant0) == 8 && std::size(kTable2Variant1) == 6);

// The texts of a table's items, by kind.
using ItemText = std::u16string (*)(const CoverItem&, const FaxRecipient&, const FaxCoverSettings&,
                                    const FaxNumberPrefixes&, const std::function<std::u16string(std::uint16_t)>&);

bool Broadcast(const FaxCoverSettings& s) { return s.broadcast == 1; }

std::u16string Table1Text(const CoverItem& item, const FaxRecipient&, const FaxCoverSettings& s,
                          const FaxNumberPrefixes&, const std::function<std::u16string(std::uint16_t)>& label) {
  switch (item.kind) {
    case kLabel: return label(item.label);
    case kPages: return s.pages.substr(0, 5);
    default: return {};
  }
}

// A title chosen by a setting of 1 or 2.
std::u16string Title(std::int16_t choice, const std::uint16_t (&labels)[2],
                     const std::function<std::u16string(std::uint16_t)>& label) {
  // Any value other than 1 or 2 yields an empty text, and BuildCoverLines then leaves the row out.
  if (choice == 1) return label(labels[0]);
  if (choice == 2) return label(labels[1]);
  return {};
}

std::u16string Table2Text(const CoverItem& item, const FaxRecipient& r, const FaxCoverSettings& s,
                          const FaxNumberPrefixes& p, const std::function<std::u16string(std::uint16_t)>& label) {
  // A broadcast cover serves all destinations at once, so it blanks everything that belongs to a
  // single recipient and takes the name from the settings.
  const bool broadcast = Broadcast(s);
  // A number sent as it stands (kind 1) is not shown.
  const bool shows_number = !broadcast && r.entry.kind != kFaxEntryQuotedNumber;
  switch (item.kind) {
    case kLabel: return label(item.label);
    case kName: return broadcast ? s.broadcast_name : r.entry.recipient;
    case kTitle: return broadcast ? std::u16string() : Title(s.recipient_title, kRecipientTitleLabels, label);
    case kCompany: return broadcast ? std::u16string() : r.company;
    case kCompanyTitle: return broadcast ? std::u16string() : Title(s.company_title, kCompanyTitleLabels, label);
    // The label follows the same condition as the number itself, so a hidden number does not leave
    // its caption behind.
    case kNumberLabel: return shows_number ? label(item.label) : std::u16string();
    case kNumber: {
      if (!shows_number) return {};
      std::u16string prefix;
      // The prefix stays empty unless the setting is 1 and the entry carries one of the two known
      // choices; the number is then shown alone.
      if (s.number_prefix == 1) {
        if (r.entry.prefix_choice == kFaxPrefixFirst) prefix = p.first;
        if (r.entry.prefix_choice == kFaxPrefixSecond) prefix = p.second;
      }
      return prefix + r.entry.number;
    }
    default: return {};
  }
}

std::u16string Table3Text(const CoverItem& item, const FaxRecipient&, const FaxCoverSettings& s,
                          const FaxNumberPrefixes&, const std::function<std::u16string(std::uint16_t)>& label) {
  switch (item.kind) {
    case kLabel: return label(item.label);
    case kName: return s.sender_name;
    case kCompany: return s.sender_address;
    case kSenderPhone: return s.sender_phone;
    case kNumber: return s.sender_fax;
    default: return {};
  }
}

std::u16string Table4Text(const CoverItem& item, const FaxRecipient& r, const FaxCoverSettings&,
                          const FaxNumberPrefixes&, const std::function<std::u16string(std::uint16_t)>& label) {
  switch (item.kind) {
    case kLabel: return label(item.label);
    case kSender1: return r.sender1;
    case kSender2: return r.sender2;
    default: return {};
  }
}

// Indexed by the table number, in the same order as the cases of CoverTable. Both have to change
// together, or rows would be filled by another table's rules.
constexpr ItemText kTableTexts[kCoverTables] = {Table1Text, Table2Text, Table3Text, Table4Text};

// The usual two calls: the first asks for the length, the second converts. The length is passed
// explicitly, so no terminator is counted in the result, and empty input returns early because the
// conversion fails on a zero length.
std::u16string FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const std::string copy(bytes);
  const int n = MultiByteToWideChar(CP_ACP, 0, copy.data(), static_cast<int>(copy.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, copy.data(), static_cast<int>(copy.size()), out.data(), n);
  return out;
}

std::u16string Cut(std::u16string text, std::size_t chars) {
  if (text.size() > chars) text.resize(chars);
  return text;
}

// (size / 10) points in tenths of a millimetre, times `factor`, truncated.
std::int32_t PointsToTenths(std::uint16_t size, double factor) {
  // Example: size 100 is 10 points, or 3.527 mm, so a factor of 1 gives 35 and a factor of 0.5
  // gives 17.
  return static_cast<std::int32_t>(std::trunc(size / 10.0 * 25.4 / 72.0 * factor * 10.0));
}

// A fax number too long for its line at its size shrinks to fit 107 mm.
constexpr std::size_t kNumberShrinkBytes = 52;
constexpr double kMillimetresPerPoint = 0.35277777777777775;

// Collects the block's bytes. Multi-byte values are built from u8 with the high byte first, so the
// result does not depend on the machine's byte order; floats go out as their 32-bit pattern. After
// take() the collected bytes have been moved out.
class BlockWriter {
 public:
  explicit BlockWriter(std::size_t estimate) { bytes_.reserve(estimate); }
  BlockWriter& tag(char a, char b) { return u8(static_cast<std::uint8_t>(a)).u8(static_cast<std::uint8_t>(b)); }
  BlockWriter& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  BlockWriter& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }
  BlockWriter& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v)); }
  BlockWriter& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  BlockWriter& bytes(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The ANSI text of a line, the most a text record carries.
constexpr std::size_t kLineTextBytes = 258;

}  // namespace

// Any variant other than 0 selects the second layout. The spans point at constant tables and stay
// valid; an unknown table number gives an empty span, over which a caller's loop does nothing.
std::span<const CoverItem> CoverTable(std::size_t table, int variant) {
  const std::size_t v = variant ? 1 : 0;
  switch (table) {
    case 0: return kTable1[v];
    case 1: return v ? std::span<const CoverItem>(kTable2Variant1) : std::span<const CoverItem>(kTable2Variant0);
    case 2: return kTable3[v];
    case 3: return kTable4[v];
    default: return {};
  }
}

// Characters the code page lacks are replaced by its default character and do not fail the
// conversion. The result has no terminator, so its size is the byte count that splitting,
// alignment and the text records work with.
std::string CoverAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const std::u16string copy(text);
  const int n =
      WideCharToMultiByte(CP_ACP, 0, copy.data(), static_cast<int>(copy.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, copy.data(), static_cast<int>(copy.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Splitting works on the ANSI bytes because the line limit is in bytes. "AB", CR LF, "CD" gives
// two lines; two CR LF in a row give an empty line between, which still takes up a row; a CR LF at
// the very end adds none. A CR or LF on its own is kept as an ordinary character.
std::vector<std::u16string> SplitCoverText(std::u16string_view text, int line_bytes, int max_lines) {
  std::vector<std::u16string> lines;
  const std::string bytes = CoverAnsi(text);
  const auto limit = static_cast<std::size_t>(std::max(line_bytes, 0));
  const auto most = static_cast<std::size_t>(std::max(max_lines, 0));
  std::string line;
  std::size_t i = 0;
  auto end_line = [&] {
    lines.push_back(Cut(FromAnsi(line), kCoverLineChars));
    line.clear();
  };
  while (i < bytes.size() && lines.size() < most) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      end_line();
      i += 2;
      continue;
    }
    const std::size_t width =
        IsDBCSLeadByte(static_cast<BYTE>(bytes[i])) && i + 1 < bytes.size() ? std::size_t{2} : std::size_t{1};
    // A full line is closed only when another character arrives. Exactly 40 bytes followed by CR
    // LF thus make one line and not an extra empty one. With 39 bytes collected, a double-byte
    // character would reach 41 and moves whole to the next line.
    if (line.size() + width > limit) {
      end_line();
      if (lines.size() >= most) break;
    }
    line.append(bytes, i, width);
    i += width;
  }
  if (!line.empty() && lines.size() < most) end_line();
  return lines;
}

void PlaceItemLines(std::u16string_view text, const CoverItem& item, std::vector<CoverLine>& lines) {
  // A text not split is still one line of a cover line's size.
  const std::vector<std::u16string> parts =
      item.max_lines < 2 ? std::vector<std::u16string>{Cut(std::u16string(text), kCoverLineChars)}
                         : SplitCoverText(text, item.line_bytes, item.max_lines);
  std::uint16_t size = item.font_size;
  if (item.kind == kNumber) {
    const std::size_t n = CoverAnsi(text).size();
    // Takes a character as half as wide as the font size, shares 107 mm among n of them and
    // converts to tenths of a point. 52 bytes give 116 and 100 bytes give 60, while 51 bytes keep
    // the table's size.
    if (n >= kNumberShrinkBytes)
      size = static_cast<std::uint16_t>(std::trunc(107.0 / static_cast<double>(n) * 2.0 / kMillimetresPerPoint * 10.0));
  }
  for (std::size_t k = 0; k < parts.size() && lines.size() < kMaxCoverLines; ++k) {
    CoverLine line;
    std::int32_t x = item.x;
    if (item.align_right == 1) {
      const std::string ansi = CoverAnsi(parts[k]);
      // The width is estimated at half the font size for each byte, not measured. Eight bytes at
      // size 100 take 141 tenths of a millimetre, so a line ending at 1750 starts at 1609.
      if (!ansi.empty()) x -= PointsToTenths(item.font_size, static_cast<double>(ansi.size()) * 0.5);
    }
    // The index counts empty parts too, so a blank line in the text leaves its gap on the sheet.
    std::int32_t y = item.y + static_cast<std::int32_t>(k) * item.line_step;
    if (item.baseline == 2) y -= PointsToTenths(item.font_size, 860.0 / 1000.0);
    // A line pushed past the sheet's edge starts at the edge.
    line.x = static_cast<std::uint16_t>(std::clamp(x, 0, 0xFFFF));
    line.y = static_cast<std::uint16_t>(std::clamp(y, 0, 0xFFFF));
    line.font_size = static_cast<std::int16_t>(size);
    line.font_kind = item.font_kind;
    line.text = parts[k];
    lines.push_back(std::move(line));
  }
}

std::vector<CoverLine> BuildCoverLines(const FaxRecipient& recipient, const FaxCoverSettings& settings,
                                       const FaxNumberPrefixes& prefixes,
                                       const std::function<std::u16string(std::uint16_t)>& label) {
  std::vector<CoverLine> lines;
  const auto cut_label = [&](std::uint16_t id) { return Cut(label(id), kCoverLabelChars - 1); };
  for (std::size_t t = 0; t < kCoverTables; ++t) {
    for (const CoverItem& item : CoverTable(t, settings.layout)) {
      // Items without a text are skipped and leave their place blank; the rows after them do not
      // move up, since each has a fixed position.
      if (item.kind == kCoverTableEnd) break;
      const std::u16string text = kTableTexts[t](item, recipient, settings, prefixes, cut_label);
      if (!text.empty()) PlaceItemLines(text, item, lines);
    }
  }
  return lines;
}

std::size_t EstimateCoverBlockSize(std::span<const CoverLine> lines) {
  std::size_t size = 19;
  std::int16_t kind = -1, font_size = 0;
  for (const CoverLine& line : lines) {
    if (line.font_kind != kind) size += 4;
    if (line.font_size != font_size) size += 26;
    kind = line.font_kind;
    font_size = line.font_size;
    size += 15 + 5 * std::min(CoverAnsi(line.text).size(), kLineTextBytes);
  }
  return size;
}

std::vector<std::uint8_t> BuildCoverBlock(std::span<const CoverLine> lines, const CoverFonts& fonts) {
  BlockWriter w(EstimateCoverBlockSize(lines));
  w.tag('A', 'R').tag('A', 'K').u8(2).tag('A', 'L').u8(1).u32(13).tag('A', 'M').u8(2).u8(4).u8(0).u8(0).u8(0);
  const float rx = fonts.resolution_x, ry = fonts.resolution_y;
  // Start values that no table row uses, so the first line writes both its font and its size
  // record. Later lines write them only on a change.
  std::int16_t kind = -1, font_size = 0;
  for (const CoverLine& line : lines) {
    const std::size_t slot = line.font_kind == 2 ? 1 : 0;
    GlyphWidthTable* widths = fonts.widths[slot];
    // One line with an unresolved font discards the whole block, and no partial block reaches the
    // caller.
    if (fonts.font_id[slot] == 0 || !widths) return {};
    if (line.font_kind != kind) w.tag('D', 'A').u16(static_cast<std::uint16_t>(fonts.font_id[slot] | 2));
    if (line.font_size != font_size) {
      // Tenths of a point to dots: size 100 at 600 dpi is 100 * 600 / 720 = 83.3. The vertical
      // entry of the matrix is written negated.
      const float em_x = static_cast<float>(line.font_size) * rx / 720.0f;
      const float em_y = static_cast<float>(line.font_size) * ry / 720.0f;
      w.tag('D', 'b').f32(em_x).f32(0.0f).f32(0.0f).f32(-em_y).f32(0.0f).f32(0.0f);
    }
    kind = line.font_kind;
    font_size = line.font_size;
    std::string text = CoverAnsi(line.text);
    if (text.size() > kLineTextBytes) text.resize(kLineTextBytes);
    // The skip comes after the font and size were noted, because their records are already in the
    // block and the next line relies on them.
    if (text.empty()) continue;
    // One advance a character; a double-byte character is one code.
    std::vector<float> advances;
    for (std::size_t i = 0; i < text.size();) {
      std::uint16_t code = static_cast<std::uint8_t>(text[i]);
      std::size_t width = 1;
      // If the cut to kLineTextBytes split a double-byte character, its lead byte is the last one
      // and is looked up as a single-byte code, so nothing is read past the end.
      if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) {
        code = static_cast<std::uint16_t>(code << 8 | static_cast<std::uint8_t>(text[i + 1]));
        width = 2;
      }
      const int glyph = GetGlyphWidth(*widths, code);
      if (glyph < 0 || widths->failed) return {};
      // Widths are in thousandths of the font size. A width of 500 at size 100 and 600 dpi gives
      // 41.7 dots.
      advances.push_back(static_cast<float>(glyph) * static_cast<float>(line.font_size) / 1000.0f * rx / 72.0f / 10.0f);
      i += width;
    }
    // Positions are tenths of a millimetre, 254 to the inch: x 680 at 600 dpi becomes 1606.3 dots.
    w.tag('D', 'd').f32(static_cast<float>(line.x) * rx / 254.0f).f32(static_cast<float>(line.y) * ry / 254.0f);
    w.u8(2).u16(static_cast<std::uint16_t>(advances.size()));
    for (float a : advances) w.f32(a);
    w.u16(static_cast<std::uint16_t>(text.size())).bytes(text);
  }
  return w.take();
}

std::vector<std::uint8_t> BuildDocumentNameBlock(std::u16string_view path) {
  // The directory goes first, so a dot in a folder name is not taken for the extension.
  // "C:\a.b\report.v2.doc" becomes "report.v2", and a name whose only dot comes first, such as
  // ".doc", becomes empty and gives no record.
  const std::size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = name.find_last_of(u'.'); dot != std::u16string_view::npos) name = name.substr(0, dot);
  name = name.substr(0, std::min<std::size_t>(name.size(), 256));
  const std::string text = CoverAnsi(name);
  if (text.empty()) return {};
  // 29 is the tag (2), the length (2), six floats (24) and the closing zero byte (1).
  BlockWriter w(29 + text.size());
  w.tag('E', 'g').u16(static_cast<std::uint16_t>(text.size())).bytes(text);
  for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) w.f32(v);
  w.u8(0);
  return w.take();
}

}  // namespace vorlgfx
