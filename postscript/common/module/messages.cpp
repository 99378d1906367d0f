// The plug-ins' messages, from the printer-function module's strings.
#include "pscommon/module/messages.h"

#include "pscommon/module/printer_functions.h"
#include "vplat/user/message_box.h"

namespace pscommon::message {
namespace {

// Shows a message box whose text and caption both come from the printer-function module's string
// table; a result of 0 means no box was shown, because the module, either string or the box itself
// failed.
constexpr int kTextChars = 1024;
constexpr int kCaptionChars = 256;

}  // namespace

int Show(HWND owner, UINT id, UINT type) {
  const HMODULE strings = GetPrinterFunctionModule();
  WCHAR text[kTextChars] = {};
  WCHAR caption[kCaptionChars] = {};
  if (!strings || LoadStringW(strings, id, text, kTextChars) <= 0 ||
      LoadStringW(strings, kCaption, caption, kCaptionChars) <= 0)
    return 0;
  return MessageBoxW(owner, text, caption, type);
}

}  // namespace pscommon::message
