// The conflict notices of a setting change: the conflict modes and the
// decisions by conflict kind as tables, with the user's answers scripted and
// the texts of the boxes as the resource file words them; then a change made
// on the page the way a user makes it, asked about and answered, and a
// second change while the question is up, which is refused.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "control_page.h"
#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/page_caches.h"
#include "controls/setting_change.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/settings/settings_records.h"
#include "sheet_steps.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using namespace vorlui;
using ConflictNoticesTest = ControlPageTest;

// The rules of the test model (vorl-c3550-trays.json) fire on these
// contrasts while the brightness is above 5.
constexpr std::int16_t kAsks = 2, kAsksOrUndoes = 1, kNotice = -1, kConflicts = -2,
                       kConflictsWithTrays = -3, kMovesStaple = 4, kPutsBack = -4, kNoRule = 0;

// The resolver's answer to the contrast changed to *value, evaluated with the
// setting's own record as the engine evaluates a value of a range.
PclStatus EvaluateContrast(HANDLE printer, PageData* data, std::int16_t* value, ChangeResult* result) {
  return ApplySettingChange(kResolveNormal, printer, data->sheet->model, data->current.settings, data->current.priv,
                            nullptr, DDMID::Contrast, kValueShort, value, result, nullptr, 1);
}

TEST(ConflictModes, ThePerSettingModeTableGivesTheModeWithAndWithoutAValue) {
  struct Case {
    DDMID id;
    bool with_value;
    std::uint16_t mode;
  } cases[] = {
      {DDMID::Copies, true, 0x0C},     {DDMID::Copies, false, 0x0C},        {DDMID::Brightness, true, 0x08},
      {DDMID::StampAdd, true, 0x10},   {DDMID::PosterTiles, true, 0x44},    {DDMID::PosterTiles, false, 0x24},
      {DDMID::PageLayout, true, 0x64}, {DDMID::PaperSize, true, 0x44},      {DDMID::Orientation, true, 0x84},
      {DDMID::Orientation, false, 0x01}, {DDMID::PagesPerSheet, true, 0x84}, {DDMID::Duplex, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << vorl::to_u16(c.id) << (c.with_value ? " with a value" : " without"));
    EXPECT_EQ(ConflictModeOf(c.id, c.with_value), c.mode);
  }
  EXPECT_EQ(kConflictModeTable.size(), 55u);
  EXPECT_EQ(kConflictModeTable.back().id, DDMID::None);
}

TEST_F(ConflictNoticesTest, EachModeGivesItsFirstAction) {
  const SettingsContext context{data_->sheet->model, View()};
  struct Case {
    std::uint16_t mode;
    std::int16_t contrast;
    std::uint16_t action, notice;
  } cases[] = {
      {1, 2, kActionRefused, 0},         {4, 2, kActionAsk, kNoticeReport},
      {36, 2, kActionAsk, kNoticeReport}, {132, 2, kActionAsk, kNoticeReport},
      {68, 2, kActionAsk, kNoticeReportThenOutputSize}, {100, 2, kActionAsk, kNoticeReportThenOutputSize},
      {8, 2, kActionGoOn, 0},            {8, 9, kActionAsk, kNoticeRange},
      {12, 2, kActionAsk, kNoticeReport}, {12, -9, kActionAsk, kNoticeRange},
      {2, 2, kActionError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", contrast " << c.contrast);
    std::int16_t value = c.contrast;
    const ChangeItem change{DDMID::Contrast, kValueShort, &value};
    std::uint16_t notice = 0;
    RangeNotice range;
    EXPECT_EQ(ClassifyConflict(printer_handle_, context, change, c.mode, &notice, &range), c.action);
    EXPECT_EQ(notice, c.notice);
    if (c.notice == kNoticeRange) {
      EXPECT_EQ(range.minimum, -4);
      EXPECT_EQ(range.maximum, 4);
    }
  }
}

