// Writing the host's PostScript document structure.
#include "pshost/render/ps_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pshost/render/ps_text.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

constexpr std::string_view kProcSet = "VplatPSHost 1.0 0";

constexpr std::string_view kProlog =
    "/m/moveto load def /l/lineto load def /c/curveto load def /h/closepath load def\n"
    "/f/fill load def /ef/eofill load def /s/stroke load def /n/newpath load def\n"
    "/rg/setrgbcolor load def /w/setlinewidth load def /rc/rectclip load def /rf/rectfill load def\n"
    "/g/setgray load def /G{moveto glyphshow}bind def /S{moveto show}bind def\n"
    // A page begins in its cell of the sheet (vph_base: where the cell
    // puts it), in negative when the job asks; the plug-ins call startpage
    // again when they turn a sheet. Borders around the cells unless a
    // plug-in stores false.
    "/vph_cell matrix def /framenup true def /vph_negative false def\n"
    "/startpage{gsave vph_cell concat userdict/vph_base matrix currentmatrix put\n"
    " vph_negative{{1 exch sub}settransfer}if}bind def\n"
    // A page of a sheet of several, once its setup is done: what a plug-in
    // made of the page on its paper in the setup (a turn of the page, with
    // mysetup the page's matrix and vph_base its cell) is made of the sheet
    // instead, so that the sheet turns as one and its pages keep their
    // order.
    "/vph_place{matrix currentmatrix vph_base matrix invertmatrix matrix concatmatrix\n"
    " mysetup matrix invertmatrix exch matrix concatmatrix\n"
    " mysetup vph_cell matrix concatmatrix exch matrix concatmatrix\n"
    " vph_cell matrix invertmatrix vph_base matrix concatmatrix matrix concatmatrix setmatrix}bind def\n"
    // The copies of the document the job writes after the first that are
    // printed (a printer that collates prints its copies of the first).
    "/vph_sets 1 def\n"
    "/featurebegin{countdictstack mark}bind def\n"
    "/featurecleanup{stopped{cleartomark countdictstack exch sub dup 0 gt{{end}repeat}{pop}ifelse\n"
    " $error/newerror false put}{cleartomark pop}ifelse}bind def\n"
    "/mysetup[1 0 0 1 0 0]def\n";
// The error handler the job sends when the user asks for it: a PostScript
// error prints the page as far as it went, with the error and the command
// that raised it at the page's foot, where a printer otherwise ends the
// job without a word. Level 1 operators only, so that every level's job
// can carry it.
constexpr std::string_view kErrorHandlerProcSet = "VplatPSHostErrorHandler 1.0 0";
constexpr std::string_view kErrorHandler =
    "userdict/vph_ehdict 2 dict dup begin\n"
    "/buf 128 string def\n"
    "/text{dup type/stringtype ne{buf cvs}if}bind def\n"
    "end put\n"
    "errordict/handleerror{$error begin newerror{/newerror false def\n"
    " userdict/vph_ehdict get begin grestoreall initgraphics\n"
    " 1 setgray 36 36 moveto 540 0 rlineto 0 60 rlineto -540 0 rlineto closepath fill 0 setgray\n"
    " /Courier-Bold findfont 12 scalefont setfont\n"
    " 48 78 moveto(ERROR: )show errorname text show\n"
    " 48 60 moveto(OFFENDING COMMAND: )show/command load text show\n"
    " 48 42 moveto(The job ends here.)show\n"
    " showpage end}if end}bind put\n";

constexpr std::string_view kColorSpace[] = {"/colspRefresh{/DeviceRGB setcolorspace}bind def\n",
                                            "/colspRefresh{/DeviceGray setcolorspace}bind def\n"};

std::string format(const char* fmt, double a, double b, double c, double d) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

bool portability(const Pdev& p) { return p.settings->option("%OutputFormat") == "Portability"; }
// An EPS file is a picture that other documents place on their pages: it
// sets up no device (no PPD feature code, copies or setpagedevice, which
// would end the page it is placed on), changes no errordict (the
// document's errors are the document's to handle) and ends without Ctrl-D.
bool eps(const Pdev& p) { return p.settings->option("%OutputFormat") == "EPS"; }

