// Loading model database files: the header and its version text, the base
// file, and files that are truncated, corrupt or name paths they must not.
#include <gtest/gtest.h>

#include "model_test_files.h"
#include "pclcommon/model/model_query.h"
#include "vplat/windows.h"

using vorl::DDMID;

// The fuzz target's entry point is called directly by the truncation test, so its checks also run
// on the cut files there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using mtest::Body;
using mtest::Bytes;
using mtest::FileHeader;
using mtest::Items;
using vtest::cat;
using vtest::hex;

// A whole model file, every byte written out: header, items, directory, kind
// tables and one size-pair record.
Bytes HandWrittenModel() {
  // The offsets in the bytes depend on each other. The header takes 224 bytes, item 0 takes 4 and
  // the items 91, which puts the directory at 319. Its 6 head bytes and 21 entries of 7 bytes end
  // at 472, where the kind tables start. An empty table takes 6 bytes and the one for kind 17
  // takes 13, so the body starts at 605 and the file ends at 619. A byte added or removed anywhere
  // shifts what follows, and the offsets here and in the damage cases below must move with it.
  return cat({FileHeader("TEST DB", "DDD Version:1.2.3", 0x1600, "TEST MODEL", ""), hex(R"(
    5B 00 00 00   # item 0: items 1-39 take 91 bytes; the directory is at 319
    00 00         # 1 picture key
    00 00 00 00   # 2 PJL base size
    00 00         # 3 count 0
    E7 03         # 4 copies limit 999
    02            # 5 colour device
    00 00 00 00   # 6
    01            # 7 device flag
    00 00 00 00   00 00 00 00   # 8, 9
    00 00         # 10
    00 00 00 00   # 11
    40 00 00 00   # 12 option mask: 0x1007
    00 00         # 13 no text
    00 00         # 14 count 0
    00 00 00 00   # 15
    23 00         # 16 35 pages per minute
    00 00 00 00 00 00 00 00 00 00 00 00   # 17-22 no texts
    00            # 23 model kind
    00 00 00 00   # 24, 25
    00 00 40 00   # 26 feature word 1: bit 22
    00 00 00 00   # 27, 28 counts 0
    00 00 00 00 00 00 00 00 00 00   # 29-33 no texts
    00 00 00 00 00 00   # 34, 35, 36 counts 0
    00 00 00 00   # 37, 38 no texts
    00 00         # 39 count 0
    # directory at 319: two head fields, then 21 entries of 3 bytes and an offset
    00 00 00 00 00 00
    00 00 00 D8 01 00 00   # kind 3 at 472
    00 00 00 DE 01 00 00   # 4
    00 00 00 E4 01 00 00   # 5
    00 00 00 EA 01 00 00   # 6
    00 00 00 F0 01 00 00   # 17 at 496
    00 00 00 FD 01 00 00   # 7 at 509
    00 00 00 03 02 00 00   # 8
    00 00 00 09 02 00 00   # 9
    00 00 00 0F 02 00 00   # 10
    00 00 00 15 02 00 00   # 11
    00 00 00 1B 02 00 00   # 12
    00 00 00 21 02 00 00   # 13
    00 00 00 27 02 00 00   # 14
    00 00 00 2D 02 00 00   # 15
    00 00 00 33 02 00 00   # 16
    00 00 00 39 02 00 00   # 18
    00 00 00 3F 02 00 00   # 19
    00 00 00 45 02 00 00   # 20
    00 00 00 4B 02 00 00   # 21
    00 00 00 51 02 00 00   # 22
    00 00 00 57 02 00 00   # 23
    # kind tables: a word, a count, the entries
    00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   # 3, 4, 5, 6
    00 00 00 00 01 00   02 05 00 5D 02 00 00   # 17: one entry, model file, key 5, body at 605
    00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   # 7, 8, 9, 10
    00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   # 11, 12, 13, 14
    00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00   # 15, 16, 18, 19
    00 00 00 00 00 00   00 00 00 00 00 00   00 00 00 00 00 00                         # 20, 21, 22
    00 00 00 00 00 00                                                                 # 23
    # the size pair body at 605
    00 00 00 00   05 00   34 08 9A 0B   7E 0C 68 10   # key 5: 2100 x 2970, 3198 x 4200
  )")});
}

// The tests load into the fixture's model_ and base_. A loaded pair refuses another load, so the
// loops that load from bytes call Unload between rounds.
class ModelFileTest : public mtest::LoadedModel {};

TEST_F(ModelFileTest, LoadsAFileWrittenByHand) {
  const Bytes bytes = HandWrittenModel();
  // The body at 605 is 4 bytes, a 2-byte key and four 2-byte sizes, 14 in all, which gives 619. A
  // slip in the hand-written bytes stops the test here, before it can look like a loader error.
  ASSERT_EQ(bytes.size(), 619u);
  ASSERT_EQ(LoadModelDatabaseFromBytes(bytes, {}, &model_, &base_), kPclOk);
  // Source 2 stands for the model file and 1 for the base file, the same numbers that the table
  // entries use to say where a body lies.
  EXPECT_EQ(model_.source, 2);
  // The version packs major into the top byte, minor into the next and build into the low 16 bits,
  // so 1.2.3 becomes 0x01020003.
  EXPECT_EQ(model_.version, 0x01020003u);
  EXPECT_EQ(model_.revision, 0x1600u);
  // The header names no base file, so the load succeeds with base_ left empty.
  EXPECT_EQ(base_.loaded, nullptr);

  std::unique_ptr<ModelFileHeader> header;
  ASSERT_EQ(ReadModelFileHeader(&model_, header), kPclOk);
  EXPECT_EQ(header->database_name.view(), u"TEST DB");
  EXPECT_EQ(header->model_name.view(), u"TEST MODEL");
  EXPECT_EQ(header->base_name.view(), u"");
  EXPECT_EQ(header->major, 1);
  EXPECT_EQ(header->minor, 2);
  EXPECT_EQ(header->build, 3);

  // Item 4 holds the bytes E7 03, low byte first, which is 0x03E7 or 999. Item 16 holds 23 00,
  // which is 35.
  EXPECT_EQ(ReadModelHeaderValue(&model_, 4, 2, 0), 999u);
  EXPECT_EQ(ReadModelHeaderValue(&model_, 16, 2, 0), 35u);
  // Item 12 has a single bit set, 0x40. The answer is 0 for the unit whose bit is set and 1 for
  // one whose bit is clear.
  EXPECT_EQ(IsOptionMaskClear(&model_, &base_, DDMID::DuplexUnit), 0);
  EXPECT_EQ(IsOptionMaskClear(&model_, &base_, DDMID::PunchUnit), 1);

  EXPECT_EQ(GetModelRecordCount(&model_, ModelRecordKind::kSizePair), 1);
  EXPECT_EQ(GetModelRecordCount(&model_, ModelRecordKind::kPaper), 0);
  ModelRecordPtr rec;
  ASSERT_EQ(GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 1, rec), kPclOk);
  const auto& pair = static_cast<const ModelSizePairRecord&>(*rec);
  EXPECT_EQ(pair.key, 5);
  EXPECT_EQ(pair.source, 2);
  EXPECT_EQ(pair.pair.first.width, 2100);
  EXPECT_EQ(pair.pair.first.height, 2970);
  EXPECT_EQ(pair.pair.second.width, 3198);
  EXPECT_EQ(pair.pair.second.height, 4200);

  // Record numbers start at 1, so 0 is a bad argument, while 2, one past the only record, is
  // merely not found.
  EXPECT_EQ(GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 0, rec), kPclBadArgument);
  // A loaded file is not loaded over.
  EXPECT_EQ(LoadModelDatabaseFromBytes(bytes, {}, &model_, &base_), kPclBadArgument);
  // The refused second load leaves the first one in place, and the lookups below still run on it.
  EXPECT_NE(model_.loaded, nullptr);
  EXPECT_EQ(GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 2, rec), kPclNotFound);
  // Lookup by key needs both the kind and the key to match: key 6 does not exist, and key 5 exists
  // only as a size pair.
  EXPECT_EQ(FindModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 6, 0, rec), kPclNotFound);
  EXPECT_EQ(FindModelRecord(false, &model_, &base_, ModelRecordKind::kValueItem, 5, 0, rec), kPclNotFound);
}

