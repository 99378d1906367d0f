// A stamp loaded into a job's settings: the nine watermark settings a stamp
// record holds (name, text, colour, lightened colour, frame, position,
// repetition, colour code and font), written from the printer's stamp store.
// The watermark page loads a stamp chosen in its list this way, and so does
// everything else that names a stamp for a job, so that a stamp prints alike
// however it was chosen.
#pragma once

#include "pclcommon/settings/settings_view.h"
#include "vplat/windows.h"

struct ModelContext;

// How a stamp is loaded.
inline constexpr int kStampCleared = 0;   // the default stamp without name and text: no watermark
inline constexpr int kStampStored = 1;    // the stored stamp of the name
inline constexpr int kStampBuiltin = 2;   // the built-in stamp of the name, else the default one

// Results of loading a stamp.
inline constexpr int kStampApplied = 0;
inline constexpr int kStampNotRead = -3;
inline constexpr int kStampNotWritten = -1;

// How the watermark list loads the name chosen in it: an empty name (or
// none) clears the watermark, any other is the stored stamp of that name.
[[nodiscard]] inline int ChosenStampMode(const WCHAR* name) { return name && *name ? kStampStored : kStampCleared; }

// Reads the stamp from the printer's store (ReadStamp; an empty name counts
// as none) and writes its nine settings into the view. kStampNotRead when
// the stamp cannot be read (no stamp of the name, or the store failed), and
// the settings are left as they were; kStampNotWritten when a setting
// cannot be written.
[[nodiscard]] int LoadStampIntoSettings(HANDLE printer, const WCHAR* name, int mode, ModelContext* model,
                                        const SettingsView& settings);
