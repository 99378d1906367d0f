// The document monitor function.
#include "functions/plugin_functions.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/printerdata/printer_data_store.h"

namespace tamsrend {

using pscommon::kCapabilityDocumentMonitor;

// Takes part only when the PS features are not disabled, the printer has the capability and the
// devmode's flag is set. Otherwise it answers S_FALSE, which the container does not count as a
// failure but which keeps the function from its events.
HRESULT DocumentMonitor::Initialize(RenderingSystem* system) {
  const HRESULT hr = RenderingFunction::Initialize(system);
  if (FAILED(hr)) return hr;
  const std::span<std::uint8_t> part = GetPrivateDevmode();
  if (part.empty()) return E_FAIL;
  const pscommon::PrinterDataStore store(Printer());
  if (!store.IsPSFeatureDisabled(0) || !store.HasCapability(kCapabilityDocumentMonitor)) return S_FALSE;
  pscommon::DevmodeValues values(part, nullptr, &store);
  bool use = false;
  return values.GetFlag("$UseDocumentMonitor", &use) && use ? S_OK : S_FALSE;
}

HRESULT DocumentMonitor::OnBeginStream() {
  const pscommon::ConfigOverrides overrides(Printer());
  const pscommon::PrinterDataHolder holder(Printer());
  pscommon::DevmodeValues values(GetPrivateDevmode(), &overrides, holder.Get());
  // The record is submitted only if prepared; either failure still answers S_OK, so the function
  // goes on to OnEndStream.
  if (record_.Prepare(*Job(), values)) (void)record_.Submit();
  return S_OK;
}

HRESULT DocumentMonitor::OnEndStream() {
  (void)record_.Execute();
  record_.Close();
  return S_OK;
}

}  // namespace tamsrend
