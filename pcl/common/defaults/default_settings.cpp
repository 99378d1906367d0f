// Computing defaults through the descriptors, the model database and the
// administrator policy; building whole default settings; validating a
// setting's value.
#include "pclcommon/defaults/default_settings.h"

#include <cstring>

#include "base/global_text.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// The type a setting is handed out and taken in: its exchange type when it
// has one, else its stored type; 0 for an id without a row.
std::uint16_t OwnType(DDMID id) {
  vorl::DmaStatus status;
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
  if (!row) return 0;
  return vorl::to_u16(row->exchange != vorl::SettingValueType::None ? row->exchange : row->type);
}

bool IsBlockType(std::uint16_t type) { return type == kValueText || type == kValueLogFont; }

// A text value of the slot, or null.
WCHAR* SlotPointer(const void* slot) {
  WCHAR* p = nullptr;
  std::memcpy(&p, slot, sizeof p);
  return p;
}

int FromConstant(const DescriptorConstant& c, void* slot, std::uint16_t* out_type, std::int32_t* out_size) {
  std::memset(slot, 0, 8);
  if (c.type == kValueText) {
    const std::size_t length = static_cast<std::size_t>(c.length);
    std::u16string_view text = TextView(c.text);
    if (text.size() > length) text = text.substr(0, length);
    WCHAR* block = NewGlobalText(text, 2 * length + 2);
    if (!block) return 0;
    std::memcpy(slot, &block, sizeof block);
    *out_type = kValueText;
    *out_size = static_cast<std::int32_t>(2 * length + 2);
    return 1;
  }
  std::uint8_t bytes[8];
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(c.value));
  vbytes::store_u32(bytes + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(c.value) >> 32));
  if (!StoreTypedValue(c.type, slot, bytes)) return 0;
  *out_type = c.type;
  *out_size = GetSettingValueSize(slot, c.type, -1);
  return 1;
}

// The model database's default: 1, or 0 with the status set.
int FromModel(ModelContext* context, DDMID id, void* slot, std::uint16_t* out_type, std::int32_t* out_size,
              std::int32_t* status) {
  ModelDefault value;
  std::uint16_t error = kModelUiFailed;
  if (!GetModelDefault(context, id, value, &error)) {
    *status = error;
    return 0;
  }
  std::memset(slot, 0, 8);
  if (value.type == model_type::kText) {
    WCHAR* block = NewGlobalText(value.text);
    if (!block) {
      *status = kModelUiNoMemory;
      return 0;
    }
    std::memcpy(slot, &block, sizeof block);
    *out_type = kValueText;
    *out_size = GetSettingValueSize(slot, kValueText, -1);
  } else {
    std::uint8_t bytes[4];
    vbytes::store_u32(bytes, static_cast<std::uint32_t>(value.number));
    if (!StoreTypedValue(value.type, slot, bytes)) return 0;  // a type no setting has
    *out_type = value.type;
    *out_size = GetSettingValueSize(slot, value.type, -1);
  }
  *status = kDefaultProduced;
  return 1;
}

const PolicyRecord* PolicyOf(const ModelContext* context) { return context ? context->policy : nullptr; }

}  // namespace

int ComputeSettingDefault(ModelContext* context, void* record, const WCHAR* printer_name,
                          const DescriptorEntry* entry, void* slot, std::uint16_t* out_type,
                          std::int32_t* out_size, std::int32_t* out_status) {
  std::int32_t scratch_status = 0;
  std::int32_t& status = out_status ? *out_status : scratch_status;
  status = kDefaultFailed;
  if (!entry || !slot || !out_type || !out_size) return 0;

  int produced = 0;
  const DefaultDescriptor* d = entry->descriptor;
  if (d && (d->operations & kDescriptorDefault)) {
    if (d->constant && (d->constant->flags & 1)) {
      produced = FromConstant(*d->constant, slot, out_type, out_size);
    } else if (d->handler) {
      DescriptorDefaultArgs args{record, printer_name, out_type, slot, out_size};
      produced = d->handler(context, kDescriptorDefault, entry->id, &args) == 1 ? 1 : 0;
    }
    if (produced) status = kDefaultProduced;
  } else {
    produced = FromModel(context, entry->id, slot, out_type, out_size, &status);
  }

  // The policy's value replaces what was produced. A setting the model gives
  // no default keeps the policy's value as its default, in its own type.
  if (produced) {
    if (!IsBlockType(*out_type)) (void)GetPolicyDefault(entry->id, PolicyOf(context), slot, *out_type);
  } else {
    const std::uint16_t type = OwnType(entry->id);
    alignas(8) std::uint8_t value[8] = {};
    if (type != 0 && !IsBlockType(type) && GetPolicyDefault(entry->id, PolicyOf(context), value, type)) {
      std::memcpy(slot, value, sizeof value);
      *out_type = type;
      *out_size = GetSettingValueSize(slot, type, -1);
      status = kDefaultProduced;
      produced = 1;
    }
  }
  return produced;
}

