// A small JSON scanner: structure, strings and scalar runs, no values.
#include "document_split.h"

namespace runner {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Ends a run of scalar bytes (a number or a literal, checked by the parser).
// The parser takes a zero byte for the end of the text, so a run handed to
// it must not hold one.
bool ends_scalar(char c) {
  return is_space(c) || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"' || c == 0;
}

// A value's first byte. The parser would skip a byte order mark at the
// start of a range, so nothing else may start a run handed to it.
bool starts_scalar(char c) { return c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n'; }

// The end of the string starting at `i` (just past its closing quote), or 0
// when it is not closed.
std::size_t string_end(std::string_view t, std::size_t i) {
  const std::size_t n = t.size();
  for (std::size_t j = i + 1; j < n; ++j) {
    if (t[j] == '"') return j + 1;
    if (t[j] == '\\') ++j;  // the escaped byte cannot close the string
  }
  return 0;
}

enum class Want { key_or_close, key, colon, value, value_or_close, comma_or_close };

}  // namespace

Split split_document(std::string_view t, std::vector<Member>& members) {
  members.clear();
  const std::size_t n = t.size();
  std::size_t i = 0;
  if (n >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // as the parser, which skips it there only
  while (i < n && is_space(t[i])) ++i;
  if (i == n || t[i] != '{') return Split::other;

  // The open brackets, outermost first; a member's value opens at depth 1,
  // an element of it at depth 2.
  std::vector<char> open{'{'};
  std::size_t value_start[3] = {i, 0, 0};
  Want want = Want::key_or_close;
  ++i;

  // A value of the container at depth `depth` (its holder's index) ends at `end`.
  auto finished = [&](std::size_t depth, std::size_t begin, std::size_t end) {
    if (depth == 1) members.back().value = {begin, end};
    else if (depth == 2 && open[1] == '[') members.back().elements.push_back({begin, end});
    want = Want::comma_or_close;
  };

  for (;;) {
    while (i < n && is_space(t[i])) ++i;
    if (i == n) return Split::invalid;
    const char c = t[i];
    const std::size_t depth = open.size();
    if ((c == '}' || c == ']') && (want == Want::comma_or_close || (c == '}' && want == Want::key_or_close) ||
                                   (c == ']' && want == Want::value_or_close))) {
      if (open.back() != (c == '}' ? '{' : '[')) return Split::invalid;
      open.pop_back();
      ++i;
      if (open.empty()) {
        // As the parser, which stops reading at a zero byte.
        while (i < n && is_space(t[i])) ++i;
        return i == n || t[i] == 0 ? Split::object : Split::invalid;
      }
      if (depth - 1 <= 2) finished(depth - 1, value_start[depth - 1], i);
      else want = Want::comma_or_close;
      continue;
    }
    switch (want) {
      case Want::colon:
        if (c != ':') return Split::invalid;
        ++i;
        want = Want::value;
        continue;
      case Want::comma_or_close:
        if (c != ',') return Split::invalid;
        ++i;
        want = open.back() == '{' ? Want::key : Want::value;
        continue;
      case Want::key_or_close:
      case Want::key: {
        if (c != '"') return Split::invalid;
        const std::size_t end = string_end(t, i);
        if (!end) return Split::invalid;
        if (depth == 1) members.push_back({{i, end}, {}, {}});
        i = end;
        want = Want::colon;
        continue;
      }
      case Want::value:
      case Want::value_or_close:
        break;
    }
    if (c == '{' || c == '[') {
      if (depth <= 2) value_start[depth] = i;
      open.push_back(c);
      ++i;
      want = c == '{' ? Want::key_or_close : Want::value_or_close;
      continue;
    }
    std::size_t end = 0;
    if (c == '"') {
      end = string_end(t, i);
      if (!end) return Split::invalid;
    } else {
      if (!starts_scalar(c)) return Split::invalid;
      end = i + 1;
      while (end < n && !ends_scalar(t[end])) ++end;
    }
    finished(depth, i, end);
    i = end;
  }
}

}  // namespace runner