TEST_F(ModelFileTest, VersionTexts) {
  struct Case {
    const char* text;
    PclStatus status;
    std::uint32_t version;
  };
  // Major and minor must fit in 8 bits and build in 16, so 255.255.65535 fills all 32 bits and one
  // more in any part is refused. Parsing starts after the first colon: in "a:b:1.2.3" it meets the
  // letter b instead of a digit and fails.
  const Case cases[] = {
      {"DDD Version:1.2.3", kPclOk, 0x01020003},
      {"x:1.2 3", kPclOk, 0x01020003},                  // any non-digit separates
      {":255.255.65535", kPclOk, 0xFFFFFFFF},
      {"v:7.0.12abc", kPclOk, 0x0700000C},              // the build ends at a non-digit
      {"no colon 1.2.3", kPclBadArgument, 0},
      {":256.0.0", kPclBadArgument, 0},
      {":1.256.0", kPclBadArgument, 0},
      {":1.2.65536", kPclBadArgument, 0},
      {":1.2.", kPclBadArgument, 0},                     // no build number
      {":1..3", kPclBadArgument, 0},                     // no minor number
      {"a:b:1.2.3", kPclBadArgument, 0},                 // the first ':' counts
      {"", kPclBadArgument, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto db = mtest::Layout(FileHeader("DB", c.text, 0x500, "M", ""), Items(), {});
    ASSERT_EQ(Load(db), c.status);
    if (c.status == kPclOk) {
      EXPECT_EQ(model_.version, c.version);
    } else {
      // A refused version text leaves no half-loaded model behind.
      EXPECT_EQ(model_.loaded, nullptr);
    }
  }
}

TEST_F(ModelFileTest, BaseFileComesWithItsModel) {
  // Each body gives its kind, the source file that holds it, its key and its bytes. Key 3 lies in
  // the base file and key 4 in the model file.
  const std::vector<Body> bodies = {
      {ModelRecordKind::kSizePair, 1, 3, hex("0A 00 14 00 1E 00 28 00")},
      {ModelRecordKind::kSizePair, 2, 4, hex("01 00 02 00 03 00 04 00")},
  };
  const auto db = mtest::Layout(FileHeader("DB", ":1.0.0", 0x500, "M", "BASE.DDD"), Items(), bodies,
                                FileHeader("BASE", ":1.0.1", 0x400, "", ""));
  ASSERT_EQ(Load(db), kPclOk);
  EXPECT_EQ(base_.source, 1);
  EXPECT_EQ(base_.owner, &model_);
  EXPECT_EQ(base_.shared, model_.shared);
  EXPECT_EQ(base_.version, 0x01000001u);
  // The base file's own header says 0x400, but the revision asked of it is that of its owner, the
  // model, 0x500.
  EXPECT_EQ(ModelDatabaseRevision(&base_), 0x500u);
  ModelRecordPtr rec;
  // The lookup starts from the model's table and follows the entry's source 1 into the base file,
  // so the record names base_ as its file. Its last size, 28 00, is 40.
  ASSERT_EQ(FindModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 3, 0, rec), kPclOk);
  EXPECT_EQ(rec->source, 1);
  EXPECT_EQ(rec->file, &base_);
  EXPECT_EQ(static_cast<const ModelSizePairRecord&>(*rec).pair.second.height, 40);
  // The record points to base_, so it is let go before the files are unloaded.
  rec.reset();
  EXPECT_EQ(UnloadModelDatabaseFiles(&model_, &base_), kPclOk);
  EXPECT_EQ(model_.loaded, nullptr);
  EXPECT_EQ(base_.loaded, nullptr);
}

