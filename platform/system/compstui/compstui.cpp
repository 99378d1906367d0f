// compstui.dll: CommonPropertySheetUIW and the function it hands the sheet
// functions (pfnComPropSheet), over the window manager's property sheets.
#include <algorithm>
#include <mutex>
#include <set>

#include "compstui_internal.h"
#include "vplat/fault.h"

namespace compstui {
namespace {

// Builds a property sheet from a tree of nodes that callback functions fill, shows it, and carries
// results back up the tree. CommonPropertySheetUIW keeps the root node on its stack and calls its
// function to initialise; that function adds pages, item sheets and further functions through
// com_prop_sheet. Handles are looked up in one locked set of live nodes, which the Node
// constructor and destructor maintain. The pages are then flattened in tree order for
// PropertySheetW. Adding and deleting stop once root.showing is set, and teardown tells the
// functions innermost first.
HINSTANCE g_self = nullptr;

// Every node a handle may name, so that a stale or made-up handle is
// refused rather than followed.
struct Handles {
  std::mutex m;
  std::set<Node*> live;
};

Handles& handles() {
  // A plain static: it goes with this module when the module is unloaded.
  static Handles h;
  return h;
}

Node* node_of(HANDLE handle) {
  Handles& h = handles();
  std::lock_guard g(h.m);
  // The cast pointer is only compared with the set here and not followed, so any value may be
  // passed in. The lock ends with this call, so it does not keep the returned node alive.
  auto* n = static_cast<Node*>(handle);
  return h.live.count(n) ? n : nullptr;
}

// The root of a node: the function CommonPropertySheetUIW was called with.
Node& root_of(Node& node) {
  Node* n = &node;
  while (n->parent) n = n->parent;
  return *n;
}

LONG_PTR CALLBACK com_prop_sheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

PROPSHEETUI_INFO info_for(Node& node, WORD reason, LPARAM init) {
  PROPSHEETUI_INFO i{};
  i.cbSize = sizeof i;
  i.Version = PROPSHEETUI_INFO_VERSION;
  i.Reason = reason;
  i.hComPropSheet = node.handle();
  i.pfnComPropSheet = &com_prop_sheet;
  i.lParamInit = init;
  return i;
}

// Each node keeps one info record for all its calls and only the reason changes, so the Result a
// function leaves there is still present for set_result and the final answer.
LONG call(Node& node, WORD reason, LPARAM lParam) {
  node.info.Reason = reason;
  return node.function(&node.info, lParam);
}

// PROPSHEETUI_REASON_DESTROY to every function below `node` and to it,
// the innermost first.
void destroy_functions(Node& node) {
  for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) destroy_functions(**it);
  if (node.kind == Node::Kind::kFunction && node.initialised) {
    // Cleared before the call, so a function hears the destroy reason once even if its subtree is
    // walked again.
    node.initialised = false;
    call(node, PROPSHEETUI_REASON_DESTROY, 0);
  }
}

Node* add_child(Node& parent, Node::Kind kind) {
  auto child = std::make_unique<Node>();
  child->kind = kind;
  child->parent = &parent;
  parent.children.push_back(std::move(child));
  // The pointer stays good when more children are added, because the vector moves the owning
  // pointers and not the nodes.
  return parent.children.back().get();
}

void remove_child(Node& parent, Node* child) {
  auto& c = parent.children;
  c.erase(std::remove_if(c.begin(), c.end(), [child](const auto& p) { return p.get() == child; }), c.end());
}

bool within(Node* node, Node& ancestor) {
  for (Node* n = node; n; n = n->parent)
    if (n == &ancestor) return true;
  return false;
}

LONG_PTR add(Node& to, UINT function, LPARAM lParam1, LPARAM lParam2) {
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      if (!lParam1) return 0;
      Node* n = add_child(to, Node::Kind::kPage);
      n->page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      return reinterpret_cast<LONG_PTR>(n->handle());
    }
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page) return 0;
      Node* n = add_child(to, Node::Kind::kPage);
      n->page = page;
      return reinterpret_cast<LONG_PTR>(n->handle());
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW: {
      auto* record = reinterpret_cast<COMPROPSHEETUI*>(lParam1);
      auto* result = reinterpret_cast<LONG*>(lParam2);
      LONG error = ERR_CPSUI_INVALID_PDATA;
      // The node exists before its items because ItemSheet::make needs it, so a failure has to
      // take it out again. A null record leaves the error at ERR_CPSUI_INVALID_PDATA.
      Node* n = add_child(to, Node::Kind::kItemSheet);
      n->items = record ? ItemSheet::make(*n, *record, error) : nullptr;
      if (!n->items) {
        remove_child(to, n);
        if (result) *result = error;
        return 0;
      }
      if (result) *result = static_cast<LONG>(n->items->pages().size());
      return reinterpret_cast<LONG_PTR>(n->handle());
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      if (!lParam1) return 0;
      Node* n = add_child(to, Node::Kind::kFunction);
      n->function = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      n->info = info_for(*n, PROPSHEETUI_REASON_INIT, lParam2);
      // Set before the call, so a function that refuses with zero or less still gets its destroy
      // call, along with any functions it had already added.
      n->initialised = true;
      if (call(*n, PROPSHEETUI_REASON_INIT, 0) <= 0) {
        // The function's cause of its failure outlives its destruction.
        const DWORD why = GetLastError();
        destroy_functions(*n);
        remove_child(to, n);
        SetLastError(why);
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(n->handle());
    }
  }
  return 0;
}

