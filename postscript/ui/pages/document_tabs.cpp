// The document tabs' rows and the control classes only they use.
#include "pages/document_tabs.h"

#include <span>
#include <string_view>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "features/feature_model.h"
#include "pages/controls.h"
#include "pages/tab_dialogs.h"
#include "pages/tab_pictures.h"
#include "pscommon/module/printer_functions.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

// Room for one option keyword with its terminator. HostOption takes a reference to an array of
// exactly this size, so a buffer handed to it must be declared with this constant.
constexpr std::size_t kOptionChars = 128;

// Null on either side compares unequal, so an option that could not be read matches no keyword and
// callers need no test of their own.
bool Is(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

// A feature's selected option keyword, or null when it cannot be read.
struct Selected {
  // A null model or a failed read leaves `option` null, which the callers take as "no choice" and
  // which is distinct from an empty keyword.
  Selected(FeatureModel* model, const char* keyword) {
    if (model && model->GetSelectedOption(keyword, text, sizeof text)) option = text;
  }
  char text[kOptionChars] = {};
  // Points into this object's own `text`, so it is good only while the object lives, and a copy
  // would still point at the first object's buffer. As a temporary in a call's argument list it
  // lasts until that call returns.
  const char* option = nullptr;
};

// Posts a command to the page after a choice that needs a dialog.
void OpenAfterChoice(HWND page, const MessageRecord& record, int command) {
  // Posted, not sent, so the combo's own handling finishes before the dialog opens. The value
  // holds only the control id, leaving the high word 0; that equals BN_CLICKED, so the button's
  // OnCommand takes it as a click. Without a posted change nothing opens.
  if (record.change_posted) PostMessageW(page, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// ---------------------------------------------------------------- combos

class PageSizeCombo : public ComboControl {
 public:
  using ComboControl::ComboControl;
  // The base handles the change first; only then is the binding asked for its option, so the test
  // is made on the new choice and not on the one before it.
  INT_PTR OnSelChange(MessageRecord& record) override {
    const INT_PTR answer = ComboControl::OnSelChange(record);
    if (Is(binding_->GetSelectedOption(), "CustomPageSize")) OpenAfterChoice(dialog_, record, ctl::kCustomSizeButton);
    return answer;
  }
};

// Stapling or punching: a mixed-size choice opens the mixed-size dialog.
class FinishingCombo : public ComboControl {
 public:
  // `mixed` lists the option keywords that need the mixed-size dialog. Staple and punch combos
  // differ only in this list.
  FinishingCombo(const ControlDescriptor& descriptor, HWND dialog, std::span<const char* const> mixed)
      : ComboControl(descriptor, dialog, 0), mixed_(mixed) {}
  INT_PTR OnSelChange(MessageRecord& record) override {
    const INT_PTR answer = ComboControl::OnSelChange(record);
    OpenIfMixed(record);
    return answer;
  }
  // A choice can also reach the combo by this route, so the same test is made here;
  // `change_posted` in the record keeps notifications that changed nothing from opening the
  // dialog.
  INT_PTR OnControlNotify(MessageRecord& record) override {
    const INT_PTR answer = ComboControl::OnControlNotify(record);
    OpenIfMixed(record);
    return answer;
  }

 private:
  // Stops at the first match, so one message posts at most one command. An unreadable option
  // matches nothing.
  void OpenIfMixed(const MessageRecord& record) {
    const char* option = binding_->GetSelectedOption();
    for (const char* mixed : mixed_)
      if (Is(option, mixed)) return OpenAfterChoice(dialog_, record, ctl::kMixedSizeButton);
  }
  // A view only: the keywords must outlive the control, as the constant arrays below do.
  std::span<const char* const> mixed_;
};

// The option keywords of "$UIStaple" that open the mixed-size dialog; the array after it does the
// same for "$UIPunch".
constexpr const char* kMixedStaples[] = {"MixStapleSingle", "MixStapleDouble"};
constexpr const char* kMixedPunches[] = {"MixPunch"};

class JobTypeCombo : public ComboControl {
 public:
  using ComboControl::ComboControl;
  // Every job type other than "Normal" opens its settings. The null test comes first because Is
  // answers false for null too, and its negation would otherwise open a dialog for an option that
  // could not be read.
  INT_PTR OnSelChange(MessageRecord& record) override {
    const INT_PTR answer = ComboControl::OnSelChange(record);
    const char* option = binding_->GetSelectedOption();
    if (option && !Is(option, "Normal")) OpenAfterChoice(dialog_, record, ctl::kJobTypeButton);
    return answer;
  }
};

// ---------------------------------------------------------------- buttons

class CustomSizeButton : public DialogButtonControl {
 public:
  CustomSizeButton(const ControlDescriptor& descriptor, HWND dialog)
      : DialogButtonControl(descriptor, dialog, 0, res::kCustomSizeTemplate, 11000) {}
  SubDialog* CreateDialog(OEMUIPSPARAM* param) override { return NewCustomSizeDialog(param, dialog_help_topic_); }
  // Refreshes the state alone and reports success; this button's keyword names no feature whose
  // value could be shown.
  INT_PTR Refresh() override {
    RefreshState();
    return 1;
  }
};

// Reached by a click and also by the command that FinishingCombo posts after a mixed staple or
// punch choice.
class MixedSizeButton : public DialogButtonControl {
 public:
  MixedSizeButton(const ControlDescriptor& descriptor, HWND dialog)
      : DialogButtonControl(descriptor, dialog, 0, res::kMixedSizeTemplate, 11300) {}
  SubDialog* CreateDialog(OEMUIPSPARAM* param) override { return NewMixedSizeDialog(param, dialog_help_topic_); }
};

// Opens the settings of the chosen stored-job type; cancelling a secure or
// proof job without a user id, or a secure job without its PIN, makes the
// job a normal one again.
class JobTypeButton : public DialogButtonControl {
 public:
  // Template and help topic start as 0 because they depend on the job type; CreateDialog fills
  // them in at each opening.
  JobTypeButton(const ControlDescriptor& descriptor, HWND dialog) : DialogButtonControl(descriptor, dialog, 0, 0, 0) {}

  SubDialog* CreateDialog(OEMUIPSPARAM* param) override {
    // The job type is read afresh each time, since the combo may have changed it since the last
    // opening.
    const Selected job(model_, "$JobType");
    const StoredJobKind kind = StoredJobKindOf(job.option);
    template_id_ = StoredJobTemplate(kind);
    dialog_help_topic_ = StoredJobHelpTopic(kind);
    // A job kind whose template is 0 has no settings to show, and null is returned for it.
    return template_id_ ? NewStoredJobDialog(param, kind, dialog_help_topic_) : nullptr;
  }

  INT_PTR OnCommand(MessageRecord& record) override {
    // Passes clicks only, including the command posted by JobTypeCombo, whose high word is 0 as a
    // click's is.
    if (HIWORD(record.wParam) != BN_CLICKED) return 0;
    const INT_PTR answer = OpenDialog(record);
    // A dialog that could not be made falls back as its Cancel does; it may
    // not have given the texts a value at all. A delayed job whose dialog
    // could not be made would be held until a time nobody saw.
    const bool not_shown = answer == kNotShown;
    // An accepted dialog leaves the job as it is, and so does kNoDialog: a job type without a
    // dialog has nothing to cancel.
    if ((answer == SubDialog::kEndedCancel || not_shown) && model_) {
      // Read again after the dialog has closed, so the decision rests on the model as it stands
      // now.
      const Selected job(model_, "$JobType");
      const bool time_unseen = not_shown && StoredJobKindOf(job.option) == StoredJobKind::Delay;
      // A delayed job whose dialog was not shown goes back to "Normal" without its texts being
      // looked at. When its dialog was shown and cancelled, `time_unseen` is false and the texts
      // alone decide. The page is told of a change only if the model accepted "Normal".
      if ((time_unseen || StoredJobLacksItsTexts(model_, job.option, not_shown)) &&
          model_->SelectOption("$JobType", "Normal"))
        PostChanged(record);
    }
    // 1 means a dialog was shown, whether it was accepted or cancelled; the fallback to "Normal"
    // does not alter the answer.
    return answer != kNotShown && answer != kNoDialog ? 1 : 0;
  }
};

class PrinterStatusButton : public ButtonControl {
 public:
  using ButtonControl::ButtonControl;
  INT_PTR OnCommand(MessageRecord& record) override {
    if (HIWORD(record.wParam) != BN_CLICKED) return 0;
    return OpenPrinterWebPage(param_, dialog_) ? 1 : 0;
  }
};

// ---------------------------------------------------------------- numbers

class SaddleMarginSpin : public SpinControl {
 public:
  using SpinControl::SpinControl;
  // The unit text is a separate window the base is not told of, so it is given the feature's state
  // here; otherwise it could stay visible or enabled beside a spin control that is not.
  void RefreshLabelState() override {
    SpinControl::RefreshLabelState();
    SetWindowState(GetDlgItem(dialog_, ctl::kSaddleMarginUnit), FeatureState());
  }
};

constexpr SpinRange kSaddleMarginRange{ctl::kSaddleMarginUpDown, 0, 50, 1000};

// ---------------------------------------------------------------- pictures

using PictureChoice = UINT (*)(FeatureModel* model, OEMUIPSPARAM* param);

// Keeps no picture of its own: the choice function runs at each paint, so a repaint is enough to
// show a changed option.
class ChosenPicture : public PictureControl {
 public:
  ChosenPicture(const ControlDescriptor& descriptor, HWND dialog, PictureChoice choose)
      : PictureControl(descriptor, dialog, 0, 0), choose_(choose) {}
  // Messages other than WM_PAINT get 0, which spares them the choice function; DeviceChoice, for
  // one, calls the printer module and the host.
  UINT GetBitmapId(int, UINT message, WPARAM, LPARAM) override {
    return message == WM_PAINT ? choose_(model_, param_) : 0;
  }

 private:
  // Called without a null test, so a derived class must pass a real function.
  PictureChoice choose_;
};

// Clicked, steps the combo it illustrates to its next option.
class ChosenStatePicture : public StatePictureControl {
 public:
  // `command` is the id of the combo that a click steps; it comes from the picture's row in the
  // tables below.
  ChosenStatePicture(const ControlDescriptor& descriptor, HWND dialog, int command, PictureChoice choose)
      : StatePictureControl(descriptor, dialog, 0, 0, command), choose_(choose) {}
  UINT GetBitmapId(int, UINT message, WPARAM, LPARAM) override {
    return message == WM_PAINT ? choose_(model_, param_) : 0;
  }

 private:
  PictureChoice choose_;
};

// The maker's page of the printer, from the module's own string; always
// usable.
class WebLinkPicture : public StatePictureControl {
 public:
  // Command 0, since there is no combo to step; OnClick is replaced to open the page instead.
  WebLinkPicture(const ControlDescriptor& descriptor, HWND dialog)
      : StatePictureControl(descriptor, dialog, 0, res::kWebLinkBitmap, 0) {}
  INT_PTR Disable() override { return 1; }
  void OnClick() override {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // One character longer than the length passed on and zeroed, so the text stays terminated even
    // when the string fills all MAX_PATH characters. If the string cannot be loaded, nothing is
    // opened.
    WCHAR address[MAX_PATH + 1] = {};
    if (LoadResourceString(res::kMakerWebAddress, address, MAX_PATH))
      ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, SW_SHOW);
  }
};

// Both Selected temporaries live until the whole return expression is done, so the pointers into
// them stay good during the call. Either may be null; the choice functions after this one work the
// same way.
UINT DuplexChoice(FeatureModel* m, OEMUIPSPARAM*) {
  return DuplexPictureFor(Selected(m, "Duplex").option, Selected(m, "%Orientation").option);
}
UINT ColorModeChoice(FeatureModel* m, OEMUIPSPARAM*) { return ColorModePictureFor(Selected(m, "KVColorMode").option); }
UINT StapleChoice(FeatureModel* m, OEMUIPSPARAM*) { return StaplePictureFor(Selected(m, "$UIStaple").option); }
UINT FoldChoice(FeatureModel* m, OEMUIPSPARAM*) { return FoldPictureFor(Selected(m, "KVFold").option); }
UINT OutputModeChoice(FeatureModel* m, OEMUIPSPARAM*) {
  return OutputModePictureFor(Selected(m, "KVOutputMode").option);
}

// A host option of at most 128 bytes; empty when the host has none.
void HostOption(FeatureModel* m, const char* keyword, char (&buffer)[kOptionChars]) {
  // On failure the first byte is cleared, so callers see an empty string even if the buffer was
  // partly written.
  std::size_t needed = 0;
  if (!m || !m->GetCoreOption(keyword, buffer, sizeof buffer, &needed)) buffer[0] = 0;
}

// Without a readable punch choice there is no picture. The hole count may be unreadable: it is
// then passed as null, together with the two host options that PunchHoleCount also weighs.
UINT PunchChoice(FeatureModel* m, OEMUIPSPARAM*) {
  const Selected punch(m, "$UIPunch");
  if (!punch.option) return 0;
  const Selected holes(m, "KVNumPunchHoles");
  char unit[kOptionChars] = {};
  char outputs[kOptionChars] = {};
  HostOption(m, "KVHolePunchingSettings", unit);
  HostOption(m, "KVOutputOptions", outputs);
  return PunchPictureFor(punch.option, PunchHoleCount(holes.option, unit, outputs));
}

// Five choices are folded into one layout code, and the picture is chosen from that code; an
// unreadable choice goes in as null.
UINT LayoutChoice(FeatureModel* m, OEMUIPSPARAM*) {
  return LayoutPictureFor(LayoutCode(Selected(m, "%Orientation").option, Selected(m, "%PagePerSheet").option,
                                     Selected(m, "$DisableFrameNup").option, Selected(m, "KVSignature").option,
                                     Selected(m, "KVSigVol").option));
}

// The printer with its installed options, as the printer-function module
// pictures them.
UINT DeviceChoice(FeatureModel*, OEMUIPSPARAM* param) {
  // Three steps: the module names the option keywords it wants, the host gives their current
  // values, and the module turns these values into a bitmap id. A failure at any step answers 0.
  const auto* context = param ? static_cast<const SheetContext*>(param->pOEMUserData) : nullptr;
  WORD type = 0;
  if (!context || !context->core || !SheetPrinterType(param, &type)) return 0;
  constexpr DWORD kAnswerBytes = 2048;
  DWORD capacity = kAnswerBytes;
  char keywords[kAnswerBytes] = {};
  if (!pscommon::CallPrinterFunction(pscommon::PrinterFunctionId::InstalledOptionKeywords, type, &capacity, keywords))
    return 0;
  // Measures the keyword list up to its closing null. With "A", "BC" and the closing null the
  // offset goes 0, 2, 5 and stops there; the host is then given 6 bytes, the closing null
  // included.
  DWORD request_bytes = 0;
  while (request_bytes + 1 < kAnswerBytes && keywords[request_bytes] != 0)
    request_bytes += static_cast<DWORD>(std::string_view(keywords + request_bytes).size()) + 1;
  char options[kAnswerBytes] = {};
  DWORD written = 0;
  if (FAILED(context->core->GetOptions(param->poemuiobj, 0, keywords, request_bytes + 1, options, kAnswerBytes,
                                       &written)))
    return 0;
  // Set by the module from the host's answer, which is handed on unparsed.
  DWORD bitmap = 0;
  if (!pscommon::CallPrinterFunction(pscommon::PrinterFunctionId::DevicePicture, type, options, &bitmap)) return 0;
  return bitmap;
}

// The tabs' pictures, each drawn from its own choice over the one base.
class DevicePicture : public ChosenPicture {
 public:
  DevicePicture(const ControlDescriptor& d, HWND dialog) : ChosenPicture(d, dialog, DeviceChoice) {}
};
class LayoutPreviewPicture : public ChosenPicture {
 public:
  LayoutPreviewPicture(const ControlDescriptor& d, HWND dialog) : ChosenPicture(d, dialog, LayoutChoice) {}
};
class DuplexPicture : public ChosenStatePicture {
 public:
  DuplexPicture(const ControlDescriptor& d, HWND dialog, int command)
      : ChosenStatePicture(d, dialog, command, DuplexChoice) {}
};
class ColorModePicture : public ChosenStatePicture {
 public:
  ColorModePicture(const ControlDescriptor& d, HWND dialog, int command)
      : ChosenStatePicture(d, dialog, command, ColorModeChoice) {}
};
class StaplePicture : public ChosenStatePicture {
 public:
  StaplePicture(const ControlDescriptor& d, HWND dialog, int command)
      : ChosenStatePicture(d, dialog, command, StapleChoice) {}
};
class PunchPicture : public ChosenStatePicture {
 public:
  PunchPicture(const ControlDescriptor& d, HWND dialog, int command)
      : ChosenStatePicture(d, dialog, command, PunchChoice) {}
};
class FoldPicture : public ChosenStatePicture {
 public:
  FoldPicture(const ControlDescriptor& d, HWND dialog, int command)
      : ChosenStatePicture(d, dialog, command, FoldChoice) {}
};
class OutputModePicture : public ChosenStatePicture {
 public:
  OutputModePicture(const ControlDescriptor& d, HWND dialog, int command)
      : ChosenStatePicture(d, dialog, command, OutputModeChoice) {}
};

// ---------------------------------------------------------------- rows

enum class Kind {
  // Each value has its case in MakeControl; a new value needs one there too, or its row yields a
  // null control.
  Combo,
  ListBox,
  CheckBox,
  InvertedCheckBox,
  GraphicsModeRadios,
  PageSizeCombo,
  StapleCombo,
  PunchCombo,
  JobTypeCombo,
  CustomSizeButton,
  MixedSizeButton,
  JobTypeButton,
  PrinterStatusButton,
  SaddleMarginSpin,
  WebLinkPicture,
  DevicePicture,
  LayoutPreviewPicture,
  // Clicked, these step the combo of `command`.
  DuplexPicture,
  ColorModePicture,
  StaplePicture,
  PunchPicture,
  FoldPicture,
  OutputModePicture,
};

struct TabRow {
  ControlDescriptor descriptor;
  Kind kind;
  // Used by the state pictures alone, and must equal the control id in the row of the combo they
  // illustrate: the duplex picture carries 10913, the id in the "Duplex" row. Other rows leave it
  // 0.
  int command = 0;
};

// The entry with a null keyword closes the list. The control ids are given here, which is why the
// "$GraphicsMode" row has only zeros.
constexpr RadioEntry kGraphicsModes[] = {{12206, 11403, "General"}, {12207, 11404, "Expert"}, {0, 0, nullptr}};

// Controls are created in this order. Keywords beginning with "!" belong to buttons and pictures,
// which stand for no feature of their own; the others name the feature the control sets. When a
// combo's id changes, the number at the end of its picture's row must change with it.
constexpr TabRow kOutputRows[] = {
    {{"PageSize", 10907, 10906, 0}, Kind::PageSizeCombo},
    {{"!PageSizeButton", ctl::kCustomSizeButton, 0, 0}, Kind::CustomSizeButton},
    {{"InputSlot", 10909, 10908, 0}, Kind::Combo},
    {{"MediaType", 10911, 10910, 0}, Kind::Combo},
    {{"Duplex", 10913, 10912, 0}, Kind::Combo},
    {{"KVColorMode", 10935, 10934, 0}, Kind::Combo},
    {{"$UIStaple", 10915, 10914, 0}, Kind::StapleCombo},
    {{"$UIPunch", 10917, 10916, 0}, Kind::PunchCombo},
    {{"KVNumPunchHoles", 10919, 10918, 0}, Kind::Combo},
    {{"KVFold", 10921, 10920, 0}, Kind::Combo},
    {{"OutputBin", 10923, 10922, 0}, Kind::Combo},
    {{"!MixSizeButton", ctl::kMixedSizeButton, 0, 0}, Kind::MixedSizeButton},
    {{"!EwsButton", ctl::kPrinterStatusButton, 0, 0}, Kind::PrinterStatusButton},
    {{"$JobType", 10902, 10901, 0}, Kind::JobTypeCombo},
    {{"!JobTypeButton", ctl::kJobTypeButton, 0, 0}, Kind::JobTypeButton},
    {{"!DeviceBitmap", 10904, 0, 0}, Kind::DevicePicture},
    {{"!WebPageLinkIcon", 10905, 0, 0}, Kind::WebLinkPicture},
    {{"!DuplexBitmap", 10927, 0, 0}, Kind::DuplexPicture, 10913},
    {{"!ColorModeBitmap", 10933, 0, 0}, Kind::ColorModePicture, 10935},
    {{"!StapleBitmap", 10928, 0, 0}, Kind::StaplePicture, 10915},
    {{"!PunchBitmap", 10929, 0, 0}, Kind::PunchPicture, 10917},
    {{"!FoldBitmap", 10930, 0, 0}, Kind::FoldPicture, 10921},
};

// "$DisableFrameNup" uses the inverted check box because the keyword is a negative: the box is
// checked when the frame is not disabled.
constexpr TabRow kOptionsRows[] = {
    {{"%PagePerSheet", 11302, 11301, 0}, Kind::Combo},
    {{"$DisableFrameNup", 11303, 0, 0}, Kind::InvertedCheckBox},
    {{"KVSignature", 11305, 11304, 0}, Kind::Combo},
    {{"KVSigSize", 11307, 11306, 0}, Kind::Combo},
    {{"KVSigVol", 11309, 11308, 0}, Kind::Combo},
    {{"$SaddleMargin", 11310, 0, 0}, Kind::CheckBox},
    {{"$SaddleMarginWidth", 11312, 11311, 0}, Kind::SaddleMarginSpin},
    {{"!EwsButton", ctl::kPrinterStatusButton, 0, 0}, Kind::PrinterStatusButton},
    {{"!LayoutPreviewBitmap", 11315, 0, 0}, Kind::LayoutPreviewPicture},
};

// The picture comes before its combo here, which does no harm: they are tied by the id 12203, not
// by their order.
constexpr TabRow kImageQualityRows[] = {
    {{"!OutputModeBitmap", 12201, 0, 0}, Kind::OutputModePicture, 12203},
    {{"KVOutputMode", 12203, 12202, 0}, Kind::Combo},
    {{"KVBrightness", 12205, 12204, 0}, Kind::Combo},
    {{"$GraphicsMode", 0, 0, 0}, Kind::GraphicsModeRadios},
    {{"KVRGBCCorrection", 12209, 12208, 0}, Kind::ListBox},
    {{"KVRGBBCorrection", 12213, 12212, 0}, Kind::ListBox},
    {{"KVEngineScreen", 12215, 12214, 0}, Kind::Combo},
};

// The caller receives a newly allocated control; AddRows passes it straight to the page. The
// constructors take the page window, so that must exist already.
Control* MakeControl(const TabRow& row, HWND page) {
  const ControlDescriptor& d = row.descriptor;
  switch (row.kind) {
    case Kind::Combo: return new ComboControl(d, page, 0);
    case Kind::ListBox: return new ListBoxControl(d, page, 0);
    case Kind::CheckBox: return new CheckBoxControl(d, page, 0);
    case Kind::InvertedCheckBox: return new InvertedCheckBoxControl(d, page, 0);
    case Kind::GraphicsModeRadios: return new RadioGroupControl(d, page, 0, kGraphicsModes);
    case Kind::PageSizeCombo: return new PageSizeCombo(d, page, 0);
    case Kind::StapleCombo: return new FinishingCombo(d, page, kMixedStaples);
    case Kind::PunchCombo: return new FinishingCombo(d, page, kMixedPunches);
    case Kind::JobTypeCombo: return new JobTypeCombo(d, page, 0);
    case Kind::CustomSizeButton: return new CustomSizeButton(d, page);
    case Kind::MixedSizeButton: return new MixedSizeButton(d, page);
    case Kind::JobTypeButton: return new JobTypeButton(d, page);
    case Kind::PrinterStatusButton: return new PrinterStatusButton(d, page, 0);
    case Kind::SaddleMarginSpin: return new SaddleMarginSpin(d, page, 0, kSaddleMarginRange);
    case Kind::WebLinkPicture: return new WebLinkPicture(d, page);
    case Kind::DevicePicture: return new DevicePicture(d, page);
    case Kind::LayoutPreviewPicture: return new LayoutPreviewPicture(d, page);
    case Kind::DuplexPicture: return new DuplexPicture(d, page, row.command);
    case Kind::ColorModePicture: return new ColorModePicture(d, page, row.command);
    case Kind::StaplePicture: return new StaplePicture(d, page, row.command);
    case Kind::PunchPicture: return new PunchPicture(d, page, row.command);
    case Kind::FoldPicture: return new FoldPicture(d, page, row.command);
    case Kind::OutputModePicture: return new OutputModePicture(d, page, row.command);
  }
  // Reached only by a kind without a case above.
  return nullptr;
}

// Call it only once the page has its window, since each control is built with that handle.
void AddRows(Page& page, std::span<const TabRow> rows) {
  for (const TabRow& row : rows) page.AddControl(MakeControl(row, page.Window()));
}

// For dialog items that have no row in the tables and so no control to manage their state. An id
// the dialog lacks is passed over.
void HideItems(HWND page, std::initializer_list<int> ids) {
  for (const int id : ids) ShowWindow(GetDlgItem(page, id), SW_HIDE);
}

}  // namespace

// The base sets the page up first, and its answer is returned whether or not the warning appears.
// The warning needs a configured "$JobType", no hard disk and a job other than "Normal"; an
// unreadable job stays silent. The job itself is left as chosen.
INT_PTR OutputTabPage::OnInitDialog(MessageRecord& record) {
  const INT_PTR answer = DocumentTabPage::OnInitDialog(record);
  if (model_ && model_->HasConfigOverride("$JobType") && !model_->IsHardDiskInstalled()) {
    const Selected job(model_, "$JobType");
    if (job.option && !Is(job.option, "Normal"))
      ShowResourceMessage(window_, MAKEINTRESOURCEW(res::kStoredJobsNeedStorage), MB_ICONWARNING);
  }
  return answer;
}

bool OutputTabPage::CreateControls() {
  AddRows(*this, kOutputRows);
  return true;
}

bool OptionsTabPage::CreateControls() {
  AddRows(*this, kOptionsRows);
  HideItems(window_, {11314});
  // This item has no row either, so it is hidden by hand when the model cannot read "KVSignature".
  if (!Selected(model_, "KVSignature").option) SetWindowState(GetDlgItem(window_, 10004), feature_state::kHidden);
  return true;
}

// The four ids hidden here appear neither in the rows above nor among the graphics-mode radios, so
// no control's refresh sets their state.
bool ImageQualityTabPage::CreateControls() {
  AddRows(*this, kImageQualityRows);
  HideItems(window_, {12216, 12211, 12210, 12217});
  return true;
}

}  // namespace tamsui
