// The plug-in's rendering functions.
#include "functions/plugin_functions.h"

namespace tamsrend {

HRESULT PropertyHandler::WriteProperty(const char*, const char*, DWORD, DWORD, const void*) {
  // No property line is written into the document yet.
  return E_NOTIMPL;
}

}  // namespace tamsrend
