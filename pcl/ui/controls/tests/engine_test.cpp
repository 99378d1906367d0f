// The page engine's parts that stand on their own: the page message table
// and its lookups, the walk over items, the settings buffers of a sheet, the
// mnemonic labels and the conflict modes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/labels.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/setting_change.h"
#include "pclcommon/settings/settings_records.h"
#include "resource_host.h"
#include "vplat/fault.h"

namespace vorlui {
namespace {

using vorl::DDMID;

// A notification header with a code, as the sheet sends it.
NMHDR Notify(UINT code) { return NMHDR{nullptr, 0, code}; }

TEST(PageMessageTable, EachMessageFindsItsRowAndThePageTypesHandler) {
  struct Case {
    UINT message;
    UINT code;  // for WM_NOTIFY
    int row;
    RowHandler sheet_page;   // page type 1
    RowHandler nested_page;  // page type 3
  } cases[] = {
      {WM_COMMAND, 0, 0, OnPageControlMessage, OnPageControlMessage},
      {WM_INITDIALOG, 0, 1, OnPropertyPageInitDialog, OnNestedPageInitDialog},
      {WM_NOTIFY, PSN_SETACTIVE, 2, OnPageSetActive, OnPageSetActive},
      {WM_NOTIFY, PSN_KILLACTIVE, 3, OnPageKillActive, OnPageKillActive},
      {WM_NOTIFY, PSN_RESET, 4, OnPageReset, OnPageReset},
      {WM_NOTIFY, PSN_APPLY, 5, OnPageApply, OnPageApply},
      {WM_NOTIFY, PSN_HELP, 6, OnPageHelp, OnPageHelp},
      {WM_NOTIFY, static_cast<UINT>(-551), 7, nullptr, nullptr},  // TCN_SELCHANGE: a row without a handler
      {WM_VSCROLL, 0, 8, OnPageControlMessage, OnPageControlMessage},
      {WM_HELP, 0, 10, OnPageHelp, OnPageHelp},
      {WM_CONTEXTMENU, 0, 11, OnPageHelp, OnPageHelp},
      {WM_MEASUREITEM, 0, 12, OnPageMeasureItem, OnPageMeasureItem},
      {WM_ERASEBKGND, 0, 14, OnPageFirstErase, OnPageFirstErase},
      {WM_PAINT, 0, 18, OnPagePaint, OnPagePaint},
      {WM_MOUSEMOVE, 0, 19, nullptr, nullptr},
      {WM_DESTROY, 0, 20, nullptr, nullptr},
      {kMsgAskPageIndex, 0, 21, OnAskPageIndex, OnAskPageIndex},
      {kMsgToControl2, 0, 23, OnPageControlMessage, OnPageControlMessage},
      {kMsgShowPending, 0, 24, OnShowPendingMessages, OnShowPendingMessages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.message << " code " << static_cast<int>(c.code));
    NMHDR header = Notify(c.code);
    const LPARAM lParam = c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0;
    RowHandler handler = nullptr;
    int row = -1;
    ASSERT_EQ(FindPageMessageHandler(c.message, 0, lParam, kSheetPage, &handler, &row), 1);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(handler, c.sheet_page);
    ASSERT_EQ(FindPageMessageHandler(c.message, 0, lParam, kNestedPage, &handler, &row), 1);
    EXPECT_EQ(handler, c.nested_page);
  }
  // A dialog's WM_INITDIALOG builds and activates the dialog.
  RowHandler handler = nullptr;
  int row = -1;
  ASSERT_EQ(FindPageMessageHandler(WM_INITDIALOG, 0, 0, kModalDialog, &handler, &row), 1);
  EXPECT_EQ(handler, OnDialogInitDialog);
}

TEST(PageMessageTable, MessagesWithoutARowAndOtherPageTypesAreNotHandled) {
  RowHandler handler = nullptr;
  int row = -1;
  EXPECT_EQ(FindPageMessageHandler(WM_TIMER, 0, 0, kSheetPage, &handler, &row), 0);
  NMHDR query = Notify(PSN_QUERYCANCEL);
  EXPECT_EQ(FindPageMessageHandler(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&query), kSheetPage, &handler, &row), 0);
  EXPECT_EQ(FindPageMessageHandler(WM_COMMAND, 0, 0, kSubDialogButtons, &handler, &row), 0);
  EXPECT_EQ(FindPageMessageHandler(WM_COMMAND, 0, 0, 5, &handler, &row), 0);
  EXPECT_EQ(DispatchPageMessage(nullptr, WM_COMMAND, 0, 0, 1, kSheetPage, nullptr), 0);
}

INT_PTR OwnRow(HWND, UINT, WPARAM, LPARAM, PageIndex, RouteContext*) { return 7; }

TEST(PageMessageTable, APageReplacesOnlyTheRowItNames) {
  RowHandler handler = OnPageSetActive;
  EXPECT_EQ(OverridePageRowHandler(OwnRow, kRowSetActive, &handler, kRowSetActive), 1);
  EXPECT_EQ(handler, OwnRow);
  handler = OnPageApply;
  EXPECT_EQ(OverridePageRowHandler(OwnRow, kRowSetActive, &handler, kRowApply), 1);
  EXPECT_EQ(handler, OnPageApply);
  EXPECT_EQ(OverridePageRowHandler(OwnRow, 25, &handler, kRowApply), 0);
  EXPECT_EQ(OverridePageRowHandler(OwnRow, kRowApply, &handler, 25), 0);
}

// Items whose hooks answer from a script and note the order they were called in.
std::vector<int> g_called;
INT_PTR g_answers[3];
INT_PTR Hook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem* item, const void*) {
  g_called.push_back(item->control_id);
  EXPECT_EQ(event->message, static_cast<std::int32_t>(message));
  return g_answers[item->control_id - 1];
}

