// Starting processes and activation contexts.
//
// Nothing is started on this machine: CreateProcessW records what it was
// asked (launch_services.h) and answers a process that has already ended.
// Activation contexts change nothing either: they are made from a module
// file and activated and deactivated in nested pairs, and the stand-in keeps
// the nesting so that tests can see which context was active when.
#pragma once

#include "vplat/types.h"

// ---------------------------------------------------------------- processes

// How a new process shows its first window (dwFlags: STARTF_USESHOWWINDOW
// makes wShowWindow count).
struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
static_assert(sizeof(STARTUPINFOW) == 104);

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

// The new process and its first thread: handles the caller closes.
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
static_assert(sizeof(PROCESS_INFORMATION) == 24);

// CreateProcessW creation flags.
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// ---------------------------------------------------------------- activation contexts

// What an activation context is made from: a module file (lpSource) and,
// with ACTCTX_FLAG_RESOURCE_NAME_VALID, the manifest resource in it.
struct ACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
};
using PCACTCTXW = const ACTCTXW*;
static_assert(sizeof(ACTCTXW) == 56);

constexpr DWORD ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID = 0x00000001;
constexpr DWORD ACTCTX_FLAG_LANGID_VALID = 0x00000002;
constexpr DWORD ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID = 0x00000004;
constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x00000008;
constexpr DWORD ACTCTX_FLAG_APPLICATION_NAME_VALID = 0x00000020;
constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x00000080;

extern "C" {

// Records the start (see launch_services.h) and fills `info` with handles
// of a process that has ended. Needs an application name or a command line
// (ERROR_INVALID_PARAMETER), and `info`.
VPLAT_API BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                     LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                     DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                     LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);

// An activation context of a module file of the machine (with
// ACTCTX_FLAG_HMODULE_VALID, of a loaded module); INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when there is no such file, ERROR_INVALID_PARAMETER
// for a record of another size.
VPLAT_API HANDLE WINAPI CreateActCtxW(PCACTCTXW context);
VPLAT_API void WINAPI AddRefActCtx(HANDLE context);
// Drops a reference; the context goes with the last one.
VPLAT_API void WINAPI ReleaseActCtx(HANDLE context);
// Makes the context the calling thread's active one (null: the process's
// default) until DeactivateActCtx with the cookie given here.
VPLAT_API BOOL WINAPI ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
// Ends the activation of `cookie`, which must be the innermost one of the
// thread (ERROR_INVALID_PARAMETER otherwise).
VPLAT_API BOOL WINAPI DeactivateActCtx(DWORD flags, ULONG_PTR cookie);

}  // extern "C"
