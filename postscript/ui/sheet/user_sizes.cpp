// The user-size item of the host's document tree and the plug-in's
// callback there.
#include "sheet/user_sizes.h"

#include <cstring>
#include <vector>

#include "core/host_settings.h"
#include "core/printer_support.h"
#include "core/resource_ids.h"
#include "features/keyword_ref.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/module/printer_functions.h"
#include "core/sheet_context.h"

namespace tamsui {
namespace {

using pscommon::CallPrinterFunction;
using pscommon::DevmodeValues;
using pscommon::KeywordValueType;
using pscommon::PrinterFunctionId;

// Puts a list of user paper sizes into the host's document tree and carries the choice into the
// plug-in's private DEVMODE. CountUserSizeItems sets the flag that InsertUserSizeItem later reads;
// BuildUserSizeItem then fills an empty slot from the host's own paper list. From there
// CoreItemCallback drives the work: it enables or disables the item as the host's feature changes,
// resets it, and stores its size on apply. The state lies in the DEVMODE keywords, reached through
// DevmodeValues, and in the item itself, found again by DMPUB_USER and kUserSizeItemId.
constexpr char kUserSize[] = "$IntUserSize";
constexpr char kUserSizeName[] = "$IntUserSizeName";
constexpr char kUserWidth[] = "$IntUserPtWidth";
constexpr char kUserHeight[] = "$IntUserPtHeight";
// "$IntUserSizeName" is read as at most this many bytes.
constexpr std::size_t kUserSizeNameBytes = 256;
constexpr int kItemNameChars = 1023;
// Must equal the array size in FindUserSizeFeatureItem's signature, which takes a reference to
// exactly 68 chars.
constexpr int kFeatureKeywordBytes = 68;

// A host option's name names a user size when the spooler has no form of
// that name, or has it as a user's form.
bool IsUserSizeName(HANDLE printer, LPWSTR name) {
  // A name given as a resource id is not text and cannot be looked up as a form.
  if (IS_INTRESOURCE(name)) return false;
  DWORD needed = 0;
  // The first call only asks for the size and is expected to fail. If needed stays 0 the spooler
  // gave no form, so the name counts as a user size; a size too small for the structure does not.
  if (GetFormW(printer, name, 1, nullptr, 0, &needed) || needed < sizeof(FORM_INFO_1W)) return needed == 0;
  // 64-bit elements give the alignment the structure's pointer needs, and the count is rounded up:
  // 100 bytes become 13 elements, or 104 bytes.
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!GetFormW(printer, name, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) return true;
  // FORM_USER is 0, so it has to be compared for equality; a bit test could never succeed.
  return reinterpret_cast<const FORM_INFO_1W*>(buffer.data())->Flags == FORM_USER;
}

// The size of a spooler form, micrometres.
bool FormSize(HANDLE printer, LPWSTR name, DWORD* width, DWORD* height) {
  // Width and height are written only on success. Unlike IsUserSizeName, a form that cannot be
  // read is a failure here, as there is no size to give.
  if (IS_INTRESOURCE(name)) return false;
  DWORD needed = 0;
  GetFormW(printer, name, 1, nullptr, 0, &needed);
  if (needed < sizeof(FORM_INFO_1W)) return false;
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!GetFormW(printer, name, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) return false;
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  *width = static_cast<DWORD>(form->Size.cx);
  *height = static_cast<DWORD>(form->Size.cy);
  return true;
}

// DevmodeValues takes a writable span even for reading. Use this only where the values are read,
// as both callers here do, since the caller was promised a const part.
std::span<std::uint8_t> Writable(std::span<const std::uint8_t> part) {
  return {const_cast<std::uint8_t*>(part.data()), part.size()};
}

// A flag that cannot be read counts as off.
bool UserSizeOn(std::span<const std::uint8_t> part) {
  DevmodeValues values(Writable(part), nullptr, nullptr);
  bool on = false;
  return values.GetFlag(kUserSize, &on) && on;
}

// Micrometres to points, to the nearest point.
DWORD MicrometresToPoints(DWORD micrometres) { return (micrometres * 72u + 12700u) / 25400u; }

// Only for the host's items, whose UserData is a HOSTITEMDATA; the plug-in's user-size item holds
// a KeywordRef there.
const char* HostKeyword(const OPTITEM& item) {
  const auto* data = reinterpret_cast<const HOSTITEMDATA*>(item.UserData);
  return data ? data->pszKeyword : nullptr;
}

}  // namespace

// The span points into the host's DEVMODE, so writes through it take effect there directly. Null,
// or a part that is not a current private DEVMODE, gives an empty span, which several callers test
// for. The pointer must cover kPrivateDevmodeSize bytes, as the check looks at that span.
std::span<std::uint8_t> PrivatePartOf(PVOID oem_dm) {
  if (!oem_dm) return {};
  auto part = std::span<std::uint8_t>(static_cast<std::uint8_t*>(oem_dm), pscommon::kPrivateDevmodeSize);
  return pscommon::IsCurrentPrivateDevmode(part) ? part : std::span<std::uint8_t>();
}

// Stops at the first failure and does not undo what was written before it.
bool ResetUserSizeKeywords(std::span<std::uint8_t> part) {
  DevmodeValues values(part, nullptr, nullptr);
  const WCHAR empty[1] = {0};
  return values.SetFlag(kUserSize, false) && values.Set(kUserSizeName, KeywordValueType::WideText, empty) &&
         values.SetNumber(kUserWidth, 0) && values.SetNumber(kUserHeight, 0);
}

// Two answers are needed: the printer-function module must name a feature, and the host must
// return a current option for it. The flag bit is only ever added, so the caller has to start with
// it clear.
DWORD CountUserSizeItems(IPrintCoreUI2* core, POEMUIOBJ obj, std::span<const std::uint8_t> part, DWORD* flags) {
  if (!core || !obj || part.empty() || !flags) return 0;
  char feature[kFeatureKeywordBytes] = {};
  if (!CallPrinterFunction(PrinterFunctionId::UserSizeFeature, pscommon::GetDevmodePrinterType(part), nullptr,
                           feature))
    return 0;
  feature[sizeof feature - 1] = '\0';
  char option[kCoreOptionBytes] = {};
  if (feature[0] == '\0' || !CoreGetFeatureSetting(core, obj, feature, option, sizeof option)) return 0;
  *flags |= kUserSizeWanted;
  return 1;
}

// A zero cbSize marks a slot not yet filled. When no item is wanted this succeeds and leaves the
// slots alone; when one is wanted but no slot is free, it fails.
bool InsertUserSizeItem(OEMCUIPPARAM* param, HMODULE resource_module, DWORD flags) {
  if (!param || !resource_module) return false;
  const bool wanted = (flags & kUserSizeWanted) != 0;
  for (DWORD i = 0; i < param->cOEMOptItems; ++i) {
    OPTITEM& item = param->pOEMOptItems[i];
    if (item.cbSize != 0) continue;
    if (!wanted) return true;
    return BuildUserSizeItem(param->hPrinter, resource_module, param->hOEMHeap, PrivatePartOf(param->pOEMDM),
                             param->pDrvOptItems, param->cDrvOptItems, &item);
  }
  return !wanted;
}

// Works in two passes over the host's paper options: one counts the user sizes so the array can be
// allocated, the other fills it. The slot itself is written only after the last check, so a
// failure leaves its cbSize at 0. The blocks come from the host's heap because the item refers to
// them after this call has returned.
bool BuildUserSizeItem(HANDLE printer, HMODULE resource_module, HANDLE host_heap, std::span<const std::uint8_t> part,
                       POPTITEM host_items, DWORD host_count, OPTITEM* item) {
  const OPTITEM* paper = FindOptItemByPubId(host_items, host_count, DMPUB_FORMNAME, 0);
  if (!paper || !paper->pOptType || !paper->pOptType->pOptParam || !item) return false;
  const OPTTYPE& host_type = *paper->pOptType;
  WORD count = 0;
  for (WORD i = 0; i < host_type.Count; ++i)
    if (IsUserSizeName(printer, host_type.pOptParam[i].pData)) ++count;
  // With no user size there is nothing to list, and the caller gets a failure rather than an empty
  // list.
  if (count == 0) return false;

  auto* type = static_cast<OPTTYPE*>(HeapAlloc(host_heap, HEAP_ZERO_MEMORY, sizeof(OPTTYPE)));
  auto* params = static_cast<OPTPARAM*>(HeapAlloc(host_heap, HEAP_ZERO_MEMORY, sizeof(OPTPARAM) * count));
  auto* user_data = static_cast<KeywordRef*>(HeapAlloc(host_heap, HEAP_ZERO_MEMORY, sizeof(KeywordRef)));
  if (!type || !params || !user_data) return false;
  WORD at = 0;
  for (WORD i = 0; i < host_type.Count; ++i) {
    const OPTPARAM& option = host_type.pOptParam[i];
    // Must be the same test as in the counting pass, since params has room for exactly count
    // entries.
    if (!IsUserSizeName(printer, option.pData)) continue;
    params[at].cbSize = sizeof(OPTPARAM);
    // The text is shared with the host's option, not copied, so it must live as long as this item
    // does.
    params[at].pData = option.pData;
    params[at].IconID = res::kCompstuiOptionIcon;
    // The host's custom page size is the one option without an icon.
    params[at].lParam = option.IconID == 0 ? 1 : 0;
    ++at;
  }
  // The name stays for the life of the process, as compstui may show it
  // at any time.
  static WCHAR name[kItemNameChars + 1];
  if (LoadStringW(resource_module, res::kUserSizeItemName, name, kItemNameChars) <= 0) return false;

  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_LISTBOX;
  type->Count = count;
  type->pOptParam = params;
  type->Style = OTS_LBCB_SORT;
  *item = OPTITEM{};
  item->cbSize = sizeof(OPTITEM);
  item->Level = 2;
  // The item starts enabled only if "$IntUserSize" is on. StoreUserSizeSelection goes the other
  // way and writes that keyword from the disabled bit, so the bit is the working copy of the
  // setting.
  item->Flags = OPTIF_CALLBACK | OPTIF_CHANGED | (UserSizeOn(part) ? 0 : OPTIF_DISABLED);
  item->pName = name;
  item->UserData = reinterpret_cast<ULONG_PTR>(user_data);
  item->Sel = FindUserSizeIndex(params, part, count);
  item->pOptType = type;
  item->HelpIndex = res::kUserSizeHelpIndex;
  item->DMPubID = DMPUB_USER;
  item->UserItemID = kUserSizeItemId;
  return true;
}

POPTITEM FindOptItemByPubId(POPTITEM items, DWORD count, BYTE pub_id, BYTE user_item_id) {
  for (DWORD i = 0; items && i < count; ++i)
    if (items[i].DMPubID == pub_id && items[i].UserItemID == user_item_id) return &items[i];
  return nullptr;
}

// Tries the stored name over the whole list before it looks at the custom-size mark, so an exact
// name wins even when a marked option stands earlier. With options Card, Custom (marked) and
// Label, a stored "Label" gives 2 and an unknown name gives 1. A null list or an unreadable
// keyword gives 0.
LONG FindUserSizeIndex(const OPTPARAM* params, std::span<const std::uint8_t> part, DWORD count) {
  if (!params) return 0;
  WCHAR wanted[kUserSizeNameBytes / sizeof(WCHAR)] = {};
  DevmodeValues values(Writable(part), nullptr, nullptr);
  if (!values.Get(kUserSizeName, KeywordValueType::WideText, wanted, sizeof wanted)) return 0;
  // The buffer is 256 bytes, or 128 characters; ending it by force leaves at most 127 to compare.
  wanted[std::size(wanted) - 1] = 0;
  for (DWORD i = 0; i < count; ++i)
    if (!IS_INTRESOURCE(params[i].pData) && std::u16string_view(params[i].pData) == wanted) return static_cast<LONG>(i);
  for (DWORD i = 0; i < count; ++i)
    if (params[i].lParam != 0) return static_cast<LONG>(i);
  return 0;
}

// The keyword is filled in even when no host item carries it, so a null result does not mean an
// empty buffer. The comparison is case-sensitive.
POPTITEM FindUserSizeFeatureItem(char (&keyword)[68], DWORD count, POPTITEM items, WORD printer_type) {
  std::memset(keyword, 0, sizeof keyword);
  if (!CallPrinterFunction(PrinterFunctionId::UserSizeFeature, printer_type, nullptr, keyword)) return nullptr;
  keyword[sizeof keyword - 1] = '\0';
  if (keyword[0] == '\0') return nullptr;
  for (DWORD i = 0; items && i < count; ++i) {
    const char* host = HostKeyword(items[i]);
    if (host && std::strcmp(host, keyword) == 0) return &items[i];
  }
  return nullptr;
}

// A failed query also gives 0, so the caller treats it like an option that is not the user-size
// one.
DWORD IsUserSizeOption(IPrintCoreUI2* core, POEMUIOBJ obj, WORD printer_type, const char* feature) {
  char option[kCoreOptionBytes] = {};
  if (!CoreGetFeatureSetting(core, obj, feature, option, sizeof option)) return 0;
  option[sizeof option - 1] = '\0';
  DWORD answer = 0;
  if (!CallPrinterFunction(PrinterFunctionId::IsUserSizeOption, printer_type, option, &answer)) return 0;
  return answer;
}

bool UpdateUserSizeItemState(IPrintCoreUI2* core, POEMUIOBJ obj, std::span<const std::uint8_t> part, DWORD count,
                             POPTITEM items, DWORD oem_count, POPTITEM oem_items) {
  OPTITEM* user_size = FindOptItemByPubId(oem_items, oem_count, DMPUB_USER, kUserSizeItemId);
  if (!user_size) return true;
  const WORD type = pscommon::GetDevmodePrinterType(part);
  char feature[kFeatureKeywordBytes];
  // On a selection change the caller passes just the changed item with a count of 1, so a change
  // to some other feature ends here and the user-size item stays as it is.
  if (!FindUserSizeFeatureItem(feature, count, items, type)) return true;
  if (IsUserSizeOption(core, obj, type, feature) != 0) user_size->Flags &= ~OPTIF_DISABLED;
  else user_size->Flags |= OPTIF_DISABLED;
  // Without this flag compstui would not redraw the item in its new state.
  user_size->Flags |= OPTIF_CHANGED;
  return true;
}

void ResetUserSizeItem(std::span<std::uint8_t> part, DWORD oem_count, POPTITEM oem_items) {
  OPTITEM* user_size = FindOptItemByPubId(oem_items, oem_count, DMPUB_USER, kUserSizeItemId);
  if (!user_size || !user_size->pOptType) return;
  (void)ResetUserSizeKeywords(part);
  // Comes after the keywords are reset, because the index is looked up from the name stored in the
  // part.
  user_size->Sel = FindUserSizeIndex(user_size->pOptType->pOptParam, part, user_size->pOptType->Count);
  user_size->Flags |= OPTIF_CHANGED;
}

// Writes on/off, name, width and height in that order and stops at the first failure, keeping what
// was already written. A tree without the user-size item is a success with nothing to store.
bool StoreUserSizeSelection(HANDLE printer, IPrintCoreUI2* core, POEMUIOBJ obj, std::span<std::uint8_t> part,
                            DWORD oem_count, POPTITEM oem_items) {
  if (!printer || !core || !obj || part.empty()) return false;
  const OPTITEM* user_size = FindOptItemByPubId(oem_items, oem_count, DMPUB_USER, kUserSizeItemId);
  if (!user_size) return true;
  const OPTTYPE* type = user_size->pOptType;
  // A selection outside the list names no size: nothing is written.
  if (!type || !type->pOptParam || user_size->Sel < 0 || user_size->Sel >= type->Count) return false;
  const OPTPARAM& chosen = type->pOptParam[user_size->Sel];
  DevmodeValues values(part, nullptr, nullptr);
  if (!values.SetFlag(kUserSize, (user_size->Flags & OPTIF_DISABLED) == 0)) return false;
  if (IS_INTRESOURCE(chosen.pData) || !values.Set(kUserSizeName, KeywordValueType::WideText, chosen.pData)) return false;
  DWORD width = 0;
  DWORD height = 0;
  // BuildUserSizeItem set lParam to 1 for the host's custom page size, whose measures come from
  // the host; other options are looked up as spooler forms. Both sizes are treated as micrometres.
  const bool sized = chosen.lParam == 1 ? CoreGetCustomPageSize(core, obj, &width, &height)
                                        : FormSize(printer, chosen.pData, &width, &height);
  if (!sized) return false;
  // Stored in whole points: a form of 210000 by 297000 micrometres becomes 595 by 842.
  return values.SetNumber(kUserWidth, static_cast<int>(MicrometresToPoints(width))) &&
         values.SetNumber(kUserHeight, static_cast<int>(MicrometresToPoints(height)));
}

// Looks for the most exact code first, tray and media type together, and falls back to the tray
// alone when the host gives no media type or the module has no code for the pair. The DEVMODE is
// written only once a code was found.
bool QueryTrayMediaCode(HANDLE printer, IPrintCoreUI2* core, POEMUIOBJ obj, std::span<std::uint8_t> part) {
  if (!printer || !core || !obj || part.empty()) return false;
  WORD archive = 0;
  if (!QueryArchiveSupport(&archive, printer, part)) return false;
  // Other answers need no code, so this is a success and the DEVMODE keeps the one it has.
  if (archive != 1) return true;
  char input_slot[kCoreOptionBytes] = {};
  if (!CoreGetInputSlot(core, obj, input_slot, sizeof input_slot)) return false;
  input_slot[sizeof input_slot - 1] = '\0';
  const WORD type = pscommon::GetDevmodePrinterType(part);
  char media_type[kCoreOptionBytes] = {};
  WORD code = 0;
  if (CoreGetMediaType(core, obj, media_type, sizeof media_type)) {
    media_type[sizeof media_type - 1] = '\0';
    pscommon::TrayMediaOptions options{input_slot, media_type};
    if (CallPrinterFunction(PrinterFunctionId::TrayMediaCode, type, &options, &code)) {
      pscommon::SetDevmodeTrayMediaCode(part, code);
      return true;
    }
  }
  if (!CallPrinterFunction(PrinterFunctionId::TrayCode, type, input_slot, &code)) return false;
  pscommon::SetDevmodeTrayMediaCode(part, code);
  return true;
}

LONG APIENTRY CoreItemCallback(PCPSUICBPARAM param, OEMCUIPPARAM* oem) {
  (void)pscommon::GetPrinterFunctionModule();
  if (!param || !oem || !oem->pOEMUserData) return CPSUICB_ACTION_NONE;
  auto* data = static_cast<CoreItemUserData*>(oem->pOEMUserData);
  const auto part = PrivatePartOf(oem->pOEMDM);
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      (void)UpdateUserSizeItemState(data->core, oem->poemuiobj, part, 1, param->pCurItem, oem->cOEMOptItems,
                                    oem->pOEMOptItems);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_EXTPUSH: {
      // The button is recognised by the host's resource ids for the item's name and the button's
      // title. Both pointers are compared as numbers and not followed, so a real text there does
      // no harm. The cbSize test comes before pTitle is read.
      const OPTITEM* item = param->pCurItem;
      const bool custom_size_button =
          item && reinterpret_cast<std::uintptr_t>(item->pName) == res::kHostPaperSizeName && item->pExtPush &&
          item->pExtPush->cbSize == sizeof(EXTPUSH) &&
          reinterpret_cast<std::uintptr_t>(item->pExtPush->pTitle) == res::kHostCustomSizeButton;
      if (!custom_size_button) return CPSUICB_ACTION_NONE;
      ResetUserSizeItem(part, oem->cOEMOptItems, oem->pOEMOptItems);
      // Asks compstui to redraw the item that the reset has just flagged.
      return CPSUICB_ACTION_OPTIF_CHANGED;
    }
    case CPSUICB_REASON_APPLYNOW:
      // A failure here does not stop the host's apply.
      (void)StoreUserSizeSelection(oem->hPrinter, data->core, oem->poemuiobj, part, oem->cOEMOptItems,
                                   oem->pOEMOptItems);
      (void)QueryTrayMediaCode(oem->hPrinter, data->core, oem->poemuiobj, part);
      return CPSUICB_ACTION_ITEMS_APPLIED;
    case CPSUICB_REASON_ITEMS_REVERTED: {
      // The same limit as at activation, so only entries that were saved are read back; items past
      // kMaxSavedHostItems are left as reverted. Only hidden items are restored: one that had Sel
      // 3 at activation and was reverted to 0 gets 3 again, while visible ones keep the reverted
      // choice.
      const DWORD count = std::min<DWORD>(oem->cDrvOptItems, kMaxSavedHostItems);
      for (DWORD i = 0; oem->pDrvOptItems && i < count; ++i)
        if (oem->pDrvOptItems[i].Flags & OPTIF_HIDE)
          oem->pDrvOptItems[i].Sel = static_cast<LONG>(data->saved_selections[i]);
      (void)UpdateUserSizeItemState(data->core, oem->poemuiobj, part, oem->cDrvOptItems, oem->pDrvOptItems,
                                    oem->cOEMOptItems, oem->pOEMOptItems);
      // The restored selections are redrawn.
      return CPSUICB_ACTION_OPTIF_CHANGED;
    }
    case CPSUICB_REASON_SETACTIVE: {
      // Saves the selection of visible items too, since the hidden flag is tested only on revert.
      // The cast to DWORD and back keeps negative selections: -1 is stored as 0xFFFFFFFF and
      // returns as -1.
      const DWORD count = std::min<DWORD>(oem->cDrvOptItems, kMaxSavedHostItems);
      for (DWORD i = 0; oem->pDrvOptItems && i < count; ++i)
        data->saved_selections[i] = static_cast<DWORD>(oem->pDrvOptItems[i].Sel);
      return CPSUICB_ACTION_NONE;
    }
    default: return CPSUICB_ACTION_NONE;
  }
}

}  // namespace tamsui
