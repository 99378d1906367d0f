// Fuzz entry point of whole print runner documents: any bytes as a
// document, and a document the runner reads printed on the sample printer
// with its job settings, as vorl-print prints it. The spooled job must be
// a stream the test decoder reads to its end.
//
// Pictures are taken from the sample documents' folder only: a fuzzed name
// must not make the entry read the host's files.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "document.h"
#include "fuzz_printer.h"
#include "package.h"
#include "render.h"
#include "vplat/spooler.h"
#include "xl_decoder.h"

namespace {

using vorlgfx::fuzzing::check;

bool InsideFolder(const std::filesystem::path& file) {
  if (file.empty() || file.is_absolute()) return false;
  for (const auto& part : file)
    if (part == "..") return false;
  return true;
}

// Whether every page can be read and every picture names a file of the
// document's folder.
bool PagesReadWithPicturesInFolder(const runner::Document& doc) {
  std::string error;
  const auto pages = runner::read_every_page(doc, error);
  if (!pages) return false;
  for (const runner::Page& page : *pages)
    for (const runner::Item& item : page.items)
      if (const auto* image = std::get_if<runner::Image>(&item); image && !InsideFolder(image->file)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const runner::Package& package = vorlgfx::fuzzing::SamplePackage("vorl-document-fuzz");
  std::string error;
  const auto doc = runner::parse_document(std::string(reinterpret_cast<const char*>(data), size),
                                          VORL_SAMPLE_DOCUMENTS, error);
  if (!doc || !PagesReadWithPicturesInFolder(*doc)) return 0;
  const auto devmode = runner::job_devmode(package, doc->settings, error);
  if (!devmode) return 0;
  const auto job = runner::print_document(*doc, package.printer, *devmode, nullptr, error);
  if (!job) return 0;
  if (const auto file = vplat::spool_file_of_job(*job)) {
    std::ifstream f(*file, std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    check(vtest::xl::DecodeJob(stream).ok);
  }
  return 0;
}
