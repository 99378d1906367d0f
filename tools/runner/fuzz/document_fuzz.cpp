// Fuzz entry point of the print runner's document reader: any bytes as a
// document. A refusal must say why; an accepted document must hold pages.
// What is JSON is the parser's call on the whole text: the reader never
// calls JSON what the parser refuses, nor refuses as no JSON what it takes.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto doc = runner::parse_document(text, ".", error);
  if (!doc && error.empty()) std::abort();
  if (doc && doc->page_count() == 0) std::abort();
  const auto pages = doc ? runner::read_every_page(*doc, error) : std::nullopt;
  if (doc && !pages && error.empty()) std::abort();
  if (pages && pages->size() != doc->page_count()) std::abort();
  const bool json = nlohmann::json::accept(text.begin(), text.end());
  if (json && error == "document: not valid JSON") std::abort();
  if (!json && pages) std::abort();
  return 0;
}
