// Every stand-in call that can fail has a fail point: the library's exported
// calls are each either in the table of calls that fail, or among the calls
// that have no failure to give; each call in the table fails, in one line of
// a test, with the code armed or with its own.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "temp_machine.h"
#include "vplat/ddi.h"
#include "vplat/fault.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// Application-defined (bit 29): no call gives it by itself.
constexpr DWORD kInjected = 0x20000101;

// What a call did: whether it answered failure, and the error it reported.
struct Outcome {
  // Each wrapper below decides this in its own way: equal to a given value, a nonzero answer, a
  // null pointer or a zero result.
  bool failed;
  // A Windows error code, or an errno value for rows marked by_errno. One field for both lets the
  // tests compare all rows in the same way.
  DWORD error;
};

// A call of the table, made with nothing in its arguments: at a fail point
// the call fails before it looks at them.
struct Row {
  // Serves three ends: it arms the fail point, it is looked up among the exported symbols, and it
  // labels a test's messages. The macros below make it from the function's own identifier, so name
  // and call cannot drift apart.
  const char* name;
  // Takes no arguments, so functions with quite different signatures fit in one table and one
  // loop.
  std::function<Outcome()> call;
  // Tells the first of the two arming tests to expect EIO in place of the injected code. False by
  // default, so only SETS_ERRNO has to set it.
  bool by_errno = false;  // the C run time reports through errno
};

// The type_identity_t keeps the second parameter out of deduction: R comes from the function alone
// and the given value converts to it. Without it, a row such as LAST_ERROR(CreateFileMappingW,
// nullptr) would deduce two different types for R and not compile.
template <typename R, typename... A>
std::function<Outcome()> by_last_error(R (*f)(A...), std::type_identity_t<R> failed) {
  // Both values are captured by copy, because the function object stays in the table long after
  // this call has returned.
  return [f, failed] {
    // Cleared first, so that an error left behind by an earlier row cannot pass for one set by
    // this call.
    SetLastError(0);
    // The pack gives one value-initialised argument for each parameter: null for pointers and
    // handles, 0 for numbers. That is enough only because an armed call fails before it reads
    // them. Each parameter type has to allow A{}.
    const R r = f(A{}...);
    // The error is read straight after the call, with nothing between that could change it. It is
    // needed beside the comparison, since for many calls the failure value can also be an ordinary
    // answer, such as 0 characters copied.
    return Outcome{r == failed, GetLastError()};
  };
}

// For calls that return their error code, such as the registry's: 0 means success, and another
// value is both the sign of failure and the code. The last error plays no part here.
template <typename R, typename... A>
std::function<Outcome()> by_answer(R (*f)(A...)) {
  return [f] {
    const R r = f(A{}...);
    // The cast brings signed results to one unsigned type with the same bits: an HRESULT of
    // -2147467259 becomes 0x80004005. The injected code is positive, so it passes through
    // unchanged.
    return Outcome{r != 0, static_cast<DWORD>(r)};
  };
}

// For C run time calls that return a pointer: null is the failure and errno holds the reason.
template <typename R, typename... A>
std::function<Outcome()> by_errno(R (*f)(A...)) {
  return [f] {
    // Successful C calls are not bound to reset errno, so an old value has to be cleared before
    // the call.
    errno = 0;
    const R r = f(A{}...);
    // The errno value is widened to DWORD to share the field with Windows codes. These numbers
    // belong to another set and must not be compared with Windows errors.
    return Outcome{r == nullptr, static_cast<DWORD>(errno)};
  };
}

// For common dialogs, which keep their error apart from the last error.
template <typename R, typename... A>
std::function<Outcome()> by_dialog_error(R (*f)(A...)) {
  return [f] {
    const R r = f(A{}...);
    // A zero result alone does not prove an error, since a dialog the user cancels answers the
    // same. A nonzero extended error makes the difference, so both are reported.
    return Outcome{r == 0, CommDlgExtendedError()};
  };
}

// Sets the last error and returns `failed`.
#define LAST_ERROR(f, failed) Row{#f, by_last_error(&f, failed)}
// Answers the error code as its result (registry, printer data).
#define ANSWERS(f) Row{#f, by_answer(&f)}
// A common dialog: FALSE, the code told by CommDlgExtendedError.
#define DIALOG_ERROR(f) Row{#f, by_dialog_error(&f)}
// Returns null and sets errno.
#define SETS_ERRNO(f) Row{#f, by_errno(&f), true}

