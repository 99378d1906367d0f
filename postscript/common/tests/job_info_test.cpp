// The job information: its packed block against bytes written out here, both
// ways; damaged blocks refused or their bad items skipped; the values read
// from the spooler and from the printer's values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/job/job_info.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"

namespace {

using pscommon::JobInfo;
using pscommon::JobItem;
using Source = pscommon::PrinterDataSource;

// Checks how job items are filled, packed into a block of bytes and taken back out of one. A block
// is a 16-byte header (tag, version, item count, bytes that follow) and then the items, each with
// 12 bytes for its number, type and length in front of its data. The first tests compare or feed
// such blocks byte by byte; the later ones fill the items from the spooler or the printer's stored
// values and often pack the result to see what would be carried. The fixture supplies the printer,
// and Known() gives names that do not depend on the machine.
class JobInfoTest : public pstest::PsPrinterTest {
 protected:
  // A fresh job information with known user and machine names.
  static JobInfo Known() {
    JobInfo info;
    EXPECT_TRUE(info.SetString(JobItem::UserName, "alice"));
    EXPECT_TRUE(info.SetString(JobItem::MachineName, "PC1"));
    return info;
  }
};

// The default account record: Flags 28 and 532 zero bytes.
vtest::Bytes DefaultAccount() {
  // 536 is 4 bytes of flags and 532 of zeros, the 18 02 00 00 that the packed item gives as its
  // length.
  vtest::Bytes bytes(536, 0);
  bytes[0] = 28;
  return bytes;
}

TEST_F(JobInfoTest, AFreshJobPacksUserMachineAndAccount) {
  const JobInfo info = Known();
  ASSERT_TRUE(info.Valid());
  // The byte count leaves out the 16-byte header: 12 + 6 for the user, 12 + 4 for the machine and
  // 12 + 536 for the account make 582, or 0x246. Text lengths include the terminating zero.
  const vtest::Bytes expected = vtest::cat({
      vtest::hex("49 4A 76 4B  01 00 00 00  03 00 00 00"),  // "IJvK", version 1, 3 items
      vtest::hex("46 02 00 00"),                           // 582 bytes follow
      vtest::hex("03 00 00 00  04 00 00 00  06 00 00 00"), vtest::ascii(std::string("alice\0", 6)),
      vtest::hex("05 00 00 00  04 00 00 00  04 00 00 00"), vtest::ascii(std::string("PC1\0", 4)),
      vtest::hex("0F 00 00 00  03 00 00 00  18 02 00 00"), DefaultAccount(),
  });
  ASSERT_EQ(info.GetPackedSize(), expected.size());
  // Four bytes more than needed: Pack has to return the bytes it used, not the room it was given,
  // and leave the rest alone.
  std::vector<std::uint8_t> block(expected.size() + 4, 0xEE);
  EXPECT_EQ(info.Pack(block), expected.size());
  EXPECT_BYTES_EQ(expected, std::span(block).first(expected.size()));
  EXPECT_EQ(block.back(), 0xEE);

  // One byte too few gives 0, and the first byte shows that the header was not written before the
  // room was checked.
  std::vector<std::uint8_t> small(expected.size() - 1, 0xEE);
  EXPECT_EQ(info.Pack(small), 0u);
  EXPECT_EQ(small[0], 0xEE);
}

// The 68 bytes are 16 + 14 + 22 + 16. The items come in the order 1, 7, 2, 19, so the reader may
// not count on rising numbers.
TEST_F(JobInfoTest, ABlockWrittenOutIsTakenItemByItem) {
  const vtest::Bytes block = vtest::cat({
      vtest::hex("49 4A 76 4B  01 00 00 00  04 00 00 00  44 00 00 00"),  // 68 bytes follow
      vtest::hex("01 00 00 00  02 00 00 00  04 00 00 00  2A 00 00 00"),  // job id 42
      vtest::hex("07 00 00 00  01 00 00 00  02 00 00 00  04 00"),        // 4 pages per sheet
      vtest::hex("02 00 00 00  04 00 00 00  0A 00 00 00"), vtest::ascii(std::string("Q3 report\0", 10)),
      vtest::hex("13 00 00 00  04 00 00 00  04 00 00 00"), vtest::ascii(std::string("a@b\0", 4)),
  });
  JobInfo info;
  ASSERT_TRUE(info.Unpack(block));
  EXPECT_EQ(info.GetWord(JobItem::PagesPerSheet), 4);
  EXPECT_EQ(info.GetString(JobItem::DocumentName), "Q3 report");
  EXPECT_EQ(info.GetString(JobItem::MailAddress), "a@b");
  // And back: the same items in the same bytes.
  JobInfo again = Known();
  // Unpacking overwrites just the items the block holds; the user name set by Known() is not among
  // them and stays.
  ASSERT_TRUE(again.Unpack(block));
  std::vector<std::uint8_t> packed(again.GetPackedSize());
  ASSERT_EQ(again.Pack(packed), packed.size());
  // Starts without Known(), so the "alice" found below can only have come through the packed
  // bytes.
  JobInfo third;
  ASSERT_TRUE(third.Unpack(packed));
  EXPECT_EQ(third.GetString(JobItem::DocumentName), "Q3 report");
  EXPECT_EQ(third.GetString(JobItem::UserName), "alice");
}

// Two kinds of damage are told apart. If the framing is wrong (tag, version, counts, lengths) the
// whole block is refused; if the framing holds but one item is unusable, that item is passed over
// and the next one is still read.
TEST_F(JobInfoTest, DamagedBlocksAreRefusedOrTheirBadItemsSkipped) {
  const vtest::Bytes long_name(300, 'x');
  const struct {
    const char* what;
    vtest::Bytes block;
    // What Unpack returns. It is true even when the only item was skipped, as for item number
    // 0x99, so true does not mean that something was stored.
    bool taken;
    const char* document;  // item 2 afterwards
  } cases[] = {
      {"version 2", vtest::hex("49 4A 76 4B  02 00 00 00  00 00 00 00  00 00 00 00"), false, ""},
      {"another tag", vtest::hex("49 4A 76 4C  01 00 00 00  00 00 00 00  00 00 00 00"), false, ""},
      {"shorter than its header", vtest::hex("49 4A 76 4B  01 00 00 00  00 00"), false, ""},
      {"a byte count beyond the block", vtest::hex("49 4A 76 4B  01 00 00 00  01 00 00 00  FF 00 00 00"), false, ""},
      {"an item longer than the bytes",
       vtest::cat({vtest::hex("49 4A 76 4B  01 00 00 00  01 00 00 00  10 00 00 00"),
                   vtest::hex("02 00 00 00  04 00 00 00  FF FF FF FF  41 00 00 00")}),
       false, ""},
      {"a text without its end, then a good one",
       vtest::cat({vtest::hex("49 4A 76 4B  01 00 00 00  02 00 00 00  1F 00 00 00"),
                   vtest::hex("13 00 00 00  04 00 00 00  03 00 00 00"), vtest::ascii("abc"),
                   vtest::hex("02 00 00 00  04 00 00 00  04 00 00 00"), vtest::ascii(std::string("doc\0", 4))}),
       true, "doc"},
      {"a text longer than the item, then a good one",
       vtest::cat({vtest::hex("49 4A 76 4B  01 00 00 00  02 00 00 00"),
                   vtest::hex("48 01 00 00"),  // 12 + 300 + 12 + 4
                   vtest::hex("04 00 00 00  04 00 00 00  2C 01 00 00"), long_name,
                   vtest::hex("02 00 00 00  04 00 00 00  04 00 00 00"), vtest::ascii(std::string("doc\0", 4))}),
       true, "doc"},
      {"a good item, then a count that lies",
       vtest::cat({vtest::hex("49 4A 76 4B  01 00 00 00  FF FF FF FF  10 00 00 00"),
                   vtest::hex("02 00 00 00  04 00 00 00  04 00 00 00"), vtest::ascii(std::string("doc\0", 4))}),
       false, ""},
      {"an item number beyond the items",
       vtest::cat({vtest::hex("49 4A 76 4B  01 00 00 00  01 00 00 00  10 00 00 00"),
                   vtest::hex("99 00 00 00  04 00 00 00  04 00 00 00"), vtest::ascii(std::string("doc\0", 4))}),
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of exactly the block's length in its own allocation, so that a sanitizer build can
    // report a read past the end. The item length FF FF FF FF is the hard case: added to its
    // 12-byte header in 32 bits it would wrap round to 11 and seem to fit.
    std::vector<std::uint8_t> exact(c.block.begin(), c.block.end());
    JobInfo info = Known();
    EXPECT_EQ(info.Unpack(exact), c.taken);
    // A refused block leaves nothing behind, not even a good item in front of the damage: in the
    // case of the lying count "doc" is well formed, yet the document name stays empty.
    EXPECT_EQ(info.GetString(JobItem::DocumentName), c.document);
    // Items 4 and 0x13 are the targets of the two skipped texts; neither may be stored in part or
    // cut to length.
    EXPECT_EQ(info.GetString(JobItem::PrinterName), "");
    EXPECT_EQ(info.GetString(JobItem::MailAddress), "");
  }
}

TEST_F(JobInfoTest, TextsLongerThanTheirItemAreNotStored) {
  JobInfo info;
  ASSERT_TRUE(info.SetString(JobItem::PrinterName, "Laser"));
  // The item has 33 bytes with its terminator, so 32 characters are the longest text that fits and
  // 33 are refused rather than cut.
  EXPECT_FALSE(info.SetString(JobItem::PrinterName, std::string(33, 'p')));
  // The wide setter returns true here although the old text stays, so its result does not tell
  // whether the text was stored.
  EXPECT_TRUE(info.SetWideString(JobItem::PrinterName, std::u16string(33, u'p').c_str()));
  EXPECT_EQ(info.GetString(JobItem::PrinterName), "Laser");
  EXPECT_TRUE(info.SetString(JobItem::PrinterName, std::string(32, 'p')));
  // An item takes only values of its own type: a word is refused for a text item, and a text for a
  // word item.
  EXPECT_FALSE(info.SetWord(JobItem::DocumentName, 1));
  EXPECT_FALSE(info.SetString(JobItem::PagesPerSheet, "x"));
}

TEST_F(JobInfoTest, SpoolerValuesComeFromThePrinterAndTheJob) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Q3 report"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  // Read while the document is still open, because the job has to exist in the spooler for its
  // values to be found.
  JobInfo info;
  EXPECT_TRUE(info.ReadSpoolerValues(printer_, job));
  EndDocPrinter(printer_);
  EXPECT_EQ(info.GetString(JobItem::PrinterName), "Laser");
  EXPECT_EQ(info.GetString(JobItem::PortName), "FILE:");
  EXPECT_EQ(info.GetString(JobItem::DocumentName), "Q3 report");
  const std::string_view machine = info.GetString(JobItem::MachineName);
  EXPECT_FALSE(machine.empty());
  // The machine name is kept bare, without the leading backslashes of a network name.
  EXPECT_FALSE(machine.starts_with("\\"));
  std::vector<std::uint8_t> packed(info.GetPackedSize());
  ASSERT_EQ(info.Pack(packed), packed.size());
  // Offset 16 is the first item's number, right after the block header, and offset 28 its data,
  // after the item's own 12 bytes.
  EXPECT_EQ(vbytes::load_u32(packed.data() + 16), 1u);  // item 1 first
  EXPECT_EQ(vbytes::load_u32(packed.data() + 28), job);
}

TEST_F(JobInfoTest, TheAccountRecordCarriesOnlyThePopUpChargeIdentity) {
  const pscommon::PrinterDataStore store(printer_);
  // This capability selects the account record; without it the job owner and stored-job values are
  // read instead, as the next test shows.
  ASSERT_TRUE(store.SetSupportCapability(pscommon::kCapabilityJobAccountRecord));
  pscommon::JobAccountInfo record = pscommon::DefaultJobAccountInfo();
  record.flags = 0x2 | 0x20;
  // copy() writes no terminator, so these texts end only because the default record is zero behind
  // them.
  std::u16string_view(u"u1").copy(record.user_id, 2);
  std::u16string_view(u"pcu").copy(record.popup_charge_user_id, 3);
  std::u16string_view(u"pcp").copy(record.popup_charge_password, 3);
  ASSERT_TRUE(store.WriteJobAccountInfo(record, Source::PrinterData));
  JobInfo info;
  ASSERT_TRUE(info.ReadPrinterDataValues(store, Source::PrinterData));
  std::vector<std::uint8_t> packed(info.GetPackedSize());
  ASSERT_EQ(info.Pack(packed), packed.size());
  // The record is looked at after a round trip through the block, so the test sees what a receiver
  // gets rather than what the sender holds.
  JobInfo receiver;
  ASSERT_TRUE(receiver.Unpack(packed));
  // The offset below adds up to 1706, which is no multiple of four, so the record is copied out
  // and not read in place through a pointer. It must be worked out anew if an item in front of
  // item 15 changes its size.
  const auto array = receiver.Array();
  pscommon::JobAccountInfo got{};
  // Item 15's data lie after the data of items 1 to 14.
  std::memcpy(&got, array.data() + 404 + 4 + 261 + 257 + 33 + 16 + 261 + 2 + 2 + 129 + 81 + 64 * 4, sizeof got);
  // The flags 0x2 and 0x20 arrive unchanged as 0x22. The record's own user id "u1" is dropped, and
  // the pop-up identity arrives in the charge fields, not in the pop-up fields it was stored in.
  EXPECT_EQ(got.flags, 0x22u);
  EXPECT_EQ(got.user_id[0], 0);
  EXPECT_EQ(std::u16string(got.charge_user_id), u"pcu");
  EXPECT_EQ(std::u16string(got.charge_password), u"pcp");
  // With the account record in use the separate job-owner item stays unset.
  EXPECT_FALSE(info.IsSet(JobItem::JobOwnerName));
}

TEST_F(JobInfoTest, WithoutTheRecordTheJobOwnerAndStoredJobValuesAreRead) {
  const pscommon::PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetJobOwnerName(u"Alice", Source::PrinterData));
  ASSERT_TRUE(store.SetJobOwnerPassword(u"7391", Source::PrinterData));
  ASSERT_TRUE(store.SetSecurePrintUserName(u"alice", Source::PrinterData));
  ASSERT_TRUE(store.SetSecurePrintPin(u"1234", Source::PrinterData));
  ASSERT_TRUE(store.SetMailAddress(u"a@b", Source::PrinterData));
  JobInfo info;
  ASSERT_TRUE(info.ReadPrinterDataValues(store, Source::PrinterData));
  EXPECT_EQ(info.GetString(JobItem::JobOwnerName), "Alice");
  EXPECT_EQ(info.GetString(JobItem::JobOwnerPassword), "7391");
  EXPECT_EQ(info.GetString(JobItem::StoredJobUser), "alice");
  EXPECT_EQ(info.GetString(JobItem::StoredJobPin), "1234");
  EXPECT_FALSE(info.IsSet(JobItem::MailAddress));  // mail notification is off
  // The address was stored all along; switching notification on is enough for a second reading
  // into the same object to pick it up.
  ASSERT_TRUE(store.SetMailNotifyEnabled(true, Source::PrinterData));
  ASSERT_TRUE(info.ReadPrinterDataValues(store, Source::PrinterData));
  EXPECT_EQ(info.GetString(JobItem::MailAddress), "a@b");
}

