// The four DDI calls the plug-in hooks, in the order the host is told them:
// DrvSendPage, DrvEscape, DrvStartDoc, DrvEndDoc.
#pragma once

#include <span>

#include "pscommon/job/job_info.h"
#include "vplat/ddi.h"

namespace tamsrend {

std::span<DRVFN> HookTable();

// The private escape that brings the UI plug-in's job information.
using pscommon::kJobInfoEscape;
using pscommon::kJobInfoEscapeTag;
using pscommon::kJobInfoNormalAllowedTag;

}  // namespace tamsrend
