// The start-up and shut-down of a PostScript module (tamsui, tamsrend,
// tamsfr) and the facts of the module every other part of its common library
// uses: its instance, directory and file name, the driver's machine-wide
// registry key, the registry of callbacks run at shut-down, and the text
// conversions of the system code page. Each module links its own copy of the
// library and so has its own state.
//
// How the library answers (every topic of pscommon): an operation that can
// fail answers a success flag (`bool`) and leaves its outputs untouched on
// failure; a few answer a value that is null or 0 when there is none, as
// each says. The byte functions of the secret-text encoding keep the i32
// codes of drivershared/scrambler.h, and the wrappers of the maker's outside
// modules the codes of those modules. COM methods of the plug-ins answer
// HRESULTs. Every such result is [[nodiscard]]: a caller that lets one go
// casts it to void and says why. Nothing throws out of the library.
#pragma once

#include <cstddef>
#include <string>

#include "vplat/windows.h"

namespace pscommon {

// The longest path the library builds, without its terminator.
inline constexpr std::size_t kMaxModulePath = MAX_PATH - 1;

// The string resources every PostScript module carries: the driver's
// machine-wide registry key under HKEY_LOCAL_MACHINE, and the base name of
// the printer-function module's file.
inline constexpr UINT kDriverKeyString = 1;
inline constexpr UINT kPrinterModuleNameString = 2;
// The file name of the job-attribute library, beside the module.
inline constexpr UINT kJobAttributeLibraryString = 6;

// The machine-wide values read at start-up.
inline constexpr const WCHAR* kMaxHeapSizeValue = u"MaxHeapSize";
inline constexpr const WCHAR* kDebugLevelValue = u"DebugLevel";

// The initial size of the module's private heap.
inline constexpr SIZE_T kInitialHeapSize = 0x10000;

// Starts the module at its process attach: records the instance, makes the
// module lock and the private heap (initial size 0x10000, maximum
// "MaxHeapSize", 0 or missing: growable), records the module's directory and
// file name and reads "DebugLevel" into the log. False (everything undone)
// when the heap cannot be made or the module's file name cannot be had; the
// attach then fails.
[[nodiscard]] bool InitializeModule(HINSTANCE instance);
// Shuts the module down at its process detach: runs the cleanup callbacks,
// frees the printer-function module and destroys the heap with every block
// still in it. Safe to call again, and after a failed start-up.
void TerminateModule();
// The common body of the three modules' DLL entries: InitializeModule at
// DLL_PROCESS_ATTACH (its result), TerminateModule at DLL_PROCESS_DETACH.
[[nodiscard]] BOOL RunModuleEntry(HINSTANCE instance, DWORD reason);

// Holds the module lock for its lifetime (nothing before start-up): the
// loading of the job-attribute library and the cleanup registry take it.
class ModuleLockHold {
 public:
  ModuleLockHold();
  ~ModuleLockHold();
  ModuleLockHold(const ModuleLockHold&) = delete;
  ModuleLockHold& operator=(const ModuleLockHold&) = delete;

 private:
  bool held_ = false;
};

// A callback run at shut-down; its result is not used.
using CleanupCallback = void (*)();
inline constexpr std::size_t kMaxCleanupCallbacks = 16;
// Registers a callback; false (and it is never run) when 16 are registered
// or before start-up. At shut-down they run last-registered first.
[[nodiscard]] bool RegisterCleanupCallback(CleanupCallback callback);
// Runs and clears every registered callback, last first (TerminateModule
// only).
void RunCleanupCallbacks();

// The module's instance; null before start-up.
HINSTANCE GetModuleInstance();
// The module's directory with its final backslash, when it is shorter than
// `capacity` characters.
[[nodiscard]] bool GetDriverDirectoryW(WCHAR* buffer, std::size_t capacity);
// The same in the ANSI code page; false unless the text with its terminator
// is shorter than `size` bytes.
[[nodiscard]] bool GetDriverDirectoryA(char* buffer, std::size_t size);
// The module directory, the printer-function module's base name (string
// resource 2) and `suffix` (".kpl", ".cfg", ".chm"), when shorter than
// `capacity` characters; false when string resource 2 cannot be loaded.
[[nodiscard]] bool GetPrinterModuleFilePath(WCHAR* buffer, std::size_t capacity, const WCHAR* suffix);
// The same path in the ANSI code page, for an ANSI suffix.
[[nodiscard]] bool GetPrinterModuleFilePathA(char* buffer, std::size_t size, const char* suffix);
// The driver's machine-wide key under HKEY_LOCAL_MACHINE (string resource
// 1, with its final backslash), when shorter than `capacity` characters.
[[nodiscard]] bool GetDriverRegistryKey(WCHAR* buffer, std::size_t capacity);
// A DWORD value under the driver's machine-wide key; 0 when the key or value
// is missing or the value is not a REG_DWORD.
DWORD ReadDriverRegistryDword(const WCHAR* name);

// A terminated text converted with its terminator: the count the system
// conversion answers (0 on failure, and for a null pointer). `size` is the
// destination's size in bytes, `count` in characters.
[[nodiscard]] int WideToAnsi(char* destination, const WCHAR* source, int size, UINT code_page = CP_ACP);
[[nodiscard]] int AnsiToWide(WCHAR* destination, const char* source, int count, UINT code_page = CP_ACP);
// The same into a string sized by the conversion (without the terminator);
// false, the string empty, when the text does not convert.
[[nodiscard]] bool WideToAnsiString(const WCHAR* source, std::string& out, UINT code_page = CP_ACP);
[[nodiscard]] bool AnsiToWideString(const char* source, std::u16string& out, UINT code_page = CP_ACP);

// "Version %d.%d.%d (Build %d)" from the module's product version (its four
// 16-bit parts, most significant first); false when the module has no
// version resource or the text does not fit `capacity` characters.
[[nodiscard]] bool GetModuleVersionText(WCHAR* buffer, std::size_t capacity);

}  // namespace pscommon
