// The checks of the PCL XL test decoder that go beyond the tokens: the
// attribute sets each operator takes, embedded-data lengths, and the nesting
// of sessions, pages and definitions. Internal to the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "xl_decoder.h"

namespace vtest::xl::detail {

// A fault found by a check: what is wrong and the byte it lies at.
struct Fault {
  std::size_t offset = 0;
  std::string message;  // empty: no fault
  explicit operator bool() const { return !message.empty(); }
};

class Checker {
 public:
  explicit Checker(const Options& options) : options_(options) {}

  // Checks one operator, with its attributes and embedded data, in order.
  Fault Check(const Operation& op);
  // Checks the state at the end of the stream (`end` is its offset).
  Fault Finish(std::size_t end) const;
  // Where a fax cover page's vendor records may stand: inside a page, and
  // anywhere when the structure is not checked.
  bool TakesVendorBlock() const { return !options_.check_structure || in_page_; }

 private:
  enum class Phase { BeforeSession, InSession, AfterSession };
  enum class Bracket { None, Image, Pattern, FontHeader, Char };

  // An open image or raster pattern.
  struct Raster {
    std::int64_t mapping = 0;
    std::int64_t depth = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t next_line = 0;
    int color_space = -1;  // -1 unknown
  };

  Fault CheckStructure(const Operation& op);
  Fault CheckRasterBlock(const Operation& op);

  Options options_;
  Phase phase_ = Phase::BeforeSession;
  bool data_source_open_ = false;
  bool in_page_ = false;
  Bracket bracket_ = Bracket::None;
  std::size_t bracket_offset_ = 0;
  Raster raster_;
  std::string font_being_defined_;
  int font_header_blocks_ = 0;
  std::set<std::string> fonts_;
  int gs_depth_ = 0;
  int color_space_ = -1;              // -1 unknown in this page
  std::vector<int> color_space_stack_;  // saved by PushGS
};

}  // namespace vtest::xl::detail