bool error_handler(const Pdev& p) { return p.settings->option("%PSErrorHandler") == "True" && !eps(p); }

// A matrix, with the digits a page needs to keep its place.
std::string matrix_text(const Affine& m) {
  auto put = [](double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", std::abs(v) < 5e-7 ? 0.0 : v);
    std::string t = buf;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
  };
  return "[" + put(m.a) + " " + put(m.b) + " " + put(m.c) + " " + put(m.d) + " " + put(m.e) + " " + put(m.f) + "]";
}

PageFrame frame_of(const Pdev& p) { return PageFrame{p.imageable, p.rotation}; }

// The PPD features of the document in the order of their dependencies.
void write_features(Pdev& p) {
  std::vector<const HostFeature*> features;
  for (const HostFeature* f : p.settings->features().slots())
    if (!f->installable && f->keyword != "PageRegion") features.push_back(f);
  std::stable_sort(features.begin(), features.end(),
                   [](const HostFeature* a, const HostFeature* b) { return a->ppd->order < b->ppd->order; });
  for (const HostFeature* f : features) {
    const bool booklet_sides = p.sheet.booklet && p.sheet.duplex && f->keyword == "Duplex";
    const std::string option = booklet_sides ? std::string(kBookletDuplex) : p.settings->option(*f);
    const int i = f->option_index(option);
    if (i < 0) continue;
    const HostOption& o = f->options[static_cast<std::size_t>(i)];
    if (o.invocation.empty()) continue;
    p.pending += "featurebegin{\n";
    if (o.keyword == kCustomPageSizeOption) {
      const auto c = p.settings->custom_size();
      auto pt = [](std::uint32_t um) { return ps_number(um * 72.0 / 25400.0); };
      p.pending += "%%BeginFeature: *CustomPageSize True\n" + pt(c[0]) + " " + pt(c[1]) + " " + pt(c[2]) + " " +
                   pt(c[3]) + " " + std::to_string(c[4]) + "\n";
    } else {
      p.pending += "%%BeginFeature: *" + f->keyword + " " + o.keyword + "\n";
    }
    p.pending += o.invocation + "\n%%EndFeature\n}featurecleanup\n";
  }
}

// How the job's sheets are made: pages per sheet, the copies the host
// writes itself, and the page order.
void plan_sheets(Pdev& p) {
  SheetState& s = p.sheet;
  const DEVMODEW& dm = p.settings->public_part();
  // A booklet's pages are recorded one by one; the document's end lays
  // them out two a side in the booklet's order.
  const std::string nup = p.settings->option("%PagePerSheet");
  s.booklet = nup == "Booklet";
  s.pages_per_sheet = s.booklet ? 1 : std::max(1, std::atoi(nup.c_str()));
  // An EPS file is one page: the document's first sheet, written at its
  // end, once.
  s.eps = eps(p);
  const int copies = std::max<int>(1, dm.dmCopies);
  s.sets = dm.dmCollate == DMCOLLATE_TRUE && !s.eps ? copies : 1;
  s.duplex = (s.booklet && p.settings->booklet_two_sided()) || dm.dmDuplex == DMDUP_VERTICAL || dm.dmDuplex == DMDUP_HORIZONTAL;
  s.reverse = p.settings->option("%PageOrder") == "BackToFront";
  s.hold = s.reverse || s.booklet || s.eps;
  s.keep = s.hold || s.sets > 1;
  s.mirror = p.settings->option("%Mirroring") == "True";
  s.negative = p.settings->option("%Negative") == "True";
}

// What begins a sheet: in negative, its imageable area painted white, which
// the negative's transfer prints black.
std::string sheet_start(const Pdev& p, const PageFrame& frame) {
  if (!p.sheet.negative) return {};
  const auto& a = frame.imageable;
  return "gsave{1 exch sub}settransfer 1 g " + ps_number(a[0]) + " " + ps_number(a[1]) + " " +
         ps_number(a[2] - a[0]) + " " + ps_number(a[3] - a[1]) + " rf grestore\n";
}

