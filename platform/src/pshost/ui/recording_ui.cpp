// The recording wrapper of the user-interface plug-in.
#include "pshost/ui/recording_ui.h"

#include <string>

#include "pshost/core/call_record.h"
#include "vplat/com/object.h"
#include "vplat/pshost/plugin_ids.h"

namespace vplat::pshost {
namespace {

// Widening to long long keeps each value as its own type reads it: a DWORD of 0xFFFFFFFF is
// written 4294967295, and the -1 that stands for a null info is written -1.
std::string number(long long n) { return std::to_string(n); }

// Each forwarded call runs in the plug-in first and is written down when it comes back, so a
// recorded call made from inside another one stands before the outer one in the record. Arguments
// and HRESULT pass through unchanged. Only the three calls of the newer interface may end here
// without reaching the plug-in.
class RecordingUi final : public com::Object<IPrintOemUI2, IID_IPrintOemUI2> {
 public:
  RecordingUi(IPrintOemUI* plugin, bool newer) : plugin_(plugin), newer_(newer) {}
  ~RecordingUi() override {
    // Gives back the one reference taken over at construction. The line follows the Release, so it
    // also tells that the plug-in came back from it.
    plugin_->Release();
    record_call("ui.Release");
  }

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    return note("GetInfo " + number(mode), plugin_->GetInfo(mode, buffer, size, needed));
  }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override {
    return note("DevMode " + number(mode), plugin_->DevMode(mode, param));
  }
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override {
    return note("PublishDriverInterface", plugin_->PublishDriverInterface(core));
  }
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override {
    // The text is made before the call because the plug-in may write to param. A null pOEMOptItems
    // marks the counting call and a set one the filling call; a null param is written as "first".
    const std::string call = "CommonUIProp " + number(mode) + (param && param->pOEMOptItems ? " second" : " first");
    return note(call, plugin_->CommonUIProp(mode, param));
  }
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override {
    // A null info is still handed on; its reason is written as -1, which no WORD reason can be.
    const std::string call = "DocumentPropertySheets " + number(info ? info->Reason : -1);
    return note(call, plugin_->DocumentPropertySheets(info, lParam));
  }
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override {
    const std::string call = "DevicePropertySheets " + number(info ? info->Reason : -1);
    return note(call, plugin_->DevicePropertySheets(info, lParam));
  }
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ obj, PDEVQUERYPRINT_INFO info, PDEVMODEW pub,
                                            PVOID part) override {
    return note("DevQueryPrintEx", plugin_->DevQueryPrintEx(obj, info, pub, part));
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ obj, HANDLE printer, PWSTR device, WORD capability,
                                               PVOID output, PDEVMODEW pub, PVOID part, DWORD old,
                                               DWORD* result) override {
    return note("DeviceCapabilities " + number(capability),
                plugin_->DeviceCapabilities(obj, printer, device, capability, output, pub, part, old, result));
  }
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE info) override {
    return note("UpgradePrinter " + number(level), plugin_->UpgradePrinter(level, info));
  }
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR name, INT event, DWORD flags, LPARAM lParam) override {
    return note("PrinterEvent " + number(event), plugin_->PrinterEvent(name, event, flags, lParam));
  }
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM lParam) override {
    return note("DriverEvent " + number(event), plugin_->DriverEvent(event, level, info, lParam));
  }
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE printer, POEMUIOBJ obj, PDEVMODEW pub, PVOID part, ULONG mode,
                                              PVOID data, ULONG* size, ULONG* flags) override {
    return note("QueryColorProfile", plugin_->QueryColorProfile(printer, obj, pub, part, mode, data, size, flags));
  }
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return note("FontInstallerDlgProc", plugin_->FontInstallerDlgProc(window, message, wParam, lParam));
  }
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) override {
    return note("UpdateExternalFonts", plugin_->UpdateExternalFonts(printer, heap, cartridges));
  }
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE printer, PDEVMODEW dm, DWORD level, LPBYTE info) override {
    // A plug-in without the newer interface gets no call and the record no line; the caller sees
    // E_NOTIMPL.
    if (!newer_) return E_NOTIMPL;
    return note("QueryJobAttributes", newer()->QueryJobAttributes(printer, dm, level, info));
  }
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override {
    if (!newer_) return E_NOTIMPL;
    return note("HideStandardUI " + number(mode), newer()->HideStandardUI(mode));
  }
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in,
                                          ULONG out_size, PVOID out, INT* result) override {
    if (!newer_) return E_NOTIMPL;
    // The call needs its own statement: the line below reads *result, which the plug-in fills, and
    // the order in which the arguments of one call are evaluated is not fixed. A null result is
    // written as 0.
    const HRESULT hr = newer()->DocumentEvent(printer, dc, escape, in_size, in, out_size, out, result);
    return note("DocumentEvent " + number(escape) + " result " + number(result ? *result : 0), hr);
  }

 private:
  // The downcast is valid only if the plug-in really has the newer interface, so callers test
  // newer_ first.
  IPrintOemUI2* newer() const { return static_cast<IPrintOemUI2*>(plugin_); }
  // Writes one line such as "ui.HideStandardUI 1 " followed by the text of the result, and returns
  // that result so a method can record and return in one statement.
  static HRESULT note(const std::string& call, HRESULT hr) {
    record_call("ui." + call + " " + hresult_text(hr));
    return hr;
  }

  // Owned: one reference, held until the destructor. It is used without a null test, so it must be
  // a real object.
  IPrintOemUI* plugin_;
  bool newer_;
};

}  // namespace

IPrintOemUI2* make_recording_ui(IPrintOemUI* plugin, bool newer) { return new RecordingUi(plugin, newer); }

// The item callback is a plain function pointer and not a method of the interface, so the wrapper
// above does not see it; whoever calls it reports it here. Reason 2 answered with 0 gives
// "ui.OEMCUIPCallback 2 answer 0".
void record_item_callback(LONG reason, LONG answer) {
  record_call("ui.OEMCUIPCallback " + number(reason) + " answer " + number(answer));
}

}  // namespace vplat::pshost
