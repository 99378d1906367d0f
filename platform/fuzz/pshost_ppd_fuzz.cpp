// Fuzz entry point of the host PostScript driver's PPD reader (stored
// inputs in corpus/pshost_ppd). A file that reads gives a feature set whose
// defaults are options of their features, a DEVMODE that reads back to the
// same options, and a binary cache of the size its header states.
#include <cstdint>
#include <span>

#include "pshost/core/bpd.h"
#include "pshost/core/settings.h"
#include "vplat/bytes.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vplat::pshost;
  auto ppd = parse_ppd(std::span<const std::uint8_t>(data, size));
  if (!ppd) return 0;
  auto features = std::make_shared<const FeatureSet>(std::move(*ppd));
  Settings s(features, u"fuzz");
  for (const HostFeature& f : features->features())
    if (!f.options.empty()) require(f.option_index(s.option(f)) >= 0);
  Settings back(features, u"fuzz");
  back.merge(s.devmode());
  for (const HostFeature& f : features->features()) require(back.option(f) == s.option(f));
  const auto bpd = build_bpd(*features, static_cast<std::uint32_t>(size), FILETIME{});
  require(bpd.size() >= kBpdHeaderSize + kBpdUiBlockSize && vbytes::load_u32(bpd.data() + 8) == bpd.size());
  return 0;
}
