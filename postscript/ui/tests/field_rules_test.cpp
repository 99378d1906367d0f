// The field rules of the job-owner and accounting fields, the model's own
// rules merged in, the field check with its message, the edit check while
// typing, the job-owner values, and the small dialog helpers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_helpers.h"
#include "core/field_rules.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "ui_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;
using namespace tamsui;
namespace ui = vplat::ui;

namespace {

// Both ids name resources inside tamstest_pages.dll, the module SetUp installs and opens, so they
// must match the resource script it was built from.
constexpr int kFieldsTemplate = 120;
constexpr UINT kPaperBitmap = 300;

// What the fields dialog's procedure heard of its edits' changes.
struct EditWatch {
  // Borrowed, not copied: the table must outlive every edit change the dialog reports, and it ends
  // with a record whose id is 0.
  const FieldRule* rules = nullptr;
  bool strict = false;
  // The last text the check accepted, carried from one change to the next, since an undo needs it
  // to put the field back.
  std::u16string saved;
  std::vector<int> answers;
};
// Global because the dialog procedure has no other way to reach the running test; SetUp resets it
// for each one.
EditWatch g_watch;

// The check runs inside the EN_CHANGE notification, so an undo that sets the text again comes back
// here before the outer call has returned. The nested answer is therefore recorded ahead of the
// answer to the keystroke that caused it.
INT_PTR CALLBACK FieldsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    g_watch.answers.push_back(CheckEditChange(dialog, wParam, g_watch.rules, g_watch.strict, &g_watch.saved));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

class FieldRulesTest : public UiTest {
 protected:
  void SetUp() override {
    SetUpMachine(TAMSUI_TEST_FUNCTIONS);
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
    Install(TAMSUI_TEST_PAGES, u"tamstest_pages.dll");
    // Opened as a data file, the module gives up its dialog template and bitmap without any of its
    // code being run.
    resources_ = LoadLibraryExW(DriverPath(u"tamstest_pages.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, resources_);
    // A modeless dialog: the call returns at once and the test itself drives the controls, with no
    // message loop of the dialog's own.
    dialog_ = CreateDialogParamW(resources_, MAKEINTRESOURCEW(kFieldsTemplate), nullptr, FieldsProc, 0);
    ASSERT_NE(nullptr, dialog_);
    ShowWindow(dialog_, SW_SHOW);
    // Reset once the dialog exists, so that changes reported while it was being created do not
    // count as answers either.
    g_watch = {};
    vplat::clear_message_boxes();
  }
  void TearDown() override {
    // The window goes before the module its template came from.
    DestroyWindow(dialog_);
    FreeLibrary(resources_);
    UiTest::TearDown();
  }
  std::u16string FieldText(int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog_, id, text, 64);
    return text;
  }

  HANDLE printer_ = nullptr;
  HMODULE resources_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(FieldRulesTest, TheBaseTableIsSixRulesAndTheEndRecord) {
  // Each record takes 16 bytes, little-endian: DE 27 reads as 0x27DE, which is 10206, and 0F 00 04
  // 00 as the flags 0x4000F. Reordering or resizing a member of FieldRule breaks this comparison
  // even when the values stay the same.
  const std::uint8_t expected[] = {
      // id     0         flags                   0                       min       max
      0xDE, 0x27, 0x00, 0x00, 0x0F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00,  // 10206
      0x3F, 0x28, 0x00, 0x00, 0x0F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00,  // 10303
      0xE0, 0x27, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x0C, 0x00,  // 10208
      0xE2, 0x27, 0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00,  // 10210
      0xE6, 0x27, 0x00, 0x00, 0x0F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00,  // 10214
      0xE5, 0x27, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  // 10213
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // end
  };
  // Seven records of 16 bytes make 112; without this check the comparison could read past a
  // shorter table or miss the added records of a longer one.
  static_assert(sizeof expected == sizeof(FieldRuleTable));
  EXPECT_EQ(0, std::memcmp(expected, BaseFieldRules().data(), sizeof expected));
}

TEST_F(FieldRulesTest, EachFieldIsCheckedAgainstItsRuleAndSaysWhy) {
  struct Case {
    WORD id;
    const char16_t* text;
    UINT message;
    const char16_t* shown;  // null: valid, nothing shown
  };
  // The lengths sit just outside the limits: "abc" is 3 where 4 is the least, "abcdefghijklm" is
  // 13 where 12 is the most, and the long billing id is 25 against 24. "12a4" has a permitted
  // length and fails for its letter alone.
  const Case cases[] = {
      {field::kPasswordEdit, u"abc", 23133,
       u"Mot de passe incorrect. Sélectionnez un élément comprenant entre 4 et 12 caractères."},
      {field::kPasswordEdit, u"", 23133, nullptr},
      {field::kPasswordEdit, u"abcd1234", 23133, nullptr},
      {field::kPasswordEdit, u"abcdefghijklm", 23133,
       u"Mot de passe incorrect. Sélectionnez un élément comprenant entre 4 et 12 caractères."},
      // Blanks only are refused; the empty name is let through: the
      // minimum counts for a text that is there.
      {field::kOwnerNameEdit, u"   ", 23102,
       u"ID utilisateur non valide. Spécifiez dans une plage de 1 à 32 caractères (un octet)."},
      {field::kOwnerNameEdit, u"", 23102, nullptr},
      {field::kOwnerNameEdit, u"Jean Dupont", 23102, nullptr},
      {field::kBillingPasswordEdit, u"12a4", 23139,
       u"Mot de passe incorrect. Sélectionnez un élément comprenant entre 0 et 12 caractères."},
      {field::kBillingPasswordEdit, u"1234", 23139, nullptr},
      {field::kBillingIdEdit, u"FACT-2026", 23138, nullptr},
      {field::kBillingIdEdit, u"ABCDEFGHIJKLMNOPQRSTUVWXY", 23138,
       u"Invalid Billing ID. Specify within a range of 0 to 24 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " \"" << vplat::to_utf8(c.text) << "\"");
    // Cleared for each case, so that the count and boxes[0] below belong to this case only.
    vplat::clear_message_boxes();
    ASSERT_TRUE(SetDlgItemTextW(dialog_, c.id, c.text));
    EXPECT_EQ(c.shown == nullptr, ValidateField(dialog_, BaseFieldRules().data(), c.id, c.message));
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(c.shown ? 1u : 0u, boxes.size());
    if (c.shown) {
      EXPECT_EQ(std::u16string(c.shown), boxes[0].text);
      EXPECT_EQ(u"Attention", boxes[0].caption);
      // The mask 0xF0 keeps the icon bits of the box type and drops the button bits, which this
      // test leaves open.
      EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].type & 0xF0u);
    }
  }
  // A control without a rule is not valid, and nothing is shown.
  EXPECT_FALSE(ValidateField(dialog_, BaseFieldRules().data(), 10212, 23133));
  EXPECT_FALSE(ValidateField(dialog_, nullptr, field::kPasswordEdit, 23133));
}

TEST_F(FieldRulesTest, TheModelsRulesReplaceTheBaseRulesOfTheirFields) {
  WORD type = 0;
  ASSERT_TRUE(GetPrinterType(printer_, &type));
  // The merged table is a copy of its own, chosen by the printer's type; that is why the base
  // table can still be compared with it below.
  const FieldRuleTable rules = LoadModelValidationRules(type);
  FieldRule password{};
  ASSERT_TRUE(FindValidationRule(rules.data(), field::kPasswordEdit, &password));
  EXPECT_EQ(0x3u, password.flags);
  EXPECT_EQ(4, password.minimum);
  EXPECT_EQ(8, password.maximum);
  // The others stay, and the base table itself is untouched.
  EXPECT_EQ(0, std::memcmp(&BaseFieldRules()[0], &rules[0], sizeof(FieldRule)));
  ASSERT_TRUE(FindValidationRule(BaseFieldRules().data(), field::kPasswordEdit, &password));
  EXPECT_EQ(12, password.maximum);

  // Eight characters are now the longest password.
  ASSERT_TRUE(SetDlgItemTextW(dialog_, field::kPasswordEdit, u"abcd1234"));
  // A valid field shows no box, so the single box counted below must come from the nine-character
  // text.
  EXPECT_TRUE(ValidateField(dialog_, rules.data(), field::kPasswordEdit, 23133));
  ASSERT_TRUE(SetDlgItemTextW(dialog_, field::kPasswordEdit, u"abcd12345"));
  EXPECT_FALSE(ValidateField(dialog_, rules.data(), field::kPasswordEdit, 23133));
  ASSERT_EQ(1u, vplat::message_boxes().size());
  EXPECT_EQ(u"Mot de passe incorrect. Sélectionnez un élément comprenant entre 4 et 8 caractères.",
            vplat::message_boxes()[0].text);
}

TEST_F(FieldRulesTest, TheMessageSuffixTellsTheSingleAndDoubleByteLengths) {
  struct Case {
    DWORD flags;
    WORD maximum;
    const char16_t* suffix;
  };
  // With flags 0x4000F and a maximum of 32 the suffix is "32" followed by its half, "16". Without
  // bit 0x8 only "32" is left, and flags 0x3 give no suffix at all, whatever the maximum.
  const Case cases[] = {
      {0x3, 12, u""},
      {0x4000F, 32, u"3216"},  // katakana: the maximum; double-byte: half of it
      {0x40007, 32, u"32"},
      {0x8, 32, u""},  // double-byte alone says nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    EXPECT_EQ(std::u16string(c.suffix), RuleMessageSuffix(FieldRule{1, 0, c.flags, 0, 0, c.maximum}));
  }
}

TEST_F(FieldRulesTest, AnEditChangeIsUndoneWhenItBreaksTheRule) {
  // The billing id here refuses the empty text; the billing password takes
  // digits.
  const FieldRule rules[] = {{field::kBillingIdEdit, 0, 0x80003, 0, 0, 8},
                             {field::kBillingPasswordEdit, 0, 0x1, 0, 0, 12},
                             {0, 0, 0, 0, 0, 0}};
  g_watch.rules = rules;
  HWND billing = GetDlgItem(dialog_, field::kBillingIdEdit);
  HWND password = GetDlgItem(dialog_, field::kBillingPasswordEdit);

  struct Case {
    bool strict;
    HWND edit;
    const char16_t* before;  // typed first, accepted
    const char16_t* typed;   // then typed over the whole text
    int answer;
    const char16_t* shown;
    const char16_t* saved;
  };
  // Typing "abcdefghi" saves each text up to "abcdefgh"; the ninth character passes the maximum of
  // 8 and is undone in both modes. In "1a" the letter breaks the digits rule: strict puts back the
  // saved "1", while the lenient check leaves "1a" on screen and "1" saved.
  const Case cases[] = {
      {false, billing, u"ab", u"abcdefghi", 0, u"abcdefgh", u"abcdefgh"},
      {true, billing, u"ab", u"abcdefghi", 0, u"abcdefgh", u"abcdefgh"},
      {false, password, u"12", u"1a", 1, u"1a", u"1"},
      {true, password, u"12", u"1a", 0, u"1", u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << vplat::to_utf8(c.typed) << (c.strict ? " strict" : ""));
    g_watch.strict = c.strict;
    // Selecting the whole text makes the first key typed replace what the previous case left in
    // the edit.
    SendMessageW(c.edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(ui::type(c.edit, c.before));
    SendMessageW(c.edit, EM_SETSEL, 0, -1);
    // Drops the answers to the accepted first text, so that only the second typing is judged.
    g_watch.answers.clear();
    ASSERT_TRUE(ui::type(c.edit, c.typed));
    ASSERT_FALSE(g_watch.answers.empty());
    // A refused keystroke answers 0 (and so does the undo's own change,
    // which brings back the saved text); an accepted one 1.
    if (c.answer == 0) {
      // The keystrokes before the refused one answer 1, so a 0 is looked for anywhere in the list.
      EXPECT_NE(g_watch.answers.end(), std::find(g_watch.answers.begin(), g_watch.answers.end(), 0));
    } else {
      EXPECT_EQ(std::vector<int>(g_watch.answers.size(), 1), g_watch.answers);
    }
    WCHAR text[32] = {};
    GetWindowTextW(c.edit, text, 32);
    EXPECT_EQ(std::u16string(c.shown), text);
    EXPECT_EQ(std::u16string(c.saved), g_watch.saved);
  }

  // Emptying a field whose rule refuses it: undone when strict, kept but
  // not saved otherwise.
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "empty, strict" : "empty");
    g_watch.strict = strict;
    SendMessageW(billing, EM_SETSEL, 0, -1);
    ASSERT_TRUE(ui::type(billing, u"xy"));
    ASSERT_EQ(u"xy", g_watch.saved);
    SendMessageW(billing, EM_SETSEL, 0, -1);
    // The key names no window and goes to the control with the focus, which is the billing edit
    // just typed into.
    ASSERT_TRUE(ui::press(VK_DELETE));
    EXPECT_EQ(strict ? u"xy" : u"", FieldText(field::kBillingIdEdit));
    EXPECT_EQ(u"xy", g_watch.saved);
  }

