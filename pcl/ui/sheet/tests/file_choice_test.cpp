// Push buttons that reach outside the sheet: choosing a file (the path
// templates of the initial folder, and a save dialog answered by the test as
// a user answers it, a name too long refused with its message before the
// next is stored), and the model's document opened with the shell.
#include <optional>
#include <string>

#include "control_page.h"
#include "controls/file_choice.h"
#include "vplat/common_dialog_services.h"
#include "vplat/files.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using namespace vorlui;
using FileChoiceTest = ControlPageTest;

TEST_F(FileChoiceTest, APathTemplateLeadsOnlyWhereItsKeywordNames) {
  WCHAR buffer[261] = {};
  ASSERT_GT(GetSystemDirectoryW(buffer, 261), 0u);
  const std::u16string system = buffer;
  struct Case {
    const char16_t* text;
    std::optional<std::u16string> expanded;
  } cases[] = {
      {u"%SYSTEM%", system},
      {u"%ICM%", system + u"\\Spool\\Drivers\\Color"},
      {u"%DRIVER%", system + u"\\Spool\\Drivers\\x64\\3"},
      // What follows the keyword is dropped: it cannot lead elsewhere.
      {u"%ICM%\\..\\..\\secrets", system + u"\\Spool\\Drivers\\Color"},
      {u"c:\\profiles", std::u16string(u"c:\\profiles")},
      {u"%%", std::nullopt},
      {u"%WINDIR%", std::nullopt},
      {u"%ICM", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.text));
    EXPECT_EQ(ExpandPathTemplate(c.text), c.expanded);
  }
}

TEST_F(FileChoiceTest, ANameTooLongIsRefusedWithItsMessageAndTheNextChoiceIsStored) {
  vplat::clear_common_dialogs();
  vplat::clear_message_boxes();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(u"c:\\jobs\\quarterly.prn"),
                                vplat::CommonDialogAnswer::choose_file(u"c:\\jobs\\..\\copy.prn"),
                                vplat::CommonDialogAnswer::choose_file(u"c:\\jobs\\copy.prn")});
  RunPage([&](HWND page) { ui::click(GetDlgItem(page, 1509)); });
  const auto dialogs = vplat::common_dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, vplat::CommonDialogRecord::Kind::kSaveFile);
  EXPECT_EQ(dialogs[0].max_file, 261u);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"The folder may be at most 120 characters long (60 double-byte characters), the file name at most 8 "
            u"characters.");
  // The path that leads out of its folder is asked again without a word.
  EXPECT_EQ(std::u16string(View().Text(DDMID::JobCopyFileDirectory).value_or(u"?")), u"c:\\jobs\\");
  EXPECT_EQ(std::u16string(View().Text(DDMID::JobCopyFileName).value_or(u"?")), u"copy");
}

TEST_F(FileChoiceTest, ACancelledChoiceChangesNothing) {
  ASSERT_EQ(View().SetText(DDMID::JobCopyFileName, u"old"), SettingStatus::Ok);
  vplat::clear_common_dialogs();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::cancel()});
  RunPage([&](HWND page) { ui::click(GetDlgItem(page, 1509)); });
  EXPECT_EQ(vplat::common_dialogs().size(), 1u);
  // The dialog proposed the stored name.
  EXPECT_EQ(vplat::common_dialogs()[0].file, u"old");
  EXPECT_EQ(std::u16string(View().Text(DDMID::JobCopyFileName).value_or(u"?")), u"old");
}

// The shell is asked to open the model's document (header string 29), which
// the stand-in records and never runs.
TEST_F(FileChoiceTest, TheModelsDocumentIsOpenedWithTheShell) {
  vplat::clear_launches();
  RunPage([&](HWND page) { ui::click(GetDlgItem(page, 1510)); });
  const auto launches = vplat::launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].kind, vplat::LaunchRecord::Kind::kShellExecute);
  EXPECT_EQ(launches[0].verb, u"open");
  EXPECT_EQ(launches[0].file, u"KV-C3550");
  EXPECT_EQ(launches[0].command, static_cast<UINT>(SW_SHOW));
}

}  // namespace
}  // namespace vorlui_test
