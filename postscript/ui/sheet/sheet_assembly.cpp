// The plug-in's sheets: the host's tree, the document sheet and the device
// sheet.
#include "sheet/sheet_assembly.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/activation_context.h"
#include "core/core_ui_proxy.h"
#include "core/resource_ids.h"
#include "features/feature_model.h"
#include "pages/document_tabs.h"
#include "pages/printer_page.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "sheet/tree_callback.h"
#include "sheet/user_sizes.h"
#include "vplat/driver_ui.h"
#include "vplat/user/commctrl.h"

namespace tamsui {
namespace {

// Characters of text without the terminator; the buffers below add one for it.
constexpr int kSheetTextChars = 512;

// What the latest CommonUIProp remembered of the host's tree, read when the
// next sheet is set up.
struct HostTree {
  POPTITEM items = nullptr;
  DWORD count = 0;
};
// Shared by the whole process: HandleCommonUIProp overwrites it and SetupPropertySheets copies it
// into the new sheet's context. The items belong to the host, and only the pointer is kept, so it
// is good only as long as the host keeps that array.
HostTree g_host_tree;

// -1 until IsWindowsXPOrLater has asked the system, then 0 or 1.
int g_windows_xp = -1;

// A text of the resource module copied into the host's heap; null when it
// cannot be had.
WCHAR* HostHeapString(HANDLE heap, HMODULE module, UINT id) {
  WCHAR text[kSheetTextChars + 1] = {};
  if (LoadStringW(module, id, text, kSheetTextChars) <= 0) return nullptr;
  // Counts the terminator too: a text of 5 characters takes 6 * 2 = 12 bytes.
  const std::size_t bytes = (std::u16string_view(text).size() + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(HeapAlloc(heap, 0, bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

bool AddPluginOptionSheet(SheetContext& context, OEMUIPSPARAM& uips, IPrintCoreUI2* core) {
  HANDLE heap = uips.hOEMHeap;
  FeatureModel* model = FeatureModel::Create(core, uips.poemuiobj, uips.hPrinter);
  if (!model) return false;
  // Stored at once, before the checks that can fail, so that DestroyContext finds the model
  // whichever way this function ends.
  context.feature_model = model;
  // A model built on a read of the printer's data that failed would show
  // other settings than the printer's: the sheet is not set up, and the
  // user is told why.
  if (const DWORD error = model->ReadError()) {
    // HandleSheets reads the last error to tell the user the cause, so the model's error has to be
    // put there.
    SetLastError(error);
    return false;
  }

  // Both structures are zeroed, so the fields not set below, such as pOptItemName when the title
  // fails, hold null or 0.
  auto* sheet = static_cast<COMPROPSHEETUI*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(COMPROPSHEETUI)));
  auto* page = static_cast<DLGPAGE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DLGPAGE)));
  if (!sheet || !page) return false;
  sheet->cbSize = sizeof(COMPROPSHEETUI);
  // Without the update permission flag the host's sheet does not let the user change the items.
  sheet->Flags = CPSUIF_ABOUT_CALLBACK | (context.permission ? CPSUIF_UPDATE_PERMISSION : 0);
  sheet->hInstCaller = context.resource_module;
  sheet->pCallerName = HostHeapString(heap, context.resource_module, res::kCallerName);
  // A sheet without its caller's name is not set up: the cause stays the
  // last error.
  if (!sheet->pCallerName) return false;
  // The callback gets the sheet's parameters back through this field, so `uips` must outlive the
  // sheet.
  sheet->UserData = reinterpret_cast<ULONG_PTR>(&uips);
  sheet->pHelpFile = context.help_file;
  sheet->pfnCallBack = &TreeSheetCallback;
  sheet->pOptItem = model->BuildOptItems(uips.pPublicDM, uips.pOEMDM, reinterpret_cast<FARPROC>(&TreeSheetCallback));
  // Must be the length of the array in pOptItem: the host walks that many items.
  sheet->cOptItem = model->GetItemCount();
  page->cbSize = sizeof(DLGPAGE);
  // A missing tab name does not stop the sheet, unlike a missing caller name.
  page->pTabName = HostHeapString(heap, context.resource_module, res::kTreeSheetTab);
  page->DlgTemplateID = DP_STD_TREEVIEWPAGE;
  sheet->pDlgPage = page;
  sheet->cDlgPage = 1;
  sheet->IconID = res::kCompstuiTreeSheetIcon;
  // The title is optional: if its format cannot be loaded or its copy cannot be allocated, the
  // sheet is added without it.
  WCHAR format[kSheetTextChars + 1] = {};
  if (LoadStringW(context.resource_module, res::kTreeSheetTitle, format, kSheetTextChars) > 0) {
    const std::u16string title = TreeSheetTitle(format, model->GetNickName());
    const std::size_t bytes = (title.size() + 1) * sizeof(WCHAR);
    if (auto* copy = static_cast<WCHAR*>(HeapAlloc(heap, 0, bytes))) {
      std::memcpy(copy, title.c_str(), bytes);
      sheet->pOptItemName = copy;
    }
  }
  (void)ApplyCopiesCollateRule(*model);
  LONG_PTR result = 0;
  context.tree_sheet = context.host_sheet_function(context.host_sheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                   reinterpret_cast<LPARAM>(sheet), reinterpret_cast<LPARAM>(&result));
  // A sheet without its tree would hide the settings it holds and answer OK
  // over them: the sheet fails instead.
  return context.tree_sheet != 0;
}

// One tab over `page_object`; its handle, null when the host refused it.
LONG_PTR AddTab(SheetContext& context, PROPSHEETPAGEW& page, WORD template_id, DocumentTabPage* page_object) {
  if (!page_object) return 0;
  // The callers pass one page structure for tab after tab, so each field that differs between tabs
  // is set anew here. The flags are only added to, which keeps the help and activation context
  // flags from SetupPropertySheets.
  page.pszTemplate = MAKEINTRESOURCEW(template_id);
  page.pfnDlgProc = TabPageDialogProc;
  page.lParam = reinterpret_cast<LPARAM>(page_object);
  // Without this flag the property sheet ignores pfnCallback, and FollowTabMaking would not be
  // called.
  page.dwFlags |= PSP_USECALLBACK;
  page.pfnCallback = FollowTabMaking;
  return context.host_sheet_function(context.host_sheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page),
                                     0);
}

