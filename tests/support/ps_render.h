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
  // The page's pixels, three bytes (red, green, blue) each, row by row
  // from the top.
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// The smallest rectangle of a page's pixels that holds every pixel `is`
// picks, in pixels from the top left; empty (right <= left) when none.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom past the last
  bool empty() const { return right <= left; }
};
PixelBox box_of(const PageInk& page, bool (*is)(int r, int g, int b));

// Renders `ps` (the PostScript alone, the PJL cut off) at `dpi` into
// `dir`/page-N.png and reads each page's pixels; `options` go to
// Ghostscript with its own. Empty with `error` set when Ghostscript is
// missing, fails or says anything.
std::vector<PageInk> render_ps(const std::string& ps, const std::filesystem::path& dir, int dpi,
                               std::string* error, const std::string& options = "");
// Several jobs, each a file of its own, in one run of Ghostscript: their
// pages one after the other (page-N.png counts on from job to job).
std::vector<PageInk> render_ps(const std::vector<std::string>& jobs, const std::filesystem::path& dir, int dpi,
                               std::string* error, const std::string& options = "");

}  // namespace vorl_test
