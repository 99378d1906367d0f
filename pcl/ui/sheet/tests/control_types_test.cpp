// One page holding a control of every type, driven through the engine as a
// modal dialog of a sheet over the sample printer: each type shows its
// setting, changes it the way a user acts on it, and follows the display
// state the engine gives it; an edit box refuses a value out of range with
// its message once; the owner-drawn lists are looked at in pixels.
#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control_page.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "core/credentials/credentials_dialog.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/commctrl.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using namespace vorlui;
using ControlTypesTest = ControlPageTest;

TEST_F(ControlTypesTest, EachTypeChangesItsSettingAsTheUserActs) {
  struct Case {
    const char* what;
    DDMID setting;
    std::function<void(HWND)> act;
    std::function<std::int32_t(std::int32_t before, std::int32_t low, std::int32_t high)> expected;
    std::int32_t control;
  };
  const Case cases[] = {
      {"value button", DDMID::Orientation, [](HWND p) { ui::click(GetDlgItem(p, 3837)); },
       [](std::int32_t, std::int32_t, std::int32_t) { return DMORIENT_LANDSCAPE; }, 3837},
      {"check box", DDMID::Collate, [](HWND p) { ui::click(GetDlgItem(p, 1031)); },
       [](std::int32_t before, std::int32_t, std::int32_t) { return before == 1 ? 0 : 1; }, 1031},
      {"edit box", DDMID::Copies,
       [](HWND p) {
         ui::type(GetDlgItem(p, 1011), u"7");
         ui::click(GetDlgItem(p, 1031));  // leaving the box commits it
       },
       [](std::int32_t, std::int32_t, std::int32_t) { return 7; }, 1011},
      {"up-down", DDMID::Copies,
       [](HWND p) { SendMessageW(p, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 8), reinterpret_cast<LPARAM>(GetDlgItem(p, 1029))); },
       [](std::int32_t, std::int32_t, std::int32_t) { return 8; }, 1029},
      // A click steps once and its release ends the scroll with position 0,
      // which must not set the copies to the range's low end.
      {"up-down's upper arrow clicked", DDMID::Copies,
       [](HWND p) {
         RECT r{};
         GetClientRect(GetDlgItem(p, 1029), &r);
         ui::click_at(GetDlgItem(p, 1029), POINT{r.right / 2, r.bottom / 4});
       },
       [](std::int32_t before, std::int32_t, std::int32_t high) { return std::min(before + 1, high); }, 1029},
      {"up-down's end of scroll alone", DDMID::Copies,
       [](HWND p) { SendMessageW(p, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(GetDlgItem(p, 1029))); },
       [](std::int32_t before, std::int32_t, std::int32_t) { return before; }, 1029},
      {"scroll bar to its top", DDMID::Contrast,
       [](HWND p) { SendMessageW(p, WM_HSCROLL, SB_TOP, reinterpret_cast<LPARAM>(GetDlgItem(p, 1500))); },
       [](std::int32_t, std::int32_t, std::int32_t high) { return high; }, 1500},
      {"scroll bar a line down", DDMID::Contrast,
       [](HWND p) { SendMessageW(p, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(GetDlgItem(p, 1500))); },
       [](std::int32_t before, std::int32_t low, std::int32_t) { return std::max(before - 1, low); }, 1500},
      {"scroll bar's thumb at 0 (the range's low end)", DDMID::Contrast,
       [](HWND p) {
         SendMessageW(p, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(GetDlgItem(p, 1500)));
       },
       [](std::int32_t, std::int32_t low, std::int32_t) { return low; }, 1500},
      {"track bar's thumb moved", DDMID::Brightness,
       [](HWND p) {
         SendMessageW(GetDlgItem(p, 1501), TBM_SETPOS, TRUE, 7);
         SendMessageW(p, WM_HSCROLL, TB_THUMBTRACK, reinterpret_cast<LPARAM>(GetDlgItem(p, 1501)));
       },
       [](std::int32_t, std::int32_t, std::int32_t) { return 7; }, 1501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunPage([&](HWND page) {
      ControlEvent event = EventFor(page, WM_NULL);
      std::int32_t low = 0, high = 0;
      GetItemValueRange(&event, ItemOf(c.control), &low, &high);
      const std::int32_t before = Stored(c.setting);
      c.act(page);
      EXPECT_EQ(Stored(c.setting), c.expected(before, low, high)) << "range " << low << ".." << high;
    });
  }
}

