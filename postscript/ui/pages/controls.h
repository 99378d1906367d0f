// The control classes of the pages: lists (combo box, list box), check
// boxes, edits checked by a field rule, numbers with an up-down control,
// radio groups, push buttons that open sub-dialogs, and pictures drawn from
// the feature state that may be clicked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/dialog_helpers.h"
#include "drivershared/packed_dib.h"
#include "pages/control.h"

namespace tamsui {

class SubDialog;

// An owner-drawn combo box of the feature's options; a constrained option
// shows the warning icon all combo boxes share.
class ComboControl : public Control {
 public:
  ComboControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, bool refill = false);
  ~ComboControl() override;
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR OnCommand(MessageRecord& record) override;
  INT_PTR OnDrawItem(const DRAWITEMSTRUCT& draw) override;
  // Steps to the next option that is neither hidden, disabled nor
  // constrained, wrapping to the first.
  INT_PTR OnControlNotify(MessageRecord& record) override;
  virtual INT_PTR OnSelChange(MessageRecord& record);

  // The icon all combo boxes share while one exists (null without one).
  static HICON SharedWarningIcon();

 private:
  bool refill_;
};

class ListBoxControl : public Control {
 public:
  ListBoxControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, bool refill = false);
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR OnCommand(MessageRecord& record) override;
  virtual INT_PTR OnSelChange(MessageRecord& record);

 private:
  bool refill_;
};

// A feature of "True" and "False" on a check box.
class CheckBoxControl : public Control {
 public:
  using Control::Control;
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR OnCommand(MessageRecord& record) override;

 protected:
  virtual const char* CheckedOption() const { return "True"; }
  virtual const char* UncheckedOption() const { return "False"; }
};

// Checked means "False".
class InvertedCheckBoxControl : public CheckBoxControl {
 public:
  using CheckBoxControl::CheckBoxControl;

 protected:
  const char* CheckedOption() const override { return "False"; }
  const char* UncheckedOption() const override { return "True"; }
};

// A text feature checked against a field rule. `strict`: characters of the
// wrong class and an empty text are refused while typing, not only when
// the page is left.
class EditControl : public Control {
 public:
  EditControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, const FieldRule& rule,
              bool strict);
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR OnCommand(MessageRecord& record) override;
  bool Validate() override;
  virtual bool OnEditChange(MessageRecord& record);

 protected:
  // The messages of a text that fails its rule.
  virtual void ShowBadCharacterMessage();
  virtual void ShowTooShortMessage();
  virtual void ShowTooLongMessage();
  virtual void ShowEmptyMessage();
  // The rule message this control shows for all four.
  void ShowFieldMessage();
  // The message that names the character a text is refused for.
  void ShowRefusedCharacterMessage(const std::u16string& character);
  // A rule message of the resource module, filled as the field message is.
  void ShowRuleMessage(UINT string_id);
  // Where an accepted typed text goes: the feature.
  virtual void StoreTypedText(const WCHAR* text);
  // The rule as the model's table leaves it for this control.
  FieldRule CurrentRule() const;

  FieldRule rule_;
  DWORD rule_flags_ = 0;
  WORD minimum_ = 0;
  WORD maximum_ = 0;
  bool strict_;
  bool set_by_program_ = false;
};

// A number feature on an edit with an up-down control; the shown number
// times `scale` is the stored one.
struct SpinRange {
  DWORD updown_id;
  DWORD lower;
  DWORD upper;
  DWORD scale;
};

class SpinControl : public Control {
 public:
  SpinControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, const SpinRange& range);
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR OnCommand(MessageRecord& record) override;
  void RefreshState() override;
  virtual INT_PTR OnEditChange(MessageRecord& record);
  LONG ToStored(LONG shown) const;
  LONG ToShown(LONG stored) const;

 private:
  void ShowNumber(LONG shown);

  HWND updown_;
  SpinRange range_;
};

// Up to four radio buttons, each bound to one option; a table of them ends
// with a 0 id.
struct RadioEntry {
  int control_id;
  DWORD help_topic;
  const char* option;
};

class RadioGroupControl : public Control {
 public:
  static constexpr int kMaxButtons = 4;
  RadioGroupControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, const RadioEntry* entries);
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR OnCommand(MessageRecord& record) override;
  INT_PTR Disable() override;
  void RefreshState() override;
  bool IsControlWindow(HWND window) const override;
  bool HasId(int id) const override;
  DWORD GetHelpTopic(int id) const override;

 private:
  RadioEntry entries_[kMaxButtons] = {};
  HWND buttons_[kMaxButtons] = {};
  int count_ = 0;
};

// A push button; a user without permission may still press it.
class ButtonControl : public Control {
 public:
  using Control::Control;
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  INT_PTR Disable() override;
  INT_PTR OnCommand(MessageRecord& record) override = 0;
};

// A button that runs a sub-dialog of the resource module's template.
class DialogButtonControl : public ButtonControl {
 public:
  DialogButtonControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, WORD template_id,
                      DWORD dialog_help_topic);
  INT_PTR OnCommand(MessageRecord& record) override;
  // The dialog's end value when it could not be made (its page object, its
  // template or a window of it): the user was told why.
  static constexpr INT_PTR kNotShown = -1;
  // The end value when the choice as it stands has no dialog.
  static constexpr INT_PTR kNoDialog = -2;

  // The dialog's page object; null when it cannot be made, or when the
  // choice has no dialog (the template id left 0).
  virtual SubDialog* CreateDialog(OEMUIPSPARAM* param) = 0;
  // The dialog's end value: 2 after OK, 0 after Cancel, kNotShown or
  // kNoDialog.
  INT_PTR OpenDialog(MessageRecord& record);

 protected:
  WORD template_id_;
  DWORD dialog_help_topic_;
};

// A picture of 256 colours with its colour table: such a picture is shown
// through a palette of its own, so that it keeps its colours on a display
// of 256. None for any other picture, or for one whose parts do not all
// lie inside its bytes.
inline constexpr DWORD kPaletteColours = 256;
struct PalettedPicture {
  PackedDib parts;
  std::array<PALETTEENTRY, kPaletteColours> colours{};
};
std::optional<PalettedPicture> ReadPalettedPicture(std::span<const std::uint8_t> dib);

// A bitmap of the resource module chosen from the feature state, drawn over
// the dialog with its magenta pixels showing what lies beneath.
class PictureControl : public Control {
 public:
  PictureControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, UINT bitmap_id);
  ~PictureControl() override;
  INT_PTR Initialize() override;
  INT_PTR Refresh() override;
  // The bitmap to show now; 0: none.
  virtual UINT GetBitmapId(int control_id, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void Paint(HWND window, WPARAM wParam, LPARAM lParam);
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  UINT bitmap_id_;
  LONG_PTR previous_proc_ = 0;
  bool invalidated_ = false;
  HBITMAP background_ = nullptr;
  HDC background_dc_ = nullptr;
  UINT last_painted_ = 0;
};

// A picture that, clicked, asks the control `command_id` for its next value.
class StatePictureControl : public PictureControl {
 public:
  StatePictureControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, UINT bitmap_id,
                      int command_id);
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT OnSetCursor();
  virtual void OnClick();

 private:
  int command_id_;
};

}  // namespace tamsui
