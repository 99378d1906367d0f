// What the outside tools' functions share: the setting a function id names,
// resolved against the tool's context.
#pragma once

#include <cstdint>

#include "vorldata/dma_tools.h"
#include "vorldata/setting_table.h"

namespace vorl {

struct DmaTarget {
  std::uint16_t ddmid = 0;
  SettingField field;
  void* devmode = nullptr;
  void* record = nullptr;
};

// kDmaOk; kDmaUnknownFunction for an id the map does not name; kDmaFailed for
// a null context or a setting that cannot be placed in its buffers.
int ResolveDmaTarget(const DmaContext* context, std::int64_t function_id, DmaTarget& out);

}  // namespace vorl
