// System colours, metrics and parameters from the machine's facts (the
// platform's standard appearance at 96 dots per inch by default), and the
// system cursors.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/gdi_object.h"
#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/user/driver.h"

namespace vplat::user {
namespace {

// The standard colours, by index (0x00BBGGRR).
constexpr std::array<COLORREF, 31> kColors = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // desktop
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application workspace
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // dark shadow
    RGB(227, 227, 227),  // light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(0, 0, 0),        // (unused)
    RGB(0, 102, 204),    // hot light
    RGB(185, 209, 234),  // active caption gradient
    RGB(215, 228, 242),  // inactive caption gradient
    RGB(51, 153, 255),   // menu highlight
    RGB(240, 240, 240),  // menu bar
};

// One default: a metric's index and the value it has unless a machine fact replaces it.
struct Metric {
  int index;
  int value;
};
// The standard metrics; the screen is the one the display DC draws on.
constexpr Metric kMetrics[] = {
    {SM_CXSCREEN, 1024},   {SM_CYSCREEN, 768},      {SM_CXVSCROLL, 17},     {SM_CYHSCROLL, 17},
    {SM_CYCAPTION, 23},    {SM_CXBORDER, 1},        {SM_CYBORDER, 1},       {SM_CXDLGFRAME, 3},
    {SM_CYDLGFRAME, 3},    {SM_CYVTHUMB, 17},       {SM_CXHTHUMB, 17},      {SM_CXICON, 32},
    {SM_CYICON, 32},       {SM_CXCURSOR, 32},       {SM_CYCURSOR, 32},      {SM_CYMENU, 20},
    {SM_CXFULLSCREEN, 1024}, {SM_CYFULLSCREEN, 705}, {SM_CYVSCROLL, 17},    {SM_CXHSCROLL, 17},
    {SM_CXMIN, 136},       {SM_CYMIN, 39},          {SM_CXSIZE, 36},        {SM_CYSIZE, 22},
    {SM_CXFRAME, 4},       {SM_CYFRAME, 4},         {SM_CXDOUBLECLK, 4},    {SM_CYDOUBLECLK, 4},
    {SM_CXEDGE, 2},        {SM_CYEDGE, 2},          {SM_CXSMICON, 16},      {SM_CYSMICON, 16},
    {SM_CYSMCAPTION, 23},  {SM_CXDRAG, 4},          {SM_CYDRAG, 4},         {SM_CXMENUCHECK, 15},
    {SM_CYMENUCHECK, 15},  {SM_CXFOCUSBORDER, 1},   {SM_CYFOCUSBORDER, 1},  {SM_CXPADDEDBORDER, 4},
};

// The values in force, read again when the machine's facts change.
struct Values {
  // Guards the members below. current() takes it to refresh them and releases it on return, so
  // each reader locks again for its own access.
  std::mutex m;
  // Starts at the largest 64-bit number, so that the first look differs from an ordinary count and
  // fills in the values.
  std::uint64_t generation = ~0ull;
  std::array<COLORREF, kColors.size()> colors{};
  std::map<int, int> metrics;
  LOGFONTW font{};
  // Filled on demand by GetSysColorBrush, one brush per colour index.
  std::map<int, HBRUSH> brushes;
  // Null until ui_font() is first asked, and again after the facts have changed.
  HFONT ui_font = nullptr;
};

// The object is made on first use and not destroyed, so a call during the program's shutdown still
// finds a working mutex and tables.
Values& values() {
  static auto* v = new Values;
  return *v;
}

// Takes exactly "#RRGGBB": "#0078D7" is read as 0x0078D7 and gives RGB(0, 120, 215). Any other
// length gives nothing, and the caller keeps its default.
std::optional<COLORREF> parse_color(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
  // strtoul stops at the first character that is no hexadecimal digit, so "#12345G" leaves end on
  // the G and is refused.
  if (*end) return std::nullopt;
  // The text has red first while a COLORREF has red in its lowest byte, so the bytes are taken
  // apart and put together again by RGB.
  return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

std::optional<int> parse_int(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The whole text must be a number, so "17px" is refused. Empty text needs its own test: strtol
  // then leaves end at the terminator, which looks like success with 0.
  if (s.empty() || *end) return std::nullopt;
  return static_cast<int>(v);
}

// Reads the facts when they changed since the last look.
Values& current() {
  Values& v = values();
  std::lock_guard g(v.m);
  // The generation is taken before the facts are read. If it moves on during the reading, the next
  // call sees a difference and reads again.
  const std::uint64_t gen = machine_generation();
  if (gen == v.generation) return v;
  v.generation = gen;
  for (std::size_t i = 0; i < kColors.size(); ++i) {
    // The default is put in first, so a fact that is absent or does not parse leaves the standard
    // colour and not the one from the last reading.
    v.colors[i] = kColors[i];
    if (auto f = machine_fact(std::string(fact::kSysColorPrefix) + std::to_string(i)))
      if (auto c = parse_color(*f)) v.colors[i] = *c;
  }
  // Starting over from kMetrics makes an override vanish once its fact is gone.
  v.metrics.clear();
  for (const Metric& m : kMetrics) v.metrics[m.index] = m.value;
  // Facts are looked up just for the indexes in kMetrics; one for another index has no effect.
  for (auto& [index, value] : v.metrics)
    if (auto f = machine_fact(std::string(fact::kSystemMetricPrefix) + std::to_string(index)))
      if (auto n = parse_int(*f)) value = *n;
  LOGFONTW lf{};
  // Nine points unless the fact gives a whole number from 1 to 99.
  int points = 9;
  if (auto f = machine_fact(fact::kUiFontPoints))
    if (auto n = parse_int(*f); n && *n > 0 && *n < 100) points = *n;
  // A negative height asks for the character height without the internal leading. At 96 dots per
  // inch, 9 points make 9 * 96 / 72 = 12, so the height is -12.
  lf.lfHeight = -MulDiv(points, 96, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  const std::u16string face = vplat::from_utf8(machine_fact(fact::kUiFontFace).value_or("Segoe UI"));
  // At most LF_FACESIZE - 1 units are copied. The structure was zeroed, so the name stays
  // terminated even when it is cut.
  std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
  v.font = lf;
  // Brushes and the font handed out before stay valid; new ones follow the facts.
  v.brushes.clear();
  v.ui_font = nullptr;
  return v;
}

}  // namespace

LOGFONTW ui_logfont(bool bold) {
  Values& v = current();
  // The lock may be taken only after current() has returned: std::mutex cannot be locked twice by
  // the same thread.
  std::lock_guard g(v.m);
  LOGFONTW lf = v.font;
  // Changes the local copy; the stored font keeps its normal weight.
  if (bold) lf.lfWeight = FW_BOLD;
  return lf;
}

HFONT ui_font() {
  Values& v = current();
  std::lock_guard g(v.m);
  // The handle is kept, so callers share one font until the next change of the facts.
  if (!v.ui_font) {
    auto f = std::make_shared<gdi::Font>();
    f->lf = v.font;
    f->stock = true;  // shared: DeleteObject leaves it
    v.ui_font = gdi::add_font(std::move(f));
  }
  return v.ui_font;
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

DWORD WINAPI GetSysColor(int index) {
  // The index is checked before it is used on the array. The 0 returned here is also the value of
  // black, so a caller cannot tell the two apart; GetSysColorBrush answers null instead.
  if (index < 0 || static_cast<std::size_t>(index) >= kColors.size()) return 0;
  Values& v = current();
  std::lock_guard g(v.m);
  return v.colors[static_cast<std::size_t>(index)];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kColors.size()) return nullptr;
  // Has to come before the lock below, because GetSysColor takes the same mutex.
  const COLORREF c = GetSysColor(index);
  Values& v = current();
  std::lock_guard g(v.m);
  // The map adds a null entry for a new index; the reference lets the code below fill it, and
  // later calls find the same brush.
  HBRUSH& b = v.brushes[index];
  if (!b) {
    auto brush = std::make_shared<vplat::gdi::Brush>();
    brush->style = BS_SOLID;
    brush->color = c;
    brush->stock = true;  // owned by the system: DeleteObject leaves it
    b = vplat::gdi::add_brush(std::move(brush));
  }
  return b;
}

int WINAPI GetSystemMetrics(int index) {
  Values& v = current();
  std::lock_guard g(v.m);
  auto it = v.metrics.find(index);
  // An index without an entry gives 0, and no error is set.
  return it == v.metrics.end() ? 0 : it->second;
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT, PVOID data, UINT) {
  VPLAT_FAIL_POINT("SystemParametersInfoW", ERROR_INVALID_PARAMETER, FALSE);
  // The one action answered is SPI_GETNONCLIENTMETRICS; others fail in the same way as a null
  // buffer.
  if (action != SPI_GETNONCLIENTMETRICS || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* m = static_cast<NONCLIENTMETRICSW*>(data);
  const UINT size = m->cbSize;
  // The structure without its last member, iPaddedBorderWidth, is accepted too. A cbSize that fits
  // neither form is refused before anything is written.
  constexpr UINT kOlderSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  if (size != sizeof(NONCLIENTMETRICSW) && size != kOlderSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NONCLIENTMETRICSW n{};
  n.cbSize = size;
  n.iBorderWidth = GetSystemMetrics(SM_CXBORDER);
  n.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  n.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  n.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  // With the standard metrics this is 23 - 1 = 22; the menu height below is likewise 20 - 1 = 19.
  n.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  n.lfCaptionFont = ui_logfont();
  n.iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION) - 1;
  n.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
  n.lfSmCaptionFont = ui_logfont();
  n.iMenuWidth = GetSystemMetrics(SM_CYMENU) - 1;
  n.iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
  n.lfMenuFont = ui_logfont();
  n.lfStatusFont = ui_logfont();
  n.lfMessageFont = ui_logfont();
  n.iPaddedBorderWidth = GetSystemMetrics(SM_CXPADDEDBORDER);
  // The full structure was built locally, and just the size the caller declared is copied. A
  // caller with the shorter form loses the last member and has nothing written past its buffer.
  std::memcpy(m, &n, size);
  return TRUE;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  VPLAT_FAIL_POINT("LoadCursorW", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  static const WORD kCursors[] = {32512, 32513, 32514, 32649};
  static std::mutex m;
  static std::map<WORD, HCURSOR> loaded;
  // A cursor named by a string becomes 0, which is not in the list, so it fails like an unknown
  // number.
  const WORD id = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0;
  // System cursors are asked for with a null instance; a module's own cursors are not looked up.
  if (instance || std::find(std::begin(kCursors), std::end(kCursors), id) == std::end(kCursors)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard g(m);
  // Repeated loads of one id return the same handle, made the first time under the lock.
  HCURSOR& c = loaded[id];
  if (!c) {
    // A system cursor is only a handle here: nothing shows a pointer.
    auto icon = std::make_shared<vplat::gdi::Icon>();
    // GetSystemMetrics takes the lock of the values while m is held. Code that holds the values'
    // lock must therefore not call LoadCursorW, or two threads could wait for each other.
    icon->width = GetSystemMetrics(SM_CXCURSOR);
    icon->height = GetSystemMetrics(SM_CYCURSOR);
    icon->color = std::make_shared<vplat::gdi::Bitmap>(icon->width, icon->height, 32);
    auto mask = std::make_shared<vplat::gdi::Bitmap>(icon->width, icon->height, 1);
    // A 1 in an icon's mask lets the screen show through, so the whole shape is marked
    // transparent.
    for (int y = 0; y < icon->height; ++y)
      for (int x = 0; x < icon->width; ++x) mask->set_pixel(x, y, 1);
    icon->mask = std::move(mask);
    icon->shared = true;
    c = vplat::gdi::add_icon(std::move(icon));
  }
  return c;
}

// The shape is remembered per thread, and null is stored like any other handle. The former one is
// returned so that the caller can put it back.
HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  ThreadState& ts = thread_state();
  const HCURSOR old = ts.cursor_shape;
  ts.cursor_shape = cursor;
  return old;
}

}  // extern "C"