// The page's matrix, mirrored when the job asks.
Affine page_setup_matrix(const Pdev& p) {
  const PageFrame frame = frame_of(p);
  const Affine m = page_matrix(frame, p.dpi);
  return p.sheet.mirror ? m.then(mirror_matrix(frame)) : m;
}

// The cells of a sheet of pages of this frame, mirrored with the pages.
std::vector<Affine> cells_of(const SheetState& s, const PageFrame& frame, int pages) {
  std::vector<Affine> cells = sheet_cells(frame, pages);
  return s.mirror ? mirrored_cells(frame, std::move(cells)) : cells;
}

// An EPS file's picture stands upright: the paper turned so that the top
// of its first page is the picture's top (a landscape page lies turned on
// the paper, and so do the pages of a sheet whose grid is turned). A
// quarter, a half or no turn, by where the page's downward direction points
// on the paper; moved so that the picture's box starts where the imageable
// area does. `box` gets the picture's box.
Affine upright_turn(const Pdev& p, std::array<double, 4>& box) {
  Affine page = page_setup_matrix(p);
  const std::vector<Affine> cells = cells_of(p.sheet, frame_of(p), p.sheet.booklet ? 2 : p.sheet.pages_per_sheet);
  if (!cells.empty()) page = page.then(cells.front());
  Affine turn;
  if (std::abs(page.c) > std::abs(page.d))
    turn = page.c > 0 ? Affine{0, -1, 1, 0, 0, 0} : Affine{0, 1, -1, 0, 0, 0};
  else if (page.d > 0)
    turn = Affine{-1, 0, 0, -1, 0, 0};
  const auto& a = p.imageable;
  const auto c1 = turn.apply(a[0], a[1]), c2 = turn.apply(a[2], a[3]);
  turn.e = a[0] - std::min(c1[0], c2[0]);
  turn.f = a[1] - std::min(c1[1], c2[1]);
  box = {a[0], a[1], a[0] + std::abs(c2[0] - c1[0]), a[1] + std::abs(c2[1] - c1[1])};
  return turn;
}

bool is_identity(const Affine& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

// The copies: uncollated ones are the printer's. Collated ones are the
// printer's where the PPD offers collation and the printer, asked in the
// job, does collate; otherwise (Ghostscript keeps no Collate) the job's
// further copies of the document print.
void write_copies(Pdev& p) {
  const SheetState& s = p.sheet;
  const int copies = std::max<int>(1, p.settings->public_part().dmCopies);
  if (copies < 2) return;
  const HostFeature* collate = p.settings->features().find("Collate");
  const bool printer_collates = collate && !is_off_option(p.settings->option(*collate));
  const std::string n = std::to_string(copies);
  if (s.sets > 1 && !printer_collates) {
    p.pending += "/vph_sets " + n + " def\n";
    return;
  }
  p.pending += "featurebegin{\n%%BeginNonPPDFeature: NumCopies " + n + "\n";
  p.pending += "<</NumCopies " + n + ">> setpagedevice\n";
  p.pending += "%%EndNonPPDFeature\n}featurecleanup\n";
  if (s.sets > 1)
    p.pending += "/vph_sets currentpagedevice /Collate known{currentpagedevice /Collate get}{false}ifelse\n"
                 "{1}{<</NumCopies 1>> setpagedevice " + n + "}ifelse def\n";
}

// What the pages of one sheet share: the paper, its turn and the tray.
std::string sheet_key(const Pdev& p) {
  return ps_number(p.paper_w) + " " + ps_number(p.paper_h) + " " + std::to_string(p.rotation) + " " +
         p.settings->option("InputSlot");
}

std::string creation_date() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return buf;
}

}  // namespace

