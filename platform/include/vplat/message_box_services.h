// For tests: the message boxes shown in this process, in order. Deliverables
// never include this header.
#pragma once

#include <string>
#include <vector>

#include "vplat/types.h"

namespace vplat {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
};

// The boxes shown since the last clear.
VPLAT_API std::vector<MessageBoxRecord> message_boxes();
VPLAT_API void clear_message_boxes();

}  // namespace vplat