LONG_PTR CALLBACK com_prop_sheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Node* caller = node_of(hComPropSheet);
  // Only a function's own handle may ask for anything; the handle of a page or an item sheet is
  // refused.
  if (!caller || caller->kind != Node::Kind::kFunction) return 0;
  Node& root = root_of(*caller);
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
    case CPSFUNC_ADD_PROPSHEETPAGEW:
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
    case CPSFUNC_ADD_PFNPROPSHEETUIW:
      // Pages come before the sheet shows.
      return root.showing ? 0 : add(*caller, function, lParam1, lParam2);
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      Node* n = node_of(reinterpret_cast<HANDLE>(lParam1));
      // A function may delete what lies below it but not itself, since it is the one running.
      // Passing this test also means the node has a parent, which the removal relies on.
      if (root.showing || !n || n == caller || !within(n, *caller)) return 0;
      destroy_functions(*n);
      // The start page may lie inside the subtree about to go, and must be forgotten while its
      // parent links can still be walked.
      if (root.start && within(root.start, *n)) root.start = nullptr;
      remove_child(*n->parent, n);
      return 1;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      Node* n = node_of(reinterpret_cast<HANDLE>(lParam1));
      if (!n || !within(n, root)) return 0;
      // Any node of the tree will do, even a function; its first page is worked out only when the
      // sheet is about to show.
      root.start = n;
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT: {
      std::vector<HPROPSHEETPAGE> pages;
      collect_pages(*caller, pages);
      return static_cast<LONG_PTR>(pages.size());
    }
    case CPSFUNC_SET_RESULT: {
      Node* n = node_of(reinterpret_cast<HANDLE>(lParam1));
      if (!n || !within(n, root)) return 0;
      set_result(*n, lParam2);
      return 1;
    }
  }
  return 0;
}

std::u16string title_of(const PROPSHEETUI_INFO_HEADER& h) {
  std::u16string title = h.pTitle ? name_of(h.pTitle, h.hInst) : std::u16string();
  // A title "Printer" becomes "Printer Properties" with PSUIHDRF_PROPTITLE alone, and stays
  // "Printer" when PSUIHDRF_EXACT_PTITLE is set too.
  if ((h.Flags & PSUIHDRF_PROPTITLE) && !(h.Flags & PSUIHDRF_EXACT_PTITLE)) title += u" Properties";
  return title;
}

// The pages the sheet has not taken go with the session.
void free_pages(Node& node) {
  for (auto& c : node.children) free_pages(*c);
  if (node.page) DestroyPropertySheetPage(node.page);
  node.page = nullptr;
  if (node.items) {
    for (HPROPSHEETPAGE p : node.items->pages()) DestroyPropertySheetPage(p);
    node.items->release_pages();
  }
}

// Forgets the pages without destroying them, so that free_pages finds nothing left to destroy
// after the sheet has taken them.
void release_taken_pages(Node& node) {
  for (auto& c : node.children) release_taken_pages(*c);
  node.page = nullptr;
  if (node.items) node.items->release_pages();
}

}  // namespace

Node::Node() {
  Handles& h = handles();
  std::lock_guard g(h.m);
  h.live.insert(this);
}

Node::~Node() {
  Handles& h = handles();
  std::lock_guard g(h.m);
  h.live.erase(this);
}

HINSTANCE self() { return g_self; }

std::u16string text(UINT id) {
  const char16_t* t = nullptr;
  // With a buffer size of 0, LoadStringW hands back a pointer to the resource text itself, which
  // need not end in a null, so the length must come from the return value.
  const int n = LoadStringW(g_self, id, reinterpret_cast<LPWSTR>(&t), 0);
  return n > 0 && t ? std::u16string(t, static_cast<std::size_t>(n)) : std::u16string();
}

