/*
 * Runs the plug-in's About dialog and the version details dialog it opens, and builds the texts
 * both show. At WM_INITDIALOG the OEMUIPSPARAM in lParam yields the product name and version text,
 * and a heap record with that pointer and two fonts is hung on DWLP_USER. Later messages work from
 * this record: painting the logo, the home page, the details and the help do nothing without it,
 * and WM_DESTROY frees it. The details dialog keeps no state; it gathers one tab-separated line
 * per driver file when it opens and turns the lines into list box rows.
 */
#include "pages/about_dialog.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/activation_context.h"
#include "core/dialog_helpers.h"
#include "core/driver_version.h"
#include "core/sheet_context.h"
#include "core/sheet_origin.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/log/log.h"
#include "vplat/driver_ui.h"
#include "pscommon/module/memory.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/files.h"
#include "vplat/kernel/clock.h"
#include "vplat/kernel/version.h"
#include "vplat/spooler.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

namespace id {
constexpr int kProductName = 10601;
constexpr int kVersionText = 10602;
constexpr int kLogo = 10603;
constexpr int kHomePage = 10604;
constexpr int kSecondAbout = 10605;
constexpr int kDetails = 10606;
constexpr int kOk = 10000;
constexpr int kFileList = 10701;
constexpr int kListTitle = 10702;
}  // namespace id

constexpr WORD kDetailsTemplate = 10700;
constexpr UINT kLogoBitmap = 12000;
constexpr UINT kHomePageAddress = 10;
constexpr UINT kHomePageButton = 11;
constexpr UINT kPluginName = 21604;
constexpr UINT kMakerLine = 21602;
constexpr UINT kRightsLine = 21603;
constexpr UINT kHostLine = 21605;
// Ceiling of the file list text in characters. AppendFileLine drops a line that would pass it, and
// FillDriverFileList reserves this much beforehand.
constexpr std::size_t kListChars = 4096;

// What the dialog keeps from WM_INITDIALOG to WM_DESTROY.
struct AboutFontRecord {
  // Borrowed, so it must stay valid until the dialog closes. It is non-null in every record,
  // because InitAboutDialog returns before making one without it.
  const OEMUIPSPARAM* uips;
  // The record owns both fonts: WM_SETFONT does not pass ownership to the control, so WM_DESTROY
  // deletes them.
  HFONT title;
  HFONT text;
};

// Prefers the module in the sheet's context and falls back to the printer function module when
// parameters, context or its module are null. The string loaders here test the result for null.
HMODULE ResourceModule(const OEMUIPSPARAM* uips) {
  const auto* context = uips ? static_cast<const SheetContext*>(uips->pOEMUserData) : nullptr;
  return context && context->resource_module ? context->resource_module : pscommon::GetPrinterFunctionModule();
}

// A negative lfHeight asks for the character height without internal leading, which is what a
// point size means: at 96 dots per inch 18 points give -24 and 9 points give -12. The caller owns
// the font.
HFONT MakeArial(HDC dc, int points, LONG weight) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  font.lfWeight = weight;
  // Six characters are the five letters and the terminating null.
  std::char_traits<char16_t>::copy(font.lfFaceName, u"Arial", 6);
  return CreateFontIndirectW(&font);
}

// The product name is shown even if the version text cannot be built; the version control then
// keeps its template text and record.text stays null.
void ShowAboutTexts(HWND dialog, const std::u16string& product, const OEMUIPSPARAM& uips, AboutFontRecord& record) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(dialog, &paint);
  record.title = MakeArial(dc, 18, FW_BOLD);
  SendDlgItemMessageW(dialog, id::kProductName, WM_SETFONT, reinterpret_cast<WPARAM>(record.title), TRUE);
  SetDlgItemTextW(dialog, id::kProductName, product.c_str());
  std::u16string text;
  if (BuildAboutVersionText(uips, dialog, text)) {
    record.text = MakeArial(dc, 9, FW_NORMAL);
    SendDlgItemMessageW(dialog, id::kVersionText, WM_SETFONT, reinterpret_cast<WPARAM>(record.text), TRUE);
    SetDlgItemTextW(dialog, id::kVersionText, text.c_str());
  }
  EndPaint(dialog, &paint);
}

