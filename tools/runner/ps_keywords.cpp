// The PostScript plug-ins' feature keywords, set where the plug-ins and the
// host driver keep them.
#include "ps_keywords.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "package.h"
#include "ps_sheet.h"
#include "secrets.h"
#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/job/stored_job_rules.h"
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

// A field rule in words: its lengths and the characters it takes ("at most
// 12 digits", "1 to 8 characters: digits, letters, ...").
std::string rule_in_words(const pscommon::FieldRuleRecord& rule) {
  using namespace pscommon;
  const DWORD flags = rule.flags;
  const bool digits_only = (flags & kRuleLengthOnly) == 0 && (flags & kClassMask) == kClassDigit;
  std::string kinds;
  auto add = [&](const char* kind) { kinds += std::string(kinds.empty() ? "" : ", ") + kind; };
  if (!digits_only && (flags & kRuleLengthOnly) == 0) {
    if (flags & kClassDigit) add("digits");
    // The Western table takes no double quote.
    if (flags & kClassPrintable) add(flags & kClassWestern ? "letters, blanks and signs but the double quote"
                                                           : "letters, blanks and signs");
    if (flags & kClassKatakana) add("katakana");
    if (flags & kClassDoubleByte) add("double-byte characters");
    if (flags & kClassWestern) add("accented letters");
  }
  std::string words = rule.minimum > 0 ? std::to_string(rule.minimum) + " to " + std::to_string(rule.maximum) + " "
                      : rule.maximum > 0 ? "at most " + std::to_string(rule.maximum) + " "
                                         : "";
  words += digits_only ? "digits" : "characters";
  if (!kinds.empty()) words += ": " + kinds;
  if (flags & kRuleBlanksRefused) words += ", not blanks alone";
  return words;
}

// A character as a message names it: itself and its code point ("the
// character \" (U+0022)"), so that a quote or a blank is seen too.
std::string character_named(const std::u16string& character) {
  char32_t code = character.empty() ? 0 : character[0];
  if (character.size() == 2 && code >= 0xD800 && code < 0xDC00)
    code = 0x10000 + ((code - 0xD800) << 10) + (character[1] - 0xDC00);
  char hex[16] = {};
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
  return "the character " + vplat::to_utf8(character) + " (" + hex + ")";
}

// A stored job's text (its user, its PIN, its typed document name) checked
// by the rule of the sheet's edit box that takes it, with the printer
// model's adjustment, in the form the job header carries it: false with
// why, naming the setting and the rule, and the character refused where the
// text is no secret (a PIN's characters are never shown). A conversion that
// fails is the machine's (`machine_failed`).
bool stored_job_text_taken(const std::string& name, const std::u16string& text, WORD printer_type,
                           std::string& error, bool& machine_failed) {
  pscommon::FieldRuleRecord rule{};
  if (!pscommon::StoredJobTextRule(name, printer_type, &rule)) return true;
  using pscommon::FieldReason;
  pscommon::TypedTextCheck check;
  if (!pscommon::CheckTypedText(text, rule, check)) {
    error = "setting " + name + ": the text could not be converted to the printer's code page (error " +
            std::to_string(GetLastError()) + ")";
    machine_failed = true;
    return false;
  }
  if (check.reason == FieldReason::None) return true;
  const pscommon::StoredJobText* row = pscommon::FindStoredJobText(name);
  const bool secret = row && row->secret;
  std::string why = "holds a character the driver does not take";
  switch (check.reason) {
    case FieldReason::Empty: why = "must not be empty"; break;
    case FieldReason::TooShort: why = "is too short"; break;
    case FieldReason::TooLong: why = "is too long"; break;
    case FieldReason::BadCharacter:
      if (check.refused.empty())
        why = "must not be blanks alone";
      else if (!secret && check.outside_code_page)
        why = "holds " + character_named(check.refused) + ", which the machine's code page (" +
              std::to_string(GetACP()) + ") cannot carry";
      else if (!secret)
        why = "holds " + character_named(check.refused) + ", which the driver does not take";
      break;
    case FieldReason::None: break;
  }
  error = "setting " + name + ": " + why + " (the driver's sheet takes " + rule_in_words(rule) + ")";
  return false;
}

// A stored job's choices as the sheet offers and takes them: Delayed Print
// only on a printer that takes a start time, the start time (hour x 256 +
// minute) from 00:00 to 23:59, and the user and document name by their
// rules (the PIN where it is read). False with why.
bool stored_job_choice_taken(HANDLE printer, WORD printer_type, const std::string& name, const SettingValue& value,
                             std::string& error, bool& machine_failed) {
  if (name == "$JobType") {
    const std::string type = text_of_value(value);
    if (pscommon::OffersJobType(pscommon::PrinterDataStore(printer), type)) return true;
    error = "setting $JobType: " + type + " is not offered: the printer takes no start time";
    return false;
  }
  if (name == "$StartPrintTime") {
    const auto* n = std::get_if<long>(&value);
    if (n && *n >= 0 && pscommon::IsStartTime(static_cast<DWORD>(*n))) return true;
    error = "setting $StartPrintTime: must be a start time, the hour x 256 + the minute: from 0 (00:00) to " +
            std::to_string(pscommon::kLatestStartTime) + " (23:59), the minute at most 59 (07:06 is " +
            std::to_string(7 * 256 + 6) + ")";
    return false;
  }
  if (name == "$StoredJobUserId" || name == "$DocumentName")
    return stored_job_text_taken(name, vplat::from_utf8(text_of_value(value)), printer_type, error, machine_failed);
  return true;
}

