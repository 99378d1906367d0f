// The current options of a document and of a printer, their place in the
// DEVMODE and in printer data, and the PPD's constraints over them.
#include "pshost/core/settings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vplat/bytes.h"
#include "vplat/pshost/oem.h"
#include "vplat/spooler.h"

namespace vplat::pshost {
namespace {

// Paper sizes that have a public DEVMODE code.
struct PaperCode {
  std::string_view option;
  SHORT code;
};
// The table is read both ways. set_option turns a PageSize option into its code, and a name not
// listed here becomes DMPAPER_USER. merge turns a caller's code back into the option name, and a
// code not listed here picks no paper by name.
constexpr PaperCode kPaperCodes[] = {
    {"Letter", DMPAPER_LETTER}, {"Legal", DMPAPER_LEGAL}, {"Tabloid", 3}, {"A3", DMPAPER_A3},
    {"A4", DMPAPER_A4},         {"A5", DMPAPER_A5},       {"B4", DMPAPER_B4}, {"B5", DMPAPER_B5},
};

// The position in this list is what the fifth number of the custom size holds, so the order is
// part of the stored DEVMODE format. Readers take that number modulo 4 to stay inside the list,
// and a change in the number of entries has to change those places too.
constexpr std::string_view kFeedDirections[] = {"LongEdge", "ShortEdge", "LongEdgeFlip", "ShortEdgeFlip"};

// The on/off synthetic features and their flag.
struct FlagFeature {
  Synthetic id;
  std::uint32_t flag;
  // The option keyword that sets the flag. Every other option of the feature clears it.
  std::string_view on;
};
constexpr FlagFeature kFlagFeatures[] = {
    {Synthetic::kPSErrorHandler, kFlagErrorHandler, "True"}, {Synthetic::kMirroring, kFlagMirror, "True"},
    {Synthetic::kNegative, kFlagNegative, "True"},           {Synthetic::kPageOrder, kFlagBackToFront, "BackToFront"},
    {Synthetic::kMetafileSpooling, kFlagMetafileSpooling, "True"}, {Synthetic::kCtrlDAfter, kFlagCtrlDAfter, "True"},
};

// Null tells option and set_option that the feature is not one of the plain on/off kind.
const FlagFeature* flag_feature(Synthetic id) {
  for (const FlagFeature& f : kFlagFeatures)
    if (f.id == id) return &f;
  return nullptr;
}

// The public fields that stand for Duplex and Collate. PPDs do not all use
// the standard option names ("Long" for long-edge duplex, "On" for
// collated), so an option stands for "off" by its name and for "on"
// otherwise; only DuplexTumble is known to turn on the short edge.
SHORT duplex_of(std::string_view option) {
  if (is_off_option(option)) return DMDUP_SIMPLEX;
  return option == "DuplexTumble" ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
}
SHORT collate_of(std::string_view option) { return is_off_option(option) ? DMCOLLATE_FALSE : DMCOLLATE_TRUE; }

SHORT color_of(std::string_view option) { return is_monochrome_option(option) ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR; }

// A point is 1/72 inch and an inch is 25400 micrometres, so 612 points are stored as 215900. The
// result is rounded to a whole micrometre, much finer than the two decimals of a point that merge
// writes.
std::uint32_t points_to_um(double pt) { return static_cast<std::uint32_t>(std::lround(pt * 25400.0 / 72.0)); }
double um_to_points(std::uint32_t um) { return um * 72.0 / 25400.0; }

constexpr std::size_t kMaxFeatureKeywordData = 64 * 1024;

// The level of PostScript a DEVMODE asks for (1 to 3) as the nearest level
// the host writes for this printer, the lower of two as near: level 1 is
// printed as 2, level 3 as 2 for a printer of level 2. Null for a number
// that is no level.
const HostOption* nearest_level(const HostFeature& f, std::uint32_t level) {
  // Only 1, 2 and 3 count as levels. A DEVMODE with 0 or 7 here gives null, and merge then keeps
  // the level it has.
  constexpr std::uint32_t kLevels[] = {1, 2, 3};
  if (std::find(std::begin(kLevels), std::end(kLevels), level) == std::end(kLevels)) return nullptr;
  const HostOption* nearest = nullptr;
  long distance = 0;
  for (const HostOption& o : f.options) {
    const long d = std::labs(std::atol(o.keyword.c_str()) - static_cast<long>(level));
    // The strict comparison keeps the first of two equally near options, so the lower level wins
    // only while the feature lists its levels in rising order. Asked for 1 with options 2 and 3,
    // the distances are 1 and 2 and the answer is 2.
    if (!nearest || d < distance) {
      nearest = &o;
      distance = d;
    }
  }
  return nearest;
}

}  // namespace

// Builds the state in a fixed order: public fields, the head of the host part, the custom size,
// and last the default of each feature through set_option. The defaults come last because they
// overwrite public fields such as dmColor and the resolution, and because a PageSize default may
// read the custom size.
Settings::Settings(std::shared_ptr<const FeatureSet> features, std::u16string_view printer_name)
    : features_(std::move(features)) {
  // dmDeviceName holds 32 characters, so a longer name is cut to 31 to leave the last one for the
  // terminator.
  const std::size_t name = std::min<std::size_t>(printer_name.size(), 31);
  std::memcpy(public_.dmDeviceName, printer_name.data(), name * sizeof(WCHAR));
  public_.dmSpecVersion = DM_SPECVERSION;
  public_.dmDriverVersion = kHostDriverVersion;
  public_.dmSize = sizeof(DEVMODEW);
  public_.dmDriverExtra = static_cast<WORD>(kHostPartSize);
  public_.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION |
                     DM_COLOR | DM_DUPLEX | DM_TTOPTION | DM_COLLATE | DM_FORMNAME;
  public_.dmScale = 100;
  public_.dmCopies = 1;
  public_.dmColor = features_->color_device() ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  public_.dmTTOption = DMTT_SUBDEV;
  public_.dmPrintQuality = static_cast<SHORT>(features_->resolution());
  public_.dmYResolution = public_.dmPrintQuality;

  put_u32(host_part::kSignature, kHostPartSignature);
  put_u32(host_part::kSize, static_cast<std::uint32_t>(kHostPartSize));
  put_u32(host_part::kVersion, 1);
  put_u32(host_part::kSelectionCount, static_cast<std::uint32_t>(features_->slots().size()));
  // Each slot takes two bytes: the option's index, and a second byte that this code writes only as
  // 0xFF. The whole table is filled, not just the slots in use, so an unused slot reads as no
  // choice.
  for (std::size_t i = 0; i < kMaxFeatures; ++i) {
    host_[host_part::kSelections + 2 * i] = 0xFF;
    host_[host_part::kSelections + 2 * i + 1] = 0xFF;
  }
  // The custom size starts as the default paper, within the PPD's ranges.
  const Ppd& ppd = features_->ppd();
  // 595 by 842 points is A4, the same fallback paper_points uses when the default paper has no
  // entry in the PPD.
  double w = 595, h = 842;
  if (const HostFeature* ps = features_->find("PageSize"))
    if (auto it = ppd.papers.find(ps->default_option); it != ppd.papers.end()) {
      w = it->second.width;
      h = it->second.height;
    }
  if (ppd.custom.supported) {
    const auto& pw = ppd.custom.params[CUSTOMPARAM_WIDTH];
    const auto& ph = ppd.custom.params[CUSTOMPARAM_HEIGHT];
    // A maximum of 0 means the PPD gave no range for this side, and clamping to it would shrink
    // the size to nothing.
    if (pw.max > 0) w = std::clamp(w, pw.min, pw.max);
    if (ph.max > 0) h = std::clamp(h, ph.min, ph.max);
  }
  put_u32(host_part::kCustomSize, points_to_um(w));
  put_u32(host_part::kCustomSize + 4, points_to_um(h));
  // The feed direction starts as entry 1 of kFeedDirections, "ShortEdge". The two offsets between
  // the height and this number are not written here.
  put_u32(host_part::kCustomSize + 16, 1);

  // A feature without options has nothing to select. A default that the feature does not list is
  // refused by set_option, and option() then falls back to the default name itself.
  for (const HostFeature& f : features_->features())
    if (!f.options.empty()) set_option(f, f.default_option);
}

// The host part follows the public part with no gap. This agrees with dmSize and dmDriverExtra as
// the constructor sets them, and merge finds the host part again at the offset dmSize gives.
std::vector<std::uint8_t> Settings::devmode() const {
  std::vector<std::uint8_t> out(sizeof(DEVMODEW) + kHostPartSize);
  std::memcpy(out.data(), &public_, sizeof public_);
  std::memcpy(out.data() + sizeof public_, host_.data(), host_.size());
  return out;
}

std::uint32_t Settings::u32(std::size_t off) const { return vbytes::load_u32(host_.data() + off); }
void Settings::put_u32(std::size_t off, std::uint32_t v) { vbytes::store_u32(host_.data() + off, v); }

void Settings::set_flag(std::uint32_t bit, bool on) {
  const std::uint32_t flags = u32(host_part::kFlags);
  put_u32(host_part::kFlags, on ? flags | bit : flags & ~bit);
}

// Gives -1 for a feature without a slot and for a byte that is no valid index. The "none" byte
// 0xFF needs no test of its own: the parser allows at most 254 options, so 255 is past the end of
// any PPD feature's list.
int Settings::selection(const HostFeature& f) const {
  if (f.slot < 0) return -1;
  const int i = host_[host_part::kSelections + 2 * static_cast<std::size_t>(f.slot)];
  return i < static_cast<int>(f.options.size()) ? i : -1;
}

// The index must come from the feature's own list, because it is cut to one byte here without a
// check.
void Settings::select(const HostFeature& f, int index) {
  if (f.slot < 0) return;
  host_[host_part::kSelections + 2 * static_cast<std::size_t>(f.slot)] = static_cast<std::uint8_t>(index);
  host_[host_part::kSelections + 2 * static_cast<std::size_t>(f.slot) + 1] = 0xFF;
}

std::string Settings::option(std::string_view keyword) const {
  const HostFeature* f = features_->find(keyword);
  return f ? option(*f) : std::string();
}

// The current option is not kept in one place: it is worked out from the public fields, the host
// part or installed_, depending on the kind of feature. A plug-in or caller that changes one of
// those fields therefore changes the answer here. set_option is the writing side and must use the
// same places.
std::string Settings::option(const HostFeature& f) const {
  // An index beyond the list gives the default option instead of reading past the end.
  auto pick = [&](std::size_t i) { return i < f.options.size() ? f.options[i].keyword : f.default_option; };
  switch (f.synthetic) {
    case Synthetic::kNone: {
      // For an installable feature the printer's own record wins over the selection byte. The byte
      // counts only until load_installed or set_option has made an entry.
      if (f.installable)
        if (auto it = installed_.find(f.keyword); it != installed_.end()) return it->second;
      const int i = selection(f);
      return i >= 0 ? f.options[static_cast<std::size_t>(i)].keyword : f.default_option;
    }
    case Synthetic::kOrientation:
      // The rotated flag means something only with landscape. With portrait in dmOrientation it is
      // ignored, even if it is still set.
      if (public_.dmOrientation == DMORIENT_LANDSCAPE)
        return flag(kFlagRotatedLandscape) ? "RotatedLandscape" : "Landscape";
      return "Portrait";
    case Synthetic::kPagePerSheet: return pick(u32(host_part::kLayout));
    case Synthetic::kOutputFormat: return pick(u32(host_part::kOutputFormat));
    case Synthetic::kTTDownloadFormat: return pick(u32(host_part::kTTDownloadFormat));
    case Synthetic::kOutputPSLevel: return std::to_string(u32(host_part::kLanguageLevel));
    case Synthetic::kCustomPageSize: {
      const auto c = custom_size();
      char text[96];
      // Lengths are shown as whole points, so 215900 micrometres read "612". Text taken from here
      // and set again can be up to half a point off the stored size, which the range check in
      // set_option allows for.
      std::snprintf(text, sizeof text, "%ld %ld %ld %ld %s", std::lround(um_to_points(c[0])),
                    std::lround(um_to_points(c[1])), std::lround(um_to_points(c[2])), std::lround(um_to_points(c[3])),
                    std::string(kFeedDirections[c[4] % 4]).c_str());
      return text;
    }
    default: {
      const FlagFeature* ff = flag_feature(f.synthetic);
      if (!ff) return f.default_option;
      if (flag(ff->flag)) return std::string(ff->on);
      // With the flag clear, the answer is the first option that is not the "on" keyword, so the
      // off option may have any name.
      for (const HostOption& o : f.options)
        if (o.keyword != ff->on) return o.keyword;
      return f.default_option;
    }
  }
}

// The one place that keeps selection bytes, host fields and the matching public fields in step. It
// returns false and changes nothing when the option is unknown or a custom size does not fit. It
// does not look at constraints; resolve_conflicts and resolve_installed do that afterwards.
bool Settings::set_option(const HostFeature& f, std::string_view option) {
  if (f.synthetic == Synthetic::kCustomPageSize) {
    // "width height width-offset height-offset feed", lengths in points.
    char feed[32] = {};
    double v[4] = {};
    const std::string text(option.substr(0, 95));
    // All five parts are required. The width of 31 in the format keeps the feed name and its
    // terminator inside the 32-byte buffer.
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %31s", &v[0], &v[1], &v[2], &v[3], feed) != 5) return false;
    const auto dir = std::find(std::begin(kFeedDirections), std::end(kFeedDirections), std::string_view(feed));
    if (dir == std::end(kFeedDirections)) return false;
    const auto& params = features_->ppd().custom.params;
    // All four lengths are checked before any is stored, so a refused size leaves the old one
    // whole. The half point of tolerance covers the rounding in option(): a maximum of 1190.55 is
    // shown as 1191, which still passes because the limit is 1191.05. A length without a range in
    // the PPD has limits 0 and 0, so only about zero is accepted.
    for (int i = 0; i < 4; ++i)
      if (v[i] < params[static_cast<std::size_t>(i)].min - 0.5 || v[i] > params[static_cast<std::size_t>(i)].max + 0.5)
        return false;
    for (int i = 0; i < 4; ++i) put_u32(host_part::kCustomSize + 4 * static_cast<std::size_t>(i), points_to_um(v[i]));
    put_u32(host_part::kCustomSize + 16, static_cast<std::uint32_t>(dir - std::begin(kFeedDirections)));
    return true;
  }
  const int index = f.option_index(option);
  if (index < 0) return false;
  switch (f.synthetic) {
    case Synthetic::kNone:
      // The selection must be stored before the PageSize branch runs, because paper_points asks
      // option("PageSize") for the current paper and would otherwise measure the previous one.
      select(f, index);
      if (f.installable) installed_[f.keyword] = std::string(option);
      if (f.keyword == "PageSize") {
        const auto code = std::find_if(std::begin(kPaperCodes), std::end(kPaperCodes),
                                       [&](const PaperCode& p) { return p.option == option; });
        public_.dmPaperSize = code != std::end(kPaperCodes) ? code->code : DMPAPER_USER;
        std::memset(public_.dmFormName, 0, sizeof public_.dmFormName);
        const std::u16string& name = f.options[static_cast<std::size_t>(index)].display;
        std::memcpy(public_.dmFormName, name.data(), std::min<std::size_t>(name.size(), 31) * sizeof(WCHAR));
        const auto size = paper_points();
        // The public paper size is in tenths of a millimetre, so a width of 612 points becomes
        // 2159. For the custom page size these numbers come from the stored custom size, which
        // therefore has to be set before PageSize is chosen.
        public_.dmPaperWidth = static_cast<SHORT>(std::lround(size.first * 254.0 / 72.0));
        public_.dmPaperLength = static_cast<SHORT>(std::lround(size.second * 254.0 / 72.0));
      } else if (f.keyword == "Duplex") {
        public_.dmDuplex = duplex_of(option);
      } else if (f.keyword == "Collate") {
        public_.dmCollate = collate_of(option);
      } else if (f.keyword == "Resolution") {
        // An option whose name gives no resolution leaves the two public fields at their earlier
        // values.
        if (const auto [x, y] = resolution_of(option); x > 0) {
          public_.dmPrintQuality = static_cast<SHORT>(x);
          public_.dmYResolution = static_cast<SHORT>(y);
        }
      } else if (&f == features_->color_mode()) {
        // A printer that is no colour device prints grey whatever its mode says.
        public_.dmColor = features_->color_device() ? color_of(option) : DMCOLOR_MONOCHROME;
      }
      return true;
    case Synthetic::kOrientation:
      public_.dmOrientation = option == "Portrait" ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
      // Choosing "Portrait" or "Landscape" also clears the rotated flag, so an older rotated
      // choice does not come back with the next landscape.
      set_flag(kFlagRotatedLandscape, option == "RotatedLandscape");
      return true;
    case Synthetic::kPagePerSheet: put_u32(host_part::kLayout, static_cast<std::uint32_t>(index)); return true;
    case Synthetic::kOutputFormat: put_u32(host_part::kOutputFormat, static_cast<std::uint32_t>(index)); return true;
    case Synthetic::kTTDownloadFormat:
      put_u32(host_part::kTTDownloadFormat, static_cast<std::uint32_t>(index));
      return true;
    case Synthetic::kOutputPSLevel:
      put_u32(host_part::kLanguageLevel, static_cast<std::uint32_t>(std::atoi(std::string(option).c_str())));
      return true;
    default:
      if (const FlagFeature* ff = flag_feature(f.synthetic)) {
        set_flag(ff->flag, option == ff->on);
        return true;
      }
      return false;
  }
}

// Takes over the settings of a caller's DEVMODE in two layers: first the host part, if it fits
// this printer, then the marked public fields on top. What does not fit is skipped and the present
// value stays. Constraints are not checked here.
void Settings::merge(std::span<const std::uint8_t> devmode) {
  vbytes::ByteReader r(devmode);
  WORD size = 0, extra = 0;
  if (!r.peek_at(offsetof(DEVMODEW, dmSize), size) || !r.peek_at(offsetof(DEVMODEW, dmDriverExtra), extra)) return;
  // The structure must at least reach past dmFields, since everything below depends on its bits. A
  // shorter dmSize than ours leaves the remaining fields of the copy at zero, and a longer one is
  // cut to the fields known here.
  if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || size > devmode.size()) return;
  DEVMODEW in{};
  std::memcpy(&in, devmode.data(), std::min<std::size_t>(size, sizeof in));

