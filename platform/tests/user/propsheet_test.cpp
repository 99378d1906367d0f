// Property sheets: the notifications each page hears while a user works in
// a sheet (in the platform's order: a page is made when first shown, told
// PSN_SETACTIVE, asked PSN_KILLACTIVE when the user leaves it; OK and Apply
// tell PSN_APPLY to the pages made so far, Cancel PSN_QUERYCANCEL and then
// PSN_RESET), the Apply button, the sheet's answer, the pages' callbacks,
// and a picture of a sheet.
#include "sheet_pages.h"
#include "user_fixture.h"
#include "vplat/launch_services.h"

namespace usertest {
namespace {

namespace ui = vplat::ui;

class PropSheetTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    sheet_pages() = SheetPages{};
  }

  // Shows the three pages (or `count` of them) as PropertySheetW is asked
  // by a caller with records.
  INT_PTR show(DWORD flags = 0, UINT count = 3, UINT start = 0) {
    PROPSHEETPAGEW pages[3];
    for (int i = 0; i < 3; ++i) pages[i] = SheetPages::page(module(), i);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.hInstance = module();
    h.pszCaption = u"Orvo 7400";
    h.nPages = count;
    h.nStartPage = start;
    h.ppsp = pages;
    return PropertySheetW(&h);
  }

  const std::vector<std::string>& lines() const { return sheet_pages().lines; }
};

TEST_F(PropSheetTest, APagesNotificationsFollowTheUsersSteps) {
  auto steps_taken = through_finishing_to(u"Quality");
  steps_taken.push_back(click_button(u"Apply"));
  steps_taken.push_back(click_button(u"OK"));
  SheetSteps steps(steps_taken);
  EXPECT_EQ(1, show());
  EXPECT_EQ(8u, steps.done());
  expect_lines(joined({through_finishing_lines(),
                       {
                           "Quality WM_INITDIALOG",
                           "Quality PSN_SETACTIVE",
                           // Apply: the current page lets go, every page
                           // applies, the current page is active again.
                           "Quality PSN_KILLACTIVE",
                           "Paper PSN_APPLY apply",
                           "Finishing PSN_APPLY apply",
                           "Quality PSN_APPLY apply",
                           "Quality PSN_SETACTIVE",
                           // OK: the same with the closing flag, then the
                           // pages go in order.
                           "Quality PSN_KILLACTIVE",
                           "Paper PSN_APPLY ok",
                           "Finishing PSN_APPLY ok",
                           "Quality PSN_APPLY ok",
                           "Paper WM_DESTROY",
                           "Finishing WM_DESTROY",
                           "Quality WM_DESTROY",
                       }}),
               lines());
  EXPECT_TRUE(ui::unscripted_dialogs().empty());
}

