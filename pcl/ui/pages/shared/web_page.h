// The printer's web page: its address made from the network address the
// device gives.
#pragma once

#include <string>
#include <string_view>

namespace vorlui {

// The page's address for a network address the device gave: "http://", the
// address and "/", when the address is a dotted IPv4 address or a host name
// (labels of letters, digits and inner hyphens, 253 characters at most);
// empty for anything else, which could make the shell open another thing.
std::u16string PrinterWebPageUrl(std::string_view address);

}  // namespace vorlui
