// Fuzz entry point of the reader of feature lists (the host's printer data
// "FeatureKeyword" and its option answers): the first byte gives the length
// of the keyword asked for, which the input's next bytes hold; the rest is
// the list, in a buffer of its own size so that the sanitizer sees any read
// past it. A value found must lie inside the list.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "functions/rendering_function.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t keyword_length = std::min<std::size_t>(data[0], size - 1);
  const std::string_view keyword(reinterpret_cast<const char*>(data + 1), keyword_length);
  const std::vector<char> list(data + 1 + keyword_length, data + size);
  std::string_view value;
  if (tamsrend::FindFeatureValue(list, keyword, value)) {
    if (value.data() < list.data() || value.data() + value.size() > list.data() + list.size()) std::abort();
  }
  return 0;
}
