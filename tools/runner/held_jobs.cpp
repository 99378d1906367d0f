// The PCL driver's held jobs: the job modes' dialog entries given to the
// runner, checked by the dialogs' rules, and the job modes' needs.
#include "held_jobs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "job_claim.h"
#include "printer_model.h"
#include "secrets.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/jobheader/job_extension.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/pjl/typed_text.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "drivershared/scrambler.h"
#include "vorldata/dma_function_map.h"
#include "vorldata/setting_table.h"
#include "vplat/machine.h"

namespace runner {
namespace {

using vorl::DDMID;

// The buffer a setting lives in.
vorl::SettingStore store_of(DDMID id) {
  vorl::DmaStatus status{};
  const vorl::SettingRangeEntry* range = nullptr;
  return vorl::FindSettingRow(id, status, &range) && range ? range->store : vorl::SettingStore::Devmode;
}

// The setting a package's key sets.
DDMID setting_of(const Package& p, const std::string& key) {
  const auto it = p.settings.find(key);
  std::uint16_t raw = 0;
  return it != p.settings.end() && vorl::TranslateDmaFunctionId(it->second, raw) ? vorl::to_ddmid(raw) : DDMID::None;
}

// The table's entry that a key's setting is a text of, for the job mode's
// dialog, else for the first dialog that has it.
const HeldJobEntry* entry_of(DDMID id, std::int32_t mode) {
  if (const HeldJobEntry* e = FindHeldJobEntry(id, mode)) return e;
  for (const HeldJobEntry& e : kHeldJobEntries)
    if (e.short_form.characters && (e.short_form.id == id || e.long_form.id == id)) return &e;
  return nullptr;
}

// The package's key of an entry: the one that sets either of its forms.
std::string key_of(const Package& p, const HeldJobEntry& e) {
  for (const auto& [key, function] : p.settings) {
    const DDMID id = setting_of(p, key);
    if (id != DDMID::None && (id == e.short_form.id || id == e.long_form.id)) return key;
  }
  return {};
}

// What a box takes, in words.
std::string characters_taken(const HeldJobForm& form) {
  if (HeldJobFormTakesDigits(form)) return "digits";
  std::string s = "digits, the letters A to Z and a to z, blanks, '-', '.' and '_'";
  if (form.characters == &held_job_table::kLongNames) s += ", and the code page's double-byte characters";
  return s;
}

// Why a checked text is refused; a character refused is named, unless the
// box takes digits alone (a PIN's characters are never repeated).
std::string refusal_words(const HeldJobEntry& e, const HeldJobForm& form, HeldJobText found,
                          const std::u16string& character) {
  const std::string length = std::to_string(form.length);
  const bool named = !character.empty() && !HeldJobFormTakesDigits(form);
  const std::string which = named ? "the character " + vplat::to_utf8(TypedCharacterName(character)) : "";
  switch (found) {
    case HeldJobText::kTaken: return {};
    case HeldJobText::kTooLong: return "must be at most " + length + " characters (bytes in the ANSI code page)";
    case HeldJobText::kTooShort: return "must be all " + length + " digits, or none";
    case HeldJobText::kCharacters:
      return (named ? which + " cannot be used: it " : "") + "may hold only " + characters_taken(form);
    case HeldJobText::kCodePage:
      if (!named) return "may hold only " + characters_taken(form);
      return which + " cannot be sent to the printer: the machine's ANSI code page (" + std::to_string(GetACP()) +
             ") has no such character";
    case HeldJobText::kBlanks: return "must not be only blanks";
    case HeldJobText::kRange:
      return "must be a number from " + std::to_string(e.low) + " to " + std::to_string(e.high);
    case HeldJobText::kFailed: return "could not be converted to the printer's code page";
  }
  return "is refused";
}

// A job mode by its number and the model's name of it.
std::string mode_shown(ModelContext* model, std::int32_t mode) {
  const auto value = static_cast<std::uint16_t>(mode);
  ModelText name;
  std::string shown = std::to_string(mode);
  if (GetModelRecordText(model->model, model->base, DDMID::JobType, &value, name) == kPclOk && name.present())
    shown += " (" + vplat::to_utf8(name.view()) + ")";
  return shown;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string s;
  for (std::size_t i = 0; i < keys.size(); ++i) s += (i ? (i + 1 == keys.size() ? " and " : ", ") : "") + keys[i];
  return s;
}

// A value as the text a box would hold.
std::optional<std::u16string> text_of(const SettingValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return vplat::from_utf8(*s);
  if (const auto* n = std::get_if<long>(&v)) return vplat::from_utf8(std::to_string(*n));
  return std::nullopt;
}

}  // namespace

std::map<std::string, SettingValue> take_held_job_entries(const Package& p,
                                                          std::map<std::string, SettingValue>& settings) {
  std::map<std::string, SettingValue> taken;
  for (auto it = settings.begin(); it != settings.end();) {
    const DDMID id = setting_of(p, it->first);
    if (id != DDMID::None && entry_of(id, job_mode::kNormal)) {
      taken.insert(*it);
      it = settings.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

std::optional<std::string> held_job_refusal(const Package& p, const std::map<std::string, SettingValue>& given,
                                            const std::map<std::string, SettingValue>& entries,
                                            std::vector<std::uint8_t>& dm, bool& machine_failed,
                                            ClaimedTempFile* settings_file) {
  machine_failed = false;
  const PrinterModel opened(p.printer, p.ui);
  if (opened.error()) {
    machine_failed = true;
    return opened.error();
  }
  if (!opened.model()) return std::nullopt;
  HANDLE printer = opened.printer();
  ModelContext* model = opened.model();
  auto failed = [&](const std::string& what) {
    machine_failed = true;
    return what + " (error " + std::to_string(GetLastError()) + ")";
  };
  if (dm.size() > vorl::kDriverDevmodeSize) return "the job's DEVMODE is too large";
  std::vector<std::uint8_t> block(kSettingsBlockBytes, 0), record(kPrinterDataRecordBytes, 0);
  // The record may hold a PIN in the clear (a model of short codes).
  const struct Wiped {
    std::vector<std::uint8_t>& bytes;
    ~Wiped() { WipeSecret(bytes.data(), bytes.size()); }
  } wipe_record{record};
  std::memcpy(block.data(), dm.data(), dm.size());
  const SettingsView view = SettingsView::OfBlock(block.data(), record.data());
  // A job that is not held and gives no entry has nothing to check.
  if (entries.empty() && view.Int(DDMID::JobType).value_or(job_mode::kNormal) == job_mode::kNormal)
    return std::nullopt;
  ModelFeatureBits features;
  (void)ReadModelFeatureBits(model->model, features);

  // The job's settings as the driver will have them when its document
  // starts: the DEVMODE, the settings extension it restores, the printer's
  // record with the user's own settings.
  DWORD unread = ERROR_SUCCESS;
  (void)TakeStoreReadFailure();
  if (RestoreJobSettingsExtension(printer, view, &unread) == JobExtensionSource::kNone)
    return failed("cannot read the job's settings extension");
  if (!UpgradePrinterData(printer, record.data(), model)) return failed("cannot read the printer's settings record");
  if (unread == ERROR_SUCCESS) unread = TakeStoreReadFailure();
  const std::int32_t mode = view.Int(DDMID::JobType).value_or(job_mode::kNormal);

  // Each entry as its box takes it, put where the box puts it.
  bool in_record = false, in_extension = false;
  for (const auto& [key, value] : entries) {
    const HeldJobEntry* e = entry_of(setting_of(p, key), mode);
    if (!e) continue;
    const HeldJobForm& form = HeldJobFormOf(*e, features);
    std::optional<std::u16string> text;
    std::string error;
    if (vorl::IsDmaEncodedFunction(p.settings.at(key))) {
      std::optional<std::string> secret = secret_value(key, value, form.length, error);
      if (!secret) return error;
      text = vplat::from_utf8(*secret);
      wipe(*secret);
    } else {
      text = text_of(value);
      if (!text) return "setting " + key + ": must be a text";
    }
    std::u16string character;
    const HeldJobText found = CheckHeldJobText(*e, form, *text, &character);
    if (found != HeldJobText::kTaken) {
      WipeString(*text);
      const std::string why = "setting " + key + ": " + refusal_words(*e, form, found, character);
      WipeString(character);
      return found == HeldJobText::kFailed ? failed(why) : why;
    }
    std::optional<std::u16string> stored = form.scrambled ? ScrambleTextCopy(kScrambleTextEncode, *text) : text;
    WipeString(*text);
    if (!stored) return failed("setting " + key + ": the driver could not encode it");
    const SettingStatus written = view.SetText(form.id, *stored);
    WipeString(*stored);
    if (written != SettingStatus::Ok) return failed("setting " + key + ": the driver could not take it");
    const vorl::SettingStore store = store_of(form.id);
    in_record = in_record || store == vorl::SettingStore::PrinterData;
    in_extension = in_extension || store == vorl::SettingStore::DeviceSettings;
  }

  // A held job mode goes out only with all it needs.
  const std::vector<const HeldJobEntry*> missing = MissingHeldJobEntries(view, features, nullptr);
  const bool mode_given = std::any_of(given.begin(), given.end(), [&](const auto& g) {
    return setting_of(p, g.first) == DDMID::JobType;
  });
  std::vector<std::string> lacking;
  for (const HeldJobEntry* e : missing) lacking.push_back(key_of(p, *e));
  // A delayed job starts at the time the job gives: the DEVMODE's would be
  // midnight unless chosen.
  if (mode == job_mode::kDelayed && mode_given)
    for (const HeldJobEntry& e : kHeldJobEntries)
      if ((e.rules & kHeldJobTimeOfDay) && (e.needed_by & job_mode::Bit(mode))) {
        const std::string key = key_of(p, e);
        if (!given.count(key) && std::find(lacking.begin(), lacking.end(), key) == lacking.end())
          lacking.push_back(key);
      }
  // What seems lacking after a failed read may only have been unreadable:
  // the read's error is named, not the keys.
  if (!lacking.empty() && unread != ERROR_SUCCESS) {
    SetLastError(unread);
    return failed("cannot read the job's held-job entries kept for the printer " + p.printer);
  }
  if (!lacking.empty()) {
    const std::string mode_text = mode_shown(model, mode);
    return (mode_given ? "setting job_mode: " + mode_text : "the job's job_mode " + mode_text) + " needs " +
           joined(lacking) + ", as its dialog does";
  }

  // The user and the PIN go to the user's store, where the dialog keeps
  // them; the driver takes them from there into the job's record.
  if (in_record) {
    std::array<std::uint8_t, kUserSettingInfoBytes> info{};
    const bool kept = ExtractUserSettingInfo(printer, record.data(), info.data()) &&
                      WriteUserSettingInfo(printer, info.data(), kUserSettingInfoWhole);
    WipeSecret(info.data(), info.size());
    if (!kept) return failed("cannot keep the held job's user and PIN for the printer " + p.printer);
  }
  // A job name and a long box code go into a settings file of the job's own,
  // made where the driver makes them, under a claim that outlives a kill.
  if (in_extension) {
    ClaimedTempFile own;
    ClaimedTempFile& file = settings_file ? *settings_file : own;
    std::string why;
    const std::u16string path = file.make(kDocumentTempFilePrefix, why);
    if (path.empty()) {
      machine_failed = true;
      return "cannot make the job's settings file: " + why;
    }
    // A name the setting cannot hold whole would name another file.
    if (!IsDriverSnapshotFile(path.c_str()) || view.SetText(DDMID::SnapshotFilePath, path) != SettingStatus::Ok)
      return failed("cannot name the job's settings file");
    if (!SaveSettingsSnapshot(printer, path.c_str(), 0, nullptr, 0, block.data() + vorl::kDriverDevmodeSize, nullptr,
                              0))
      return failed("cannot write the job's settings file");
  }
  std::memcpy(dm.data(), block.data(), dm.size());
  return std::nullopt;
}

}  // namespace runner
