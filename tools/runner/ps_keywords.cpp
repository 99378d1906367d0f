// The PostScript plug-ins' feature keywords, set where the plug-ins and the
// host driver keep them.
#include "ps_keywords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "package.h"
#include "secrets.h"
#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/rules/rules.h"
#include "pscommon/text/secret_text.h"
#include "pshost/core/settings.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace runner {
namespace {

namespace ph = vplat::pshost;
using pscommon::KeywordValueType;
using pscommon::PrinterDataSource;

struct PrinterCloser {
  void operator()(HANDLE h) const noexcept { ClosePrinter(h); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// The keywords the UI plug-in keeps in the printer's data for the user.
enum class Kept { none, user_id, password, mail_address, mail_notify };

Kept kept_in_printer_data(const std::string& k) {
  if (k == "$StoredJobUserId") return Kept::user_id;
  if (k == "$StoredJobPassword") return Kept::password;
  if (k == "$MailAddress") return Kept::mail_address;
  if (k == "$MailNotify") return Kept::mail_notify;
  return Kept::none;
}

// The room of the plug-in's stored-job PIN and of its scrambled form, in
// characters, as the plug-in's sheet keeps them.
constexpr std::size_t kSecretChars = 64;

// The options of a multi-string, joined for a message.
std::string joined(const char* multi) {
  std::string out;
  for (const char* o = multi; o && *o; o += std::strlen(o) + 1) out += std::string(out.empty() ? "" : ", ") + o;
  return out;
}

std::string options_of(const ph::HostFeature& f) {
  std::string out;
  for (const ph::HostOption& o : f.options) out += std::string(out.empty() ? "" : ", ") + o.keyword;
  return out;
}

// The text of a value as the command line or the document gave it.
std::string text_of_value(const SettingValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  return std::to_string(std::get<long>(v));
}

// A keyword of the printer's data, written for the user as the plug-in's
// sheet writes it.
bool set_printer_data(HANDLE printer, Kept kept, const std::string& name, const SettingValue& value,
                      std::string& error, bool& machine_failed) {
  const pscommon::PrinterDataStore store(printer);
  const std::string text = text_of_value(value);
  bool ok = false;
  switch (kept) {
    case Kept::user_id:
      ok = store.SetSecurePrintUserName(vplat::from_utf8(text).c_str(), PrinterDataSource::User);
      break;
    case Kept::mail_address:
      ok = store.SetMailAddress(vplat::from_utf8(text).c_str(), PrinterDataSource::User);
      break;
    case Kept::mail_notify:
      if (text != "True" && text != "False") {
        error = "setting " + name + ": must be one of False, True";
        return false;
      }
      ok = store.SetMailNotifyEnabled(text == "True", PrinterDataSource::User);
      break;
    case Kept::password: {
      auto secret = secret_value(name, value, error);
      if (!secret) return false;
      std::u16string pin = vplat::from_utf8(*secret);
      wipe(*secret);
      if (pin.size() >= kSecretChars) {
        error = "setting " + name + ": at most " + std::to_string(kSecretChars - 1) + " characters";
        return false;
      }
      // A printer that reads its PINs scrambled gets the scrambled form.
      WCHAR stored[kSecretChars] = {};
      if (store.HasCapability(pscommon::kCapabilityScrambledSecrets)) {
        ok = pscommon::ScrambleStringW(pin.c_str(), stored, kSecretChars) &&
             store.SetSecurePrintPin(stored, PrinterDataSource::User);
      } else {
        ok = store.SetSecurePrintPin(pin.c_str(), PrinterDataSource::User);
      }
      wipe(pin);
      std::fill(std::begin(stored), std::end(stored), u'\0');
      break;
    }
    case Kept::none: break;
  }
  if (!ok) {
    error = "setting " + name + ": the printer's data could not be written (error " + std::to_string(GetLastError()) +
            ")";
    machine_failed = true;
  }
  return ok;
}

// A keyword of the UI plug-in's part of the DEVMODE.
bool set_private(std::span<std::uint8_t> part, const std::string& name, const SettingValue& value,
                 std::string& error) {
  const pscommon::DevmodeKeyword* row = pscommon::FindDevmodeKeyword(name.c_str());
  const std::string text = text_of_value(value);
  auto refuse = [&](const std::string& why) {
    error = "setting " + name + ": " + why;
    return false;
  };
  if (!row) return refuse("is not a keyword of the driver");
  if (part.empty()) return refuse("the DEVMODE has no part of the plug-in");
  switch (row->type) {
    case KeywordValueType::Text: {
      // Options by their keyword; a text the part keeps no room for is kept
      // by the sheet elsewhere.
      if (!row->options && !row->writer) return refuse("is kept by the printer's sheet, not in the DEVMODE");
      if (pscommon::SetDevmodeValue(part, name.c_str(), text.c_str())) return true;
      return refuse(row->options ? "must be one of " + joined(row->options)
                                 : "the driver takes no option \"" + text + "\"");
    }
    case KeywordValueType::Flag: {
      const auto* b = std::get_if<bool>(&value);
      const auto* n = std::get_if<long>(&value);
      if (!b && !(n && (*n == 0 || *n == 1))) return refuse("must be true or false");
      const DWORD on = (b ? *b : *n == 1) ? 1 : 0;
      return pscommon::SetDevmodeValue(part, name.c_str(), &on) || refuse("cannot be written");
    }
    case KeywordValueType::Word:
    case KeywordValueType::Dword: {
      const auto* n = std::get_if<long>(&value);
      const long top = row->type == KeywordValueType::Word ? 0xFFFF : 0xFFFFFFFFL;
      if (!n || *n < 0 || *n > top) return refuse("must be a number from 0 to " + std::to_string(top));
      const WORD w = static_cast<WORD>(*n);
      const DWORD d = static_cast<DWORD>(*n);
      const void* v = row->type == KeywordValueType::Word ? static_cast<const void*>(&w) : &d;
      return pscommon::SetDevmodeValue(part, name.c_str(), v) || refuse("cannot be written");
    }
    case KeywordValueType::WideText: {
      const std::u16string wide = vplat::from_utf8(text);
      const std::size_t room = row->size / sizeof(char16_t);
      if (wide.size() >= room) return refuse("at most " + std::to_string(room - 1) + " characters");
      return pscommon::SetDevmodeValue(part, name.c_str(), wide.c_str()) || refuse("cannot be written");
    }
    default: return refuse("is kept by the printer's sheet, not in the DEVMODE");
  }
}

// The UI plug-in, loaded with the plug-ins' common library started on it as
// the plug-in starts its own: the printer's values for the user are kept
// under the driver's key that the plug-in's resources name. Undone at the
// end.
class PluginModule {
 public:
  explicit PluginModule(const std::string& plugin) {
    module_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(plugin)).c_str());
    started_ = module_ && pscommon::InitializeModule(module_);
  }
  ~PluginModule() {
    if (started_) pscommon::TerminateModule();
    if (module_) FreeLibrary(module_);
  }
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  bool started() const { return started_; }

