// The font substitution dialog of the device sheet: for each TrueType font
// of the system, the printer font that replaces it when printing, or none.
// The table is the printer's "FontSubTable" printer data, written in chunks
// on OK; nothing is stored before.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/engine_records.h"
#include "controls/message_routing.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pages/device/device_pages.h"
#include "pages/shared/dialog_load.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/font_sub_table.h"
#include "vplat/spooler.h"

namespace vorlui {

// One TrueType font of the list and the printer font that replaces it
// (0 none, n printer font n counted from 1).
struct TrueTypeFontNode {
  std::u16string name;
  std::size_t index = 0;
};

// The dialog's record, kept in the sheet while it is open.
struct FontSubstitutionState {
  std::vector<TrueTypeFontNode> fonts;  // in the order the system lists them
  GlobalPtr<WCHAR> pairs;               // the table: TrueType name, printer font name, ...
  std::vector<std::u16string> printer_fonts;
  bool listed_all = true;
};

namespace {

using vorlres::StringId;

constexpr int kFontList = 1223;
constexpr int kPrinterFontCombo = 1268;
constexpr int kSubstitutionOk = 1307;
constexpr int kSubstitutionCancel = 1308;
constexpr int kSubstitutionDefaults = 1309;
constexpr int kColumnWidth = 1318;

constexpr int kDefaultTabStop = 115;

FontSubstitutionState* State(HWND page) {
  SheetState* sheet = GetSheetState(page);
  return sheet ? sheet->font_substitution.get() : nullptr;
}

void FreeState(HWND page) {
  if (SheetState* sheet = GetSheetState(page)) sheet->font_substitution.reset();
}

void DeleteState(FontSubstitutionState* state) { delete state; }

// ---------------------------------------------------------------- building

// The full names of the TrueType fonts of one family, each once.
int CALLBACK AddFamilyFonts(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* state = reinterpret_cast<FontSubstitutionState*>(lParam);
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  std::u16string name(full->elfFullName, std::find(full->elfFullName, full->elfFullName + LF_FULLFACESIZE, u'\0'));
  const bool listed = std::any_of(state->fonts.begin(), state->fonts.end(),
                                  [&](const TrueTypeFontNode& node) { return node.name == name; });
  if (listed) return 1;
  try {
    state->fonts.push_back({std::move(name), 0});
  } catch (...) {
    state->listed_all = false;
    return 0;
  }
  return 1;
}

struct Families {
  HDC dc;
  FontSubstitutionState* state;
};

int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* families = reinterpret_cast<Families*>(lParam);
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  EnumFontFamiliesW(families->dc, font->lfFaceName, &AddFamilyFonts, reinterpret_cast<LPARAM>(families->state));
  return families->state->listed_all ? 1 : 0;
}

// The TrueType fonts, the stored table (the model's when none is stored)
// and the printer fonts: null when the fonts cannot be listed.
std::unique_ptr<FontSubstitutionState> LoadFontSubstitutionState(SheetState* sheet) {
  auto state = std::make_unique<FontSubstitutionState>();
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (!dc) return nullptr;
  Families families{dc, state.get()};
  const int listed = EnumFontFamiliesW(dc, nullptr, &AddFamily, reinterpret_cast<LPARAM>(&families));
  ReleaseDC(desktop, dc);
  if (!listed || !state->listed_all) return nullptr;

  state->pairs.reset(ReadStoredFontSubTable(sheet->printer));
  if (!state->pairs) state->pairs.reset(BuildDefaultFontSubTable(sheet->model));
  if (!state->pairs) return nullptr;
  // The names are kept whole, as the table holds them: a name cut here
  // would never find its pair.
  std::vector<ResidentFont> fonts;
  if (!ReadResidentFonts(sheet->model, fonts)) return nullptr;
  // A family's bold and italic faces follow its regular one under the same
  // name; the list offers the family once, as the other font lists do.
  for (ResidentFont& font : fonts)
    if (state->printer_fonts.empty() || state->printer_fonts.back() != font.name)
      state->printer_fonts.push_back(std::move(font.name));
  return state;
}

// Each font's printer font from the table: 0 where the table has no pair
// for it or names a printer font the model does not have.
void ComputeIndexes(FontSubstitutionState& state) {
  for (TrueTypeFontNode& node : state.fonts) {
    node.index = 0;
    const WCHAR* value = FindPairKey(state.pairs.get(), node.name.c_str());
    if (!value) continue;
    const auto at = std::find(state.printer_fonts.begin(), state.printer_fonts.end(), std::u16string_view(value));
    if (at != state.printer_fonts.end()) node.index = static_cast<std::size_t>(at - state.printer_fonts.begin()) + 1;
  }
}

// ---------------------------------------------------------------- showing

std::u16string NoSubstitution() { return LoadResourceText(vorlres::id(StringId::kNoSubstitution), 64); }

std::u16string ChoiceText(const FontSubstitutionState& state, std::size_t index) {
  return index == 0 || index > state.printer_fonts.size() ? NoSubstitution() : state.printer_fonts[index - 1];
}

std::u16string RowText(const FontSubstitutionState& state, const TrueTypeFontNode& node) {
  return node.name + u"\t" + ChoiceText(state, node.index);
}

void FillCombo(HWND page, const FontSubstitutionState& state) {
  HWND combo = GetDlgItem(page, kPrinterFontCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const std::u16string none = NoSubstitution();
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
  for (const std::u16string& name : state.printer_fonts)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

int SelectedRow(HWND page, const FontSubstitutionState& state) {
  const auto at = SendDlgItemMessageW(page, kFontList, LB_GETCURSEL, 0, 0);
  return at >= 0 && static_cast<std::size_t>(at) < state.fonts.size() ? static_cast<int>(at) : -1;
}

// Selects the row and shows its printer font in the combo, which only a
// user who may edit the settings can change.
void SelectRow(ControlEvent* event, const FontSubstitutionState& state, int row) {
  HWND page = EventGetPage(event);
  SendDlgItemMessageW(page, kFontList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  if (row < 0 || static_cast<std::size_t>(row) >= state.fonts.size()) return;
  SendDlgItemMessageW(page, kPrinterFontCombo, CB_SETCURSEL, state.fonts[static_cast<std::size_t>(row)].index, 0);
  EnableWindow(GetDlgItem(page, kPrinterFontCombo), EventGetEditPermission(event) != 0);
}

// The list's one tab stop at the width of the column control, in dialog
// units.
int TabStop(HWND page) {
  RECT client{};
  GetClientRect(GetDlgItem(page, kColumnWidth), &client);
  RECT units{0, 0, 1000, 0};
  MapDialogRect(page, &units);
  if (units.right <= 0 || client.right <= 0) return kDefaultTabStop;
  const double per_unit = units.right / 1000.0;
  const int stop = static_cast<int>((client.right + 4) / per_unit + 0.5);
  return stop > 0 ? stop : kDefaultTabStop;
}

void FillList(ControlEvent* event, const FontSubstitutionState& state) {
  HWND page = EventGetPage(event);
  HWND list = GetDlgItem(page, kFontList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const int stop = TabStop(page);
  SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  for (std::size_t i = 0; i < state.fonts.size(); ++i) {
    const std::u16string row = RowText(state, state.fonts[i]);
    const auto at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  SelectRow(event, state, 0);
}

// The row's pair follows its printer font (removed for none), and the row
// shows it.
void UpdateRow(ControlEvent* event, FontSubstitutionState& state, int row) {
  HWND page = EventGetPage(event);
  TrueTypeFontNode& node = state.fonts[static_cast<std::size_t>(row)];
  const std::u16string choice = ChoiceText(state, node.index);
  GlobalPtr<WCHAR> replaced(
      ReplacePairValue(state.pairs.get(), node.name.c_str(), node.index == 0 ? nullptr : choice.c_str()));
  if (replaced) state.pairs = std::move(replaced);
  HWND list = GetDlgItem(page, kFontList);
  const auto data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  const std::u16string text = RowText(state, node);
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), data);
  SelectRow(event, state, row);
}

// ---------------------------------------------------------------- the hooks

INT_PTR FontListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  FontSubstitutionState* state = State(page);
  if (!state || message != WM_COMMAND) return 0;
  const int row = SelectedRow(page, *state);
  switch (HIWORD(wParam)) {
    case LBN_SELCHANGE:
      if (row >= 0) SelectRow(event, *state, row);
      return 0;
    case LBN_DBLCLK:
      if (row < 0 || !EventGetEditPermission(event)) return 0;
      {
        TrueTypeFontNode& node = state->fonts[static_cast<std::size_t>(row)];
        node.index = node.index >= state->printer_fonts.size() ? 0 : node.index + 1;
      }
      UpdateRow(event, *state, row);
      return 0;
    default:
      return 1;
  }
}

INT_PTR PrinterFontComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                             const void*) {
  HWND page = EventGetPage(event);
  FontSubstitutionState* state = State(page);
  if (!state || message != WM_COMMAND) return 0;
  if (HIWORD(wParam) != CBN_SELCHANGE) return 1;
  const int row = SelectedRow(page, *state);
  const auto choice = SendDlgItemMessageW(page, kPrinterFontCombo, CB_GETCURSEL, 0, 0);
  if (row < 0 || choice < 0 || static_cast<std::size_t>(choice) > state->printer_fonts.size()) return 0;
  state->fonts[static_cast<std::size_t>(row)].index = static_cast<std::size_t>(choice);
  UpdateRow(event, *state, row);
  return 0;
}

INT_PTR FontSubstitutionDefaultsHook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*,
                                     const void*) {
  HWND page = EventGetPage(event);
  FontSubstitutionState* state = State(page);
  SheetState* sheet = GetSheetState(page);
  if (!state || !sheet || message != WM_COMMAND) return 0;
  SetFocus(GetDlgItem(page, kSubstitutionDefaults));
  GlobalPtr<WCHAR> defaults(BuildDefaultFontSubTable(sheet->model));
  if (!defaults) return 0;
  state->pairs = std::move(defaults);
  ComputeIndexes(*state);
  FillList(event, *state);
  return 0;
}

// The table is stored through a handle of our own with the right to
// administer the printer; without it nothing is stored.
INT_PTR FontSubstitutionOkHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                               const void*) {
  HWND page = EventGetPage(event);
  FontSubstitutionState* state = State(page);
  SheetState* sheet = GetSheetState(page);
  if (message != WM_COMMAND) return 0;
  if (!state || !sheet) {
    // The table could not be read: nothing is written.
    EndDialog(page, kSubstitutionCancel);
    return 0;
  }
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(sheet->printer, 2)));
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE raw = nullptr;
  if (info && info->pPrinterName && OpenPrinterW(info->pPrinterName, &raw, &access)) {
    UniquePrinter printer(raw);
    (void)WriteChunkedMultiSz(printer.get(), state->pairs.get());
  }
  FreeState(page);
  EndDialog(page, LOWORD(wParam));
  return 0;
}

