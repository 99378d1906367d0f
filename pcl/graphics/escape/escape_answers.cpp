// The answers of the escapes that carry records: the page frame of the
// overlays due, the annotation texts, and the paper region.
#include <algorithm>
#include <cstring>

#include "escape/escape_receiver.h"
#include "escape/private_escapes.h"
#include "job/page_geometry.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_query.h"
#include "pdev/pdev.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;


// One of the six annotation items is on.
bool ItemOn(const PrinterPdev& pdev, unsigned place) { return pdev.options.annotation_places[place] != -1; }

// Copies a kept text into the block; an empty text when none was kept.
void PutText(std::span<std::uint8_t> out, std::size_t offset, std::size_t bytes, const std::vector<std::uint8_t>* text) {
  std::uint8_t* p = out.data() + offset;
  std::memset(p, 0, bytes);
  if (text && !text->empty()) std::memcpy(p, text->data(), std::min(bytes, text->size()));
}

// A text of the block kept in `part` when it is not empty: `bytes` of it,
// terminated in its last character unless the answer's field has room for
// the terminator behind them.
void KeepText(std::vector<std::uint8_t>& part, std::span<const std::uint8_t> block, std::size_t offset,
              std::size_t bytes, bool terminated_behind = false) {
  const std::span<const std::uint8_t> text = block.subspan(offset, bytes);
  if (text[0] == 0 && text[1] == 0) return;
  part.assign(text.begin(), text.end());
  if (!terminated_behind) part[bytes - 1] = part[bytes - 2] = 0;
}

// Where the owner of an annotation comes from: the settings of a preset or
// typed owner, else the block.
struct OwnerChoice {
  DDMID when;           // the setting that chooses
  std::int32_t equals;  // the value it must have; 0: any value but 0
  DDMID text;           // the text setting that is the owner
};
struct OwnerRow {
  bool presets;  // model feature bit 0x2000000
  bool account;  // AccountMode is not 0
  OwnerChoice first;
  OwnerChoice second;
};
constexpr OwnerChoice kNoChoice{DDMID::None, 0, DDMID::None};
constexpr OwnerRow kOwnerRows[] = {
    {false, true, {DDMID::AccountOwnerKind, 0, DDMID::AccountOwnerName}, kNoChoice},
    {false, false, {DDMID::OwnerKind, 0, DDMID::OwnerName}, kNoChoice},
    {true, true, {DDMID::AccountOwnerPrompt, 1, DDMID::IdentityUserName},
     {DDMID::AccountOwnerKind, 7, DDMID::AccountOwnerName}},
    {true, false, {DDMID::OwnerPrompt, 1, DDMID::IdentityUserName}, {DDMID::OwnerKind, 7, DDMID::OwnerName}},
};

bool Chooses(PrinterPdev& pdev, const OwnerChoice& c) {
  if (c.when == DDMID::None) return false;
  const std::int32_t v = static_cast<std::int32_t>(GetPdevSetting32(pdev, c.when));
  return c.equals == 0 ? v != 0 && v != -1 : v == c.equals;
}

// The owner from a setting: at most 31 characters and a terminator.
bool OwnerFromSettings(PrinterPdev& pdev, std::vector<std::uint8_t>& owner) {
  const bool presets = HasModelFeature(pdev.model, ModelFeature::kOwnerFromSettings);
  const std::uint32_t account = GetPdevSetting32(pdev, DDMID::AccountMode);
  const bool account_on = account != 0 && account != 0xFFFFFFFFu;
  for (const OwnerRow& row : kOwnerRows) {
    if (row.presets != presets || row.account != account_on) continue;
    for (const OwnerChoice* c : {&row.first, &row.second}) {
      if (!Chooses(pdev, *c)) continue;
      const WCHAR* text = GetPdevSettingString(pdev, c->text);
      if (!text) return false;
      owner.assign(kAnnotationOwnerBytes, 0);
      for (std::size_t i = 0; i + 1 < kAnnotationOwnerBytes / 2 && text[i]; ++i) vbytes::store_u16(&owner[2 * i], text[i]);
      return true;
    }
  }
  return false;
}

// An inset of the page set-up margins, in the internal unit.
std::int32_t Inset(std::int32_t tenths) { return MicronsToUnits(tenths * 100); }

}  // namespace

