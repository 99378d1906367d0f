// The job modes' settings dialogs as a user meets them in "Printing
// Preferences": secure print chosen on the first page, its dialog opened
// with the settings button, a user and a PIN typed, OK; the next job's
// header names the user and carries the PIN only in the printer's
// reversible encoding, and the job renders. Cancel keeps what was there;
// an empty user is refused and, cancelled, sets the job mode back.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "drivershared/base64.h"
#include "drivershared/scrambler.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/registry.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kJobType = 1699, kJobModeSettings = 3833;
constexpr int kUser = 1549, kPin = 1550, kJobName = 1552;
constexpr int kOk = 1092, kCancel = 1091;
constexpr int kSecureDialog = 533;
constexpr int kDelayedDialog = 3377, kHour = 3371, kMinute = 3374;
constexpr int kBoxDialog = 3400, kBoxCode = 1558;

// The scrambler's key, known here so that the encoded PIN can be written out.
constexpr std::array<std::uint8_t, 4> kKey = {1, 2, 3, 4};

void UseKnownScramblerKey() {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                                           &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, kScramblerKeyValue, 0, REG_BINARY, kKey.data(), 4));
  RegCloseKey(key);
}

// The text the printer reads back from an encoded attribute with the known
// key: Base64 undone, then the key's XOR; "?" when it is not Base64.
std::string PrinterReads(const std::string& encoded) {
  std::vector<std::uint8_t> bytes(3 * ((encoded.size() + 3) / 4));
  std::int32_t length = 0;
  if (Base64Decode(encoded.data(), static_cast<std::int32_t>(encoded.size()), bytes.data(), &length,
                   static_cast<std::int32_t>(bytes.size())) != 0)
    return "?";
  std::string text;
  for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i)
    text.push_back(static_cast<char>(bytes[i] ^ kKey[i % 4]));
  return text;
}

void Type(HWND dialog, int box, const char16_t* text) {
  SetFocus(GetDlgItem(dialog, box));
  SendDlgItemMessageW(dialog, box, EM_SETSEL, 0, -1);
  ui::type(GetDlgItem(dialog, box), text);
}

// The value of a job attribute line of the header; empty when it is missing.
std::string Attribute(const std::vector<std::string>& lines, const std::string& name) {
  const std::string head = "@PJL SET JOBATTR=\"@" + name + "=";
  for (const std::string& line : lines)
    if (line.rfind(head, 0) == 0 && line.back() == '"') return line.substr(head.size(), line.size() - head.size() - 1);
  return {};
}

class JobModeTest : public SheetFixture {
 protected:
  // Chooses the job mode on the first page of "Printing Preferences", opens
  // its dialog with the settings button and drives it with `in_dialog`,
  // which answers the button that closes it; then OK on the sheet.
  std::size_t RunJobMode(const char16_t* mode, int dialog_template, const std::function<int(HWND)>& in_dialog) {
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kJobType), mode));
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != dialog_template) return false;
            ++dialogs_seen_;
            return ui::click(GetDlgItem(dialog, in_dialog(dialog)));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kJobModeSettings)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    return steps.done();
  }

  // The header lines of the next job printed with the stored settings (or
  // with `devmode`), and its stream.
  std::vector<std::string> NextJobHeader(Bytes& stream, const Bytes& devmode = {}) {
    SIZE printable{};
    stream = PrintThreePages(devmode.empty() ? StoredDevmode() : devmode, printable);
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    std::vector<std::string> lines;
    for (const auto& line : decoded.job.header) lines.push_back(line.text);
    return lines;
  }

  int dialogs_seen_ = 0;
};