  // A host part made for a PPD with the same features gives its selections.
  const std::size_t host = size;
  std::uint32_t sig = 0, part = 0, version = 0, count = 0;
  // All of these must hold before a single selection is read, because the selections are bare
  // indexes that mean something only against the same list of features. Otherwise the host part is
  // passed over and only the public fields count.
  if (extra >= kHostPartSize && vbytes::in_bounds(devmode.size(), host, kHostPartSize) &&
      r.peek_at(host + host_part::kSignature, sig) && sig == kHostPartSignature &&
      r.peek_at(host + host_part::kSize, part) && part == kHostPartSize &&
      r.peek_at(host + host_part::kVersion, version) && version == 1 &&
      r.peek_at(host + host_part::kSelectionCount, count) && count == features_->slots().size()) {
    auto get = [&](std::size_t off) {
      std::uint32_t v = 0;
      (void)r.peek_at(host + off, v);
      return v;
    };
    for (const HostFeature* f : features_->slots()) {
      std::uint8_t index = 0;
      // Installable features are skipped because they describe the printer, not the document. A
      // byte of 0xFF or any index past the list leaves the present option alone.
      if (!f->installable && r.peek_at(host + host_part::kSelections + 2 * static_cast<std::size_t>(f->slot), index) &&
          index < f->options.size())
        set_option(*f, f->options[index].keyword);
    }
    for (const HostFeature& f : features_->features()) {
      std::uint32_t v = 0;
      switch (f.synthetic) {
        case Synthetic::kPagePerSheet: v = get(host_part::kLayout); break;
        case Synthetic::kOutputFormat: v = get(host_part::kOutputFormat); break;
        case Synthetic::kTTDownloadFormat: v = get(host_part::kTTDownloadFormat); break;
        case Synthetic::kOutputPSLevel:
          if (const HostOption* level = nearest_level(f, get(host_part::kLanguageLevel))) set_option(f, level->keyword);
          continue;
        case Synthetic::kCustomPageSize: {
          std::uint32_t c[5];
          for (int i = 0; i < 5; ++i) c[i] = get(host_part::kCustomSize + 4 * static_cast<std::size_t>(i));
          char text[96];
          // The stored size goes through set_option as text, so it meets this PPD's ranges like
          // any other input. Two decimals are kept here, where option() would round to whole
          // points.
          std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %s", um_to_points(c[0]), um_to_points(c[1]),
                        um_to_points(c[2]), um_to_points(c[3]), std::string(kFeedDirections[c[4] % 4]).c_str());
          set_option(f, text);
          continue;
        }
        case Synthetic::kOrientation:
        // The orientation is settled further down from dmOrientation and the rotated flag, and the
        // PPD's own features were taken in the loop over the slots.
        case Synthetic::kNone: continue;
        default:
          if (const FlagFeature* ff = flag_feature(f.synthetic)) set_flag(ff->flag, (get(host_part::kFlags) & ff->flag) != 0);
          continue;
      }
      if (v < f.options.size()) set_option(f, f.options[v].keyword);
    }
    // Copied on its own because the flag belongs to %Orientation and not to the table of on/off
    // features. It must come before the public orientation is merged, which may clear it again.
    set_flag(kFlagRotatedLandscape, (get(host_part::kFlags) & kFlagRotatedLandscape) != 0);
  }

  // The public fields the caller marks win over the host's part; they never
  // change what is installed in the printer.
  auto set = [&](std::string_view feature, std::string_view option) {
    const HostFeature* f = features_->find(feature);
    if (f && !f->installable) set_option(*f, option);
  };
  // A field that the current option already stands for keeps the option;
  // otherwise the standard option of the value, else the first that stands
  // for it. A value no option stands for changes nothing.
  auto set_for = [&](std::string_view feature, SHORT (*of)(std::string_view), SHORT value, std::string_view standard) {
    const HostFeature* f = features_->find(feature);
    // A current option that already gives the value is kept, whatever its name: with "Long"
    // selected, a request for DMDUP_VERTICAL changes nothing. If the choice is "None" and the PPD
    // has no "DuplexNoTumble", the loop below finds "Long" as the first option that stands for it.
    if (!f || f->installable || of(option(*f)) == value) return;
    if (f->option_index(standard) >= 0) {
      set_option(*f, standard);
      return;
    }
    for (const HostOption& o : f->options)
      if (of(o.keyword) == value) {
        set_option(*f, o.keyword);
        return;
      }
  };
  // Landscape keeps the host part's choice of the rotated kind.
  if (in.dmFields & DM_ORIENTATION) {
    if (in.dmOrientation == DMORIENT_PORTRAIT) set("%Orientation", "Portrait");
    // Written straight to the field, since set_option with "Landscape" would clear the rotated
    // flag just taken from the host part.
    if (in.dmOrientation == DMORIENT_LANDSCAPE) public_.dmOrientation = DMORIENT_LANDSCAPE;
  }
  if (in.dmFields & DM_PAPERSIZE)
    for (const PaperCode& p : kPaperCodes)
      if (p.code == in.dmPaperSize) set("PageSize", p.option);
  // A user size needs both lengths marked and positive. DMPAPER_USER is not in kPaperCodes, so the
  // loop above has not touched the paper in this case.
  if ((in.dmFields & DM_PAPERSIZE) && in.dmPaperSize == DMPAPER_USER &&
      (in.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH) && in.dmPaperWidth > 0 &&
      in.dmPaperLength > 0)
    merge_user_size(in);
  if (in.dmFields & DM_DUPLEX) {
    const SHORT d = in.dmDuplex == DMDUP_VERTICAL || in.dmDuplex == DMDUP_HORIZONTAL ? in.dmDuplex : DMDUP_SIMPLEX;
    set_for("Duplex", duplex_of, d,
            d == DMDUP_VERTICAL ? "DuplexNoTumble" : d == DMDUP_HORIZONTAL ? "DuplexTumble" : "None");
  }
  if (in.dmFields & DM_COLLATE) {
    const SHORT c = in.dmCollate == DMCOLLATE_TRUE ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    set_for("Collate", collate_of, c, c == DMCOLLATE_TRUE ? "True" : "False");
  }
  if ((in.dmFields & DM_COPIES) && in.dmCopies >= 1) public_.dmCopies = std::min<SHORT>(in.dmCopies, 9999);
  if ((in.dmFields & DM_SCALE) && in.dmScale >= kMinScale && in.dmScale <= kMaxScale) public_.dmScale = in.dmScale;
  if ((in.dmFields & DM_COLOR) && (in.dmColor == DMCOLOR_COLOR || in.dmColor == DMCOLOR_MONOCHROME)) {
    // On a printer that is no colour device a request for colour is turned into monochrome, and
    // the mode option below is left alone.
    const SHORT c = features_->color_device() ? in.dmColor : DMCOLOR_MONOCHROME;
    // The printer's own colour mode follows, so that grey is printed grey; a
    // printer that is no colour device keeps the mode its PPD gives.
    if (const HostFeature* mode = features_->color_mode();
        mode && !mode->installable && features_->color_device() && color_of(option(*mode)) != c)
      for (const HostOption& o : mode->options)
        if (color_of(o.keyword) == c) {
          set_option(*mode, o.keyword);
          break;
        }
    // Set even when no option of the colour mode stands for the value, so dmColor can differ from
    // what the mode's name suggests.
    public_.dmColor = c;
  }
  // Zero is neither a resolution nor one of the quality levels, which are negative, so it is
  // ignored.
  if ((in.dmFields & DM_PRINTQUALITY) && in.dmPrintQuality != 0) merge_resolution(in);
  if ((in.dmFields & DM_TTOPTION) && in.dmTTOption >= DMTT_BITMAP && in.dmTTOption <= DMTT_DOWNLOAD_OUTLINE)
    public_.dmTTOption = in.dmTTOption;
  if (in.dmFields & DM_ICMMETHOD) {
    public_.dmICMMethod = in.dmICMMethod;
    // The constructor does not mark the two ICM fields; each is marked only once a caller has
    // supplied it.
    public_.dmFields |= DM_ICMMETHOD;
  }
  if (in.dmFields & DM_ICMINTENT) {
    public_.dmICMIntent = in.dmICMIntent;
    public_.dmFields |= DM_ICMINTENT;
  }
}