bool AddDocumentDialogPages(SheetContext& context, PROPSHEETPAGEW& page, PPROPSHEETUI_INFO info) {
  // Registers the date and time control classes before the tabs are made. A dialog whose template
  // names an unregistered class cannot be created.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  auto* uips = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  // A tab the host refuses fails the sheet, as a missing tree does: its
  // settings would be out of the user's reach without a word.
  auto* output = new OutputTabPage(uips, OutputTabPage::kHelpTopic);
  // The page object goes into the context before the host is asked, so DestroyContext deletes it
  // even when the host refuses the tab.
  context.pages[2] = output;
  context.output_tab = AddTab(context, page, res::kOutputTabTemplate, output);
  if (!context.output_tab) return false;
  // The output tab is made the start page, although the tree sheet was added before it.
  context.host_sheet_function(context.host_sheet, CPSFUNC_SET_HSTARTPAGE, context.output_tab, 0);
  // On a device without color, slot 3 and the tab's handle stay null from the zeroed context; code
  // that walks the pages must expect the gap.
  if (context.feature_model && context.feature_model->IsColorDevice()) {
    auto* image_quality = new ImageQualityTabPage(uips, ImageQualityTabPage::kHelpTopic);
    context.pages[3] = image_quality;
    context.image_quality_tab = AddTab(context, page, res::kImageQualityTabTemplate, image_quality);
    if (!context.image_quality_tab) return false;
  }
  auto* options = new OptionsTabPage(uips, OptionsTabPage::kHelpTopic);
  context.pages[4] = options;
  context.options_tab = AddTab(context, page, res::kOptionsTabTemplate, options);
  return context.options_tab != 0;
}