std::string ps_number(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", std::abs(v) < 0.0005 ? 0.0 : v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string ps_string(std::u16string_view text) {
  std::string out = "(";
  for (char16_t c : text) {
    const unsigned v = c < 0x100 ? c : '?';
    if (v == '(' || v == ')' || v == '\\') {
      out += '\\';
      out += static_cast<char>(v);
    } else if (v < 0x20 || v >= 0x7F) {
      char oct[8];
      std::snprintf(oct, sizeof oct, "\\%03o", v);
      out += oct;
    } else {
      out += static_cast<char>(v);
    }
  }
  return out + ")";
}

void begin_document(Pdev& p) {
  p.header_written = true;
  plan_sheets(p);
  p.inject(PSINJECT_BEGINSTREAM);
  // The picture of an EPS file stands upright in its own box; a job's
  // pages are the paper's.
  std::array<double, 4> a = p.imageable;
  const Affine turn = p.sheet.eps ? upright_turn(p, a) : Affine{};
  const bool landscape = p.rotation && !p.sheet.eps;
  p.pending += p.sheet.eps ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
  p.pending += "%%Title: " + ps_string(p.document) + "\n";
  p.pending += "%%Creator: PostScript host driver\n";
  p.pending += "%%CreationDate: (" + creation_date() + ")\n";
  p.pending += format("%%%%BoundingBox: %.0f %.0f %.0f %.0f\n", std::floor(a[0]), std::floor(a[1]), std::ceil(a[2]),
                      std::ceil(a[3]));
  p.pending += "%%LanguageLevel: " + p.settings->option("%OutputPSLevel") + "\n";
  p.pending += "%%DocumentNeededResources: (atend)\n";
  p.pending += "%%DocumentSuppliedResources: procset " + std::string(kProcSet) + "\n";
  p.inject(PSINJECT_DOCSUPPLIEDRES);
  if (error_handler(p)) p.pending += "%%+ procset " + std::string(kErrorHandlerProcSet) + "\n";
  p.pending += "%%Pages: (atend)\n";
  p.pending += std::string("%%Orientation: ") + (landscape ? "Landscape" : "Portrait") + "\n";
  p.pending += "%%EndComments\n";
  p.inject(PSINJECT_BEGINDEFAULTS);
  p.pending += "%%BeginDefaults\n";
  p.pending += format("%%%%PageBoundingBox: %.0f %.0f %.0f %.0f\n", std::floor(a[0]), std::floor(a[1]),
                      std::ceil(a[2]), std::ceil(a[3]));
  p.pending += "%%EndDefaults\n";
  p.inject(PSINJECT_ENDDEFAULTS);
  p.pending += "%%BeginProlog\n";
  p.inject(PSINJECT_BEGINPROLOG);
  // The error handler first, so that it stands for the whole job.
  if (error_handler(p))
    p.pending += "%%BeginResource: procset " + std::string(kErrorHandlerProcSet) + "\n" + std::string(kErrorHandler) +
                 "%%EndResource\n";
  p.pending += "%%BeginResource: procset " + std::string(kProcSet) + "\n";
  p.pending += std::string(kProlog);
  p.pending += kColorSpace[p.settings->monochrome() ? 1 : 0];
  p.pending += "%%EndResource\n";
  p.inject(PSINJECT_ENDPROLOG);
  p.pending += "%%EndProlog\n";
  p.pending += "%%BeginSetup\n";
  p.inject(PSINJECT_BEGINSETUP);
  if (!p.sheet.eps) {
    write_features(p);
    write_copies(p);
  }
  if (!is_identity(turn)) p.pending += matrix_text(turn) + " concat\n";
  if (p.sheet.negative) p.pending += "/vph_negative true def\n";
  p.inject(PSINJECT_ENDSETUP);
  p.pending += "%%EndSetup\n";
  p.flush();
}

