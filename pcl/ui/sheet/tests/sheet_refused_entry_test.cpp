// A refused entry as a user meets it in "Printing Preferences": a name
// already used, a number out of range. The user is told once, the box gets
// the focus back with its text selected, and what the user types next
// replaces it: OK stores the new entry, not the new one followed by the old.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pclcommon/stamps/stamps_store.h"
#include "pclcommon/stores/favourites_store.h"
#include "sheet_steps.h"
#include "vplat/common_dialog_services.h"
#include "vplat/files.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "watermark_fixture.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kOk = 1092;
constexpr int kAddButton = 1355, kOrganiseButton = 1356, kAddDialog = 929, kOrganiseDialog = 930;
constexpr int kFavouriteName = 1698, kFavouriteList = 1707, kRename = 1705, kImport = 1715, kExport = 1716;
constexpr int kNewWatermark = 1358, kEditor = 525, kEditorOk = 1408, kStampName = 1369;
constexpr int kJobType = 1699, kJobModeSettings = 3833, kSecureDialog = 533, kSecureUser = 1549, kSecurePin = 1550;
constexpr int kMaxFavourites = 28;

// The sanitizer build, several times slower, takes the favourites' names
// (boxes of the pages' own hooks), and leaves the imports to the default
// build (DialogLeavingTest leaves the organise dialog by Escape there too).
#ifdef VORL_SANITIZED_BUILD
constexpr bool kEveryCase = false;
#else
constexpr bool kEveryCase = true;
#endif

// What the user does with the refused box: the text typed, and how the
// box is left so that it is checked.
struct Entry {
  const char16_t* text;
  std::function<void(HWND dialog)> leave;
};

// One refused entry: the dialog (by its button on a page) and the box; the
// entry refused and the one then typed, the dialog's OK, and what the store
// or the sheet kept.
struct RefusedCase {
  const char* name;
  const char16_t* tab;
  std::function<void(HWND page)> on_page;  // before the button; may be null
  int button;
  int dialog;
  int box;
  std::function<void(HWND dialog)> prepare;  // may be null
  Entry refused;
  int answer;  // to the message
  const char16_t* message;  // a part of it
  const char16_t* retyped;
  int ok;
  const char* picture;
  bool sampled = false;  // entered in the sanitizer build too
  std::function<void(HWND dialog)> before_ok = nullptr;  // after the retyped text; may be null
};

const auto kTab = [](HWND) { EXPECT_TRUE(ui::press(VK_TAB)); };

// The user tabs to the box (which selects its text) and types.
void TypeOver(HWND dialog, HWND box, const char16_t* text) {
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
  EXPECT_TRUE(ui::type(box, text));
}

// The focused window is the box (or its edit part), all its text selected
// (none where the value it gave back is empty).
void ExpectFocusedAndSelected(HWND box) {
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus == box || IsChild(box, focus));
  DWORD start = 99, end = 99;
  SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(focus)));
}

