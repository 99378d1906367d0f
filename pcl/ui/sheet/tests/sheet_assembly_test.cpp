// The sheets assembled from their page lists: which pages, in which order,
// with which templates, titles and sub-dialog slots, the variants a model
// asks for, and the control tables against the templates they drive.
#include <algorithm>
#include <fstream>
#include <regex>
#include <vector>

#include "controls/engine_records.h"
#include "controls/feature_slots.h"
#include "controls/sheet_state.h"
#include "pages/colour/colour_page.h"
#include "pages/device/device_pages.h"
#include "pclcommon/model/model_context.h"
#include "sheet/page_assembly.h"
#include "sheet_fixture.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace vorlui_test {
namespace {

using vorlui::PageGroupEntry;
using vorlui::PageIndex;
using vorlui::PageListKind;

// A sheet's state over one of the sample models of the driver directory.
class AssemblyTest : public SheetFixture {
 protected:
  // The two files are copied only after the base fixture is up, and each test gets them anew.
  // VORLC35.DDD, which several tests open, is not in this list, so the base fixture has to have
  // put it in the driver directory already.
  void SetUp() override {
    SheetFixture::SetUp();
    std::string error;
    const std::u16string dir(vplat::kDriverDirectory);
    for (const char* file : {"VORLC35M.DDD", "VORLMONB.DDD"})
      ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / file,
                                        dir + u"\\" + vplat::from_utf8(file), &error))
          << error;
  }
  // Undoes the set-up in reverse: what hangs on the sheet goes first, then the model, then the
  // base fixture. Title text is released here and not in the tests, so the pszTitle of a built
  // page can be read anywhere in a test body.
  void TearDown() override {
    vorlui::FreeSheetTitleStrings(&sheet_);
    CloseModelDatabase(sheet_.model);
    SheetFixture::TearDown();
  }
  // Call it once per test: a second call would overwrite the handle that TearDown closes. The
  // features are read last because they come from the model just opened.
  void UseModel(const char16_t* file) {
    sheet_.model = OpenModelDatabaseFile((std::u16string(vplat::kDriverDirectory) + u"\\" + file).c_str());
    ASSERT_NE(sheet_.model, nullptr);
    ASSERT_TRUE(vorlui::ReadModelFeatures(&sheet_, sheet_.model));
  }
  // Folds the kind of an entry into the sign of its index, so one vector comparison checks order,
  // nesting and kind together. An entry with a page gives a negative number and a bare slot a
  // positive one: colour page 3 with its slots 11, 26 and 27 becomes -3, 11, 26, 27.
  static std::vector<PageIndex> Indexes(const std::vector<const PageGroupEntry*>& flat) {
    std::vector<PageIndex> out;
    for (const PageGroupEntry* e : flat) out.push_back(e->page ? -e->page_index : e->page_index);
    return out;
  }
  vorlui::SheetState sheet_;
};

TEST_F(AssemblyTest, TheDocumentSheetHasItsFivePagesEachFollowedByItsSubDialogSlots) {
  UseModel(u"VORLC35.DDD");
  // The flat list holds 36 entries, five of them pages. Slots 28 and 29 occur twice, under page 1
  // and again under page 2 in the opposite order.
  const auto flat = vorlui::CollectSheetPages(PageListKind::kDocument, &sheet_);
  // Pages as negative indexes, their sub-dialog slots after them.
  const std::vector<PageIndex> expected = {-1, 15, 16, 28, 29, 35, 36, 22, 42, 44, 43,  -2, 10, 20, 21,  37, 38, 14,
                                           29, 28, 39, 41, 40, 48, -3, 11, 26, 27, -17, 18, 19, 25, -13, 49, 4,  8};
  EXPECT_EQ(Indexes(flat), expected);
  // The count takes in the slots as well as the pages, so it is 36 here and not five.
  EXPECT_EQ(vorlui::CountSheetPages(PageListKind::kDocument, &sheet_), expected.size());

  // Entries without a page yield no property page, which brings the 36 entries down to five.
  const auto pages = vorlui::BuildPropertyPages(flat, &sheet_);
  ASSERT_EQ(pages.size(), 5u);
  // In list order, for the page indexes 1, 2, 3, 17 and 13.
  const WORD templates[] = {520, 521, 505, 524, 504};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    // The property sheet reads dwSize to learn which layout of the structure it was given. The
    // number is spelled out because sizeof would follow whatever headers the test is built with.
    EXPECT_EQ(pages[i].dwSize, 96u);
    // pszTemplate carries a resource number in place of a string pointer, so it is compared as an
    // integer and must not be dereferenced.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(pages[i].pszTemplate), templates[i]);
    EXPECT_TRUE(pages[i].dwFlags & PSP_HASHELP);
    // Only the watermark page takes its title from the model; the others
    // keep their templates' captions.
    EXPECT_EQ((pages[i].dwFlags & PSP_USETITLE) != 0, i == 3);
  }
  // A property sheet looks at pszTitle only under PSP_USETITLE, which the loop has just confirmed
  // for this page.
  EXPECT_EQ(std::u16string(pages[3].pszTitle), u"Watermarks");
}

