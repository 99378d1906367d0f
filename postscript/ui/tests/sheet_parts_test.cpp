// The parts of tamsui's sheets called directly: hiding a branch of the
// host's tree, the installable options the host keeps, the printer page's
// template, and the user size written when the user applies.
#include <cstring>
#include <string>
#include <vector>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "sheet/sheet_assembly.h"
#include "core/sheet_context.h"
#include "sheet/user_sizes.h"
#include "ui_fixture.h"
#include "vplat/machine.h"

using namespace tamsui_test;

namespace {

// Packs a resource id into a string pointer, as MAKEINTRESOURCE does. The result must be compared
// as a number and never read as text.
LPWSTR Id(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }

// Items at the given levels; names are their indexes as texts, or the
// installable options heading where `heading` says.
struct Tree {
  // `names` gets its full size before any item points into it, because growing the vector later
  // would move the short strings and leave pName dangling. Copying a Tree is unsafe for the same
  // reason: the copy's items would still point into the source's names.
  explicit Tree(std::vector<BYTE> levels, int heading = -1) : names(levels.size()) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
      names[i] = std::u16string(1, static_cast<char16_t>(u'a' + i));
      OPTITEM item{};
      item.cbSize = sizeof item;
      item.Level = levels[i];
      // With the default heading of -1 no index matches, so each item gets a text name: "a" for
      // item 0, "b" for item 1.
      item.pName = static_cast<int>(i) == heading ? Id(64798) : names[i].data();
      items.push_back(item);
    }
  }
  // Gives one character per item, in order, so that a whole tree can be compared with one literal.
  std::string Hidden() const {
    std::string out;
    for (const OPTITEM& item : items) out += (item.Flags & OPTIF_HIDE) ? 'h' : '.';
    return out;
  }
  std::vector<std::u16string> names;
  std::vector<OPTITEM> items;
};

// The limit covers the finished title, not the nickname alone: "Options of " takes 11 of the 512
// characters, which leaves 501 of the 2000 N's. A null nickname is formatted as an empty text.
TEST(TreeSheetTitle, ALongNicknameIsCutToTheTitlesRoom) {
  // The nickname comes from the printer's PPD, which may hold any length.
  const std::u16string nickname(2000, u'N');
  const std::u16string title = tamsui::TreeSheetTitle(u"Options of %s", nickname.c_str());
  EXPECT_EQ(512u, title.size());
  EXPECT_EQ(u"Options of NNN", title.substr(0, 14));
  EXPECT_EQ(u"Options of Orvo 7400", tamsui::TreeSheetTitle(u"Options of %s", u"Orvo 7400"));
  EXPECT_EQ(u"Options of ", tamsui::TreeSheetTitle(u"Options of %s", nullptr));
}

// A branch is the named item and the items after it with a deeper level, up to the first at its
// own level or above. In the first case item 1 has level 1, items 2 and 3 have level 2, and item 4
// is back at level 1 and ends the branch; item 5 is deep again but belongs to item 4.
TEST(HideHostItemTree, HidesTheNamedItemAndItsBranch) {
  struct Case {
    const char* what;
    std::vector<BYTE> levels;
    int heading;
    const char* hidden;
  };
  const Case cases[] = {
      {"a branch in the middle", {0, 1, 2, 2, 1, 2, 0}, 1, ".hhh..."},
      {"a heading at the top", {0, 1, 1, 2, 1}, 0, "hhhhh"},
      {"the last item alone", {0, 1, 1, 1}, 3, "...h"},
      {"no such item", {0, 1, 1}, -1, "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree(c.levels, c.heading);
    tamsui::HideHostItemTree(Id(64798), static_cast<DWORD>(tree.items.size()), tree.items.data());
    EXPECT_EQ(c.hidden, tree.Hidden());
  }
  // A text matches a text, never an id.
  Tree tree({0, 1, 2, 1});
  // The literal has its own storage, so this match needs the characters compared, not the
  // pointers.
  tamsui::HideHostItemTree(u"b", 4, tree.items.data());
  EXPECT_EQ(".hh.", tree.Hidden());
  // A null name only has to be survived; the flags are not looked at afterwards.
  tamsui::HideHostItemTree(nullptr, 4, tree.items.data());
}

class SheetPartsTest : public UiTest {
 protected:
  // The size and the bytes are separate printer data values, so a test can declare a size that
  // disagrees with what is stored.
  void SetFeatureKeywords(const std::string& data, DWORD declared) {
    HANDLE printer = OpenPrinter();
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, w(u"FeatureKeywordSize"), REG_DWORD,
                                             reinterpret_cast<LPBYTE>(&declared), sizeof declared));
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, w(u"FeatureKeyword"), REG_BINARY,
                                             reinterpret_cast<LPBYTE>(const_cast<char*>(data.data())),
                                             static_cast<DWORD>(data.size())));
  }
};

