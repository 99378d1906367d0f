#include "sheet_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::current_page;
using vplat::testing::tab_titles;

// A job type opens its own dialog from the settings button beside it: each
// type is chosen before the button is clicked.
struct ChoiceThatOpens {
  int page_template;
  int combo;
  int button;
};
constexpr ChoiceThatOpens kChoicesThatOpen[] = {{520, 1699, 3833}};

bool IsSheet(HWND w) { return GetDlgItem(w, IDC_PROPSHEET_TAB) != nullptr; }

HANDLE OpenForAdministering(const std::u16string& printer) {
  std::u16string name = printer;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterW(name.data(), &h, &d) ? h : nullptr;
}

// Opens the sheet a way starts in; its answer.
long OpenSheet(const std::u16string& printer, WalkSheet sheet) {
  if (sheet == WalkSheet::kPreferences) return vplat::open_printing_preferences(nullptr, printer);
  HANDLE h = OpenForAdministering(printer);
  if (!h) return -1;
  const BOOL answer = PrinterPropertiesW(nullptr, h);
  ClosePrinter(h);
  return answer;
}

std::string Utf8(const std::u16string& s) { return vplat::to_utf8(s); }

class Walker {
 public:
  Walker(const std::function<void(const WalkVisit&)>& visit, const WalkTabs& tabs) : visit_(visit), tabs_(tabs) {}

  void Walk(const std::u16string& printer) {
    ui::ScopedModalScript script([this](HWND w) { return OnModal(w); });
    for (const WalkSheet sheet : {WalkSheet::kPreferences, WalkSheet::kDevice}) {
      if (tabs_ && !tabs_(sheet, {})) continue;
      sheet_ = sheet;
      levels_.clear();
      OpenSheet(printer, sheet);
    }
  }

  // The document sheet `open` opens, walked without a choice made and left
  // with OK.
  void WalkUntouched(const std::function<void()>& open) {
    untouched_ = true;
    // Whatever a button offers to change on its way (the source its dialog
    // is for), the user declines.
    vplat::clear_message_boxes();
    vplat::answer_message_boxes(std::vector<int>(64, IDNO));
    ui::ScopedModalScript script([this](HWND w) { return OnModal(w); });
    open();
    vplat::clear_message_boxes();
  }

 private:
  // Each time a modal loop waits: a sheet or a dialog of the driver is
  // looked at, walked and cancelled; a message box keeps its answer.
  bool OnModal(HWND w) {
    if (!handled_.insert(w).second) return false;
    if (IsSheet(w)) {
      levels_.push_back({});
      // The tabs of the sheet a walk starts in may be left out; a nested
      // sheet's tabs are all taken.
      const bool top = levels_.size() == 1;
      for (const std::u16string& title : tab_titles(w)) {
        if (top && tabs_ && !tabs_(sheet_, title)) continue;
        EXPECT_TRUE(ui::choose(GetDlgItem(w, IDC_PROPSHEET_TAB), title));
        levels_.back() = {WalkStep{WalkStep::Kind::kTab, 0, title}};
        Look(current_page(w), w, false);
      }
      levels_.pop_back();
      const bool leave_with_ok = untouched_ && top;
      HWND leave = ui::find(w, {std::nullopt, u"Button", std::u16string(leave_with_ok ? u"OK" : u"Cancel")});
      return leave && ui::click(leave);
    }
    if (ui::dialog_template_id(w) == 0) return false;
    levels_.push_back({});
    Look(w, w, true);
    levels_.pop_back();
    HWND cancel = GetDlgItem(w, kCancelButton) ? GetDlgItem(w, kCancelButton) : GetDlgItem(w, IDCANCEL);
    if (cancel && IsWindowEnabled(cancel) && ui::click(cancel)) return true;
    EndDialog(w, IDCANCEL);
    return true;
  }

  // Visits a page or dialog the first time its template shows, then opens
  // what its buttons open.
  void Look(HWND window, HWND picture_of, bool dialog) {
    const int id = ui::dialog_template_id(window);
    if (!seen_.insert(id).second) return;
    ui::pump();
    visit_(WalkVisit{window, picture_of, dialog, id, WalkWay{sheet_, levels_}});
    // The levels grow while a button's window is walked: the steps are
    // found again after each click.
    const std::size_t level = levels_.size() - 1;
    auto steps = [&]() -> std::vector<WalkStep>& { return levels_[level]; };
    for (HWND b : OpeningButtons(window, dialog)) {
      if (!IsWindowVisible(b) || !IsWindowEnabled(b)) continue;
      steps().push_back({WalkStep::Kind::kClick, GetDlgCtrlID(b), {}});
      ui::click(b);
      steps().pop_back();
    }
    for (const ChoiceThatOpens& c : kChoicesThatOpen) {
      if (c.page_template != id || untouched_) continue;
      HWND combo = GetDlgItem(window, c.combo);
      const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (WPARAM i = 0; i < static_cast<WPARAM>(std::max<LRESULT>(n, 0)); ++i) {
        char16_t text[128] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        if (!ui::choose(combo, text)) continue;
        HWND button = GetDlgItem(window, c.button);
        if (!IsWindowVisible(button) || !IsWindowEnabled(button)) continue;
        steps().push_back({WalkStep::Kind::kChoose, c.combo, text});
        steps().push_back({WalkStep::Kind::kClick, c.button, {}});
        ui::click(button);
        steps().resize(steps().size() - 2);
      }
    }
  }