// Builds the context and fills it before a page is added, as the pages and callbacks reach it
// through pOEMUserData. False means the sheet must not be shown; what was made so far stays
// attached for DestroyContext to release.
bool SetupPropertySheets(HANDLE printer, PPROPSHEETUI_INFO info, IPrintCoreUI2* core, SheetKind kind) {
  auto& uips = *reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  auto* context = static_cast<SheetContext*>(HeapAlloc(uips.hOEMHeap, HEAP_ZERO_MEMORY, sizeof(SheetContext)));
  if (!context) return false;
  // Attached before the next step that can fail, so DestroyContext can find a half-filled context.
  uips.pOEMUserData = context;
  context->host_sheet = info->hComPropSheet;
  context->host_sheet_function = info->pfnComPropSheet;
  context->resource_module = pscommon::GetPrinterFunctionModule();
  if (!context->resource_module) return false;
  context->core = core;
  context->public_devmode = kind == SheetKind::Document ? uips.pPublicDM : nullptr;
  // The two kinds of sheet carry different flags in dwFlags, so the permission bit to test depends
  // on the kind.
  context->permission = kind == SheetKind::Document ? (uips.dwFlags & DM_NOPERMISSION) == 0
                                                    : (uips.dwFlags & DPS_NOPERMISSION) == 0;
  // A help file that cannot be located leaves an empty path and does not stop the sheet.
  if (!pscommon::GetPrinterModuleFilePath(context->help_file, MAX_PATH, u".chm")) context->help_file[0] = 0;
  // The context gets its own copy of the table in the host's heap; DestroyContext frees it.
  context->help_table = static_cast<HelpPair*>(HeapAlloc(uips.hOEMHeap, 0, sizeof kHelpTable));
  if (!context->help_table) return false;
  std::memcpy(context->help_table, kHelpTable, sizeof kHelpTable);
  context->kind = kind;
  // Copied now because a later CommonUIProp call overwrites the shared record. Both are null and 0
  // if no such call has filled it yet.
  context->host_items = g_host_tree.items;
  context->host_item_count = g_host_tree.count;
  context->new_common_controls = IsWindowsXPOrLater();

  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_HASHELP;
  page.hInstance = context->resource_module;
  // The device page receives the sheet's parameters here, while AddTab replaces this with the
  // tab's page object.
  page.lParam = reinterpret_cast<LPARAM>(&uips);
  (void)EnsurePageActivationContext(&page);

  if (kind == SheetKind::Device) {
    WORD template_id = 0;
    // A printer without job owners or accounting gets no page.
    if (!GetPrinterPageTemplate(printer, &template_id)) return true;
    page.pszTemplate = MAKEINTRESOURCEW(template_id);
    page.pfnDlgProc = PrinterPageProc;
    // For a device sheet this field holds the handle of its single page, not of a tree.
    context->tree_sheet = context->host_sheet_function(context->host_sheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                       reinterpret_cast<LPARAM>(&page), 0);
    return context->tree_sheet != 0;
  }
  // The order is needed: AddPluginOptionSheet creates the feature model that
  // AddDocumentDialogPages asks about color. If the tree fails, no tab is added.
  return AddPluginOptionSheet(*context, uips, core) && AddDocumentDialogPages(*context, page, info);
}

// The host's protocol wants the result in the info structure as well as in the return value, so
// every answer of HandleSheets with a valid `info` goes through here.
LONG Finish(PPROPSHEETUI_INFO info, LONG result) {
  info->Result = static_cast<ULONG_PTR>(result);
  return result;
}

