// The output-size summary and the fit percentage.
#include "pages/shared/output_size.h"

#include <algorithm>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "controls/tooltip_tools.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/papers/paper_slots.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;
using vorlres::StringId;
namespace setting_value = vorl::setting_value;
namespace page_layout = vorl::setting_value::page_layout;

namespace vorlui {
namespace {

// Composes a line of text from the paper, the output paper and the scaling, and puts it into a
// static control and its tip. On a show message OutputSizeSummaryHook calls
// BuildOutputSizeSummary, which reads the settings and asks GetOutputScale for the percentage;
// that falls back to ComputeFitScale when neither a fixed 100 nor a manual scale applies.
// ComposeOutputSummary then joins the parts. A failure travels up as 0, and the control keeps the
// text it had.
constexpr std::int32_t kSummaryControl = 3838;
constexpr int kSeparatorChars = 7;
constexpr int kPercentChars = 15;

ModelRecordPtr FindPaper(ModelContext* model, std::uint16_t paper) {
  ModelRecordPtr record;
  if (FindModelRecord(false, model->model, model->base, ModelRecordKind::kPaper, paper, 0, record) != kPclOk)
    return nullptr;
  return record;
}

// A paper's printable width and length: a user-defined paper's slot less its
// margins, within the printable limits; another paper's printable block.
bool GetPrintableSize(const SettingsView& settings, const ModelRecord* record, std::uint16_t paper,
                      std::uint16_t& width, std::uint16_t& length) {
  if (!IsCustomPaperId(paper)) {
    ModelSize printable{};
    // A printable width of 0 counts as no printable block, so the fit fails rather than working
    // with an empty area.
    if (GetPaperRecordImageableSize(record, printable) != kPclOk || printable.width == 0) return false;
    width = printable.width;
    length = printable.height;
    return true;
  }
  if (!GetCustomPaperDimensions(settings, paper, width, length)) return false;
  ModelSize first{}, second{};
  // When the margins cannot be read, the full size of the custom paper is used.
  if (GetPaperRecordMargins(record, first, second) == kPclOk) {
    width = static_cast<std::uint16_t>(width - first.width - second.width);
    length = static_cast<std::uint16_t>(length - first.height - second.height);
  }
  ModelSize low{}, high{};
  if (GetPaperRecordImageableSize(record, low) == kPclOk && GetPaperRecordMaxImageableSize(record, high) == kPclOk &&
      high.width != 0 && high.height != 0) {
    // The upper limit is applied first and the lower one last, so the lower one wins. With limits
    // of 500 and 2000, a width of 2100 becomes 2000 and one of 400 becomes 500. Without usable
    // limits the size stays as it is.
    width = std::max(std::min(width, high.width), low.width);
    length = std::max(std::min(length, high.height), low.height);
  }
  return true;
}

// Keeps the low 16 bits of the setting. On false the output is untouched.
bool ReadU16(const SettingsView& settings, DDMID id, std::uint32_t& out) {
  const auto value = settings.Unsigned(id);
  if (!value) return false;
  out = *value & 0xFFFF;
  return true;
}

}  // namespace

void TrimAtParenthesis(std::u16string& text) {
  // The search is from the end because a name may hold parentheses of its own: "Card (blue) (100 x
  // 148 mm)" becomes "Card (blue)". Text without one is returned whole.
  const std::size_t at = text.rfind(u'(');
  if (at == std::u16string::npos) return;
  text.resize(at);
  // The blank before the parenthesis goes too (a double-byte one whole).
  const std::size_t bytes = GetAnsiByteLength(text);
  // One byte less than the length drops the last character: "A4 " is 3 bytes and is cut to 2. Text
  // that began with the parenthesis is already empty and is skipped.
  if (bytes > 0) TruncateAnsiBytes(bytes - 1, text);
}

// Starts from the printable sizes of both papers, swaps in the full sizes if asked, takes off what
// the shift costs the output paper, multiplies by the poster tiles and then compares. The
// percentage is written just on success.
int ComputeFitScale(ModelContext* model, const SettingsView& settings, std::uint16_t input_paper,
                    std::uint16_t output_paper, std::int32_t& percentage) {
  std::uint32_t whole = 0, edge = 0, shift_on = 0, shift = 0, layout = 0, grid = 0;
  if (!ReadU16(settings, DDMID::FullPageArea, whole) || !ReadU16(settings, DDMID::FinishingPosition, edge) ||
      !ReadU16(settings, DDMID::ShiftByShrinking, shift_on))
    return 0;
  // Read just when the shift is on, so a missing shift value does not spoil a fit that does not
  // use it. The poster tiles below are handled alike.
  if (shift_on && !ReadU16(settings, DDMID::FrontShift, shift)) return 0;
  if (!ReadU16(settings, DDMID::PageLayout, layout)) return 0;
  if (layout == page_layout::kPoster && !ReadU16(settings, DDMID::PosterTiles, grid)) return 0;
  if (!model) return 0;
  ModelRecordPtr in = FindPaper(model, input_paper);
  ModelRecordPtr out = FindPaper(model, output_paper);
  if (!in || !out) return 0;
  std::uint16_t wi = 0, li = 0, wo = 0, lo = 0;
  if (!GetPrintableSize(settings, in.get(), input_paper, wi, li) ||
      !GetPrintableSize(settings, out.get(), output_paper, wo, lo))
    return 0;
  ModelSize size_in{}, size_out{};
  const bool has_in = GetPaperRecordSize(in.get(), size_in) == kPclOk && size_in.width != 0;
  const bool has_out = GetPaperRecordSize(out.get(), size_out) == kPclOk && size_out.width != 0;
  // For the full page area the paper sizes replace the printable ones; a paper whose size cannot
  // be had keeps its printable size.
  if (whole == 1) {
    if (has_in) wi = size_in.width, li = size_in.height;
    if (has_out) wo = size_out.width, lo = size_out.height;
  }
  if (shift_on && edge != 0) {
    ModelSize first{}, second{};  // {left, bottom}, {right, top}
    // With the full page area the margins stay 0, so the whole shift is taken from the sheet.
    if (whole != 1 && GetPaperRecordMargins(out.get(), first, second) != kPclOk) return 0;
    const std::uint16_t left = first.width, bottom = first.height, right = second.width, top = second.height;
    const std::uint16_t w = size_out.width, l = size_out.height, s = static_cast<std::uint16_t>(shift);
    switch (edge) {
      case 1:
      case 3:
        // A shift that fits in the margin costs nothing; a larger one takes the margin's place.
        // For a width of 2100 with margins of 50, a shift of 100 leaves 2100 - 50 - 100 = 1950,
        // while a shift of 30 keeps the printable 2000. The other edges follow the same rule with
        // their own margin.
        if (left < s) wo = static_cast<std::uint16_t>(w - right - s);
        break;
      case 2:
      case 7:
        if (right < s) wo = static_cast<std::uint16_t>(w - left - s);
        break;
      case 4:
      case 8:
        if (bottom < s) lo = static_cast<std::uint16_t>(l - top - s);
        break;
      case 5:
      case 6:
        if (top < s) lo = static_cast<std::uint16_t>(l - bottom - s);
        break;
      default:
        break;
    }
  }
  if (layout == page_layout::kPoster) {
    // The low byte counts the tiles across and the high byte those along: 0x0302 makes the target
    // two widths by three lengths.
    wo = static_cast<std::uint16_t>(wo * (grid & 0xFF));
    lo = static_cast<std::uint16_t>(lo * (grid >> 8));
  }
  if (wi == 0 || li == 0) return 0;
  // Works in tenths of a percent so that the last digit can be rounded: 2970 onto 2100 gives 1414,
  // plus 5 is 1419, and a tenth of that is 141. A 16-bit size times 1000 fits in 32 bits.
  const std::int32_t across = (static_cast<std::int32_t>(wo) * 1000 / wi + 5) / 10;
  const std::int32_t along = (static_cast<std::int32_t>(lo) * 1000 / li + 5) / 10;
  // The smaller ratio lets the page fit in both directions.
  percentage = std::min(across, along);
  return 1;
}

int GetOutputScale(const ControlEvent* event, std::int32_t& percentage) {
  const SettingsView settings = EventSettingsView(event);
  std::uint32_t manual = 0, paper = 0, output = 0;
  if (!ReadU16(settings, DDMID::ScalingOn, manual) || !ReadU16(settings, DDMID::PaperSize, paper) ||
      !ReadU16(settings, DDMID::OutputPaper, output))
    return 0;
  // Tested before the manual scale, so without an output paper the answer is 100 even while manual
  // scaling is on.
  if (output == setting_value::kOutputPaperAsDocument) {
    percentage = 100;
    return 1;
  }
  if (manual) {
    std::uint32_t scale = 0;
    if (!ReadU16(settings, DDMID::ScalePercent, scale)) return 0;
    percentage = static_cast<std::int32_t>(scale);
    return 1;
  }
  return ComputeFitScale(EventGetModel(event), settings, static_cast<std::uint16_t>(paper),
                         static_cast<std::uint16_t>(output), percentage);
}

// The paper text is taken by value because it is trimmed and then becomes the start of the result.
// The caller's string is replaced at the very end, so a return of 0 leaves it alone.
int ComposeOutputSummary(std::u16string paper, const std::u16string* output, const std::int32_t* percentage,
                         std::u16string& out) {
  TrimAtParenthesis(paper);
  std::u16string summary = std::move(paper);
  if (output) {
    const std::u16string separator = LoadResourceText(vorlres::id(StringId::kOutputSizeSeparator), kSeparatorChars);
    // An empty text means the string could not be loaded, and a line without its separator is not
    // shown.
    if (separator.empty()) return 0;
    std::u16string trimmed = *output;
    TrimAtParenthesis(trimmed);
    summary += separator + trimmed;
  }
  if (percentage) {
    WCHAR text[kPercentChars + 1] = {};
    const ULONG_PTR args[] = {static_cast<ULONG_PTR>(*percentage)};
    if (!FormatResourceString(text, kPercentChars + 1, vorlres::id(StringId::kOutputSizePercent), args)) return 0;
    summary += text;
  } else {
    const std::u16string none = LoadResourceText(vorlres::id(StringId::kOutputSizeNoPercent), kPercentChars);
    if (none.empty()) return 0;
    summary += none;
  }
  // A long paper name is cut to what the line holds.
  if (summary.size() > kOutputSummaryChars) summary.resize(kOutputSummaryChars);
  out = std::move(summary);
  return 1;
}

int BuildOutputSizeSummary(const ControlEvent* event, std::u16string& out) {
  const SettingsView settings = EventSettingsView(event);
  std::uint32_t pages = 0, layout = 0, output = 0;
  if (!ReadU16(settings, DDMID::PagesPerSheet, pages) || !ReadU16(settings, DDMID::PageLayout, layout)) return 0;
  const WCHAR* paper = nullptr;
  if (!GetItemValueText(event, DDMID::PaperSize, &paper) || !paper) return 0;
  if (!ReadU16(settings, DDMID::OutputPaper, output)) return 0;
  std::u16string output_text;
  if (output != setting_value::kOutputPaperAsDocument) {
    const WCHAR* text = nullptr;
    if (!GetItemValueText(event, DDMID::OutputPaper, &text) || !text) return 0;
    output_text = text;
  }
  std::int32_t percentage = 0;
  // A percentage makes sense here just for one page per sheet outside a booklet. In the other
  // cases it is not computed, so a fit that fails cannot stop the summary.
  const bool scaled = pages == 1 && layout != page_layout::kBooklet;
  if (scaled && !GetOutputScale(event, percentage)) return 0;
  return ComposeOutputSummary(paper, output != setting_value::kOutputPaperAsDocument ? &output_text : nullptr, scaled ? &percentage : nullptr,
                              out);
}

INT_PTR OutputSizeSummaryHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                              const void* extra) {
  // The next handler goes first, and its result is returned on every path.
  const ItemHandler next = EventGetNextHandler(event);
  const INT_PTR result = next ? next(event, message, wParam, lParam, item, extra) : 0;
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return result;
  HWND tooltip = GetTooltipWindow(sheet, EventGetPageType(event));
  if (message == WM_INITDIALOG) {
    SetSheetText(sheet, u"");
    // The tool starts with an empty text; later show messages fill in its place and its words.
    if (tooltip) AddTooltipTool(page, tooltip, kSummaryControl, TTF_SUBCLASS, u"");
    return result;
  }
  if (!IsShowMessage(message, lParam)) return result;
  std::u16string summary;
  const bool built = BuildOutputSizeSummary(event, summary);
  if (built) SetDlgItemTextW(page, kSummaryControl, summary.c_str());
  if (tooltip) {
    // The tool is a rectangle on the page and not the control's window, so it is measured again at
    // each show.
    if (HWND control = GetDlgItem(page, kSummaryControl))
      SetTooltipRect(page, tooltip, kSummaryControl, TTF_SUBCLASS, ControlRectOnPage(page, control));
    // The sheet keeps only a short copy; a longer summary is the tip itself
    // rather than leaving the tip an older one.
    const WCHAR* tip = GetSheetText(sheet);
    // If no summary was built, the tip is the text the sheet holds. The local string may serve as
    // the tip because it lives until the call below is done.
    if (built && !SetSheetText(sheet, summary.c_str())) tip = summary.c_str();
    SetTooltipText(page, tooltip, kSummaryControl, TTF_SUBCLASS, tip);
  }
  return result;
}

}  // namespace vorlui
