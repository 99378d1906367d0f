// How a paper-source list draws a row: the source's name and, for a tray,
// the paper it holds with its feed direction and its media type, in four
// columns fitted to the control's width.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "controls/control_event.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stamps/stamp_record.h"

using vorl::DDMID;
using vorlres::IconId;

namespace vorlui {
namespace {

// Paper values and paper sources of the trays.
constexpr std::int32_t kNoPaper = 273;
constexpr std::int32_t kUserSizePaper = 275;
constexpr std::int32_t kFeedDirectionOne = 1;
constexpr std::int32_t kAutoSourceBin = 7;
constexpr std::int32_t kManualBin = 4;
constexpr std::int32_t kManualEnvelopeBin = 260;
// Media types 13-17 carry the names the user gave them.
constexpr std::int32_t kFirstCustomMedia = 13;
constexpr std::int32_t kLastCustomMedia = 17;
// The automatic source's media type "none", and the controls that treat it apart.
constexpr std::int32_t kAutoMediaNone = 48;
constexpr std::int32_t kControlWithoutAutoMedia = 1210;
constexpr std::int32_t kControlWithSetAutoMedia = 1016;

// Design units added to the columns and before the paper's text.
constexpr int kSourceComboPad = 20;
constexpr int kPaperPad = 14;
constexpr int kMediaComboPad = 16;
constexpr int kPaperTextIndent = 14;
// The row's buffer is sized from the control's own answer; this caps the text afterwards, so it
// limits what is matched against the list and drawn, not what is read.
constexpr int kRowChars = 127;

// The values index both the column widths and their left edges, so their order is the order on
// screen. The edge after kMedia closes the last column.
enum Column { kSource, kPaper, kFeed, kMedia };

// DT_CALCRECT only measures, with the font selected in the dc at that moment. DT_NOPREFIX counts
// an ampersand as a character of its own instead of an underline mark.
int TextWidth(HDC dc, std::u16string_view text) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  return r.right - r.left;
}

// The widest, narrowest and average width of a column's texts.
struct TextWidths {
  int widest = 0;
  int narrowest = 0;
  int total = 0;
  int count = 0;
  // The first width sets the narrowest one, which would otherwise stay at its initial 0. Widths
  // 40, 25 and 60 give widest 60, narrowest 25 and an average of 125 / 3 = 41.
  void Add(int width) {
    widest = std::max(widest, width);
    narrowest = count == 0 ? width : std::min(narrowest, width);
    total += width;
    ++count;
  }
  int average() const { return count ? total / count : 0; }
};

void MeasureList(HDC dc, const OptionList* list, TextWidths& widths) {
  for (std::int32_t i = 0; i < GetOptionListCount(list); ++i)
    if (const OptionEntry* entry = GetOptionEntry(list, i); entry && entry->text)
      widths.Add(TextWidth(dc, BeforeLastReturn(entry->text)));
}

// The text of a setting's current value before its last carriage return;
// empty when the model gives the setting no list.
std::u16string ValueText(const ControlEvent* event, DDMID id) {
  const WCHAR* text = nullptr;
  if (!GetItemValueText(event, id, &text) || !text) return {};
  return std::u16string(BeforeLastReturn(text));
}

// A setting that can't be read counts as 0. For a paper that differs from kNoPaper, so the drawing
// then treats the tray as holding paper.
std::int32_t Number(const ControlEvent* event, DDMID id) {
  return EventSettingsView(event).Int(id).value_or(0);
}

// A media type's text: the name the user gave a custom type when there is one.
std::u16string MediaText(const ControlEvent* event, DDMID media) {
  const std::int32_t type = Number(event, media);
  if (type >= kFirstCustomMedia && type <= kLastCustomMedia) {
    // The range check above keeps the index between 0 and 4: type 13 reads the first custom name,
    // type 17 the fifth.
    const auto name = EventSettingsView(event).Text(vorl::custom_media_name(static_cast<unsigned>(type - kFirstCustomMedia)));
    // A missing or empty name falls through to the text the option list has for the type.
    if (name && !name->empty()) return std::u16string(*name);
  }
  return ValueText(event, media);
}

// The paper's text as the column shows it: of a user size only what stands
// in its brackets.
std::u16string PaperText(const ControlEvent* event, DDMID paper) {
  std::u16string text = ValueText(event, paper);
  if (Number(event, paper) != kUserSizePaper) return text;
  const std::size_t open = text.find(u'(');
  const std::size_t close = text.rfind(u')');
  // The first opening and the last closing bracket count, so inner pairs survive: "User (A (B) C)"
  // becomes "A (B) C". Without both, or with them in the wrong order, the whole text stays.
  return open != std::u16string::npos && close != std::u16string::npos && close > open
             ? text.substr(open + 1, close - open - 1)
             : text;
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// The three levels of column widths for a control `width` pixels wide.
std::array<ColumnWidths, 3> ColumnLevels(const ControlEvent* event, HDC dc, const ControlItem* item, bool combo,
                                         int width) {
  // Level 0 is the roomiest and level 2 the tightest, and no column grows from one level to the
  // next; FitColumns relies on that order. The row being drawn is no input here, so the columns
  // don't shift with the row's own text.
  TextWidths source, paper, feed, media;
  const OptionList* sources = FindValueList(event, DDMID::InputTray);
  MeasureList(dc, sources ? sources : GetCurrentOptionList(event->page, item), source);
  // The current values of all tray records are measured, not the whole paper and media lists, so
  // the columns fit what the trays hold now. Empty texts are left out, as they would pull the
  // average and the narrowest width down.
  for (unsigned n = 0; n < vorl::kTrayRecords; ++n) {
    if (const std::u16string text = ValueText(event, vorl::tray_paper(n)); !text.empty())
      paper.Add(TextWidth(dc, text));
    if (const std::u16string text = ValueText(event, vorl::tray_media(n)); !text.empty())
      media.Add(TextWidth(dc, text));
  }
  MeasureList(dc, FindValueList(event, vorl::tray_feed(0)), feed);
  // No column may take more than half the control before its pad is added, so one very long name
  // can't push the others out.
  const int half = width / 2;
  const int source_pad = combo ? ScaleToScreen(dc, kSourceComboPad, LOGPIXELSX) : 0;
  const int paper_pad = ScaleToScreen(dc, kPaperPad, LOGPIXELSX);
  const int media_pad = combo ? kMediaComboPad : 0;
  std::array<ColumnWidths, 3> levels{};
  // With a width of 400, a widest name of 130 and an average of 90, the source column is max(100,
  // 130) = 130 at level 0 and max(66, 90) = 90 at level 2. A widest name of 300 would be cut to
  // 200. The pad comes on top.
  levels[0][kSource] = Clamp(std::max(width / 4, source.widest), 0, half) + source_pad;
  levels[1][kSource] = Clamp(std::max(width / 5, source.widest), 0, half) + source_pad;
  levels[2][kSource] = Clamp(std::max(width / 6, source.average()), 0, half) + source_pad;
  levels[0][kPaper] = Clamp(std::max(width / 4, paper.widest), 0, half) + paper_pad;
  levels[1][kPaper] = Clamp(std::max(width / 6, paper.average()), 0, half) + paper_pad;
  levels[2][kPaper] = Clamp(std::max(width / 8, paper.narrowest), 0, half) + paper_pad;
  // Only level 0 gives the feed direction a column. The other levels keep the 0 from their
  // initialisation, so this column is the first to give way when space runs short.
  levels[0][kFeed] = std::min(feed.widest, width / 6);
  levels[0][kMedia] = Clamp(std::max(width / 4, media.widest), 0, half) + media_pad;
  levels[1][kMedia] = Clamp(std::max(width / 6, media.average()), 0, half) + media_pad;
  levels[2][kMedia] = Clamp(std::max(width / 8, media.narrowest), 0, half) + media_pad;
  return levels;
}

// The value of the row's list entry: the entry whose text is the row's.
bool RowValue(HWND page, const ControlItem* item, std::u16string_view row_text, std::int32_t& value) {
  const OptionList* list = GetCurrentOptionList(page, item);
  const OptionEntry* entry = FindRowEntry(list, row_text);
  // The value is left untouched on failure; the caller's initial 0 then matches none of the
  // special sources, and only the name is drawn.
  if (!entry) return false;
  value = TypedValueToInt(static_cast<std::uint16_t>(list->value_type), entry->value);
  return true;
}

}  // namespace

// Picks the roomiest level that fits and adjusts it to fill the width. If level 0 fits, it is
// stretched in proportion; otherwise the result lies between the first level that fits and the one
// before it; if none fits, level 2 is shrunk in proportion. Integer division can leave the total a
// few pixels short.
ColumnWidths FitColumns(const std::array<ColumnWidths, 3>& levels, int width) {
  const auto total = [](const ColumnWidths& w) {
    std::int64_t sum = 0;
    for (int x : w) sum += x;
    return sum;
  };
  const auto scaled = [&](const ColumnWidths& w) {
    ColumnWidths out{};
    const std::int64_t sum = total(w);
    for (int i = 0; i < kPaperSourceColumns; ++i)
      out[static_cast<std::size_t>(i)] = sum > 0 ? static_cast<int>(w[static_cast<std::size_t>(i)] * width / sum) : 0;
    return out;
  };
  // Must come before the arithmetic below, which expects a positive width; the result is four zero
  // columns.
  if (width <= 0) return {};
  if (total(levels[0]) <= width) return scaled(levels[0]);
  for (std::size_t level = 1; level < levels.size(); ++level) {
    const std::int64_t fit = total(levels[level]);
    if (fit > width) continue;
    // Between this level and the wider one before it, so that the total is the width.
    const std::int64_t wider = total(levels[level - 1]);
    ColumnWidths out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::int64_t narrow = levels[level][i];
      // The wider level did not fit and this one does, so the divisor is above zero. With totals
      // of 300 and 400 and a width of 350, a column of 100 here and 140 there becomes 100 + 40 *
      // 50 / 100 = 120.
      out[i] = static_cast<int>(narrow + (levels[level - 1][i] - narrow) * (width - fit) / (wider - fit));
    }
    return out;
  }
  return scaled(levels[2]);
}

