// The private DEVMODE part: its defaults, the merge of another part, where it
// lies in a full DEVMODE, and its fixed fields.
#include "pscommon/devmode/private_devmode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pscommon/devmode/devmode_keywords.h"
#include "vplat/bytes.h"

namespace pscommon {
namespace {

// The largest plug-in part a host keeps behind its own.
constexpr std::size_t kLargestHostPart = 0x8000;

std::uint8_t* BodyAt(std::span<std::uint8_t> part, std::size_t offset) {
  return part.data() + kPrivateHeaderSize + offset;
}
const std::uint8_t* BodyAt(std::span<const std::uint8_t> part, std::size_t offset) {
  return part.data() + kPrivateHeaderSize + offset;
}

}  // namespace

bool IsCurrentPrivateDevmode(std::span<const std::uint8_t> part) {
  return part.size() >= kPrivateDevmodeSize && vbytes::load_u32(part.data()) == kPrivateDevmodeSize &&
         std::memcmp(part.data() + 4, kPrivateSignature, 4) == 0 &&
         std::memcmp(part.data() + 8, kPrivateVersion, 4) == 0;
}

bool GetPrivateDevmodeSize(DWORD* size) {
  if (!size) return false;
  *size = kPrivateDevmodeSize;
  return true;
}

bool InitPrivateDevmode(std::span<std::uint8_t> part) {
  if (part.size() < kPrivateDevmodeSize) return false;
  std::memset(part.data(), 0, kPrivateDevmodeSize);
  vbytes::store_u32(part.data(), kPrivateDevmodeSize);
  std::memcpy(part.data() + 4, kPrivateSignature, 4);
  std::memcpy(part.data() + 8, kPrivateVersion, 4);
  vbytes::store_u32(BodyAt(part, private_field::kFlags),
                    private_flag::kUseDocumentMonitor | private_flag::kDisableFrameNup);
  return true;
}

bool MergePrivateDevmode(std::span<std::uint8_t> output, std::span<const std::uint8_t> input) {
  if (output.size() < kPrivateDevmodeSize || input.empty()) return false;
  // Bytes that are not a current part mean nothing at these offsets.
  if (!IsCurrentPrivateDevmode(input)) return true;
  for (const DevmodeKeyword& row : DevmodeKeywords()) {
    alignas(8) std::array<std::uint8_t, 256> value{};
    if (GetDevmodeValue(input, row.keyword, nullptr, value.data(), value.size()))
      // A value the output part does not take leaves its own in place.
      (void)SetDevmodeValue(output, row.keyword, value.data());
  }
  if (GetDevmodePrinterType(output) == 0) SetDevmodePrinterType(output, GetDevmodePrinterType(input));
  static constexpr std::uint8_t kNoIdentity[16] = {};
  if (std::memcmp(BodyAt(output, private_field::kPrinterId), kNoIdentity, 16) == 0)
    std::memcpy(BodyAt(output, private_field::kPrinterId), BodyAt(input, private_field::kPrinterId), 16);
  SetDevmodeTrayMediaCode(output, GetDevmodeTrayMediaCode(input));
  return true;
}

std::span<std::uint8_t> FindPrivateDevmode(std::span<std::uint8_t> devmode) {
  WORD size = 0;
  WORD extra = 0;
  const vbytes::ByteReader reader(devmode);
  if (!reader.peek_at(offsetof(DEVMODEW, dmSize), size) || !reader.peek_at(offsetof(DEVMODEW, dmDriverExtra), extra) ||
      !vbytes::in_bounds(devmode.size(), size, extra))
    return {};
  const auto extras = devmode.subspan(size, extra);
  // The whole part must lie in the driver-extra bytes, not only its header.
  for (std::size_t at = 0; at + kPrivateDevmodeSize <= extras.size(); ++at)
    if (IsCurrentPrivateDevmode(extras.subspan(at))) return extras.subspan(at, kPrivateDevmodeSize);
  return {};
}

std::span<const std::uint8_t> DevModeCallInput(const OEMDMPARAM& param) {
  if (!param.pOEMDMIn) return {};
  const auto* in = static_cast<const std::uint8_t*>(param.pOEMDMIn);
  if (param.pPublicDMIn) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(param.pPublicDMIn);
    const std::size_t whole = std::size_t{param.pPublicDMIn->dmSize} + param.pPublicDMIn->dmDriverExtra;
    if (in < start || in > start + whole) return {};
    return {in, static_cast<std::size_t>(start + whole - in)};
  }
  return {in, std::min<std::size_t>(vbytes::load_u32(in), kLargestHostPart)};
}

WORD GetDevmodePrinterType(std::span<const std::uint8_t> part) {
  return part.size() < kPrivateDevmodeSize ? 0 : vbytes::load_u16(BodyAt(part, private_field::kPrinterType));
}

void SetDevmodePrinterType(std::span<std::uint8_t> part, WORD type) {
  if (part.size() >= kPrivateDevmodeSize) vbytes::store_u16(BodyAt(part, private_field::kPrinterType), type);
}

void SetDevmodePrinterId(std::span<std::uint8_t> part, const std::uint8_t (&identity)[16]) {
  if (part.size() >= kPrivateDevmodeSize) std::memcpy(BodyAt(part, private_field::kPrinterId), identity, 16);
}

WORD GetDevmodeTrayMediaCode(std::span<const std::uint8_t> part) {
  return part.size() < kPrivateDevmodeSize ? 0 : vbytes::load_u16(BodyAt(part, private_field::kTrayMediaCode));
}

void SetDevmodeTrayMediaCode(std::span<std::uint8_t> part, WORD code) {
  if (part.size() >= kPrivateDevmodeSize) vbytes::store_u16(BodyAt(part, private_field::kTrayMediaCode), code);
}

const char* DefaultSpecifyDocName(const PrinterDataStore& store) {
  const WORD secure_print = store.GetSupportFlag(2);
  return secure_print >= 2 && secure_print <= 7 ? "Auto" : "Input";
}

bool SetDefaultSpecifyDocName(const PrinterDataStore& store, std::span<std::uint8_t> part) {
  const char* name = DefaultSpecifyDocName(store);
  // A support type that could not be read gives no default: a guess would
  // name the job otherwise than the printer is set up for.
  if (store.ReadFailed()) {
    SetLastError(store.ReadError() ? store.ReadError() : ERROR_READ_FAULT);
    return false;
  }
  return SetDevmodeValue(part, "$SpecifyDocName", name);
}

}  // namespace pscommon
