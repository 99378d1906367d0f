// Installing driver packages and building the job's DEVMODE.
#include "package.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "driver_module.h"
#include "font_faces.h"
#include "held_jobs.h"
#include "model_rules.h"
#include "model_values.h"
#include "named_stamp.h"
#include "printer_model.h"
#include "printer_record.h"
#include "pclcommon/devmode/devmode_sync.h"
#include "ps_keywords.h"
#include "secrets.h"
#include "shown_text.h"
#include "system_modules.h"
#include "vorldata/dma_function_map.h"
#include "vorldata/setting_ids.h"
#include "vplat/bytes.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

// The context record of a data-access DLL's tool functions.
struct DmaContext;

namespace runner {
namespace {

using json = nlohmann::json;

std::u16string u16(const std::string& s) { return vplat::from_utf8(s); }

std::u16string in_driver_dir(const std::string& name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + u16(name);
}

// A file name that stays in the driver directory.
bool plain_name(const std::string& n) {
  return !n.empty() && n.find_first_of("/\\:") == std::string::npos && n != "." && n != "..";
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

struct Paper {
  const char* name;
  SHORT id;
};
constexpr Paper kPapers[] = {{"letter", DMPAPER_LETTER}, {"legal", DMPAPER_LEGAL}, {"a3", DMPAPER_A3},
                             {"a4", DMPAPER_A4},         {"a5", DMPAPER_A5},       {"b4", DMPAPER_B4},
                             {"b5", DMPAPER_B5}};

std::optional<long> number_of(const SettingValue& v) {
  if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto n = std::get_if<long>(&v)) return *n;
  return std::nullopt;
}

std::optional<std::string> text_of(const SettingValue& v) {
  if (auto s = std::get_if<std::string>(&v)) return lower(*s);
  return std::nullopt;
}

// The data-access functions' answer for a failure of their own (memory, a
// text that could not be converted, a nested read or write), not a value
// they refuse; and DMA_SetValue's answer for a setting that holds a text.
constexpr int kDataAccessFailed = -10;
constexpr int kDataAccessIsText = -2;

// The data-access context the DLL reads at fixed offsets.
constexpr std::size_t kContextSize = 544;
constexpr std::size_t kSettingsBlock = 5368;
constexpr std::size_t kPrivateRecord = 4472;

// The driver's user-interface DLL, loaded; null with the error said.
HMODULE load_ui(const Package& p, std::string& error) {
  HMODULE ui = LoadLibraryW(in_driver_dir(p.ui).c_str());
  if (!ui) error = "cannot load " + p.ui + " (error " + std::to_string(GetLastError()) + ")";
  return ui;
}

// The entry `name` of the driver's user-interface DLL, `found` true; null
// with `found` true when the DLL has no such entry. A lookup that fails for
// an entry the DLL has, or for any other reason, leaves `found` false with
// the cause in `error`: taken for a missing entry, the step it stands for
// would be skipped unseen.
FARPROC ui_entry(HMODULE ui, const Package& p, const char* name, bool& found, std::string& error) {
  FARPROC entry = GetProcAddress(ui, name);
  found = entry != nullptr;
  if (entry) return entry;
  const DWORD cause = GetLastError();
  if (cause == ERROR_PROC_NOT_FOUND && !vplat::module_exports(ui, name)) {
    found = true;
    return nullptr;
  }
  error = "cannot find " + std::string(name) + " in " + p.ui + " (error " + std::to_string(cause) + ")";
  return nullptr;
}

// Tells the driver's user-interface DLL that the printer was made, as the
// spooler does when a printer is added: the driver sets the printer up (its
// printer data). A DLL without the entry has nothing to do; false when it
// cannot be loaded, its entry cannot be found, or it refuses. `left` is the
// last error the event left, which names what failed in a set-up that
// answers TRUE whatever fails.
bool driver_printer_initialize(const Package& p, std::u16string& printer, DWORD& left, std::string& error) {
  left = ERROR_SUCCESS;
  if (p.ui.empty()) return true;
  HMODULE ui = load_ui(p, error);
  if (!ui) return false;
  bool ok = false;
  auto event = reinterpret_cast<PFN_DrvPrinterEvent>(ui_entry(ui, p, "DrvPrinterEvent", ok, error));
  if (ok && event) {
    SetLastError(ERROR_SUCCESS);
    ok = event(printer.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    left = GetLastError();
    if (!ok) error = "the driver could not set up the printer " + p.printer + " (error " + std::to_string(left) + ")";
  }
  FreeLibrary(ui);
  return ok;
}

// Whether the driver's set-up finished: a driver with a model database keeps
// the printer's settings record, which its set-up makes. A set-up event may
// answer TRUE without it, and no job would then print as the printer's; the
// failure is named by the error the event left (`left`), else by the read's.
bool printer_set_up(const Package& p, DWORD left, std::string& error) {
  if (p.ui.empty()) return true;
  const PrinterModel opened(p.printer, p.ui);
  if (opened.error()) {
    error = *opened.error();
    return false;
  }
  if (!opened.model()) return true;
  const PrinterRecord record = read_printer_record(opened.printer());
  if (record.state == PrinterRecord::State::kStored) return true;
  // Absent or cut short, the record is the set-up's failure; a read that
  // failed by itself names its own cause.
  const bool unmade = record.state == PrinterRecord::State::kNone || record.error == ERROR_FILE_NOT_FOUND ||
                      record.error == ERROR_INVALID_DATA;
  const DWORD cause = unmade && left != ERROR_SUCCESS ? left : record.error;
  error = "the driver could not set up the printer " + p.printer + ": its settings were not stored (error " +
          std::to_string(cause) + ")";
  return false;
}

// The default DEVMODE of the driver's user-interface DLL for the printer
// (DrvConvertDevMode with CDM_DRIVER_DEFAULT), as the spooler asks the driver
// for it; empty when the DLL has no such entry. False when the DLL cannot be
// loaded, its entry cannot be found, or its answer fails.
bool driver_default_devmode(const Package& p, std::u16string& printer, std::vector<std::uint8_t>& out,
                            std::string& error) {
  out.clear();
  if (p.ui.empty()) return true;
  HMODULE ui = load_ui(p, error);
  if (!ui) return false;
  bool ok = false;
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(ui_entry(ui, p, "DrvConvertDevMode", ok, error));
  LONG size = 0;
  if (ok && convert) {
    ok = !convert(printer.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT) &&
         size >= static_cast<LONG>(sizeof(DEVMODEW));
    if (ok) {
      out.assign(static_cast<std::size_t>(size), 0);
      ok = convert(printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT);
    }
    if (!ok) {
      error = "the driver made no default DEVMODE for " + p.printer + " (error " + std::to_string(GetLastError()) +
              ")";
      out.clear();
    }
  }
  FreeLibrary(ui);
  return ok;
}

// Where the runner marks a printer whose set-up finished: a value of its
// own in the printer's data, which goes with the printer. It is written
// last, so that a runner killed part-way leaves a printer without it.
constexpr const WCHAR* kRunnerDataKey = u"vorl-print";
constexpr const WCHAR* kSetUpValue = u"SetUpFinished";

// The DEVMODE the runner adds a printer with, the public part alone: the
// driver's own replaces it once the driver has set the printer up.
std::vector<std::uint8_t> first_devmode(const std::u16string& printer) {
  DEVMODEW dm{};
  std::memcpy(dm.dmDeviceName, printer.data(), std::min<std::size_t>(printer.size(), CCHDEVICENAME - 1) * 2);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_DUPLEX | DM_COLOR;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmCopies = 1;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmColor = DMCOLOR_COLOR;
  std::vector<std::uint8_t> bytes(sizeof dm);
  std::memcpy(bytes.data(), &dm, sizeof dm);
  return bytes;
}

enum class SetUp { kFinished, kUnfinished, kFailed };

// Whether the set-up of a printer the machine has finished. The runner's
// mark says so; without it, a printer that still holds the DEVMODE the
// runner added it with is one whose set-up a killed runner left, and any
// other was set up before runners marked theirs, or added otherwise.
SetUp printer_set_up_state(HANDLE h, const Package& p, std::string& error) {
  DWORD type = 0, needed = 0, mark = 0;
  const DWORD read = GetPrinterDataExW(h, kRunnerDataKey, kSetUpValue, &type, reinterpret_cast<LPBYTE>(&mark),
                                       sizeof mark, &needed);
  if (read == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof mark && mark == 1) return SetUp::kFinished;
  // A value of another form is no mark.
  if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND && read != ERROR_MORE_DATA) {
    error = "cannot read the printer " + p.printer + " (error " + std::to_string(read) + ")";
    return SetUp::kFailed;
  }
  needed = 0;
  GetPrinterW(h, 8, nullptr, 0, &needed);
  std::vector<std::uint64_t> info(needed / sizeof(std::uint64_t) + 1);
  if (!needed || !GetPrinterW(h, 8, reinterpret_cast<LPBYTE>(info.data()), needed, &needed)) {
    error = "cannot read the printer " + p.printer + " (error " + std::to_string(GetLastError()) + ")";
    return SetUp::kFailed;
  }
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  const std::vector<std::uint8_t> first = first_devmode(u16(p.printer));
  const bool untouched = dm && dm->dmSize == sizeof(DEVMODEW) && dm->dmDriverExtra == 0 &&
                         std::memcmp(dm, first.data(), first.size()) == 0;
  return untouched ? SetUp::kUnfinished : SetUp::kFinished;
}

// Deletes a printer whose set-up did not finish, so that it is made again
// whole: what the killed set-up stored goes with it.
bool remove_unfinished_printer(const Package& p, std::string& error) {
  std::u16string name = u16(p.printer);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  const bool removed = OpenPrinterW(name.data(), &h, &all) && DeletePrinter(h);
  const DWORD cause = GetLastError();
  if (h) ClosePrinter(h);
  if (!removed)
    error = "cannot make the printer " + p.printer + " again, whose set-up did not finish (error " +
            std::to_string(cause) + ")";
  return removed;
}

// The place of the first string of a package (a key or a value) that holds
// a NUL, such as "files[2].to"; empty when none does. A file's "text" is its
// contents, written whole, and may hold any byte.
std::string place_of_nul(const json& top) {
  const auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  std::vector<std::pair<const json*, std::string>> open{{&top, ""}};
  while (!open.empty()) {
    const auto [j, at] = open.back();
    open.pop_back();
    if (j->is_string() && nul(j->get_ref<const std::string&>())) return at;
    if (j->is_array())
      for (std::size_t i = j->size(); i-- > 0;) open.emplace_back(&(*j)[i], at + "[" + std::to_string(i) + "]");
    if (j->is_object())
      for (auto it = j->rbegin(); it != j->rend(); ++it) {
        const std::string place = at.empty() ? it.key() : at + "." + it.key();
        if (nul(it.key())) return place;
        if (it.key() != "text" || at.rfind("files[", 0) != 0) open.emplace_back(&it.value(), place);
      }
  }
  return {};
}

}  // namespace

std::optional<Package> read_package(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the driver package " + file.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const json j = json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = file.string() + ": not a driver package";
    return std::nullopt;
  }
  if (const std::string place = place_of_nul(j); !place.empty()) {
    error = file.string() + ": " + place + ": must not hold a NUL (\\u0000)";
    return std::nullopt;
  }
  Package p;
  auto str = [&](const char* key, std::string& out, bool required) {
    if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    else if (required) error = file.string() + ": " + key + " is missing";
  };
  str("driver", p.driver, true);
  str("printer", p.printer, true);
  str("port", p.port, false);
  str("graphics", p.graphics, true);
  str("ui", p.ui, false);
  str("data", p.data, true);
  str("data_access", p.data_access, false);
  if (j.contains("dependent") && j["dependent"].is_array())
    for (const auto& d : j["dependent"])
      if (d.is_string()) p.dependent.push_back(d.get<std::string>());
  if (j.contains("files") && j["files"].is_array())
    for (const auto& f : j["files"]) {
      PackageFile pf;
      if (!f.is_object() || !f.contains("to") || !f["to"].is_string()) {
        error = file.string() + ": every file needs \"to\"";
        break;
      }
      pf.to = f["to"].get<std::string>();
      if (!plain_name(pf.to)) {
        error = file.string() + ": file name '" + pf.to + "' must be a plain name in the driver directory";
        break;
      }
      if (f.contains("from") && f["from"].is_string()) pf.from = f["from"].get<std::string>();
      else if (f.contains("text") && f["text"].is_string()) pf.text = f["text"].get<std::string>();
      else {
        error = file.string() + ": file " + pf.to + " needs \"from\" or \"text\"";
        break;
      }
      p.files.push_back(std::move(pf));
    }
  if (j.contains("settings") && j["settings"].is_object())
    for (auto it = j["settings"].begin(); it != j["settings"].end(); ++it)
      if (it.value().is_number_integer()) p.settings[it.key()] = it.value().get<long>();
  if (j.contains("implies") && j["implies"].is_object())
    for (auto it = j["implies"].begin(); it != j["implies"].end(); ++it) {
      if (!it.value().is_object()) continue;
      for (auto s = it.value().begin(); s != it.value().end(); ++s)
        if (s.value().is_number_integer()) p.implies[lower(it.key())][s.key()] = s.value().get<long>();
    }
  str("feature_keywords", p.feature_keywords, false);
  for (const std::string* n : {&p.graphics, &p.ui, &p.data, &p.data_access, &p.feature_keywords})
    if (!n->empty() && !plain_name(*n)) error = file.string() + ": '" + *n + "' must be a plain file name";
  if (!error.empty()) return std::nullopt;
  return p;
}