TEST_F(PropSheetTest, CancelResetsThePagesMadeAndAnswersWhetherAnApplyWentThrough) {
  struct Case {
    const char* what;
    std::vector<SheetSteps::Step> steps;
    INT_PTR answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"cancel at once: a page never shown hears nothing",
       {click_button(u"Cancel")},
       0,
       {"Paper WM_INITDIALOG", "Paper PSN_SETACTIVE", "Paper PSN_QUERYCANCEL", "Paper PSN_RESET", "Paper WM_DESTROY"}},
      {"cancel after an apply keeps what was applied",
       {click_control(2003), click_button(u"Apply"), choose_tab(u"Quality"), click_button(u"Cancel")},
       1,
       {"Paper WM_INITDIALOG", "Paper PSN_SETACTIVE", "Paper changed", "Paper PSN_KILLACTIVE", "Paper PSN_APPLY apply",
        "Paper PSN_SETACTIVE", "Paper PSN_KILLACTIVE", "Quality WM_INITDIALOG", "Quality PSN_SETACTIVE",
        "Quality PSN_QUERYCANCEL", "Paper PSN_RESET", "Quality PSN_RESET", "Paper WM_DESTROY", "Quality WM_DESTROY"}},
      {"closing the frame is pressing Cancel",
       {[](HWND frame) { SendMessageW(frame, WM_CLOSE, 0, 0); }},
       0,
       {"Paper WM_INITDIALOG", "Paper PSN_SETACTIVE", "Paper PSN_QUERYCANCEL", "Paper PSN_RESET", "Paper WM_DESTROY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheet_pages() = SheetPages{};
    SheetSteps steps(c.steps);
    EXPECT_EQ(c.answer, show());
    expect_lines(c.lines, lines());
  }
}

TEST_F(PropSheetTest, APageCanKeepTheSheetFromClosing) {
  sheet_pages().query_cancel = TRUE;
  sheet_pages().apply[2] = PSNRET_INVALID;
  SheetSteps steps({
      click_button(u"Cancel"),
      // The current page kept it open; now the user goes on.
      [](HWND frame) {
        sheet_pages().query_cancel = FALSE;
        EXPECT_EQ(u"Paper", chosen_tab(frame));
      },
      choose_tab(u"Quality"),
      choose_tab(u"Paper"),
      // Quality refuses the apply: it becomes the current page.
      click_button(u"OK"),
      [](HWND frame) {
        EXPECT_EQ(u"Quality", chosen_tab(frame));
        sheet_pages().apply[2] = PSNRET_INVALID_NOCHANGEPAGE;
      },
      choose_tab(u"Paper"),
      // Refused without a change of page: Paper stays.
      click_button(u"OK"),
      [](HWND frame) {
        EXPECT_EQ(u"Paper", chosen_tab(frame));
        sheet_pages().apply[2] = PSNRET_NOERROR;
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(1, show());
  EXPECT_EQ(10u, steps.done());
  expect_lines(
      {
          "Paper WM_INITDIALOG", "Paper PSN_SETACTIVE", "Paper PSN_QUERYCANCEL",
          "Paper PSN_KILLACTIVE", "Quality WM_INITDIALOG", "Quality PSN_SETACTIVE",
          "Quality PSN_KILLACTIVE", "Paper PSN_SETACTIVE",
          "Paper PSN_KILLACTIVE", "Paper PSN_APPLY ok", "Quality PSN_APPLY ok", "Quality PSN_SETACTIVE",
          "Quality PSN_KILLACTIVE", "Paper PSN_SETACTIVE",
          "Paper PSN_KILLACTIVE", "Paper PSN_APPLY ok", "Quality PSN_APPLY ok",
          "Paper PSN_KILLACTIVE", "Paper PSN_APPLY ok", "Quality PSN_APPLY ok",
          "Paper WM_DESTROY", "Quality WM_DESTROY",
      },
      lines());
}

TEST_F(PropSheetTest, ApplyIsEnabledWhileAPageHasChanges) {
  SheetSteps steps({
      [](HWND frame) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDC_PROPSHEET_APPLY))); },
      click_control(2003),
      [](HWND frame) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame, IDC_PROPSHEET_APPLY)));
        // Taken back by the page that made it.
        SendMessageW(frame, PSM_UNCHANGED, reinterpret_cast<WPARAM>(current_page(frame)), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDC_PROPSHEET_APPLY)));
      },
      click_control(2003),
      click_button(u"Apply"),
      [](HWND frame) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDC_PROPSHEET_APPLY))); },
      click_button(u"OK"),
  });
  EXPECT_EQ(1, show());
  EXPECT_EQ(7u, steps.done());
}

TEST_F(PropSheetTest, TheButtonsFollowTheHeaderAndTheCurrentPage) {
  SheetSteps steps({
      [](HWND frame) {
        char16_t caption[64] = {};
        GetWindowTextW(frame, caption, 64);
        EXPECT_EQ(std::u16string(u"Orvo 7400 Properties"), caption);
        EXPECT_EQ(nullptr, GetDlgItem(frame, IDC_PROPSHEET_APPLY));
        // Finishing asks for help, Paper does not.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame, IDHELP)));
      },
      choose_tab(u"Paper"),
      [](HWND frame) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDHELP))); },
      choose_tab(u"Finishing"),
      click_button(u"Help"),
      [](HWND frame) { SendMessageW(frame, PSM_PRESSBUTTON, PSBTN_OK, 0); },
  });
  EXPECT_EQ(1, show(PSH_NOAPPLYNOW | PSH_PROPTITLE, 2, 1));
  EXPECT_EQ(6u, steps.done());
  expect_lines(
      {
          // The sheet opens on the start page given.
          "Finishing WM_INITDIALOG",
          "Finishing PSN_SETACTIVE",
          "Finishing PSN_KILLACTIVE",
          "Paper WM_INITDIALOG",
          "Paper PSN_SETACTIVE",
          "Paper PSN_KILLACTIVE",
          "Finishing PSN_SETACTIVE",
          "Finishing PSN_HELP",
          "Finishing PSN_KILLACTIVE",
          "Paper PSN_APPLY ok",
          "Finishing PSN_APPLY ok",
          "Paper WM_DESTROY",
          "Finishing WM_DESTROY",
      },
      lines());
}

