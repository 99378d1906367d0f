// The host's feature list over a PPD, and loading a PPD from the machine.
#include "pshost/core/features.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "vplat/files.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

// Turns a parsed PPD and a built-in table into one ordered feature list, and loads the PPD from
// disk. load_feature_set reads and parses the bytes, then the FeatureSet constructor converts the
// PPD's features, numbers their slots and appends the synthetic rows after them. not_offered drops
// synthetic options while the list is built and later gives why_not_offered its reason, so the two
// agree. Features and slots hold pointers into the set's own members, so the members must be
// filled in order: PPD, features, slots.
struct SyntheticRow {
  Synthetic id;
  std::string_view keyword;
  std::u16string_view display;
  std::array<std::string_view, 7> options;  // empty entries end the list
  std::u16string_view option_names[7];
  std::string_view default_option;
};

// Options and display names pair up by index, so both lists of a row must keep the same order.
// "%PagePerSheet" uses all seven places and has no empty entry to end it.
constexpr SyntheticRow kSynthetic[] = {
    {Synthetic::kOrientation, "%Orientation", u"Orientation", {"Portrait", "Landscape", "RotatedLandscape"},
     {u"Portrait", u"Landscape", u"Rotated Landscape"}, "Portrait"},
    {Synthetic::kPagePerSheet, "%PagePerSheet", u"Pages per Sheet", {"1", "2", "4", "6", "9", "16", "Booklet"},
     {u"1", u"2", u"4", u"6", u"9", u"16", u"Booklet"}, "1"},
    {Synthetic::kOutputFormat, "%OutputFormat", u"PostScript Output Option", {"Speed", "Portability", "EPS", "Archive"},
     {u"Optimize for Speed", u"Optimize for Portability", u"Encapsulated PostScript (EPS)", u"Archive Format"},
     "Speed"},
    {Synthetic::kTTDownloadFormat, "%TTDownloadFormat", u"TrueType Font Download Option",
     {"Automatic", "Outline", "Bitmap", "NativeTrueType"}, {u"Automatic", u"Outline", u"Bitmap", u"Native TrueType"},
     "Automatic"},
    {Synthetic::kOutputPSLevel, "%OutputPSLevel", u"PostScript Language Level", {"1", "2", "3"}, {u"1", u"2", u"3"},
     "3"},
    {Synthetic::kPSErrorHandler, "%PSErrorHandler", u"Send PostScript Error Handler", {"True", "False"},
     {u"Yes", u"No"}, "True"},
    {Synthetic::kMirroring, "%Mirroring", u"Mirrored Output", {"True", "False"}, {u"Yes", u"No"}, "False"},
    {Synthetic::kNegative, "%Negative", u"Negative Output", {"True", "False"}, {u"Yes", u"No"}, "False"},
    {Synthetic::kPageOrder, "%PageOrder", u"Page Order", {"FrontToBack", "BackToFront"},
     {u"Front to Back", u"Back to Front"}, "FrontToBack"},
    {Synthetic::kMetafileSpooling, "%MetafileSpooling", u"Advanced Printing Features", {"True", "False"},
     {u"Enabled", u"Disabled"}, "True"},
    {Synthetic::kCtrlDAfter, "%CtrlDAfter", u"Send Ctrl-D After Each Job", {"True", "False"}, {u"Yes", u"No"},
     "False"},
    {Synthetic::kCustomPageSize, "%CustomPageSize", u"Custom Page Size", {}, {}, ""},
};

constexpr std::string_view kNativeTrueType = "NativeTrueType";

// The language levels of the host's PostScript: its prolog, images,
// patterns, fonts and copies, and the PPDs' feature code, are written with
// dictionaries, filters and setpagedevice, which level 2 brought.
constexpr int kLowestLevel = 2;
constexpr int kHighestLevel = 3;

// The level of PostScript the PPD's printer reads: its *LanguageLevel,
// the host's own highest where the PPD names none.
int printer_level(const Ppd& ppd) {
  const std::string level = ppd.attribute("LanguageLevel");
  // atoi gives 0 for text that does not start with a number, so such a value falls back to level
  // 3, as a negative one does.
  const int n = std::atoi(level.c_str());
  return n > 0 ? n : kHighestLevel;
}