int Settings::scale_percent() const {
  // The plug-ins may write the public part themselves: a scale out of range
  // prints the page as it is.
  return public_.dmScale >= kMinScale && public_.dmScale <= kMaxScale ? public_.dmScale : 100;
}

void Settings::merge_user_size(const DEVMODEW& in) {
  const HostFeature* size = features_->find("PageSize");
  if (!size || size->installable) return;
  // From tenths of a millimetre to points: 2100 by 2970 gives about 595.3 by 841.9, which is
  // within the 2.83 points allowed of a PPD paper of 595 by 842. Width is compared only with
  // width, so a size given sideways does not match that paper.
  const double w = in.dmPaperWidth * 72.0 / 254.0, h = in.dmPaperLength * 72.0 / 254.0;
  // A paper of the PPD within a millimetre a side is that paper.
  constexpr double kMillimetre = 72.0 / 25.4;
  const auto& papers = features_->ppd().papers;
  for (const HostOption& o : size->options)
    if (auto it = papers.find(o.keyword); it != papers.end() && std::abs(it->second.width - w) <= kMillimetre &&
                                          std::abs(it->second.height - h) <= kMillimetre) {
      set_option(*size, o.keyword);
      return;
    }
  // Otherwise the custom page size, fed as it was; a size outside the PPD's
  // ranges changes nothing.
  const HostFeature* custom = features_->find("%CustomPageSize");
  if (!custom || size->option_index(kCustomPageSizeOption) < 0) return;
  const auto c = custom_size();
  char text[96];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %s", w, h, um_to_points(c[2]), um_to_points(c[3]),
                std::string(kFeedDirections[c[4] % 4]).c_str());
  // The custom size is stored first because selecting the custom option in PageSize computes
  // dmPaperWidth and dmPaperLength from it. If the size is refused, PageSize is not touched
  // either.
  if (set_option(*custom, text)) set_option(*size, kCustomPageSizeOption);
}

