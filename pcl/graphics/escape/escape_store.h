// What the escape receiver keeps for a job: copies of the PJL header table,
// of the annotation texts and of the application data blocks. Everything is
// a copy of bytes an escape brought; nothing points into a caller's buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vorlgfx {

// The PJL job headers vorlui built, one entry per copy set or fax
// destination: `count` entries of `stride` bytes, then `count` placeholder
// offsets. Every entry's length and offset was checked when it was kept.
struct PjlHeaderTableCopy {
  std::uint32_t count = 0;
  std::uint32_t stride = 0;
  std::vector<std::uint8_t> entries;       // count * stride bytes
  std::vector<std::uint32_t> placeholders;  // count offsets
};

// The annotation texts kept from escape 0x5007; an empty part was never kept.
struct AnnotationParts {
  std::vector<std::uint8_t> user;      // 128 bytes
  std::vector<std::uint8_t> owner;     // 64 bytes
  std::vector<std::uint8_t> document;  // 522 bytes
  std::vector<std::uint8_t> date;      // 22 bytes
  std::vector<std::uint8_t> time;      // 12 bytes
};

struct EscapeStore {
  std::unique_ptr<PjlHeaderTableCopy> header_table;
  std::unique_ptr<AnnotationParts> annotations;
  std::vector<std::uint8_t> application_data;  // escape 0x502D (and vendor escape 4216)
  std::vector<std::uint8_t> private_data;      // escape 0x502F, kept only
  std::vector<std::uint8_t> private_block;     // escape 0x502C, kept only
};

// The header bytes of entry `index` (its length word left out): false when no
// table was kept or it has no such entry.
[[nodiscard]] bool HeaderTableEntry(const EscapeStore& store, unsigned index, std::span<const std::uint8_t>& out);
// The placeholder offset of entry `index`; 0 for none.
[[nodiscard]] std::uint32_t HeaderTablePlaceholder(const EscapeStore& store, unsigned index);
// Frees what belongs to the job: the header table, the annotation parts and
// the application data block.
void FreeJobEscapes(EscapeStore& store);

}  // namespace vorlgfx
