// Printer addresses fit for a web page's address.
#include "drivershared/network_address.h"

namespace {

// An address is judged by its characters first: digits and points alone must form an IPv4 address,
// while a text with another character must form a host name. Both checks take the text apart at
// its points through NextPart, which shortens the view it is given and reports whether a point
// followed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLabelCharacter(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// The text up to the next point (all of it without one), taken off `rest`.
std::string_view NextPart(std::string_view& rest, bool& more) {
  const std::size_t dot = rest.find('.');
  const std::string_view part = rest.substr(0, dot);
  // A point at the very end still sets `more`, so the caller goes round once more, meets an empty
  // part and refuses "printer.example.".
  more = dot != std::string_view::npos;
  rest = more ? rest.substr(dot + 1) : std::string_view();
  return part;
}

bool IsIpv4Address(std::string_view text) {
  int parts = 0;
  bool more = true;
  while (more) {
    const std::string_view part = NextPart(text, more);
    // At most three digits also keeps `value` at 999 or less, so it cannot overflow.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    int value = 0;
    for (const char c : part) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
  }
  return parts == 4;
}

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  bool more = true;
  while (more) {
    const std::string_view label = NextPart(text, more);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!IsLabelCharacter(c)) return false;
  }
  return true;
}

}  // namespace

bool IsPlainNetworkAddress(std::string_view address) {
  // An empty text counts as digits and points, and IsIpv4Address refuses its empty first part.
  const bool digits_and_points = address.find_first_not_of("0123456789.") == std::string_view::npos;
  return digits_and_points ? IsIpv4Address(address) : IsHostName(address);
}