TEST_F(JobModeTest, ASecureJobsUserAndPinReachTheHeaderWithThePinEncodedAndTheJobRenders) {
  UseKnownScramblerKey();
  vplat::clear_message_boxes();
  std::vector<std::pair<int, LRESULT>> limits;
  bool pin_masked = false;
  const std::size_t done = RunJobMode(u"Secure Print", kSecureDialog, [&](HWND dialog) {
    for (const int box : {kUser, kPin, kJobName}) limits.emplace_back(box, SendDlgItemMessageW(dialog, box, EM_GETLIMITTEXT, 0, 0));
    pin_masked = (GetWindowLongW(GetDlgItem(dialog, kPin), GWL_STYLE) & ES_PASSWORD) != 0;
    Type(dialog, kUser, u"alice");
    Type(dialog, kPin, u"7391");
    Type(dialog, kJobName, u"Payroll");
    SetFocus(GetDlgItem(dialog, kUser));
    SavePicture(dialog, "job_mode_secure_dialog.png");
    return kOk;
  });
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(dialogs_seen_, 1);
  EXPECT_TRUE(pin_masked);
  // The model has double-byte names and encoded codes: the long limits.
  EXPECT_EQ(limits, (std::vector<std::pair<int, LRESULT>>{{kUser, 24}, {kPin, 12}, {kJobName, 24}}));
  EXPECT_TRUE(vplat::message_boxes().empty());

  // The dialog opened again shows what was kept, the PIN in the clear only
  // inside its masked box.
  std::u16string user_again, pin_again;
  RunJobMode(u"Secure Print", kSecureDialog, [&](HWND dialog) {
    user_again = window_text(GetDlgItem(dialog, kUser));
    pin_again = window_text(GetDlgItem(dialog, kPin));
    return kCancel;
  });
  EXPECT_EQ(user_again, u"alice");
  EXPECT_EQ(pin_again, u"7391");

  Bytes stream;
  const std::vector<std::string> lines = NextJobHeader(stream);
  std::string header;
  for (const std::string& line : lines) header += line + "\n";
  SCOPED_TRACE(header);
  EXPECT_EQ(Attribute(lines, "USID"), "alice");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@PJL SET HOLD=ON"), lines.end());
  // "7391" XOR 01 02 03 04 is 36 31 3A 35, which the header carries in Base64.
  EXPECT_EQ(Attribute(lines, "PWEN"), "NjE6NQ==");
  // The PIN in the clear is nowhere in the job, nor in any message shown.
  EXPECT_EQ(std::string(stream.begin(), stream.end()).find("7391"), std::string::npos);
  for (const auto& box : vplat::message_boxes()) EXPECT_EQ(box.text.find(u"7391"), std::u16string::npos);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  ASSERT_EQ(Render(stream, 50, 3, out), "");
  std::filesystem::copy_file(out / "page-1.png", Picture("job_mode_secure_job_page-1.png"),
                             std::filesystem::copy_options::overwrite_existing);
}

// PINs of other lengths, the key repeating past its fourth byte: each
// header carries the encoding written out here, and each written-out value
// is one the printer reads back as the PIN typed.
TEST_F(JobModeTest, EachPinReachesTheHeaderInTheEncodingThePrinterReadsBack) {
  UseKnownScramblerKey();
  struct Case {
    std::string pin;
    std::string encoded;  // the PIN XOR 01 02 03 04 ..., in Base64
  };
  const Case cases[] = {
      {"7391", "NjE6NQ=="},                  // 36 31 3A 35
      {"12345", "MDAwMDQ="},                 // 30 30 30 30 34
      {"000000", "MTIzNDEy"},                // 31 32 33 34 31 32
      {"987654321012", "ODo0MjQ2MDYwMjI2"},  // the longest PIN the box takes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    EXPECT_EQ(PrinterReads(c.encoded), c.pin);
    RunJobMode(u"Secure Print", kSecureDialog, [&](HWND dialog) {
      Type(dialog, kUser, u"alice");
      Type(dialog, kPin, vplat::from_utf8(c.pin).c_str());
      return kOk;
    });
    Bytes stream;
    const std::vector<std::string> lines = NextJobHeader(stream);
    EXPECT_EQ(Attribute(lines, "PWEN"), c.encoded);
  }
}

