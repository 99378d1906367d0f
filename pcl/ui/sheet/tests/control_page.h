// A page holding a control of every type (template 100 of the test's own
// resource file), run as a modal dialog of a sheet over a variant of the
// sample model whose trays report what they hold: the engine's items of the
// page, and a fixture that opens it and hands it to a test.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/engine_records.h"
#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"

struct ModelContext;

namespace vorlui_test {

inline constexpr vorlui::PageIndex kTestPage = 0;

class ControlPageTest : public SheetFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the page as a modal dialog and hands it to `act` once it waits.
  void RunPage(const std::function<void(HWND)>& act);

  SettingsView View() const { return SettingsView::OfBlock(data_->current.settings, data_->current.priv); }
  std::int32_t Stored(vorl::DDMID id) const {
    return SettingsView::OfBlock(data_->current.settings, data_->current.priv).Int(id).value_or(-9999);
  }

  // The engine's event for a control's item, as the page's procedure makes it.
  static vorlui::ControlEvent EventFor(HWND page, UINT message);
  // The item of a control of the page.
  static const vorlui::ControlItem* ItemOf(std::int32_t id);

  HMODULE vorlui_ = nullptr;
  HMODULE resources_ = nullptr;
  HANDLE printer_handle_ = nullptr;
  vorlui::PageData* data_ = nullptr;
  vorlui::FeatureTable* own_table_ = nullptr;
  ModelContext* trays_model_ = nullptr;
};

}  // namespace vorlui_test