void begin_page(Pdev& p) {
  if (!p.header_written) begin_document(p);
  p.in_page = true;
  SheetState& s = p.sheet;
  // A page of another paper, turn or tray starts a sheet of its own, as the
  // plug-ins count sheets.
  const std::string key = sheet_key(p);
  if (s.position > 0 && (s.position >= s.pages_per_sheet || key != s.key)) end_sheet(p);
  const bool first = s.position == 0;
  // A booklet's page is recorded without its place: the side it goes on
  // gives it its cell and the sheet's comments.
  const bool sheet_comments = first && !s.booklet;
  if (first) {
    s.key = key;
    s.cells = s.booklet ? std::vector<Affine>{} : cells_of(s, frame_of(p), s.pages_per_sheet);
    if (!s.hold) {
      ++s.ordinal;
      p.pending += "%%Page: " + std::to_string(s.ordinal) + " " + std::to_string(s.ordinal) + "\n";
      p.flush();
    }
    // An EPS file's sheets after its first are not kept.
    if (s.eps && !s.booklet && !s.kept.empty()) {
      s.dropped.clear();
      s.recording = &s.dropped;
    } else if (s.keep) {
      s.recording = &s.kept.emplace_back();
    }
    if (s.booklet) s.frames.push_back(frame_of(p));
    if (p.fonts) p.fonts->new_sheet();
    if (sheet_comments) p.pending += "%%BeginPageSetup\n" + sheet_start(p, frame_of(p));
  }
  const std::size_t cell = static_cast<std::size_t>(s.position++);
  p.inject(PSINJECT_BEGINPAGESETUP);
  // Each page has its own geometry: a reset may have turned the page.
  if (sheet_comments)
    p.pending += std::string("%%PageOrientation: ") + (p.rotation && !s.eps ? "Landscape" : "Portrait") + "\n";
  p.pending += "/mysetup " + matrix_text(page_setup_matrix(p)) + " def\n";
  if (cell < s.cells.size()) p.pending += "/vph_cell " + matrix_text(s.cells[cell]) + " def\n";
  p.pending += "startpage\n";
  p.pending += portability(p) ? "gsave userdict begin /pagesave save def end mysetup concat colspRefresh\n"
                              : "gsave mysetup concat colspRefresh\n";
  p.inject(PSINJECT_ENDPAGESETUP);
  if (s.booklet || cell < s.cells.size()) p.pending += "vph_place\n";
  if (sheet_comments) p.pending += "%%EndPageSetup\n";
  p.flush();
}

void end_page(Pdev& p) {
  if (!p.in_page) return;
  p.in_page = false;
  SheetState& s = p.sheet;
  if (s.booklet || !s.cells.empty()) {
    // The page's border, a point wide at the page's own size, drawn where
    // the page stands (each drawing call restores the page's state).
    p.pending += "framenup{gsave 0 g " + ps_number(p.dpi / 72.0) + " w 0 0 " + std::to_string(p.size.cx) + " " +
                 std::to_string(p.size.cy) + " rectstroke grestore}if\n";
  }
  if (portability(p)) p.pending += "userdict /pagesave get restore\n";
  p.pending += "grestore grestore\n";
  if (s.position >= s.pages_per_sheet) end_sheet(p);
  p.flush();
}

void end_sheet(Pdev& p) {
  SheetState& s = p.sheet;
  if (s.position == 0) return;
  if (!s.booklet) p.pending += "showpage\n%%PageTrailer\n";
  p.flush();
  s.recording = nullptr;
  s.position = 0;
}

