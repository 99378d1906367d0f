// The vocabulary of driver settings: setting ids (DDMID), the value types a
// setting is stored and exchanged in, and the three buffers settings live in.
// Shared by vorldata, the common library and everything that reads or writes a
// setting by id.
//
// A setting is named here once, after what it means, and everywhere else by
// that name. The number of each entry is its id (decimal in the comment where
// it helps to find it in traces). Families of settings that are addressed by
// position (user-defined paper slots, tray records, media names, inserted
// pages) have a first entry and a function that gives member n.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorl {

// Id of one driver setting. Every 16-bit number is a possible id; the names
// below are the settings that code refers to by name. The full set of ids with
// rows is the setting type table.
enum class DDMID : std::uint16_t {
  None = 0x0000,
  DisplayOnly = 0xFFFF,  // an item that shows a value but never changes one

  // ---------------------------------------------------------------- public DEVMODEW fields
  DeviceName = 0x0001,
  SpecVersion = 0x0002,
  DriverVersion = 0x0003,
  Size = 0x0004,
  DriverExtra = 0x0005,
  Fields = 0x0006,
  Orientation = 0x0007,
  PaperSize = 0x0008,  // dmPaperSize: a form index; its options in the model database are the model's papers
  PaperLength = 0x0009,
  PaperWidth = 0x000A,
  Scale = 0x000B,
  Copies = 0x000C,
  DefaultSource = 0x000D,
  ResolutionPair = 0x000E,  // dmPrintQuality in the high, dmYResolution in the low 16 bits
  Color = 0x000F,
  Duplex = 0x0010,
  TTOption = 0x0011,
  Collate = 0x0012,
  FormName = 0x0013,
  PrintQuality = 0x0014,
  YResolution = 0x0015,
  ICMMethod = 0x0016,
  ICMIntent = 0x0017,
  MediaType = 0x0018,
  DitherType = 0x0019,

