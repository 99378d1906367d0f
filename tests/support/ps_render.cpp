// Ghostscript over a job, its pages read back from PPM files.
#include "ps_render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vorl_test {
namespace {

// Runs `command`, its output and errors in `said`; the exit status.
int run(const std::string& command, std::string& said) {
  // Errors are joined to the output so that render_ps can treat any message at all as a failure.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
  return pclose(pipe);
}

// A binary PPM (P6, maxval 255) counted by its pixels; false when it is
// not one.
bool count_ppm(const std::filesystem::path& file, PageInk& ink) {
  std::ifstream in(file, std::ios::binary);
  // The header's words, with comment lines ("# ...") between them.
  auto word = [&in] {
    std::string w;
    while (in >> w && w[0] == '#') {
      std::string rest;
      std::getline(in, rest);
    }
    return w;
  };
  const std::string magic = word();
  // Each declarator is evaluated before the next, so the three calls take width, height and maxval
  // in the order of the header.
  const int width = std::atoi(word().c_str()), height = std::atoi(word().c_str()), maxval = std::atoi(word().c_str());
  // Exactly one blank separates maxval from the pixels; skipping more could swallow pixel bytes
  // that look like blanks.
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maxval != 255) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  ink.width = width;
  ink.height = height;
  ink.rgb.resize(stride * static_cast<std::size_t>(height));
  if (!in.read(reinterpret_cast<char*>(ink.rgb.data()), static_cast<std::streamsize>(ink.rgb.size()))) return false;
  for (std::size_t i = 0; i < ink.rgb.size(); i += 3) {
    const int r = ink.rgb[i], g = ink.rgb[i + 1], b = ink.rgb[i + 2];
    // Channels may differ by up to 8 and still count as grey: (120, 126, 118) is not coloured,
    // (200, 200, 180) is. The two counts are independent, so pure yellow adds to both.
    if (std::abs(r - g) > 8 || std::abs(g - b) > 8 || std::abs(r - b) > 8) ++ink.coloured;
    if (r < 240 || g < 240 || b < 240) ++ink.inked;
  }
  return true;
}

}  // namespace

PixelBox box_of(const PageInk& page, bool (*is)(int r, int g, int b)) {
  // The box starts inside out, left at the width and right at 0, so the first picked pixel sets
  // all four sides: a lone pixel at (3, 5) gives {3, 5, 4, 6}. With none picked it stays empty and
  // is returned as zeros.
  PixelBox box{page.width, page.height, 0, 0};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) + x) * 3;
      if (!is(page.rgb[i], page.rgb[i + 1], page.rgb[i + 2])) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  return box.empty() ? PixelBox{} : box;
}

std::vector<PageInk> render_ps(const std::string& ps, const std::filesystem::path& dir, int dpi,
                               std::string* error, const std::string& options) {
  return render_ps(std::vector<std::string>{ps}, dir, dpi, error, options);
}

std::vector<PageInk> render_ps(const std::vector<std::string>& jobs, const std::filesystem::path& dir, int dpi,
                               std::string* error, const std::string& options) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::vector<PageInk>();
  };
  std::string said;
  if (run("gs --version", said) != 0) return fail("Ghostscript (gs) is not installed");
  // The whole directory is deleted, so `dir` must hold nothing that is still needed. This also
  // keeps pages of an earlier run from being counted by the loop below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // One Ghostscript for all the jobs: its start costs more than a page.
  std::string files;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::filesystem::path job = dir / (jobs.size() == 1 ? "job.ps" : "job-" + std::to_string(i + 1) + ".ps");
    std::ofstream(job, std::ios::binary) << jobs[i];
    files += " " + job.string();
  }
  const std::string common = "gs -q -dSAFER -dBATCH -dNOPAUSE -r" + std::to_string(dpi) + " " + options + " ";
  // The version check left its text in `said`, which would otherwise count as a complaint. The
  // second run needs no clearing, since it is reached only with `said` empty.
  said.clear();
  if (run(common + "-sDEVICE=png16m -sOutputFile=" + (dir / "page-%d.png").string() + files, said) != 0 ||
      !said.empty())
    return fail("Ghostscript: " + said);
  if (run(common + "-sDEVICE=ppmraw -sOutputFile=" + (dir / "page-%d.ppm").string() + files, said) != 0 ||
      !said.empty())
    return fail("Ghostscript: " + said);
  std::vector<PageInk> pages;
  // Pages are numbered from 1 and the first missing number ends the list; each PPM is removed once
  // read, while the PNG files stay.
  for (int n = 1;; ++n) {
    const std::filesystem::path page = dir / ("page-" + std::to_string(n) + ".ppm");
    if (!std::filesystem::exists(page)) break;
    PageInk ink;
    if (!count_ppm(page, ink)) return fail("cannot read " + page.string());
    std::filesystem::remove(page);
    pages.push_back(ink);
  }
  return pages;
}

}  // namespace vorl_test
