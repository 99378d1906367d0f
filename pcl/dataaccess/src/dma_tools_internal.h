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

// Ok; NoRange for a function id the map does not name; Failed for a null
// context or a setting that cannot be placed in its buffers.
[[nodiscard]] DmaStatus ResolveDmaTarget(const DmaContext* context, std::int64_t function_id, DmaTarget& out);

// The answer of an outside tool's function for a status: kDmaOk,
// kDmaUnknownFunction for NoRange, else kDmaFailed.
[[nodiscard]] int DmaToolResult(DmaStatus status);

}  // namespace vorl
