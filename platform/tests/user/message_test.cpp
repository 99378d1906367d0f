// Messages and the queue: what a loop takes first, posted messages that
// lose their window, the threads' own queues, a program's look into its
// queue, the mouse capture, and timers on the machine clock.
#include <condition_variable>
#include <thread>

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// SYSTEMTIME puts the day of the week third, so 14 is the day of the month and 12 the hour.
const SYSTEMTIME kNoon{2024, 5, 0, 14, 12, 0, 0, 0};

class Messages : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    w_ = make_window("w", WS_POPUP | WS_VISIBLE);
    // Without this pump the window's first WM_PAINT would still be pending, and tests that expect
    // an exact list of lines would find an extra one.
    ui::pump();  // its first painting
    log().clear_lines();
    log().watch({WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_PAINT, WM_TIMER});
  }
  HWND w_ = nullptr;
};

TEST_F(Messages, ALoopTakesPostedMessagesThenPaintingThenTimers) {
  vplat::ScopedClock clock(kNoon, 5000);
  SetTimer(w_, 1, 10, nullptr);
  // Moves the clock without running the loop, so the timer is due but undelivered while the
  // messages below are still being posted.
  vplat::advance_clock(10);
  InvalidateRect(w_, nullptr, FALSE);
  // An empty answer leaves the message to the window's usual handling. The log writes its line
  // before the hook runs, which is why WM_APP+1 stands ahead of the WM_APP+3 sent from inside it.
  set_hook([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // A message sent while another is handled runs at once, inside it.
    if (m == WM_APP + 1) SendMessageW(h, WM_APP + 3, 0, 0);
    return std::nullopt;
  });
  PostMessageW(w_, WM_APP + 1, 0, 0);
  PostMessageW(w_, WM_APP + 2, 0, 0);
  EXPECT_TRUE(log().lines().empty());
  ui::pump();
  // The timer came due first and the posts came last, so this order shows the loop's priorities,
  // not the order in which things were set up.
  expect_lines({"w WM_APP+1", "w WM_APP+3", "w WM_APP+2", "w WM_PAINT", "w WM_TIMER 1"}, log().lines());
}