 private:
  HMODULE module_ = nullptr;
  bool started_ = false;
};

// The public DEVMODE fields the host's options stand for, with their
// dmFields bits.
struct PublicField {
  std::size_t offset;
  std::size_t size;
  DWORD mask;
};
constexpr PublicField kOptionFields[] = {
    {offsetof(DEVMODEW, dmOrientation), sizeof(SHORT), DM_ORIENTATION},
    {offsetof(DEVMODEW, dmPaperSize), sizeof(SHORT), DM_PAPERSIZE},
    {offsetof(DEVMODEW, dmPaperLength), sizeof(SHORT), DM_PAPERLENGTH},
    {offsetof(DEVMODEW, dmPaperWidth), sizeof(SHORT), DM_PAPERWIDTH},
    {offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName), DM_FORMNAME},
    {offsetof(DEVMODEW, dmDuplex), sizeof(SHORT), DM_DUPLEX},
    {offsetof(DEVMODEW, dmCollate), sizeof(SHORT), DM_COLLATE},
    {offsetof(DEVMODEW, dmColor), sizeof(SHORT), DM_COLOR},
    {offsetof(DEVMODEW, dmPrintQuality), sizeof(SHORT), DM_PRINTQUALITY},
    {offsetof(DEVMODEW, dmYResolution), sizeof(SHORT), DM_YRESOLUTION},
};

