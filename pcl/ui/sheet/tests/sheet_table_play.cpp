// Playing the sheet table's rows: each control's values in a sheet of
// their own, the Defaults of every page and dialog, and every dialog and
// sheet left four ways (sheet_table.h).
#include <algorithm>

#include "sheet_steps.h"
#include "sheet_table.h"
#include "sheet_table_user.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {

namespace ui = vplat::ui;
using vorl::DDMID;
using vplat::testing::window_text;

// Passes no setting up, so FindRule gets a null context for these rows. PlayControl starts each
// control by restoring the base, so the order of targets and controls carries nothing over.
void TableFixture::PlayTargets(const std::function<bool(const TableTarget&)>& pick) {
  for (const TableTarget& t : targets_) {
    if (!pick(t)) continue;
    for (const TableControl& c : t.controls)
      if (Sampled(t, c)) PlayControl(t, c, nullptr);
  }
}

// The way in each SettingUp leads to where the choice is made, while template_id and row_control
// name whose rows follow. Sampled is not asked here, but PlayControl still thins the rows by
// SampledRow.
void TableFixture::PlaySettingsUp() {
  for (const SettingUp& up : SettingsUp())
    for (const TableTarget& t : targets_) {
      // One template can be read in several states, each a target of its own, so this goes on
      // after the first match.
      if (t.template_id != up.template_id) continue;
      for (const TableControl& c : t.controls)
        if (c.id == up.row_control) PlayControl(t, c, &up);
    }
}

// `target` holds the controls and `window` is what gets left. When `window` is the sheet's frame
// nothing is closed here and PlayControl's Apply does the keeping. Failures are only recorded in
// RowSeen, so that a dialog is still closed when the value could not be chosen; CheckRow reports
// them.
TableFixture::RowSeen TableFixture::PlayRow(HWND target, HWND window, HWND frame, const TableTarget& t,
                                            const TableRow& row, bool last) {
  const TableControl& c = *row.control;
  RowSeen seen;
  // Done before `before` is read, so that what it fills in is not taken for an effect of the row.
  Prefill(target, t, c.id);
  // A question the choice asks is answered as the user who chose wants it:
  // yes.
  vplat::clear_message_boxes();
  // Eight answers are queued because one choice may bring several boxes. The clear just above also
  // drops boxes from the steps that led here, so the texts PlayControl collects afterwards are
  // this row's own.
  vplat::answer_message_boxes(std::vector<int>(8, IDYES));
  seen.before = Shown(target, c);
  seen.choose_failure = Choose(target, row);
  LeaveControl(target, c);
  // A box the choice opens for entry, and that must not stay empty, is
  // filled as a user fills it.
  Prefill(target, t, c.id);
  const EntryRow* entry = FindEntry(c.setting, c.template_id, model_name_);
  // Refused when the dialog's OK is pressed: the dialog stays.
  if (row.refused && entry && entry->refused_at_ok && window != frame)
    seen.refused_at_ok = !LeaveWindow(window, Leave::kOk);
  if (row.refused) {
    // The user takes the refused entry back: the text that was there typed
    // again.
    HWND h = GetDlgItem(target, c.id);
    // The selection message goes to whatever holds the focus, not to `h`: in a combo box with an
    // edit part it is the inner edit window that takes EM_SETSEL. Selecting from 0 to -1 marks the
    // whole text, so typing replaces it.
    FocusOn(h);
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    // Typing an empty text would leave the refused entry standing, so the selection is deleted
    // instead.
    if (seen.before.empty())
      ui::press(VK_DELETE);
    else
      ui::type(h, seen.before);
    LeaveControl(target, c);
  }
  // Read after a refused entry was taken back, which is why CheckRow expects `before` for such a
  // row.
  seen.shown = Shown(target, c);
  if (c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll) {
    // The end is asked of the bar itself, so the row needs no fixed number: with a range of 0 to
    // 50, "high" must end at 50 and "low" at 0.
    const auto [low, high] = BarRange(GetDlgItem(target, c.id), c.kind);
    seen.bar_end = Number(row.value == u"high" ? high : low);
  }
  // Must be read while the window is still open. PlayControl compares it with what the window
  // shows when it is opened the next time.
  seen.all = ShownAll(target, t);
  seen.blanks = BlankRadioGroups(target, t);
  // A radio group's last choice is kept as a picture of its window.
  if (c.kind == ControlKind::kRadios && last)
    SavePicture(window, "radios_" + model_name_ + "_" + std::to_string(t.template_id) + "_" + std::to_string(c.id) +
                            ".png");
  if (window == frame) return seen;
  // OK hands the dialog's values to the sheet, and the Apply that follows can store only what the
  // sheet holds.
  seen.left = LeaveWindow(window, Leave::kOk);
  // A dialog that refuses OK is forced shut, by EndDialog in the last resort, since a modal window
  // left open would block the following rows. `left` stays false, so CheckRow still reports it.
  if (!seen.left) {
    LeaveWindow(window, Leave::kCancel);
    if (StillOpen(window)) EndDialog(window, IDCANCEL);
  }
  return seen;
}