TEST(RunItemHandlers, ADifferentAnswerReplacesTheDefaultAndTheSubDialogOkStopsAtTheFirst) {
  const ControlItem items[] = {{1, 0, nullptr, kTypeNone, Hook, nullptr, kNone, kNone, nullptr},
                               {2, 0, nullptr, kTypeNone, nullptr, nullptr, kNone, kNone, nullptr},
                               {3, 0, nullptr, kTypeNone, Hook, nullptr, kNone, kNone, nullptr}};
  struct Case {
    UINT message;
    INT_PTR first, third;
    INT_PTR result;
    std::vector<int> called;
  } cases[] = {
      {WM_COMMAND, 1, 1, 1, {1, 3}},       // every item answers the default
      {WM_COMMAND, 0, 1, 0, {1, 3}},       // the first differs
      {WM_NOTIFY, 5, 6, 6, {1, 3}},        // the last that differs stands
      {kMsgSubDialogOk, 4, 9, 4, {1}},     // 2526: the first that differs is returned at once
      {kMsgSubDialogOk, 1, 1, 1, {1, 3}},  // no refusal: every item is asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    g_called.clear();
    g_answers[0] = c.first;
    g_answers[2] = c.third;
    ControlEvent event{};
    EXPECT_EQ(RunItemHandlers(&event, c.message, 0, 0, items, 3, 1), c.result);
    EXPECT_EQ(g_called, c.called);
    EXPECT_EQ(event.next_handler, nullptr);
  }
}

TEST(ControlEvent, ChangedIdsAreAppendedAndLookedUp) {
  ControlEvent event{};
  const std::uint16_t first[] = {7, 8};
  EventSetChange(&event, 1, NewIdList(first, 2), nullptr);
  const std::uint16_t more[] = {0x0536};
  ASSERT_EQ(EventAppendChangedItems(&event, more, 1), 1);
  EXPECT_EQ(IdListLength(event.changed_ids), 3);
  EXPECT_TRUE(EventItemChanged(&event, DDMID::Orientation));
  EXPECT_TRUE(EventItemChanged(&event, DDMID::SkipBlankPages));
  EXPECT_FALSE(EventItemChanged(&event, DDMID::Collate));
  EXPECT_EQ(EventGetMode(nullptr), -1);
  GlobalFree(event.changed_ids);
}

// A PageData over settings with recognisable bytes.
class PageDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitSettingsBuffers(source_)); }
  void TearDown() override {
    FreePageData(&data_);
    FreeSettingsBuffers(source_);
  }
  SheetState sheet_;
  SettingsBuffers source_;
  PageData* data_ = nullptr;
};

