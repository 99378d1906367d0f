// The model's feature bits: what a model database switches on for the two
// PCL DLLs, 64 bits in header item 26 (bits 0-31) and item 39 (bits 32-63,
// read only above format revision 0x15FF). Each bit that code tests is named
// here once, after what it does, and everywhere else by that name.
#pragma once

#include <cstdint>

// A feature as the tests take it: bits 0-31 by their mask in item 26, bits
// 32-63 as 0xFFFF0000 | the bit's number.
enum class ModelFeature : std::uint32_t {
  // Item 26.
  kJobNameDoubleByte = 0x2,          // bit 1: the job name may hold double-byte characters and 24 bytes (else 12)
  kNupAttribute = 0x4,               // bit 2: the job header's N-up attribute line
  kHostAddressAttribute = 0x8,       // bit 3: the job header's host-address attribute line
  kTrayFromDefaultSource = 0x10,     // bit 4: the input tray is dmDefaultSource (InputTray only for DMBIN_FORMSOURCE)
  kBookletBackNotTurned = 0x400,     // bit 10: the printer turns the back sides of booklets itself
  kDriverCollatedCopies = 0x10000,   // bit 16: the driver makes collated copies itself
  kOneCopyInHeader = 0x20000,        // bit 17: with bit 16, the header asks a collating printer for one copy
  kJobAttributeMode = 0x40000,       // bit 18: attributes in "@PJL SET JOBATTR=" lines, "@PJL EOJ", two-piece trailer
  kResolutionFollowsColour = 0x80000,  // bit 19: the sheet keeps the resolution in step with the colour mode
  kSecondFinisherNotDrawn = 0x100000,  // bit 20: the printer picture never draws setting 0x1012's unit
  kHostNameAttribute = 0x200000,     // bit 21: the job header's host-name attribute line
  kLetterPaperRegion = 0x400000,     // bit 22: letter-paper countries get letter paper and paper region 1
  kLocaleMeasureUnit = 0x800000,     // bit 23: the sheets show lengths in the unit of the user's locale
  kAutomaticOwnerShown = 0x1000000,  // bit 24: the device page shows the automatic owner name
  kOwnerFromSettings = 0x2000000,    // bit 25: the owner attribute and presets come from the owner settings
  kBookletSubsetJobs = 0x4000000,    // bit 26: booklets in subset jobs, with the booklet/tray line of the header
  kOptionalFeatures = 0x8000000,     // bit 27: the sheet offers the optional features
  kJobModeOpensSettings = 0x10000000,  // bit 28: a job mode chosen opens its settings dialog at once
  kCompactTrueType = 0x20000000,     // bit 29: downloaded TrueType fonts without 'hhea' and 'hmtx'
  kFaxEncodedTexts = 0x40000000,     // bit 30: fax attribute texts of the encoded kind
  kTrayAreaTurned = 0x80000000u,     // bit 31: a tray's area value 1 (not 2) takes papers in direction 2
  // Item 39.
  kCountryDestinationRegion = 0xFFFF0000u | 32,  // DestinationRegion defaults by the user's country
  kCountryChineseFonts = 0xFFFF0000u | 33,       // ChineseFonts defaults by the user's country
  kUsUnitLabels = 0xFFFF0000u | 34,              // U.S. units shown in the labels of the sheet
  kRangeLabelsInTens = 0xFFFF0000u | 35,         // range labels rounded to tens
  kCoverFileLabel = 0xFFFF0000u | 37,            // the cover sheet's file-name label on one combination
  kCoverSheets = 0xFFFF0000u | 38,               // cover and end sheets among the optional features
  kUtf8PjlText = 0xFFFF0000u | 39,               // PJL text in UTF-8 where the system allows it
};

// The 64 feature bits of a model: word 0 is item 26, word 1 item 39.
struct ModelFeatureBits {
  std::uint32_t word[2] = {0, 0};
};

// Whether the model has `feature`.
[[nodiscard]] bool TestFeatureBit(const ModelFeatureBits& bits, ModelFeature feature);

// Switches `feature` on or off in `bits`, as a model database that has it
// or lacks it would.
void SetFeatureBit(ModelFeatureBits& bits, ModelFeature feature, bool on);