// Runs after Apply, with `stored` read back since. `notices` was collected before Apply, so it
// covers the choosing and the dialog's OK.
void TableFixture::CheckRow(const TableRow& row, const RowSeen& seen, const std::vector<std::u16string>& notices,
                            Stored& stored, const SettingUp* up, std::u16string& last_job) {
  const TableControl& c = *row.control;
  // Nothing below means anything for a value that was never chosen. `last_job` is left alone, so
  // the next row still compares with the last job printed.
  if (!seen.choose_failure.empty()) {
    ADD_FAILURE() << "the value cannot be chosen: " << seen.choose_failure;
    return;
  }
  for (const std::string& blank : seen.blanks) ADD_FAILURE() << blank;
  if (!seen.left) ADD_FAILURE() << "the dialog's OK does not close it; notices " << Joined(notices);
  const RuleRow* rule = FindRule(model_name_, row, up ? up->name : nullptr);
  const bool ruled = rule && rule->shows;

  // What the control shows once it is left.
  std::u16string expected = c.kind == ControlKind::kRadios ? Number(row.index) : row.value;
  // The expectation is narrowed in steps, a later one overriding an earlier: the row's own value
  // (for a radio group its place, so the third button is "2"), the old text after a refusal, the
  // entry table's `shows`, and last the rule's `shows`.
  if (row.refused) expected = seen.before;
  const EntryRow* entry = FindEntry(c.setting, c.template_id, model_name_);
  if (entry && entry->shows && !row.refused && row.value == entry->taken &&
      (c.kind == ControlKind::kEdit || c.kind == ControlKind::kEditCombo))
    expected = entry->shows;
  if (ruled) expected = rule->shows;
  // An up-down's row says only "up" or "down", so there is no exact value to expect, only that it
  // moved. A rule may hold the value where it was, so a ruled row is not held to this.
  if (c.kind == ControlKind::kSpin) {
    if (seen.shown == seen.before && !ruled) ADD_FAILURE() << "stepping leaves \"" << Utf8(seen.shown) << "\"";
  } else if (c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll) {
    if (seen.shown != seen.bar_end && !ruled)
      ADD_FAILURE() << "the bar stands at " << Utf8(seen.shown) << ", not at its end " << Utf8(seen.bar_end);
  } else if (seen.shown != expected) {
    ADD_FAILURE() << "it shows \"" << Utf8(seen.shown) << "\", not \"" << Utf8(expected) << "\""
                  << (rule ? std::string(" (") + rule->why + ")" : "") << "; notices " << Joined(notices);
  }

  // The notices the row brought.
  if (row.refused) {
    // A refusal needs both a message and, where it comes at OK, a dialog that stayed open.
    // `refused_at_ok` starts out true, so entries refused on leaving the box pass the second
    // check.
    if (notices.empty()) ADD_FAILURE() << "the refused entry is taken without a word";
    if (!seen.refused_at_ok) ADD_FAILURE() << "the dialog's OK takes the refused entry";
  } else if (rule && rule->notice) {
    // The rule gives only a part of the message, so it is searched for within the notice.
    const auto says_it = [&](const std::u16string& n) { return n.find(rule->notice) != std::u16string::npos; };
    // `may` lifts only the demand that the notice appears. The next check still applies: with
    // `may` set, no notices pass, but one with another text fails.
    if (!rule->may && !std::any_of(notices.begin(), notices.end(), says_it))
      ADD_FAILURE() << "no notice says \"" << Utf8(rule->notice) << "\"; notices " << Joined(notices);
    if (!std::all_of(notices.begin(), notices.end(), says_it))
      ADD_FAILURE() << "notices other than \"" << Utf8(rule->notice) << "\": " << Joined(notices);
  } else if (!notices.empty()) {
    ADD_FAILURE() << "unexpected notices " << Joined(notices);
  }

  // Apply kept what shows.
  if (const std::string why = StoreDisagrees(c, seen.shown, stored); !why.empty()) ADD_FAILURE() << "Apply: " << why;

  // A job is printed when what reaches the job changed since the last one
  // printed in this sheet.
  std::u16string job_key;
  // The key strings together the texts of the settings that can be read, each closed by a bar, so
  // "A" and "B" give "A|B|". Rows that change none of them skip the slow printing.
  for (const DDMID id : JobSettings())
    if (const auto v = stored.View().Read(id)) job_key += ValueText(id, *v) + u"|";
  if (job_key == last_job) return;
  last_job = job_key;
  // The page is a filled red square, so that RenderedDisagrees has a known colour to look for in
  // the rendered job.
  const Bytes job = PrintOnePage(StoredDevmode(), u"Table row", [](HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    const bool drawn = Rectangle(dc, 100, 100, 600, 600) != 0;
    // The old brush goes back first, because GDI does not delete a brush that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(red);
    return drawn;
  });
  if (const std::string why = JobDisagrees(stored, job); !why.empty()) ADD_FAILURE() << "the job: " << why;
  if (const std::string why = RenderedDisagrees(stored, job); !why.empty()) ADD_FAILURE() << "the rendered job: " << why;
}