TEST_F(SheetPartsTest, TheInstallableOptionsAreReadWithinTheirSize) {
  using namespace std::string_literals;
  // Records of a feature, an option and a line feed (other bytes may stand
  // before it), ended by a NUL.
  const std::string data = "Option1\0None\0\nOption2\0True\0xy\nOption3\0False\0\n\0"s;
  SetFeatureKeywords(data, static_cast<DWORD>(data.size()));
  HANDLE printer = OpenPrinter();
  EXPECT_TRUE(tamsui::IsPpdFeatureKeyword(printer, "Option1"));
  EXPECT_TRUE(tamsui::IsPpdFeatureKeyword(printer, "Option3"));
  // Only the first field of a record is a keyword, and it must match whole: "True" is an option,
  // and "Option" is merely a prefix.
  EXPECT_FALSE(tamsui::IsPpdFeatureKeyword(printer, "True"));
  EXPECT_FALSE(tamsui::IsPpdFeatureKeyword(printer, "Option"));

  // Data longer than the size the host declared is not read at all.
  SetFeatureKeywords(data, 14);
  // The first record is exactly 14 bytes (8 + 5 + 1), so Option1 would fit the declared size; it
  // is still refused because the whole data is longer.
  EXPECT_FALSE(tamsui::IsPpdFeatureKeyword(printer, "Option1"));
  // The walk ends with the bytes there are, whatever size is declared: a
  // record cut in its middle ends it; a last one without its line feed
  // still counts, the one after it is never looked for.
  const std::string cut = "Option1\0None\0\nOption2"s;
  // 21 bytes are stored and 4096 declared, so a walk that trusted the declared size would run past
  // the end while looking for the NUL after Option2.
  SetFeatureKeywords(cut, 4096);
  EXPECT_TRUE(tamsui::IsPpdFeatureKeyword(printer, "Option1"));
  EXPECT_FALSE(tamsui::IsPpdFeatureKeyword(printer, "Option2"));
  // Option3 stands where the line feed of Option2's record belongs, so it does not start a record
  // of its own.
  const std::string unended = "Option1\0None\0\nOption2\0True\0Option3\0False\0\n"s;
  SetFeatureKeywords(unended, 4096);
  EXPECT_TRUE(tamsui::IsPpdFeatureKeyword(printer, "Option2"));
  EXPECT_FALSE(tamsui::IsPpdFeatureKeyword(printer, "Option3"));
}

TEST_F(SheetPartsTest, WithoutInstallableOptionsNoKeywordIsOne) {
  EXPECT_FALSE(tamsui::IsPpdFeatureKeyword(OpenPrinter(), "Option1"));
}

// The account record capability decides before the job owner one: with both set the template is
// 10100, not 10101. When neither is set there is no page and the id stays 0.
TEST_F(SheetPartsTest, ThePrinterPageFollowsTheJobOwnerAndAccountingCapabilities) {
  struct Case {
    DWORD capabilities;
    bool page;
    WORD template_id;
  };
    using namespace pscommon;
  const Case cases[] = {{kCapabilityJobOwner, true, 10101},
                        {kCapabilityJobAccountRecord, true, 10100},
                        {kCapabilityJobAccountRecord | kCapabilityJobOwner, true, 10100},
                        {kCapabilityPortProtocol, false, 0}};
  HANDLE printer = OpenPrinter();
  const pscommon::PrinterDataStore store(printer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capabilities);
    ASSERT_TRUE(store.SetSupportCapability(c.capabilities));
    WORD id = 0;
    EXPECT_EQ(c.page, tamsui::GetPrinterPageTemplate(printer, &id));
    EXPECT_EQ(c.template_id, id);
  }
}

