// The ControlEvent and the walk over a set of items.
#include "controls/control_event.h"

#include <algorithm>
#include <cstring>

#include "controls/button_actions.h"
#include "controls/control_types.h"
#include "controls/page_data.h"
#include "pclcommon/base/module_setup.h"

namespace vorlui {

// The sheet's fields are reached through the page's PageData, so without PageData the may-edit
// flag, the model and both settings pointers keep their defaults from the reset. The settings are
// taken as pointers into the page's current buffers, not as copies. The reset also overwrites
// changed_ids without freeing it, so a list still held by a reused event must be taken out first.
void InitControlEvent(ControlEvent* event, HWND page, HWND sheet_window, PageIndex index, UINT message,
                      std::int16_t page_type) {
  if (!event) return;
  *event = ControlEvent{};
  event->message = static_cast<std::int32_t>(message);
  event->page = page;
  event->sheet_window = sheet_window;
  event->page_index = index;
  event->page_type = page_type;
  PageData* data = GetPageData(page);
  if (SheetState* sheet = data ? data->sheet : nullptr) {
    event->may_edit = sheet->may_edit;
    event->model = sheet->model;
  }
  if (data) {
    event->settings = data->current.settings;
    event->priv = data->current.priv;
  }
}

INT_PTR RunItemHandlers(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* items,
                        std::int32_t count, INT_PTR default_result) {
  if (!event || !items) return default_result;
  INT_PTR result = default_result;
  for (std::int32_t i = 0; i < count; ++i) {
    const ControlItem& item = items[i];
    // Set anew for each item, since types differ, and before the handler is chosen, so that a hook
    // can reach its item's type handler through RunNextHandler.
    event->next_handler = GetControlTypeHandler(item.control_type);
    // Set again for each item because a handler can change it with EventSetMessage, and the next
    // item must start with the message of the walk.
    event->message = static_cast<std::int32_t>(message);
    const ItemHandler handler = item.hook ? item.hook : event->next_handler;
    if (!handler) continue;
    const INT_PTR r = handler(event, message, wParam, lParam, &item, item.extra);
    // With a default of 0, results 0, 5, 0, 7 end as 7: a default answer never overwrites an
    // earlier one, a later other answer does. For kMsgSubDialogOk the walk ends at the 5, and the
    // items after it are not called.
    if (r == default_result) continue;
    if (message == kMsgSubDialogOk) return r;
    result = r;
  }
  // Once the walk is through, RunNextHandler finds no handler and answers 0.
  event->next_handler = nullptr;
  return result;
}

void EventNoteFailure(ControlEvent* event) {
  if (!event || event->failure) return;
  // Read before any other call can change it; for the same reason callers should come here
  // straight after the failed step.
  const DWORD error = GetLastError();
  // A stored 0 would read as "no failure kept", both in the test above and to whoever looks at the
  // event later, so a missing error code is replaced by a nonzero one.
  event->failure = error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

HWND MessageControl(UINT message, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_VKEYTOITEM:
      // This is null when the message has no control behind it, as with a menu command or a
      // window's own scroll bar.
      return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      return draw ? draw->hwndItem : nullptr;
    }
    default:
      return nullptr;
  }
}

HWND EventPageControl(ControlEvent* event, std::int32_t id) {
  if (!event || id == kNone) return nullptr;
  if (const HWND known = KnownPageControl(event->page, id)) return known;
  const HWND control = GetDlgItem(event->page, id);
  // Only a window that was found is kept, so an absent common button is looked up again on each
  // call.
  if (control) KeepPageControl(event->page, id, control);
  else if (!IsCommonButton(id)) EventNoteFailure(event);
  return control;
}

HWND EventItemControl(ControlEvent* event, const ControlItem* item) {
  if (!event || !item) return nullptr;
  // The message's own control needs no lookup.
  const HWND source = event->source;
  // The handle may be of a destroyed window, of a child of another page that uses the same id, or
  // of another control on this page; each test rules out one of these before the shortcut is
  // taken.
  if (source && IsWindow(source) && GetParent(source) == event->page && GetDlgCtrlID(source) == item->control_id)
    return source;
  return EventPageControl(event, item->control_id);
}

std::int32_t EventGetMessage(const ControlEvent* event) { return event ? event->message : 0; }
void EventSetMessage(ControlEvent* event, std::int32_t message) {
  if (event) event->message = message;
}
std::uint32_t EventGetResult(const ControlEvent* event) { return event ? event->result : 0; }
void EventSetResult(ControlEvent* event, std::uint32_t result) {
  if (event) event->result = result;
}
HWND EventGetPage(const ControlEvent* event) { return event ? event->page : nullptr; }
HWND EventGetSheetWindow(const ControlEvent* event) { return event ? event->sheet_window : nullptr; }
std::uint32_t EventGetEditPermission(const ControlEvent* event) { return event ? event->may_edit : 0; }
PageIndex EventGetPageIndex(const ControlEvent* event) { return event ? event->page_index : kNoPage; }
std::uint32_t EventGetChangeFlag(const ControlEvent* event) { return event ? event->change_flag : 0; }
void EventSetChangeFlag(ControlEvent* event, std::uint32_t flag) {
  if (event) event->change_flag = flag;
}
const std::uint16_t* EventGetChangedItems(const ControlEvent* event) { return event ? event->changed_ids : nullptr; }
void EventSetChangedItems(ControlEvent* event, std::uint16_t* ids) {
  if (event) event->changed_ids = ids;
}

