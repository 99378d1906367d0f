// The SNMP objects the probe reads: standard ones of the system group, the
// Host Resources MIB and the Printer MIB, and the maker's under
// 1.3.6.1.4.1.61377. Columns are named without their instance.
#pragma once

namespace dsq::oid {

// system
inline constexpr char kSysObjectId[] = "1.3.6.1.2.1.1.2";
inline constexpr char kSysName[] = "1.3.6.1.2.1.1.5";

// Host Resources MIB
inline constexpr char kHrMemorySize[] = "1.3.6.1.2.1.25.2.2";
inline constexpr char kHrStorageIndex[] = "1.3.6.1.2.1.25.2.3.1.1";
inline constexpr char kHrStorageType[] = "1.3.6.1.2.1.25.2.3.1.2";
inline constexpr char kHrStorageDescr[] = "1.3.6.1.2.1.25.2.3.1.3";
inline constexpr char kHrStorageAllocationUnits[] = "1.3.6.1.2.1.25.2.3.1.4";
inline constexpr char kHrStorageSize[] = "1.3.6.1.2.1.25.2.3.1.5";
inline constexpr char kHrStorageFixedDisk[] = "1.3.6.1.2.1.25.2.1.4";
inline constexpr char kHrStorageRamDisk[] = "1.3.6.1.2.1.25.2.1.8";
inline constexpr char kHrStorageTypes[] = "1.3.6.1.2.1.25.2.1.";  // followed by the code
inline constexpr char kHrDeviceIndex[] = "1.3.6.1.2.1.25.3.2.1.1";
inline constexpr char kHrDeviceType[] = "1.3.6.1.2.1.25.3.2.1.2";
inline constexpr char kHrDeviceDescr[] = "1.3.6.1.2.1.25.3.2.1.3";
inline constexpr char kHrDeviceStatus[] = "1.3.6.1.2.1.25.3.2.1.5";
inline constexpr char kHrDeviceTypes[] = "1.3.6.1.2.1.25.3.1.";  // followed by the code
inline constexpr char kHrPrinterStatus[] = "1.3.6.1.2.1.25.3.5.1.1";
inline constexpr char kHrPrinterDetectedErrorState[] = "1.3.6.1.2.1.25.3.5.1.2";

// Printer MIB
inline constexpr char kPrtGeneralCurrentLocalization[] = "1.3.6.1.2.1.43.5.1.1.2";
inline constexpr char kPrtLocalizationCharacterSet[] = "1.3.6.1.2.1.43.7.1.1.4";
inline constexpr char kPrtInputColumns[] = "1.3.6.1.2.1.43.8.2.1.";  // followed by the column number
inline constexpr char kPrtInputType[] = "1.3.6.1.2.1.43.8.2.1.2";
inline constexpr char kPrtOutputType[] = "1.3.6.1.2.1.43.9.2.1.2";
inline constexpr char kPrtOutputStatus[] = "1.3.6.1.2.1.43.9.2.1.6";
inline constexpr char kPrtOutputName[] = "1.3.6.1.2.1.43.9.2.1.7";
inline constexpr char kPrtOutputDescription[] = "1.3.6.1.2.1.43.9.2.1.12";
inline constexpr char kPrtOutputOffsetStacking[] = "1.3.6.1.2.1.43.9.2.1.24";
inline constexpr char kPrtMarkerSuppliesType[] = "1.3.6.1.2.1.43.11.1.1.5";
inline constexpr char kPrtMarkerSuppliesDescription[] = "1.3.6.1.2.1.43.11.1.1.6";
inline constexpr char kPrtMarkerSuppliesSupplyUnit[] = "1.3.6.1.2.1.43.11.1.1.7";
inline constexpr char kPrtMarkerSuppliesMaxCapacity[] = "1.3.6.1.2.1.43.11.1.1.8";
inline constexpr char kPrtMarkerSuppliesLevel[] = "1.3.6.1.2.1.43.11.1.1.9";
inline constexpr char kPrtMediaPathType[] = "1.3.6.1.2.1.43.13.4.1.9";
inline constexpr char kPrtAlertColumns[] = "1.3.6.1.2.1.43.18.1.1.";  // followed by the column number

// The maker's objects
inline constexpr char kNetWareSapUnitName[] = "1.3.6.1.4.1.61377.8.64.4.2.1.7.2.19159104";
inline constexpr char kPaperSizeGroup1[] = "1.3.6.1.4.1.61377.8.53.13.2.1.6.1.1.1";
inline constexpr char kPaperSizeGroup2[] = "1.3.6.1.4.1.61377.8.53.13.2.1.6.1.1.2";
inline constexpr char kPrivateDeviceTypes[] = "1.3.6.1.4.1.61377.8.52.2.";  // followed by the code
inline constexpr char kPrivateCurrentLocalization[] = "1.3.6.1.4.1.61377.8.51.3.1.1.1";
inline constexpr char kPrivateLocalizationCharacterSet[] = "1.3.6.1.4.1.61377.8.51.4.1.1.7";
inline constexpr char kPrivateLocalizedText[] = "1.3.6.1.4.1.61377.8.51.5.1.1.4";
inline constexpr char kJobColumns[] = "1.3.6.1.4.1.61377.8.59.";  // followed by the column
inline constexpr char kJobTypes[] = "1.3.6.1.4.1.61377.8.58.2.";  // followed by the code

}  // namespace dsq::oid