TEST_F(ConflictNoticesTest, ARangeWarningNamesTheValueAndItsLimitsAsTheUserSeesThem) {
  const SettingsContext context{data_->sheet->model, View()};
  struct Case {
    const char* what;
    DDMID id;
    std::int32_t value;
    std::uint32_t input_flags;
    const char16_t* text;
  } cases[] = {
      {"a font height from its box", DDMID::WatermarkFontHeight, 601, kRangeFromEditBox,
       u"The font size must lie between 7 and 600."},
      {"a device font size in tenths", DDMID::DefaultDeviceFontSize, 300, kRangeFromEditBox,
       u"The font size must lie between 5 and 24."},
      {"an angle in tenths of a degree", DDMID::WatermarkFontEscapement, 950, kRangeFromEditBox,
       u"The angle of the watermark must lie between -90 and 90."},
      {"a setting with the model's range", DDMID::Contrast, 9, 0, u"Contrast Adjustment must lie between -4 and 4."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    std::int32_t value = c.value;
    const ChangeItem change{c.id, kValueLong, &value};
    std::uint16_t notice = 0;
    RangeNotice range;
    range.input_flags = c.input_flags;
    ASSERT_EQ(CheckNumericRange(context, change, &notice, &range), kActionAsk);
    ASSERT_EQ(notice, kNoticeRange);
    EXPECT_EQ(ShowWarningMessage(nullptr, context, c.id, range), 0);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
    EXPECT_EQ(boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
  }
  // Inside the range nothing is to be said.
  std::int32_t inside = 600;
  std::uint16_t notice = 0;
  RangeNotice range;
  range.input_flags = kRangeFromEditBox;
  EXPECT_EQ(CheckNumericRange(context, ChangeItem{DDMID::WatermarkFontHeight, kValueLong, &inside}, &notice, &range),
            kActionGoOn);
}

TEST_F(ConflictNoticesTest, AConflictIsReportedByItsKindAndTheUsersAnswerDecides) {
  ASSERT_EQ(View().SetNumber(DDMID::Brightness, 10), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  const std::u16string asks = u"changes these settings.\nNow:\nBrightness Adjustment: 10\nAfter the change:\n"
                              u"Brightness Adjustment: 5\nDo you want to go on?";
  struct Case {
    const char* what;
    std::int16_t contrast;
    std::uint16_t kind;
    std::vector<int> answers;
    std::uint16_t action;
    std::u16string text;  // empty: no box
    bool forced = false;  // the rule's kind is replaced by `kind`
  } cases[] = {
      {"no rule fires", kNoRule, conflict_kind::kNone, {}, kActionGoOn, u""},
      // (The resolver lets no rule report kind 2 itself.)
      {"dependents: a warning", kAsks, conflict_kind::kWarnDependents, {}, kActionRefused,
       u"Contrast Adjustment cannot be set to 2 while these settings stay as they are:\nBrightness Adjustment: 10\n",
       true},
      {"dependents: asked, OK", kAsks, conflict_kind::kAskDependents, {IDOK}, kActionGoOn,
       u"Setting Contrast Adjustment to 2 " + asks},
      {"dependents: asked, Cancel", kAsks, conflict_kind::kAskDependents, {IDCANCEL}, kActionRefused,
       u"Setting Contrast Adjustment to 2 " + asks},
      {"dependents or undo: OK", kAsksOrUndoes, conflict_kind::kAskDependentsOrUndo, {IDOK}, kActionGoOn,
       u"Setting Contrast Adjustment to 1 " + asks},
      {"dependents or undo: Cancel", kAsksOrUndoes, conflict_kind::kAskDependentsOrUndo, {IDCANCEL},
       kActionGoOnWithout, u"Setting Contrast Adjustment to 1 " + asks},
      {"a rule's notice", kNotice, conflict_kind::kRuleNotice, {}, kActionGoOnWithout,
       u"Contrast Adjustment cannot be changed while these settings stay as they are:\nBrightness Adjustment: 10\n"},
      {"two values conflict", kConflicts, conflict_kind::kValueConflictFirst, {}, kActionRefused,
       u"Contrast Adjustment cannot be set to -2: it conflicts with another setting."},
      {"a value conflicts with the trays", kConflictsWithTrays, 12, {}, kActionRefused,
       u"Contrast Adjustment cannot be set to -3 with the paper and trays chosen."},
      // A question whose rule would put the contrast back is no choice:
      // the user is told it cannot be set, and it is not.
      {"a question that would undo the change", kPutsBack, conflict_kind::kAskDependents, {IDOK}, kActionRefused,
       u"Contrast Adjustment cannot be set to -4: it conflicts with another setting."},
      {"the rule's changes asked, OK", kMovesStaple, conflict_kind::kAskRuleChange, {IDOK}, kActionGoOn,
       u"Setting Contrast Adjustment to 4 moves the finishing position (now Off).\nAfter the change:\n"
       u"Brightness Adjustment: 5\n"
       u"Staple: Top Left\nDo you want to go on?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    vplat::answer_message_boxes(c.answers);
    std::int16_t value = c.contrast;
    ChangeResult* result = AllocChangeResult();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(EvaluateContrast(printer_handle_, data_, &value, result),
              kResolveOk);
    if (c.forced) result->conflict_kind = c.kind;
    EXPECT_EQ(result->conflict_kind, c.kind);
    const ChangeItem change{DDMID::Contrast, kValueShort, &value};
    EXPECT_EQ(ReportConflict(nullptr, context, change, nullptr, nullptr, *result), c.action);
    const auto boxes = vplat::message_boxes();
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
    }
    FreeChangeResult(result);
  }
  // A kind no table row names is an error.
  ChangeResult* odd = AllocChangeResult();
  odd->conflict_kind = conflict_kind::kReadOnly;
  std::int16_t value = 2;
  EXPECT_EQ(ReportConflict(nullptr, context, ChangeItem{DDMID::Contrast, kValueShort, &value}, nullptr, nullptr, *odd),
            kActionError);
  FreeChangeResult(odd);
}

// On the page: copies typed into their box ask whether collation may come
// on; OK applies both, Cancel neither.
TEST_F(ConflictNoticesTest, AChangeOnThePageIsAskedAboutAndTheAnswerIsObeyed) {
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    ASSERT_EQ(View().SetNumber(DDMID::Copies, 1), SettingStatus::Ok);
    ASSERT_EQ(View().SetNumber(DDMID::Collate, 0), SettingStatus::Ok);
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({answer});
    RunPage([&](HWND page) {
      ASSERT_TRUE(ui::type(GetDlgItem(page, 1011), u"3"));
      ui::click(GetDlgItem(page, 3837));  // leaving the box commits it
      WCHAR shown[8] = {};
      GetDlgItemTextW(page, 1011, shown, 8);
      EXPECT_EQ(std::u16string(shown), answer == IDOK ? u"3" : u"1");
      EXPECT_EQ(IsDlgButtonChecked(page, 1031) == BST_CHECKED, answer == IDOK);
    });
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Setting Copies to 3 changes these settings.\nNow:\nCollate: Off\nAfter the change:\n"
                             u"Collate: On\n"
                             u"Do you want to go on?");
    EXPECT_EQ(Stored(DDMID::Copies), answer == IDOK ? 3 : 1);
    EXPECT_EQ(Stored(DDMID::Collate), answer == IDOK ? 1 : 0);
  }
}

// While the question is up, the user moves the contrast's scroll bar: the
// change is refused and changes nothing; the answer then applies the rule.
TEST_F(ConflictNoticesTest, AChangeWhileANoticeIsUpIsRefusedAndChangesNothing) {
  ASSERT_EQ(View().SetNumber(DDMID::Copies, 1), SettingStatus::Ok);
  ASSERT_EQ(View().SetNumber(DDMID::Collate, 0), SettingStatus::Ok);
  ASSERT_EQ(View().SetNumber(DDMID::Contrast, 0), SettingStatus::Ok);
  vplat::clear_message_boxes();
  RunPage([&](HWND page) {
    int boxes = 0;
    ui::ScopedModalScript during_box([&](HWND box) {
      if (ui::dialog_template_id(box) != 0) return false;
      ++boxes;
      // The scroll bar the way a user moves it...
      SendMessageW(page, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2 + 4),
                   reinterpret_cast<LPARAM>(GetDlgItem(page, 1500)));
      // ...and the engine's own answer to such a change.
      ControlEvent event = EventFor(page, WM_HSCROLL);
      const ControlItem* item = ItemOf(1500);
      std::int16_t two = 2;
      std::uint16_t* changed = nullptr;
      EXPECT_EQ(ChangeSettingFromControl(&event, item, GetCurrentOptionEntry(page, item), kValueShort, &two, &changed),
                kChangeRefused);
      EXPECT_EQ(changed, nullptr);
      EXPECT_EQ(Stored(DDMID::Contrast), 0);
      EXPECT_EQ(Stored(DDMID::Copies), 1);
      return ui::click(GetDlgItem(box, IDOK));
    });
    ASSERT_TRUE(ui::type(GetDlgItem(page, 1011), u"3"));
    ui::click(GetDlgItem(page, 3837));
    EXPECT_EQ(boxes, 1);
  });
  EXPECT_EQ(Stored(DDMID::Contrast), 0);
  EXPECT_EQ(Stored(DDMID::Copies), 3);
  EXPECT_EQ(Stored(DDMID::Collate), 1);
}

