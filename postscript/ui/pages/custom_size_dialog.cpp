// The custom paper size dialog: the short and the long edge in millimetres,
// inches or points, each checked against the host's range, written back to
// the host's custom page size on OK.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "pages/controls.h"
#include "pages/tab_dialogs.h"
#include "pscommon/text/multi_unit_value.h"

namespace tamsui {
namespace {

using pscommon::LengthUnit;
using pscommon::MultiUnitValue;

// The three ids must stay consecutive and in this order, since SelectUnitRadio gives the first and
// last to CheckRadioButton, which clears the buttons between them.
constexpr int kRadioMillimetres = 10409;
constexpr int kRadioInches = 10410;
constexpr int kRadioPoints = 10411;
constexpr int kWidthEdit = 10403;
constexpr int kHeightEdit = 10406;
// Matches the ten characters the field rules below allow; a longer rule would have its text cut in
// TypedText.
constexpr int kLengthChars = 10;
constexpr std::size_t kFormatChars = 64;

// Units as the dialog counts them: 1 millimetre, 2 inch, 3 point.
int UnitIndex(int unit) { return unit == 1 ? 1 : unit == 3 ? 0 : 2; }
const char* UnitName(int unit) { return unit == 1 ? "mm" : unit == 3 ? "point" : "inch"; }
// Inches and points are counted in hundred-thousandths but millimetres in their own unit, which is
// why CheckLengthRange starts from a different step for millimetres. A number other than 1 or 3
// counts as inch.
LengthUnit AsLengthUnit(int unit) {
  return unit == 1 ? LengthUnit::Millimetre : unit == 3 ? LengthUnit::HundredThousandthPoint
                                                        : LengthUnit::HundredThousandthInch;
}

// Millimetres are also the answer when no button is checked.
int GetSelectedUnit(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kRadioInches) == BST_CHECKED) return 2;
  if (IsDlgButtonChecked(dialog, kRadioPoints) == BST_CHECKED) return 3;
  return 1;
}

void SelectUnitRadio(HWND dialog, int unit) {
  CheckRadioButton(dialog, kRadioMillimetres, kRadioPoints,
                   unit == 2 ? kRadioInches : unit == 3 ? kRadioPoints : kRadioMillimetres);
}

std::string FormatLength(const MultiUnitValue& value, int decimals, int unit) {
  char text[kFormatChars] = {};
  // A length that cannot be formatted gives an empty text.
  if (!value.Format(text, sizeof text, decimals, AsLengthUnit(unit))) return {};
  return text;
}

