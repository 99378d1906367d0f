// The settings extension a job prints with: where the document sheet saved
// it for the job (a temporary snapshot file the job's DEVMODE names, the
// user's registry store or printer data), restored when the document starts,
// and new snapshot files for a job's own extension.
#pragma once

#include <cstdint>

#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "vplat/windows.h"

// The store SettingsInUserStore names: the user's registry store for 1, else
// printer data.
[[nodiscard]] constexpr std::int32_t SnapshotStoreOf(std::int32_t in_user_store) {
  return in_user_store == 1 ? kSnapshotInUserRegistry : kSnapshotInPrinterData;
}

// Where RestoreJobSettingsExtension found the extension.
enum class JobExtensionSource : std::uint8_t {
  kFile,      // the snapshot file SnapshotFilePath names
  kStore,     // the store SettingsInUserStore names
  kDefaults,  // the model's defaults
  kNone,      // nothing could be read: the extension is as it came
};

// Puts into the job's settings extension (`settings` views a whole
// SettingsBlock) the one the sheet saved for it: from the temporary file
// SnapshotFilePath names (unless it is empty or names a pipe), else from the
// store SettingsInUserStore names, else the model's defaults. A file of the
// driver's that is there but cannot be read gives way to the store too;
// `file_error` (when given) then receives the cause (ERROR_FILE_CORRUPT for
// bytes that are no snapshot), for a job that finds a setting missing
// afterwards to name it; ERROR_SUCCESS otherwise, a file not there included.
JobExtensionSource RestoreJobSettingsExtension(HANDLE printer, const SettingsView& settings,
                                               DWORD* file_error = nullptr);

// Makes a new temporary snapshot file and names it in SnapshotFilePath: a
// file of the machine's temporary directory created with a name of its own
// ("KVF" and a number), never one that was there before. False, with the
// setting untouched and no file left, when none can be made or its name does
// not fit the setting whole.
[[nodiscard]] bool MakeSnapshotFile(const SettingsView& settings);