// All the rows share one open sheet. Each turn of the loop follows the way to the target, compares
// it with what the row before left, plays one row, applies and checks. A last turn without a row
// only compares, so three rows mean four visits.
void TableFixture::PlayControl(const TableTarget& t, const TableControl& c, const SettingUp* up) {
  SCOPED_TRACE(model_name_ + " model, " + t.Name() + ", " + c.Name() + (up ? std::string(", after ") + up->name : ""));
  RestoreBase();
  vplat::clear_message_boxes();
  std::vector<TableRow> rows;
  // Empty until a row has been played, so the first visit has nothing to compare with.
  std::optional<std::map<int, std::u16string>> expect_on_entry;
  std::u16string last_job;
  std::size_t next = 0;
  std::string way_failure;
  // A way of one level without steps opens just the sheet. The steps to the target are followed
  // inside it, once for every row.
  OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
    if (up) {
      // The setting up is chosen first, and kept.
      std::string failure;
      // Applied before the first row, so that the rows meet the choice as a stored setting. The
      // control has to be a button: its text must be the value and it must be checked after the
      // click.
      FollowFrom(frame, up->way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
        vplat::answer_message_boxes(std::vector<int>(8, IDYES));
        HWND h = GetDlgItem(target, up->control);
        if (!h || window_text(h) != up->value || !ui::click(h) || IsDlgButtonChecked(target, up->control) != BST_CHECKED)
          ADD_FAILURE() << "the setting up " << up->name << " cannot be chosen";
        return window == frame ? std::nullopt : std::optional<Leave>(Leave::kOk);
      }, &failure);
      if (!failure.empty()) ADD_FAILURE() << failure;
      Apply(frame);
    }
    // Each row in the page or dialog opened again (a dialog by its button,
    // with what the row before left), then Apply.
    while (true) {
      RowSeen seen;
      bool done = false;
      // A question a step of the way asks (a booklet's duplex) is answered
      // yes.
      vplat::clear_message_boxes();
      vplat::answer_message_boxes(std::vector<int>(8, IDYES));
      const bool followed = FollowFrom(frame, t.way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
        // The rows can be read only from an open window, so they are gathered on the first visit
        // and kept for the later ones.
        if (rows.empty() && next == 0) {
          TableTarget one = t;
          one.controls = {c};
          const std::vector<TableRow> all = RowsOf(one, target, model_name_);
          for (std::size_t i = 0; i < all.size(); ++i) {
            if (!SampledRow(i, all.size())) continue;
            TableRow r = all[i];
            // RowsOf was given the local copy `one`, which is gone after this visit, so the rows
            // are pointed at the caller's target and control.
            r.target = &t;
            r.control = &c;
            rows.push_back(r);
          }
        }
        // `expect_on_entry` is set only after `next` has moved on, so rows[next - 1] exists here.
        if (expect_on_entry) {
          const std::string moved = Differences(*expect_on_entry, ShownAll(target, t), t);
          if (!moved.empty()) ADD_FAILURE() << "opened again after \"" << Utf8(rows[next - 1].value) << "\": " << moved;
        }
        for (const std::string& blank : BlankRadioGroups(target, t)) ADD_FAILURE() << "opened: " << blank;
        // Tested after the comparison above, so that the last row's values are also seen again.
        // Cancel then leaves the dialog without a change.
        if (next >= rows.size()) {
          done = true;
          return window == frame ? std::nullopt : std::optional<Leave>(Leave::kCancel);
        }
        // The picture's file name does not carry the setting up, so a run after one would
        // overwrite the plain run's picture.
        seen = PlayRow(target, window, frame, t, rows[next], next + 1 == rows.size() && !up);
        // PlayRow has already closed a dialog, and the sheet itself must stay open for the next
        // row.
        return std::nullopt;
      }, &way_failure);
      if (!followed || done) break;
      // Taken before Apply, so that a box Apply might bring is not counted against the row.
      const std::vector<std::u16string> notices = BoxTexts();
      Apply(frame);
      Stored stored = ReadStored();
      const TableRow& row = rows[next++];
      SCOPED_TRACE(row.Name());
      CheckRow(row, seen, notices, stored, up, last_job);
      expect_on_entry = seen.all;
    }
    return Leave::kOk;
  });
  if (!way_failure.empty()) ADD_FAILURE() << way_failure;
  // The sheet opened again shows what the last row stored.
  if (!expect_on_entry) return;
  // The visits above saw values the same sheet was holding. This one opens a new sheet after the
  // first was left by OK, so the values must come from what is stored.
  std::string failure;
  OpenAt(printer_, t.way, [&](HWND target, HWND) -> std::optional<Leave> {
    const std::string moved = Differences(*expect_on_entry, ShownAll(target, t), t);
    if (!moved.empty()) ADD_FAILURE() << "the sheet opened again: " << moved;
    return Leave::kCancel;
  }, &failure);
  if (!failure.empty()) ADD_FAILURE() << failure;
}

