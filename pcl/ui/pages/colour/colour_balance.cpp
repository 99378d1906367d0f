// The colour-balance page: its control table, the colour-balance tables and
// the hooks of the level boxes.
#include "pages/colour/colour_balance.h"

#include <array>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "pages/colour/colour_page.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Level settings by colour (black, cyan, magenta, yellow), then row.
constexpr std::array<std::array<DDMID, kBalanceRows>, kBalanceColours> kLevelSettings = {{
    {DDMID::BlackBalanceLight, DDMID::BlackBalanceMiddle, DDMID::BlackBalanceDark},
    {DDMID::CyanBalanceLight, DDMID::CyanBalanceMiddle, DDMID::CyanBalanceDark},
    {DDMID::MagentaBalanceLight, DDMID::MagentaBalanceMiddle, DDMID::MagentaBalanceDark},
    {DDMID::YellowBalanceLight, DDMID::YellowBalanceMiddle, DDMID::YellowBalanceDark},
}};
// Indexed by row, then box. The control numbers run downwards, so box 0 of the first row is 1242
// and box 6 is 1236; sorting them would light the boxes from the other end.
constexpr std::array<std::array<std::int32_t, kBalanceBoxes>, kBalanceRows> kBoxControls = {{
    {1242, 1241, 1240, 1239, 1238, 1237, 1236},
    {1249, 1248, 1247, 1246, 1245, 1244, 1243},
    {1256, 1255, 1254, 1253, 1252, 1251, 1250},
}};
// Indexed by colour, then row. COLORREF keeps blue in the high byte and red in the low one, so
// cyan is 0xFFFF00 and yellow 0x00FFFF, the reverse of the usual RGB notation.
constexpr std::array<std::array<COLORREF, kBalanceRows>, kBalanceColours> kBoxColours = {{
    {0x787878, 0x464646, 0x000000},
    {0xF9F9A4, 0xFFFF00, 0xCDCD30},
    {0xF9A4F9, 0xFF00FF, 0xCD1ECD},
    {0xA4F9F9, 0x00FFFF, 0x30CDCD},
}};
// Also the background inside the picture's border, so an unlit box shows only as its black frame.
constexpr COLORREF kUnlit = 0xFFFFFF;
constexpr std::int32_t kBalanceSwitchControl = 1227;
constexpr std::int32_t kBoxPicture = 2607;

