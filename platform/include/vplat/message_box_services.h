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
// Forgets the boxes shown and the answers scripted.
VPLAT_API void clear_message_boxes();
// The answers of the next boxes, in order (IDOK, IDCANCEL, ...); once they
// are used up, boxes are answered by their first button again.
VPLAT_API void answer_message_boxes(std::vector<int> answers);

}  // namespace vplat
