// Module start-up and shut-down, the cleanup registry, the module's paths,
// its machine-wide registry values, and the text conversions.
#include "pscommon/module/module.h"

#include <cstring>
#include <string>

#include "drivershared/handles.h"
#include "module/module_state.h"
#include "pscommon/log/log.h"

namespace pscommon {
namespace {

// The longest base name string resource 2 holds.
constexpr int kMaxPrinterModuleName = 256;

// A null pointer becomes an empty view, since building a view from null is undefined; this is what
// lets a caller pass no suffix.
std::u16string_view View(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// All or nothing: the terminator needs a place too, so a capacity of 10 takes at most 9
// characters, and a longer text leaves the buffer untouched.
bool CopyOut(std::u16string_view text, WCHAR* buffer, std::size_t capacity) {
  if (!buffer || text.size() >= capacity) return false;
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return true;
}

// Splits the module's own path into directory (with its final backslash) and
// file name; false when there is no file name to keep.
bool RecordModulePaths(ModuleState& s) {
  WCHAR path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(s.instance, path, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so a length of
  // MAX_PATH counts as failure.
  if (length == 0 || length >= MAX_PATH) return false;
  const std::u16string_view full(path, length);
  const std::size_t cut = full.find_last_of(u"\\/");
  const std::size_t name_at = cut == std::u16string_view::npos ? 0 : cut + 1;
  if (name_at >= full.size()) return false;
  return CopyOut(full.substr(0, name_at), s.directory, MAX_PATH) &&
         CopyOut(full.substr(name_at), s.file_name, MAX_PATH);
}

// The module directory, string resource 2 and the suffix.
bool BuildPrinterModulePath(const WCHAR* suffix, std::u16string& path) {
  const ModuleState& s = State();
  WCHAR name[kMaxPrinterModuleName + 1] = {};
  if (!s.instance || LoadStringW(s.instance, kPrinterModuleNameString, name, kMaxPrinterModuleName + 1) <= 0)
    return false;
  path = View(s.directory);
  path += name;
  path += View(suffix);
  return path.size() <= kMaxModulePath;
}

}  // namespace

ModuleState& State() {
  static ModuleState state;
  return state;
}

bool InitializeModule(HINSTANCE instance) {
  ModuleState& s = State();
  // A second start-up without a shut-down first ends the first; a module
  // reloaded into the same process starts from a clean record.
  if (s.lock_made) TerminateModule();
  // Also sets the cleanup count back to 0, which is the only place where used slots become free
  // again.
  s = ModuleState{};
  s.instance = instance;
  InitializeCriticalSection(&s.lock);
  s.lock_made = true;
  // The instance must be recorded by now, because the registry key's path is a string resource of
  // this module. A missing value reads as 0, which makes HeapCreate build a heap that can grow.
  s.heap.reset(HeapCreate(0, kInitialHeapSize, ReadDriverRegistryDword(kMaxHeapSizeValue)));
  const bool paths = RecordModulePaths(s);
  if (!s.heap || !paths) {
    // Undoes a partial start; the shut-down copes with a heap that was never made.
    TerminateModule();
    return false;
  }
  // The C run time's conversions of the platform already follow the system
  // code page, as they do in a program that set its character-type locale
  // from the system.
  SetLogModuleName(s.file_name);
  SetDebugLevel(ReadDriverRegistryDword(kDebugLevelValue));
  return true;
}

// The order matters: callbacks run first, while the lock, the heap and the printer-function module
// still exist, and the lock goes last because freeing the heap needs it. A second call finds empty
// slots and no lock, and so does nothing more.
void TerminateModule() {
  ModuleState& s = State();
  RunCleanupCallbacks();
  UnloadPrinterFunctionModule();
  if (s.lock_made) {
    {
      CriticalSectionHold hold(s.lock);
      // Every block still in the heap goes with it.
      if (s.heap) ForgetBlocksOf(s.heap.get());
      s.heap.reset();
    }
    // The hold above must have ended by now, as its destructor leaves the section that is deleted
    // here.
    DeleteCriticalSection(&s.lock);
    s.lock_made = false;
  }
  s.instance = nullptr;
}

BOOL RunModuleEntry(HINSTANCE instance, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // A failed start is passed on as FALSE, with which a DLL entry point refuses the load.
      return InitializeModule(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      TerminateModule();
      return TRUE;
    default:
      return TRUE;
  }
}

ModuleLockHold::ModuleLockHold() {
  ModuleState& s = State();
  // Before start-up and after shut-down there is no section to enter, so the holder then protects
  // nothing and its destructor has nothing to leave.
  if (!s.lock_made) return;
  EnterCriticalSection(&s.lock);
  held_ = true;
}

ModuleLockHold::~ModuleLockHold() {
  if (held_) LeaveCriticalSection(&State().lock);
}

// Refuses a null callback, a module that is not started and a full table. Duplicates are not
// looked for: a function registered twice takes two slots and runs twice.
bool RegisterCleanupCallback(CleanupCallback callback) {
  ModuleState& s = State();
  if (!callback || !s.lock_made) return false;
  CriticalSectionHold hold(s.lock);
  if (s.cleanup_count >= kMaxCleanupCallbacks) return false;
  s.cleanup[s.cleanup_count++] = callback;
  return true;
}

void RunCleanupCallbacks() {
  ModuleState& s = State();
  // Not under the lock: a callback may take it (the job-attribute library
  // unloads under it). The count stays: a slot is used once per start-up.
  for (std::size_t i = kMaxCleanupCallbacks; i-- > 0;) {
    // Slots are walked from the top down, so the callback registered last runs first and may still
    // rely on what earlier ones will release.
    const CleanupCallback callback = s.cleanup[i];
    if (!callback) continue;
    // Emptied before the call, so that a nested or later run does not call it again.
    s.cleanup[i] = nullptr;
    callback();
  }
}

HINSTANCE GetModuleInstance() { return State().instance; }

bool GetDriverDirectoryW(WCHAR* buffer, std::size_t capacity) {
  return CopyOut(View(State().directory), buffer, capacity);
}

bool GetDriverDirectoryA(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return false;
  std::string directory;
  // The text with its terminator must take fewer bytes than the buffer.
  if (!WideToAnsiString(State().directory, directory) || directory.size() + 1 >= size) return false;
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return true;
}

bool GetPrinterModuleFilePath(WCHAR* buffer, std::size_t capacity, const WCHAR* suffix) {
  std::u16string path;
  return BuildPrinterModulePath(suffix, path) && CopyOut(path, buffer, capacity);
}

bool GetPrinterModuleFilePathA(char* buffer, std::size_t size, const char* suffix) {
  if (!buffer || size == 0) return false;
  WCHAR wide_suffix[MAX_PATH] = {};
  // A null suffix must skip the conversion, whose 0 for a null source would look like a failure
  // here; the wide suffix then stays empty.
  if (suffix && suffix[0] && AnsiToWide(wide_suffix, suffix, MAX_PATH) == 0) return false;
  std::u16string path;
  if (!BuildPrinterModulePath(wide_suffix, path)) return false;
  std::string ansi;
  // The terminator counts: a path of 20 bytes needs a buffer of 21.
  if (!WideToAnsiString(path.c_str(), ansi) || ansi.size() + 1 > size) return false;
  std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
  return true;
}

bool GetDriverRegistryKey(WCHAR* buffer, std::size_t capacity) {
  const ModuleState& s = State();
  WCHAR key_path[MAX_PATH] = {};
  const int length = s.instance ? LoadStringW(s.instance, kDriverKeyString, key_path, MAX_PATH) : 0;
  return length > 0 && CopyOut(std::u16string_view(key_path, static_cast<std::size_t>(length)), buffer, capacity);
}

// Gives 0 for a missing key, a missing value or a wrong type as well as for a stored 0, so a
// caller cannot tell these apart.
DWORD ReadDriverRegistryDword(const WCHAR* name) {
  WCHAR key_path[MAX_PATH] = {};
  if (!name || !GetDriverRegistryKey(key_path, MAX_PATH)) return 0;
  const UniqueRegKey key = OpenRegKey(HKEY_LOCAL_MACHINE, key_path, KEY_READ);
  if (!key) return 0;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  // The call replaces size with the bytes it stored, so the type and size checks turn away a
  // shorter value or four bytes of another type.
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return 0;
  return value;
}

// The length of -1 makes the conversion include the terminator, so "abc" returns 4. A null
// destination with size 0 asks only for the size needed; 0 means failure.
int WideToAnsi(char* destination, const WCHAR* source, int size, UINT code_page) {
  if (!source || (!destination && size != 0)) return 0;
  return WideCharToMultiByte(code_page, 0, source, -1, destination, size, nullptr, nullptr);
}

int AnsiToWide(WCHAR* destination, const char* source, int count, UINT code_page) {
  if (!source || (!destination && count != 0)) return 0;
  return MultiByteToWideChar(code_page, 0, source, -1, destination, count);
}

// Measures first, then converts: "abc" needs 4 bytes, and the terminator is dropped to leave 3. On
// failure out is empty. The source must not point into out, which is cleared before the source is
// read.
bool WideToAnsiString(const WCHAR* source, std::string& out, UINT code_page) {
  out.clear();
  const int needed = WideToAnsi(nullptr, source, 0, code_page);
  if (needed <= 0) return false;
  std::string text(static_cast<std::size_t>(needed), '\0');
  if (WideToAnsi(text.data(), source, needed, code_page) != needed) return false;
  text.pop_back();
  out = std::move(text);
  return true;
}

// The same two passes in the other direction, counted in UTF-16 units; here too out is cleared
// first and must not own the source.
bool AnsiToWideString(const char* source, std::u16string& out, UINT code_page) {
  out.clear();
  const int needed = AnsiToWide(nullptr, source, 0, code_page);
  if (needed <= 0) return false;
  std::u16string text(static_cast<std::size_t>(needed), u'\0');
  if (AnsiToWide(text.data(), source, needed, code_page) != needed) return false;
  text.pop_back();
  out = std::move(text);
  return true;
}

bool GetModuleVersionText(WCHAR* buffer, std::size_t capacity) {
  const ModuleState& s = State();
  if (!buffer || !s.file_name[0]) return false;
  const std::u16string path = std::u16string(View(s.directory)) + s.file_name;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return false;
  // Owns the version block; the fixed-information pointer obtained below points into it, so it has
  // to live until the text is formatted.
  std::string info(size, '\0');
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(path.c_str(), handle, size, info.data()) ||
      !VerQueryValueW(info.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO))
    return false;
  WCHAR text[64] = {};
  // Each DWORD packs two 16-bit numbers, high word first: 0x00020003 and 0x00010005 give "Version
  // 2.3.1 (Build 5)".
  const int n = swprintf(text, 64, u"Version %d.%d.%d (Build %d)", HIWORD(fixed->dwProductVersionMS),
                         LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                         LOWORD(fixed->dwProductVersionLS));
  return n > 0 && CopyOut(std::u16string_view(text, static_cast<std::size_t>(n)), buffer, capacity);
}

}  // namespace pscommon