// What is typed and then cancelled is not kept: the job still goes out
// under the user and PIN given before.
TEST_F(JobModeTest, CancelInTheDialogKeepsTheUserAndPinThatWereThere) {
  UseKnownScramblerKey();
  RunJobMode(u"Secure Print", kSecureDialog, [&](HWND dialog) {
    Type(dialog, kUser, u"alice");
    Type(dialog, kPin, u"7391");
    return kOk;
  });
  RunJobMode(u"Secure Print", kSecureDialog, [&](HWND dialog) {
    Type(dialog, kUser, u"mallory");
    Type(dialog, kPin, u"1111");
    SetFocus(GetDlgItem(dialog, kUser));
    return kCancel;
  });
  EXPECT_EQ(dialogs_seen_, 2);
  Bytes stream;
  const std::vector<std::string> lines = NextJobHeader(stream);
  EXPECT_EQ(Attribute(lines, "USID"), "alice");
  EXPECT_EQ(Attribute(lines, "PWEN"), "NjE6NQ==");
}

// The dialog's OK is refused while the user is empty, with a message naming
// the job mode; Cancel with the user still empty sets the job mode back.
TEST_F(JobModeTest, AnEmptyUserKeepsTheDialogOpenAndCancelSetsTheJobModeBack) {
  vplat::clear_message_boxes();
  int clicks = 0;
  bool open_after_ok = false;
  RunJobMode(u"Secure Print", kSecureDialog, [&](HWND dialog) {
    ++clicks;
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
    open_after_ok = IsWindow(dialog) && IsWindowVisible(dialog);
    return kCancel;
  });
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(open_after_ok);
  std::vector<std::u16string> texts;
  for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find(u"Secure Print"), std::u16string::npos) << vplat::to_utf8(texts[0]);
  EXPECT_EQ(texts[1], u"These settings were changed to suit your choice.\nBefore the change:\nJob Type: Secure Print\n"
                      u"After the change:\nJob Type: Normal, as the entries it needs were not given\n");
  Bytes stream;
  for (const std::string& line : NextJobHeader(stream)) EXPECT_EQ(line.find("HOLD"), std::string::npos) << line;
}

// A held job mode chosen in the list without its dialog, on the sheet an
// application opens: the sheet's OK opens the dialog, since the job cannot
// be held without what it asks for. Filled in and left with OK, the job the
// application prints with the DEVMODE the sheet answers carries it; left
// with Cancel, the job mode goes back to Normal, with the user told, and the
// job is not held.
TEST_F(JobModeTest, AHeldJobModeChosenWithoutItsEntriesOpensItsDialogAtTheSheetsOk) {
  UseKnownScramblerKey();
  struct Case {
    const char16_t* mode;
    int dialog;
    std::vector<std::pair<int, const char16_t*>> typed;  // empty: the dialog is cancelled
    std::vector<std::string> carries;                     // a line starting with '!' must not be there
  };
  // In this order: the user kept by the sample job is the secure job's,
  // which lacks its PIN until the third case.
  const Case cases[] = {
      {u"Sample Print", 3340, {{kUser, u"bob"}},
       {"@PJL SET JOBATTR=\"@USID=bob\"", "@PJL SET HOLD=ON", "!@PWEN="}},
      {u"Secure Print", kSecureDialog, {}, {"!@PJL SET HOLD=", "!@USID="}},
      {u"Secure Print", kSecureDialog, {{kUser, u"alice"}, {kPin, u"7391"}},
       {"@PJL SET JOBATTR=\"@USID=alice\"", "@PJL SET JOBATTR=\"@PWEN=NjE6NQ==\"", "@PJL SET HOLD=ON"}},
      {u"Box Print", kBoxDialog, {{1557, u"5"}, {kJobName, u"Boxjob"}},
       {"@PJL SET JOBATTR=\"@BXNO=5\"", "@PJL SET JOBATTR=\"@JOBN=Boxjob\"", "!@PJL SET HOLD="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.mode) + (c.typed.empty() ? ", cancelled" : ""));
    vplat::clear_message_boxes();
    dialogs_seen_ = 0;
    SheetSteps steps({
        [&](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kJobType), c.mode)); },
        [&](HWND frame) {
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != c.dialog) return false;
            ++dialogs_seen_;
            for (const auto& [box, text] : c.typed) Type(dialog, box, text);
            if (!c.typed.empty()) SetFocus(GetDlgItem(dialog, c.typed.front().first));
            if (c.dialog == kSecureDialog && !c.typed.empty()) SavePicture(dialog, "job_mode_secure_at_sheet_ok.png");
            return ui::click(GetDlgItem(dialog, c.typed.empty() ? kCancel : kOk));
          });
          click_button(u"OK")(frame);
        },
    });
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    Bytes devmode = DriverDevmode(printer);
    const LONG answer = ApplicationSheet(printer, nullptr, devmode);
    ClosePrinter(printer);
    ASSERT_EQ(answer, IDOK);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(dialogs_seen_, 1);
    std::vector<std::u16string> notices;
    for (const auto& box : vplat::message_boxes()) notices.push_back(box.text);
    if (c.typed.empty())
      EXPECT_EQ(notices, std::vector<std::u16string>{u"These settings were changed to suit your choice.\nBefore the "
                                                     u"change:\nJob Type: Secure Print\nAfter the change:\nJob Type: "
                                                     u"Normal, as the entries it needs were not given\n"});
    else
      EXPECT_TRUE(notices.empty()) << vplat::to_utf8(notices.front());
    Bytes stream;
    const std::vector<std::string> lines = NextJobHeader(stream, devmode);
    std::string header;
    for (const std::string& line : lines) header += line + "\n";
    for (const std::string& carried : c.carries) {
      const bool absent = carried[0] == '!';
      const std::string text = absent ? carried.substr(1) : carried;
      EXPECT_EQ(header.find(text) == std::string::npos, absent) << carried << "\n" << header;
    }
  }
}