// ---------------------------------------------------------------- Defaults

void TableFixture::CheckDefaults(const TableTarget& t) {
  // The controls are moved off their values first, because Defaults pressed on an untouched page
  // could do nothing and still pass. What shows afterwards is kept in `shown` and compared with
  // the store once the sheet has been applied and closed.
  SCOPED_TRACE(model_name_ + " model, " + t.Name() + ", Defaults");
  RestoreBase();
  std::map<int, std::u16string> shown;
  bool pressed = false, left = true;
  std::string failure;
  OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
    FollowFrom(frame, t.way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
      HWND defaults = ButtonNamed(target, u"Defaults");
      // A target without a usable Defaults button is left quietly: `pressed` stays false and the
      // checks at the end are skipped.
      if (!Usable(defaults)) return window == frame ? std::nullopt : std::optional<Leave>(Leave::kCancel);
      Prefill(target, t, 0);
      vplat::answer_message_boxes(std::vector<int>(8, IDYES));
      for (const TableControl& c : t.controls) {
        if (c.kind == ControlKind::kSpin || c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll) continue;
        if (const std::optional<TableRow> other = OtherValue(target, t, c, model_name_)) {
          Choose(target, *other);
          LeaveControl(target, c);
        }
      }
      vplat::clear_message_boxes();
      // Queued anew, since the choices above may have used up the earlier answers.
      vplat::answer_message_boxes(std::vector<int>(8, IDYES));
      pressed = ui::click(defaults);
      shown = ShownAll(target, t);
      for (const std::string& blank : BlankRadioGroups(target, t)) ADD_FAILURE() << "after Defaults: " << blank;
      if (t.template_id == 520 || t.template_id == 869 || t.template_id == 507)
        SavePicture(window, "defaults_" + model_name_ + "_" + std::to_string(t.template_id) + ".png");
      if (window == frame) return std::nullopt;
      left = LeaveWindow(window, Leave::kOk);
      if (!left) {
        LeaveWindow(window, Leave::kCancel);
        if (StillOpen(window)) EndDialog(window, IDCANCEL);
      }
      return std::nullopt;
    }, &failure);
    Apply(frame);
    return Leave::kOk;
  });
  if (!failure.empty()) ADD_FAILURE() << failure;
  if (!pressed) return;
  if (!left) ADD_FAILURE() << "OK does not close the dialog after Defaults";
  Stored stored = ReadStored();
  for (const TableControl& c : t.controls) {
    // A list of settings has no single setting to compare. The count also keeps shown[c.id] from
    // adding an empty text for a control that was not read.
    if (c.kind == ControlKind::kRows || !shown.count(c.id)) continue;
    if (const std::string why = StoreDisagrees(c, shown[c.id], stored); !why.empty())
      ADD_FAILURE() << "after Defaults " << c.Name() << ": " << why;
  }
}