TEST_F(PropSheetTest, TheFramesMessagesForThePagesTheCaptionAndTheButtons) {
  auto caption = [](HWND frame) {
    char16_t text[64] = {};
    GetWindowTextW(frame, text, 64);
    return std::u16string(text);
  };
  sheet_pages().siblings[2] = 7;
  SheetSteps steps({
      choose_tab(u"Quality"),
      [&](HWND frame) {
        // The pages made so far, in order, until one answers.
        EXPECT_EQ(7, SendMessageW(frame, PSM_QUERYSIBLINGS, 3, 0));
        SendMessageW(frame, PSM_SETTITLEW, PSH_PROPTITLE, reinterpret_cast<LPARAM>(u"Colour"));
        EXPECT_EQ(caption(frame), u"Colour Properties");
        SendMessageW(frame, PSM_SETTITLEW, 0, reinterpret_cast<LPARAM>(u"Plain"));
        EXPECT_EQ(caption(frame), u"Plain");
        // An apply without the button.
        EXPECT_TRUE(SendMessageW(frame, PSM_APPLY, 0, 0));
        sheet_pages().apply[0] = PSNRET_INVALID_NOCHANGEPAGE;
        EXPECT_FALSE(SendMessageW(frame, PSM_APPLY, 0, 0));
        sheet_pages().apply[0] = PSNRET_NOERROR;
        SendMessageW(frame, PSM_CANCELTOCLOSE, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDCANCEL)));
        char16_t ok[16] = {};
        GetWindowTextW(GetDlgItem(frame, IDOK), ok, 16);
        EXPECT_EQ(std::u16string(ok), u"Close");
      },
      click_button(u"Close"),
  });
  EXPECT_EQ(1, show(PSH_NOAPPLYNOW));
  EXPECT_EQ(3u, steps.done());
  expect_lines(
      {
          "Paper WM_INITDIALOG",
          "Paper PSN_SETACTIVE",
          "Paper PSN_KILLACTIVE",
          "Quality WM_INITDIALOG",
          "Quality PSN_SETACTIVE",
          "Paper PSM_QUERYSIBLINGS 3",
          "Quality PSM_QUERYSIBLINGS 3",
          "Quality PSN_KILLACTIVE",
          "Paper PSN_APPLY apply",
          "Quality PSN_APPLY apply",
          "Quality PSN_SETACTIVE",
          "Quality PSN_KILLACTIVE",
          "Paper PSN_APPLY apply",
          "Quality PSN_KILLACTIVE",
          "Paper PSN_APPLY ok",
          "Quality PSN_APPLY ok",
          "Paper WM_DESTROY",
          "Quality WM_DESTROY",
      },
      lines());
}

// The page callbacks, the titles and the records the pages get.
struct CallbackLog {
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  static UINT CALLBACK callback(HWND, UINT message, PROPSHEETPAGEW* page) {
    static const char* const kMessages[] = {"ADDREF", "RELEASE", "CREATE"};
    lines().push_back(std::string(kMessages[message]) + " " + std::to_string(page->lParam));
    // Page 2's dialog is not to be made.
    return message == PSPCB_CREATE && page->lParam == 2 ? 0 : 1;
  }
};

