// The settings snapshot in a file, in printer data and in the user's
// registry, and the refusal of snapshots that are not what they claim.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivershared/handles.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_store.h"
#include "store_fixture.h"
#include "vplat/fault.h"

namespace {

// The NDEV header of the current layout, as stored.
const char* const kNdevHeader =
    "4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00  # NDEV001\\0\n"
    "10 50 00 00                                      # version 0x5010\n"
    "FC 0E 00 00                                      # size 3836";
// UTF-16 text with its NUL, 16 bytes. A 4-byte data size follows it in a snapshot, so this header
// takes 20 bytes and, unlike the 24-byte NDEV header, carries no version.
const char* const kTmbInfoTag = "54 00 4D 00 42 00 49 00 4E 00 46 00 4F 00 00 00  # TMBINFO\\0";
const char* const kFaxTag = "44 00 46 00 41 00 58 00 30 00 30 00 31 00 00 00  # DFAX001\\0";

// Supplies a recognisable device block, builders for the other snapshot parts, and a loader that
// checks the outputs of a failed load, so that each test only states what is stored and what
// should come back.
class SnapshotTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Multiplying by the odd number 13 gives 256 different values in any 256 neighbouring bytes,
    // so a block stored or loaded a few bytes out of place does not compare equal.
    for (std::size_t i = 0; i < device_.size(); ++i) device_[i] = static_cast<std::uint8_t>(0xA0 ^ (i * 13));
    device_[0] = 0x10;  // ExtensionVersion: 0x5010
    device_[1] = 0x50;
  }
  // A fax block with `entries` destinations, each entry's first byte its
  // number.
  static vtest::Bytes FaxBlock(std::uint16_t entries) {
    // The fixed part is 1442 bytes: the 16-byte tag, a little-endian 16-bit count, then zeros.
    // Each entry adds 742 bytes, so one entry makes 2184 bytes and two make 2926. The tests rely
    // on this arithmetic when they cut a block short.
    vtest::Bytes block = vtest::hex(kFaxTag);
    block.push_back(static_cast<std::uint8_t>(entries));
    block.push_back(static_cast<std::uint8_t>(entries >> 8));
    block.resize(1442, 0);
    for (std::uint16_t e = 0; e < entries; ++e) {
      vtest::Bytes entry(742, 0);
      entry[0] = static_cast<std::uint8_t>(e + 1);
      block.insert(block.end(), entry.begin(), entry.end());
    }
    return block;
  }
  // A new snapshot file made as the driver makes it.
  static std::u16string MakeDriverFile() {
    WCHAR dir[MAX_PATH];
    WCHAR name[MAX_PATH];
    EXPECT_GT(GetTempPathW(MAX_PATH, dir), 0u);
    // A unique number of 0 makes Windows choose the name and create the empty file. Both matter
    // here: the name has the form the snapshot code accepts, and saving needs a file that already
    // exists.
    EXPECT_NE(GetTempFileNameW(dir, u"KVF", 0, name), 0u);
    return name;
  }
  static std::u16string TempDirectory() {
    WCHAR dir[MAX_PATH];
    // The path comes back with a trailing backslash, so the tests append file names to it
    // directly.
    GetTempPathW(MAX_PATH, dir);
    return dir;
  }
  vtest::Bytes Ndev() const { return vtest::cat({vtest::hex(kNdevHeader), device_}); }

  // Loads into a fresh device block; the outputs are handed back.
  struct Loaded {
    int result = 0;
    vtest::Bytes device;
    vtest::Bytes fax;
    vtest::Bytes tmb;
  };
  // The loader reports a size for the TMBINFO data but none for the fax block, so the caller
  // passes in `fax_bytes` how much of the fax block to copy. It must not exceed what was stored.
  Loaded Load(const WCHAR* path, std::int32_t store, std::size_t fax_bytes = 0) {
    Loaded out;
    out.device.assign(kSnapshotDeviceBlockBytes, 0);
    void* fax = nullptr;
    void* tmb = nullptr;
    // Starts at a value no load returns, so the check for 0 after a failure shows that the loader
    // wrote the output itself.
    std::int32_t tmb_size = -1;
    out.result = LoadSettingsSnapshot(printer_, path, store, &fax, out.device.data(), &tmb, &tmb_size);
    // Both owners take their blocks before anything is checked, so the memory is released on
    // return whatever the result; the bytes are copied out first.
    GlobalPtr<std::uint8_t> fax_owned(static_cast<std::uint8_t*>(fax));
    GlobalPtr<std::uint8_t> tmb_owned(static_cast<std::uint8_t*>(tmb));
    // A refused snapshot must hand out nothing, even if one of its parts was valid: both pointers
    // are null and the size is 0.
    if (out.result == 0) {
      EXPECT_EQ(fax, nullptr);
      EXPECT_EQ(tmb, nullptr);
      EXPECT_EQ(tmb_size, 0);
    }
    if (fax) out.fax.assign(fax_owned.get(), fax_owned.get() + fax_bytes);
    if (tmb) out.tmb.assign(tmb_owned.get(), tmb_owned.get() + tmb_size);
    return out;
  }

  vtest::Bytes device_ = vtest::Bytes(3836);
  const vtest::Bytes tmb_ = vtest::hex("01 02 03");
};

