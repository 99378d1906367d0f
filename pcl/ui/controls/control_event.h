// The ControlEvent every handler and hook of the pages receives, its
// accessors, and the walk that calls the handlers of a set of items.
//
// Getters answer 0, -1 or null for a null event or output.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

// Clears the event and fills the message, windows, page index and type, and
// from the page's SheetState and PageData the may-edit flag, the model and
// the current settings (may edit 0 when the page has no SheetState).
void InitControlEvent(ControlEvent* event, HWND page, HWND sheet_window, PageIndex index, UINT message,
                      std::int16_t page_type);

// Calls the items' handlers in table order, each item's hook or else its
// type's handler, with the event's message set and its next handler the
// type's handler. A result other than `default_result` replaces the
// running result; for 2526 the first such result is returned at once.
INT_PTR RunItemHandlers(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* items,
                        std::int32_t count, INT_PTR default_result);

// A step of a handler failed: its cause (the last error, or a general
// failure when it set none) is kept with the event, unless one was kept
// before. The row handler gives the page up once the handlers ran.
void EventNoteFailure(ControlEvent* event);

// The control a message comes from: the lParam of WM_COMMAND, of the
// scroll messages and of WM_VKEYTOITEM, the item window of WM_DRAWITEM;
// null for any other message.
HWND MessageControl(UINT message, LPARAM lParam);

// The event's page's control of `id`, looked up once and then kept
// (KnownPageControl). A page asks only for controls of its template, so a
// lookup that fails is a failed call: its cause is kept with the event
// (EventNoteFailure) and the page is given up once its handlers ran. The
// common buttons, which not every template has, are simply not there.
HWND EventPageControl(ControlEvent* event, std::int32_t id);
// The window of the item's control: the control the message came from when
// it is the item's, else EventPageControl; null for an item without one.
HWND EventItemControl(ControlEvent* event, const ControlItem* item);

std::int32_t EventGetMessage(const ControlEvent* event);
void EventSetMessage(ControlEvent* event, std::int32_t message);
std::uint32_t EventGetResult(const ControlEvent* event);
void EventSetResult(ControlEvent* event, std::uint32_t result);
HWND EventGetPage(const ControlEvent* event);
HWND EventGetSheetWindow(const ControlEvent* event);
std::uint32_t EventGetEditPermission(const ControlEvent* event);
PageIndex EventGetPageIndex(const ControlEvent* event);
std::uint32_t EventGetChangeFlag(const ControlEvent* event);
void EventSetChangeFlag(ControlEvent* event, std::uint32_t flag);
const std::uint16_t* EventGetChangedItems(const ControlEvent* event);
// Replaces the list; the old one is not freed.
void EventSetChangedItems(ControlEvent* event, std::uint16_t* ids);
// Sets the flag and the changed item and takes the list (GlobalAlloc),
// freeing the old one when it is another.
void EventSetChange(ControlEvent* event, std::uint32_t flag, std::uint16_t* ids, const ControlItem* item);
// The old ids followed by the n given ones, in a new zero-terminated list;
// the old list is freed. 0 when memory is short (the old list stays).
int EventAppendChangedItems(ControlEvent* event, const std::uint16_t* ids, std::int32_t n);
// Whether the setting is in the event's changed ids.
bool EventItemChanged(const ControlEvent* event, vorl::DDMID id);
ItemHandler EventGetNextHandler(const ControlEvent* event);
// A hook passing the message on: the event's next handler with the same
// arguments, 0 when there is none.
INT_PTR RunNextHandler(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra);
const ControlItem* EventGetItem(const ControlEvent* event);
std::int32_t EventGetMode(const ControlEvent* event);
void EventSetMode(ControlEvent* event, std::int32_t mode);
ModelContext* EventGetModel(const ControlEvent* event);
int EventGetSettings(const ControlEvent* event, std::uint8_t** settings, std::uint8_t** priv);
std::uint8_t* EventGetPrivateSettings(const ControlEvent* event);
std::int16_t EventGetPageType(const ControlEvent* event);
// The event's settings with the extra block of the PageData's current buffers.
int EventGetSettingsBuffers(const ControlEvent* event, SettingsBuffers* out);
// The view of the event's settings.
SettingsView EventSettingsView(const ControlEvent* event);
// A setting of the event's settings: 1 with its value.
int ReadEventSetting(const ControlEvent* event, vorl::DDMID id, SettingValue* out);

// A zero-terminated id list in a GlobalAlloc block holding `ids` (n of
// them); null when memory is short. The engine's changed-id lists are all of
// this kind and are freed with GlobalFree.
std::uint16_t* NewIdList(const std::uint16_t* ids, std::int32_t n);
// The number of ids before the terminator (0 for null).
std::int32_t IdListLength(const std::uint16_t* ids);

// The module handle of the outside resource file, loaded on first use.
HMODULE GetResourceInstance();

}  // namespace vorlui
