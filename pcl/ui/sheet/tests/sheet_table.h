// The driver's sheets as a table over their controls. Every page and dialog
// a user reaches (sheet_walk.h) is read against the page's own control
// rows, which name the setting behind each control; each control that takes
// a value becomes rows, one per value it offers (an edit box: one value it
// takes and one it refuses). A control's rows are played in one sheet of
// their own as a user plays them: each value chosen by the mouse or the
// keyboard and the control left; the value must show, Apply must store it
// (read back by setting id), the job printed with it must carry it, and the
// page or dialog opened again must show it. Where a model rule changes a
// value, or a choice changes another setting with a notice, the rules table
// says so row by row (sheet_table_rows.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"
#include "sheet_walk.h"
#include "vorldata/setting_ids.h"
#include "vplat/user/driver.h"

namespace vorlui_test {

// What a control takes.
enum class ControlKind {
  kCombo,      // a combo box listing a setting's values
  kEditCombo,  // the same with an edit part that takes typed values
  kList,       // a list box listing a setting's values
  kRows,       // a list box of settings; a combo box beside it shows the chosen one's values
  kRadios,     // radio buttons, one per value
  kCheck,      // a check box over a two-value setting
  kEdit,       // an edit box
  kSpin,       // an up-down control stepping its buddy's value
  kTrack,      // a track bar
  kScroll,     // a scroll bar
};
const char* KindName(ControlKind kind);

// A control of a page or dialog that takes a value.
struct TableControl {
  int template_id = 0;
  int id = 0;  // the control (a radio group: its first button)
  ControlKind kind = ControlKind::kCombo;
  vorl::DDMID setting = vorl::DDMID::None;  // the setting it shows (a kRows list: none)
  std::vector<vorl::DDMID> settings;        // every setting of its row
  std::vector<int> buttons;                 // a radio group's buttons, in value order
  int companion = 0;                        // a kRows list's combo box
  std::string Name() const;
};

// A page or dialog of a sheet with the controls it shows.
struct TableTarget {
  int template_id = 0;
  const char* state = nullptr;  // the StateRow it was read in, or null
  int page_index = -1;
  bool dialog = false;
  WalkWay way;
  std::vector<TableControl> controls;
  std::string Name() const;
  // Reached through a window the sheet's own page opens (a dialog or a
  // nested sheet's page).
  bool Nested() const { return way.levels.size() > 1; }
};

// One value of one control: how it is chosen.
struct TableRow {
  const TableTarget* target = nullptr;
  const TableControl* control = nullptr;
  std::u16string value;   // a list's row text, a button's text, "checked"/"clear", the text typed,
                          // "up"/"down" for an up-down, "low"/"high" for a bar; a kRows row: "row\tvalue"
  int index = 0;          // a radio button's place
  bool refused = false;   // an edit box's entry that is refused
  bool keyboard = false;  // chosen with the keyboard, else with the mouse
  std::string Name() const;
};

// ---------------------------------------------------------------- the tables (sheet_table_rows.cpp)

// What an edit box takes and refuses, by its setting: `taken` is typed and
// kept; `refused` is typed and refused with a message (null: every text it
// can hold is taken). A number shown as n is stored as n × scale + offset
// (scale 0: a text setting, stored as shown).
struct EntryRow {
  const char* model;  // "sample", "monochrome", or null for both
  int template_id;    // 0: in every page and dialog
  vorl::DDMID id;
  const char16_t* taken;
  const char16_t* refused;
  int scale;
  int offset;
  const char16_t* shows;  // what the box shows once it is left (null: what was typed)
  bool scrambled;         // kept scrambled, as the printer reads it
  bool doubling = false;  // n shows `offset` × 2^n (each step doubles)
  int shift = 0;          // the setting holds the number this many bits up
  bool refused_at_ok = false;  // the refusal comes when the dialog's OK is pressed
};
const EntryRow* FindEntry(vorl::DDMID id, int template_id, const std::string& model);

// A list row that stands for settings the model gives no list for: the
// values they are stored with.
struct ShownAs {
  int template_id;
  int control;
  const char16_t* shown;
  std::vector<std::pair<vorl::DDMID, std::int64_t>> stores;
  const char* why;
  std::vector<std::pair<vorl::DDMID, const char16_t*>> stores_text = {};
};
const ShownAs* FindShownAs(int template_id, int control, const std::u16string& shown);

// A bar's position and its setting: stored = position × scale + offset.
struct BarRow {
  vorl::DDMID id;
  int scale;
  int offset;
};
const BarRow* FindBar(vorl::DDMID id);

// A row whose value a model rule changes, or whose choice changes another
// setting and says so: the control then shows `shows` (null: the value
// itself) and a notice holding `notice` has been shown (null: none). The
// rows of a control are played in its order, each after the ones before.
struct RuleRow {
  const char* model;    // "sample", "monochrome", or null for both
  const char* context;  // the SettingUp the rows follow, or null
  int template_id;
  int control;
  const char16_t* value;   // "*": every value of the control
  const char16_t* shows;
  const char16_t* notice;
  const char* why;
  bool may = false;  // the notice comes only in some rows (a name taken before)
};
const RuleRow* FindRule(const std::string& model, const TableRow& row, const char* context);

// What a job printed with a setting's value carries: each text must stand in
// the job's PJL header or its decoded stream (one operator a line), each
// text starting with '!' must not.
struct JobRow {
  vorl::DDMID id;
  const char16_t* value;  // the value's text
  std::vector<const char*> carries;
  // Only while these settings have these values (a booklet turns its pages
  // whatever their orientation).
  std::vector<std::pair<vorl::DDMID, const char16_t*>> when = {};
  // Every colour the job sets is a grey: an RGB colour has equal channels
  // (the cut lines and page borders are drawn black in RGB whatever the
  // mode).
  bool grey = false;
};
std::vector<const JobRow*> JobRowsOf(vorl::DDMID id);
// The settings the table of jobs speaks of, in the order it checks them.
std::span<const vorl::DDMID> JobSettings();
bool ReachesJob(vorl::DDMID id);

// A state a dialog shows some of its controls in only: the steps taken in
// it before its controls are read and played (a booklet chosen in the
// layout dialog shows the booklet's controls).
struct StateRow {
  int template_id;
  const char* name;
  std::vector<WalkStep> steps;
};
const std::vector<StateRow>& States();

// What a control's rows need set first, as a user sets it: the switch that
// makes a box editable, the entry a dialog's OK needs (`for_control` 0:
// every control of the target). `value` as a row of `control` names it.
struct NeedRow {
  int template_id;
  int for_control;
  int control;
  const char16_t* value;
};
std::vector<const NeedRow*> NeedsOf(int template_id, int for_control);

// A control that does not show a stored value again when its page or
// dialog opens, as the Parts have it.
struct FollowerRow {
  int template_id;
  int control;                 // 0: every control of the target
  const char* why;
  int leader = 0;              // only when this control shows another value too
  const char16_t* value = nullptr;  // only when the control showed this value
};
const FollowerRow* FindFollower(int template_id, int control, const std::u16string& showed,
                                const std::map<int, std::u16string>& was, const std::map<int, std::u16string>& now);

// Choices made before a control's rows are played, so that its values meet
// the settings they must agree with (a booklet before the duplex).
struct SettingUp {
  const char* name;
  WalkWay way;                  // where the choice is made
  int control;
  const char16_t* value;
  int template_id;              // the target whose control's rows follow
  int row_control;
};
const std::vector<SettingUp>& SettingsUp();

// ---------------------------------------------------------------- playing the rows

class TableFixture : public SheetFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Walks the sheets' tabs that `tabs` takes and reads every page and dialog
  // against its rows (once a process for each `walk` name); then keeps the
  // state every control's rows start from (KeepBase).
  void Discover(const std::string& model, const std::string& walk = "all", const WalkTabs& tabs = nullptr);
  // Keeps what the printer holds after an untouched sheet's OK as the state
  // each control's rows start from, and opens the model.
  void KeepBase(const std::string& model);