// The user-size item as BuildUserSizeItem makes it, over options named
// here.
class UserSizePartsTest : public SheetPartsTest {
 protected:
  // Sets up the machine directly instead of going through the base SetUp. The private devmode must
  // be initialised before the tests read or write values in it.
  void SetUp() override {
    SetUpMachine(TAMSUI_TEST_FUNCTIONS);
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part_));
    pscommon::SetDevmodePrinterType(part_, 9007);
    for (std::size_t i = 0; i < 3; ++i) {
      params_[i].cbSize = sizeof(OPTPARAM);
      params_[i].pData = names_[i].data();
      // An lParam of 1 marks "Custom" as a custom size. The other two are form names, whose size
      // has to be looked up.
      params_[i].lParam = i == 2 ? 1 : 0;
    }
    type_.cbSize = sizeof type_;
    type_.Type = TVOT_LISTBOX;
    type_.Count = 3;
    type_.pOptParam = params_;
    item_.cbSize = sizeof item_;
    item_.DMPubID = DMPUB_USER;
    item_.UserItemID = 1;
    // The item, its type and its options are linked by pointers to members, so a test only has to
    // change item_.Sel to choose another option.
    item_.pOptType = &type_;
  }
  std::uint8_t part_[200] = {};
  std::u16string names_[3] = {u"A4", u"Carte", u"Custom"};
  OPTPARAM params_[3] = {};
  OPTTYPE type_{};
  OPTITEM item_{};
};

TEST_F(UserSizePartsTest, ASpoolerFormIsMeasuredInPoints) {
  item_.Sel = 0;
  // Address 1 makes both pointers non-null, but no object lives there, so nothing may dereference
  // them.
  ASSERT_TRUE(tamsui::StoreUserSizeSelection(OpenPrinter(), reinterpret_cast<IPrintCoreUI2*>(1),
                                             reinterpret_cast<POEMUIOBJ>(1), part_, 1, &item_));
  // The values are a view on part_, not a snapshot, so this one object also shows what later calls
  // write.
  pscommon::DevmodeValues values(part_, nullptr, nullptr);
  int width = 0;
  int height = 0;
  bool on = false;
  ASSERT_TRUE(values.GetNumber("$IntUserPtWidth", &width));
  ASSERT_TRUE(values.GetNumber("$IntUserPtHeight", &height));
  ASSERT_TRUE(values.GetFlag("$IntUserSize", &on));
  // 210000 x 297000 micrometres.
  EXPECT_EQ(595, width);
  // Points are micrometres * 72 / 25400, rounded to nearest: 210000 gives 595.28 and 297000 gives
  // 841.89, which truncation would turn into 841.
  EXPECT_EQ(842, height);
  EXPECT_TRUE(on);
  // A name no form has cannot be measured: the apply fails.
  item_.Sel = 1;
  item_.Flags = OPTIF_DISABLED;
  EXPECT_FALSE(tamsui::StoreUserSizeSelection(OpenPrinter(), reinterpret_cast<IPrintCoreUI2*>(1),
                                              reinterpret_cast<POEMUIOBJ>(1), part_, 1, &item_));
  ASSERT_TRUE(values.GetFlag("$IntUserSize", &on));
  // The first apply left the flag on, so the failed one must have cleared it.
  EXPECT_FALSE(on);
  // A selection outside the list writes nothing.
  item_.Sel = 7;
  EXPECT_FALSE(tamsui::StoreUserSizeSelection(OpenPrinter(), reinterpret_cast<IPrintCoreUI2*>(1),
                                              reinterpret_cast<POEMUIOBJ>(1), part_, 1, &item_));
}

TEST_F(UserSizePartsTest, ResettingSelectsTheFirstCustomSizeOption) {
  pscommon::DevmodeValues values(part_, nullptr, nullptr);
  ASSERT_TRUE(values.Set("$IntUserSizeName", pscommon::KeywordValueType::WideText, u"Carte"));
  // The stored name leads back to its option's index, here 1 for "Carte".
  EXPECT_EQ(1, tamsui::FindUserSizeIndex(params_, part_, 3));
  item_.Sel = 1;
  tamsui::ResetUserSizeItem(part_, 1, &item_);
  // The reset goes to the option whose lParam is 1, at index 2, and not to the top of the list.
  // OPTIF_CHANGED marks the item as altered.
  EXPECT_EQ(2, item_.Sel);
  EXPECT_TRUE(item_.Flags & OPTIF_CHANGED);
  int width = -1;
  ASSERT_TRUE(values.GetNumber("$IntUserPtWidth", &width));
  EXPECT_EQ(0, width);
}

TEST_F(UserSizePartsTest, WithoutArchiveSupportNoTrayCodeIsWritten) {
  ASSERT_TRUE(vplat::set_machine_fact("tamsuitest.archive", "0"));
  pscommon::SetDevmodeTrayMediaCode(part_, 77);
  // Missing archive support is not an error: the query succeeds and leaves the earlier code 77
  // alone.
  EXPECT_TRUE(tamsui::QueryTrayMediaCode(OpenPrinter(), reinterpret_cast<IPrintCoreUI2*>(1),
                                         reinterpret_cast<POEMUIOBJ>(1), part_));
  EXPECT_EQ(77, pscommon::GetDevmodeTrayMediaCode(part_));
}

