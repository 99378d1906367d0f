// The dispatcher of OupmFunction over the model table.
#include "functions/printer_function.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "functions/device_query.h"
#include "functions/model_table.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/text/string_list.h"

namespace tamsfr {
namespace {

using Id = pscommon::PrinterFunctionId;
// The tray code of a model without a tray table.
constexpr WORD kNoTrayTable = 11;
// The "InputSlot" code that defers to the media type.
constexpr WORD kTrayByMedia = 8;

// The type of the value fixes how many bytes are written: Put<WORD> writes two and Put<DWORD>
// four, so callers name it to match the id's layout. The bytes are copied because the output is an
// untyped address, and a null output is skipped.
template <typename T>
void Put(LPVOID output, T value) {
  if (output) std::memcpy(output, &value, sizeof value);
}

// No capacity reaches this function, so the caller's buffer must hold the text and its NUL: 8
// bytes for "Option2".
void PutText(LPVOID output, const char* text) {
  if (output) std::memcpy(output, text, std::strlen(text) + 1);
}

bool IsListed(DWORD id) {
  for (DWORD listed : SupportedFunctionIds())
    if (listed == id) return true;
  return false;
}

bool IsModel(WORD printer_type) { return FindModel(printer_type).name != nullptr; }

// A table's last row has a null keyword but still carries a code, and that code is the answer for
// a null or unmatched keyword. A model without a table answers 11.
WORD LookUpCode(const CodeRow* table, const char* keyword) {
  if (!table) return kNoTrayTable;
  const CodeRow* row = table;
  for (; row->keyword; ++row)
    if (keyword && std::string_view(row->keyword) == keyword) return row->code;
  return row->code;
}

// The special slot name is tested before the table, so it answers 0 even for a model without a
// tray table, where another name would give 11.
WORD TrayCode(const ModelRow& model, const char* input_slot) {
  if (input_slot && std::string_view(input_slot) == "*UseFormTrayTable") return 0;
  return LookUpCode(model.trays, input_slot);
}

// The test of the pointer in the loop lets a model with a null table end at once with no entry.
const StringEntry* FindString(const ModelRow& model, DWORD id) {
  for (const StringEntry* entry = model.strings; entry && entry->id != 0; ++entry)
    if (entry->id == id) return entry;
  return nullptr;
}

const StorageRow* FindStorage(const ModelRow& model) {
  for (const StorageRow* row = model.storage; row && row->id != 0; ++row)
    if (row->id == 1) return row;
  return nullptr;
}

// An entry that is missing or has no first text still writes an empty string, so the output is
// terminated in either case.
void ReadModelString(const ModelRow& model, DWORD entry_id, LPVOID output) {
  const StringEntry* entry = FindString(model, entry_id);
  PutText(output, entry && entry->texts[0] ? entry->texts[0] : "");
}

// The comparison uses the entry's second text, is exact in case, and answers 0 for a null input or
// a missing entry.
void CompareModelString(const ModelRow& model, DWORD entry_id, LPVOID input, LPVOID output) {
  const StringEntry* entry = FindString(model, entry_id);
  const bool same = entry && entry->texts[1] && input && std::string_view(entry->texts[1]) == static_cast<const char*>(input);
  Put<DWORD>(output, same ? 1 : 0);
}

// The bitmap of the device picture that shows the options the host gives.
DWORD DevicePictureFor(const char* host_answer) {
  if (!host_answer) return 0;
  const pscommon::KeyValueList answer(host_answer, 0);
  pscommon::StringList chosen;
  pscommon::StringList keywords(kInstallableOptionKeywords);
  // The keywords set the order of the chosen options, and pairs with other keywords are ignored.
  // With "Option1", "2TrayModule" in the answer, the chosen list is "2TrayModule", which equals
  // the third picture and gives 11004.
  for (const char* keyword = keywords.First(); keyword; keyword = keywords.Next()) {
    const char* option = answer.GetValue(keyword);
    // A keyword without an option is passed over; an option that cannot be appended ends the
    // search with 0, since a partial list could match the wrong picture.
    if (option && !chosen.Append(option)) return 0;
  }
  for (const DevicePicture& picture : DevicePictures())
    if (chosen.Equals(picture.options)) return picture.bitmap_id;
  return 0;
}

}  // namespace

int AnswerPrinterFunction(DWORD function_id, WORD printer_type, LPVOID input, LPVOID output) {
  // An unknown type gets the row of zeros, so the cases below can read the fields without a check
  // and answer 0, null or an empty text.
  const ModelRow& model = FindModel(printer_type);
  switch (static_cast<Id>(function_id)) {
    case Id::IsSupported: {
      // The id asked about travels in the pointer value itself; it is not an address and must not
      // be read through.
      const auto asked = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(input));
      // PrinterType counts as supported for any type, because a caller uses it to learn the type
      // from a name. For type 4711, id 1 therefore answers 1 and id 102 answers 0.
      const bool yes = asked == static_cast<DWORD>(Id::PrinterType) || (IsModel(printer_type) && IsListed(asked));
      Put<DWORD>(output, yes ? 1 : 0);
      return 1;
    }
    case Id::PrinterType: {
      WORD type = 0;
      // The type passed in plays no part here. The name check skips the terminating row, and a
      // name that matches nothing leaves the type at 0, which FindModel maps to the row of zeros.
      for (const ModelRow& row : ModelRows())
        if (row.name && input && std::string_view(row.name) == static_cast<const char*>(input)) {
          type = row.printer_type;
          break;
        }
      Put<WORD>(output, type);
      return 1;
    }
    // This id and the three after it share one string table: entry 1 serves the first two and
    // entry 2 the others.
    case Id::ReadModelString: ReadModelString(model, 1, output); return 1;
    case Id::CompareModelString: CompareModelString(model, 1, input, output); return 1;
    case Id::UserSizeFeature: ReadModelString(model, 2, output); return 1;
    case Id::IsUserSizeOption: CompareModelString(model, 2, input, output); return 1;
    case Id::TrayCode: Put<WORD>(output, TrayCode(model, static_cast<const char*>(input))); return 1;
    case Id::TrayMediaCode: {
      const auto* options = static_cast<const pscommon::TrayMediaOptions*>(input);
      if (!options) return 0;
      WORD code = TrayCode(model, options->input_slot);
      // Code 8 is replaced by the media table's answer for the media type; another tray code
      // stands as it is.
      if (code == kTrayByMedia) code = LookUpCode(model.media, options->media_type);
      Put<WORD>(output, code);
      return 1;
    }
    case Id::JobControlSupport: Put<WORD>(output, model.job_control_support); return 1;
    case Id::ArchiveSupport: Put<WORD>(output, model.archive_support); return 1;
    case Id::SecurePrintSupport: Put<WORD>(output, model.secure_print_support); return 1;
    case Id::StorageKeyword: {
      const StorageRow* storage = FindStorage(model);
      PutText(output, storage && storage->keyword ? storage->keyword : "");
      return 1;
    }
    case Id::StorageBuiltIn: {
      const StorageRow* storage = FindStorage(model);
      Put<DWORD>(output, storage ? storage->value : 0);
      return 1;
    }
    case Id::DeviceOptionCount: {
      const DeviceRecord* device = FindDeviceRecord(printer_type);
      Put<DWORD>(output, device ? device->option_count : 0);
      return 1;
    }
    case Id::CapabilityBits: Put<DWORD>(output, model.capabilities); return 1;
    case Id::DeviceCommParams: {
      auto* params = static_cast<pscommon::DeviceCommParams*>(output);
      const DeviceRecord* device = FindDeviceRecord(printer_type);
      // The caller must set the size before the call. On a different size or a type without a
      // device record, nothing is written.
      if (!params || params->size != sizeof(pscommon::DeviceCommParams) || !device) return 0;
      params->probe_module = device->probe_module;
      params->device_identity = device->device_identity;
      params->third_text = device->third_text;
      return 1;
    }
    case Id::DeviceOptionQuery:
      // The result is 1 however the query ends, so the outcome has to be read from the answer
      // record.
      QueryDeviceOptions(printer_type, static_cast<const pscommon::DeviceQueryInput*>(input),
                         static_cast<pscommon::DeviceOptionAnswer*>(output));
      return 1;
    // Addresses into the module, valid while it is loaded.
    case Id::FieldRuleAdjustments: Put<const pscommon::FieldRuleRecord*>(output, model.rule_adjustments); return 1;
    case Id::DeviceCodeTable: Put<const pscommon::FieldRuleRecord*>(output, model.device_codes); return 1;
    case Id::InstalledOptionKeywords: {
      // The input points to the output's capacity in bytes. The keyword list takes 9: seven
      // letters and two NULs.
      const auto* capacity = static_cast<const DWORD*>(input);
      if (!capacity || !output) return 0;
      return pscommon::CopyMultiString(static_cast<char*>(output), kInstallableOptionKeywords, *capacity, nullptr)
                 ? 1
                 : 0;
    }
    case Id::DevicePicture: Put<DWORD>(output, DevicePictureFor(static_cast<const char*>(input))); return 1;
    // Asked by the plug-ins when the archive support is refused; no model
    // answers it.
    case Id::ArchiveFunctionCheck: return 0;
  }
  return 0;
}

}  // namespace tamsfr
