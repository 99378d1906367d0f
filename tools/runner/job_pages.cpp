// The pages a printed job holds.
#include "job_pages.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "package.h"
#include "pshost/core/settings.h"
#include "vplat/machine.h"

namespace runner {

JobPages job_pages(const Package& p, std::span<const std::uint8_t> devmode, std::size_t document_pages) {
  JobPages all{document_pages, false};
  if (p.feature_keywords.empty()) return all;
  namespace ph = vplat::pshost;
  auto features =
      ph::load_feature_set(std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(p.data));
  if (!features) return all;
  ph::Settings settings(features, vplat::from_utf8(p.printer));
  settings.merge(devmode);
  if (settings.option("%OutputFormat") != "EPS") return all;
  // The host's first sheet: the first pages, as many as a sheet takes; of
  // a booklet, the outer side of its first sheet, the last page of the
  // booklet (one of the document's when the pages fill the booklet's
  // sheets) beside the first.
  const std::string per_sheet = settings.option("%PagePerSheet");
  const std::size_t n = document_pages;
  if (per_sheet == "Booklet") return JobPages{n >= 4 && n % 4 == 0 ? 2 : std::min<std::size_t>(n, 1), true};
  const auto cells = static_cast<std::size_t>(std::max(1, std::atoi(per_sheet.c_str())));
  return JobPages{std::min(n, cells), true};
}

}  // namespace runner
