// The paper classes of the rules over mixed-size stapling and punching: the
// sizes a document of two sizes may be made of, the larger sheets in the A3
// class and the smaller in the A4 class. The mixed-size dialog sorts sizes
// by a class of its own (the plug-in's tab dialogs), which differs for the 8-kai
// and 16-kai sizes.
#pragma once

#include <array>
#include <string>

namespace pscommon {

inline constexpr std::array<const char*, 5> SizeA3Class = {"A3", "B4", "Tabloid", "KV8-KAI", "KV8-KAI-GCO"};
inline constexpr std::array<const char*, 5> SizeA4Class = {"A4", "B5", "Letter", "KV16-KAI", "KV16-KAI-GCO"};

// The sizes as a list for the rules' notation ("A3,B4,..."): those of the A3
// class, of the A4 class, or of both.
enum class MixedSizes { A3Class, A4Class, Both };
std::string MixedSizeList(MixedSizes which);

}  // namespace pscommon
