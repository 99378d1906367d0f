// Which picture of the resource module each picture of the document tabs
// shows for the options chosen; 0 draws nothing.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

namespace tamsui {

// `orientation` null when it cannot be read.
UINT DuplexPictureFor(const char* duplex, const char* orientation);
UINT ColorModePictureFor(const char* color_mode);
UINT StaplePictureFor(const char* staple);
UINT FoldPictureFor(const char* fold);
UINT PunchPictureFor(const char* punch, int holes);
UINT OutputModePictureFor(const char* output_mode);

// The holes a punch picture shows: from the chosen count, else (for "Auto"
// or none) from the host's punch unit or output options (null or empty
// when the host gave none).
int PunchHoleCount(const char* holes, const char* punch_unit, const char* output_options);

// The layout preview: a code of one value per feature (null: unreadable),
// and its picture.
std::uint32_t LayoutCode(const char* orientation, const char* pages_per_sheet, const char* disable_frames,
                         const char* signature, const char* sheets_per_booklet);
UINT LayoutPictureFor(std::uint32_t code);

}  // namespace tamsui
