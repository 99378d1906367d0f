// A PostScript job rendered by Ghostscript for a test to look at: the
// pages saved as PNG for a person, and counted by their pixels.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorl_test {

// What a rendered page shows: pixels with colour (red, green and blue
// apart by more than a shade of rounding) and pixels darker than white.
struct PageInk {
  long coloured = 0;
  long inked = 0;
};

// Renders `ps` (the PostScript alone, the PJL cut off) at `dpi` into
// `dir`/page-N.png and reads each page's pixels. Empty with `error` set
// when Ghostscript is missing, fails or says anything.
std::vector<PageInk> render_ps(const std::string& ps, const std::filesystem::path& dir, int dpi,
                               std::string* error);

}  // namespace vorl_test
