// A network address a printer gives of itself, as both drivers put it into
// the address of its web page that the shell opens.
#pragma once

#include <string_view>

// A dotted IPv4 address (four decimal parts of 0 to 255, without leading
// zeros, which some readers take for octal) or a host name (labels of
// letters, digits and inner hyphens, 63 characters each and 253 in all; a
// name of digits and points only must be an IPv4 address). Anything else
// (a quote, a blank, a port, a path, a second address) could have the
// shell open something other than the printer's page.
bool IsPlainNetworkAddress(std::string_view address);