TEST_F(SnapshotTest, FileHoldsTheBlocksInOrder) {
  const std::u16string path = MakeDriverFile();
  const vtest::Bytes fax = FaxBlock(2);
  // The fax size is passed as a signed 16-bit number. Two entries give 2926; the largest count
  // that still fits is 42, at 1442 + 42 * 742 = 32606 bytes.
  ASSERT_EQ(SaveSettingsSnapshot(printer_, path.c_str(), 0, fax.data(), static_cast<std::int16_t>(fax.size()),
                                 device_.data(), tmb_.data(), 3),
            1);
  const std::string file = ReadMachineFile(path);
  // In a file the fax block comes last, after the TMBINFO part: 3860 + 20 + 3 + 2926 = 6809 bytes.
  const vtest::Bytes expected = vtest::cat({Ndev(), vtest::hex(kTmbInfoTag), vtest::hex("03 00 00 00"), tmb_, fax});
  EXPECT_BYTES_EQ(expected, vtest::Bytes(file.begin(), file.end()));

  const Loaded loaded = Load(path.c_str(), 0, fax.size());
  ASSERT_EQ(loaded.result, 1);
  EXPECT_BYTES_EQ(device_, loaded.device);
  EXPECT_BYTES_EQ(tmb_, loaded.tmb);
  EXPECT_BYTES_EQ(fax, loaded.fax);

  // Without TMBINFO data the header says 0 and nothing is handed out.
  ASSERT_EQ(SaveSettingsSnapshot(printer_, path.c_str(), 0, nullptr, 0, device_.data(), nullptr, 0), 1);
  // This save reuses the longer file from above. Comparing the whole content shows that it shrank
  // from 6809 to 3880 bytes, with no old TMBINFO or fax bytes left at the end.
  const std::string bare = ReadMachineFile(path);
  EXPECT_BYTES_EQ(vtest::cat({Ndev(), vtest::hex(kTmbInfoTag), vtest::hex("00 00 00 00")}),
                  vtest::Bytes(bare.begin(), bare.end()));
  const Loaded again = Load(path.c_str(), 0);
  ASSERT_EQ(again.result, 1);
  EXPECT_TRUE(again.tmb.empty());
  EXPECT_TRUE(again.fax.empty());
}

