// The image state's temporary file.
#include "image/image_temp_file.h"

#include "output/files.h"

namespace vorlgfx {

// Either value counts as closed, whichever one a failed open leaves behind.
bool ImageTempFile::is_open() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

bool ImageTempFile::EnsureOpen() {
  if (is_open()) return true;
  if (!MakeTempFileName(path_)) {
    // An empty path tells Delete that there is no file to remove.
    path_[0] = 0;
    return false;
  }
  handle_ = OpenFileHandle(path_, kOpenCreateNew);
  if (!is_open()) {
    DeleteFileW(path_);
    path_[0] = 0;
    return false;
  }
  return true;
}

int ImageTempFile::WriteAt(std::uint32_t position, const void* data, std::uint32_t size) {
  if (!is_open() || SeekFileHandle(handle_, position) != position) return 0;
  DWORD done = 0;
  return WriteFileHandle(handle_, data, size, &done);
}

std::int64_t ImageTempFile::ReadAt(std::uint32_t position, void* data, std::uint32_t size) {
  if (!is_open() || SeekFileHandle(handle_, position) != position) return -1;
  // Until the size is read, the end of the file or an error.
  auto* out = static_cast<std::uint8_t*>(data);
  std::uint32_t total = 0;
  while (total < size) {
    DWORD done = 0;
    // An error answers -1 even when earlier passes have already put bytes into `data`.
    if (!ReadFileHandle(handle_, out + total, size - total, &done)) return -1;
    if (done == 0) break;
    total += done;
  }
  return total;
}

// The handle is closed first because a file held without sharing cannot be deleted while it is
// open. Both members are then reset, so a second call, such as the destructor's, does nothing.
void ImageTempFile::Delete() {
  if (is_open()) CloseFileHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (path_[0]) DeleteFileW(path_);
  path_[0] = 0;
}

}  // namespace vorlgfx
