// Who makes a job's collated copies: the printer, asked for them in the job
// header, or vorlgfx, which records the pages once and replays them for
// every copy. Copies the driver made are never asked of the printer again:
// the job header of such a job asks for one copy, whoever builds it.
#pragma once

#include "pclcommon/model/model_features.h"
#include "pclcommon/settings/settings_view.h"

// More than one copy, collated, on a model whose driver makes collated
// copies, unless a storage device lets the printer make them itself
// (settings read as they apply).
[[nodiscard]] bool DriverMakesCollatedCopies(const SettingsView& settings, const ModelFeatureBits& features);