  // ---------------------------------------------------------------- private DEVMODE part
  DDMVersion = 0x0101,      // 257: layout version of the private part
  DRVVersion = 0x0102,      // 258
  ModelName = 0x0103,       // 259
  FlagWord1 = 0x0104,       // 260: bits are settings 0x0501-0x0520
  FlagWord2 = 0x0105,       // 261: bits are settings 0x0521-0x0540
  OutputPaper = 0x0106,     // 262: paper id of the output paper (values: setting_values.h)
  ScalePercent = 0x0107,    // 263
  NupOrder = 0x0108,        // 264: order of the pages on an N-up side
  InputTray = 0x0109,       // 265: the input-tray feature (values: setting_values.h)
  OutputTray = 0x010A,      // 266
  FinishingPosition = 0x010B,  // 267: binding edge chosen relative to the page
  FrontShift = 0x010C,      // 268
  BackShift = 0x010D,       // 269
  ColorMode = 0x010E,       // 270 (values: setting_values.h)
  ColorSettingsChoice = 0x010F,  // 271: the colour page's choice of colour settings
  AdjustmentObjectKind = 0x0110,  // 272: object kind shown by the adjustment controls
  AdjustedObjectKinds = 0x0111,   // 273: 0x1 text, 0x2 graphics, 0x4 images have adjustments
  Brightness = 0x0112,      // 274: for all objects
  TextBrightness = 0x0113,  // 275
  GraphicsBrightness = 0x0114,  // 276
  ImageBrightness = 0x0115,  // 277
  Saturation = 0x0116,      // 278: for all objects
  TextSaturation = 0x0117,  // 279
  GraphicsSaturation = 0x0118,  // 280
  ImageSaturation = 0x0119,  // 281
  Contrast = 0x011A,        // 282: for all objects
  TextContrast = 0x011B,    // 283
  GraphicsContrast = 0x011C,  // 284
  ImageContrast = 0x011D,   // 285
  ColorMatchingMethod = 0x011E,  // 286: 1 built-in white point and gamma, 2 ICC profiles
  WhitePoint = 0x011F,      // 287
  Gamma = 0x0120,           // 288
  ColorEngineMode = 0x0123,  // 291: the outside colour engine, 0 off
  FontSubstitution = 0x0124,  // 292: TrueType substitution mode, kept in step with dmTTOption
  ColorManagement = 0x0125,  // 293 (values: setting_values.h)
  LayoutOrientation = 0x0126,  // 294: orientation of the layout; 0 follows dmOrientation
  PagesPerSheet = 0x0127,   // 295: 1, 2, 4, 8, 16 or 32
  PosterTiles = 0x0128,     // 296: 0x0202, 0x0303 or 0x0404 columns and rows
  WatermarkName = 0x0129,   // 297: the stamp chosen as watermark
  WatermarkNameList = 0x012A,  // 298: the same text, as the list of stamp names
  WatermarkText = 0x012B,   // 299
  WatermarkColorCode = 0x012C,  // 300
  WatermarkColor = 0x012D,  // 301: COLORREF
  WatermarkFrame = 0x012E,  // 302: 0 none, 1 rectangle, 2 circle
  WatermarkPosition = 0x012F,  // 303
  WatermarkFont = 0x0130,   // 304: LOGFONTW
  WatermarkFontFace = 0x0131,  // 305
  WatermarkFontHeight = 0x0132,  // 306
  WatermarkFontWeight = 0x0133,  // 307
  WatermarkFontItalic = 0x0134,  // 308
  WatermarkFontEscapement = 0x0135,  // 309
  WatermarkFontOrientation = 0x0136,  // 310
  WatermarkAngle = 0x0137,  // 311: escapement and orientation of the watermark font together
  WatermarkFontUnderline = 0x0138,  // 312: first of the seven byte members up to pitch and family
  WatermarkFontWidth = 0x013F,  // 319
  StaplePosition = 0x0140,  // 320: staple choice relative to the page
  PageLayout = 0x0141,      // 321 (values: setting_values.h)
  BookletBinding = 0x0142,  // 322
  FoldSheets = 0x0143,      // 323: sheets per folded set
  BookletCreep = 0x0144,    // 324
  FinishingPositionDevice = 0x0145,  // 325: device position derived from 267
  StapleDevice = 0x0146,    // 326: device value derived from 320
  // 327, 328: values the application sets; notices name them as such.
  PictureFinishingState = 0x0147,  // 327: a finishing value the pictures keep current
  PaperPathDirection = 0x0148,  // 328: the sheet's feed direction in the paper-path picture
  JobText = 0x0149,         // 329: an 8-bit text, written once into the PJL job header
  ImageDataMode = 0x014A,   // 330: image data: 0 rows as they are, 2 JPEG where it pays, else compressed rows
  FinishingSwitch = 0x014B,  // 331: a switch of the output and finishing group
  CoverSheet = 0x014C,      // 332: banner page: 0 none, 1 from the cover tray, 2 blank
  CoverSheetTray = 0x014D,  // 333
  JobType = 0x014E,         // 334
  JobNameSource = 0x014F,   // 335: 0 the job name text, 1 the document name
  JobCopyFile = 0x0150,     // 336: the job is also written to the job copy file (restricted mode)
  JobCopyFileName = 0x0152,  // 338: base name of the job copy file
  ResetPerPage = 0x0153,    // 339
  StampPageText = 0x0154,   // 340: a short text (8 characters) of the watermark page's group; the model gives its meaning
  PunchPosition = 0x0155,   // 341: punch choice relative to the page
  PaperPathSide = 0x0156,   // 342: the side the paper-path picture shows (1 or 2)
  PaperPathPunch = 0x0157,  // 343: the paper-path picture shows the punch unit
  PunchDevice = 0x0158,     // 344: device value derived from 341
  PrintColor = 0x0159,      // 345: 1 black and white
  HighResolutionOption = 0x015A,  // 346: reads as 0 unless dmPrintQuality is 600
  PatternResolution = 0x015C,  // 348: resolution that raster patterns are scaled for
  MirroredResolution = 0x015D,  // 349: never compared between two settings blocks
  TargetResolution = 0x015E,  // 350
  AnnotationPlace1 = 0x015F,  // 351-356: places of the six annotation items
  AnnotationFont = 0x0165,  // 357: LOGFONTW
  AnnotationFontFace = 0x0166,  // 358
  AnnotationFontHeight = 0x0167,  // 359
  AnnotationFontWeight = 0x0168,  // 360
  AnnotationFontItalic = 0x0169,  // 361
  AnnotationFontEscapement = 0x016A,  // 362
  AnnotationFontOrientation = 0x016B,  // 363
  AnnotationAngle = 0x016C,  // 364: escapement and orientation of the annotation font together
  AnnotationFontUnderline = 0x016D,  // 365: first of the seven byte members up to pitch and family
  AnnotationFontWidth = 0x0174,  // 372
  AnnotationColor = 0x0175,  // 373: COLORREF
  SnapshotFilePath = 0x0176,  // 374: temporary file holding the sheet's settings extension
  ExportPath = 0x0177,      // 375
  FaxCoverSheet = 0x0178,   // 376: a fax job begins with a cover page
  FaxCoverDocumentName = 0x0179,  // 377: the cover page names the document instead of copying the cover file
  FaxOneHeaderForAll = 0x017B,  // 379: one PJL job header names every fax destination
  FaxDestinationCount = 0x017C,  // 380
  FaxCoverOnly = 0x017D,    // 381: only the cover page is sent, not the document
  PageOrder = 0x017E,       // 382
  FullPageArea = 0x017F,    // 383: the printable area is the whole paper
  DefaultDeviceFontId = 0x0180,    // 384: font id of the device's default font (0: none)
  DefaultDeviceFontSize = 0x0181,  // 385: its size in tenths of a point
  PatternAtDeviceResolution = 0x0182,  // 386: raster patterns are scaled for the device resolution, not 348
  PaperMarginsInUse = 0x0183,  // 387
  ManualFeedMediaType = 0x0184,  // 388: media of the manual feed trays 4 and 260
  SecondSourceTray = 0x0185,  // 389: tray checked against the paper when 1313 is on
  ColorRendering = 0x0186,  // 390: a colour rendering choice of the colour page
  BalanceColor = 0x0187,    // 391: the colour whose balance the colour-balance page shows: 0 black, 1 cyan, 2 magenta, 3 yellow
  CyanBalanceLight = 0x0188,  // 392-403: colour balance, byte lanes of the words at bytes 356-368
  CyanBalanceMiddle = 0x0189,
  CyanBalanceDark = 0x018A,
  MagentaBalanceLight = 0x018B,
  MagentaBalanceMiddle = 0x018C,
  MagentaBalanceDark = 0x018D,
  YellowBalanceLight = 0x018E,
  YellowBalanceMiddle = 0x018F,
  YellowBalanceDark = 0x0190,
  BlackBalanceLight = 0x0191,
  BlackBalanceMiddle = 0x0192,
  BlackBalanceDark = 0x0193,
  CoverSheetsOn = 0x0194,   // 404: cover sheets from 407 (optional feature)
  EndSheetOn = 0x0195,      // 405: end sheet from 408
  InsertSheetsOn = 0x0196,  // 406: inserted sheets from 409
  CoverSheetsTray = 0x0197,  // 407
  EndSheetTray = 0x0198,    // 408
  InsertSheetsTray = 0x0199,  // 409
  MpTrayPaper = 0x019A,     // 410: paper id of the multi-purpose tray (tray key 4)
  ExtraTrayPaper = 0x019B,  // 411: paper id of the extra manual tray (tray key 264)
  MpTrayFeedEdge = 0x019C,  // 412
  ExtraTrayFeedEdge = 0x019D,  // 413
  MpTrayMedia = 0x019E,     // 414
  AccountCode = 0x01B3,     // 435
  LongCode = 0x01B4,        // 436
  HalfTurn = 0x01B5,        // 437: pages turned by 180 degrees
  FeedEdge = 0x01B6,        // 438
  SettingsInUserStore = 0x01B7,  // 439: the settings extension went to a file or the user's store
  OtherSetting440 = 0x01B8,  // 440: a row of the other-settings list; the model gives its meaning
  SecondSourceMode = 0x01B9,  // 441
  SelectedFavourite = 0x01BA,  // 442
  ResolutionFollowsColor = 0x01BB,  // 443
  OutputBin = 0x01BC,       // 444
  FinisherVariant = 0x01BD,  // 445
  BookletMode = 0x01BE,     // 446
  ExtraTrayMedia = 0x01BF,  // 447
  ChoiceSelector = 0x01C0,  // 448: which of 449 and 450 the choice dialog shows
  ChoiceA = 0x01C1,         // 449
  ChoiceB = 0x01C2,         // 450
  DelayHour = 0x01C3,       // 451
  DelayMinute = 0x01C4,     // 452
  AutoSourceMediaType = 0x01C5,  // 453
  PureBlackGray = 0x01C6,   // 454: pure black in black and white: 1 text, 2 graphics, 3 both
  PureBlackColor = 0x01C7,  // 455
  OtherSettingsChoice = 0x01C8,  // 456
  PublicFieldsLinked = 0x01C9,  // 457: dmDefaultSource and the input tray follow each other
  SecondSourceChoice = 0x01CA,  // 458: the second source's choice; 1 shows it in the summary
  EdgeMode = 0x01CB,        // 459
  EdgeShift1 = 0x01CC,      // 460: first shift of edge mode 1
  EdgeShift2 = 0x01CD,      // 461: second shift of edge mode 1
  FlagWord3 = 0x01CE,       // 462: bits are settings 0x0541-0x0560
  MarginsInUserStore = 0x01CF,  // 463

