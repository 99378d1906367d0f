// The window manager tests' shared parts.
#include "user_fixture.h"

#include <cstdio>
#include <filesystem>

namespace usertest {
namespace {

// Turns the messages that windows receive into readable text lines, and puts each test on a clean
// footing before and after it runs. The window procedure passes a message to the log, then to the
// test's hook, and to DefWindowProcW only when the hook gave no answer. The log and the hook live
// for the whole process, so SetUp resets both before a test uses them. TearDown removes the hook
// before it destroys the remaining windows.
std::string hex(ULONG_PTR v) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
  return b;
}

// A listed message gives its own name. Otherwise 0x8003 gives "WM_APP+3", and an unlisted number
// below WM_APP gives its hex form, such as "0x400".
std::string message_name(UINT m) {
  static const std::map<UINT, const char*> kNames = {
      {WM_CREATE, "WM_CREATE"},           {WM_DESTROY, "WM_DESTROY"},
      {WM_SIZE, "WM_SIZE"},               {WM_MOVE, "WM_MOVE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},       {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},     {WM_ENABLE, "WM_ENABLE"},
      {WM_SETTEXT, "WM_SETTEXT"},         {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},             {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},   {WM_SETFONT, "WM_SETFONT"},
      {WM_NCCREATE, "WM_NCCREATE"},       {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCPAINT, "WM_NCPAINT"},         {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_KEYDOWN, "WM_KEYDOWN"},         {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},               {WM_INITDIALOG, "WM_INITDIALOG"},
      {WM_COMMAND, "WM_COMMAND"},         {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_TIMER, "WM_TIMER"},             {WM_HELP, "WM_HELP"},
      {WM_CONTEXTMENU, "WM_CONTEXTMENU"}, {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_GETDLGCODE, "WM_GETDLGCODE"},   {EM_SETSEL, "EM_SETSEL"},
      {WM_CANCELMODE, "WM_CANCELMODE"},   {WM_NOTIFY, "WM_NOTIFY"},
      {WM_HSCROLL, "WM_HSCROLL"},         {WM_VSCROLL, "WM_VSCROLL"},
      {WM_DRAWITEM, "WM_DRAWITEM"},       {WM_MEASUREITEM, "WM_MEASUREITEM"},
      {WM_DELETEITEM, "WM_DELETEITEM"},   {WM_VKEYTOITEM, "WM_VKEYTOITEM"},
      {WM_COMPAREITEM, "WM_COMPAREITEM"}, {WM_NOTIFYFORMAT, "WM_NOTIFYFORMAT"},
      {WM_CHANGEUISTATE, "WM_CHANGEUISTATE"}, {WM_UPDATEUISTATE, "WM_UPDATEUISTATE"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
  };
  if (auto it = kNames.find(m); it != kNames.end()) return it->second;
  if (m >= WM_APP) return "WM_APP+" + std::to_string(m - WM_APP);
  return hex(m);
}

Hook& hook() {
  static Hook h;
  return h;
}

LRESULT CALLBACK test_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the hook runs, so a message that the hook answers or refuses still has its line.
  log().add(hwnd, message, wParam, lParam);
  // The test is whether an answer is present, not its value: a hook that returns 0 has answered,
  // and DefWindowProcW is not called.
  if (auto r = run_hook(hwnd, message, wParam, lParam)) return *r;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void register_test_window() {
  // The lambda runs once per process and later calls only check its remembered result. Registering
  // the same class again would fail.
  static const bool done = [] {
    WNDCLASSW wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = test_window_proc;
    // Room for two LONG_PTR values, at offsets 0 and 8. The window long tests rely on exactly this
    // size.
    wc.cbWndExtra = 16;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<LONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = u"TestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(done);
}

void set_hook(Hook h) { hook() = std::move(h); }

std::optional<LRESULT> run_hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return hook() ? hook()(hwnd, message, wParam, lParam) : std::nullopt;
}

HWND make_window(const char* name, DWORD style, HWND parent, int id, RECT r, DWORD ex_style) {
  // Widens the name byte by byte, which is right for ASCII names only.
  const std::u16string title(name, name + std::char_traits<char>::length(name));
  // The first messages arrive before CreateWindowExW returns a handle, so the log needs the name
  // in advance.
  log().name_next(name);
  HWND h = CreateWindowExW(ex_style, u"TestWindow", title.c_str(), style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  // If no watched message claimed the name, it would otherwise stick to the next unnamed window.
  log().name_next("");
  if (h) log().name(h, name);
  return h;
}

// Tries the given name, the pending name, class and text, then the bare handle. Claiming a pending
// name writes to the maps, which is why they are mutable in a const method.
std::string Log::label(HWND hwnd) const {
  if (!hwnd) return "null";
  if (auto it = names_.find(hwnd); it != names_.end()) return it->second;
  // IsWindow keeps a dead or made-up handle from using up the name meant for the window being
  // made.
  if (!next_.empty() && IsWindow(hwnd)) {
    names_[hwnd] = next_;
    next_.clear();
    return names_[hwnd];
  }
  // An unnamed window is known by its class and text ("Button:OK").
  WCHAR cls[64] = {}, text[64] = {};
  if (GetClassNameW(hwnd, cls, 64)) {
    GetWindowTextW(hwnd, text, 64);
    std::string s;
    for (const WCHAR* p = cls; *p; ++p) s.push_back(static_cast<char>(*p));
    s.push_back(':');
    for (const WCHAR* p = text; *p; ++p) s.push_back(static_cast<char>(*p));
    return s;
  }
  return hex(reinterpret_cast<ULONG_PTR>(hwnd));
}

void Log::add(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Leaves before label() is called, so an unwatched message never claims the pending name.
  if (!watched_.count(message)) return;
  std::string line = label(hwnd) + " " + message_name(message);
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
      line += control_details(message, wParam, lParam);
      break;
    case WM_INITDIALOG:
      line += " focus=" + label(reinterpret_cast<HWND>(wParam));
      break;
    case WM_SHOWWINDOW:
    case WM_ENABLE:
      line += " " + std::to_string(wParam);
      break;
    case WM_TIMER:
      line += " " + std::to_string(wParam);
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before the
      // comparison.
      line += (wParam & 0xFFF0) == SC_CLOSE ? " SC_CLOSE" : " " + hex(wParam);
      break;
    case WM_HELP:
      line += " item=" + label(static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle));
      break;
    case WM_CONTEXTMENU:
      line += " window=" + label(reinterpret_cast<HWND>(wParam));
      break;
    case WM_SETFOCUS:
      line += " from=" + label(reinterpret_cast<HWND>(wParam));
      break;
    case WM_KILLFOCUS:
      // Records what GetFocus answers at this very moment beside the window named by the message.
      line += " to=" + label(reinterpret_cast<HWND>(wParam)) + " focus=" + label(GetFocus());
      break;
    case WM_ACTIVATE:
      line += (LOWORD(wParam) == WA_INACTIVE ? " inactive other=" : " active other=") +
              label(reinterpret_cast<HWND>(lParam));
      break;
    case WM_CHAR:
      line += " '" + std::string(1, static_cast<char>(wParam)) + "'";
      break;
    case WM_PARENTNOTIFY:
      // The low word holds the event and the high word the child's id: 0x00010001 is WM_CREATE
      // from the child with id 1.
      line += " " + message_name(LOWORD(wParam)) + " child=" + label(reinterpret_cast<HWND>(lParam));
      break;
    case WM_NOTIFYFORMAT:
      line += " from=" + label(reinterpret_cast<HWND>(wParam)) + (lParam == NF_QUERY ? " NF_QUERY" : " NF_REQUERY");
      break;
    case WM_CAPTURECHANGED:
      line += " to=" + label(reinterpret_cast<HWND>(lParam));
      break;
  }
  lines_.push_back(line);
}

std::vector<std::string> lines_about(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const std::string& l : log().lines())
    for (const char* n : names)
      if (l.find(" " + std::string(n) + " ") != std::string::npos) {
        out.push_back(l);
        break;
      }
  return out;
}

Log& log() {
  static Log l;
  return l;
}

void expect_lines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  if (expected == actual) return;
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  std::string report = "lines differ from line " + std::to_string(first + 1) + "\n";
  const std::size_t n = std::max(expected.size(), actual.size());
  for (std::size_t i = first; i < n; ++i) {
    const std::string e = i < expected.size() ? expected[i] : "";
    const std::string a = i < actual.size() ? actual[i] : "";
    // Pads the expected text to 48 columns so the bars line up; a longer line gets a single space.
    report += (e == a ? "    " : " !! ") + e + std::string(e.size() < 48 ? 48 - e.size() : 1, ' ') + "| " + a + "\n";
  }
  ADD_FAILURE() << report;
}

