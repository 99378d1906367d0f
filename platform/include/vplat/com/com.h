// The COM runtime of the stand-in: apartments per thread, and in-process
// servers found by class id. A class is registered as the platform keeps it,
// under HKEY_CLASSES_ROOT\CLSID\{class id}\InprocServer32, whose default
// value names the server module (a Windows path or a bare module name).
// CoCreateInstance loads that module with the loader's reference counts and
// keeps it loaded until CoFreeUnusedLibraries finds that its
// DllCanUnloadNow answers S_OK, or until the last CoUninitialize. A failure
// armed for a call (vplat/fault.h) is answered as the call's HRESULT.
#pragma once

#include "vplat/com/unknown.h"

// Class contexts; only in-process servers exist on this machine.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Apartment kinds of CoInitializeEx.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

extern "C" {

// Enters the thread into an apartment: S_OK the first time, S_FALSE when the
// thread already is in one of the same kind (each success needs its
// CoUninitialize), RPC_E_CHANGED_MODE when it is in one of the other kind.
// `reserved` must be null (E_INVALIDARG otherwise).
VPLAT_API HRESULT WINAPI CoInitialize(LPVOID reserved);
VPLAT_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD co_init);
// Undoes one successful CoInitialize(Ex) of the thread. When the last thread
// of the process leaves its apartment, the server modules are freed.
VPLAT_API void WINAPI CoUninitialize();

// The class object of a registered class: its server module is loaded (and
// kept) and asked through DllGetClassObject. REGDB_E_CLASSNOTREG for a class
// that is not registered in process, CO_E_DLLNOTFOUND when its module cannot
// be loaded, CO_E_ERRORINDLL when the module has no DllGetClassObject,
// CO_E_NOTINITIALIZED outside an apartment; otherwise the server's answer.
VPLAT_API HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                                          LPVOID* ppv);
// The class object's CreateInstance(pUnkOuter, riid, ppv); the class object
// is released again. *ppv is null on every failure.
VPLAT_API HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                          LPVOID* ppv);
// Frees every server module loaded by COM whose DllCanUnloadNow answers S_OK.
VPLAT_API void WINAPI CoFreeUnusedLibraries();

}  // extern "C"