bool install_package(const Package& p, std::string& error) {
  // The printer's sheets open through the system's compstui and printui.
  if (!vplat::system::install_system_modules(&error)) return false;
  for (const PackageFile& f : p.files) {
    if (!f.from.empty()) {
      if (!vplat::install_module(f.from, in_driver_dir(f.to), &error)) return false;
      continue;
    }
    // Whole or not at all: a process printing meanwhile reads this file.
    if (!vplat::install_file_contents(f.text, in_driver_dir(f.to), &error)) return false;
  }
  std::u16string name = u16(p.driver), env = u"Windows x64", graphics = u16(p.graphics), data = u16(p.data),
                 ui = u16(p.ui), raw = u"RAW";
  std::u16string deps;
  for (const auto& d : p.dependent) deps += u16(d) + u'\0';
  deps += u'\0';
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = graphics.data();
  di.pDataFile = data.data();
  di.pConfigFile = ui.empty() ? nullptr : ui.data();
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = raw.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) {
    error = "cannot add the driver " + p.driver + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  std::u16string printer = u16(p.printer), port = u16(p.port), processor = u"winprint";
  // Runners of one machine add printers one at a time.
  const vplat::HostFileLock lock(vplat::machine_root() / "vorl-print.lock");
  if (!lock.held()) {
    error = "cannot take the machine's install lock (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  HANDLE h = nullptr;
  if (OpenPrinterW(printer.data(), &h, nullptr)) {
    const SetUp state = printer_set_up_state(h, p, error);
    ClosePrinter(h);
    if (state != SetUp::kUnfinished) return state == SetUp::kFinished;
    if (!remove_unfinished_printer(p, error)) return false;
  }
  std::vector<std::uint8_t> first = first_devmode(printer);
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = raw.data();
  pi.pDevMode = reinterpret_cast<DEVMODEW*>(first.data());
  pi.Attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL;
  h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    // There after all: an OpenPrinterW that failed for another reason.
    if (GetLastError() == ERROR_PRINTER_ALREADY_EXISTS) return true;
    error = "cannot add the printer " + p.printer + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // The driver sets the printer up; then the printer takes the driver's own
  // default DEVMODE, when its user-interface DLL makes one, as it is: the
  // spooler gives a new printer no other. Its paper, form name and sizes
  // agree, and its settings are the model's defaults, which the sheets'
  // "Standard" favourite holds. The mark that the set-up finished comes
  // last. A printer that cannot have them goes again.
  std::vector<std::uint8_t> full;
  DWORD left = ERROR_SUCCESS;
  bool ok = driver_printer_initialize(p, printer, left, error) && printer_set_up(p, left, error) &&
            driver_default_devmode(p, printer, full, error);
  if (ok && !full.empty()) {
    auto* d = reinterpret_cast<DEVMODEW*>(full.data());
    PRINTER_INFO_8W global{d};
    ok = SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&global), 0);
    if (!ok)
      error = "cannot give the printer " + p.printer + " the driver's DEVMODE (error " +
              std::to_string(GetLastError()) + ")";
  }
  if (ok) {
    DWORD finished = 1;
    const DWORD marked = SetPrinterDataExW(h, kRunnerDataKey, kSetUpValue, REG_DWORD,
                                           reinterpret_cast<LPBYTE>(&finished), sizeof finished);
    ok = marked == ERROR_SUCCESS;
    if (!ok) error = "cannot mark the printer " + p.printer + " set up (error " + std::to_string(marked) + ")";
  }
  if (!ok) DeletePrinter(h);
  ClosePrinter(h);
  return ok;
}

