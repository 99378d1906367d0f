/*
 * Tells who opened a document sheet by climbing from the page's window to the top owner, keeping
 * the title of the window just below it. A first test, on the owner's module or on the sheet
 * flags, sorts out applications. For the rest the title is compared with the printing-defaults
 * string, then with a built-in list of translations, then with the title in the system's printui
 * module. Matching counts occurrences, so that words in the printer's own name do not decide.
 */
#include "core/sheet_origin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "vplat/driver_ui.h"

namespace tamsui {
namespace {

constexpr int kTitleChars = 260;
constexpr UINT kPrintUiPreferencesTitle = 15380;

// The shell's "Printing Preferences" title in the languages it ships.
constexpr const char16_t* PreferencesTitlePatterns[] = {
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
    u"\u200F\u200Fانخفاض مسحوق الحبر",
    u"Préférences de l'impression",
    u"Utskriftsinställningar för",
    u"utskriftsinnstillinger",
    u"Настройки друку",
};

std::size_t CountOccurrences(std::u16string_view text, std::u16string_view pattern) {
  std::size_t count = 0;
  // The search goes on behind each hit, so hits do not overlap. An empty pattern would be found
  // forever at the same place; TitleHoldsPattern turns it away first.
  for (std::size_t at = text.find(pattern); at != std::u16string_view::npos; at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

// The file name of the module that made `window`, without folder and
// extension.
std::u16string OwnerModuleName(HWND window) {
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  WCHAR path[MAX_PATH] = {};
  // The empty name returned on failure equals no module, so GetSheetOrigin then answers
  // Application on older systems.
  if (GetModuleFileNameW(module, path, MAX_PATH) == 0) return {};
  WCHAR name[MAX_PATH] = {};
  _wsplitpath(path, nullptr, nullptr, name, nullptr);
  return name;
}

}  // namespace

bool TitleHoldsPattern(const WCHAR* pattern, const WCHAR* title, const WCHAR* printer_name) {
  if (!pattern || !title || pattern[0] == u'\0') return false;
  const std::size_t in_name = printer_name ? CountOccurrences(printer_name, pattern) : 0;
  // For a printer itself named "Printing Preferences", a title with the words once gives 1 >= 2,
  // no match; with the words twice it gives 2 >= 2, a match.
  return CountOccurrences(title, pattern) >= in_name + 1;
}

bool GetPrintUiPreferencesTitle(WCHAR* buffer, std::size_t length) {
  if (!buffer || length == 0) return false;
  std::u16string file;
  HKEY key = nullptr;
  WCHAR language[260] = {};
  // One character is held back from the registry call, so the zeroed array stays terminated even
  // when the stored value has no terminator.
  DWORD size = sizeof language - sizeof(WCHAR);
  DWORD type = 0;
  bool found = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    found = RegQueryValueExW(key, u"MultiUILanguageID", nullptr, &type, reinterpret_cast<BYTE*>(language), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ;
    RegCloseKey(key);
  }
  WCHAR folder[MAX_PATH] = {};
  if (found) {
    if (GetWindowsDirectoryW(folder, MAX_PATH) == 0) return false;
    // The value is hexadecimal text, of which the low 16 bits name the folder: "00000411" becomes
    // "0411".
    const ULONG id = wcstoul(language, nullptr, 16);
    char hex[16] = {};
    std::snprintf(hex, sizeof hex, "%04lx", static_cast<unsigned long>(id & 0xFFFF));
    file = std::u16string(folder) + u"\\MUI\\Fallback\\" + std::u16string(hex, hex + std::strlen(hex)) +
           u"\\printui.dll.mui";
  } else {
    // Without a language value the strings come from printui.dll itself.
    if (GetSystemDirectoryW(folder, MAX_PATH) == 0) return false;
    file = std::u16string(folder) + u"\\printui.dll";
  }
  // Only its strings are wanted: none of the system module's code runs here.
  const HMODULE printui = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!printui) return false;
  WCHAR text[kTitleChars + 1] = {};
  const int chars = LoadStringW(printui, kPrintUiPreferencesTitle, text, kTitleChars);
  FreeLibrary(printui);
  if (chars <= 0) return false;
  // A title longer than the caller's buffer is cut to length - 1 characters and still counts as
  // success.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(chars), length - 1);
  std::char_traits<char16_t>::copy(buffer, text, n);
  buffer[n] = u'\0';
  return true;
}

SheetOrigin GetSheetOrigin(HWND window, const WCHAR* printer_name, bool newer_system, DWORD sheet_flags) {
  if (!window) return SheetOrigin::Application;
  // The sheet is the last window below its owner; the owner is the top.
  WCHAR title[kTitleChars + 1] = {};
  HWND top = window;
  // Each step reads the title before moving up, so `title` ends as that of the last window that
  // has a parent. With page, sheet and owner, it is the sheet's. A window without a parent leaves
  // it empty, and no pattern matches.
  for (HWND parent = GetParent(top); parent; parent = GetParent(top)) {
    title[0] = u'\0';
    GetWindowTextW(top, title, kTitleChars);
    top = parent;
  }
  if (!newer_system) {
    // Older systems give no flag, so the shell is recognised by the module that made the top
    // window. The comparison is case-sensitive.
    if (OwnerModuleName(top) != u"SHELL32") return SheetOrigin::Application;
  } else if ((sheet_flags & DM_USER_DEFAULT) == 0) {
    return SheetOrigin::Application;
  }
  WCHAR defaults[kTitleChars + 1] = {};
  if (LoadResourceString(res::kPrintingDefaultsTitle, defaults, kTitleChars) &&
      TitleHoldsPattern(defaults, title, printer_name)) {
    return SheetOrigin::PrintingDefaults;
  }
  // The built-in titles are tried before printui, which costs a registry read and loading a
  // module.
  for (const char16_t* pattern : PreferencesTitlePatterns) {
    if (TitleHoldsPattern(pattern, title, printer_name)) return SheetOrigin::PrintingPreferences;
  }
  WCHAR printui[kTitleChars + 1] = {};
  if (GetPrintUiPreferencesTitle(printui, kTitleChars + 1) && TitleHoldsPattern(printui, title, printer_name)) {
    return SheetOrigin::PrintingPreferences;
  }
  // The shell opened the sheet, but its title matched nothing.
  return SheetOrigin::PrintingDefaults;
}

}  // namespace tamsui