TEST_F(PageDataTest, AnExtraBlockOf70000BytesSurvivesTheCopiesByteForByte) {
  constexpr std::uint32_t kSize = 70000;
  source_.extra = static_cast<std::uint8_t*>(GlobalAlloc(GPTR, kSize));
  source_.extra_size = kSize;
  for (std::uint32_t i = 0; i < kSize; ++i) source_.extra[i] = static_cast<std::uint8_t>(i * 7 + 3);
  data_ = CreatePageData(nullptr, &sheet_, source_, nullptr);
  ASSERT_NE(data_, nullptr);
  for (const SettingsBuffers* b : {&data_->current, &data_->initial}) {
    ASSERT_EQ(b->extra_size, kSize);
    ASSERT_NE(b->extra, source_.extra);
    EXPECT_EQ(std::memcmp(b->extra, source_.extra, kSize), 0);
  }
  EXPECT_FALSE(AreSettingsBuffersValid(data_->applied));
}

TEST_F(PageDataTest, CancelAfterApplyRestoresTheAppliedSettingsWithoutApplyTheStart) {
  source_.settings[100] = 1;
  data_ = CreatePageData(nullptr, &sheet_, source_, nullptr);
  ASSERT_NE(data_, nullptr);
  data_->current.settings[100] = 2;
  RestorePageSettings(data_, false);  // nothing applied: back to the start
  EXPECT_EQ(data_->current.settings[100], 1);
  data_->current.settings[100] = 3;
  ASSERT_TRUE(SaveAppliedSettings(data_));
  data_->current.settings[100] = 4;
  RestorePageSettings(data_, false);
  EXPECT_EQ(data_->current.settings[100], 3);
  data_->current.priv[10] = 9;
  RestorePageSettings(data_, true);  // forced: the start
  EXPECT_EQ(data_->current.settings[100], 1);
  EXPECT_EQ(data_->current.priv[10], 0);
}

