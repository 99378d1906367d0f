// The model's papers (the options of a paper setting and the paper records
// they link to) and the supported public DEVMODE fields.
#include <cstdlib>

#include "base/global_text.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

using K = ModelRecordKind;

// Answers questions about the model's papers: their sizes and names, the custom size range, and
// the paper behind a setting's value or default. Most queries go from a setting to its options and
// from there to the linked paper record, either through LinkedPaper for a known value or through
// VisitPaperOptions when searching. Functions with an error argument accept null for it, and those
// that return a name hand over global memory that the caller frees. PaperSizesMatch is the shared
// rule for equal sizes. Separately, GetSupportedDmFields builds a mask of DEVMODE fields from a
// table, the system and the model's device flag.
void SetError(std::uint16_t* error, std::uint16_t code) {
  if (error) *error = code;
}

bool Loaded(const ModelContext* c) { return c && c->model && c->base; }

// The paper record of a setting's option; null when the option links to no
// paper (an option such as "same as the paper size").
struct PaperOption {
  ModelRecordPtr option;
  ModelRecordPtr paper;
  const ModelOptionRecord& Option() const { return static_cast<const ModelOptionRecord&>(*option); }
  // The kind is tested before the cast, so a link to another sort of record reads as no paper.
  const ModelPaperRecord* Paper() const {
    return paper && paper->kind == KindNumber(K::kPaper) ? static_cast<const ModelPaperRecord*>(paper.get())
                                                         : nullptr;
  }
};

// Calls `visit` with each option of the setting in list order until it
// answers true. kPclOk when it did, kPclNotFound when the options ran out,
// another status when a record could not be read.
template <typename Visit>
PclStatus VisitPaperOptions(ModelContext* c, DDMID setting, Visit&& visit) {
  const ModelSettingTarget t = MapSettingToRecordKind(setting, nullptr);
  // Only these two kinds of feature carry an option list that can be walked here.
  if (t.kind != K::kOptionFeature && t.kind != K::kSettingFeature) return kPclBadArgument;
  ModelRecordPtr feature;
  PclStatus s = FindModelRecord(false, c->model, c->base, t.kind, t.key, 0, feature);
  if (s != kPclOk) return s;
  const auto& f = static_cast<const ModelFeatureRecord&>(*feature);
  // Option keys are looked up under the kind that belongs to their feature, so the two kinds must
  // stay paired.
  const ModelRecordKind option_kind =
      t.kind == K::kOptionFeature ? K::kOptionFeatureOption : K::kSettingFeatureOption;
  for (std::uint16_t key : f.options) {
    PaperOption p;
    s = FindModelRecord(false, c->model, c->base, option_kind, key, 0, p.option);
    if (s != kPclOk) return s;
    // An option without a paper link is still visited, with a null paper, so each visitor has to
    // test Paper().
    if (p.Option().linked_kind == KindNumber(K::kPaper)) {
      ModelRecordKind kind;
      s = FollowRecordLink(false, c->model, c->base, p.option.get(), kind, p.paper);
      if (s != kPclOk) return s;
    }
    // The option is passed as a modifiable object so that a visitor can move the paper record out
    // before it is destroyed at the end of this round.
    if (visit(p)) return kPclOk;
  }
  return kPclNotFound;
}

// The limit is inclusive: 2100 and 2110 are near, 2100 and 2111 are not.
bool Near(std::uint16_t a, std::uint16_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= 10; }

// The paper of the option with the value; status as the queries answer.
PclStatus LinkedPaper(ModelContext* c, DDMID setting, const void* value, ModelRecordPtr& paper) {
  std::uint16_t error = 0;
  ModelRecordKind kind;
  paper = GetLinkedRecordForValue(c, setting, value, kind, &error);
  // Short memory is kept apart from the other failures so that callers can report it as such.
  if (!paper) return error == kModelUiNoMemory ? kPclOutOfMemory : kPclBadArgument;
  if (paper->kind != KindNumber(K::kPaper)) return kPclBadArgument;
  return kPclOk;
}

}  // namespace

