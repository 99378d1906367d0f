// Where the sheet was opened from, and the snapshots of the settings
// extension that travel beside the job's DEVMODE.
#include "core/handover/settings_handover.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/utilities/module_activation.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/settings_snapshot.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr int kTitleChars = 260;
constexpr UINT kPrintuiPreferencesTitle = 15380;
constexpr std::u16string_view kShellModule = u"SHELL32";
constexpr std::int16_t kFolderSheetBit = 0x10;
// Deeper window trees than this are not followed (a loop of owners).
constexpr int kMaxTreeDepth = 64;

// The printing-preferences titles of the system's languages, tried in this
// order.
constexpr std::array<std::u16string_view, 29> kPreferencesTitles = {
    u"印刷設定",
    u"Printing Preferences",
    u"打印首选项",
    u"列印喜好設定",
    u"인쇄 기본 설정",
    u"Voorkeursinstellingen",
    u"Options d'impression",
    u"Druckeinstellungen",
    u"Preferenze stampa",
    u"Preferências de impressão",
    u"Preferencias de impresión",
    u"utskriftsinställningar",
    u"Utskriftsinnstillinger",
    u"Udskriftsindstillinger",
    u"Tulostusmääritykset",
    u"Настройка печати",
    u"Preferencje drukowania",
    u"nyomtatási beállításai",
    u"Preferinţe imprimare",
    u"Předvolby tisku",
    u"Προτιμήσεις εκτύπωσης",
    u"Yazdırma Tercihleri",
    u"تفضيلات الطباعة",
    u"העדפות הדפסה",
    u"Nyomtatási beállítások",
    u"Préférences de l'impression",
    u"Utskriftsinställningar för",
    u"utskriftsinnstillinger",
    u"Настройки друку",
};

std::u16string WindowTitle(HWND window) {
  WCHAR text[kTitleChars + 1] = {};
  GetWindowTextW(window, text, kTitleChars + 1);
  return text;
}

// The file name of the module that made `window`, without folder and
// extension.
std::u16string OwnerModuleName(HWND window) {
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  WCHAR name[MAX_PATH + 1] = {};
  _wsplitpath(path, nullptr, nullptr, name, nullptr);
  return name;
}

}  // namespace

bool TitleMatches(std::u16string_view title, std::u16string_view pattern, std::u16string_view printer_name) {
  if (pattern.empty()) return false;
  const std::size_t first = title.find(pattern);
  if (first == std::u16string_view::npos) return false;
  if (printer_name.find(pattern) == std::u16string_view::npos) return true;
  return title.find(pattern, first + pattern.size()) != std::u16string_view::npos;
}

int LoadPrintuiPreferencesTitle(WCHAR* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::u16string file;
  WCHAR folder[MAX_PATH + 1] = {};
  WCHAR language[kTitleChars + 1] = {};
  DWORD type = 0, size = kTitleChars * sizeof(WCHAR);
  const UniqueRegKey desktop = OpenRegKey(HKEY_CURRENT_USER, u"Control Panel\\Desktop", KEY_QUERY_VALUE);
  const bool mui = desktop &&
                   RegQueryValueExW(desktop.get(), u"MultiUILanguageID", nullptr, &type,
                                    reinterpret_cast<LPBYTE>(language), &size) == ERROR_SUCCESS &&
                   type == REG_SZ;
  if (mui) {
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return 0;
    const unsigned long id = wcstoul(language, nullptr, 16);
    char hex[16] = {};
    std::snprintf(hex, sizeof hex, "%04lx", id & 0xFFFFUL);
    file = std::u16string(folder) + u"\\MUI\\Fallback\\" + std::u16string(hex, hex + std::char_traits<char>::length(hex)) +
           u"\\printui.dll.mui";
  } else {
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return 0;
    file = std::u16string(folder) + u"\\printui.dll";
  }
  WCHAR text[kTitleChars + 1] = {};
  int chars = 0;
  {
    ScopedActivation activation;
    // Only its strings are wanted: none of the system module's code runs.
    const UniqueLibrary printui(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!printui) return 0;
    chars = LoadStringW(printui.get(), kPrintuiPreferencesTitle, text, kTitleChars + 1);
  }
  if (chars <= 0) return 0;
  const int n = std::min(chars, capacity - 1);
  std::copy(text, text + n, buffer);
  buffer[n] = u'\0';
  return 1;
}

namespace {

// What the register of the sheet's temporary files asks of the window
// manager: a file stays while the window that owned its sheet is open.
BOOL SheetWindowExists(HWND window) { return IsWindow(window); }
HWND SheetTopLevel(HWND window) {
  HWND top = window;
  for (int depth = 0; top && depth < kMaxTreeDepth; ++depth) {
    const HWND parent = GetParent(top);
    if (!parent) break;
    top = parent;
  }
  return top;
}
ULONG_PTR SheetWindowInstance(HWND window) {
  return static_cast<ULONG_PTR>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
}

}  // namespace

void UseWindowsForTempFiles(bool on) {
  static constexpr TempFileWindowQueries kQueries{SheetWindowExists, SheetTopLevel, SheetWindowInstance};
  SetTempFileWindowQueries(on ? &kQueries : nullptr);
}

SheetHost IdentifySheetHost(HWND window, const WCHAR* printer_name, std::int16_t sheet_kind) {
  // The title that tells is the sheet's own: the window directly below the
  // top, the sheet's frame under the window that owns it. A sheet opened
  // without an owner is the top itself (what lies below it is one of its
  // pages), and it is the same sheet: its own title tells.
  HWND top = window;
  HWND below = nullptr;
  for (int depth = 0; top && depth < kMaxTreeDepth; ++depth) {
    const HWND parent = GetParent(top);
    if (!parent) break;
    below = top;
    top = parent;
  }
  const std::u16string title = top ? WindowTitle(!below || IsChild(top, below) ? top : below) : std::u16string();
  if (!IsWindowsXpOrLater()) {
    if (!window || OwnerModuleName(top) != kShellModule) return SheetHost::kApplication;
  } else if (!(sheet_kind & kFolderSheetBit)) {
    return SheetHost::kApplication;
  }
  const std::u16string_view printer = printer_name ? std::u16string_view(printer_name) : std::u16string_view();
  const std::u16string own = LoadResourceText(vorlres::id(vorlres::StringId::kPreferencesTitle), kTitleChars);
  if (TitleMatches(title, own, printer)) return SheetHost::kDriverTitle;
  for (std::u16string_view pattern : kPreferencesTitles)
    if (TitleMatches(title, pattern, printer)) return SheetHost::kBuiltinTitle;
  WCHAR system[kTitleChars + 1] = {};
  if (LoadPrintuiPreferencesTitle(system, kTitleChars + 1) && TitleMatches(title, system, printer))
    return SheetHost::kSystemTitle;
  return SheetHost::kPrintersFolder;
}

int SaveDeviceSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, const void* fax_block,
                               std::int16_t fax_size, const void* extension, const void* tmb_data,
                               std::int32_t tmb_size) {
  if ((!printer && !path) || !extension) return 0;
  return SaveSettingsSnapshot(printer, path, store, fax_block, fax_size, extension, tmb_data, tmb_size);
}

int LoadDeviceSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, void** fax_block,
                               void* extension, void** tmb_data, std::int32_t* tmb_size) {
  if ((!printer && !path) || !extension) return 0;
  return LoadSettingsSnapshot(printer, path, store, fax_block, extension, tmb_data, tmb_size);
}

}  // namespace vorlui
