// EditFlags: how an edit box of the pages, or an edit of the credentials
// dialog, reads, checks and shows its text. The bits that decide which
// characters a text may hold (0x10, 0x20, 0x100, 0x200) are those of
// ValidateInputText, which receives them as they stand.
#pragma once

#include <cstdint>

#include "core/utilities/ansi_text.h"

namespace vorlui {

inline constexpr std::uint16_t kEditNumeric = 0x0001;
inline constexpr std::uint16_t kEditLive = 0x0002;  // text follows every keystroke; texts kept
inline constexpr std::uint16_t kEditSignAccepted = kTextDropLeading;  // a leading sign character
inline constexpr std::uint16_t kEditSignRefused = kTextRefuseLeading;
inline constexpr std::uint16_t kEditFixedPoint = 0x0040;             // the format's decimals
inline constexpr std::uint16_t kEditDropZero = kTextRefuseBlanks;    // no zero fraction; blanks only refused
inline constexpr std::uint16_t kEditLenient = kTextEmptyAllowed;     // surplus decimals cut; an empty text accepted
inline constexpr std::uint16_t kEditFollowsUnit = 0x0400;  // metric or U.S. by the sheet's display unit
inline constexpr std::uint16_t kEditSnapHalf = 0x1000;     // first decimal 1-4 to 0, 6-9 to 5
inline constexpr std::uint16_t kEditScrambled = 0x2000;    // stored scrambled, shown plain

static_assert(kEditSignAccepted == 0x0010 && kEditSignRefused == 0x0020 && kEditDropZero == 0x0100 &&
              kEditLenient == 0x0200);

}  // namespace vorlui