TEST_F(Messages, PostingNeedsAWindowAndAWindowsMessagesGoWithIt) {
  // Cleared first, so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4321), WM_APP + 1, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  {
    // The braces end the injected failure before the posts further down, which have to succeed.
    vplat::ScopedFailure failure("PostMessageW", ERROR_NOT_ENOUGH_QUOTA, 1);
    EXPECT_FALSE(PostMessageW(w_, WM_APP + 1, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  }
  HWND other = make_window("other", WS_POPUP);
  PostMessageW(other, WM_APP + 1, 0, 0);
  PostMessageW(nullptr, WM_APP + 2, 0, 0);  // a thread message: no window hears it
  PostMessageW(w_, WM_APP + 3, 0, 0);
  // Destroyed while its message still waits in the queue. The message posted to w_ after it must
  // survive.
  DestroyWindow(other);
  ui::pump();
  expect_lines({"w WM_APP+3"}, log().lines());
}

TEST_F(Messages, PeekMessageFindsWhatALoopWouldTakeByWindowAndRange) {
  vplat::ScopedClock clock(kNoon, 5000);
  HWND child = make_window("child", WS_CHILD | WS_VISIBLE, w_, 7, {0, 0, 20, 20});
  // Uses up the child's first painting; otherwise the WM_PAINT peeks on w_, which take in its
  // children, could find the child's.
  ui::pump();
  log().clear_lines();
  HWND other = make_window("other", WS_POPUP);
  PostMessageW(other, WM_APP + 1, 0, 0);
  PostMessageW(child, WM_APP + 2, 0, 0);
  PostMessageW(nullptr, WM_APP + 3, 0, 0);
  SetTimer(w_, 5, 10, nullptr);
  vplat::advance_clock(10);
  InvalidateRect(w_, nullptr, FALSE);
  // Gives the label of the message's window and the message's name. Whatever is below WM_APP and
  // not WM_PAINT is called WM_TIMER, so the cases must bring up no other kind.
  auto peek = [](HWND hwnd, UINT first, UINT last, UINT remove) {
    MSG m{};
    if (!PeekMessageW(&m, hwnd, first, last, remove)) return std::string("none");
    return log().label(m.hwnd) + " " + (m.message >= WM_APP ? "WM_APP+" + std::to_string(m.message - WM_APP)
                                        : m.message == WM_PAINT ? "WM_PAINT" : "WM_TIMER");
  };
  // As a filter, -1 picks messages posted with a null window, while a null filter takes those of
  // any window of the thread.
  const HWND thread_only = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
  // The peeks run from top to bottom while this array is built, before the loop compares anything.
  // Rows with PM_REMOVE change what later rows find, so their order matters. The clock stands
  // still at 5010: once the timer is taken there, its next period ends at 5020 and the last row
  // finds none.
  struct Case {
    const char* what;
    std::string answer;
    const char* expected;
  } cases[] = {
      {"any: the first posted, left in the queue", peek(nullptr, 0, 0, PM_NOREMOVE), "other WM_APP+1"},
      {"still there", peek(nullptr, 0, 0, PM_NOREMOVE), "other WM_APP+1"},
      {"a window and its children", peek(w_, 0, 0, PM_REMOVE), "child WM_APP+2"},
      {"taken away", peek(w_, WM_APP, WM_APP + 9, PM_NOREMOVE), "none"},
      {"messages without a window", peek(thread_only, 0, 0, PM_REMOVE), "null WM_APP+3"},
      {"painting stays while it is needed", peek(w_, WM_PAINT, WM_PAINT, PM_REMOVE), "w WM_PAINT"},
      {"painting again", peek(w_, WM_PAINT, WM_PAINT, PM_REMOVE), "w WM_PAINT"},
      {"a due timer", peek(w_, WM_TIMER, WM_TIMER, PM_REMOVE), "w WM_TIMER"},
      {"a timer taken waits for its next period", peek(w_, WM_TIMER, WM_TIMER, PM_REMOVE), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.answer, c.expected);
  }
  // Nothing was delivered; the loop finds what is left.
  EXPECT_TRUE(log().lines().empty());
  ui::pump();
  // The peeks took the child's message, the thread message and the timer. The message for "other"
  // was only looked at, and peeking does not validate the update area.
  expect_lines({"other WM_APP+1", "w WM_PAINT"}, log().lines());
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, TheWindowWithTheCaptureGetsTheMouseWhereverItIs) {
  HWND left = make_window("left", WS_CHILD | WS_VISIBLE, w_, 1, {0, 0, 50, 50});
  HWND right = make_window("right", WS_CHILD | WS_VISIBLE, w_, 2, {60, 0, 110, 50});
  log().watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED});
  // Left takes the capture on button down and nothing here releases it on button up, so it still
  // holds it for the next click.
  set_hook([&](HWND h, UINT m, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (h == left && m == WM_LBUTTONDOWN) SetCapture(left);
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
      log().note("at " + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
    return std::nullopt;
  });
  EXPECT_EQ(GetCapture(), nullptr);
  ui::click_at(left, {10, 10});
  EXPECT_EQ(GetCapture(), left);
  // A click on the other window: in the capturing window's coordinates.
  ui::click_at(right, {5, 5});
  // SetCapture returns the previous holder and tells it who takes over. In the lines below, 65,5
  // is right's own 5,5 moved by its offset of 60 from left.
  EXPECT_EQ(SetCapture(right), left);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  expect_lines({"left WM_LBUTTONDOWN", "note at 10,10", "left WM_LBUTTONUP", "note at 10,10",
                "left WM_LBUTTONDOWN", "note at 65,5", "left WM_LBUTTONUP", "note at 65,5",
                "left WM_CAPTURECHANGED to=right", "right WM_CAPTURECHANGED to=null"},
               log().lines());
  // A window that goes takes its capture with it.
  SetCapture(left);
  DestroyWindow(left);
  EXPECT_EQ(GetCapture(), nullptr);
  SetLastError(0);
  EXPECT_EQ(SetCapture(reinterpret_cast<HWND>(0x4321)), nullptr);
  // The null result alone would not show a failure, since nobody held the capture before the call;
  // the error code does.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Messages, EachThreadHasItsOwnQueue) {
  // Guards theirs and posted. The list heard needs no lock: the other thread writes it after
  // posted is set, and this one reads it before that or after the join.
  std::mutex m;
  std::condition_variable cv;
  HWND theirs = nullptr;
  bool posted = false;
  std::vector<std::string> heard;
  std::thread t([&] {
    HWND h = CreateWindowExW(0, u"TestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    {
      std::lock_guard g(m);
      theirs = h;
    }
    cv.notify_all();
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return posted; });
    lock.unlock();
    set_hook([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_APP + 1) heard.push_back("their loop");
      return std::nullopt;
    });
    ui::pump();
    // The hook is taken off before the window is destroyed, so the messages of its destruction do
    // not pass through it.
    set_hook(nullptr);
    DestroyWindow(h);
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return theirs != nullptr; });
  }
  EXPECT_TRUE(PostMessageW(theirs, WM_APP + 1, 0, 0));
  ui::pump();  // this thread's loop does not take it
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(ui::top_level_windows().size() == 1);  // only w_: theirs belongs to the other thread
  {
    std::lock_guard g(m);
    posted = true;
  }
  cv.notify_all();
  t.join();
  EXPECT_EQ(heard, std::vector<std::string>{"their loop"});
}

