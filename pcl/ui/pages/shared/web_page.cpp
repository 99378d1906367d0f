// The printer's web page address.
#include "pages/shared/web_page.h"

#include <string>

#include "drivershared/network_address.h"

namespace vorlui {

std::u16string PrinterWebPageUrl(std::string_view address) {
  if (!IsPlainNetworkAddress(address)) return {};
  return u"http://" + std::u16string(address.begin(), address.end()) + u"/";
}

}  // namespace vorlui