class RefusedEntryTest : public WatermarkFixture {
 protected:
  // The favourites the user's store keeps, by name.
  std::vector<std::u16string> StoredFavourites() const {
    std::vector<std::uint16_t> index(kMaxFavourites, 0);
    std::vector<std::u16string> names;
    if (ReadFavoriteIndex(printer_handle_, index.data(), static_cast<int>(index.size())) != 1) return names;
    std::vector<std::uint8_t> block(5368);
    for (const std::uint16_t n : index) {
      WCHAR name[40] = {}, comment[300] = {};
      DWORD flag = 0;
      if (n != 0 && ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, n, block.data(), name,
                                 40, comment, 300, &flag, kMaxFavourites))
        names.push_back(name);
    }
    return names;
  }
  bool HasFavourite(std::u16string_view name) const {
    const auto names = StoredFavourites();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // A favourite of the user's, added on a sheet left with OK, so that it is
  // the one chosen when the next sheet opens.
  void AddFavourite(const char16_t* name) {
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kAddDialog) return false;
            EXPECT_TRUE(ui::type(GetDlgItem(dialog, kFavouriteName), name));
            return ui::click(GetDlgItem(dialog, kOk));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kAddButton)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  }

  // Opens the organise dialog from "Printing Preferences" and runs `act`
  // each time it waits for the user; the sheet is then cancelled. How many
  // times it waited.
  int InOrganiseDialog(const std::function<void(HWND)>& act) {
    int turns = 0;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kOrganiseDialog || ++turns > 1) return false;
            act(dialog);
            return true;
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
    return turns;
  }

  // A watermark of the user's, made in the New dialog under its name.
  void AddWatermark(const char16_t* name) {
    SheetSteps steps({
        [&](HWND frame) {
          choose_tab(u"Watermarks")(frame);
          HWND page = current_page(frame);
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kEditor) return false;
            TypeOver(dialog, GetDlgItem(dialog, kStampName), name);
            return ui::click(GetDlgItem(dialog, kEditorOk));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kNewWatermark)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  }

  // Opens the case's dialog, enters the refused entry, answers the message,
  // types the new entry and presses OK; then OK on the sheet.
  void Enter(const RefusedCase& c) {
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({c.answer});
    int turns = 0;
    std::size_t messages_after_refusal = 0;
    SheetSteps steps({
        [&](HWND frame) {
          if (c.tab) choose_tab(c.tab)(frame);
          HWND page = current_page(frame);
          if (c.on_page) c.on_page(page);
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != c.dialog) return false;
            if (++turns > 1) return false;
            HWND box = GetDlgItem(dialog, c.box);
            if (c.prepare) c.prepare(dialog);
            TypeOver(dialog, box, c.refused.text);
            c.refused.leave(dialog);
            messages_after_refusal = vplat::message_boxes().size();
            ExpectFocusedAndSelected(box);
            if (c.picture) SavePicture(dialog, c.picture);
            // The focus is in the box already: the text goes where the caret is.
            EXPECT_TRUE(ui::type(box, c.retyped));
            if (c.before_ok) c.before_ok(dialog);
            return ui::click(GetDlgItem(dialog, c.ok));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, c.button)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(turns, 1);
    // One message for the one refused attempt, and none after.
    EXPECT_EQ(messages_after_refusal, 1u);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(c.message), std::u16string::npos) << vplat::to_utf8(boxes[0].text);
  }
};

