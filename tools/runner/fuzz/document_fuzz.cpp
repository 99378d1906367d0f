// Fuzz entry point of the print runner's document reader: any bytes as a
// document. A refusal must say why; an accepted document must hold pages.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto doc = runner::parse_document(std::string(reinterpret_cast<const char*>(data), size), ".", error);
  if (!doc && error.empty()) std::abort();
  if (doc && doc->pages.empty()) std::abort();
  return 0;
}
