// The frame of a loaded model database checked once, as it is loaded: a
// file that is cut short or overwritten in places is found damaged there,
// rather than read later as settings without values or texts of nothing.
#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "vplat/windows.h"

using namespace model_detail;

namespace {

// The header items walk from offset 228 to the directory, which item 0
// places: both must meet, inside the file.
bool ItemsMeetTheDirectory(const ModelFile* f) {
  vbytes::ByteReader r(f->bytes, f->length);
  std::uint32_t items_length = 0;
  if (!r.seek(kModelItemsOffset) || !r.u32(items_length)) return false;
  for (const ModelItemShape& s : kModelItemShapes) {
    if (s.id == 0) continue;
    std::uint16_t count = 1;
    if (s.counted && !r.u16(count)) return false;
    if (s.size != 0) {
      if (!r.skip(static_cast<std::size_t>(count) * s.size)) return false;
      continue;
    }
    for (std::uint16_t i = 0; i < count; ++i)
      if (!SkipName(r)) return false;
  }
  return r.pos() == kModelItemsOffset + 4 + static_cast<std::size_t>(items_length);
}

// Every entry of every kind table names a body inside the file that holds
// it, and the body begins with the entry's key. Entries of a base file the
// database does not have are left to the read that needs them. The source
// of the file found damaged, 0 when none is.
std::uint16_t EntriesNameTheirBodies(ModelFile* model, ModelFile* base) {
  const vbytes::ByteReader r(model->bytes, model->length);
  for (const ModelRecordKind kind : kModelDirectoryOrder) {
    std::uint16_t count = 0;
    std::size_t first = 0;
    if (FindKindTable(model, kind, count, first) != kPclOk) return kSourceModelFile;
    for (std::uint16_t i = 0; i < count; ++i) {
      ModelEntry e;
      const std::size_t at = first + kModelRecordEntry * i;
      if (!r.peek_at(at, e.source) || !r.peek_at(at + 1, e.key) || !r.peek_at(at + 3, e.offset))
        return kSourceModelFile;
      const ModelFile* body = kind == ModelRecordKind::kValueArray ? model : BodyFile(model, base, e.source);
      if (!body) continue;
      const vbytes::ByteReader b(body->bytes, body->length);
      std::uint16_t key = 0;
      if (b.peek_at(static_cast<std::size_t>(e.offset) + 4, key) && key == e.key) continue;
      // An entry no writer makes is the directory's damage; a sound one
      // that finds another body there, the damage of the body's file.
      const bool sound = (e.source == kSourceModelFile || e.source == kSourceBaseFile) && e.key != 0 &&
                         e.offset >= kModelHeaderSize;
      return sound ? body->source : kSourceModelFile;
    }
  }
  return 0;
}

}  // namespace

namespace model_detail {

PclStatus CheckDatabaseFrame(ModelFile* model, ModelFile* base, std::uint16_t& damaged) {
  damaged = 0;
  if (!IsLoaded(model)) return kPclBadArgument;
  if (!ItemsMeetTheDirectory(model))
    damaged = kSourceModelFile;
  else if (IsLoaded(base) && !ItemsMeetTheDirectory(base))
    damaged = kSourceBaseFile;
  else
    damaged = EntriesNameTheirBodies(model, base);
  if (damaged == 0) return kPclOk;
  return ReportDamage("model database: the file is damaged (its directory does not match its records)");
}

PclStatus ReportDamage(const char* what) {
  ModelTrace(what);
  SetLastError(ERROR_FILE_CORRUPT);
  return kPclBadArgument;
}

}  // namespace model_detail