  // The settings as the printer keeps them now: the user's DEVMODE with
  // its settings extension, and the printer's record.
  struct Stored {
    Bytes block;
    Bytes record;
    Bytes user;  // the user's own settings as the printer keeps them
    SettingsView View() { return SettingsView::OfBlock(block.data(), record.data()); }
  };
  Stored ReadStored();
  void RestoreBase();

  // Plays the rows of every control of the targets `pick` takes (in the
  // sanitizer build its fixed share of them).
  void PlayTargets(const std::function<bool(const TableTarget&)>& pick);
  // Plays one control's rows in a sheet of their own, after a setting up.
  void PlayControl(const TableTarget& t, const TableControl& c, const SettingUp* up);
  // Sets every control of a target away from what it shows, presses
  // Defaults, and checks that every control shows what is then stored.
  void CheckDefaults(const TableTarget& target);
  // Opens a dialog or nested sheet four times, changes its controls and
  // leaves it by Cancel, WM_CLOSE, the title bar's close and Escape: each
  // must close it and keep the settings as they were.
  void CheckLeaving(const TableTarget& target);
  // The same for a sheet itself.
  void CheckLeavingSheet(WalkSheet sheet);
  // The scenarios of SettingsUp.
  void PlaySettingsUp();

  // The text the model gives a setting's value; empty when none.
  std::u16string ValueText(vorl::DDMID id, const SettingValue& value);
  // The value list of a setting in the model: values and texts in order.
  struct ModelOption {
    std::int64_t value = 0;
    std::u16string text;
  };
  std::vector<ModelOption> ModelOptions(vorl::DDMID id);
  // The setting of a kRows list whose model name is `name`.
  vorl::DDMID RowSetting(const TableControl& control, const std::u16string& name);