TEST_F(ModelFileTest, ModelWithoutBaseFileUnloadsWithStatus1) {
  const std::vector<Body> bodies = {{ModelRecordKind::kSizePair, 1, 3, hex("0A 00 14 00 1E 00 28 00")}};
  const auto db = mtest::Layout(FileHeader("DB", ":1.0.0", 0x500, "M", ""), Items(), bodies);
  ASSERT_EQ(Load(db), kPclOk);
  // An entry that names the base file cannot be read without one.
  ModelRecordPtr rec;
  EXPECT_EQ(FindModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 3, 0, rec), kPclBadArgument);
  // Without a base file the unload answers kPclBadArgument, where a model loaded with its base
  // gives kPclOk.
  EXPECT_EQ(UnloadModelDatabaseFiles(&model_, &base_), kPclBadArgument);
}

TEST_F(ModelFileTest, RefusesBaseFilesOutsideTheDirectory) {
  // A base name must be a bare file name. Both kinds of separator are refused, and so are a drive
  // prefix, which leads elsewhere without any separator, and the two directory names.
  for (const char* name : {"..\\BASE.DDD", "sub\\BASE.DDD", "sub/BASE.DDD", "c:BASE.DDD", "..", "."}) {
    SCOPED_TRACE(name);
    const auto db = mtest::Layout(FileHeader("DB", ":1.0.0", 0x500, "M", name), Items(), {},
                                  FileHeader("BASE", ":1.0.0", 0x500, "", ""));
    EXPECT_EQ(Load(db), kPclBadArgument);
    EXPECT_EQ(model_.loaded, nullptr);
    EXPECT_EQ(base_.loaded, nullptr);
  }
}