// Returns 1 after releasing the context and 0 when there is none. The "not shown" message is for
// document sheets whose setup succeeded: a failed setup was already reported by HandleSheets, and
// a device sheet has no tab objects, so it would always look unshown.
LONG DestroyContext(PPROPSHEETUI_INFO info) {
  auto& uips = *reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  auto* context = static_cast<SheetContext*>(uips.pOEMUserData);
  if (!context) return 0;
  // Set up, but never shown: its first tab could not be made, or the sheet
  // around it.
  if (context->set_up && context->kind == SheetKind::Document &&
      std::none_of(std::begin(context->pages), std::end(context->pages),
                   [](const DocumentTabPage* page) { return page && page->Window(); })) {
    // Read before the message or the cleanup can change it. A last error of success would explain
    // nothing, so a general failure is shown instead.
    const DWORD error = GetLastError();
    TellNotShown(nullptr, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  }
  // Slots that were never filled are null, and deleting null does nothing.
  for (DocumentTabPage*& page : context->pages) {
    delete page;
    page = nullptr;
  }
  FeatureModel::Destroy(context->feature_model);
  if (context->help_table) HeapFree(uips.hOEMHeap, 0, context->help_table);
  HeapFree(uips.hOEMHeap, 0, context);
  // Cleared so that a second destroy call finds no context and returns 0 instead of freeing it
  // twice.
  uips.pOEMUserData = nullptr;
  return 1;
}

LONG HandleSheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreUI2* core, SheetKind kind) {
  if (!info || !core || !info->lParamInit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Without `info` there is no place to store the result, so only the return value reports the
    // failure.
    return info ? Finish(info, 0) : 0;
  }
  auto& uips = *reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (SetupPropertySheets(uips.hPrinter, info, core, kind)) {
        // DestroyContext relies on this mark to tell a sheet that was set up but never appeared
        // from one whose setup failed.
        static_cast<SheetContext*>(uips.pOEMUserData)->set_up = true;
        return Finish(info, 1);
      }
      // The document sheet that cannot be set up is not shown: the user is
      // told why, and the cause stays the last error.
      const DWORD error = GetLastError();
      if (kind == SheetKind::Document) TellNotShown(nullptr, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
      // Showing the message can change the last error, so the saved one is put back, even if it
      // was success and the user saw a general failure.
      SetLastError(error);
      return Finish(info, 0);
    }
    case PROPSHEETUI_REASON_DESTROY: return Finish(info, DestroyContext(info));
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      // The result of the inner sheets is handed on to the host unchanged apart from its narrowing
      // to LONG.
      return Finish(info, result ? static_cast<LONG>(result->Result) : 0);
    }
    default: return Finish(info, 0);
  }
}

}  // namespace

// The host calls this twice. The first call, with pOEMOptItems null, sets the callback and says
// how many items the plug-in wants to add. The second comes with the item array allocated: it
// remembers the host's tree, then fills in the user size item for document properties or hides the
// installable options for printer properties.
bool HandleCommonUIProp(DWORD mode, OEMCUIPPARAM* param, IPrintCoreUI2* core) {
  if ((mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) || !param || !core) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!param->pOEMOptItems) {
    // Lives in the host's heap and travels in pOEMUserData, because the second call and the item
    // callback need what the first one found.
    auto* data = static_cast<CoreItemUserData*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(CoreItemUserData)));
    if (!data) return false;
    data->core = core;
    // Printer properties keep this zero, as the plug-in adds no items there; only document
    // properties count theirs below.
    param->cOEMOptItems = 0;
    param->pOEMUserData = data;
    if (mode == OEMCUIP_DOCPROP) {
      param->OEMCUIPCallback = &CoreItemCallback;
      param->cOEMOptItems =
          CountUserSizeItems(core, param->poemuiobj, PrivatePartOf(param->pOEMDM), &data->user_size_flags);
    } else {
      param->OEMCUIPCallback = &DeviceItemCallback;
    }
    return true;
  }
  // Both kinds of sheet overwrite the same record, so the latest call wins.
  g_host_tree.items = param->pDrvOptItems;
  g_host_tree.count = param->cDrvOptItems;
  if (mode == OEMCUIP_DOCPROP) {
    const auto* data = static_cast<const CoreItemUserData*>(param->pOEMUserData);
    return InsertUserSizeItem(param, pscommon::GetPrinterFunctionModule(), data ? data->user_size_flags : 0);
  }
  // The name is a resource id carried in a pointer, the form HideHostItemTree recognizes with
  // IS_INTRESOURCE.
  HideHostItemTree(reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(res::kCompstuiInstallableOptions)),
                   param->cDrvOptItems, param->pDrvOptItems);
  return true;
}

LONG HandleDocumentSheets(PPROPSHEETUI_INFO info, LPARAM lParam, CoreUiProxy* proxy) {
  return HandleSheets(info, lParam, proxy, SheetKind::Document);
}

LONG HandleDeviceSheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreUI2* core) {
  return HandleSheets(info, lParam, core, SheetKind::Device);
}

std::u16string TreeSheetTitle(const WCHAR* format, const WCHAR* nickname) {
  WCHAR title[kSheetTextChars + 1] = {};
  // A null format gives an empty title, and a null nickname is printed as an empty text.
  if (!format) return {};
  // wsprintfW may write 1024 characters whatever the room; the PPD's
  // nickname is cut to the title's room instead.
  (void)swprintf(title, std::size(title), format, nickname ? nickname : u"");
  return title;
}

