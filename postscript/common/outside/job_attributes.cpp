// The job-attribute library's loader and wrappers.
#include "pscommon/outside/job_attributes.h"

#include <string>
#include <string_view>

#include "drivershared/handles.h"
#include "pscommon/module/module.h"
#include "qelpk/qelpk_api.h"

namespace pscommon {
namespace {

// Loads the job-attribute library on first use and forwards calls to the entry points found in it.
// Each wrapper first asks for the load, then checks its own pointer, and returns 0 without
// touching the caller's buffers if either is missing. The outcome, good or bad, is kept in one
// shared record, so a failed load is not repeated on every call. A callback registered with the
// module's cleanup registry resets that record at shut-down.
struct JobAttributeLibrary {
  bool load_failed = false;
  UniqueLibrary module;
  PFN_PKIsValidJobOwnerStringCodeAndLengthW is_valid_owner = nullptr;
  PFN_PKGetVJCLStringOfJobOwnerFromInputW owner_from_input = nullptr;
  PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName owner_from_user_host = nullptr;
  PFN_PKGetVJCLStringOfHostAddress host_address = nullptr;
  PFN_PKGetVJCLStringOfNup nup = nullptr;
};

JobAttributeLibrary g_library;

// Null when the library lacks the name; the load still succeeds, so a pointer has to be checked
// before it is called.
template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

// Run at shut-down: the library goes, and a module started again may try
// the load again.
void UnloadJobAttributeLibrary() {
  ModuleLockHold hold;
  // Replacing the record frees the library and clears the pointers into it and the failure mark
  // together.
  g_library = JobAttributeLibrary{};
}

// The library's path: the module's directory and a plain file name.
bool LibraryPath(std::u16string& path) {
  WCHAR directory[MAX_PATH] = {};
  WCHAR name[MAX_PATH] = {};
  const HINSTANCE instance = GetModuleInstance();
  const int length = instance ? LoadStringW(instance, kJobAttributeLibraryString, name, MAX_PATH) : 0;
  if (length <= 0 || !GetDriverDirectoryW(directory, MAX_PATH)) return false;
  const std::u16string_view file(name, static_cast<std::size_t>(length));
  // A separator, a drive colon or a dot name could lead out of the module's directory, so such a
  // resource string is refused.
  if (file.find_first_of(u"\\/:") != std::u16string_view::npos || file == u"." || file == u"..") return false;
  path = std::u16string(directory) + std::u16string(file);
  return path.size() < MAX_PATH;
}

}  // namespace

bool LoadJobAttributeLibrary() {
  // Held through the whole load, so two threads cannot both fill the record. Registering the
  // callback enters the same critical section again, which Windows allows to the thread that owns
  // it.
  ModuleLockHold hold;
  if (g_library.load_failed) return false;
  if (g_library.module) return true;
  std::u16string path;
  // An empty path skips the load and counts as a failed one. The flag makes the search for the
  // library's own dependencies start in its directory.
  UniqueLibrary loaded(LibraryPath(path) ? LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                         : nullptr);
  // The record is cleared at shut-down, a failed load's too.
  (void)RegisterCleanupCallback(UnloadJobAttributeLibrary);
  if (!loaded) {
    g_library.load_failed = true;
    return false;
  }
  // Taken before the move, which leaves the local owner empty.
  const HMODULE module = loaded.get();
  g_library.module = std::move(loaded);
  g_library.is_valid_owner = Bind<PFN_PKIsValidJobOwnerStringCodeAndLengthW>(module, kPkIsValidOwnerName);
  g_library.owner_from_input = Bind<PFN_PKGetVJCLStringOfJobOwnerFromInputW>(module, kPkOwnerFromInputWName);
  g_library.owner_from_user_host = Bind<PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName>(module, kPkOwnerFromUserHostName);
  g_library.host_address = Bind<PFN_PKGetVJCLStringOfHostAddress>(module, kPkHostAddressName);
  g_library.nup = Bind<PFN_PKGetVJCLStringOfNup>(module, kPkNupName);
  return true;
}

BOOL PKGetVJCLStringOfJobOwnerFromInputW(WORD kind, const WCHAR* name, WORD pages_per_sheet, WORD tray_media,
                                         char* buffer, WORD* size, DWORD* status) {
  if (!LoadJobAttributeLibrary() || !g_library.owner_from_input) return 0;
  return g_library.owner_from_input(kind, name, pages_per_sheet, tray_media, buffer, size, status);
}

BOOL PKGetVJCLStringOfJobOwnerStringFromUserHostName(WORD kind, WORD pages_per_sheet, WORD tray_media, char* buffer,
                                                     WORD* size, DWORD* status) {
  if (!LoadJobAttributeLibrary() || !g_library.owner_from_user_host) return 0;
  return g_library.owner_from_user_host(kind, pages_per_sheet, tray_media, buffer, size, status);
}

BOOL PKGetVJCLStringOfHostAddress(char* buffer, WORD* size, DWORD* status) {
  if (!LoadJobAttributeLibrary() || !g_library.host_address) return 0;
  return g_library.host_address(buffer, size, status);
}

}  // namespace pscommon
