// The row handlers that build, activate, validate, apply and reset a page,
// and route a control's messages to its item.
#include "controls/page_rows.h"

#include <string>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/feature_slots.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "controls/tooltip_tools.h"
#include "core/utilities/ui_text.h"
#include "drivershared/last_error.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/devmode/devmode_sync.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/papers_forms.h"

using vorl::DDMID;

namespace vorlui {
namespace {

bool ValidIndex(PageIndex index) { return index >= 0 && index < kSlotCount; }

FeatureSlot* SlotOf(HWND page, PageIndex index) { return GetFeatureSlot(page, index); }

// The item of the control a message is about.
const ControlItem* FindMessageItem(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const RouteContext* route) {
  const auto matches = [&](const ControlItem& item) {
    switch (message) {
      case WM_COMMAND:
        return item.control_id == static_cast<std::int32_t>(LOWORD(wParam));
      case WM_VKEYTOITEM:
      case WM_HSCROLL:
      case WM_VSCROLL:
        // The control's own id: no lookup to fail.
        return item.control_id != kNone && lParam && GetParent(reinterpret_cast<HWND>(lParam)) == page &&
               GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == item.control_id;
      default:  // WM_DRAWITEM, WM_MEASUREITEM, 2530, 2531
        return item.control_id == static_cast<std::int32_t>(wParam);
    }
  };
  for (std::int32_t i = 0; route->items && i < route->count; ++i)
    if (matches(route->items[i])) return route->items + i;
  for (const ControlItem& item : kCommonButtons)
    if (matches(item)) return &item;
  return nullptr;
}

// A copy of a page notification with another code, for the steps that hand
// the items PSN_APPLY or PSN_RESET whatever brought them.
PSHNOTIFY WithCode(LPARAM lParam, HWND page, UINT code) {
  PSHNOTIFY n{};
  n.hdr.hwndFrom = GetParent(page);
  if (lParam) {
    const auto* given = reinterpret_cast<const NMHDR*>(lParam);
    n.hdr = *given;
    // The sheet sends a PSHNOTIFY, with its flag, only with these codes.
    if (given->code == PSN_APPLY || given->code == PSN_RESET)
      n.lParam = reinterpret_cast<const PSHNOTIFY*>(lParam)->lParam;
  }
  n.hdr.code = code;
  return n;
}

// The cause of a step that failed: the last error, or a general failure
// when the step set none.
DWORD FailureCause() {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// Builds a page: the PageData stored, the pending title shown, the event
// filled and the caches built; then the items hear WM_INITDIALOG. A page
// that cannot build its caches is given up.
INT_PTR BuildPage(HWND page, WPARAM wParam, LPARAM lParam, PageData* data, PageIndex index, RouteContext* route) {
  // A page that cannot keep its PageData in its window still finds it.
  (void)BindPageData(page, data);
  if (data) {
    data->leaving = false;
    data->making = nullptr;
    if (!data->first_page) data->first_page = page;
  }
  SheetState* sheet = data ? data->sheet : nullptr;
  if (sheet && sheet->pending_title != DDMID::None) {
    const std::u16string title = SettingDisplayName(sheet->model, sheet->pending_title);
    if (!title.empty()) SetWindowTextW(page, title.c_str());
    sheet->pending_title = DDMID::None;
  }
  const HWND sheet_window = route->page_type == kSheetPage ? GetParent(page) : data ? data->sheet_window : nullptr;
  InitControlEvent(route->event, page, sheet_window, index, WM_INITDIALOG, route->page_type);
  if (sheet && !GetTooltipWindow(sheet, route->page_type)) {
    if (HWND tooltip = CreateTooltipWindow(page, kTooltipWidth)) SetTooltipWindow(sheet, route->page_type, tooltip);
  }
  GetSlotItemsAndCount(page, index, &route->items, &route->count);
  if (!route->items || route->count == 0) return 0;
  if (!BuildPageCaches(page, route->event, data, route->items, route->count)) {
    GiveUpPage(page, route->page_type, data, FailureCause());
    return 0;
  }
  const INT_PTR result = RunItemHandlers(route->event, WM_INITDIALOG, wParam, lParam, route->items, route->count, 0);
  if (route->event->failure) GiveUpPage(page, route->page_type, data, route->event->failure);
  return result;
}

void ClearRebuild(HWND page, PageIndex index) {
  if (FeatureSlot* slot = SlotOf(page, index)) slot->rebuild = 0;
}

// Reads, selects and evaluates the page's values: 1; 0 on a failure.
int ReadAndEvaluate(ControlEvent* event, const RouteContext* route, int mode, const std::uint16_t* changed) {
  if (!route->items) return 1;
  return ReadCurrentValues(event, route->items, route->count) && UpdateSelections(event, route->items, route->count) &&
         EvaluateStates(event, route->items, route->count, mode, changed) &&
         UpdateSelections(event, route->items, route->count);
}

// The common library's checks and syncs of the DEVMODE fields, each only
// after the one before succeeded.
void RunValidationChain(SheetState* sheet, std::uint8_t* settings, std::uint8_t* priv) {
  // A step that fails leaves the rest: the settings keep what the steps
  // before it made.
  (void)(UpdatePaperSettings(sheet->model, sheet->printer, settings, priv) &&
         SyncTrueTypeOption(settings, priv, vorl::to_u16(DDMID::FontSubstitution)) &&
         UpdateSettingGroupMask(settings, priv) && SyncDefaultSourceField(settings, priv) &&
         SyncDevmodeIcmMethod(settings, priv) && SyncDevmodeColor(settings, priv) && SyncScaleField(settings) &&
         SyncPaperDimensionFields(settings));
}

// Tells compstui that the sheet's result is OK (an apply that stays in force).
void ReportOk(SheetState* sheet) {
  if (sheet->compstui && !sheet->page_handles.empty())
    sheet->compstui(sheet->compstui_handle, CPSFUNC_SET_RESULT, sheet->page_handles.front(), CPSUI_OK);
}

// Tells the user the text `words` with the error.
void TellWithError(HWND window, vorlres::StringId words, DWORD error) {
  const ULONG_PTR args[1] = {error};
  WCHAR text[512];
  if (FormatResourceString(text, 512, vorlres::id(words), args))
    (void)ShowResourceMessageBox(window, static_cast<int>(vorlres::id(vorlres::StringId::kMessageCaption)), nullptr,
                                 MB_ICONWARNING, kGivenText, text);
}

}  // namespace

void GiveUpPage(HWND page, std::int16_t page_type, PageData* data, DWORD error) {
  if (data && data->given_up) return;
  if (data) data->given_up = error;
  TellNotShown(page, error);
  // The window closes as its Cancel closes it: the settings go back to what
  // they were when it opened.
  if (page_type == kModalDialog)
    PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, IDCANCEL)));
  else
    SendMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