TEST_F(SnapshotTest, PrinterDataHoldsNDevAndTMBInfoInChunks) {
  ASSERT_EQ(SaveSettingsSnapshot(printer_, nullptr, kSnapshotInPrinterData, nullptr, 0, device_.data(),
                                 tmb_.data(), 3),
            1);
  // 24 + 3836 bytes: chunks 1 to 6, the last holding 20.
  EXPECT_BYTES_EQ(vtest::hex("14 0F 00 00"), PrinterValue(printer_, u"N_DevSize"));
  // The full chunks hold 768 bytes: 3860 = 5 * 768 + 20. The size value counts the header too,
  // 0x0F14 = 3860.
  EXPECT_EQ(PrinterValue(printer_, u"N_Dev6").size(), 20u);
  EXPECT_FALSE(PrinterValueExists(printer_, u"N_Dev7"));
  EXPECT_BYTES_EQ(vtest::cat({vtest::hex(kTmbInfoTag), vtest::hex("03 00 00 00 01 02 03")}),
                  PrinterValue(printer_, u"TMBInfo1"));
  // The chunks carry no header of their own; joined in the order of their numbers they give the
  // blob back. Building the name from one digit works here because there are only six.
  vtest::Bytes joined;
  for (int i = 1; i <= 6; ++i) {
    const vtest::Bytes chunk = PrinterValue(printer_, u"N_Dev" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    joined.insert(joined.end(), chunk.begin(), chunk.end());
  }
  EXPECT_BYTES_EQ(Ndev(), joined);

  const Loaded loaded = Load(nullptr, kSnapshotInPrinterData);
  ASSERT_EQ(loaded.result, 1);
  EXPECT_BYTES_EQ(device_, loaded.device);
  EXPECT_BYTES_EQ(tmb_, loaded.tmb);
}

TEST_F(SnapshotTest, RegistryHoldsNDevAndTMBInfoValues) {
  // In the registry the fax block follows the device block inside N_Dev, not the TMBINFO data as
  // in a file, because TMBINFO has a value of its own.
  const vtest::Bytes fax = FaxBlock(1);
  ASSERT_EQ(SaveSettingsSnapshot(printer_, nullptr, kSnapshotInUserRegistry, fax.data(),
                                 static_cast<std::int16_t>(fax.size()), device_.data(), tmb_.data(), 3),
            1);
  const std::u16string key = UserKey(printer_);
  DWORD type = 0;
  EXPECT_BYTES_EQ(vtest::cat({Ndev(), fax}), RegValue(HKEY_CURRENT_USER, key, u"N_Dev", &type));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_BYTES_EQ(vtest::hex("9C 17 00 00"), RegValue(HKEY_CURRENT_USER, key, u"N_DevSize", &type));  // 3860 + 2184
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_BYTES_EQ(vtest::cat({vtest::hex(kTmbInfoTag), vtest::hex("03 00 00 00 01 02 03")}),
                  RegValue(HKEY_CURRENT_USER, key, u"TMBInfo"));
  EXPECT_BYTES_EQ(vtest::hex("17 00 00 00"), RegValue(HKEY_CURRENT_USER, key, u"TMBInfoSize"));

  const Loaded loaded = Load(nullptr, kSnapshotInUserRegistry, fax.size());
  ASSERT_EQ(loaded.result, 1);
  EXPECT_BYTES_EQ(device_, loaded.device);
  EXPECT_BYTES_EQ(tmb_, loaded.tmb);
  EXPECT_BYTES_EQ(fax, loaded.fax);

  // A value shorter than its size value says is refused.
  RegSet(HKEY_CURRENT_USER, key, u"TMBInfo", REG_BINARY, vtest::hex(kTmbInfoTag));
  // TMBInfoSize still says 23 while the value now holds just the 16-byte tag. N_Dev is untouched
  // and valid, so one bad part is enough to refuse the whole snapshot.
  EXPECT_EQ(Load(nullptr, kSnapshotInUserRegistry).result, 0);
}

// Found by fuzzing: a size value that claims far more than its value holds
// made the reader allocate what it claimed (4 GiB) before looking. A size is
// checked against the value and the largest blob first.
TEST_F(SnapshotTest, RegistrySizeValuesAreCheckedBeforeAnythingIsAllocated) {
  const std::u16string key = UserKey(printer_);
  // The 16-byte tag and half of the version, 18 bytes. The case that is one too large therefore
  // claims 0x13 = 19.
  const vtest::Bytes ndev18 = vtest::hex("4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00 10 50");
  const vtest::Bytes tmb_empty = vtest::cat({vtest::hex(kTmbInfoTag), vtest::hex("00 00 00 00")});
  struct Case {
    const char* what;
    const WCHAR* value;
    const WCHAR* size_value;
    vtest::Bytes size;
    vtest::Bytes bytes;
  };
  // The first three cases claim more than the value holds. In the last one the size and the value
  // agree at 0x12901 = 76033 bytes, so only the upper limit can refuse it.
  const Case cases[] = {
      {"N_DevSize 0xFF8000FF beside 18 bytes", u"N_Dev", u"N_DevSize", vtest::hex("FF 00 80 FF"), ndev18},
      {"TMBInfoSize 0xFF8000FF beside 20 bytes", u"TMBInfo", u"TMBInfoSize", vtest::hex("FF 00 80 FF"), tmb_empty},
      {"a size one above its value", u"N_Dev", u"N_DevSize", vtest::hex("13 00 00 00"), ndev18},
      {"76033 bytes, one more than printer data holds", u"TMBInfo", u"TMBInfoSize", vtest::hex("01 29 01 00"),
       vtest::Bytes(76033, 0x11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round first stores a complete snapshot and requires it to load, so the refusal that
    // follows can come only from the pair of values replaced after it.
    RegSet(HKEY_CURRENT_USER, key, u"N_DevSize", REG_DWORD, vtest::hex("14 0F 00 00"));  // 24 + 3836
    RegSet(HKEY_CURRENT_USER, key, u"N_Dev", REG_BINARY, Ndev());
    RegSet(HKEY_CURRENT_USER, key, u"TMBInfoSize", REG_DWORD, vtest::hex("14 00 00 00"));
    RegSet(HKEY_CURRENT_USER, key, u"TMBInfo", REG_BINARY, tmb_empty);
    ASSERT_EQ(Load(nullptr, kSnapshotInUserRegistry).result, 1);
    RegSet(HKEY_CURRENT_USER, key, c.size_value, REG_DWORD, c.size);
    RegSet(HKEY_CURRENT_USER, key, c.value, REG_BINARY, c.bytes);
    EXPECT_EQ(Load(nullptr, kSnapshotInUserRegistry).result, 0);

    void* out = nullptr;
    DWORD size = 7;
    // The load above makes allocations of its own, so the counter is reset right before the direct
    // read. A count of 0 then shows that the size was rejected before any memory was asked for,
    // and `size` must change from 7 to 0.
    vplat::reset_call_counts();
    EXPECT_EQ(ReadUserRegistryBlob(printer_, &out, &size, c.value, c.size_value), 0);
    EXPECT_EQ(vplat::call_count("GlobalAlloc"), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
  }
  // What the reader refuses is not written either.
  const vtest::Bytes too_big(76033, 0x22);
  EXPECT_EQ(WriteUserRegistryBlob(printer_, too_big.data(), static_cast<DWORD>(too_big.size()), u"TMBInfo",
                                  u"TMBInfoSize"),
            0);
  // The limit itself is allowed, both when writing and when reading back: 76032 = 99 * 768, which
  // is 99 full chunks of printer data.
  const vtest::Bytes largest(76032, 0x22);
  EXPECT_EQ(WriteUserRegistryBlob(printer_, largest.data(), static_cast<DWORD>(largest.size()), u"TMBInfo",
                                  u"TMBInfoSize"),
            1);
  void* out = nullptr;
  DWORD size = 0;
  ASSERT_EQ(ReadUserRegistryBlob(printer_, &out, &size, u"TMBInfo", u"TMBInfoSize"), 1);
  GlobalPtr<std::uint8_t> owned(static_cast<std::uint8_t*>(out));
  EXPECT_EQ(size, 76032u);
}

TEST_F(SnapshotTest, CorruptSnapshotsAreRefused) {
  // A valid TMBINFO part without data. Paired with a damaged N_Dev it leaves the damage as the
  // only reason for a refusal; the TMBINFO cases pair a good N_Dev with a damaged TMBInfo instead.
  const vtest::Bytes tmb = vtest::cat({vtest::hex(kTmbInfoTag), vtest::hex("00 00 00 00")});
  struct Case {
    const char* what;
    vtest::Bytes ndev;
    vtest::Bytes tmb;
  };
  // One byte more than the device block takes, 0x0EFD = 3837. All the claimed bytes are present,
  // so the refusal comes from the size limit that protects the caller's buffer, not from missing
  // data.
  const vtest::Bytes big_block(3837, 0x11);
  vtest::Bytes fax_short = FaxBlock(2);  // says 2 entries, holds 1
  fax_short.resize(1442 + 742);
  const Case cases[] = {
      {"short header", vtest::hex("4E 00 44 00 45 00 56 00 30 00"), tmb},
      {"header without its block", vtest::hex(kNdevHeader), tmb},
      {"size above the device block",
       vtest::cat({vtest::hex("4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00 10 50 00 00 FD 0E 00 00"),
                   big_block}),
       tmb},
      {"wrong tag", vtest::cat({vtest::hex("4E 00 44 00 45 00 56 00 30 00 30 00 32 00 00 00 10 50 00 00 FC 0E 00 00"),
                                device_}),
       tmb},
      {"newer version", vtest::cat({vtest::hex("4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00 11 50 00 00 FC 0E 00 00"),
                                    device_}),
       tmb},
      {"TMBINFO size beyond its data", Ndev(), vtest::cat({vtest::hex(kTmbInfoTag), vtest::hex("04 00 00 00 01 02 03")})},
      {"TMBINFO with a wrong tag", Ndev(), vtest::hex("54 00 4D 00 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
      {"fax count does not match", vtest::cat({Ndev(), fax_short}), tmb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::Bytes bytes = c.ndev;
    // The raw bytes go through the chunk writer, which stores a matching size value. The chunks
    // themselves are therefore consistent, and it is the snapshot's own headers that must be found
    // wrong.
    ASSERT_EQ(WriteChunkedPrinterValue(printer_, bytes.data(), static_cast<DWORD>(bytes.size()), u"N_Dev",
                                       u"N_DevSize"),
              1);
    ASSERT_EQ(WriteChunkedPrinterValue(printer_, c.tmb.data(), static_cast<DWORD>(c.tmb.size()), u"TMBInfo",
                                       u"TMBInfoSize"),
              1);
    EXPECT_EQ(Load(nullptr, kSnapshotInPrinterData, 1442 + 742).result, 0);
  }
}

TEST_F(SnapshotTest, AnOlderLayoutFromAStoreFillsInTheModelDefaults) {
  // Version 0x5000 with a 1000-byte block, shorter than the current 3836. The loader takes the
  // stored bytes as the start of the device block and has to find the remaining 2836 elsewhere.
  vtest::Bytes ndev = vtest::hex(
      "4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00  # NDEV001\\0\n"
      "00 50 00 00                                      # version 0x5000\n"
      "E8 03 00 00                                      # size 1000");
  const vtest::Bytes stored(1000, 0xEE);
  ndev.insert(ndev.end(), stored.begin(), stored.end());
  const vtest::Bytes tmb = vtest::cat({vtest::hex(kTmbInfoTag), vtest::hex("00 00 00 00")});
  ASSERT_EQ(WriteChunkedPrinterValue(printer_, ndev.data(), static_cast<DWORD>(ndev.size()), u"N_Dev", u"N_DevSize"), 1);
  ASSERT_EQ(WriteChunkedPrinterValue(printer_, tmb.data(), static_cast<DWORD>(tmb.size()), u"TMBInfo",
                                     u"TMBInfoSize"),
            1);
  const Loaded loaded = Load(nullptr, kSnapshotInPrinterData);
  ASSERT_EQ(loaded.result, 1);
  // The stand-in defaults put the low byte of each SettingsBlock offset there.
  vtest::Bytes expected(3836);
  // Device byte i lies at offset 1532 + i of the settings block. The first byte not covered by the
  // stored data, i = 1000, is at 2532 = 0x9E4 and so is expected to be 0xE4.
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(1532 + i);
  std::memset(expected.data(), 0xEE, 1000);
  // The loaded block is marked with the current version 0x5010, although the stored bytes at this
  // place were 0xEE: after the fill-up it has the current layout.
  expected[0] = 0x10;
  expected[1] = 0x50;
  EXPECT_BYTES_EQ(expected, loaded.device);

  // The same snapshot in a file names no printer and is refused.
  const std::u16string path = MakeDriverFile();
  vtest::Bytes file = vtest::cat({ndev, tmb});
  WriteMachineFile(path, std::string(file.begin(), file.end()));
  // The same bytes loaded from printer data above, so it is the kind of store that decides here,
  // not the content.
  EXPECT_EQ(Load(path.c_str(), 0).result, 0);
}

TEST_F(SnapshotTest, OnlyTheDriversOwnFilesAreWrittenOrRead) {
  const std::u16string temp = TempDirectory();
  struct Case {
    std::u16string path;
    bool driver_file;
  };
  // An accepted name is KVF, one to four hexadecimal digits and .TMP, in either case, directly in
  // the temp directory once the path is resolved. Thus `..\temp\` leads back and passes, while a
  // subdirectory, a fifth digit or no digit fails. None of these files is created, so the check
  // goes by the path alone.
  const Case cases[] = {
      {temp + u"KVF1A.TMP", true},
      {temp + u"kvf1a.tmp", true},
      {temp + u"KVFFFFF.TMP", true},
      {temp + u"..\\temp\\KVF2.TMP", true},
      {temp + u"KVF12345.TMP", false},
      {temp + u"KVF.TMP", false},
      {temp + u"KVFZ1.TMP", false},
      {temp + u"KVP1.TMP", false},
      {temp + u"KVF1.TXT", false},
      {temp + u"sub\\KVF1.TMP", false},
      {u"c:\\kvfdp.tmp", false},
      {u"c:\\windows\\KVF1.TMP", false},
      {u"c:\\windows\\win.ini", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(IsDriverSnapshotFile(c.path.c_str()), c.driver_file);
  }
  EXPECT_FALSE(IsDriverSnapshotFile(nullptr));

  // Another file is neither truncated nor read.
  WriteMachineFile(u"c:\\windows\\win.ini", "[fonts]\n");
  EXPECT_EQ(SaveSettingsSnapshot(printer_, u"c:\\windows\\win.ini", 0, nullptr, 0, device_.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadMachineFile(u"c:\\windows\\win.ini"), "[fonts]\n");
  // A driver's name that does not exist is not made.
  const std::u16string missing = temp + u"KVFABC.TMP";
  // A fitting name is not enough for saving: the file must exist already, which is why the other
  // tests get theirs from MakeDriverFile.
  EXPECT_EQ(SaveSettingsSnapshot(printer_, missing.c_str(), 0, nullptr, 0, device_.data(), nullptr, 0), 0);
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SnapshotTest, BadArgumentsFail) {
  const std::u16string path = MakeDriverFile();
  const vtest::Bytes fax = FaxBlock(1);
  EXPECT_EQ(SaveSettingsSnapshot(printer_, path.c_str(), 0, nullptr, 0, nullptr, nullptr, 0), 0);
  // A pointer and its size must agree. Data with a size of 0 is an error here and for the fax
  // block below, while null with 0 means that the part is absent.
  EXPECT_EQ(SaveSettingsSnapshot(printer_, path.c_str(), 0, nullptr, 0, device_.data(), tmb_.data(), 0), 0);
  EXPECT_EQ(SaveSettingsSnapshot(printer_, path.c_str(), 0, fax.data(), 0, device_.data(), nullptr, 0), 0);
  // Printer data cannot be reached without a printer handle, and 4 in the next call is no known
  // store.
  EXPECT_EQ(SaveSettingsSnapshot(nullptr, nullptr, kSnapshotInPrinterData, nullptr, 0, device_.data(), nullptr, 0), 0);
  EXPECT_EQ(SaveSettingsSnapshot(printer_, nullptr, 4, nullptr, 0, device_.data(), nullptr, 0), 0);

  // A good snapshot is stored first, so the failed loads below are due to their arguments: the
  // device block is required, and the TMBINFO pointer needs a place for its size.
  ASSERT_EQ(SaveSettingsSnapshot(printer_, path.c_str(), 0, nullptr, 0, device_.data(), tmb_.data(), 3), 1);
  vtest::Bytes block(3836);
  void* tmb = nullptr;
  EXPECT_EQ(LoadSettingsSnapshot(printer_, path.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(LoadSettingsSnapshot(printer_, path.c_str(), 0, nullptr, block.data(), &tmb, nullptr), 0);
  EXPECT_EQ(tmb, nullptr);
  // Nothing asked but the device block.
  EXPECT_EQ(LoadSettingsSnapshot(printer_, path.c_str(), 0, nullptr, block.data(), nullptr, nullptr), 1);
  EXPECT_BYTES_EQ(device_, block);
}

}  // namespace
