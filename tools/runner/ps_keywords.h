// The PostScript driver's own settings as the print runner takes them: the
// feature keywords of the plug-ins, set where the plug-ins keep them. A
// package marks its driver settings as such keywords by naming the UI
// plug-in whose keywords they are: "feature_keywords": "tamsui.dll".
//
//   $Keyword           the UI plug-in's keywords: those of its part of the
//                      DEVMODE ($JobType, $SpecifyDocName, ...) and those it
//                      keeps in the printer's data for the user
//                      ($StoredJobUserId, $StoredJobPassword, $MailAddress,
//                      $MailNotify)
//   %Keyword           the host driver's own features (%PagePerSheet,
//                      %OutputFormat, %PageOrder, ...)
//   PPD feature        a feature of the printer's PPD by its keyword, or by
//                      the plug-ins' name for it (KVStaple for ORStaple):
//                      document features go into the DEVMODE, installable
//                      options (the storage device Option2, ...) into the
//                      printer, as the device settings keep them; not the
//                      page region, which the page size gives
//
// A secret ($StoredJobPassword) is never taken from the command line, where
// every user of the machine sees it: "-" reads it from standard input, and
// "@FILE" from a file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document.h"

namespace runner {

struct Package;

// Sets the keywords of `keywords` for the job: DEVMODE keywords in `devmode`
// (the job's DEVMODE: the public part, the host's part, the plug-ins'
// parts), the others in the printer. The public settings among the job's
// `settings` (paper, orientation, duplex, collate, color, resolution, whose
// public fields `devmode` holds already, and copies) are set as the host
// features they stand for (PageSize, %Orientation, Duplex, Collate, the
// PPD's colour mode, Resolution), so that they meet the same rules. The
// choices are weighed as the printer's document sheet weighs them made on
// it, from the DEVMODE the job started with (`start`, before its public
// settings): what the sheet does not offer or its rules refuse is refused,
// and what its rules change besides comes along, with what the sheet would
// tell the user of it in `notes`. Nothing is kept for the printer or its
// user before every check passed. False with the first refusal ("setting
// NAME: ...", naming each setting by the name the job gave it) in `error`;
// `machine_failed` when a call of the machine failed instead.
bool apply_feature_keywords(const Package& p, const std::map<std::string, SettingValue>& keywords,
                            const std::map<std::string, SettingValue>& settings, std::vector<std::uint8_t>& devmode,
                            const std::vector<std::uint8_t>& start, std::string& error, bool& machine_failed,
                            std::vector<std::string>* notes = nullptr);

}  // namespace runner
