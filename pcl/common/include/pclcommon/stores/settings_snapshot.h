// The settings snapshot: the 3836-byte settings extension (DeviceSettingsBlock)
// that the document property sheet saves for the next job, with the opaque
// TMBINFO data of the user interface and, for direct fax, the destination
// list. It is kept in a temporary file, in printer data or in the user's
// per-printer registry key.
//
// Layout (little-endian):
//   NDEV header     16 bytes tag "NDEV001" in UTF-16 with its terminator,
//                   u32 version 0x5010, u32 size of the device block (3836)
//   device block    size bytes
//   TMBINFO header  16 bytes tag "TMBINFO" in UTF-16 with its terminator,
//                   u32 size of the data that follows (may be 0)
//   TMBINFO data    size bytes
//   fax block       a FaxSendList: 1442-byte header ("DFAX001", u16 count n
//                   at byte 16), then n entries of 742 bytes
// A file holds all blocks in this order. Printer data and the registry keep
// "N_Dev" (NDEV header, device block, fax block) and "TMBInfo" (TMBINFO
// header and data) apart.
//
// New buffers handed out come from GlobalAlloc; the caller frees them with
// GlobalFree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivershared/handles.h"
#include "vplat/bytes.h"
#include "vplat/windows.h"

inline constexpr std::size_t kSnapshotTagBytes = 16;
inline constexpr std::uint32_t kSnapshotVersion = 0x5010;
inline constexpr std::uint32_t kSnapshotDeviceBlockBytes = 3836;
inline constexpr std::size_t kNdevHeaderBytes = kSnapshotTagBytes + 4 + 4;
inline constexpr std::size_t kTmbInfoHeaderBytes = kSnapshotTagBytes + 4;
inline constexpr std::size_t kFaxListHeaderBytes = 1442;
inline constexpr std::size_t kFaxListEntryBytes = 742;
inline constexpr std::size_t kFaxListCountOffset = 16;
static_assert(kNdevHeaderBytes == 24 && kTmbInfoHeaderBytes == 20);

inline constexpr char16_t kNdevTag[] = u"NDEV001";
inline constexpr char16_t kTmbInfoTag[] = u"TMBINFO";
inline constexpr char16_t kFaxListTag[] = u"DFAX001";
static_assert(sizeof kNdevTag == kSnapshotTagBytes && sizeof kTmbInfoTag == kSnapshotTagBytes &&
              sizeof kFaxListTag == kSnapshotTagBytes);

// Value names of the two parts in printer data and in the registry.
inline constexpr const WCHAR* kNdevValue = u"N_Dev";
inline constexpr const WCHAR* kNdevSizeValue = u"N_DevSize";
inline constexpr const WCHAR* kTmbInfoValue = u"TMBInfo";
inline constexpr const WCHAR* kTmbInfoSizeValue = u"TMBInfoSize";

// Store kinds of the snapshot operations.
inline constexpr std::int32_t kSnapshotInPrinterData = 2;
inline constexpr std::int32_t kSnapshotInUserRegistry = 3;

// The printer name that default settings are built for when a snapshot is
// read over the model's defaults.
inline constexpr const WCHAR* kDefaultSettingsPrinterName = u"DummyName";

// Saves a snapshot. With `path` the file is written: it must be a snapshot
// file the driver made (IsDriverSnapshotFile) and must exist; it is
// truncated and the blocks are written in order (a TMBINFO header of size 0
// when there is no data). Without a path "N_Dev" (with the fax block) and
// then "TMBInfo" go to the store kind. 0 when the device block is null, TMBINFO
// data comes with size 0 or below, a fax block with size 0 or below, without a
// path and printer, for another store kind, or when a write fails.
[[nodiscard]] int SaveSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, const void* fax_block,
                                       std::int16_t fax_size, const void* device_block, const void* tmb_data,
                                       std::int32_t tmb_size);

// Loads a snapshot from the file (a driver's snapshot file) or the store
// kind into `device_block` (3836 bytes), handing out new buffers for the fax
// block (when `fax_block` is not null and the snapshot has one) and the
// TMBINFO data (when `tmb_data` is not null and the data is not empty). 1 on
// success. On failure every buffer it made is freed, the outputs are cleared
// and the answer is 0; a null device block, or TMBINFO output without a size
// output, gives 0. The device block may be written also when the load fails.
[[nodiscard]] int LoadSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, void** fax_block,
                                       void* device_block, void** tmb_data, std::int32_t* tmb_size);

// Fills the device block (3836 bytes) with the model's defaults: default
// settings built for the printer name "DummyName", bytes 1532-5367 of the
// SettingsBlock. 1 on success.
[[nodiscard]] int ReadDefaultDeviceSettings(HANDLE printer, void* device_block);

// Whether `path` names a snapshot file as the driver makes them: a file of
// the machine's temporary directory whose name is "KVF", one to four
// hexadecimal digits and ".TMP" (in any case). A path in a DEVMODE can come
// from any application; only such files are written or read as snapshots.
[[nodiscard]] bool IsDriverSnapshotFile(const WCHAR* path);

// ---------------------------------------------------------------- parsing
// The steps of reading a snapshot's bytes, each moving the reader past its
// block. They are also the fuzz entry's target.

// The NDEV header and device block: the tag, a version of at most 0x5010, a
// size of at most 3836 and that many bytes left. A version below 0x5010 is
// taken only with a `printer` (stores, not files): the device block first gets
// the model's defaults, then the stored bytes over its start. The block's first
// u16 is then set to 0x5010.
[[nodiscard]] bool ParseSnapshotDeviceBlock(vbytes::ByteReader& in, HANDLE printer, void* device_block);

// The TMBINFO header and data: the data (when its size is above 0) in a new
// buffer.
[[nodiscard]] bool ParseSnapshotTmbInfo(vbytes::ByteReader& in, GlobalPtr<std::uint8_t>& data, std::int32_t& size);

// The fax block: the tag and exactly 1442 + 742 x count bytes left; copied
// into a new buffer.
[[nodiscard]] bool ParseSnapshotFaxBlock(vbytes::ByteReader& in, GlobalPtr<std::uint8_t>& block);
