// Blobs in printer data as a size value and 768-byte chunks.
#include "pclcommon/stores/chunked_printer_data.h"

#include <algorithm>
#include <string>
#include <utility>

#include "drivershared/handles.h"
#include "vplat/bytes.h"

namespace {

// Stores a blob in a printer's data as one size value and numbered chunks, and reads or deletes it
// by the same names. The size value steers everything: readers and the delete take it first and
// derive from it how many chunks to ask for. Functions with a kind look up the names in a table,
// while the other pair is given them. The first read failure that is more than a missing value is
// kept per thread until taken, so a caller can tell an absent blob from an unreadable one.
thread_local DWORD t_store_read_failure = ERROR_SUCCESS;

// The name of chunk `index`: the prefix and the number in decimal.
std::u16string ChunkName(const WCHAR* prefix, DWORD index) {
  std::u16string name(prefix);
  // Digits are ASCII, so each widens to one UTF-16 unit; there is no padding, and chunk 12 ends in
  // "12".
  for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// The number of chunks of a blob of `size` bytes.
DWORD ChunkCount(DWORD size) {
  // Rounds up: 768 bytes need 1 chunk, 769 need 2, and 0 need none. The sum is made in 64 bits,
  // since a stored size close to the DWORD limit would wrap to a small count and pass the limit
  // checks.
  return static_cast<DWORD>((std::uint64_t{size} + kPrinterDataChunkBytes - 1) / kPrinterDataChunkBytes);
}

// Reads the blob's size value: true with the size when it is a 4-byte
// REG_DWORD. A read that fails leaves its cause as the last error, for the
// caller to name.
bool ReadSizeValue(HANDLE printer, const WCHAR* size_value, DWORD& size) {
  DWORD type = 0;
  DWORD needed = 0;
  std::uint8_t bytes[4] = {};
  if (const DWORD got = GetPrinterDataW(printer, const_cast<LPWSTR>(size_value), &type, bytes, sizeof bytes, &needed);
      got != ERROR_SUCCESS) {
    NoteStoreReadFailure(got);
    SetLastError(got);
    return false;
  }
  // A value of another type or length is treated as no blob, and no failure is noted for it.
  if (type != REG_DWORD || needed != sizeof bytes) return false;
  size = vbytes::load_u32(bytes);
  return true;
}

// Reads the chunks of a blob of `size` bytes into `out`. A chunk must be
// exactly the bytes its place needs: a shorter one would leave a gap in the
// blob, a longer one does not fit.
bool ReadChunks(HANDLE printer, const WCHAR* prefix, std::uint8_t* out, DWORD size) {
  DWORD done = 0;
  for (DWORD i = 1; done < size; ++i) {
    // Every chunk but the last is full: a blob of 1000 bytes is read as 768 and then 232.
    const DWORD want = std::min<DWORD>(size - done, kPrinterDataChunkBytes);
    std::u16string name = ChunkName(prefix, i);
    DWORD type = 0;
    DWORD needed = 0;
    if (const DWORD got = GetPrinterDataW(printer, name.data(), &type, out + done, want, &needed);
        got != ERROR_SUCCESS) {
      NoteStoreReadFailure(got);
      SetLastError(got);
      return false;
    }
    // This catches the shorter chunk. A longer one has already failed above, because the call is
    // offered only `want` bytes.
    if (needed != want) return false;
    done += want;
  }
  return true;
}

}  // namespace

// The result points into the static table, so nothing is to be freed; an unknown kind gives null.
const PrinterDataBlobNames* FindPrinterDataBlob(std::int32_t kind) {
  for (const auto& row : kPrinterDataBlobNames)
    if (static_cast<std::int32_t>(row.kind) == kind) return &row;
  return nullptr;
}

int WriteChunkedPrinterValue(HANDLE printer, const void* data, DWORD size, const WCHAR* chunk_prefix,
                             const WCHAR* size_value) {
  // Null data is accepted with size 0, which stores a size value of 0 and no chunks.
  if (!printer || !chunk_prefix || !size_value || (size && !data)) return 0;
  const DWORD chunks = ChunkCount(size);
  // Checked before the first write, so a blob that is too large leaves the stored one as it was.
  if (chunks > kPrinterDataMaxChunks) return 0;
  std::uint8_t size_bytes[4];
  vbytes::store_u32(size_bytes, size);
  // A write that fails leaves its cause as the last error, as a read does.
  const auto written = [](DWORD answer) {
    if (answer != ERROR_SUCCESS) SetLastError(answer);
    return answer == ERROR_SUCCESS;
  };
  if (!written(SetPrinterDataW(printer, const_cast<LPWSTR>(size_value), REG_DWORD, size_bytes, sizeof size_bytes)))
    return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  DWORD done = 0;
  // Chunks of an earlier, longer blob beyond the new count are not removed here; readers never ask
  // for them, as they count from the size value.
  for (DWORD i = 1; i <= chunks; ++i) {
    const DWORD n = std::min<DWORD>(size - done, kPrinterDataChunkBytes);
    std::u16string name = ChunkName(chunk_prefix, i);
    if (!written(SetPrinterDataW(printer, name.data(), REG_BINARY, const_cast<LPBYTE>(bytes + done), n))) return 0;
    done += n;
  }
  return 1;
}

int ReadChunkedPrinterValue(HANDLE printer, void** out, DWORD* size, const WCHAR* chunk_prefix,
                            const WCHAR* size_value) {
  // The outputs are cleared before the arguments are checked, so after a failure they hold null
  // and 0 wherever they were given.
  if (out) *out = nullptr;
  if (size) *size = 0;
  if (!printer || !out || !size || !chunk_prefix || !size_value) return 0;
  DWORD stored = 0;
  if (!ReadSizeValue(printer, size_value, stored)) return 0;
  // The limit also bounds the allocation below, whose size comes from stored data.
  if (ChunkCount(stored) > kPrinterDataMaxChunks) return 0;
  // A stored size of 0 is a success with a null buffer, unlike in ReadChunkedPrinterData, where it
  // fails.
  if (stored == 0) return 1;
  GlobalPtr<std::uint8_t> buffer = GlobalAllocZeroed<std::uint8_t>(stored);
  if (!buffer) return 0;
  if (!ReadChunks(printer, chunk_prefix, buffer.get(), stored)) return 0;
  *out = buffer.release();
  *size = stored;
  return 1;
}

int WriteChunkedPrinterData(HANDLE printer, const void* data, std::int32_t size, std::int32_t kind) {
  const PrinterDataBlobNames* names = FindPrinterDataBlob(kind);
  if (!printer || !names || size <= 0) return 0;
  // Null data is refused there, because the size is above 0 at this point.
  return WriteChunkedPrinterValue(printer, data, static_cast<DWORD>(size), names->chunk_prefix,
                                  names->size_value);
}

void NoteStoreReadFailure(DWORD error) {
  // A missing value is an ordinary answer and is not noted. Of several failures the first is kept,
  // since later ones often follow from it.
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && t_store_read_failure == ERROR_SUCCESS)
    t_store_read_failure = error;
}

