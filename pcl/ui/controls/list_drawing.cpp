// How the option lists draw a row, shorten a text with an ellipsis, and
// keep the pictures of a page while it is active.
#include <string>

#include "controls/control_event.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"

namespace vorlui {
namespace {

// The indents and shifts below are pixels at 96 dots per inch; Scaled turns them into pixels of
// the device being drawn on.
constexpr int kDesignDpi = 96;
constexpr int kTextIndent = 20;        // behind a picture
constexpr int kPlainIndent = 4;        // without one
constexpr int kSecondIconIndent = 27;  // more, behind a second icon
constexpr int kSecondIconShift = 16;
constexpr int kStateIconDrop = 6;
constexpr int kEllipsisChars = 7;
constexpr int kDrawnChars = 255;

// `axis` is LOGPIXELSX or LOGPIXELSY. The product is taken before the division, so only the final
// result is truncated: 27 units at 144 dots per inch give 27 * 144 / 96 = 40.
int Scaled(HDC dc, int units, int axis) { return units * GetDeviceCaps(dc, axis) / kDesignDpi; }

}  // namespace

// Both id lists end at -1, and a null list counts as empty. A bitmap that cannot be loaded or
// stored ends the call with 0, while an icon that cannot be loaded only turns the answer to 0 and
// the remaining icons are still tried. What was stored before a failure stays in the page tables,
// so FreePageResources has to be called with the same lists after a 0 too.
int LoadPageResources(ControlEvent* event, const std::int32_t* bitmap_ids, const std::int32_t* icon_ids) {
  const HWND page = event ? event->page : nullptr;
  HMODULE resources = GetResourceInstance();
  if (!page || !resources) return 0;
  int result = 1;
  for (const std::int32_t* id = bitmap_ids; id && *id != -1; ++id) {
    HBITMAP bitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(*id));
    if (!bitmap) return 0;
    const int added = AddPageTableEntry(kBitmapTable, page, *id, page, bitmap);
    // LoadBitmapW makes a new GDI object at each call, so the fresh bitmap is deleted here or it
    // would leak. Unlike -1, an answer of 2 is no failure and the loop goes on.
    if (added == 2) DeleteObject(bitmap);
    if (added == -1) {
      DeleteObject(bitmap);
      return 0;
    }
  }
  for (const std::int32_t* id = icon_ids; id && *id != -1; ++id) {
    // Looking first spares a second load of an icon the page has. LoadIconW hands out a shared
    // handle, which is why the failure path below has nothing to destroy.
    if (FindPageTableEntry(kIconTable, page, *id, page)) continue;
    HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(*id));
    if (!icon) {
      result = 0;
      continue;
    }
    if (AddPageTableEntry(kIconTable, page, *id, page, icon) == -1) return 0;
  }
  return result;
}

// Undoes LoadPageResources for the same lists, and answers 1 even when there is no page. The
// bitmap has to be deleted before its entry goes, because the table is where its handle is found.
int FreePageResources(ControlEvent* event, const std::int32_t* bitmap_ids, const std::int32_t* icon_ids) {
  const HWND page = event ? event->page : nullptr;
  if (!page) return 1;
  for (const std::int32_t* id = bitmap_ids; id && *id != -1; ++id) {
    if (auto bitmap = static_cast<HBITMAP>(FindPageTableEntry(kBitmapTable, page, *id, page))) DeleteObject(bitmap);
    RemovePageTableEntry(kBitmapTable, page, *id, page);
  }
  // The icons are the module's shared ones: only the entries go.
  for (const std::int32_t* id = icon_ids; id && *id != -1; ++id) RemovePageTableEntry(kIconTable, page, *id, page);
  return 1;
}

// The handle is the module's shared icon, so the caller must not destroy it.
HICON GetPageIcon(const ControlEvent* event, std::int32_t icon_id) {
  return event ? static_cast<HICON>(FindPageTableEntry(kIconTable, event->page, icon_id, event->page)) : nullptr;
}