  // Left to the end on purpose: with the edit itself limited to 8 characters, the ninth would
  // never have reached the check above.
  LimitDlgItemText(dialog_, rules, field::kBillingIdEdit);
  EXPECT_EQ(8, SendMessageW(billing, EM_GETLIMITTEXT, 0, 0));
}

TEST_F(FieldRulesTest, OwnerModesMapToTheirStoredCodesAndBack) {
  // The position is the list index and the value the stored code: index 3 is stored as 4 without
  // the name and as 6 with it. Index 4 is stored as 2 either way, so that code alone does not tell
  // whether a name goes with it.
  const WORD plain[] = {0, 1, 3, 4, 2};
  const WORD named[] = {7, 5, 8, 6, 2};
  for (int index = 0; index < 5; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(plain[index], OwnerModeCode(index, false));
    EXPECT_EQ(named[index], OwnerModeCode(index, true));
    EXPECT_EQ(index, OwnerModeIndex(plain[index]));
    EXPECT_EQ(index, OwnerModeIndex(named[index]));
  }
  // An index outside the list gives code 2, and an unknown code gives index 4, the entry that code
  // 2 belongs to, so both fallbacks meet in the same mode.
  EXPECT_EQ(2, OwnerModeCode(-1, true));
  EXPECT_EQ(4, OwnerModeIndex(9));

  const pscommon::PrinterDataStore store(printer_);
  ASSERT_TRUE(SetOwnerMode(store, true, 3));
  EXPECT_EQ(6, store.GetSpecifyJobOwner());
  EXPECT_EQ(3, GetOwnerModeIndex(store, true));
  EXPECT_TRUE(IsOwnerModeWithName(store, true));
  // The built-in default is 7: the login name, entered.
  EXPECT_EQ(0, GetOwnerModeIndex(store, false));
  // Index 1 without the name is stored as 1 and not as 5, which is how the name question can be
  // answered from the code alone.
  ASSERT_TRUE(SetOwnerMode(store, false, 1));
  EXPECT_FALSE(IsOwnerModeWithName(store, true));
}

