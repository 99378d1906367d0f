// The faces a watermark's text may be set in: those the PCL sheet's
// watermark editor lists, the machine's TrueType families and the printer's
// own fonts.
#pragma once

#include <optional>
#include <string>

namespace runner {

// Checks the face the job's settings block holds for the watermark, given
// by the setting `name`: nothing when the machine or the printer has it, else
// "setting NAME: ..." naming the faces there are. `machine_failed` is set
// when the faces could not be read, as model_refusal does.
std::optional<std::string> face_refusal(const std::string& printer, const std::string& ui, const std::string& name,
                                        const std::u16string& face, bool& machine_failed);

}  // namespace runner