  std::function<void(const WalkVisit&)> visit_;
  WalkTabs tabs_;
  bool untouched_ = false;
  WalkSheet sheet_ = WalkSheet::kPreferences;
  std::vector<std::vector<WalkStep>> levels_;
  std::set<HWND> handled_;
  std::set<int> seen_;
};

// Follows a way from a window that is open: its steps, then the next
// window's, as each opens inside the click before it.
class Follow {
 public:
  Follow(const WalkWay& way, const AtTarget& at) : way_(way), at_(at) {}

  // Takes the steps of `level` in `window`; at the way's last level runs
  // the target's script and leaves the window as it answers.
  void From(HWND window, std::size_t level) {
    const bool last = level + 1 == way_.levels.size();
    const std::vector<WalkStep>& steps = way_.levels[level];
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const bool opens = !last && i + 1 == steps.size();
      if (!Take(window, steps[i], level, opens)) return;
    }
    if (!last) {
      if (steps.empty()) Fail("no step opens the next window");
      return;
    }
    reached_ = true;
    HWND target = IsSheet(window) ? current_page(window) : window;
    if (const std::optional<Leave> how = at_(target, window)) LeaveWindow(window, *how);
  }

  bool reached() const { return reached_; }
  const std::string& failure() const { return failure_; }

 private:
  bool Take(HWND w, const WalkStep& step, std::size_t level, bool opens) {
    HWND where = IsSheet(w) ? current_page(w) : w;
    switch (step.kind) {
      case WalkStep::Kind::kTab:
        if (ui::choose(GetDlgItem(w, IDC_PROPSHEET_TAB), step.text)) return true;
        return Fail("no tab " + Utf8(step.text));
      case WalkStep::Kind::kChoose:
        if (ui::choose(GetDlgItem(where, step.control), step.text)) return true;
        return Fail("control " + std::to_string(step.control) + " cannot choose " + Utf8(step.text));
      case WalkStep::Kind::kClick: {
        HWND button = GetDlgItem(where, step.control);
        if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button))
          return Fail("button " + std::to_string(step.control) + " cannot be clicked");
        if (!opens) {
          ui::click(button);
          return failure_.empty();
        }
        // The window the button opens is followed inside the click; a
        // message box keeps its answer, and a window seen before is left to
        // the dialog manager.
        bool entered = false;
        std::set<HWND> handled;
        ui::ScopedModalScript script([&](HWND next) {
          if (!IsSheet(next) && ui::dialog_template_id(next) == 0) return false;
          if (!handled.insert(next).second) return false;
          entered = true;
          From(next, level + 1);
          // A window between the sheet and the target keeps what was
          // chosen in it; the target, when its script left it open, and any
          // window after a failed step are cancelled, and ended when even
          // that does not close them.
          const bool between = level + 2 < way_.levels.size();
          if (StillOpen(next)) LeaveWindow(next, between && failure_.empty() ? Leave::kOk : Leave::kCancel);
          if (StillOpen(next)) EndDialog(next, IDCANCEL);
          return true;
        });
        ui::click(button);
        if (!entered) return Fail("button " + std::to_string(step.control) + " opened nothing");
        return failure_.empty();
      }
    }
    return false;
  }

  bool Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why + " on the way " + way_.Describe();
    return false;
  }

  const WalkWay& way_;
  AtTarget at_;
  bool reached_ = false;
  std::string failure_;
};

}  // namespace

std::string WalkWay::Describe() const {
  std::ostringstream s;
  s << (sheet == WalkSheet::kPreferences ? "preferences" : "device sheet");
  for (const std::vector<WalkStep>& level : levels) {
    s << ":";
    for (const WalkStep& step : level) {
      switch (step.kind) {
        case WalkStep::Kind::kTab: s << " tab " << Utf8(step.text); break;
        case WalkStep::Kind::kChoose: s << " choose " << Utf8(step.text) << " in " << step.control; break;
        case WalkStep::Kind::kClick: s << " click " << step.control; break;
      }
    }
  }
  return s.str();
}

