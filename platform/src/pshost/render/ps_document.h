// The host's PostScript document: a DSC 3.0 document of its own, with the
// plug-in asked for its PostScript at the injection points between the
// parts:
//
//   [BEGINSTREAM] %!PS-Adobe-3.0 and the header comments, with
//   [DOCSUPPLIEDRES] after %%DocumentSuppliedResources:; %%EndComments;
//   [BEGINDEFAULTS] %%BeginDefaults ... %%EndDefaults [ENDDEFAULTS];
//   %%BeginProlog [BEGINPROLOG] the host's procedure set [ENDPROLOG]
//   %%EndProlog; %%BeginSetup [BEGINSETUP] the PPD features' PostScript
//   [ENDSETUP] %%EndSetup; each page as %%Page:, %%BeginPageSetup
//   [BEGINPAGESETUP] its geometry ... [ENDPAGESETUP] %%EndPageSetup, its
//   drawing, showpage and %%PageTrailer; %%Trailer [TRAILER] %%Pages: and
//   %%EOF [ENDSTREAM].
//
// The prolog defines what page setups and plug-ins rely on: mysetup (the
// matrix from device pixels to the page, set in each page's setup), startpage,
// pagesave (the save object of a page for the "Portability" output format),
// colspRefresh, featurebegin/featurecleanup (a feature's PostScript runs
// stopped, so that one a device lacks does not end the job), and short
// names for the drawing operators.
#pragma once

#include <string>
#include <string_view>

#include "pshost/render/pdev.h"

namespace vplat::pshost {

// The pages of a document go onto sheets: one each, or as many as
// "%PagePerSheet" asks, each page in its cell with a border unless a
// plug-in stores false in framenup. A page of another paper, turn or tray
// starts a new sheet. Collated copies that the host makes itself and
// "%PageOrder" BackToFront keep the sheets for the document's end.
void begin_document(Pdev& p);
void begin_page(Pdev& p);
void end_page(Pdev& p);
void end_sheet(Pdev& p);
// False when the job's output could not be written.
bool end_document(Pdev& p);

// A PostScript string literal of a text: ISO Latin-1, with '(', ')' and '\'
// escaped and every other byte outside printable ASCII written in octal, so
// that no text can end the string or the line it stands in.
std::string ps_string(std::u16string_view text);
// A number with at most three decimals.
std::string ps_number(double v);

}  // namespace vplat::pshost