void TellNotShown(HWND window, DWORD error) { TellWithError(window, vorlres::StringId::kPageNotShown, error); }

UINT CALLBACK FollowPageMaking(HWND, UINT message, PROPSHEETPAGEW* page) {
  auto* data = page ? reinterpret_cast<PageData*>(page->lParam) : nullptr;
  if (message != PSPCB_CREATE || !data) return 1;
  data->making = page;
  // Heard once the sheet is done making the page: made by then, or never.
  // The sheet's first page has no page before it to hear: a sheet that
  // cannot make it does not show, and its host says so. A check that
  // cannot be posted is left to the sheet's OK.
  if (data->first_page) (void)PostMessageW(data->first_page, kMsgShowPending, 0, reinterpret_cast<LPARAM>(page));
  return 1;
}

INT_PTR RefuseUnkeptApply(HWND page, DWORD error) {
  using vorlres::StringId;
  TellWithError(page, error == ERROR_ACCESS_DENIED ? StringId::kNotKeptNoRights : StringId::kNotKept, error);
  SetLastError(ERROR_SUCCESS);
  if (SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID) == 0 && GetLastError() != ERROR_SUCCESS)
    // A refusal the sheet cannot be given: it closes as its Cancel does.
    SendMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  return 1;
}

INT_PTR OnPageControlMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex, RouteContext* route) {
  const ControlItem* item = FindMessageItem(page, message, wParam, lParam, route);
  if (!item) return 1;
  ControlEvent* event = route->event;
  event->next_handler = GetControlTypeHandler(item->control_type);
  event->message = static_cast<std::int32_t>(message);
  const ItemHandler handler = item->hook ? item->hook : event->next_handler;
  const INT_PTR result = handler ? handler(event, message, wParam, lParam, item, item->extra) : 0;
  if (event->change_flag == 1 && !event->failure) {
    RefreshPage(event, event->changed_ids);
    event->change_flag = 0;
    if (event->changed_ids) GlobalFree(event->changed_ids);
    event->changed_ids = nullptr;
    // The item belongs to this refresh only.
    event->changed_item = nullptr;
  }
  event->next_handler = nullptr;
  if (event->failure) GiveUpPage(page, route->page_type, GetPageData(page), event->failure);
  return result;
}

