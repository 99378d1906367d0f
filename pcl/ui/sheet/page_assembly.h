// The pages of the two property sheets as data: which pages a sheet has, in
// which order, with which dialog template, procedure, title and sub-dialog
// slots, the two variants that swap a page for another, and the assembly of
// a sheet's flat entry list into its PROPSHEETPAGEW records and its
// FeatureTable.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/engine_records.h"

namespace vorlui {

// The page list of a sheet.
enum class PageListKind : std::int32_t {
  kDevice = 1,    // DrvDevicePropertySheets, PrinterProperties
  kDocument = 2,  // DrvDocumentPropertySheets
};

struct PageDescriptor;

// An entry of a page list: a page of the sheet, or a sub-dialog slot (a
// nested sheet page or a dialog opened from a page) without a page.
struct PageGroupEntry {
  PageIndex page_index;
  FeatureSlot* slot;
  const PageDescriptor* page;
};

// A page to add to the sheet.
struct PageDescriptor {
  std::uint16_t template_id;
  DLGPROC procedure;
  PageIndex page_index;
  std::int32_t title_id;  // kNone: no string
  vorl::DDMID title_key;  // with no title string: the setting whose display name titles the tab; None: the caption
  const PageGroupEntry* const* children;
  std::uint16_t child_count;
};

// The entry a sheet uses for `entry`: the monochrome colour page on models
// of device class 2, the device page with the owner dialog on models whose
// owner settings live in it.
const PageGroupEntry* ResolvePageVariant(const PageGroupEntry* entry, const SheetState* sheet);

// The number of entries of the sheet's list: each resolved entry and its children.
std::size_t CountSheetPages(PageListKind kind, const SheetState* sheet);
// The flat list: each resolved entry followed by its children, in list order.
std::vector<const PageGroupEntry*> CollectSheetPages(PageListKind kind, const SheetState* sheet);
// Each given entry followed by its children.
std::vector<const PageGroupEntry*> ExpandPageEntry(const PageGroupEntry* const* entries, std::size_t count);
// The page descriptors of the entries that have one, in list order.
std::vector<const PageDescriptor*> CollectPageDescriptors(const std::vector<const PageGroupEntry*>& flat);
// One PROPSHEETPAGEW per page descriptor (PSP_HASHELP, the template and
// procedure; a title string, or the model's display name of the title key,
// kept in the sheet's title copies); empty on failure. The host adds the
// callback, instance and PageData.
std::vector<PROPSHEETPAGEW> BuildPropertyPages(const std::vector<const PageGroupEntry*>& flat, SheetState* sheet);
// The sheet's FeatureTable: for each page index the slot of the first entry
// of the flat list with that index, pages and sub-dialog slots alike.
FeatureTable* CreateFeatureTable(const std::vector<const PageGroupEntry*>& flat);

}  // namespace vorlui
