// The printer's stored record: its upgrade, and storing it without the
// user's own fields.
#include "pclcommon/devmode/printer_data_upgrade.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "devmode/convert_internal.h"
#include "drivershared/handles.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/record_convert.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/printer_identity.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_internal.h"

using vorl::DDMID;

namespace {

// Records of layouts after this one keep the user's fields only in the
// per-user store.
constexpr std::uint32_t kLastLayoutWithUserFields = 0x4004;
// The model text that names the user-mode rendering module.
constexpr int kRenderingModuleSelector = 2;
// Both field lists of UserSettingInfo.
constexpr int kApplyBothLists = 0;

using UserInfo = std::array<std::uint8_t, kUserSettingInfoBytes>;

// Moves the user's own settings between the record and the per-user store.
// The printer is used as opened by its name with all access; when that
// fails the caller's handle is used, and a refusal for lack of access makes
// no printer identity (nor anything else a writer of the per-user store
// would make it for).
void MoveUserSettings(HANDLE printer, void* record, std::uint32_t layout) {
  UniquePrinter own;
  bool denied = false;
  std::u16string name;
  if (GetPrinterName(printer, name)) {
    own = OpenPrinterByName(name.c_str(), PRINTER_ALL_ACCESS);
    if (!own) denied = GetLastError() == ERROR_ACCESS_DENIED;
  }
  HANDLE use = own ? own.get() : printer;
  // Each step is for the user's and the printer's later use: the record
  // upgrades whether or not one of them succeeds.
  UserInfo info{};
  if (layout > kLastLayoutWithUserFields) {
    if (!denied) {
      PrinterIdentity id{};
      (void)EnsurePrinterId(use, &id);
    }
    if (ReadUserSettingInfo(use, info.data(), kUserSettingInfoWhole))
      // A field that cannot be applied keeps the record's own value.
      (void)ApplyUserSettingInfo(use, record, info.data(), kApplyBothLists);
  } else if (HasStoredUserSettingInfo(use)) {
    if (ReadUserSettingInfo(use, info.data(), kUserSettingInfoWhole))
      (void)ApplyUserSettingInfo(use, record, info.data(), kApplyBothLists);
  } else if (!denied && ExtractUserSettingInfo(use, record, info.data())) {
    (void)WriteUserSettingInfo(use, info.data(), kUserSettingInfoWhole);
  }
}

// A record handed on as it is states what it is: today's size and both of
// today's versions. One of today's driver whose size or layout word says
// otherwise is damaged; the conversion makes it again from the defaults.
bool IsCurrentRecord(std::span<const std::uint8_t> stored) {
  std::uint32_t size = 0, layout = 0, driver = 0;
  return stored.size() == kPrinterDataRecordBytes && ReadStoredSetting(stored, DDMID::RecordSize, size) &&
         size == kPrinterDataRecordBytes && ReadStoredSetting(stored, DDMID::RecordVersion1, layout) &&
         layout == kRecordVersion1 && ReadStoredSetting(stored, DDMID::RecordVersion2, driver) &&
         driver == kRecordVersion2;
}

int DefaultsWithPolicy(void* target, ModelContext* model) {
  if (!BuildDefaultSettings(model, nullptr, target, kDefaultSettingsPrinterName)) return 0;
  if (model) ApplyPolicy(model->policy, nullptr, target, kPolicyApplyEnforced);
  return 1;
}

}  // namespace

int UpgradePrinterData(HANDLE printer, void* target, ModelContext* model) {
  if (!target) return 0;
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
  void* buffer = record.data();
  auto size = static_cast<std::int32_t>(kPrinterDataRecordBytes);
  std::uint32_t layout = 0;
  if (!printer ||
      ReadChunkedPrinterData(printer, &size, static_cast<std::int32_t>(PrinterDataBlob::kPrinterData), &buffer, 1) !=
          1 ||
      size <= 0 ||
      !ReadStoredSetting(std::span(record).first(static_cast<std::size_t>(size)), DDMID::RecordVersion1, layout))
    return DefaultsWithPolicy(target, model);

  MoveUserSettings(printer, record.data(), layout);
  const std::span<const std::uint8_t> stored = std::span(record).first(static_cast<std::size_t>(size));
  if (IsCurrentRecord(stored)) {
    std::memcpy(target, record.data(), kPrinterDataRecordBytes);
  } else if (ConvertRecordToCurrent(stored, target, model) < 0) {
    return DefaultsWithPolicy(target, model);
  }
  if (model) ApplyPolicy(model->policy, nullptr, target, kPolicyApplyEnforced);
  return 1;
}