// The one list that all three tests walk. Each LAST_ERROR row states the value its own call fails
// with, and like calls differ: CreateFileW gives INVALID_HANDLE_VALUE but CreateFileMappingW null,
// SelectClipRgn gives RGN_ERROR but GetClipRgn -1. When the library gains an exported C function,
// it needs a row here or a name in kCannotFail, and never both.
const std::vector<Row>& calls_that_fail() {
  // Built on first use and then shared by the tests. It is const, so one test cannot change what
  // the next one sees.
  static const std::vector<Row> rows = {
    // com/com_runtime.cpp and com/uuid.cpp: the armed code is the answer.
    ANSWERS(CoInitialize),
    ANSWERS(CoInitializeEx),
    ANSWERS(CoGetClassObject),
    ANSWERS(CoCreateInstance),
    ANSWERS(UuidCreate),
    ANSWERS(UuidToStringW),
    ANSWERS(UuidFromStringW),
    // engine/eng_blt.cpp
    LAST_ERROR(EngBitBlt, FALSE),
    LAST_ERROR(EngCopyBits, FALSE),
    LAST_ERROR(EngStretchBlt, FALSE),
    // engine/eng_brush.cpp
    LAST_ERROR(BRUSHOBJ_pvAllocRbrush, nullptr),
    LAST_ERROR(BRUSHOBJ_pvGetRbrush, nullptr),
    LAST_ERROR(XLATEOBJ_piVector, nullptr),
    LAST_ERROR(XLATEOBJ_cGetPalette, 0),
    LAST_ERROR(XFORMOBJ_iGetXform, DDI_ERROR),
    LAST_ERROR(XFORMOBJ_iGetFloatObjXform, DDI_ERROR),
    LAST_ERROR(XFORMOBJ_bApplyXform, FALSE),
    // engine/eng_font.cpp
    LAST_ERROR(FONTOBJ_cGetGlyphs, 0),
    LAST_ERROR(FONTOBJ_pifi, nullptr),
    LAST_ERROR(FONTOBJ_pxoGetXform, nullptr),
    LAST_ERROR(FONTOBJ_pvTrueTypeFontFile, nullptr),
    LAST_ERROR(FONTOBJ_pfdg, nullptr),
    LAST_ERROR(FONTOBJ_cGetAllGlyphHandles, 0),
    // engine/eng_path.cpp
    LAST_ERROR(CLIPOBJ_ppoGetPath, nullptr),
    // engine/eng_surface.cpp
    LAST_ERROR(EngCreateDeviceSurface, nullptr),
    LAST_ERROR(EngCreateBitmap, nullptr),
    LAST_ERROR(EngAssociateSurface, FALSE),
    LAST_ERROR(EngDeleteSurface, FALSE),
    LAST_ERROR(EngLockSurface, nullptr),
    LAST_ERROR(EngEraseSurface, FALSE),
    // engine/eng_text.cpp
    LAST_ERROR(STROBJ_bEnum, static_cast<BOOL>(DDI_ERROR)),
    LAST_ERROR(STROBJ_bEnumPositionsOnly, static_cast<BOOL>(DDI_ERROR)),
    LAST_ERROR(EngAllocMem, nullptr),
    LAST_ERROR(EngComputeGlyphSet, nullptr),
    LAST_ERROR(EngFindResource, nullptr),
    // engine/gdi_object.cpp
    LAST_ERROR(DeleteObject, FALSE),
    LAST_ERROR(GetObjectW, 0),
    LAST_ERROR(DestroyIcon, FALSE),
    LAST_ERROR(GetIconInfo, FALSE),
    LAST_ERROR(CreateIconIndirect, nullptr),
    // engine/gdi_palette.cpp
    LAST_ERROR(EngCreatePalette, nullptr),
    LAST_ERROR(EngDeletePalette, FALSE),
    LAST_ERROR(CreatePalette, nullptr),
    LAST_ERROR(GetPaletteEntries, 0),
    // engine/gdi_region.cpp
    LAST_ERROR(CreateRectRgn, nullptr),
    LAST_ERROR(CreateRectRgnIndirect, nullptr),
    LAST_ERROR(CreateEllipticRgn, nullptr),
    LAST_ERROR(CreatePolygonRgn, nullptr),
    LAST_ERROR(CombineRgn, RGN_ERROR),
    LAST_ERROR(OffsetRgn, RGN_ERROR),
    LAST_ERROR(GetRgnBox, RGN_ERROR),
    LAST_ERROR(EqualRgn, RGN_ERROR),
    LAST_ERROR(SetRectRgn, FALSE),
    // files/crtfile.cpp
    SETS_ERRNO(_wfopen),
    SETS_ERRNO(win_fopen),
    // files/filemap.cpp
    LAST_ERROR(CreateFileMappingW, nullptr),
    LAST_ERROR(CreateFileMappingA, nullptr),
    LAST_ERROR(MapViewOfFile, nullptr),
    LAST_ERROR(UnmapViewOfFile, FALSE),
    // files/files.cpp
    LAST_ERROR(CreateFileW, INVALID_HANDLE_VALUE),
    LAST_ERROR(CreateFileA, INVALID_HANDLE_VALUE),
    LAST_ERROR(ReadFile, FALSE),
    LAST_ERROR(WriteFile, FALSE),
    LAST_ERROR(SetFilePointer, INVALID_SET_FILE_POINTER),
    LAST_ERROR(SetFilePointerEx, FALSE),
    LAST_ERROR(SetEndOfFile, FALSE),
    LAST_ERROR(FlushFileBuffers, FALSE),
    LAST_ERROR(GetFileSize, INVALID_FILE_SIZE),
    LAST_ERROR(GetFileSizeEx, FALSE),
    LAST_ERROR(GetFileTime, FALSE),
    LAST_ERROR(GetFileInformationByHandle, FALSE),
    LAST_ERROR(SetFileTime, FALSE),
    // files/find.cpp
    LAST_ERROR(FindFirstFileW, INVALID_HANDLE_VALUE),
    LAST_ERROR(FindNextFileW, FALSE),
    LAST_ERROR(FindClose, FALSE),
    // files/ini.cpp
    LAST_ERROR(GetPrivateProfileStringW, 0),
    LAST_ERROR(GetPrivateProfileStringA, 0),
    LAST_ERROR(GetPrivateProfileIntW, 0u),
    LAST_ERROR(GetPrivateProfileIntA, 0u),
    LAST_ERROR(GetPrivateProfileSectionW, 0),
    LAST_ERROR(GetPrivateProfileSectionA, 0),
    LAST_ERROR(GetPrivateProfileSectionNamesW, 0),
    LAST_ERROR(WritePrivateProfileStringW, FALSE),
    LAST_ERROR(WritePrivateProfileStringA, FALSE),
    // files/names.cpp
    LAST_ERROR(GetFileAttributesW, INVALID_FILE_ATTRIBUTES),
    LAST_ERROR(GetFileAttributesA, INVALID_FILE_ATTRIBUTES),
    LAST_ERROR(GetFileAttributesExW, FALSE),
    LAST_ERROR(SetFileAttributesW, FALSE),
    LAST_ERROR(DeleteFileW, FALSE),
    LAST_ERROR(DeleteFileA, FALSE),
    LAST_ERROR(CopyFileW, FALSE),
    LAST_ERROR(MoveFileW, FALSE),
    LAST_ERROR(MoveFileExW, FALSE),
    LAST_ERROR(CreateDirectoryW, FALSE),
    LAST_ERROR(CreateDirectoryA, FALSE),
    LAST_ERROR(RemoveDirectoryW, FALSE),
    LAST_ERROR(GetCurrentDirectoryW, 0),
    LAST_ERROR(SetCurrentDirectoryW, FALSE),
    LAST_ERROR(GetFullPathNameW, 0),
    LAST_ERROR(GetShortPathNameW, 0),
    // files/tempfile.cpp
    LAST_ERROR(GetTempPathW, 0),
    LAST_ERROR(GetTempPathA, 0),
    LAST_ERROR(GetTempFileNameW, 0),
    LAST_ERROR(GetTempFileNameA, 0),
    LAST_ERROR(GetWindowsDirectoryW, 0),
    LAST_ERROR(GetSystemDirectoryW, 0),
    // gdi/gdi_bitmap.cpp
    LAST_ERROR(CreateBitmap, nullptr),
    LAST_ERROR(CreateCompatibleBitmap, nullptr),
    LAST_ERROR(SetDIBits, 0),
    LAST_ERROR(CreateDIBitmap, nullptr),
    LAST_ERROR(GetDIBits, 0),
    LAST_ERROR(BitBlt, FALSE),
    LAST_ERROR(StretchBlt, FALSE),
    LAST_ERROR(StretchDIBits, 0),
    LAST_ERROR(SetDIBitsToDevice, 0),
    LAST_ERROR(CreateDIBPatternBrushPt, nullptr),
    // gdi/gdi_dc.cpp
    LAST_ERROR(CreateDCW, nullptr),
    LAST_ERROR(CreateICW, nullptr),
    LAST_ERROR(CreateCompatibleDC, nullptr),
    LAST_ERROR(DeleteDC, FALSE),
    LAST_ERROR(SaveDC, 0),
    LAST_ERROR(RestoreDC, FALSE),
    LAST_ERROR(GetDeviceCaps, 0),
    // gdi/gdi_draw.cpp
    LAST_ERROR(LineTo, FALSE),
    LAST_ERROR(Polyline, FALSE),
    LAST_ERROR(PolylineTo, FALSE),
    LAST_ERROR(PolyBezier, FALSE),
    LAST_ERROR(PolyBezierTo, FALSE),
    LAST_ERROR(Polygon, FALSE),
    LAST_ERROR(PolyPolygon, FALSE),
    LAST_ERROR(Rectangle, FALSE),
    LAST_ERROR(Ellipse, FALSE),
    LAST_ERROR(RoundRect, FALSE),
    LAST_ERROR(PatBlt, FALSE),
    LAST_ERROR(FillRect, 0),
    LAST_ERROR(FrameRect, 0),
    LAST_ERROR(InvertRect, FALSE),
    LAST_ERROR(SetPixel, CLR_INVALID),
    LAST_ERROR(GetPixel, CLR_INVALID),
    LAST_ERROR(BeginPath, FALSE),
    LAST_ERROR(EndPath, FALSE),
    LAST_ERROR(AbortPath, FALSE),
    LAST_ERROR(CloseFigure, FALSE),
    LAST_ERROR(StrokePath, FALSE),
    LAST_ERROR(FillPath, FALSE),
    LAST_ERROR(StrokeAndFillPath, FALSE),
    LAST_ERROR(SelectClipPath, FALSE),
    // gdi/gdi_objects.cpp
    LAST_ERROR(GetObjectType, 0),
    LAST_ERROR(GetStockObject, nullptr),
    LAST_ERROR(CreatePen, nullptr),
    LAST_ERROR(CreatePenIndirect, nullptr),
    LAST_ERROR(ExtCreatePen, nullptr),
    LAST_ERROR(CreateSolidBrush, nullptr),
    LAST_ERROR(CreateHatchBrush, nullptr),
    LAST_ERROR(CreatePatternBrush, nullptr),
    LAST_ERROR(CreateBrushIndirect, nullptr),
    LAST_ERROR(CreateFontIndirectW, nullptr),
    LAST_ERROR(CreateFontW, nullptr),
    LAST_ERROR(SelectObject, nullptr),
    LAST_ERROR(GetCurrentObject, nullptr),
    LAST_ERROR(SelectPalette, nullptr),
    LAST_ERROR(RealizePalette, GDI_ERROR),
    // gdi/gdi_print.cpp
    LAST_ERROR(StartDocW, SP_ERROR),
    LAST_ERROR(StartPage, SP_ERROR),
    LAST_ERROR(EndPage, SP_ERROR),
    LAST_ERROR(EndDoc, SP_ERROR),
    LAST_ERROR(AbortDoc, SP_ERROR),
    LAST_ERROR(SetAbortProc, SP_ERROR),
    LAST_ERROR(ResetDCW, nullptr),
    LAST_ERROR(ExtEscape, -1),
    LAST_ERROR(Escape, SP_ERROR),
    // gdi/gdi_state.cpp
    LAST_ERROR(SelectClipRgn, RGN_ERROR),
    LAST_ERROR(SetTextColor, CLR_INVALID),
    LAST_ERROR(GetTextColor, CLR_INVALID),
    LAST_ERROR(SetBkColor, CLR_INVALID),
    LAST_ERROR(GetBkColor, CLR_INVALID),
    LAST_ERROR(SetBkMode, 0),
    LAST_ERROR(GetBkMode, 0),
    LAST_ERROR(SetTextAlign, GDI_ERROR),
    LAST_ERROR(GetTextAlign, GDI_ERROR),
    LAST_ERROR(SetROP2, 0),
    LAST_ERROR(GetROP2, 0),
    LAST_ERROR(SetPolyFillMode, 0),
    LAST_ERROR(GetPolyFillMode, 0),
    LAST_ERROR(SetStretchBltMode, 0),
    LAST_ERROR(GetStretchBltMode, 0),
    LAST_ERROR(SetBrushOrgEx, FALSE),
    LAST_ERROR(GetBrushOrgEx, FALSE),
    LAST_ERROR(SetDCBrushColor, CLR_INVALID),
    LAST_ERROR(SetDCPenColor, CLR_INVALID),
    LAST_ERROR(SetTextCharacterExtra, static_cast<int>(0x80000000u)),
    LAST_ERROR(MoveToEx, FALSE),
    LAST_ERROR(GetCurrentPositionEx, FALSE),
    LAST_ERROR(SetMapMode, 0),
    LAST_ERROR(GetMapMode, 0),
    LAST_ERROR(GetLayout, GDI_ERROR),
    LAST_ERROR(SetLayout, GDI_ERROR),
    LAST_ERROR(SetWindowOrgEx, FALSE),
    LAST_ERROR(GetWindowOrgEx, FALSE),
    LAST_ERROR(SetViewportOrgEx, FALSE),
    LAST_ERROR(GetViewportOrgEx, FALSE),
    LAST_ERROR(SetWindowExtEx, FALSE),
    LAST_ERROR(SetViewportExtEx, FALSE),
    LAST_ERROR(GetWindowExtEx, FALSE),
    LAST_ERROR(GetViewportExtEx, FALSE),
    LAST_ERROR(OffsetViewportOrgEx, FALSE),
    LAST_ERROR(OffsetWindowOrgEx, FALSE),
    LAST_ERROR(SetGraphicsMode, 0),
    LAST_ERROR(GetGraphicsMode, 0),
    LAST_ERROR(SetWorldTransform, FALSE),
    LAST_ERROR(GetWorldTransform, FALSE),
    LAST_ERROR(ModifyWorldTransform, FALSE),
    LAST_ERROR(LPtoDP, FALSE),
    LAST_ERROR(DPtoLP, FALSE),
    LAST_ERROR(ExtSelectClipRgn, RGN_ERROR),
    LAST_ERROR(IntersectClipRect, RGN_ERROR),
    LAST_ERROR(ExcludeClipRect, RGN_ERROR),
    LAST_ERROR(OffsetClipRgn, RGN_ERROR),
    LAST_ERROR(GetClipBox, RGN_ERROR),
    LAST_ERROR(GetClipRgn, -1),
    // gdi/gdi_text.cpp
    LAST_ERROR(ExtTextOutW, FALSE),
    LAST_ERROR(TextOutW, FALSE),
    LAST_ERROR(GetTextExtentPoint32W, FALSE),
    LAST_ERROR(GetTextExtentExPointW, FALSE),
    LAST_ERROR(GetTextMetricsW, FALSE),
    LAST_ERROR(GetTextFaceW, 0),
    LAST_ERROR(GetCharWidth32W, FALSE),
    LAST_ERROR(GetCharABCWidthsW, FALSE),
    // gdi/gdi_textfmt.cpp
    LAST_ERROR(DrawTextW, 0),
    LAST_ERROR(EnumFontFamiliesW, 0),
    LAST_ERROR(TranslateCharsetInfo, FALSE),
    // kernel/clock.cpp
    LAST_ERROR(FileTimeToSystemTime, FALSE),
    LAST_ERROR(SystemTimeToFileTime, FALSE),
    LAST_ERROR(FileTimeToLocalFileTime, FALSE),
    LAST_ERROR(LocalFileTimeToFileTime, FALSE),
    // kernel/codepage.cpp
    LAST_ERROR(MultiByteToWideChar, 0),
    LAST_ERROR(WideCharToMultiByte, 0),
    LAST_ERROR(GetCPInfo, FALSE),
    // kernel/collate.cpp
    LAST_ERROR(CompareStringW, 0),
    // kernel/environment.cpp
    LAST_ERROR(GetEnvironmentVariableW, 0),
    LAST_ERROR(ExpandEnvironmentStringsW, 0),
    // kernel/error_texts.cpp
    LAST_ERROR(FormatMessageW, 0),
    // kernel/handles.cpp
    LAST_ERROR(CloseHandle, FALSE),
    // kernel/memory.cpp
    LAST_ERROR(GlobalAlloc, nullptr),
    LAST_ERROR(GlobalFree, nullptr),
    LAST_ERROR(GlobalLock, nullptr),
    LAST_ERROR(GlobalUnlock, FALSE),
    LAST_ERROR(GlobalSize, 0),
    LAST_ERROR(GlobalHandle, nullptr),
    LAST_ERROR(GlobalReAlloc, nullptr),
    LAST_ERROR(LocalAlloc, nullptr),
    LAST_ERROR(LocalFree, nullptr),
    LAST_ERROR(LocalLock, nullptr),
    LAST_ERROR(LocalUnlock, FALSE),
    LAST_ERROR(LocalSize, 0),
    LAST_ERROR(LocalReAlloc, nullptr),
    LAST_ERROR(HeapCreate, nullptr),
    LAST_ERROR(HeapDestroy, FALSE),
    LAST_ERROR(HeapAlloc, nullptr),
    LAST_ERROR(HeapReAlloc, nullptr),
    LAST_ERROR(HeapFree, FALSE),
    LAST_ERROR(HeapSize, static_cast<SIZE_T>(-1)),
    LAST_ERROR(GetProcessHeap, nullptr),
    // kernel/modules.cpp
    LAST_ERROR(LoadLibraryExW, nullptr),
    LAST_ERROR(LoadLibraryW, nullptr),
    LAST_ERROR(LoadLibraryA, nullptr),
    LAST_ERROR(LoadLibraryExA, nullptr),
    LAST_ERROR(FreeLibrary, FALSE),
    LAST_ERROR(GetProcAddress, nullptr),
    LAST_ERROR(GetModuleFileNameW, 0),
    LAST_ERROR(GetModuleFileNameA, 0),
    LAST_ERROR(GetModuleHandleW, nullptr),
    LAST_ERROR(GetModuleHandleA, nullptr),
    LAST_ERROR(GetModuleHandleExW, FALSE),
    LAST_ERROR(DisableThreadLibraryCalls, FALSE),
    // kernel/process.cpp
    LAST_ERROR(CreateProcessW, FALSE),
    LAST_ERROR(CreateActCtxW, INVALID_HANDLE_VALUE),
    LAST_ERROR(ActivateActCtx, FALSE),
    LAST_ERROR(DeactivateActCtx, FALSE),
    // kernel/version_info.cpp
    LAST_ERROR(GetFileVersionInfoSizeW, 0u),
    LAST_ERROR(GetFileVersionInfoW, FALSE),
    LAST_ERROR(VerQueryValueW, FALSE),
    // kernel/resources.cpp
    LAST_ERROR(FindResourceExW, nullptr),
    LAST_ERROR(FindResourceW, nullptr),
    LAST_ERROR(LoadResource, nullptr),
    LAST_ERROR(LockResource, nullptr),
    LAST_ERROR(SizeofResource, 0),
    LAST_ERROR(LoadStringW, 0),
    LAST_ERROR(LoadStringA, 0),
    // kernel/security.cpp
    LAST_ERROR(OpenProcessToken, FALSE),
    LAST_ERROR(GetTokenInformation, FALSE),
    LAST_ERROR(CheckTokenMembership, FALSE),
    LAST_ERROR(AllocateAndInitializeSid, FALSE),
    // kernel/sync.cpp
    LAST_ERROR(InitializeCriticalSectionAndSpinCount, FALSE),
    // kernel/sysinfo.cpp
    LAST_ERROR(GetVersionExW, FALSE),
    LAST_ERROR(GetVersionExA, FALSE),
    LAST_ERROR(VerifyVersionInfoW, FALSE),
    LAST_ERROR(GetLocaleInfoW, 0),
    LAST_ERROR(GetLocaleInfoA, 0),
    LAST_ERROR(GetUserNameW, FALSE),
    LAST_ERROR(GetUserNameA, FALSE),
    LAST_ERROR(GetComputerNameW, FALSE),
    LAST_ERROR(GetComputerNameA, FALSE),
    // registry/registry.cpp
    ANSWERS(RegOpenKeyExW),
    ANSWERS(RegOpenKeyExA),
    ANSWERS(RegCreateKeyExW),
    ANSWERS(RegCreateKeyExA),
    ANSWERS(RegCloseKey),
    ANSWERS(RegQueryValueExW),
    ANSWERS(RegQueryValueExA),
    ANSWERS(RegSetValueExW),
    ANSWERS(RegSetValueExA),
    ANSWERS(RegEnumKeyExW),
    ANSWERS(RegEnumValueW),
    ANSWERS(RegQueryInfoKeyW),
    ANSWERS(RegDeleteValueW),
    ANSWERS(RegDeleteKeyW),
    ANSWERS(RegRenameKey),
    // spooler/spooler_core.cpp
    LAST_ERROR(OpenPrinterW, FALSE),
    LAST_ERROR(ClosePrinter, FALSE),
    // spooler/spooler_data.cpp
    ANSWERS(GetPrinterDataW),
    ANSWERS(GetPrinterDataExW),
    ANSWERS(SetPrinterDataW),
    ANSWERS(SetPrinterDataExW),
    ANSWERS(DeletePrinterDataW),
    ANSWERS(DeletePrinterDataExW),
    ANSWERS(EnumPrinterDataW),
    ANSWERS(EnumPrinterDataExW),
    // spooler/spooler_forms.cpp
    LAST_ERROR(EnumFormsW, FALSE),
    LAST_ERROR(GetFormW, FALSE),
    LAST_ERROR(AddFormW, FALSE),
    LAST_ERROR(SetFormW, FALSE),
    LAST_ERROR(DeleteFormW, FALSE),
    // spooler/spooler_jobs.cpp
    LAST_ERROR(StartDocPrinterW, 0),
    LAST_ERROR(StartPagePrinter, FALSE),
    LAST_ERROR(WritePrinter, FALSE),
    LAST_ERROR(EndPagePrinter, FALSE),
    LAST_ERROR(EndDocPrinter, FALSE),
    LAST_ERROR(AbortPrinter, FALSE),
    LAST_ERROR(GetJobW, FALSE),
    // spooler/spooler_printers.cpp
    LAST_ERROR(AddPrinterDriverW, FALSE),
    LAST_ERROR(AddPrinterW, nullptr),
    LAST_ERROR(DeletePrinter, FALSE),
    LAST_ERROR(GetPrinterW, FALSE),
    LAST_ERROR(EnumPrintersW, FALSE),
    LAST_ERROR(GetPrinterDriverW, FALSE),
    LAST_ERROR(GetPrinterDriverDirectoryW, FALSE),
    LAST_ERROR(SetPrinterW, FALSE),
    // spooler/spooler_ui.cpp
    LAST_ERROR(DocumentPropertiesW, -1),
    LAST_ERROR(PrinterPropertiesW, FALSE),
    // user/: the window manager
    LAST_ERROR(CheckDlgButton, FALSE),
    LAST_ERROR(CheckRadioButton, FALSE),
    LAST_ERROR(ClientToScreen, FALSE),
    LAST_ERROR(DestroyWindow, FALSE),
    LAST_ERROR(EndDialog, FALSE),
    LAST_ERROR(GetClassNameW, 0),
    LAST_ERROR(GetClientRect, FALSE),
    LAST_ERROR(GetDlgItem, nullptr),
    LAST_ERROR(GetDlgItemTextW, 0),
    LAST_ERROR(GetDlgItemInt, 0u),
    LAST_ERROR(SetDlgItemInt, FALSE),
    LAST_ERROR(GetNextDlgTabItem, nullptr),
    LAST_ERROR(GetNextDlgGroupItem, nullptr),
    LAST_ERROR(GetWindow, nullptr),
    LAST_ERROR(SetCapture, nullptr),
    LAST_ERROR(ReleaseCapture, FALSE),
    LAST_ERROR(GetWindowLongPtrW, 0),
    LAST_ERROR(GetWindowLongW, 0),
    LAST_ERROR(GetWindowRect, FALSE),
    LAST_ERROR(GetWindowTextW, 0),
    LAST_ERROR(InvalidateRect, FALSE),
    LAST_ERROR(KillTimer, FALSE),
    LAST_ERROR(LoadCursorW, nullptr),
    LAST_ERROR(MapDialogRect, FALSE),
    LAST_ERROR(MoveWindow, FALSE),
    LAST_ERROR(RedrawWindow, FALSE),
    LAST_ERROR(ScreenToClient, FALSE),
    LAST_ERROR(SetDlgItemTextA, FALSE),
    LAST_ERROR(SetDlgItemTextW, FALSE),
    LAST_ERROR(SetWindowLongPtrW, 0),
    LAST_ERROR(SetWindowLongW, 0),
    LAST_ERROR(SetWindowPos, FALSE),
    LAST_ERROR(SetWindowTextW, FALSE),
    LAST_ERROR(UnregisterClassW, FALSE),
    LAST_ERROR(UpdateWindow, FALSE),
    LAST_ERROR(ValidateRect, FALSE),
    LAST_ERROR(BeginPaint, nullptr),
    LAST_ERROR(CreateDialogParamW, nullptr),
    LAST_ERROR(CreateWindowExW, nullptr),
    LAST_ERROR(DialogBoxParamW, -1),
    LAST_ERROR(GetDC, nullptr),
    LAST_ERROR(GetWindowDC, nullptr),
    LAST_ERROR(PostMessageW, FALSE),
    LAST_ERROR(RegisterClassW, 0),
    LAST_ERROR(SetPropW, FALSE),
    LAST_ERROR(SetTimer, 0),
    LAST_ERROR(SystemParametersInfoW, FALSE),
    LAST_ERROR(InitCommonControlsEx, FALSE),
    // user/common_dialogs.cpp
    DIALOG_ERROR(GetOpenFileNameW),
    DIALOG_ERROR(GetSaveFileNameW),
    DIALOG_ERROR(ChooseColorW),
    // user/shell.cpp
    LAST_ERROR(WinHelpW, FALSE),
    LAST_ERROR(ShellExecuteW, reinterpret_cast<HINSTANCE>(SE_ERR_FNF)),
    LAST_ERROR(ShellExecuteA, reinterpret_cast<HINSTANCE>(SE_ERR_FNF)),
    LAST_ERROR(SetProcessDefaultLayout, FALSE),
    LAST_ERROR(GetProcessDefaultLayout, FALSE),
    // user/propsheet.cpp and user/propsheet_page.cpp
    LAST_ERROR(CreatePropertySheetPageW, nullptr),
    LAST_ERROR(DestroyPropertySheetPage, FALSE),
    LAST_ERROR(PropertySheetW, -1),
    // user/scrollbar.cpp
    LAST_ERROR(SetScrollInfo, 0),
    LAST_ERROR(GetScrollInfo, FALSE),
    LAST_ERROR(SetScrollPos, 0),
    LAST_ERROR(GetScrollPos, 0),
    LAST_ERROR(SetScrollRange, FALSE),
    LAST_ERROR(GetScrollRange, FALSE),
    LAST_ERROR(ShowScrollBar, FALSE),
    // user/draw_icon.cpp
    LAST_ERROR(DrawIconEx, FALSE),
    LAST_ERROR(DrawIcon, FALSE),
    // user/draw_parts.cpp
    LAST_ERROR(DrawFocusRect, FALSE),
    LAST_ERROR(DrawEdge, FALSE),
    LAST_ERROR(DrawFrameControl, FALSE),
    // user/message_box.cpp
    LAST_ERROR(MessageBoxW, 0),
    // user/resource_pictures.cpp
    LAST_ERROR(LoadBitmapW, nullptr),
    LAST_ERROR(LoadIconW, nullptr),
    LAST_ERROR(LoadImageW, nullptr),
  };
  // Given out by reference, so the loops can hold references to single rows without copying their
  // function objects.
  return rows;
}

