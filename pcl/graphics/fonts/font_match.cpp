// Alias lists and the substitution scores.
#include "fonts/font_match.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "pclcommon/stores/font_sub_table.h"

namespace vorlgfx {
namespace {

using Group = std::span<const std::u16string_view>;

// Each group gathers face names that count as aliases of one another. Names compare by prefix, so
// a short entry such as "Courier" also covers longer faces that begin with it. The names with a
// leading @ form groups of their own, because AddNames does not let vertical and horizontal faces
// stand in for each other.
constexpr std::u16string_view kMincho[] = {u"KV リョービ 本明朝-L", u"平成明朝", u"ＭＳ 明朝"};
constexpr std::u16string_view kPMincho[] = {u"KV リョービ P本明朝-L", u"ＭＳ Ｐ明朝"};
constexpr std::u16string_view kVMincho[] = {u"@KV リョービ 本明朝-L", u"@平成明朝", u"@ＭＳ 明朝"};
constexpr std::u16string_view kVPMincho[] = {u"@KV リョービ P本明朝-L", u"@ＭＳ Ｐ明朝"};
constexpr std::u16string_view kGothic[] = {u"KV リョービ ゴシック-B", u"平成角ゴシック", u"ＭＳ ゴシック"};
constexpr std::u16string_view kPGothic[] = {u"KV リョービ Pゴシック-B", u"ＭＳ Ｐゴシック"};
constexpr std::u16string_view kVGothic[] = {u"@KV リョービ ゴシック-B", u"@平成角ゴシック", u"@ＭＳ ゴシック"};
constexpr std::u16string_view kVPGothic[] = {u"@KV リョービ Pゴシック-B", u"@ＭＳ Ｐゴシック"};
constexpr std::u16string_view kSwiss[] = {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss"};
constexpr std::u16string_view kCourier[] = {u"Courier New", u"CS Courier", u"Courier"};
constexpr std::u16string_view kTimes[] = {u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman",
                                          u"TimesRoman", u"Times", u"TmsRmn", u"Varitimes", u"Dutch",
                                          u"TimesNewRomanPS"};
constexpr std::u16string_view kBookman[] = {u"Bookman Old Style", u"ITC Bookman", u"Bookman"};
constexpr std::u16string_view kCentury[] = {u"Century", u"Classic"};
constexpr std::u16string_view kSchoolbook[] = {u"Century Schoolbook", u"NewCenturySchlbk", u"NewCenturySchoolBook",
                                               u"New Century SchoolBook", u"CenturySchoolBook"};
constexpr std::u16string_view kAntiqua[] = {u"Book Antiqua", u"Modern", u"Bookman Antiqua", u"Zapf Calligraphic",
                                            u"ZapfCalligraphic", u"Paratino"};

// The order of the groups matters: AddNames stops at the first group with a match, so a face that
// fits two groups belongs to the earlier one.
constexpr Group kLongList[] = {kMincho, kPMincho, kVMincho, kVPMincho, kGothic, kPGothic, kVGothic, kVPGothic,
                               kSwiss, kCourier, kTimes, kBookman, kCentury, kSchoolbook, kAntiqua};
constexpr Group kList0[] = {kMincho, kVMincho, kGothic, kVGothic, kSwiss, kCourier, kTimes};
constexpr Group kList2[] = {kSwiss, kCourier, kTimes};
static_assert(std::size(kLongList) == 15 && std::size(kList0) == 7 && std::size(kList2) == 3);

// The selection starts at 1, so the long list applies until SelectFontAliasList stores another
// kind. It is atomic because the whole process shares it.
std::atomic<int>& ListInForce() {
  static std::atomic<int> kind{1};
  return kind;
}

// The returned span points at constant arrays, so a caller that holds it keeps a consistent list
// even if the selection changes meanwhile.
std::span<const Group> Groups() {
  switch (ListInForce().load()) {
    case 0: return kList0;
    case 2: return kList2;
    default: return kLongList;
  }
}

// Folds ASCII letters only. Full-width and Japanese characters must match exactly, and the result
// does not depend on a locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return Lower(x) == Lower(y);
         });
}