// The contrast ranges from -4 to 4: its scroll bar works on 0..8.
TEST_F(ControlTypesTest, AScrollBarOverANegativeRangeWorksFromZero) {
  RunPage([&](HWND page) {
    const HWND bar = GetDlgItem(page, 1500);
    int min = -1, max = -1;
    GetScrollRange(bar, SB_CTL, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 8);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), Stored(DDMID::Contrast) + 4);
    SendMessageW(page, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 8), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Stored(DDMID::Contrast), 4);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 8);
    SendMessageW(page, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Stored(DDMID::Contrast), -3);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
  });
}

// Scroll and track bars show no display state; while their setting is
// disabled or hidden they keep their position.
TEST_F(ControlTypesTest, ScrollAndTrackBarsKeepTheirPositionWhileTheirSettingIsUnavailable) {
  RunPage([&](HWND page) {
    const SettingsView view = SettingsView::OfBlock(data_->current.settings, data_->current.priv);
    for (const std::int32_t id : {1500, 1501}) {
      SCOPED_TRACE(id);
      const ControlItem* item = ItemOf(id);
      const HWND control = GetDlgItem(page, id);
      const auto position = [&] {
        return id == 1500 ? GetScrollPos(control, SB_CTL)
                          : static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
      };
      const auto refresh = [&] {
        ControlEvent event = EventFor(page, kMsgRefresh);
        event.changed_item = item;
        ASSERT_TRUE(ReadCurrentValues(&event, item, 1));
        GetControlTypeHandler(item->control_type)(&event, kMsgRefresh, 0, 0, item, item->extra);
      };
      const int before = position();
      ASSERT_EQ(view.SetNumber(item->options[0].id, 2), SettingStatus::Ok);
      for (const std::int16_t state : {conflict_kind::kRefused, conflict_kind::kHidden}) {
        ASSERT_TRUE(SetItemState(page, item->options[0].id, static_cast<std::int16_t>(state)));
        refresh();
        EXPECT_EQ(position(), before);
      }
      ASSERT_TRUE(SetItemState(page, item->options[0].id, 0));
      refresh();
      EXPECT_EQ(position(), id == 1500 ? 2 + 4 : 2);
    }
  });
}

TEST_F(ControlTypesTest, DisplayStatesShowHideDisableAndMakeReadOnly) {
  struct Case {
    std::int16_t state;
    bool visible, enabled, read_only;
  } cases[] = {{0, true, true, false}, {1, true, false, false}, {6, false, false, false}, {14, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    RunPage([&](HWND page) {
      // Scroll and track bars show no state: they only keep their position.
      // (A list box, a push button and an availability mark evaluate their
      // setting again at each refresh, so they are not among them.)
      for (const std::int32_t id : {3836, 1031, 1351, 1011, 1029, 1502, 1503}) {
        SCOPED_TRACE(id);
        const ControlItem* item = ItemOf(id);
        ASSERT_TRUE(SetItemState(page, item->options[0].id, c.state));
        ControlEvent event = EventFor(page, kMsgRefresh);
        event.changed_item = item;
        GetControlTypeHandler(item->control_type)(&event, kMsgRefresh, 0, 0, item, item->extra);
        const HWND control = GetDlgItem(page, id);
        EXPECT_EQ(IsWindowVisible(control) != FALSE, c.visible);
        // Only an edit box shows state 14 read-only; other controls stay enabled.
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, c.enabled);
        if (id == 1011) EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & ES_READONLY) != 0, c.read_only);
        ASSERT_TRUE(SetItemState(page, item->options[0].id, 0));
      }
    });
  }
}

