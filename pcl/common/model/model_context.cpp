// The model database context and the query forms for the user interface.
#include "pclcommon/model/model_context.h"

#include <cstring>
#include <new>

#include "model/model_cache.h"
#include "model/model_hooks.h"
#include "model/model_system.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

void SetError(std::uint16_t* error, PclStatus status) {
  // A null error means the caller does not want the code, as in FeatureDisplayName.
  if (error) *error = ModelUiError(status);
}

// Says that both file objects exist, not that bytes were loaded into them; the reading calls
// report an unloaded file themselves.
bool HasFiles(const ModelContext* c) { return c && c->model && c->base; }

}  // namespace

// Statuses without a code of their own, kPclBadArgument among them, come out as kModelUiFailed.
std::uint16_t ModelUiError(PclStatus status) {
  if (status == kPclOk) return kModelUiOk;
  if (status == kPclNotFound) return kModelUiNotFound;
  if (status == kPclOutOfMemory) return kModelUiNoMemory;
  return kModelUiFailed;
}

ModelContext* CreateModelContext() {
  auto* c = new (std::nothrow) ModelContext;
  if (!c) return nullptr;
  // Value-initialised so that loaded starts null: LoadModelDatabaseFiles refuses a file object
  // whose loaded is set.
  c->model = new (std::nothrow) ModelFile{};
  c->base = new (std::nothrow) ModelFile{};
  if (!c->model || !c->base) {
    // Copes with a half-built context, as deleting a null file pointer does nothing.
    FreeModelContext(c);
    return nullptr;
  }
  return c;
}

// Frees the policy, the two file objects and the context, but not the bytes the files hold. Loaded
// files must go through UnloadModelDatabaseFiles first.
void FreeModelContext(ModelContext* context) {
  if (!context) return;
  // Comes before the deletes: a later context may be allocated at the same address and would
  // otherwise match the old entry in the cache's lent table. The cache calls this with its lock
  // already held, which its recursive mutex permits.
  model_cache::Forget(context);
  if (context->policy && GetModelHooks().free_policy) GetModelHooks().free_policy(context->policy);
  delete context->model;
  delete context->base;
  delete context;
}

ModelContext* OpenModelDatabaseFile(const WCHAR* path) {
  // True with a null context means the cache tried and failed, so null is returned without a
  // second attempt. False alone leads to the direct load below.
  if (ModelContext* kept = nullptr; model_cache::Open(path, kept)) return kept;
  ModelContext* c = CreateModelContext();
  if (!c) return nullptr;
  if (LoadModelDatabaseFiles(path, c->model, c->base) != kPclOk) {
    // A failed load has already released whatever bytes it read, so just the context is left to
    // free.
    FreeModelContext(c);
    return nullptr;
  }
  // Loaded last, because the hook receives the context with its files in place. The cache's Open
  // does the same for the contexts it hands out.
  if (GetModelHooks().load_policy) c->policy = GetModelHooks().load_policy(c);
  return c;
}

ModelContext* OpenModelDatabase(HANDLE printer) {
  std::u16string path;
  if (!GetPrinterDataFilePath(printer, path)) return nullptr;
  return OpenModelDatabaseFile(path.c_str());
}

// The context is gone for the caller whatever the answer. 0 may simply mean that the model names
// no base file, since the base then was not loaded.
BOOL CloseModelDatabase(ModelContext* context) {
  if (!HasFiles(context)) {
    FreeModelContext(context);
    return 0;
  }
  // What closing it would answer: both files were loaded.
  const BOOL both = context->model->loaded && context->base->loaded ? 1 : 0;
  // Once this succeeds another thread may already have been lent the context, so nothing in it may
  // be read afterwards; the answer is therefore worked out beforehand.
  if (model_cache::Return(context)) return both;
  const PclStatus s = UnloadModelDatabaseFiles(context->model, context->base);
  FreeModelContext(context);
  return s == kPclOk ? 1 : 0;
}

