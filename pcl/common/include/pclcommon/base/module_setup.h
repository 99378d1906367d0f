// Where a PCL module lives and what it loads from there. vorlui and vorlgfx
// each link their own copy of the common library, so each keeps its own
// module state: its handle, file path and directory, and the outside resource
// file vorlres.vrs that every dialog template, text, bitmap and icon of the
// PCL driver comes from. The state is set by the DLL entry and not locked.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

// String resources of the module itself (vorlui's and vorlgfx's own string
// tables): the file names of the data-access DLL and of the resource file.
inline constexpr UINT kDataAccessFileNameStringId = 32766;
inline constexpr UINT kResourceFileNameStringId = 32767;

// The smallest buffer GetModuleDirectory fills, in bytes (MAX_PATH characters).
inline constexpr DWORD kModuleDirectoryBufferBytes = MAX_PATH * sizeof(WCHAR);

// Counts one more user of the module state. The first set-up records
// `module`, its full file path (GetModuleFileNameW, or `path` when that
// fails), the directory (up to and including the last '\') and the resource
// file path: the directory followed by string 32767 of the module, recorded
// only when it fits a MAX_PATH buffer with its terminator. Both DLL entries
// call it at process attach with a null `path`.
void InitModulePaths(HMODULE module, const WCHAR* path);

// Counts one user less; the release of the last user clears the module handle
// and the paths, and frees the resource file when it was loaded.
void ReleaseModulePaths();

// At process detach: when there are users, drops them all at once, so the
// resource file is freed whatever the count was.
void ResetModulePaths();

// The recorded module handle; null before set-up and after the last release.
[[nodiscard]] HMODULE GetDriverModuleHandle();

// Copies the module directory (with its trailing '\', cut to fit and
// terminated) into `buffer` of `byte_size` bytes: 1; 0 when the buffer is
// null or smaller than kModuleDirectoryBufferBytes. A directory left empty
// (the module's path could not be read) comes with the last error that says
// why.
[[nodiscard]] int GetModuleDirectory(WCHAR* buffer, DWORD byte_size);

// The handle of the resource file, loaded on first use; null when it cannot
// be loaded (every text and template lookup then fails).
[[nodiscard]] HMODULE GetResourceModule();

// Loads the resource file, only after set-up and while it is not loaded: from
// the recorded resource file path or, when none was recorded, from the
// directory and string 32767 (giving up when they do not fit MAX_PATH). The
// file is loaded with LOAD_WITH_ALTERED_SEARCH_PATH and
// DONT_RESOLVE_DLL_REFERENCES, so no code of it runs. TRUE when it is loaded
// afterwards.
[[nodiscard]] BOOL LoadResourceModule();

// Joins the module directory and string `string_id` of `module` into `out`
// (MAX_PATH characters): false before set-up, when the directory is not known,
// the string is missing or the joined path does not fit. Used for the files the module
// finds beside itself by a name in its string table.
[[nodiscard]] bool BuildModuleSiblingPath(HMODULE module, UINT string_id, WCHAR (&out)[MAX_PATH]);