// Why the host does not offer an option of its own to this PPD's printer;
// empty when it does.
std::string not_offered(const Ppd& ppd, Synthetic id, std::string_view option) {
  switch (id) {
    case Synthetic::kTTDownloadFormat:
      if (option == kNativeTrueType && ppd.attribute("TTRasterizer") != "Type42")
        return "the printer renders no Type 42 fonts (its PPD's *TTRasterizer is not Type42)";
      return {};
    case Synthetic::kOutputPSLevel: {
      const int level = std::atoi(std::string(option).c_str());
      if (level < kLowestLevel)
        return "the driver writes PostScript of level 2 at least (dictionaries, setpagedevice, filters, patterns, "
               "Type 42 fonts), which a level-1 printer cannot read";
      // A printer of a lower level still gets the lowest the host writes.
      const int top = std::max(kLowestLevel, std::min(kHighestLevel, printer_level(ppd)));
      // With a *LanguageLevel of 2, top is 2 and option "3" is refused. With 1, top is raised to
      // 2, so "2" stays on offer.
      if (level > top)
        return "the printer reads PostScript of level " + std::to_string(top) + " (its PPD's *LanguageLevel)";
      return {};
    }
    default: return {};
  }
}

// The colour-mode feature's keyword ends with one of these; its grey
// options go by one of the other names.
constexpr std::string_view kColorModeKeywords[] = {"ColorModel", "ColorMode"};
constexpr std::string_view kMonochromeOptions[] = {"Gray", "Grayscale", "Black", "Mono", "Monochrome", "BlackWhite"};

HostFeature from_ppd(const PpdFeature& f, const Ppd& ppd) {
  HostFeature h;
  h.keyword = f.keyword;
  h.display = f.display;
  h.installable = f.installable();
  // Points at the PPD's own element, so f must be a reference into the PPD the set keeps, not a
  // temporary copy.
  h.ppd = &f;
  // Being first, this option moves the PPD's own trays up by one: the first tray of the file has
  // index 1.
  if (f.keyword == "InputSlot") h.options.push_back({std::string(kUseFormTrayTable), u"Automatically Select", ""});
  for (const PpdOption& o : f.options) h.options.push_back({o.keyword, o.display, o.invocation});
  if (f.keyword == "PageSize" && ppd.custom.supported)
    h.options.push_back({std::string(kCustomPageSizeOption), u"PostScript Custom Page Size", ppd.custom.invocation});
  // The default is kept as a keyword, not an index, so the options added above do not shift it.
  h.default_option = f.default_option;
  return h;
}

}  // namespace

// Compares exactly, case included; the first of two equal keywords wins, and -1 means absent.
int HostFeature::option_index(std::string_view keyword) const {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].keyword == keyword) return static_cast<int>(i);
  return -1;
}

FeatureSet::FeatureSet(Ppd ppd) : ppd_(std::move(ppd)) {
  // Document features take the first slots, installable options the rest.
  for (int pass = 0; pass < 2; ++pass)
    for (const PpdFeature& f : ppd_.features)
      if (f.installable() == (pass == 1)) features_.push_back(from_ppd(f, ppd_));
  // A slot equals the position in features_. Two document features and one installable option get
  // slots 0, 1 and 2, with document_count_ 2, which is also the first installable slot.
  for (std::size_t i = 0; i < features_.size(); ++i) {
    features_[i].slot = static_cast<int>(i);
    if (!features_[i].installable) ++document_count_;
  }
  for (const SyntheticRow& row : kSynthetic) {
    if (row.id == Synthetic::kCustomPageSize && !ppd_.custom.supported) continue;
    HostFeature h;
    h.keyword = std::string(row.keyword);
    h.display = std::u16string(row.display);
    h.synthetic = row.id;
    // Stops at the first empty entry or at the end of the array, whichever comes first.
    for (std::size_t i = 0; i < row.options.size() && !row.options[i].empty(); ++i) {
      if (!not_offered(ppd_, row.id, row.options[i]).empty()) continue;
      h.options.push_back({std::string(row.options[i]), std::u16string(row.option_names[i]), ""});
    }
    h.default_option = std::string(row.default_option);
    // The highest level the printer reads, where the host's own is above it.
    if (row.id == Synthetic::kOutputPSLevel && h.option_index(h.default_option) < 0 && !h.options.empty())
      h.default_option = h.options.back().keyword;
    // Added after the numbering, so a synthetic feature keeps slot -1.
    features_.push_back(std::move(h));
  }
  // The addresses are taken only now because a push_back into features_ may move its elements and
  // leave earlier pointers dangling.
  for (const HostFeature& h : features_)
    if (h.is_ppd()) slots_.push_back(&h);
}

const HostFeature* FeatureSet::find(std::string_view keyword) const {
  for (const HostFeature& h : features_)
    if (h.keyword == keyword) return &h;
  return nullptr;
}

std::string FeatureSet::why_not_offered(const HostFeature& f, std::string_view option) const {
  // The test for an empty option matters: "" would match the unused entries of a row's array, and
  // for "%OutputPSLevel" it would read as level 0 and be given a reason.
  if (f.is_ppd() || option.empty() || f.option_index(option) >= 0) return {};
  for (const SyntheticRow& row : kSynthetic)
    if (row.id == f.synthetic && std::find(row.options.begin(), row.options.end(), option) != row.options.end())
      return not_offered(ppd_, row.id, option);
  return {};
}