void Settings::merge_resolution(const DEVMODEW& in) {
  const HostFeature* f = features_->find("Resolution");
  if (!f || f->installable) return;
  // The Resolution options with the dots per inch each names.
  std::vector<std::pair<const HostOption*, std::pair<int, int>>> options;
  for (const HostOption& o : f->options)
    if (const auto dpi = resolution_of(o.keyword); dpi.first > 0) options.push_back({&o, dpi});
  if (options.empty()) return;
  const HostOption* chosen = nullptr;
  if (in.dmPrintQuality > 0) {
    // An exact resolution: its option, else nothing changes. The resolution
    // the settings already print at keeps the option that gives it, even one
    // that names no resolution or another option naming the same.
    const int y = (in.dmFields & DM_YRESOLUTION) && in.dmYResolution > 0 ? in.dmYResolution : in.dmPrintQuality;
    if (in.dmPrintQuality == public_.dmPrintQuality && y == public_.dmYResolution) return;
    for (const auto& [o, dpi] : options)
      if (dpi.first == in.dmPrintQuality && dpi.second == y && !chosen) chosen = o;
    // When no option matches both directions, the first with the same horizontal resolution is
    // taken. A request for 600 by 1200 thus picks an option naming 600 by 600 if that is all the
    // PPD offers at 600.
    if (!chosen)
      for (const auto& [o, dpi] : options)
        if (dpi.first == in.dmPrintQuality && !chosen) chosen = o;
  } else {
    // A quality level: draft and low the coarsest, high the finest, medium
    // the printer's default.
    auto dots = [](const auto& e) { return e.second.first * e.second.second; };
    const auto [least, most] = std::minmax_element(options.begin(), options.end(),
                                                   [&](const auto& a, const auto& b) { return dots(a) < dots(b); });
    switch (in.dmPrintQuality) {
      case DMRES_DRAFT:
      case DMRES_LOW: chosen = least->first; break;
      case DMRES_HIGH: chosen = most->first; break;
      // A default that is not in the list gives index -1, which is raised to 0 and so picks the
      // first option. The list cannot be empty here, because an empty set of resolutions returned
      // earlier.
      case DMRES_MEDIUM: chosen = &f->options[static_cast<std::size_t>(std::max(0, f->option_index(f->default_option)))]; break;
      default: break;
    }
  }
  if (chosen) set_option(*f, chosen->keyword);
}

