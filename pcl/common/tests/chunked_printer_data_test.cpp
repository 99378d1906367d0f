// Blobs in printer data as a size value and 768-byte chunks.
#include <gtest/gtest.h>

#include <string>

#include "drivershared/handles.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "store_fixture.h"
#include "vplat/fault.h"

namespace {

using ChunkedDataTest = StoreTest;

// i * 7 alone repeats every 256 bytes, and 768 is 3 x 256, so without the i / 251 term every chunk
// would hold the same bytes and a swapped chunk would go unseen. With it, byte 0 is 0 and byte 768
// is (5376 + 3) & 0xFF = 3.
vtest::Bytes Pattern(std::size_t n) {
  vtest::Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return out;
}

// Chunk numbers are plain decimals without leading zeros, so Chunk(u"Blob", 2) is u"Blob2".
// to_string yields ASCII digits here, which can be widened one by one.
std::u16string Chunk(std::u16string_view prefix, int n) {
  std::u16string name(prefix);
  for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// The stored values are checked one by one before the blob is read back, so that a writer and a
// reader sharing the same mistake do not pass. The sizes sit on the edges: nothing, one full
// chunk, one byte more, and the largest blob, 99 x 768 = 76032 = 0x12900.
TEST_F(ChunkedDataTest, SplitsBlobsIntoChunksOf768Bytes) {
  struct Case {
    DWORD size;
    const char* size_value;  // the REG_DWORD as stored
    int chunks;
    DWORD last;  // bytes of the last chunk
  };
  const Case cases[] = {
      {0, "00 00 00 00", 0, 0},
      {768, "00 03 00 00", 1, 768},
      {769, "01 03 00 00", 2, 1},
      {99 * 768, "00 29 01 00", 99, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const vtest::Bytes blob = Pattern(c.size);
    // A size of 0 succeeds here and stores just the size value, while WriteChunkedPrinterData
    // refuses it (see KindsNameTheirValues).
    ASSERT_EQ(WriteChunkedPrinterValue(printer_, blob.data(), c.size, u"Blob", u"BlobSize"), 1);
    DWORD type = 0;
    EXPECT_BYTES_EQ(vtest::hex(c.size_value), PrinterValue(printer_, u"BlobSize", &type));
    EXPECT_EQ(type, REG_DWORD);
    vtest::Bytes joined;
    for (int i = 1; i <= c.chunks; ++i) {
      const vtest::Bytes chunk = PrinterValue(printer_, Chunk(u"Blob", i), &type);
      EXPECT_EQ(type, REG_BINARY);
      EXPECT_EQ(chunk.size(), i == c.chunks ? c.last : 768u);
      joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_BYTES_EQ(blob, joined);

    void* read = nullptr;
    // 12345 is the size of no case, so a read that leaves size alone is noticed, also for the
    // empty blob.
    DWORD size = 12345;
    ASSERT_EQ(ReadChunkedPrinterValue(printer_, &read, &size, u"Blob", u"BlobSize"), 1);
    // The read returns a buffer that the caller owns. It is handed to the owner before the next
    // ASSERT, which would otherwise return and leak it.
    GlobalPtr<std::uint8_t> owned(static_cast<std::uint8_t*>(read));
    // This has to be an ASSERT because the next line uses size as the length of the buffer.
    ASSERT_EQ(size, c.size);
    EXPECT_BYTES_EQ(blob, vtest::Bytes(owned.get(), owned.get() + size));
  }
}

// 76033 bytes would need a hundredth chunk. The refused write leaves neither the size nor a first
// chunk behind.
TEST_F(ChunkedDataTest, RefusesABlobOfMoreThan99Chunks) {
  const vtest::Bytes blob = Pattern(99 * 768 + 1);
  EXPECT_EQ(WriteChunkedPrinterValue(printer_, blob.data(), static_cast<DWORD>(blob.size()), u"Big", u"BigSize"), 0);
  EXPECT_FALSE(PrinterValueExists(printer_, u"BigSize"));
  EXPECT_FALSE(PrinterValueExists(printer_, u"Big1"));

  // A stored size that needs 100 chunks is refused when read.
  SetPrinterValue(printer_, u"BigSize", REG_DWORD, vtest::hex("01 29 01 00"));
  // Both outputs start with values other than null and 0, so the checks below show that a failed
  // read clears them.
  void* read = reinterpret_cast<void*>(1);
  DWORD size = 1;
  EXPECT_EQ(ReadChunkedPrinterValue(printer_, &read, &size, u"Big", u"BigSize"), 0);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(size, 0u);
}

// 2000 bytes are stored as 768 + 768 + 464. Chunk 2 is a middle chunk and so must hold exactly 768
// bytes; being one byte off either way is an error, not a shorter blob.
TEST_F(ChunkedDataTest, ReadFailsOnAMissingOrMisSizedChunk) {
  const vtest::Bytes blob = Pattern(2000);
  ASSERT_EQ(WriteChunkedPrinterValue(printer_, blob.data(), 2000, u"Blob", u"BlobSize"), 1);
  struct Case {
    const char* what;
    vtest::Bytes chunk2;  // empty: deleted
  };
  const Case cases[] = {
      {"missing", {}},
      {"one byte short", vtest::Bytes(767, 0xAA)},
      {"one byte long", vtest::Bytes(769, 0xAA)},
  };
  // The cases share one stored blob: chunks 1 and 3 stay good, and each case replaces what the one
  // before did to chunk 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.chunk2.empty()) {
      // DeletePrinterDataW takes a non-const string, hence the local copy of the name.
      std::u16string name = u"Blob2";
      DeletePrinterDataW(printer_, name.data());
    } else {
      SetPrinterValue(printer_, u"Blob2", REG_BINARY, c.chunk2);
    }
    void* read = nullptr;
    DWORD size = 0;
    EXPECT_EQ(ReadChunkedPrinterValue(printer_, &read, &size, u"Blob", u"BlobSize"), 0);
    EXPECT_EQ(read, nullptr);
  }
}

TEST_F(ChunkedDataTest, AFailedChunkWriteFails) {
  const vtest::Bytes blob = Pattern(1600);
  // 1600 bytes take four calls: the size and three chunks. The third call, which writes chunk 2,
  // is the one that fails, so success of the earlier calls must not hide it.
  vplat::ScopedFailure f("SetPrinterDataW", ERROR_ACCESS_DENIED, 1, 2);  // the size, chunk 1, then fail
  EXPECT_EQ(WriteChunkedPrinterValue(printer_, blob.data(), 1600, u"Blob", u"BlobSize"), 0);
}

// Kind 3 stores under UserSettingInfo and kind 4 under PaperMarginArray. 980 is 0x03D4 and leaves
// 980 - 768 = 212 bytes for the second chunk.
TEST_F(ChunkedDataTest, KindsNameTheirValues) {
  const vtest::Bytes record = Pattern(980);
  ASSERT_EQ(WriteChunkedPrinterData(printer_, record.data(), 980, 3), 1);
  EXPECT_BYTES_EQ(vtest::hex("D4 03 00 00"), PrinterValue(printer_, u"UserSettingInfoSize"));
  EXPECT_EQ(PrinterValue(printer_, u"UserSettingInfo2").size(), 212u);

  // An empty record, an unknown kind and a null printer are refused. The record stored above
  // survives these calls, as the reads below depend on it.
  EXPECT_EQ(WriteChunkedPrinterData(printer_, record.data(), 0, 3), 0);
  EXPECT_EQ(WriteChunkedPrinterData(printer_, record.data(), 10, 5), 0);
  EXPECT_EQ(WriteChunkedPrinterData(nullptr, record.data(), 10, 3), 0);

  // A new buffer.
  void* made = nullptr;
  std::int32_t size = 0;
  // The last argument picks the buffer: 0 makes a new one and returns it through the pointer, 1
  // fills the one the pointer already names.
  ASSERT_EQ(ReadChunkedPrinterData(printer_, &size, 3, &made, 0), 1);
  GlobalPtr<std::uint8_t> owned(static_cast<std::uint8_t*>(made));
  EXPECT_EQ(size, 980);
  EXPECT_BYTES_EQ(record, vtest::Bytes(owned.get(), owned.get() + 980));

  // The caller's buffer: its capacity bounds what is read.
  vtest::Bytes buffer(980, 0);
  void* caller = buffer.data();
  size = 980;
  ASSERT_EQ(ReadChunkedPrinterData(printer_, &size, 3, &caller, 1), 1);
  EXPECT_EQ(caller, buffer.data());
  EXPECT_BYTES_EQ(record, buffer);
  vtest::Bytes small(979, 0);
  caller = small.data();
  size = 979;
  // One byte too few fails as a whole: not even chunk 1, which would fit, is copied into the
  // buffer.
  EXPECT_EQ(ReadChunkedPrinterData(printer_, &size, 3, &caller, 1), 0);
  EXPECT_EQ(small, vtest::Bytes(979, 0));

  // Another kind that is not stored.
  made = nullptr;
  EXPECT_EQ(ReadChunkedPrinterData(printer_, &size, 4, &made, 0), 0);
  EXPECT_EQ(made, nullptr);
}

// 1540 bytes are stored as 768 + 768 + 4.
TEST_F(ChunkedDataTest, DeleteRemovesChunksThenTheSize) {
  const vtest::Bytes array = Pattern(1540);  // three chunks
  ASSERT_EQ(WriteChunkedPrinterData(printer_, array.data(), 1540, 4), 1);
  ASSERT_TRUE(PrinterValueExists(printer_, u"PaperMarginArray3"));
  EXPECT_EQ(DeleteChunkedPrinterData(printer_, 4), 1);
  for (const char16_t* name : {u"PaperMarginArraySize", u"PaperMarginArray1", u"PaperMarginArray2",
                               u"PaperMarginArray3"})
    EXPECT_FALSE(PrinterValueExists(printer_, name));
  // Nothing left to delete.
  EXPECT_EQ(DeleteChunkedPrinterData(printer_, 4), 1);
  // A stored size of 0 is not deleted.
  SetPrinterValue(printer_, u"PaperMarginArraySize", REG_DWORD, vtest::hex("00 00 00 00"));
  EXPECT_EQ(DeleteChunkedPrinterData(printer_, 4), 0);
  // A missing chunk stops the deletion; the size value stays.
  ASSERT_EQ(WriteChunkedPrinterData(printer_, array.data(), 1540, 4), 1);
  std::u16string chunk2 = u"PaperMarginArray2";
  DeletePrinterDataW(printer_, chunk2.data());
  EXPECT_EQ(DeleteChunkedPrinterData(printer_, 4), 0);
  // Chunk 3 is still there, so the deletion does not start from the last chunk. Keeping the size
  // to the end leaves a record of how many chunks there were.
  EXPECT_TRUE(PrinterValueExists(printer_, u"PaperMarginArray3"));
  EXPECT_TRUE(PrinterValueExists(printer_, u"PaperMarginArraySize"));
}

TEST_F(ChunkedDataTest, SpoolerInformationInNewBuffers) {
  // The strings of a PRINTER_INFO_2W lie in the same block as the structure, so info must live as
  // long as they are read.
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2)));
  ASSERT_TRUE(info);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Office Colour");
  GlobalPtr<DRIVER_INFO_2W> driver(static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfoAlloc(printer_, 2)));
  ASSERT_TRUE(driver);
  // pDataFile is a full path, so only its end is compared.
  EXPECT_TRUE(std::u16string(driver->pDataFile).ends_with(u"VORLC35.DDD"));
  EXPECT_EQ(GetPrinterInfoAlloc(nullptr, 2), nullptr);
  EXPECT_EQ(GetPrinterInfoAlloc(printer_, 77), nullptr);
}

}  // namespace
