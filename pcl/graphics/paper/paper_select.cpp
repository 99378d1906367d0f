// Choosing the logical and the output paper of a PDEV.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "paper/paper.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/papers_forms.h"
#include "pdev/pdev.h"
#include "util/copies.h"
#include "vorldata/setting_values.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;
namespace setting_value = vorl::setting_value;

// Picks two papers for a PDEV: the logical one that the document is laid out on, and the output
// one that is printed on. SetupPapers runs first the logical and then the output choice, since the
// latter reads the name and size of the former, and turns the logical paper for landscape last.
// Both choices search the model's records and the printer's forms, fall back to a custom size or
// the model's default paper, and write a PaperDescription in internal units. The searches answer 0
// for a hit and 2 for no such entry; other answers mostly end the choice with 0.
constexpr std::uint8_t kCustomStepItem = 10;

bool Edge(PrinterPdev& pdev) { return GetPdevSetting32(pdev, DDMID::FullPageArea) == 1; }

void SetName(PaperDescription& d, const WCHAR* name) { CopyWideTextBounded(d.name, name, std::size(d.name)); }

// A paper of (width, height) units and its printable area inside the
// margins p and q (tenths) and `extra` units more at the right and bottom.
// Margins that exceed a small paper leave an empty area, never a negative
// one.
void SetPaperArea(PaperDescription& d, std::int32_t width, std::int32_t height, ModelSize p, ModelSize q,
                  std::int32_t extra_w = 0, std::int32_t extra_h = 0) {
  d.width = width;
  d.height = height;
  d.left = TenthsToUnits(p.width);
  d.top = TenthsToUnits(p.height);
  // The printable edge is held at the opposite margin: width 100 with a left margin of 60 and a
  // right one of 70 gives 30, raised to 60, so the area has no width.
  d.right = std::max(d.left, width - (TenthsToUnits(q.width) + extra_w));
  d.bottom = std::max(d.top, height - (TenthsToUnits(q.height) + extra_h));
  d.landscape = false;
}

// The area from a record's margins over a paper of (width, height) units.
void AreaFromMargins(PaperDescription& d, const ModelRecord* record, bool edge, std::int32_t width,
                     std::int32_t height) {
  ModelSize p{}, q{};
  (void)GetPaperMargins(record, edge, p, q);  // a paper without margins has none
  SetPaperArea(d, width, height, p, q);
}

// Takes over the record. It leaves from_default alone, so callers set that themselves.
void FillPaperFromRecord(ModelRecordPtr record, PaperDescription& d, bool edge) {
  ModelSize size{};
  (void)GetPaperRecordSize(record.get(), size);
  SetName(d, GetRecordName(record.get()));
  AreaFromMargins(d, record.get(), edge, TenthsToUnits(size.width), TenthsToUnits(size.height));
  // Moved last, because the name, size and margins above are read through `record`.
  d.record = std::move(record);
}

// Only the margins come from the record; the size is the form's. The record stays with the caller,
// who stores it in `d` afterwards.
void FillAreaFromRecord(PaperDescription& d, const ModelRecord* record, const FormSize& form, bool edge) {
  AreaFromMargins(d, record, edge, TenthsToUnits(form.width), TenthsToUnits(form.height));
}

// A user-defined size: the margins of the first user-defined paper, and a
// model step g that the printer's custom sizes come in (the remainder of the
// size by g is added to the right and bottom margins).
int FillCustomPaperArea(PrinterPdev& pdev, std::int32_t width, std::int32_t height, PaperDescription& d) {
  ModelRecordPtr slot;
  if (FindPaperListRecord(pdev.model, pdev.base, setting_value::kUserDefinedPaper, slot) != 0) return 0;
  ModelSize p{}, q{};
  if (!GetPaperMargins(slot.get(), Edge(pdev), p, q)) return 0;
  std::uint16_t step = 0;
  if (ReadModelHeaderItem(pdev.model, kCustomStepItem, 2, 0, &step) != kPclOk) return 0;
  // The step is in the model's tenths of a millimetre: the remainder is
  // taken of the size in tenths (rounded back from the internal unit). A
  // step of 0 or 1 leaves the sizes as they are (no division by 0).
  const std::int32_t g = step;
  // With a step of 50, a size of 1234 tenths leaves 1234 % 50 = 34 tenths, which widen the right
  // or bottom margin; 1250 leaves nothing.
  auto rest = [g](std::int32_t units) { return g > 1 ? TenthsToUnits(UnitsToTenths(units) % g) : 0; };
  SetPaperArea(d, width, height, p, q, rest(width), rest(height));
  return 1;
}