// The dialogs' OK waits for what the job mode cannot go without: the secure
// job's PIN as its user, the box job's number; each refusal says what is
// missing. Cancelled then, with nothing kept from before, the job mode goes
// back to Normal, also when the user had typed a user before cancelling.
TEST_F(JobModeTest, TheDialogsOkWaitsForEachEntryTheJobModeNeeds) {
  struct Case {
    const char16_t* mode;
    int dialog;
    std::vector<std::pair<int, const char16_t*>> typed;
    std::u16string refusal;
  };
  const Case cases[] = {
      {u"Secure Print", kSecureDialog, {{kUser, u"alice"}},
       u"Job Type cannot be set to Secure Print while these settings stay as they are:\nPIN: (no name)"},
      {u"Box Print", kBoxDialog, {{kJobName, u"Boxjob"}}, u"Box Number must be a number from 1 to 500."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.mode));
    vplat::clear_message_boxes();
    bool open_after_ok = false;
    RunJobMode(c.mode, c.dialog, [&](HWND dialog) {
      for (const auto& [box, text] : c.typed) Type(dialog, box, text);
      EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
      open_after_ok = IsWindow(dialog) && IsWindowVisible(dialog);
      return kCancel;
    });
    EXPECT_TRUE(open_after_ok);
    std::vector<std::u16string> texts;
    for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], c.refusal);
    EXPECT_NE(texts[1].find(u"Job Type: Normal, as the entries it needs were not given"), std::u16string::npos);
    Bytes stream;
    for (const std::string& line : NextJobHeader(stream)) {
      EXPECT_EQ(line.find("HOLD"), std::string::npos) << line;
      EXPECT_EQ(line.find("@BXNO"), std::string::npos) << line;
    }
  }
}