TEST_F(FieldRulesTest, OwnerSettingsComeBackAsTheyWereSaved) {
  const pscommon::PrinterDataStore store(printer_);
  using pscommon::PrinterDataSource;
  // The round trip must hold both with and without the scrambled-secrets capability, whichever
  // form the password is stored in.
  for (DWORD capability : {DWORD{0}, pscommon::kCapabilityScrambledSecrets}) {
    SCOPED_TRACE(testing::Message() << "capability " << std::hex << capability);
    ASSERT_TRUE(store.SetSupportCapability(capability));
    OwnerSettings saved;
    saved.mode_index = 1;
    // The byte counts include the terminator: four characters and a zero make 10 bytes, and the
    // eight of the password make 18.
    std::memcpy(saved.name, u"Jean", 10);
    std::memcpy(saved.password, u"secret12", 18);
    ASSERT_TRUE(SetOwnerMode(store, true, saved.mode_index));
    ASSERT_TRUE(SaveOwnerSettings(store, PrinterDataSource::PrinterData, saved));
    OwnerSettings loaded;
    ASSERT_TRUE(LoadOwnerSettings(store, PrinterDataSource::PrinterData, &loaded));
    EXPECT_EQ(1, loaded.mode_index);
    EXPECT_EQ(std::u16string(u"Jean"), loaded.name);
    EXPECT_EQ(std::u16string(u"secret12"), loaded.password);
    // The printer's data never holds the password as typed.
    const auto [type, bytes] = PrinterData(u"OEMJobOwnerPassword");
    const std::u16string plain(u"secret12");
    // The 16 bytes of the text without its terminator, with their length given, so that the zero
    // bytes within UTF-16 do not cut the search short.
    const std::string plain_bytes(reinterpret_cast<const char*>(plain.data()), plain.size() * 2);
    EXPECT_EQ(std::string::npos, std::string(bytes.begin(), bytes.end()).find(plain_bytes));
  }
  // A stored password longer than the field is refused, not cut.
  ASSERT_TRUE(store.SetSupportCapability(0));
  // Sixteen characters: the store takes them, but loading then fails as a whole and leaves the
  // password empty, so no shortened password can pass for the real one.
  ASSERT_TRUE(store.SetJobOwnerPassword(u"0123456789abcdef", PrinterDataSource::PrinterData));
  OwnerSettings loaded;
  EXPECT_FALSE(LoadOwnerSettings(store, PrinterDataSource::PrinterData, &loaded));
  EXPECT_EQ(u'\0', loaded.password[0]);

  // Switched off first, so that the later true is seen to come from the call and not from a value
  // already there.
  ASSERT_TRUE(SetAccountMode(store, false));
  EXPECT_FALSE(IsAccountModeSet(store, PrinterDataSource::PrinterData));
  ASSERT_TRUE(SetAccountMode(store, true));
  EXPECT_TRUE(IsAccountModeSet(store, PrinterDataSource::PrinterData));
}

