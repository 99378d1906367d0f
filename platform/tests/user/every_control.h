// The test dialog 110 that holds every control: its procedure and what it
// shows. The control tests open it, and its picture is saved.
#pragma once

#include "user_fixture.h"

namespace usertest {

// Control ids of dialog 110.
enum EveryControl : int {
  kName = 1101,
  kCopies = 1102,
  kCopiesSpin = 1103,
  kPassword = 1104,
  kPortrait = 1105,
  kLandscape = 1106,
  kCollate = 1107,
  kStaple = 1108,
  kTrays = 1109,
  kColours = 1110,
  kSource = 1111,
  kForm = 1112,
  kColourCombo = 1113,
  kTabs = 1114,
  kDensity = 1115,
  kShift = 1116,
  kTree = 1117,
  kIcon = 1118,
  kBitmap = 1119,
  kStartTime = 1120,
  kFinisher = 1121,
};

// The colours the owner-drawn list and combo box list: texts and item data.
struct Swatch {
  const char16_t* name;
  COLORREF colour;
};
inline constexpr Swatch kSwatches[] = {
    {u"Red", RGB(220, 0, 0)}, {u"Green", RGB(0, 160, 0)}, {u"Blue", RGB(0, 0, 220)}, {u"Yellow", RGB(230, 200, 0)}};

// The owner-drawn items' height the procedure answers to WM_MEASUREITEM.
inline constexpr UINT kSwatchItemHeight = 18;

// Dialog 110's procedure: logs what the log watches; the test's hook (see
// set_hook) may answer a message first (its answer goes to DWLP_MSGRESULT,
// or is the result of a message answered directly); measures the owner-drawn
// items and draws each as a swatch of its item data's colour (a 12-pixel
// square two pixels in) and its text.
INT_PTR CALLBACK every_control_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Names the controls in the log and fills them: list and combo items, tabs,
// tree items, ranges and positions.
void fill_every_control(HWND dialog);

// A modeless dialog 110, shown and filled.
HWND open_every_control(HMODULE module);

}  // namespace usertest
