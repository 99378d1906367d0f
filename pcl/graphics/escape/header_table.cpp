// Checking and keeping the PJL header table.
#include "escape/header_table.h"

#include <array>
#include <string_view>

#include "escape/private_escapes.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

constexpr std::string_view kUel = "\x1B%-12345X";
constexpr std::string_view kEnterLanguage = "@PJL ENTER LANGUAGE=PCLXL";
// The commands a job header is made of.
constexpr std::array<std::string_view, 4> kJobCommands = {"COMMENT", "JOB", "SET", "ENTER"};

bool IsJobLine(std::string_view line) {
  if (line.substr(0, 5) != "@PJL " ) return false;
  const std::string_view rest = line.substr(5);
  for (std::string_view command : kJobCommands)
    if (rest.substr(0, command.size()) == command && (rest.size() == command.size() || rest[command.size()] == ' '))
      return true;
  return false;
}

}  // namespace

bool IsPlainPjlJobHeader(std::span<const std::uint8_t> header, std::uint32_t placeholder,
                         std::size_t placeholder_width) {
  const std::string_view text(reinterpret_cast<const char*>(header.data()), header.size());
  if (text.substr(0, kUel.size()) != kUel) return false;
  std::size_t at = kUel.size();
  std::string_view last;
  bool placeholder_met = placeholder == 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(at, end - at);
    if (at == placeholder && placeholder != 0) {
      // The set number's place: nothing but its spaces, written over later.
      if (line.size() != placeholder_width || line.find_first_not_of(' ') != std::string_view::npos) return false;
      placeholder_met = true;
    } else {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
      if (!IsJobLine(line)) return false;
      last = line;
    }
    at = end + 1;
  }
  // A placeholder offset that names no line's start would be written over
  // some other line.
  return placeholder_met && last == kEnterLanguage;
}

int KeepPjlHeaderTable(EscapeStore& store, std::span<const std::uint8_t> payload, std::uint32_t max_entry_bytes,
                       std::size_t placeholder_width) {
  vbytes::ByteReader r(payload);
  std::uint32_t count = 0, stride = 0, first = 0, offsets = 0;
  if (!r.u32(count) || !r.u32(stride) || !r.u32(first) || !r.u32(offsets)) return -1;
  // Sizes in 64 bits: no product of the caller's numbers can wrap.
  const std::uint64_t entries_bytes = std::uint64_t{count} * stride;
  const std::uint64_t needed = kPjlHeaderTableHead + entries_bytes + std::uint64_t{count} * 4;
  if (count == 0 || stride < 4 || stride > max_entry_bytes || needed > payload.size() || first != kPjlHeaderTableHead ||
      offsets != kPjlHeaderTableHead + entries_bytes)
    return -1;
  auto table = std::make_unique<PjlHeaderTableCopy>();
  table->count = count;
  table->stride = stride;
  std::span<const std::uint8_t> entries;
  if (!r.bytes(static_cast<std::size_t>(entries_bytes), entries)) return -1;
  table->entries.assign(entries.begin(), entries.end());
  table->placeholders.resize(count);
  for (std::uint32_t i = 0; i < count; ++i)
    if (!r.u32(table->placeholders[i])) return -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    vbytes::ByteReader entry(entries.subspan(static_cast<std::size_t>(i) * stride, stride));
    std::uint32_t length = 0;
    std::span<const std::uint8_t> header;
    if (!entry.u32(length) || !entry.bytes(length, header) ||
        !IsPlainPjlJobHeader(header, table->placeholders[i], placeholder_width))
      return -1;
  }
  store.header_table = std::move(table);
  return 1;
}

}  // namespace vorlgfx
