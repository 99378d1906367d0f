// Fuzz entry point of the host PostScript driver's reading of a caller's
// DEVMODE (stored inputs in corpus/pshost_devmode): whatever the bytes, every
// option afterwards is one of its feature's options.
#include <cstdint>
#include <span>
#include <string_view>

#include "pshost/core/settings.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr std::string_view kPpd =
    "*PPD-Adobe: \"4.3\"\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4: \"\"\n*PageSize Letter: \"\"\n*CloseUI: *PageSize\n"
    "*PaperDimension A4: \"595 842\"\n*PaperDimension Letter: \"612 792\"\n"
    "*CustomPageSize True: \"pop pop pop pop pop\"\n*End\n"
    "*ParamCustomPageSize Width: 1 points 100 900\n*ParamCustomPageSize Height: 2 points 100 1200\n"
    "*OpenUI *Duplex: PickOne\n*Duplex None: \"\"\n*Duplex DuplexTumble: \"\"\n*CloseUI: *Duplex\n"
    "*OpenGroup: InstallableOptions\n*OpenUI *Option1: Boolean\n*Option1 True: \"\"\n*Option1 False: \"\"\n"
    "*CloseUI: *Option1\n*CloseGroup: InstallableOptions\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vplat::pshost;
  static const auto features = std::make_shared<const FeatureSet>(
      *parse_ppd({reinterpret_cast<const std::uint8_t*>(kPpd.data()), kPpd.size()}));
  Settings s(features, u"fuzz");
  s.merge(std::span<const std::uint8_t>(data, size));
  for (const HostFeature& f : features->features())
    if (!f.options.empty()) require(f.option_index(s.option(f)) >= 0);
  return 0;
}
