// The sample printer as the resolver sees it: the sample model (or its
// variant with rules for the resolver's own cases), a printer handle, a
// settings block and record, and a change result to fill.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "pclcommon/constraints/constraint_resolver.h"
#include "settings_fixture.h"

class ResolverTest : public SettingsModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the variant model whose first-pass rule keys run against their
  // positions, instead of the sample.
  void UseResolverModel();
  // Writes numbers in each setting's own type.
  void Set(std::initializer_list<std::pair<vorl::DDMID, std::uint32_t>> values);
  // Evaluates a change to a number of `type` (no value when `has_value` is
  // false) into result_.
  PclStatus Change(std::uint16_t mode, vorl::DDMID id, std::uint16_t type, std::uint32_t value, int plain,
                   std::uint16_t** involved = nullptr, bool has_value = true);
  SettingsContext Context() { return SettingsContext{model_, SettingsView(block_, record_)}; }

  // A zero-terminated list handed out by the resolver, freed.
  static std::vector<std::uint16_t> TakeList(std::uint16_t* list);

  ChangeResult* result_ = nullptr;
};
