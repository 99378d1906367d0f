// Writing the host's PostScript document structure.
#include "pshost/render/ps_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

constexpr std::string_view kProcSet = "VplatPSHost 1.0 0";

constexpr std::string_view kProlog =
    "/m/moveto load def /l/lineto load def /c/curveto load def /h/closepath load def\n"
    "/f/fill load def /ef/eofill load def /s/stroke load def /n/newpath load def\n"
    "/rg/setrgbcolor load def /w/setlinewidth load def /rc/rectclip load def /rf/rectfill load def\n"
    "/startpage{gsave}bind def\n"
    "/colspRefresh{/DeviceRGB setcolorspace}bind def\n"
    "/featurebegin{countdictstack mark}bind def\n"
    "/featurecleanup{stopped{cleartomark countdictstack exch sub dup 0 gt{{end}repeat}{pop}ifelse\n"
    " $error/newerror false put}{cleartomark pop}ifelse}bind def\n"
    "/mysetup[1 0 0 1 0 0]def\n";

std::string format(const char* fmt, double a, double b, double c, double d) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

bool portability(const Pdev& p) { return p.settings->option("%OutputFormat") == "Portability"; }

std::string matrix(const Pdev& p) {
  const double s = 72.0 / p.dpi;
  const auto& a = p.imageable;
  std::string m = "[";
  auto put = [&](double v) { m += ps_number(v) + " "; };
  switch (p.rotation) {
    case 90:
      put(0), put(s), put(s), put(0), put(a[0]), put(a[1]);
      break;
    case 270:
      put(0), put(-s), put(-s), put(0), put(a[2]), put(a[3]);
      break;
    default:
      put(s), put(0), put(0), put(-s), put(a[0]), put(a[3]);
  }
  m.back() = ']';
  return m;
}

// The PPD features of the document in the order of their dependencies.
void write_features(Pdev& p) {
  std::vector<const HostFeature*> features;
  for (const HostFeature* f : p.settings->features().slots())
    if (!f->installable && f->keyword != "PageRegion") features.push_back(f);
  std::stable_sort(features.begin(), features.end(),
                   [](const HostFeature* a, const HostFeature* b) { return a->ppd->order < b->ppd->order; });
  for (const HostFeature* f : features) {
    const std::string option = p.settings->option(*f);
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
  p.inject(PSINJECT_BEGINSTREAM);
  const auto& a = p.imageable;
  const bool eps = p.settings->option("%OutputFormat") == "EPS";
  p.pending += eps ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
  p.pending += "%%Title: " + ps_string(p.document) + "\n";
  p.pending += "%%Creator: PostScript host driver\n";
  p.pending += "%%CreationDate: (" + creation_date() + ")\n";
  p.pending += format("%%%%BoundingBox: %.0f %.0f %.0f %.0f\n", std::floor(a[0]), std::floor(a[1]), std::ceil(a[2]),
                      std::ceil(a[3]));
  p.pending += "%%LanguageLevel: " + p.settings->option("%OutputPSLevel") + "\n";
  p.pending += "%%DocumentNeededResources: font Helvetica Helvetica-Bold\n";
  p.pending += "%%DocumentSuppliedResources: procset " + std::string(kProcSet) + "\n";
  p.inject(PSINJECT_DOCSUPPLIEDRES);
  p.pending += "%%Pages: (atend)\n";
  p.pending += std::string("%%Orientation: ") + (p.rotation ? "Landscape" : "Portrait") + "\n";
  p.pending += "%%EndComments\n";
  p.inject(PSINJECT_BEGINDEFAULTS);
  p.pending += "%%BeginDefaults\n";
  p.pending += format("%%%%PageBoundingBox: %.0f %.0f %.0f %.0f\n", std::floor(a[0]), std::floor(a[1]),
                      std::ceil(a[2]), std::ceil(a[3]));
  p.pending += "%%EndDefaults\n";
  p.inject(PSINJECT_ENDDEFAULTS);
  p.pending += "%%BeginProlog\n";
  p.inject(PSINJECT_BEGINPROLOG);
  p.pending += "%%BeginResource: procset " + std::string(kProcSet) + "\n";
  p.pending += std::string(kProlog);
  p.pending += "%%EndResource\n";
  p.inject(PSINJECT_ENDPROLOG);
  p.pending += "%%EndProlog\n";
  p.pending += "%%BeginSetup\n";
  p.inject(PSINJECT_BEGINSETUP);
  write_features(p);
  p.inject(PSINJECT_ENDSETUP);
  p.pending += "%%EndSetup\n";
  p.flush();
}

void begin_page(Pdev& p) {
  if (!p.header_written) begin_document(p);
  ++p.pages;
  p.in_page = true;
  p.pending += "%%Page: " + std::to_string(p.pages) + " " + std::to_string(p.pages) + "\n";
  p.pending += "%%BeginPageSetup\n";
  p.inject(PSINJECT_BEGINPAGESETUP);
  // Each page has its own geometry: a reset may have turned the page.
  p.pending += std::string("%%PageOrientation: ") + (p.rotation ? "Landscape" : "Portrait") + "\n";
  p.pending += "/mysetup " + matrix(p) + " def\n";
  p.pending += "startpage\n";
  p.pending += portability(p) ? "gsave userdict begin /pagesave save def end mysetup concat colspRefresh\n"
                              : "gsave mysetup concat colspRefresh\n";
  p.inject(PSINJECT_ENDPAGESETUP);
  p.pending += "%%EndPageSetup\n";
  p.flush();
}

void end_page(Pdev& p) {
  if (!p.in_page) return;
  p.in_page = false;
  if (portability(p)) p.pending += "userdict /pagesave get restore\n";
  p.pending += "grestore grestore\nshowpage\n%%PageTrailer\n";
  p.flush();
}

void end_document(Pdev& p) {
  if (!p.header_written) begin_document(p);
  end_page(p);
  p.pending += "%%Trailer\n";
  p.inject(PSINJECT_TRAILER);
  p.pending += "%%Pages: " + std::to_string(p.pages) + "\n%%EOF\n";
  if (p.settings->option("%CtrlDAfter") == "True") p.pending += '\x04';
  p.inject(PSINJECT_ENDSTREAM);
}

}  // namespace vplat::pshost