// Exported calls with no failure to give.
constexpr const char* kCannotFail[] = {
    // The last error, the process and the thread.
    "GetLastError", "SetLastError", "GetCurrentProcess", "GetCurrentProcessId", "GetCurrentThread",
    "GetCurrentThreadId",
    // The clock.
    "GetTickCount", "GetTickCount64", "GetSystemTime", "GetLocalTime", "GetSystemTimeAsFileTime", "CompareFileTime",
    // Code pages.
    "GetACP", "GetOEMCP", "IsValidCodePage", "IsDBCSLeadByte", "IsDBCSLeadByteEx",
    // The locale and the version condition.
    "GetUserDefaultUILanguage", "GetSystemDefaultUILanguage", "GetUserDefaultLangID", "GetSystemDefaultLangID",
    "GetUserDefaultLCID", "GetSystemDefaultLCID", "GetThreadLocale", "VerSetConditionMask",
    // Case mapping.
    "CharUpperW", "CharLowerW", "CharUpperBuffW", "CharLowerBuffW",
    // Critical sections and sleeping.
    "InitializeCriticalSection", "EnterCriticalSection", "TryEnterCriticalSection", "LeaveCriticalSection",
    "DeleteCriticalSection", "Sleep",
    // The debugger, pointer checks, and FreeResource (a resource lives as long as its module).
    "OutputDebugStringW", "OutputDebugStringA", "IsBadWritePtr", "FreeResource",
    // References to activation contexts the caller holds.
    "AddRefActCtx", "ReleaseActCtx",
    // SIDs the caller holds.
    "FreeSid", "EqualSid", "IsValidSid", "GetLengthSid",
    // The lstr family (a bad pointer is a fault, not an error) and MulDiv (-1 on an overflow).
    "lstrlenW", "lstrlenA", "lstrcpyW", "lstrcpyA", "lstrcatW", "lstrcatA", "lstrcpynW", "lstrcpynA", "lstrcmpW",
    "lstrcmpiW", "lstrcmpA", "lstrcmpiA", "MulDiv",
    // The C run time's string helpers.
    "_stricmp", "_strnicmp", "_wcsicmp", "_wcsnicmp", "_wtoi", "_wtol", "_splitpath", "_wsplitpath",
    // Formatting: a short buffer cuts the text.
    "wsprintfW", "wsprintfA", "wvsprintfW", "wvsprintfA",
    // A point outside a region and a bad region both answer FALSE.
    "PtInRegion",
    // The engine's enumerations, lookups and releases of objects it made, and
    // its text conversions, which cut to the buffer.
    "BRUSHOBJ_ulGetBrushColor", "CLIPOBJ_cEnumStart", "CLIPOBJ_bEnum", "PATHOBJ_vEnumStart", "PATHOBJ_bEnum",
    "PATHOBJ_vGetBounds", "FONTOBJ_vGetInfo", "STROBJ_vEnumStart", "STROBJ_dwGetCodePage", "XLATEOBJ_iXlate",
    "EngDeletePath", "EngFreeMem", "EngUnlockSurface", "EngUnicodeToMultiByteN", "EngMultiByteToUnicodeN",
    // Leaving an apartment, unloading idle servers and freeing a string UUID.
    "CoUninitialize", "CoFreeUnusedLibraries", "RpcStringFreeW",
    // Window calls that answer the window procedure's result, a previous state, or a lookup that may find
    // nothing: there is no failure apart from the answer itself.
    "SendMessageW", "SendDlgItemMessageW", "DefWindowProcW", "DefDlgProcW", "CallWindowProcW", "GetActiveWindow",
    "SetActiveWindow", "GetFocus", "SetFocus", "GetDesktopWindow", "GetParent", "GetAncestor", "IsWindow", "IsChild",
    "IsWindowEnabled", "IsWindowVisible", "IsDlgButtonChecked", "EnableWindow", "ShowWindow", "GetDlgCtrlID",
    "GetWindowTextLengthW", "MapWindowPoints", "ChildWindowFromPoint", "ChildWindowFromPointEx", "EnumChildWindows",
    "GetPropW", "RemovePropW", "EndPaint", "ReleaseDC", "SetCursor", "GetCapture",
    // Whether a message waits or belongs to a dialog: FALSE is an answer, not a failure.
    "PeekMessageW", "IsDialogMessageW",
    // The common control classes are always there; a common dialog tells its
    // own failure; help that shows no window answers null.
    "InitCommonControls", "CommDlgExtendedError", "HtmlHelpW",
    // System colours and metrics (an unknown index answers 0 or null).
    "GetSysColor", "GetSysColorBrush", "GetSystemMetrics",
};