  // ---------------------------------------------------------------- DEVMODE flags
  ScalingOn = 0x0501,       // 1281
  ShiftByShrinking = 0x0503,  // 1283
  LockedSwitch = 0x0504,    // 1284: the resolver refuses every change of it
  PosterCutLines = 0x0505,  // 1285: the one flag that reads 1 when its bit is clear
  WatermarkFirstPageOnly = 0x0506,  // 1286: the watermark on the first page (or sheet) only
  WatermarkLightColor = 0x0507,  // 1287: the watermark in the lightened form of its colour
  WatermarkRepeat = 0x0508,  // 1288
  AutoColorSwitch = 0x0509,  // 1289
  BookletCreepOn = 0x050B,  // 1291
  BookletCreepByShrinking = 0x050C,  // 1292: creep moves only the near edge
  SideReportFirst = 0x050D,  // 1293: "KVSR" value 1 of each logical page
  SideReportSecond = 0x050E,  // 1294: "KVSR" value 4 of each logical page
  ColorCountCheck = 0x050F,  // 1295
  AnnotationItem1 = 0x0510,  // 1296-1301: switches of the six annotation items
  ReductionOn = 0x0516,     // 1302
  ProfileForTextGraphics = 0x0517,  // 1303
  ProfileForImages = 0x0518,  // 1304
  ImagesUseTextGraphicsProfile = 0x0519,  // 1305: images take the profile of 1832
  PureBlackColorTextFlag = 0x051A,  // 1306: pure black text in colour (before 455)
  ColorChoiceOption = 0x051B,  // 1307: applies only under colour settings choices of low byte 8
  PureBlackGrayTextFlag = 0x051C,  // 1308: pure black text in black and white (before 454)
  PureBlackColorGraphicsFlag = 0x051D,  // 1309: pure black graphics in colour (before 455)
  PureBlackGrayGraphicsFlag = 0x051F,  // 1311: pure black graphics in black and white (before 454)
  ReverseOrder = 0x0520,    // 1312
  SecondSourceOn = 0x0521,  // 1313
  SeparateAdjustments = 0x0522,  // 1314: adjustments per object kind
  ColorBalanceOn = 0x0523,  // 1315
  OtherSetting1316 = 0x0524,  // 1316: a row of the other-settings list
  ColorOnlyOption = 0x0525,  // 1317: applies only in colour
  GrayOnlyOption = 0x0526,  // 1318: applies only in black and white
  OtherSetting1319 = 0x0527,  // 1319: a row of the other-settings list
  OtherSetting1320 = 0x0528,  // 1320: the second switch of the other-settings page
  JobTextSent = 0x0529,     // 1321: the job text was written into a header
  ScaleField = 0x052C,      // 1324: dmFields carries DM_SCALE
  OtherSetting1325 = 0x052D,  // 1325: a row of the other-settings list
  GrayTextAsGrayLevel = 0x052E,  // 1326: gray text colours go out as gray levels
  GrayGraphicsAsGrayLevel = 0x052F,  // 1327: gray graphics colours go out as gray levels
  BookletSubsetJobs = 0x0530,  // 1328: booklet subsets are jobs of their own
  PaperPathOutput = 0x0531,  // 1329: the paper-path picture shows the output unit
  FinishingOverlay = 0x0532,  // 1330: a finishing step drawn over the finishing picture
  PaperDimensionFields = 0x0533,  // 1331: dmFields carries DM_PAPERLENGTH and DM_PAPERWIDTH
  UseJobProtocol = 0x0534,  // 1332: the job's PCL XL protocol instead of the base one
  UiBuildsPjlHeaders = 0x0535,  // 1333: vorlui builds the job's PJL headers and asks for an identity text
  SkipBlankPages = 0x0536,  // 1334
  TrueTypeAsBitmap = 0x0537,  // 1335
  ErrorReportOn = 0x0538,   // 1336: BeginSession asks the printer to report errors
  NupPageBorders = 0x0539,  // 1337: a thin border around each N-up cell used
  SheetApplyFlag = 0x053B,  // 1339: must be readable before the sheet's apply step runs its checks
  CoverSheetsPrinted = 0x053C,  // 1340: the cover sheet carries the first page (else a blank cover)
  PrinterCopiesWithStorage = 0x053D,  // 1341: with a hard disk or RAM disk the printer makes collated copies
  OtherSetting1342 = 0x053E,  // 1342: a row of the other-settings list
  OtherSetting1343 = 0x053F,  // 1343: a row of the other-settings list