// Paints the boxes into the picture control: 1 on a failed read or object.
int PaintBoxes(ControlEvent* event, HWND page) {
  HWND picture = GetDlgItem(page, kBoxPicture);
  if (!picture) return 1;
  const SettingsView settings = EventSettingsView(event);
  bool on = false;
  int colour = 0;
  HWND balance_switch = GetDlgItem(page, kBalanceSwitchControl);
  // With the switch missing or disabled, the settings aren't read at all; `on` stays false and the
  // boxes are drawn unlit.
  if (balance_switch && IsWindowEnabled(balance_switch)) {
    const auto switched = settings.Int(DDMID::ColorBalanceOn);
    const auto chosen = settings.Int(DDMID::BalanceColor);
    if (!switched || !chosen) return 1;
    // The range check has to come before the colour is used as an index, because the table lookups
    // throw on a bad one. An unknown colour is drawn as unlit boxes, not reported as a failure.
    on = *switched != 0 && *chosen >= 0 && *chosen < kBalanceColours;
    colour = *chosen;
  }
  const bool lit = on && EventGetEditPermission(event);
  RECT client{};
  GetClientRect(picture, &client);
  HDC dc = GetDC(picture);
  // The drawing goes to a memory bitmap and reaches the screen in one copy, which avoids flicker.
  // Each step depends on the one before, so a failure anywhere leaves `bitmap` null and the result
  // 1.
  HDC memory = dc ? CreateCompatibleDC(dc) : nullptr;
  // Made from the picture's DC, not the memory one: a new memory DC holds a monochrome bitmap, and
  // a bitmap compatible with it would lose the colours.
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
  int result = bitmap ? 0 : 1;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH black = CreateSolidBrush(0), white = CreateSolidBrush(kUnlit);
    FillRect(memory, &client, black);
    // Leaves one pixel of the black fill as a border around the picture.
    RECT inside{1, 1, client.right - 1, client.bottom - 1};
    FillRect(memory, &inside, white);
    DeleteObject(black);
    DeleteObject(white);
    for (int row = 0; row < kBalanceRows && result == 0; ++row) {
      int count = 0;
      if (lit) {
        // A failed read stops the rows but doesn't leave the function: what has been drawn is
        // still copied and the GDI objects are still released.
        const auto level = settings.Unsigned(BalanceLevelSetting(row, colour));
        if (!level) {
          result = 1;
          break;
        }
        count = LitBoxes(row, *level);
      }
      // Boxes are lit from box 0 upwards. With a count of 4, boxes 0 to 3 get the colour and 4 to
      // 6 stay white.
      for (int box = 0; box < kBalanceBoxes; ++box)
        DrawFramedBox(page, memory, picture, GetDlgItem(page, BalanceBoxControl(row, box)),
                      box < count ? BalanceBoxColour(colour, row) : kUnlit);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before it is deleted, since a selected bitmap can't be
    // deleted.
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  if (dc) ReleaseDC(picture, dc);
  return result;
}

// The page's rows. Each level row lists its four settings in the colour
// order, so that the selector hooks pick the chosen colour's by index.
constexpr ControlOption kBalanceSwitch[] = {{DDMID::ColorBalanceOn, kEvalAlways}};
constexpr ControlOption kBalanceColour[] = {{DDMID::BalanceColor, kEvalAlways}};
// The position in each of these three arrays is the BalanceColor value, in the same order as
// kLevelSettings; reordering one would make a selector edit another colour's level.
constexpr ControlOption kLightLevels[] = {{DDMID::BlackBalanceLight, kEvalAlways},
                                          {DDMID::CyanBalanceLight, kEvalAlways},
                                          {DDMID::MagentaBalanceLight, kEvalAlways},
                                          {DDMID::YellowBalanceLight, kEvalAlways}};
constexpr ControlOption kMiddleLevels[] = {{DDMID::BlackBalanceMiddle, kEvalAlways},
                                           {DDMID::CyanBalanceMiddle, kEvalAlways},
                                           {DDMID::MagentaBalanceMiddle, kEvalAlways},
                                           {DDMID::YellowBalanceMiddle, kEvalAlways}};
constexpr ControlOption kDarkLevels[] = {{DDMID::BlackBalanceDark, kEvalAlways},
                                         {DDMID::CyanBalanceDark, kEvalAlways},
                                         {DDMID::MagentaBalanceDark, kEvalAlways},
                                         {DDMID::YellowBalanceDark, kEvalAlways}};
// Guards the arrays only; the rows of kBalanceItems repeat this length as a literal 4.
static_assert(std::size(kLightLevels) == kBalanceColours && std::size(kMiddleLevels) == kBalanceColours &&
              std::size(kDarkLevels) == kBalanceColours);

// The switch's two buttons: off, then on, as the setting's values go.
constexpr std::int32_t kSwitchButtonControls[] = {kBalanceSwitchControl, 1226};
constexpr ValueButtons kSwitchButtons{2, kSwitchButtonControls};
constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
// Item rows hold a pointer to their flags, so the value needs an object with an address.
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

// A level is typed as its step from the middle (-3 to 3) and stored as the
// bit of that step: the box converts both ways and checks the stored range.
constexpr NumberFormat kLevelFormat{0, 1};
constexpr EditDescriptor kLevelEdit{kEditNumeric | kEditSignAccepted, 2, nullptr, &kLevelFormat,
                                    kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
constexpr const EditDescriptor* kLevelEditCell = &kLevelEdit;
// The spin buttons convert as the edit boxes do; it goes with the 1 in kLevelFormat.
constexpr std::int32_t kConvertLevels = 1;

// For each level there is an edit box and a spin button over the same four options, and
// ColourLevelSelectorHook keeps both on the chosen colour. The statics 1260 to 1262 are bound to
// BalanceColor, so they follow the state of the colour choice. The picture has no option; its hook
// reads the settings itself.
constexpr std::array<ControlItem, 13> kBalanceItems = {{
    {kBalanceSwitchControl, 1, kBalanceSwitch, kTypeValueButtons, nullptr, &kSwitchButtons, kNone, kNone, nullptr},
    {1226, 1, kBalanceSwitch, kTypeValueButtons, nullptr, &kSwitchButtons, kNone, kNone, nullptr},
    {1228, 1, kBalanceColour, kTypeList, nullptr, &kValueList, kNone, kNone, nullptr},
    {2600, 4, kLightLevels, kTypeEdit, &ColourLevelSelectorHook, &kLevelEditCell, kNone, kNone, nullptr},
    {2601, 4, kMiddleLevels, kTypeEdit, &ColourLevelSelectorHook, &kLevelEditCell, kNone, kNone, nullptr},
    {2602, 4, kDarkLevels, kTypeEdit, &ColourLevelSelectorHook, &kLevelEditCell, kNone, kNone, nullptr},
    {2603, 4, kLightLevels, kTypeSpin, &ColourLevelSelectorHook, &kConvertLevels, kNone, kNone, nullptr},
    {2604, 4, kMiddleLevels, kTypeSpin, &ColourLevelSelectorHook, &kConvertLevels, kNone, kNone, nullptr},
    {2605, 4, kDarkLevels, kTypeSpin, &ColourLevelSelectorHook, &kConvertLevels, kNone, kNone, nullptr},
    {kBoxPicture, 0, nullptr, kTypeNone, &ColourBalanceBarsHook, nullptr, kNone, kNone, &kStaysEnabled},
    {1260, 1, kBalanceColour, kTypeStatic, nullptr, &kStateOnly, kNone, kNone, nullptr},
    {1261, 1, kBalanceColour, kTypeStatic, nullptr, &kStateOnly, kNone, kNone, nullptr},
    {1262, 1, kBalanceColour, kTypeStatic, nullptr, &kStateOnly, kNone, kNone, nullptr},
}};

}  // namespace

FeatureSlot kColourBalancePageSlot{kBalanceItems.data(), kBalanceItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK ColourBalancePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kColourBalancePageIndex, kNestedPage>(page, message, wParam, lParam);
}

// Takes the row first, whereas BalanceBoxColour takes the colour first. Both are plain ints, so
// swapped arguments compile. An index outside the tables throws std::out_of_range.
DDMID BalanceLevelSetting(int row, int colour) { return kLevelSettings.at(colour).at(row); }

// Each row has its own byte of the value: bits 0 to 6, 8 to 14 and 16 to 22. For row 1 and the
// value 0x0800, bit 11 is found at `bit` 3 and 4 boxes are lit. The lowest set bit decides, and
// bits of other rows are ignored. The row must be 0 to 2.
int LitBoxes(int row, std::uint32_t value) {
  for (int bit = 0; bit < kBalanceBoxes; ++bit)
    if (value & (1u << (8 * row + bit))) return bit + 1;
  return 0;
}

COLORREF BalanceBoxColour(int colour, int row) { return kBoxColours.at(colour).at(row); }

std::int32_t BalanceBoxControl(int row, int box) { return kBoxControls.at(row).at(box); }

// A missing box control is skipped, so a dialog without it still gets the others painted.
void DrawFramedBox(HWND, HDC target, HWND target_control, HWND box, COLORREF colour) {
  if (!box) return;
  RECT r{};
  GetWindowRect(box, &r);
  // GetWindowRect answers in screen coordinates; a null source window means the screen, and the 2
  // converts both corners of the rectangle. The target DC must have its origin at the target
  // control's client corner, as the memory bitmap does.
  MapWindowPoints(nullptr, target_control, reinterpret_cast<POINT*>(&r), 2);
  HBRUSH frame = CreateSolidBrush(0);
  FillRect(target, &r, frame);
  DeleteObject(frame);
  // A box of 10,10 to 30,20 is filled from 11,11 to 29,19, leaving the black frame one pixel wide.
  RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  HBRUSH fill = CreateSolidBrush(colour);
  FillRect(target, &inside, fill);
  DeleteObject(fill);
}

// On a show message it turns BalanceColor into an option of the item and selects it before the
// next handler runs, so that handler works on the chosen colour. For example, colour 2 on control
// 2601 selects MagentaBalanceMiddle. Other messages go straight on.
INT_PTR ColourLevelSelectorHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra) {
  if (IsShowMessage(message, lParam) && item) {
    const SettingsView settings = EventSettingsView(event);
    const auto switched = settings.Int(DDMID::ColorBalanceOn);
    const auto colour = settings.Int(DDMID::BalanceColor);
    // A failed read ends the chain here: the next handler isn't called.
    if (!switched || !colour) return 1;
    // A colour outside the item's options leaves the earlier selection in place, and the next
    // handler still runs.
    if (*colour >= 0 && *colour < item->option_count) {
      HWND page = EventGetPage(event);
      std::int32_t index = -1;
      // The item lists its row's settings in the colour order.
      if (FindOptionIndex(item, item->options[*colour].id, &index) && SetOptionSelection(page, item, index)) {
        std::int16_t state = 0;
        // The level takes over the display state of the colour choice, and does so before the next
        // handler runs.
        if (GetItemState(page, DDMID::BalanceColor, &state)) SetItemState(page, item->options[*colour].id, state);
      }
    }
  }
  const ItemHandler next = EventGetNextHandler(event);
  return next ? next(event, message, wParam, lParam, item, extra) : 0;
}

// Ends the chain for its item: it calls no next handler and returns the painting's result, or 0
// for messages it ignores.
INT_PTR ColourBalanceBarsHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*,
                              const void*) {
  HWND page = EventGetPage(event);
  if (message == WM_PAINT) {
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint validate the page's update region; without them Windows would keep
    // sending WM_PAINT. The boxes themselves are drawn through the picture control's own DC.
    BeginPaint(page, &ps);
    const int result = PaintBoxes(event, page);
    EndPaint(page, &ps);
    return result;
  }
  // Paints at once, without waiting for a paint message, so changed levels show directly.
  if (IsShowMessage(message, lParam)) return PaintBoxes(event, page);
  return 0;
}

}  // namespace vorlui