// The C names the library exports: the platform's calls (the stand-in's own
// helpers have C++ names).
std::set<std::string> exported_calls() {
  // Stays empty if the command cannot be started or prints nothing usable. There is no separate
  // error: the caller has to check the size before it trusts the result.
  std::set<std::string> names;
  // The -D option reads the dynamic symbol table, which is what other modules can link to, and
  // --defined-only leaves out symbols the library itself imports. The quotes keep a path with
  // spaces together as one shell word.
  const std::string command = std::string(VPLAT_NM) + " -D --defined-only '" + VPLAT_LIBRARY + "'";
  // With pclose as the deleter, the pipe is closed and the child process waited for on each way
  // out of the function. A null pipe is not passed to the deleter.
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
  if (!out) return names;
  char line[512];
  // A line longer than the buffer arrives in pieces, as very long C++ names can cause. The first
  // piece still starts its name with _Z and is dropped below; a tail without blanks yields too few
  // fields and is skipped.
  while (fgets(line, sizeof line, out.get())) {
    // Both are reset for each line, so a line that parses only in part cannot reuse values from
    // the one before.
    char type = 0;
    char name[400] = {};
    // Skips the address, then takes the type letter and the name: "0000000000012340 T CreateFileW"
    // yields T and CreateFileW. The starred field is not counted, hence 2. The width of 399 leaves
    // room for the terminator in name.
    if (sscanf(line, "%*s %c %399s", &type, name) != 2) continue;
    // T marks global code and W a weak symbol; data symbols have other letters and are left out.
    // Names starting with _Z are mangled C++ names, so what remains are functions with C names.
    if ((type == 'T' || type == 'W') && std::string_view(name).substr(0, 2) != "_Z") names.insert(name);
  }
  // A set, so the order of the command's output has no influence and lookups by name are direct.
  return names;
}