TEST_F(AssemblyTest, TheDeviceSheetHasTheOwnerAndOptionsPages) {
  UseModel(u"VORLC35.DDD");
  const auto flat = vorlui::CollectSheetPages(PageListKind::kDevice, &sheet_);
  // Page 5 brings two slots and page 6 none, so four entries make two property pages.
  EXPECT_EQ(Indexes(flat), (std::vector<PageIndex>{-5, 23, 24, -6}));
  const auto pages = vorlui::BuildPropertyPages(flat, &sheet_);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(pages[0].pszTemplate), 501u);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(pages[1].pszTemplate), 503u);
}

TEST_F(AssemblyTest, AMonochromeModelShowsTheColourPageWithoutSubDialogsAndTheOwnerDialogPage) {
  UseModel(u"VORLC35M.DDD");
  const auto document = vorlui::CollectSheetPages(PageListKind::kDocument, &sheet_);
  // The monochrome variant keeps page index 3 and differs in its template, 537 where the colour
  // model has 505, so the search by index still finds it.
  const auto colour =
      std::find_if(document.begin(), document.end(), [](const PageGroupEntry* e) { return e->page_index == 3; });
  ASSERT_NE(colour, document.end());
  EXPECT_EQ((*colour)->page->template_id, 537);
  EXPECT_EQ((*colour)->page->child_count, 0);
  for (PageIndex gone : {11, 26, 27})
    EXPECT_TRUE(std::none_of(document.begin(), document.end(),
                             [gone](const PageGroupEntry* e) { return e->page_index == gone; }));
  // The deleter frees the table even when an assertion leaves the test early, and does so before
  // TearDown closes the model.
  std::unique_ptr<vorlui::FeatureTable, void (*)(vorlui::FeatureTable*)> table(vorlui::CreateFeatureTable(document),
                                                                               vorlui::FreeFeatureTable);
  ASSERT_NE(table, nullptr);
  // Slots are stored by page index, so the variant sits in the same place as the ordinary colour
  // slot and a lookup of index 3 needs no knowledge of the model.
  EXPECT_EQ(table->slots[3], &vorlui::kMonochromeColourPageSlot);

  const auto device = vorlui::CollectSheetPages(PageListKind::kDevice, &sheet_);
  // Page 46 stands where the colour model has page 5, with the owner dialog's slot 47 ahead of the
  // unchanged 23 and 24.
  EXPECT_EQ(Indexes(device), (std::vector<PageIndex>{-46, 47, 23, 24, -6}));
  const auto pages = vorlui::BuildPropertyPages(device, &sheet_);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(pages[0].pszTemplate), 3580u);
  std::unique_ptr<vorlui::FeatureTable, void (*)(vorlui::FeatureTable*)> device_table(
      vorlui::CreateFeatureTable(device), vorlui::FreeFeatureTable);
  ASSERT_NE(device_table, nullptr);
  EXPECT_EQ(device_table->slots[46], &vorlui::kDeviceFeaturePageSlot);
  EXPECT_EQ(device_table->slots[47], &vorlui::kOwnerDialogSlot);
}