  // ---------------------------------------------------------------- settings extension
  ExtensionVersion = 0x0701,  // 1793
  FaxSendTime = 0x0708,     // 1800: 0 now, 1 at the time 1801:1802
  FaxSendHour = 0x0709,     // 1801
  FaxSendMinute = 0x070A,   // 1802
  FaxCoverLayout = 0x070C,  // 1804: which variant of the cover sheet's items
  FaxCoverPages = 0x070D,   // 1805: the short text beside the cover's first label
  FaxCoverBroadcastName = 0x070E,  // 1806: the recipient line of a cover for all destinations
  FaxCoverRecipientTitle = 0x070F,  // 1807: the title after the recipient's name (1 or 2)
  FaxCoverCompanyTitle = 0x0710,  // 1808: the title after the recipient's company (1 or 2)
  FaxCoverNumberPrefix = 0x0711,  // 1809: the cover shows the number with its dial prefix
  FaxRangedNumber1 = 0x0714,  // 1812: a number of the fax settings that the sheet range-checks
  FaxRangedNumber2 = 0x0716,  // 1814: another such number
  FaxSenderName = 0x071C,   // 1820: the sender lines of the cover sheet
  FaxSenderAddress = 0x071D,  // 1821
  FaxSenderPhone = 0x071E,  // 1822
  FaxSenderFax = 0x071F,    // 1823
  MarginPaper = 0x0720,     // 1824: the paper whose margins the margins page edits
  MarginLeft = 0x0721,      // 1825: margins of that paper, tenths of a millimetre
  MarginRight = 0x0722,     // 1826
  MarginTop = 0x0723,       // 1827
  MarginBottom = 0x0724,    // 1828
  JobCopyFileDirectory = 0x0725,  // 1829
  FaxDocumentPath = 0x0726,  // 1830: the document a fax cover page names
  JobName = 0x0727,         // 1831
  TextGraphicsProfile = 0x0728,  // 1832: file path
  ImageProfile = 0x0729,    // 1833: file path
  InsertPage1 = 0x072A,     // 1834-1853: sheets before which a blank sheet is inserted
  OtherSetting1854 = 0x073E,  // 1854: a row of the other-settings list without a value combo
  WatermarkCustomColor = 0x073F,  // 1855: the colour of watermark colour code 8
  LongCodeEncoded = 0x0742,  // 1858: the long code, scrambled

