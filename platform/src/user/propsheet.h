// Property sheet pages inside the room: what a page handle holds, and the
// making of a page's dialog under a sheet's frame. Internal to the platform
// library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "user/window.h"
#include "vplat/user/prsht.h"

namespace vplat::user {

// A page: its own copy of the caller's record (dwSize bytes, at least the
// third form, the caller's texts copied too), and its dialog once made.
struct PageRecord {
  std::unique_ptr<std::byte[]> bytes;  // the record, as the page's callers see it
  std::u16string template_name;        // a named template's copy
  std::u16string title;                // a title text's copy
  HWND hwnd = nullptr;                 // the page's dialog, while it lives
  bool held = false;                   // a sheet holds it

  PROPSHEETPAGEW& psp() { return *reinterpret_cast<PROPSHEETPAGEW*>(bytes.get()); }
};

// The record behind a page handle; null for a handle that names no page.
PageRecord* page_record(HPROPSHEETPAGE page);
// Destroys a page: its dialog when it still lives, then PSPCB_RELEASE.
void destroy_page(PageRecord* page);

// The tab title of a page: its PSP_USETITLE title (a string of its module
// or a text), else its template's caption; empty when neither can be read.
std::u16string page_title(PageRecord& page);
// The size in pixels a page's dialog takes; false when its template cannot
// be read.
bool page_size(PageRecord& page, SIZE& size);
// Makes the page's dialog as a hidden child of `frame` at `area` (frame
// client coordinates): PSPCB_CREATE first (0 makes nothing), inside the
// page's activation context. Null when nothing was made.
HWND make_page_dialog(PageRecord& page, HWND frame, const RECT& area);

}  // namespace vplat::user
