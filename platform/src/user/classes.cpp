// Window classes: the system's own (desktop, dialog, the predefined
// controls and the common controls) and those a module registers.
#include <vector>

#include "user/controls.h"
#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::user {
namespace {

// Keeps the table of window classes and answers lookups by name or atom. The rows of this type are
// turned into WindowClass objects when registry() is first called; RegisterClassW and
// UnregisterClassW change only the separate list of registered classes. find_class searches both
// lists, a module's own classes first. The functions that use the registry take table_lock()
// before they call registry(), and code added here must do the same.
struct SystemClass {
  const char16_t* name;
  ATOM atom;
  WNDPROC proc;
  UINT style;
  int window_extra;
  int background;  // COLOR_ index + 1, 0 for none
};

// The dialog class and the desktop are known by their atoms too.
const SystemClass kSystemClasses[] = {
    {u"#32769", 0x8001, DefWindowProcW, 0, 0, COLOR_BACKGROUND + 1},
    {u"#32770", 0x8002, DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, 0},
    {u"Button", 0xC100, button_proc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC, 0, 0},
    {u"Static", 0xC101, static_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
    {u"Edit", 0xC102, edit_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
    {u"ListBox", 0xC103, listbox_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
    {u"ComboBox", 0xC104, combobox_proc, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW, 0, 0},
    {u"ComboLBox", 0xC105, listbox_proc, CS_DBLCLKS | CS_SAVEBITS, 0, 0},
    {u"ScrollBar", 0xC106, scrollbar_proc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC, 0, 0},
    // The common controls.
    {u"msctls_updown32", 0xC107, updown_proc, CS_GLOBALCLASS | CS_VREDRAW | CS_HREDRAW, 0, 0},
    {u"msctls_trackbar32", 0xC108, trackbar_proc, CS_GLOBALCLASS, 0, 0},
    {u"tooltips_class32", 0xC109, tooltips_proc, CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS, 0, 0},
    {u"SysTreeView32", 0xC10A, treeview_proc, CS_GLOBALCLASS | CS_DBLCLKS, 0, 0},
    {u"SysDateTimePick32", 0xC10B, datetime_proc, CS_GLOBALCLASS, 0, 0},
    {u"SysTabControl32", 0xC10C, tab_proc, CS_GLOBALCLASS | CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW, 0, 0},
};

// Classes are held by shared pointers, so one that find_class returned stays valid for its holder
// after the lock is released, even if it is unregistered meanwhile.
struct Registry {
  std::vector<std::shared_ptr<WindowClass>> system;
  std::vector<std::shared_ptr<WindowClass>> registered;
  // Starts above the atoms of the system table, which end at 0xC10C, so a registered class cannot
  // share an atom with a system one.
  ATOM next_atom = 0xC200;
};

// Built once, on the first call, and never deleted, so it can still be used while the process
// shuts down.
Registry& registry() {
  static auto* r = [] {
    auto* reg = new Registry;
    for (const auto& s : kSystemClasses) {
      auto c = std::make_shared<WindowClass>();
      c->name = s.name;
      c->atom = s.atom;
      c->proc = s.proc;
      c->style = s.style;
      c->window_extra = s.window_extra;
      // A small number in place of a brush handle means a system colour plus one: COLOR_BACKGROUND
      // is 1, so the desktop's row holds 2. The one keeps colour 0 apart from no brush.
      c->background = s.background ? reinterpret_cast<HBRUSH>(static_cast<LONG_PTR>(s.background)) : nullptr;
      c->system = true;
      reg->system.push_back(std::move(c));
    }
    return reg;
  }();
  return *r;
}

// A name may be a string or an atom in the pointer's low word: 0x8002 finds the dialog class, and
// "button" finds "Button". A null pointer would be read as atom 0, so callers rule it out first.
bool names(const WindowClass& c, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  return vplat::equal_nocase(c.name, vplat::wview(name));
}

}  // namespace

// The order of the three passes is the rule of precedence: the module's own class, then a
// CS_GLOBALCLASS one of any module, then the system's. A module that registers its own "Edit"
// therefore gets that one, while other modules still get the system's unless it was registered as
// global.
std::shared_ptr<WindowClass> find_class(LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  std::lock_guard g(table_lock());
  Registry& r = registry();
  for (const auto& c : r.registered)
    if (names(*c, name) && c->instance == instance) return c;
  for (const auto& c : r.registered)
    if (names(*c, name) && (c->style & CS_GLOBALCLASS)) return c;
  for (const auto& c : r.system)
    if (names(*c, name)) return c;
  return nullptr;
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  VPLAT_FAIL_POINT("RegisterClassW", ERROR_NOT_ENOUGH_MEMORY, 0);
  // The name must be a string here; an atom is refused, as a new class gets its atom below.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard g(table_lock());
  Registry& r = registry();
  for (const auto& c : r.registered) {
    // A name is taken if the same module has it or any module registered it as global. System
    // classes are not looked at, which is what lets a module replace one for itself.
    if (names(*c, wc->lpszClassName) && (c->instance == wc->hInstance || (c->style & CS_GLOBALCLASS))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = vplat::wview(wc->lpszClassName);
  c->atom = r.next_atom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->class_extra = wc->cbClsExtra;
  c->window_extra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  r.registered.push_back(c);
  return c->atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR class_name, HINSTANCE instance) {
  VPLAT_FAIL_POINT("UnregisterClassW", ERROR_CLASS_DOES_NOT_EXIST, FALSE);
  std::lock_guard g(table_lock());
  Registry& r = registry();
  for (auto it = r.registered.begin(); it != r.registered.end(); ++it) {
    // Only the registering module's instance matches, even for a global class. System classes are
    // not in this list, so trying to remove one ends in ERROR_CLASS_DOES_NOT_EXIST.
    if (!class_name || !names(**it, class_name) || (*it)->instance != instance) continue;
    // A class still in use by windows stays registered, and the caller must destroy them first.
    if ((*it)->windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    // Erasing invalidates the iterator, so the function returns at once. No second match can
    // follow, since RegisterClassW refuses duplicates for one instance.
    r.registered.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR class_name, int size) {
  VPLAT_FAIL_POINT("GetClassNameW", ERROR_INVALID_WINDOW_HANDLE, 0);
  auto w = get_window(hwnd);
  if (!w || size <= 0) return 0;
  // Gives the name as the class has it, whatever case or atom the window was created with.
  return static_cast<int>(copy_text(w->cls->name, class_name, static_cast<std::size_t>(size)));
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  VPLAT_FAIL_POINT("InitCommonControlsEx", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  // The classes are the system's from the start; only the record is checked.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// Nothing to do, as registry() adds the common controls along with the other system classes.
void WINAPI InitCommonControls() {}

}  // extern "C"