// Hides the first item called `name` and everything beneath it. The tree is a flat array in which
// an item's children follow it with a higher Level. With levels 1, 2, 2, 1 and a match on the
// first, the first three are hidden and the scan stops at the fourth.
void HideHostItemTree(const WCHAR* name, DWORD count, POPTITEM items) {
  if (!name || !items) return;
  bool found = false;
  BYTE level = 0;
  for (DWORD i = 0; i < count; ++i) {
    OPTITEM& item = items[i];
    if (found) {
      // The first item at the same level or above ends the branch and the whole search, so a later
      // item of the same name stays visible.
      if (item.Level <= level) return;
      item.Flags |= OPTIF_HIDE;
      continue;
    }
    // A name is either a resource id or a text. Ids are compared by their low 16 bits and texts by
    // content; a mixed pair never matches. The test comes first because an id must not be read as
    // a text pointer.
    const bool both_ids = IS_INTRESOURCE(item.pName) && IS_INTRESOURCE(name);
    const bool match = both_ids ? (reinterpret_cast<std::uintptr_t>(item.pName) & 0xFFFF) ==
                                      (reinterpret_cast<std::uintptr_t>(name) & 0xFFFF)
                                : !IS_INTRESOURCE(item.pName) && !IS_INTRESOURCE(name) &&
                                      std::u16string_view(item.pName) == std::u16string_view(name);
    if (!match) continue;
    item.Flags |= OPTIF_HIDE;
    level = item.Level;
    found = true;
  }
}

bool IsPpdFeatureKeyword(HANDLE printer, const char* keyword) { return pscommon::HasFeatureKeyword(printer, keyword); }

// Accounting takes precedence when the printer has both capabilities. `*template_id` is left
// untouched when the answer is false.
bool GetPrinterPageTemplate(HANDLE printer, WORD* template_id) {
  const pscommon::PrinterDataStore store(printer);
  const bool accounting = store.HasCapability(pscommon::kCapabilityJobAccountRecord);
  if (!template_id || (!accounting && !store.HasCapability(pscommon::kCapabilityJobOwner))) return false;
  *template_id = accounting ? res::kPrinterPageAccountingTemplate : res::kPrinterPageOwnerTemplate;
  return true;
}

bool IsWindowsXPOrLater() {
  if (g_windows_xp < 0) {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = 5;
    version.dwMinorVersion = 1;
    // Windows compares the minor version only when the major versions are equal, so 6.0 passes
    // against 5.1 although its minor number is lower.
    ULONGLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    g_windows_xp = VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION, condition) ? 1 : 0;
  }
  return g_windows_xp == 1;
}

// On failure the page is left as it was. SetupPropertySheets ignores the result, so its pages are
// then added without an activation context.
bool EnsurePageActivationContext(PROPSHEETPAGEW* page) {
  const HANDLE context = ModuleActivationContext();
  if (context == INVALID_HANDLE_VALUE) return false;
  // The property sheet reads hActCtx only when this flag is set.
  page->dwFlags |= PSP_USEFUSIONCONTEXT;
  page->hActCtx = context;
  return true;
}

void ReleasePageActivationContext() { ReleaseModuleActivationContext(); }

LONG APIENTRY DeviceItemCallback(PCPSUICBPARAM param, OEMCUIPPARAM* oem) {
  if (!param || !oem || !oem->pOEMUserData) return CPSUICB_ACTION_NONE;
  // When the page becomes active the host is told that items changed, which makes it redraw those
  // flagged as changed. Reasons other than this and a changed selection are ignored.
  if (param->Reason != CPSUICB_REASON_SEL_CHANGED)
    return param->Reason == CPSUICB_REASON_SETACTIVE ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  const OPTITEM* item = param->pCurItem;
  const auto* data = item ? reinterpret_cast<const HOSTITEMDATA*>(item->UserData) : nullptr;
  // Only a changed item whose keyword is a PPD feature of this printer clears the printer page's
  // address; the host's other items leave it alone.
  if (data && data->pszKeyword && IsPpdFeatureKeyword(oem->hPrinter, data->pszKeyword)) {
    (void)ClearPrinterPageAddress(GetParent(param->hDlg));
  }
  return 1;
}

}  // namespace tamsui