BOOL GetUpgradedPrinterData(HANDLE printer, void* buffer, DWORD* size) {
  if (!size) return FALSE;
  if (!buffer) {
    if (*size != 0) return FALSE;
    *size = static_cast<DWORD>(kPrinterDataRecordBytes);
    return TRUE;
  }
  if (*size < kPrinterDataRecordBytes) return FALSE;
  ModelContext* model = OpenModelDatabase(printer);
  if (!model) return FALSE;
  const int result = UpgradePrinterData(printer, buffer, model);
  CloseModelDatabase(model);
  return result == 1 ? TRUE : FALSE;
}

int WriteUserModeDriverName(HANDLE printer) {
  std::u16string name;
  if (!GetPrinterName(printer, name)) return 0;
  UniquePrinter own = OpenPrinterByName(name.c_str(), PRINTER_ALL_ACCESS);
  if (!own) return 0;
  UniqueModelContext model(OpenModelDatabase(own.get()));
  if (!model) return 0;
  ModelText text;
  if (ReadModelStringBySelector(model->model, kRenderingModuleSelector, text) != kPclOk || !text.present()) return 0;
  const std::u16string_view module = text.view();
  const auto bytes = static_cast<DWORD>(module.size() * sizeof(WCHAR));
  std::vector<std::uint8_t> data(bytes);
  if (bytes) std::memcpy(data.data(), module.data(), bytes);
  return SetPrinterDataW(own.get(), const_cast<LPWSTR>(kUserModeDriverValue), REG_SZ, data.data(), bytes) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int SavePrinterData(HANDLE printer, void* record, int save_record) {
  // The rendering module's name is for the spooler; saving goes on without it.
  (void)WriteUserModeDriverName(printer);
  if (!save_record) return 1;
  if (!printer || !record) return 0;
  UserInfo own{};
  if (!ExtractUserSettingInfo(printer, record, own.data())) return 0;
  const auto kind = static_cast<std::int32_t>(PrinterDataBlob::kPrinterData);
  const auto bytes = static_cast<std::int32_t>(kPrinterDataRecordBytes);
  // The first step that fails names the failure; the later ones run all the
  // same.
  DWORD cause = ERROR_SUCCESS;
  const auto step = [&cause](bool done) {
    if (!done && cause == ERROR_SUCCESS) cause = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE;
    return done;
  };
  bool ok = step(WriteChunkedPrinterData(printer, record, bytes, kind) == 1);
  UserInfo defaults = own;
  ok = step(FillDefaultUserSettingInfo(printer, defaults.data()) == 1) && ok;
  ok = step(ApplyUserSettingInfo(printer, record, defaults.data(), kApplyBothLists) == 1) && ok;
  ok = step(WriteChunkedPrinterData(printer, record, bytes, kind) == 1) && ok;
  // The caller's record goes back to the caller's own fields in every case.
  ok = step(ApplyUserSettingInfo(printer, record, own.data(), kApplyBothLists) == 1) && ok;
  if (!ok) SetLastError(cause);
  return ok ? 1 : 0;
}

int MapFileReadOnly(const WCHAR* path, void** holder, const void** view, DWORD* size) {
  if (!path || !holder || !view) return 0;
  UniqueHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return 0;
  if (size) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file.get(), &high);
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return 0;
    *size = low;
  }
  UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return 0;
  void* mapped = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (!mapped) return 0;
  *holder = mapped;
  *view = mapped;
  return 1;
}

int ReturnZero(HANDLE, HMODULE) { return 0; }

int ReturnTrue() { return 1; }
