// What the model database reader takes from the rest of the common library:
// the module directory (where the resource modules named by a model lie), the
// trace log, the user's country for the country-dependent defaults, and the
// administrator policy of a model. By default they are the library's module
// set-up, trace log, country tables and policy file reader. Tests install
// their own.
#pragma once

#include <cstdint>
#include <string>

#include "vorldata/setting_ids.h"
#include "vplat/types.h"

struct ModelContext;
struct PolicyRecord;

struct ModelHooks {
  // The module directory with its trailing '\'; false when it is not known.
  bool (*module_directory)(std::u16string& out) = nullptr;
  // One line for the trace log.
  void (*trace)(const char* line) = nullptr;
  // 1 when the user's country uses letter paper, else 2.
  int (*country_paper_region)() = nullptr;
  // The country table's byte for DestinationRegion or ChineseFonts (`which`);
  // 254 when the country cannot be read.
  unsigned (*country_default)(vorl::DDMID which) = nullptr;
  // The administrator policy of an opened database, or null; and its release.
  PolicyRecord* (*load_policy)(ModelContext* context) = nullptr;
  void (*free_policy)(PolicyRecord* policy) = nullptr;
};

// Installs the hooks (a copy is kept); null restores the library's own.
void SetModelHooks(const ModelHooks* hooks);
[[nodiscard]] const ModelHooks& GetModelHooks();

// Writes a trace line through the hook, when one is installed.
void ModelTrace(const char* line);