void Settings::load_installed(HANDLE printer) {
  // Emptied first, because the loop at the end gives defaults only to features without an entry;
  // anything left from an earlier load would otherwise stay.
  installed_.clear();
  DWORD type = 0, size = 0, needed = 0;
  std::u16string size_name = u"FeatureKeywordSize", data_name = u"FeatureKeyword";
  std::vector<std::uint8_t> data;
  if (GetPrinterDataW(printer, size_name.data(), &type, reinterpret_cast<LPBYTE>(&size), sizeof size, &needed) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size > 0 && size <= kMaxFeatureKeywordData) {
    // The stored size sets the buffer, and the count the second call reports may only shorten it.
    // If that call fails the data is dropped and every installable feature gets its default.
    data.resize(size);
    if (GetPrinterDataW(printer, data_name.data(), &type, data.data(), size, &needed) != ERROR_SUCCESS)
      data.clear();
    else
      data.resize(std::min<std::size_t>(needed, size));
  }
  for (const Choice& c : parse_feature_keywords(data)) {
    const HostFeature* f = features_->find(c.first);
    // Entries for unknown features, for options the PPD no longer lists and for features that are
    // not installable are passed over, so printer data cannot change a document's choices.
    if (f && f->installable && f->option_index(c.second) >= 0) set_option(*f, c.second);
  }
  for (const HostFeature* f : features_->slots())
    if (f->installable && !installed_.count(f->keyword)) set_option(*f, f->default_option);
}