namespace {

// The printer's stored DEVMODE, at least as long as the public part; false
// when a call of the machine failed (`error` says which).
bool printer_devmode(const Package& p, std::vector<std::uint8_t>& dm, std::string& error) {
  auto call_failed = [&](const std::string& what) {
    error = what + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  };
  std::u16string printer = u16(p.printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer.data(), &h, nullptr)) return call_failed("cannot open the printer " + p.printer);
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  const bool got = needed && GetPrinterW(h, 2, info.data(), needed, &needed);
  const DWORD get_error = GetLastError();
  ClosePrinter(h);
  SetLastError(get_error);
  if (!got) return call_failed("cannot read the printer " + p.printer);
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  if (!pi->pDevMode) {
    error = "the printer " + p.printer + " has no DEVMODE";
    return false;
  }
  const std::size_t size = pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra;
  dm.assign(std::max(size, sizeof(DEVMODEW)), 0);
  std::memcpy(dm.data(), pi->pDevMode, size);
  return true;
}

// The fields that say whose DEVMODE it is and how it is laid out.
struct DevmodeHead {
  WORD spec_version = 0, driver_version = 0, size = 0, driver_extra = 0;
};

std::optional<DevmodeHead> devmode_head(std::span<const std::uint8_t> bytes) {
  vbytes::ByteReader in(bytes);
  DevmodeHead h;
  if (!in.seek(offsetof(DEVMODEW, dmSpecVersion)) || !in.u16(h.spec_version) || !in.u16(h.driver_version) ||
      !in.u16(h.size) || !in.u16(h.driver_extra))
    return std::nullopt;
  return h;
}

