// The rules' classes of mixed paper sizes as lists.
#include "pscommon/rules/mixed_sizes.h"

namespace pscommon {

std::string MixedSizeList(MixedSizes which) {
  std::string out;
  const auto add = [&out](const auto& sizes) {
    for (const char* size : sizes) {
      if (!out.empty()) out += ',';
      out += size;
    }
  };
  if (which != MixedSizes::A4Class) add(SizeA3Class);
  if (which != MixedSizes::A3Class) add(SizeA4Class);
  return out;
}

}  // namespace pscommon