std::u16string name_of(LPCWSTR name, HINSTANCE caller) {
  if (!name) return {};
  if (!IS_INTRESOURCE(name)) return std::u16string(vplat::wview(name));
  const auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  // Ids from kFirstOwnString up name this module's strings; lower ones are looked up in the
  // caller's module.
  if (id >= kFirstOwnString) return text(id);
  const char16_t* t = nullptr;
  const int n = LoadStringW(caller, id, reinterpret_cast<LPWSTR>(&t), 0);
  return n > 0 && t ? std::u16string(t, static_cast<std::size_t>(n)) : std::u16string();
}

// Depth first, in the order of adding. The start page's index is found by position in this order.
void collect_pages(Node& node, std::vector<HPROPSHEETPAGE>& out) {
  if (node.page) out.push_back(node.page);
  if (node.items) out.insert(out.end(), node.items->pages().begin(), node.items->pages().end());
  for (auto& c : node.children) collect_pages(*c, out);
}

// Climbs through the functions above the node. For a page added by function B, itself added by A,
// B hears the page's handle and the result, then A hears B's handle and B's own Result. A root
// node has no function above it, so nothing is called.
void set_result(Node& node, LRESULT result) {
  Node* handle_node = &node;
  Node* owner = node.parent;
  while (owner && owner->kind != Node::Kind::kFunction) owner = owner->parent;
  while (owner) {
    SETRESULT_INFO r{};
    r.cbSize = sizeof r;
    r.hSetResult = handle_node->handle();
    r.Result = result;
    call(*owner, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&r));
    // The function's own result goes to the function that added it.
    result = static_cast<LRESULT>(owner->info.Result);
    handle_node = owner;
    owner = owner->parent;
    while (owner && owner->kind != Node::Kind::kFunction) owner = owner->parent;
  }
}

}  // namespace compstui

using namespace compstui;

namespace {

BOOL WINAPI module_entry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = module;
  return TRUE;
}

}  // namespace

VPLAT_DLL_ENTRY(module_entry)

VPLAT_EXPORT LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                             LPDWORD pResult) {
  VPLAT_FAIL_POINT("CommonPropertySheetUIW", ERROR_NOT_ENOUGH_MEMORY, ERR_CPSUI_GETLASTERROR);
  if (!pfnPropSheetUI) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_INVALID_PDATA;
  }
  Node root;
  root.function = pfnPropSheetUI;
  root.info = info_for(root, PROPSHEETUI_REASON_INIT, lParam);
  root.initialised = true;
  LONG answer = ERR_CPSUI_GETLASTERROR;
  if (call(root, PROPSHEETUI_REASON_INIT, 0) > 0) {
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = hWndOwner;
    std::vector<HPROPSHEETPAGE> pages;
    collect_pages(root, pages);
    if (call(root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) <= 0) {
      answer = ERR_CPSUI_GETLASTERROR;
    } else if (pages.empty()) {
      answer = ERR_CPSUI_NO_PROPSHEETPAGE;
    } else {
      UINT start = 0;
      if (root.start) {
        std::vector<HPROPSHEETPAGE> before;
        // With pages P, Q, R and a start node holding Q and R, the first of them is Q and the
        // start index is 1. A node without pages leaves it at 0.
        collect_pages(*root.start, before);
        if (!before.empty())
          start = static_cast<UINT>(std::find(pages.begin(), pages.end(), before.front()) - pages.begin());
      }
      // Must outlive the PropertySheetW call, because the header only points into it.
      const std::u16string title = title_of(header);
      PROPSHEETHEADERW psh{};
      psh.dwSize = sizeof psh;
      psh.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0;
      psh.hwndParent = header.hWndParent ? header.hWndParent : hWndOwner;
      psh.hInstance = header.hInst;
      psh.pszCaption = title.c_str();
      psh.nPages = static_cast<UINT>(pages.size());
      psh.nStartPage = start < pages.size() ? start : 0;
      psh.phpage = pages.data();
      root.showing = true;
      // The sheet takes the pages and destroys them when it ends.
      release_taken_pages(root);
      const INT_PTR shown = PropertySheetW(&psh);
      answer = shown < 0 ? ERR_CPSUI_GETLASTERROR : shown > 0 ? CPSUI_OK : CPSUI_CANCEL;
    }
  }
  // A failure's cause outlives the sheet's destruction.
  const DWORD why = GetLastError();
  // Destroys pages only when the sheet was never reached, as after a refused header.
  free_pages(root);
  destroy_functions(root);
  if (answer == ERR_CPSUI_GETLASTERROR) SetLastError(why);
  if (pResult) *pResult = static_cast<DWORD>(root.info.Result);
  return answer;
}