// The driver setting a package names the watermark's stamp by.
bool names_stamp(const Package& p, const std::string& setting) {
  const auto id = p.settings.find(setting);
  std::uint16_t raw = 0;
  return id != p.settings.end() && vorl::TranslateDmaFunctionId(id->second, raw) &&
         vorl::to_ddmid(raw) == vorl::DDMID::WatermarkName;
}

// A stamp named among the settings comes whole, as the sheet's watermark list
// loads it: its text, font, size, weight, slant, angle, colour, frame,
// position and repetition. The settings given beside it, set after it, then
// change only what they name. The name is taken out of the settings.
bool load_stamp_setting(const Package& p, std::map<std::string, SettingValue>& settings, std::vector<std::uint8_t>& dm,
                        std::string& error, bool& machine_failed) {
  const auto named =
      std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return names_stamp(p, s.first); });
  if (named == settings.end()) return true;
  const std::string& setting = named->first;
  std::string name;
  if (const auto* text = std::get_if<std::string>(&named->second)) name = *text;
  else if (const auto* number = std::get_if<long>(&named->second)) name = std::to_string(*number);
  else name = std::get<bool>(named->second) ? "true" : "false";
  if (dm.size() > kSettingsBlock) {
    error = "setting " + setting + ": the printer's DEVMODE is too large";
    return false;
  }
  std::vector<std::uint8_t> block(kSettingsBlock, 0), record(kPrivateRecord, 0);
  std::memcpy(block.data(), dm.data(), dm.size());
  const int loaded = load_named_stamp(p.printer, p.ui, name, block.data(), record.data(), error);
  if (loaded <= 0) {
    if (loaded == 0) error = "setting " + setting + ": " + error;
    machine_failed = loaded < 0;
    return false;
  }
  // Only the DEVMODE travels with the job.
  if (std::any_of(record.begin(), record.end(), [](std::uint8_t b) { return b != 0; }) ||
      std::any_of(block.begin() + static_cast<long>(dm.size()), block.end(), [](std::uint8_t b) { return b != 0; })) {
    error = "setting " + setting + ": the stamp is not kept in the DEVMODE and cannot travel with the job";
    return false;
  }
  std::memcpy(dm.data(), block.data(), dm.size());
  settings.erase(named);
  return true;
}

