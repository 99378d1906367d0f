// Fuzz entry point of the host PostScript driver's reading of the printer
// data "FeatureKeyword" (stored inputs in corpus/pshost_feature_keyword):
// what reads is written back to a block that reads the same.
#include <cstdint>
#include <span>

#include "pshost/core/settings.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vplat::pshost;
  const auto choices = parse_feature_keywords(std::span<const std::uint8_t>(data, size));
  require(parse_feature_keywords(feature_keywords_block(choices)) == choices);
  return 0;
}
