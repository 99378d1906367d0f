// The SheetState accessors and the saved control backgrounds.
#include "controls/sheet_state.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "controls/page_data.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/model/model_context.h"

namespace vorlui {

// Every accessor here works on one SheetState, which callers either pass in or have looked up from
// a page window through GetSheetState. The model's feature bits are read into the sheet first,
// because the measurement unit and the label flags are derived from them; the display unit then
// starts from the measurement unit. Help path, port name and sheet text are copied into the sheet,
// while the tooltip, icon and favourites records are kept as bare pointers. Saved control
// backgrounds form a linked chain on the sheet, searched by control id.
ModelContext* GetSheetModel(HWND page) {
  SheetState* sheet = GetSheetState(page);
  return sheet ? sheet->model : nullptr;
}

const WCHAR* GetSheetHelpFile(HWND page) {
  SheetState* sheet = GetSheetState(page);
  return sheet ? sheet->help_file : nullptr;
}

// The field is emptied before the lookup, so a failure leaves an empty path and not the one of an
// earlier call. A path of exactly kHelpFileChars is refused too, since the terminator needs the
// last place.
int LoadDriverHelpFile(SheetState* sheet) {
  if (!sheet) return 0;
  sheet->help_file[0] = 0;
  std::u16string path;
  if (!GetDriverHelpFile(sheet->printer, path) || path.size() >= kHelpFileChars) return 0;
  std::copy(path.begin(), path.end(), sheet->help_file);
  sheet->help_file[path.size()] = 0;
  return 1;
}

int LoadPortName(SheetState* sheet) {
  if (!sheet) return 0;
  if (!sheet->port_name.empty()) return 1;
  DWORD needed = 0;
  // Called without a buffer only to learn the size; its failure is expected, and a `needed` still
  // 0 is what counts as the error below.
  GetPrinterW(sheet->printer, 2, nullptr, 0, &needed);
  // 64-bit elements align the buffer for the pointers in PRINTER_INFO_2W. The size is rounded up
  // with one element to spare: 20 bytes needed give 27 / 8 + 1 = 4 elements, 32 bytes.
  std::vector<std::uint64_t> buffer((needed + 7) / 8 + 1);
  if (!needed || !GetPrinterW(sheet->printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // pPortName points into `buffer`, so the name must be copied before the function returns.
  // Without a port name the field stays empty and the next call asks the printer again.
  if (info->pPortName) sheet->port_name = info->pPortName;
  return 1;
}

void FreePortName(SheetState* sheet) {
  // Swapping with a temporary gives the storage back, which clear() need not do. The next
  // LoadPortName then queries the printer afresh.
  if (sheet) std::u16string().swap(sheet->port_name);
}

std::uint32_t EventGetSheetDone(const ControlEvent* event) {
  const SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  return sheet ? sheet->sheet_done : 0;
}

void EventSetSheetDone(const ControlEvent* event, std::uint32_t done) {
  if (SheetState* sheet = event ? GetSheetState(event->page) : nullptr) sheet->sheet_done = done;
}

PageIndex GetCurrentPageIndex(const SheetState* sheet) { return sheet ? sheet->current_page : -1; }

int ReadModelFeatures(SheetState* sheet, ModelContext* model) {
  if (!sheet || !model) return 0;
  return ReadModelFeatureBits(model->model, sheet->features);
}

ModelFeatureBits GetModelFeatures(const SheetState* sheet) { return sheet ? sheet->features : ModelFeatureBits{}; }

bool HasFeatureFlag(const SheetState* sheet, ModelFeature feature) {
  return sheet && TestFeatureBit(sheet->features, feature);
}

void GetSheetUnitDisplayFlags(const SheetState* sheet, std::int32_t (&flags)[2]) {
  flags[0] = flags[1] = 0;
  if (sheet) GetUnitDisplayFlags(sheet->features, sheet->measure_unit == 1, flags);
}

// Needs ReadModelFeatures to have run: without the feature bit the unit stays 0, whatever the
// locale says.
void LoadMeasureUnit(SheetState* sheet) {
  if (!sheet) return;
  sheet->measure_unit = 0;
  if (!HasFeatureFlag(sheet, ModelFeature::kLocaleMeasureUnit)) return;
  WCHAR digit[4] = {};
  // LOCALE_IMEASURE yields "1" for the U.S. system and "0" for metric; a failed query keeps
  // metric.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, digit, 4) > 0 && digit[0] == u'1') sheet->measure_unit = 1;
}

std::int16_t GetMeasureUnit(const SheetState* sheet) { return sheet ? sheet->measure_unit : 0; }
void SetDisplayUnit(SheetState* sheet, std::int16_t unit) {
  if (sheet) sheet->display_unit = unit;
}
void ResetDisplayUnit(SheetState* sheet) {
  if (sheet) sheet->display_unit = sheet->measure_unit;
}

std::int16_t GetSheetSavedValue(const SheetState* sheet) { return sheet ? sheet->saved_value : 0; }
void SetSheetSavedValue(SheetState* sheet, std::int16_t value) {
  if (sheet) sheet->saved_value = value;
}
vorl::DDMID GetPendingDialogTitle(const SheetState* sheet) { return sheet ? sheet->pending_title : vorl::DDMID::None; }
void SetPendingDialogTitle(SheetState* sheet, vorl::DDMID id) {
  if (sheet) sheet->pending_title = id;
}
void SetSheetEditedFlag(SheetState* sheet, std::uint32_t edited) {
  if (sheet) sheet->edited = edited;
}

HWND GetTooltipWindow(const SheetState* sheet, std::int16_t page_type) {
  if (!sheet) return nullptr;
  return page_type == kSheetPage ? sheet->sheet_tooltip : sheet->nested_tooltip;
}

void SetTooltipWindow(SheetState* sheet, std::int16_t page_type, HWND window) {
  if (!sheet) return;
  (page_type == kSheetPage ? sheet->sheet_tooltip : sheet->nested_tooltip) = window;
}

const WCHAR* GetSheetText(const SheetState* sheet) { return sheet ? sheet->sheet_text : nullptr; }

int SetSheetText(SheetState* sheet, const WCHAR* text) {
  if (!sheet || !text) return 0;
  const std::u16string_view view(text);
  // Both lengths must leave room for the terminator. With the limit of 128, 64 characters of two
  // ANSI bytes each are refused although they are only 64 WCHARs. A refused text leaves the old
  // one in place.
  if (GetAnsiByteLength(view) >= kSheetTextChars || view.size() >= kSheetTextChars) return 0;
  std::copy(view.begin(), view.end(), sheet->sheet_text);
  sheet->sheet_text[view.size()] = 0;
  return 1;
}

PreviewTooltipRecord* GetPreviewTooltipRecord(const SheetState* sheet) { return sheet ? sheet->preview_tooltips : nullptr; }
// Only the pointer is replaced; the record held before is not freed here.
void SetPreviewTooltipRecord(SheetState* sheet, PreviewTooltipRecord* record) {
  if (sheet) sheet->preview_tooltips = record;
}
SummaryIcons* GetSummaryIconRecord(const SheetState* sheet) { return sheet ? sheet->summary_icons : nullptr; }
void SetSummaryIconRecord(SheetState* sheet, SummaryIcons* record) {
  if (sheet) sheet->summary_icons = record;
}

int SetFavouritesInfo(SheetState* sheet, FavouritesInfo* info) {
  if (!sheet || !info) return 0;
  sheet->favourites = info;
  return 1;
}

FavouritesInfo* GetFavouritesInfo(HWND page) { return GetStateFavouritesInfo(GetSheetState(page)); }
FavouritesInfo* GetStateFavouritesInfo(const SheetState* sheet) { return sheet ? sheet->favourites : nullptr; }

int AllocSheetTitleStrings(SheetState* sheet, std::int32_t count) {
  if (!sheet || count < 0) return 0;
  FreeSheetTitleStrings(sheet);
  // The trailing () sets all count + 1 entries to null, so the array is null-ended however few
  // titles are filled in.
  sheet->page_titles = new (std::nothrow) WCHAR*[static_cast<std::size_t>(count) + 1]();
  return sheet->page_titles ? 1 : 0;
}

void FreeSheetTitleStrings(SheetState* sheet) {
  if (!sheet || !sheet->page_titles) return;
  // Stops at the first null, so titles must be stored from the front without gaps, each allocated
  // with new[].
  for (WCHAR** t = sheet->page_titles; *t; ++t) delete[] * t;
  delete[] sheet->page_titles;
  sheet->page_titles = nullptr;
}

// ---------------------------------------------------------------- backgrounds

namespace {

void DeleteBackground(ControlBackground* record) {
  // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
  if (record->dc) DeleteDC(record->dc);
  if (record->bitmap) DeleteObject(record->bitmap);
  delete record;
}

}  // namespace

// On 1 the record owns the DC and the bitmap; on 0 they remain the caller's. An id already in the
// chain is not replaced: the new record goes behind it, and FindControlBackground keeps returning
// the older one.
int RegisterControlBackground(HWND control, HDC dc, HBITMAP bitmap, std::int32_t a, std::int32_t b) {
  SheetState* sheet = control ? GetSheetState(GetParent(control)) : nullptr;
  const int id = control ? GetDlgCtrlID(control) : 0;
  if (!sheet || id == 0) return 0;
  auto* record = new (std::nothrow) ControlBackground{id, dc, bitmap, a, b, nullptr};
  if (!record) return 0;
  ControlBackground** tail = &sheet->backgrounds;
  while (*tail) tail = &(*tail)->next;
  *tail = record;
  return 1;
}

ControlBackground* FindControlBackground(HWND control) {
  SheetState* sheet = control ? GetSheetState(GetParent(control)) : nullptr;
  const int id = control ? GetDlgCtrlID(control) : 0;
  for (ControlBackground* r = sheet ? sheet->backgrounds : nullptr; r; r = r->next)
    if (r->control_id == id) return r;
  return nullptr;
}

void RemoveControlBackground(SheetState* sheet, std::int32_t control_id) {
  if (!sheet) return;
  // `link` addresses the pointer that leads to the record, so the head of the chain is unlinked
  // like any other. A later record with the same id stays and becomes the one found.
  for (ControlBackground** link = &sheet->backgrounds; *link; link = &(*link)->next) {
    if ((*link)->control_id != control_id) continue;
    ControlBackground* record = *link;
    *link = record->next;
    DeleteBackground(record);
    return;
  }
}

// The head is passed by value, so the caller's own pointer is left dangling and must be cleared or
// dropped.
void FreeControlBackgrounds(ControlBackground* chain) {
  while (chain) {
    ControlBackground* next = chain->next;
    DeleteBackground(chain);
    chain = next;
  }
}

}  // namespace vorlui
