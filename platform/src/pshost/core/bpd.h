// The host's binary cache of a PPD (the ".BPD" file beside it): the
// features in slot order with their options, for readers that look up an
// option's position or display name without parsing the PPD. Stored
// little-endian; a reference is an offset from the start of the file.
//
//   file header, 0x40 bytes
//     0x00 u32 signature 0x44504256 ("VBPD")
//     0x04 u32 version, 1
//     0x08 u32 size of the file
//     0x0C u32 size of the PPD it was made from
//     0x10 u64 last write time of that PPD (FILETIME)
//     0x2C u32 reference to the UI information block
//   UI information block, 0x130 bytes (its bytes 0x124..0x12B stay zero for
//   the reader's use)
//     0x00 u32 size of the block
//     0x04 u32 reference to the name of the resource module of display
//              names, 0 for none
//     0x18 u32 number of document features
//     0x1C u32 number of installable features (they follow the others)
//     0x20 u32 reference to the feature array
//   feature record, 96 bytes
//     0x00 u32 reference to the keyword (ANSI, NUL-ended)
//     0x04 u32 reference to the display name (UTF-16, NUL-ended)
//     0x08 u32 kind of choice: 0 pick one, 1 pick many, 2 boolean
//     0x0C u32 index of the default option
//     0x10 u32 flags: 0x1 installable
//     0x28 u32 size of an option record, 16
//     0x2C u32 number of options
//     0x30 u32 reference to the option array
//   option record, 16 bytes
//     0x00 u32 reference to the keyword
//     0x04 i32 display name: a reference to a UTF-16 text when not
//              negative, else a string resource id in the low 16 bits
//     0x08 u32 reference to the PostScript (NUL-ended)
//     0x0C u32 length of the PostScript
//   then the texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pshost/core/features.h"
#include "vplat/types.h"

namespace vplat::pshost {

inline constexpr std::uint32_t kBpdSignature = 0x44504256;
inline constexpr std::size_t kBpdHeaderSize = 0x40;
inline constexpr std::size_t kBpdUiBlockSize = 0x130;
inline constexpr std::size_t kBpdFeatureRecordSize = 96;
inline constexpr std::size_t kBpdOptionRecordSize = 16;

// The cache of a feature set made from a PPD of `ppd_size` bytes written at
// `ppd_time`.
std::vector<std::uint8_t> build_bpd(const FeatureSet& features, std::uint32_t ppd_size, FILETIME ppd_time);

// The path of the cache of a PPD: its extension replaced by ".BPD".
std::u16string bpd_path_of(std::u16string_view ppd_path);

// Writes the cache beside the PPD unless one made from the same PPD (size
// and time) is there already; the file is replaced whole, never half
// written. False when the PPD's facts cannot be read or the write fails.
bool ensure_bpd(const FeatureSet& features, std::u16string_view ppd_path);

}  // namespace vplat::pshost