// The host driver's features of the job and of the printer.
class HostFeatures {
 public:
  bool open(const Package& p, HANDLE printer, std::vector<std::uint8_t>& devmode, std::string& error) {
    const std::u16string ppd = std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(p.data);
    auto features = ph::load_feature_set(ppd);
    if (!features) {
      error = "cannot read the printer's PPD " + p.data + " (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    settings_.emplace(features, vplat::from_utf8(p.printer));
    settings_->merge(devmode);
    settings_->load_installed(printer);
    merged_ = settings_->devmode();
    return true;
  }

  const ph::HostFeature* find(const std::string& keyword) const { return settings_->features().find(keyword); }

  // The option the job has for a host or PPD feature, empty for none.
  std::string option(const std::string& keyword) const {
    const ph::HostFeature* f = find(keyword);
    return f ? settings_->option(*f) : std::string();
  }

  // Sets an option; false with why.
  bool set(const ph::HostFeature& f, const std::string& name, const std::string& option, std::string& error) {
    if (!settings_->set_option(f, option)) {
      // An option the host knows but does not offer this printer: why.
      const std::string why = settings_->features().why_not_offered(f, option);
      error = "setting " + name + ": " + (why.empty() ? "" : option + " is not offered: " + why + "; ") +
              (f.options.empty() ? "\"" + option + "\" is no size the printer takes"
                                 : "must be one of " + options_of(f));
      return false;
    }
    (f.installable ? installed_changed_ : document_changed_) = true;
    chosen_.push_back({&f, name, option});
    return true;
  }

  // Refuses a choice that the PPD's constraints rule out with another.
  bool constrained(std::string& error) const {
    for (const Chosen& c : chosen_) {
      const auto ruled_out = settings_->constrained_options(*c.feature);
      if (std::find(ruled_out.begin(), ruled_out.end(), c.option) == ruled_out.end()) continue;
      std::string why;
      for (const ph::Choice& r : settings_->reasons(*c.feature, c.option))
        why += std::string(why.empty() ? "" : ", ") + r.first + " " + r.second;
      error = "setting " + c.name + ": " + c.option + " cannot stand with " + (why.empty() ? "the other choices" : why);
      return true;
    }
    return false;
  }

  // The document's features into the job's DEVMODE (the public part and the
  // host's part; the plug-ins' parts stay), the installable ones into the
  // printer.
  bool store(HANDLE printer, std::vector<std::uint8_t>& devmode, std::string& error, bool& machine_failed) {
    if (installed_changed_ && !settings_->save_installed(printer)) {
      error = "cannot set the printer's installed options (error " + std::to_string(GetLastError()) + ")";
      machine_failed = true;
      return false;
    }
    if (!document_changed_) return true;
    const std::vector<std::uint8_t> made = settings_->devmode();
    const auto* job = reinterpret_cast<const DEVMODEW*>(devmode.data());
    const std::size_t host = job->dmSize;
    std::uint32_t signature = 0;
    vbytes::ByteReader r(devmode);
    if (!r.peek_at(host + ph::host_part::kSignature, signature) || signature != ph::kHostPartSignature ||
        host + ph::kHostPartSize > devmode.size() || job->dmSize != sizeof(DEVMODEW)) {
      error = "the job's DEVMODE has no part of the host driver";
      return false;
    }
    // The public fields an option stands for (the paper of PageSize, the
    // duplex of Duplex, ...) go to the job where the options changed them;
    // the job keeps the others as they were.
    for (const PublicField& f : kOptionFields) {
      if (std::memcmp(made.data() + f.offset, merged_.data() + f.offset, f.size) == 0) continue;
      std::memcpy(devmode.data() + f.offset, made.data() + f.offset, f.size);
      const DWORD fields = vbytes::load_u32(devmode.data() + offsetof(DEVMODEW, dmFields)) | f.mask;
      vbytes::store_u32(devmode.data() + offsetof(DEVMODEW, dmFields), fields);
    }
    std::memcpy(devmode.data() + host, made.data() + sizeof(DEVMODEW), ph::kHostPartSize);
    return true;
  }

 private:
  struct Chosen {
    const ph::HostFeature* feature;
    std::string name;
    std::string option;
  };
  std::optional<ph::Settings> settings_;
  std::vector<std::uint8_t> merged_;  // the host's DEVMODE of the job before the options
  std::vector<Chosen> chosen_;
  bool document_changed_ = false;
  bool installed_changed_ = false;
};

// The job's values as the plug-in's rules read them: its own keywords from
// its part of the DEVMODE, the host's and the PPD's (by the plug-in's names
// for them) from the host's settings, the copies from the public part.
pscommon::rules::Values job_values(std::span<std::uint8_t> devmode, const HostFeatures& host,
                                   const pscommon::KeywordPrefix& prefix) {
  pscommon::rules::Values values;
  values.option = [devmode, &host, &prefix](const char* keyword, std::string* option) {
    if (keyword[0] == '#') return false;
    if (keyword[0] == '$') {
      const pscommon::DevmodeKeyword* row = pscommon::FindDevmodeKeyword(keyword);
      if (!row || row->type != KeywordValueType::Text) return false;
      pscommon::DevmodeValues part(pscommon::FindPrivateDevmode(devmode), nullptr, nullptr);
      char text[128] = {};
      if (!part.Get(keyword, KeywordValueType::Text, text, sizeof text - 1)) return false;
      *option = text;
      return true;
    }
    std::string found = host.option(keyword);
    if (found.empty() && keyword[0] != '%') found = host.option(prefix.ToPpd(keyword));
    if (found.empty()) return false;
    *option = found;
    return true;
  };
  values.number = [devmode](const char* keyword, LONG* number) {
    if (std::string_view(keyword) != "#Copies" || devmode.size() < sizeof(DEVMODEW)) return false;
    *number = vbytes::load_u16(devmode.data() + offsetof(DEVMODEW, dmCopies));
    return true;
  };
  return values;
}

// A choice the plug-in's sheet would refuse with the job's other values, by
// its own constraint table: false with why, and the sheet's own words for
// it where it has them.
bool plugin_rules_allow(const std::vector<std::pair<std::string, std::string>>& chosen,
                        std::span<std::uint8_t> devmode, const HostFeatures& host,
                        const pscommon::KeywordPrefix& prefix, std::string& error) {
  const pscommon::rules::Values values = job_values(devmode, host, prefix);
  for (const auto& [name, feature] : chosen) {
    for (const pscommon::rules::ConstraintRow& row : pscommon::rules::PluginConstraintTable()) {
      if (row.keyword != name && (feature.empty() || prefix.ToPpd(row.keyword.c_str()) != feature)) continue;
      std::string current;
      if (!values.option(row.keyword.c_str(), &current)) continue;
      const bool listed = std::find(row.options.begin(), row.options.end(), current) != row.options.end();
      pscommon::rules::Reason reason;
      if (listed == row.except || !pscommon::rules::EvaluateConditions(row.conditions, values, &reason)) continue;
      std::string with = reason.keyword + " " + reason.option;
      LONG number = 0;
      if (reason.option.empty() && values.number(reason.keyword.c_str(), &number))
        with = reason.keyword + " " + std::to_string(number);
      error = "setting " + name + ": " + current + " cannot stand with " + with;
      WCHAR text[512] = {};
      const HMODULE strings = pscommon::GetPrinterFunctionModule();
      if (row.message != 1 && strings && LoadStringW(strings, row.message, text, 512) > 0)
        error += " (" + vplat::to_utf8(text) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace

bool apply_feature_keywords(const Package& p, const std::map<std::string, SettingValue>& keywords,
                            std::vector<std::uint8_t>& devmode, std::string& error, bool& machine_failed) {
  machine_failed = false;
  if (keywords.empty()) return true;
  std::u16string name = vplat::from_utf8(p.printer);
  // The installed options and the user's values are the printer's: set as
  // its administrator sets them.
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &rights)) {
    error = "cannot open the printer " + p.printer + " (error " + std::to_string(GetLastError()) + ")";
    machine_failed = true;
    return false;
  }
  const PrinterHandle printer(h);
  const PluginModule plugin(p.feature_keywords);
  if (!plugin.started()) {
    error = "cannot start the plug-in " + p.feature_keywords + " (error " + std::to_string(GetLastError()) + ")";
    machine_failed = true;
    return false;
  }
  const pscommon::KeywordPrefix prefix(h);
  HostFeatures host;
  bool host_open = false;
  // The keywords given, each with the PPD feature it names (none for the
  // plug-in's own).
  std::vector<std::pair<std::string, std::string>> chosen;
  for (const auto& [keyword, value] : keywords) {
    if (keyword.empty()) continue;
    if (keyword[0] == '$') {
      chosen.emplace_back(keyword, std::string());
      const Kept kept = kept_in_printer_data(keyword);
      const bool ok = kept != Kept::none
                          ? set_printer_data(h, kept, keyword, value, error, machine_failed)
                          : set_private(pscommon::FindPrivateDevmode(devmode), keyword, value, error);
      if (!ok) return false;
      continue;
    }
    if (!host_open) {
      if (!host.open(p, h, devmode, error)) {
        machine_failed = true;
        return false;
      }
      host_open = true;
    }
    // The plug-ins name the PPD's features with their own prefix.
    const ph::HostFeature* f = host.find(keyword);
    if (!f && keyword[0] != '%') f = host.find(prefix.ToPpd(keyword.c_str()));
    if (!f) {
      error = "setting " + keyword + ": is not known to the driver " + p.driver;
      return false;
    }
    if (!host.set(*f, keyword, text_of_value(value), error)) return false;
    chosen.emplace_back(keyword, f->keyword);
  }
  if (host_open && host.constrained(error)) return false;
  if (host_open && !host.store(h, devmode, error, machine_failed)) return false;
  // The plug-in's own rules over the job as it now stands, as its sheet
  // applies them.
  if (!host_open) {
    if (!host.open(p, h, devmode, error)) {
      machine_failed = true;
      return false;
    }
  }
  return plugin_rules_allow(chosen, std::span<std::uint8_t>(devmode), host, prefix, error);
}

}  // namespace runner
