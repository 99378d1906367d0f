// The paper sizes a document of two sizes may mix: each size of the larger
// class with its partner of the smaller one. The mixed-size dialog and the
// rules over mixed stapling and punching both read this one table, so a
// size never sits in one class for the dialog and in the other for the
// rules.
#pragma once

#include <iterator>
#include <string>

namespace tamsui {

struct MixedSizePair {
  const char* larger;
  const char* smaller;
};
inline constexpr MixedSizePair kMixedSizePairs[] = {
    {"A3", "A4"},
    {"B4", "B5"},
    {"Tabloid", "Letter"},
    {"KV8-KAI", "KV16-KAI"},
    {"KV8-KAI-GCO", "KV16-KAI-GCO"},
};
static_assert(std::size(kMixedSizePairs) == 5);

inline constexpr int kMixedLargerClass = 1;
inline constexpr int kMixedSmallerClass = 2;

// 1 for a size of the larger class, 2 for one of the smaller, 0 for any
// other (exact comparison; null is none).
int MixedPaperClass(const char* page_size);
// The size mixed with `page_size`; null when it has no partner.
const char* MixedPartnerSize(const char* page_size);
// The sizes of a class as a list for the rules' notation ("A3,B4,..."); 0
// gives the sizes of both classes.
std::string MixedSizeList(int paper_class);

}  // namespace tamsui
