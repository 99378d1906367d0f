// Fuzz entry point of dialog templates as the window manager takes them: the
// input is dialog 1 of a resource module written into the machine; the
// dialog is made from it, its messages are pumped, its picture is taken
// (every window that shows is painted) and it is destroyed. Whatever its
// sizes and counts say, a template must cost no more memory or time than a
// screen's worth of windows.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "temp_machine.h"
#include "vplat/bytes.h"
#include "vplat/resource_format.h"
#include "vplat/user/driver.h"
#include "vplat/windows.h"

namespace {

namespace rsrc = vplat::rsrc;

const char16_t* const kFile = u"c:\\fuzz\\dialog.vrs";
constexpr std::uint32_t kDialogType = 5;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A resource image holding the template alone, as dialog 1.
std::vector<std::uint8_t> image_of(const std::uint8_t* data, std::size_t size) {
  const std::size_t at = rsrc::kHeaderSize + rsrc::kEntrySize;
  std::vector<std::uint8_t> image(at + size);
  (void)vbytes::ByteWriter(image)
      .bytes(rsrc::kMagic)
      .u16(rsrc::kVersion)
      .u16(rsrc::kHeaderSize)
      .u32(static_cast<std::uint32_t>(image.size()))
      .u32(1)                              // one entry
      .u32(static_cast<std::uint32_t>(at))  // an empty name pool
      .u32(0)
      .u32(kDialogType)
      .u32(1)  // name
      .u32(0)  // language, reserved
      .u32(static_cast<std::uint32_t>(at))
      .u32(static_cast<std::uint32_t>(size))
      .bytes(data, size);
  return image;
}

void write_file(const std::vector<std::uint8_t>& bytes) {
  static vplat::testing::TempMachine machine;
  check(machine.write_file(kFile, bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_file(image_of(data, size));
  HMODULE module = LoadLibraryExW(kFile, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  check(module != nullptr);
  // The window manager makes a dialog exactly from a template it can read.
  const bool readable = rsrc::parse_dialog({data, size}).has_value();
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, nullptr, 0);
  if (!readable) check(dialog == nullptr);
  if (dialog) {
    vplat::ui::pump();
    if (HBITMAP picture = vplat::ui::snapshot(dialog)) DeleteObject(picture);
    DestroyWindow(dialog);
  }
  vplat::ui::pump();
  FreeLibrary(module);
  return 0;
}
