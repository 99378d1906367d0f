// The module state of one PCL DLL: paths recorded at process attach and the
// resource file loaded on first use.
#include "pclcommon/base/module_setup.h"

#include <cstring>

namespace {

struct ModuleState {
  HMODULE module = nullptr;
  WCHAR file_path[MAX_PATH] = {};
  WCHAR directory[MAX_PATH] = {};
  WCHAR resource_path[MAX_PATH] = {};  // empty: not recorded
  LONG users = 0;
  HMODULE resource_module = nullptr;
  // Why the module's own path could not be read, for the paths built on it.
  DWORD path_error = ERROR_SUCCESS;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

// Copies `text` into `out` when it fits with its terminator.
template <std::size_t N>
bool CopyIfFits(WCHAR (&out)[N], const WCHAR* text) {
  const int length = lstrlenW(text);
  if (static_cast<std::size_t>(length) >= N) return false;
  std::memcpy(out, text, (static_cast<std::size_t>(length) + 1) * sizeof(WCHAR));
  return true;
}

// Fails for want of the module's directory, naming why it is not known.
bool NoDirectory() {
  const DWORD why = State().path_error;
  SetLastError(why != ERROR_SUCCESS ? why : ERROR_BAD_PATHNAME);
  return false;
}

// The directory and string `string_id` of `module`, joined.
bool JoinDirectoryAndString(const WCHAR* directory, HMODULE module, UINT string_id, WCHAR (&out)[MAX_PATH]) {
  const int dir_length = lstrlenW(directory);
  if (dir_length == 0) return NoDirectory();
  WCHAR name[MAX_PATH] = {};
  const int name_length = LoadStringW(module, string_id, name, MAX_PATH);
  if (name_length <= 0 || dir_length + name_length >= static_cast<int>(MAX_PATH)) return false;
  std::memcpy(out, directory, static_cast<std::size_t>(dir_length) * sizeof(WCHAR));
  std::memcpy(out + dir_length, name, (static_cast<std::size_t>(name_length) + 1) * sizeof(WCHAR));
  return true;
}

}  // namespace

void InitModulePaths(HMODULE module, const WCHAR* path) {
  ModuleState& s = State();
  if (s.users++ != 0) return;

  s.module = module;
  s.file_path[0] = s.directory[0] = s.resource_path[0] = 0;
  s.resource_module = nullptr;

  // A cut name (the buffer too small) is no name.
  const DWORD n = module ? GetModuleFileNameW(module, s.file_path, MAX_PATH) : 0;
  s.path_error = ERROR_SUCCESS;
  if (n == 0 || n >= MAX_PATH) {
    s.path_error = n == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    s.file_path[0] = 0;
    if (path && !CopyIfFits(s.file_path, path)) s.file_path[0] = 0;
  }

  const WCHAR* last = nullptr;
  for (const WCHAR* p = s.file_path; *p; ++p)
    if (*p == u'\\') last = p;
  if (last) {
    const auto dir_length = static_cast<std::size_t>(last - s.file_path) + 1;
    std::memcpy(s.directory, s.file_path, dir_length * sizeof(WCHAR));
    s.directory[dir_length] = 0;
  }

  if (!module || !JoinDirectoryAndString(s.directory, module, kResourceFileNameStringId, s.resource_path))
    s.resource_path[0] = 0;
}

void ReleaseModulePaths() {
  ModuleState& s = State();
  if (s.users == 0) return;
  if (--s.users != 0) return;
  if (s.resource_module) FreeLibrary(s.resource_module);
  // The paths go with the handle: a directory recorded for a module that is
  // no longer set up would send later loads to a stale place.
  s = ModuleState{};
}

void ResetModulePaths() {
  ModuleState& s = State();
  if (s.users == 0) return;
  s.users = 1;
  ReleaseModulePaths();
}

HMODULE GetDriverModuleHandle() { return State().module; }

int GetModuleDirectory(WCHAR* buffer, DWORD byte_size) {
  if (!buffer || byte_size < kModuleDirectoryBufferBytes) return 0;
  lstrcpynW(buffer, State().directory, static_cast<int>(byte_size / sizeof(WCHAR)));
  // No directory: the caller's failure names why the path was not known.
  if (!buffer[0]) (void)NoDirectory();
  return 1;
}

bool BuildModuleSiblingPath(HMODULE module, UINT string_id, WCHAR (&out)[MAX_PATH]) {
  out[0] = 0;
  return module && State().users > 0 && JoinDirectoryAndString(State().directory, module, string_id, out);
}

BOOL LoadResourceModule() {
  ModuleState& s = State();
  if (s.users == 0) return FALSE;
  if (s.resource_module) return TRUE;
  WCHAR built[MAX_PATH] = {};
  const WCHAR* path = s.resource_path;
  if (!path[0]) {
    if (!s.module || !JoinDirectoryAndString(s.directory, s.module, kResourceFileNameStringId, built)) return FALSE;
    path = built;
  }
  s.resource_module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  return s.resource_module ? TRUE : FALSE;
}

HMODULE GetResourceModule() {
  // A module that cannot be loaded leaves the answer null.
  if (!State().resource_module) (void)LoadResourceModule();
  return State().resource_module;
}
