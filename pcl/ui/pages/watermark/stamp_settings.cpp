// Stamps in and out of the settings, and the stored-watermark check.
#include "pages/watermark/stamp_settings.h"

#include <cstring>

#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stamps/stamps_store.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// Moves a watermark between a settings block and the user's stamp store. CheckStoredWatermark
// reads the page's settings, has BuildStampFromSettings make a record of them and compares that
// with the store. Depending on the outcome it writes the record to the store or uses
// ApplyStampToSettings to change the document instead. NameFromText stands apart and shortens a
// text to a name without splitting a character.
constexpr PageIndex kWatermarkPage = 17;

std::uint16_t Id(DDMID id) { return vorl::to_u16(id); }

HANDLE PrinterOf(HWND page) {
  const SheetState* sheet = GetSheetState(page);
  return sheet ? sheet->printer : nullptr;
}

// The field is cleared first, so the text ends in a zero and no old characters remain behind it.
// At most capacity - 1 characters are copied: a field of 33 takes 32. The capacity must be at
// least 1, since capacity - 1 is unsigned.
void CopyText(WCHAR* field, std::size_t capacity, std::u16string_view text) {
  std::memset(field, 0, capacity * sizeof(WCHAR));
  std::memcpy(field, text.data(), std::min(text.size(), capacity - 1) * sizeof(WCHAR));
}

}  // namespace

// Ten named ids and the fifteen from 305 to 319 fill the 25 places exactly. With an entry removed
// and the size left alone, the last place would silently become id 0.
const std::array<std::uint16_t, 25> kWatermarkChangeIds = {
    Id(DDMID::WatermarkName),        Id(DDMID::WatermarkText),          Id(DDMID::WatermarkColor),
    Id(DDMID::WatermarkCustomColor), Id(DDMID::WatermarkLightColor), Id(DDMID::WatermarkFrame),
    Id(DDMID::WatermarkPosition),    Id(DDMID::WatermarkRepeat),        Id(DDMID::WatermarkColorCode),
    Id(DDMID::WatermarkFont),        305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319};

int ApplyStampToSettings(const WCHAR* name, HWND page, int mode, ModelContext* model, std::uint8_t* settings,
                         std::uint8_t* priv) {
  return LoadStampIntoSettings(PrinterOf(page), name, mode, model, SettingsView::OfBlock(settings, priv));
}

int BuildStampFromSettings(HWND, ModelContext*, std::uint8_t* settings, std::uint8_t* priv, StampRecord* out) {
  if (!out) return 0;
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  const auto name = view.Text(DDMID::WatermarkName);
  const auto text = view.Text(DDMID::WatermarkText);
  const auto colour = view.Unsigned(DDMID::WatermarkColor);
  const auto lightened = view.Int(DDMID::WatermarkLightColor);
  const auto frame = view.Int(DDMID::WatermarkFrame);
  const auto position = view.Int(DDMID::WatermarkPosition);
  const auto repeat = view.Int(DDMID::WatermarkRepeat);
  const auto code = view.Int(DDMID::WatermarkColorCode);
  const auto font = view.Font(DDMID::WatermarkFont);
  // All nine settings must be readable. The record is built apart and copied to `out` at the end,
  // so a failure leaves the caller's record untouched.
  if (!name || !text || !colour || !lightened || !frame || !position || !repeat || !code || !font) return 0;
  StampRecord record{};
  CopyText(record.name, std::size(record.name), *name);
  CopyText(record.text, std::size(record.text), *text);
  record.colour = static_cast<std::int32_t>(*colour);
  record.colour_code = static_cast<std::uint16_t>(*code);
  record.attribute204 = *lightened;
  record.frame = static_cast<std::uint16_t>(*frame);
  record.alignment = static_cast<std::uint16_t>(*position);
  record.attribute212 = *repeat;
  record.font = *font;
  *out = record;
  return 1;
}

int CheckStoredWatermark(HWND page) {
  SheetState* sheet = GetSheetState(page);
  if (!sheet || !sheet->model) return 0;
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  StampRecord record{};
  // Settings that cannot be read and a document without a watermark name both count as nothing to
  // check, and give 1.
  if (!GetPageSettings(page, &settings, &priv) || !BuildStampFromSettings(page, sheet->model, settings, priv, &record) ||
      !record.name[0])
    return 1;
  const UINT caption = vorlres::id(StringId::kMessageCaption);
  switch (CompareStoredStamp(sheet->printer, &record, sheet->model)) {
    case kStampOk:
      return 1;
    case kStampNotStored: {
      // Asked before the message is shown, because the answer chooses its wording as well as what
      // happens afterwards.
      const bool can_add = CanAddStamp(sheet->printer, record.name, sheet->model) == kStampOk;
      const int text = vorlres::id(can_add ? StringId::kWatermarkAdded : StringId::kWatermarkNotAdded);
      (void)ShowResourceMessageBox(page, static_cast<int>(caption), nullptr, MB_ICONWARNING, text, nullptr);
      if (can_add) {
        if (WriteStamp(sheet->printer, &record, sheet->model) != kStampOk) return 0;
        (void)RebuildSettingValueList(page, kWatermarkPage, DDMID::WatermarkNameList);
        return 1;
      }
      // With no room in the store the document gives up its watermark: no name is passed, and the
      // mode is kStampCleared.
      return ApplyStampToSettings(nullptr, page, kStampCleared, sheet->model, settings, priv) == kStampApplied ? 1 : 0;
    }
    case kStampDiffers: {
      const int answer = ShowResourceMessageBox(page, static_cast<int>(caption), nullptr, MB_ICONWARNING | MB_OKCANCEL,
                                                vorlres::id(StringId::kWatermarkDiffers), nullptr);
      // OK lets the document win and overwrites the stored stamp. Cancel lets the store win and
      // loads the stamp of that name over the document's settings; there only kStampNotWritten
      // counts as failure.
      if (answer == IDOK) return WriteStamp(sheet->printer, &record, sheet->model) == kStampOk ? 1 : 0;
      if (answer == IDCANCEL)
        return ApplyStampToSettings(record.name, page, kStampStored, sheet->model, settings, priv) == kStampNotWritten
                   ? 0
                   : 1;
      return 0;
    }
    default:
      return 0;
  }
}

bool NameFromText(std::u16string_view text, std::size_t bytes, std::u16string& name) {
  std::string ansi;
  if (!WideToAnsiAlloc(text, ansi)) return false;
  if (ansi.size() <= bytes) {
    name = std::u16string(text);
    return true;
  }
  // Whole characters only: a byte of lead-byte value may as well be the
  // trail byte of the character before it, so the walk starts at the front.
  std::size_t cut = 0;
  // With `bytes` 4 and a text of three single-byte characters and a double-byte one, cut reaches
  // 3; the next step would make 5, so the name ends after the third. A lead byte at the very end
  // counts as one byte.
  while (cut < ansi.size()) {
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(ansi[cut])) && cut + 1 < ansi.size() ? 2 : 1;
    if (cut + step > bytes) break;
    cut += step;
  }
  return AnsiToWideAlloc(std::string_view(ansi).substr(0, cut), name);
}

}  // namespace vorlui
