// The temporary file of a job's image state: where the JPEG coder's
// destination writes its 4096-byte buffers, to be read back over the band.
// Made on first use with the driver's "KVP" prefix, held without sharing
// while the job runs, and deleted with the job's image state.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

namespace vorlgfx {

class ImageTempFile {
 public:
  ImageTempFile() = default;
  ~ImageTempFile() { Delete(); }
  ImageTempFile(const ImageTempFile&) = delete;
  ImageTempFile& operator=(const ImageTempFile&) = delete;

  // Opens the file for reading and writing, making it when there is none;
  // false when no temporary file can be made or opened.
  [[nodiscard]] bool EnsureOpen();
  bool is_open() const;
  // 1 when all bytes were written at `position`, else 0.
  [[nodiscard]] int WriteAt(std::uint32_t position, const void* data, std::uint32_t size);
  // The bytes read from `position` (fewer at the end of the file); -1 on failure.
  [[nodiscard]] std::int64_t ReadAt(std::uint32_t position, void* data, std::uint32_t size);
  // Closes and deletes the file.
  void Delete();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  WCHAR path_[MAX_PATH] = {};
};

}  // namespace vorlgfx