bool Settings::save_installed(HANDLE printer) const {
  std::vector<Choice> choices;
  for (const HostFeature* f : features_->slots())
    if (f->installable) choices.emplace_back(f->keyword, option(*f));
  auto block = feature_keywords_block(choices);
  DWORD size = static_cast<DWORD>(block.size());
  std::u16string size_name = u"FeatureKeywordSize", data_name = u"FeatureKeyword";
  // The spooler answers its error; the caller reads it as the last error.
  DWORD answer = SetPrinterDataW(printer, data_name.data(), REG_BINARY, block.data(), size);
  // The size is written only after the data has been accepted, so a failed write of the data does
  // not leave a new size beside it.
  if (answer == ERROR_SUCCESS)
    answer = SetPrinterDataW(printer, size_name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&size), sizeof size);
  if (answer != ERROR_SUCCESS) SetLastError(answer);
  return answer == ERROR_SUCCESS;
}

// Reads records of keyword, zero, option, zero and newline, up to a zero where a keyword would
// start. Whole records before a broken one are kept. No names are checked here; load_installed
// does that.
std::vector<Choice> parse_feature_keywords(std::span<const std::uint8_t> data) {
  std::vector<Choice> out;
  vbytes::ByteReader r(data);
  auto text = [&](std::string& s) {
    std::uint8_t c = 0;
    while (r.u8(c)) {
      if (c == 0) return true;
      s.push_back(static_cast<char>(c));
    }
    return false;
  };
  while (!r.at_end()) {
    std::uint8_t first = 0;
    if (!r.peek_at(r.pos(), first) || first == 0) break;
    Choice c;
    if (!text(c.first) || !text(c.second)) break;
    std::uint8_t ch = 0;
    // Whatever stands between the option and the newline is skipped. A last record without its
    // newline still counts.
    while (r.u8(ch) && ch != '\n') {
    }
    out.push_back(std::move(c));
  }
  return out;
}

