// The model database of a printer as the user interface and vorlgfx open it:
// a ModelContext holds the model file, the base file and the administrator
// policy. The context forms of the queries answer 1 for success and 0 for
// failure and write a small error code for the user interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pclcommon/model/model_query.h"

struct PolicyRecord;

struct ModelContext {
  ModelFile* model = nullptr;
  ModelFile* base = nullptr;
  PolicyRecord* policy = nullptr;  // null when the model has no policy file
};

// Error codes of the context forms.
inline constexpr std::uint16_t kModelUiOk = 0;
inline constexpr std::uint16_t kModelUiFailed = 1;
inline constexpr std::uint16_t kModelUiNotFound = 2;
inline constexpr std::uint16_t kModelUiNoMemory = 3;
// 2 for status 2, 3 for status 4, 1 for any other failure.
[[nodiscard]] std::uint16_t ModelUiError(PclStatus status);

// A new context with two unloaded ModelFile objects and no policy.
[[nodiscard]] ModelContext* CreateModelContext();
// Opens the model database of a printer: its driver's data file and the base
// file it names, and the model's administrator policy (a missing policy is no
// failure). Null when any of it cannot be had.
[[nodiscard]] ModelContext* OpenModelDatabase(HANDLE printer);
// The same for a model file given by its path.
[[nodiscard]] ModelContext* OpenModelDatabaseFile(const WCHAR* path);
// Unloads both files and frees the context; TRUE when both had been loaded
// (FALSE also for a model without a base file, and for a null context).
BOOL CloseModelDatabase(ModelContext* context);
// Frees the two ModelFile objects, the policy and the context, without
// unloading the files.
void FreeModelContext(ModelContext* context);

struct ModelContextCloser {
  void operator()(ModelContext* context) const noexcept { CloseModelDatabase(context); }
};
// A model database opened for a while, closed with CloseModelDatabase.
using UniqueModelContext = std::unique_ptr<ModelContext, ModelContextCloser>;

// pDataFile of the printer's driver; false on failure.
[[nodiscard]] bool GetPrinterDataFilePath(HANDLE printer, std::u16string& out);
// pHelpFile of the printer's driver (the help file of its sheets); false on
// failure.
[[nodiscard]] bool GetDriverHelpFile(HANDLE printer, std::u16string& out);
// The model name of the model file's header; an absent text on failure.
[[nodiscard]] ModelText GetModelName(ModelContext* context, std::uint16_t* error);
// Header item 5: 0xFFFF when it is 0 or unreadable, 2 for a colour device
// (2 or 18), else 1.
[[nodiscard]] std::uint16_t GetModelColorItem(ModelContext* context);
// Header item 7, or -1 when unreadable.
[[nodiscard]] int GetModelDeviceFlag(ModelContext* context);
// Header item 4, 0 when unreadable.
[[nodiscard]] std::uint16_t GetModelCopiesLimit(ModelContext* context);

// The model's default of a setting (with the country rules): a text for type
// 6, else the value's bytes (at most four) in the low bytes of `number`.
struct ModelDefault {
  std::uint16_t type = 0;
  std::int32_t number = 0;
  std::u16string text;
};
[[nodiscard]] int GetModelDefault(ModelContext* context, vorl::DDMID setting, ModelDefault& out, std::uint16_t* error);
// Releases a default's text; 1 when there was one.
[[nodiscard]] int FreeFeatureValue(ModelDefault& value);
// The list kind, option count and display name of a setting's feature; the
// name belongs to `record`, which the caller keeps while it uses it.
[[nodiscard]] int GetFeatureInfo(ModelContext* context, vorl::DDMID setting, std::uint8_t& list_kind,
                                 std::uint16_t& count, const WCHAR*& name, ModelRecordPtr& record,
                                 std::uint16_t* error);
// The display name of a setting's feature, copied; with `one_line` its line
// breaks left out, and at most `max_chars` characters. Empty without a
// model, or for a setting it has no name for.
[[nodiscard]] std::u16string FeatureDisplayName(ModelContext* context, vorl::DDMID setting, bool one_line = false,
                                                std::size_t max_chars = std::u16string::npos);
// Option `index` (1-based) of a setting as an option value copy.
[[nodiscard]] int GetFeatureOption(ModelContext* context, vorl::DDMID setting, std::uint16_t index,
                                   std::unique_ptr<ModelOptionValueCopy>& out, std::uint16_t* error);
// The four parts of an option value copy, all owned by it; 0 for null.
[[nodiscard]] int GetFeatureOptionFields(const ModelOptionValueCopy* copy, const void*& value, const WCHAR*& name,
                                         std::uint16_t& type, const ModelBlobCopy*& blob);
// 1 when the model has a record for the value (for a feature, an option with
// that value), 0 when it has none (or there is no model), -1 when the model
// could not be read: a record that could not be read is no answer that the
// value is not an option.
[[nodiscard]] int HasModelOptionValue(ModelContext* context, vorl::DDMID setting, const void* value);
// The record that the option with `value` links to (the paper of a paper
// size, for example); null on failure.
[[nodiscard]] ModelRecordPtr GetLinkedRecordForValue(ModelContext* context, vorl::DDMID setting, const void* value,
                                                     ModelRecordKind& kind, std::uint16_t* error);
// GetModelSettingDefault; 1 when a value was handed out.
[[nodiscard]] int GetModelDefaultValue(ModelContext* context, vorl::DDMID setting, ModelValue& out,
                                       std::uint16_t* error);
// Frees a record of any kind; 1 when one was freed.
[[nodiscard]] int ReleaseModelRecord(ModelRecordPtr& record);
// 1 when the pointer holds no record or the record was freed.
[[nodiscard]] int FreeModelRecordRef(ModelRecordPtr& record);