// A push button and an availability mark ask the rules about their setting
// as a whole each time they are shown, whatever state the page keeps for
// it: one-sided printing is free, and so they show enabled. (The watermark
// page's commands show them refused by their rules.)
TEST_F(ControlTypesTest, ButtonsAndMarksAskTheRulesWhenShown) {
  for (const std::int16_t kept : {conflict_kind::kRefused, conflict_kind::kHidden}) {
    SCOPED_TRACE(kept);
    RunPage([&](HWND page) {
      for (const std::int32_t id : {1505, 1506}) {
        SCOPED_TRACE(id);
        const ControlItem* item = ItemOf(id);
        ASSERT_TRUE(SetItemState(page, item->options[0].id, kept));
        ControlEvent event = EventFor(page, kMsgRefresh);
        event.changed_item = item;
        GetControlTypeHandler(item->control_type)(&event, kMsgRefresh, 0, 0, item, item->extra);
        const HWND control = GetDlgItem(page, id);
        EXPECT_TRUE(IsWindowVisible(control));
        EXPECT_TRUE(IsWindowEnabled(control));
      }
    });
  }
}

TEST_F(ControlTypesTest, AnEditBoxRefusesAValueOutOfRangeWithItsMessageOnce) {
  vplat::clear_message_boxes();
  RunPage([&](HWND page) {
    ControlEvent event = EventFor(page, WM_NULL);
    std::int32_t low = 0, high = 0;
    ASSERT_TRUE(GetItemValueRange(&event, ItemOf(1011), &low, &high));
    const std::int32_t before = Stored(DDMID::Copies);
    const std::u16string too_many = vplat::from_utf8(std::to_string(high + 1));
    ui::type(GetDlgItem(page, 1011), too_many);
    ui::click(GetDlgItem(page, 1031));
    EXPECT_EQ(Stored(DDMID::Copies), before);
    WCHAR shown[16] = {};
    GetDlgItemTextW(page, 1011, shown, 16);
    EXPECT_EQ(std::u16string(shown), vplat::from_utf8(std::to_string(before)));
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Enter a value from " + vplat::from_utf8(std::to_string(low)) + u" to " +
                                 vplat::from_utf8(std::to_string(high)) + u".");
    EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
    // Letters are no number either.
    ui::type(GetDlgItem(page, 1011), u"x2");
    ui::click(GetDlgItem(page, 1031));
    EXPECT_EQ(vplat::message_boxes().size(), 2u);
    EXPECT_EQ(Stored(DDMID::Copies), before);
  });
}

// Read without the character check (a box checked only at a sub-dialog's
// OK is read so when it loses the focus), a number is still one sign and
// digits: a second sign, or a sign after the point, makes no number.
TEST_F(ControlTypesTest, ANumberReadWithoutTheCharacterCheckTakesOneSignAndDigitsOnly) {
  constexpr NumberFormat kTwoDecimals{2, 0};
  const EditDescriptor plain{kEditNumeric, 10, nullptr, nullptr, 0};
  const EditDescriptor fixed{kEditNumeric | kEditFixedPoint, 10, nullptr, &kTwoDecimals, 0};
  struct Case {
    const EditDescriptor* descriptor;
    const char16_t* typed;
    int result;
    std::int32_t value;
  } cases[] = {
      {&plain, u"7", kEditValid, 7},      {&plain, u"+7", kEditValid, 7},  {&plain, u"--7", kEditInvalid, 0},
      {&fixed, u"1.05", kEditValid, 105}, {&fixed, u"1.-5", kEditInvalid, 0}, {&fixed, u"1.+5", kEditInvalid, 0},
  };
  RunPage([&](HWND page) {
    ControlEvent event = EventFor(page, WM_NULL);
    for (const Case& c : cases) {
      SCOPED_TRACE(vplat::to_utf8(c.typed));
      ASSERT_TRUE(SetDlgItemTextW(page, 1011, c.typed));
      std::int32_t value = 0;
      EXPECT_EQ(ReadEditValue(&event, ItemOf(1011), &value, nullptr, c.descriptor, false), c.result);
      if (c.result == kEditValid) EXPECT_EQ(value, c.value);
    }
    // A valid number again, so OK closes the page as a user's would.
    ASSERT_TRUE(SetDlgItemTextW(page, 1011, u"1"));
  });
}

