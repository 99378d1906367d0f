// The hooks through which the model database reader reaches the rest of the
// common library. By default they are the library's own module set-up, trace
// log, country tables and administrator policy file; tests may install others.
#include "model/model_hooks.h"

#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/policy_file.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

bool ModuleDirectoryOfLibrary(std::u16string& out) {
  WCHAR buffer[kModuleDirectoryBufferBytes / sizeof(WCHAR)] = {};
  if (!GetModuleDirectory(buffer, sizeof buffer) || buffer[0] == 0) return false;
  out = vplat::wview(buffer);
  return true;
}

void TraceLine(const char* line) {
  const std::u16string wide = vplat::from_utf8(line ? line : "");
  TraceWrite(u"%s", wide.c_str());
}

int CountryPaperRegion() { return GetCountryPaperRegion(1); }

unsigned CountryDefault(DDMID which) {
  return which == DDMID::ChineseFonts ? GetCountryDefault4358() : GetCountryDefault4356();
}

ModelHooks LibraryHooks() {
  ModelHooks h;
  h.module_directory = &ModuleDirectoryOfLibrary;
  h.trace = &TraceLine;
  h.country_paper_region = &CountryPaperRegion;
  h.country_default = &CountryDefault;
  h.load_policy = &LoadModelPolicy;
  h.free_policy = [](PolicyRecord* policy) { FreePolicy(policy); };
  return h;
}

ModelHooks& Hooks() {
  static ModelHooks hooks = LibraryHooks();
  return hooks;
}

}  // namespace

void SetModelHooks(const ModelHooks* hooks) { Hooks() = hooks ? *hooks : LibraryHooks(); }

const ModelHooks& GetModelHooks() { return Hooks(); }

void ModelTrace(const char* line) {
  if (Hooks().trace) Hooks().trace(line);
}
