// The plug-in's part in the host's own document tree: a list item of user
// paper sizes (the host's paper sizes that are no spooler form, or a user's
// form), kept enabled while the host's user-size feature is on its user-size
// option; the selections of the host's hidden items kept from being
// reverted; and, when the user applies, the chosen user size and the
// tray/media code written into the private DEVMODE. Which host feature
// carries user sizes is the printer-function module's answer.
#pragma once

#include <cstdint>
#include <span>

#include "vplat/pshost/oem_ui.h"

namespace tamsui {

// The user-size item's ids in the plug-in's items.
inline constexpr BYTE kUserSizeItemId = 1;

// "$IntUserSize" off, "$IntUserSizeName" empty, "$IntUserPtWidth" and
// "$IntUserPtHeight" 0; each only when the one before was written.
[[nodiscard]] bool ResetUserSizeKeywords(std::span<std::uint8_t> part);

// 1 when the model names a user-size feature the host knows (and bit 0 of
// *flags is set), else 0.
DWORD CountUserSizeItems(IPrintCoreUI2* core, POEMUIOBJ obj, std::span<const std::uint8_t> part, DWORD* flags);
// Fills the first empty item of the plug-in's items with the user-size item
// when the flags want one.
[[nodiscard]] bool InsertUserSizeItem(OEMCUIPPARAM* param, HMODULE resource_module, DWORD flags);
[[nodiscard]] bool BuildUserSizeItem(HANDLE printer, HMODULE resource_module, HANDLE host_heap,
                                     std::span<const std::uint8_t> part, POPTITEM host_items, DWORD host_count,
                                     OPTITEM* item);

// The first item with both ids; null when none.
POPTITEM FindOptItemByPubId(POPTITEM items, DWORD count, BYTE pub_id, BYTE user_item_id);
// The option whose name is "$IntUserSizeName", else the first custom-size
// option, else 0.
LONG FindUserSizeIndex(const OPTPARAM* params, std::span<const std::uint8_t> part, DWORD count);
// The host item of the model's user-size feature; its keyword into
// `keyword` (68 bytes).
POPTITEM FindUserSizeFeatureItem(char (&keyword)[68], DWORD count, POPTITEM items, WORD printer_type);
// Non-zero when the host's current option of the feature is its user-size option.
DWORD IsUserSizeOption(IPrintCoreUI2* core, POEMUIOBJ obj, WORD printer_type, const char* feature);
[[nodiscard]] bool UpdateUserSizeItemState(IPrintCoreUI2* core, POEMUIOBJ obj, std::span<const std::uint8_t> part,
                                           DWORD count, POPTITEM items, DWORD oem_count, POPTITEM oem_items);
void ResetUserSizeItem(std::span<std::uint8_t> part, DWORD oem_count, POPTITEM oem_items);
[[nodiscard]] bool StoreUserSizeSelection(HANDLE printer, IPrintCoreUI2* core, POEMUIOBJ obj,
                                          std::span<std::uint8_t> part, DWORD oem_count, POPTITEM oem_items);
[[nodiscard]] bool QueryTrayMediaCode(HANDLE printer, IPrintCoreUI2* core, POEMUIOBJ obj, std::span<std::uint8_t> part);

// The plug-in's callback for the host's document tree.
LONG APIENTRY CoreItemCallback(PCPSUICBPARAM param, OEMCUIPPARAM* oem);

// The plug-in's part of the DEVMODE the host hands with its calls.
std::span<std::uint8_t> PrivatePartOf(PVOID oem_dm);

}  // namespace tamsui