TEST_F(ControlTypesTest, TheListsShowTheAvailableValuesAndTheChosenRowInPixels) {
  RunPage([&](HWND page) {
    const HWND combo = GetDlgItem(page, 1351);
    const HWND list = GetDlgItem(page, 1012);
    const LRESULT rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
    EXPECT_GT(rows, 1);
    EXPECT_GT(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    // The list box selects the row of the stored value.
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    EXPECT_GE(selected, 0);
    SavePicture(page, "control_types_before.png");
    // A row chosen with the mouse becomes the setting's value.
    const std::int32_t before = Stored(DDMID::Duplex);
    WCHAR text[128] = {};
    const LRESULT other = selected == 0 ? 1 : 0;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(other), reinterpret_cast<LPARAM>(text));
    EXPECT_TRUE(ui::choose(list, text));
    EXPECT_NE(Stored(DDMID::Duplex), before);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), other);
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_TRUE(ui::choose(combo, text));
    SavePicture(page, "control_types_after.png");
    // The chosen row is drawn highlighted: its pixels hold the highlight colour.
    HBITMAP shot = ui::snapshot(list);
    ASSERT_NE(shot, nullptr);
    BITMAP info{};
    GetObjectW(shot, sizeof info, &info);
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(other), reinterpret_cast<LPARAM>(&row));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int highlighted = 0;
    for (int x = row.left + 1; x < row.right - 1; ++x)
      if (GetPixel(dc, x, (row.top + row.bottom) / 2) == highlight) ++highlighted;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    EXPECT_GT(highlighted, (row.right - row.left) / 3);
  });
}

// The second icon of a row is asked for with the value that row shows.
const OptionEntry* g_second_icon_entry = nullptr;
std::int32_t RecordSecondIcon(std::int32_t, const OptionEntry* entry, std::uint8_t*, std::uint8_t*) {
  g_second_icon_entry = entry;
  return 0;
}

TEST_F(ControlTypesTest, TheSecondIconIsAskedForWithTheRowsOwnValue) {
  const ListDescriptor second_icon{kListValues, 0, 0, kListSecondIcon, nullptr, nullptr, RecordSecondIcon};
  RunPage([&](HWND page) {
    ControlEvent event = EventFor(page, WM_NULL);
    const HWND list = GetDlgItem(page, 1012);
    const LRESULT rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<const OptionEntry*> asked;
    for (LRESULT row = 0; row < rows; ++row) {
      WCHAR text[128] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
      DRAWITEMSTRUCT draw{};
      draw.CtlType = ODT_LISTBOX;
      draw.CtlID = 1012;
      draw.itemID = static_cast<UINT>(row);
      draw.itemAction = ODA_DRAWENTIRE;
      draw.hwndItem = list;
      draw.hDC = dc;
      draw.rcItem = RECT{0, 0, 200, 20};
      g_second_icon_entry = nullptr;
      DrawListItem(&event, ItemOf(1012), &second_icon, &draw, static_cast<std::int32_t>(row), nullptr, text, 0);
      ASSERT_NE(g_second_icon_entry, nullptr) << vplat::to_utf8(text);
      EXPECT_EQ(BeforeLastReturn(g_second_icon_entry->text), std::u16string_view(text));
      asked.push_back(g_second_icon_entry);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_NE(asked[0], asked[1]);
  });
}

// The four paper-source columns: the first level whose total fits is taken
// and brought to the width exactly.
TEST(PaperSourceColumns, TakeTheFirstLevelThatFitsAndFillTheWidth) {
  struct Case {
    const char* what;
    int width;
    std::array<ColumnWidths, 3> levels;
    ColumnWidths expected;
  } cases[] = {
      {"generous fits: scaled up", 400, {{{100, 60, 20, 20}, {80, 40, 0, 20}, {60, 30, 0, 10}}}, {200, 120, 40, 40}},
      {"medium fits: between medium and generous", 220,
       {{{100, 100, 40, 60}, {80, 60, 0, 60}, {40, 40, 0, 20}}}, {84, 68, 8, 60}},
      {"small fits: between small and medium", 140, {{{200, 200, 50, 200}, {80, 60, 0, 60}, {40, 40, 0, 20}}},
       {56, 48, 0, 36}},
      {"nothing fits: small scaled down", 300, {{{400, 400, 50, 400}, {300, 300, 0, 300}, {200, 200, 0, 200}}},
       {100, 100, 0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ColumnWidths got = FitColumns(c.levels, c.width);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ControlTypesTest, ATextTooWideForItsColumnEndsWithTheEllipsis) {
  RunPage([&](HWND page) {
    HDC screen = GetDC(page);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)));
    const std::u16string text = u"Large Capacity Feeder";
    const auto width = [&](const std::u16string& t) {
      RECT r{0, 0, 0, 0};
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
      return r.right;
    };
    const int right = width(text) / 2;
    // What the column shows: the longest start of the text that fits with
    // the ellipsis of the resource file ("...").
    std::u16string expected = text;
    while (!expected.empty() && width(expected + u"...") > right) expected.pop_back();
    expected += u"...";
    const auto drawn = [&](const std::function<void()>& draw) {
      RECT all{0, 0, 200, 20};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      draw();
      std::vector<COLORREF> pixels;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) pixels.push_back(GetPixel(dc, x, y));
      return pixels;
    };
    const auto shortened = drawn([&] { DrawTextWithEllipsis(dc, GetResourceInstance(), 0, 0, right, text); });
    const auto reference = drawn([&] {
      RECT r{0, 0, right, 1000};
      DrawTextW(dc, expected.c_str(), static_cast<int>(expected.size()), &r, DT_NOPREFIX | DT_SINGLELINE);
    });
    EXPECT_LT(width(expected), right + 1);
    EXPECT_LT(expected.size(), text.size() + 3);
    EXPECT_TRUE(shortened == reference);
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(page, screen);
  });
}

