// Outside texts made safe for PJL lines.
#include "drivershared/pjl_safe_text.h"

#include <type_traits>

namespace {

// Characters that could end a PJL line or string are replaced in place, by one template for both
// string widths. This test picks the candidates, and Neutralise then decides about quotes.
bool IsNeutralised(unsigned c) { return c < 0x20 || c == 0x7F || c == '"' || c == '\''; }

template <typename Char>
void Neutralise(std::basic_string<Char>& text, bool single_quotes_too) {
  for (Char& c : text) {
    const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c));
    if (!IsNeutralised(code)) continue;
    // Without the flag a single quote stays, being itself the replacement for a double quote.
    if (code == '\'' && !single_quotes_too) continue;
    if (code == '"' && !single_quotes_too)
      c = static_cast<Char>('\'');
    else
      c = static_cast<Char>(' ');
  }
}

}  // namespace

void NeutralisePjlText(std::u16string& text, bool single_quotes_too) { Neutralise(text, single_quotes_too); }

void NeutralisePjlText(std::string& text, bool single_quotes_too) { Neutralise(text, single_quotes_too); }