// SETACTIVE saves the hidden items' selections in the user data, and ITEMS_REVERTED writes them
// back, so both calls must share the same `data`.
TEST_F(UserSizePartsTest, TheHostsHiddenItemsGetTheirSelectionsBackWhenReverted) {
  // 300 host items, every third hidden; the plug-in's data as CommonUIProp
  // made it.
  std::vector<OPTITEM> host(300, OPTITEM{});
  for (std::size_t i = 0; i < host.size(); ++i) {
    host[i].cbSize = sizeof(OPTITEM);
    host[i].Sel = static_cast<LONG>(i % 5);
    if (i % 3 == 0) host[i].Flags |= OPTIF_HIDE;
  }
  tamsui::CoreItemUserData data{};
  OEMCUIPPARAM oem{};
  oem.cbSize = sizeof oem;
  oem.pOEMUserData = &data;
  oem.pDrvOptItems = host.data();
  oem.cDrvOptItems = static_cast<DWORD>(host.size());
  oem.pOEMDM = part_;
  CPSUICBPARAM param{};
  param.cbSize = sizeof param;
  param.Reason = CPSUICB_REASON_SETACTIVE;
  EXPECT_EQ(CPSUICB_ACTION_NONE, tamsui::CoreItemCallback(&param, &oem));
  // Nine lies outside the original range of 0 to 4, so an item still showing it was not restored.
  for (OPTITEM& item : host) item.Sel = 9;
  param.Reason = CPSUICB_REASON_ITEMS_REVERTED;
  EXPECT_EQ(CPSUICB_ACTION_OPTIF_CHANGED, tamsui::CoreItemCallback(&param, &oem));
  for (std::size_t i = 0; i < host.size(); ++i) {
    SCOPED_TRACE(i);
    // Only hidden items below the saving limit come back. Item 6, if within the limit, returns to
    // 6 % 5 = 1, while item 7 is visible and keeps 9.
    const bool restored = i % 3 == 0 && i < tamsui::kMaxSavedHostItems;
    EXPECT_EQ(restored ? static_cast<LONG>(i % 5) : 9, host[i].Sel);
  }
}

TEST_F(UserSizePartsTest, TheHostsCustomSizeButtonResetsTheUserSize) {
  pscommon::DevmodeValues values(part_, nullptr, nullptr);
  ASSERT_TRUE(values.SetFlag("$IntUserSize", true));
  ASSERT_TRUE(values.SetNumber("$IntUserPtWidth", 500));
  EXTPUSH push{};
  push.cbSize = sizeof push;
  push.pTitle = Id(417);
  OPTITEM paper{};
  paper.cbSize = sizeof paper;
  paper.pName = Id(418);
  // pExtPush shares a union with the extended check box pointer, and this flag says that the push
  // button is the valid member.
  paper.Flags = OPTIF_EXT_IS_EXTPUSH;
  paper.pExtPush = &push;
  tamsui::CoreItemUserData data{};
  OEMCUIPPARAM oem{};
  oem.cbSize = sizeof oem;
  oem.pOEMUserData = &data;
  oem.pOEMDM = part_;
  // The reset reaches the plug-in's own item through this array, which is how item_.Sel moves from
  // 0 to 2 at the end.
  oem.pOEMOptItems = &item_;
  oem.cOEMOptItems = 1;
  CPSUICBPARAM param{};
  param.cbSize = sizeof param;
  param.Reason = CPSUICB_REASON_EXTPUSH;
  // Another item's button changes nothing.
  paper.pName = Id(419);
  // The callback gets a pointer to `paper`, so the later change of pName is seen without filling
  // the parameters again. The button's title is the same in both calls; the item's name alone
  // makes the difference.
  param.pCurItem = &paper;
  EXPECT_EQ(CPSUICB_ACTION_NONE, tamsui::CoreItemCallback(&param, &oem));
  bool on = false;
  ASSERT_TRUE(values.GetFlag("$IntUserSize", &on));
  EXPECT_TRUE(on);
  paper.pName = Id(418);
  EXPECT_EQ(CPSUICB_ACTION_OPTIF_CHANGED, tamsui::CoreItemCallback(&param, &oem));
  ASSERT_TRUE(values.GetFlag("$IntUserSize", &on));
  EXPECT_FALSE(on);
  int width = -1;
  ASSERT_TRUE(values.GetNumber("$IntUserPtWidth", &width));
  EXPECT_EQ(0, width);
  EXPECT_EQ(2, item_.Sel);
}

}  // namespace