// A value a box of a job-mode dialog refuses, typed over the value it
// keeps. Left (the focus moved on, or the dialog's OK for a box checked only
// there), the box says why once and shows the kept value again; leaving it
// again says nothing more. Typed again, the dialog's Cancel closes it as
// Escape does, without a word, and the dialog opened again shows the kept
// value. A box code too short keeps what was typed, for the user to finish.
TEST_F(JobModeTest, ARefusedValueGivesTheKeptOneBackAndCancelStillLeaves) {
  UseKnownScramblerKey();
  struct Kept {
    const char16_t* mode;
    int dialog;
    std::vector<std::pair<int, const char16_t*>> entries;
  };
  const Kept kept[] = {
      // (The box job's name is the job name the secure job then keeps.)
      {u"Box Print", kBoxDialog, {{1557, u"42"}, {kBoxCode, u"12345678901234567890"}, {kJobName, u"Boxjob"}}},
      {u"Secure Print", kSecureDialog, {{kUser, u"ann"}, {kPin, u"1234"}, {kJobName, u"Payroll"}}},
      {u"Delayed Print", kDelayedDialog, {{kHour, u"7"}, {kMinute, u"5"}}},
  };
  struct Case {
    const char16_t* mode;
    int dialog;
    int box;
    const char16_t* typed;
    bool checked_at_ok;  // the box is checked only at the dialog's OK
    std::u16string message;
    bool keeps_typed = false;  // the box keeps what was typed once refused
    const char* picture = nullptr;  // the message's picture, saved under this name
  };
  const Case cases[] = {
      {u"Box Print", kBoxDialog, 1557, u"501", false, u"Box Number must be a number from 1 to 500."},
      {u"Box Print", kBoxDialog, 1557, u"0", false, u"Box Number must be a number from 1 to 500."},
      {u"Box Print", kBoxDialog, kBoxCode, u"1234567890123456789", false, u"Enter 20 digits for Box Code.", true},
      {u"Box Print", kBoxDialog, kJobName, u"   ", true,
       u"Enter a job name of 1 to 24 characters that is not only blanks."},
      {u"Secure Print", kSecureDialog, kUser, u"   ", false,
       u"Enter 0 to 24 characters: at most 24 characters, or 12 double-byte characters."},
      {u"Secure Print", kSecureDialog, kUser, u"a\"b", false, u"User ID: the character \" (U+0022) cannot be used here."},
      // A character the code page lacks is named, not sent as another; one
      // it has but the box's tables refuse is named too; a PIN's refusal
      // names its rule alone.
      {u"Secure Print", kSecureDialog, kUser, u"\u0151rs", false,
       u"User ID: the character \u0151 (U+0151) cannot be sent to the printer: this computer's code page has no such "
       u"character. Use another character.",
       false, "job_mode_user_character_not_sent.png"},
      {u"Secure Print", kSecureDialog, kUser, u"M\u00FCller", false,
       u"User ID: the character \u00FC (U+00FC) cannot be used here.", false, "job_mode_user_character_refused.png"},
      {u"Secure Print", kSecureDialog, kUser, u"\u0160imon", false,
       u"User ID: the character \u0160 (U+0160) cannot be used here."},
      {u"Secure Print", kSecureDialog, kUser, u"Stra\u00DFe", false,
       u"User ID: the character \u00DF (U+00DF) cannot be used here."},
      {u"Secure Print", kSecureDialog, kJobName, u"\u0151rs", false,
       u"Job Name: the character \u0151 (U+0151) cannot be sent to the printer: this computer's code page has no such "
       u"character. Use another character."},
      {u"Secure Print", kSecureDialog, kPin, u"12a4", false, u"PIN may hold only digits.", false,
       "job_mode_pin_digits_only.png"},
      {u"Secure Print", kSecureDialog, kPin, u"\uFF15\uFF16\uFF17\uFF18", false, u"PIN may hold only digits."},
      {u"Secure Print", kSecureDialog, kJobName, u"a\"b", false,
       u"Job Name: the character \" (U+0022) cannot be used here."},
      {u"Delayed Print", kDelayedDialog, kHour, u"25", false,
       u"The value in this box cannot be used. The box shows the setting's value again; check it, then click OK."},
  };
  for (const Kept& k : kept)
    RunJobMode(k.mode, k.dialog, [&](HWND dialog) {
      for (const auto& [box, text] : k.entries) Type(dialog, box, text);
      SetFocus(GetDlgItem(dialog, 1553));
      return kOk;
    });
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.mode) + " box " + std::to_string(c.box) + " " + vplat::to_utf8(c.typed));
    vplat::clear_message_boxes();
    std::vector<std::u16string> messages;
    std::u16string kept_shown, shown_after;
    bool focus_back = false;
    int turns = 0;
    bool left = false;
    const auto messages_now = [] {
      std::vector<std::u16string> texts;
      for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
      return texts;
    };
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kJobType), c.mode));
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) == 0 && c.picture && messages_now().size() == 1) {
              SavePicture(dialog, c.picture);
              return false;
            }
            if (ui::dialog_template_id(dialog) != c.dialog) return false;
            // A dialog that waits again was not left.
            if (++turns > 1) return false;
            HWND box = GetDlgItem(dialog, c.box);
            kept_shown = window_text(box);
            Type(dialog, c.box, c.typed);
            if (c.checked_at_ok) {
              EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
            } else {
              SetFocus(GetDlgItem(dialog, 1553));
            }
            messages = messages_now();
            shown_after = window_text(box);
            focus_back = GetFocus() == box;
            // Left once more, a box that gave its kept value back says
            // nothing new.
            SetFocus(GetDlgItem(dialog, 1553));
            if (!c.keeps_typed) EXPECT_EQ(messages_now().size(), messages.size());
            Type(dialog, c.box, c.typed);
            vplat::clear_message_boxes();
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCancel)));
            left = !IsWindow(dialog) || !IsWindowVisible(dialog);
            return true;
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kJobModeSettings)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(left);
    EXPECT_EQ(messages, std::vector<std::u16string>{c.message});
    EXPECT_EQ(vplat::to_utf8(shown_after), vplat::to_utf8(c.keeps_typed ? c.typed : kept_shown));
    EXPECT_TRUE(focus_back);
    // Cancel said nothing.
    for (const auto& box : vplat::message_boxes()) ADD_FAILURE() << vplat::to_utf8(box.text);
    // The dialog opened again shows the kept value.
    std::u16string again;
    RunJobMode(c.mode, c.dialog, [&](HWND dialog) {
      again = window_text(GetDlgItem(dialog, c.box));
      return kCancel;
    });
    EXPECT_EQ(vplat::to_utf8(again), vplat::to_utf8(kept_shown));
  }
  // The jobs go out with what was kept.
  Bytes stream;
  RunJobMode(u"Secure Print", kSecureDialog, [](HWND) { return kCancel; });
  const std::vector<std::string> lines = NextJobHeader(stream);
  EXPECT_EQ(Attribute(lines, "USID"), "ann");
  EXPECT_EQ(Attribute(lines, "JOBN"), "Payroll");
}

