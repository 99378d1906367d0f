// Tree views: items inserted, found, expanded, selected and deleted by the
// program with the notifications each tells (the first expansion only, the
// selection always), and the user's clicks and keys.
#include <cstring>

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Exercises a tree view first through messages sent by the program and then through simulated
// clicks and keys, comparing the answers, the selection and the notifications that reach the
// parent page. The helpers wrap the tree's messages, and label_of supplies the geometry on which
// label_middle and button_of build. In both tests the rows run in order on one tree, and a row
// starts from the expansion and selection that the one before left behind, so moving or dropping a
// row changes what later rows see.
class TreeViews : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 250});
    // For a child window the menu argument carries the control's id, here 1759, which is why a
    // number is cast to HMENU. The position counts from the page's client area.
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                            10, 10, 200, 200, page_, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(1759)), nullptr,
                            nullptr);
    log().name(tree_, "tree");
  }
  // Besides a sibling's handle, after can be TVI_FIRST, TVI_LAST or TVI_SORT; parent is TVI_ROOT
  // for a top-level item.
  HTREEITEM insert(HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param = 0) {
    return insert_tree_item(tree_, parent, after, text, param);
  }
  // TVGN_ROOT, TVGN_CARET and TVGN_FIRSTVISIBLE need no starting item, hence the null default. A
  // null answer means that there is no such item, and text() turns it into "none".
  HTREEITEM next(UINT code, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
  }
  std::string text(HTREEITEM item) { return tree_item_text(tree_, item); }
  // TVM_GETITEMRECT reads the item's handle from the start of the same RECT that it then fills.
  // The handle is copied in with memcpy, since writing it through a cast pointer would break the
  // aliasing rules. TRUE asks for the rectangle of the text instead of the whole row. The answer
  // is not checked, so the item has to be in sight.
  RECT label_of(HTREEITEM item) {
    RECT r{};
    std::memcpy(&r, &item, sizeof item);
    SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The point is in the tree's client coordinates, as click_at and double_click take it together
  // with the tree's handle.
  POINT label_middle(HTREEITEM item) {
    const RECT r = label_of(item);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The item's button, where the tree's hit test finds it.
  POINT button_of(HTREEITEM item) {
    const RECT r = label_of(item);
    // The button stands left of the text, so the scan goes pixel by pixel along the middle of the
    // row from the left edge to the label. The first pixel that hits the button of this very item
    // wins.
    for (int x = 0; x < r.left; ++x) {
      TVHITTESTINFO hit{{x, (r.top + r.bottom) / 2}, 0, nullptr};
      SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.flags == TVHT_ONITEMBUTTON && hit.hItem == item) return hit.pt;
    }
    // This marks the test as failed without stopping it; the caller goes on with the point 0, 0.
    ADD_FAILURE() << "no button for " << text(item);
    return {};
  }
  HWND page_ = nullptr;
  // A child of page_, so it is destroyed together with the page, which is also where its
  // notifications arrive.
  HWND tree_ = nullptr;
};