// What a job is held with that cannot be read fails the reading, with the
// read's error: the job would go out with a default in its place. A user
// kept with a character the code page lacks is not carried as a look-alike.
TEST_F(JobInfoTest, ValuesThatCannotBeReadOrCarriedWholeFailTheReading) {
  const pscommon::PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetSecurePrintUserName(u"alice", Source::PrinterData));
  ASSERT_TRUE(store.SetSecurePrintPin(u"1234", Source::PrinterData));
  // A clean run is counted first, so that the loop can fail each read in turn without knowing how
  // many there are or in which order they come.
  vplat::reset_call_counts();
  {
    JobInfo info;
    ASSERT_TRUE(info.ReadPrinterDataValues(store, Source::PrinterData));
  }
  const unsigned long reads = vplat::call_count("GetPrinterDataW");
  // With no reads counted the loop below would run zero times and prove nothing.
  ASSERT_GT(reads, 0u);
  for (unsigned long k = 0; k < reads; ++k) {
    SCOPED_TRACE("GetPrinterDataW failing after " + std::to_string(k) + " calls");
    JobInfo info;
    // Lets k calls through and then fails one. With k = 0 the very first read fails, and with k =
    // reads - 1 the last.
    vplat::ScopedFailure failure("GetPrinterDataW", ERROR_READ_FAULT, 1, static_cast<int>(k));
    if (info.ReadPrinterDataValues(store, Source::PrinterData)) {
      ADD_FAILURE() << "a failed read was taken for the value";
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    }
  }
  // U+0151 is the character the code page lacks. The reading has to fail with the translation
  // error and leave the item unset, so that no other user's name could go out in its place.
  ASSERT_TRUE(store.SetSecurePrintUserName(u"\u0151rs", Source::PrinterData));
  JobInfo info;
  EXPECT_FALSE(info.ReadPrinterDataValues(store, Source::PrinterData));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_FALSE(info.IsSet(JobItem::StoredJobUser));
}

}  // namespace
