// The row handlers of the page message table, and what they share with the
// pages' own rows and hooks: building a page, activating it, refreshing it
// after a change, its labels and its locking on a read-only sheet.
//
// Every row handler takes (page window, message, wParam, lParam, page index,
// RouteContext) and answers what the page procedure returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/engine_records.h"

namespace vorlui {

// Row 0, 8, 9, 13, 15, 22, 23: finds the control's item (the page's table,
// else the common push buttons), calls its hook or type handler and
// refreshes the page when a setting changed. 1 when no item has the control.
INT_PTR OnPageControlMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                             RouteContext* route);
// Row 1 for each page type: the PageData stored in the page and the page
// built; a sheet page takes the PageData from its PROPSHEETPAGEW (and names
// the sheet window when it is still unknown), a dialog gets it as lParam and
// is activated at once.
INT_PTR OnPropertyPageInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                                 RouteContext* route);
INT_PTR OnNestedPageInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                               RouteContext* route);
INT_PTR OnDialogInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 2: the page's values read, selected and evaluated, its handlers run,
// labels refreshed and a read-only sheet's controls locked. 0 accepts.
INT_PTR OnPageSetActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 3: non-zero keeps the page (the page is shown refreshed).
INT_PTR OnPageKillActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 4 (Cancel): the settings go back to what was applied (or to the
// start), once per sheet; the items hear 2527 and PSN_RESET. 1.
INT_PTR OnPageReset(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 5: the apply step; non-zero refuses the apply and keeps the page.
INT_PTR OnPageApply(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Rows 6, 10, 11: the page's or the control's help. 1.
INT_PTR OnPageHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 12: the height of an owner-drawn item. 0 (1 without a record).
INT_PTR OnPageMeasureItem(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 14: at the first erase the sheet's pending messages are posted (2528).
INT_PTR OnPageFirstErase(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 24: shows the pending messages; posted with the PROPSHEETPAGEW of a
// page whose making began, gives the sheet up when that page was not made.
// 0.
INT_PTR OnShowPendingMessages(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                              RouteContext* route);
// Rows 16-18: the items' handlers with the message.
INT_PTR OnPagePaint(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
// Row 21: the page index written to the i32 at lParam. 0.
INT_PTR OnAskPageIndex(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);

// A step that builds or shows a page failed with `error`: the user is told
// that its settings cannot be shown, with the error, and its window (the
// sheet, or the dialog of page type kModalDialog) closes as its Cancel
// closes it, so that no setting changes: a page that cannot show its
// settings cannot take a choice either. Once for a PageData (which may be
// null).
void GiveUpPage(HWND page, std::int16_t page_type, PageData* data, DWORD error);
// The user is told that the settings cannot be shown, with the error: a
// sheet or dialog whose windows could not be made at all.
void TellNotShown(HWND window, DWORD error);
// The callback of every sheet page over a PageData (its lParam): the
// making of a page is followed, and one that cannot be made is given up
// (row 24) as soon as the sheet is done trying. 1: every page may be made
// and released.
UINT CALLBACK FollowPageMaking(HWND window, UINT message, PROPSHEETPAGEW* page);

// A write of what the page's OK keeps failed with `error`: the user is told
// (in words of the printer's rights for ERROR_ACCESS_DENIED) and the OK is
// refused, the sheet showing the page again so that the user may try again
// or cancel. The answer for the page's PSN_APPLY.
INT_PTR RefuseUnkeptApply(HWND page, DWORD error);

// The steps that the sub-dialogs' OK and Cancel run too (page type 2).
INT_PTR RunApplyStep(HWND page, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route);
void RunResetStep(HWND page, LPARAM lParam, PageIndex index, RouteContext* route);

// After a change: the sheet told (Apply enabled), the page's values read,
// selected and evaluated again, its handlers run with 2524 and the labels of
// the changed settings refreshed.
void RefreshPage(ControlEvent* event, const std::uint16_t* changed);

// The labels of the items that have one: the setting's display name with
// its mnemonic, and the label's state.
void RefreshLabels(ControlEvent* event, const ControlItem* items, std::int32_t count, bool only_changed);
// Shows, hides, enables or disables a label by the setting's state and the
// sheet's permission.
void ApplyLabelState(HWND label, const ControlItem* item, std::uint32_t may_edit, std::int16_t state);
// On a sheet the user may not edit: the common push buttons and the page's
// controls disabled (hidden for hidden settings), except those that stay
// enabled and those whose flags leave them to their hooks (a common button
// the page lists with flags included); the slot's extra controls shown
// disabled.
void LockPage(ControlEvent* event, const ControlItem* items, std::int32_t count);

// The model's display name of a setting without its line feeds, at most
// `max_chars` characters; empty when the model has none.
std::u16string SettingDisplayName(ModelContext* model, vorl::DDMID id, std::size_t max_chars = 1024);

// The height of an owner-drawn list item of the control, scaled to the
// screen: 26 for the picture lists, 15 for the others.
int GetItemHeight(HWND page, std::int32_t control_id);

}  // namespace vorlui
