// Reading a PPD file: statements of the form
//   *MainKeyword[ Option[/Translation]]: Value
// where a value is a quoted string (which may run over several lines and is
// then followed by *End), or the rest of the line.
#include "pshost/core/ppd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vplat::pshost {
namespace {

// Longest main or option keyword taken, in bytes; Reader::next skips a statement with a longer one
// and reads on, so it does not fail the file.
constexpr std::size_t kMaxKeyword = 64;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Keywords travel as NUL-ended text (the installed options' printer data)
// and into PostScript comments: one with a control character is not taken.
bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Letters, digits, '-', '_' and '.' only, which keeps out the blanks and delimiters that would end
// a PostScript name. An empty text passes, so the caller checks for that first.
bool is_font_name(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
}

// '\r' counts as a blank here because lines are cut at '\n' alone, which leaves it at the end of
// each line of a CRLF file.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The words of a value, split at blanks.
std::vector<std::string_view> words(std::string_view s) {
  // The words are views into `s` and are never empty, so callers may look at a word's front()
  // without a check.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !is_blank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool number(std::string_view s, double& out) {
  if (s.empty() || s.size() > 32) return false;
  // strtod needs NUL-ended text, which a view into the file is not, hence the copy. The end
  // pointer must reach the end of the text: "12" is a number, "12pt" is not.
  const std::string text(s);
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Numbers of a value such as "12 12 583 830"; false unless exactly `n`.
template <std::size_t N>
bool numbers(std::string_view s, std::array<double, N>& out) {
  const auto w = words(s);
  // The count is checked before anything is written, but a bad word later on leaves `out` partly
  // filled; callers use it only on true.
  if (w.size() != N) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (!number(w[i], out[i])) return false;
  return true;
}

// One statement of the file.
struct Statement {
  // The views point into the file's text, not into storage of their own: whatever is to outlive
  // the parse has to be copied into a string.
  std::string_view keyword;      // without the '*'
  std::string_view option;       // may be empty
  std::string_view translation;  // may be empty
  std::string_view value;        // quotes removed
  bool quoted = false;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Counted from 1, the line last read; after a quoted value over several lines, the one with its
  // closing quote. parse_ppd reports errors with it.
  std::size_t line() const { return line_; }

  // The next statement; nullopt at the end or on a broken one (`broken`).
  std::optional<Statement> next(bool& broken) {
    broken = false;
    while (pos_ < text_.size()) {
      const std::string_view l = take_line();
      // Only lines that begin with '*' open a statement; "*%" is a comment.
      if (l.size() < 2 || l[0] != '*' || l[1] == '%') continue;
      Statement s;
      std::size_t i = 1;
      while (i < l.size() && !is_blank(l[i]) && l[i] != ':') ++i;
      // For "*PageSize A4/ISO A4: ..." the scan stops at the blank, giving the keyword "PageSize";
      // the text from there to the colon then splits at the slash into option "A4" and translation
      // "ISO A4".
      s.keyword = l.substr(1, i - 1);
      if (s.keyword.empty() || s.keyword.size() > kMaxKeyword) continue;
      if (s.keyword == "End") continue;
      const std::size_t colon = l.find(':', i);
      if (colon == std::string_view::npos) continue;
      const std::string_view spec = trim(l.substr(i, colon - i));
      const std::size_t slash = spec.find('/');
      // Without a slash, find gives npos and substr takes the whole text as the option.
      s.option = trim(spec.substr(0, slash));
      if (slash != std::string_view::npos) s.translation = trim(spec.substr(slash + 1));
      if (s.option.size() > kMaxKeyword || has_control(s.keyword) || has_control(s.option)) continue;
      std::string_view rest = l.substr(colon + 1);
      while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
      if (!rest.empty() && rest.front() == '"') {
        // The quoted value may end on a later line.
        const std::size_t start = line_start_ + (rest.data() - l.data()) + 1;
        const std::size_t close = text_.find('"', start);
        if (close == std::string_view::npos) {
          // Without a closing quote the value would swallow the rest of the file. The flag tells
          // this from the plain end of the file, as both return nullopt.
          broken = true;
          return std::nullopt;
        }
        s.value = text_.substr(start, close - start);
        s.quoted = true;
        // take_line has counted the line the statement begins on; this adds the line breaks inside
        // the value, so that later errors name the right line.
        line_ += static_cast<std::size_t>(std::count(s.value.begin(), s.value.end(), '\n'));
        // Continue after the line that holds the closing quote.
        const std::size_t eol = text_.find('\n', close);
        pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
      } else {
        s.value = trim(rest);
      }
      return s;
    }
    return std::nullopt;
  }

 private:
  // Takes the line at pos_ without its '\n' and moves past it; a last line without '\n' runs to
  // the end of the text. line_start_ stays behind so that next() can turn a place in the line into
  // one in the whole text.
  std::string_view take_line() {
    line_start_ = pos_;
    const std::size_t eol = text_.find('\n', pos_);
    const std::size_t end = eol == std::string_view::npos ? text_.size() : eol;
    pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
    ++line_;
    return text_.substr(line_start_, end - line_start_);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::size_t line_ = 0;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

PpdUi ui_of(std::string_view v) {
  if (v == "Boolean") return PpdUi::kBoolean;
  if (v == "PickMany") return PpdUi::kPickMany;
  // A missing or unknown kind counts as pick-one and does not fail the file.
  return PpdUi::kPickOne;
}

// *OpenUI, *CloseUI and others name features as "*PageSize", while they are stored as "PageSize";
// a name without the star is accepted too.
std::string_view strip_star(std::string_view s) { return !s.empty() && s.front() == '*' ? s.substr(1) : s; }

}  // namespace

// Compares case and all; -1 when there is no such option. The parser also uses it to drop repeated
// options.
int PpdFeature::option_index(std::string_view keyword) const {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].keyword == keyword) return static_cast<int>(i);
  return -1;
}

const PpdFeature* Ppd::feature(std::string_view keyword) const {
  for (const PpdFeature& f : features)
    if (f.keyword == keyword) return &f;
  return nullptr;
}

bool Ppd::has_font(std::string_view name) const { return std::find(fonts.begin(), fonts.end(), name) != fonts.end(); }

std::string Ppd::attribute(std::string_view keyword) const {
  auto it = attributes.find(keyword);
  return it == attributes.end() ? std::string() : it->second;
}

// Bytes outside "<...>" become one character each, of the same value. "Gr<FC>n" gives G, r, then
// 15 << 4 | 12 = 252 (U+00FC), then n.
std::u16string Ppd::decode_translation(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      // Without the cast to unsigned char, a byte above 0x7F could be sign-extended into another
      // character where char is signed.
      out.push_back(static_cast<unsigned char>(text[i]));
      continue;
    }
    // A hex substring: pairs of digits up to '>'; blanks between pairs.
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) {
      // A '<' that is never closed is ordinary text.
      out.push_back(u'<');
      continue;
    }
    int hi = -1;
    for (std::size_t j = i + 1; j < close; ++j) {
      const int d = hex_digit(text[j]);
      // Anything that is no hex digit is passed over, even between the two digits of a pair; a
      // digit left without a partner at '>' is dropped.
      if (d < 0) continue;
      if (hi < 0) {
        hi = d;
      } else {
        out.push_back(static_cast<char16_t>(hi << 4 | d));
        hi = -1;
      }
    }
    i = close;
  }
  return out;
}

