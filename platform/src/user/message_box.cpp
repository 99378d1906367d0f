// Message boxes: a modal dialog the platform makes (the text, a row of
// buttons, the default one focused), recorded, and answered by a test's
// script or by the answers queued for it, else by its default button: a
// question nobody is there to answer takes the answer it was written to
// take when in doubt.
#include <deque>
#include <mutex>

#include "user/dialog.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/user/message_box.h"
#include "vplat/message_box_services.h"

namespace vplat::user {
namespace {

struct Boxes {
  std::mutex m;
  std::vector<MessageBoxRecord> shown;
  std::deque<int> answers;
};

Boxes& boxes() {
  static Boxes b;
  return b;
}

struct BoxButton {
  int id;
  const char16_t* text;
};

// What a box's procedure knows of it.
struct Box {
  std::vector<BoxButton> buttons;
  int default_index = 0;
};

// Sizes in pixels: the text's widest line, the buttons and the margins.
constexpr int kMaxTextWidth = 400;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;
constexpr int kMargin = 12;

std::vector<BoxButton> buttons_of(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
      return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
  }
  return {{IDOK, u"OK"}};
}

bool has_button(const Box& box, int id) {
  for (const auto& b : box.buttons)
    if (b.id == id) return true;
  return false;
}

INT_PTR CALLBACK box_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const auto* box = reinterpret_cast<const Box*>(lParam);
      const int id = box->buttons[static_cast<std::size_t>(box->default_index)].id;
      SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0);
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
      return FALSE;
    }
    case WM_COMMAND: {
      const auto* box = reinterpret_cast<const Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) != BN_CLICKED || !box) return FALSE;
      if (has_button(*box, id)) {
        end_dialog(dialog, id);
      } else if (id == IDCANCEL && box->buttons.size() == 1 && box->buttons[0].id == IDOK) {
        // Escape closes a box with only an OK button as OK; a box with
        // neither Cancel nor OK cannot be escaped.
        end_dialog(dialog, IDOK);
      }
      return TRUE;
    }
  }
  return FALSE;
}

rsrc::DialogTemplate box_template(const Box& box, std::u16string_view text, std::u16string_view caption) {
  const LOGFONTW lf = ui_logfont();
  HFONT font = CreateFontIndirectW(&lf);
  const SIZE base = base_units(font);
  RECT measured{0, 0, kMaxTextWidth, 0};
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    SelectObject(dc, font);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    DeleteDC(dc);
  }
  DeleteObject(font);
  auto du_x = [&](int px) { return static_cast<SHORT>(MulDiv(px, 4, base.cx)); };
  auto du_y = [&](int px) { return static_cast<SHORT>(MulDiv(px, 8, base.cy)); };
  const int n = static_cast<int>(box.buttons.size());
  const int row = n * kButtonWidth + (n - 1) * kGap;
  const int cx = std::max({measured.right + 2 * kMargin, row + 2 * kMargin, 160});
  const int cy = kMargin + measured.bottom + kMargin + kButtonHeight + kMargin;

  rsrc::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = du_x(cx);
  t.cy = du_y(cy);
  t.caption = caption;
  t.font = rsrc::DialogFont{static_cast<std::uint16_t>(MulDiv(-lf.lfHeight, 72, 96)), static_cast<std::uint16_t>(lf.lfWeight),
                            0, lf.lfCharSet, std::u16string(lf.lfFaceName)};
  rsrc::DialogControl label;
  label.style = WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX;
  label.id = 0xFFFF;
  label.x = du_x(kMargin), label.y = du_y(kMargin);
  label.cx = du_x(measured.right + 1), label.cy = du_y(measured.bottom + 1);
  label.window_class.id = static_cast<std::uint16_t>(rsrc::ControlClass::kStatic);
  label.text.text = text;
  t.controls.push_back(label);
  for (int i = 0; i < n; ++i) {
    rsrc::DialogControl b;
    b.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
              (i == box.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b.id = static_cast<DWORD>(box.buttons[static_cast<std::size_t>(i)].id);
    b.x = du_x(cx - kMargin - row + i * (kButtonWidth + kGap));
    b.y = du_y(cy - kMargin - kButtonHeight);
    b.cx = du_x(kButtonWidth), b.cy = du_y(kButtonHeight);
    b.window_class.id = static_cast<std::uint16_t>(rsrc::ControlClass::kButton);
    b.text.text = box.buttons[static_cast<std::size_t>(i)].text;
    t.controls.push_back(b);
  }
  return t;
}

// The queued answer for the next box, 0 for none.
int next_answer() {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  if (b.answers.empty()) return 0;
  const int a = b.answers.front();
  b.answers.pop_front();
  return a;
}

}  // namespace
}  // namespace vplat::user

using namespace vplat::user;

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  VPLAT_FAIL_POINT("MessageBoxW", ERROR_NOT_ENOUGH_MEMORY, 0);
  // The platform puts "Error" in the title bar of a box without a caption.
  const std::u16string caption_text = caption ? std::u16string(caption) : u"Error";
  const std::u16string body(vplat::wview(text));
  std::size_t record = 0;
  {
    Boxes& b = boxes();
    std::lock_guard g(b.m);
    record = b.shown.size();
    b.shown.push_back(vplat::MessageBoxRecord{owner, body, caption_text, type, 0});
  }
  Box box;
  box.buttons = buttons_of(type);
  box.default_index = std::min(static_cast<int>((type >> 8) & 0xF), static_cast<int>(box.buttons.size()) - 1);
  // An owner that is no window leaves the box without one.
  const HWND root = IsWindow(owner) ? root_of(owner) : nullptr;
  const HWND dialog = create_dialog(nullptr, box_template(box, body, caption_text), root, box_proc,
                                    reinterpret_cast<LPARAM>(&box), true, 0);
  if (!dialog) return 0;
  dialog_state(dialog).unattended = [&box](HWND d) {
    int answer = next_answer();
    if (!has_button(box, answer)) answer = box.buttons[static_cast<std::size_t>(box.default_index)].id;
    SendMessageW(GetDlgItem(d, answer), BM_CLICK, 0, 0);
  };
  const int answer = static_cast<int>(run_modal(dialog, root));
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  if (record < b.shown.size()) b.shown[record].answer = answer;
  return answer;
}

namespace vplat {

std::vector<MessageBoxRecord> message_boxes() {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  return b.shown;
}

void clear_message_boxes() {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  b.shown.clear();
  b.answers.clear();
}

void answer_message_boxes(std::vector<int> answers) {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  b.answers.assign(answers.begin(), answers.end());
}

}  // namespace vplat