// A timer procedure is a plain function with no room for captured state, so its calls are kept in
// a global that the test clears first.
std::vector<std::string> g_timer_calls;
void CALLBACK timer_proc(HWND hwnd, UINT message, UINT_PTR, DWORD time) {
  g_timer_calls.push_back((hwnd ? "window" : "no window") + std::string(message == WM_TIMER ? " WM_TIMER " : " ? ") +
                          std::to_string(time));
}

TEST_F(Messages, TimersFollowTheMachineClock) {
  vplat::ScopedClock clock(kNoon, 1000);
  // Unlike the peeks above, each act runs inside the loop, and each row goes on from the clock and
  // timers the last one left.
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
  } rows[] = {
      {"not before its time",
       [&] {
         SetTimer(w_, 1, 100, nullptr);
         ui::advance_time(99);
       },
       {}},
      {"then once", [&] { ui::advance_time(1); }, {"w WM_TIMER 1"}},
      {"a late timer fires once, not once per period missed; the next period counts from then",
       [&] {
         // The clock goes from 1100 to 1450 in one step, past three due times, yet one message
         // comes. The next is due at 1550, and the 99 that follow stop at 1549.
         vplat::advance_clock(350);
         ui::pump();
         ui::advance_time(99);
       },
       {"w WM_TIMER 1"}},
      {"setting it again starts its period again",
       [&] {
         SetTimer(w_, 1, 100, nullptr);
         ui::advance_time(99);
         // Set again at 1648, the timer is due at 1748. Had the earlier setting held, it would
         // have fired at 1649, before the row ends at 1747.
         SetTimer(w_, 1, 100, nullptr);
         ui::advance_time(99);
       },
       {}},
      {"a period below the minimum is the minimum",
       [&] {
         KillTimer(w_, 1);
         SetTimer(w_, 2, 1, nullptr);
         ui::advance_time(USER_TIMER_MINIMUM - 1);
         // The note marks the moment in the log: a timer that really ran at 1 ms would have put
         // its line ahead of it.
         log().note("one before the minimum");
         ui::advance_time(1);
       },
       {"note one before the minimum", "w WM_TIMER 2"}},
      {"killed timers fire no more",
       [&] {
         KillTimer(w_, 2);
         ui::advance_time(1000);
       },
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
  }
  SetLastError(0);
  // Timer 1 was already killed in the row on the minimum period, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(w_, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Messages, ATimerWithoutAWindowGetsItsOwnIdAndCallsItsProcedure) {
  vplat::ScopedClock clock(kNoon, 1000);
  g_timer_calls.clear();
  // Without a window the id passed in does not count; the returned one is what KillTimer needs.
  const UINT_PTR first = SetTimer(nullptr, 0, 50, timer_proc);
  const UINT_PTR second = SetTimer(nullptr, 0, 50, timer_proc);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  KillTimer(nullptr, second);
  ui::advance_time(50);
  // The time is the clock's start of 1000 plus the 50 advanced. A second entry would mean the
  // killed timer still ran.
  EXPECT_EQ(g_timer_calls, std::vector<std::string>{"no window WM_TIMER 1050"});
  // Firing does not use a timer up, so it is still there to be killed.
  EXPECT_TRUE(KillTimer(nullptr, first));
}

TEST_F(Messages, ADestroyedWindowsTimersGoWithItAndSetTimerCanFail) {
  vplat::ScopedClock clock(kNoon, 1000);
  HWND other = make_window("other", WS_POPUP);
  EXPECT_EQ(SetTimer(other, 9, 10, nullptr), 9u);
  DestroyWindow(other);
  ui::advance_time(100);
  EXPECT_TRUE(log().lines().empty());
  vplat::ScopedFailure failure("SetTimer", ERROR_NO_SYSTEM_RESOURCES, 1);
  EXPECT_EQ(SetTimer(w_, 3, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NO_SYSTEM_RESOURCES);
  // Ten periods pass in silence, so the failed call left no timer behind.
  ui::advance_time(100);
  EXPECT_TRUE(log().lines().empty());
}

}  // namespace