TEST_F(ControlTypesTest, PaperSourceRowsShowEachTraysPaperFeedAndMediaInColumns) {
  RunPage([&](HWND page) {
    const HWND wide = GetDlgItem(page, 1520);
    const HWND narrow = GetDlgItem(page, 1521);
    EXPECT_GT(SendMessageW(wide, LB_GETCOUNT, 0, 0), 2);
    // The rows of the cassettes carry their details to the right of the name:
    // the right half of a cassette's row holds ink, that of "Printer Default"
    // none.
    const auto ink_right_of = [](HWND list, int row, int from) {
      HBITMAP shot = ui::snapshot(list);
      RECT r{}, client{}, window{};
      SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
      // The picture is the whole window: the row moved by the border, cut at the client's edge.
      GetClientRect(list, &client);
      r.right = std::min(r.right, client.right);
      POINT origin{0, 0};
      ClientToScreen(list, &origin);
      GetWindowRect(list, &window);
      const int dx = origin.x - window.left, dy = origin.y - window.top;
      r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
      from += dx;
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, shot);
      // What is not the row's background (its most frequent colour) is ink.
      std::map<COLORREF, int> colours;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = from; x < r.right; ++x) ++colours[GetPixel(dc, x, y)];
      int ink = 0, back = 0;
      for (const auto& [colour, n] : colours) {
        ink += n;
        back = std::max(back, n);
      }
      ink -= back;
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(shot);
      return ink;
    };
    const auto row_of = [&](const char16_t* text) {
      return static_cast<int>(SendMessageW(wide, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text)));
    };
    RECT client{};
    GetClientRect(wide, &client);
    const int cassette1 = row_of(u"Cassette 1"), cassette2 = row_of(u"Cassette 2"), automatic = row_of(u"Printer Default");
    ASSERT_GE(cassette1, 0);
    ASSERT_GE(cassette2, 0);
    ASSERT_GE(automatic, 0);
    EXPECT_GT(ink_right_of(wide, cassette1, client.right / 2), 20);
    EXPECT_GT(ink_right_of(wide, cassette2, client.right / 2), 20);
    EXPECT_EQ(ink_right_of(wide, automatic, client.right / 2), 0);
    EXPECT_GT(ink_right_of(narrow, 0, 0), 0);
    SavePicture(page, "paper_source_columns.png");
  });
}

