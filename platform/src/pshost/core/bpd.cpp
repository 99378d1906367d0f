// Writing the binary cache of a PPD.
#include "pshost/core/bpd.h"

#include <atomic>

#include "vplat/bytes.h"
#include "vplat/files.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

// Texts are laid out after the records; each reference is patched in once
// its text has a place.
class Texts {
 public:
  explicit Texts(std::size_t base) : base_(base) {}

  std::uint32_t ansi(std::string_view s) {
    const auto at = here();
    bytes_.text(s).u8(0);
    return at;
  }
  std::uint32_t utf16(std::u16string_view s) {
    if (bytes_.size() % 2) bytes_.u8(0);
    const auto at = here();
    bytes_.utf16(s).u16(0);
    return at;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_.buffer(); }

 private:
  std::uint32_t here() const { return static_cast<std::uint32_t>(base_ + bytes_.size()); }
  std::size_t base_;
  vbytes::ByteWriter bytes_;
};

}  // namespace

std::vector<std::uint8_t> build_bpd(const FeatureSet& features, std::uint32_t ppd_size, FILETIME ppd_time) {
  const auto& slots = features.slots();
  std::size_t option_count = 0;
  for (const HostFeature* f : slots) option_count += f->options.size();
  const std::size_t ui_block = kBpdHeaderSize;
  const std::size_t feature_array = ui_block + kBpdUiBlockSize;
  const std::size_t option_array = feature_array + slots.size() * kBpdFeatureRecordSize;
  const std::size_t texts_at = option_array + option_count * kBpdOptionRecordSize;

  Texts texts(texts_at);
  vbytes::ByteWriter records;
  std::size_t next_option = option_array;
  for (const HostFeature* f : slots) {
    const std::uint32_t ui = f->ppd->ui == PpdUi::kPickMany ? 1 : f->ppd->ui == PpdUi::kBoolean ? 2 : 0;
    const int def = f->option_index(f->default_option);
    records.u32(texts.ansi(f->keyword))
        .u32(texts.utf16(f->display))
        .u32(ui)
        .u32(static_cast<std::uint32_t>(def < 0 ? 0 : def))
        .u32(f->installable ? 1 : 0)
        .zeros(0x28 - 0x14)
        .u32(static_cast<std::uint32_t>(kBpdOptionRecordSize))
        .u32(static_cast<std::uint32_t>(f->options.size()))
        .u32(static_cast<std::uint32_t>(next_option))
        .zeros(kBpdFeatureRecordSize - 0x34);
    next_option += f->options.size() * kBpdOptionRecordSize;
  }
  for (const HostFeature* f : slots)
    for (const HostOption& o : f->options) {
      const std::uint32_t keyword = texts.ansi(o.keyword);
      const std::uint32_t display = texts.utf16(o.display);
      const std::uint32_t code = texts.ansi(o.invocation);
      records.u32(keyword).u32(display).u32(code).u32(static_cast<std::uint32_t>(o.invocation.size()));
    }

  const std::size_t total = texts_at + texts.bytes().size();
  vbytes::ByteWriter out;
  out.u32(kBpdSignature)
      .u32(1)
      .u32(static_cast<std::uint32_t>(total))
      .u32(ppd_size)
      .u32(ppd_time.dwLowDateTime)
      .u32(ppd_time.dwHighDateTime)
      .zeros(0x2C - 0x18)
      .u32(static_cast<std::uint32_t>(ui_block))
      .zeros(kBpdHeaderSize - 0x30);
  const auto documents = static_cast<std::uint32_t>(features.document_feature_count());
  out.u32(static_cast<std::uint32_t>(kBpdUiBlockSize))
      .u32(0)
      .zeros(0x18 - 0x08)
      .u32(documents)
      .u32(static_cast<std::uint32_t>(slots.size()) - documents)
      .u32(static_cast<std::uint32_t>(feature_array))
      .zeros(kBpdUiBlockSize - 0x24);
  out.bytes(records.buffer()).bytes(texts.bytes());
  return out.take();
}

std::u16string bpd_path_of(std::u16string_view ppd_path) {
  const std::size_t slash = ppd_path.find_last_of(u"\\/");
  const std::size_t dot = ppd_path.rfind(u'.');
  std::u16string out(ppd_path.substr(0, dot != std::u16string_view::npos &&
                                                (slash == std::u16string_view::npos || dot > slash)
                                            ? dot
                                            : ppd_path.size()));
  return out + u".BPD";
}

namespace {

// Whether `target` is a cache made from the PPD of these facts.
bool cache_is_current(const std::u16string& target, const WIN32_FILE_ATTRIBUTE_DATA& ppd) {
  HANDLE in = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::uint8_t head[0x18] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(in, head, sizeof head, &got, nullptr);
  CloseHandle(in);
  vbytes::ByteReader r(head, read ? got : 0);
  std::uint32_t sig = 0, version = 0, total = 0, size = 0, low = 0, high = 0;
  return r.u32(sig) && r.u32(version) && r.u32(total) && r.u32(size) && r.u32(low) && r.u32(high) &&
         sig == kBpdSignature && version == 1 && size == ppd.nFileSizeLow &&
         low == ppd.ftLastWriteTime.dwLowDateTime && high == ppd.ftLastWriteTime.dwHighDateTime;
}

// A name beside the cache that no other process making it uses at the same
// time: the process and a count within it.
std::u16string own_new_name(const std::u16string& target) {
  static std::atomic<std::uint32_t> next{0};
  std::u16string name = target;
  for (const std::uint32_t part : {static_cast<std::uint32_t>(GetCurrentProcessId()), ++next}) {
    name += u'.';
    for (int shift = 28; shift >= 0; shift -= 4) name += u"0123456789ABCDEF"[(part >> shift) & 0xF];
  }
  return name + u".new";
}

}  // namespace

bool ensure_bpd(const FeatureSet& features, std::u16string_view ppd_path) {
  const std::u16string ppd(ppd_path);
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  if (!GetFileAttributesExW(ppd.c_str(), GetFileExInfoStandard, &facts) || facts.nFileSizeHigh != 0) return false;
  const std::u16string target = bpd_path_of(ppd);

  // A cache of the same PPD stays.
  if (cache_is_current(target, facts)) return true;

  // Written whole under a name of this process's own, then moved into place:
  // several jobs that start at once each make it, and none of them reads a
  // cache another is still writing.
  const auto bytes = build_bpd(features, facts.nFileSizeLow, facts.ftLastWriteTime);
  const std::u16string temp = own_new_name(target);
  // The new file shares deletion, so that its name can go while the handle
  // is still open: a write or a close that fails never leaves it behind.
  HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  if (!whole) DeleteFileW(temp.c_str());
  // A close that fails may not have kept every byte.
  if (!CloseHandle(out)) {
    if (whole) DeleteFileW(temp.c_str());
    return false;
  }
  if (!whole) return false;
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temp.c_str());
    // Another job's cache, moved in first and open to a reader now, serves
    // as well as ours.
    return cache_is_current(target, facts);
  }
  return true;
}

}  // namespace vplat::pshost
