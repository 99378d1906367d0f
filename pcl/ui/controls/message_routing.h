// Page message routing: every page and dialog procedure of the PCL sheets
// looks its message up in the page message table, builds a ControlEvent and
// runs the row's handler; the row handlers build, activate, validate, apply
// and reset pages, route control messages to their items, show help and
// refresh a page after a setting changed.
//
// A page procedure does exactly this (RoutePageMessage below, or the same
// steps with some rows replaced by the page's own handlers through
// OverridePageRowHandler), and returns FALSE for a message without a row.
#pragma once

#include <array>
#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

// A row of the page message table: the message, for WM_NOTIFY the notify
// code as 16 bits, and the row number.
struct PageMessageRow {
  std::uint16_t message;
  std::uint16_t notify_code;
  std::uint16_t row;
};
inline constexpr int kPageMessageRows = 25;
extern const std::array<PageMessageRow, kPageMessageRows + 1> kPageMessageTable;

// Rows that pages replace by number.
inline constexpr int kRowCommand = 0;
inline constexpr int kRowInitDialog = 1;
inline constexpr int kRowSetActive = 2;
inline constexpr int kRowKillActive = 3;
inline constexpr int kRowReset = 4;
inline constexpr int kRowApply = 5;
inline constexpr int kRowPaint = 18;
inline constexpr int kRowDestroy = 20;
inline constexpr int kLastRow = 24;

// 1 with the row and its handler for the page type (possibly null); 0 when
// the message has no row or the page type is not 1, 3 or 4.
int FindPageMessageHandler(UINT message, WPARAM wParam, LPARAM lParam, std::int16_t page_type, RowHandler* handler,
                           int* row);
// The page's own handler in place of the table's when the found row is
// `replaced_row`: 1; 0 when either row number is above 24.
int OverridePageRowHandler(RowHandler own, int replaced_row, RowHandler* handler, int found_row);
// Builds the event for the page index and type, calls the handler with the
// slot's items and returns its result; 0 for a null handler.
INT_PTR DispatchPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                            std::int16_t page_type, RowHandler handler);

// The procedure of a page that replaces no row: the message looked up for
// the page type and dispatched with the page's index.
template <PageIndex kIndex, std::int16_t kType>
INT_PTR CALLBACK RoutePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  if (!FindPageMessageHandler(message, wParam, lParam, kType, &handler, &row)) return FALSE;
  return DispatchPageMessage(page, message, wParam, lParam, kIndex, kType, handler);
}

}  // namespace vorlui