std::u16string ClassOf(HWND w) {
  char16_t name[64] = {};
  GetClassNameW(w, name, 64);
  std::u16string s = name;
  std::transform(s.begin(), s.end(), s.begin(), [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; });
  return s;
}

DWORD StyleOf(HWND w) { return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)); }

bool IsGroupBox(HWND w) { return ClassOf(w) == u"button" && (StyleOf(w) & BS_TYPEMASK) == BS_GROUPBOX; }

bool IsPushButton(HWND w) {
  const DWORD type = StyleOf(w) & BS_TYPEMASK;
  return ClassOf(w) == u"button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

std::vector<HWND> OpeningButtons(HWND window, bool dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(c);
    if (!IsPushButton(c) || id == kDefaultsButton || id == kHelpButton || id == IDOK || id == IDCANCEL) continue;
    if (dialog && (id == kOkButton || id == kCancelButton)) continue;
    // A dialog's own OK, Cancel and Defaults under other ids close or reset
    // it; they open nothing.
    std::u16string name = vplat::testing::window_text(c);
    std::erase(name, u'&');
    if (dialog && (name == u"OK" || name == u"Cancel" || name == u"Defaults")) continue;
    out.push_back(c);
  }
  return out;
}

void WalkSheets(const std::u16string& printer, const std::function<void(const WalkVisit&)>& visit,
                const WalkTabs& tabs) {
  Walker(visit, tabs).Walk(printer);
}

void WalkUntouched(const std::function<void()>& open, const std::function<void(const WalkVisit&)>& visit) {
  Walker(visit, nullptr).WalkUntouched(open);
}

const char* LeaveName(Leave leave) {
  switch (leave) {
    case Leave::kOk: return "OK";
    case Leave::kCancel: return "Cancel";
    case Leave::kClose: return "WM_CLOSE";
    case Leave::kSysClose: return "the title bar's close";
    case Leave::kEscape: return "Escape";
  }
  return "?";
}

bool StillOpen(HWND window) { return IsWindow(window) && IsWindowVisible(window); }

HWND ButtonNamed(HWND window, const std::u16string& text) {
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsPushButton(c) || !IsWindowVisible(c)) continue;
    std::u16string name = vplat::testing::window_text(c);
    std::erase(name, u'&');
    if (name == text) return c;
  }
  return nullptr;
}

bool LeaveWindow(HWND window, Leave how) {
  switch (how) {
    case Leave::kOk:
      if (HWND b = ButtonNamed(window, u"OK")) ui::click(b);
      break;
    case Leave::kCancel:
      if (HWND b = ButtonNamed(window, u"Cancel")) ui::click(b);
      break;
    case Leave::kClose:
      SendMessageW(window, WM_CLOSE, 0, 0);
      ui::pump();
      break;
    case Leave::kSysClose:
      SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      ui::pump();
      break;
    case Leave::kEscape: {
      // The key goes to the control with the focus, as a user's does.
      HWND focus = GetFocus();
      if (!focus || (focus != window && !IsChild(window, focus))) {
        HWND first = GetNextDlgTabItem(IsSheet(window) ? current_page(window) : window, nullptr, FALSE);
        SetFocus(first ? first : window);
      }
      ui::press(VK_ESCAPE);
      break;
    }
  }
  return !StillOpen(window);
}

bool FollowFrom(HWND window, const WalkWay& way, std::size_t level, const AtTarget& at, std::string* failure) {
  Follow follow(way, at);
  follow.From(window, level);
  std::string why = follow.failure();
  if (why.empty() && !follow.reached()) why = "the way was not followed to its end: " + way.Describe();
  if (failure) *failure = why;
  return why.empty();
}

std::optional<long> OpenAt(const std::u16string& printer, const WalkWay& way, const AtTarget& at,
                           std::string* failure) {
  bool ran = false;
  bool followed = false;
  std::string why;
  long answer = 0;
  {
    std::set<HWND> handled;
    ui::ScopedModalScript script([&](HWND w) {
      if (!IsSheet(w) && ui::dialog_template_id(w) == 0) return false;  // a message box keeps its answer
      if (!handled.insert(w).second || ran) return false;
      ran = true;
      followed = FollowFrom(w, way, 0, at, &why);
      if (StillOpen(w)) LeaveWindow(w, followed && way.levels.size() > 1 ? Leave::kOk : Leave::kCancel);
      return true;
    });
    answer = OpenSheet(printer, way.sheet);
  }
  if (why.empty() && !ran) why = "the sheet did not open: " + way.Describe();
  if (failure) *failure = why;
  if (!why.empty()) return std::nullopt;
  return answer;
}

}  // namespace vorlui_test
