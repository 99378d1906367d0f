// Whether a sheet's closed drop-down lists show their entries whole: each
// entry is shown in the closed box as the box draws it and looked at in
// pixels.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vplat/windows.h"

namespace vplat::testing {

// What `look` is shown: each box with each entry in it, and whether the
// box cuts that entry.
using ClosedListLook = std::function<void(HWND combo, const std::u16string& entry, bool cut)>;

// The entries the visible closed drop-down lists of `window` cut: each
// entry is set as the box's selection and drawn closed (nothing chosen),
// then drawn again in the box made wide enough for any entry; an entry
// whose ink there reaches past the field left of the arrow of the box as
// laid out is cut. The selection is put back. The lists of `fitted`, whose
// own drawing fits each text to the box (with an ellipsis), are shown to
// `look` and not measured. One line per entry cut.
std::vector<std::string> cut_entries(HWND window, const ClosedListLook& look, std::span<const int> fitted = {});

}  // namespace vplat::testing
