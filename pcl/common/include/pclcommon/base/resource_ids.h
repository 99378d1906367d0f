// The resources of the outside resource file vorlres.vrs that the PCL
// driver's code names: its dialog templates, strings and icons, each named
// once here after what it is. The file's source is
// testdata/resources/vorlres.json; a test checks that every id named here is
// in the compiled file.
//
// Control ids inside the templates are not named here: the page tables name
// them as the templates lay them out, and a test checks the two agree.
#pragma once

#include <cstdint>

#include "vplat/types.h"

namespace vorlres {

// Dialog templates.
enum class DialogId : WORD {
  kDevicePage = 501,          // the first device page: job owner and switches
  kDeviceOptionsPage = 503,   // the installed options and the trays
  kOtherSettingsPage = 504,   // the last document page
  kColourPage = 505,          // the colour page of colour models
  kBasicPage = 520,           // the first document page: paper, layout, copies
  kPaperSourcePage = 521,     // the second document page
  kWatermarkPage = 524,       // the watermark page
  kWatermarkEditor = 525,     // a watermark made or edited
  kAnnotationDialog = 536,    // the texts printed on every page
  kAddFavourite = 929,        // the sheet's settings kept under a name
  kOrganiseFavourites = 930,  // the favourites listed, renamed, deleted, exported
  kPageNumberDialog = 867,    // a list of page numbers
  kReducedPageNumberDialog = 3670,
  kSettingChoiceDialog = 934,  // one of two settings chosen by a third
  kMonochromePage = 537,      // the colour page of monochrome models
  kFontOptionsDialog = 869,   // the TrueType and device font options of the last page
  kMarginPage = 2440,         // the paper margins page of the paper sheet
  kPositionPage = 2770,       // the page's position on the sheet and the edge shift, in the paper sheet
  kBindingPage = 2590,        // the binding edge and the room left for it, first page of the paper sheet
  kCredentialsDialog = 3550,  // the job's owner and PIN asked at print time
  kDeviceFeaturePage = 3580,  // the first device page of models whose owner settings live in a dialog
  kOwnerDialog = 3520,        // the job owner's kind and name, opened from that page
  kSettingsPassword = 538,    // the settings password asked before an administrator switch changes
  kFontSubstitution = 513,    // the printer font that stands in for each TrueType font
  kCustomPaperSizes = 514,    // the sizes and names of the printer's 20 user-defined papers
  kColourAdjustmentPage = 506,  // brightness, saturation and contrast, in the colour sheet
  kColourProfilePage = 507,     // the colour matching and its profiles, in the colour sheet
  kColourBalancePage = 512,     // the toner balance of each colour, in the colour sheet
  kCodeJobDialog = 533,         // the settings of the job modes: secure print (user and PIN),
  kPlainJobDialog = 3340,       // sample print (user),
  kTimedJobDialog = 3377,       // delayed print (hour and minute),
  kCountJobDialog = 3400,       // box print (box number and code)
  kAboutDialog = 510,           // the model's name, the versions and the legal text
  kLayoutDialog = 529,          // poster and booklet, opened from the first document page
  kSourceOptionsDialog = 509,   // the second paper source, opened from the paper source page
  kManualSourceDialog = 3460,   // the manual feed's media and feed edge, opened from the same page
  kAutoSourceDialog = 3490,     // the media the automatic source looks for, opened from the same page
};

// Strings.
enum class StringId : UINT {
  kProfileWarning = 1,          // a colour profile that cannot be used
  kCopyFolderPrompt = 2,        // the folder of the job's copy cannot be made
  kSharedPrinterWarning = 3,
  kCopyFileWriteFailed = 4,     // the job's copy cannot be written
  kTempFileWriteFailed = 5,     // a temporary file of the job cannot be written
  kWarningCaption = 6,          // the caption of the print path's prompts
  kFaxListMissing = 9520,       // %1d: a fax's destinations counted, and no list of them came
  kFaxListDiffers = 9521,       // %1d %2d: the destinations a fax counts, and those its list holds
  kUserDefinedPaper = 16,   // the name of a user-defined paper, its digits replaced by the slot's
  kStampChoiceTitle = 302,  // the title of a stamp choice notice's lines
  kRepairFailed = 389,      // a setting the open checks could not repair
  kNoStamp = 426,           // the text of "no stamp"
  kMessageCaption = 265,    // the caption of every message box
  kMetricUnitName = 460,
  kUsUnitName = 461,
  kLabelSuffix = 466,        // behind a control's label
  kButtonLabelSuffix = 477,  // behind a push button's label, and the ellipsis of a shortened list text
  kEmptyList = 391,          // the one row of a list without any
  kLockedValue = 5157,       // the value shown for a setting the sheet may not change
  kWrongPassword = 9500,     // the settings password typed is not the printer's
  kOwnerNameMissing = 5191,  // an owner dialog left without a name while the printer does not ask for one
  kDialogNotLoaded = 9501,   // a dialog whose settings cannot be read: it closes without storing
  kValueRefused = 9502,      // a box's value that cannot be taken, the box having no message of its own
  kPageNotShown = 9503,      // %1d: the error of a page that cannot be built or shown; its window closes
  kNotKept = 9504,           // %1d: the error of a write of the settings that failed; the window stays open
  kNotKeptNoRights = 9505,   // %1d: the same refused for want of the right to change them
  kCharacterNotSent = 9506,  // (label, character): a character the code page lacks, which the printer cannot be sent
  kDigitsOnly = 9507,        // (label): a code's text that is not digits alone
  kDeviceLanguageId = 5146,  // the language the device-communication module answers in (a decimal id)
  kSizeMillimetres = 703,    // a paper size in millimetres
  kPreferencesTitle = 751,   // the driver's own printing-preferences title
  kMarginsReset = 729,       // behind a paper whose margins the sheet set back to the default
  kRangeText = 730,          // "minimum - maximum unit"
  kResidentFont1 = 731,      // names of two resident fonts the pages show under names of their own
  kResidentFont2 = 732,
  kResidentFont1Name = 733,
  kResidentFont2Name = 734,
  kOtherResidentFontName = 735,  // the name shown for any other resident font
  kSizeSeparator = 736,          // between a paper's width and length
  kPageNumberSuffix = 5145,
  kTimeFormat = 5178,
  kDateFormatMonthFirst = 5179,
  kDateFormatDayFirst = 5180,
  kDateFormatYearFirst = 5181,
  kMnemonicMarker = 5188,        // marks the mnemonic letter in a label's mnemonic string
  kStampCharset = 1790,          // the character set of the built-in stamps' fonts
  kDefaultOwnerText = 5052,      // the owner text the user settings start with
  kCustomPaperListEntry = 5174,  // a user-defined paper in the capability lists: name and size
  kCustomSize = 5134,            // the name of a size of the application's own in the paper list
  kOwnerPromptCancelled = 5192,  // the job ends because no owner was given
  // Messages of typed texts and numbers outside what they may be: they take
  // the lowest and highest value or length (and 425 half the highest).
  kLengthRangeMessage = 425,
  kValueRangeMessage = 445,
  kWholeNumberRangeMessage = 447,
  kMaximumLengthMessage = 737,
  kLetterDigitLengthMessage = 738,
  kDigitLengthMessage = 743,
  kOwnerNameMessage = 744,  // (lowest, highest length) the characters an owner name takes
  // Character tables of typed texts (hexadecimal byte lists).
  kDigitRange = 9219,
  kLetterRanges = 9220,
  kNameSymbolRanges = 9221,
  kDoubleByteRanges = 9222,
  kNoDoubleByteRanges = 9233,
  kAddressRanges = 9225,  // the characters of a network address
  kIdDigitRange = 9235,
  kCommentRanges = 9231,     // the characters of a favourite's comment
  kBeyondAsciiRanges = 9264,  // every byte of the code page beyond ASCII
  kDoubleByteBlank = 9236,
  kLeadingCharacter1 = 9239,
  kLeadingCharacter2 = 9240,
  kQuoteCharacter = 9241,
  kSizeInches = 9247,  // a paper size in inches
  // Notices of a setting change; each takes its arguments in one order.
  kWatermarkAngleName = 300,     // what a range warning calls the watermark's angle
  kFontSizeName = 301,           // what a range warning calls a font size
  kApplicationSetsIt = 305,      // behind the name of a setting the application sets
  kNoName = 306,                 // the text of an empty name
  kStampLimit = 427,             // no more stamps can be stored
  kNewWatermarkTitle = 423,      // the title of the dialog that makes a watermark
  kWatermarkNameTaken = 428,     // (name): a watermark of that name exists
  kWatermarkDiffers = 429,       // the document's watermark differs from the stored one
  kWatermarkAdded = 430,         // the document's watermark was not stored and is added
  kWatermarkNotAdded = 431,      // the document's watermark was not stored and cannot be
  kDeleteWatermark = 484,        // (name); also a favourite's
  // Favourites: the labels of the messages, the mark of a changed
  // selection, the file dialogs' texts and the messages.
  kFavouritesFull = 482,         // (label, count)
  kFavouriteFileFilterName = 4707,
  kFavouriteFileFilter = 4708,
  kImportFavouriteTitle = 4709,
  kExportFavouriteTitle = 4710,
  kFavouriteFileExtension = 4711,
  kFavouriteNameLabel = 4712,
  kFavouriteCommentLabel = 4713,
  kFavouritesLabel = 4714,
  kFavouriteChanged = 4715,
  kFavouriteImportFailed = 4716,  // %s: the path
  kFavouriteNameTaken = 4717,     // (label, name)
  kFavouriteRepaired = 4718,      // %s: label, name, what changed, name
  kPresetRepaired = 4719,         // %s: label, name, what changed
  kImportedFavouriteRepaired = 4720,
  kProfileLeftOut = 4721,  // %s: the profile's file name
  kCharacterRefused = 4727,           // (label, character): a character the box's text cannot hold
  kFavouriteCharacterNotKept = 4728,  // (label, character)
  kFavouriteNotExported = 4729,       // (path, character)
  // A list of page numbers: a wrong one, a number twice, too many numbers;
  // the characters of a list; the suffixes of the choice buttons.
  kPageListInvalid = 4730,
  kPageListTwice = 4731,
  kPageListTooMany = 4732,
  kPageListCharacters = 9227,
  kChoiceASuffix1 = 9215,
  kChoiceASuffix2 = 9216,
  kChoiceBSuffix1 = 9217,
  kChoiceBSuffix2 = 9218,
  kFileLengthMessage = 448,      // (1, folder max, folder max, folder max / 2, file max)
  kRangeWarning = 700,           // (name, minimum, maximum)
  kMarginsDoNotFit = 727,        // margins that leave nothing of the paper
  kNoRowValues = 392,            // the value combo of a row whose value cannot be shown
  kMissingTextMessage = 739,     // (number's name, 742, name's name, 740): one of the two is missing
  kMailboxNameText = 740,
  kMailboxNumberText = 742,
  kFontNoteFirst = 9257,         // the font options dialog's note, two lines
  kFontNoteSecond = 9258,
  kDependentWarning = 701,       // (name, value, dependent lines)
  kPaperRangeText = 704,         // (width min, width max, length min, length max)
  kDependentQuestion = 705,      // (name, value, dependent lines, rule-action lines)
  kSettingLine = 706,            // (name, value): one line of a notice
  kValueConflict = 707,          // (name, current value)
  kValueConflictPair = 708,      // (name, new value)
  kRuleChangeQuestion = 709,     // (name, value, moved setting, rule-action lines)
  kRuleNotice = 710,             // (name, dependent lines)
  kAppliedChanges = 711,         // (lines before, lines after the change)
  kChangeListQuestion = 712,     // (lines before, lines after the change)
  kOutputNotFitLines = 713,      // (lines)
  kOutputLargerLines = 714,      // (lines)
  kOutputNotFit = 715,           // (name, value, lines)
  kOutputLarger = 716,           // (name, value, lines)
  kDependentWarningNoValue = 724,   // (name, dependent lines)
  kDependentQuestionNoValue = 725,  // (name, dependent lines, rule-action lines)
  kTrayValueConflictPair = 4733,    // (name, new value)
  // The output-size summary: the separator before the output paper, the
  // percentage (one number), the text in place of a percentage.
  kOutputSizeSeparator = 9242,
  kOutputSizePercent = 9243,
  kOutputSizeNoPercent = 9244,
  // The summary icons' tips: the watermark's and the annotation's names,
  // the separator of a name and its value, the one between parts, and "On".
  kSummaryWatermark = 481,
  kSummaryAnnotation = 5122,
  kSummaryNameValue = 5314,
  kSummaryPartSeparator = 5315,
  kSummaryOn = 5316,
  // The mnemonic strings of the pages' labels.
  kMnemonicSkipBlankPages = 9024,
  kMnemonicSecondSwitch = 9025,
  kMnemonicSecondSource = 9026,
  kMnemonicOtherChoice = 9029,
  kMnemonicRowValue = 9030,
  kMnemonicDeviceFontSize = 9034,
  kMnemonicDeviceFont = 9044,
  kMnemonicPaperSource = 9096,
  kMnemonicInstalledOption = 9088,  // the device options page's labels
  kMnemonicTraySource = 9089,
  kMnemonicTrayPaper = 9090,
  kMnemonicTrayFeed = 9091,
  kMnemonicTrayMedia = 9092,
  kMnemonicCollate = 9103,
  kMnemonicManualSource = 9097,  // the paper source page's buttons
  kMnemonicAutoSource = 9098,
  kMnemonicSourceOptions = 9100,
  kMnemonicManualMedia = 9082,  // the manual feed's dialog
  kMnemonicFeedEdge = 9083,
  kMnemonicAutoMedia = 9141,  // the automatic source's dialog
  kMnemonicSecondSourceOn = 9084,  // the source options dialog
  kMnemonicSecondSourceMode = 9085,
  kMnemonicSecondSourceTray = 9086,
  kMnemonicSecondSourceMedia = 9087,
  kMnemonicManualZoom = 9110,
  kMnemonicZoom = 9111,
  kMnemonicCopies = 9112,
  kMnemonicPaperSize = 9113,
  kMnemonicOutputSize = 9114,
  kMnemonicPagesPerSheet = 9115,
  kMnemonicPageOrder = 9116,
  kMnemonicDuplex = 9118,
  kMnemonicColourMode = 9121,
  kMnemonicJobType = 9123,
  kMnemonicPaperSettings = 9124,
  kMnemonicJobModeSettings = 9125,
  kMnemonicJobModeDialogs = 9109,
  kMnemonicPageBorders = 9282,
  kMnemonicShrinkForBinding = 9072,  // the binding page's labels
  kMnemonicFrontBinding = 9073,
  kMnemonicBackBinding = 9074,
  kMnemonicPagePosition = 9138,  // the position page's labels
  kMnemonicEdgeShift1 = 9139,
  kMnemonicEdgeShift2 = 9140,
  kMnemonicMetricUnit = 9207,  // the metric/U.S. radio pairs
  kMnemonicUsUnit = 9208,
  kMnemonicUserId = 9209,  // the job modes' dialogs
  kMnemonicJobCode = 9142,
  kMnemonicJobNameSource = 9210,
  kMnemonicJobName = 9211,
  kMnemonicDelayHour = 9022,
  kMnemonicDelayMinute = 9023,
  kMnemonicBoxNumber = 9070,
  kMnemonicBoxCode = 9071,
  kPositionNote = 5053,        // the position page's two notes
  kPositionShiftNote = 5054,
  // The colour sheet: its title; the profile combos' fixed entries; the
  // profile file dialog's filter, title, extension and starting folder; a
  // profile path too long, a file that cannot be opened, one that is no
  // RGB display or scanner profile, one outside the folders profiles are read from.
  kColourSheetTitle = 4740,
  kProfileNoneEntry = 79,
  kProfileSameEntry = 80,
  kProfileFilterName = 467,
  kProfileFilterPattern = 468,
  kProfileExtension = 469,
  kProfileFolder = 470,
  kProfileDialogTitle = 386,
  kProfilePathTooLong = 380,
  kProfileCannotOpen = 381,
  kProfileNotRgb = 388,
  kProfileOutsideFolders = 4741,  // (then the path) a profile anywhere else
  // The custom paper sizes dialog: the names of the two lengths in a range
  // warning, a width above the length and a length below the width, a size
  // the paper's margins leave no room on; the range labels; a slot's size
  // in the list.
  kWidthName = 372,
  kLengthName = 373,
  kLengthBelowWidth = 377,
  kWidthAboveLength = 379,
  kSizeLeavesNoMargins = 728,
  kWidthRangeLabel = 9213,
  kLengthRangeLabel = 9214,
  kSlotSizeMillimetres = 9254,
  kSlotSizeInches = 9255,
  kNoSubstitution = 81,  // a TrueType font printed as itself
  // The job modes' dialogs: the job mode set back for want of a user (the
  // mode's name); a box job's name refused; a box number's characters and
  // its range (name, lowest, highest).
  kJobModeReset = 702,
  kBoxJobNameMessage = 4723,
  kBoxNumberCharacters = 4726,
  kBoxNumberRange = 446,
  // The About dialog: the versions (driver, then model data), its label and
  // the fixed text.
  kAboutVersionFormat = 490,
  kAboutVersionLabel = 491,
  kAboutFixedText = 1815,
  // Before the manual feed's and the automatic source's dialogs: whether
  // to make that the paper source (the list's name, the source, the source).
  kUseManualFeedQuestion = 5189,
  kUseAutoSelectQuestion = 5190,
  // The faces and sizes (points, in decimal) of the About dialog's title and
  // body; without them 18-point and 9-point Arial.
  kAboutTitleFace = 5182,
  kAboutTitlePoints = 5183,
  kAboutBodyFace = 5185,
  kAboutBodyPoints = 5186,
  // The layout dialog: what a poster and a booklet are, and the booklet's
  // sets (sheets, pages).
  kPosterNote = 438,
  kBookletNote = 439,
  kBookletSetsFormat = 1814,
  kMnemonicLayout = 9120,       // the first page's button
  kMnemonicPosterSize = 9126,   // the layout dialog's labels
  kMnemonicCutLines = 9127,
  kMnemonicFoldSheets = 9129,
  kMnemonicCreep = 9130,
  kMnemonicCreepByShrinking = 9131,
  kMnemonicCreepAmount = 9132,
  kMnemonicHalfTurn = 9133,
  kMnemonicLayoutOrientation = 9134,
};

// Icons.
enum class IconId : WORD {
  kUnchecked = 252,    // a list row whose value is off
  kChecked = 253,      // a list row whose value is on
  kRestricted = 384,   // a value the constraints allow only in part
  kConflicting = 859,  // a value that conflicts with other settings
  // The margins page's edge pictures: a portrait and a landscape sheet with
  // the margin of one edge marked.
  kMarginLeftPortrait = 876,
  kMarginBottomLandscape = 879,
  kMarginBottomPortrait = 880,
  kMarginTopLandscape = 881,
  kMarginTopPortrait = 882,
  kMarginRightLandscape = 883,
  kMarginRightPortrait = 884,
  kMarginLeftLandscape = 900,
  // The position page's sheets, portrait (control 1645) and landscape
  // (1646), with the page at a corner or in the middle; "Turned" when the
  // half-turn setting turns pages of that orientation.
  kPortraitTopLeft = 893,
  kPortraitTopLeftTurned = 1003,
  kPortraitTopRight = 875,
  kPortraitTopRightTurned = 1001,
  kPortraitBottomRight = 896,
  kPortraitBottomRightTurned = 1004,
  kPortraitBottomLeft = 890,
  kPortraitBottomLeftTurned = 1002,
  kPortraitCentre = 887,
  kPortraitCentreTurned = 1005,
  kLandscapeTopLeft = 891,
  kLandscapeTopLeftTurned = 892,
  kLandscapeTopRight = 897,
  kLandscapeTopRightTurned = 898,
  kLandscapeBottomRight = 894,
  kLandscapeBottomRightTurned = 895,
  kLandscapeBottomLeft = 888,
  kLandscapeBottomLeftTurned = 889,
  kLandscapeCentre = 885,
  kLandscapeCentreTurned = 886,
  // The binding page's sheets, portrait (control 1199) and landscape
  // (1205), with the bound edge of the sheet marked (none, the sheet's
  // left, right, top or bottom); "Turned" when the half-turn setting turns
  // pages of that orientation.
  kBindingNonePortrait = 358,
  kBindingLeftPortrait = 359,
  kBindingRightPortrait = 360,
  kBindingTopPortrait = 361,
  kBindingBottomPortrait = 362,
  kBindingNoneLandscape = 363,
  kBindingLeftLandscape = 364,
  kBindingRightLandscape = 365,
  kBindingTopLandscape = 366,
  kBindingBottomLandscape = 367,
  kBindingNoneLandscapeTurned = 368,
  kBindingLeftLandscapeTurned = 369,
  kBindingRightLandscapeTurned = 370,
  kBindingBottomLandscapeTurned = 371,
  kBindingTopLandscapeTurned = 372,
  kBindingTopPortraitTurned = 996,
  kBindingRightPortraitTurned = 997,
  kBindingBottomPortraitTurned = 998,
  kBindingLeftPortraitTurned = 999,
  kBindingNonePortraitTurned = 1000,
  // The booklet's pictures of the layout dialog, by creep (on or off) and
  // binding (left or right): the open booklet (control 1531) and its
  // folded sheets seen from the edge (1508).
  kBookletCreepRight = 802,
  kBookletCreepLeft = 808,
  kBookletRight = 801,
  kBookletLeft = 807,
  kFoldedCreepRight = 803,
  kFoldedCreepLeft = 804,
  kFoldedRight = 805,
  kFoldedLeft = 806,
  kFeedDirection1 = 1011,      // a tray whose feed-direction value is 1
  kFeedDirectionOther = 1012,  // a tray with another feed-direction value
  kSheetIcon = 64082,  // the property sheets' icon
};

// Bitmaps: the pages' pictures. The composites of the finishing and
// paper-path pictures are numbered from a base by the row rules of their
// tables (composite_rows.cpp says how).
enum class BitmapId : WORD {
  kColourSample = 373,       // the colour sample, 256 colours whose table the adjustments change
  kBackgroundPattern = 374,  // the pattern behind the finishing and paper-path pictures
  kLandscapePage = 529,      // the watermark preview's page
  kPortraitPage = 530,
  kPrinterPicture = 5135,  // the single pictures of the first document page
  kStaplePicture = 5136,
  kTrayPicture = 5137,
  // The finishing picture: the sheet, then what lies on it.
  kSheetPortrait = 7000,
  kSheetLandscape = 7001,
  kNupPages = 7100,   // + 10 n + 4 (orientation - 1) + arrangement; n 0-5 for 1 to 32 pages
  kNup32Order = 7160,  // + 4 (orientation - 1) + arrangement
  kPageFrame = 7170,   // + orientation - 1: the colour frame of one page
  kNupFrames = 7180,   // + 2 n + orientation - 1; n 0-4 for 2 to 32 pages
  kDuplex = 7200,      // + 2 short-edge + direction - 1
  kDuplexEdge = 7210,  // + the edge: 0 long and 2 short of a portrait sheet, 1 and 3 of a landscape one
  kStaple = 7220,      // + 2 position + direction - 1
  kPunch = 7240,       // + 2 holes + direction - 1
  kPoster = 7250,      // + 6 colour + 3 (orientation - 1) + grid
  kPosterCuts = 7270,  // + 3 (orientation - 1) + grid
  kBookletStack = 7280,   // + orientation - 1
  kBookletSpread = 7282,  // + 2 (orientation - 1) + binding
  kBookletPages = 7286,
  kBookletFrame = 7290,
  kBookletSubsets = 7294,  // + orientation - 1
  kBookletSubsetMark = 7296,
  // The summary icons beside it.
  kOrientationIcon = 7300,  // + 2 (orientation - 1) + turned
  kCoverSheetIcon = 7310,
  kSecondSourceIcon = 7311,
  kCoverAndSecondSourceIcon = 7312,
  kWatermarkIcon = 7320,
  kAnnotationIcon = 7321,
  kWatermarkAndAnnotationIcon = 7322,
  kFinishingOverlayIcon = 7330,  // + orientation - 1
  kChoiceIcon = 7340,            // + the choice, 0-3
  kUncollatedIcon = 7714,
  kCollatedIcon = 7715,
  // The paper-path picture.
  kPathPaperFeed = 7504,
  kPathPaperTurn = 7505,
  kPathPunchA = 7518,
  kPathPunchB = 7520,
  kPathPunchC = 7522,
  kPathSheet = 7583,       // + 2 direction + turned (4)
  kPathPaperClass = 7590,  // + the paper's class (4)
  kPathOutput = 7600,
  kPathFace = 7610,     // + face down
  kPathBinding = 7620,  // + binding - 1 (3)
  kPathOutputUnit = 7705,
};

constexpr WORD id(DialogId d) { return static_cast<WORD>(d); }
constexpr UINT id(StringId s) { return static_cast<UINT>(s); }
constexpr WORD id(IconId i) { return static_cast<WORD>(i); }
constexpr WORD id(BitmapId b) { return static_cast<WORD>(b); }
constexpr std::int32_t number(BitmapId b) { return static_cast<std::int32_t>(b); }
// A string id as the pages' control rows hold it.
constexpr std::int32_t label(StringId s) { return static_cast<std::int32_t>(s); }

}  // namespace vorlres