// Declared here because the next test needs it before its definition further down.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM);

// The owner dialog has no page of its own in the lists: its template holds
// the controls of its table and those its hook disables on a read-only
// sheet, with the dialog's OK and Cancel.
TEST_F(AssemblyTest, TheOwnerDialogsTemplateHoldsItsControls) {
  // The file is wanted for its resources only: with DONT_RESOLVE_DLL_REFERENCES it is mapped
  // without running its entry point or loading its imports. The altered search path calls for a
  // full path, hence the directory in front.
  HMODULE resources = LoadLibraryExW((std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs").c_str(), nullptr,
                                     DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(resources, nullptr);
  HWND dialog = CreateDialogParamW(resources, MAKEINTRESOURCEW(3520), nullptr, QuietDialog, 0);
  ASSERT_NE(dialog, nullptr);
  const vorlui::FeatureSlot& slot = vorlui::kOwnerDialogSlot;
  for (std::uint16_t i = 0; i < slot.item_count; ++i)
    if (slot.items[i].control_id != vorlui::kNone)
      EXPECT_NE(GetDlgItem(dialog, slot.items[i].control_id), nullptr) << slot.items[i].control_id;
  for (int id : {1061, 1343, 1347, 3523, 3531, 3532, 3525, 3526, 3527, 3521, 3524, 3533, 3534, 1092, 1091})
    EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
  // The window goes before the module its template came from.
  DestroyWindow(dialog);
  FreeLibrary(resources);
}

TEST_F(AssemblyTest, TheFeatureTableIndexesTheFirstEntryOfEachPageIndex) {
  UseModel(u"VORLC35.DDD");
  const auto flat = vorlui::CollectSheetPages(PageListKind::kDocument, &sheet_);
  std::unique_ptr<vorlui::FeatureTable, void (*)(vorlui::FeatureTable*)> table(vorlui::CreateFeatureTable(flat),
                                                                               vorlui::FreeFeatureTable);
  ASSERT_NE(table, nullptr);
  // Because 28 and 29 are listed twice, this holds only if both entries of such an index carry the
  // same slot. Otherwise the later one would differ from the first, which the table keeps.
  for (const PageGroupEntry* e : flat) EXPECT_EQ(table->slots[e->page_index], e->slot) << e->page_index;
  EXPECT_EQ(table->slots[3], &vorlui::kColourPageSlot);
  EXPECT_EQ(table->slots[5], nullptr);  // a device page
  EXPECT_EQ(vorlui::ListCount(table->value_lists), 0);
}

// Returning FALSE leaves each message to the default dialog handling, so a dialog made with it
// shows just what its template holds, with no page code adding, hiding or filling controls.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(AssemblyTest, EveryControlAndLabelOfThePagesTablesIsInItsTemplate) {
  UseModel(u"VORLC35M.DDD");
  HMODULE resources = LoadLibraryExW((std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs").c_str(), nullptr,
                                     DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(resources, nullptr);
  std::vector<const PageGroupEntry*> entries = vorlui::CollectSheetPages(PageListKind::kDocument, &sheet_);
  const auto device = vorlui::CollectSheetPages(PageListKind::kDevice, &sheet_);
  entries.insert(entries.end(), device.begin(), device.end());
  // The lists are gathered a second time with no model and cleared features, so the variants
  // chosen without a model are checked beside the monochrome ones. The entries gathered earlier
  // are still used after the model is closed, so they must not point into it.
  sheet_.features = {};
  CloseModelDatabase(sheet_.model);
  // Keeps TearDown from closing the same model twice.
  sheet_.model = nullptr;
  for (const PageGroupEntry* e : vorlui::CollectSheetPages(PageListKind::kDocument, &sheet_)) entries.push_back(e);
  for (const PageGroupEntry* e : vorlui::CollectSheetPages(PageListKind::kDevice, &sheet_)) entries.push_back(e);
  // Pages are child windows: they are made in a window of their own.
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  for (const PageGroupEntry* e : entries) {
    // Sub-dialog slots name no template in their entry, so there is no dialog to make for them
    // here.
    if (!e->page) continue;
    SCOPED_TRACE(e->page->template_id);
    HWND page = CreateDialogParamW(resources, MAKEINTRESOURCEW(e->page->template_id), parent, QuietDialog, 0);
    ASSERT_NE(page, nullptr);
    const vorlui::FeatureSlot* slot = e->slot;
    // A page may have no slot; then the test only asks that its template can be created.
    for (std::uint16_t i = 0; slot && i < slot->item_count; ++i) {
      const vorlui::ControlItem& item = slot->items[i];
      if (item.control_id != vorlui::kNone) {
        EXPECT_NE(GetDlgItem(page, item.control_id), nullptr) << item.control_id;
      }
      if (item.label_id != vorlui::kNone) {
        EXPECT_NE(GetDlgItem(page, item.label_id), nullptr) << item.label_id;
      }
    }
    // The extra controls are a bare array of ids ended by kNone, and the pointer may be null. An
    // array without that end mark would be read past its last id.
    for (const std::int32_t* id = slot ? slot->extra_controls : nullptr; id && *id != vorlui::kNone; ++id)
      EXPECT_NE(GetDlgItem(page, *id), nullptr) << *id;
    DestroyWindow(page);
  }
  DestroyWindow(parent);
  FreeLibrary(resources);
}

// The ids the resource header names, by the enumeration they stand in:
// "DialogId", "StringId", "BitmapId" or "IconId" and the number.
std::vector<std::pair<std::string, unsigned>> NamedResourceIds() {
  // A header that cannot be opened gives an empty list and no error here; the caller's check on
  // the number of ids catches it.
  std::ifstream in(VORLUI_TEST_RESOURCE_HEADER);
  std::vector<std::pair<std::string, unsigned>> ids;
  std::string kind;
  // The enumeration last opened applies to the entries after it: "enum class DialogId :" followed
  // by an indented "kName = 520," gives DialogId and 520. An entry needs the indent, a decimal
  // value and the comma; one written in hexadecimal or without the comma is passed over silently.
  const std::regex opening(R"(enum class (\w+) :)"), entry(R"(^\s+k\w+ = (\d+),)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, opening))
      kind = m[1];
    else if (std::regex_search(line, m, entry))
      ids.emplace_back(kind, static_cast<unsigned>(std::stoul(m[1])));
  }
  return ids;
}

TEST_F(AssemblyTest, EveryResourceTheHeaderNamesIsInTheResourceFile) {
  HMODULE resources = LoadLibraryExW((std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs").c_str(), nullptr,
                                     DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(resources, nullptr);
  const auto ids = NamedResourceIds();
  // Without this floor, a header whose layout no longer fits the patterns would leave the loop
  // nothing to check and the test would pass.
  EXPECT_GT(ids.size(), 30u);
  for (const auto& [kind, id] : ids) {
    SCOPED_TRACE(kind + " " + std::to_string(id));
    if (kind == "StringId") {
      WCHAR text[16] = {};
      // Longer strings are cut to the 16-character buffer and still count as found. The result is
      // 0 for a missing string and for an empty one alike, so a named string must have text.
      EXPECT_GT(LoadStringW(resources, id, text, 16), 0);
    } else if (kind == "DialogId") {
      EXPECT_NE(FindResourceW(resources, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr);
    } else if (kind == "BitmapId") {
      EXPECT_NE(FindResourceW(resources, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr);
    } else {
      // Another enumeration with matching entries in the header stops the test here until it gets
      // a branch of its own.
      ASSERT_EQ(kind, "IconId");
      // An icon is stored as a group with separate images, so it is loaded whole and not just
      // looked up by a single type.
      EXPECT_NE(LoadIconW(resources, MAKEINTRESOURCEW(id)), nullptr);
    }
  }
  FreeLibrary(resources);
}

}  // namespace
}  // namespace vorlui_test