// The public settings by the settings of the DEVMODE they set.
struct PublicSetting {
  const char* name;
  vorl::DDMID id;
};
constexpr PublicSetting kPublicSettings[] = {
    {"paper", vorl::DDMID::PaperSize},     {"orientation", vorl::DDMID::Orientation},
    {"copies", vorl::DDMID::Copies},       {"collate", vorl::DDMID::Collate},
    {"duplex", vorl::DDMID::Duplex},       {"color", vorl::DDMID::Color},
    {"truetype", vorl::DDMID::TTOption},   {"resolution", vorl::DDMID::ResolutionPair},
};

// The settings the job gives, public and the driver's, by their ids and as
// the user wrote them.
std::vector<GivenSetting> given_settings(const Package& p, const std::map<std::string, SettingValue>& given) {
  std::vector<GivenSetting> out;
  for (const auto& [name, value] : given) {
    GivenSetting g{name, {}, vorl::DDMID::None};
    if (const auto* text = std::get_if<std::string>(&value)) g.shown = shown(*text);
    else if (const auto* number = std::get_if<long>(&value)) g.shown = std::to_string(*number);
    else g.shown = std::get<bool>(value) ? "true" : "false";
    for (const PublicSetting& s : kPublicSettings)
      if (name == s.name) g.id = s.id;
    std::uint16_t raw = 0;
    if (const auto id = p.settings.find(name);
        g.id == vorl::DDMID::None && id != p.settings.end() && vorl::TranslateDmaFunctionId(id->second, raw))
      g.id = vorl::to_ddmid(raw);
    if (g.id != vorl::DDMID::None) out.push_back(std::move(g));
  }
  return out;
}

}  // namespace

int check_driver_devmode(const Package& p, const std::vector<std::uint8_t>& given, std::string& error) {
  std::vector<std::uint8_t> own;
  if (!printer_devmode(p, own, error)) return -1;
  const auto mine = devmode_head(own);
  const auto head = devmode_head(given);
  const std::string whose = "not a DEVMODE of the driver " + p.driver;
  if (!head || !mine) {
    error = whose + " (" + std::to_string(given.size()) + " bytes)";
    return 0;
  }
  if (head->size != mine->size || head->spec_version != mine->spec_version) {
    error = whose + " (a public part of " + std::to_string(head->size) + " bytes, version " +
            std::to_string(head->spec_version) + "; the driver's has " + std::to_string(mine->size) + " bytes, version " +
            std::to_string(mine->spec_version) + ")";
    return 0;
  }
  if (head->driver_version != mine->driver_version || head->driver_extra < mine->driver_extra) {
    error = whose + " (driver version " + std::to_string(head->driver_version) + " with a driver part of " +
            std::to_string(head->driver_extra) + " bytes; the driver is version " +
            std::to_string(mine->driver_version) + " with " + std::to_string(mine->driver_extra) + ")";
    return 0;
  }
  if (given.size() != std::size_t{head->size} + head->driver_extra) {
    error = whose + " (the file holds " + std::to_string(given.size()) + " bytes, the DEVMODE says " +
            std::to_string(std::size_t{head->size} + head->driver_extra) + ")";
    return 0;
  }
  return 1;
}