// Sets the row's colours, fills its background and returns the old state of the device context,
// which EndListRow needs. Disabled is tested before selected, so a row that is both is drawn grey
// and without the highlight.
RowPaint BeginListRow(const DRAWITEMSTRUCT* draw) {
  HDC dc = draw->hDC;
  const bool combo = draw->CtlType == ODT_COMBOBOX;
  int text_colour = COLOR_WINDOWTEXT, back_colour = COLOR_WINDOW;
  if (draw->itemState & ODS_DISABLED) {
    text_colour = COLOR_GRAYTEXT;
    back_colour = combo ? COLOR_BTNFACE : COLOR_WINDOW;
  } else if (draw->itemState & ODS_SELECTED) {
    text_colour = COLOR_HIGHLIGHTTEXT;
    back_colour = COLOR_HIGHLIGHT;
  }
  // The braces evaluate from left to right, and each call returns the value it replaces; those old
  // values are what the struct keeps.
  RowPaint paint{dc, SetTextColor(dc, GetSysColor(text_colour)), SetBkColor(dc, GetSysColor(back_colour)),
                 SetBkMode(dc, TRANSPARENT)};
  // This covers the whole row, so pictures and text must be drawn after it. The brush belongs to
  // the system and is not deleted.
  FillRect(dc, &draw->rcItem, GetSysColorBrush(back_colour));
  return paint;
}

// The device context is lent by the control, so it must go back with the mode and colours
// BeginListRow found.
void EndListRow(const RowPaint& paint) {
  SetBkMode(paint.dc, paint.old_mode);
  SetTextColor(paint.dc, paint.old_text);
  SetBkColor(paint.dc, paint.old_back);
}

int ScaleToScreen(HDC dc, int units, int axis) { return Scaled(dc, units, axis); }

// Draws what stands before the text and returns the x at which the text starts. `data` is an icon
// handle for state icons and check marks, but a colour value for a swatch. The indent depends on
// the flags alone, so rows without a picture still line up with the others: 20 units behind a
// picture, 20 + 27 = 47 with a second icon as well.
int DrawListRowPicture(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                       const DRAWITEMSTRUCT* draw, ULONG_PTR data, const OptionEntry* entry) {
  HDC dc = draw->hDC;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int height = draw->rcItem.bottom - draw->rcItem.top;
  int left = draw->rcItem.left;
  int top = draw->rcItem.top;
  const std::uint16_t flags = descriptor->flags;
  const bool picture = flags & (kListStateIcons | kListCheckMarks | kListColourSwatch);
  if ((flags & kListStateIcons) && data) {
    const int drop = (flags & kListSecondIcon) ? Scaled(dc, kStateIconDrop, LOGPIXELSY) : 0;
    // Width and height 0 without DI_DEFAULTSIZE draw the icon at its own size, so only its
    // position follows the screen's resolution.
    DrawIconEx(dc, left, top + drop, reinterpret_cast<HICON>(data), 0, 0, 0, nullptr, DI_NORMAL);
  } else if ((flags & kListCheckMarks) && data) {
    DrawIconEx(dc, left, top, reinterpret_cast<HICON>(data), 0, 0, 0, nullptr, DI_NORMAL);
  } else if (flags & kListColourSwatch) {
    // The swatch is as high as the font and centred in the row: with a row of 20 and a font of 16
    // it starts 2 below the top. Its `data` is not tested for 0, since 0 is the colour black.
    const int side = metrics.tmHeight;
    RECT square{left + 1, top + (height - side) / 2, left + 1 + side, top + (height - side) / 2 + side};
    HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(data));
    FillRect(dc, &square, fill);
    DeleteObject(fill);
    FrameRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  int indent = picture ? kTextIndent : kPlainIndent;
  if (flags & kListSecondIcon) {
    if (flags & kListStateIcons) {
      // The second icon is drawn to the right of the state icon and near the top of the row, while
      // the state icon itself was dropped by 6 units.
      left += Scaled(dc, kSecondIconShift, LOGPIXELSX);
      top += Scaled(dc, 1, LOGPIXELSY);
    }
    std::uint8_t* settings = nullptr;
    std::uint8_t* priv = nullptr;
    EventGetSettings(event, &settings, &priv);
    // `entry` is null for lists of another kind than kListValues, so a callback has to cope with
    // that. An id of 0 means no icon, but the indent below still grows.
    const std::int32_t icon_id =
        descriptor->icon_callback ? descriptor->icon_callback(item->control_id, entry, settings, priv) : 0;
    if (icon_id != 0)
      if (HICON icon = LoadIconW(GetResourceInstance(), MAKEINTRESOURCEW(icon_id)))
        DrawIconEx(dc, left, top, icon, 0, 0, 0, nullptr, DI_NORMAL);
    indent += kSecondIconIndent;
  }
  // Counted from the row's edge and not from `left`, which the second icon may have shifted.
  return draw->rcItem.left + Scaled(dc, indent, LOGPIXELSX);
}

