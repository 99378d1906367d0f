// The answers of tamsfr's OupmFunction by function id.
#pragma once

#include "vplat/windows.h"

namespace tamsfr {

// Answers `function_id` for `printer_type` into `output` as the id's layout
// says (pscommon/module/printer_functions.h); ids it does not know leave
// `output` untouched. The result carries no meaning for callers.
int AnswerPrinterFunction(DWORD function_id, WORD printer_type, LPVOID input, LPVOID output);

}  // namespace tamsfr
