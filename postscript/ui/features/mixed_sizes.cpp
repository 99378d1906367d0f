// The table of sizes a mixed-size document may pair.
#include "features/mixed_sizes.h"

#include <string_view>

namespace tamsui {
namespace {

// Classifies a paper size, finds its partner and lists a class, each by walking kMixedSizePairs in
// table order with this exact comparison, in which null matches nothing.
bool Is(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

}  // namespace

int MixedPaperClass(const char* page_size) {
  for (const MixedSizePair& pair : kMixedSizePairs) {
    if (Is(pair.larger, page_size)) return kMixedLargerClass;
    if (Is(pair.smaller, page_size)) return kMixedSmallerClass;
  }
  return 0;
}

const char* MixedPartnerSize(const char* page_size) {
  for (const MixedSizePair& pair : kMixedSizePairs) {
    if (Is(pair.larger, page_size)) return pair.smaller;
    if (Is(pair.smaller, page_size)) return pair.larger;
  }
  return nullptr;
}

std::string MixedSizeList(int paper_class) {
  std::string out;
  const auto add = [&out](const char* size) {
    if (!out.empty()) out += ',';
    out += size;
  };
  for (const MixedSizePair& pair : kMixedSizePairs) {
    // Class 0 passes both tests and gives "A3,A4,B4,B5,..."; class 1 stops at this one and gives
    // "A3,B4,Tabloid,KV8-KAI,KV8-KAI-GCO".
    if (paper_class != kMixedSmallerClass) add(pair.larger);
    if (paper_class != kMixedLargerClass) add(pair.smaller);
  }
  return out;
}

}  // namespace tamsui