TEST_F(ModelFileTest, BaseFileThatCannotBeReadUnloadsBoth) {
  // The model names a base file here, but no base header is handed to Layout.
  const auto named = mtest::Layout(FileHeader("DB", ":1.0.0", 0x500, "M", "BASE.DDD"), Items(), {});
  EXPECT_EQ(Load(named), kPclBadArgument);
  EXPECT_EQ(model_.loaded, nullptr);
  // A base file whose version text does not parse.
  const auto bad = mtest::Layout(FileHeader("DB", ":1.0.0", 0x500, "M", "BASE.DDD"), Items(), {},
                                 FileHeader("BASE", "1.0.0", 0x500, "", ""));
  // The base text lacks the colon that has to come before the numbers. The model, sound by itself,
  // is unloaded along with it.
  EXPECT_EQ(Load(bad), kPclBadArgument);
  EXPECT_EQ(model_.loaded, nullptr);
  EXPECT_EQ(base_.loaded, nullptr);
}

TEST_F(ModelFileTest, PathNeedsTheDddExtension) {
  ModelFile model{}, base{};
  // The extension has to be that of the last path part: in the third path the .ddd belongs to a
  // directory, and the file has none.
  for (const char16_t* path : {u"c:\\drivers\\VORL", u"c:\\drivers\\VORL.DD", u"c:\\drivers.ddd\\VORL",
                               u"c:\\drivers\\VORL.TXT"}) {
    EXPECT_EQ(LoadModelDatabaseFiles(path, &model, &base), kPclBadArgument);
    EXPECT_EQ(model.loaded, nullptr);
  }
  EXPECT_EQ(LoadModelDatabaseFiles(nullptr, &model, &base), kPclBadArgument);
}

TEST_F(ModelFileTest, FileShorterThanItsHeaderIsRefused) {
  const Bytes bytes = HandWrittenModel();
  // The header takes 224 bytes, so 223 is the longest input that is still too short for it.
  EXPECT_EQ(LoadModelDatabaseFromBytes(std::span(bytes).first(223), {}, &model_, &base_), kPclBadArgument);
  EXPECT_EQ(LoadModelDatabaseFromBytes({}, {}, &model_, &base_), kPclBadArgument);
}