// One choice of "Option1" and "True" makes 15 bytes: 7 and a zero, 4 and a zero, the newline, and
// the zero that ends the block. An empty list still gives that last byte, so the stored size is
// never 0, which load_installed would not read.
std::vector<std::uint8_t> feature_keywords_block(const std::vector<Choice>& choices) {
  vbytes::ByteWriter w;
  for (const Choice& c : choices) w.text(c.first).u8(0).text(c.second).u8(0).u8('\n');
  w.u8(0);
  return w.take();
}

bool Settings::matches(const std::string& feature, const std::string& opt) const {
  const HostFeature* f = features_->find(feature);
  if (!f) return false;
  const std::string current = option(*f);
  return opt.empty() ? !is_off_option(current) : current == opt;
}

// Lists the current choices that rule out the given option, which need not be the selected one. A
// constraint works only against its second feature: "*A x *B y" rules out y of B while A is at x,
// but gives no reason against x of A unless the pair is also written the other way round.
std::vector<Choice> Settings::reasons(const HostFeature& f, std::string_view opt) const {
  std::vector<Choice> out;
  for (const PpdConstraint& c : features_->ppd().constraints) {
    if (c.feature2 != f.keyword) continue;
    if (c.option2.empty() ? is_off_option(opt) : c.option2 != opt) continue;
    if (!matches(c.feature1, c.option1)) continue;
    // Names the first feature's actual option, not the one in the constraint, which may be empty.
    // Several constraints can lead to the same choice, so repeats are dropped.
    Choice why{c.feature1, option(c.feature1)};
    if (std::find(out.begin(), out.end(), why) == out.end()) out.push_back(std::move(why));
  }
  return out;
}

