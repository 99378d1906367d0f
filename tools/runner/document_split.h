// Finding where a document's JSON text holds what, without parsing it: the
// top-level object's keys and values as byte ranges, and the elements of
// its array values, so that a long document's pages can be parsed one at a
// time. Values are left to the JSON parser; this only checks that the text
// between and around them is structure and whitespace.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace runner {

// Bytes [begin, end) of the text.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A member of the top-level object: its key with the quotes, its value, and
// when the value is an array the span of each element.
struct Member {
  Span key;
  Span value;
  std::vector<Span> elements;
};

enum class Split {
  object,   // a top-level object, its members found
  other,    // the top-level value is no object (or there is none)
  invalid,  // not JSON: brackets, strings or separators out of place, or text after the object
};

// Splits `text`; `members` gets the top-level object's members in the order
// written. Iterative, and safe on any bytes.
Split split_document(std::string_view text, std::vector<Member>& members);

}  // namespace runner