// Sets only the sizes and the area; unlike FillPaperFromRecord it stores neither the record nor
// its name in `d`.
int FillDefaultPaperArea(PrinterPdev& pdev, PaperDescription& d) {
  ModelRecordPtr r;
  if (FindDefaultPaperRecord(pdev.model, pdev.base, r) != 0) return 0;
  ModelSize size{};
  (void)GetPaperRecordSize(r.get(), size);
  AreaFromMargins(d, r.get(), Edge(pdev), TenthsToUnits(size.width), TenthsToUnits(size.height));
  return 1;
}

// Replaces the record's name with the printer's name for the same built-in form. It needs
// d.record, so it runs after the record is stored; when the form is not built in or not found, the
// name already set stays.
void ApplyBuiltinFormName(PrinterPdev& pdev, PaperDescription& d) {
  if (!d.record) return;
  const DWORD index = PaperIdToFormIndex(GetPaperRecordId(d.record.get()));
  if (!IsBuiltinForm(pdev.printer, index)) return;
  FormSize form{};
  WCHAR name[kPaperNameChars + 1] = {};
  if (LookupFormSize(pdev.printer, nullptr, index, form, name) == kFormFound) SetName(d, name);
}

// True for a record whose largest width is its own width, which the callers use at its listed
// size. Records that fail either size query count as not fixed and go the custom-size way.
bool MaxWidthIsWidth(const ModelRecord* r) {
  ModelSize size{}, max{};
  return GetPaperRecordSize(r, size) == kPclOk && GetPaperRecordMaxSize(r, max) == kPclOk && size.width == max.width;
}

// The record of a paper name: by its built-in form index first, then by name.
int RecordOfName(PrinterPdev& pdev, const WCHAR* name, ModelRecordPtr& out) {
  // Index 0 means that the name is no built-in form. Any failed search by id, not just a missing
  // entry, goes on to the search by name.
  if (const DWORD index = FindBuiltinFormIndex(pdev.printer, name))
    if (FindPaperRecordById(pdev.model, pdev.base, static_cast<std::uint16_t>(index), out) == 0) return 0;
  return FindPaperRecordByName(pdev.model, pdev.base, name, out);
}

// Copies all but the record, which has a single owner; both callers move a record of their own
// into `to` afterwards.
void CopyPaper(const PaperDescription& from, PaperDescription& to) {
  std::copy(std::begin(from.name), std::end(from.name), to.name);
  to.left = from.left;
  to.top = from.top;
  to.right = from.right;
  to.bottom = from.bottom;
  to.width = from.width;
  to.height = from.height;
  to.landscape = false;
  to.from_default = false;
}

}  // namespace

int SetupPapers(PrinterPdev& pdev) {
  if (!SelectLogicalPaper(pdev, pdev.logical_paper)) return 0;
  // Must come before the landscape turn below: the output paper may copy the logical sizes, and it
  // is kept in portrait.
  if (!SelectOutputPaper(pdev, pdev.logical_paper, pdev.output_paper)) return 0;
  const std::uint32_t fields = GetPdevSetting32(pdev, DDMID::Fields);
  if ((fields & DM_ORIENTATION) && GetPdevSetting16(pdev, DDMID::Orientation) == DMORIENT_LANDSCAPE) {
    PaperDescription& d = pdev.logical_paper;
    const std::int32_t left = d.left, top = d.top, right = d.right, bottom = d.bottom, width = d.width;
    // A quarter turn that sends (x, y) to (y, width - x), using the values saved above because
    // each field is overwritten. A 2100 x 2970 paper with area 50, 60, 2040, 2900 becomes 2970 x
    // 2100 with area 60, 60, 2900, 2050.
    d.left = top;
    d.top = width - right;
    d.right = bottom;
    d.bottom = width - left;
    std::swap(d.width, d.height);
    d.landscape = true;
  }
  return 1;
}

