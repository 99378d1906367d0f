// The common dialogs: choosing a file to open or to save, and a colour.
//
// Headless, a common dialog is the test's: it records what it was asked and
// answers with the next scripted choice (common_dialog_services.h), as the
// user's; a dialog without a scripted choice is cancelled. A dialog that
// answers FALSE tells why through CommDlgExtendedError: 0 when the user
// cancelled, a CDERR_ or FNERR_ code when it failed.
#pragma once

#include "vplat/types.h"

// A file dialog's record (the platform's 152-byte form).
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of name and pattern, each ended by a 0, the list by another
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;  // in: the name proposed; out: the full path chosen
  DWORD nMaxFile;    // characters of lpstrFile, terminator included
  LPWSTR lpstrFileTitle;  // out: the name part, when given
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // out: where the name part begins in lpstrFile
  WORD nFileExtension;  // out: where the extension begins (after the '.'); 0 for none
  LPCWSTR lpstrDefExt;  // added to a name chosen without an extension
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
static_assert(sizeof(OPENFILENAMEW) == 152);

// OPENFILENAMEW.Flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// A colour dialog's record.
struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;      // in with CC_RGBINIT: the colour proposed; out: the colour chosen
  COLORREF* lpCustColors;  // the user's 16 custom colours
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;
static_assert(sizeof(CHOOSECOLORW) == 72);

// CHOOSECOLORW.Flags.
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;

// What CommDlgExtendedError answers.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

extern "C" {

// A file chosen to open or to save: TRUE with the path in lpstrFile and its
// offsets; FALSE when cancelled or failed. A path longer than nMaxFile
// fails with FNERR_BUFFERTOOSMALL, its length going into the first
// character of lpstrFile.
VPLAT_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
VPLAT_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
// A colour chosen: TRUE with it in rgbResult.
VPLAT_API BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc);
// Why the calling thread's last common dialog answered FALSE (0: cancelled).
VPLAT_API DWORD WINAPI CommDlgExtendedError();

}  // extern "C"