TEST_F(PropSheetTest, PagesMadeByHandleTellTheirCallbackAndKeepTheCallersBytes) {
  // A caller's record with bytes of its own behind it.
  struct Extended {
    PROPSHEETPAGEW page;
    char tail[8];
  };
  CallbackLog::lines().clear();
  // Page 1 is made inside an activation context of its own.
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.lpSource = u"c:\\dialogs.vrs";
  const HANDLE context = CreateActCtxW(&ctx);
  ASSERT_NE(INVALID_HANDLE_VALUE, context);
  HPROPSHEETPAGE handles[3];
  for (int i = 0; i < 3; ++i) {
    Extended e{SheetPages::page(module(), i), "tail 0"};
    e.tail[5] = static_cast<char>('0' + i);
    e.page.dwSize = sizeof e;
    e.page.dwFlags |= PSP_USECALLBACK | (i == 0 ? PSP_USETITLE : 0) | (i == 1 ? PSP_USEFUSIONCONTEXT : 0);
    e.page.pszTitle = MAKEINTRESOURCEW(301);
    e.page.pfnCallback = &CallbackLog::callback;
    e.page.hActCtx = context;
    handles[i] = CreatePropertySheetPageW(&e.page);
    ASSERT_NE(nullptr, handles[i]);
  }
  EXPECT_EQ((std::vector<std::string>{"ADDREF 0", "ADDREF 1", "ADDREF 2"}), CallbackLog::lines());

  SheetSteps steps({
      [](HWND frame) {
        // The title of a string resource, then the templates' captions.
        EXPECT_EQ(u"Output", chosen_tab(frame));
        const auto* record = reinterpret_cast<const Extended*>(sheet_pages().init_record[0]);
        EXPECT_STREQ("tail 0", record->tail);
      },
      choose_tab(u"Quality"),
      // Quality could not be made: the sheet stays where it was.
      [](HWND frame) { EXPECT_EQ(u"Output", chosen_tab(frame)); },
      choose_tab(u"Finishing"),
      click_button(u"Cancel"),
  });
  PROPSHEETHEADERW h{};
  h.dwSize = PROPSHEETHEADERW_V1_SIZE;
  h.pszCaption = u"Orvo 7400";
  h.nPages = 3;
  h.phpage = handles;
  EXPECT_EQ(0, PropertySheetW(&h));
  EXPECT_EQ(5u, steps.done());
  EXPECT_EQ((std::vector<std::string>{"ADDREF 0", "ADDREF 1", "ADDREF 2", "CREATE 0", "CREATE 2", "CREATE 1",
                                      "RELEASE 0", "RELEASE 1", "RELEASE 2"}),
            CallbackLog::lines());
  EXPECT_TRUE(sheet_pages().init_contexts[0].empty());
  EXPECT_EQ(std::vector<HANDLE>{context}, sheet_pages().init_contexts[1]);
  EXPECT_TRUE(vplat::active_contexts().empty());
  ReleaseActCtx(context);
  // The sheet destroyed the pages it was given.
  EXPECT_FALSE(DestroyPropertySheetPage(handles[0]));
}

TEST_F(PropSheetTest, ASheetThatCannotBeMadeAnswersMinusOne) {
  PROPSHEETPAGEW missing = SheetPages::page(module(), 0);
  missing.pszTemplate = MAKEINTRESOURCEW(299);
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.nPages = 1;
  h.ppsp = &missing;
  EXPECT_EQ(-1, PropertySheetW(&h));
  h.nPages = 0;
  EXPECT_EQ(-1, PropertySheetW(&h));
  PROPSHEETPAGEW short_record = SheetPages::page(module(), 0);
  short_record.dwSize = PROPSHEETPAGEW_V1_SIZE - 4;
  EXPECT_EQ(nullptr, CreatePropertySheetPageW(&short_record));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(lines().empty());
}

// A sheet that cannot be made fails with the error of the call that failed,
// whatever destroying its pages sets on the way out.
TEST_F(PropSheetTest, ASheetThatCannotBeMadeNamesTheCallThatFailed) {
  const auto first_template = reinterpret_cast<ULONG_PTR>(SheetPages::page(module(), 0).pszTemplate);
  const std::string calls[] = {"DialogTemplate/" + std::to_string(first_template), "CreatePropertySheetPageW",
                               "LoadResource", "CreateWindowExW"};
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    vplat::ScopedFailure f(call, ERROR_NOT_ENOUGH_MEMORY, 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(-1, show());
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  }
}

TEST_F(PropSheetTest, APictureOfASheet) {
  SheetSteps steps({
      choose_tab(u"Finishing"),
      type_into(2011, u"12"),
      click_control(2012),
      [](HWND frame) {
        std::string error;
        EXPECT_TRUE(ui::save_png(frame, picture_file("property_sheet.png"), &error)) << error;
        // The tab control holds the largest page; left of the buttons the
        // frame shows its face colour.
        RECT tab, page;
        GetWindowRect(GetDlgItem(frame, IDC_PROPSHEET_TAB), &tab);
        GetWindowRect(current_page(frame), &page);
        EXPECT_TRUE(tab.left < page.left && tab.top < page.top && tab.right > page.right && tab.bottom > page.bottom);
        RECT window, client;
        GetWindowRect(frame, &window);
        GetClientRect(frame, &client);
        POINT p{3, client.bottom - 3};
        ClientToScreen(frame, &p);
        const HBITMAP shot = ui::snapshot(frame);
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), pixel_of(shot, p.x - window.left, p.y - window.top));
        DeleteObject(shot);
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(1, show());
}

}  // namespace
}  // namespace usertest
