// The property sheet: its frame (a dialog holding the tab control, the
// pages and the OK, Cancel, Apply and Help buttons), the notifications to
// the pages and PropertySheetW's modal run.
#include <algorithm>
#include <map>
#include <mutex>

#include "user/dialog.h"
#include "user/propsheet.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/modules.h"

namespace vplat::user {
namespace {

// The frame's layout in its dialog units.
constexpr int kMargin = 7;
constexpr int kGap = 4;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

struct Sheet {
  HWND frame = nullptr;
  HWND tab = nullptr;
  std::vector<PageRecord*> pages;
  int current = -1;
  std::vector<HWND> changed;
  bool applied = false;  // an Apply went through
  SIZE page_size{};
  RECT area{};  // where the pages lie, in the frame's client coordinates
  HINSTANCE instance = nullptr;  // the module of the caption's string ids
};

struct Sheets {
  std::mutex m;
  std::map<HWND, Sheet*> by_frame;
};

Sheets& sheets() {
  static auto* s = new Sheets;
  return *s;
}

Sheet* sheet_of(HWND frame) {
  Sheets& all = sheets();
  std::lock_guard g(all.m);
  auto it = all.by_frame.find(frame);
  return it == all.by_frame.end() ? nullptr : it->second;
}

// A notification to a page, and its answer (DWLP_MSGRESULT of a page that
// handled it).
LRESULT notify(const Sheet& s, HWND page, UINT code, LPARAM flag = 0) {
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s.frame;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = flag;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

HWND current_page(const Sheet& s) {
  return s.current >= 0 ? s.pages[static_cast<std::size_t>(s.current)]->hwnd : nullptr;
}

// The Help button serves the current page when it asks for help.
void update_help(const Sheet& s) {
  HWND help = control_by_id(s.frame, IDHELP);
  if (!help || s.current < 0) return;
  EnableWindow(help, (s.pages[static_cast<std::size_t>(s.current)]->psp().dwFlags & PSP_HASHELP) != 0);
}

// Makes page `i` current without asking the page before: it is made when
// needed, told PSN_SETACTIVE, then shown, and the page before is hidden.
bool show_page(Sheet& s, int i) {
  if (i < 0 || i >= static_cast<int>(s.pages.size())) return false;
  PageRecord& page = *s.pages[static_cast<std::size_t>(i)];
  if (!page.hwnd && !make_page_dialog(page, s.frame, s.area)) return false;
  const HWND before = current_page(s);
  const int was = s.current;
  s.current = i;
  notify(s, page.hwnd, PSN_SETACTIVE);
  if (!IsWindow(s.frame) || !page.hwnd) return false;
  if (SendMessageW(s.tab, TCM_GETCURSEL, 0, 0) != i) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
  ShowWindow(page.hwnd, SW_SHOW);
  if (before && before != page.hwnd && was != i) {
    // The focus does not stay in a page that goes out of sight.
    const bool had_focus = IsChild(before, GetFocus());
    ShowWindow(before, SW_HIDE);
    if (had_focus) SetFocus(s.tab);
  }
  update_help(s);
  return true;
}

// The current page is asked to let go; false when it keeps the user.
bool kill_active(Sheet& s) {
  const HWND page = current_page(s);
  return !page || notify(s, page, PSN_KILLACTIVE) == 0;
}

// PSN_APPLY to every page made so far; false when one refused.
bool apply(Sheet& s, bool ok) {
  for (std::size_t i = 0; i < s.pages.size(); ++i) {
    const HWND page = s.pages[i]->hwnd;
    if (!page) continue;
    const LRESULT answer = notify(s, page, PSN_APPLY, ok ? TRUE : FALSE);
    if (answer == PSNRET_INVALID) {
      show_page(s, static_cast<int>(i));
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  s.applied = true;
  s.changed.clear();
  if (HWND apply_button = control_by_id(s.frame, IDC_PROPSHEET_APPLY)) EnableWindow(apply_button, FALSE);
  return true;
}

// The pages' dialogs go in page order, then the frame's loop ends.
void end(Sheet& s, INT_PTR result) {
  for (PageRecord* page : s.pages)
    if (page->hwnd && IsWindow(page->hwnd)) {
      const HWND h = page->hwnd;
      page->hwnd = nullptr;
      DestroyWindow(h);
    }
  end_dialog(s.frame, result);
}

void press_ok(Sheet& s) {
  if (kill_active(s) && apply(s, true)) end(s, 1);
}

bool press_apply(Sheet& s) {
  if (!kill_active(s) || !apply(s, false)) return false;
  // The page that let go is current again.
  if (HWND page = current_page(s)) notify(s, page, PSN_SETACTIVE);
  return true;
}

void press_cancel(Sheet& s) {
  if (HWND page = current_page(s); page && notify(s, page, PSN_QUERYCANCEL) != 0) return;
  for (PageRecord* page : s.pages)
    if (page->hwnd) notify(s, page->hwnd, PSN_RESET);
  end(s, s.applied ? 1 : 0);
}

void press_help(Sheet& s) {
  if (HWND page = current_page(s)) notify(s, page, PSN_HELP);
}

void changed(Sheet& s, HWND page, bool is_changed) {
  auto it = std::find(s.changed.begin(), s.changed.end(), page);
  if (is_changed && it == s.changed.end()) s.changed.push_back(page);
  if (!is_changed && it != s.changed.end()) s.changed.erase(it);
  if (HWND apply_button = control_by_id(s.frame, IDC_PROPSHEET_APPLY))
    EnableWindow(apply_button, s.changed.empty() ? FALSE : TRUE);
}

// Places the tab control around the pages' area and the buttons below it,
// and sizes the frame to hold them.
void lay_out(Sheet& s) {
  const SIZE base = dialog_state(s.frame).base;
  auto du_x = [&](int v) { return MulDiv(v, base.cx, 4); };
  auto du_y = [&](int v) { return MulDiv(v, base.cy, 8); };
  const int margin_x = du_x(kMargin), margin_y = du_y(kMargin);
  // The tab control's rows depend on its width, so it takes its width first.
  move_window(s.tab, margin_x, margin_y, s.page_size.cx + 8, s.page_size.cy + 8, FALSE);
  RECT outer{0, 0, s.page_size.cx, s.page_size.cy};
  SendMessageW(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
  const int tab_w = outer.right - outer.left, tab_h = outer.bottom - outer.top;
  move_window(s.tab, margin_x, margin_y, tab_w, tab_h, FALSE);
  s.area = {margin_x - outer.left, margin_y - outer.top, margin_x - outer.left + s.page_size.cx,
            margin_y - outer.top + s.page_size.cy};

  std::vector<HWND> buttons;
  for (int id : {IDOK, IDCANCEL, IDC_PROPSHEET_APPLY, IDHELP})
    if (HWND b = control_by_id(s.frame, id)) buttons.push_back(b);
  const int bw = du_x(kButtonWidth), bh = du_y(kButtonHeight), gap = du_x(kGap);
  const int top = margin_y + tab_h + du_y(kGap);
  int x = margin_x + tab_w - static_cast<int>(buttons.size()) * (bw + gap) + gap;
  for (HWND b : buttons) {
    move_window(b, x, top, bw, bh, FALSE);
    x += bw + gap;
  }
  RECT window, client;
  GetWindowRect(s.frame, &window);
  GetClientRect(s.frame, &client);
  const int extra_w = (window.right - window.left) - client.right, extra_h = (window.bottom - window.top) - client.bottom;
  set_window_pos(s.frame, nullptr, 0, 0, margin_x * 2 + tab_w + extra_w, top + bh + margin_y + extra_h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A caption: a text, or a string of the sheet's module.
std::u16string caption_of(HINSTANCE instance, LPCWSTR name, DWORD flags) {
  std::u16string caption;
  if (name && IS_INTRESOURCE(name)) {
    const char16_t* text = nullptr;
    const int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)),
                              reinterpret_cast<LPWSTR>(&text), 0);
    if (n > 0 && text) caption.assign(text, static_cast<std::size_t>(n));
  } else if (name) {
    caption = wview(name);
  }
  if (flags & PSH_PROPTITLE) caption += u" Properties";
  return caption;
}

INT_PTR CALLBACK frame_proc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* s = reinterpret_cast<Sheet*>(lParam);
    s->frame = frame;
    s->tab = control_by_id(frame, IDC_PROPSHEET_TAB);
    {
      Sheets& all = sheets();
      std::lock_guard g(all.m);
      all.by_frame[frame] = s;
    }
    for (std::size_t i = 0; i < s->pages.size(); ++i) {
      std::u16string title = page_title(*s->pages[i]);
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = title.data();
      SendMessageW(s->tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    lay_out(*s);
    return TRUE;
  }
  Sheet* s = sheet_of(frame);
  if (!s) return FALSE;
  auto answer = [frame](LRESULT r) {
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, r);
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: press_ok(*s); return TRUE;
        case IDCANCEL: press_cancel(*s); return TRUE;
        case IDC_PROPSHEET_APPLY: press_apply(*s); return TRUE;
        case IDHELP: press_help(*s); return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (!h || h->hwndFrom != s->tab) return FALSE;
      if (h->code == TCN_SELCHANGING) return answer(kill_active(*s) ? FALSE : TRUE);
      // A page that cannot be made leaves the tab where it was.
      if (h->code == TCN_SELCHANGE && !show_page(*s, static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0))) &&
          IsWindow(s->tab))
        SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
      return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      changed(*s, reinterpret_cast<HWND>(wParam), message == PSM_CHANGED);
      return answer(0);
    case PSM_SETCURSEL:
      return answer(kill_active(*s) && show_page(*s, static_cast<int>(wParam)) ? TRUE : FALSE);
    case PSM_PRESSBUTTON: {
      int id = 0;
      switch (wParam) {
        case PSBTN_OK: id = IDOK; break;
        case PSBTN_CANCEL: id = IDCANCEL; break;
        case PSBTN_APPLYNOW: id = IDC_PROPSHEET_APPLY; break;
        case PSBTN_HELP: id = IDHELP; break;
        default: return answer(FALSE);
      }
      PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control_by_id(frame, id)));
      return answer(TRUE);
    }
    case PSM_GETTABCONTROL:
      return answer(reinterpret_cast<LRESULT>(s->tab));
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = control_by_id(frame, IDCANCEL)) EnableWindow(cancel, FALSE);
      if (HWND ok = control_by_id(frame, IDOK)) SetWindowTextW(ok, u"Close");
      return answer(0);
    case PSM_QUERYSIBLINGS:
      for (PageRecord* page : std::vector<PageRecord*>(s->pages))
        if (page->hwnd)
          if (const LRESULT r = SendMessageW(page->hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) return answer(r);
      return answer(0);
    case PSM_APPLY:
      return answer(press_apply(*s) ? TRUE : FALSE);
    case PSM_SETTITLEW:
      SetWindowTextW(frame,
                     caption_of(s->instance, reinterpret_cast<LPCWSTR>(lParam), static_cast<DWORD>(wParam)).c_str());
      return answer(0);
    case PSM_GETCURRENTPAGEHWND:
      return answer(reinterpret_cast<LRESULT>(current_page(*s)));
    case WM_NCDESTROY: {
      Sheets& all = sheets();
      std::lock_guard g(all.m);
      all.by_frame.erase(frame);
      return FALSE;
    }
  }
  return FALSE;
}