INT_PTR OnPropertyPageInitDialog(HWND page, UINT, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  const auto* sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* data = sheet_page ? reinterpret_cast<PageData*>(sheet_page->lParam) : nullptr;
  if (data && !data->sheet_window) data->sheet_window = GetParent(page);
  const INT_PTR result = BuildPage(page, wParam, lParam, data, index, route);
  ClearRebuild(page, index);
  return result;
}

INT_PTR OnNestedPageInitDialog(HWND page, UINT, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  const auto* sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* data = sheet_page ? reinterpret_cast<PageData*>(sheet_page->lParam) : nullptr;
  const INT_PTR result = BuildPage(page, wParam, lParam, data, index, route);
  ClearRebuild(page, index);
  return result;
}

INT_PTR OnDialogInitDialog(HWND page, UINT, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  const INT_PTR result = BuildPage(page, wParam, lParam, reinterpret_cast<PageData*>(lParam), index, route);
  ClearRebuild(page, index);
  NMHDR activation{GetParent(page), 0, PSN_SETACTIVE};
  OnPageSetActive(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activation), index, route);
  return result;
}

INT_PTR OnPageSetActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  ControlEvent* event = route->event;
  PageData* data = GetPageData(page);
  SheetState* sheet = data ? data->sheet : nullptr;
  if (!sheet || !sheet->model || !GetResourceInstance() || !event->settings || index == kNoPage) return 0;
  sheet->current_page = index;
  if (wParam != kReactivation) ResetDisplayUnit(sheet);
  sheet->edited = 0;
  if (data->given_up) return 0;
  FeatureSlot* slot = SlotOf(page, index);
  bool rebuilt = false;
  if (slot && slot->rebuild == 1) {
    if (route->items && !BuildPageCaches(page, event, data, route->items, route->count)) {
      GiveUpPage(page, route->page_type, data, FailureCause());
      return 0;
    }
    rebuilt = true;
  }
  if (slot) slot->rebuild = 0;
  sheet->sheet_done = 0;
  if (rebuilt) {
    // A form chosen elsewhere comes back as the model's paper.
    const SettingsView settings = EventSettingsView(event);
    std::uint16_t paper = 0;
    const auto form = settings.Unsigned(DDMID::PaperSize);
    if (form && FormIndexToPaperId(sheet->printer, *form & 0xFFFF, &paper) == 1)
      // The page's own buffers hold PaperSize, read just above.
      static_cast<void>(settings.SetNumber(DDMID::PaperSize, paper));
  }
  if (!ReadAndEvaluate(event, route, kEvaluateOnActivation, nullptr)) {
    GiveUpPage(page, route->page_type, data, FailureCause());
    return 0;
  }
  if (route->items) {
    RunItemHandlers(event, message, wParam, lParam, route->items, route->count, 0);
    RefreshLabels(event, route->items, route->count, false);
  }
  if (event->failure) {
    GiveUpPage(page, route->page_type, data, event->failure);
    return 0;
  }
  if (!sheet->may_edit) LockPage(event, route->items, route->count);
  return 0;
}

INT_PTR OnPageKillActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  INT_PTR result = 0;
  if (ValidIndex(index) && route->items) {
    result = RunItemHandlers(route->event, message, wParam, lParam, route->items, route->count, 0);
    if (result == 1) {
      // The page stays: it is shown again as it is now, in the unit it shows.
      NMHDR activation{GetParent(page), 0, PSN_SETACTIVE};
      OnPageSetActive(page, WM_NOTIFY, kReactivation, reinterpret_cast<LPARAM>(&activation), index, route);
    }
  }
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
  return result;
}

void RunResetStep(HWND page, LPARAM lParam, PageIndex index, RouteContext* route) {
  PageData* data = GetPageData(page);
  SheetState* sheet = data ? data->sheet : nullptr;
  if (sheet) SetTooltipWindow(sheet, route->page_type, nullptr);
  if (sheet && !sheet->sheet_done) {
    RestorePageSettings(data, false);
    sheet->sheet_done = 1;
    // An earlier Apply stays in force.
    if (route->page_type == kSheetPage && sheet->applied == 1) ReportOk(sheet);
  }
  if (ValidIndex(index) && route->items) {
    RunItemHandlers(route->event, kMsgSubDialogCancel, 0, 0, route->items, route->count, 0);
    PSHNOTIFY reset = WithCode(lParam, page, PSN_RESET);
    RunItemHandlers(route->event, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset), route->items, route->count, 0);
    ReleasePageCaches(route->event, route->items, route->count);
  }
}