// Reading also resets the record. A caller interested only in its own reads takes once before them
// to drop what an earlier read left.
DWORD TakeStoreReadFailure() { return std::exchange(t_store_read_failure, ERROR_SUCCESS); }

int ReadChunkedPrinterData(HANDLE printer, std::int32_t* size, std::int32_t kind, void** buffer,
                           std::int32_t use_caller_buffer) {
  const PrinterDataBlobNames* names = FindPrinterDataBlob(kind);
  if (!printer || !size || !buffer || !names) return 0;
  // `size` is the buffer's capacity on entry and the blob's size on return, so the capacity must
  // be saved before it is zeroed.
  const std::int32_t capacity = *size;
  if (!use_caller_buffer) *buffer = nullptr;
  *size = 0;
  if (use_caller_buffer && (!*buffer || capacity <= 0)) return 0;

  DWORD stored = 0;
  if (!ReadSizeValue(printer, names->size_value, stored)) return 0;
  if (stored == 0 || ChunkCount(stored) > kPrinterDataMaxChunks) return 0;
  if (use_caller_buffer) {
    // The caller's buffer holds at most its capacity; a larger blob is refused.
    if (stored > static_cast<DWORD>(capacity)) return 0;
    // When a chunk fails, the caller's buffer may already hold the earlier ones; the size of 0
    // tells that they don't count.
    if (!ReadChunks(printer, names->chunk_prefix, static_cast<std::uint8_t*>(*buffer), stored)) return 0;
  } else {
    GlobalPtr<std::uint8_t> made = GlobalAllocZeroed<std::uint8_t>(stored);
    if (!made || !ReadChunks(printer, names->chunk_prefix, made.get(), stored)) return 0;
    *buffer = made.release();
  }
  *size = static_cast<std::int32_t>(stored);
  return 1;
}

int DeleteChunkedPrinterData(HANDLE printer, std::int32_t kind) {
  const PrinterDataBlobNames* names = FindPrinterDataBlob(kind);
  if (!printer || !names) return 0;
  DWORD stored = 0;
  if (!ReadSizeValue(printer, names->size_value, stored)) return 1;  // nothing to delete
  if (stored == 0) return 0;
  // The cap keeps a damaged size value from causing a nearly endless run of deletes.
  const DWORD chunks = std::min(ChunkCount(stored), kPrinterDataMaxChunks);
  for (DWORD i = 1; i <= chunks; ++i) {
    std::u16string name = ChunkName(names->chunk_prefix, i);
    if (DeletePrinterDataW(printer, name.data()) != ERROR_SUCCESS) return 0;
  }
  // The size value goes last because the chunk count is derived from it; it stays when a chunk
  // could not be deleted.
  return DeletePrinterDataW(printer, const_cast<LPWSTR>(names->size_value)) == ERROR_SUCCESS ? 1 : 0;
}

void* GetPrinterInfoAlloc(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  // The call without a buffer is expected to fail and report the bytes needed; any other outcome
  // gives null.
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0)
    return nullptr;
  GlobalPtr<BYTE> buffer = GlobalAllocZeroed<BYTE>(needed);
  // Should the data grow between the two calls, this one fails and null is returned. The buffer
  // holds the structure together with the strings it points to, so the caller frees a single
  // block.
  if (!buffer || !GetPrinterW(printer, level, buffer.get(), needed, &needed)) return nullptr;
  return buffer.release();
}

void* GetPrinterDriverInfoAlloc(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  // The same two steps as in GetPrinterInfoAlloc; the null environment asks for the driver of the
  // current one.
  if (GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  GlobalPtr<BYTE> buffer = GlobalAllocZeroed<BYTE>(needed);
  if (!buffer || !GetPrinterDriverW(printer, nullptr, level, buffer.get(), needed, &needed)) return nullptr;
  return buffer.release();
}