TEST_F(FieldRulesTest, ABitmapIsCentredWhereItIsSmaller) {
  struct Case {
    LONG width, height;
    RECT rect;
    bool centred;
    POINT offset;
  };
  // The offset is half the spare room, counted from the rectangle's own corner: 100 less 40 gives
  // 30, and in the second case the left edge of 10 is not added. A picture too tall keeps its
  // horizontal offset with 0 for the vertical; one as wide as the rectangle gets 0 for both,
  // although 20 rows are spare.
  const Case cases[] = {
      {40, 40, {0, 0, 100, 30}, false, {30, 0}},
      {20, 10, {10, 10, 110, 40}, true, {40, 10}},
      {100, 10, {0, 0, 100, 30}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // Starting from -1 shows that both coordinates are written even when the answer is false.
    POINT offset{-1, -1};
    EXPECT_EQ(c.centred, GetCenterOfBitmapRect(c.width, c.height, c.rect, &offset));
    EXPECT_EQ(c.offset.x, offset.x);
    EXPECT_EQ(c.offset.y, offset.y);
  }
}

TEST_F(FieldRulesTest, AMaskedBitmapShowsTheButtonFaceForMagenta) {
  // Handles the paints still waiting, which could otherwise cover the picture drawn straight onto
  // the control.
  ui::pump();
  HWND control = GetDlgItem(dialog_, field::kOwnerNameEdit);
  DrawMaskBitmap(dialog_, resources_, field::kOwnerNameEdit, kPaperBitmap);
  RECT client{};
  GetClientRect(control, &client);
  // Only the horizontal offset is used below; the pixel reads take the picture's top to be row 0
  // of the control.
  POINT at{};
  (void)GetCenterOfBitmapRect(24, 24, client, &at);
  HDC dc = GetDC(control);
  // The picture's corner is magenta; its outline starts at (5, 2).
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetPixel(dc, at.x, 0));
  EXPECT_EQ(RGB(40, 40, 40), GetPixel(dc, at.x + 5, 2));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, at.x + 7, 4));
  // Beside the picture, the face.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetPixel(dc, 0, 0));
  ReleaseDC(control, dc);
}

}  // namespace