void FreePaperFormEntryName(PaperFormEntry* entry) {
  if (!entry) return;
  if (entry->name) GlobalFree(entry->name);
  // Clearing the pointer makes a second call on the same entry harmless.
  entry->name = nullptr;
}

// Two sizes of the same orientation are compared side by side; all others, squares included, are
// compared crosswise. So 2100 x 2970 matches 2105 x 2965 and also the turned 2970 x 2100.
BOOL PaperSizesMatch(std::uint16_t width1, std::uint16_t height1, std::uint16_t width2, std::uint16_t height2) {
  const bool portrait = width1 < height1 && width2 < height2;
  const bool landscape = width1 > height1 && width2 > height2;
  if (portrait || landscape) return Near(width1, width2) && Near(height1, height2) ? TRUE : FALSE;
  return Near(height1, width2) && Near(width1, height2) ? TRUE : FALSE;
}

int GetPaperSizesForValue(ModelContext* context, DDMID setting, const void* value, std::uint16_t* width,
                          std::uint16_t* height, std::uint16_t* max_width, std::uint16_t* max_height,
                          std::uint16_t* error) {
  // Failure is recorded up front, so each early return already reports it.
  SetError(error, kModelUiFailed);
  if (!Loaded(context) || !value) return 0;
  ModelRecordPtr paper;
  if (LinkedPaper(context, setting, value, paper) != kPclOk) return 0;
  ModelSize size, largest;
  // Both sizes are read before any output is written, so a failure leaves the caller's variables
  // alone.
  if (GetPaperRecordSize(paper.get(), size) != kPclOk || GetPaperRecordMaxSize(paper.get(), largest) != kPclOk)
    return 0;
  if (width) *width = size.width;
  if (height) *height = size.height;
  if (max_width) *max_width = largest.width;
  if (max_height) *max_height = largest.height;
  SetError(error, kModelUiOk);
  return 1;
}

// Reads paper records from 1 upwards until a read fails. The walk goes on after a hit, so the last
// adjustable paper sets the range. With none found, the outputs stay untouched.
int GetCustomPaperRange(ModelContext* context, ModelSize* smallest, ModelSize* largest) {
  if (!Loaded(context) || !smallest || !largest) return 0;
  int found = 0;
  for (std::uint16_t n = 1;; ++n) {
    ModelRecordPtr r;
    if (GetModelRecord(false, context->model, context->base, K::kPaper, n, r) != kPclOk || !r) break;
    if (r->kind != KindNumber(K::kPaper)) continue;
    const ModelSizePair& size = static_cast<const ModelPaperRecord&>(*r).size;
    // A paper is adjustable only if both sides vary: 900 x 1400 to 2160 x 3560 is a range, while a
    // pair with equal widths or equal heights is skipped.
    if (size.first.width == size.second.width || size.first.height == size.second.height) continue;
    *smallest = size.first;
    *largest = size.second;
    found = 1;
  }
  return found;
}

int FitsCustomPaperRange(ModelContext* context, std::uint16_t width, std::uint16_t height) {
  ModelSize lo, hi;
  if (!GetCustomPaperRange(context, &lo, &hi)) return 0;
  auto within = [&](std::uint16_t w, std::uint16_t h) {
    return w >= lo.width && w <= hi.width && h >= lo.height && h <= hi.height;
  };
  // Both sides must fit in the same orientation, limits included. In a range of 900 x 1400 to 2160
  // x 3560, 2970 x 2100 is too wide as given but fits when turned.
  return within(width, height) || within(height, width) ? 1 : 0;
}