std::filesystem::path picture_file(const char* name) {
  const std::filesystem::path dir = VPLAT_USER_PICTURES;
  std::filesystem::create_directories(dir);
  return dir / name;
}

COLORREF pixel_of(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF c = GetPixel(dc, x, y);
  // The bitmap must leave the DC before the caller can select it elsewhere or delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

void UserTest::SetUp() {
  register_test_window();
  set_hook(nullptr);
  const std::filesystem::path file = machine_.drive_c() / "dialogs.vrs";
  // copy_file throws if the target exists, so this needs the new machine that each test object
  // brings.
  std::filesystem::copy_file(VPLAT_USER_TEST_RESOURCES, file);
  module_ = LoadLibraryExW(u"c:\\dialogs.vrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module_, nullptr);
  // clear() keeps the watched set, so watch() has to replace what an earlier test chose.
  log().clear();
  log().watch(kDialogMessages);
  vplat::clear_message_boxes();
  vplat::ui::clear_unscripted_dialogs();
}

void UserTest::TearDown() {
  // Injected failures go first, so they cannot make the cleaning calls below fail.
  vplat::clear_all_failures();
  // A hook may hold references to the test body's locals, which are gone by now, and destroying
  // windows would still call it.
  set_hook(nullptr);
  for (HWND h : vplat::ui::top_level_windows()) DestroyWindow(h);
  EXPECT_TRUE(vplat::ui::top_level_windows().empty());
  vplat::answer_message_boxes({});
  // Null when SetUp stopped early, since TearDown runs even then.
  if (module_) FreeLibrary(module_);
}

}  // namespace usertest