namespace {

constexpr std::string_view kBlankSheet = "%%BeginPageSetup\n%%EndPageSetup\nshowpage\n%%PageTrailer\n";

// The kept sheets of one copy of the document in the order they print: back
// to front keeps each sheet's two sides together.
std::vector<std::string_view> copy_order(const SheetState& s) {
  std::vector<std::string_view> sides(s.kept.begin(), s.kept.end());
  if (!s.reverse) return sides;
  const std::size_t per_sheet = s.duplex ? 2 : 1;
  if (sides.size() % per_sheet) sides.push_back(kBlankSheet);
  std::vector<std::string_view> out;
  for (std::size_t i = sides.size(); i >= per_sheet; i -= per_sheet)
    out.insert(out.end(), sides.begin() + static_cast<std::ptrdiff_t>(i - per_sheet),
               sides.begin() + static_cast<std::ptrdiff_t>(i));
  return out;
}

// The booklet's sides from its recorded pages, as the sheets fold into a
// book bound on the left: the pages rounded up to a multiple of four, the
// sheet k's outer side has the page m - 2k left of the page 2k + 1, its
// inner side the page 2k + 2 left of m - 2k - 1 (pages counted from 1,
// those past the document's end left blank).
void lay_out_booklet(Pdev& p) {
  SheetState& s = p.sheet;
  const std::vector<std::string> pages = std::move(s.kept);
  s.kept.clear();
  const std::size_t n = std::min(pages.size(), s.frames.size());
  const std::size_t m = (n + 3) / 4 * 4;
  for (std::size_t k = 0; k < m / 4; ++k) {
    const std::size_t sides[2][2] = {{m - 2 * k, 2 * k + 1}, {2 * k + 2, m - 2 * k - 1}};
    for (const auto& side : sides) {
      // A side of no page (the back of a one-page booklet) takes the first page's paper.
      const std::size_t any = std::min({side[0], side[1], n});
      std::string out = "%%BeginPageSetup\n" + sheet_start(p, s.frames[any - 1]) + "%%EndPageSetup\n";
      for (std::size_t slot = 0; slot < 2; ++slot) {
        const std::size_t page = side[slot];
        if (page > n) continue;
        const std::vector<Affine> cells = cells_of(s, s.frames[page - 1], 2);
        if (slot < cells.size()) out += "/vph_cell " + matrix_text(cells[slot]) + " def\n";
        out += pages[page - 1];
      }
      s.kept.push_back(out + "showpage\n%%PageTrailer\n");
    }
  }
}

bool write_kept(Pdev& p, std::string_view sheet) {
  SheetState& s = p.sheet;
  ++s.ordinal;
  p.pending += "%%Page: " + std::to_string(s.ordinal) + " " + std::to_string(s.ordinal) + "\n";
  p.pending += sheet;
  return p.flush();
}

// The sheets kept for the document's end: the first copy when it was held,
// then the further copies, each skipped by a printer that prints the
// copies itself. With two-sided printing a copy of an odd number of sides
// ends with a blank one, so that the next copy starts on a sheet of its own.
bool write_copies_kept(Pdev& p) {
  SheetState& s = p.sheet;
  if (!s.keep) return true;
  if (s.eps) {
    if (!s.kept.empty() && !write_kept(p, s.kept.front())) return false;
    s.kept.clear();
    return p.flush();
  }
  const std::vector<std::string_view> order = copy_order(s);
  if (s.hold)
    for (std::string_view sheet : order)
      if (!write_kept(p, sheet)) return false;
  for (int set = 2; set <= s.sets; ++set) {
    const std::string marker = "%%VPHEndOfCopy " + std::to_string(set);
    p.pending += "vph_sets " + std::to_string(set) + " lt{currentfile 0(" + marker +
                 "\\n)/SubFileDecode filter flushfile}if\n";
    if (s.duplex && order.size() % 2 && !write_kept(p, kBlankSheet)) return false;
    for (std::string_view sheet : order)
      if (!write_kept(p, sheet)) return false;
    p.pending += marker + "\n";
  }
  s.kept.clear();
  return p.flush();
}

}  // namespace

bool end_document(Pdev& p) {
  if (!p.header_written) begin_document(p);
  end_page(p);
  end_sheet(p);
  if (p.sheet.booklet) lay_out_booklet(p);
  if (!write_copies_kept(p)) return false;
  p.pending += "%%Trailer\n";
  p.inject(PSINJECT_TRAILER);
  p.pending += p.fonts ? p.fonts->needed_resources() : "%%DocumentNeededResources:\n";
  p.pending += "%%Pages: " + std::to_string(p.sheet.ordinal) + "\n%%EOF\n";
  if (p.settings->option("%CtrlDAfter") == "True" && !p.sheet.eps) p.pending += '\x04';
  p.inject(PSINJECT_ENDSTREAM);
  return p.flush();
}

}  // namespace vplat::pshost
