// The document sheet's side of the settings hand-over: the settings
// extension put back when a sheet is made, and kept at OK where the next
// job and the next sheet find it.
#include <cstring>

#include "controls/page_data.h"
#include "core/handover/settings_handover.h"
#include "drivershared/handles.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "sheet/sheet_host.h"

using vorl::DDMID;

namespace vorlui {

bool RestoreSheetSettings(HANDLE printer, SettingsBuffers& buffers, int sheet_type) {
  const SettingsView settings = SettingsView::OfBlock(buffers.settings, buffers.priv);
  const std::int32_t in_user_store = settings.Int(DDMID::SettingsInUserStore).value_or(0);
  void* extension = buffers.settings + kDriverDevmodeBytes;
  CleanupDirectFaxTempFiles();
  void* tmb = nullptr;
  std::int32_t tmb_size = 0;
  bool loaded = false;
  const std::u16string path(settings.Text(DDMID::SnapshotFilePath).value_or(u""));
  if (!path.empty()) {
    loaded = LoadDeviceSettingsSnapshot(printer, path.c_str(), 0, nullptr, extension, &tmb, &tmb_size) == 1;
    // A file that cannot be read is forgotten: OK makes a new one.
    if (!loaded && settings.SetText(DDMID::SnapshotFilePath, u"") != SettingStatus::Ok) return false;
  }
  if (!loaded) {
    loaded = LoadDeviceSettingsSnapshot(printer, nullptr, SnapshotStoreOf(in_user_store), nullptr, extension, &tmb,
                                        &tmb_size) == 1;
  }
  if (!loaded && !ReadDefaultDeviceSettings(printer, extension)) return false;
  if (tmb) {
    if (buffers.extra) GlobalFree(buffers.extra);
    buffers.extra = static_cast<std::uint8_t*>(tmb);
    buffers.extra_size = static_cast<std::uint32_t>(tmb_size);
  }
  // The printer-data copy is the printing defaults' own. The device sheet's
  // record already holds the user's fields from the user's store, where its
  // OK keeps them; taking the copy would show, and at OK store, another
  // owner than the user's.
  if (in_user_store != 1 && sheet_type != kDeviceSheet) {
    std::uint8_t user[kUserSettingInfoBytes] = {};
    if (ReadUserSettingInfo(printer, user, kUserSettingInfoFromPrinterData) != 1 ||
        ApplyUserSettingInfo(printer, buffers.priv, user, kUserSettingInfoWhole) != 1)
      return false;
  }
  return true;
}

bool SaveDocumentSheetSettings(PageData* data) {
  if (!data || !data->sheet || !data->current.settings) return false;
  SheetState* sheet = data->sheet;
  SettingsBuffers& current = data->current;
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(sheet->printer, 2)));
  if (!info || !info->pPrinterName) return false;
  const SheetHost host = IdentifySheetHost(data->sheet_window, info->pPrinterName, sheet->kind);

  const bool for_printer = host == SheetHost::kPrintersFolder;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE opened = nullptr;
  if (!OpenPrinterW(info->pPrinterName, &opened, for_printer ? &all : nullptr)) return false;
  const UniquePrinter printer(opened);

  const SettingsView settings = SettingsView::OfBlock(current.settings, current.priv);
  std::int32_t store = for_printer ? kSnapshotInPrinterData : kSnapshotInUserRegistry;
  bool to_file = false;
  if (host == SheetHost::kApplication) {
    // The file the DEVMODE names is written again only when it is one the
    // driver made and still there; any other name (a pipe, another file)
    // is replaced by a new file of the driver's own.
    const std::u16string named(settings.Text(DDMID::SnapshotFilePath).value_or(u""));
    to_file = (!named.empty() && IsDriverSnapshotFile(named.c_str()) &&
               GetFileAttributesW(named.c_str()) != INVALID_FILE_ATTRIBUTES) ||
              MakeSnapshotFile(settings);
  }
  // Kept anywhere but a file, the DEVMODE names no file: the job would
  // read an older snapshot from it.
  if (!to_file && settings.SetText(DDMID::SnapshotFilePath, u"") != SettingStatus::Ok) return false;
  if (settings.SetNumber(DDMID::SettingsInUserStore, for_printer ? 0 : 1) != SettingStatus::Ok) return false;

  const void* extension = current.settings + kDriverDevmodeBytes;
  const auto tmb_size = static_cast<std::int32_t>(current.extra_size);
  if (to_file) {
    const std::u16string path(settings.Text(DDMID::SnapshotFilePath).value_or(u""));
    if (SaveDeviceSettingsSnapshot(printer.get(), path.c_str(), 0, nullptr, 0, extension, current.extra, tmb_size) ==
        1) {
      RegisterDocumentTempFile(data->sheet_window, path.c_str(), 0);
    } else {
      // What cannot go to the file goes to the user's store, and the
      // DEVMODE says so.
      (void)DeleteFileW(path.c_str());
      if (settings.SetText(DDMID::SnapshotFilePath, u"") != SettingStatus::Ok) return false;
      to_file = false;
    }
  }
  // A failed write of the store leaves the job the model's defaults; the
  // DEVMODE still says where the settings were meant to be.
  if (!to_file)
    (void)SaveDeviceSettingsSnapshot(printer.get(), nullptr, store, nullptr, 0, extension, current.extra, tmb_size);
  std::uint8_t user[kUserSettingInfoBytes] = {};
  if (ExtractUserSettingInfo(printer.get(), current.priv, user) == 1)
    (void)WriteUserSettingInfo(printer.get(), user,
                               for_printer ? kUserSettingInfoFromPrinterData : kUserSettingInfoSectionA);
  return true;
}

}  // namespace vorlui