// ---------------------------------------------------------------- leaving

void TableFixture::CheckLeaving(const TableTarget& t) {
  // Only for a target with more than one level in its way, as the way to its opener is made by
  // cutting the last level off.
  SCOPED_TRACE(model_name_ + " model, leaving " + t.Name());
  RestoreBase();
  // What the settings are with the dialog's way taken and the dialog left
  // untouched by OK... is not asked of a dialog that may refuse its OK: the
  // way to its opener is taken and kept instead.
  WalkWay opener = t.way;
  // Drops the dialog's own level, then the step that opens it from the level above: {{tab,
  // button}, {step}} becomes {{tab}}.
  opener.levels.pop_back();
  opener.levels.back().pop_back();
  std::set<DDMID> settings;
  // A set, as several controls may share a setting and each needs comparing only once.
  for (const TableControl& c : t.controls) settings.insert(c.settings.begin(), c.settings.end());
  OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
    FollowFrom(frame, opener, 0, [&](HWND, HWND window) -> std::optional<Leave> {
      return window == frame ? std::nullopt : std::optional<Leave>(Leave::kOk);
    });
    // Following the way can change settings by itself. Applying those changes before `before` is
    // read keeps them from being blamed on the leaving.
    Apply(frame);
    Stored before = ReadStored();
    // The four ways share one sheet and one `before`, so a change let through by one of them is
    // reported again for those after it.
    for (const Leave how : {Leave::kCancel, Leave::kClose, Leave::kSysClose, Leave::kEscape}) {
      SCOPED_TRACE(LeaveName(how));
      vplat::clear_message_boxes();
      bool left = true, how_missing = false;
      std::string failure;
      FollowFrom(frame, t.way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
        vplat::answer_message_boxes(std::vector<int>(8, IDYES));
        for (const TableControl& c : t.controls) {
          if (c.kind == ControlKind::kSpin || c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll) continue;
          if (const std::optional<TableRow> other = OtherValue(target, t, c, model_name_)) {
            Choose(target, *other);
            LeaveControl(target, c);
          }
        }
        // A dialog with only an OK button (About) has no Cancel to press.
        if (how == Leave::kCancel && !ButtonNamed(window, u"Cancel")) how_missing = true;
        // A missing Cancel button counts as left, so it is no failure, but the window still has to
        // be closed by the fallbacks below.
        left = how_missing || LeaveWindow(window, how);
        if (!left || how_missing) {
          for (const Leave force : {Leave::kCancel, Leave::kSysClose})
            if (StillOpen(window)) LeaveWindow(window, force);
          if (StillOpen(window)) EndDialog(window, IDCANCEL);
        }
        return std::nullopt;
      }, &failure);
      if (!failure.empty()) ADD_FAILURE() << failure;
      if (!left) ADD_FAILURE() << "the window is not left by " << LeaveName(how) << "; notices " << Joined(BoxTexts());
      // Without this a value that slipped from the dialog into the sheet would stay unstored, and
      // the comparison would miss it.
      Apply(frame);
      Stored after = ReadStored();
      for (const DDMID id : settings) {
        const auto a = before.View().Read(id), b = after.View().Read(id);
        // A setting that either side cannot read is passed over, as there is nothing to compare.
        if (!a || !b) continue;
        const bool same = a->IsNumber() ? a->Int() == b->Int() : a->Text() == b->Text();
        if (!same)
          ADD_FAILURE() << "leaving by " << LeaveName(how) << " changes setting " << vorl::to_u16(id) << " from "
                        << Utf8(ValueText(id, *a)) << " to " << Utf8(ValueText(id, *b)) << "; notices "
                        << Joined(BoxTexts());
      }
    }
    return Leave::kOk;
  });
}

