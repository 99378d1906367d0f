// The About dialog as a user opens it from the tree sheet: the product
// name, the version text with the host driver's version, the logo; and the
// version details listing the driver's files once each, ending with an empty
// entry. Both saved as PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "vplat/launch_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace tamsui_test {
namespace {

using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;

std::u16string TextOf(HWND dialog, int id) {
  WCHAR text[512] = {};
  GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

std::vector<std::u16string> ListOf(HWND list) {
  std::vector<std::u16string> items;
  const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR text[512] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

TEST_F(SheetTest, TheAboutDialogShowsTheProductAndVersionsAndListsTheDriversFiles) {
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  std::u16string name, version;
  std::vector<std::u16string> files;
  bool home_enabled = false, second_visible = true;
  int about_waits = 0;
  std::vector<HANDLE> details_contexts;
  std::vector<vplat::LaunchRecord> help;
  const auto about = [&](HWND dialog) {
    const int id = vplat::ui::dialog_template_id(dialog);
    if (id == 10700) {
      details_contexts = vplat::active_contexts();
      files = ListOf(GetDlgItem(dialog, 10701));
      EXPECT_TRUE(vplat::ui::save_png(dialog, pictures / "version_details.png"));
      return vplat::ui::click(GetDlgItem(dialog, 10000));
    }
    if (id != 10600) return false;
    if (about_waits++ == 0) {
      name = TextOf(dialog, 10601);
      version = TextOf(dialog, 10602);
      home_enabled = IsWindowEnabled(GetDlgItem(dialog, 10604));
      second_visible = IsWindowVisible(GetDlgItem(dialog, 10605));
      EXPECT_TRUE(vplat::ui::save_png(dialog, pictures / "about_dialog.png"));
      // Help on the home page button and on the logo, which has no topic.
      vplat::clear_launches();
      EXPECT_TRUE(vplat::ui::right_click(GetDlgItem(dialog, 10604)));
      EXPECT_TRUE(vplat::ui::right_click(GetDlgItem(dialog, 10603)));
      help = vplat::launches();
      return vplat::ui::click(GetDlgItem(dialog, 10606));
    }
    return vplat::ui::click(GetDlgItem(dialog, 10000));
  };
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Paramètres détaillés"),
                          [&](HWND frame) {
                            vplat::ui::ScopedModalScript script(about);
                            EXPECT_TRUE(vplat::ui::click(vplat::ui::find_id(current_page(frame), 1011)));
                          },
                          click_button(u"OK"),
                      }));
  EXPECT_EQ(name, u"Laser Printer 7400qe");
  // Opened from an application: no full stop after the plug-in's version.
  EXPECT_EQ(version,
            u"Module d'extension PostScript Orvo\nVersion 1.2.0 (Build 7)\nOrvo Imaging Systems\n\n"
            u"Copyright (C) Orvo Imaging Systems. Tous droits réservés.\n\n"
            u"Pilote PostScript de l'hôte : version 5.2.3790.3959");
  EXPECT_TRUE(home_enabled);
  EXPECT_FALSE(second_visible);
  // The driver's data, driver, configuration and dependent files, each with
  // its version when it has one, its size and date; then the empty entry.
  const std::vector<std::u16string> names = {u"\tOR7400QE.PPD\t", u"\tPSCRIPT5.DLL\t", u"0.3.3790.3959\tPS5UI.DLL\t",
                                             u"\tOR7400QE.INI\t"};
  ASSERT_EQ(files.size(), names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(files[i].starts_with(names[i])) << i;
  EXPECT_EQ(files.back(), u"");
  EXPECT_EQ(about_waits, 2);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].kind, vplat::LaunchRecord::Kind::kHtmlHelp);
  EXPECT_EQ(help[0].command, static_cast<UINT>(HH_HELP_CONTEXT));
  EXPECT_EQ(help[0].data, 10500u);
  EXPECT_TRUE(help[0].file.ends_with(u"tamsfr.chm"));
  // The details ran inside the plug-in's own activation context.
  const HANDLE plugin_context = PluginActivationContext();
  ASSERT_NE(plugin_context, nullptr);
  ASSERT_FALSE(details_contexts.empty());
  EXPECT_EQ(details_contexts.back(), plugin_context);
}

}  // namespace
}  // namespace tamsui_test
