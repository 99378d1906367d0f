// The positional message formatter.
#include "positional_format.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Also bounds the placeholder count, and with it the highest automatic number and the argument
// arrays.
constexpr std::size_t kPlaceholderItemLimit = 19;
// Numbered placeholders go up to 9; unnumbered ones count up to the item limit.
constexpr int kMaxArgumentNumber = static_cast<int>(kPlaceholderItemLimit);

// `number` and `letter` have a meaning only when `placeholder` is set.
struct Item {
  bool placeholder = false;
  std::u16string text;  // literal text, or the placeholder as written
  int number = 0;
  char16_t letter = 0;
};

bool IsConversion(char16_t c) { return c == u's' || c == u'd' || c == u'S' || c == u'D'; }
bool TakesText(char16_t c) { return c == u's' || c == u'S'; }

// Length of the placeholder at `p` ('%' [1-9] letter), or 0 when none.
std::size_t PlaceholderLength(const WCHAR* p) {
  if (p[0] != u'%') return 0;
  if (IsConversion(p[1])) return 2;
  // p[2] is read only after p[1] proved to be a digit, so the test never passes the terminator.
  if (p[1] >= u'1' && p[1] <= u'9' && IsConversion(p[2])) return 3;
  return 0;
}

std::vector<Item> Split(const WCHAR* format, int& placeholders) {
  std::vector<Item> items;
  placeholders = 0;
  const WCHAR* p = format;
  while (*p && items.size() < kPlaceholderItemLimit) {
    if (const std::size_t n = PlaceholderLength(p)) {
      Item item;
      item.placeholder = true;
      item.text.assign(p, n);
      item.letter = p[n - 1];
      // In "%2s %d" the second placeholder also gets number 2, as one precedes it.
      item.number = n == 3 ? p[1] - u'0' : placeholders + 1;
      ++placeholders;
      items.push_back(std::move(item));
      p += n;
      continue;
    }
    Item literal;
    while (*p && !PlaceholderLength(p)) {
      // Consuming both signs at once keeps the second from starting a placeholder: "%%s" yields
      // the text "%s".
      if (p[0] == u'%' && p[1] == u'%') {
        literal.text += u'%';
        p += 2;
      } else {
        literal.text += *p++;
      }
    }
    items.push_back(std::move(literal));
  }
  // The rest is copied raw, so "%%" in it stays doubled.
  if (*p) {
    Item rest;
    rest.text.assign(p);
    items.push_back(std::move(rest));
  }
  return items;
}

}  // namespace

int FormatPositional(WCHAR* out, int max_chars, const WCHAR* format, va_list args) {
  if (!out || !format) return 0;
  int placeholders = 0;
  const std::vector<Item> items = Split(format, placeholders);

  // The kind each used number takes: its first placeholder's letter.
  char16_t kinds[kMaxArgumentNumber + 1] = {};
  // Needs the final count from Split; the comparison also keeps the index within the arrays.
  for (const Item& item : items)
    if (item.placeholder && item.number <= placeholders && !kinds[item.number]) kinds[item.number] = item.letter;

  const WCHAR* texts[kMaxArgumentNumber + 1] = {};
  int numbers[kMaxArgumentNumber + 1] = {};
  // A va_list can only be read forwards, so arguments are fetched by number before any output:
  // "%2s and %1d" takes the int first, then the text.
  for (int n = 1; n <= kMaxArgumentNumber; ++n) {
    if (!kinds[n]) continue;
    if (TakesText(kinds[n])) texts[n] = va_arg(args, const WCHAR*);
    else numbers[n] = va_arg(args, int);
  }

  std::u16string result;
  for (const Item& item : items) {
    std::u16string piece;
    if (!item.placeholder || item.number > placeholders) {
      piece = item.text;
    } else if (item.letter == u's') {
      if (const WCHAR* t = texts[item.number]) piece = t;
    } else if (item.letter == u'd') {
      for (char c : std::to_string(numbers[item.number])) piece += static_cast<char16_t>(c);
    }
    // With max_chars 10 and 6 characters written, a piece of 3 fits and one of 4 is skipped,
    // leaving room for the terminator.
    if (max_chars != 0 && static_cast<long long>(result.size() + piece.size()) >= max_chars) continue;
    result += piece;
  }
  std::memcpy(out, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(result.size());
}

// Takes the arguments themselves, whereas FormatPositional takes a va_list.
int FormatPositionalV(WCHAR* out, int max_chars, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatPositional(out, max_chars, format, args);
  va_end(args);
  return n;
}