// The user's answer reaches the job printed with the page's settings: the
// three copies that came with collation print collated, the driver
// replaying the pages (the printer is asked for one copy), so the marked
// first and third pages and the empty second one come in that order three
// times.
TEST_F(ConflictNoticesTest, TheResolvedSettingsReachThePrintedJob) {
  ASSERT_EQ(View().SetNumber(DDMID::Copies, 1), SettingStatus::Ok);
  ASSERT_EQ(View().SetNumber(DDMID::Collate, 0), SettingStatus::Ok);
  vplat::answer_message_boxes({IDOK});
  RunPage([&](HWND page) {
    ASSERT_TRUE(ui::type(GetDlgItem(page, 1011), u"3"));
    ui::click(GetDlgItem(page, 3837));
  });
  ASSERT_EQ(Stored(DDMID::Collate), 1);
  const Bytes devmode(data_->current.settings, data_->current.settings + 1532);
  SIZE printable{};
  const Bytes stream = PrintThreePages(devmode, printable);
  ASSERT_FALSE(stream.empty());
  const std::string text(stream.begin(), stream.end());
  EXPECT_NE(text.find("@PJL SET QTY=1"), std::string::npos);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 30, 9, out);
  ASSERT_TRUE(failure.empty()) << failure;
  std::string marks;
  for (int n = 1; n <= 9; ++n) {
    vplat::DibPicture picture;
    ASSERT_TRUE(vplat::read_png(out / ("page-" + std::to_string(n) + ".png"), picture));
    bool dark = false;
    for (std::size_t i = 0; !dark && i + 2 < picture.bits.size(); i += 4)
      dark = picture.bits[i] < 128 && picture.bits[i + 1] < 128 && picture.bits[i + 2] < 128;
    marks += dark ? 'R' : '-';
  }
  EXPECT_EQ(marks, "R-RR-RR-R");
  std::filesystem::copy_file(out / "page-4.png", Picture("conflict_collated_copy_2_page_1.png"),
                             std::filesystem::copy_options::overwrite_existing);
}

