// Reading a job stream back as its device pages, for the layout tests: the
// documents draw on page n a bar n units long, so the Rectangle operator on
// a page tells which logical page it is, and the page transform in force
// when it is drawn tells where that page landed.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "xl_decoder.h"

namespace vtest {

// One logical page where it lands: its number, the page origin, rotation
// and scale.
inline std::string At(int page, int x, int y, int rotation, double scale) {
  char s[80];
  std::snprintf(s, sizeof s, "%d@%d,%d r%d s%.4f", page, x, y, rotation, scale);
  return s;
}

// The device pages of a job.
struct JobPages {
  std::vector<std::string> sides;    // on each its logical pages (At), " | " between them
  std::vector<std::string> numbers;  // the same, the pages' numbers only
  std::vector<std::string> colours;  // the KVPC comment before each BeginPage ("" for none)
  std::vector<int> lines;            // PaintPath operators on each device page
  std::vector<std::string> header;   // the PJL lines
};

// `unit` is the bar's length for one page number, in device pixels.
inline JobPages ReadJobPages(const xl::Job& job, double unit) {
  using xl::XLAttribute;
  JobPages d;
  for (const auto& line : job.header) d.header.push_back(line.text);
  long ox = 0, oy = 0, rotation = 0;
  double scale = 1.0;
  std::string colour;
  for (const xl::Operation& op : job.ops) {
    const std::string name = op.name();
    if (name == "Comment") {
      const std::string text = op.get(XLAttribute::CommentData)->text();
      if (text.rfind("KVPC=", 0) == 0) colour = text;
    } else if (name == "BeginPage") {
      d.sides.emplace_back();
      d.numbers.emplace_back();
      d.colours.push_back(colour);
      d.lines.push_back(0);
      colour.clear();
    } else if (name == "SetPageDefaultCTM") {
      ox = oy = rotation = 0;
      scale = 1.0;
    } else if (name == "SetPageOrigin") {
      ox += op.get(XLAttribute::PageOrigin)->i(0);
      oy += op.get(XLAttribute::PageOrigin)->i(1);
    } else if (name == "SetPageRotation") {
      rotation = op.get(XLAttribute::PageAngle)->i(0);
    } else if (name == "SetPageScale") {
      scale = op.get(XLAttribute::PageScale)->num(0);
    } else if (name == "Rectangle" && !d.sides.empty()) {
      const auto* box = op.get(XLAttribute::BoundingBox);
      const int page = static_cast<int>(std::lround(std::fabs(box->num(2) - box->num(0)) / unit));
      const std::string between = d.sides.back().empty() ? "" : " | ";
      d.sides.back() += between + At(page, static_cast<int>(ox), static_cast<int>(oy), static_cast<int>(rotation),
                                     scale);
      d.numbers.back() += between + std::to_string(page);
    } else if (name == "PaintPath" && !d.lines.empty()) {
      ++d.lines.back();
    }
  }
  return d;
}

}  // namespace vtest
