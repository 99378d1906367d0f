// Modules (LoadLibrary and friends) and resources (strings, dialog templates, bitmaps, icons, binary resources).
//
// A module is a file of the machine: an ELF shared library installed under
// its Windows name (vorldata.dll, tamsfr.kpl, ...), or a resource module file
// of the resource compiler (vorlres.vrs). Handles are opaque, never reused in
// a process, and checked on every call.
#pragma once

#include "vplat/errors.h"
#include "vplat/gdi_types.h"
#include "vplat/types.h"

// LoadLibraryExW flags.
constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// GetModuleHandleExW flags.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// Resource types.
inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);
inline const LPCWSTR RT_MANIFEST = MAKEINTRESOURCEW(24);

// LoadImageW image types and flags.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_SHARED = 0x00008000;

// The entry function of a module: called with DLL_PROCESS_ATTACH when it is
// loaded (FALSE refuses the load) and DLL_PROCESS_DETACH when its last
// reference goes.
using PDLL_ENTRY_FUNCTION = BOOL(WINAPI*)(HINSTANCE module, DWORD reason, LPVOID reserved);

// The symbol under which a module exports its entry function, and the pair of
// symbols under which it exports embedded resources (the blob and its size).
#define VPLAT_DLL_ENTRY_SYMBOL "vplat_dll_entry"
#define VPLAT_RESOURCE_BLOB_SYMBOL "vplat_resource_blob"
#define VPLAT_RESOURCE_SIZE_SYMBOL "vplat_resource_blob_size"

// Names a module's entry function, as a module's image names its entry point:
//   BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);
//   VPLAT_DLL_ENTRY(DllMain)
#define VPLAT_DLL_ENTRY(function)                                                                     \
  extern "C" __attribute__((visibility("default"))) BOOL vplat_dll_entry(HINSTANCE module, DWORD reason, \
                                                                         LPVOID reserved) {             \
    return function(module, reason, reserved);                                                        \
  }

extern "C" {

// Loads a module by path or bare name (see LoadLibraryExW) and runs its entry.
VPLAT_API HMODULE WINAPI LoadLibraryW(LPCWSTR file_name);
VPLAT_API HMODULE WINAPI LoadLibraryA(LPCSTR file_name);
// Loads a module. A name without a directory gets ".dll" when it has no
// extension (a trailing '.' keeps it without one) and is found, in order,
// among the loaded modules and the system modules, then in the application
// directory, the system directory, the Windows directory and the driver
// directory. The same file loaded again gives the same handle with one more
// reference. DONT_RESOLVE_DLL_REFERENCES and LOAD_LIBRARY_AS_DATAFILE never
// run the entry; a data file answers no procedures. `file` must be null.
VPLAT_API HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE file, DWORD flags);
VPLAT_API HMODULE WINAPI LoadLibraryExA(LPCSTR file_name, HANDLE file, DWORD flags);
// Drops one reference; at zero the entry gets DLL_PROCESS_DETACH and the
// module is unloaded. The application and system modules stay.
VPLAT_API BOOL WINAPI FreeLibrary(HMODULE module);
// A function exported by the module itself (never one of its dependencies),
// by name. ERROR_PROC_NOT_FOUND when it has none of that name.
VPLAT_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name);
// The full Windows path of a module (null: the application). A buffer too
// small gets the cut, terminated path, answers `size` and sets
// ERROR_INSUFFICIENT_BUFFER.
VPLAT_API DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);
VPLAT_API DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);
// A loaded module by file name or path, without a new reference (null: the
// application).
VPLAT_API HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);
VPLAT_API HMODULE WINAPI GetModuleHandleA(LPCSTR module_name);
// As GetModuleHandleW, or with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the
// module that holds the address `module_name`. Takes a reference unless
// UNCHANGED_REFCOUNT; PIN keeps the module for the process's life.
VPLAT_API BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module);
// Thread notifications are never sent here; checks the handle only.
VPLAT_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// Finds a resource by name or id (MAKEINTRESOURCEW, or "#123") and type, in
// the language chosen as the platform does: neutral, the user's UI language,
// English, then the first one present.
VPLAT_API HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// As FindResourceW in one language; LANG_NEUTRAL chooses as FindResourceW.
VPLAT_API HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's data, valid while its module stays loaded.
VPLAT_API HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
VPLAT_API LPVOID WINAPI LockResource(HGLOBAL resource_data);
VPLAT_API DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
// Resources need no freeing; answers FALSE as the platform does.
VPLAT_API BOOL WINAPI FreeResource(HGLOBAL resource_data);

// Copies string `id` (cut to buffer_max - 1 characters, terminated) and
// answers its length; 0 for a missing id. buffer_max 0 stores a read-only
// pointer to the text in the resource (not terminated) at `buffer`.
VPLAT_API int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int buffer_max);
// As LoadStringW in the ANSI code page; answers bytes, never cutting a
// character in two.
VPLAT_API int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max);
// A bitmap over an RT_BITMAP resource: monochrome for a black-and-white
// 1-bit picture, 32 bits per pixel otherwise. The caller deletes it.
VPLAT_API HBITMAP WINAPI LoadBitmapW(HINSTANCE module, LPCWSTR name);
// The icon of an RT_GROUP_ICON resource in the standard size (32 x 32), shared:
// it lives as long as its module.
VPLAT_API HICON WINAPI LoadIconW(HINSTANCE module, LPCWSTR name);
// A bitmap or icon from the module's resources. Icons in the size asked (0
// with LR_DEFAULTSIZE: the standard size; 0 without: the first picture's own
// size); LR_SHARED icons live as long as their module.
VPLAT_API HANDLE WINAPI LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

}  // extern "C"