// A nested sheet and a modal dialog opened by push buttons edit a copy of
// the page's settings: what is changed there and cancelled leaves the page
// as it was; what is changed and taken with OK comes back to it.
TEST_F(ConflictNoticesTest, ANestedSheetCancelledLeavesThePageAsItWasAndItsOkBringsTheChangeBack) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ASSERT_EQ(View().SetNumber(DDMID::Collate, 1), SettingStatus::Ok);
    RunPage([&](HWND page) {
      bool saw_copy = false;
      vplat::testing::SheetSteps steps({[&](HWND frame) {
                                          // The nested page shows the page's value; the user turns it off.
                                          const HWND nested = vplat::testing::current_page(frame);
                                          saw_copy = IsDlgButtonChecked(nested, 1031) == BST_CHECKED;
                                          ui::click(GetDlgItem(nested, 1031));
                                        },
                                        vplat::testing::click_button(ok ? u"OK" : u"Cancel")});
      ui::click(GetDlgItem(page, 1507));
      EXPECT_EQ(steps.done(), 2u);
      EXPECT_TRUE(saw_copy);
      // The page shows what came back.
      EXPECT_EQ(IsDlgButtonChecked(page, 1031) == BST_CHECKED, !ok);
    });
    EXPECT_EQ(Stored(DDMID::Collate), ok ? 0 : 1);
  }
}

