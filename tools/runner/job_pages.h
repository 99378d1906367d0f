// What a printed job holds of its document, for the runner's last line:
// every page, but for an EPS file of the PostScript driver, which holds
// the document's first sheet alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace runner {

struct Package;

struct JobPages {
  std::size_t pages = 0;  // the document's pages in the job
  bool eps = false;       // the job is an EPS file of the document's first sheet
};

// The pages of a document of `document_pages` that the job printed with
// `devmode` (the job's DEVMODE of the package's driver) holds.
JobPages job_pages(const Package& p, std::span<const std::uint8_t> devmode, std::size_t document_pages);

}  // namespace runner