bool FeatureSet::color_device() const { return ppd_.attribute("ColorDevice") == "True"; }

std::u16string FeatureSet::nickname() const { return Ppd::decode_translation(ppd_.attribute("NickName")); }

int FeatureSet::resolution() const {
  const HostFeature* r = find("Resolution");
  // Only the horizontal value is used: a default of "600x1200dpi" gives 600. A missing feature and
  // an option that resolution_of rejects both end in the fallback.
  const int dpi = r ? resolution_of(r->default_option).first : 0;
  return dpi > 0 ? dpi : 600;
}

const HostFeature* FeatureSet::color_mode() const {
  for (const HostFeature* f : slots_) {
    if (f->installable) continue;
    const bool named = std::any_of(std::begin(kColorModeKeywords), std::end(kColorModeKeywords), [&](std::string_view k) {
      // The length test must come first, since the subtraction would wrap for a keyword shorter
      // than k. For "MyColorMode" the last 9 of 11 characters are compared, from position 2.
      return f->keyword.size() >= k.size() && f->keyword.compare(f->keyword.size() - k.size(), k.size(), k) == 0;
    });
    // The name alone is not enough: a feature without a grey option is passed over and the search
    // goes on to later slots.
    if (named && std::any_of(f->options.begin(), f->options.end(),
                             [](const HostOption& o) { return is_monochrome_option(o.keyword); }))
      return f;
  }
  return nullptr;
}

bool is_off_option(std::string_view option) { return option == "None" || option == "False" || option == "Off"; }

bool is_monochrome_option(std::string_view option) {
  return std::find(std::begin(kMonochromeOptions), std::end(kMonochromeOptions), option) != std::end(kMonochromeOptions);
}

std::pair<int, int> resolution_of(std::string_view option) {
  // Digits, optionally "x" and digits, then "dpi".
  auto number = [&](std::size_t& i) {
    int v = 0;
    // At most five digits are taken, which keeps v within 99999. A sixth digit stays unread and
    // makes the "dpi" comparison fail.
    const std::size_t start = i;
    while (i < option.size() && option[i] >= '0' && option[i] <= '9' && i - start < 5) v = v * 10 + (option[i++] - '0');
    // -1 marks missing digits and falls outside the accepted range, so "dpi" and "600xdpi" are
    // both refused.
    return i > start ? v : -1;
  };
  std::size_t i = 0;
  const int x = number(i);
  // A single number counts for both directions: "600dpi" gives {600, 600}.
  int y = x;
  if (i < option.size() && option[i] == 'x') {
    ++i;
    y = number(i);
  }
  // A resolution the device could not have is not taken.
  auto sane = [](int v) { return v >= 72 && v <= 2400; };
  // The rest must be exactly "dpi". In "600x1200dpi" x is 600, y is 1200 and i ends at 8, where
  // "dpi" starts; "2540dpi" is refused for its range.
  if (option.substr(std::min(i, option.size())) != "dpi" || !sane(x) || !sane(y)) return {0, 0};
  return {x, y};
}

std::shared_ptr<const FeatureSet> load_feature_set(std::u16string_view ppd_path) {
  // CreateFileW needs a NUL-ended string, which a string_view does not promise.
  const std::u16string path(ppd_path);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size, so only the last error tells a
  // failure from a size.
  const DWORD size_error = size == INVALID_FILE_SIZE ? GetLastError() : NO_ERROR;
  // Checked before the buffer is allocated, so the file's size cannot demand more than kMaxPpdSize
  // bytes.
  if (size_error != NO_ERROR || high != 0 || size > kMaxPpdSize) {
    CloseHandle(file);
    // Set after CloseHandle, so that closing cannot replace the error the caller reads.
    SetLastError(size_error != NO_ERROR ? size_error : ERROR_BAD_FORMAT);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(size);
  DWORD got = 0;
  // An empty file skips the read and goes to the parser as zero bytes.
  const BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &got, nullptr);
  // A read that succeeds but comes up short counts as an error, so a truncated PPD is not parsed.
  // The error is saved before CloseHandle can change it.
  const DWORD read_error = ok ? (got == size ? NO_ERROR : ERROR_HANDLE_EOF) : GetLastError();
  CloseHandle(file);
  if (read_error != NO_ERROR) {
    SetLastError(read_error);
    return nullptr;
  }
  auto ppd = parse_ppd(bytes);
  if (!ppd) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  return std::make_shared<const FeatureSet>(std::move(*ppd));
}

}  // namespace vplat::pshost