bool set_driver_settings(const Package& p, const std::map<std::string, SettingValue>& settings,
                         std::vector<std::uint8_t>& dm, std::string& error, bool& machine_failed,
                         std::vector<NamedSetting>* numbers) {
  machine_failed = false;
  if (settings.empty()) return true;
  auto bad = [&](const std::string& name, const std::string& what) {
    error = "setting " + name + ": " + what;
    return false;
  };
  auto call_failed = [&](const std::string& what) {
    error = what + " (error " + std::to_string(GetLastError()) + ")";
    machine_failed = true;
    return false;
  };
  for (const auto& [name, value] : settings)
    if (!p.settings.count(name)) return bad(name, "is not known to the driver " + p.driver);
  if (p.data_access.empty()) return bad(settings.begin()->first, "the driver has no data-access DLL");
  if (dm.size() > kSettingsBlock) return bad(settings.begin()->first, "the printer's DEVMODE is too large");
  HMODULE dll = LoadLibraryW(in_driver_dir(p.data_access).c_str());
  // Bound with the types the DLL defines them with (its context record is
  // opaque here): a call through another function type is undefined.
  auto set = dll ? reinterpret_cast<int (*)(const DmaContext*, int, int)>(GetProcAddress(dll, "DMA_SetValue"))
                 : nullptr;
  auto set_text = dll ? reinterpret_cast<int (*)(const DmaContext*, WORD, const CHAR*, DWORD)>(
                            GetProcAddress(dll, "DMA_SetStringData"))
                      : nullptr;
  // A text entry that is there but cannot be found is a failure, not a DLL
  // that takes no texts.
  if (!set || (!set_text && vplat::module_exports(dll, "DMA_SetStringData"))) {
    const DWORD e = GetLastError();
    if (dll) FreeLibrary(dll);
    SetLastError(e);
    return call_failed("the data-access DLL " + p.data_access + " cannot be used");
  }
  std::vector<std::uint8_t> block(kSettingsBlock, 0), record(kPrivateRecord, 0), context(kContextSize, 0);
  std::memcpy(block.data(), dm.data(), dm.size());
  std::uint8_t* block_ptr = block.data();
  std::uint8_t* record_ptr = record.data();
  std::memcpy(context.data() + 528, &block_ptr, sizeof block_ptr);
  std::memcpy(context.data() + 536, &record_ptr, sizeof record_ptr);
  for (const auto& [name, value] : settings) {
    // A secret (a stored job's PIN) comes from standard input or a file.
    std::optional<std::string> secret;
    if (vorl::IsDmaEncodedFunction(p.settings.at(name))) {
      // The most the setting takes, its terminator besides.
      const auto most = vorl::DmaEncodedTextLimit(static_cast<std::uint16_t>(p.settings.at(name)));
      secret = secret_value(name, value, static_cast<std::size_t>(std::max(most - 1, 0)), error);
      if (!secret) {
        FreeLibrary(dll);
        return false;
      }
    }
    const auto v = secret ? std::nullopt : number_of(value);
    const auto* text = secret ? &*secret : std::get_if<std::string>(&value);
    if (!v && !(text && set_text)) {
      FreeLibrary(dll);
      return bad(name, set_text ? "must be a whole number, true/false or a text" : "must be a whole number or true/false");
    }
    if (v && (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())) {
      FreeLibrary(dll);
      return bad(name, "the value " + std::to_string(*v) + " is out of range");
    }
    const std::vector<std::uint8_t> tail_before(block.begin() + static_cast<long>(dm.size()), block.end());
    const std::vector<std::uint8_t> record_before = record;
    const int id = static_cast<int>(p.settings.at(name));
    const auto* dma = reinterpret_cast<const DmaContext*>(context.data());
    // A text goes in the ANSI code page, with its terminator.
    auto put_text = [&](const std::string& t) {
      std::string ansi = vplat::utf16_to_ansi(u16(t));
      const int answer = set_text(dma, static_cast<WORD>(id), ansi.c_str(), static_cast<DWORD>(ansi.size() + 1));
      wipe(ansi);
      return answer;
    };
    SetLastError(ERROR_SUCCESS);
    int r = text ? put_text(*text) : set(dma, id, static_cast<int>(*v));
    // A text setting given digits ("watermark_text=2024") takes them as its text.
    if (!text && r == kDataAccessIsText && set_text && std::holds_alternative<long>(value)) {
      SetLastError(ERROR_SUCCESS);
      r = put_text(std::to_string(*v));
    } else if (!text && numbers) {
      numbers->push_back({name, p.settings.at(name), *v});
    }
    const DWORD cause = GetLastError();
    if (secret) wipe(*secret);
    if (r != 1) {
      FreeLibrary(dll);
      // A secret is never shown.
      const std::string shown = secret ? "given" : text ? "\"" + *text + "\"" : std::to_string(*v);
      if (r == kDataAccessFailed) {
        error = "setting " + name + ": the driver could not take the value " + shown + " (error " +
                std::to_string(cause) + ")";
        machine_failed = true;
        return false;
      }
      return bad(name, "the driver refused the value " + shown + " (answer " + std::to_string(r) + ")");
    }
    // Only the DEVMODE travels with the job: a setting kept elsewhere would be lost.
    if (record != record_before ||
        !std::equal(tail_before.begin(), tail_before.end(), block.begin() + static_cast<long>(dm.size()))) {
      FreeLibrary(dll);
      return bad(name, "is not kept in the DEVMODE and cannot travel with the job");
    }
  }
  FreeLibrary(dll);
  std::memcpy(dm.data(), block.data(), dm.size());
  return true;
}

