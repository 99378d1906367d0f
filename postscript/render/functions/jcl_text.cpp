// The job-control header and trailer.
#include "functions/jcl_text.h"

#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "drivershared/last_error.h"
#include "drivershared/pjl_safe_text.h"
#include "drivershared/scrambler.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/jobcontrol/vigil_record.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "vplat/kernel/clock.h"

namespace tamsrend {
namespace {

using pscommon::JobItem;
using pscommon::KeywordValueType;

constexpr const char* kContext = "JclText";

// The forms of "OEMSupportJCL".
constexpr WORD kFormNone = 0;
constexpr WORD kFormShort = 1;
constexpr WORD kFormJobAttributes = 3;

constexpr char kUel[] = "\x1b%-12345X";
constexpr std::uint16_t kJobNameCode = 8;
constexpr std::size_t kJobNameBytes = 512;
constexpr std::size_t kKeywordTextBytes = 256;
constexpr DWORD kCapabilityEncryptedPin = 0x10000;

// What the printer reads as one value: no control character can end the
// line and no double quote the string it stands in.
std::string Safe(std::string_view text) {
  std::string safe(text);
  NeutralisePjlText(safe);
  return safe;
}

class JclWriter {
 public:
  JclWriter(WORD form, GrowableBuffer& buffer) : form_(form), buffer_(buffer) {}

  void Value(const char* key, const std::string& value) {
    if (form_ != kFormShort) Put("@PJL SET " + std::string(key) + "=" + value + "\r\n");
  }
  void Quoted(const char* key, const std::string& value) {
    if (form_ != kFormShort) Put("@PJL SET " + std::string(key) + "=\"" + value + "\"\r\n");
  }
  void Attribute(const char* key, const std::string& value) {
    if (form_ == kFormShort)
      Put("@" + std::string(key) + "=" + value + "\r\n");
    else if (form_ == kFormJobAttributes)
      Put("@PJL SET JOBATTR=\"@" + std::string(key) + "=" + value + "\"\r\n");
  }
  void Language() { Put(form_ == kFormShort ? "@PL>PostScript\r\n" : "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"); }
  void EndOfJob() { Put(form_ == kFormShort ? "@EOJO\r\n" : "@PJL EOJ\r\n"); }
  void Uel() { Put(kUel); }
  WORD Form() const { return form_; }
  // False once a line found no room: the text is then not whole.
  bool Whole() const { return whole_; }