// Holds the two lists and the library's exports to each other in both directions: each listed name
// must be exported, and each exported name must be listed exactly once.
TEST(FailPoints, EveryExportedCallIsInTheTableOrCannotFail) {
  const std::set<std::string> exported = exported_calls();
  // An ASSERT, because with an empty or broken listing each row below would be reported as unknown
  // and hide the real cause. The limit of 100 is only a rough floor, far below the number of rows
  // in the table.
  ASSERT_GT(exported.size(), 100u) << "cannot list the exports of " << VPLAT_LIBRARY;
  // Collects names from both loops below. Sharing one set is what catches a name that stands in
  // the table and also in kCannotFail.
  std::set<std::string> listed;
  for (const Row& row : calls_that_fail()) {
    // A row compiles as soon as its function can be linked, which does not prove that this library
    // exports it under that C name.
    EXPECT_TRUE(exported.count(row.name)) << row.name << " is not a call of the library";
    // The second part of insert's result is false if the name was there already.
    EXPECT_TRUE(listed.insert(row.name).second) << row.name << " is listed twice";
  }
  for (const char* name : kCannotFail) {
    // These names are plain strings, so a misspelt one gets past the compiler and shows up only
    // here.
    EXPECT_TRUE(exported.count(name)) << name << " is not a call of the library";
    EXPECT_TRUE(listed.insert(name).second) << name << " is listed twice";
  }
  // The other direction: a newly exported function that stands in neither list fails here, so it
  // cannot slip in without a decision on how it fails.
  for (const std::string& name : exported)
    EXPECT_TRUE(listed.count(name)) << name << " can fail? Give it a fail point and a row in the table; "
                                    << "else list it among the calls that cannot fail";
}

