// The settings the pages of one sheet share: a PageData with the current,
// initial and applied SettingsBuffers, made when a sheet (or a nested
// sheet or dialog) is made and freed by whoever made it, and the accessors
// a page window reaches it through (DWLP_USER).
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

// Clears the record and allocates a zeroed SettingsBlock and PrinterDataRecord
// (no extra block): 1; 0 when either allocation fails (nothing left).
[[nodiscard]] int InitSettingsBuffers(SettingsBuffers& buffers);
// Frees the blocks that exist and clears the record.
void FreeSettingsBuffers(SettingsBuffers& buffers);
// Copies the settings block and the record into the destination's existing
// blocks; the destination's extra block is replaced by a copy of the
// source's (none when the copy cannot be allocated). 1.
int CopySettingsBuffers(SettingsBuffers& destination, const SettingsBuffers& source);
// Whether both the settings block and the record exist.
bool AreSettingsBuffersValid(const SettingsBuffers& buffers);

// A new PageData for the sheet: current and initial copies of `source`, and
// an applied copy of `applied` when it is given and valid; the keyed tables
// and the two lists made. Null when the sheet is null, the source is not
// valid or anything cannot be made (nothing is left then).
PageData* CreatePageData(HWND sheet_window, SheetState* sheet, const SettingsBuffers& source,
                         const SettingsBuffers* applied);
// Frees the three buffers, the lists and tables with whatever they still
// hold (selections and state records; the table records, not the pictures
// they point to, which their pages release), the record, and clears the
// pointer: 1; 1 also for a null record, 0 for a null pointer.
int FreePageData(PageData** data);

// Puts the applied copy (or, when nothing was applied or `force_initial` is
// set, the initial copy) back into the current settings.
void RestorePageSettings(PageData* data, bool force_initial);
// Keeps a copy of the current settings as the applied ones: 1, 0 when the
// copy cannot be allocated.
[[nodiscard]] int SaveAppliedSettings(PageData* data);

// ---------------------------------------------------------------- accessors of a page window

// Binds a page window to its PageData, which it keeps in DWLP_USER as well
// (null unbinds): false when the window could not keep it, though
// GetPageData still finds it. The binding ends with the PageData, or when
// the window is bound again.
bool BindPageData(HWND page, PageData* data);
// The PageData of a page window: its binding, else its DWLP_USER.
PageData* GetPageData(HWND page);
// The page's control of `id` as the engine found it before: null when it has
// not, or when that window is no longer the page's control of the id.
HWND KnownPageControl(HWND page, std::int32_t id);
// Keeps a control found on a page window for the next lookups.
void KeepPageControl(HWND page, std::int32_t id, HWND control);
// Whether the page's dialog is closing after its OK or Cancel ran.
bool IsPageLeaving(HWND page);
// Null when the window has no PageData.
SheetState* GetSheetState(HWND page);
// The current (or the initial) settings block and record: 1; 0 when an
// output is null or the window has no PageData.
int GetPageSettings(HWND page, std::uint8_t** settings, std::uint8_t** priv);
int GetPageInitialSettings(HWND page, std::uint8_t** settings, std::uint8_t** priv);

// ---------------------------------------------------------------- keyed page tables

// The tables of the PageData of `page`; entries are kept under a key and
// the window `owner` they belong to.
// The payload kept under (key, owner) in table `kind` (0-2), or null.
void* FindPageTableEntry(int kind, HWND page, std::int64_t key, HWND owner);
// 0 added, 2 present already, -1 for an error or a null payload.
int AddPageTableEntry(int kind, HWND page, std::int64_t key, HWND owner, void* payload);
// Removes the entry (not its payload): 1; 0 when there is none.
int RemovePageTableEntry(int kind, HWND page, std::int64_t key, HWND owner);

}  // namespace vorlui