bool GetPrinterDataFilePath(HANDLE printer, std::u16string& out) {
  out.clear();
  return printer && model_system::PrinterDataFilePath(printer, out);
}

bool GetDriverHelpFile(HANDLE printer, std::u16string& out) {
  out.clear();
  return printer && model_system::DriverHelpFilePath(printer, out);
}

ModelText GetModelName(ModelContext* context, std::uint16_t* error) {
  if (!HasFiles(context)) {
    SetError(error, kPclBadArgument);
    return ModelText{};
  }
  std::unique_ptr<ModelFileHeader> header;
  const PclStatus s = ReadModelFileHeader(context->model, header);
  SetError(error, s);
  if (s != kPclOk) return ModelText{};
  // The header is local and dies here, so the name is moved out of it.
  return std::move(header->model_name);
}

std::uint16_t GetModelColorItem(ModelContext* context) {
  if (!HasFiles(context)) return 0xFFFF;
  std::uint8_t item = 0;
  // An item of 0 counts as unknown, like a failed read: 0 gives 0xFFFF, 1 gives 1, 18 gives 2.
  if (ReadModelHeaderItem(context->model, model_item::kColor, 1, 0, &item) != kPclOk || item == 0) return 0xFFFF;
  // 18 states a colour device as 2 does; the capability answers read it so.
  return item == 2 || item == 18 ? 2 : 1;
}

// The result is an int so that a byte of 0 to 255 stays distinct from -1 for failure.
int GetModelDeviceFlag(ModelContext* context) {
  if (!HasFiles(context)) return -1;
  std::uint8_t item = 0;
  if (ReadModelHeaderItem(context->model, model_item::kDeviceFlag, 1, 0, &item) != kPclOk) return -1;
  return item;
}

std::uint16_t GetModelCopiesLimit(ModelContext* context) {
  if (!HasFiles(context)) return 0;
  return static_cast<std::uint16_t>(ReadModelHeaderValue(context->model, model_item::kCopiesLimit, 2, 0));
}

int GetModelDefault(ModelContext* context, DDMID setting, ModelDefault& out, std::uint16_t* error) {
  out = ModelDefault{};
  if (!HasFiles(context)) {
    SetError(error, kPclBadArgument);
    return 0;
  }
  ModelValue v;
  const PclStatus s = GetModelSettingDefault(context->model, context->base, setting, v);
  SetError(error, s);
  if (s != kPclOk) return 0;
  out.type = v.type;
  if (v.type == model_type::kText) {
    out.text = std::move(v.text);
  } else {
    std::uint8_t b[4];
    CopyModelNumber(v.bytes, b);
    // The number is read unsigned and then taken as signed: 0xFFFFFFFF becomes -1.
    out.number = static_cast<std::int32_t>(vbytes::load_u32(b));
  }
  return 1;
}

int FreeFeatureValue(ModelDefault& value) {
  // Read before the reset clears the type. 0 reports that the value held no text, not an error.
  const bool had_text = value.type == model_type::kText;
  value = ModelDefault{};
  return had_text ? 1 : 0;
}

int GetFeatureInfo(ModelContext* context, DDMID setting, std::uint8_t& list_kind, std::uint16_t& count,
                   const WCHAR*& name, ModelRecordPtr& record, std::uint16_t* error) {
  record.reset();
  name = nullptr;
  list_kind = 0;
  count = 0;
  if (!HasFiles(context)) {
    SetError(error, kPclBadArgument);
    return 0;
  }
  ModelRecordKind kind;
  ModelRecordPtr rec;
  PclStatus s = FindModelRecordByValue(true, context->model, context->base, setting, nullptr, kind, rec);
  // The cast below is valid for these two kinds of record, so another kind is turned into an error
  // first.
  if (s == kPclOk && kind != ModelRecordKind::kOptionFeature && kind != ModelRecordKind::kSettingFeature)
    s = kPclBadArgument;
  SetError(error, s);
  if (s != kPclOk) return 0;
  const auto& f = static_cast<const ModelFeatureRecord&>(*rec);
  list_kind = f.list_kind;
  count = static_cast<std::uint16_t>(f.options.size());
  name = f.name.get();
  // Moving the pointer leaves the record where it is, so name stays valid for as long as the
  // caller holds record.
  record = std::move(rec);
  return 1;
}