  // ---------------------------------------------------------------- private settings record
  LargeCapacityFeeder = 0x1001,  // 4097: first of the device options 0x1001-0x1108
  RamDisk = 0x1003,         // 4099
  Stapler = 0x1005,         // 4101
  PunchUnit = 0x1006,       // 4102
  DuplexUnit = 0x1007,      // 4103
  ColorNoteOption = 0x1008,  // 4104: an installed option; while it is 0 the colour page may show its note
  SecondFinisher = 0x1012,  // 4114: not drawn over the printer on models with feature bit 20
  StaplingUnit2 = 0x1014,   // 4116: a further unit that staples
  HardDisk = 0x101B,        // 4123
  LastDeviceOption = 0x1020,  // 4128: bit 31 of the device options, kept in the user record too
  Memory = 0x1101,          // 4353
  DestinationRegion = 0x1104,  // 4356
  ChineseFonts = 0x1106,    // 4358
  TrayPicture1 = 0x1201,    // 4609-4622: where each paper source lies in the printer picture, and
                            // whether it is there (the sources' tooltip regions)
  TrayPicture2 = 0x1202,
  TrayPicture3 = 0x1203,
  TrayPicture4 = 0x1204,
  ManualFeedPicture = 0x1205,
  TrayPicture6 = 0x1206,
  TrayPicture7 = 0x1207,
  LargeCapacityPicture = 0x1208,
  TrayPicture9 = 0x1209,
  TrayPicture10 = 0x120A,
  TrayPicture11 = 0x120B,
  TrayPicture13 = 0x120D,
  TrayPicture14 = 0x120E,
  OwnerName = 0x1401,       // 5121: owner name given by the user (mode 0)
  DeviceOptionPicture = 0x1403,  // 5123: a device answer the printer picture may show
  LegacyProtocolLevel = 0x1405,  // 5125: 0 or 1, what ProtocolVersion was before it existed
  ColorCountLimit = 0x1406,  // 5126
  OwnerKind = 0x1407,       // 5127: owner kind (mode 0)
  SecureUserId = 0x1409,    // 5129
  SecureCode = 0x140A,      // 5130
  StapleFunction = 0x140E,  // 5134
  DeviceClass = 0x1411,     // 5137
  AnnotationLock = 0x1412,  // 5138
  FaxPrefix1 = 0x1415,      // 5141
  FaxPrefix1Value = 0x1416,  // 5142
  FaxPrefix2 = 0x1417,      // 5143
  FaxPrefix2Value = 0x1418,  // 5144
  FaxNoPrefixValue = 0x1419,  // 5145
  MailboxNumber = 0x141A,   // 5146
  MailboxName = 0x141B,     // 5147
  AccountUserName = 0x141C,  // 5148
  InformOrientation = 0x141D,  // 5149
  AccountOwnerName = 0x141E,  // 5150: owner name given by the user (mode 1)
  ColorCountOn = 0x1421,    // 5153
  PunchVariantA = 0x1422,   // 5154
  BookletSetSize = 0x1426,  // 5158
  SecureCodeEncoded = 0x1427,  // 5159
  AccountPassword = 0x1429,  // 5161
  AccountMode = 0x142B,     // 5163
  OwnerPrompt = 0x142C,     // 5164: prompt for the owner (mode 0)
  AccountOwnerPrompt = 0x142D,  // 5165: prompt for the owner (mode 1)
  AccountOwnerText = 0x142F,  // 5167
  OwnerPromptStartsFromDefaults = 0x1430,  // 5168
  AccountPromptStartsFromDefaults = 0x1431,  // 5169
  OwnerIdsMasked = 0x1432,  // 5170: the owner prompt (mode 0) shows the user and account IDs masked
  AccountMasked1 = 0x1433,  // 5171
  OwnerNameMasked = 0x1434,  // 5172: the owner prompt (mode 0) shows the third owner text masked
  AccountMasked2 = 0x1435,  // 5173
  IdentityUserName = 0x1436,  // 5174: the preset owner text
  IdentityPassword = 0x1437,  // 5175
  IdentityText3 = 0x1438,   // 5176
  AccountOwnerKind = 0x143A,  // 5178: owner kind (mode 1)
  AccountIdentityText = 0x143C,  // 5180
  AccountIdentityPassword = 0x143E,  // 5182
  IdentityIsAccount = 0x143F,  // 5183: 1 the owner is "UnknownUser"
  AccountName = 0x1440,     // 5184
  AccountNamePassword = 0x1441,  // 5185
  UserBlackAndWhiteOnly = 0x1442,  // 5186: the user prints in black and white only (kept per user)
  BlackAndWhiteOnly = 0x1443,  // 5187: every user prints in black and white only
  PrinterReportedValues = 0x1601,  // 5633-5654: values the printer reports; no outside tool sets them
  // 5648-5652: the printer's own values of five DEVMODE settings, copied into it on conversion.
  PrinterUiBuildsPjlHeaders = 0x1610,
  PrinterUseJobProtocol = 0x1611,
  PrinterSkipBlankPages = 0x1612,
  PrinterOtherSettingsChoice = 0x1613,
  PrinterPublicFieldsLinked = 0x1614,
  CustomPaperWidth1 = 0x1701,  // 5889: first of the 20 slots' widths (0x1701-0x1714)
  CustomPaperHeight1 = 0x1715,  // 5909: heights (0x1715-0x1728)
  CustomPaperName1 = 0x1729,  // 5929: names (0x1729-0x173C)
  TrayPaper1 = 0x1801,      // 6145: the 15 tray records: paper, feed, media, width, length
  TrayFeed1 = 0x1810,       // 6160
  TrayMedia1 = 0x181F,      // 6175
  TrayPaperWidth1 = 0x182E,  // 6190
  TrayPaperLength1 = 0x183D,  // 6205
  CustomMediaName1 = 0x1901,  // 6401: names of the custom media types 13-17 and more
  IdentityTextRequest = 0x2009,  // 8201: value id of the identity text in the PJL header
  RecordSize = 0x200A,      // 8202
  RecordVersion2 = 0x200B,  // 8203
  RecordVersion1 = 0x200C,  // 8204: layout version of the record
  ProtocolVersion = 0x200D,  // 8205: the printer's protocol version word
  PrinterFeatureSwitch = 0x200E,  // 8206
  TrayDetailSource = 0x2010,  // 8208: the paper source whose tray details the device page shows
  DeviceNetworkAddress = 0x2011,  // 8209: the printer's network address as the device last gave it
  DevicePageNumber = 0x2012,  // 8210: a number the device page keeps current