void EventSetChange(ControlEvent* event, std::uint32_t flag, std::uint16_t* ids, const ControlItem* item) {
  if (!event) return;
  // Passing the list the event already holds must not free it, hence the pointer comparison. After
  // the call the event owns `ids`, and the caller must not free it.
  if (event->changed_ids && event->changed_ids != ids) GlobalFree(event->changed_ids);
  event->change_flag = flag;
  event->changed_ids = ids;
  event->changed_item = item;
}

int EventAppendChangedItems(ControlEvent* event, const std::uint16_t* ids, std::int32_t n) {
  if (!event || n < 0 || (n > 0 && !ids)) return 0;
  const std::int32_t old = IdListLength(event->changed_ids);
  // GPTR zero-fills the block, which supplies the terminator. Old ids {5, 9} and one new id 12
  // take (2 + 1 + 1) * 2 = 8 bytes and give {5, 9, 12, 0}. Duplicates are kept.
  auto* list = static_cast<std::uint16_t*>(GlobalAlloc(GPTR, (static_cast<std::size_t>(old) + n + 1) * 2));
  if (!list) return 0;
  if (old) std::memcpy(list, event->changed_ids, static_cast<std::size_t>(old) * 2);
  if (n) std::memcpy(list + old, ids, static_cast<std::size_t>(n) * 2);
  // Freed only after both copies are made, so `ids` may point into the old list.
  if (event->changed_ids) GlobalFree(event->changed_ids);
  event->changed_ids = list;
  return 1;
}

bool EventItemChanged(const ControlEvent* event, vorl::DDMID id) {
  if (!event || !event->changed_ids) return false;
  // The walk stops at the terminator, so a setting whose id is 0 is never reported as changed.
  for (const std::uint16_t* p = event->changed_ids; *p; ++p)
    if (*p == vorl::to_u16(id)) return true;
  return false;
}

ItemHandler EventGetNextHandler(const ControlEvent* event) { return event ? event->next_handler : nullptr; }

// Meant for hooks: while a type's own handler runs, the event's next handler is that same handler,
// and a call from there would recurse.
INT_PTR RunNextHandler(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  const ItemHandler next = EventGetNextHandler(event);
  return next ? next(event, message, wParam, lParam, item, extra) : 0;
}
const ControlItem* EventGetItem(const ControlEvent* event) { return event ? event->changed_item : nullptr; }
std::int32_t EventGetMode(const ControlEvent* event) { return event ? event->mode : -1; }
void EventSetMode(ControlEvent* event, std::int32_t mode) {
  if (event) event->mode = mode;
}
ModelContext* EventGetModel(const ControlEvent* event) { return event ? event->model : nullptr; }

// The 1 says only that the arguments were given; either pointer handed out may still be null.
int EventGetSettings(const ControlEvent* event, std::uint8_t** settings, std::uint8_t** priv) {
  if (!event || !settings || !priv) return 0;
  *settings = event->settings;
  *priv = event->priv;
  return 1;
}

std::uint8_t* EventGetPrivateSettings(const ControlEvent* event) { return event ? event->priv : nullptr; }
std::int16_t EventGetPageType(const ControlEvent* event) { return event ? event->page_type : -1; }

int EventGetSettingsBuffers(const ControlEvent* event, SettingsBuffers* out) {
  if (!event || !out) return 0;
  // The settings come from the event, the extra block from the page as it is now. Without PageData
  // the extra fields stay empty and the answer is still 1.
  const PageData* data = GetPageData(event->page);
  *out = SettingsBuffers{};
  out->settings = event->settings;
  out->priv = event->priv;
  if (data) {
    out->extra = data->current.extra;
    out->extra_size = data->current.extra_size;
  }
  return 1;
}

SettingsView EventSettingsView(const ControlEvent* event) {
  return event ? SettingsView::OfBlock(event->settings, event->priv) : SettingsView();
}

int ReadEventSetting(const ControlEvent* event, vorl::DDMID id, SettingValue* out) {
  if (!event || !out) return 0;
  const auto value = EventSettingsView(event).Read(id);
  if (!value) return 0;
  *out = *value;
  return 1;
}

std::uint16_t* NewIdList(const std::uint16_t* ids, std::int32_t n) {
  if (n < 0 || (n > 0 && !ids)) return nullptr;
  // With n = 0 the result is a list of just the terminator, not null. A 0 among the ids would end
  // the list early for its readers.
  auto* list = static_cast<std::uint16_t*>(GlobalAlloc(GPTR, (static_cast<std::size_t>(n) + 1) * 2));
  if (list && n) std::memcpy(list, ids, static_cast<std::size_t>(n) * 2);
  return list;
}

std::int32_t IdListLength(const std::uint16_t* ids) {
  std::int32_t n = 0;
  while (ids && ids[n]) ++n;
  return n;
}

HMODULE GetResourceInstance() { return GetResourceModule(); }

}  // namespace vorlui