std::vector<std::string> Settings::constrained_options(const HostFeature& f) const {
  std::vector<std::string> out;
  if (!f.is_ppd()) return out;
  for (const HostOption& o : f.options)
    if (!reasons(f, o.keyword).empty()) out.push_back(o.keyword);
  return out;
}

bool Settings::has_conflict() const {
  for (const HostFeature* f : features_->slots())
    if (!reasons(*f, option(*f)).empty()) return true;
  return false;
}

void Settings::resolve_conflicts() {
  // A move can make another feature's option ruled out; a few rounds settle it.
  for (int round = 0; round < 4 && has_conflict(); ++round)
    for (const HostFeature* f : features_->slots()) {
      if (f->installable || reasons(*f, option(*f)).empty()) continue;
      for (const HostOption& o : f->options)
        if (reasons(*f, o.keyword).empty()) {
          set_option(*f, o.keyword);
          break;
        }
    }
}

bool Settings::resolve_installed() {
  // Only the installed options' reasons count: the document's own choices
  // among themselves are the user's, and the installed options never move,
  // so one pass settles it.
  auto ruled_out = [&](const HostFeature& f, std::string_view opt) {
    for (const Choice& r : reasons(f, opt))
      if (const HostFeature* by = features_->find(r.first); by && by->installable) return true;
    return false;
  };
  bool moved = false;
  for (const HostFeature* f : features_->slots()) {
    if (f->installable || !ruled_out(*f, option(*f))) continue;
    const HostOption* to = nullptr;
    // The PPD's default is preferred when the installed options allow it, otherwise the first
    // allowed option is taken. If there is none, the feature keeps its option and does not count
    // as moved.
    if (const int d = f->option_index(f->default_option); d >= 0 && !ruled_out(*f, f->default_option))
      to = &f->options[static_cast<std::size_t>(d)];
    for (const HostOption& o : f->options)
      if (!to && !ruled_out(*f, o.keyword)) to = &o;
    if (to && set_option(*f, to->keyword)) moved = true;
  }
  return moved;
}

// True only if the printer has the booklet's duplex option and nothing currently selected rules it
// out, so the answer can change with any other option.
bool Settings::booklet_two_sided() const {
  const HostFeature* d = features_->find("Duplex");
  return d && !d->installable && d->option_index(kBookletDuplex) >= 0 && reasons(*d, kBookletDuplex).empty();
}

// Width, height and the two offsets in micrometres, then the index into kFeedDirections, which
// callers reduce modulo 4 before use.
std::array<std::uint32_t, 5> Settings::custom_size() const {
  std::array<std::uint32_t, 5> c{};
  for (std::size_t i = 0; i < 5; ++i) c[i] = u32(host_part::kCustomSize + 4 * i);
  return c;
}

// Gives the paper as the PPD lists it, without regard to the orientation. A paper that is missing
// or has a zero side is taken as A4, so callers get a usable size.
std::pair<double, double> Settings::paper_points() const {
  const std::string size = option("PageSize");
  if (size == kCustomPageSizeOption) {
    const auto c = custom_size();
    return {um_to_points(c[0]), um_to_points(c[1])};
  }
  const auto& papers = features_->ppd().papers;
  if (auto it = papers.find(size); it != papers.end() && it->second.width > 0 && it->second.height > 0)
    return {it->second.width, it->second.height};
  return {595, 842};
}

std::array<double, 4> Settings::imageable_points() const {
  const auto [w, h] = paper_points();
  const std::string size = option("PageSize");
  const auto& papers = features_->ppd().papers;
  if (auto it = papers.find(size); it != papers.end() && it->second.has_imageable) return it->second.imageable;
  const auto& m = features_->ppd().custom.hw_margins;
  // The margins are distances from the edges, while the result holds positions from the lower left
  // corner, so right and top are subtracted. Margins of 18 on a sheet of 612 by 792 give 18, 18,
  // 594 and 774.
  return {m[0], m[1], w - m[2], h - m[3]};
}

}  // namespace vplat::pshost