  // ---------------------------------------------------------------- pseudo settings
  // Ids that name no stored setting: model database records and computed values.
  PjlUserName = 0x2001,     // 8193: PJL value: the job's user name
  ModelPaper = 0x8001,      // a paper record of the model database, by its key
  ModelInputTray = 0x8002,  // an input-tray record, by its key
  ModelOutputTray = 0x8003,  // an output-tray record, by its key
  ModelByteSetting = 0x800B,  // a byte-setting record (media types), by its key
  PjlDelayedPrint = 0x8010,  // PJL value: the delayed-print start
  FirstPagePseudo = 0x9000,  // first of the pages' pseudo settings: none is stored
  StampAdd = 0x9001,        // the sheet's stamp commands
  StampChoose = 0x9002,
  StampCheck = 0x9003,
  PaperPathSettings = 0x9004,  // 36868: the paper-path group of the source page
  OptionalFeatures = 0x900A,  // 36874: the optional features' group; its rows follow the model's level
  AnnotationDialog = 0x900C,  // the annotation dialog's button on the watermark page
  ColorSheetState = 0x900F,  // 36879: the colour page's state of its colour sheet
  PaperSettingsSheet = 0x9010,  // 36880: the nested sheet of the paper size, position and margins
  PageOrderSettings = 0x9011,  // 36881: the page order with the edge mode and its shifts
  SourceOptions = 0x9012,   // 36882: the button of the source options dialog (second source)
  AutomaticOwnerName = 0x9017,  // 36887: the owner name the driver makes from the user and computer names
  Presets = 0x9018,         // 36888: the model's preset favourites
  BindingUnits = 0x9019,    // 36889: the binding page's metric/U.S. choice, kept by the sheet only
  CreepUnits = 0x901A,      // 36890: the layout dialog's unit pair of the booklet creep
  LayoutSettings = 0x901B,  // 36891: the button of the layout dialog; its display name titles the dialog
  WatermarkPageTitle = 0x901E,  // 36894: its display name titles the watermark page
  DeviceQuery = 0x901F,     // 36895: the button that asks the printer what is installed
  JobModeSettings = 0x9020,  // 36896: the button of the chosen job mode's settings
  PrinterWebPage = 0x9021,  // 36897: the button of the printer's web page
  ManualSourceSettings = 0x9022,  // 36898: the button of the manual feed's settings
  AutoSourceSettings = 0x9023,  // 36899: the button of the automatic source's settings
  LastLabelledPseudo = 0x9028,  // last pseudo setting labelled by its display name
  NoSetting = 0x9029,       // 36905: a placeholder option without values
  PjlDocumentAsJobName = 0x9026,  // PJL value: the document name as job name
};

