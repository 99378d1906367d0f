// The model table of the one model and its neighbours: storage, rule
// adjustments, device codes, device record and pictures.
#include "functions/model_table.h"

#include "pscommon/module/printer_functions.h"

namespace tamsfr {
namespace {

using pscommon::FieldRuleRecord;
using Id = pscommon::PrinterFunctionId;

// FindStorage walks this table without a length and picks the row with id 1, so the row with id 0
// must stay last to stop the walk.
constexpr StorageRow k7400Storage[] = {
    {1, "Option2", 0},
    {0, nullptr, 0},
};

// Merged by the user interface into its field rules.
constexpr FieldRuleRecord k7400RuleAdjustments[] = {
    {11104, 0, 0xC0013, 0, 1, 8},
    {11110, 0, 0x13, 0, 0, 12},
    {0, 0, 0, 0, 0, 0},
};

// Merged into the job-control code table.
constexpr FieldRuleRecord k7400DeviceCodes[] = {
    {8, 0, 0x20000, 0, 0, 12},
    {0, 0, 0, 0, 0, 0},
};

// Rows are filled by position, so the values must keep the field order of ModelRow. The empty row
// ends the table and doubles as FindModel's answer for an unknown type, so a new model goes before
// it and the array size grows with it.
constexpr std::array<ModelRow, 2> kModels = {{
    {"Laser Printer 7400qe", 9007, 3, 0, 4, {}, 0x33A70, nullptr, nullptr, nullptr, k7400Storage, k7400RuleAdjustments,
     k7400DeviceCodes},
    {},
}};

// The printer type must equal the one in the model's row, since FindDeviceRecord looks it up
// separately. No terminating row is needed because the array itself is walked.
constexpr std::array<DeviceRecord, 1> kDevices = {{
    {9007, 3, "qelprobe2.dll", "1.3.6.1.4.1.57213.10898.10.2", ""},
}};

// Function 0 answers from this list, while AnswerPrinterFunction also handles ids that are left
// out of it, such as TrayCode. Too small a count fails to compile, but too large a count would pad
// the list with zeros.
constexpr std::array<DWORD, 17> kSupported = {
    static_cast<DWORD>(Id::IsSupported),           static_cast<DWORD>(Id::PrinterType),
    static_cast<DWORD>(Id::ReadModelString),       static_cast<DWORD>(Id::CompareModelString),
    static_cast<DWORD>(Id::JobControlSupport),     static_cast<DWORD>(Id::ArchiveSupport),
    static_cast<DWORD>(Id::SecurePrintSupport),    static_cast<DWORD>(Id::StorageKeyword),
    static_cast<DWORD>(Id::StorageBuiltIn),        static_cast<DWORD>(Id::DeviceOptionQuery),
    static_cast<DWORD>(Id::DeviceOptionCount),     static_cast<DWORD>(Id::DeviceCommParams),
    static_cast<DWORD>(Id::CapabilityBits),        static_cast<DWORD>(Id::FieldRuleAdjustments),
    static_cast<DWORD>(Id::DeviceCodeTable),       static_cast<DWORD>(Id::InstalledOptionKeywords),
    static_cast<DWORD>(Id::DevicePicture),
};

// The written \0 and the literal's own NUL together give the double NUL that ends a multi-string.
constexpr std::array<DevicePicture, 4> kPictures = {{
    {"None\0", 11002},
    {"1TrayModule\0", 11003},
    {"2TrayModule\0", 11004},
    {"3TrayModule\0", 11005},
}};

}  // namespace

std::span<const ModelRow> ModelRows() { return kModels; }

const ModelRow& FindModel(WORD printer_type) {
  // The bound stops one short of the terminating row, which is reached through the fallback below
  // instead.
  for (std::size_t i = 0; i + 1 < kModels.size(); ++i)
    if (kModels[i].printer_type == printer_type) return kModels[i];
  // A reference to a row of zeros spares callers a null check; a null name tells them that the
  // type is unknown.
  return kModels.back();
}

const DeviceRecord* FindDeviceRecord(WORD printer_type) {
  for (const DeviceRecord& device : kDevices)
    if (device.printer_type == printer_type) return &device;
  return nullptr;
}

std::span<const DWORD> SupportedFunctionIds() { return kSupported; }

std::span<const DevicePicture> DevicePictures() { return kPictures; }

}  // namespace tamsfr