// The engine finds a control of its page once and keeps it: a later lookup
// that would fail is not made. A control the page's rows name that cannot
// be found is a failed call the event keeps (the page is given up); a
// common button, which not every template has, is simply absent; a
// message's own control is taken from the message.
TEST_F(PageDataTest, APageFindsEachControlOnceAndAControlNotFoundIsAFailure) {
  data_ = CreatePageData(nullptr, &sheet_, source_, nullptr);
  ASSERT_NE(data_, nullptr);
  const HWND page = CreateWindowExW(0, u"Static", u"page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const HWND box = CreateWindowExW(0, u"Button", u"box", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 50, 10, page,
                                   reinterpret_cast<HMENU>(1200), nullptr, nullptr);
  const HWND other = CreateWindowExW(0, u"Button", u"other", WS_CHILD | BS_AUTOCHECKBOX, 0, 20, 50, 10, page,
                                     reinterpret_cast<HMENU>(1201), nullptr, nullptr);
  ASSERT_TRUE(page && box && other);
  // A window that is no dialog has no DWLP_USER: the engine finds its data all the same.
  (void)BindPageData(page, data_);
  ASSERT_EQ(GetPageData(page), data_);
  const auto item = [](std::int32_t id) {
    return ControlItem{id, 0, nullptr, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr};
  };
  ControlEvent event{};
  InitControlEvent(&event, page, nullptr, 0, WM_NOTIFY, kSheetPage);
  const ControlItem found = item(1200), missing = item(1299), defaults = item(1090), none = item(kNone);
  EXPECT_EQ(EventItemControl(&event, &found), box);
  {
    vplat::ScopedFailure lookups("GetDlgItem");
    EXPECT_EQ(EventItemControl(&event, &found), box);
    EXPECT_EQ(event.failure, 0u);
    // Its own window comes with a click; no lookup is made for it.
    ControlEvent click{};
    InitControlEvent(&click, page, nullptr, 0, WM_COMMAND, kSheetPage);
    click.source = MessageControl(WM_COMMAND, reinterpret_cast<LPARAM>(other));
    const ControlItem clicked = item(1201);
    EXPECT_EQ(EventItemControl(&click, &clicked), other);
    EXPECT_EQ(click.failure, 0u);
  }
  EXPECT_EQ(EventItemControl(&event, &defaults), nullptr);
  EXPECT_EQ(EventItemControl(&event, &none), nullptr);
  EXPECT_EQ(event.failure, 0u);
  EXPECT_EQ(EventItemControl(&event, &missing), nullptr);
  EXPECT_EQ(event.failure, static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  DestroyWindow(page);
}

// A control a page's row names that cannot be found while a message of
// the page is handled gives the page up: the user is told why, with the
// lookup's error, once, and the dialog closes as its Cancel closes it.
class PageGiveUpTest : public vorlui_test::ResourceHostTest {
 protected:
  void SetUp() override {
    ResourceHostTest::SetUp();
    ASSERT_TRUE(InitSettingsBuffers(source_));
  }
  void TearDown() override {
    FreePageData(&data_);
    FreeSettingsBuffers(source_);
    ResourceHostTest::TearDown();
  }
  SheetState sheet_;
  SettingsBuffers source_;
  PageData* data_ = nullptr;
};

// The clicked box's hook looks up the box beside it, as a row that shows
// one control by another does.
INT_PTR LooksUpItsNeighbour(ControlEvent* event, UINT, WPARAM, LPARAM, const ControlItem*, const void*) {
  (void)EventPageControl(event, 1201);
  return 0;
}

TEST_F(PageGiveUpTest, AControlNotFoundGivesThePageUpAndTellsTheUserOnce) {
  struct Case {
    const char* name;
    bool neighbour_made;  // the box beside is on the page
    DWORD lookup_fails;   // the lookup fails with this error (0: it does not)
    DWORD told;           // the error the user is told
  } cases[] = {
      {"the lookup fails", true, ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
      {"the control is not on the page", false, 0, ERROR_CONTROL_ID_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vplat::clear_message_boxes();
    FreePageData(&data_);
    data_ = CreatePageData(nullptr, &sheet_, source_, nullptr);
    ASSERT_NE(data_, nullptr);
    const HWND page = CreateWindowExW(0, u"Static", u"page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                      nullptr);
    const HWND box = CreateWindowExW(0, u"Button", u"box", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 50, 10, page,
                                     reinterpret_cast<HMENU>(1200), nullptr, nullptr);
    ASSERT_TRUE(page && box);
    if (c.neighbour_made)
      ASSERT_TRUE(CreateWindowExW(0, u"Button", u"beside", WS_CHILD | BS_AUTOCHECKBOX, 0, 20, 50, 10, page,
                                  reinterpret_cast<HMENU>(1201), nullptr, nullptr));
    (void)BindPageData(page, data_);
    const ControlItem items[] = {
        {1200, 0, nullptr, kTypeCheckBox, LooksUpItsNeighbour, nullptr, kNone, kNone, nullptr},
        {1201, 0, nullptr, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    };
    const auto click = [&] {
      ControlEvent event{};
      InitControlEvent(&event, page, nullptr, 0, WM_COMMAND, kModalDialog);
      event.source = MessageControl(WM_COMMAND, reinterpret_cast<LPARAM>(box));
      RouteContext route{&event, items, 2, kModalDialog};
      (void)OnPageControlMessage(page, WM_COMMAND, MAKEWPARAM(1200, BN_CLICKED), reinterpret_cast<LPARAM>(box), 0,
                                 &route);
    };
    {
      std::optional<vplat::ScopedFailure> lookups;
      if (c.lookup_fails) lookups.emplace("GetDlgItem", c.lookup_fails);
      click();
      // A second message of the page given up tells nothing more.
      click();
    }
    EXPECT_EQ(data_->given_up, c.told);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::u16string cause = u"(error " + vplat::from_utf8(std::to_string(c.told)) + u")";
    EXPECT_NE(boxes[0].text.find(cause), std::u16string::npos) << vplat::to_utf8(boxes[0].text);
    // The dialog is told to close as its Cancel closes it.
    MSG posted{};
    ASSERT_TRUE(PeekMessageW(&posted, page, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(posted.wParam), IDCANCEL);
    DestroyWindow(page);
  }
}

TEST_F(PageDataTest, APageDataNeedsASheetAndValidSettings) {
  EXPECT_EQ(CreatePageData(nullptr, nullptr, source_, nullptr), nullptr);
  SettingsBuffers empty;
  EXPECT_EQ(CreatePageData(nullptr, &sheet_, empty, nullptr), nullptr);
  PageData* none = nullptr;
  EXPECT_EQ(FreePageData(&none), 1);
  EXPECT_EQ(FreePageData(nullptr), 0);
}

TEST(Mnemonics, TheNamesLetterIsMarkedElseTheMnemonicFollows) {
  struct Case {
    std::u16string_view name, mnemonic, marker;
    bool marked;
    std::u16string_view out;
  } cases[] = {
      {u"Skip Blank Pages", u"(&K)", u"&", true, u"S&kip Blank Pages"},
      {u"Collate", u"(&o)", u"&", true, u"C&ollate"},
      {u"Orientation", u"(&X)", u"&", false, u"Orientation"},
      {u"Orientation", u"(&X)", u"", false, u"Orientation"},
      {u"Orientation", u"(&", u"&", false, u"Orientation"},  // a marker with no letter after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    std::u16string out;
    EXPECT_EQ(InsertMnemonic(c.name, c.mnemonic, c.marker, out), c.marked);
    EXPECT_EQ(out, c.out);
  }
}

// The resource file of the driver, reached through vorlui's module state.
using LabelTest = vorlui_test::ResourceHostTest;
TEST_F(LabelTest, ALabelHasTheNameWithItsMnemonicTheExtraTextAndTheSuffix) {
  // Strings: 9024 "(&K)", 9282 "(&B)", 466 ":", marker 5188 "&".
  EXPECT_EQ(BuildMnemonicLabel(u"Skip Blank Pages", 9024, 466, {}), u"S&kip Blank Pages:");
  EXPECT_EQ(BuildMnemonicLabel(u"Copies", 9282, 466, u" (1-999)"), u"Copies (1-999)(&B):");
  EXPECT_EQ(BuildMnemonicLabel(u"Page Borders", 9282, kNone, {}), u"Page &Borders");
  EXPECT_EQ(BuildMnemonicLabel(u"Plain", kNone, kNone, {}), u"Plain");
  const std::u16string long_name(300, u'x');
  EXPECT_EQ(BuildMnemonicLabel(long_name, kNone, 466, {}).size(), kLabelChars - 1);
}

TEST(ConflictModes, EachSettingTakesItsModeWithAndWithoutAValue) {
  struct Case {
    DDMID id;
    bool with_value;
    std::uint16_t mode;
  } cases[] = {
      {DDMID::Copies, true, 0x0C},        {DDMID::Copies, false, 0x0C},
      {DDMID::ScalePercent, true, 0x08},  {DDMID::StampAdd, true, 0x10},
      {DDMID::PosterTiles, false, 0x24},  {DDMID::PosterTiles, true, 0x44},
      {DDMID::PageLayout, true, 0x64},    {DDMID::PaperSize, true, 0x44},
      {DDMID::Orientation, false, 0x01},  {DDMID::Orientation, true, 0x84},
      {DDMID::PagesPerSheet, true, 0x84}, {DDMID::Collate, true, 4},  // no row: mode 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.id));
    EXPECT_EQ(ConflictModeOf(c.id, c.with_value), c.mode);
  }
  EXPECT_EQ(kConflictModeTable.back().id, DDMID::None);
}

// The font sizes keep their fixed ranges; the watermark's angles, which
// have a range of their own too, and settings without one are no font size.
TEST(FontSizeRanges, EachFontSizeHasItsRangeAndOtherSettingsNone) {
  struct Case {
    DDMID id;
    bool found;
    std::int32_t low, high;
  } cases[] = {
      {DDMID::WatermarkFontHeight, true, 7, 600},    {DDMID::AnnotationFontHeight, true, 5, 24},
      {DDMID::DefaultDeviceFontSize, true, 50, 240}, {DDMID::WatermarkAngle, false, -1, -1},
      {DDMID::Copies, false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.id));
    std::int32_t low = -1, high = -1;
    EXPECT_EQ(FontSizeRange(c.id, low, high), c.found);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

// Each colour code of a swatch list shows its own colour, never the first
// swatch for all of them.
TEST(SwatchColour, EachCodeShowsItsOwnColour) {
  struct Case {
    DDMID id;
    std::int16_t code;
    COLORREF colour;
  } cases[] = {
      {DDMID::WatermarkColorCode, 1, 0x0033FF}, {DDMID::WatermarkColorCode, 2, 0x3399FF},
      {DDMID::WatermarkColorCode, 3, 0x00CCFF}, {DDMID::WatermarkColorCode, 6, 0x93518D},
      {DDMID::WatermarkColorCode, 7, 0x000000}, {DDMID::Copies, 5, 0xCC6633},
      {DDMID::WatermarkColorCode, 0, 0x000000},  // no swatch: black
      {DDMID::WatermarkColorCode, 9, 0x000000},
      {DDMID::Copies, 8, 0x000000},  // the custom colour is the watermark's only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << vorl::to_u16(c.id) << " code " << c.code);
    EXPECT_EQ(SwatchColour(c.id, c.code, SettingsView()), c.colour);
  }
}

}  // namespace
}  // namespace vorlui