// Answers 1 when it has drawn the row and 0 when it leaves it alone. The source's name comes from
// the control, the rest from the settings that belong to the list value behind that name.
int PaperSourceDrawCallback(ControlEvent* event, const DRAWITEMSTRUCT* draw, const ControlItem* item,
                            const ListDescriptor* descriptor, bool combo) {
  // An item number of -1, which an empty control sends, turns negative in the cast. A request that
  // concerns the focus alone is declined as well.
  if (!event || !draw || !item || !descriptor || static_cast<int>(draw->itemID) < 0 ||
      !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
    return 0;
  const HWND control = draw->hwndItem;
  const UINT get_text = combo ? CB_GETLBTEXT : LB_GETTEXT;
  const UINT get_length = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const UINT get_data = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  const LRESULT length = SendMessageW(control, get_length, draw->itemID, 0);
  if (length < 0) return 0;
  std::u16string row(static_cast<std::size_t>(length) + 1, u'\0');
  if (SendMessageW(control, get_text, draw->itemID, reinterpret_cast<LPARAM>(row.data())) < 0) return 0;
  // The length a control reports may be larger than the text it delivers, so the terminator
  // decides where the row ends.
  row.resize(std::min<std::size_t>(std::char_traits<char16_t>::length(row.c_str()), kRowChars));
  const auto data = static_cast<ULONG_PTR>(SendMessageW(control, get_data, draw->itemID, 0));

  RECT client{};
  GetClientRect(control, &client);
  // There is no return between here and EndListRow; keep it so, as the row's painting has to be
  // closed. The measuring below also needs this dc.
  const RowPaint paint = BeginListRow(draw);
  HDC dc = paint.dc;
  const ColumnWidths widths = FitColumns(ColumnLevels(event, dc, item, combo, client.right - client.left),
                                         client.right - client.left);
  std::array<int, kPaperSourceColumns + 1> starts{};
  starts[0] = draw->rcItem.left;
  // Running sums give the left edges: widths 100, 80, 40 and 90 from a left edge of 2 yield 2,
  // 102, 182, 222 and 312.
  for (std::size_t i = 0; i < widths.size(); ++i) starts[i + 1] = starts[i] + widths[i];
  const OptionEntry* row_entry = FindRowEntry(GetCurrentOptionList(event->page, item), row);
  const int text_x = DrawListRowPicture(event, item, descriptor, draw, data, row_entry);
  const int top = ListRowTextTop(draw);
  HMODULE resources = GetResourceInstance();
  DrawTextWithEllipsis(dc, resources, text_x, top, starts[kPaper], row);

  std::int32_t source = 0;
  DDMID tray[5] = {};
  std::u16string media;
  if (RowValue(event->page, item, row, source) && GetTrayDetailSettings(static_cast<std::uint16_t>(source), tray)) {
    const DDMID paper = tray[0], feed = tray[1];
    const bool has_paper = Number(event, paper) != kNoPaper;
    if (has_paper) {
      const bool first = Number(event, feed) == kFeedDirectionOne;
      const int side = GetSystemMetrics(SM_CXSMICON);
      // Icons from LoadIconW are shared, so this one is not destroyed after drawing.
      if (HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(vorlres::id(first ? IconId::kFeedDirection1
                                                                                : IconId::kFeedDirectionOther))))
        DrawIconEx(dc, starts[kPaper], draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - side) / 2, icon,
                   side, side, 0, nullptr, DI_NORMAL);
    }
    std::u16string details = PaperText(event, paper);
    if (has_paper) details += u" " + ValueText(event, feed);
    // Paper and feed direction are drawn as one text running up to the media column. The indent
    // applies with or without the icon, which keeps the texts of all trays in line.
    DrawTextWithEllipsis(dc, resources, starts[kPaper] + ScaleToScreen(dc, kPaperTextIndent, LOGPIXELSX), top,
                         starts[kMedia], details);
    media = MediaText(event, tray[2]);
  } else if (source == kAutoSourceBin && item->control_id != kControlWithoutAutoMedia &&
             (item->control_id != kControlWithSetAutoMedia ||
              Number(event, DDMID::AutoSourceMediaType) != kAutoMediaNone)) {
    // Control 1210 leaves the automatic source's media type blank, and control 1016 does so while
    // the type is 48.
    media = MediaText(event, DDMID::AutoSourceMediaType);
  } else if (source == kManualBin || source == kManualEnvelopeBin) {
    media = MediaText(event, DDMID::ManualFeedMediaType);
  }
  if (!media.empty()) DrawTextWithEllipsis(dc, resources, starts[kMedia], top, starts[kMedia + 1], media);
  EndListRow(paint);
  return 1;
}

}  // namespace vorlui