TEST_F(RefusedEntryTest, TypingAfterARefusedEntryReplacesIt) {
  AddFavourite(u"Grey handouts");
  ASSERT_TRUE(HasFavourite(u"Grey handouts"));
  if (kEveryCase) {
    AddWatermark(u"Plans");
    ASSERT_EQ(StampExists(printer_handle_, u"Plans", data_->sheet->model), kStampOk);
  }
  const auto secure_print = [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, kJobType), u"Secure Print")); };
  const RefusedCase cases[] = {
      // The add dialog opens with the chosen favourite's name; a preset's
      // name is refused as the box is left.
      {"a favourite's name taken by a preset", nullptr, nullptr, kAddButton, kAddDialog, kFavouriteName, nullptr,
       {u"Draft", kTab}, IDOK, u"is already used", u"Grey handouts 2", kOk, "refused_favourite_name.png", true},
      // A rename to a name another favourite has.
      {"a favourite renamed to a taken name", nullptr, nullptr, kOrganiseButton, kOrganiseDialog, kRename,
       [](HWND dialog) { EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kFavouriteList), u"Grey handouts")); },
       {u"Draft", kTab}, IDOK, u"is already used", u"Grey handouts 3", kOk, "refused_favourite_rename.png", true},
      // A letter the favourites' file cannot hold on this machine (its code
      // page, 1252, lacks it) is refused by name as the box is left; one
      // the code page has is taken.
      {"a favourite's name with a letter its file cannot hold", nullptr, nullptr, kAddButton, kAddDialog,
       kFavouriteName, nullptr, {u"Latin2 \u0151", kTab}, IDOK, u"the character \u0151 (U+0151) cannot be kept",
       u"Zo\u00eb Caf\u00e9", kOk, "refused_favourite_letter.png", true},
      // A rename with a character names do not take: the message names it.
      {"a favourite renamed with a character names do not take", nullptr, nullptr, kOrganiseButton,
       kOrganiseDialog, kRename,
       [](HWND dialog) { EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kFavouriteList), u"Zo\u00eb Caf\u00e9")); },
       {u"Plans/2024", kTab}, IDOK, u"Name: the character / (U+002F) cannot be used here.", u"Zo\u00eb 2", kOk,
       "refused_favourite_character.png"},
      // A new watermark under a name the store has: the user declines to
      // replace it.
      {"a watermark's name taken", u"Watermarks", nullptr, kNewWatermark, kEditor, kStampName, nullptr,
       {u"Plans", [](HWND dialog) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorOk))); }}, IDCANCEL, u"Plans",
       u"Stamp", kEditorOk, "refused_watermark_name.png"},
      // A user name of blanks alone, refused by the control engine's edit
      // box, which gives the user kept (none) back; the PIN, which a refused
      // user clears, typed after the user.
      {"a secure job's user name of blanks", nullptr, secure_print, kJobModeSettings, kSecureDialog, kSecureUser,
       nullptr, {u"   ", kTab}, IDOK, u"", u"alice", kOk, "refused_user_name.png", false,
       [](HWND dialog) { TypeOver(dialog, GetDlgItem(dialog, kSecurePin), u"7391"); }},
  };
  for (const RefusedCase& c : cases) {
    if (!kEveryCase && !c.sampled) continue;
    SCOPED_TRACE(c.name);
    Enter(c);
  }
  // What was typed after each refusal is what was kept.
  EXPECT_TRUE(HasFavourite(u"Grey handouts 2"));
  EXPECT_TRUE(HasFavourite(u"Grey handouts 3"));
  EXPECT_FALSE(HasFavourite(u"Grey handouts"));
  EXPECT_FALSE(HasFavourite(u"Grey handouts 2Grey handouts"));
  EXPECT_TRUE(HasFavourite(kEveryCase ? u"Zo\u00eb 2" : u"Zo\u00eb Caf\u00e9"));
  if (!kEveryCase) return;
  EXPECT_FALSE(HasFavourite(u"Zo\u00eb Caf\u00e9"));
  EXPECT_EQ(StampExists(printer_handle_, u"Stamp", data_->sheet->model), kStampOk);
  EXPECT_EQ(StampExists(printer_handle_, u"PlansStamp", data_->sheet->model), kStampMissing);
  const Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(const_cast<Bytes&>(devmode), {});
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkName).value_or(u""), u"Stamp");
  // The secure job's dialog opened again shows the name kept.
  std::u16string user;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        secure_print(page);
        ui::ScopedModalScript script([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) != kSecureDialog) return false;
          user = window_text(GetDlgItem(dialog, kSecureUser));
          return ui::press(VK_ESCAPE);
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kJobModeSettings)));
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  EXPECT_EQ(user, u"alice");
}

