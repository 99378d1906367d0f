// The recording stand-in of compstui's pfnComPropSheet.
#include "sheet_recorder.h"

#include <map>
#include <mutex>

namespace vplat::testing {
namespace {

// Maps handles to live recorders. The callback is a static function with no object of its own, so
// the handle is its only way back to the recorder; `m` guards the map and the counter.
struct Recorders {
  std::mutex m;
  std::map<HANDLE, SheetRecorder*> by_handle;
  std::uintptr_t next = 0x5C000000;
};

Recorders& recorders() {
  // Allocated once and not freed, so the table still exists for a recorder destroyed during static
  // destruction.
  static auto* r = new Recorders;
  return *r;
}

// Takes the lock itself, and the mutex is not recursive, so the caller must not hold it.
HANDLE handle_of(const SheetRecorder* r) {
  Recorders& all = recorders();
  std::lock_guard g(all.m);
  for (auto& [h, rec] : all.by_handle)
    if (rec == r) return h;
  return nullptr;
}

}  // namespace

// Each recorder gets a block of 0x10000 values. The first has the handle 0x5C000000 and answers
// added pages with 0x5C000100, 0x5C000110 and so on; the second starts at 0x5C010000. The blocks
// stay distinct for up to 4080 additions.
SheetRecorder::SheetRecorder() {
  Recorders& all = recorders();
  std::lock_guard g(all.m);
  all.by_handle[reinterpret_cast<HANDLE>(all.next)] = this;
  next_handle_ = static_cast<LONG_PTR>(all.next + 0x100);
  all.next += 0x10000;
}

// Once the entry is gone, a late call with this handle is answered with 0.
SheetRecorder::~SheetRecorder() {
  Recorders& all = recorders();
  std::lock_guard g(all.m);
  std::erase_if(all.by_handle, [this](const auto& entry) { return entry.second == this; });
}

PROPSHEETUI_INFO SheetRecorder::info(WORD reason, LPARAM lParamInit) const {
  PROPSHEETUI_INFO i{};
  i.cbSize = sizeof i;
  i.Version = PROPSHEETUI_INFO_VERSION;
  i.Reason = reason;
  i.hComPropSheet = handle_of(this);
  i.pfnComPropSheet = &SheetRecorder::function;
  i.lParamInit = lParamInit;
  return i;
}

// These are the pointers the sheet function passed, not copies, so they are usable only while the
// driver keeps its records.
std::vector<const COMPROPSHEETUI*> SheetRecorder::item_sheets() const {
  std::vector<const COMPROPSHEETUI*> out;
  for (const Call& c : calls_)
    if (c.function == CPSFUNC_ADD_PCOMPROPSHEETUIW && c.lParam1)
      out.push_back(reinterpret_cast<const COMPROPSHEETUI*>(c.lParam1));
  return out;
}

// A missing callback or an index past the last item gives CPSUICB_ACTION_NONE without a call. The
// dialog handle stays null.
LONG SheetRecorder::item_callback(const COMPROPSHEETUI& sheet, WORD reason, std::size_t item, LONG old_sel) const {
  if (!sheet.pfnCallBack || item >= sheet.cOptItem) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM p{};
  p.cbSize = sizeof p;
  p.Reason = reason;
  p.pOptItem = sheet.pOptItem;
  p.cOptItem = sheet.cOptItem;
  p.pCurItem = sheet.pOptItem + item;
  p.OldSel = old_sel;
  p.UserData = sheet.UserData;
  return sheet.pfnCallBack(&p);
}

LONG_PTR CALLBACK SheetRecorder::function(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2) {
  SheetRecorder* r = nullptr;
  {
    // The lock covers only the lookup; the recorder's own call list is changed outside it.
    Recorders& all = recorders();
    std::lock_guard g(all.m);
    auto it = all.by_handle.find(hComPropSheet);
    if (it != all.by_handle.end()) r = it->second;
  }
  if (!r) return 0;
  // Functions that add nothing are recorded too and answered with 1.
  LONG_PTR answer = 1;
  switch (Function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
    case CPSFUNC_ADD_PFNPROPSHEETUIW:
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      answer = r->next_handle_;
      r->next_handle_ += 0x10;
      break;
    default: break;
  }
  r->calls_.push_back(Call{Function, lParam1, lParam2, answer});
  return answer;
}

}  // namespace vplat::testing
