// The common dialogs answered by the test's choices, and the help, shell and
// layout calls recorded instead of done.
#include "user_fixture.h"
#include "vplat/common_dialog_services.h"
#include "vplat/launch_services.h"

namespace usertest {
namespace {

using vplat::CommonDialogAnswer;
using vplat::CommonDialogRecord;

// The prepared answers and the records belong to no object of the test, so they would carry over
// from one test to the next. SetUp empties both the dialogs and the launches, and TearDown drops
// the dialogs' share again.
class CommonDialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    vplat::clear_common_dialogs();
    vplat::clear_launches();
  }
  void TearDown() override {
    vplat::clear_common_dialogs();
    UserTest::TearDown();
  }

  // A file dialog as a page asks it: a filter, a proposed name in a buffer
  // of 261 characters, a title, a directory and a default extension.
  OPENFILENAMEW request() {
    // The returned copy still points at file_, so all requests of a test share one buffer, and a
    // new request puts the proposed name back over an earlier result.
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    // Not a real window. The test only checks that the same value comes back in the record.
    ofn.hwndOwner = reinterpret_cast<HWND>(0x1234);
    // Pairs of a shown name and a pattern, each ended by a null, with an empty string closing the
    // list. The record splits them into two strings.
    ofn.lpstrFilter = u"Favourites (*.kvf)\0*.kvf\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = 261;
    ofn.lpstrInitialDir = u"c:\\users\\me";
    ofn.lpstrTitle = u"Export favourites";
    ofn.Flags = OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON;
    ofn.lpstrDefExt = u"kvf";
    std::u16string proposed = u"office";
    std::copy(proposed.begin(), proposed.end(), file_);
    // The copy brings no terminator. Without this one, "office" would run on into what a longer
    // path left in the buffer.
    file_[proposed.size()] = 0;
    return ofn;
  }

  WCHAR file_[261] = {};
};

TEST_F(CommonDialogTest, AFileDialogAnswersTheUsersChoice) {
  struct Case {
    const char* what;
    CommonDialogAnswer answer;
    DWORD max_file;
    BOOL result;
    DWORD error;
    std::u16string path;
    WORD offset, extension;
  };
  const Case cases[] = {
      {"a name with its extension", CommonDialogAnswer::choose_file(u"c:\\users\\me\\office.kvf"), 261, TRUE, 0,
       u"c:\\users\\me\\office.kvf", 12, 19},
      {"a name without one gets the default", CommonDialogAnswer::choose_file(u"c:\\data\\team"), 261, TRUE, 0,
       u"c:\\data\\team.kvf", 8, 13},
      {"a dot in the directory is no extension", CommonDialogAnswer::choose_file(u"c:\\v1.2\\x.kvf"), 261, TRUE, 0,
       u"c:\\v1.2\\x.kvf", 8, 10},
      {"cancelled", CommonDialogAnswer::cancel(), 261, FALSE, 0, u"office", 0, 0},
      {"failed", CommonDialogAnswer::fail(FNERR_INVALIDFILENAME), 261, FALSE, FNERR_INVALIDFILENAME, u"office", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so the cancelled and failed ones can show that the proposed name
    // and the zero offsets are left alone.
    OPENFILENAMEW ofn = request();
    ofn.nMaxFile = c.max_file;
    vplat::answer_common_dialogs({c.answer});
    EXPECT_EQ(c.result, GetSaveFileNameW(&ofn));
    // Cancelling and failing both return FALSE. Only this value tells them apart, 0 meaning that
    // the user cancelled.
    EXPECT_EQ(c.error, CommDlgExtendedError());
    EXPECT_EQ(c.path, std::u16string(file_));
    EXPECT_EQ(c.offset, ofn.nFileOffset);
    EXPECT_EQ(c.extension, ofn.nFileExtension);
  }
  // What the dialogs were asked.
  const auto shown = vplat::common_dialogs();
  // One record for each case, the cancelled and failed ones included.
  ASSERT_EQ(5u, shown.size());
  const CommonDialogRecord& r = shown[0];
  EXPECT_EQ(CommonDialogRecord::Kind::kSaveFile, r.kind);
  EXPECT_EQ(reinterpret_cast<HWND>(0x1234), r.owner);
  EXPECT_EQ((std::vector<std::u16string>{u"Favourites (*.kvf)", u"*.kvf"}), r.filter);
  EXPECT_EQ(1u, r.filter_index);
  // The buffer has been overwritten since, so this shows that the record keeps the name as it was
  // proposed.
  EXPECT_EQ(u"office", r.file);
  EXPECT_EQ(u"c:\\users\\me", r.initial_dir);
  EXPECT_EQ(u"Export favourites", r.title);
  EXPECT_EQ(u"kvf", r.default_ext);
  // The flags of request() added up: 0x1, 0x4, 0x800 and 0x20000.
  EXPECT_EQ(0x20805u, r.flags);
  EXPECT_EQ(261u, r.max_file);
}

TEST_F(CommonDialogTest, AskedAgainTheDialogTakesTheNextChoiceAndWithoutOneIsCancelled) {
  vplat::answer_common_dialogs({CommonDialogAnswer::choose_file(u"c:\\a\\first.kvf"),
                                CommonDialogAnswer::choose_file(u"c:\\a\\second.kvf")});
  OPENFILENAMEW ofn = request();
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(u"c:\\a\\first.kvf"), file_);
  // The same record is passed again without a new request, so the buffer still holds the first
  // choice and becomes the second dialog's proposal.
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(u"c:\\a\\second.kvf"), file_);
  // Both answers are used up by now. The call ends like a cancelled dialog, FALSE with error 0,
  // and is recorded as a third one.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(0u, CommDlgExtendedError());
  ASSERT_EQ(3u, vplat::common_dialogs().size());
  // The second dialog was proposed the first choice.
  EXPECT_EQ(u"c:\\a\\first.kvf", vplat::common_dialogs()[1].file);
  EXPECT_EQ(CommonDialogRecord::Kind::kOpenFile, vplat::common_dialogs()[1].kind);
}

