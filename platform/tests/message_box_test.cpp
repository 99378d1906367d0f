// The headless message box: recorded with its owner, text, caption and
// flags, answered by its default button.
#include <gtest/gtest.h>

#include "vplat/fault.h"
#include "vplat/message_box_services.h"
#include "vplat/windows.h"

namespace {

// Recorded boxes and scripted answers outlive a single test body, so both are cleared before and
// after each test; the box counts below rely on starting from zero.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { vplat::clear_message_boxes(); }
  void TearDown() override { vplat::clear_message_boxes(); }
};

TEST_F(MessageBoxTest, RecordsEachBoxInOrderAndAnswersOk) {
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxW(owner, u"first", u"Caption", MB_ICONHAND | MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"second", u"Other", MB_OKCANCEL | MB_SETFOREGROUND), IDOK);
  // A yes/no box has no OK button, so its first button, Yes, is the default answer.
  EXPECT_EQ(MessageBoxW(nullptr, u"third", nullptr, MB_YESNO), IDYES);

  const auto shown = vplat::message_boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].text, u"first");
  EXPECT_EQ(shown[0].caption, u"Caption");
  // MB_OK is 0, so only the icon bit 0x10 is left of the flags.
  EXPECT_EQ(shown[0].type, 0x10u);
  // MB_OKCANCEL is 1 and MB_SETFOREGROUND 0x10000; the flags are recorded unmasked.
  EXPECT_EQ(shown[1].type, 0x10001u);
  EXPECT_EQ(shown[2].caption, u"Error");  // the platform's caption for none

  vplat::clear_message_boxes();
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(MessageBoxTest, ScriptedAnswersComeInOrderThenTheDefaultButtonAgain) {
  // The first two boxes use up the two answers; the third falls back to its default button, OK.
  vplat::answer_message_boxes({IDOK, IDCANCEL});
  EXPECT_EQ(MessageBoxW(nullptr, u"retry?", u"Warning", MB_OKCANCEL), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"retry?", u"Warning", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"retry?", u"Warning", MB_OKCANCEL), IDOK);
  // MB_DEFBUTTON2 moves the default to the second button, which is No in a yes/no box.
  EXPECT_EQ(MessageBoxW(nullptr, u"print anyway?", u"Warning", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(vplat::message_boxes().size(), 4u);

  // Clearing forgets answers not yet used.
  vplat::answer_message_boxes({IDCANCEL});
  vplat::clear_message_boxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"again", u"Warning", MB_OKCANCEL), IDOK);
}

TEST_F(MessageBoxTest, ScreenDcsComeFromTheDesktopAndGoBackOnce) {
  EXPECT_EQ(GetActiveWindow(), nullptr);  // a printing service has no window
  const HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop, GetDesktopWindow());

  HDC dc = GetDC(desktop);
  ASSERT_NE(dc, nullptr);
  EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSX), 0);
  EXPECT_EQ(ReleaseDC(desktop, dc), 1);
  EXPECT_EQ(ReleaseDC(desktop, dc), 0);  // already given back

  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x4321)), nullptr);  // no such window
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageBoxTest, AnInjectedFailureAnswersZeroAndRecordsNothing) {
  // The failure holds while f is in scope; 0 is no button's id, so a caller can tell it from an
  // answer.
  vplat::ScopedFailure f("MessageBoxW", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(MessageBoxW(nullptr, u"lost", u"Caption", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(vplat::message_boxes().empty());
}

}  // namespace