  // A scrambled text as the printer reads it back.
  static std::u16string Unscrambled(std::u16string_view stored);
  // What a row left on its control: shown before and after, every control
  // of its window, its radio groups, whether its dialog's OK closed it.
  struct RowSeen {
    std::string choose_failure;
    std::u16string before, shown;
    std::map<int, std::u16string> all;
    std::vector<std::string> blanks;
    bool left = true;
    bool refused_at_ok = true;
    std::u16string bar_end;  // the end of a bar's range its row goes to
  };
  // Plays a row in its page or dialog (`window`; `frame` the sheet) and
  // leaves a dialog with OK; `last` keeps a picture of a radio group.
  RowSeen PlayRow(HWND target, HWND window, HWND frame, const TableTarget& t, const TableRow& row, bool last);
  // Checks a row after Apply, and prints its job when what reaches the job
  // changed since `last_job`.
  void CheckRow(const TableRow& row, const RowSeen& seen, const std::vector<std::u16string>& notices, Stored& stored,
                const SettingUp* up, std::u16string& last_job);
  // Why what is stored disagrees with what the control shows; empty when
  // it agrees.
  std::string StoreDisagrees(const TableControl& control, const std::u16string& shown, Stored& stored);
  // Why the job disagrees with what is stored; empty when it agrees.
  std::string JobDisagrees(Stored& stored, const Bytes& job);
  // Renders a few of the jobs printed (with render_samples_): the first
  // grey one and the first colour one, whose red square must come out grey
  // or red; why not, empty when it does (or no interpreter is there).
  std::string RenderedDisagrees(Stored& stored, const Bytes& job);
  // Whether a target's rows are played in this build.
  bool Sampled(const TableTarget& target, const TableControl& control) const;
  // Whether row `index` of a control's `count` rows is played in this build.
  static bool SampledRow(std::size_t index, std::size_t count);

  // The table looks at the controls' state, not at their pixels: windows
  // paint only for the pictures it keeps.
  vplat::ui::ScopedPaintOnDemand paint_on_demand_;
  std::string model_name_;
  UniqueModelContext model_;
  Stored base_;
  std::vector<TableTarget> targets_;
  bool render_samples_ = false;
  bool rendered_grey_ = false;
  bool rendered_colour_ = false;
};

// The sheet's Apply button pressed: what the sheet holds is kept now.
void Apply(HWND frame);

// What a control shows now: a list's chosen text, the place of the checked
// radio button ("" when none), "checked"/"clear", an edit box's text, a
// bar's position.
std::u16string Shown(HWND window, const TableControl& control);
// The rows of a target's controls as they show in `window` now.
std::vector<TableRow> RowsOf(const TableTarget& target, HWND window, const std::string& model);
// The radio groups of a window with no button checked while one of their
// buttons shows and may be used.
std::vector<std::string> BlankRadioGroups(HWND window, const TableTarget& target);

}  // namespace vorlui_test