TEST_F(CommonDialogTest, AFileDialogRefusesWhatItCannotTake) {
  // A path longer than the buffer: its length goes into the buffer.
  OPENFILENAMEW ofn = request();
  ofn.nMaxFile = 10;
  vplat::answer_common_dialogs({CommonDialogAnswer::choose_file(u"c:\\long\\name.kvf")});
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(FNERR_BUFFERTOOSMALL, CommDlgExtendedError());
  // The path has 16 characters and its terminator makes 17. The first element holds that count as
  // a number, not as a character, so the buffer is no text after this failure.
  EXPECT_EQ(17, file_[0]);
  // A record of another size is not shown at all.
  ofn = request();
  ofn.lStructSize = 88;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CDERR_STRUCTSIZE, CommDlgExtendedError());
  // The dialog with the short buffer was shown and recorded; the one with the wrong size was not.
  EXPECT_EQ(1u, vplat::common_dialogs().size());
}

TEST_F(CommonDialogTest, AColourDialogIsProposedAColourAndAnswersTheOneChosen) {
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  // This field goes both ways: CC_RGBINIT makes it the proposed colour, and the chosen one
  // replaces it.
  cc.rgbResult = 0x00336699;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  vplat::answer_common_dialogs({CommonDialogAnswer::choose_colour(0x00FF8000), CommonDialogAnswer::cancel()});
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(0x00FF8000u, cc.rgbResult);
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(0u, CommDlgExtendedError());
  // Cancelling leaves the field as it was, here still the colour chosen by the first dialog.
  EXPECT_EQ(0x00FF8000u, cc.rgbResult);
  const auto shown = vplat::common_dialogs();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(CommonDialogRecord::Kind::kColour, shown[0].kind);
  EXPECT_EQ(0x00336699u, shown[0].colour);
  EXPECT_EQ(CC_RGBINIT | CC_FULLOPEN, shown[0].flags);
}

TEST_F(CommonDialogTest, HelpAndTheShellAreRecordedAndAnswerSuccess) {
  HWND page = make_window("page", WS_OVERLAPPED);
  // Pairs of a control id and a help topic, ended by two zeros. The record keeps the four values
  // in front of the end mark.
  const DWORD pairs[] = {1001, 11200, 1002, 11201, 0, 0};
  EXPECT_TRUE(WinHelpW(page, u"c:\\drv\\orvo.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs)));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, u"c:\\drv\\orvo.chm", HH_HELP_CONTEXT, 11100));
  const HINSTANCE opened = ShellExecuteW(nullptr, u"open", u"http://www.example.com/", u"", u"", SW_SHOW);
  // ShellExecute reports success by a value above 32; smaller ones are error codes.
  EXPECT_GT(reinterpret_cast<INT_PTR>(opened), 32);
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(page, "open", "http://192.0.2.7", nullptr, nullptr, SW_SHOW)),
            32);

  using K = vplat::LaunchRecord::Kind;
  const auto l = vplat::launches();
  // The records stand in the order of the calls, so the indexes below follow it.
  ASSERT_EQ(4u, l.size());
  EXPECT_EQ(K::kWinHelp, l[0].kind);
  EXPECT_EQ(page, l[0].window);
  EXPECT_EQ(u"c:\\drv\\orvo.hlp", l[0].file);
  EXPECT_EQ(HELP_WM_HELP, l[0].command);
  EXPECT_EQ((std::vector<DWORD>{1001, 11200, 1002, 11201}), l[0].help_pairs);
  EXPECT_EQ(K::kHtmlHelp, l[1].kind);
  EXPECT_EQ(HH_HELP_CONTEXT, l[1].command);
  // Help by context carries its topic as a plain number, so it is found in data while the list of
  // pairs stays empty.
  EXPECT_EQ(11100u, l[1].data);
  EXPECT_TRUE(l[1].help_pairs.empty());
  EXPECT_EQ(K::kShellExecute, l[2].kind);
  EXPECT_EQ(u"open", l[2].verb);
  EXPECT_EQ(u"http://www.example.com/", l[2].file);
  EXPECT_EQ(static_cast<UINT>(SW_SHOW), l[2].command);
  // The call was made with narrow strings, and the record holds the same text in wide ones.
  EXPECT_EQ(u"http://192.0.2.7", l[3].file);
  EXPECT_EQ(page, l[3].window);
}

TEST_F(CommonDialogTest, TheProcessLayoutIsKept) {
  // Starts at a value that isn't expected, so the 0 below must have been written by the call.
  DWORD layout = 7;
  ASSERT_TRUE(GetProcessDefaultLayout(&layout));
  EXPECT_EQ(0u, layout);
  ASSERT_TRUE(SetProcessDefaultLayout(LAYOUT_RTL));
  ASSERT_TRUE(GetProcessDefaultLayout(&layout));
  EXPECT_EQ(LAYOUT_RTL, layout);
  EXPECT_FALSE(SetProcessDefaultLayout(0x10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // The layout belongs to the whole process, so it is set back for the tests that run after this
  // one.
  ASSERT_TRUE(SetProcessDefaultLayout(0));
}

}  // namespace
}  // namespace usertest