INT_PTR FontSubstitutionCancelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                                   const void*) {
  if (message != WM_COMMAND) return 0;
  HWND page = EventGetPage(event);
  FreeState(page);
  EndDialog(page, LOWORD(wParam));
  return 0;
}

INT_PTR FontSubstitutionInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                             RouteContext* route) {
  SetWindowLongPtrW(page, DWLP_USER, lParam);
  auto* data = reinterpret_cast<PageData*>(lParam);
  SheetState* sheet = data ? data->sheet : nullptr;
  if (!sheet || !sheet->model) return 0;
  sheet->font_substitution = std::unique_ptr<FontSubstitutionState, void (*)(FontSubstitutionState*)>(
      LoadFontSubstitutionState(sheet).release(), &DeleteState);
  FontSubstitutionState* state = sheet->font_substitution.get();
  if (!state) {
    // Nothing to show and nothing to store: the user is told, and OK closes.
    const INT_PTR result = OnDialogInitDialog(page, message, wParam, lParam, index, route);
    ShowDialogNotLoaded(page, {kSubstitutionOk, kSubstitutionCancel});
    return result;
  }
  const INT_PTR result = OnDialogInitDialog(page, message, wParam, lParam, index, route);
  FillCombo(page, *state);
  ComputeIndexes(*state);
  FillList(route->event, *state);
  return result;
}