// Plays on the first target that is a page of the sheet itself. When the walk found none, nothing
// is checked.
void TableFixture::CheckLeavingSheet(WalkSheet sheet) {
  const TableTarget* first = nullptr;
  for (const TableTarget& t : targets_)
    if (t.way.sheet == sheet && t.way.levels.size() == 1) {
      first = &t;
      break;
    }
  if (!first) return;
  SCOPED_TRACE(model_name_ + " model, leaving the sheet at " + first->Name());
  for (const Leave how : {Leave::kCancel, Leave::kClose, Leave::kSysClose, Leave::kEscape}) {
    // Each way of leaving closes the sheet, so unlike in CheckLeaving every turn opens its own and
    // starts from the base.
    RestoreBase();
    bool left = true;
    OpenAt(printer_, first->way, [&](HWND target, HWND frame) -> std::optional<Leave> {
      for (const TableControl& c : first->controls) {
        if (c.kind == ControlKind::kSpin || c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll ||
            c.kind == ControlKind::kEdit)
          continue;
        if (const std::optional<TableRow> other = OtherValue(target, *first, c, model_name_)) {
          Choose(target, *other);
          LeaveControl(target, c);
        }
      }
      // No Apply comes before this: the changed values are held by the sheet alone and must go
      // with it.
      left = LeaveWindow(frame, how);
      return std::nullopt;
    });
    if (!left) ADD_FAILURE() << "the sheet is not left by " << LeaveName(how);
    Stored after = ReadStored();
    for (const TableControl& c : first->controls)
      for (const DDMID id : c.settings) {
        // The comparison is with the base and covers number settings only.
        const auto a = base_.View().Read(id), b = after.View().Read(id);
        if (a && b && a->IsNumber() && a->Int() != b->Int())
          ADD_FAILURE() << "leaving the sheet by " << LeaveName(how) << " changes setting " << vorl::to_u16(id);
      }
  }
}


}  // namespace vorlui_test
