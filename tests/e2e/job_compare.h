// A printed job against the clean one: where it differs, as a reader of the
// streams would say it, with the parts that may rightly differ masked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vtest::e2e {

// What a job may rightly print otherwise than the clean one.
struct JobMask {
  // PJL header lines that start so (a user name the driver fell back from).
  std::vector<std::string_view> header_lines;
  // The pages' drawing (glyphs sent another way, an annotation's text): only
  // what the job's settings make is compared, never how a page is drawn.
  bool drawing = false;
};

// Where a PCL XL job departs from the clean one; empty when it does not.
// The time stamps of its PJL header never count. Without `mask.drawing`
// every other byte does: the PJL lines one by one, then the operators one by
// one, then their data. With it, the PJL lines outside the mask, the
// session, every page's attributes and copies, the colour spaces used and
// the trailer.
std::string XlJobDifference(std::span<const std::uint8_t> got, std::span<const std::uint8_t> clean,
                            const JobMask& mask = {});

// Where a PostScript job (its PJL lines, DSC and PostScript) departs from
// the clean one, line by line, its creation date aside; empty when it does
// not.
std::string PsJobDifference(std::span<const std::uint8_t> got, std::span<const std::uint8_t> clean);

struct Package;

// Where a printed job departs from the clean one, read as the stream of the
// package's driver.
std::string JobDifference(const Package& package, std::span<const std::uint8_t> got,
                          std::span<const std::uint8_t> clean);

}  // namespace vtest::e2e