constexpr std::uint16_t to_u16(DDMID id) noexcept { return static_cast<std::uint16_t>(id); }

// The pseudo settings of the sheet's pages name no stored setting and are
// never read from the settings.
constexpr bool is_page_pseudo_setting(DDMID id) noexcept { return to_u16(id) >= to_u16(DDMID::FirstPagePseudo); }

// The id of a number that comes as data (a model database record, a list
// handed in, a trace): never a way to name a setting in code.
constexpr DDMID to_ddmid(std::uint16_t raw) noexcept { return static_cast<DDMID>(raw); }

// Member n of a family that starts at `first`.
constexpr DDMID nth_id(DDMID first, unsigned n) noexcept {
  return static_cast<DDMID>(static_cast<unsigned>(to_u16(first)) + n);
}

// ---------------------------------------------------------------- families

// The 20 user-defined paper slots of the printer's record.
inline constexpr unsigned kCustomPaperSlots = 20;
constexpr DDMID custom_paper_width(unsigned slot) noexcept { return nth_id(DDMID::CustomPaperWidth1, slot); }
constexpr DDMID custom_paper_height(unsigned slot) noexcept { return nth_id(DDMID::CustomPaperHeight1, slot); }
constexpr DDMID custom_paper_name(unsigned slot) noexcept { return nth_id(DDMID::CustomPaperName1, slot); }

// The 15 tray records of the printer's record; tray n keeps its paper, feed
// direction, media type, width and length.
inline constexpr unsigned kTrayRecords = 15;
constexpr DDMID tray_paper(unsigned n) noexcept { return nth_id(DDMID::TrayPaper1, n); }
constexpr DDMID tray_feed(unsigned n) noexcept { return nth_id(DDMID::TrayFeed1, n); }
constexpr DDMID tray_media(unsigned n) noexcept { return nth_id(DDMID::TrayMedia1, n); }
constexpr DDMID tray_paper_width(unsigned n) noexcept { return nth_id(DDMID::TrayPaperWidth1, n); }
constexpr DDMID tray_paper_length(unsigned n) noexcept { return nth_id(DDMID::TrayPaperLength1, n); }

// The values the printer reports.
inline constexpr unsigned kPrinterReportedValues = 22;
constexpr DDMID printer_reported_value(unsigned n) noexcept { return nth_id(DDMID::PrinterReportedValues, n); }