TEST_F(TreeViews, TheProgramsMessagesAndWhatTheyTell) {
  log().watch({WM_NOTIFY});
  HTREEITEM paper = insert(TVI_ROOT, TVI_LAST, u"Paper", 1);
  HTREEITEM size = insert(paper, TVI_LAST, u"Size : A4");
  HTREEITEM source = insert(paper, TVI_FIRST, u"Source : Tray 2");
  HTREEITEM colour = insert(TVI_ROOT, TVI_LAST, u"Colour");
  // TVI_SORT places this one item by its text, before the first sibling that sorts after it.
  // Finishing goes before Paper, so the top level reads Finishing, Paper, Colour, which is not
  // sorted as a whole.
  HTREEITEM finishing = insert(TVI_ROOT, TVI_SORT, u"Finishing");
  ASSERT_TRUE(paper && size && source && colour && finishing);
  bool refuse = false;
  // Answering 1 to TVN_SELCHANGINGW forbids the selection. The hook holds refuse by reference, so
  // a row can switch it on for a single call.
  set_hook([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_NOTIFY && refuse && reinterpret_cast<const NMHDR*>(l)->code == TVN_SELCHANGINGW) return 1;
    return std::nullopt;
  });
  // The answer is 1 when the item's state changed, and 0 for collapsing a collapsed item or
  // expanding one without children. For the program's calls the parent is notified of the first
  // expansion alone, until TVE_COLLAPSERESET makes the next one count as the first again.
  auto expand = [&](UINT how, HTREEITEM item) {
    return SendMessageW(tree_, TVM_EXPAND, how, reinterpret_cast<LPARAM>(item));
  };
  // With TVGN_CARET the answer is 1 even if the item is selected already, and 0 if the parent
  // refuses. With TVGN_FIRSTVISIBLE the same message scrolls and leaves the selection alone.
  auto select = [&](UINT how, HTREEITEM item) {
    return SendMessageW(tree_, TVM_SELECTITEM, how, reinterpret_cast<LPARAM>(item));
  };
  struct Row {
    const char* what;
    // Gives its result as text, so that item names, counts and message answers can share one
    // table. The captures are by reference: a row sees the handles and the flag as they are when
    // it runs.
    std::function<std::string()> act;
    std::string answer;
    std::vector<std::string> lines;
  } rows[] = {
      {"the first item: TVI_SORT put Finishing first", [&] { return text(next(TVGN_ROOT)); }, "Finishing", {}},
      {"its next sibling", [&] { return text(next(TVGN_NEXT, finishing)); }, "Paper", {}},
      {"TVI_FIRST put Source first among Paper's items", [&] { return text(next(TVGN_CHILD, paper)); }, "Source : Tray 2", {}},
      {"the parent", [&] { return text(next(TVGN_PARENT, size)); }, "Paper", {}},
      {"a top-level item has none", [&] { return text(next(TVGN_PARENT, paper)); }, "none", {}},
      {"the next visible item skips the collapsed items", [&] { return text(next(TVGN_NEXTVISIBLE, paper)); }, "Colour", {}},
      {"the count", [&] { return std::to_string(SendMessageW(tree_, TVM_GETCOUNT, 0, 0)); }, "5", {}},
      {"the first expansion is asked and told", [&] { return std::to_string(expand(TVE_EXPAND, paper)); }, "1",
       {"page WM_NOTIFY tree TVN_ITEMEXPANDINGW expand Paper", "page WM_NOTIFY tree TVN_ITEMEXPANDEDW expand Paper"}},
      {"expanded, the next visible item is its first child", [&] { return text(next(TVGN_NEXTVISIBLE, paper)); },
       "Source : Tray 2", {}},
      {"collapsing after that tells nothing", [&] { return std::to_string(expand(TVE_COLLAPSE, paper)); }, "1", {}},
      {"collapsing a collapsed item answers 0", [&] { return std::to_string(expand(TVE_COLLAPSE, paper)); }, "0", {}},
      {"nor does expanding again", [&] { return std::to_string(expand(TVE_EXPAND, paper)); }, "1", {}},
      {"an item without children cannot expand", [&] { return std::to_string(expand(TVE_EXPAND, colour)); }, "0", {}},
      {"collapse and reset: the children go",
       [&] { return std::to_string(expand(TVE_COLLAPSE | TVE_COLLAPSERESET, paper)); }, "1",
       {"page WM_NOTIFY tree TVN_DELETEITEMW Source : Tray 2", "page WM_NOTIFY tree TVN_DELETEITEMW Size : A4"}},
      {"children again", [&] {
         // The reset deleted both children, so the old handle in size is dead. Later rows use
         // size, which is why the new item is stored in it. Finishing, Paper, Colour and the new
         // child make 4.
         size = insert(paper, TVI_LAST, u"Size : A4");
         return std::to_string(SendMessageW(tree_, TVM_GETCOUNT, 0, 0));
       }, "4", {}},
      {"selecting an item inside a collapsed one expands it (the first expansion since the reset)",
       [&] { return std::to_string(select(TVGN_CARET, size)); }, "1",
       {"page WM_NOTIFY tree TVN_SELCHANGINGW by=program old=none new=Size : A4",
        "page WM_NOTIFY tree TVN_ITEMEXPANDINGW expand Paper", "page WM_NOTIFY tree TVN_ITEMEXPANDEDW expand Paper",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=program old=none new=Size : A4"}},
      {"the item with the caret", [&] { return text(next(TVGN_CARET)); }, "Size : A4", {}},
      {"its state", [&] {
         // lParam names the state bits that are asked for, so the answer can be compared with
         // TVIS_SELECTED alone.
         return std::to_string(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(size), TVIS_SELECTED));
       }, std::to_string(TVIS_SELECTED), {}},
      {"selecting it again tells nothing", [&] { return std::to_string(select(TVGN_CARET, size)); }, "1", {}},
      {"a selection the parent refuses", [&] {
         // On for this one call, so that the rows after it can select again. The answer joins the
         // 0 of the refusal with the caret, which has stayed on Size : A4.
         refuse = true;
         const LRESULT r = select(TVGN_CARET, colour);
         refuse = false;
         return std::to_string(r) + " " + text(next(TVGN_CARET));
       }, "0 Size : A4",
       {"page WM_NOTIFY tree TVN_SELCHANGINGW by=program old=Size : A4 new=Colour"}},
      {"collapsing the item holding the selection moves the selection to it", [&] {
         // Collapsing hides Size : A4, and the selection cannot stay on a hidden item, so it
         // climbs to Paper. The collapse itself is not notified, but the change of selection is.
         expand(TVE_COLLAPSE, paper);
         return text(next(TVGN_CARET));
       }, "Paper",
       {"page WM_NOTIFY tree TVN_SELCHANGINGW by=program old=Size : A4 new=Paper",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=program old=Size : A4 new=Paper"}},
      {"the first visible item", [&] {
         // Paper is collapsed again, so the tree has three rows and they fit into its height.
         // There is nothing to scroll, and Finishing stays first although Paper was asked for.
         select(TVGN_FIRSTVISIBLE, paper);
         return text(next(TVGN_FIRSTVISIBLE));
       }, "Finishing", {}},
      {"a new text and value", [&] {
         TVITEMW it{};
         // The mask decides which fields count, so the state and images of the item stay as they
         // are. The cast drops const for the field's type only; setting an item reads the text.
         it.mask = TVIF_TEXT | TVIF_PARAM;
         it.hItem = colour;
         it.pszText = const_cast<LPWSTR>(u"Colour mode");
         it.lParam = 42;
         SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
         TVITEMW back{};
         // The text is not asked for here, since text() fetches it below. cChildren comes back as
         // 0 because Colour has no children.
         back.mask = TVIF_PARAM | TVIF_CHILDREN;
         back.hItem = colour;
         SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&back));
         return text(colour) + " " + std::to_string(back.lParam) + " " + std::to_string(back.cChildren);
       }, "Colour mode 42 0", {}},
      {"deleting the selected item: each item told, the item before its children; the selection goes to the item "
       "before it",
       [&] {
         // Paper takes its child along, so 4 items become 2. By the time the selection moves to
         // Finishing, Paper is gone, which is why the expected lines say old=none.
         SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper));
         return std::to_string(SendMessageW(tree_, TVM_GETCOUNT, 0, 0)) + " " + text(next(TVGN_CARET));
       },
       "2 Finishing",
       {"page WM_NOTIFY tree TVN_DELETEITEMW Paper", "page WM_NOTIFY tree TVN_DELETEITEMW Size : A4",
        "page WM_NOTIFY tree TVN_SELCHANGINGW by=program old=none new=Finishing",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=program old=none new=Finishing"}},
      {"deleting everything tells each item and leaves no selection", [&] {
         // TVI_ROOT in place of an item empties the whole tree. Finishing was selected, yet the
         // row expects no selection notification, just the two deletions.
         SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
         return std::to_string(SendMessageW(tree_, TVM_GETCOUNT, 0, 0)) + " " + text(next(TVGN_CARET));
       }, "0 none",
       {"page WM_NOTIFY tree TVN_DELETEITEMW Finishing", "page WM_NOTIFY tree TVN_DELETEITEMW Colour mode"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log().clear_lines();
    EXPECT_EQ(r.act(), r.answer);
    expect_lines(r.lines, log().lines());
  }
}

TEST_F(TreeViews, AUsersClicksAndKeys) {
  HTREEITEM paper = insert(TVI_ROOT, TVI_LAST, u"Paper");
  insert(paper, TVI_LAST, u"Size : A4");
  insert(paper, TVI_LAST, u"Source : Tray 2");
  HTREEITEM finishing = insert(TVI_ROOT, TVI_LAST, u"Finishing");
  insert(finishing, TVI_LAST, u"Staple : Off");
  // The tree now has six items, but nothing is expanded or selected, so the rows in sight are
  // Paper, Finishing and Colour.
  insert(TVI_ROOT, TVI_LAST, u"Colour");
  log().watch({WM_NOTIFY});
  // The state moves on like this: Finishing is selected; the button opens Paper without moving the
  // selection; Up lands on Source : Tray 2, the row just above Finishing; Left climbs to Paper and
  // a second Left closes it. The double click then opens Finishing, which brings Staple : Off into
  // sight for choose(), while Size : A4 is hidden in the closed Paper.
  struct Row {
    const char* what;
    // NM_SETFOCUS is expected from the first row alone. The tree keeps the focus after that click,
    // which is also how the later key presses reach it.
    std::function<void()> act;
    std::vector<std::string> lines;
    // Checked after each row, so a selection that moved without a notification would be noticed as
    // well.
    std::string caret_after;
  } rows[] = {
      {"a click on a label: focus, the click, then the selection by mouse",
       [&] { ui::click_at(tree_, label_middle(finishing)); },
       {"page WM_NOTIFY tree NM_SETFOCUS", "page WM_NOTIFY tree NM_CLICK",
        "page WM_NOTIFY tree TVN_SELCHANGINGW by=mouse old=none new=Finishing",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=mouse old=none new=Finishing"},
       "Finishing"},
      {"a click on a button expands, and is told every time",
       [&] { ui::click_at(tree_, button_of(paper)); },
       {"page WM_NOTIFY tree TVN_ITEMEXPANDINGW expand Paper", "page WM_NOTIFY tree TVN_ITEMEXPANDEDW expand Paper"},
       "Finishing"},
      {"Up goes to the row above: the last child of the expanded item",
       [&] { ui::press(VK_UP); },
       {"page WM_NOTIFY tree TVN_KEYDOWN VK_UP",
        "page WM_NOTIFY tree TVN_SELCHANGINGW by=keyboard old=Finishing new=Source : Tray 2",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=keyboard old=Finishing new=Source : Tray 2"},
       "Source : Tray 2"},
      {"Left on a child goes to its parent",
       [&] { ui::press(VK_LEFT); },
       {"page WM_NOTIFY tree TVN_KEYDOWN VK_LEFT",
        "page WM_NOTIFY tree TVN_SELCHANGINGW by=keyboard old=Source : Tray 2 new=Paper",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=keyboard old=Source : Tray 2 new=Paper"},
       "Paper"},
      {"Left on an expanded item collapses it",
       [&] { ui::press(VK_LEFT); },
       {"page WM_NOTIFY tree TVN_KEYDOWN VK_LEFT", "page WM_NOTIFY tree TVN_ITEMEXPANDINGW collapse Paper",
        "page WM_NOTIFY tree TVN_ITEMEXPANDEDW collapse Paper"},
       "Paper"},
      {"a double click: the click, then the double click expands",
       [&] { ui::double_click(tree_, label_middle(finishing)); },
       {"page WM_NOTIFY tree NM_CLICK", "page WM_NOTIFY tree TVN_SELCHANGINGW by=mouse old=Paper new=Finishing",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=mouse old=Paper new=Finishing", "page WM_NOTIFY tree NM_DBLCLK",
        "page WM_NOTIFY tree TVN_ITEMEXPANDINGW expand Finishing",
        "page WM_NOTIFY tree TVN_ITEMEXPANDEDW expand Finishing"},
       "Finishing"},
      {"choosing an item in sight clicks it",
       [&] { EXPECT_TRUE(ui::choose(tree_, u"Staple : Off")); },
       {"page WM_NOTIFY tree NM_CLICK", "page WM_NOTIFY tree TVN_SELCHANGINGW by=mouse old=Finishing new=Staple : Off",
        "page WM_NOTIFY tree TVN_SELCHANGEDW by=mouse old=Finishing new=Staple : Off"},
       "Staple : Off"},
      {"an item inside a collapsed one cannot be chosen",
       [&] { EXPECT_FALSE(ui::choose(tree_, u"Size : A4")); }, {}, "Staple : Off"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(text(next(TVGN_CARET)), r.caret_after);
  }
}

}  // namespace
