// The messages both plug-ins show the user: strings of the printer-function
// module (tamsfr), each named here once, shown with its caption.
#pragma once

#include "vplat/windows.h"

namespace pscommon::message {

inline constexpr UINT kCaption = 23100;

// A stored job that cannot be kept as the user asked: the job is not
// printed.
inline constexpr UINT kNoStorageRefusal = 23149;
inline constexpr UINT kNoStoredJobUserRefusal = 23150;
inline constexpr UINT kNoJobControlRefusal = 23155;
inline constexpr UINT kNoJobControlDelayRefusal = 23157;
inline constexpr UINT kStoredJobInFileRefusal = 23158;
// A delayed job for a printer that takes no start time, and one whose start
// time is no time of day.
inline constexpr UINT kNoStartTimeRefusal = 23172;
inline constexpr UINT kBadStartTimeRefusal = 23173;
// A secure job without its PIN.
inline constexpr UINT kNoStoredJobPinRefusal = 23174;

// Shows string `id` with the caption, as MessageBoxW(owner, ..., type);
// its answer, 0 when a text cannot be loaded or the box cannot be shown.
int Show(HWND owner, UINT id, UINT type);

}  // namespace pscommon::message