// Cut anywhere, the file is refused or read without a read past its end
// (the sanitizer build checks the second half).
TEST_F(ModelFileTest, EveryTruncationIsRefusedOrReadSafely) {
  const Bytes bytes = HandWrittenModel();
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    SCOPED_TRACE(n);
    // The fuzz input begins with n in four bytes, low byte first. Two bytes are enough for lengths
    // up to 619, which gives 6B 02 00 00.
    Bytes input = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0};
    input.insert(input.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    LLVMFuzzerTestOneInput(input.data(), input.size());
    // This span still points into the full buffer, where a read past n would meet real bytes. The
    // fuzz input above holds a copy of the first n bytes alone.
    const PclStatus s = LoadModelDatabaseFromBytes(std::span(bytes).first(n), {}, &model_, &base_);
    if (n < 224) {
      EXPECT_EQ(s, kPclBadArgument);
    }
    if (s != kPclOk) continue;
    ModelRecordPtr rec;
    const PclStatus r = GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 1, rec);
    // The size pair's body is the last thing in the file, so every cut takes at least its final
    // byte, and the record can be read only at the full 619.
    EXPECT_EQ(r, n == bytes.size() ? kPclOk : kPclBadArgument);
    // Without this, the next round would be refused because a model is already loaded, not because
    // of its length.
    Unload();
  }
}

// A frame that points outside the file, or at a body of another record, is
// a damaged file: refused as it is loaded, with the error that says so.
TEST_F(ModelFileTest, OffsetsAndCountsOutsideTheFileAreRefused) {
  const Bytes bytes = HandWrittenModel();
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t byte;
  };
  // Each case changes one byte of a little-endian number. In the entry at 502 the body offset
  // starts at 505, so byte 506 turns 0x025D into 0xFF5D, past the end, or into 0x015D, which is
  // 349 and inside the directory. For kind 17, the fifth directory entry, the third offset byte
  // turns 496 into 0x7F01F0. Item 0 becomes 0x4000005B or, one short, 90.
  const Case cases[] = {
      {"the size-pair table at 496 claims 200 entries", 496 + 4, 200},
      {"the entry's body offset points past the end", 502 + 4, 0xFF},
      {"the entry's body offset points into the directory", 502 + 4, 0x01},
      {"the entry's key is not its body's", 502 + 1, 6},
      {"the directory entry of kind 17 points past the end", 319 + 6 + 4 * 7 + 3 + 2, 0x7F},
      {"item 0 claims more items than the file holds", 227, 0x40},
      {"item 0 claims fewer items than there are", 224, 0x5A},
      {"item 3's count runs past the directory", 224 + 4 + 2 + 4, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = bytes;
    damaged[c.at] = c.byte;
    // The last error is cleared first, so the corrupt-file error checked below must come from this
    // load and not from an earlier case.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadModelDatabaseFromBytes(damaged, {}, &model_, &base_), kPclBadArgument);
    EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
    EXPECT_EQ(model_.loaded, nullptr);
    // A failed EXPECT does not end the loop, so a case that loaded by mistake is unloaded here and
    // cannot make the next one fail.
    Unload();
  }
}

TEST_F(ModelFileTest, FreeModelRecordKeepsARecordOfAnotherKind) {
  const Bytes bytes = HandWrittenModel();
  ASSERT_EQ(LoadModelDatabaseFromBytes(bytes, {}, &model_, &base_), kPclOk);
  ModelRecordPtr rec;
  ASSERT_EQ(GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 1, rec), kPclOk);
  // Kind 10 on a size pair frees nothing, and the caller keeps the record.
  EXPECT_EQ(FreeModelRecord(rec, 10), kPclBadArgument);
  EXPECT_NE(rec, nullptr);
  // Kind 17 is the size pair's own kind, so the record is freed and the caller's pointer is set to
  // null.
  EXPECT_EQ(FreeModelRecord(rec, 17), kPclOk);
  EXPECT_EQ(rec, nullptr);
  // Kind -1 accepts a record of whatever kind, but there must be one: on the null pointer it is a
  // bad argument, and on the record fetched next it frees.
  EXPECT_EQ(FreeModelRecord(rec, -1), kPclBadArgument);
  ASSERT_EQ(GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 1, rec), kPclOk);
  EXPECT_EQ(FreeModelRecord(rec, -1), kPclOk);
  ASSERT_EQ(GetModelRecord(false, &model_, &base_, ModelRecordKind::kSizePair, 1, rec), kPclOk);
  // This call answers 1 when it freed a record and 0 when the pointer is already null, unlike the
  // status codes above, so a second call does no harm.
  EXPECT_EQ(FreeSizePairRecord(rec), 1);
  EXPECT_EQ(FreeSizePairRecord(rec), 0);
}

}  // namespace
