// Acting on the driver's controls as a user does, and reading what they
// show: the steps the sheet table plays its rows with (sheet_table.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet_table.h"
#include "vplat/windows.h"

namespace vorlui_test {

std::string Utf8(const std::u16string& s);
std::u16string Number(long long n);

// A control a user can reach: shown and enabled.
bool Usable(HWND control);
// The rows of a combo box or list box.
std::vector<std::u16string> Items(HWND control, bool combo);
int IndexOf(const std::vector<std::u16string>& items, const std::u16string& text);
// The part of a two-column row before its tab, and after it.
std::u16string BeforeTab(const std::u16string& row);
std::u16string AfterTab(const std::u16string& row);
// The focus moved to a control as the Tab key moves it.
bool FocusOn(HWND control);
// A decimal number as a user types it ("-4", "12.5"), times `scale`.
std::optional<long long> Parse(const std::u16string& text, int scale);
HWND BuddyOf(HWND spin);
std::pair<int, int> BarRange(HWND bar, ControlKind kind);
// The texts of the message boxes shown since they were last cleared, each
// with the button that closed it, and for messages.
std::vector<std::u16string> BoxTexts();
std::string Joined(const std::vector<std::u16string>& texts);

// Chooses a row's value in its control, by the mouse or the keyboard as
// the row says; why not, empty when done.
std::string Choose(HWND window, const TableRow& row);
// The focus moved on from the control, as the Tab key moves it.
void LeaveControl(HWND window, const TableControl& c);
// What a control's rows need set first (NeedRow), set as a user sets it.
void Prefill(HWND window, const TableTarget& t, int playing);
// A value other than the one a control shows, for leaving a page changed.
std::optional<TableRow> OtherValue(HWND window, const TableTarget& target, const TableControl& c,
                                   const std::string& model);
// What every control of a target shows, by control id.
std::map<int, std::u16string> ShownAll(HWND window, const TableTarget& target);
// The controls that show otherwise now, but for the followers; empty when
// none.
std::string Differences(const std::map<int, std::u16string>& was, const std::map<int, std::u16string>& now,
                        const TableTarget& target);

}  // namespace vorlui_test
