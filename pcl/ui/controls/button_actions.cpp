// The common push buttons and the actions of push buttons.
#include "controls/button_actions.h"

#include <algorithm>
#include <vector>

#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/file_choice.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "controls/setting_change.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/constraints/setting_repair.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr ButtonAction kOkAction{ButtonActionCode::kSubDialogOk, nullptr};
constexpr ButtonAction kCancelAction{ButtonActionCode::kSubDialogCancel, nullptr};
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};
constexpr ButtonAction kHelpAction{ButtonActionCode::kHelp, nullptr};
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

constexpr std::size_t kCaptionChars = 128;
constexpr std::size_t kShellTextChars = 259;
constexpr std::uint8_t kModelDocumentString = 29;  // the model header's document for the shell

constexpr ControlItem Button(std::int32_t id, const ButtonAction* action, const std::uint32_t* flags) {
  return ControlItem{id, 0, nullptr, kTypePushButton, nullptr, action, kNone, kNone, flags};
}

// The items of the event's page, for the steps the sub-dialog buttons run.
RouteContext PageRoute(ControlEvent* event, std::int16_t page_type) {
  RouteContext route{event, nullptr, 0, page_type};
  GetSlotItemsAndCount(event->page, event->page_index, &route.items, &route.count);
  return route;
}

// OK of a sub-dialog: the items validate and commit (2526); when all accept,
// the page is left and applied as a sub-dialog's (which only tells the sheet
// below that something changed) and the dialog ends with 1. A refusal
// keeps it open, refreshed.
void SubDialogOk(ControlEvent* event) {
  RouteContext route = PageRoute(event, kSubDialogButtons);
  if (RunItemHandlers(event, kMsgSubDialogOk, 0, 0, route.items, route.count, 0) != 0) {
    event->change_flag = 0;
    RefreshPage(event, event->changed_ids);
    if (event->changed_ids) GlobalFree(event->changed_ids);
    event->changed_ids = nullptr;
    return;
  }
  NMHDR leave{event->page, 0, PSN_KILLACTIVE};
  OnPageKillActive(event->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave), event->page_index, &route);
  PSHNOTIFY apply{{event->page, 0, PSN_APPLY}, 0};
  RunApplyStep(event->page, 0, reinterpret_cast<LPARAM>(&apply), event->page_index, &route);
  if (PageData* data = GetPageData(event->page)) data->leaving = true;
  EndDialog(event->page, 1);
}

// Cancel of a sub-dialog: the items show the stored values again, the page
// is left and reset (its settings go back to what they were when it
// opened) and the dialog ends with 2.
void SubDialogCancel(ControlEvent* event) {
  if (PageData* data = GetPageData(event->page)) data->leaving = true;
  RouteContext route = PageRoute(event, kSubDialogButtons);
  RunItemHandlers(event, kMsgSubDialogCancel, 0, 0, route.items, route.count, 0);
  NMHDR leave{event->page, 0, PSN_KILLACTIVE};
  OnPageKillActive(event->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave), event->page_index, &route);
  PSHNOTIFY reset{{event->page, 0, PSN_RESET}, 0};
  RunResetStep(event->page, reinterpret_cast<LPARAM>(&reset), event->page_index, &route);
  EndDialog(event->page, 2);
}

// Asks the resolver whether the feature the sub-dialog edits may be used:
// 1 open, 0 refused (the user was told), -1 failure.
int FeatureMayBeUsed(ControlEvent* event, const SubDialogAction* action) {
  SheetState* sheet = GetSheetState(event->page);
  if (!sheet) return -1;
  ChangeResult* result = AllocChangeResult();
  if (!result) return -1;
  int answer = -1;
  if (ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv, nullptr,
                         action->feature, 0, nullptr, result, nullptr, 0) == kResolveOk) {
    std::uint16_t* changed = nullptr;
    const std::uint16_t action_code = ResolveSettingChange(event->page, sheet->printer, kFromControl, event->model,
                                                           event->settings, event->priv, action->feature, 0, nullptr,
                                                           &changed, result);
    if (changed) GlobalFree(changed);
    answer = action_code == kActionError ? -1 : action_code == kActionGoOnWithout ? 0 : 1;
  }
  FreeChangeResult(result);
  return answer;
}

