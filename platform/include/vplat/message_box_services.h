// For tests: the message boxes shown in this process, in order, and the
// answers the next ones get. Deliverables never include this header.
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
  int answer = 0;  // the button that closed it
};

// The boxes shown since the last clear.
VPLAT_API std::vector<MessageBoxRecord> message_boxes();
// Forgets the boxes shown and the answers scripted.
VPLAT_API void clear_message_boxes();
// Answers for the next message boxes, in order (IDOK, IDYES, ...): the box
// is closed by that button. A box without an answer, or whose answer is not
// one of its buttons, is closed by its default button. A modal script
// (user/driver.h) that acts on a box comes before these answers.
VPLAT_API void answer_message_boxes(std::vector<int> answers);

}  // namespace vplat
