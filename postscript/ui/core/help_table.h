// The plug-in's control-to-topic table of help, and the help a control's
// WM_HELP or WM_CONTEXTMENU opens through it.
#pragma once

#include <iterator>

#include "vplat/windows.h"

namespace tamsui {

// A pair of the help table: a control and its help topic (-1: none).
struct HelpPair {
  DWORD control;
  DWORD topic;
};

inline constexpr DWORD kNoHelpTopic = static_cast<DWORD>(-1);

// The control-to-topic table of the printer page and of the dialogs it and
// the tree sheet open (the detailed user settings, the print-time owner
// prompt, the About dialog), ended by {0, 0}. Each sheet keeps a copy.
inline constexpr HelpPair kHelpTable[] = {
    {10000, 10000}, {10001, 10001}, {10002, 10002}, {10003, 10003},
    {10113, 10004}, {10111, 10005}, {10112, 10005}, {10102, 10102},
    {10103, 10102}, {10104, 10107}, {10107, 10103}, {10109, kNoHelpTopic},
    {10108, 10103}, {10110, 10103}, {10114, 10108}, {10201, 10401},
    {10202, 10402}, {10203, 10403}, {10204, 10403}, {10205, 10404},
    {10206, 10404}, {10303, 10404}, {10207, 10405}, {10208, 10405},
    {10209, 10406}, {10210, 10406}, {10212, 10407}, {10214, 10407},
    {10211, 10408}, {10213, 10408}, {10215, 10409}, {10217, 10410},
    {10216, 10411}, {10301, 10412}, {10302, 10413}, {10004, kNoHelpTopic},
    {10604, 10500}, {10606, 10501}, {10605, 10502}, {10601, kNoHelpTopic},
    {10602, kNoHelpTopic}, {10603, kNoHelpTopic}, {10004, kNoHelpTopic}, {10702, kNoHelpTopic},
    {10701, kNoHelpTopic}, {0, 0},
};
static_assert(std::size(kHelpTable) == 46, "45 pairs and the end");

// The topic of `control` in `pairs` (up to the {0, 0} end) opened with
// HtmlHelpW (no owner, HH_HELP_CONTEXT) from `help_file`; nothing for a
// control the table does not name or names without a topic. True when a
// topic was opened.
bool ShowControlHelp(const WCHAR* help_file, const HelpPair* pairs, HWND control);

}  // namespace tamsui
