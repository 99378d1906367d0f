// The job-accounting input component at the document's start: it is told
// the language and the rules of its three fields, runs its dialog, and its
// answer becomes the job's user id, password and account id.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "core/dialog_helpers.h"
#include "core/field_rules.h"
#include "drivershared/scrambler.h"
#include "events/doc_event_context.h"
#include "jobacct/job_account_input.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "vplat/com/com.h"
#include "vplat/gdi.h"

namespace tamsui {
namespace {

constexpr const char* kContext = "JobAccounting";
// The size serves both as the length told to RunDialog and as the array type TakeAnswer reads, so
// the two cannot drift apart.
constexpr DWORD kAnswerBytes = 1024;

// One of these classes in a rule is enough for BuildAccountingFieldRules to choose the double-byte
// code range.
constexpr DWORD kDoubleByteClasses =
    pscommon::kClassDigit | pscommon::kClassPrintable | pscommon::kClassKatakana | pscommon::kClassDoubleByte;

// The names must match the keys TakeAnswer looks for; an id without a name makes
// BuildAccountingFieldRules fail.
const char* FieldName(WORD id) {
  switch (id) {
    case field::kOwnerNameEdit: return "UserID";
    case field::kPasswordEdit: return "Password";
    case field::kAccountIdEdit: return "AccountID";
    default: return nullptr;
  }
}

// The component releases itself and COM when the prompt ends.
struct Component {
  // The interface goes first: after CoUninitialize its in-process server may be unloaded, and
  // Release would call into code that is gone.
  ~Component() {
    if (input) input->Release();
    if (initialized) CoUninitialize();
  }
  IJobAccountInput* input = nullptr;
  // Set only once CoInitialize has succeeded, so that CoUninitialize is never called without its
  // match.
  bool initialized = false;
};

// One value of the answer into its field; a value that does not fit is
// refused, not cut: a cut account id would charge another account.
bool CopyAnswer(std::string_view value, WCHAR* field, std::size_t chars) {
  std::u16string wide;
  // The terminator needs a place too: a field of 32 takes at most 31 characters. A refused value
  // leaves the field as it was.
  if (!pscommon::AnsiToWideString(std::string(value).c_str(), wide) || wide.size() + 1 > chars) return false;
  std::memcpy(field, wide.data(), wide.size() * sizeof(WCHAR));
  field[wide.size()] = 0;
  WipeSecret(wide.data(), wide.size() * sizeof(WCHAR));
  return true;
}

// The answer: "key=value" texts up to the empty one, read within the
// buffer whatever the component wrote.
bool TakeAnswer(DocEventContext& context, const std::array<char, kAnswerBytes>& answer) {
  bool whole = true;
  // For "UserID=ann", NUL, "Password=x", NUL, NUL the texts start at 0 and 11, and the NUL at 22
  // ends the loop.
  for (std::size_t at = 0; at < answer.size() && answer[at] != 0;) {
    const std::size_t end = std::string_view(answer.data() + at, answer.size() - at).find('\0');
    // A text that runs to the buffer's end without a NUL may be cut, so the answer fails; fields
    // copied before it keep their new values.
    if (end == std::string_view::npos) return false;
    const std::string_view line(answer.data() + at, end);
    at += end + 1;
    // The first "=" splits the text, so "Password=a=b" gives the value "a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // CopyAnswer stands before "&& whole" so that it still runs after an earlier value was
    // refused.
    if (key == "UserID") whole = CopyAnswer(value, context.user_id, std::size(context.user_id)) && whole;
    else if (key == "Password") whole = CopyAnswer(value, context.password, std::size(context.password)) && whole;
    else if (key == "AccountID") whole = CopyAnswer(value, context.account_id, std::size(context.account_id)) && whole;
  }
  return whole;
}

}  // namespace

bool BuildAccountingFieldRules(WORD id, const FieldRule* rules, IJobAccountInput* component) {
  FieldRule rule{};
  const char* name = FieldName(id);
  if (!component || !name || !FindValidationRule(rules, id, &rule)) return false;
  const char* range = nullptr;
  // The double-byte classes are tested first and win over the western one; a rule with neither
  // gives no range and fails.
  if (rule.flags & kDoubleByteClasses) range = "CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc";
  else if (rule.flags & pscommon::kClassWestern) range = "CodeRange=0xa0-0xff";
  else return false;
  // Each NUL is appended as a character, since one inside a literal would end the text there. The
  // result reads CodeRange, ValidLength, NullValid, each NUL-terminated, then an empty text.
  std::string multi = std::string(range) + '\0';
  multi += "ValidLength=" + std::to_string(rule.minimum) + "-" + std::to_string(rule.maximum) + '\0';
  multi += (rule.flags & pscommon::kRuleEmptyRefused) ? "NullValid=False" : "NullValid=True";
  multi.append(2, '\0');
  return component->SetFieldRules(name, multi.data()) == S_OK;
}

// True means the component was reached, even if its dialog failed; `answer` is written only on
// failure, so the caller must preset it. On false, OnStartDoc may turn to PromptJobOwner instead.
bool PromptJobAccounting(DocEventContext& context, HWND owner, int& answer) {
  if (!context.store.HasCapability(pscommon::kCapabilityJobOwnerTool) ||
      !context.store.IsJobAccountingEnabled(pscommon::PrinterDataSource::PrinterData))
    return false;
  Component component;
  // S_FALSE, for COM already initialized on this thread, is not negative: it counts as success and
  // needs its CoUninitialize as well.
  if (CoInitialize(nullptr) < 0) return false;
  component.initialized = true;
  if (CoCreateInstance(CLSID_JobAccountInput, nullptr, CLSCTX_INPROC_SERVER, IID_IJobAccountInput,
                       reinterpret_cast<void**>(&component.input)) < 0 ||
      !component.input) {
    component.input = nullptr;
    return false;
  }
  (void)component.input->SetLanguage(ResourceLanguageId());
  const FieldRuleTable rules =
      LoadModelValidationRules(context.private_part.empty() ? 0 : pscommon::GetDevmodePrinterType(context.private_part));
  bool taken = true;
  for (const WORD id : {field::kOwnerNameEdit, field::kPasswordEdit, field::kAccountIdEdit})
    if (!(taken = BuildAccountingFieldRules(id, rules.data(), component.input))) break;
  // Zeroed, so a component that writes nothing leaves an empty answer, which TakeAnswer accepts
  // without touching the fields.
  std::array<char, kAnswerBytes> given{};
  if (!taken || component.input->RunDialog(owner, "UserID", given.data(), kAnswerBytes) != S_OK) {
    answer = DOCUMENTEVENT_FAILURE;
  } else if (!TakeAnswer(context, given)) {
    PS_LOG(Error, kContext, "An answer of the accounting component does not fit its field: the job is not printed.");
    answer = DOCUMENTEVENT_FAILURE;
  }
  // The answer holds the password as plain text; both the failed and the successful path come
  // through here.
  WipeSecret(given.data(), given.size());
  return true;
}

}  // namespace tamsui