TEST_F(ConflictNoticesTest, AModalDialogCancelledLeavesThePageAsItWasAndItsOkBringsTheChangeBack) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ASSERT_EQ(View().SetText(DDMID::IdentityUserName, u"ann"), SettingStatus::Ok);
    RunPage([&](HWND page) {
      bool saw_copy = false;
      ui::ScopedModalScript script([&](HWND dialog) {
        if (ui::dialog_template_id(dialog) != 3550) return false;
        WCHAR shown[40] = {};
        GetDlgItemTextW(dialog, 1343, shown, 40);
        saw_copy = std::u16string(shown) == u"ann";
        ui::type(GetDlgItem(dialog, 1343), u"bob");
        return ui::click(GetDlgItem(dialog, ok ? 1092 : 1091));
      });
      ui::click(GetDlgItem(page, 1508));
      EXPECT_TRUE(saw_copy);
    });
    EXPECT_EQ(std::u16string(View().Text(DDMID::IdentityUserName).value_or(u"?")), ok ? u"bob" : u"ann");
  }
}

// A poster's output against its paper: the tiles (2 x 2 here) times the
// paper against the document's paper times the scale. Within the tiles it
// fits; beyond them it does not (13); a scale that leaves a whole tile over
// makes it larger than needed (14). The settings involved are listed but for
// the one changed.
TEST_F(ConflictNoticesTest, APostersOutputSizeIsCheckedAgainstItsPaper) {
  for (const auto& [id, value] : {std::pair{DDMID::PageLayout, 1}, {DDMID::ScalingOn, 1}, {DDMID::PosterTiles, 0x0202},
                                  {DDMID::PaperSize, 9}, {DDMID::OutputPaper, 267}})
    ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  struct Case {
    std::uint16_t scale;
    std::uint16_t answer;
  } cases[] = {{150, 0}, {200, 0}, {250, 13}, {100, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    std::uint16_t scale = c.scale;
    std::vector<std::uint16_t> ids;
    EXPECT_EQ(CheckOutputSizeFit(context, ChangeItem{DDMID::ScalePercent, kValueUShort, &scale}, ids), c.answer);
    if (c.answer == 0) {
      EXPECT_TRUE(ids.empty());
    } else {
      EXPECT_EQ(ids, (std::vector<std::uint16_t>{vorl::to_u16(DDMID::PaperSize), vorl::to_u16(DDMID::OutputPaper),
                                                  vorl::to_u16(DDMID::PosterTiles), vorl::to_u16(DDMID::ScalingOn)}));
    }
  }
  // Not a poster, or a scale not set by hand: nothing to check.
  std::uint16_t normal = 0;
  std::vector<std::uint16_t> ids;
  EXPECT_EQ(CheckOutputSizeFit(context, ChangeItem{DDMID::PageLayout, kValueUShort, &normal}, ids), 0);
}

// The page's Defaults button sets every setting of its items back to its
// default through the resolver; defaults that need no repair come back
// without a notice.
TEST_F(ConflictNoticesTest, DefaultsSetThePageBackWithoutANoticeWhenNothingNeedsRepair) {
  for (const auto& [id, value] : {std::pair{DDMID::Orientation, 2}, {DDMID::Collate, 0}, {DDMID::Copies, 5}})
    ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok);
  vplat::clear_message_boxes();
  RunPage([&](HWND page) {
    ui::click(GetDlgItem(page, 1090));
    // The page shows the defaults at once.
    EXPECT_TRUE(IsDlgButtonChecked(page, 3836) == BST_CHECKED);
    EXPECT_TRUE(IsDlgButtonChecked(page, 1031) == BST_CHECKED);
  });
  EXPECT_TRUE(vplat::message_boxes().empty());
  EXPECT_EQ(Stored(DDMID::Orientation), 1);
  EXPECT_EQ(Stored(DDMID::Collate), 1);
  EXPECT_EQ(Stored(DDMID::Copies), 1);
}