int GetFeatureOption(ModelContext* context, DDMID setting, std::uint16_t index,
                     std::unique_ptr<ModelOptionValueCopy>& out, std::uint16_t* error) {
  out.reset();
  if (!HasFiles(context)) {
    SetError(error, kPclBadArgument);
    return 0;
  }
  const PclStatus s = GetFeatureOptionCopy(context->model, context->base, setting, index, out);
  SetError(error, s);
  return s == kPclOk ? 1 : 0;
}

// The pointers handed out belong to the copy and end with it. With a null copy they are left
// unset.
int GetFeatureOptionFields(const ModelOptionValueCopy* copy, const void*& value, const WCHAR*& name,
                           std::uint16_t& type, const ModelBlobCopy*& blob) {
  if (!copy) return 0;
  value = copy->value_data();
  name = copy->name.get();
  type = copy->value_type;
  blob = copy->blob.get();
  return 1;
}

// Answers 1 when the value exists, 0 when it does not or the context has no files, and -1 when the
// lookup failed for another reason.
int HasModelOptionValue(ModelContext* context, DDMID setting, const void* value) {
  if (!HasFiles(context)) return 0;
  ModelRecordKind kind;
  ModelRecordPtr rec;
  const PclStatus s = FindModelRecordByValue(false, context->model, context->base, setting, value, kind, rec);
  if (s == kPclOk) return 1;
  return s == kPclNotFound ? 0 : -1;
}

ModelRecordPtr GetLinkedRecordForValue(ModelContext* context, DDMID setting, const void* value,
                                       ModelRecordKind& kind, std::uint16_t* error) {
  if (!HasFiles(context)) {
    SetError(error, kPclBadArgument);
    return nullptr;
  }
  ModelRecordPtr option;
  PclStatus s = FindModelRecordByValue(false, context->model, context->base, setting, value, kind, option);
  ModelRecordPtr linked;
  // Runs on the option just found, with the kind that lookup gave; a failure of either step
  // reaches the caller through the same status.
  if (s == kPclOk) s = FollowRecordLink(false, context->model, context->base, option.get(), kind, linked);
  SetError(error, s);
  return s == kPclOk ? std::move(linked) : nullptr;
}

int GetModelDefaultValue(ModelContext* context, DDMID setting, ModelValue& out, std::uint16_t* error) {
  out = ModelValue{};
  if (!HasFiles(context)) {
    SetError(error, kPclBadArgument);
    return 0;
  }
  const PclStatus s = GetModelSettingDefault(context->model, context->base, setting, out);
  SetError(error, s);
  return s == kPclOk ? 1 : 0;
}

int ReleaseModelRecord(ModelRecordPtr& record) { return FreeModelRecord(record, -1) == kPclOk ? 1 : 0; }

int FreeModelRecordRef(ModelRecordPtr& record) {
  // A null record counts as already freed and answers 1.
  if (!record) return 1;
  return ReleaseModelRecord(record);
}

std::u16string FeatureDisplayName(ModelContext* context, vorl::DDMID setting, bool one_line, std::size_t max_chars) {
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  // Owns the text that name points to, so it has to outlive the loop below.
  ModelRecordPtr record;
  if (!context || !GetFeatureInfo(context, setting, kind, count, name, record, nullptr) || !name) return {};
  std::u16string text;
  // The limit counts characters kept, not read: "A\nBC" with a limit of 2 gives "AB" when one_line
  // is set, and "A\n" otherwise.
  for (const WCHAR* p = name; *p && text.size() < max_chars; ++p)
    if (!one_line || *p != u'\n') text.push_back(*p);
  return text;
}
