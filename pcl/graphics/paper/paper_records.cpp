// Unit conversions, paper record lookups and predicates, and the printer's
// forms.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "paper/paper.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "util/copies.h"
#include "vorldata/setting_ids.h"

namespace vorlgfx {
namespace {

// Converts lengths between the internal unit and real measures, finds paper records in the model
// database and reads the printer's forms. The lookups by name, number and size share one walk that
// takes the first matching record; the default paper is resolved to a number and then goes the
// same way. Size tests bring both sides to one unit, tenths or internal, before comparing. The
// caller's record pointer changes on a match alone.
const ModelPaperRecord* AsPaper(const ModelRecord* r) {
  return r && r->kind == static_cast<std::uint16_t>(ModelRecordKind::kPaper) ? static_cast<const ModelPaperRecord*>(r)
                                                                             : nullptr;
}

// Walks the paper records 1, 2, ... until `match` takes one.
template <class Match>
int WalkPapers(ModelFile* model, ModelFile* base, Match match, ModelRecordPtr& out) {
  if (!model) return 1;
  for (std::uint16_t n = 1;; ++n) {
    ModelRecordPtr r;
    const PclStatus s = GetModelRecord(false, model, base, ModelRecordKind::kPaper, n, r);
    if (s != kPclOk) return s;
    if (r && match(*static_cast<const ModelPaperRecord*>(r.get()))) {
      out = std::move(r);
      return 0;
    }
  }
}

// The values are tenths of a millimetre and the limit is inclusive: 2100 matches 2090 but not
// 2089.
bool Near(std::uint16_t a, std::uint16_t b) { return (a > b ? a - b : b - a) <= 10; }

// A length beyond the int32 range (a negative one taken as unsigned) is held
// at its end: converting it would be undefined.
std::int32_t HoldInInt32(float v) {
  // 2147483648 is exact in single precision while the int32 maximum is not, hence >= at the top
  // and < at the bottom.
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t MicronsToUnits(std::int32_t microns) {
  // A width of 210000 micrometres gives 152390.55 and truncates to 152390. The factor is below 1,
  // so the result stays within int32.
  return static_cast<std::int32_t>(static_cast<float>(microns) * 18432.0f / 25400.0f);
}

std::int32_t UnitsToMicrons(std::int32_t units) {
  return HoldInInt32(static_cast<float>(static_cast<std::uint32_t>(units)) * 25400.0f / 18432.0f);
}

std::int32_t UnitsToTenths(std::int32_t units) {
  // Adding 50 rounds away the earlier truncation: 152390 units give 209999 micrometres and then
  // 2100 tenths. The 64-bit sum is needed when the micrometres were held at the int32 maximum.
  return static_cast<std::int32_t>((std::int64_t{UnitsToMicrons(units)} + 50) / 100);
}

std::int32_t UnitsToPixels(std::int32_t units, std::int32_t dpi) {
  return HoldInInt32(static_cast<float>(static_cast<std::uint32_t>(units)) * static_cast<float>(dpi) / 18432.0f);
}

std::int16_t GetPaperRecordSizeCode(const ModelRecord* record) {
  const ModelPaperRecord* p = AsPaper(record);
  // Read as signed, a media value of 0xFFFF becomes -1. Null and other kinds give 0, which
  // IsFixedSizePaper takes as fixed.
  return p ? static_cast<std::int16_t>(p->media) : 0;
}

std::uint16_t GetPaperRecordId(const ModelRecord* record) { return record ? record->key : 0; }

int FindPaperRecordByName(ModelFile* model, ModelFile* base, const WCHAR* name, ModelRecordPtr& out) {
  if (!name) return 1;
  const std::u16string_view want(name);
  return WalkPapers(model, base, [&](const ModelPaperRecord& p) {
    const WCHAR* n = GetRecordName(&p);
    return n && std::u16string_view(n) == want;
  }, out);
}

int FindPaperRecordById(ModelFile* model, ModelFile* base, std::uint16_t id, ModelRecordPtr& out) {
  if (id == 0) return 1;
  return WalkPapers(model, base, [&](const ModelPaperRecord& p) { return p.key == id; }, out);
}

int FindPaperRecordBySize(ModelFile* model, ModelFile* base, std::int32_t width, std::int32_t height,
                          ModelRecordPtr& out) {
  const auto tenths = [](std::int32_t units) {
    // The cap must come before the narrowing: 65636 tenths would otherwise wrap to 100 and could
    // match a small paper.
    return static_cast<std::uint16_t>(std::min(UnitsToTenths(units), 0xFFFF));
  };
  const std::uint16_t w = tenths(width), h = tenths(height);
  return WalkPapers(model, base, [&](const ModelPaperRecord& p) {
    // The record's first size is compared without swapping sides, so width and height must come in
    // the record's orientation.
    return !IsCustomPaperId(p.key) && Near(p.size.first.width, w) && Near(p.size.first.height, h);
  }, out);
}

int FindPaperListRecord(ModelFile* model, ModelFile* base, std::uint16_t value, ModelRecordPtr& out) {
  ModelRecordKind kind{};
  ModelRecordPtr r;
  const PclStatus s = FindModelRecordByValue(false, model, base, vorl::DDMID::ModelPaper, &value, kind, r);
  if (s != kPclOk) return s;
  if (!AsPaper(r.get())) return 2;
  out = std::move(r);
  return 0;
}

int FindDefaultPaperRecord(ModelFile* model, ModelFile* base, ModelRecordPtr& out) {
  ModelValue v;
  const PclStatus s = GetModelSettingDefault(model, base, vorl::DDMID::PaperSize, v);
  if (s != kPclOk) return s;
  // The first two bytes of the value are the paper number. A number of 0 is refused by
  // FindPaperRecordById with 1.
  if (v.bytes.size() < 2) return 2;
  std::uint16_t id = 0;
  std::memcpy(&id, v.bytes.data(), 2);
  return FindPaperRecordById(model, base, id, out);
}

bool IsVariableSizePaper(const ModelRecord* record) {
  const ModelPaperRecord* p = AsPaper(record);
  return p && (p->size.first.width != p->size.second.width || p->size.first.height != p->size.second.height);
}

bool FitsPaperRange(const ModelRecord* record, std::int32_t width, std::int32_t height) {
  const ModelPaperRecord* p = AsPaper(record);
  if (!p) return false;
  const std::int32_t min_w = TenthsToUnits(p->size.first.width), min_h = TenthsToUnits(p->size.first.height);
  const std::int32_t max_w = TenthsToUnits(p->size.second.width), max_h = TenthsToUnits(p->size.second.height);
  // Both ends are inclusive. The limits go through TenthsToUnits, so a maximum of 2100 tenths
  // admits 152390 units but not 152391.
  return min_w <= width && min_h <= height && width <= max_w && height <= max_h;
}

bool IsPaperSmallerThan(const ModelRecord* record, std::int32_t width, std::int32_t height) {
  const ModelPaperRecord* p = AsPaper(record);
  return p && (TenthsToUnits(p->size.first.width) < width || TenthsToUnits(p->size.first.height) < height);
}

int GetPaperMargins(const ModelRecord* record, bool edge, ModelSize& first, ModelSize& second) {
  if (GetPaperRecordMargins(record, first, second) != kPclOk) return 0;
  // Clears the margins after the read has succeeded, so a record without margins still gives 0
  // when edge is set.
  if (edge) first = second = ModelSize{};
  return 1;
}

int LookupFormSize(HANDLE printer, const WCHAR* name, DWORD index, FormSize& out, WCHAR* form_name) {
  if (!printer || (!name && index == 0)) return kFormBadArgument;
  DWORD needed = 0, count = 0;
  // This call passes no buffer and serves to learn the byte count; a count of zero is answered as
  // a spooler failure.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return kFormSpoolerFailed;
  std::vector<std::uint8_t> buf(needed);
  if (!EnumFormsW(printer, 1, buf.data(), needed, &needed, &count)) return kFormSpoolerFailed;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& f = forms[i];
    const bool match = name ? (f.pName && std::u16string_view(f.pName) == std::u16string_view(name)) : i + 1 == index;
    if (!match) continue;
    out.width = MicrometresToTenthsMm(f.Size.cx);
    out.height = MicrometresToTenthsMm(f.Size.cy);
    out.left = MicrometresToTenthsMm(f.ImageableArea.left);
    out.top = MicrometresToTenthsMm(f.ImageableArea.top);
    out.right = MicrometresToTenthsMm(f.ImageableArea.right);
    out.bottom = MicrometresToTenthsMm(f.ImageableArea.bottom);
    // The form's name lies inside buf, so it has to be copied before the return frees the buffer.
    if (form_name) CopyWideTextBounded(form_name, f.pName, kPaperNameChars + 1);
    return kFormFound;
  }
  return kFormMissing;
}

DWORD FindBuiltinFormIndex(HANDLE printer, const WCHAR* name) {
  if (!printer || !name) return 0;
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return 0;
  std::vector<std::uint8_t> buf(needed);
  if (!EnumFormsW(printer, 1, buf.data(), needed, &needed, &count)) return 0;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  // The first form of that name decides: if it is not built in, the answer is 0 without a further
  // search. A built-in form at i = 2 gives 3, an index that LookupFormSize takes.
  for (DWORD i = 0; i < count; ++i)
    if (forms[i].pName && std::u16string_view(forms[i].pName) == std::u16string_view(name))
      return (forms[i].Flags & FORM_BUILTIN) ? i + 1 : 0;
  return 0;
}

}  // namespace vorlgfx