// The nested sheet's pages over the nested PageData: 1 when it ended with
// OK (or kept an Apply), 2 when cancelled, -1 when it could not be shown.
int NestedPropertySheet(HWND page, const NestedSheetDescriptor* sheet_descriptor, PageData* nested) {
  SheetState* sheet = nested->sheet;
  std::u16string caption = SettingDisplayName(sheet->model, sheet_descriptor->title_key, kCaptionChars);
  if (caption.empty() && sheet_descriptor->title_id != kNone)
    caption = LoadResourceText(static_cast<UINT>(sheet_descriptor->title_id), static_cast<int>(kCaptionChars));
  if (caption.empty() || !sheet_descriptor->pages || sheet_descriptor->page_count == 0) return -1;
  std::vector<PROPSHEETPAGEW> pages(sheet_descriptor->page_count);
  UINT start = 0;
  for (std::uint16_t i = 0; i < sheet_descriptor->page_count; ++i) {
    const SubPageDescriptor& sub = sheet_descriptor->pages[i];
    PROPSHEETPAGEW& p = pages[i];
    p.dwSize = sizeof(PROPSHEETPAGEW);
    p.dwFlags = PSP_HASHELP | PSP_USECALLBACK;
    p.hInstance = GetResourceInstance();
    p.pszTemplate = MAKEINTRESOURCEW(sub.template_id);
    p.pfnDlgProc = sub.procedure;
    p.lParam = reinterpret_cast<LPARAM>(nested);
    p.pfnCallback = FollowPageMaking;
    if (sub.template_id == sheet_descriptor->start_template) start = i;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(PROPSHEETHEADERW);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = page;
  header.hInstance = GetResourceInstance();
  header.pszCaption = caption.c_str();
  header.nPages = sheet_descriptor->page_count;
  header.nStartPage = start;
  header.ppsp = pages.data();
  const INT_PTR result = PropertySheetW(&header);
  return result > 0 ? 1 : result == 0 ? 2 : -1;
}

// Opens the document the button names with the shell: a resource string,
// or for kNone the model's header string 29; nothing when there is none.
// The text comes only from the resource file or the model database.
void OpenWithShell(ControlEvent* event, const std::int32_t* string_id) {
  if (!string_id) return;
  std::u16string document;
  if (*string_id == kNone) {
    const ModelContext* model = EventGetModel(event);
    ModelText text;
    if (model && ReadModelString(model->model, kModelDocumentString, 0, text) == kPclOk && text.present())
      document.assign(text.view().substr(0, kShellTextChars));
  } else if (*string_id > 0) {
    document = LoadResourceText(static_cast<UINT>(*string_id), static_cast<int>(kShellTextChars));
  }
  if (!document.empty()) ShellExecuteW(nullptr, u"open", document.c_str(), u"", u"", SW_SHOW);
}

// Whether `id` is among the zero-ended ids.
bool Listed(const std::vector<std::uint16_t>& ids, std::uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

int ApplyPageDefaults(ControlEvent* event, std::uint8_t* settings, std::uint8_t* priv,
                      std::vector<std::uint16_t>& ids) {
  ids.clear();
  PageData* data = event ? GetPageData(event->page) : nullptr;
  if (!data || !data->sheet || !settings || !priv) return 0;
  RouteContext route = PageRoute(event, event->page_type);
  for (std::int32_t i = 0; route.items && i < route.count; ++i) {
    const ControlItem& item = route.items[i];
    if (item.control_id == kNone || item.option_count <= 0 || (item.flags && (*item.flags & kItemKeptByDefaults)))
      continue;
    for (std::int32_t j = 0; j < item.option_count; ++j) {
      const DDMID id = item.options[j].id;
      if (vorl::is_page_pseudo_setting(id)) continue;
      if (!ApplyDefaultThroughResolver(event->page, data->sheet->model, settings, id, priv)) return 0;
      if (!Listed(ids, vorl::to_u16(id))) ids.push_back(vorl::to_u16(id));
    }
  }
  return 1;
}

int RestorePageDefaults(ControlEvent* event) {
  PageData* data = event ? GetPageData(event->page) : nullptr;
  SheetState* sheet = data ? data->sheet : nullptr;
  if (!sheet || !AreSettingsBuffersValid(data->current)) return 0;
  EventSetResult(event, 0);
  ResetDisplayUnit(sheet);
  SettingsBuffers before{};
  if (!InitSettingsBuffers(before)) return 0;
  CopySettingsBuffers(before, data->current);
  const auto restore = [&] {
    CopySettingsBuffers(data->current, before);
    FreeSettingsBuffers(before);
  };

  std::vector<std::uint16_t> defaulted;
  if (!ApplyPageDefaults(event, data->current.settings, data->current.priv, defaulted)) {
    restore();
    return 0;
  }

  // Then the defaults that the rules do not allow together are repaired.
  SettingsBuffers after{};
  if (!InitSettingsBuffers(after)) {
    restore();
    return 0;
  }
  CopySettingsBuffers(after, data->current);
  std::vector<std::uint16_t> repaired;
  RepairListEntry* repair_list = AllocDefaultRepairList();
  DDMID last = DDMID::None;
  while (repair_list) {
    std::uint16_t* changes = nullptr;
    const int answer = ResolveSettingDefaults(GetResourceInstance(), sheet->printer, sheet->model,
                                              data->current.settings, data->current.priv, &changes, event->page,
                                              repair_list, &last);
    if (answer != kRepairAgain || !changes) {
      if (changes) GlobalFree(changes);
      break;
    }
    for (const std::uint16_t* id = changes; *id; ++id) {
      const SettingsView view = SettingsView::OfBlock(data->current.settings, data->current.priv);
      const auto old_value = view.Read(static_cast<DDMID>(*id));
      if (!ApplySettingDefault(sheet->model, data->current.settings, static_cast<DDMID>(*id), data->current.priv))
        continue;
      const auto new_value = view.Read(static_cast<DDMID>(*id));
      if (old_value && new_value && old_value->Bits() != new_value->Bits() && !Listed(repaired, *id))
        repaired.push_back(*id);
    }
    GlobalFree(changes);
  }
  if (repair_list) GlobalFree(repair_list);

  // The repairs the user has not seen: not set by the page, or set otherwise.
  std::vector<std::uint16_t> shown;
  const SettingsView after_view = SettingsView::OfBlock(after.settings, after.priv);
  const SettingsView current_view = SettingsView::OfBlock(data->current.settings, data->current.priv);
  for (std::uint16_t id : repaired) {
    const auto was = after_view.Read(static_cast<DDMID>(id));
    const auto now = current_view.Read(static_cast<DDMID>(id));
    if (!Listed(defaulted, id) || !was || !now || was->Bits() != now->Bits()) shown.push_back(id);
  }
  FreeSettingsBuffers(after);
  std::uint32_t result = 1;
  bool declined = false;
  if (!shown.empty()) {
    std::vector<std::uint16_t> list = shown;
    list.push_back(0);
    const SettingsContext context{sheet->model, current_view};
    // What each was before Defaults, which Cancel gives back.
    const SettingsContext was{sheet->model, SettingsView::OfBlock(before.settings, before.priv)};
    if (ShowConflictNotice(event->page, was, context, list.data()) == kActionCancelled) {
      CopySettingsBuffers(data->current, before);
      declined = true;
      result = 2;
    }
  }
  FreeSettingsBuffers(before);
  EventSetResult(event, result);
  EventSetChangeFlag(event, 1);
  if (!declined) {
    std::vector<std::uint16_t> changed = defaulted;
    changed.insert(changed.end(), shown.begin(), shown.end());
    EventAppendChangedItems(event, changed.data(), static_cast<std::int32_t>(changed.size()));
  }
  return 1;
}

const std::array<ControlItem, 5> kCommonButtons = {{
    Button(kOkButton, &kOkAction, &kStaysEnabled),
    Button(kCancelButton, &kCancelAction, &kStaysEnabled),
    Button(IDCANCEL, &kCancelAction, &kStaysEnabled),
    Button(kDefaultsButton, &kDefaultsAction, nullptr),
    Button(kHelpButton, &kHelpAction, &kStaysEnabled),
}};

bool IsCommonButton(std::int32_t control_id) {
  return std::any_of(kCommonButtons.begin(), kCommonButtons.end(),
                     [control_id](const ControlItem& button) { return button.control_id == control_id; });
}

int OpenSubDialog(ControlEvent* event, ButtonActionCode code, const SubDialogAction* action) {
  PageData* data = event ? GetPageData(event->page) : nullptr;
  if (!data || !data->sheet || !action || !action->sub_page) return -1;
  if (action->check == 1) {
    const int may = FeatureMayBeUsed(event, action);
    if (may <= 0) return may < 0 ? 0 : 1;
  }
  const auto* sub = static_cast<const SubPageDescriptor*>(action->sub_page);
  const auto* nested_sheet = static_cast<const NestedSheetDescriptor*>(action->sub_page);
  if (code == ButtonActionCode::kModalDialog ? sub->template_id == 0 : !nested_sheet->pages) return -1;

  // The dialog edits a copy of what the page shows.
  SettingsBuffers source{};
  if (!EventGetSettingsBuffers(event, &source)) return -1;
  if (code == ButtonActionCode::kModalDialog && sub->title_key != DDMID::None)
    data->sheet->pending_title = sub->title_key;
  // Without the sheet's applied copy: the dialog's Cancel gives back what
  // it opened with, not what an earlier Apply of the sheet kept.
  PageData* nested = CreatePageData(event->page, data->sheet, source, nullptr);
  if (!nested) return -1;
  RouteContext route = PageRoute(event, event->page_type);
  NMHDR leave{event->page, 0, PSN_KILLACTIVE};
  if (OnPageKillActive(event->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave), event->page_index, &route) == 1) {
    FreePageData(&nested);
    return 1;
  }
  const int shown = code == ButtonActionCode::kModalDialog
                        ? (DialogBoxParamW(GetResourceInstance(), MAKEINTRESOURCEW(sub->template_id), event->page,
                                           sub->procedure, reinterpret_cast<LPARAM>(nested)) == -1
                               ? -1
                               : 1)
                        : NestedPropertySheet(event->page, nested_sheet, nested);
  // A dialog or sheet whose windows could not be made never asked the user
  // anything: the user is told, and the page stays as it was.
  if (shown < 0) {
    const DWORD error = GetLastError();
    TellNotShown(event->page, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  }
  data->sheet->sheet_done = 0;
  // Whatever the dialog left (after a Cancel, what it started with) is
  // the page's again.
  CopySettingsBuffers(data->current, nested->current);
  if (AreSettingsBuffersValid(nested->applied) &&
      (AreSettingsBuffersValid(data->applied) || InitSettingsBuffers(data->applied)))
    CopySettingsBuffers(data->applied, nested->applied);
  FreePageData(&nested);
  // A plain activation, not the one after a refused PSN_KILLACTIVE: the
  // page's lists are filled again and show what the dialog's rules changed.
  NMHDR activate{event->page, 0, PSN_SETACTIVE};
  OnPageSetActive(event->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate), event->page_index, &route);
  return shown < 0 ? -1 : 1;
}

INT_PTR RunButtonAction(ControlEvent* event, const ControlItem* item, const ButtonAction* action) {
  if (!event || !action) return 1;
  EventSetMode(event, static_cast<std::int32_t>(action->code));
  switch (action->code) {
    case ButtonActionCode::kHelp: {
      // The page's help, as the sheet's Help button shows it.
      NMHDR help{event->sheet_window, 0, PSN_HELP};
      RouteContext route{event, nullptr, 0, event->page_type};
      OnPageHelp(event->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help), event->page_index, &route);
      break;
    }
    case ButtonActionCode::kSubDialogOk:
      SubDialogOk(event);
      break;
    case ButtonActionCode::kSubDialogCancel:
      SubDialogCancel(event);
      break;
    case ButtonActionCode::kModalDialog:
    case ButtonActionCode::kNestedSheet:
      OpenSubDialog(event, action->code, static_cast<const SubDialogAction*>(action->data));
      // The focus goes back to the button that opened it.
      if (item && item->control_id != kNone) SetFocus(EventItemControl(event, item));
      break;
    case ButtonActionCode::kOpenFile:
    case ButtonActionCode::kSaveFile:
      ChooseFile(event, static_cast<const FileChoiceDescriptor*>(action->data),
                 action->code == ButtonActionCode::kSaveFile);
      if (item && item->control_id != kNone) SetFocus(EventItemControl(event, item));
      break;
    case ButtonActionCode::kShellOpen:
      OpenWithShell(event, static_cast<const std::int32_t*>(action->data));
      break;
    case ButtonActionCode::kDefaults:
      RestorePageDefaults(event);
      // The refresh that follows names the button: the favourites box takes
      // the page's defaults for its first favourite.
      if (event->change_flag == 1) event->changed_item = item;
      if (item && item->control_id != kNone) SetFocus(EventItemControl(event, item));
      break;
    case ButtonActionCode::kNothing:
      break;
  }
  EventSetMode(event, 0);
  return 0;
}

}  // namespace vorlui
