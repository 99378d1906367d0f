// Inside compstui: the tree of what the sheet functions added (functions,
// pages and item sheets), the item sheets with their pages, and the
// module's own resources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vplat/user/compstui.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace compstui {

// The module's own resources: the page templates and the texts.
HINSTANCE self();
std::u16string text(UINT id);
// A name an item sheet gives as a text or a string id: ids of compstui's
// own range come from compstui, the others from the caller's module.
std::u16string name_of(LPCWSTR name, HINSTANCE caller);

constexpr UINT kFirstOwnString = 64000;

// compstui's own page templates and texts.
enum Resource : UINT {
  kTreePage = 100,
  kLayoutPage = 101,
  kPaperPage = 102,
  kTextTreeTab = 1,
  kTextLayoutTab = 2,
  kTextPaperTab = 3,
  kTextChange = 4,  // "Change '%s' Setting:"
};

class ItemSheet;

// One thing a sheet function added, or the function compstui was called with.
struct Node {
  enum class Kind { kFunction, kPage, kItemSheet };
  Kind kind = Kind::kFunction;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  // A function: what it is told.
  PFNPROPSHEETUI function = nullptr;
  PROPSHEETUI_INFO info{};
  bool initialised = false;
  // A page: held until the sheet takes it.
  HPROPSHEETPAGE page = nullptr;
  // An item sheet, with its own pages.
  std::unique_ptr<ItemSheet> items;
  // The root's: whether the sheet shows (nothing more is added then), and
  // the node whose first page is the start page.
  bool showing = false;
  Node* start = nullptr;

  Node();
  ~Node();
  HANDLE handle() { return reinterpret_cast<HANDLE>(this); }
};

// The pages of a node and all nodes below it, in the order they were added.
void collect_pages(Node& node, std::vector<HPROPSHEETPAGE>& out);
// Tells the function that added `node` the result (PROPSHEETUI_REASON_SET_RESULT),
// and the functions above it their callers' results in turn.
void set_result(Node& node, LRESULT result);

// An item sheet (COMPROPSHEETUI): its pages show its items and tell its
// callback what the user does.
class ItemSheet {
 public:
  // Checks the record and makes the pages; an ERR_CPSUI_ code (with no
  // sheet) when the record cannot be shown.
  static std::unique_ptr<ItemSheet> make(Node& node, COMPROPSHEETUI& record, LONG& error);
  ~ItemSheet();
  ItemSheet(const ItemSheet&) = delete;
  ItemSheet& operator=(const ItemSheet&) = delete;

  // The pages made for it, still held by the sheet.
  const std::vector<HPROPSHEETPAGE>& pages() const { return pages_; }
  void release_pages() { pages_.clear(); }

  COMPROPSHEETUI& record() { return record_; }
  Node& node() { return node_; }
  bool may_change() const { return (record_.Flags & CPSUIF_UPDATE_PERMISSION) != 0; }

  // Calls the sheet's callback for `reason` about `item` (null: the first
  // item) from page `page`; answers the callback's action, after redrawing
  // what it says changed.
  LONG call(WORD reason, OPTITEM* item, HWND page, LONG old_sel = 0, LPWSTR old_text = nullptr);
  // The item's name and the text of its value.
  std::u16string item_name(const OPTITEM& item) const;
  std::u16string option_text(const OPTITEM& item, LONG sel) const;
  std::u16string value_text(const OPTITEM& item) const;

  // The sheet's pages that live, in page order; the first of them answers
  // for the sheet when the pages are applied.
  std::vector<HWND> page_windows() const;
  // Tells every page of the sheet to show the items' values again.
  void refresh_pages() const;

 private:
  ItemSheet(Node& node, COMPROPSHEETUI& record) : node_(node), record_(record) {}

  Node& node_;
  COMPROPSHEETUI& record_;
  std::vector<HPROPSHEETPAGE> pages_;
  std::vector<std::unique_ptr<struct PageContext>> contexts_;
  friend struct PageContext;
};

// What one page of an item sheet shows: the tree of all items, or the
// items of a standard document page as rows.
struct PageContext {
  ItemSheet* sheet = nullptr;
  WORD kind = DP_STD_TREEVIEWPAGE;
  HWND hwnd = nullptr;  // the page's dialog while it lives
};

// The procedures of the item pages.
INT_PTR CALLBACK tree_page_proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK form_page_proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// A message the pages of an item sheet send each other to show their items'
// values again.
constexpr UINT kRefreshItems = WM_APP + 0x51;

}  // namespace compstui
