// A recording stand-in of compstui's pfnComPropSheet, for driving a
// printer driver's property-sheet functions until the common property sheet
// UI exists: it records every call a sheet function makes, answers each
// added page or sheet with a handle of its own, and lets a test play
// compstui's part: the PROPSHEETUI_INFO of each reason, and the item
// callbacks of an added item sheet.
#pragma once

#include <vector>

#include "vplat/user/compstui.h"

namespace vplat::testing {

class SheetRecorder {
 public:
  struct Call {
    UINT function;
    LPARAM lParam1;
    LPARAM lParam2;
    LONG_PTR answer;
  };

  SheetRecorder();
  ~SheetRecorder();
  SheetRecorder(const SheetRecorder&) = delete;
  SheetRecorder& operator=(const SheetRecorder&) = delete;

  // A sheet function's record for `reason`, with this recorder's handle
  // and function.
  PROPSHEETUI_INFO info(WORD reason, LPARAM lParamInit) const;
  const std::vector<Call>& calls() const { return calls_; }
  // The item sheets added with CPSFUNC_ADD_PCOMPROPSHEETUIW, in order.
  std::vector<const COMPROPSHEETUI*> item_sheets() const;
  // Calls a sheet's item callback as compstui does, for its item `item`.
  LONG item_callback(const COMPROPSHEETUI& sheet, WORD reason, std::size_t item, LONG old_sel = 0) const;

 private:
  static LONG_PTR CALLBACK function(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

  std::vector<Call> calls_;
  LONG_PTR next_handle_;
};

}  // namespace vplat::testing
