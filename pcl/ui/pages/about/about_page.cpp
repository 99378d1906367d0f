// The About dialog: its version label, and the texts it paints.
#include "pages/about/about_page.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/message_routing.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/handover/settings_handover.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/stores/chunked_printer_data.h"

namespace vorlui {
namespace {

using vorlres::StringId;

constexpr int kTitleControl = 1215, kBodyControl = 1213, kVersionLabel = 1761;
// The model's texts: the product name, the legal text and the model's name.
constexpr std::uint8_t kProductNameItem = 31, kLegalTextItem = 32, kModelNameItem = 38;
constexpr int kTitlePoints = 18, kBodyPoints = 9;
constexpr std::size_t kFixedTextChars = 127;
constexpr int kSizeChars = 15;

// Made when the dialog opens and deleted when it closes; one About dialog
// is open at a time, on the sheet's thread.
HFONT gTitleFont = nullptr;
HFONT gBodyFont = nullptr;

// Gives an empty string when there is no model, no loaded model data or no such item, so callers
// need only test empty().
std::u16string ModelString(ModelContext* model, std::uint8_t item) {
  if (!model || !model->model) return {};
  const ModelText text = GetModelString(model->model, item, 0);
  return text.present() ? std::u16string(text.view()) : std::u16string();
}

// The base font in the resource file's face and size (points, else
// `points`) and the weight.
HFONT MakeFont(HWND dialog, const LOGFONTW& base, StringId face_id, StringId points_id, int points, LONG weight) {
  // The copy keeps the base's character set; weight and height are replaced below, and the face
  // only when the resource file names one.
  LOGFONTW font = base;
  font.lfWeight = weight;
  const std::u16string face = LoadResourceText(vorlres::id(face_id), LF_FACESIZE);
  if (!face.empty()) {
    // The whole name is cleared first because the copy writes no terminator: "Foo" laid over
    // "Arial" would otherwise read "Fooal". At most LF_FACESIZE - 1 characters are copied, so the
    // last one stays zero.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
  }
  const std::u16string size = LoadResourceText(vorlres::id(points_id), kSizeChars);
  std::string digits;
  // A character outside ASCII becomes '?' instead of being cut to its low byte, which could turn
  // it into a digit: U+0131 would become 0x31, a "1".
  for (const char16_t c : size) digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  std::int32_t given = 0;
  // Text that does not parse, zero and negative numbers leave the caller's size in force. A
  // negative size would also turn the height below positive, which GDI takes as cell height.
  if (ParseInt32Text(digits.c_str(), given) && given > 0) points = given;
  HDC dc = GetDC(dialog);
  // A negative height asks GDI for the character height without internal leading. At 96 dpi, 18
  // points give -24 and 9 points give -12; 96 is also assumed when no device context can be had.
  font.lfHeight = -MulDiv(points, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
  if (dc) ReleaseDC(dialog, dc);
  return CreateFontIndirectW(&font);
}

// WM_GETFONT answers null when the dialog uses the system font; the result is then 0, which is
// ANSI_CHARSET.
BYTE DialogCharset(HWND dialog) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  return handle && GetObjectW(handle, sizeof font, &font) ? font.lfCharSet : BYTE{0};
}

// The texts and their fonts are set once, when the dialog opens; the
// controls paint them from then on.
void ShowAboutTexts(HWND dialog) {
  const LOGFONTW base = AboutBaseFont(DialogCharset(dialog));
  ModelContext* model = GetSheetModel(dialog);
  // A font that could not be made stays null, so its text is not set here, and the next opening
  // tries again.
  if (!gTitleFont)
    gTitleFont = MakeFont(dialog, base, StringId::kAboutTitleFace, StringId::kAboutTitlePoints, kTitlePoints, FW_BOLD);
  const std::u16string name = ModelString(model, kModelNameItem);
  if (gTitleFont && !name.empty()) {
    SendDlgItemMessageW(dialog, kTitleControl, WM_SETFONT, reinterpret_cast<WPARAM>(gTitleFont), TRUE);
    SetDlgItemTextW(dialog, kTitleControl, name.c_str());
  }
  if (!gBodyFont)
    gBodyFont = MakeFont(dialog, base, StringId::kAboutBodyFace, StringId::kAboutBodyPoints, kBodyPoints, FW_NORMAL);
  std::u16string text;
  // BuildAboutText is asked only once the font exists; when it returns false, the control keeps
  // the font and text it had.
  if (gBodyFont && BuildAboutText(dialog, model, text)) {
    SendDlgItemMessageW(dialog, kBodyControl, WM_SETFONT, reinterpret_cast<WPARAM>(gBodyFont), TRUE);
    SetDlgItemTextW(dialog, kBodyControl, text.c_str());
  }
}

// The common handler runs before the texts look up the dialog's model and sheet, and its result is
// returned unchanged.
INT_PTR OnAboutInit(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  const INT_PTR result = OnDialogInitDialog(dialog, message, wParam, lParam, index, route);
  ShowAboutTexts(dialog);
  return result;
}

INT_PTR OnAboutDestroy(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                       RouteContext* route) {
  // The handles must go back to null: ShowAboutTexts makes a font only when its handle is null,
  // and would otherwise hand a deleted font to the next dialog.
  for (HFONT* font : {&gTitleFont, &gBodyFont}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  (void)dialog, (void)message, (void)wParam, (void)lParam, (void)index, (void)route;
  return 1;
}

INT_PTR OnVersionLabelMessage(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*,
                              const void*) {
  if (IsNotify(message, lParam, PSN_SETACTIVE)) {
    const std::u16string label = LoadResourceText(vorlres::id(StringId::kAboutVersionLabel), 127);
    SetDlgItemTextW(EventGetPage(event), kVersionLabel, label.c_str());
  }
  return 0;
}

// Only the version label is listed; ShowAboutTexts fills the title and body controls directly.
constexpr std::array<ControlItem, 1> kAboutItems = {{
    {kVersionLabel, 0, nullptr, kTypeNone, &OnVersionLabelMessage, nullptr, kNone, kNone, nullptr},
}};
constexpr std::uint32_t kAboutHelpPairs[] = {0, 0};

}  // namespace

FeatureSlot kAboutDialogSlot{kAboutItems.data(), kAboutItems.size(), 0, kAboutHelpPairs, nullptr, 0};

LOGFONTW AboutBaseFont(BYTE dialog_charset) {
  LOGFONTW font{};
  // MakeFont overwrites this height and weight, so the About fonts take only the character set and
  // the fallback face from here.
  font.lfHeight = 12;
  font.lfWeight = FW_NORMAL;
  const bool double_byte = dialog_charset == SHIFTJIS_CHARSET || dialog_charset == HANGUL_CHARSET ||
                           dialog_charset == GB2312_CHARSET || dialog_charset == CHINESEBIG5_CHARSET;
  font.lfCharSet = double_byte ? BYTE{ANSI_CHARSET} : dialog_charset;
  const std::u16string_view face = u"Arial";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

std::u16string BuildVersionText(ModelContext* model) {
  // Only the low 16 bits count, so 0x00020005 gives 5; without a model the number is 0.
  const ULONG_PTR data_version = model && model->model ? (model->model->version & 0xFFFFu) : 0u;
  // Numbered arguments only: a text from the resource file never reads more
  // arguments than are given.
  const std::array<ULONG_PTR, 5> args = {1, 0, 16, 0, data_version};
  std::array<WCHAR, 256> out{};
  // A failed format yields an empty string, which BuildAboutText does not treat as an error: the
  // first line then holds the product name and a blank.
  if (FormatResourceString(out.data(), static_cast<int>(out.size()), vorlres::id(StringId::kAboutVersionFormat),
                           args.data()) != 1)
    return {};
  return out.data();
}

bool BuildAboutText(HWND dialog, ModelContext* model, std::u16string& out) {
  const std::u16string product = ModelString(model, kProductNameItem);
  const std::u16string legal = ModelString(model, kLegalTextItem);
  // Leaves before `out` is touched, so the caller's string is unchanged on false.
  if (product.empty() || legal.empty()) return false;
  std::u16string version = BuildVersionText(model);
  const SheetState* sheet = GetSheetState(dialog);
  // The sheet is tested first because its printer name and kind are read for the call; without a
  // sheet no point is added.
  if (sheet && IdentifySheetHost(dialog, sheet->printer_name.c_str(), sheet->kind) == SheetHost::kPrintersFolder)
    version += u".";
  const std::u16string fixed = LoadResourceText(vorlres::id(StringId::kAboutFixedText), kFixedTextChars);
  // A missing fixed text only leaves its line empty, unlike a missing product name or legal text.
  out = product + u" " + version + u"\n" + fixed + u"\n\n" + legal;
  return true;
}

// The handler is looked up first, then the two overrides can put this dialog's own functions in
// its place for the init and destroy rows, and only then is the message dispatched. A message
// without a handler returns FALSE, which leaves it to the dialog manager.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  if (!FindPageMessageHandler(message, wParam, lParam, kModalDialog, &handler, &row)) return FALSE;
  OverridePageRowHandler(&OnAboutInit, kRowInitDialog, &handler, row);
  OverridePageRowHandler(&OnAboutDestroy, kRowDestroy, &handler, row);
  return DispatchPageMessage(dialog, message, wParam, lParam, kAboutDialogIndex, kModalDialog, handler);
}

}  // namespace vorlui