// A dependent line names a setting the fired rule changes: an action whose
// setting already holds the rule's value changes nothing and is left out.
TEST_F(ConflictNoticesTest, ADependentNoticeLeavesOutTheSettingsARuleFindsAlreadySet) {
  ASSERT_EQ(View().SetNumber(DDMID::Brightness, 10), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  const std::u16string head =
      u"Contrast Adjustment cannot be set to 4 while these settings stay as they are:\nBrightness Adjustment: 10\n";
  const struct {
    std::int32_t staple;
    std::u16string text;
  } cases[] = {{0, head + u"Staple: Off\n"}, {1, head}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.staple);
    ASSERT_EQ(View().SetNumber(DDMID::StaplePosition, c.staple), SettingStatus::Ok);
    std::int16_t value = kMovesStaple;
    ChangeResult* result = AllocChangeResult();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(EvaluateContrast(printer_handle_, data_, &value, result),
              kResolveOk);
    result->conflict_kind = conflict_kind::kWarnDependents;
    vplat::clear_message_boxes();
    EXPECT_EQ(ReportConflict(nullptr, context, ChangeItem{DDMID::Contrast, kValueShort, &value}, nullptr, nullptr,
                             *result),
              kActionRefused);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    FreeChangeResult(result);
  }
}

// A contrast of 3 fires an information rule and a quiet rule together: the
// user is told what the information rule changed, not the quiet rule's
// staple, nor the colour the colour-balance page shows.
TEST_F(ConflictNoticesTest, AnAppliedChangeIsToldByItsInformationRulesAlone) {
  ASSERT_EQ(View().SetNumber(DDMID::Brightness, 10), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  std::int16_t value = 3;
  ChangeResult* result = AllocChangeResult();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(EvaluateContrast(printer_handle_, data_, &value, result),
            kResolveOk);
  ASSERT_EQ(result->first_count, 2);
  vplat::clear_message_boxes();
  // Nothing is written yet: the settings as they are are those the change
  // started from.
  EXPECT_EQ(
      ShowAppliedChangeInfo(nullptr, context, context, ChangeItem{DDMID::Contrast, kValueShort, &value}, *result),
      kActionChanged);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"These settings were changed to suit your choice.\nBefore the change:\n"
                           u"Brightness Adjustment: 10\nAfter the change:\nBrightness Adjustment: 5\n");
  // Without an information rule among them nothing is shown.
  result->first_count = 0;
  vplat::clear_message_boxes();
  EXPECT_EQ(
      ShowAppliedChangeInfo(nullptr, context, context, ChangeItem{DDMID::Contrast, kValueShort, &value}, *result),
      kActionChanged);
  EXPECT_TRUE(vplat::message_boxes().empty());
  result->first_count = 2;
  FreeChangeResult(result);
}

