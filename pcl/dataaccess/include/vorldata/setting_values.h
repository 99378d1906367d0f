// The values of settings whose values have meanings beyond their number:
// named here once, after what they mean, as the settings themselves are named
// in setting_ids.h, and everywhere else by these names. Values that the
// platform names (the DMBIN_, DMPAPER_, DMCOLOR_ and DMDUP_ values of the
// public DEVMODE fields) keep the platform's names.
#pragma once

#include <cstdint>

namespace vorl::setting_value {

// Paper ids (PaperSize, OutputPaper, the papers of the trays and of the
// model): the first of the user-defined papers.
inline constexpr std::uint16_t kUserDefinedPaper = 262;

// OutputPaper: the output paper is the document's paper (PaperSize).
inline constexpr std::uint16_t kOutputPaperAsDocument = 267;

// InputTray: the tray is the one dmDefaultSource names.
inline constexpr std::uint16_t kInputTrayAsDefaultSource = 258;

// Trays (InputTray, the trays of the cover, end and inserted sheets, the
// model's tray keys) are numbered as dmDefaultSource: the multi-purpose tray
// is DMBIN_MANUAL. The extra tray that is fed by hand:
inline constexpr std::uint16_t kExtraManualTray = 264;

// FontSubstitution: what becomes of a document's TrueType fonts. The font
// options' buttons stand for the first two; the third follows the
// application's dmTTOption.
namespace font_substitution {
// The printer's fonts stand in while dmTTOption is DMTT_SUBDEV: the
// substitution table's, else the closest; they are offered beside the
// TrueType fonts.
inline constexpr std::uint16_t kPrinterFonts = 0;
// Downloaded as soft fonts; the printer's fonts stay out of the font lists,
// unless the job's watermark or annotation is set in one of them.
inline constexpr std::uint16_t kDownload = 1;
// As dmTTOption asks: DMTT_SUBDEV takes the table's fonts alone, any other
// downloads the TrueType fonts and offers the printer's beside them.
inline constexpr std::uint16_t kAsApplicationAsks = 2;
}  // namespace font_substitution

// PageLayout: the layout of the document's pages on the sheets.
namespace page_layout {
inline constexpr std::uint16_t kNup = 0;
inline constexpr std::uint16_t kPoster = 1;
inline constexpr std::uint16_t kBooklet = 2;
}  // namespace page_layout

// ColorMode.
namespace color_mode {
inline constexpr std::uint16_t kAutomatic = 0;  // each side in colour only when it has colour
inline constexpr std::uint16_t kMonochrome = 1;
inline constexpr std::uint16_t kColour = 2;
inline constexpr std::uint16_t kColourOrAutomatic = 3;  // colour, or automatic when AutoColorSwitch is set
}  // namespace color_mode

// ColorSettingsChoice: the colour settings printed at 300 dpi, and those of
// printing in black and white only.
namespace color_settings_choice {
inline constexpr std::uint16_t kLowResolution = 264;
inline constexpr std::uint16_t kBlackAndWhite = 1025;
}  // namespace color_settings_choice

// ColorManagement: the system's colour matching (dmICMMethod) instead of the
// driver's.
inline constexpr std::uint16_t kSystemColourMatching = 3;

}  // namespace vorl::setting_value
