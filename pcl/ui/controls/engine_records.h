// The records of vorlui's page engine: the static control tables of the
// pages (ControlItem rows gathered in one FeatureSlot per page index), the
// sheet's FeatureTable with its shared cache of choice lists, what the
// engine learns per page window (selections, display states), the settings
// the pages of one sheet share (PageData with its SettingsBuffers), the
// sheet's own state (SheetState) and the ControlEvent every handler and hook
// receives.
//
// Every page is data: its rows name the control, the settings behind it,
// the control type whose handler drives it, an optional hook of the page,
// the label and flags. The handlers never write a setting directly; they go
// through the setting change (setting_change.h).
//
// All of it lives in memory on the thread that shows the sheet; nothing is
// locked. The FeatureSlot records are static and shared by every sheet of
// the process; only their rebuild flag is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/utilities/item_list.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"
#include "vplat/user/compstui.h"
#include "vplat/windows.h"

struct ChangeResult;
struct ModelContext;
struct OptionList;

namespace vorlui {

// ---------------------------------------------------------------- pages

// A page, nested-sheet page or modal dialog of the driver, and at the same
// time its feature slot in the sheet's FeatureTable.
using PageIndex = std::int32_t;
inline constexpr PageIndex kNoPage = -4;
inline constexpr int kSlotCount = 50;

// Page types.
inline constexpr std::int16_t kSheetPage = 1;         // a page of the printer's sheet (through compstui)
inline constexpr std::int16_t kSubDialogButtons = 2;  // the OK and Cancel steps of a sub-dialog
inline constexpr std::int16_t kNestedPage = 3;        // a page of a sheet opened from a page
inline constexpr std::int16_t kModalDialog = 4;       // a dialog opened from a page

// The engine's own messages.
inline constexpr UINT kMsgRefresh = 2524;          // handler call: show value and state again; lParam the changed ids
inline constexpr UINT kMsgSubDialogOk = 2526;      // handler call: validate and commit; non-zero refuses
inline constexpr UINT kMsgSubDialogCancel = 2527;  // handler call: show the stored value again
inline constexpr UINT kMsgShowPending = 2528;      // posted: show the sheet's pending messages
inline constexpr UINT kMsgAskPageIndex = 2529;     // sent: the page writes its index at lParam
inline constexpr UINT kMsgToControl = 2530;        // sent: routed to the item of control wParam
inline constexpr UINT kMsgToControl2 = 2531;

// What the activation after a refused PSN_KILLACTIVE carries in wParam.
inline constexpr WPARAM kReactivation = static_cast<WPARAM>(-201);

// ---------------------------------------------------------------- control tables

// Display states are the conflict kinds of a setting or value as the
// controls show them (conflict_kind in the resolver's header): kNone free,
// kRefused shown disabled, kHidden disabled and hidden, kReadOnly an edit box
// read-only, kDisabledButAvailable shown disabled yet counted as available.

struct ControlEvent;
struct ControlItem;

// A control type's handler or a page's item hook. Results: 0 handled or
// accepted; for PSN_KILLACTIVE, PSN_APPLY and 2526 non-zero refuses; for
// WM_COMMAND and the other routed messages 1 means not handled.
using ItemHandler = INT_PTR (*)(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra);

// A setting behind a control, with the moments its display states are
// computed: bit 0 every value when the page becomes active, bit 1 the
// current value after each change.
struct ControlOption {
  vorl::DDMID id;
  std::uint16_t eval_flags;
};
inline constexpr std::uint16_t kEvalOnActivation = 0x1;
inline constexpr std::uint16_t kEvalAfterChange = 0x2;
inline constexpr std::uint16_t kEvalAlways = kEvalOnActivation | kEvalAfterChange;

// ItemFlags.
inline constexpr std::uint32_t kItemStaysEnabled = 0x1;    // enabled on a sheet the user may not edit
inline constexpr std::uint32_t kItemKeptByDefaults = 0x2;  // left out when the page goes back to its defaults
inline constexpr std::uint32_t kItemLabelFollows = 0x4;    // on a read-only sheet the label follows its control

// Control types: rows of the ControlTypeTable (control_types.h). Items of
// types 0 and 3 live only through their hooks.
inline constexpr std::int16_t kTypeNone = 0;
inline constexpr std::int16_t kTypeCombo = 1;  // owner-drawn combo box with icons
inline constexpr std::int16_t kTypeList = 2;   // owner-drawn list box with icons
inline constexpr std::int16_t kTypeHookOnly = 3;
inline constexpr std::int16_t kTypeEdit = 4;
inline constexpr std::int16_t kTypeValueButtons = 5;  // one radio button per value
inline constexpr std::int16_t kTypePushButton = 6;
inline constexpr std::int16_t kTypeCheckBox = 7;  // a check box over a two-value setting
inline constexpr std::int16_t kTypeScrollBar = 8;
inline constexpr std::int16_t kTypeSpin = 9;
inline constexpr std::int16_t kTypeStatic = 10;
inline constexpr std::int16_t kTypeDescription = 11;
inline constexpr std::int16_t kTypeTrackBar = 12;
inline constexpr std::int16_t kTypeIcon = 13;
inline constexpr std::int16_t kTypeAvailability = 14;

// "No control", "no label", "no string".
inline constexpr std::int32_t kNone = -3;

// One control (or pseudo-control) of a page.
struct ControlItem {
  std::int32_t control_id;  // kNone: an item that only carries a hook or settings
  std::int32_t option_count;
  const ControlOption* options;
  std::int16_t control_type;   // a row of the ControlTypeTable; 0 and 3 have no handler
  ItemHandler hook;            // the page's own handler, called in place of the type's
  const void* extra;           // the type's descriptor
  std::int32_t label_id;       // a static text labelling the control, or kNone
  std::int32_t label_string;   // the string marking the label's mnemonic, or kNone
  const std::uint32_t* flags;  // ItemFlags, or null
};

// The control table of one page index. Help pairs are {control id, help
// id} pairs ended by a 0 control id; the extra controls (ended by kNone) are
// disabled on a sheet the user may not edit.
struct FeatureSlot {
  const ControlItem* items;
  std::uint16_t item_count;
  std::uint32_t page_help_id;
  const std::uint32_t* help_pairs;
  const std::int32_t* extra_controls;
  std::uint32_t rebuild;  // 1: build the page's caches again at its next activation
};

// ---------------------------------------------------------------- the sheet's caches

// A setting's choice list, shared by the pages of a sheet.
struct ValueListCacheEntry {
  vorl::DDMID id;
  OptionList* list;
  std::int32_t refs;
};

// The control tables of a sheet by page index, and its value-list cache
// (ValueListCacheEntry nodes keyed by setting id, sub-key kAnySubKey).
struct FeatureTable {
  FeatureSlot* slots[kSlotCount];
  ItemList* value_lists;
};

// A setting's value as the engine read it.
struct SettingValueRecord {
  vorl::DDMID id = vorl::DDMID::None;
  SettingValue value;
};

// Which option of a control is selected, per control and page window.
inline constexpr std::int32_t kNoSelection = -6;
struct OptionSelectionEntry {
  std::int32_t list_index = -1;  // of the current value in the setting's choice list
  SettingValueRecord value;
  bool holds_list = false;  // this page window holds a reference of the setting's list
};
struct OptionSelection {
  std::int32_t control_id = kNone;
  std::int32_t selected = kNoSelection;
  std::vector<OptionSelectionEntry> entries;  // one per option of the item
};

// The display states of a setting and of each of its values (ChangeResult
// records filled by the resolver in evaluation mode 0).
struct StateRecord {
  vorl::DDMID id = vorl::DDMID::None;
  std::int32_t value_count = 0;
  ChangeResult* whole = nullptr;
  std::vector<ChangeResult*> per_value;
};

// ---------------------------------------------------------------- settings of a sheet

// The settings the pages edit: the 5368-byte SettingsBlock, the 4472-byte
// PrinterDataRecord and the opaque TMBINFO block carried from the sheet's
// start to its end. Valid when both the block and the record exist.
struct SettingsBuffers {
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  std::uint32_t extra_size = 0;
  std::uint8_t* extra = nullptr;
};

struct SheetState;

// The keyed page tables of a PageData.
inline constexpr int kEditTextTable = 0;  // per edit control, key control id
inline constexpr int kBitmapTable = 1;    // bitmaps loaded for the pages, key bitmap id
inline constexpr int kIconTable = 2;      // icons and saved window procedures
inline constexpr int kPageTableCount = 3;

// What every page of one sheet (or nested sheet) shares; its address is the
// lParam of every page and lives in DWLP_USER of every page window.
struct PageData {
  SheetState* sheet = nullptr;  // not owned
  SettingsBuffers current;
  SettingsBuffers initial;
  SettingsBuffers applied;  // empty until the first Apply
  HWND sheet_window = nullptr;
  ItemList* tables[kPageTableCount] = {};
  ItemList* selections = nullptr;  // OptionSelection, key control id, sub-key page window
  ItemList* states = nullptr;      // StateRecord, key setting id, sub-key kAnySubKey
  // Set once a dialog's OK or Cancel has run and it is closing: the box that
  // loses the focus then is neither checked nor taken.
  bool leaving = false;
  // The error of a page that could not be built or shown, once the user was
  // told and its window was told to close (0 until then): nothing of the
  // pages is applied after it.
  DWORD given_up = 0;
  // The controls the engine found on its page windows, each kept from its
  // first lookup for as long as it stays the page's control of that id.
  struct KnownControl {
    HWND page;
    std::int32_t id;
    HWND control;
  };
  std::vector<KnownControl> known_controls;
  // The first page window made over it (null until one is): a sheet's pages
  // live as long as the sheet, and this one hears of another page that
  // could not be made.
  HWND first_page = nullptr;
  // The page whose making began (PSPCB_CREATE) and whose window has not
  // been built: one that cannot be made stays here.
  const PROPSHEETPAGEW* making = nullptr;
};

// An off-screen copy of what lies behind a picture control.
struct ControlBackground {
  std::int32_t control_id = 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  std::int32_t a = 0;
  std::int32_t b = 0;
  ControlBackground* next = nullptr;
};

// Records of the pages that come with their own parts.
struct FavouritesInfo;
struct PreviewTooltipRecord;
struct SummaryIcons;
struct MarginEditState;
struct CustomPaperState;
struct FontSubstitutionState;

// Sheet kinds.
inline constexpr std::int16_t kSheetUserDefaults = 17;  // document sheet of the user's default settings
inline constexpr std::int16_t kSheetDocument = 33;      // document sheet of an application's document
inline constexpr std::int16_t kSheetDevice = 18;
inline constexpr std::int16_t kSheetKindDocumentBit = 0x1;
inline constexpr std::int16_t kSheetKindDeviceBit = 0x2;
inline constexpr std::int16_t kSheetKindFolderBit = 0x10;
inline constexpr std::int16_t kSheetKindApplicationBit = 0x20;

inline constexpr std::size_t kHelpFileChars = 260;
inline constexpr std::size_t kSheetTextChars = 128;

// The zoom box of the first page: left for a button of the sheet, its
// notice to come when the page is left; or told as its page was left with
// the focus in it (the box's own losing the focus that follows is the same
// leave).
enum class ZoomLeave : std::uint8_t { kNone, kPending, kToldWithPage };

// One open property sheet, made by the sheet host and owned by the sheet.
struct SheetState {
  std::u16string printer_name;
  HANDLE printer = nullptr;    // the caller's; never closed here
  bool model_default = false;  // the model default of IdentityTextRequest exists and is non-zero
  ModelContext* model = nullptr;
  std::uint32_t applied = 0;
  PFNCOMPROPSHEET compstui = nullptr;
  HANDLE compstui_handle = nullptr;
  std::vector<LONG_PTR> page_handles;
  std::uint32_t may_edit = 0;
  std::u16string pending[2];  // notices left by the checks when the sheet opened
  std::uint32_t change_in_progress = 0;
  // Where the first page's zoom box stands with its leave (its output-size
  // notice is told once a leave).
  ZoomLeave zoom_leave = ZoomLeave::kNone;
  std::u16string port_name;
  std::int16_t kind = 0;
  ModelFeatureBits features;
  std::u16string registry_path;
  std::int16_t display_unit = 0;  // 0 metric, 1 U.S.
  std::int16_t measure_unit = 0;
  std::uint32_t edited = 0;
  WCHAR help_file[kHelpFileChars] = {};
  std::uint32_t sheet_done = 0;
  std::uint32_t messages_shown = 0;
  FeatureTable* feature_table = nullptr;
  FavouritesInfo* favourites = nullptr;
  PageIndex current_page = -1;
  ControlBackground* backgrounds = nullptr;
  PreviewTooltipRecord* preview_tooltips = nullptr;
  std::int16_t saved_value = 0;
  vorl::DDMID pending_title = vorl::DDMID::None;
  WCHAR** page_titles = nullptr;  // null-ended
  HWND sheet_tooltip = nullptr;   // of the printer sheet's pages
  HWND nested_tooltip = nullptr;  // of nested pages and dialogs
  WCHAR sheet_text[kSheetTextChars] = {};
  SummaryIcons* summary_icons = nullptr;
  HFONT sample_fonts[2] = {};  // bold and bold italic, of the watermark and stamp pages
  // The watermark page's font table (its TrueType faces) while the page is
  // active, and the name the New dialog opened with while it is open.
  LOGFONTW* watermark_fonts = nullptr;
  std::int32_t watermark_font_count = 0;
  WCHAR* new_watermark_name = nullptr;
  // The margins page's edits while it lives; freed by its deleter.
  std::unique_ptr<MarginEditState, void (*)(MarginEditState*)> margin_edit{nullptr, nullptr};
  // The custom paper sizes and font substitution dialogs' records while
  // they are open.
  std::unique_ptr<CustomPaperState, void (*)(CustomPaperState*)> custom_papers{nullptr, nullptr};
  std::unique_ptr<FontSubstitutionState, void (*)(FontSubstitutionState*)> font_substitution{nullptr, nullptr};
};

// ---------------------------------------------------------------- events

// The record handed to every handler and hook, one per dispatched message.
struct ControlEvent {
  std::int32_t message = 0;  // set again before each item call
  std::uint32_t result = 0;  // what a push-button action leaves for its hook
  HWND page = nullptr;
  HWND sheet_window = nullptr;
  std::uint32_t may_edit = 0;
  PageIndex page_index = kNoPage;
  std::uint32_t change_flag = 0;         // 1: refresh the page after the handler
  std::uint16_t* changed_ids = nullptr;  // zero-terminated, GlobalAlloc, owned by the event
  ItemHandler next_handler = nullptr;    // the type handler of the item being called
  const ControlItem* changed_item = nullptr;
  std::int32_t mode = 0;  // the push-button action being run
  ModelContext* model = nullptr;
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  std::int16_t page_type = 0;
  // The control the message came from (MessageControl), if any.
  HWND source = nullptr;
  // The error of the first step that failed while the message was handled
  // (0: none): the page is given up once its handlers ran.
  DWORD failure = 0;
};

// What a row handler gets besides the message.
struct RouteContext {
  ControlEvent* event;
  const ControlItem* items;
  std::int32_t count;
  std::int16_t page_type;
};

// A row handler of the page message table.
using RowHandler = INT_PTR (*)(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                               RouteContext* route);

}  // namespace vorlui