// A favourite imported under a name the list has: the user is told once
// and the name box holds the name selected. A new name typed replaces it
// and OK keeps the favourite under it; Escape leaves the dialog at once,
// with nothing imported and no message more.
TEST_F(RefusedEntryTest, AFavouriteImportedUnderATakenNameIsRenamedOrLeftWithEscape) {
  if (!kEveryCase) GTEST_SKIP() << "run by the default build; the sanitizer build leaves the dialog by Escape elsewhere";
  AddFavourite(u"Grey handouts");
  ASSERT_TRUE(CreateDirectoryW(u"c:\\favourites", nullptr));
  const std::u16string file = u"c:\\favourites\\handouts.fav";
  vplat::clear_common_dialogs();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(file)});
  InOrganiseDialog([&](HWND dialog) {
    EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kFavouriteList), u"Grey handouts"));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kExport)));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
  });
  struct Case {
    const char* name;
    std::function<void(HWND dialog)> then;
    const char16_t* added;  // the favourite the store gains; null: none
  };
  const Case cases[] = {
      {"a new name typed, then OK",
       [](HWND dialog) {
         EXPECT_TRUE(ui::type(GetDlgItem(dialog, kRename), u"Grey handouts 4"));
         EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
       },
       u"Grey handouts 4"},
      {"Escape", [](HWND) { EXPECT_TRUE(ui::press(VK_ESCAPE)); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> kept = StoredFavourites();
    if (c.added) kept.push_back(c.added);
    std::sort(kept.begin(), kept.end());
    vplat::clear_message_boxes();
    vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(file)});
    std::size_t told = 0;
    const int turns = InOrganiseDialog([&](HWND dialog) {
      EXPECT_TRUE(ui::click(GetDlgItem(dialog, kImport)));
      told = vplat::message_boxes().size();
      ExpectFocusedAndSelected(GetDlgItem(dialog, kRename));
      EXPECT_EQ(window_text(GetDlgItem(dialog, kRename)), u"Grey handouts");
      SavePicture(dialog, "refused_imported_name.png");
      c.then(dialog);
    });
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(told, 1u);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"is already used"), std::u16string::npos);
    std::vector<std::u16string> names = StoredFavourites();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, kept);
  }
}

// A box whose setting goes below zero takes the minus sign as typed: the
// number is stored with it, and one beyond the range is told as every
// number box tells it, the stored value shown again.
TEST_F(RefusedEntryTest, ANegativeNumberIsTakenAsTypedAndOneBeyondTheRangeIsTold) {
  constexpr int kAngleBox = 1397, kContrastBox = 1103;
  struct Case {
    const char* name;
    bool monochrome;  // the black-and-white printer, whose colour page has the box
    const char16_t* tab;
    int button, dialog, ok;  // the dialog the box is in, none when it is on the page
    int box;
    const char16_t* beyond;  // refused
    const char16_t* shown;   // what the box shows after the refusal
    const char16_t* typed;   // taken
    vorl::DDMID setting;
    std::int32_t stored;
  };
  const Case cases[] = {
      // Degrees in the box, tenths of a degree in the setting.
      {"the watermark's angle", false, u"Watermarks", kNewWatermark, kEditor, kEditorOk, kAngleBox, u"-95", u"45",
       u"-45", vorl::DDMID::WatermarkAngle, -450},
      {"the contrast", true, u"Color", 0, 0, 0, kContrastBox, u"-101", u"0", u"-50", vorl::DDMID::Contrast, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.monochrome) UseMonochromeModel();
    vplat::clear_message_boxes();
    std::u16string shown, taken;
    std::size_t told = 0;
    const auto enter = [&](HWND window) {
      HWND box = GetDlgItem(window, c.box);
      TypeOver(window, box, c.beyond);
      EXPECT_TRUE(ui::press(VK_TAB));
      told = vplat::message_boxes().size();
      shown = window_text(box);
      TypeOver(window, box, c.typed);
      EXPECT_TRUE(ui::press(VK_TAB));
      taken = window_text(box);
    };
    SheetSteps steps({
        [&](HWND frame) {
          choose_tab(c.tab)(frame);
          HWND page = current_page(frame);
          if (!c.button) {
            enter(page);
            return;
          }
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != c.dialog) return false;
            enter(dialog);
            return ui::click(GetDlgItem(dialog, c.ok));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, c.button)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(told, 1u);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"cannot be used"), std::u16string::npos) << vplat::to_utf8(boxes[0].text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(taken, c.typed);
    const Bytes devmode = StoredDevmode();
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    EXPECT_EQ(SettingsView(const_cast<Bytes&>(devmode), {}).Int(c.setting).value_or(0), c.stored);
  }
}

}  // namespace
}  // namespace vorlui_test