 private:
  void Put(const std::string& text) {
    if (whole_) whole_ = buffer_.Append(text.data(), static_cast<DWORD>(text.size()));
  }
  WORD form_;
  GrowableBuffer& buffer_;
  bool whole_ = true;
};

bool ReadText(const pscommon::JclContext& context, const char* keyword, std::string& out) {
  std::array<char, kKeywordTextBytes> text{};
  if (!context.Values() || !context.Values()->Get(keyword, KeywordValueType::Text, text.data(), text.size()))
    return false;
  out = text.data();
  return true;
}

// The secure job's PIN as the printer takes it: where it takes the
// scrambled form, a PIN kept in clear (by a writer that could not read the
// printer's form) is scrambled here, so that none goes out in clear. False
// with the cause as the last error; `scrambled` says which form it is.
bool PinForPrinter(const pscommon::JclContext& context, std::string& pin, bool& scrambled) {
  if (!context.Store().ReadCapability(kCapabilityEncryptedPin, &scrambled)) return false;
  pscommon::FieldRuleRecord rule{};
  const WORD printer_type = context.PrivatePart().empty() ? 0 : pscommon::GetDevmodePrinterType(context.PrivatePart());
  if (!pscommon::StoredJobTextRule("$StoredJobPassword", printer_type, &rule)) return false;
  std::string form;
  if (!pscommon::PinInPrinterForm(context.Job().GetString(JobItem::StoredJobPin), scrambled, rule, form)) {
    PS_LOG(Error, kContext, "The kept PIN is in no form the printer takes: the job is not printed.");
    return false;
  }
  pin = Safe(form);
  WipeSecret(form.data(), form.size());
  return true;
}

bool WriteStoredJobLines(const pscommon::JclContext& context, StoredJobKind kind, JclWriter& out) {
  const WORD form = out.Form();
  switch (kind) {
    case StoredJobKind::Secure: {
      std::string pin;
      bool scrambled = false;
      if (!PinForPrinter(context, pin, scrambled)) return false;
      if (form == kFormShort) {
        out.Attribute("ACPR", "CONFIDENTIAL");
        if (!pin.empty()) out.Attribute(scrambled ? "EPWD" : "ACPW", pin);
      } else {
        out.Value("HOLD", "STORE");
        if (!pin.empty()) {
          out.Value("HOLDTYPE", "PRIVATE");
          out.Quoted("HOLDKEY", pin);
        }
      }
      WipeSecret(pin.data(), pin.size());
      break;
    }
    case StoredJobKind::Proof:
      if (form == kFormShort)
        out.Attribute("ACPR", "PROOF");
      else
        out.Value("HOLD", "PROOF");
      break;
    case StoredJobKind::Delayed: {
      DWORD start = 0;
      if (!context.Values() || !context.Values()->Get("$StartPrintTime", KeywordValueType::Dword, &start, sizeof start))
        break;
      const std::tm at = pscommon::VigilRecord::NextStartTime(_time64(nullptr), static_cast<WORD>(start));
      std::array<char, 32> text{};
      std::snprintf(text.data(), text.size(), "%4d:%02d:%02d:%02d:%02d", at.tm_year + 1900, at.tm_mon + 1,
                    at.tm_mday, at.tm_hour, at.tm_min);
      // The short form and the job attributes carry it; plain PJL has no word for it.
      out.Attribute("PRTM", text.data());
      break;
    }
    case StoredJobKind::Normal:
      break;
  }
  return true;
}

// The job's name line: false, with the cause as the last error, when the
// name cannot be read, converted or checked by the printer model's rule. A
// name the rule refuses (none, blanks alone) leaves the line out.
bool WriteJobNameLine(const pscommon::JclContext& context, JclWriter& out) {
  std::string choice;
  const bool typed = ReadText(context, "$SpecifyDocName", choice) && choice == "Input";
  std::u16string name;
  const std::string ansi(context.Job().GetString(typed ? JobItem::TypedDocumentName : JobItem::DocumentName));
  if (!pscommon::AnsiToWideString(ansi.c_str(), name)) return false;
  if (name.size() * sizeof(WCHAR) >= kJobNameBytes) name.resize(kJobNameBytes / sizeof(WCHAR) - 1);
  NeutralisePjlText(name);
  // The model's rule cuts the name: without it the name would go out
  // longer than the printer takes it.
  const pscommon::FieldRuleRecord* code = context.FindCode(kJobNameCode);
  if (!context.CodesRead() || !code) {
    SetLastError(context.CodesError());
    return false;
  }
  pscommon::FieldRuleRecord rule = *code;
  // A rule that names no character classes still takes only what a printer
  // shows: printable, katakana, double-byte and Western characters.
  if ((rule.flags & pscommon::kClassMask) == 0)
    rule.flags |= pscommon::kClassDigit | pscommon::kClassPrintable | pscommon::kClassKatakana |
                  pscommon::kClassDoubleByte | pscommon::kClassWestern;
  pscommon::TypedTextCheck check;
  std::string checked;
  if (!pscommon::CheckTypedText(name, rule, check, &checked)) return false;
  if (check.reason != pscommon::FieldReason::None || checked.size() >= kJobNameBytes) return true;
  if (out.Form() == kFormShort)
    out.Attribute("ACNA", checked);
  else
    out.Quoted("JOBNAME", checked);
  return true;
}

bool WriteJobLines(const pscommon::JclContext& context, StoredJobKind kind, JclWriter& out) {
  if (kind == StoredJobKind::Normal) return true;
  if (!WriteStoredJobLines(context, kind, out)) return false;
  if (kind == StoredJobKind::Secure || kind == StoredJobKind::Proof) {
    const std::string user = Safe(context.Job().GetString(JobItem::StoredJobUser));
    if (!user.empty()) {
      if (out.Form() == kFormShort)
        out.Attribute("ACID", user);
      else
        out.Quoted("USERNAME", user);
    }
  }
  return WriteJobNameLine(context, out);
}

bool HasDevmodes(const pscommon::JclContext& context) {
  return !context.Devmode().empty() && !context.PrivatePart().empty();
}

}  // namespace

StoredJobKind GetStoredJobKind(const pscommon::JclContext& context, JobKindFault* fault,
                               const pscommon::StoredJobNeed** missing) {
  if (fault) *fault = JobKindFault::None;
  if (missing) *missing = nullptr;
  std::string type;
  // Without the configuration an enforced secure job would pass for an open
  // one; without the type, any job might be a secure one.
  if (!context.Overrides() || !ReadText(context, "$JobType", type)) {
    if (fault) *fault = JobKindFault::Unreadable;
    return StoredJobKind::Normal;
  }
  StoredJobKind kind = StoredJobKind::Normal;
  if (type == "Secure") kind = StoredJobKind::Secure;
  else if (type == "Proof") kind = StoredJobKind::Proof;
  else if (type == "Delay") kind = StoredJobKind::Delayed;
  if (kind == StoredJobKind::Normal) return kind;
  if (kind == StoredJobKind::Delayed && context.Values()) {
    switch (pscommon::CheckDelayedJob(context.Store(), *context.Values())) {
      case pscommon::DelayedJobFault::None: break;
      case pscommon::DelayedJobFault::NoStartTime:
        if (fault) *fault = JobKindFault::NoStartTime;
        return StoredJobKind::Normal;
      case pscommon::DelayedJobFault::BadStartTime:
        if (fault) *fault = JobKindFault::BadStartTime;
        return StoredJobKind::Normal;
    }
  }
  bool stored = false;
  if (!pscommon::ReadStorageInstalled(context.Store().Printer(), context.PrivatePart(), &stored)) {
    if (fault) *fault = JobKindFault::ReadFailed;
    return StoredJobKind::Normal;
  }
  const bool named = !(kind == StoredJobKind::Secure || kind == StoredJobKind::Proof) ||
                     !context.Job().GetString(JobItem::StoredJobUser).empty();
  if (!stored || !named) {
    if (fault && kind == StoredJobKind::Secure) *fault = stored ? JobKindFault::SecureNoUser : JobKindFault::SecureNoStorage;
    return StoredJobKind::Normal;
  }
  if (kind == StoredJobKind::Proof && context.Devmode().size() >= sizeof(DEVMODEW)) {
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(context.Devmode().data());
    if (static_cast<short>(devmode->dmCopies) < 2) return StoredJobKind::Normal;
  }
  // Without job control nothing tells the printer to hold the job or to
  // start it later: it would print at once.
  if (context.JclType() == kFormNone) {
    if (fault) *fault = kind == StoredJobKind::Delayed ? JobKindFault::NoJobControlDelayed : JobKindFault::NoJobControl;
    return StoredJobKind::Normal;
  }
  if (const pscommon::StoredJobNeed* lacked = pscommon::MissingStoredJobText(type, context.Job())) {
    if (fault) *fault = JobKindFault::HeldWithoutText;
    if (missing) *missing = lacked;
    return StoredJobKind::Normal;
  }
  return kind;
}

bool WriteJclHeader(const pscommon::JclContext& context, StoredJobKind kind, GrowableBuffer& buffer) {
  if (!HasDevmodes(context)) return kind == StoredJobKind::Normal;
  std::array<WCHAR, kJobNameBytes / sizeof(WCHAR)> typed{};
  // The typed name goes out as it was typed, or not at all: one with a
  // character the code page lacks was typed on no sheet of this machine.
  if (context.Values() &&
      context.Values()->Get("$DocumentName", KeywordValueType::WideText, typed.data(), sizeof typed) &&
      !context.Job().SetTypedString(JobItem::TypedDocumentName, typed.data())) {
    PS_LOG(Error, kContext, "The typed document name cannot be carried whole: the job is not printed.");
    return false;
  }
  if (context.JclType() == kFormNone) return true;
  const DWORD start = buffer.Used();
  JclWriter out(context.JclType(), buffer);
  out.Uel();
  const bool lines = WriteJobLines(context, kind, out);
  out.Language();
  if (lines && out.Whole()) return true;
  const KeptLastError kept;
  buffer.Truncate(start);
  return false;
}

bool WriteJclTrailer(const pscommon::JclContext& context, GrowableBuffer& buffer) {
  if (!HasDevmodes(context)) return true;
  if (context.JclType() == kFormNone) return true;
  const DWORD start = buffer.Used();
  JclWriter out(context.JclType(), buffer);
  out.Uel();
  out.EndOfJob();
  if (out.Whole()) return true;
  buffer.Truncate(start);
  return false;
}

}  // namespace tamsrend