rsrc::DialogControl button(int id, const char16_t* text, DWORD style) {
  rsrc::DialogControl c;
  c.window_class.id = static_cast<std::uint16_t>(rsrc::ControlClass::kButton);
  c.id = static_cast<DWORD>(id);
  c.text.text = text;
  c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
  c.cx = kButtonWidth;
  c.cy = kButtonHeight;
  return c;
}

// The frame's template: the tab control and the buttons the sheet has; the
// sizes come from the pages once the frame is made.
rsrc::DialogTemplate frame_template(std::u16string caption, bool apply_button, bool help_button) {
  rsrc::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
  t.ex_style = WS_EX_CONTROLPARENT;
  t.cx = 100;
  t.cy = 100;
  t.caption = std::move(caption);
  t.font = rsrc::DialogFont{8, 400, 0, 1, u"MS Shell Dlg"};
  rsrc::DialogControl tab;
  tab.window_class.text = WC_TABCONTROLW;
  tab.id = IDC_PROPSHEET_TAB;
  tab.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE;
  t.controls.push_back(tab);
  t.controls.push_back(button(IDOK, u"OK", BS_DEFPUSHBUTTON));
  t.controls.push_back(button(IDCANCEL, u"Cancel", BS_PUSHBUTTON));
  if (apply_button) t.controls.push_back(button(IDC_PROPSHEET_APPLY, u"&Apply", BS_PUSHBUTTON | WS_DISABLED));
  if (help_button) t.controls.push_back(button(IDHELP, u"Help", BS_PUSHBUTTON));
  return t;
}

}  // namespace
}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  VPLAT_FAIL_POINT("PropertySheetW", ERROR_NOT_ENOUGH_MEMORY, -1);
  if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->nPages == 0 ||
      (header->hwndParent && !IsWindow(header->hwndParent))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Sheet s;
  s.instance = header->hInstance;
  // The sheet holds its pages from here on and destroys them when it ends.
  // A sheet that cannot be made fails with the cause of the step that failed.
  DWORD why = ERROR_SUCCESS;
  auto failed = [&why](DWORD otherwise) {
    if (why == ERROR_SUCCESS) why = GetLastError() != ERROR_SUCCESS ? GetLastError() : otherwise;
    return false;
  };
  bool made = true;
  SetLastError(ERROR_SUCCESS);
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    const auto* at = reinterpret_cast<const std::byte*>(header->ppsp);
    for (UINT i = 0; i < header->nPages && at; ++i) {
      const auto* p = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(p);
      if (!h) {
        made = failed(ERROR_INVALID_PARAMETER);
        break;
      }
      s.pages.push_back(page_record(h));
      at += p->dwSize;
    }
  } else {
    for (UINT i = 0; i < header->nPages; ++i) {
      PageRecord* r = header->phpage ? page_record(header->phpage[i]) : nullptr;
      if (r && !r->held) s.pages.push_back(r);
      else if (made) made = false, why = ERROR_INVALID_PARAMETER;
    }
  }
  for (PageRecord* p : s.pages) p->held = true;
  bool help = (header->dwFlags & PSH_HASHELP) != 0;
  for (PageRecord* p : s.pages) {
    SIZE size{};
    if (made && !page_size(*p, size)) made = failed(ERROR_INVALID_PARAMETER);
    s.page_size.cx = std::max(s.page_size.cx, size.cx);
    s.page_size.cy = std::max(s.page_size.cy, size.cy);
    help = help || (p->psp().dwFlags & PSP_HASHELP);
  }
  INT_PTR result = -1;
  if (made) {
    const HWND owner = header->hwndParent ? root_of(header->hwndParent) : nullptr;
    const auto t = frame_template(caption_of(header->hInstance, header->pszCaption, header->dwFlags),
                                  !(header->dwFlags & PSH_NOAPPLYNOW), help);
    SetLastError(ERROR_SUCCESS);
    const HWND frame = create_dialog(header->hInstance, t, owner, frame_proc, reinterpret_cast<LPARAM>(&s), true, 0);
    const UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
    if (frame && show_page(s, static_cast<int>(start))) {
      result = run_modal(frame, owner);
    } else {
      failed(ERROR_INVALID_DATA);
      if (frame && IsWindow(frame)) DestroyWindow(frame);
    }
  }
  for (PageRecord* p : s.pages) destroy_page(p);
  if (result == -1 && why != ERROR_SUCCESS) SetLastError(why);
  return result;
}

}  // extern "C"