// Succeeds only when the DEVMODE names the user-defined paper, marks both lengths as set and holds
// a size that fits the model's custom range. The outputs are written only then.
int GetUserDefinedSize(ModelContext* context, void* devmode, void* record, std::uint16_t* width,
                       std::uint16_t* height) {
  if (!devmode) return 0;
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::uint32_t> paper = settings.Unsigned(DDMID::PaperSize);
  const SettingResult<std::uint32_t> fields = settings.Unsigned(DDMID::Fields);
  const SettingResult<std::int32_t> w = settings.Int(DDMID::PaperWidth);
  const SettingResult<std::int32_t> h = settings.Int(DDMID::PaperLength);
  constexpr DWORD kSizes = DM_PAPERWIDTH | DM_PAPERLENGTH;
  // The results are tested before they are dereferenced, and one size bit alone is not enough.
  if (!paper || !fields || !w || !h || *paper != kPaperUserDefined || (*fields & kSizes) != kSizes) return 0;
  // Checked before narrowing to 16 bits, where 65636 would turn into 100.
  if (*w <= 0 || *h <= 0 || *w > 0xFFFF || *h > 0xFFFF) return 0;
  const auto sw = static_cast<std::uint16_t>(*w), sh = static_cast<std::uint16_t>(*h);
  if (!FitsCustomPaperRange(context, sw, sh)) return 0;
  if (width) *width = sw;
  if (height) *height = sh;
  return 1;
}

int GetDefaultPaperSize(ModelContext* context, DDMID setting, std::uint16_t* width, std::uint16_t* height,
                        std::uint16_t* error) {
  ModelValue value;
  if (!GetModelDefaultValue(context, setting, value, error)) {
    SetError(error, kModelUiFailed);
    return 0;
  }
  // The value padded, so that a short stored value is never read past.
  alignas(8) std::uint8_t slot[8] = {};
  if (value.type == model_type::kText) return 0;
  // A two-byte value leaves six zero bytes behind it; bytes past the eighth are dropped.
  for (std::size_t i = 0; i < value.bytes.size() && i < sizeof slot; ++i) slot[i] = value.bytes[i];
  return GetPaperSizesForValue(context, setting, slot, width, height, nullptr, nullptr, error);
}

WCHAR* GetDefaultPaperName(ModelContext* context, DDMID setting, std::uint16_t* error) {
  ModelValue value;
  if (!GetModelDefaultValue(context, setting, value, error)) return nullptr;
  // GetModelDefaultValue has set its own code by now, so the failure code is put back for the text
  // case below.
  SetError(error, kModelUiFailed);
  if (value.type == model_type::kText) return nullptr;
  // LinkedPaper takes a bare pointer without a length, so the stored bytes are first copied into
  // eight zeroed ones.
  alignas(8) std::uint8_t slot[8] = {};
  for (std::size_t i = 0; i < value.bytes.size() && i < sizeof slot; ++i) slot[i] = value.bytes[i];
  ModelRecordPtr paper;
  const PclStatus s = LinkedPaper(context, setting, slot, paper);
  if (s != kPclOk) {
    SetError(error, ModelUiError(s));
    return nullptr;
  }
  WCHAR* name = NewGlobalText(TextView(GetRecordName(paper.get())));
  SetError(error, name ? kModelUiOk : kModelUiNoMemory);
  return name;
}

// The first option in list order whose paper matches wins. On success `out` gets the paper
// record's key as its index, which is not a spooler form number, and a name the caller must free.
// On failure `out` is left as it was.
int FindModelPaper(ModelContext* context, DDMID setting, int match, const PaperFormEntry* in,
                   PaperFormEntry* out, std::uint16_t* error) {
  SetError(error, kModelUiFailed);
  if (!Loaded(context) || !in || !out) return 0;
  if (match != kMatchPaperKey && match != kMatchPaperSize && match != kMatchPaperName) return 0;
  // The name comparison builds a view from this pointer, which must not be null.
  if (match == kMatchPaperName && !in->name) return 0;

  const ModelPaperRecord* found = nullptr;
  ModelRecordPtr keep;
  const PclStatus s = VisitPaperOptions(context, setting, [&](PaperOption& p) {
    const ModelPaperRecord* paper = p.Paper();
    if (!paper) return false;
    bool hit = false;
    switch (match) {
      case kMatchPaperKey:
        hit = paper->key == in->index;
        break;
      case kMatchPaperSize:
        // Only the first size of the pair is compared, so an adjustable paper matches by that size
        // and not by its whole range.
        hit = PaperSizesMatch(paper->size.first.width, paper->size.first.height, in->width, in->height);
        break;
      default:
        hit = paper->name.present() && paper->name.view() == std::u16string_view(in->name);
        break;
    }
    if (!hit) return false;
    // `found` points into the record that p.paper owns; moving the owner to `keep` lets the record
    // outlive the visit.
    found = paper;
    keep = std::move(p.paper);
    return true;
  });
  // An exhausted option list is reported as not found, other statuses through ModelUiError.
  if (s != kPclOk || !found) {
    SetError(error, s == kPclNotFound ? kModelUiNotFound : ModelUiError(s));
    return 0;
  }
  WCHAR* name = NewGlobalText(found->name.view());
  if (!name) {
    SetError(error, kModelUiNoMemory);
    return 0;
  }
  out->index = found->key;
  out->width = found->size.first.width;
  out->height = found->size.first.height;
  out->name = name;
  SetError(error, kModelUiOk);
  return 1;
}

