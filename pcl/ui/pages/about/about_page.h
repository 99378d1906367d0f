// The About dialog, opened from the last page of the document sheet: the
// model's name in a large font, and below it in a small font the product
// name, the driver's and the model data's versions, a fixed text and the
// model's legal text. The control engine drives it; it sets its texts and
// their two fonts when it opens and frees the fonts when it closes.
#pragma once

#include <string>

#include "controls/engine_records.h"

struct ModelContext;

namespace vorlui {

inline constexpr PageIndex kAboutDialogIndex = 8;

extern FeatureSlot kAboutDialogSlot;

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The font both cached fonts start from: 12 units high, normal weight,
// Arial, in the dialog font's character set unless that is a double-byte
// one (the Arial face has none of their glyphs).
LOGFONTW AboutBaseFont(BYTE dialog_charset);

// The driver's version and the model data's (the model file's build
// number), by string 490.
std::u16string BuildVersionText(ModelContext* model);
// "product version\nfixed text\n\nlegal text"; the version ends with a point
// on a sheet of the printers folder. False when a model text is missing.
bool BuildAboutText(HWND dialog, ModelContext* model, std::u16string& out);

}  // namespace vorlui
