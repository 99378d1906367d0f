// A watermark between the document's settings and a stamp of the user's
// stamp store: loading a stored, built-in or default stamp into the
// settings, making a stamp of the settings, and the check made when the
// watermark page opens that the document's watermark is the stored one of
// its name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/engine_records.h"
#include "pclcommon/stamps/stamp_record.h"
#include "pclcommon/stamps/stamp_settings.h"

namespace vorlui {

// The settings a loaded watermark changes, in the order the page reports them.
extern const std::array<std::uint16_t, 25> kWatermarkChangeIds;

// Loads a stamp (an empty name counts as none) into the settings of the
// sheet's printer and model (LoadStampIntoSettings: the modes kStampCleared,
// kStampStored, kStampBuiltin and its results).
[[nodiscard]] int ApplyStampToSettings(const WCHAR* name, HWND page, int mode, ModelContext* model,
                                       std::uint8_t* settings, std::uint8_t* priv);
// The stamp the settings hold: 1; 0 when a setting cannot be read.
[[nodiscard]] int BuildStampFromSettings(HWND page, ModelContext* model, std::uint8_t* settings, std::uint8_t* priv,
                                         StampRecord* out);
// When the watermark page is made: a document watermark that is not stored
// is added (or, with the store full, dropped from the document), one that
// differs from the stored one of its name is stored or replaced as the user
// answers. 1 when nothing was left undone, else 0.
[[nodiscard]] int CheckStoredWatermark(HWND page);

// The name a watermark text gives: the text when it is at most `bytes`
// bytes in the ANSI code page, else the whole characters within its first
// `bytes` bytes. False when a conversion fails.
[[nodiscard]] bool NameFromText(std::u16string_view text, std::size_t bytes, std::u16string& name);

}  // namespace vorlui
