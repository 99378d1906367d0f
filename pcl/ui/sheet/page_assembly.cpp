// The page lists of the document and device sheets and their assembly.
#include "sheet/page_assembly.h"

#include <array>
#include <cstring>
#include <new>

#include "controls/feature_slots.h"
#include "controls/sheet_state.h"
#include "core/utilities/sheet_queries.h"
#include "pages/about/about_page.h"
#include "pages/basic/basic_pages.h"
#include "pages/basic/source_dialogs.h"
#include "pages/binding/binding_page.h"
#include "pages/colour/colour_page.h"
#include "pages/favourites/favourites_pages.h"
#include "pages/device/device_pages.h"
#include "pages/jobmode/job_mode_dialogs.h"
#include "pages/layout/layout_dialog.h"
#include "pages/margins/margin_page.h"
#include "pages/other/other_settings_page.h"
#include "pages/pagelist/page_number_list.h"
#include "pages/pagelist/setting_choice_dialog.h"
#include "pages/position/position_page.h"
#include "pages/watermark/annotation_dialog.h"
#include "pages/watermark/watermark_editor.h"
#include "pages/watermark/watermark_page.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"

using vorl::DDMID;
using vorlres::DialogId;

namespace vorlui {
namespace {

// The sub-dialog slots: nested sheet pages and dialogs opened from the
// pages. A slot's control table comes with its page.
constexpr std::array<PageGroupEntry, 32> kSubDialogs = {{
    {4, &kFontOptionsDialogSlot, nullptr},  {8, &kAboutDialogSlot, nullptr},  {10, &kSourceOptionsDialogSlot, nullptr}, {11, &kColourAdjustPageSlot, nullptr},
    {14, &kBindingPageSlot, nullptr}, {15, nullptr, nullptr}, {16, &kLayoutDialogSlot, nullptr}, {18, &kWatermarkEditorSlot, nullptr},
    {19, &kWatermarkEditorSlot, nullptr}, {20, nullptr, nullptr}, {21, nullptr, nullptr}, {22, &kCodeJobDialogSlot, nullptr},
    {23, &kFontSubstitutionSlot, nullptr}, {24, &kCustomPaperSlot, nullptr}, {25, &kAnnotationSlot, nullptr}, {26, &kColourBalancePageSlot, nullptr},
    {27, &kColourProfilePageSlot, nullptr}, {28, &kMarginPageSlot, nullptr}, {29, &kPositionPageSlot, nullptr}, {35, &kAddFavouriteSlot, nullptr},
    {36, &kOrganiseFavouritesSlot, nullptr}, {37, &kPageNumberSlot, nullptr}, {38, &kSettingChoiceSlot, nullptr}, {39, nullptr, nullptr},
    {40, &kManualSourceDialogSlot, nullptr}, {41, &kAutoSourceDialogSlot, nullptr}, {42, &kPlainJobDialogSlot, nullptr}, {43, &kTimedJobDialogSlot, nullptr},
    {44, &kCountJobDialogSlot, nullptr}, {47, &kOwnerDialogSlot, nullptr}, {48, &kReducedPageNumberSlot, nullptr}, {49, nullptr, nullptr},
}};
static_assert(kSubDialogs.size() == 32);

// Finds the entry by its page index, so the child lists can name a sub-dialog by number. The
// pointer leads into kSubDialogs itself, so the same index gives the same pointer in every list.
// An index that is not in the table gives nullptr without a compile error, and the functions below
// read through the child pointers unchecked, so add the table entry before naming its index in a
// child list.
constexpr const PageGroupEntry* Sub(PageIndex index) {
  for (const PageGroupEntry& e : kSubDialogs)
    if (e.page_index == index) return &e;
  return nullptr;
}

// Children, in their stored order. Slots 28 and 29 are children of pages 1
// and 2 alike and name one slot each.
constexpr const PageGroupEntry* kBasicChildren[] = {Sub(15), Sub(16), Sub(28), Sub(29), Sub(35),
                                                    Sub(36), Sub(22), Sub(42), Sub(44), Sub(43)};
// Slot 20, 21 and 39 are listed although their table entries hold no slot: they still count as
// children and reach the flat list, and their places in the feature table stay null.
constexpr const PageGroupEntry* kPaperSourceChildren[] = {Sub(10), Sub(20), Sub(21), Sub(37), Sub(38), Sub(14),
                                                          Sub(29), Sub(28), Sub(39), Sub(41), Sub(40), Sub(48)};
constexpr const PageGroupEntry* kColourChildren[] = {Sub(11), Sub(26), Sub(27)};
// 18 and 19 are two table indices over one slot object, so whatever is kept in that slot is common
// to both.
constexpr const PageGroupEntry* kWatermarkChildren[] = {Sub(18), Sub(19), Sub(25)};
constexpr const PageGroupEntry* kOtherChildren[] = {Sub(49), Sub(4), Sub(8)};
constexpr const PageGroupEntry* kDeviceChildren[] = {Sub(23), Sub(24)};
// The children of kDevicePage plus the dialog at 47, which is reached only through this variant of
// the page.
constexpr const PageGroupEntry* kDeviceFeatureChildren[] = {Sub(47), Sub(23), Sub(24)};

// Takes the list by reference to an array, so the length comes from the type and a plain pointer
// does not compile. It keeps child_count in step when a list above grows.
template <std::size_t N>
constexpr std::uint16_t Count(const PageGroupEntry* const (&)[N]) {
  return static_cast<std::uint16_t>(N);
}

// BuildPropertyPages tests title_id against this value first. A page that has it goes on to
// title_key, and with DDMID::None there as well it keeps its template's caption.
constexpr std::int32_t kNoTitle = kNone;

constexpr PageDescriptor kBasicPage{vorlres::id(DialogId::kBasicPage),
                                    BasicPageProc,
                                    kBasicPageIndex,
                                    kNoTitle,
                                    DDMID::None,
                                    kBasicChildren,
                                    Count(kBasicChildren)};
constexpr PageDescriptor kPaperSourcePage{vorlres::id(DialogId::kPaperSourcePage),
                                          PaperSourcePageProc,
                                          kPaperSourcePageIndex,
                                          kNoTitle,
                                          DDMID::None,
                                          kPaperSourceChildren,
                                          Count(kPaperSourceChildren)};
constexpr PageDescriptor kColourPage{vorlres::id(DialogId::kColourPage),
                                     ColourPageProc,
                                     kColourPageIndex,
                                     kNoTitle,
                                     DDMID::None,
                                     kColourChildren,
                                     Count(kColourChildren)};
// Shares the procedure and page index of the colour page and differs in template and children.
// With no children, the dialogs at 11, 26 and 27 are absent from a sheet that uses it.
constexpr PageDescriptor kMonochromePage{
    vorlres::id(DialogId::kMonochromePage), ColourPageProc, kColourPageIndex, kNoTitle, DDMID::None, nullptr, 0};
// The one descriptor here with a title_key: its tab title is asked of the model when the pages are
// built.
constexpr PageDescriptor kWatermarkPage{vorlres::id(DialogId::kWatermarkPage),
                                        WatermarkPageProc,
                                        kWatermarkPageIndex,
                                        kNoTitle,
                                        DDMID::WatermarkPageTitle,
                                        kWatermarkChildren,
                                        Count(kWatermarkChildren)};
constexpr PageDescriptor kOtherPage{vorlres::id(DialogId::kOtherSettingsPage),
                                    OtherSettingsPageProc,
                                    kOtherSettingsPageIndex,
                                    kNoTitle,
                                    DDMID::None,
                                    kOtherChildren,
                                    Count(kOtherChildren)};
constexpr PageDescriptor kDevicePage{vorlres::id(DialogId::kDevicePage),
                                     DevicePageProc,
                                     kDevicePageIndex,
                                     kNoTitle,
                                     DDMID::None,
                                     kDeviceChildren,
                                     Count(kDeviceChildren)};
// Carries a page index constant of its own, so CreateFeatureTable files its slot under that index
// and not under kDevicePageIndex.
constexpr PageDescriptor kDeviceFeaturePage{vorlres::id(DialogId::kDeviceFeaturePage),
                                            DeviceFeaturePageProc,
                                            kDeviceOwnerButtonPageIndex,
                                            kNoTitle,
                                            DDMID::None,
                                            kDeviceFeatureChildren,
                                            Count(kDeviceFeatureChildren)};
constexpr PageDescriptor kDeviceOptionsPage{vorlres::id(DialogId::kDeviceOptionsPage),
                                            DeviceOptionsPageProc,
                                            kDeviceOptionsPageIndex,
                                            kNoTitle,
                                            DDMID::None,
                                            nullptr,
                                            0};

// The entries; the slots are the pages' static tables.
const PageGroupEntry kBasicEntry{kBasicPageIndex, &kBasicPageSlot, &kBasicPage};
const PageGroupEntry kPaperSourceEntry{kPaperSourcePageIndex, &kPaperSourcePageSlot, &kPaperSourcePage};
const PageGroupEntry kColourEntry{kColourPageIndex, &kColourPageSlot, &kColourPage};
// In neither page list: it enters a sheet only when ResolvePageVariant puts it in the place of
// kColourEntry. The same holds for kDeviceFeatureEntry and kDeviceEntry.
const PageGroupEntry kMonochromeEntry{kColourPageIndex, &kMonochromeColourPageSlot, &kMonochromePage};
const PageGroupEntry kWatermarkEntry{kWatermarkPageIndex, &kWatermarkPageSlot, &kWatermarkPage};
const PageGroupEntry kOtherEntry{kOtherSettingsPageIndex, &kOtherSettingsPageSlot, &kOtherPage};
const PageGroupEntry kDeviceEntry{kDevicePageIndex, &kDevicePageSlot, &kDevicePage};
const PageGroupEntry kDeviceFeatureEntry{kDeviceOwnerButtonPageIndex, &kDeviceFeaturePageSlot, &kDeviceFeaturePage};
const PageGroupEntry kDeviceOptionsEntry{kDeviceOptionsPageIndex, &kDeviceOptionsPageSlot, &kDeviceOptionsPage};

// The document sheet: pages 1, 2, 3, 17 and 13; the device sheet: 5 and 6.
const std::array<const PageGroupEntry*, 5> kDocumentList = {&kBasicEntry, &kPaperSourceEntry, &kColourEntry,
                                                            &kWatermarkEntry, &kOtherEntry};
const std::array<const PageGroupEntry*, 2> kDeviceList = {&kDeviceEntry, &kDeviceOptionsEntry};
static_assert(kDocumentList.size() == 5 && kDeviceList.size() == 2);

// A kind outside the two cases gives an empty list, which the callers turn into a count of 0 and a
// sheet without pages.
std::vector<const PageGroupEntry*> ListOf(PageListKind kind) {
  switch (kind) {
    case PageListKind::kDocument:
      return {kDocumentList.begin(), kDocumentList.end()};
    case PageListKind::kDevice:
      return {kDeviceList.begin(), kDeviceList.end()};
  }
  return {};
}

// A model of this device class prints in black and white only.
constexpr int kMonochromeDeviceClass = 2;

}  // namespace

// Swaps a listed page for the form the model needs. The entry is recognised by its address, not
// its page index, so a copy of kColourEntry or kDeviceEntry would pass through unchanged. Without
// a sheet there is no model to ask and the listed entry stands.
const PageGroupEntry* ResolvePageVariant(const PageGroupEntry* entry, const SheetState* sheet) {
  if (!entry || !sheet) return entry;
  if (entry == &kColourEntry && GetDeviceClass(sheet->model) == kMonochromeDeviceClass) return &kMonochromeEntry;
  // The models whose owner comes from the owner settings keep those in a
  // dialog of the device page.
  if (entry == &kDeviceEntry && HasFeatureFlag(sheet, ModelFeature::kOwnerFromSettings)) return &kDeviceFeatureEntry;
  return entry;
}

// Gives the length of the list CollectSheetPages builds, so both must resolve variants and expand
// children alike. The document sheet gives 11 + 13 + 4 + 4 + 4 = 36, or 33 when the monochrome
// page replaces the colour page. Slots 28 and 29 count twice, once under each parent.
std::size_t CountSheetPages(PageListKind kind, const SheetState* sheet) {
  std::size_t n = 0;
  for (const PageGroupEntry* e : ListOf(kind)) {
    const PageGroupEntry* resolved = ResolvePageVariant(e, sheet);
    n += 1 + (resolved->page ? resolved->page->child_count : 0);
  }
  return n;
}

// Puts each entry before its children and goes one level down only: children of children are not
// followed. A null array gives an empty list, but the entries in it must not be null.
std::vector<const PageGroupEntry*> ExpandPageEntry(const PageGroupEntry* const* entries, std::size_t count) {
  std::vector<const PageGroupEntry*> out;
  for (std::size_t i = 0; entries && i < count; ++i) {
    const PageGroupEntry* e = entries[i];
    out.push_back(e);
    if (e->page && e->page->children)
      out.insert(out.end(), e->page->children, e->page->children + e->page->child_count);
  }
  return out;
}

// The variant is chosen before the expansion, so the children come from the page really shown.
// Repeated children stay in the list; CreateFeatureTable drops them.
std::vector<const PageGroupEntry*> CollectSheetPages(PageListKind kind, const SheetState* sheet) {
  std::vector<const PageGroupEntry*> flat;
  for (const PageGroupEntry* e : ListOf(kind)) {
    const PageGroupEntry* resolved = ResolvePageVariant(e, sheet);
    const std::vector<const PageGroupEntry*> expanded = ExpandPageEntry(&resolved, 1);
    flat.insert(flat.end(), expanded.begin(), expanded.end());
  }
  return flat;
}

// Sub-dialogs have no descriptor and fall out here, so the 36 entries of the document sheet leave
// 5 pages, still in list order, which becomes the tab order.
std::vector<const PageDescriptor*> CollectPageDescriptors(const std::vector<const PageGroupEntry*>& flat) {
  std::vector<const PageDescriptor*> pages;
  for (const PageGroupEntry* e : flat)
    if (e->page) pages.push_back(e->page);
  return pages;
}

// Makes one record per descriptor; an empty result means no sheet or no room for the titles. Model
// titles belong to the sheet and the records only point at them, so the sheet must keep them while
// the records are in use. Fields not set below, hInstance and lParam among them, stay zero.
std::vector<PROPSHEETPAGEW> BuildPropertyPages(const std::vector<const PageGroupEntry*>& flat, SheetState* sheet) {
  const std::vector<const PageDescriptor*> descriptors = CollectPageDescriptors(flat);
  // Room is made for one title per page, the most the loop can store, so `titles` cannot run past
  // the end.
  if (!sheet || !AllocSheetTitleStrings(sheet, static_cast<std::int32_t>(descriptors.size()))) return {};
  std::vector<PROPSHEETPAGEW> pages;
  std::size_t titles = 0;
  for (const PageDescriptor* d : descriptors) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.pszTemplate = MAKEINTRESOURCEW(d->template_id);
    p.pfnDlgProc = d->procedure;
    if (d->title_id != kNone) {
      p.dwFlags |= PSP_USETITLE;
      p.pszTitle = MAKEINTRESOURCEW(d->title_id);
    } else if (d->title_key != DDMID::None) {
      // A name the model cannot give leaves the template's caption.
      std::uint8_t list_kind = 0;
      std::uint16_t count = 0;
      const WCHAR* name = nullptr;
      ModelRecordPtr record;
      if (GetFeatureInfo(sheet->model, d->title_key, list_kind, count, name, record, nullptr) && name) {
        const std::size_t n = std::char_traits<char16_t>::length(name);
        // A failed allocation costs only the title: the page is still added, with the caption of
        // its template.
        auto* copy = new (std::nothrow) WCHAR[n + 1];
        if (copy) {
          // The terminator is copied too: a name of 4 characters takes 5 elements, 10 bytes.
          std::memcpy(copy, name, (n + 1) * sizeof(WCHAR));
          // Titles are packed from the front, so the index is not the page's position: the
          // watermark page is fourth on the document sheet, but its title goes to page_titles[0].
          sheet->page_titles[titles++] = copy;
          p.dwFlags |= PSP_USETITLE;
          p.pszTitle = copy;
        }
      }
    }
    pages.push_back(p);
  }
  return pages;
}

// Turns the flat list into an array indexed by page index, where the first entry of an index wins.
// Indices that no entry claims stay null.
FeatureTable* CreateFeatureTable(const std::vector<const PageGroupEntry*>& flat) {
  FeatureSlot* slots[kSlotCount] = {};
  bool seen[kSlotCount] = {};
  for (const PageGroupEntry* e : flat) {
    // The range tests must come before the `seen` lookup, which they keep inside the array. `seen`
    // is kept apart from `slots` because an entry may claim its index with a null slot, as 15
    // does.
    if (e->page_index < 0 || e->page_index >= kSlotCount || seen[e->page_index]) continue;
    seen[e->page_index] = true;
    slots[e->page_index] = e->slot;
  }
  return NewFeatureTable(slots);
}

}  // namespace vorlui