// The stored job's PIN, read once (from standard input or a file) and
// checked by its rule before anything is kept; its characters are wiped
// when it goes.
class Pin {
 public:
  Pin() = default;
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  ~Pin() { wipe(text_); }

  bool read(const std::string& name, const SettingValue& value, WORD printer_type, std::string& error,
            bool& machine_failed) {
    // Read no further than one character past what the rule takes: a
    // longer one is refused by the rule at once, a stream without end too.
    pscommon::FieldRuleRecord rule{};
    const std::size_t most = pscommon::StoredJobTextRule(name, printer_type, &rule) && rule.maximum > 0
                                 ? std::min<std::size_t>(rule.maximum, kSecretChars - 1)
                                 : kSecretChars - 1;
    auto secret = secret_value(name, value, most, error);
    if (!secret) return false;
    text_ = vplat::from_utf8(*secret);
    wipe(*secret);
    if (!stored_job_text_taken(name, text_, printer_type, error, machine_failed)) return false;
    if (text_.size() < kSecretChars) return true;
    error = "setting " + name + ": at most " + std::to_string(kSecretChars - 1) + " characters";
    return false;
  }
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

// A stored job given its type is held only with the texts the stored-job
// rules name for it (a secure job its PIN): given now, or kept for the
// printer's user from an earlier job. False with what it lacks, before
// anything is kept; a type the job's DEVMODE brings is the driver's to
// refuse where the document starts.
bool held_job_has_its_texts(HANDLE printer, const std::map<std::string, SettingValue>& keywords, const Pin& pin,
                            std::string& error, bool& machine_failed) {
  const auto given_type = keywords.find("$JobType");
  if (given_type == keywords.end()) return true;
  const std::string type = text_of_value(given_type->second);
  const pscommon::PrinterDataStore store(printer);
  // The driver would ask whether to print it as a normal job, and nobody
  // answers the runner's questions: a user is needed as the sheet needs one.
  if (pscommon::StoredJobNeedsUser(type) && !keywords.count("$StoredJobUserId")) {
    std::array<WCHAR, 257> user{};
    const bool kept = store.GetSecurePrintUserName(user.data(), static_cast<DWORD>(sizeof user),
                                                   PrinterDataSource::User) && user[0] != 0;
    if (store.ReadFailed()) {
      error = "cannot read the printer's data for its user (error " + std::to_string(store.ReadError()) + ")";
      machine_failed = true;
      return false;
    }
    if (!kept) {
      error = "setting $JobType: " + type +
              " is held only with a $StoredJobUserId, and none is given or kept for the printer's user";
      return false;
    }
  }
  const std::string* given_empty = nullptr;
  const pscommon::StoredJobNeed* missing =
      pscommon::MissingStoredJobText(type, [&](const pscommon::StoredJobNeed& need) {
        const auto given = keywords.find(std::string(need.keyword));
        if (given == keywords.end()) return pscommon::KeepsStoredJobText(need, store, PrinterDataSource::User);
        const bool empty = kept_in_printer_data(given->first) == Kept::password ? pin.text().empty()
                                                                                 : text_of_value(given->second).empty();
        if (empty) given_empty = &given->first;
        return !empty;
      });
  if (!missing) return true;
  if (store.ReadFailed()) {
    error = "cannot read the printer's data for its user (error " + std::to_string(store.ReadError()) + ")";
    machine_failed = true;
    return false;
  }
  const std::string keyword(missing->keyword);
  if (given_empty) {
    error = "setting " + *given_empty + ": must not be empty: a " + type + " job is held only with it";
    return false;
  }
  error = "setting $JobType: " + type + " is held only with a " + keyword +
          ", and none is given or kept for the printer's user (give it with " + keyword +
          "=- from standard input or " + keyword + "=@FILE from a file)";
  return false;
}

// A keyword of the printer's data, written for the user as the plug-in's
// sheet writes it (the PIN as read).
bool set_printer_data(HANDLE printer, Kept kept, const std::string& name, const SettingValue& value,
                      const std::u16string& pin, std::string& error, bool& machine_failed) {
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
    case Kept::password:
      // A printer that reads its PINs scrambled gets the scrambled form; one
      // whose form cannot be read gets none.
      switch (pscommon::KeepStoredJobPin(store, pin.c_str(), PrinterDataSource::User)) {
        case pscommon::PinKeeping::Kept: return true;
        case pscommon::PinKeeping::CapabilityUnread:
          error = "setting " + name + ": the printer's data could not be read for the form it takes the PIN in (error " +
                  std::to_string(GetLastError()) + ")";
          break;
        case pscommon::PinKeeping::NotScrambled:
          error = "setting " + name + ": the PIN could not be put in the printer's scrambled form (error " +
                  std::to_string(GetLastError()) + ")";
          break;
        case pscommon::PinKeeping::NotWritten:
          error = "setting " + name + ": the printer's data could not be " + (store.ReadFailed() ? "read" : "written") +
                  " (error " + std::to_string(GetLastError()) + ")";
          break;
      }
      machine_failed = true;
      return false;
    case Kept::none: break;
  }
  if (!ok) {
    // A write may need a read first (the printer's identity names the
    // user's key): a failed read is told as one.
    error = "setting " + name + ": the printer's data could not be " + (store.ReadFailed() ? "read" : "written") +
            " (error " + std::to_string(GetLastError()) + ")";
    machine_failed = true;
  }
  return ok;
}

