// The PCL driver's held jobs (secure, sample, box and delayed print) as the
// runner prints them: the entries of the job modes' dialogs given as keys of
// the package (a user, a PIN, a box and its code, a job name), checked by the
// dialogs' own rules and put where the dialogs put them, and a held job that
// lacks what holding it needs refused before anything prints.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "package.h"

namespace runner {

class ClaimedTempFile;

// Takes out of `settings` the package's keys whose settings are texts of
// the job modes' dialogs (the data-access DLL would refuse most of them: they
// are kept outside the DEVMODE), and answers them.
std::map<std::string, SettingValue> take_held_job_entries(const Package& p,
                                                          std::map<std::string, SettingValue>& settings);

// The job's DEVMODE `dm` (the driver's, complete) with the dialogs' entries
// `entries` put where the dialogs put them: a box's number and a short box
// code in the DEVMODE, a job name and a long box code in a new settings file
// of the driver that the DEVMODE names (made as `settings_file`, which the
// caller keeps until the job printed; without one the file goes at once), a
// user and a PIN in the user's
// store of the printer, which the driver reads when the document starts.
// Each is checked first by its box's rules (a secret, the PIN and the box
// code, comes from standard input or a file); then a held job mode must have
// all its job needs, those the job gives and those the DEVMODE and the
// stores bring, and a delayed job that `given` asks for its start. Nothing
// when all is well; else the refusal ("setting NAME: ..."), with
// `machine_failed` set when a call of the machine failed instead.
std::optional<std::string> held_job_refusal(const Package& p, const std::map<std::string, SettingValue>& given,
                                            const std::map<std::string, SettingValue>& entries,
                                            std::vector<std::uint8_t>& dm, bool& machine_failed,
                                            ClaimedTempFile* settings_file);

}  // namespace runner