// The resource string `id` with each "%S" filled by the next text.
std::u16string FillTexts(UINT id, std::initializer_list<std::string> texts) {
  // One element more than the loader is told of, and zeroed, so the loop below finds an end.
  WCHAR format[257] = {};
  if (!LoadResourceString(id, format, 256)) return {};
  std::u16string out;
  auto next = texts.begin();
  for (const WCHAR* c = format; *c; ++c) {
    // Once the texts are used up, a further "%S" is copied as it stands. "%S to %S" filled with
    // "76" and "216" gives "76 to 216".
    if (c[0] == u'%' && c[1] == u'S' && next != texts.end()) {
      // Each char is widened on its own, which suits the ASCII digits, points and unit names
      // passed here.
      out.append(next->begin(), next->end());
      ++next;
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

// The six lengths: width, height, then the smallest and largest of each.
struct CustomSizeValues : HeapObject {
  MultiUnitValue values[6];
  CustomSizeValues() {
    for (MultiUnitValue& v : values) v.rounding = true;
  }
};

// An edit for one edge of the paper. The accepted length is *value_; typed text replaces it only
// after passing the range check, in Refresh when the unit changes or in Validate. The three
// lengths belong to the dialog's CustomSizeValues and must outlive the use of this control.
class PaperLengthEdit : public EditControl {
 public:
  PaperLengthEdit(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, const FieldRule& rule,
                  MultiUnitValue* value, const MultiUnitValue* smallest, const MultiUnitValue* largest, bool width)
      : EditControl(descriptor, dialog, help_topic, rule, true),
        value_(value),
        smallest_(smallest),
        largest_(largest),
        width_(width) {}

  INT_PTR Initialize() override {
    // Unit 1 agrees with the initial shown_unit_ and with the button UnitRadioGroupControl checks
    // at its start.
    ShowValue(1);
    ShowRange(1);
    set_by_program_ = true;
    return EditControl::Initialize();
  }

  // Acts only when the checked unit differs from the shown one, so typing under an unchanged unit
  // is left alone. Typed text is converted first: "200" typed in millimetres and then switched to
  // inches becomes 7.87.
  INT_PTR Refresh() override {
    const int unit = GetSelectedUnit(dialog_);
    if (edited_ && unit != shown_unit_) {
      MultiUnitValue typed;
      typed.rounding = true;
      const std::string text = TypedText();
      // The text was typed under the old unit, so it is read and checked with shown_unit_, not
      // with the unit just checked.
      const bool read = typed.SetFromText(std::u16string(text.begin(), text.end()).c_str(), AsLengthUnit(shown_unit_));
      if (read && CheckLengthRange(typed.GetScaled(UnitIndex(shown_unit_), AsLengthUnit(shown_unit_)), shown_unit_)) {
        *value_ = typed;
        ShowValue(unit);
        ShowRange(unit);
        shown_unit_ = unit;
      } else {
        // A refused text also cancels the change of unit: the old button is checked again and the
        // last accepted length is shown.
        SelectUnitRadio(dialog_, shown_unit_);
        ShowRangeError(shown_unit_);
        ShowValue(shown_unit_);
        ShowRange(shown_unit_);
      }
      // In both cases the field now shows *value_, so nothing typed is pending.
      edited_ = false;
      set_by_program_ = true;
    } else if (!edited_ && unit != shown_unit_) {
      // Without typing, the new text is made from the stored length and not from the rounded text
      // on screen, so switching units back and forth loses no precision.
      shown_unit_ = unit;
      ShowValue(unit);
      ShowRange(unit);
      set_by_program_ = true;
    }
    return 1;
  }

  bool OnEditChange(MessageRecord& record) override {
    EditControl::OnEditChange(record);
    set_by_program_ = true;
    // Compares texts rather than noting a keystroke, so typing the shown length back in counts as
    // not edited.
    edited_ = TypedText() != FormatLength(*value_, UnitIndex(GetSelectedUnit(dialog_)), GetSelectedUnit(dialog_));
    return true;
  }

  // Reads the text even when it was not edited, so the stored length takes the precision shown:
  // 595 points, shown as 209.9 mm, is stored as 209.9 mm. A refused text is replaced by the last
  // accepted length, and the false result stops OnOk.
  bool Validate() override {
    const int unit = GetSelectedUnit(dialog_);
    MultiUnitValue typed;
    typed.rounding = true;
    const std::string text = TypedText();
    if (typed.SetFromText(std::u16string(text.begin(), text.end()).c_str(), AsLengthUnit(unit)) &&
        CheckLengthRange(typed.GetScaled(UnitIndex(unit), AsLengthUnit(unit)), unit)) {
      *value_ = typed;
      return true;
    }
    ShowRangeError(unit);
    ShowValue(unit);
    ShowRange(unit);
    set_by_program_ = true;
    return false;
  }

  // The length is in hundred-thousandths of a point. The caller must have checked the millimetre
  // button first, because the text is written in millimetres while the range and shown_unit_
  // follow the checked button.
  void ResetToDefault(std::uint32_t length) {
    shown_unit_ = GetSelectedUnit(dialog_);
    edited_ = false;
    ShowRange(shown_unit_);
    value_->Set(length, LengthUnit::HundredThousandthPoint);
    set_by_program_ = true;
    SetDlgItemTextA(dialog_, control_id_, FormatLength(*value_, 1, 1).c_str());
  }

  // The value in `unit`'s shown step lies within the range.
  bool CheckLengthRange(std::uint32_t value, int unit) const {
    static constexpr std::uint32_t kPowers[] = {0, 10, 100};
    // The index is also the number of decimals shown: 0 for points, 1 for millimetres, 2 for
    // inches.
    const int index = UnitIndex(unit);
    std::uint32_t step = unit == 1 ? 1000 : 100000;
    // One shown step is 100 for millimetres, 1000 for inches and 100000 for points. The entry for
    // points is 0, so the division is skipped there.
    if (kPowers[index] != 0) step /= kPowers[index];
    // Limits and value are all cut to whole steps, so a length equal to a limit as displayed is
    // accepted. In inches, a lower limit of 300400 and a typed 300000 both give 300, and the typed
    // length passes.
    const std::uint32_t low = smallest_->GetScaled(index, AsLengthUnit(unit)) / step;
    const std::uint32_t high = largest_->GetScaled(index, AsLengthUnit(unit)) / step;
    const std::uint32_t v = value / step;
    return low <= v && v <= high;
  }

 protected:
  // The length is the dialog's own, not the feature's.
  void StoreTypedText(const WCHAR*) override {}

 private:
  // The first ten characters typed; only digits and points get this far.
  std::string TypedText() const {
    WCHAR text[kLengthChars + 1] = {};
    GetWindowTextW(control_, text, kLengthChars + 1);
    std::string out;
    // Other characters become '?' because plain narrowing could turn them into digits: U+0131
    // would end as 0x31, which is '1'.
    for (const WCHAR* c = text; *c; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
    return out;
  }

  void ShowValue(int unit) {
    // Raised before the text is set, because an edit control sends its change notification from
    // within that call.
    set_by_program_ = true;
    SetDlgItemTextA(dialog_, control_id_, FormatLength(*value_, UnitIndex(unit), unit).c_str());
  }

  void ShowRange(int unit) {
    const std::u16string text = FillTexts(width_ ? kShortEdgeRange : kLongEdgeRange,
                                          {FormatLength(*smallest_, UnitIndex(unit), unit),
                                           FormatLength(*largest_, UnitIndex(unit), unit), UnitName(unit)});
    // 10402 and 10405 are also the label ids that CreateControls gives the two edits, so the range
    // text is shown in the label.
    SetDlgItemTextW(dialog_, width_ ? 10402 : 10405, text.c_str());
    SetDlgItemTextA(dialog_, width_ ? 10404 : 10407, UnitName(unit));
  }

  void ShowRangeError(int unit) {
    const std::u16string text =
        FillTexts(width_ ? kShortEdgeError : kLongEdgeError,
                  {FormatLength(*smallest_, UnitIndex(unit), unit), FormatLength(*largest_, UnitIndex(unit), unit)});
    ShowResourceMessage(dialog_, text.c_str(), MB_ICONWARNING);
  }

  static constexpr UINT kShortEdgeRange = 22300;
  static constexpr UINT kLongEdgeRange = 22301;
  static constexpr UINT kShortEdgeError = 23039;
  static constexpr UINT kLongEdgeError = 23040;

  MultiUnitValue* value_;
  const MultiUnitValue* smallest_;
  const MultiUnitValue* largest_;
  bool width_;
  // True while the field holds text that differs from *value_ as displayed.
  bool edited_ = false;
  // The unit the text in the field is written in; it trails the checked button until Refresh has
  // converted the text.
  int shown_unit_ = 1;
};

// The unit buttons stand for no feature option, so the methods overridden here read and change
// nothing in the model. The checked button itself is the state, which the edits read through
// GetSelectedUnit.
class UnitRadioGroupControl : public RadioGroupControl {
 public:
  UnitRadioGroupControl(HWND dialog, const RadioEntry* entries)
      : RadioGroupControl({"$FeatureNone", 0, 0, 0}, dialog, 0, entries) {}
  INT_PTR Initialize() override {
    SelectUnitRadio(dialog_, 1);
    return 1;
  }
  // Leaves the buttons as they are; PaperLengthEdit::Refresh may have set them back to the old
  // unit.
  INT_PTR Refresh() override { return 1; }
  INT_PTR OnCommand(MessageRecord& record) override {
    PostChanged(record);
    return 1;
  }
  bool Validate() override { return true; }
};

constexpr RadioEntry kUnits[] = {
    {kRadioMillimetres, 11006, nullptr}, {kRadioInches, 11005, nullptr}, {kRadioPoints, 11007, nullptr}, {0, 0, nullptr}};
constexpr HelpPair kHelpPairs[] = {{10401, 11001}, {10408, 11004}, {0, 0}};
// Digits and a point, at most ten characters.
constexpr FieldRule kWidthRule{kWidthEdit, 0, 0x100001, 0, 0, 10};
constexpr FieldRule kHeightRule{kHeightEdit, 0, 0x100001, 0, 0, 10};

// Loads the host's size and ranges once, lets the edits work on that copy, and hands the result to
// the host only in OnOk, so Cancel has nothing to undo.
class CustomSizeDialog : public SubDialog {
 public:
  using SubDialog::SubDialog;
  // The edits point into values_ but do not follow those pointers when destroyed.
  ~CustomSizeDialog() override { delete values_; }

  bool CreateControls() override {
    values_ = new CustomSizeValues;
    if (!values_) return false;
    // Runs before the edits are made, as they format these lengths when initialized.
    LoadCustomPageSize();
    MultiUnitValue* v = values_->values;
    width_ = new PaperLengthEdit({"$FeatureNone", kWidthEdit, 10402, 0}, window_, 11002, kWidthRule, &v[0], &v[2],
                                 &v[3], true);
    height_ = new PaperLengthEdit({"$FeatureNone", kHeightEdit, 10405, 0}, window_, 11003, kHeightRule, &v[1],
                                  &v[4], &v[5], false);
    AddControl(width_);
    AddControl(height_);
    AddControl(new UnitRadioGroupControl(window_, kUnits));
    SetHelpPairs(kHelpPairs);
    return true;
  }

  INT_PTR OnOk(MessageRecord&) override {
    // Validation does more than check: it stores the typed texts in values_, which the next lines
    // format.
    if (!ValidateControls()) return 0;
    const std::string width = FormatLength(values_->values[0], 0, 3);
    const std::string height = FormatLength(values_->values[1], 0, 3);
    char size[96] = {};
    // The size is written in whole points, for example "595 842 0 0 ShortEdge".
    std::snprintf(size, sizeof size, "%s %s 0 0 ShortEdge", width.c_str(), height.c_str());
    // "%CustomPageSize", the size, and the list's end.
    std::string list = "%CustomPageSize";
    // The zero bytes are part of the list, so its length must come from size() and not from
    // strlen. With the example above it is 39 bytes.
    list += '\0';
    list += size;
    list += '\0';
    list += '\0';
    // Without a context or core, or when the host refuses the options, the method returns before
    // EndDialog and the dialog stays open.
    const SheetContext* context = Context();
    DWORD result = 0;
    if (!context || !context->core ||
        FAILED(context->core->SetOptions(param_->poemuiobj, SETOPTIONS_FLAG_KEEP_CONFLICT, list.data(),
                                         static_cast<DWORD>(list.size()), &result)))
      return 0;
    EndDialog(window_, kEndedOk);
    return 1;
  }

  // Nothing of the feature model changed here.
  INT_PTR OnCancel(MessageRecord&) override {
    EndDialog(window_, kEndedCancel);
    return 1;
  }

  INT_PTR OnDefaultButton(MessageRecord&) override {
    // Must come first, as ResetToDefault reads the checked unit.
    SelectUnitRadio(window_, 1);
    if (width_) width_->ResetToDefault(kDefaultCustomShortEdge);
    if (height_) height_->ResetToDefault(kDefaultCustomLongEdge);
    return 1;
  }

 private:
  // The host's current size and its ranges; what it cannot give stays 0.
  void LoadCustomPageSize() {
    const SheetContext* context = Context();
    if (!context || !context->core) return;
    // The written zero and the literal's own both count in sizeof, which gives the request the
    // double zero that ends a list.
    static constexpr char kRequest[] = "%CustomPageSize\0";
    // Zeroed, and offered to the host two bytes short, so the answer ends in zeros even when it
    // fills the space.
    char answer[2048] = {};
    DWORD written = 0;
    if (FAILED(context->core->GetOptions(param_->poemuiobj, 0, kRequest, sizeof kRequest, answer, sizeof answer - 2,
                                         &written)))
      return;
    // The answer's first string must be the requested keyword; with another one the ranges are not
    // read either.
    if (std::strcmp(answer, "%CustomPageSize") != 0) return;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    char feed[64] = {};
    // sizeof counts the keyword's zero, so the scan starts at the value behind it. Two numbers are
    // enough. The bound keeps the product below 32 bits: 42948 times 100000 is 4294800000, under
    // the limit of 4294967295.
    if (std::sscanf(answer + sizeof "%CustomPageSize", "%d %d %d %d %63s", &width, &height, &x, &y, feed) >= 2 &&
        width > 0 && height > 0 && width < 42949 && height < 42949) {
      values_->values[0].Set(static_cast<std::uint32_t>(width) * 100000, LengthUnit::HundredThousandthPoint);
      values_->values[1].Set(static_cast<std::uint32_t>(height) * 100000, LengthUnit::HundredThousandthPoint);
    }
    std::int32_t ranges[15] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (context->core->GetOptionAttribute(param_->poemuiobj, 0, "PageSize", "CustomPageSize", "ParamCustomPageSize",
                                          &type, reinterpret_cast<PBYTE>(ranges), sizeof ranges, &needed) != S_OK)
      return;
    // A negative bound becomes 0 instead of wrapping to a huge unsigned length.
    const auto micrometres = [](std::int32_t v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0u; };
    // Entries 1 and 2 bound the width, 4 and 5 the height, in the order the edits receive them in
    // CreateControls.
    values_->values[2].Set(micrometres(ranges[1]), LengthUnit::Micrometre);
    values_->values[3].Set(micrometres(ranges[2]), LengthUnit::Micrometre);
    values_->values[4].Set(micrometres(ranges[4]), LengthUnit::Micrometre);
    values_->values[5].Set(micrometres(ranges[5]), LengthUnit::Micrometre);
  }

  CustomSizeValues* values_ = nullptr;
  // Kept beside AddControl's list so that OnDefaultButton can reach the two edits by their own
  // type; null until CreateControls has made them.
  PaperLengthEdit* width_ = nullptr;
  PaperLengthEdit* height_ = nullptr;
};

}  // namespace

SubDialog* NewCustomSizeDialog(OEMUIPSPARAM* param, DWORD help_topic) { return new CustomSizeDialog(param, help_topic); }

}  // namespace tamsui