// Tries the form name first, then an explicit width and length, then the paper size, and last the
// default paper. A form name that the printer lacks is no error: the next field decides.
int SelectLogicalPaper(PrinterPdev& pdev, PaperDescription& d) {
  const bool edge = Edge(pdev);
  const std::uint32_t fields = GetPdevSetting32(pdev, DDMID::Fields);
  if (fields & DM_FORMNAME) {
    const WCHAR* form_name = GetPdevSettingString(pdev, DDMID::FormName);
    FormSize form{};
    const int found = form_name ? LookupFormSize(pdev.printer, form_name, 0, form) : kFormMissing;
    if (found == kFormFound) {
      SetName(d, form_name);
      const std::int32_t w = TenthsToUnits(form.width), h = TenthsToUnits(form.height);
      ModelRecordPtr r;
      // Starts as "no such entry", so that a form without a built-in index goes straight to the
      // search by name.
      int s = 2;
      if (const DWORD index = FindBuiltinFormIndex(pdev.printer, form_name))
        s = FindPaperRecordById(pdev.model, pdev.base, static_cast<std::uint16_t>(index), r);
      if (s != 0) s = FindPaperRecordByName(pdev.model, pdev.base, form_name, r);
      // The printer knows the form but the model does not list it, so its size is treated as
      // custom. Any other answer is a failure.
      if (s != 0) return s == 2 ? FillCustomPaperArea(pdev, w, h, d) : 0;
      // The record allows wider paper than its own width, so the area is worked out from the
      // form's size with the custom margins and step.
      if (!MaxWidthIsWidth(r.get())) {
        if (!FillCustomPaperArea(pdev, w, h, d)) return 0;
      } else {
        FillAreaFromRecord(d, r.get(), form, edge);
      }
      d.record = std::move(r);
      d.from_default = false;
      return 1;
    }
    if (found != kFormMissing) return 0;
  }
  // Either bit is enough to pass over DM_PAPERSIZE and use the explicit dimensions below.
  if (!(fields & (DM_PAPERLENGTH | DM_PAPERWIDTH))) {
    if (fields & DM_PAPERSIZE) {
      const std::uint16_t paper = GetPdevSetting16(pdev, DDMID::PaperSize);
      ModelRecordPtr r;
      const int s = FindPaperListRecord(pdev.model, pdev.base, paper, r);
      if (s == 0 && MaxWidthIsWidth(r.get())) {
        FillPaperFromRecord(std::move(r), d, edge);
        d.from_default = false;
        ApplyBuiltinFormName(pdev, d);
        return 1;
      }
      // Two cases go on from here: the model has no such paper (2), or it has one whose largest
      // width differs from its width (0), and then `r` still holds that record.
      if (s != 0 && s != 2) return 0;
      FormSize form{};
      const int f = LookupFormSize(pdev.printer, nullptr, paper, form);
      if (f == kFormFound) {
        SetName(d, u"");
        const int ok = FillCustomPaperArea(pdev, TenthsToUnits(form.width), TenthsToUnits(form.height), d);
        d.record = std::move(r);
        return ok;
      }
      if (f != kFormMissing) return 0;
    }
    // Reached without DM_PAPERSIZE, or when the size has neither a usable record nor a form.
    return FillDefaultPaperArea(pdev, d);
  }
  const std::int32_t w = TenthsToUnits(GetPdevSetting16(pdev, DDMID::PaperWidth));
  const std::int32_t h = TenthsToUnits(GetPdevSetting16(pdev, DDMID::PaperLength));
  ModelRecordPtr r;
  const int s = FindPaperRecordBySize(pdev.model, pdev.base, w, h, r);
  if (s == 2) {
    SetName(d, u"");
    return FillCustomPaperArea(pdev, w, h, d);
  }
  if (s != 0) return 0;
  if (MaxWidthIsWidth(r.get())) {
    FillPaperFromRecord(std::move(r), d, edge);
    d.from_default = false;
    ApplyBuiltinFormName(pdev, d);
    return 1;
  }
  // The record matched by size but its width is variable, so the requested size and not the
  // record's is laid out.
  const int ok = FillCustomPaperArea(pdev, w, h, d);
  d.record = std::move(r);
  return ok;
}

