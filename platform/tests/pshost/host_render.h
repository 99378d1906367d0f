// A job of the host rendered by Ghostscript: its pages as PNG files (kept
// for a person to look at) and as pixmaps a test reads.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ps_host.h"

namespace pshost_test {

struct Pixmap {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A binary PPM (P6) written by Ghostscript.
inline Pixmap read_ppm(const std::filesystem::path& file) {
  Pixmap p;
  std::ifstream in(file, std::ios::binary);
  // Header words, with '#' comments between them.
  auto word = [&] {
    std::string w;
    while (in >> w && w[0] == '#') std::getline(in, w);
    return w;
  };
  const std::string magic = word();
  p.width = std::atoi(word().c_str());
  p.height = std::atoi(word().c_str());
  const int max = std::atoi(word().c_str());
  in.get();
  if (magic != "P6" || max != 255 || p.width <= 0 || p.height <= 0) return {};
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return p;
}

// Renders a job with Ghostscript into PNG pages at `png_dpi` (none for 0)
// under the test's pages directory and a pixmap of each page at `dpi`;
// none when Ghostscript is missing. Ghostscript must say nothing about the
// job. `options` go before the job's file (a device size, or PostScript
// run first).
inline std::vector<Pixmap> render(const std::string& ps, std::string name, int dpi = 36,
                                  const std::string& options = "", int png_dpi = 72) {
  if (!vplat::testing::HaveGhostscript()) return {};
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const std::filesystem::path dir = std::filesystem::path(VPSHOST_PAGES_DIR) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "job.ps", std::ios::binary) << ps;
  const std::string common = "gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDRESOLUTION ";
  std::string output;
  if (png_dpi > 0) {
    EXPECT_EQ(0, vplat::testing::RunCommand(common + "-sDEVICE=png16m -r" + std::to_string(png_dpi) + " -sOutputFile=" +
                                                (dir / "page-%d.png").string() + " " + options + " " +
                                                (dir / "job.ps").string(),
                                            output))
        << output;
    EXPECT_EQ("", output) << "Ghostscript reported on " << name;
  }
  EXPECT_EQ(0, vplat::testing::RunCommand(common + "-sDEVICE=ppmraw -r" + std::to_string(dpi) + " -sOutputFile=" +
                                              (dir / "page-%d.ppm").string() + " " + options + " " + (dir / "job.ps").string(),
                                          output))
      << output;
  EXPECT_EQ("", output) << "Ghostscript reported on " << name;
  std::vector<Pixmap> pages;
  for (int i = 1; std::filesystem::exists(dir / ("page-" + std::to_string(i) + ".ppm")); ++i)
    pages.push_back(read_ppm(dir / ("page-" + std::to_string(i) + ".ppm")));
  return pages;
}

}  // namespace pshost_test