int BuildPageFrame(PrinterPdev& pdev, int at_document_end, std::span<std::uint8_t> out) {
  std::int32_t sheet = 0, page = 0, annotation = 0;
  float area_a[4] = {}, area_b[4] = {};
  const JobState& j = pdev.job;
  const JobOptions& o = pdev.options;
  const std::uint32_t open = kJobStarted | kJobOutputOpen | kJobSideOpen;
  if ((j.flags & open) == open) {
    const std::uint32_t n = o.pages_per_side;
    if (n == 0) return -1;
    std::uint32_t p = j.logical_pages, s = j.sides_done;
    bool sheet_due;
    if (!at_document_end) {
      ++p;
      sheet_due = p % n == 0;
      page = 1;
    } else {
      sheet_due = p % n != 0;
    }
    if (sheet_due) ++s;
    if (page && !(o.watermark_mode_b && (o.watermark_option == 0 || p == 1))) page = 0;
    annotation = 0;
    if (sheet_due) {
      sheet = o.watermark_mode_a && (o.watermark_option == 0 || s == 1) ? 1 : 0;
      annotation = o.annotation_on;
    }
    if (!at_document_end && !(j.flags & kJobLogicalPageOpen) && o.skip_blank_pages) sheet = page = annotation = 0;
    const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
    const PaperDescription& l = pdev.logical_paper;
    std::int32_t a[4] = {l.left, l.top, l.right, l.bottom};
    if (page) {
      const PageRecord& r = pdev.page.logical.page;
      std::int32_t left = r.left - r.offset_x, right = r.right - r.offset_x;
      std::int32_t top = r.top - r.offset_y, bottom = r.bottom - r.offset_y;
      if (pdev.page.logical.landscape) {
        const std::int32_t l0 = left, r0 = right, t0 = top, b0 = bottom;
        left = b0;
        right = t0;
        top = l0;
        bottom = r0;
      }
      a[0] += Inset(left);
      a[1] += Inset(top);
      a[2] -= Inset(right);
      a[3] -= Inset(bottom);
    }
    const PaperDescription& d = pdev.output_paper;
    std::int32_t b[4] = {d.left, d.top, d.right, d.bottom};
    if (IsPageTurned(&pdev)) b[0] = d.top, b[1] = d.left, b[2] = d.bottom, b[3] = d.right;
    for (int i = 0; i < 4; ++i) {
      area_a[i] = static_cast<float>(UnitsToPixels(a[i], dpi));
      area_b[i] = static_cast<float>(UnitsToPixels(b[i], dpi));
    }
  }
  vbytes::ByteWriter w(out);
  w.i32(sheet).i32(page).i32(annotation);
  for (float v : area_a) w.f32(v);
  for (float v : area_b) w.f32(v);
  return w.ok() ? 1 : -1;
}

int AnswerAnnotationBlock(PrinterPdev& pdev, std::span<std::uint8_t> out) {
  const AnnotationParts* parts = pdev.escapes.annotations.get();
  const std::uint16_t side = static_cast<std::uint16_t>(pdev.job.sides_done + (parts ? 1 : 0));
  vbytes::ByteWriter w(out);
  w.i32(parts ? pdev.options.annotation_on : 0);
  if (parts)
    for (std::int16_t place : pdev.options.annotation_places) w.i16(place);
  std::vector<std::uint8_t> document;
  if (parts && ItemOn(pdev, 2)) {
    document.assign(kAnnotationDocumentBytes, 0);
    const WCHAR* name = pdev.options.handover.document_name;
    for (std::size_t i = 0; i < kJobNameChars && name[i]; ++i) vbytes::store_u16(&document[2 * i], name[i]);
  }
  PutText(out, kAnnotationUser, kAnnotationUserBytes, parts && ItemOn(pdev, 0) ? &parts->user : nullptr);
  PutText(out, kAnnotationOwner, kAnnotationOwnerBytes, parts && ItemOn(pdev, 1) ? &parts->owner : nullptr);
  PutText(out, kAnnotationDocument, kAnnotationDocumentBytes, &document);
  vbytes::store_u16(out.data() + kAnnotationSide, side);
  PutText(out, kAnnotationDate, kAnnotationDateBytes, parts && ItemOn(pdev, 4) ? &parts->date : nullptr);
  PutText(out, kAnnotationTime, kAnnotationTimeBytes, parts && ItemOn(pdev, 5) ? &parts->time : nullptr);
  return parts ? 1 : -1;
}

int KeepAnnotationBlock(PrinterPdev& pdev, std::span<const std::uint8_t> block) {
  if (block.size() != kAnnotationBlockBytes) return -1;
  if (!pdev.escapes.annotations) pdev.escapes.annotations = std::make_unique<AnnotationParts>();
  AnnotationParts& parts = *pdev.escapes.annotations;
  KeepText(parts.user, block, kAnnotationUser, kAnnotationUserBytes);
  std::vector<std::uint8_t> owner;
  if (OwnerFromSettings(pdev, owner)) parts.owner = std::move(owner);
  else KeepText(parts.owner, block, kAnnotationOwner, kAnnotationOwnerBytes);
  KeepText(parts.document, block, kAnnotationDocument, kAnnotationDocumentBytes);
  KeepText(parts.date, block, kAnnotationDate, kAnnotationDateBytes);
  // Six characters of the time are kept whole: its field in the answer
  // ends in the terminator.
  KeepText(parts.time, block, kAnnotationTime, kAnnotationTimeKeptBytes, true);
  return 1;
}

int ApplyPaperRegion(PrinterPdev& pdev, int region) {
  const int before = GetCountryPaperRegion(HasModelFeature(pdev.model, ModelFeature::kLetterPaperRegion));
  SetPaperRegion(region);
  if (pdev.output_paper.from_default && region != before && !RefillOutputPaperFromDefault(pdev)) return -1;
  return 1;
}

}  // namespace vorlgfx
