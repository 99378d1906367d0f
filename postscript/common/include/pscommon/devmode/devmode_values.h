// The '$' keywords of a private part by name and in the type the caller
// wants, with the administrator's configuration: an enforced value, or with
// the defaults flag any configured value, wins over the part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pscommon/devmode/config_overrides.h"
#include "pscommon/module/memory.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/text/keyword_value.h"

namespace pscommon {

class DevmodeValues {
 public:
  // Binds the part (empty: an owned part with the defaults, made at once),
  // the configuration and the printer's values (either may be null).
  DevmodeValues(std::span<std::uint8_t> part, const ConfigOverrides* overrides, const PrinterDataStore* store);

  // Makes the owned part of defaults when there is none.
  [[nodiscard]] bool EnsureDevmode();
  // The keyword's value as `wanted` into `buffer` of `size` bytes: from the
  // configuration when it enforces the keyword (or, with `defaults`, sets it
  // at all), else from the bound part (with `defaults`, the owned defaults).
  // False when the configuration is incomplete (ConfigOverrides::Incomplete).
  [[nodiscard]] bool Get(const char* keyword, KeywordValueType wanted, void* buffer, std::size_t size,
                         bool defaults = false);
  // Writes a value given as `given` into the bound part; the configuration
  // is not consulted.
  [[nodiscard]] bool Set(const char* keyword, KeywordValueType given, const void* value);

  [[nodiscard]] bool GetFlag(const char* keyword, bool* on, bool defaults = false);
  [[nodiscard]] bool SetFlag(const char* keyword, bool on);
  [[nodiscard]] bool GetNumber(const char* keyword, int* number, bool defaults = false);
  [[nodiscard]] bool SetNumber(const char* keyword, int number);

 private:
  std::span<std::uint8_t> part_;
  UniqueBlock<std::uint8_t> owned_;
  const ConfigOverrides* overrides_;
  const PrinterDataStore* store_;
};

}  // namespace pscommon