// Equal when the shorter is a case-insensitive prefix of the longer.
bool PrefixEqual(std::u16string_view a, std::u16string_view b) {
  // An empty string would equal every name here, since n becomes 0. ScoreSubstitute therefore
  // skips the name step for an empty face, and AddNames passes over fonts without a name.
  const std::size_t n = std::min(a.size(), b.size());
  return EqualNoCase(a.substr(0, n), b.substr(0, n));
}

bool Vertical(std::u16string_view s) { return !s.empty() && s.front() == u'@'; }

using Scores = std::vector<std::uint8_t>;

std::uint8_t Highest(const Scores& s) { return s.empty() ? 0 : *std::max_element(s.begin(), s.end()); }

// A tie-break among the fonts that share the highest score; the others keep their lower scores.
// With weights of 0 to 1000 it adds 0 to 97 points. For an upright face of weight 400, an upright
// 400 font gains 57 + 30 + 10 = 97, and an upright 700 font gains 57 + 0 + 7 = 64.
void AddWeightAndSlant(Scores& scores, const SubstituteQuery& q, std::span<const DeviceFontDescriptor> fonts) {
  const std::uint8_t top = Highest(scores);
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (scores[i] != top) continue;
    const bool italic = fonts[i].italic != 0;
    const int slant = q.italic == italic ? 57 : q.italic ? 45 : 0;
    const int bonus = q.weight >= fonts[i].weight ? 30 : 0;
    const int diff = std::abs(static_cast<int>(q.weight) - static_cast<int>(fonts[i].weight));
    scores[i] = static_cast<std::uint8_t>(scores[i] + slant + bonus + 10 - diff / 100);
  }
}

// On equal scores the font that comes first in the descriptor table wins. The scores must not be
// empty, or the index would point at no font.
int FirstHighest(const Scores& scores) {
  return static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

// Adds 4 for the exact face, 2 for a font in the same alias group as the face, and 1 for another
// named font of the same writing direction. The group's 2 replaces the 4 when both apply.
// ScoreSubstitute relies on these values: a rise of more than 1 in the top score means that a name
// matched.
void AddNames(Scores& scores, const SubstituteQuery& q, std::span<const DeviceFontDescriptor> fonts) {
  const Group* group = nullptr;
  for (const Group& g : Groups()) {
    for (std::u16string_view name : g)
      if (PrefixEqual(name, q.face)) group = &g;
    if (group) break;
  }
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const std::u16string_view name = fonts[i].face;
    if (name.empty() || Vertical(name) != Vertical(q.face)) continue;
    int add = EqualNoCase(name, q.face) ? 4 : 1;
    if (group && std::any_of(group->begin(), group->end(), [&](std::u16string_view g) { return PrefixEqual(g, name); }))
      add = 2;
    scores[i] = static_cast<std::uint8_t>(scores[i] + add);
  }
}

constexpr std::u16string_view kRomanForSwiss[] = {u"Century", u"Century Gothic", u"Colonna MT", u"Footlight MT Light",
                                                  u"Garamond"};
constexpr std::u16string_view kModernForSwiss[] = {u"Arial", u"Arial Black", u"Arial Narrow",
                                                   u"Arial Rounded MT Bold", u"Kino MT"};

// Works on the fonts tied at the top, like AddWeightAndSlant. A query of 0x22 (variable pitch,
// Swiss) gives a font of 0x21 16 points for pitch and 8 for family. A font of 0x31 gets 16 for
// pitch, and 4 more if the face is in kModernForSwiss.
void AddFamilyAndPitch(Scores& scores, const SubstituteQuery& q, std::span<const DeviceFontDescriptor> fonts) {
  const std::uint8_t top = Highest(scores);
  const std::uint8_t t = q.pitch_family;
  auto listed = [&](std::span<const std::u16string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::u16string_view n) { return EqualNoCase(n, q.face); });
  };
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (scores[i] != top) continue;
    const std::uint8_t d = fonts[i].pitch_family;
    int add = 0;
    // The two sides encode pitch differently: a set low bit in the font's byte means variable
    // pitch, while the query holds FIXED_PITCH or VARIABLE_PITCH in its low two bits. A query with
    // neither value earns no pitch points.
    if (((d & 1) && (t & 3) == VARIABLE_PITCH) || (!(d & 1) && (t & 3) == FIXED_PITCH)) add += 16;
    if ((d & 0xF0) == (t & 0xF0)) add += 8;
    if ((t & 0xF0) == FF_SWISS) {
      if ((d & 0xF0) == FF_ROMAN && listed(kRomanForSwiss)) add += 4;
      if ((d & 0xF0) == FF_MODERN && listed(kModernForSwiss)) add += 4;
    }
    scores[i] = static_cast<std::uint8_t>(scores[i] + add);
  }
}

}  // namespace