int ReleaseSettingDefaultValue(const DescriptorEntry* /*entry*/, void* slot, std::uint16_t type) {
  if (!slot || !IsBlockType(type)) return 1;
  if (WCHAR* block = SlotPointer(slot)) GlobalFree(block);
  std::memset(slot, 0, sizeof(void*));
  return 1;
}

int GetSettingDefault(ModelContext* context, DDMID id, std::uint16_t* out_type, std::int32_t* out_size,
                      void* slot) {
  const DescriptorEntry* entry = FindDefaultDescriptor(id);
  if (!entry) return -1;
  std::int32_t status = 0;
  if (ComputeSettingDefault(context, nullptr, nullptr, entry, slot, out_type, out_size, &status)) return 1;
  return status == kDefaultNoModelDefault ? 2 : -1;
}

void ReleaseSettingDefault(DDMID id, void* slot, std::uint16_t type) {
  ReleaseSettingDefaultValue(FindDefaultDescriptor(id), slot, type);
}

int ApplySettingDefault(ModelContext* context, void* block, DDMID id, void* record) {
  const DescriptorEntry* entry = FindDefaultDescriptor(id);
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::int32_t status = 0;
  if (!ComputeSettingDefault(context, record, nullptr, entry, slot, &type, &size, &status)) return 1;
  const int written = WriteSettingValue(id, block, record, -1, type, slot);
  ReleaseSettingDefaultValue(entry, slot, type);
  return written ? 1 : 0;
}

int BuildDefaultSettings(ModelContext* context, void* block, void* record, const WCHAR* printer_name) {
  if (block) ZeroSettingsBlock(block, kRecordKindSettingsBlock);
  if (record) std::memset(record, 0, kPrinterDataRecordBytes);

  // Every group is filled as far as it goes; one that ends early fails the
  // whole build, whatever the groups after it do.
  bool complete = true;
  for (std::int32_t group = 0; group < kDescriptorGroups; ++group) {
    const DescriptorEntry* entries = nullptr;
    std::uint16_t count = 0;
    std::int16_t store = 0;
    if (!GetDescriptorGroup(group, &entries, &count, &store)) return 0;
    if ((store == 2 && !record) || (store != 2 && !block) || count == 0) continue;
    for (std::uint16_t i = 0; i < count; ++i) {
      const DescriptorEntry& entry = entries[i];
      alignas(8) std::uint8_t slot[8] = {};
      std::uint16_t type = 0;
      std::int32_t size = 0;
      std::int32_t status = 0;
      if (ComputeSettingDefault(context, record, printer_name, &entry, slot, &type, &size, &status)) {
        const int written = WriteSettingValue(entry.id, block, record, size, type, slot);
        const int released = ReleaseSettingDefaultValue(&entry, slot, type);
        if (written && released) continue;
      } else if (status == kDefaultNoModelDefault) {
        continue;
      }
      complete = false;
      break;
    }
  }
  return complete ? 1 : 0;
}

int ValidateSettingValue(ModelContext* context, DDMID id, void* devmode, void* record,
                         std::uint16_t operation) {
  const SettingsView view = SettingsView::OfBlock(devmode, record);
  if (!view.Holds(id)) return 0;
  const SettingResult<SettingValue> stored = view.Read(id);
  // A value in its place that vorldata could not read is no invalid value:
  // taken for one, the caller's settings would give way to defaults. Nor is
  // one the model could not be read to check (-1 from the model's answer).
  if (!stored) return -1;
  const DescriptorEntry* entry = FindDefaultDescriptor(id);
  if (!entry) return 0;
  const DefaultDescriptor* d = entry->descriptor;
  if (!d || !d->handler || (operation == kDescriptorValidate && !(d->operations & kDescriptorValidate))) {
    const void* value = IsBlockType(stored->type) ? stored->Address() : stored->slot;
    return HasModelOptionValue(context, id, value);
  }
  DescriptorCheckArgs args{stored->slot, devmode, record, stored->type};
  return d->handler(context, operation, id, &args);
}