// A value of the plug-in's keyword as its sheet shows it: a switch "True"
// or "False", however given.
std::string plugin_option(const std::string& keyword, const std::string& given) {
  const pscommon::DevmodeKeyword* row = pscommon::FindDevmodeKeyword(keyword.c_str());
  if (!row || row->type != KeywordValueType::Flag) return given;
  return given == "True" || given == "1" ? "True" : "False";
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

// A setting the job gives, by the name the user typed: a public one
// ("duplex"), a keyword of the host or the PPD ("Duplex") or of the plug-in
// ("$BindMarginLocation"); with the host feature and option it sets, none
// for the plug-in's own keywords and the copies.
struct Given {
  std::string name;
  std::string shown;  // its value as given
  const ph::HostFeature* feature = nullptr;
  std::string option;
};

// The public settings and the host feature each stands for: given by its
// public name or by the feature's keyword, a choice meets the same rules and
// prints the same. The colour stands for the PPD's colour mode; the copies
// have no feature, and the plug-in's rules read them as "#Copies".
struct PublicKey {
  const char* name;
  const char* feature;
};
constexpr PublicKey kPublicKeys[] = {{"paper", "PageSize"},  {"orientation", "%Orientation"},
                                     {"duplex", "Duplex"},   {"collate", "Collate"},
                                     {"color", nullptr},     {"resolution", "Resolution"},
                                     {"copies", nullptr}};
constexpr std::string_view kCopiesKeyword = "#Copies";

const PublicKey* public_key(const std::string& name) {
  for (const PublicKey& k : kPublicKeys)
    if (name == k.name) return &k;
  return nullptr;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The option of `f` a public setting's value stands for; empty when the
// printer has none, with the values it has in `offered`.
std::string public_option(const std::string& name, const std::string& value, const ph::HostFeature& f,
                          std::string& offered) {
  const std::string v = lower(value);
  if (name == "duplex") {
    // The edge named is the binding's whatever the orientation: long-edge
    // turns the sheet on its long edge (the DEVMODE's vertical duplex).
    const char* want = v == "simplex" ? "None" : v == "long-edge" ? "DuplexNoTumble" : "DuplexTumble";
    offered = "simplex, long-edge, short-edge";
    return f.option_index(want) >= 0 ? want : "";
  }
  if (name == "color") {
    offered = "color, mono";
    for (const ph::HostOption& o : f.options)
      if (ph::is_monochrome_option(o.keyword) == (v == "mono")) return o.keyword;
    return "";
  }
  if (name == "resolution") {
    // Dots per inch, the same across and down.
    std::string found;
    for (const ph::HostOption& o : f.options) {
      const auto [x, y] = ph::resolution_of(o.keyword);
      if (x <= 0 || x != y) continue;
      offered += (offered.empty() ? "" : ", ") + std::to_string(x);
      if (std::to_string(x) == v && found.empty()) found = o.keyword;
    }
    return found;
  }
  // The paper, the orientation and the collation by the option's own name.
  for (const ph::HostOption& o : f.options) {
    offered += (offered.empty() ? "" : ", ") + o.keyword;
    if (lower(o.keyword) == v) return o.keyword;
  }
  return "";
}

// The setting given for a keyword the rules read (a host or PPD feature, by
// the plug-in's name for it too), null when the job gives none.
const Given* given_for(const std::vector<Given>& given, const std::string& keyword,
                       const pscommon::KeywordPrefix& prefix) {
  const std::string ppd = keyword.empty() || keyword[0] == '$' || keyword[0] == '%' || keyword[0] == '#'
                              ? keyword
                              : prefix.ToPpd(keyword.c_str());
  for (const Given& g : given)
    if (g.name == keyword || (keyword == kCopiesKeyword && g.name == "copies") ||
        (g.feature && (g.feature->keyword == keyword || g.feature->keyword == ppd)))
      return &g;
  return nullptr;
}

// A value a refusal names: as the user gave it; the copies, which have no
// keyword to type, as "copies"; otherwise by its keyword.
std::string named(const std::vector<Given>& given, const std::string& keyword, const std::string& option,
                  const pscommon::KeywordPrefix& prefix) {
  if (const Given* g = given_for(given, keyword, prefix)) return g->name + " " + g->shown;
  return (keyword == kCopiesKeyword ? std::string("copies") : keyword) + " " + option;
}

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
    // What the printer's installed options rule out in the DEVMODE the job
    // starts from (the stored defaults, or an application's made before
    // the printer lost a unit) was chosen for the printer as it was, not by
    // this job: it moves as the host moves it when it prints. What the job
    // then chooses is weighed against the printer as it is, and refused by
    // its name.
    if (settings_->resolve_installed()) document_changed_ = true;
    return true;
  }

  const ph::HostFeature* find(const std::string& keyword) const { return settings_->features().find(keyword); }

  // The option the job has for a host or PPD feature, empty for none.
  std::string option(const std::string& keyword) const {
    const ph::HostFeature* f = find(keyword);
    return f ? settings_->option(*f) : std::string();
  }

  const ph::FeatureSet& features() const { return settings_->features(); }

  // Whether the host prints a booklet on both sides of its sheets, turned
  // on their short edge.
  bool booklet_two_sided() const { return settings_->booklet_two_sided(); }

  // Sets an option of a feature the user named by its keyword `name`; false
  // with why.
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
    return true;
  }

  // A unit the job marks on or off moves what the job's DEVMODE brought
  // that the units now rule out, as open() moved it for the units the
  // printer had: nobody chose it for the printer as it is now. The job's
  // own choices stay, to be weighed against the printer by their names.
  void resolve_stored(const std::vector<Given>& given) {
    if (!installed_changed_) return;
    std::vector<std::pair<const ph::HostFeature*, std::string>> own;
    for (const Given& g : given)
      if (g.feature && !g.feature->installable) own.emplace_back(g.feature, settings_->option(*g.feature));
    if (!settings_->resolve_installed()) return;
    document_changed_ = true;
    for (const auto& [f, option] : own) settings_->set_option(*f, option);
  }

  // An option the sheet's rules set for a feature the job did not choose,
  // by the rules' name of it; false for no feature of the host's.
  bool take(const std::string& keyword, const std::string& option, const pscommon::KeywordPrefix& prefix) {
    const ph::HostFeature* f = keyword[0] == '%' ? find(keyword) : find(prefix.ToPpd(keyword.c_str()));
    if (!f || !settings_->set_option(*f, option)) return false;
    document_changed_ = true;
    return true;
  }

  // The PPD's constraints over the options given: the first choice one rules
  // out, with the choices that rule it out; none when they all stand.
  struct Conflict {
    const Given* given = nullptr;
    std::vector<ph::Choice> reasons;
  };
  Conflict constrained(const std::vector<Given>& given) const {
    for (const Given& g : given) {
      if (!g.feature) continue;
      const auto ruled_out = settings_->constrained_options(*g.feature);
      if (std::find(ruled_out.begin(), ruled_out.end(), g.option) == ruled_out.end()) continue;
      return {&g, settings_->reasons(*g.feature, g.option)};
    }
    return {};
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
  std::optional<ph::Settings> settings_;
  std::vector<std::uint8_t> merged_;  // the host's DEVMODE of the job before the options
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
      // Lists and switches, as the sheet shows them ("True", "False").
      const pscommon::DevmodeKeyword* row = pscommon::FindDevmodeKeyword(keyword);
      if (!row || (row->type != KeywordValueType::Text && row->type != KeywordValueType::Flag)) return false;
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
// it where it has them. A rule counts where the job gives the choice it
// rules out, or else the value that rules it out; the choices given are
// weighed in their order.
bool plugin_rules_allow(const std::vector<Given>& given, std::span<std::uint8_t> devmode, const HostFeatures& host,
                        const pscommon::KeywordPrefix& prefix, std::string& error) {
  const pscommon::rules::Values values = job_values(devmode, host, prefix);
  const auto& table = pscommon::rules::PluginConstraintTable();
  // The row's choice when the rule rules it out, with the value that does.
  auto ruled_out = [&](const pscommon::rules::ConstraintRow& row, std::string& current,
                       pscommon::rules::Reason& reason) {
    if (!values.option(row.keyword.c_str(), &current)) return false;
    const bool listed = std::find(row.options.begin(), row.options.end(), current) != row.options.end();
    if (listed == row.except || !pscommon::rules::EvaluateConditions(row.conditions, values, &reason)) return false;
    LONG number = 0;
    if (reason.option.empty() && values.number(reason.keyword.c_str(), &number)) reason.option = std::to_string(number);
    return true;
  };
  auto refuse = [&](const Given& g, const std::string& with, WORD message) {
    error = "setting " + g.name + ": " + g.shown + " cannot stand with " + with;
    if (const std::string words = sheet_words(message); !words.empty()) error += " (" + words + ")";
    return false;
  };
  for (const bool by_reason : {false, true})
    for (const Given& g : given)
      for (const pscommon::rules::ConstraintRow& row : table) {
        std::string current;
        pscommon::rules::Reason reason;
        if (!by_reason && given_for(given, row.keyword, prefix) != &g) continue;
        if (!ruled_out(row, current, reason)) continue;
        if (!by_reason) return refuse(g, named(given, reason.keyword, reason.option, prefix), row.message);
        if (given_for(given, reason.keyword, prefix) == &g)
          return refuse(g, named(given, row.keyword, current, prefix), row.message);
      }
  return true;
}

// A duplex given beside a booklet that the host prints on both sides: the
// booklet turns its sheets on the short edge whatever the duplex says, so
// any other would be overridden unseen. Refused naming both as given.
bool booklet_allows_duplex(const std::vector<Given>& given, const HostFeatures& host,
                           const pscommon::KeywordPrefix& prefix, std::string& error) {
  const Given* duplex = given_for(given, "Duplex", prefix);
  if (!duplex || !duplex->feature || duplex->option == ph::kBookletDuplex) return true;
  // An EPS file is a picture: it has no sheets to turn.
  if (host.option("%PagePerSheet") != "Booklet" || !host.booklet_two_sided() || host.option("%OutputFormat") == "EPS")
    return true;
  error = "setting " + duplex->name + ": " + duplex->shown + " cannot stand with " +
          named(given, "%PagePerSheet", "Booklet", prefix) +
          " (a booklet is printed on both sides of its sheets, turned on their short edge)";
  return false;
}

// Whether a public setting stands for the feature: an application's
// DEVMODE chooses it, whether or not the sheet shows it.
bool stands_for_public(const HostFeatures& host, const ph::HostFeature& f) {
  if (&f == host.features().color_mode()) return true;
  return std::any_of(std::begin(kPublicKeys), std::end(kPublicKeys),
                     [&](const PublicKey& k) { return k.feature && f.keyword == k.feature; });
}

// The PPD's constraints over the options given: false naming the first
// choice one rules out, with the choices that rule it out.
bool ppd_allows(const std::vector<Given>& given, const HostFeatures& host, const pscommon::KeywordPrefix& prefix,
                std::string& error) {
  const auto conflict = host.constrained(given);
  if (!conflict.given) return true;
  std::string why;
  for (const ph::Choice& r : conflict.reasons)
    why += std::string(why.empty() ? "" : ", ") + named(given, r.first, r.second, prefix);
  error = "setting " + conflict.given->name + ": " + conflict.given->shown + " cannot stand with " +
          (why.empty() ? "the other choices" : why);
  return false;
}

// A value the sheet's rules set, as a setting of the plug-in's part takes
// it: its switches by truth, its lists by option.
SettingValue option_value(const std::string& option) {
  if (option == "True" || option == "False") return SettingValue(option == "True");
  return SettingValue(option);
}

// The job's choices as the printer's sheet would make them: the given
// settings the sheet has items of, with the option (or the copies' number)
// each leaves in the job, and how a refusal names the values of the job.
class OnTheSheet {
 public:
  OnTheSheet(const PsSheet& sheet, const std::vector<Given>& given, std::span<std::uint8_t> job,
             const HostFeatures& host, const pscommon::KeywordPrefix& prefix)
      : sheet_(sheet), given_(given), host_(host), prefix_(prefix) {
    const pscommon::rules::Values now = job_values(job, host, prefix);
    for (const Given& g : given) {
      std::string keyword;
      if (g.feature && !g.feature->installable) keyword = prefix.FromPpd(g.feature->keyword.c_str());
      else if (g.name == "copies") keyword = std::string(kCopiesKeyword);
      else if (!g.feature && !g.name.empty() && g.name[0] == '$') keyword = g.name;
      if (keyword.empty() || !sheet.shows(keyword)) continue;
      std::string option;
      LONG number = 0;
      const pscommon::DevmodeKeyword* row = pscommon::FindDevmodeKeyword(keyword.c_str());
      if (keyword == kCopiesKeyword) {
        if (!now.number(keyword.c_str(), &number)) continue;
        option = std::to_string(number);
      } else if (row) {
        // As given: a value the part keeps in the place of another may
        // stand there no more.
        option = plugin_option(keyword, g.shown);
      } else if (!now.option(keyword.c_str(), &option)) {
        continue;
      }
      choices_.push_back({g.name, g.shown, keyword, option});
    }
    facts_.own_booklet = sheet.shows("KVSignature");
    const ph::HostFeature* nup = host.find("%PagePerSheet");
    facts_.booklet_offered = nup && nup->option_index("Booklet") >= 0;
    facts_.duplex_unit_off = host.option("Option3") == "False";
  }

  // An option the sheet never shows as the job ends: false with why.
  bool shown(std::span<std::uint8_t> job, std::string& error) const {
    const pscommon::rules::Values values = sheet_.values(job_values(job, host_, prefix_));
    for (const SheetChoice& c : choices_)
      if (const std::string why = sheet_.hidden(c, values, facts_); !why.empty()) {
        error = "setting " + c.name + ": " + why;
        return false;
      }
    return true;
  }

  // The choices made one after another from the values the job started
  // with (`before`, `started`): false with the refusal, else what the
  // rules change besides.
  bool made(std::span<std::uint8_t> before, const HostFeatures& started, SheetChanges& changes,
            std::string& error) const {
    const SheetNamer name = [this](const std::string& keyword, const std::string& option) {
      return named(given_, plain(keyword), option, prefix_);
    };
    const auto default_of = [this](const std::string& keyword) {
      const ph::HostFeature* f = host_.find(plain(keyword));
      return f ? f->default_option : std::string();
    };
    return sheet_.make(choices_, sheet_.values(job_values(before, started, prefix_)),
                       pscommon::FindPrivateDevmode(before), facts_, name, default_of, changes, error);
  }

 private:
  // A keyword as the user gives it: the PPD's name of a feature.
  std::string plain(const std::string& keyword) const {
    const bool feature = !keyword.empty() && std::string_view("$%#").find(keyword[0]) == std::string_view::npos;
    return feature ? prefix_.ToPpd(keyword.c_str()) : keyword;
  }

  const PsSheet& sheet_;
  const std::vector<Given>& given_;
  const HostFeatures& host_;
  const pscommon::KeywordPrefix& prefix_;
  std::vector<SheetChoice> choices_;
  pscommon::sheet::HiddenOptionFacts facts_;
};

// Whether the printer has a storage device, as the job leaves its
// installable options; the device's option and its value in `device` and
// `option` where the printer's model names one.
bool storage_installed(HANDLE printer, std::span<std::uint8_t> job, const HostFeatures& host,
                       const pscommon::KeywordPrefix& prefix, std::string* device = nullptr,
                       std::string* option = nullptr) {
  const auto installed = [&](const char* keyword, std::string* value) {
    const std::string name = host.find(keyword) ? keyword : prefix.ToPpd(keyword);
    *value = host.option(name);
    if (device) *device = name;
    if (option) *option = *value;
    return true;
  };
  // The job's options are read from memory; only the printer-function
  // module can fail, and without it the printer names no storage device.
  bool found = false;
  return pscommon::ReadStorageInstalled(printer, pscommon::FindPrivateDevmode(job), installed, &found) && found;
}

// A stored job (secure, proof, delayed) the job asks for on a printer
// without a storage device to hold it: the sheet offers none but a normal
// job there. Refused naming the job type and the device's option as given;
// one the job's DEVMODE brings is the driver's to ask about where the
// document starts.
bool storage_holds_stored_job(HANDLE printer, const std::vector<Given>& given, std::span<std::uint8_t> job,
                              const HostFeatures& host, const pscommon::KeywordPrefix& prefix, std::string& error) {
  const Given* type = given_for(given, "$JobType", prefix);
  if (!type || type->shown == "Normal") return true;
  std::string device, option;
  if (storage_installed(printer, job, host, prefix, &device, &option)) return true;
  error = "setting " + type->name + ": " + type->shown + " cannot stand with " +
          (device.empty() ? std::string("the printer as it is") : named(given, device, option, prefix)) +
          " (the printer has no storage device to hold it)";
  return false;
}

// Copies are collated as the sheet lets them be: where the printer keeps
// the job on its storage device, or the job is spooled as a metafile.
// Collation the job asks for otherwise is refused naming both; one its
// DEVMODE brings gives way, as the sheet clears its box.
bool collation_stands(HANDLE printer, const std::vector<Given>& given, std::span<std::uint8_t> job,
                      HostFeatures& host, const pscommon::KeywordPrefix& prefix, std::string& error) {
  if (host.option("Collate") != "True" || host.option("%MetafileSpooling") == "True" ||
      storage_installed(printer, job, host, prefix))
    return true;
  const Given* collate = given_for(given, "Collate", prefix);
  if (!collate && host.take("Collate", "False", prefix)) return true;
  error = "setting " + (collate ? collate->name + ": " + collate->shown : std::string("Collate: True")) +
          " cannot stand with " +
          named(given, "%MetafileSpooling", "False", prefix) +
          " (the driver's sheet collates only a job the printer keeps on its storage device or one spooled as a "
          "metafile)";
  return false;
}

// A stored job (secure, proof, delayed) is held by the printer on the lines
// of its job header; an EPS or archive file has no header, so the job would
// print at once, for anyone at the tray. Refused naming the job type and
// the output format as given, or as the job's DEVMODE (an application's, or
// the printer's preferences) brings them.
bool output_carries_stored_job(const std::vector<Given>& given, std::span<std::uint8_t> devmode,
                               const HostFeatures& host, const pscommon::KeywordPrefix& prefix, std::string& error) {
  std::string type;
  if (!job_values(devmode, host, prefix).option("$JobType", &type) || type == "Normal") return true;
  const std::string format = host.option("%OutputFormat");
  if (format != "EPS" && format != "Archive") return true;
  const Given* by_type = given_for(given, "$JobType", prefix);
  const Given* by_format = given_for(given, "%OutputFormat", prefix);
  const std::string why = " (an EPS or archive file has no job header to hold it in the printer)";
  if (by_type)
    error = "setting $JobType: " + by_type->shown + " cannot stand with " +
            named(given, "%OutputFormat", format, prefix) + why;
  else if (by_format)
    error = "setting " + by_format->name + ": " + by_format->shown + " cannot stand with $JobType " + type + why;
  else
    error = "the job's $JobType " + type + " cannot stand with %OutputFormat " + format + why;
  return false;
}

}  // namespace

