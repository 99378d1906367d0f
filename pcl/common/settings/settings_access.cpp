// The binding to vorldata: loading and counting the DLL, binding its two
// entry points by name on first use, and the typed wrappers around them.
#include "pclcommon/settings/settings_access.h"

#include <cstring>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "settings/vorldata_calls.h"
#include "vorldata/dma_exports.h"

using vorl::DDMID;

namespace {

struct DataAccessBinding {
  HMODULE module = nullptr;
  LONG references = 0;
  PFN_dma_GetValue get = nullptr;
  PFN_dma_SetValue set = nullptr;
  // Why the DLL could not be loaded, for each read and write it then fails.
  DWORD load_error = ERROR_MOD_NOT_FOUND;
};

DataAccessBinding& Binding() {
  static DataAccessBinding binding;
  return binding;
}

// Binds an entry point when it is not yet bound; false (the next call asks
// again) when the DLL or the entry is missing.
template <typename Fn>
bool Bind(Fn& entry, const char* name) {
  if (entry) return true;
  const HMODULE module = Binding().module;
  if (!module) {
    SetLastError(Binding().load_error);
    return false;
  }
  const FARPROC proc = GetProcAddress(module, name);
  if (!proc) return false;
  entry = reinterpret_cast<Fn>(proc);
  return true;
}

// Width in bytes of a number of `type` as GetSettingNumber and
// WriteSettingValueV take it; 0 for no such type.
std::int32_t NumberWidth(std::uint16_t type) {
  switch (type) {
    case 1:
    case 4:
    case 5: return 4;
    case 2:
    case 3: return 2;
    case 8: return 1;
    default: return 0;
  }
}

}  // namespace

int LoadDataAccessLibrary(HMODULE module) {
  DataAccessBinding& b = Binding();
  if (b.references++ != 0) return 1;
  b.load_error = ERROR_MOD_NOT_FOUND;
  if (!module) return 0;
  WCHAR path[MAX_PATH];
  if (BuildModuleSiblingPath(module, kDataAccessFileNameStringId, path)) b.module = LoadLibraryW(path);
  if (!b.module) b.load_error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_MOD_NOT_FOUND;
  return b.module ? 1 : 0;
}

void UnloadDataAccessLibrary() {
  DataAccessBinding& b = Binding();
  if (b.references == 0) return;
  if (--b.references != 0) return;
  if (b.module) FreeLibrary(b.module);
  b.module = nullptr;
  b.get = nullptr;
  b.set = nullptr;
}

// The exports answer a status by its number; the library's own code for a
// missing vorldata is Failed's.
static_assert(kPclDataAccessMissing == vorl::to_u16(SettingStatus::Failed));

SettingStatus ReadThroughVorldata(DDMID id, void* devmode, void* record, std::uint16_t* out_type,
                                  std::int32_t* out_size, void* value) {
  DataAccessBinding& b = Binding();
  if (!Bind(b.get, kDmaGetValueName)) return SettingStatus::Failed;
  WORD type = 0;
  LONG size = 0;
  WORD store = 0;
  WORD answer = 0;
  // A fault raised inside vorldata ends this one read, not the process. The
  // platform has no structured exceptions: what is contained is an exception
  // thrown through the entry point; an access violation still ends the process.
  try {
    answer = b.get(vorl::to_u16(id), static_cast<DEVMODEW*>(devmode), record, &type, &size, value, &store);
  } catch (...) {
    TraceWrite(u"An exception occurred in dma_GetValue. wFuncID[0x%04x]", static_cast<int>(vorl::to_u16(id)));
    if (out_type) *out_type = kValueInt32;
    return SettingStatus::Failed;
  }
  if (out_type) *out_type = type;
  if (out_size) *out_size = size;
  const auto status = static_cast<SettingStatus>(answer);
  if (status != SettingStatus::Ok || !value) return status;

  // A text or LOGFONTW arrives as its offset in its store; the caller gets
  // its address in the caller's buffers.
  if (type == kValueText || type == kValueLogFont) {
    std::uint64_t offset = 0;
    std::memcpy(&offset, value, sizeof offset);
    std::uint8_t* base = nullptr;
    switch (store) {
      case 0: base = static_cast<std::uint8_t*>(devmode); break;
      case 1: base = static_cast<std::uint8_t*>(devmode) + kDriverDevmodeBytes; break;
      case 2: base = static_cast<std::uint8_t*>(record); break;
      default: return SettingStatus::Failed;
    }
    if (!base) return SettingStatus::Failed;
    void* address = base + offset;
    std::memcpy(value, &address, sizeof address);
  }
  return status;
}

SettingStatus WriteThroughVorldata(DDMID id, void* devmode, void* record, std::uint16_t type, std::int32_t size,
                                   const void* value) {
  DataAccessBinding& b = Binding();
  if (!Bind(b.set, kDmaSetValueName)) return SettingStatus::Failed;
  return static_cast<SettingStatus>(b.set(vorl::to_u16(id), static_cast<DEVMODEW*>(devmode), record, type, size,
                                          value));
}

PclStatus GetSettingValue(DDMID id, void* devmode, void* record, std::uint16_t* out_type,
                          std::int32_t* out_size, void* value) {
  return vorl::to_u16(ReadThroughVorldata(id, devmode, record, out_type, out_size, value));
}

PclStatus SetSettingValue(DDMID id, void* devmode, void* record, std::uint16_t type, std::int32_t size,
                          const void* value) {
  return vorl::to_u16(WriteThroughVorldata(id, devmode, record, type, size, value));
}

std::uint64_t GetSettingNumber(void* devmode, void* record, DDMID id, std::uint16_t expected_type) {
  if (!devmode) return 0;
  const std::int32_t width = NumberWidth(expected_type);
  if (width == 0 && expected_type != kValueText) return 0;
  const SettingResult<SettingValue> v = SettingsView::OfBlock(devmode, record).Read(id);
  if (!v) return 0;
  if (expected_type != kValueText && v->size != width) return 0;
  return v->Bits();
}

std::int32_t WriteSettingValueV(void* devmode, void* record, DDMID id, std::uint16_t type, std::int32_t value) {
  if (!devmode) return -1;
  const std::uint32_t number = static_cast<std::uint32_t>(value);
  // A type without a number width writes nothing.
  (void)SettingsView::OfBlock(devmode, record).SetTyped(id, type, number);
  return 0;
}

int WriteSettingValue(DDMID id, void* devmode, void* record, std::int32_t size, std::uint16_t type,
                      const void* value) {
  if (!value) return 0;
  if (size == -1) size = GetSettingValueSize(value, type, -1);
  return SetSettingValue(id, devmode, record, type, size, value) == kPclOk ? 1 : 0;
}