INT_PTR FontSubstitutionCommand(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                                RouteContext* route) {
  if (LOWORD(wParam) == IDCANCEL) FreeState(page);
  return OnPageControlMessage(page, message, wParam, lParam, index, route);
}

constexpr std::array<ControlItem, 5> kFontSubstitutionItems = {{
    {kFontList, 0, nullptr, kTypeHookOnly, &FontListHook, nullptr, kNone, kNone, nullptr},
    {kPrinterFontCombo, 0, nullptr, kTypeHookOnly, &PrinterFontComboHook, nullptr, kNone, kNone, nullptr},
    {kSubstitutionOk, 0, nullptr, kTypeHookOnly, &FontSubstitutionOkHook, nullptr, kNone, kNone, nullptr},
    {kSubstitutionCancel, 0, nullptr, kTypeHookOnly, &FontSubstitutionCancelHook, nullptr, kNone, kNone, nullptr},
    {kSubstitutionDefaults, 0, nullptr, kTypeHookOnly, &FontSubstitutionDefaultsHook, nullptr, kNone, kNone, nullptr},
}};
static_assert(kFontSubstitutionItems.size() == 5);

}  // namespace

FeatureSlot kFontSubstitutionSlot{kFontSubstitutionItems.data(), kFontSubstitutionItems.size(), 0, nullptr, nullptr,
                                  0};

INT_PTR CALLBACK FontSubstitutionDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  if (!FindPageMessageHandler(message, wParam, lParam, kModalDialog, &handler, &row)) return FALSE;
  OverridePageRowHandler(&FontSubstitutionInit, kRowInitDialog, &handler, row);
  OverridePageRowHandler(&FontSubstitutionCommand, kRowCommand, &handler, row);
  return DispatchPageMessage(page, message, wParam, lParam, kFontSubstitutionDialogIndex, kModalDialog, handler);
}

}  // namespace vorlui