// A box code shorter than its length is refused when the box is left, with
// a message naming the code and its length.
TEST_F(JobModeTest, AShortBoxCodeIsRefusedWithItsNameAndLength) {
  vplat::clear_message_boxes();
  bool focus_back = false;
  RunJobMode(u"Box Print", kBoxDialog, [&](HWND dialog) {
    Type(dialog, kBoxCode, u"12");
    SetFocus(GetDlgItem(dialog, kJobName));
    focus_back = GetFocus() == GetDlgItem(dialog, kBoxCode);
    // An empty code may be left, and the dialog cancelled.
    SetDlgItemTextW(dialog, kBoxCode, u"");
    SetFocus(GetDlgItem(dialog, kJobName));
    return kCancel;
  });
  EXPECT_EQ(dialogs_seen_, 1);
  EXPECT_TRUE(focus_back);
  const auto boxes = vplat::message_boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, u"Enter 20 digits for Box Code.");
}

// A job-mode dialog whose template cannot be loaded opens nothing and says
// why; the page stays as it was, the button opens the dialog once it can be
// loaded, and what is typed there reaches the job.
TEST_F(JobModeTest, ADialogThatCannotBeLoadedLeavesThePageWorking) {
  UseKnownScramblerKey();
  vplat::clear_message_boxes();
  int seen_while_missing = 0;
  bool same_page = false;
  std::u16string mode_after;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kJobType), u"Secure Print"));
        {
          const std::string point = "DialogTemplate/" + std::to_string(kSecureDialog);
          const unsigned long loads = vplat::call_count(point);
          vplat::ScopedFailure missing(point);
          ui::ScopedModalScript script([&](HWND dialog) {
            // The notice that says why is no dialog of the job mode.
            if (ui::dialog_template_id(dialog) == 0) return false;
            ++seen_while_missing;
            return ui::click(GetDlgItem(dialog, kCancel));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kJobModeSettings)));
          EXPECT_EQ(vplat::call_count(point), loads + 1);
        }
        same_page = current_page(frame) == page;
        mode_after = window_text(GetDlgItem(page, kJobType));
        ui::ScopedModalScript script([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) != kSecureDialog) return false;
          ++dialogs_seen_;
          Type(dialog, kUser, u"alice");
          Type(dialog, kPin, u"7391");
          SetFocus(GetDlgItem(dialog, kUser));
          return ui::click(GetDlgItem(dialog, kOk));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kJobModeSettings)));
      },
      click_button(u"OK"),
  });
  ASSERT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(seen_while_missing, 0);
  EXPECT_TRUE(same_page);
  EXPECT_EQ(mode_after, u"Secure Print");
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"These settings cannot be shown (error 1814). The window closes without changing any of them.");
  EXPECT_EQ(dialogs_seen_, 1);
  Bytes stream;
  const std::vector<std::string> lines = NextJobHeader(stream);
  EXPECT_EQ(Attribute(lines, "USID"), "alice");
  EXPECT_EQ(Attribute(lines, "PWEN"), "NjE6NQ==");
}