void InitAboutDialog(HWND dialog, const OEMUIPSPARAM* uips) {
  const HMODULE module = ResourceModule(uips);
  std::array<WCHAR, 131> button{};
  if (module && LoadStringW(module, kHomePageButton, button.data(), 130) > 0) {
    SetDlgItemTextW(dialog, id::kHomePage, button.data());
    EnableDlgItem(dialog, id::kHomePage, !uips || !(uips->dwFlags & DM_NOPERMISSION));
  }
  EnableDlgItem(dialog, id::kSecondAbout, false);
  ShowDlgItem(dialog, id::kSecondAbout, SW_HIDE);
  if (!uips) return;
  std::array<char, 65> name{};
  DWORD size = static_cast<DWORD>(name.size());
  // From here on a failure leaves the dialog open but without a record, so the template texts stay
  // and only the closing commands act.
  if (!pscommon::GetPpdProductName(uips->hPrinter, name.data(), &size)) return;
  std::u16string product;
  if (!pscommon::AnsiToWideString(name.data(), product)) return;
  if (product.size() > 64) product.resize(64);
  auto* record = static_cast<AboutFontRecord*>(pscommon::AllocMemory(sizeof(AboutFontRecord)));
  if (!record) return;
  *record = AboutFontRecord{uips, nullptr, nullptr};
  // Stored before the texts are made, so that WM_DESTROY finds the record and whichever fonts were
  // created.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
  ShowAboutTexts(dialog, product, *uips, *record);
}

void OpenMakerHomePage(HMODULE module) {
  std::array<WCHAR, 261> address{};
  if (!module || LoadStringW(module, kHomePageAddress, address.data(), 260) <= 0) return;
  (void)ShellExecuteW(nullptr, u"open", address.data(), nullptr, nullptr, SW_SHOW);
}

// A null module, a missing id and an empty resource all give an empty string, so callers need only
// one test. At most 126 characters are returned.
std::u16string LoadText(HMODULE module, UINT string_id) {
  std::array<WCHAR, 128> text{};
  if (!module || LoadStringW(module, string_id, text.data(), 127) <= 0) return {};
  return text.data();
}

// A bare name is a file of the driver's directory.
std::u16string FullDriverFilePath(const WCHAR* name) {
  const std::u16string_view file(name);
  if (file.find(u'\\') != std::u16string_view::npos) return std::u16string(file);
  std::array<WCHAR, MAX_PATH> directory{};
  // The empty result has no backslash, so AppendFileLine skips the file.
  if (!pscommon::GetDriverDirectoryW(directory.data(), directory.size())) return {};
  std::u16string path(directory.data());
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  return path + std::u16string(file);
}

std::u16string FileVersion(const std::u16string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data()) ||
      !VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO))
    return {};
  std::array<WCHAR, 48> text{};
  swprintf(text.data(), text.size(), u"%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
           HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  return text.data();
}

// Skips a path without a backslash, a file whose attributes cannot be read and a line that does
// not fit. A shorter line may still be added after one was dropped for the limit.
void AppendFileLine(const std::u16string& path, std::u16string& text) {
  const std::size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // As a check, 116444736000000000 units divided by ten million are 11644473600 seconds, which
  // become 0, the start of 1970.
  const ULONGLONG written = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  // FILETIME counts 100 ns from 1601; the C run time's time from 1970.
  const __time64_t seconds = static_cast<__time64_t>(written / 10000000ULL) - 11644473600LL;
  // The returned text ends with a line break, which also ends the list line; the fallback below
  // supplies one when the time cannot be converted.
  const WCHAR* date = _wctime(&seconds);
  std::array<WCHAR, 512> line{};
  const int n = swprintf(line.data(), line.size(), u"%s\t%s\t%d\t%s", FileVersion(path).c_str(),
                         path.c_str() + slash + 1, static_cast<int>(data.nFileSizeLow), date ? date : u"\n");
  if (n <= 0 || text.size() + static_cast<std::size_t>(n) > kListChars) return;
  text.append(line.data(), static_cast<std::size_t>(n));
}