std::optional<std::vector<std::uint8_t>> job_devmode(const Package& p,
                                                     const std::map<std::string, SettingValue>& given,
                                                     std::string& error, bool* machine_failed,
                                                     const std::vector<std::uint8_t>* start,
                                                     ClaimedTempFile* settings_file, std::vector<std::string>* notes) {
  bool ignored = false;
  bool& failed_call = machine_failed ? *machine_failed : ignored;
  failed_call = false;
  // A public setting the driver takes from settings of its own brings them
  // along, unless the job sets them itself.
  std::map<std::string, SettingValue> settings = given;
  for (const auto& [name, value] : given) {
    const auto v = text_of(value);
    const auto implied = v ? p.implies.find(lower(name) + "=" + *v) : p.implies.end();
    if (implied == p.implies.end()) continue;
    for (const auto& [setting, number] : implied->second) settings.emplace(setting, number);
  }
  std::vector<std::uint8_t> dm;
  if (start) {
    dm.assign(std::max(start->size(), sizeof(DEVMODEW)), 0);
    std::memcpy(dm.data(), start->data(), start->size());
  } else if (!printer_devmode(p, dm, error)) {
    failed_call = true;
    return std::nullopt;
  }
  // The job's DEVMODE before its settings, which a sheet would open on.
  const std::vector<std::uint8_t> before = dm;
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  auto bad = [&](const std::string& name, const std::string& what) {
    error = "setting " + name + ": " + what;
    return std::nullopt;
  };
  std::map<std::string, SettingValue> rest;
  // The public settings the printer model has lists of, checked against
  // them with the driver's own.
  std::vector<NamedSetting> numbers;
  for (const auto& [name, value] : settings) {
    if (name == "orientation") {
      const auto v = text_of(value);
      if (!v || (*v != "portrait" && *v != "landscape")) return bad(name, "must be portrait or landscape");
      d->dmOrientation = *v == "portrait" ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
      d->dmFields |= DM_ORIENTATION;
    } else if (name == "paper") {
      const auto v = text_of(value);
      const Paper* found = nullptr;
      for (const Paper& paper : kPapers)
        if (v && *v == paper.name) found = &paper;
      if (!found) return bad(name, "must be one of Letter, Legal, A3, A4, A5, B4, B5");
      // The paper by its number alone: a form name or sizes left from the
      // printer's paper would name another.
      d->dmPaperSize = found->id;
      d->dmPaperLength = d->dmPaperWidth = 0;
      std::fill(std::begin(d->dmFormName), std::end(d->dmFormName), u'\0');
      d->dmFields = (d->dmFields | DM_PAPERSIZE) & ~(DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH);
    } else if (name == "copies") {
      const auto v = number_of(value);
      if (!v || *v < 1 || *v > 9999) return bad(name, "must be a number from 1 to 9999");
      d->dmCopies = static_cast<SHORT>(*v);
      d->dmFields |= DM_COPIES;
      numbers.push_back({name, 0, *v, vorl::to_u16(vorl::DDMID::Copies)});
    } else if (name == "collate") {
      const auto v = std::get_if<bool>(&value);
      if (!v) return bad(name, "must be true or false");
      d->dmCollate = *v ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
      d->dmFields |= DM_COLLATE;
    } else if (name == "duplex") {
      // The edge named is the one the sheet turns on, whatever the
      // orientation: the sheet's "Long Edge" is DMDUP_VERTICAL.
      const auto v = text_of(value);
      if (v && *v == "simplex") d->dmDuplex = DMDUP_SIMPLEX;
      else if (v && *v == "long-edge") d->dmDuplex = DMDUP_VERTICAL;
      else if (v && *v == "short-edge") d->dmDuplex = DMDUP_HORIZONTAL;
      else return bad(name, "must be simplex, long-edge or short-edge");
      d->dmFields |= DM_DUPLEX;
    } else if (name == "color") {
      const auto v = text_of(value);
      if (!v || (*v != "color" && *v != "mono")) return bad(name, "must be color or mono");
      d->dmColor = *v == "color" ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
      d->dmFields |= DM_COLOR;
    } else if (name == "truetype") {
      const auto v = text_of(value);
      if (v && *v == "bitmap") d->dmTTOption = DMTT_BITMAP;
      else if (v && *v == "download") d->dmTTOption = DMTT_DOWNLOAD;
      else if (v && *v == "substitute") d->dmTTOption = DMTT_SUBDEV;
      else return bad(name, "must be bitmap, download or substitute");
      d->dmFields |= DM_TTOPTION;
    } else if (name == "resolution") {
      const auto v = number_of(value);
      if (!v || *v < 72 || *v > 4800) return bad(name, "must be a resolution from 72 to 4800 dots per inch");
      d->dmPrintQuality = d->dmYResolution = static_cast<SHORT>(*v);
      d->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
      numbers.push_back({name, 0, *v, vorl::to_u16(vorl::DDMID::ResolutionPair)});
    } else {
      rest[name] = value;
    }
  }
  // The PostScript plug-ins' feature keywords, where they keep them.
  if (!p.feature_keywords.empty()) {
    std::map<std::string, SettingValue> keywords;
    for (auto it = rest.begin(); it != rest.end();)
      if (!p.settings.count(it->first)) {
        keywords.insert(*it);
        it = rest.erase(it);
      } else {
        ++it;
      }
    if (!apply_feature_keywords(p, keywords, settings, dm, before, error, failed_call, notes)) return std::nullopt;
  }
  // The entries of the PCL job modes' dialogs go where the dialogs put them,
  // once the job's DEVMODE is complete.
  const bool held_jobs = p.feature_keywords.empty() && !p.ui.empty() && is_model_database_name(p.data);
  const std::map<std::string, SettingValue> held = held_jobs ? take_held_job_entries(p, rest)
                                                             : std::map<std::string, SettingValue>{};
  const auto with_held_jobs = [&]() -> std::optional<std::vector<std::uint8_t>> {
    if (!held_jobs) return dm;
    if (auto refusal = held_job_refusal(p, given, held, dm, failed_call, settings_file)) {
      error = *refusal;
      return std::nullopt;
    }
    return dm;
  };
  if (!load_stamp_setting(p, rest, dm, error, failed_call)) return std::nullopt;
  if (!rest.empty() && !set_driver_settings(p, rest, dm, error, failed_call, &numbers)) return std::nullopt;
  if (!p.feature_keywords.empty() || given.empty()) return with_held_jobs();
  // Each number checked against the model's values for it, with all of the
  // job's settings in place: a value the printer model does not take would
  // fail the job, or be taken silently. Only the DEVMODE holds them.
  std::vector<std::uint8_t> block(kSettingsBlock, 0), record(kPrivateRecord, 0);
  std::memcpy(block.data(), dm.data(), std::min(dm.size(), block.size()));
  bool model_failed = false;
  if (auto refusal = model_refusal(p.printer, p.ui, numbers, block.data(), record.data(), model_failed)) {
    error = *refusal;
    failed_call = model_failed;
    return std::nullopt;
  }
  const std::vector<GivenSetting> named = given_settings(p, given);
  // The watermark's face is one the watermark editor lists: another would
  // print in a face the job did not ask for.
  for (const GivenSetting& g : named) {
    if (g.id != vorl::DDMID::WatermarkFontFace) continue;
    const SettingValue& value = given.at(g.name);
    const auto* text = std::get_if<std::string>(&value);
    const auto number = number_of(value);
    const std::u16string face = u16(text ? *text : number ? std::to_string(*number) : std::string());
    if (auto refusal = face_refusal(p.printer, p.ui, g.name, face, model_failed)) {
      error = *refusal;
      failed_call = model_failed;
      return std::nullopt;
    }
  }
  // Then the model's rules over the choices the job gave, as the sheet
  // applies them to the same choices: what they set comes along, and
  // choices they undo are refused.
  if (auto refusal = model_rules_refusal(p.printer, p.ui, named, block, model_failed)) {
    error = *refusal;
    failed_call = model_failed;
    return std::nullopt;
  }
  // The font options' TrueType choice makes the application's request with
  // it, as its buttons on the sheet do: the driver reads the choice back
  // from the request. A request the job makes itself stays.
  const auto gives = [&](vorl::DDMID id) {
    return std::find_if(named.begin(), named.end(), [id](const GivenSetting& g) { return g.id == id; });
  };
  if (const auto choice = gives(vorl::DDMID::FontSubstitution);
      choice != named.end() && gives(vorl::DDMID::TTOption) == named.end()) {
    const DriverModule driver(p.ui);
    if (!driver.loaded() ||
        !SyncTrueTypeOption(block.data(), record.data(), vorl::to_u16(vorl::DDMID::FontSubstitution))) {
      error = "setting " + choice->name + ": the driver could not make the TrueType request with it";
      failed_call = true;
      return std::nullopt;
    }
  }
  std::memcpy(dm.data(), block.data(), std::min(dm.size(), block.size()));
  return with_held_jobs();
}

}  // namespace runner