// ---------------------------------------------------------------- DEVMODE fields

const std::array<DmFieldsRow, 17> kDmFieldsTable = [] {
  using enum DDMID;
  // Each row holds a field bit, its setting and one usage word per system, in the column order
  // chosen in GetSupportedDmFields. Zero words, as for DM_FORMNAME in the first two columns, rule
  // the field out there whatever usage is asked. The row with field 0 ends the table and counts
  // towards the 17.
  return std::array<DmFieldsRow, 17>{{
      {DM_ORIENTATION, Orientation, {3, 3, 3, 3}},
      {DM_PAPERSIZE, PaperSize, {3, 3, 3, 3}},
      {DM_SCALE, Scale, {3, 3, 3, 3}},
      {DM_COPIES, Copies, {3, 3, 3, 3}},
      {DM_DEFAULTSOURCE, DefaultSource, {3, 3, 3, 3}},
      {DM_PRINTQUALITY, PrintQuality, {3, 3, 3, 3}},
      {DM_COLOR, Color, {3, 3, 3, 3}},
      {DM_DUPLEX, Duplex, {3, 3, 3, 3}},
      {DM_YRESOLUTION, YResolution, {3, 3, 3, 3}},
      {DM_TTOPTION, TTOption, {3, 3, 3, 3}},
      {DM_COLLATE, Collate, {3, 3, 3, 3}},
      {DM_FORMNAME, FormName, {0, 0, 3, 3}},
      {DM_ICMMETHOD, ICMMethod, {7, 7, 7, 7}},
      {DM_ICMINTENT, ICMIntent, {7, 7, 7, 7}},
      {DM_MEDIATYPE, MediaType, {7, 7, 7, 7}},
      {DM_DITHERTYPE, DitherType, {7, 7, 7, 7}},
      {0, None, {0, 0, 0, 0}},
  }};
}();

int GetSupportedDmFields(ModelContext* context, DWORD* mask, std::uint16_t usage) {
  if (mask) *mask = 0;
  if (!mask) return 0;
  std::uint16_t os = 0;
  if (GetOsCode(&os) != 1) return 0;
  int column;
  switch (os) {
    case kOs95: column = 0; break;
    case kOs9xLater: column = 1; break;
    case kOsNt4: column = 2; break;
    case kOsNt5AndLater: column = 3; break;
    default: return 0;
  }
  // Device flags 0 and -1 both switch the conditional fields off, and so do the first and third
  // columns whatever the flag.
  const int device_flag = GetModelDeviceFlag(context);
  const bool conditional = device_flag != 0 && device_flag != -1 && (column == 1 || column == 3);
  DWORD fields = 0;
  for (const DmFieldsRow& row : kDmFieldsTable) {
    if (row.field == 0) break;
    const std::uint16_t word = row.usage[static_cast<std::size_t>(column)];
    // One shared bit is enough: a word of 3 passes for a usage of 1 or 2.
    if ((word & usage) == 0) continue;
    if ((word & kDmUsageConditional) && !conditional) continue;
    fields |= row.field;
  }
  *mask = fields;
  return 1;
}