void FillDriverFileList(HWND dialog, const OEMUIPSPARAM* uips) {
  std::u16string text;
  text.reserve(kListChars);
  if (uips) ListDriverFiles(uips->hPrinter, text);
  // Three stops in dialog units separate the four columns.
  const int stops[3] = {50, 110, 140};
  SendDlgItemMessageW(dialog, id::kFileList, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
  std::size_t at = 0;
  for (std::size_t end; (end = text.find(u'\n', at)) != std::u16string::npos; at = end + 1) {
    const std::u16string line = text.substr(at, end - at);
    // LB_FINDSTRING compares beginnings without regard to case, so a row is added only if no
    // present row starts with the same text. A file the driver names twice thus shows once.
    if (SendDlgItemMessageW(dialog, id::kFileList, LB_FINDSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(line.c_str())) == LB_ERR)
      SendDlgItemMessageW(dialog, id::kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  // What follows the last line break is empty when the text ends with one or nothing was listed;
  // the row added is then blank.
  const std::u16string rest = text.substr(at);
  SendDlgItemMessageW(dialog, id::kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rest.c_str()));
  const bool permitted = !uips || !(uips->dwFlags & DM_NOPERMISSION);
  EnableDlgItem(dialog, id::kListTitle, permitted);
  EnableDlgItem(dialog, id::kFileList, permitted);
}

}  // namespace

// Assigns `text` only at the very end, so a false return leaves the caller's string as it was.
bool BuildAboutVersionText(const OEMUIPSPARAM& uips, HWND dialog, std::u16string& text) {
  const HMODULE module = ResourceModule(&uips);
  const std::u16string name = LoadText(module, kPluginName);
  if (name.empty()) return false;
  std::array<WCHAR, 64> version{};
  if (!pscommon::GetModuleVersionText(version.data(), version.size())) return false;
  std::u16string plugin = version.data();
  const auto* context = static_cast<const SheetContext*>(uips.pOEMUserData);
  PRINTER_INFO_2W* info = pscommon::GetPrinterInfo2(uips.hPrinter);
  const SheetOrigin origin = GetSheetOrigin(dialog, info ? info->pPrinterName : nullptr,
                                            context && context->new_common_controls, uips.dwFlags);
  // Freed only now because pPrinterName, used for the origin, belongs to this record.
  if (info) pscommon::FreePrinterInfo(info);
  // Support staff read from the full stop how the sheet was opened.
  if (origin == SheetOrigin::PrintingDefaults) plugin += u'.';
  const std::u16string maker = LoadText(module, kMakerLine);
  const std::u16string rights = LoadText(module, kRightsLine);
  const std::u16string host_format = LoadText(module, kHostLine);
  std::array<WCHAR, 64> host{};
  if (maker.empty() || rights.empty() || host_format.empty() ||
      !GetDriverProductVersion(uips.hPrinter, host.data(), host.size()))
    return false;
  std::array<WCHAR, 256> host_line{};
  if (swprintf(host_line.data(), host_line.size(), host_format.c_str(), host.data()) <= 0) return false;
  text = name + u"\n" + plugin + u"\n" + maker + u"\n\n" + rights + u"\n\n" + host_line.data();
  return true;
}

void ListDriverFiles(HANDLE printer, std::u16string& text) {
  const auto info = pscommon::QueryPrinterDriverInfo(printer, 3, sizeof(DRIVER_INFO_3W));
  const auto* driver = pscommon::InfoRecord<DRIVER_INFO_3W>(info);
  if (!driver) return;
  for (const WCHAR* file : {driver->pDataFile, driver->pDriverPath, driver->pConfigFile, driver->pHelpFile})
    if (file && *file) AppendFileLine(FullDriverFilePath(file), text);
  // The dependent files are null-terminated names in a row, closed by an empty one: for "a.dll",
  // "b.dll", "" the pointer moves 6 characters twice and stops.
  for (const WCHAR* file = driver->pDependentFiles; file && *file; file += std::u16string_view(file).size() + 1)
    AppendFileLine(FullDriverFilePath(file), text);
}

INT_PTR CALLBACK PluginAboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before WM_INITDIALOG, after WM_DESTROY and when initialisation stopped early, so each
  // branch that uses it tests it.
  auto* record = reinterpret_cast<AboutFontRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      InitAboutDialog(dialog, reinterpret_cast<const OEMUIPSPARAM*>(lParam));
      return TRUE;
    case WM_PAINT:
      if (!record) return FALSE;
      // Makes the logo control paint itself first, so its own painting does not come later and
      // cover the bitmap. Returning FALSE leaves the rest of the paint to the dialog manager.
      UpdateWindow(GetDlgItem(dialog, id::kLogo));
      DrawMaskBitmap(dialog, ResourceModule(record->uips), id::kLogo, kLogoBitmap);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case id::kOk:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam));
          return FALSE;
        case id::kHomePage:
          if (record) OpenMakerHomePage(ResourceModule(record->uips));
          return TRUE;
        case id::kDetails:
          if (record) {
            // Its controls are drawn with the plug-in's own common controls.
            ActivationScope scope;
            (void)DialogBoxParamW(ResourceModule(record->uips), MAKEINTRESOURCEW(kDetailsTemplate), dialog,
                                  VersionDetailsDialogProc, reinterpret_cast<LPARAM>(record->uips));
          }
          return TRUE;
        default:
          return FALSE;
      }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      const auto* context = record && record->uips ? static_cast<const SheetContext*>(record->uips->pOEMUserData)
                                                   : nullptr;
      const HWND control = message == WM_HELP && lParam
                               ? static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle)
                               : reinterpret_cast<HWND>(wParam);
      // The topic of the control the user asked about, from the sheet's table.
      if (context) (void)ShowControlHelp(context->help_file, context->help_table, control);
      return TRUE;
    }
    case WM_DESTROY:
      if (record) {
        if (record->title) DeleteObject(record->title);
        if (record->text) DeleteObject(record->text);
        // Cleared so that later messages, such as WM_NCDESTROY, do not find a pointer to freed
        // memory.
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        pscommon::FreeMemory(record);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// The parameters are read only while initialising, so the list shows the files as they were when
// the dialog opened.
INT_PTR CALLBACK VersionDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FillDriverFileList(dialog, reinterpret_cast<const OEMUIPSPARAM*>(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == id::kOk)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace tamsui