// A delayed job's hour and minute typed in its dialog are shown with two
// digits once the box is left, and the next job's header asks the printer
// to start it then (today or tomorrow: the date is the clock's).
TEST_F(JobModeTest, ADelayedJobsHourAndMinuteReachTheHeader) {
  vplat::clear_message_boxes();
  std::u16string hour_shown, minute_shown;
  const std::size_t done = RunJobMode(u"Delayed Print", kDelayedDialog, [&](HWND dialog) {
    Type(dialog, kHour, u"7");
    Type(dialog, kMinute, u"5");
    SetFocus(GetDlgItem(dialog, kJobName));
    hour_shown = window_text(GetDlgItem(dialog, kHour));
    minute_shown = window_text(GetDlgItem(dialog, kMinute));
    SavePicture(dialog, "job_mode_delayed_dialog.png");
    return kOk;
  });
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(dialogs_seen_, 1);
  EXPECT_EQ(hour_shown, u"07");
  EXPECT_EQ(minute_shown, u"05");
  for (const auto& box : vplat::message_boxes()) ADD_FAILURE() << vplat::to_utf8(box.text);

  Bytes stream;
  const std::vector<std::string> lines = NextJobHeader(stream);
  const std::string time = Attribute(lines, "TIME");
  // year:month:day:hour:minute
  ASSERT_EQ(time.size(), 16u) << time;
  EXPECT_EQ(time.substr(10), ":07:05");
}

// Each job mode's dialog labels its boxes with the model's names and their
// mnemonics, as the dialogs' label strings give them; the secure dialog is
// looked at in a picture.
TEST_F(JobModeTest, EachJobModesDialogLabelsItsBoxesWithTheirMnemonics) {
  struct Case {
    const char16_t* mode;
    int dialog;
    std::vector<std::pair<int, std::u16string>> labels;
  };
  const std::pair<int, std::u16string> name_from{1547, u"Job Name &From:"}, name{1548, u"Job &Name:"};
  const Case cases[] = {
      {u"Secure Print", kSecureDialog, {{1545, u"&User ID:"}, {1546, u"&PIN:"}, name_from, name}},
      {u"Sample Print", 3340, {{1545, u"&User ID:"}, name_from, name}},
      {u"Delayed Print", kDelayedDialog, {{3370, u"&Hour:"}, {3373, u"&Minute:"}, name_from, name}},
      {u"Box Print", kBoxDialog, {{1556, u"Box &Code:"}, name_from, name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.mode));
    std::vector<std::pair<int, std::u16string>> shown;
    dialogs_seen_ = 0;
    RunJobMode(c.mode, c.dialog, [&](HWND dialog) {
      for (const auto& [label, text] : c.labels) shown.emplace_back(label, window_text(GetDlgItem(dialog, label)));
      if (c.dialog == kSecureDialog) SavePicture(dialog, "job_mode_secure_dialog_labels.png");
      if (c.dialog == kDelayedDialog) SavePicture(dialog, "job_mode_delayed_dialog_labels.png");
      return kCancel;
    });
    EXPECT_EQ(dialogs_seen_, 1);
    EXPECT_EQ(shown, c.labels);
  }
}

}  // namespace
}  // namespace vorlui_test
