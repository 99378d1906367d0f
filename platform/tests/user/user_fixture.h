// What the window manager's tests share: a fresh machine holding the test
// dialogs' resource module, a log of the messages a test watches written as
// readable lines, and no window left behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"
#include "vplat/windows.h"

namespace usertest {

// Lines of "who MESSAGE details", in the order the messages came.
class Log {
 public:
  void name(HWND hwnd, std::string label) { names_[hwnd] = std::move(label); }
  // The name of the next window the log meets unnamed (one being made).
  void name_next(std::string label) { next_ = std::move(label); }
  std::string label(HWND hwnd) const;
  // Adds a line for a watched message.
  void add(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void note(const std::string& text) { lines_.push_back("note " + text); }
  void watch(std::set<UINT> messages) { watched_ = std::move(messages); }
  const std::vector<std::string>& lines() const { return lines_; }
  void clear_lines() { lines_.clear(); }
  void clear() {
    lines_.clear();
    names_.clear();
    next_.clear();
  }

 private:
  mutable std::map<HWND, std::string> names_;
  mutable std::string next_;
  std::set<UINT> watched_;
  std::vector<std::string> lines_;
};

Log& log();

// The messages a dialog procedure is watched for in the order tables.
inline const std::set<UINT> kDialogMessages = {WM_SETFONT, WM_INITDIALOG, WM_SHOWWINDOW, WM_COMMAND, WM_SYSCOMMAND,
                                               WM_CLOSE,   WM_TIMER,      WM_HELP,       WM_CONTEXTMENU, WM_DESTROY};

// The class "TestWindow": logs every watched message, lets the test's hook
// answer it (the hook answers nullopt to leave it), else DefWindowProcW.
using Hook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
void register_test_window();
void set_hook(Hook hook);
// The hook's answer to a message (nullopt without a hook or an answer).
std::optional<LRESULT> run_hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A window of that class.
HWND make_window(const char* name, DWORD style, HWND parent = nullptr, int id = 0, RECT r = {10, 10, 110, 60},
                 DWORD ex_style = 0);

// The log's lines that name one of these windows (as "who" or in the details).
std::vector<std::string> lines_about(std::initializer_list<const char*> names);

// A tree view item's text ("none" for no item, "gone" for an item deleted),
// and a new item of a text and a value.
std::string tree_item_text(HWND tree, HTREEITEM item);
HTREEITEM insert_tree_item(HWND tree, HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param = 0);

// The details of a control's news to its parent (WM_COMMAND, WM_NOTIFY,
// WM_HSCROLL, WM_VSCROLL, WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM,
// WM_VKEYTOITEM), as Log lines show them.
std::string control_details(UINT message, WPARAM wParam, LPARAM lParam);

// Compares lines and, when they differ, prints both lists side by side
// from the first difference on.
void expect_lines(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

// Where a test saves a picture of that name: the pictures folder of the
// build, made when missing.
std::filesystem::path picture_file(const char* name);

// One pixel of a bitmap (a snapshot).
COLORREF pixel_of(HBITMAP bitmap, int x, int y);

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The test dialogs' resource module (dialogs.json).
  HMODULE module() const { return module_; }

  vplat::testing::TempMachine machine_;
  HMODULE module_ = nullptr;
};

}  // namespace usertest
