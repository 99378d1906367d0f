// Item sheets (COMPROPSHEETUI): the checks of the record, their pages, the
// texts of their items and the calls of their callback.
#include <algorithm>

#include "compstui_internal.h"

namespace compstui {
namespace {

// For these types `Sel` is an index into `pOptParam`, so an item without at least one entry cannot
// be shown; check() refuses it and option_text() turns the index into text.
bool is_list(BYTE type) {
  return type == TVOT_LISTBOX || type == TVOT_COMBOBOX || type == TVOT_2STATES || type == TVOT_3STATES ||
         type == TVOT_NSTATES_EX;
}

// For these types `Sel` is the number itself, and the text of the first `pOptParam` entry serves
// as its units rather than as a choice.
bool is_number(BYTE type) { return type == TVOT_UDARROW || type == TVOT_TRACKBAR || type == TVOT_SCROLLBAR; }

// The checks compstui makes of an item sheet before it shows it.
LONG check(const COMPROPSHEETUI& r) {
  // The first failing test decides the error. The size comes first, since the other fields mean
  // what they should only in a record of the expected layout.
  if (r.cbSize != sizeof(COMPROPSHEETUI)) return ERR_CPSUI_INVALID_PDATA;
  if (!r.hInstCaller) return ERR_CPSUI_NULL_HINST;
  if (!r.pCallerName) return ERR_CPSUI_NULL_CALLERNAME;
  if (!r.pDlgPage || r.cDlgPage == 0) return ERR_CPSUI_INVALID_PDLGPAGE;
  for (WORD i = 0; i < r.cDlgPage; ++i) {
    const DLGPAGE& p = r.pDlgPage[i];
    if (p.cbSize != sizeof(DLGPAGE)) return ERR_CPSUI_INVALID_DLGPAGE_CBSIZE;
    // compstui shows its own standard pages; pages of the caller's
    // templates are not built here.
    if (p.DlgTemplateID != DP_STD_TREEVIEWPAGE && p.DlgTemplateID != DP_STD_DOCPROPPAGE1 &&
        p.DlgTemplateID != DP_STD_DOCPROPPAGE2)
      return ERR_CPSUI_INVALID_PDLGPAGE;
    if (p.DlgTemplateID == DP_STD_TREEVIEWPAGE && !r.pOptItemName) return ERR_CPSUI_NULL_OPTITEMNAME;
  }
  // A null item array is accepted when the count is zero, and the loop below then does nothing.
  if (r.cOptItem && !r.pOptItem) return ERR_CPSUI_NULL_POPTITEM;
  for (WORD i = 0; i < r.cOptItem; ++i) {
    const OPTITEM& item = r.pOptItem[i];
    if (item.cbSize != sizeof(OPTITEM)) return ERR_CPSUI_INVALID_OPTITEM_CBSIZE;
    const OPTTYPE* t = item.pOptType;
    if (!t) continue;  // a group heading
    if (t->cbSize != sizeof(OPTTYPE)) return ERR_CPSUI_INVALID_OPTTYPE_CBSIZE;
    if (!t->pOptParam) return ERR_CPSUI_NULL_POPTPARAM;
    // A list with one entry passes, while an up-down arrow with one entry is refused. Other types,
    // such as an edit box, need only the non-null `pOptParam` tested above.
    if ((is_list(t->Type) && t->Count == 0) || (is_number(t->Type) && t->Count < 2))
      return ERR_CPSUI_INVALID_OPTTYPE_COUNT;
  }
  return 0;
}

// The caller's own tab name wins; the built-in text depends on the template only when `pTabName`
// is null.
std::u16string tab_name(const COMPROPSHEETUI& r, const DLGPAGE& p) {
  if (p.pTabName) return name_of(p.pTabName, r.hInstCaller);
  switch (p.DlgTemplateID) {
    case DP_STD_DOCPROPPAGE1: return text(kTextLayoutTab);
    case DP_STD_DOCPROPPAGE2: return text(kTextPaperTab);
    default: return text(kTextTreeTab);
  }
}

// The default means the tree page, because check() has already refused every template but the
// three standard ones.
UINT page_template(WORD kind) {
  switch (kind) {
    case DP_STD_DOCPROPPAGE1: return kLayoutPage;
    case DP_STD_DOCPROPPAGE2: return kPaperPage;
    default: return kTreePage;
  }
}

}  // namespace

// Returns null with a CPSUI error in `error`, or the sheet with `error` at 0. The loop reads the
// page array without further tests because check() has run first.
std::unique_ptr<ItemSheet> ItemSheet::make(Node& node, COMPROPSHEETUI& record, LONG& error) {
  error = check(record);
  if (error) return nullptr;
  std::unique_ptr<ItemSheet> sheet(new ItemSheet(node, record));
  for (WORD i = 0; i < record.cDlgPage; ++i) {
    const DLGPAGE& p = record.pDlgPage[i];
    auto context = std::make_unique<PageContext>();
    context->sheet = sheet.get();
    context->kind = p.DlgTemplateID;
    const std::u16string title = tab_name(record, p);
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USETITLE;
    page.hInstance = self();
    page.pszTemplate = MAKEINTRESOURCEW(page_template(p.DlgTemplateID));
    // The page structure only borrows this pointer, so `title` has to live until
    // CreatePropertySheetPageW returns.
    page.pszTitle = title.c_str();
    page.pfnDlgProc = p.DlgTemplateID == DP_STD_TREEVIEWPAGE ? &tree_page_proc : &form_page_proc;
    // The page procedure receives this raw pointer. Moving the unique_ptr into `contexts_` later
    // does not move the context itself, so the address stays good for as long as the sheet lives.
    page.lParam = reinterpret_cast<LPARAM>(context.get());
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&page);
    if (!h) {
      // Pages that have not been handed to a property sheet still belong to their creator, so
      // those made in earlier rounds are destroyed here.
      for (HPROPSHEETPAGE made : sheet->pages_) DestroyPropertySheetPage(made);
      sheet->pages_.clear();
      error = ERR_CPSUI_GETLASTERROR;
      return nullptr;
    }
    sheet->pages_.push_back(h);
    sheet->contexts_.push_back(std::move(context));
  }
  return sheet;
}

