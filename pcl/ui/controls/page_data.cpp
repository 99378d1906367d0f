// The PageData of a sheet and its settings buffers.
#include "controls/page_data.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "controls/page_caches.h"
#include "pclcommon/settings/settings_records.h"

namespace vorlui {
namespace {

// GPTR gives fixed, zero-filled memory, so the returned handle is itself the pointer and can go
// straight to GlobalFree in FreeBlock. Null when memory is short.
std::uint8_t* NewZeroed(std::size_t bytes) { return static_cast<std::uint8_t*>(GlobalAlloc(GPTR, bytes)); }

// Takes the pointer by reference and nulls it, so a second call on the same block does nothing.
void FreeBlock(std::uint8_t*& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

// A copy of `source` in fresh blocks: 1; 0 (nothing left) when memory is short.
int CopyIntoNew(SettingsBuffers& destination, const SettingsBuffers& source) {
  // CopySettingsBuffers copies into existing settings and priv blocks and does not make them, so
  // they must be allocated first.
  if (!InitSettingsBuffers(destination)) return 0;
  CopySettingsBuffers(destination, source);
  return 1;
}

// The page windows bound to their PageData. The PageData is the engine's
// own: kept in the window's DWLP_USER for the pages' procedures, but read
// from here, so that reading it back never fails while the page lives.
struct BoundPage {
  HWND page;
  PageData* data;
};

// Guards BoundPages; hold it for every access to the vector. The mutex is not recursive, so a
// function that calls GetPageData must not be holding it.
std::mutex& BoundLock() {
  static std::mutex lock;
  return lock;
}

std::vector<BoundPage>& BoundPages() {
  static std::vector<BoundPage> pages;
  return pages;
}

// A keyed page table's entry: the key and what is kept under it.
struct PageTableRecord {
  std::int64_t key;
  void* payload;
};

// Null for a page without data or a kind outside 0 to kPageTableCount - 1, so callers need no
// range check of their own.
ItemList* PageTable(int kind, HWND page) {
  PageData* data = GetPageData(page);
  if (!data || kind < 0 || kind >= kPageTableCount) return nullptr;
  return data->tables[kind];
}

// The owner window serves as the second half of a table key: key 5 under one owner and key 5 under
// another are separate entries.
std::uint64_t SubKey(HWND owner) { return reinterpret_cast<std::uint64_t>(owner); }

// Frees every node's payload of a list with `free_payload`, then the list.
template <typename Payload, typename Free>
void DestroyWithPayloads(ItemList*& list, Free free_payload) {
  if (!list) return;
  // Payloads go first, while the nodes that point to them still exist; the list is destroyed
  // afterwards.
  for (ItemNode* n = list->head; n; n = n->next) free_payload(static_cast<Payload*>(n->payload));
  ListDestroy(&list);
}

}  // namespace

// Overwrites the struct without freeing what it held, so pass only buffers that own no blocks. On
// failure both blocks are released again: settings and priv are either both present or both null.
int InitSettingsBuffers(SettingsBuffers& buffers) {
  buffers = SettingsBuffers{};
  buffers.settings = static_cast<std::uint8_t*>(AllocSettingsBlock(kRecordKindSettingsBlock));
  buffers.priv = NewZeroed(kPrinterDataRecordBytes);
  if (!buffers.settings || !buffers.priv) {
    FreeSettingsBuffers(buffers);
    return 0;
  }
  return 1;
}

void FreeSettingsBuffers(SettingsBuffers& buffers) {
  if (buffers.settings) FreeSettingsBlock(buffers.settings);
  buffers.settings = nullptr;
  FreeBlock(buffers.priv);
  FreeBlock(buffers.extra);
  buffers.extra_size = 0;
}

// Settings and priv are copied in place, so pointers handed out by GetPageSettings stay good
// across a copy. The extra block is replaced instead, since its size may differ from one source to
// the next. Source and destination must be different objects, because the destination's extra
// block is freed before the source's is read.
int CopySettingsBuffers(SettingsBuffers& destination, const SettingsBuffers& source) {
  CopySettingsBlock(destination.settings, source.settings, kRecordKindSettingsBlock);
  if (destination.priv && source.priv) std::memcpy(destination.priv, source.priv, kPrinterDataRecordBytes);
  FreeBlock(destination.extra);
  if (source.extra) {
    destination.extra = NewZeroed(source.extra_size);
    if (destination.extra) std::memcpy(destination.extra, source.extra, source.extra_size);
  }
  destination.extra_size = source.extra_size;
  return 1;
}

// The extra block is optional and does not count here.
bool AreSettingsBuffersValid(const SettingsBuffers& buffers) { return buffers.settings && buffers.priv; }

PageData* CreatePageData(HWND sheet_window, SheetState* sheet, const SettingsBuffers& source,
                         const SettingsBuffers* applied) {
  if (!sheet || !AreSettingsBuffersValid(source)) return nullptr;
  auto* data = new (std::nothrow) PageData;
  if (!data) return nullptr;
  data->sheet = sheet;
  data->sheet_window = sheet_window;
  bool ok = CopyIntoNew(data->current, source) && CopyIntoNew(data->initial, source);
  // Without usable applied settings this set stays empty, and RestorePageSettings then falls back
  // to the initial one.
  if (ok && applied && AreSettingsBuffersValid(*applied)) ok = CopyIntoNew(data->applied, *applied);
  // Once ok is false the remaining lists are not created; FreePageData copes with the partly built
  // object because null lists and blocks are skipped.
  for (ItemList*& table : data->tables) ok = ok && (table = ListCreate()) != nullptr;
  ok = ok && (data->selections = ListCreate()) != nullptr && (data->states = ListCreate()) != nullptr;
  if (!ok) {
    FreePageData(&data);
    return nullptr;
  }
  return data;
}

// 1 also when the pointer is already null; 0 only for a null argument.
int FreePageData(PageData** data) {
  if (!data) return 0;
  if (!*data) return 1;
  PageData* d = *data;
  {
    // The bindings go before the memory does, so the vector no longer leads to data being freed.
    // Every entry with this pointer is removed, as several page windows can be bound to one
    // PageData.
    std::lock_guard hold(BoundLock());
    std::erase_if(BoundPages(), [d](const BoundPage& b) { return b.data == d; });
  }
  FreeSettingsBuffers(d->current);
  FreeSettingsBuffers(d->initial);
  FreeSettingsBuffers(d->applied);
  // The engine empties these when its pages apply or reset; a sheet that
  // ends otherwise (a failed start) leaves entries, which go with it.
  DestroyWithPayloads<OptionSelection>(d->selections, [](OptionSelection* s) { delete s; });
  DestroyWithPayloads<StateRecord>(d->states, DeleteStateRecord);
  // Only the PageTableRecord wrappers are deleted; the payloads they point to are not freed here.
  for (ItemList*& table : d->tables) DestroyWithPayloads<PageTableRecord>(table, [](PageTableRecord* r) { delete r; });
  delete d;
  *data = nullptr;
  return 1;
}

void RestorePageSettings(PageData* data, bool force_initial) {
  if (!data || !AreSettingsBuffersValid(data->current)) return;
  // The last applied settings win when they exist; the initial ones are used when forced or when
  // nothing has been applied yet.
  const bool from_initial = force_initial || !AreSettingsBuffersValid(data->applied);
  CopySettingsBuffers(data->current, from_initial ? data->initial : data->applied);
}

int SaveAppliedSettings(PageData* data) {
  if (!data) return 0;
  // The applied blocks are made at the first save and reused by later ones.
  if (!AreSettingsBuffersValid(data->applied) && !InitSettingsBuffers(data->applied)) return 0;
  CopySettingsBuffers(data->applied, data->current);
  return 1;
}

// Replaces any earlier binding of the page, so a window has at most one entry. Null data unbinds
// it and clears DWLP_USER too.
bool BindPageData(HWND page, PageData* data) {
  if (!page) return false;
  {
    std::lock_guard hold(BoundLock());
    std::vector<BoundPage>& pages = BoundPages();
    std::erase_if(pages, [page](const BoundPage& b) { return b.page == page; });
    if (data) pages.push_back({page, data});
  }
  // SetWindowLongPtrW returns the previous value, which is 0 at a first binding as well as on
  // failure. Clearing the last error beforehand lets the two be told apart.
  SetLastError(ERROR_SUCCESS);
  return SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(data)) != 0 || GetLastError() == ERROR_SUCCESS;
}

PageData* GetPageData(HWND page) {
  if (!page) return nullptr;
  {
    std::lock_guard hold(BoundLock());
    std::vector<BoundPage>& pages = BoundPages();
    // A window gone leaves its binding behind: it is forgotten here.
    std::erase_if(pages, [](const BoundPage& b) { return !IsWindow(b.page); });
    for (const BoundPage& b : pages)
      if (b.page == page) return b.data;
  }
  return reinterpret_cast<PageData*>(GetWindowLongPtrW(page, DWLP_USER));
}

// The list is shared by the pages bound to the same PageData, so the page is compared along with
// the id. Parent and control id are asked of the window again because Windows can reuse a handle
// for another window.
HWND KnownPageControl(HWND page, std::int32_t id) {
  PageData* data = GetPageData(page);
  if (!data) return nullptr;
  std::vector<PageData::KnownControl>& known = data->known_controls;
  // A window gone (a dialog closed) takes its controls with it.
  std::erase_if(known, [](const PageData::KnownControl& k) { return !IsWindow(k.control); });
  for (const PageData::KnownControl& k : known)
    if (k.page == page && k.id == id && GetParent(k.control) == page && GetDlgCtrlID(k.control) == id)
      return k.control;
  return nullptr;
}

void KeepPageControl(HWND page, std::int32_t id, HWND control) {
  PageData* data = GetPageData(page);
  if (!data || !control) return;
  // Drops the earlier entry first, leaving one control per page and id.
  std::erase_if(data->known_controls, [&](const PageData::KnownControl& k) { return k.page == page && k.id == id; });
  data->known_controls.push_back({page, id, control});
}

// False for a page that has no data.
bool IsPageLeaving(HWND page) {
  const PageData* data = GetPageData(page);
  return data && data->leaving;
}

SheetState* GetSheetState(HWND page) {
  PageData* data = GetPageData(page);
  return data ? data->sheet : nullptr;
}

// The pointers are the PageData's own blocks, not copies: writing through them changes the current
// settings, and the caller must not free them. On 0 the outputs are left untouched.
int GetPageSettings(HWND page, std::uint8_t** settings, std::uint8_t** priv) {
  PageData* data = GetPageData(page);
  if (!settings || !priv || !data) return 0;
  *settings = data->current.settings;
  *priv = data->current.priv;
  return 1;
}

int GetPageInitialSettings(HWND page, std::uint8_t** settings, std::uint8_t** priv) {
  PageData* data = GetPageData(page);
  if (!settings || !priv || !data) return 0;
  *settings = data->initial.settings;
  *priv = data->initial.priv;
  return 1;
}

void* FindPageTableEntry(int kind, HWND page, std::int64_t key, HWND owner) {
  auto* record = static_cast<PageTableRecord*>(
      ListFindPayload(PageTable(kind, page), static_cast<std::uint64_t>(key), SubKey(owner)));
  return record ? record->payload : nullptr;
}

// 0 when added, 2 when the key and owner already have an entry (the old payload stays), -1 on
// failure. A null payload is refused, so null from FindPageTableEntry always means no entry.
int AddPageTableEntry(int kind, HWND page, std::int64_t key, HWND owner, void* payload) {
  ItemList* table = PageTable(kind, page);
  if (!table || !payload) return -1;
  if (ListFind(table, static_cast<std::uint64_t>(key), SubKey(owner), nullptr)) return 2;
  auto* record = new (std::nothrow) PageTableRecord{key, payload};
  if (!record) return -1;
  if (!ListAdd(table, static_cast<std::uint64_t>(key), SubKey(owner), record)) {
    // The list did not take the record, so it is still owned here.
    delete record;
    return -1;
  }
  return 0;
}

// 1 when an entry was removed, 0 when there was none. The payload is not freed; a caller that owns
// it should fetch it with FindPageTableEntry beforehand.
int RemovePageTableEntry(int kind, HWND page, std::int64_t key, HWND owner) {
  ItemList* table = PageTable(kind, page);
  auto* record = static_cast<PageTableRecord*>(ListFindPayload(table, static_cast<std::uint64_t>(key), SubKey(owner)));
  if (!record) return 0;
  (void)ListRemove(table, static_cast<std::uint64_t>(key), SubKey(owner));  // its node was found above
  delete record;
  return 1;
}

}  // namespace vorlui
