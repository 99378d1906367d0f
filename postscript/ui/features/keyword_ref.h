// The record every item of tamsui's option tree carries as its UserData,
// and that the user-size item of the host's tree carries too: its feature
// keyword and its state. Laid out for this build in the order of its fields.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

namespace tamsui {

struct KeywordRef {
  DWORD size;  // sizeof(KeywordRef)
  DWORD reserved;
  char* keyword;  // a heap copy of the item's keyword
  DWORD state;    // keyword_state flags
  DWORD button_text_id;  // the text a push-button item shows
  std::uint8_t unused[24];
};
static_assert(sizeof(KeywordRef) == 48);

namespace keyword_state {
inline constexpr DWORD kShownDisabled = 0x1;
inline constexpr DWORD kHidden = 0x2;
inline constexpr DWORD kFixedByConfiguration = 0x10000000;
}  // namespace keyword_state

}  // namespace tamsui
