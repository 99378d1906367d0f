// The receiver's copies.
#include "escape/escape_store.h"

#include "vplat/bytes.h"

namespace vorlgfx {

// Gives back the header table the receiver kept and frees the job's copies. Lookups test table and
// index themselves, so a job without a table gets false or 0. The span returned points into the
// store and ends with the table.
bool HeaderTableEntry(const EscapeStore& store, unsigned index, std::span<const std::uint8_t>& out) {
  const PjlHeaderTableCopy* t = store.header_table.get();
  if (!t || index >= t->count) return false;
  const std::span<const std::uint8_t> entry(t->entries.data() + static_cast<std::size_t>(index) * t->stride, t->stride);
  vbytes::ByteReader r(entry);
  std::uint32_t length = 0;
  if (!r.u32(length) || length > entry.size() - 4) return false;
  out = entry.subspan(4, length);
  return true;
}

std::uint32_t HeaderTablePlaceholder(const EscapeStore& store, unsigned index) {
  const PjlHeaderTableCopy* t = store.header_table.get();
  return t && index < t->placeholders.size() ? t->placeholders[index] : 0;
}

// `private_block` and `private_data` are left standing here.
void FreeJobEscapes(EscapeStore& store) {
  store.header_table.reset();
  store.annotations.reset();
  store.application_data.clear();
  store.application_data.shrink_to_fit();
}

}  // namespace vorlgfx
