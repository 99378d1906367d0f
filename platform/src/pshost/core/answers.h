// The answers the host's two helper interfaces (IPrintCoreUI2 for sheets,
// IPrintCorePS2 for jobs) share: options, features and attributes over one
// Settings, in the multi-string and attribute forms of the plug-in model.
//
// Every answer sets *pcbNeeded (when given) to the size it needs; a missing
// or too small buffer gives E_OUTOFMEMORY and writes nothing. An empty list
// is one NUL. Input lists must end (with their second NUL) within the size
// the caller gives, else E_INVALIDARG.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pshost/core/settings.h"
#include "vplat/pshost/oem.h"

namespace vplat::pshost {

// The strings of a caller's multi-string, or nullopt when it does not end
// within `size` bytes.
std::optional<std::vector<std::string>> read_multi_string(PCSTR list, DWORD size);
// Writes strings as a multi-string.
HRESULT answer_multi_string(const std::vector<std::string>& strings, PSTR out, DWORD size, PDWORD needed);

// Pairs {feature, current option} of the requested features (all when
// `requested` is null); unknown features are left out.
HRESULT get_options(const Settings& s, PCSTR requested, DWORD requested_size, PSTR out, DWORD size, PDWORD needed);
// Sets the pairs of a {feature, option} list. An unknown feature or option,
// or an installable one where `installable` is false, gives E_INVALIDARG and
// changes nothing. The result tells whether a conflict remains (with
// SETOPTIONS_FLAG_KEEP_CONFLICT) or was resolved.
HRESULT set_options(Settings& s, DWORD flags, PCSTR list, DWORD list_size, PDWORD result, bool installable);
HRESULT enum_features(const Settings& s, PSTR out, DWORD size, PDWORD needed);
HRESULT enum_options(const Settings& s, PCSTR feature, PSTR out, DWORD size, PDWORD needed);
HRESULT enum_constrained_options(const Settings& s, PCSTR feature, PSTR out, DWORD size, PDWORD needed);
HRESULT why_constrained(const Settings& s, PCSTR feature, PCSTR option, PSTR out, DWORD size, PDWORD needed);

// Attributes. A null attribute name answers the list of the names (ASCII).
// Global: "ColorDevice" (BOOL), "NickName" (UTF-16). Feature: "DisplayName"
// (UTF-16), "OpenGroupType" (ASCII, the feature's group or empty),
// "DefaultOption" (ASCII). Option: "DisplayName" (UTF-16), "Invocation"
// (binary PostScript), and for PageSize's CustomPageSize
// "ParamCustomPageSize" (five CUSTOMSIZEPARAM in micrometres).
HRESULT global_attribute(const Settings& s, PCSTR attribute, PDWORD type, PBYTE data, DWORD size, PDWORD needed);
HRESULT feature_attribute(const Settings& s, PCSTR feature, PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                          PDWORD needed);
HRESULT option_attribute(const Settings& s, PCSTR feature, PCSTR option, PCSTR attribute, PDWORD type, PBYTE data,
                         DWORD size, PDWORD needed);

}  // namespace vplat::pshost