// One pass over the statements, then the defaults are settled. Broken structure (nested, unclosed
// or repeated features, an open quote) or a passed limit fails the whole file; a value that does
// not parse mostly just drops its own statement. `error` may be null.
std::optional<Ppd> parse_ppd(std::span<const std::uint8_t> bytes, PpdError* error) {
  auto fail = [&](std::size_t line, std::string what) -> std::optional<Ppd> {
    if (error) *error = PpdError{line, std::move(what)};
    return std::nullopt;
  };
  if (bytes.size() > kMaxPpdSize) return fail(0, "file too large");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Tests only the very start of the file, so even a blank or byte order mark before the header is
  // refused.
  if (text.rfind("*PPD-Adobe:", 0) != 0) return fail(1, "not a PPD file");

  Ppd ppd;
  // Held back until the whole file is read, since a *Default entry may come before the options it
  // names.
  std::map<std::string, std::string, std::less<>> defaults;
  std::string group;
  int open = -1;  // the feature between *OpenUI and *CloseUI
  Reader r(text);
  bool broken = false;
  while (auto st = r.next(broken)) {
    const Statement& s = *st;
    const std::string_view kw = s.keyword;
    if (kw == "OpenGroup") {
      // The name ends at the slash before a translation. Groups do not nest here: another
      // *OpenGroup replaces the name, and *CloseGroup clears it whatever it names.
      group = std::string(trim(s.value.substr(0, s.value.find('/'))));
    } else if (kw == "CloseGroup") {
      group.clear();
    } else if (kw == "OpenUI" || kw == "JCLOpenUI") {
      if (open >= 0) return fail(r.line(), "feature opened inside another");
      const std::string_view name = strip_star(s.option);
      if (name.empty() || ppd.feature(name)) return fail(r.line(), "feature without a new name");
      if (ppd.features.size() >= kMaxFeatures) return fail(r.line(), "too many features");
      PpdFeature f;
      f.keyword = std::string(name);
      f.display = s.translation.empty() ? Ppd::decode_translation(name) : Ppd::decode_translation(s.translation);
      f.ui = ui_of(s.value);
      f.group = group;
      ppd.features.push_back(std::move(f));
      // An index, not a pointer, so it still holds if the features move in memory.
      open = static_cast<int>(ppd.features.size()) - 1;
    } else if (kw == "CloseUI" || kw == "JCLCloseUI") {
      // The test for an open feature comes first, as it guards the index after it.
      if (open < 0 || strip_star(trim(s.value)) != ppd.features[static_cast<std::size_t>(open)].keyword)
        return fail(r.line(), "feature closed under another name");
      open = -1;
    } else if (kw.rfind("Default", 0) == 0 && kw.size() > 7 && s.option.empty()) {
      // "DefaultPageSize" is filed under "PageSize", past the seven letters of "Default"; of
      // repeated entries the last one counts.
      defaults[std::string(kw.substr(7))] = std::string(s.value);
      ppd.attributes.emplace(std::string(kw), std::string(s.value));
    } else if (kw == "OrderDependency") {
      const auto w = words(s.value);
      double order = 0;
      // "30 AnySetup *Resolution" gives Resolution order 30 and section AnySetup. Only features
      // declared so far are reached, and words after the third are ignored.
      if (w.size() >= 3 && number(w[0], order))
        for (PpdFeature& f : ppd.features)
          if (f.keyword == strip_star(w[2])) {
            f.order = order;
            f.section = std::string(w[1]);
          }
    } else if (kw == "UIConstraints") {
      // "*F1 [O1] *F2 [O2]": an option is a word that does not begin with '*'.
      const auto w = words(s.value);
      // For "*Duplex *InputSlot Manual" the first take() finds no option, as the next word has a
      // star, and the second takes InputSlot with Manual. A word left over makes i differ from
      // w.size(), and the constraint is dropped.
      PpdConstraint c;
      std::size_t i = 0;
      auto take = [&](std::string& feature, std::string& option) {
        if (i >= w.size() || w[i].front() != '*') return false;
        feature = std::string(strip_star(w[i++]));
        if (i < w.size() && w[i].front() != '*') option = std::string(w[i++]);
        return true;
      };
      if (take(c.feature1, c.option1) && take(c.feature2, c.option2) && i == w.size())
        ppd.constraints.push_back(std::move(c));
    } else if (kw == "PaperDimension" && !s.option.empty()) {
      std::array<double, 2> wh{};
      if (numbers(s.value, wh)) {
        // *PaperDimension and *ImageableArea share one entry per paper name, made by whichever
        // comes first; has_imageable tells whether the area was given.
        PpdPaper& p = ppd.papers[std::string(s.option)];
        p.width = wh[0];
        p.height = wh[1];
      }
    } else if (kw == "ImageableArea" && !s.option.empty()) {
      std::array<double, 4> a{};
      if (numbers(s.value, a)) {
        PpdPaper& p = ppd.papers[std::string(s.option)];
        p.imageable = a;
        p.has_imageable = true;
      }
    } else if (kw == "CustomPageSize" && s.option == "True") {
      ppd.custom.supported = true;
      ppd.custom.invocation = std::string(s.value);
    } else if (kw == "ParamCustomPageSize") {
      static constexpr std::string_view kParams[] = {"Width", "Height", "WidthOffset", "HeightOffset",
                                                     "Orientation"};
      const auto w = words(s.value);
      // The place in kParams is the place in custom.params. "Width: 1 points 36 1000" fills
      // params[0] with order 1 and the range 36 to 1000; the unit word is not looked at.
      for (std::size_t i = 0; i < 5; ++i) {
        double order = 0, lo = 0, hi = 0;
        // A range whose ends are the wrong way round is not taken, nor an
        // order that is not the place of one of the five parameters.
        if (s.option == kParams[i] && w.size() == 4 && number(w[0], order) && number(w[2], lo) &&
            number(w[3], hi) && lo <= hi && order >= 1 && order <= 5 && order == std::floor(order)) {
          ppd.custom.params[i] = PpdCustomSize::Param{static_cast<int>(order), lo, hi};
        }
      }
    } else if (kw == "Font" && !s.option.empty()) {
      // A font name goes into the job as a PostScript name.
      if (is_font_name(s.option) && !ppd.has_font(s.option)) ppd.fonts.emplace_back(s.option);
    } else if (kw == "HWMargins") {
      std::array<double, 4> m{};
      if (numbers(s.value, m)) ppd.custom.hw_margins = m;
    } else if (!s.option.empty()) {
      // An option of a feature: of the open one, or of one declared before.
      PpdFeature* target = nullptr;
      for (PpdFeature& f : ppd.features)
        if (f.keyword == kw) target = &f;
      // The first definition of an option stands. A statement whose keyword names no declared
      // feature is passed over.
      if (target && target->option_index(s.option) < 0) {
        if (target->options.size() >= kMaxOptions) return fail(r.line(), "too many options");
        PpdOption o;
        o.keyword = std::string(s.option);
        o.display = Ppd::decode_translation(s.translation.empty() ? s.option : s.translation);
        o.invocation = std::string(s.value);
        target->options.push_back(std::move(o));
      }
    } else {
      ppd.attributes.emplace(std::string(kw), std::string(s.value));
    }
  }
  // The loop ends the same way at the end of the file and at an open quote. This is asked before
  // the check for an open feature, since a quote left open inside a feature would otherwise be
  // reported as a feature not closed.
  if (broken) return fail(r.line(), "quoted value without its end");
  if (open >= 0) return fail(r.line(), "feature not closed");

  // A feature's default is its *Default entry when that names an option,
  // else its first option. Features without options are dropped.
  std::erase_if(ppd.features, [](const PpdFeature& f) { return f.options.empty(); });
  for (PpdFeature& f : ppd.features) {
    auto d = defaults.find(f.keyword);
    // options[0] exists because features without options have just been removed. A default that
    // names no listed option falls back to it.
    f.default_option = d != defaults.end() && f.option_index(d->second) >= 0 ? d->second : f.options[0].keyword;
  }
  return ppd;
}

}  // namespace vplat::pshost