bool apply_feature_keywords(const Package& p, const std::map<std::string, SettingValue>& keywords,
                            const std::map<std::string, SettingValue>& settings, std::vector<std::uint8_t>& devmode,
                            const std::vector<std::uint8_t>& start, std::string& error, bool& machine_failed,
                            std::vector<std::string>* notes) {
  machine_failed = false;
  std::vector<std::pair<const PublicKey*, const SettingValue*>> publics;
  for (const auto& [setting, value] : settings)
    if (const PublicKey* k = public_key(setting)) publics.emplace_back(k, &value);
  const bool setting = !keywords.empty() || !publics.empty();
  std::u16string name = vplat::from_utf8(p.printer);
  // The installed options and the user's values are the printer's: set as
  // its administrator sets them. A job that sets none only reads them.
  PRINTER_DEFAULTSW rights{nullptr, nullptr, setting ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &rights)) {
    error = "cannot open the printer " + p.printer + " (error " + std::to_string(GetLastError()) + ")";
    machine_failed = true;
    return false;
  }
  const PrinterHandle printer(h);
  HostFeatures host;
  if (!setting) {
    if (!host.open(p, h, devmode, error)) {
      machine_failed = true;
      return false;
    }
    if (!host.store(h, devmode, error, machine_failed)) return false;
    // The job's DEVMODE as it comes (an application's, or the printer's
    // preferences) may hold a stored job in a file that cannot hold it.
    return output_carries_stored_job({}, devmode, host, pscommon::KeywordPrefix(h), error);
  }
  const PluginModule plugin(p.feature_keywords);
  if (!plugin.started()) {
    error = "cannot start the plug-in " + p.feature_keywords + " (error " + std::to_string(GetLastError()) + ")";
    machine_failed = true;
    return false;
  }
  const pscommon::KeywordPrefix prefix(h);
  if (!host.open(p, h, devmode, error)) {
    machine_failed = true;
    return false;
  }
  // The job's values before its choices, as the sheet would open on them.
  std::vector<std::uint8_t> before = start;
  HostFeatures started;
  if (!started.open(p, h, before, error)) {
    machine_failed = true;
    return false;
  }
  const PsSheet sheet(h, host.features(), prefix);
  std::vector<Given> given;
  // A feature named again (by its keyword after the public setting, as the
  // command line's keyword after the document's paper) takes the later.
  auto set = [&](Given g) {
    if (!host.set(*g.feature, g.name, g.option, error)) return false;
    std::erase_if(given, [&](const Given& other) { return other.feature == g.feature; });
    given.push_back(std::move(g));
    return true;
  };
  // The public settings as the features they stand for (the DEVMODE's
  // public part holds them already); one the printer has no feature for
  // stays in the public part alone.
  for (const auto& [key, value] : publics) {
    const std::string shown = text_of_value(*value);
    const ph::HostFeature* f = key->feature                             ? host.find(key->feature)
                               : std::string_view(key->name) == "color" ? host.features().color_mode()
                                                                        : nullptr;
    Given g{key->name, std::holds_alternative<bool>(*value) ? lower(shown) : shown, f, {}};
    if (!g.feature || g.feature->installable) {
      given.push_back(std::move(g));
      continue;
    }
    std::string offered;
    g.option = public_option(g.name, g.shown, *g.feature, offered);
    if (g.option.empty()) {
      error = "setting " + g.name + ": must be one of " + offered;
      return false;
    }
    if (!set(std::move(g))) return false;
  }
  // The model's rules for the stored job's texts, as its sheet finds them;
  // without a model it has the sheet's own.
  WORD printer_type = 0;
  if (!pscommon::GetPrinterType(h, &printer_type)) printer_type = 0;
  // What the sheet would not take is refused before anything is kept for
  // the printer's user: a plug-in keyword it has no item of, or a value its
  // item does not take.
  Pin pin;
  for (const auto& [keyword, value] : keywords) {
    if (!stored_job_choice_taken(h, printer_type, keyword, value, error, machine_failed)) return false;
    if (!keyword.empty() && keyword[0] == '$') {
      if (const std::string why = sheet.missing(keyword); !why.empty()) {
        error = "setting " + keyword + ": " + why;
        return false;
      }
    }
    if (kept_in_printer_data(keyword) == Kept::password &&
        !pin.read(keyword, value, printer_type, error, machine_failed))
      return false;
  }
  if (!held_job_has_its_texts(h, keywords, pin, error, machine_failed)) return false;
  // The user's own values are kept once nothing more refuses the job.
  std::vector<std::pair<Kept, const std::pair<const std::string, SettingValue>*>> to_keep;
  for (const auto& entry : keywords) {
    const auto& [keyword, value] = entry;
    if (keyword.empty()) continue;
    if (keyword[0] == '$') {
      given.push_back({keyword, text_of_value(value), nullptr, {}});
      const Kept kept = kept_in_printer_data(keyword);
      if (kept == Kept::none && !set_private(pscommon::FindPrivateDevmode(devmode), keyword, value, error))
        return false;
      // A secret's value names where it was read from.
      const std::string why =
          kept == Kept::password ? "" : sheet.refusal(keyword, plugin_option(keyword, text_of_value(value)));
      if (!why.empty()) {
        error = "setting " + keyword + ": " + why;
        return false;
      }
      if (kept != Kept::none) to_keep.emplace_back(kept, &entry);
      continue;
    }
    // The plug-ins name the PPD's features with their own prefix.
    const ph::HostFeature* f = host.find(keyword);
    if (!f && keyword[0] != '%') f = host.find(prefix.ToPpd(keyword.c_str()));
    if (!f) {
      error = "setting " + keyword + ": is not known to the driver " + p.driver;
      return false;
    }
    // The host prints the page size's code for the page region: a region
    // chosen apart from it would change nothing.
    if (f->keyword == "PageRegion") {
      error = "setting " + keyword + ": the page size gives the page region; choose PageSize (or paper) instead";
      return false;
    }
    // The sheet shows the document's features it has items of, with the
    // options of its own lists; an application's DEVMODE sets those the
    // public settings stand for, the printer's sheet the installed options.
    const std::string item = prefix.FromPpd(f->keyword.c_str());
    if (const std::string why = f->installable || stands_for_public(host, *f) ? "" : sheet.missing(item);
        !why.empty()) {
      error = "setting " + keyword + ": " + why;
      return false;
    }
    if (!set({keyword, text_of_value(value), f, text_of_value(value)})) return false;
    if (const std::string why = f->installable ? "" : sheet.refusal(item, text_of_value(value)); !why.empty()) {
      error = "setting " + keyword + ": " + why;
      return false;
    }
  }
  host.resolve_stored(given);
  const std::span<std::uint8_t> job(devmode);
  const OnTheSheet on_sheet(sheet, given, job, host, prefix);
  if (!on_sheet.shown(job, error) || !ppd_allows(given, host, prefix, error) ||
      !booklet_allows_duplex(given, host, prefix, error))
    return false;
  // The choices made on the sheet one after another, each with what the
  // plug-in's rules change with it; what they change that the job did not
  // choose comes along, as on the sheet.
  SheetChanges changes;
  if (!on_sheet.made(std::span<std::uint8_t>(before), started, changes, error)) return false;
  if (!changes.options.empty()) {
    for (const auto& [keyword, option] : changes.options)
      if (!host.take(keyword, option, prefix) &&
          !set_private(pscommon::FindPrivateDevmode(devmode), keyword, option_value(option), error))
        return false;
    if (!ppd_allows(given, host, prefix, error)) return false;
  }
  // The plug-in's own rules over the job as it now stands, as its sheet
  // applies them; the stored job's refusal first, which says why the pair
  // cannot stand.
  if (!output_carries_stored_job(given, job, host, prefix, error) ||
      !storage_holds_stored_job(h, given, job, host, prefix, error) ||
      !collation_stands(h, given, job, host, prefix, error) || !plugin_rules_allow(given, job, host, prefix, error))
    return false;
  // Nothing refuses the job now: the printer keeps its installed options,
  // the user's store the user's values.
  if (!host.store(h, devmode, error, machine_failed)) return false;
  for (const auto& [kept, entry] : to_keep)
    if (!set_printer_data(h, kept, entry->first, entry->second, pin.text(), error, machine_failed)) return false;
  if (notes) notes->insert(notes->end(), changes.notes.begin(), changes.notes.end());
  return true;
}

}  // namespace runner