ItemSheet::~ItemSheet() = default;

std::vector<HWND> ItemSheet::page_windows() const {
  std::vector<HWND> out;
  for (const auto& c : contexts_)
    if (c->hwnd) out.push_back(c->hwnd);
  return out;
}

// Each send returns only when the page has handled it. The loop runs over a copied list of
// windows, not over `contexts_`.
void ItemSheet::refresh_pages() const {
  for (HWND w : page_windows()) SendMessageW(w, kRefreshItems, 0, 0);
}

std::u16string ItemSheet::item_name(const OPTITEM& item) const { return name_of(item.pName, record_.hInstCaller); }

// Gives empty text for a group heading and for a selection outside 0 to Count - 1.
std::u16string ItemSheet::option_text(const OPTITEM& item, LONG sel) const {
  const OPTTYPE* t = item.pOptType;
  if (!t || sel < 0 || sel >= t->Count) return {};
  return name_of(t->pOptParam[sel].pData, record_.hInstCaller);
}

// Follows the type: a list gives the chosen entry's text, a number gives its digits and units (3
// with the units "copies" becomes "3 copies"), an edit box gives its string. Headings and other
// types give empty text.
std::u16string ItemSheet::value_text(const OPTITEM& item) const {
  const OPTTYPE* t = item.pOptType;
  if (!t) return {};
  if (is_list(t->Type)) return option_text(item, item.Sel);
  if (is_number(t->Type)) {
    std::u16string v = vplat::from_utf8(std::to_string(item.Sel));
    const std::u16string units = name_of(t->pOptParam[0].pData, record_.hInstCaller);
    return units.empty() ? v : v + u" " + units;
  }
  if (t->Type == TVOT_EDITBOX) return item.pSel ? std::u16string(vplat::wview(item.pSel)) : std::u16string();
  return {};
}

LONG ItemSheet::call(WORD reason, OPTITEM* item, HWND page, LONG old_sel, LPWSTR old_text) {
  if (!record_.pfnCallBack) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM p{};
  p.cbSize = sizeof p;
  p.Reason = reason;
  p.hDlg = page;
  p.pOptItem = record_.pOptItem;
  p.cOptItem = record_.cOptItem;
  p.Flags = record_.Flags;
  // Without a particular item the callback is pointed at the first one.
  p.pCurItem = item ? item : record_.pOptItem;
  // The two old values share storage in a union, so only one may be written: the text when there
  // is one, otherwise the number.
  if (old_text) p.pOldSel = old_text;
  else p.OldSel = old_sel;
  p.UserData = record_.UserData;
  const LONG action = record_.pfnCallBack(&p);
  // These answers say that the callback may have altered items other than the current one, so
  // every page is refreshed. The changed flags are cleared afterwards, which leaves them readable
  // while the pages handle the refresh.
  if (action == CPSUICB_ACTION_OPTIF_CHANGED || action == CPSUICB_ACTION_REINIT_ITEMS) {
    refresh_pages();
    for (WORD i = 0; i < record_.cOptItem; ++i) record_.pOptItem[i].Flags &= ~OPTIF_CHANGED;
  }
  return action;
}

}  // namespace compstui