// The credentials dialog of either prompt masks the IDs and the third text
// by switches of its own: the owner prompt (variant 1) by 5170 and 5172, the
// account owner prompt (variant 0) by 5171 and 5173. The other prompt's
// switches say the opposite, so that reading them would show.
TEST_F(ControlTypesTest, EachCredentialsPromptMasksByItsOwnSwitches) {
  struct Case {
    const char* what;
    int variant;
    DDMID ids_masked, text_masked;
    bool mask_ids, mask_text;
  };
  const Case cases[] = {
      {"owner prompt, IDs masked", 1, DDMID::OwnerIdsMasked, DDMID::OwnerNameMasked, true, false},
      {"owner prompt, text masked", 1, DDMID::OwnerIdsMasked, DDMID::OwnerNameMasked, false, true},
      {"account prompt, IDs masked", 0, DDMID::AccountMasked1, DDMID::AccountMasked2, true, false},
      {"account prompt, text masked", 0, DDMID::AccountMasked1, DDMID::AccountMasked2, false, true},
  };
  const SettingsView view = SettingsView::OfBlock(data_->current.settings, data_->current.priv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (DDMID id : {DDMID::OwnerIdsMasked, DDMID::OwnerNameMasked, DDMID::AccountMasked1, DDMID::AccountMasked2}) {
      const bool masked = id == c.ids_masked ? c.mask_ids : id == c.text_masked ? c.mask_text : !c.mask_ids;
      ASSERT_EQ(view.SetNumber(id, masked ? 1 : 0), SettingStatus::Ok);
    }
    CredentialsDialogData dialog_data;
    dialog_data.printer = printer_handle_;
    dialog_data.settings = data_->current.settings;
    dialog_data.priv = data_->current.priv;
    dialog_data.model = data_->sheet->model;
    dialog_data.variant = c.variant;
    int shown = 0;
    ui::ScopedModalScript script([&](HWND dialog) {
      if (ui::dialog_template_id(dialog) != 3550) return false;
      ++shown;
      const auto masked = [&](int control) { return SendDlgItemMessageW(dialog, control, EM_GETPASSWORDCHAR, 0, 0) != 0; };
      EXPECT_EQ(masked(1343), c.mask_ids);  // the user ID
      EXPECT_EQ(masked(3531), c.mask_ids);  // the account ID
      EXPECT_EQ(masked(3523), c.mask_text);
      EXPECT_TRUE(masked(1347));  // a PIN always
      EndDialog(dialog, FALSE);
      return true;
    });
    EXPECT_EQ(RunCredentialsDialog(&dialog_data), 0);
    EXPECT_EQ(shown, 1);
  }
}

// The model gives the account ID's lengths as bytes: a text shorter than
// the least is refused with those limits.
TEST_F(ControlTypesTest, TheCredentialsTakeTheLengthLimitsInTheTypeTheModelGivesThem) {
  vplat::clear_message_boxes();
  CredentialsDialogData dialog_data;
  dialog_data.printer = printer_handle_;
  dialog_data.settings = data_->current.settings;
  dialog_data.priv = data_->current.priv;
  dialog_data.model = data_->sheet->model;
  ui::ScopedModalScript script([&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != 3550) return false;
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, 3553)));  // the account
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, 3531), u"abc"));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, 3552)));  // leaving the field checks it
    EndDialog(dialog, FALSE);
    return true;
  });
  EXPECT_EQ(RunCredentialsDialog(&dialog_data), 0);
  const auto boxes = vplat::message_boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, u"Enter 4 to 16 characters: at most 16 characters, or 8 double-byte characters.");
}

// A PIN edit keeps the setting scrambled. When the text cannot be encoded
// the stored PIN stays as it was: never an empty one in its place.
TEST_F(ControlTypesTest, APinIsStoredScrambledAndKeptWhenItCannotBeEncoded) {
  RunPage([&](HWND page) {
    const SettingsView view = SettingsView::OfBlock(data_->current.settings, data_->current.priv);
    const auto stored = [&] { return std::u16string(view.Text(DDMID::IdentityPassword).value_or(u"?")); };
    const HWND pin = GetDlgItem(page, 1530);
    ASSERT_TRUE(ui::type(pin, u"7391"));
    ui::click(GetDlgItem(page, 1031));
    const std::u16string encoded = stored();
    EXPECT_NE(encoded, u"7391");
    EXPECT_EQ(ScrambleTextCopy(kScrambleTextDecode, encoded).value_or(u""), u"7391");
    {
      vplat::ScopedFailure no_conversion("WideCharToMultiByte", ERROR_INVALID_PARAMETER);
      ui::type(pin, u"5555");
      ui::click(GetDlgItem(page, 1031));
    }
    EXPECT_EQ(stored(), encoded);
  });
}

}  // namespace
}  // namespace vorlui_test