// The user's names of custom media types.
inline constexpr unsigned kCustomMediaNames = 10;
constexpr DDMID custom_media_name(unsigned n) noexcept { return nth_id(DDMID::CustomMediaName1, n); }

// The six annotation items (user, owner, document, page number, date, time).
inline constexpr unsigned kAnnotationItems = 6;
constexpr DDMID annotation_item(unsigned n) noexcept { return nth_id(DDMID::AnnotationItem1, n); }
constexpr DDMID annotation_place(unsigned n) noexcept { return nth_id(DDMID::AnnotationPlace1, n); }

// The 20 page numbers before which a blank sheet is inserted.
inline constexpr unsigned kInsertPages = 20;
constexpr DDMID insert_page(unsigned n) noexcept { return nth_id(DDMID::InsertPage1, n); }

// The device options of the printer's record (0x1001-0x1108).
constexpr bool is_device_option(DDMID id) noexcept { return to_u16(id) >= 0x1001 && to_u16(id) <= 0x1108; }

// How a setting's value is stored, and (as an exchange type) how it is handed
// to and taken from callers.
enum class SettingValueType : std::uint16_t {
  None = 0,      // no exchange type
  Int32 = 1,     // signed 32-bit; also every single-bit flag (as 0 or 1)
  Short = 2,     // signed 16-bit
  UShort = 3,    // unsigned 16-bit
  Long = 4,      // signed 32-bit
  ULong = 5,     // unsigned 32-bit
  Text = 6,      // UTF-16 text with terminator (setting 329: 8-bit text)
  Byte = 8,      // unsigned byte
  LogFont = 9,   // LOGFONTW, 92 bytes
  FontLong = 10, // signed 32-bit member of a stored LOGFONTW
};

constexpr std::uint16_t to_u16(SettingValueType t) noexcept { return static_cast<std::uint16_t>(t); }

// Which buffer a setting lives in.
enum class SettingStore : std::uint16_t {
  Devmode = 0,         // the driver's DEVMODE, offsets from its start
  DeviceSettings = 1,  // the settings extension directly behind the DEVMODE
  PrinterData = 2,     // the printer's private settings record
};

constexpr std::uint16_t to_u16(SettingStore s) noexcept { return static_cast<std::uint16_t>(s); }

// Sizes of the three stores.
inline constexpr std::size_t kDriverDevmodeSize = 1532;
inline constexpr std::size_t kDeviceSettingsBlockSize = 3836;
inline constexpr std::size_t kSettingsBlockSize = kDriverDevmodeSize + kDeviceSettingsBlockSize;
inline constexpr std::size_t kPrinterDataRecordSize = 4472;
static_assert(kSettingsBlockSize == 5368);

// Size in bytes of one store.
constexpr std::size_t store_size(SettingStore s) noexcept {
  switch (s) {
    case SettingStore::Devmode: return kDriverDevmodeSize;
    case SettingStore::DeviceSettings: return kDeviceSettingsBlockSize;
    case SettingStore::PrinterData: return kPrinterDataRecordSize;
  }
  return 0;
}

// The three id ranges of single-bit flag settings.
inline constexpr std::uint16_t kDevmodeFlagFirst = 0x0501;
inline constexpr std::uint16_t kDevmodeFlagLast = 0x0560;
inline constexpr std::uint16_t kRecordFlagFirst = 0x1001;
inline constexpr std::uint16_t kRecordFlagLast = 0x1020;
inline constexpr std::uint16_t kRecordFlag2First = 0x1201;
inline constexpr std::uint16_t kRecordFlag2Last = 0x1220;

// Status codes of reading and writing a setting by id.
enum class DmaStatus : std::uint16_t {
  Ok = 0,
  NoRange = 1,       // the id lies in no range of the table's directory
  TypeMismatch = 2,  // write: the type is neither the stored nor the exchange type
  TooLong = 4,       // write: a text or LOGFONTW longer than its field or declared size
  SizeMismatch = 8,  // write: the declared size does not match the type
  Failed = 16,       // no row, a buffer or value missing, a failed composed or linked step
};

constexpr std::uint16_t to_u16(DmaStatus s) noexcept { return static_cast<std::uint16_t>(s); }

// True for an id in one of the flag ranges.
constexpr bool is_flag_id(std::uint16_t id) noexcept {
  return (id >= kDevmodeFlagFirst && id <= kDevmodeFlagLast) ||
         (id >= kRecordFlagFirst && id <= kRecordFlagLast) ||
         (id >= kRecordFlag2First && id <= kRecordFlag2Last);
}

}  // namespace vorl
