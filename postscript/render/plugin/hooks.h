// The four DDI calls the plug-in hooks, in the order the host is told them:
// DrvSendPage, DrvEscape, DrvStartDoc, DrvEndDoc.
#pragma once

#include <span>

#include "vplat/ddi.h"

namespace tamsrend {

std::span<DRVFN> HookTable();

// The private escape that brings the UI plug-in's job information: its
// code ("VPVK" in memory) and the tag of its block ("SPVK").
inline constexpr ULONG kJobInfoEscape = 0x4B565056;
inline constexpr DWORD kJobInfoEscapeTag = 0x4B565053;

}  // namespace tamsrend
