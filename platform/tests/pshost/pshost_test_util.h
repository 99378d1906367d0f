// Helpers of the host PostScript driver's tests: the PPD fixture and small
// PPDs written in a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pshost/core/features.h"
#include "vplat/bytes.h"
#include "pshost/core/ppd.h"
#include "stream_read.h"

namespace pshost_test {

inline std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// The sample printer's PPD.
inline const std::vector<std::uint8_t>& fixture_bytes() {
  static const std::vector<std::uint8_t> bytes = file_bytes(VPSHOST_PPD_FIXTURE);
  return bytes;
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::shared_ptr<const vplat::pshost::FeatureSet> features_of(std::span<const std::uint8_t> ppd) {
  auto parsed = vplat::pshost::parse_ppd(ppd);
  if (!parsed) return nullptr;
  return std::make_shared<const vplat::pshost::FeatureSet>(std::move(*parsed));
}

inline std::shared_ptr<const vplat::pshost::FeatureSet> fixture_features() { return features_of(fixture_bytes()); }

// The strings of a multi-string answer.
inline std::vector<std::string> strings_of(const char* list, std::size_t size) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < size && list[pos]) {
    const std::string s(list + pos);
    out.push_back(s);
    pos += s.size() + 1;
  }
  return out;
}

}  // namespace pshost_test