int SelectFontAliasList(int kind) {
  if (kind < 0 || kind > 2) return 0;
  ListInForce().store(kind);
  return 1;
}

std::size_t AliasGroupCount() { return Groups().size(); }

std::u16string_view AliasListEntry(std::size_t group, std::size_t name) {
  // One snapshot serves both bounds checks and the read, so a concurrent change of selection
  // cannot mix two lists.
  const std::span<const Group> groups = Groups();
  if (group >= groups.size() || name >= groups[group].size()) return {};
  return groups[group][name];
}

int TableSubstitute(const WCHAR* table, const SubstituteQuery& q, std::span<const DeviceFontDescriptor> fonts,
                    int& index) {
  if (!table || fonts.empty()) return kSubstituteBadArguments;
  // The face is a view that need not end in a zero, so a terminated copy is made for the lookup.
  const std::u16string face(q.face);
  const WCHAR* device = FindPairKey(table, face.c_str());
  if (!device) return kSubstituteNone;
  // The table names a printer font by its whole record name; a font's face
  // keeps the name's first 32 characters, so the name is compared as far.
  const std::u16string_view named = std::u16string_view(device).substr(0, kDeviceFontNameChars);
  // Every font whose face equals the table's name starts at 2. Several can share that face and
  // differ in character set, weight or slant, which the later steps decide.
  Scores scores(fonts.size(), 0);
  bool any = false;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i].face == named) scores[i] = 2, any = true;
  if (!any) return kSubstituteNone;
  const std::uint8_t top = Highest(scores);
  bool gained = false;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (scores[i] != top) continue;
    const std::uint8_t c = fonts[i].charset;
    // Character sets 0 to 2 count as one class, so a font of 0 serves a query of 1. From 3 upward
    // the two must be equal.
    if ((c < 3 && q.charset < 3) || (c >= 3 && c == q.charset)) scores[i] += 16, gained = true;
  }
  // A named font with an unsuitable character set is no answer. Here `index` is still untouched,
  // and ScoreSubstitute goes on to score all fonts.
  if (!gained) return kSubstituteNone;
  AddWeightAndSlant(scores, q, fonts);
  index = FirstHighest(scores);
  return kSubstituteFound;
}

int ScoreSubstitute(const WCHAR* table, const SubstituteQuery& q, std::span<const DeviceFontDescriptor> fonts,
                    int& index) {
  if (fonts.empty()) return kSubstituteBadArguments;
  if (table && TableSubstitute(table, q, fonts, index) == kSubstituteFound) return kSubstituteFound;
  Scores scores(fonts.size(), 0);
  // The character set is a strong preference, not a filter: if no font has it, all stay at 0 and
  // compete on the remaining points.
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i].charset == q.charset) scores[i] = 16;
  const std::uint8_t before = Highest(scores);
  bool family = true;
  if (!q.face.empty()) {
    AddNames(scores, q, fonts);
    // Family and pitch count only when names did not decide. With a top score of 16 before, an
    // alias in the right character set reaches 18 and skips that step. An alias in the wrong set
    // has just 2, so the top is at most 17 and the step runs.
    family = Highest(scores) - before <= 1;
  }
  if (family) AddFamilyAndPitch(scores, q, fonts);
  AddWeightAndSlant(scores, q, fonts);
  index = FirstHighest(scores);
  return kSubstituteFound;
}

}  // namespace vorlgfx