int ListRowTextTop(const DRAWITEMSTRUCT* draw) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(draw->hDC, &metrics);
  return draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - metrics.tmHeight) / 2;
}

// Draws one row from background to text. The picture comes before the text because it yields the
// text's x. A custom drawer gets the position and the text in place of TextOutW, and runs while
// the row's colours are set.
void DrawListItem(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                  const DRAWITEMSTRUCT* draw, std::int32_t row, ListTextDrawer drawer, std::u16string_view text,
                  ULONG_PTR data) {
  // An empty list sends row -1. A change of focus alone is not drawn, as it is neither
  // ODA_DRAWENTIRE nor ODA_SELECT.
  if (!draw || !descriptor || !item || row < 0 || !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  // The second icon is chosen for the value the row shows.
  const OptionEntry* entry = event && descriptor->kind == kListValues
                                 ? FindRowEntry(GetCurrentOptionList(event->page, item), text)
                                 : nullptr;
  const RowPaint paint = BeginListRow(draw);
  const int x = DrawListRowPicture(event, item, descriptor, draw, data, entry);
  const int y = ListRowTextTop(draw);
  if (drawer)
    drawer(paint.dc, x, y, text);
  else
    TextOutW(paint.dc, x, y, text.data(), static_cast<int>(text.size()));
  EndListRow(paint);
}

// Draws the text on one line between `left` and `right`, shortened at its end when it is too wide.
// At most the first 255 characters are considered, and a text cut by that limit alone gets no
// ellipsis.
void DrawTextWithEllipsis(HDC dc, HMODULE resources, int left, int top, int right, std::u16string_view text) {
  std::u16string ellipsis = resources ? LoadResourceText(vorlres::id(vorlres::StringId::kButtonLabelSuffix), kEllipsisChars) : std::u16string();
  if (ellipsis.empty()) ellipsis = u"...";
  std::u16string shown(text.substr(0, kDrawnChars));
  // DT_CALCRECT measures without drawing and changes only the local rectangle. DT_NOPREFIX must
  // match the drawing call below, or an "&" would be measured differently from how it is drawn.
  const auto width = [&](const std::u16string& s) {
    RECT r{left, top, right, top};
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    return r.right - r.left;
  };
  if (width(shown) > right - left) {
    std::u16string base = shown;
    // Takes one character off the text at a time and measures it again with the ellipsis. With
    // room for six equally wide characters and "..." as the ellipsis, "Landscape" ends as
    // "Lan...". When nothing of the text is left, the ellipsis is drawn alone, even if it is too
    // wide.
    do {
      base.pop_back();
      shown = base + ellipsis;
    } while (!base.empty() && width(shown) > right - left);
  }
  // The height of 1000 only keeps the text from being clipped at the bottom; the right edge still
  // clips.
  RECT r{left, top, right, top + 1000};
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, DT_NOPREFIX | DT_SINGLELINE);
}

}  // namespace vorlui
