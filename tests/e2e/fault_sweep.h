// What the fail-point sweeps share: the faults a sweep runs, spread over the
// calls of a clean job and at every call that reads the job's settings, and
// what a failed job must say.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vtest::e2e {

// A stand-in call that fails once, after `skip` calls of it went through.
struct Fault {
  std::string call;
  unsigned long skip;
};

// "name count" pairs, as vorl-fault-job writes the calls of a process.
using CallCounts = std::vector<std::pair<std::string, unsigned long>>;

// The faults of a sweep: for each call the clean job makes `count` times, up
// to `spread` of them (none for 0) spread evenly from the first to the last;
// then each of `found` (faults once found at a call of the clean job) that
// the spread does not hold.
std::vector<Fault> Spread(const CallCounts& calls, unsigned long spread, std::span<const Fault> found);

// The stand-in calls through which the drivers read what a job prints with:
// the code-page conversions of the model's and the settings' texts, printer
// data, the registry and configuration files, the printer's, driver's and
// forms' records, the model and PPD files, string resources, and the memory
// these reads fill. A failure of any of them must fail the job or leave it
// as it was, never turn a choice to its default.
inline constexpr std::string_view kSettingsReads[] = {
    "MultiByteToWideChar", "WideCharToMultiByte", "GetPrinterDataW",         "GetPrinterDataExW",
    "RegOpenKeyExW",       "RegQueryValueExW",    "RegEnumKeyExW",           "GetPrinterW",
    "GetPrinterDriverW",   "EnumFormsW",          "GetPrivateProfileStringW", "GetPrivateProfileSectionA",
    "CreateFileW",         "CreateFileA",         "ReadFile",                "GetFileSize",
    "CreateFileMappingW",  "MapViewOfFile",       "LoadStringW",             "GetJobW",
    "GlobalAlloc",         "HeapAlloc",           "LocalAlloc",              "GetLocaleInfoW",
};

// Adds to `faults` a fault at every call of the settings reads that `before`
// counts (the calls a clean job made before its first page started, while
// its settings are read and merged), without repeating one already there.
void AddEverySettingsRead(std::vector<Fault>& faults, const CallCounts& before);

// What a failed job's messages lack: empty when the runner's last word names
// the error that failed it ("(error N)"); else why not (nothing said, no
// error, "(error 0)", or "cancelled" (1223) where nobody cancelled).
std::string UnnamedCause(const std::string& messages);

// The error the fault gave, as vorl-fault-job reports it after the runner's
// messages ("vorl-fault-job: NAME failed with error E"); none when the fault
// did not fire.
std::optional<unsigned long> InjectedError(const std::string& messages);

// A failure whose job rightly names another error than the failed call's
// own: the call and the error named instead (each list says why).
struct OtherCause {
  std::string_view call;
  unsigned long named;
};

// Whether `excused` lists the failure of `call` naming `named`.
bool Excused(std::span<const OtherCause> excused, std::string_view call, unsigned long named);

// What is wrong with the errors a failed job's last word names ("(error N)"),
// when the fault of `call` gave `injected`: empty when each is the failed
// call's own or one `excused` lists (or it names none: a message of the
// driver's, a document's fault), else which it names instead.
std::string ForeignCause(const std::string& messages, std::string_view call, unsigned long injected,
                         std::span<const OtherCause> excused = {});

}  // namespace vtest::e2e
