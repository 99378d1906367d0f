// Property sheet pages: the handles of CreatePropertySheetPageW, their
// titles and sizes, and the making of their dialogs.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "user/dialog.h"
#include "user/propsheet.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/modules.h"

namespace vplat::user {
namespace {

// A page handle is the address of its PageRecord, and `live` holds the addresses that still count
// as pages. `m` guards the set, not the records.
struct Pages {
  std::mutex m;
  std::set<PageRecord*> live;
};

Pages& pages() {
  static auto* p = new Pages;  // never destroyed: pages may go during exit
  return *p;
}

// A string of a module by id: the whole text, or empty.
std::u16string module_string(HINSTANCE instance, LPCWSTR id) {
  const char16_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not end in a zero, so the copy goes by the length.
  const int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(id)),
                            reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::u16string(text, static_cast<std::size_t>(n)) : std::u16string();
}

// Loads the template anew on each call, so make_page_dialog can change the styles of its copy
// without touching what page_size and page_title read.
std::optional<rsrc::DialogTemplate> page_template(PageRecord& page, int* id) {
  const PROPSHEETPAGEW& p = page.psp();
  return load_template(p.hInstance, p.pszTemplate, id);
}

}  // namespace

// Only compares the address with the live set; a handle that is not in it is never read through.
PageRecord* page_record(HPROPSHEETPAGE page) {
  auto* r = reinterpret_cast<PageRecord*>(page);
  Pages& all = pages();
  std::lock_guard g(all.m);
  return all.live.count(r) ? r : nullptr;
}

// The page leaves the live set first, so code run by the teardown no longer finds it by its
// handle. The lock is dropped before DestroyWindow and the callback, because either may come back
// into page_record and the mutex is not recursive. The record is freed last, since PSPCB_RELEASE
// still gets a pointer into it.
void destroy_page(PageRecord* page) {
  {
    Pages& all = pages();
    std::lock_guard g(all.m);
    all.live.erase(page);
  }
  if (page->hwnd && IsWindow(page->hwnd)) DestroyWindow(page->hwnd);
  page->hwnd = nullptr;
  PROPSHEETPAGEW& p = page->psp();
  if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback) p.pfnCallback(nullptr, PSPCB_RELEASE, &p);
  delete page;
}

std::u16string page_title(PageRecord& page) {
  const PROPSHEETPAGEW& p = page.psp();
  // A title id whose string cannot be read gives an empty title; the template's caption is not
  // tried then.
  if ((p.dwFlags & PSP_USETITLE) && p.pszTitle)
    return IS_INTRESOURCE(p.pszTitle) ? module_string(p.hInstance, p.pszTitle) : std::u16string(wview(p.pszTitle));
  auto t = page_template(page, nullptr);
  return t ? t->caption : std::u16string();
}

bool page_size(PageRecord& page, SIZE& size) {
  auto t = page_template(page, nullptr);
  if (!t) return false;
  HFONT font = nullptr;
  if (t->font) {
    LOGFONTW lf{};
    // Points become pixels at 96 dpi, negative to ask for character height: 8 points give -11.
    lf.lfHeight = -MulDiv(t->font->point_size, 96, 72);
    lf.lfWeight = t->font->weight;
    std::copy_n(t->font->face.begin(), std::min<std::size_t>(t->font->face.size(), LF_FACESIZE - 1), lf.lfFaceName);
    font = CreateFontIndirectW(&lf);
  }
  const SIZE base = base_units(font);
  if (font) DeleteObject(font);
  // Dialog units are quarters of the base width and eighths of the base height: with a base of 6
  // by 13, a 200 by 120 template takes 300 by 195 pixels.
  size = {MulDiv(t->cx, base.cx, 4), MulDiv(t->cy, base.cy, 8)};
  return true;
}

HWND make_page_dialog(PageRecord& page, HWND frame, const RECT& area) {
  PROPSHEETPAGEW& p = page.psp();
  if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback && p.pfnCallback(nullptr, PSPCB_CREATE, &p) == 0)
    return nullptr;
  int id = 0;
  auto t = page_template(page, &id);
  if (!t) return nullptr;
  // A page is a control of the sheet: a hidden child without a frame of its
  // own, whose controls the sheet's keys reach.
  t->style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | DS_MODALFRAME);
  t->style |= WS_CHILD | DS_CONTROL;
  t->ex_style &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
  // The template's own position is dropped; `area` places the dialog once it exists.
  t->x = t->y = 0;
  ULONG_PTR cookie = 0;
  // The context is active just while the dialog is created, and is popped only if it was really
  // pushed.
  const bool activated = (p.dwFlags & PSP_USEFUSIONCONTEXT) && p.hActCtx && ActivateActCtx(p.hActCtx, &cookie);
  const HWND dialog = create_dialog(p.hInstance, *t, frame, p.pfnDlgProc, reinterpret_cast<LPARAM>(&p), false, id);
  if (activated) DeactivateActCtx(0, cookie);
  if (!dialog) return nullptr;
  page.hwnd = dialog;
  set_window_pos(dialog, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
  return dialog;
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  VPLAT_FAIL_POINT("CreatePropertySheetPageW", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || (page->dwFlags & PSP_DLGINDIRECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* r = new PageRecord;
  // The buffer holds at least the full structure and starts zeroed, so fields past a shorter
  // caller's dwSize read as 0. A longer record keeps its extra bytes.
  const std::size_t size = std::max<std::size_t>(page->dwSize, sizeof(PROPSHEETPAGEW));
  r->bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(r->bytes.get(), page, page->dwSize);
  PROPSHEETPAGEW& p = r->psp();
  // The caller's texts may go before the page does.
  if (p.pszTemplate && !IS_INTRESOURCE(p.pszTemplate)) {
    r->template_name = vplat::wview(p.pszTemplate);
    p.pszTemplate = r->template_name.c_str();
  }
  if ((p.dwFlags & PSP_USETITLE) && p.pszTitle && !IS_INTRESOURCE(p.pszTitle)) {
    r->title = vplat::wview(p.pszTitle);
    p.pszTitle = r->title.c_str();
  }
  {
    Pages& all = pages();
    std::lock_guard g(all.m);
    all.live.insert(r);
  }
  // Pairs with the PSPCB_RELEASE in destroy_page. It is called after the lock is released.
  if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback) p.pfnCallback(nullptr, PSPCB_ADDREF, &p);
  return reinterpret_cast<HPROPSHEETPAGE>(r);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  VPLAT_FAIL_POINT("DestroyPropertySheetPage", ERROR_INVALID_PARAMETER, FALSE);
  PageRecord* r = page_record(page);
  // A page held by a sheet is refused, so it cannot be freed under that sheet.
  if (!r || r->held) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  destroy_page(r);
  return TRUE;
}

}  // extern "C"