// An output paper set explicitly is tried first, then the record with the logical paper's name,
// then the user-defined or the default paper. `logical` must already be chosen and not yet turned.
int SelectOutputPaper(PrinterPdev& pdev, const PaperDescription& logical, PaperDescription& d) {
  const bool edge = Edge(pdev);
  const std::uint16_t out = GetPdevSetting16(pdev, DDMID::OutputPaper);
  if (out != setting_value::kOutputPaperAsDocument) {
    ModelRecordPtr r;
    const int s = FindPaperListRecord(pdev.model, pdev.base, out, r);
    if (s == 0) {
      FormSize form{};
      const int f = IsBuiltinForm(pdev.printer, out)
                        ? LookupFormSize(pdev.printer, nullptr, out, form)
                        : LookupFormSize(pdev.printer, GetRecordName(r.get()), 0, form);
      if (f == kFormFound) {
        FillAreaFromRecord(d, r.get(), form, edge);
        SetName(d, GetRecordName(r.get()));
        d.record = std::move(r);
        d.from_default = false;
        ApplyBuiltinFormName(pdev, d);
        return 1;
      }
      if (f != kFormMissing) return 0;
      // A variable-size entry without a form gives no definite size, so the choice goes on as if
      // the document's paper had been asked for.
      if (!IsVariableSizePaper(r.get())) {
        FillPaperFromRecord(std::move(r), d, edge);
        d.from_default = false;
        ApplyBuiltinFormName(pdev, d);
        return 1;
      }
    } else if (s != 2) {
      return 0;
    }
  }
  ModelRecordPtr r;
  const int s = RecordOfName(pdev, logical.name, r);
  if (s == 0) {
    if (GetPaperRecordSizeCode(r.get()) == -1) {
      ModelRecordPtr def;
      if (FindDefaultPaperRecord(pdev.model, pdev.base, def) != 0) return 0;
      // The default paper stands in for the variable-size entry; it is
      // filled whole either way, so the output paper never reads as empty.
      const bool smaller = IsPaperSmallerThan(def.get(), logical.width, logical.height);
      FillPaperFromRecord(std::move(def), d, edge);
      d.from_default = !smaller;
      ApplyBuiltinFormName(pdev, d);
      return 1;
    }
    // A fixed-size record takes the logical paper as it is; a variable one only when the logical
    // size lies in its range. Otherwise the fallback below decides.
    if (!IsVariableSizePaper(r.get()) || FitsPaperRange(r.get(), logical.width, logical.height)) {
      CopyPaper(logical, d);
      d.record = std::move(r);
      return 1;
    }
  } else if (s != 2) {
    return 0;
  }
  const std::uint16_t paper = GetPdevSetting16(pdev, DDMID::PaperSize);
  ModelRecordPtr slot;
  // The list is searched only for DMPAPER_USER, so past this block `slot` holds the user-defined
  // record.
  if (paper != DMPAPER_USER ||
      FindPaperListRecord(pdev.model, pdev.base, setting_value::kUserDefinedPaper, slot) != 0) {
    ModelRecordPtr def;
    if (FindDefaultPaperRecord(pdev.model, pdev.base, def) != 0) return 0;
    FillPaperFromRecord(std::move(def), d, edge);
    ApplyBuiltinFormName(pdev, d);
    d.from_default = true;
    return 1;
  }
  CopyPaper(logical, d);
  d.record = std::move(slot);
  return 1;
}

// Overrides whatever output paper was chosen with the model's default; the logical paper keeps its
// size. When no default is found, the output paper is untouched.
int RefillOutputPaperFromDefault(PrinterPdev& pdev) {
  ModelRecordPtr def;
  if (FindDefaultPaperRecord(pdev.model, pdev.base, def) != 0) return 0;
  FillPaperFromRecord(std::move(def), pdev.output_paper, Edge(pdev));
  ApplyBuiltinFormName(pdev, pdev.output_paper);
  pdev.output_paper.from_default = true;
  return 1;
}

}  // namespace vorlgfx