// A setting the application sets says so behind its name, not behind its values.
TEST_F(ConflictNoticesTest, ASettingTheApplicationSetsIsNamedSo) {
  ASSERT_EQ(View().SetNumber(DDMID::PictureFinishingState, 1), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  EXPECT_EQ(BuildConflictText(context, DDMID::PictureFinishingState, nullptr), u"Sheet Order (as the application sets it)");
  std::uint16_t front = 0;
  EXPECT_EQ(BuildConflictText(context, DDMID::PictureFinishingState, &front), u"Front First");
  EXPECT_EQ(BuildSettingLine(context, DDMID::PictureFinishingState, nullptr),
            u"Sheet Order (as the application sets it): Back First");
}

// A user-defined paper is named by its slot's name and its size in the
// sheet's unit; a tray that takes user-defined sizes is followed by the sizes
// it takes where the notice asks for them.
TEST_F(ConflictNoticesTest, AUserPaperIsNamedBySlotAndSizeAndATrayByTheSizesItTakes) {
  ASSERT_EQ(View().SetTextCut(vorl::custom_paper_name(0), u"Poster board"), SettingStatus::Ok);
  ASSERT_EQ(View().SetNumber(vorl::custom_paper_width(0), 2100), SettingStatus::Ok);
  ASSERT_EQ(View().SetNumber(vorl::custom_paper_height(0), 2970), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  NoticeStyle metric, inches, tenths, ranges;
  inches.unit_flags[0] = 1;
  tenths.unit_flags[0] = tenths.unit_flags[1] = 1;
  ranges.tray_ranges = true;
  const struct {
    const char* what;
    DDMID id;
    std::uint16_t value;
    const NoticeStyle& style;
    std::u16string text;
  } cases[] = {
      {"paper, millimetres", DDMID::PaperSize, 262, metric, u"Poster board (210 x 297 mm)"},
      {"output paper, inches", DDMID::OutputPaper, 262, inches, u"Poster board (8.27 x 11.69 in)"},
      {"paper, inches to a tenth", DDMID::PaperSize, 262, tenths, u"Poster board (8.3 x 11.7 in)"},
      {"a paper of the model", DDMID::PaperSize, 9, metric, u"A4"},
      {"tray with its sizes", DDMID::InputTray, 4, ranges, u"MP Tray (90 - 320 x 140 - 457 mm)"},
      {"tray without them", DDMID::InputTray, 4, metric, u"MP Tray"},
      {"tray of standard sizes only", DDMID::InputTray, 2, ranges, u"Cassette 3"},
      {"the source that follows another", DDMID::InputTray, 258, ranges, u"Printer Default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildConflictText(context, c.id, &c.value, c.style), c.text);
  }
  // The notices' lines of the sheet show the size of the user's paper.
  ASSERT_EQ(View().SetNumber(DDMID::PaperSize, 262), SettingStatus::Ok);
  EXPECT_EQ(BuildDependentChangeText(context, {vorl::to_u16(DDMID::PaperSize)}, kGivenText),
            u"Paper Size: Poster board (210 x 297 mm)\n");
}

// The device positions stay where they are on the paper; the choices follow
// the page when its orientation or position class changes. Device values:
// position 1, staple row 1 (0x0101), punch row 2 (0x0202).
TEST_F(ConflictNoticesTest, TheFinishingChoicesFollowThePageWhenItTurns) {
  const struct {
    const char* what;
    DDMID changed;
    std::uint16_t orientation, position_class;
    std::int32_t position, staple, punch;
  } cases[] = {
      {"portrait, class 1", DDMID::PagesPerSheet, 1, 1, 6, 3, 4},
      {"landscape, class 1", DDMID::Orientation, 2, 1, 5, 5, 1},
      {"portrait, class 2", DDMID::PagesPerSheet, 1, 2, 5, 5, 1},
      {"landscape, class 8", DDMID::Orientation, 2, 8, 6, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The new value is written before the choices are remapped, as a change does.
    for (const auto& [id, value] : {std::pair{DDMID::Orientation, std::int32_t{c.orientation}},
                                    {DDMID::PagesPerSheet, std::int32_t{c.position_class}},
                                    {DDMID::FinishingPositionDevice, 1},
                                    {DDMID::StapleDevice, 0x0101},
                                    {DDMID::PunchDevice, 0x0202}})
      ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok);
    const SettingsContext context{data_->sheet->model, View()};
    std::uint16_t value = c.changed == DDMID::Orientation ? c.orientation : c.position_class;
    EXPECT_EQ(RemapFinishingPositions(context, ChangeItem{c.changed, kValueUShort, &value}), 1);
    EXPECT_EQ(Stored(DDMID::FinishingPosition), c.position);
    EXPECT_EQ(Stored(DDMID::StaplePosition), c.staple);
    EXPECT_EQ(Stored(DDMID::PunchPosition), c.punch);
  }
  // Another setting remaps nothing.
  const SettingsContext context{data_->sheet->model, View()};
  std::int16_t copies = 2;
  EXPECT_EQ(RemapFinishingPositions(context, ChangeItem{DDMID::Copies, kValueShort, &copies}), 0);
}

// On the page: the user turns the page to landscape and the stapled corner
// is named for the turned page.
TEST_F(ConflictNoticesTest, TurningThePageOnThePageRemapsTheStaple) {
  for (const auto& [id, value] : {std::pair{DDMID::Orientation, 1}, {DDMID::PagesPerSheet, 1},
                                  {DDMID::FinishingPositionDevice, 1}, {DDMID::StapleDevice, 0x0101},
                                  {DDMID::PunchDevice, 0x0202}})
    ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok);
  vplat::clear_message_boxes();
  RunPage([&](HWND page) { ui::click(GetDlgItem(page, 3837)); });
  EXPECT_EQ(Stored(DDMID::Orientation), 2);
  EXPECT_EQ(Stored(DDMID::FinishingPosition), 5);
  EXPECT_EQ(Stored(DDMID::StaplePosition), 5);
  EXPECT_EQ(Stored(DDMID::PunchPosition), 1);
}

// Defaults whose rules repair settings the page does not show ask first
// (the rule's trigger and condition both go back to their defaults): Cancel
// leaves every setting as it was, the page's own included; OK keeps the
// page's defaults and the repairs.
TEST_F(ConflictNoticesTest, DefaultsAskAboutARepairThePageDoesNotShowAndCancelKeepsEverything) {
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    for (const auto& [id, value] : {std::pair{DDMID::Copies, 5}, {DDMID::Orientation, 2},
                                    {DDMID::BalanceColor, 2}, {DDMID::PictureFinishingState, 1}})
      ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok);
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({answer});
    RunPage([&](HWND page) {
      ui::click(GetDlgItem(page, 1090));
      EXPECT_EQ(IsDlgButtonChecked(page, 3836) == BST_CHECKED, answer == IDOK);
    });
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(vplat::to_utf8(boxes[0].text),
              "These settings go back to values the other settings allow.\nBefore the change:\n"
              "Sheet Order (as the application sets it): Back First\n"
              "Balance Colour: Magenta\n"
              "After the change:\n"
              "Sheet Order (as the application sets it): Front First\n"
              "Balance Colour: Black\n"
              "Do you want to keep these changes?");
    EXPECT_EQ(Stored(DDMID::PictureFinishingState), answer == IDOK ? 0 : 1);
    EXPECT_EQ(Stored(DDMID::Copies), answer == IDOK ? 1 : 5);
    EXPECT_EQ(Stored(DDMID::Orientation), answer == IDOK ? 1 : 2);
    EXPECT_EQ(Stored(DDMID::BalanceColor), answer == IDOK ? 0 : 2);
  }
}

// What a setting holds now, as a page tells it: its name and its value's.
TEST_F(ConflictNoticesTest, AValueConflictTextNamesTheSettingAndItsValueNow) {
  ASSERT_EQ(View().SetNumber(DDMID::ResolutionPair, 0x04B004B0), SettingStatus::Ok);
  const SettingsContext context{data_->sheet->model, View()};
  EXPECT_EQ(BuildValueConflictText(context, DDMID::ResolutionPair), u"Resolution was set back to 1200 dpi.");
  ASSERT_EQ(View().SetNumber(DDMID::ResolutionPair, 0x02580258), SettingStatus::Ok);
  EXPECT_EQ(BuildValueConflictText(context, DDMID::ResolutionPair), u"Resolution was set back to 600 dpi.");
}

}  // namespace
}  // namespace vorlui_test