INT_PTR OnPageReset(HWND page, UINT, WPARAM, LPARAM lParam, PageIndex index, RouteContext* route) {
  RunResetStep(page, lParam, index, route);
  return 1;
}

INT_PTR RunApplyStep(HWND page, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  ControlEvent* event = route->event;
  PageData* data = GetPageData(page);
  SheetState* sheet = data ? data->sheet : nullptr;
  if (!sheet) return 0;
  // A page whose making began and never ended was not made: the sheet does
  // not keep what its other pages hold without it.
  if (data->making && !data->given_up) data->given_up = ERROR_GEN_FAILURE;
  data->making = nullptr;
  if (data->given_up) {
    // Its close was asked for; an OK that comes first is refused, and says why.
    const DWORD error = data->given_up;
    data->given_up = 0;
    GiveUpPage(page, route->page_type, data, error);
    return 1;
  }
  if (route->page_type != kSheetPage) SetTooltipWindow(sheet, route->page_type, nullptr);
  if (!sheet->sheet_done) {
    if (route->page_type == kSheetPage) {
      if (!EventSettingsView(event).Int(DDMID::SheetApplyFlag)) return 0;
      RunValidationChain(sheet, event->settings, event->priv);
      sheet->applied = 1;
      ReportOk(sheet);
      // The Apply button (not OK) keeps what was applied for a later Cancel.
      const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
      if (notify && notify->lParam == 0 && !SaveAppliedSettings(data)) return 0;
    } else {
      SendMessageW(GetParent(event->sheet_window), PSM_CHANGED, reinterpret_cast<WPARAM>(event->sheet_window), 0);
    }
    sheet->sheet_done = 1;
  }
  INT_PTR result = 0;
  if (ValidIndex(index) && route->items) {
    PSHNOTIFY apply = WithCode(lParam, page, PSN_APPLY);
    result = RunItemHandlers(event, WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(&apply), route->items, route->count, 0);
    ReleasePageCaches(event, route->items, route->count);
    if (FeatureSlot* slot = SlotOf(page, index)) slot->rebuild = 1;
  }
  return result;
}

INT_PTR OnPageApply(HWND page, UINT, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  const INT_PTR result = RunApplyStep(page, wParam, lParam, index, route);
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
  return result;
}

void RefreshPage(ControlEvent* event, const std::uint16_t* changed) {
  if (!event) return;
  event->message = static_cast<std::int32_t>(kMsgRefresh);
  if (event->page_type == kSheetPage)
    SendMessageW(GetParent(event->page), PSM_CHANGED, reinterpret_cast<WPARAM>(event->page), 0);
  RouteContext route{event, nullptr, 0, event->page_type};
  GetSlotItemsAndCount(event->page, event->page_index, &route.items, &route.count);
  if (!route.items) return;
  if (!ReadAndEvaluate(event, &route, kEvaluateAfterChange, changed)) {
    GiveUpPage(event->page, event->page_type, GetPageData(event->page), FailureCause());
    return;
  }
  RunItemHandlers(event, kMsgRefresh, 0, reinterpret_cast<LPARAM>(changed), route.items, route.count, 0);
  RefreshLabels(event, route.items, route.count, true);
  if (event->failure) GiveUpPage(event->page, event->page_type, GetPageData(event->page), event->failure);
}

INT_PTR OnAskPageIndex(HWND, UINT, WPARAM, LPARAM lParam, PageIndex index, RouteContext*) {
  if (lParam) *reinterpret_cast<std::int32_t*>(lParam) = index;
  return 0;
}

INT_PTR OnPagePaint(HWND, UINT message, WPARAM wParam, LPARAM lParam, PageIndex, RouteContext* route) {
  if (message != WM_PAINT && message != WM_QUERYNEWPALETTE && message != WM_PALETTECHANGED) return 1;
  if (!route->items) return 0;
  return RunItemHandlers(route->event, message, wParam, lParam, route->items, route->count, 0);
}

std::u16string SettingDisplayName(ModelContext* model, DDMID id, std::size_t max_chars) {
  if (id == DDMID::None) return {};
  return FeatureDisplayName(model, id, true, max_chars);
}

}  // namespace vorlui
