// The owner-drawn option lists: combo boxes (control type 1) and list boxes
// (type 2) that list the values of one setting, or one row per setting,
// hide the values the constraints rule out, mark why others are restricted
// with icons, and draw check marks, colour swatches and a second icon.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "controls/engine_records.h"
#include "vplat/user/lists.h"

struct OptionEntry;

namespace vorlui {

struct EditDescriptor;
struct ListDescriptor;

// ListFlags.
inline constexpr std::uint16_t kListDoubleClickSteps = 0x01;  // a double click steps to the next value
inline constexpr std::uint16_t kListCheckMarks = 0x02;        // icons 253/252 by the value; a choice toggles
inline constexpr std::uint16_t kListStateIcons = 0x04;        // icons 859/384 by the value's state
inline constexpr std::uint16_t kListEditable = 0x08;          // a combo box with an edit part
inline constexpr std::uint16_t kListFillCallback = 0x10;
inline constexpr std::uint16_t kListDrawCallback = 0x20;
inline constexpr std::uint16_t kListKeepRows = 0x40;      // a list box keeps its rows after a change elsewhere
inline constexpr std::uint16_t kListRefreshInPlace = 0x80;
inline constexpr std::uint16_t kListColourSwatch = 0x100;  // the item data is a colour
inline constexpr std::uint16_t kListSecondIcon = 0x200;

// What a list shows.
inline constexpr std::int16_t kListValues = 1;    // the values of the item's selected setting
inline constexpr std::int16_t kListSettings = 2;  // one row per option of the item

// Column bits of a list of settings.
inline constexpr std::uint8_t kColumnName = 0x1;
inline constexpr std::uint8_t kColumnValue = 0x2;

using ListFillCallback = int (*)(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                                 bool combo);
using ListDrawCallback = int (*)(ControlEvent* event, const DRAWITEMSTRUCT* draw, const ControlItem* item,
                                 const ListDescriptor* descriptor, bool combo);
// Either callback, as the descriptor holds it.
using ListCallback = void (*)();
// The resource icon id of a row's second icon (0: none).
using ListIconCallback = std::int32_t (*)(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                          std::uint8_t* priv);

// The extra descriptor of types 1 and 2.
struct ListDescriptor {
  std::int16_t kind;
  std::uint8_t columns;
  std::uint16_t tab_stop;
  std::uint16_t flags;
  const EditDescriptor* edit;  // kListEditable
  ListCallback callback;       // ListFillCallback (kListFillCallback) or ListDrawCallback (kListDrawCallback)
  ListIconCallback icon_callback;
};

// A value's text as a row shows it: what stands before its last carriage
// return (what follows describes the value).
std::u16string_view BeforeLastReturn(std::u16string_view text);
// The entry of `list` whose row shows `row_text`; null when there is none.
const OptionEntry* FindRowEntry(const OptionList* list, std::u16string_view row_text);

// The colour of a swatch row of setting `id` showing the value `code`: the
// fixed colour of codes 1-7; for the watermark's colour code, code 8 is the
// custom colour in `settings`. Black for any other code.
COLORREF SwatchColour(vorl::DDMID id, std::int16_t code, const SettingsView& settings);

// Loads the bitmaps (keyed table 1) and icons (table 2) of the page, each
// list ended by -1; an id present keeps its entry. 1; 0 when one could not
// be loaded.
int LoadPageResources(ControlEvent* event, const std::int32_t* bitmap_ids, const std::int32_t* icon_ids);
// Deletes the bitmaps and drops the icons' entries: 1.
int FreePageResources(ControlEvent* event, const std::int32_t* bitmap_ids, const std::int32_t* icon_ids);
// The loaded icon of the event's page, or null.
HICON GetPageIcon(const ControlEvent* event, std::int32_t icon_id);

// Fills the control: rebuilt (or only its selection set again), emptied
// first when `reset`. 1; 0 when the control answered an error.
int FillOptionList(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, bool combo,
                   bool rebuild, bool reset);
// The text of a settings row's third column for the item's option j.
using ThirdColumnText = std::u16string (*)(ControlEvent* event, const ControlItem* item, std::int32_t j);
// The rows of a list of settings, as FillOptionList makes them, for a fill
// callback: the columns split at `tab_stops` (dialog units) and, when
// `third` is given, a third column after the value. 1; 0 when the control
// answered an error.
int FillSettingRowsWith(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, bool combo,
                        std::span<const int> tab_stops, ThirdColumnText third);
// Draws one row: its colours, the picture the flags ask for and the text.
// `drawer` (may be null) draws the text instead of TextOutW.
using ListTextDrawer = void (*)(HDC dc, int x, int y, std::u16string_view text);
void DrawListItem(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                  const DRAWITEMSTRUCT* draw, std::int32_t row, ListTextDrawer drawer, std::u16string_view text,
                  ULONG_PTR data);
// The parts of drawing a row, for the draw callbacks: the row's colours
// set and its rectangle filled; the picture the flags ask for (the second
// icon chosen for the row's `entry`, which may be null), answering where
// the text starts; the top of a text centred in the row; the colours put
// back.
struct RowPaint {
  HDC dc;
  COLORREF old_text;
  COLORREF old_back;
  int old_mode;
};
RowPaint BeginListRow(const DRAWITEMSTRUCT* draw);
int DrawListRowPicture(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                       const DRAWITEMSTRUCT* draw, ULONG_PTR data, const OptionEntry* entry);
int ListRowTextTop(const DRAWITEMSTRUCT* draw);
void EndListRow(const RowPaint& paint);
// Design units (of a 96-dpi screen) in pixels of the DC along LOGPIXELSX or LOGPIXELSY.
int ScaleToScreen(HDC dc, int units, int axis);

// Draws the text from left to right on one line, cut with the ellipsis of
// the resource file (or "...") so that it fits.
void DrawTextWithEllipsis(HDC dc, HMODULE resources, int left, int top, int right, std::u16string_view text);

// The four columns of a paper-source row: the source, the tray's paper (with
// its feed-direction icon), its feed direction and its media type. Each
// level (generous, medium, small) gives a width per column; FitColumns
// takes the first level whose total fits `width` and widens or narrows it to
// exactly `width`: the generous level scaled, a later level interpolated
// towards the level before it, and the small level scaled down when even it
// does not fit.
inline constexpr int kPaperSourceColumns = 4;
using ColumnWidths = std::array<int, kPaperSourceColumns>;
ColumnWidths FitColumns(const std::array<ColumnWidths, 3>& levels, int width);
// The draw callback (kListDrawCallback) of the paper-source lists: the row's
// source name, and for a tray its paper, feed direction and media type, in
// columns fitted to the control; texts that do not fit end with the ellipsis.
int PaperSourceDrawCallback(ControlEvent* event, const DRAWITEMSTRUCT* draw, const ControlItem* item,
                            const ListDescriptor* descriptor, bool combo);

INT_PTR ComboControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);
INT_PTR ListControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra);

}  // namespace vorlui