// Arms each call in turn with one chosen code and expects exactly that code back, which shows that
// the code travels from the fail point to where a caller would look for it.
TEST(FailPoints, EachCallFailsWithTheCodeArmed) {
  // Declared ahead of the loop, so it outlives each ScopedFailure made inside.
  TempMachine machine;
  for (const Row& row : calls_that_fail()) {
    // The checks below are the same lines for each row; the trace adds the name of the call,
    // without which a message would not tell which one went wrong.
    SCOPED_TRACE(row.name);
    // Made anew in each pass and destroyed at its end, so a failure armed for one row is tied to
    // that row alone. It has to exist before row.call() runs.
    vplat::ScopedFailure failure(row.name, kInjected);
    // The wrappers themselves use SetLastError, GetLastError and CommDlgExtendedError. Those are
    // in kCannotFail and have no row, so arming a row never hits the means of measuring it.
    const Outcome o = row.call();
    // EXPECT rather than ASSERT, so the loop goes on after a bad row and one run names all the
    // calls that need work.
    EXPECT_TRUE(o.failed);
    // The C run time turns a code it has no errno for into EIO.
    EXPECT_EQ(o.error, row.by_errno ? static_cast<DWORD>(EIO) : kInjected);
  }
}

// The companion of the test above: no code is supplied, so each call has to come up with an error
// of its own.
TEST(FailPoints, EachCallFailsWithItsOwnCodeWhenArmedWithNone) {
  // A fresh one for this test, again outliving the loop's ScopedFailure objects.
  TempMachine machine;
  for (const Row& row : calls_that_fail()) {
    SCOPED_TRACE(row.name);
    // Only the name is given. The call should then fail just as before, but with the code it would
    // choose itself.
    vplat::ScopedFailure failure(row.name);
    const Outcome o = row.call();
    // Checked apart from the code, since a call could set an error and still answer success.
    EXPECT_TRUE(o.failed);
    // Only nonzero is asked, as the proper code differs from call to call and the table does not
    // record it. For last-error and errno rows this proves something because the wrapper cleared
    // the old value first; for rows that answer their code, it follows from the check above.
    EXPECT_NE(o.error, 0u);
  }
}

}  // namespace
