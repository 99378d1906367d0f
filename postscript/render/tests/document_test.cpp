// The document's held output and the private escape: the buffer's growth,
// the bounded formatted text, the feature answers' reader, and the job
// information escape, which any application can send and whose block is
// read as outside data.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "document/document_info.h"
#include "document/growable_buffer.h"
#include "functions/rendering_function.h"
#include "plugin/hooks.h"
#include "plugin/oem_pdev.h"
#include "plugin/rendering_system.h"
#include "ps_host.h"
#include "ps_fixture.h"
#include "pscommon/module/memory.h"
#include "vplat/fault.h"
#include "vplat/gdi/print.h"

namespace tamsrend {
namespace {

// Exercises the held output from its buffer up to the plug-in's WritePrinter, and the escape hook
// that fills the job information. The buffer and reader tests call their code directly. The escape
// tests take the hook out of HookTable and reach a hand-built OemPdev through a surface, checking
// the answer and the stored document name. The held output tests open a real spooler job and
// compare what WritePrinter accepted with what has reached the spooler so far, which tells held
// bytes from written ones.
class GrowableBufferTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }
};

TEST_F(GrowableBufferTest, ALargeWriteDoublesTheCapacityUntilItFits) {
  GrowableBuffer buffer(0x10000);
  std::vector<std::uint8_t> bytes(200000);
  // A varied pattern makes bytes lost or shifted while the block grows show up in the comparison
  // below.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(buffer.Append(bytes.data(), static_cast<DWORD>(bytes.size())));
  // Doubling from 0x10000 gives 0x20000 (131072), still short of 200000, then 0x40000 (262144),
  // which holds it.
  EXPECT_EQ(buffer.Capacity(), 0x40000u);
  EXPECT_EQ(buffer.Used(), 200000u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.Bytes().begin()));
  // An append of no bytes or from a null pointer answers false, so callers cannot take false to
  // mean only a lack of memory.
  EXPECT_FALSE(buffer.Append(bytes.data(), 0));
  EXPECT_FALSE(buffer.Append(nullptr, 4));
}

TEST_F(GrowableBufferTest, FormattedTextsStayWithinTheirRoom) {
  GrowableBuffer buffer(16);
  ASSERT_TRUE(buffer.AppendText("@PJL"));
  ASSERT_TRUE(buffer.AppendFormat(" SET QTY=%d\r\n", 2));
  // 4 characters and then 12 fill the initial 16 bytes exactly, with no terminator counted in
  // Used().
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes().data()), buffer.Used()), "@PJL SET QTY=2\r\n");
  // A text longer than 1023 characters is cut there, and the caller told.
  const std::string long_name(3000, 'x');
  // False here does not mean that nothing was added: the first 1023 characters stay in the buffer.
  EXPECT_FALSE(buffer.AppendFormat("%s", long_name.c_str()));
  // 16 bytes from before plus the 1023 kept make 1039, so the buffer has also grown past its
  // initial 16.
  EXPECT_EQ(buffer.Used(), 16u + 1023u);
}

TEST(FeatureValues, RecordsAreReadWithinTheirList) {
  // Each record is keyword, NUL, value, NUL, line feed, and one more NUL ends the list. The first
  // record takes 7 + 15 + 1 = 23 bytes and the second 8 + 5 + 1 = 14, which with the final NUL
  // makes 38. The explicit length is needed because the text contains NULs.
  const std::string list("Duplex\0DuplexNoTumble\0\nOption2\0True\0\n\0", 38);
  const struct {
    std::size_t take;  // bytes of the list given
    const char* keyword;
    const char* value;  // null: not found
  } cases[] = {
      {list.size(), "Duplex", "DuplexNoTumble"},
      {list.size(), "Option2", "True"},
      {list.size(), "Option", nullptr},
      {list.size(), "", nullptr},
      {20, "Duplex", nullptr},   // the value's NUL is cut off
      {23, "Option2", nullptr},  // the second record is cut off
      {0, "Duplex", nullptr},
  };
  // "Option" must not match the start of "Option2", and an empty keyword matches nothing. A take
  // of 20 ends inside "DuplexNoTumble", and 23 ends right after the first record's line feed.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyword << " in " << c.take);
    std::string_view value;
    EXPECT_EQ(FindFeatureValue(std::span(list.data(), c.take), c.keyword, value), c.value != nullptr);
    if (c.value) EXPECT_EQ(value, c.value);
  }
  // The host's own answer: the record asked for comes first, no line feed.
  const std::string answer("%PagePerSheet\0" "4\0\0", 18);
  // The literal above is split before the 4 because "\04" would be read as a single octal escape.
  std::string_view value;
  ASSERT_TRUE(FindFeatureValue(answer, "%PagePerSheet", value));
  EXPECT_EQ(value, "4");
}

// The job information escape on a PDEV of the plug-in, without the host.
class JobEscapeTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    void* block = nullptr;
    // Zeroed memory stands in for a constructor: the members not set below start as zero or null.
    ASSERT_TRUE(pscommon::AllocZeroedMemory(&block, sizeof(OemPdev)));
    pdev_ = static_cast<OemPdev*>(block);
    void* document = pscommon::AllocMemory(sizeof(DocumentInfo));
    ASSERT_NE(document, nullptr);
    // DocumentInfo is constructed in place in module memory, so plain delete cannot free it;
    // TearDown runs its destructor by hand.
    pdev_->document = new (document) DocumentInfo();
    devobj_.pdevOEM = pdev_;
    // The hook is handed only a surface, so the chain is surface to DEVOBJ through dhpdev, then to
    // the OemPdev through pdevOEM.
    surface_.dhpdev = reinterpret_cast<DHPDEV>(&devobj_);
    // The hook is looked up by its index as the host would find it, so the test also proves that
    // the table has a row for it.
    for (const DRVFN& row : HookTable())
      if (row.iFunc == INDEX_DrvEscape) escape_ = reinterpret_cast<decltype(escape_)>(row.pfn);
    ASSERT_NE(escape_, nullptr);
  }
  // Takes down in reverse: the document's destructor, its block, then the OemPdev that points to
  // it, all before the base fixture's own teardown.
  void TearDown() override {
    if (pdev_) {
      pdev_->document->~DocumentInfo();
      pscommon::FreeMemory(pdev_->document);
      pscommon::FreeMemory(pdev_);
    }
    PsModuleTest::TearDown();
  }
  // Hides the namespace's Escape, which builds the bytes; that is why the tests write
  // ::tamsrend::Escape for the builder. An empty payload is passed as a null pointer with size 0,
  // and no output buffer is offered.
  ULONG Escape(ULONG code, const std::vector<std::uint8_t>& in) {
    return escape_(&surface_, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : const_cast<std::uint8_t*>(in.data()),
                   0, nullptr);
  }
  pscommon::JobInfo& Job() { return pdev_->document->job; }

  OemPdev* pdev_ = nullptr;
  DEVOBJ devobj_{};
  SURFOBJ surface_{};
  ULONG(APIENTRY* escape_)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) = nullptr;
};

// The escape's bytes: "SPVK", the block header ("IJvK", version, count,
// byte count) and the items.
std::vector<std::uint8_t> Escape(std::uint32_t tag, std::uint32_t block_tag, std::uint32_t version,
                                 std::uint32_t count, std::uint32_t bytes, const std::vector<std::uint8_t>& items) {
  std::vector<std::uint8_t> out;
  // Low byte first: 0x4B565053 goes out as 53 50 56 4B, which reads "SPVK". The five numbers make
  // a 20-byte header before the items.
  for (const std::uint32_t v : {tag, block_tag, version, count, bytes})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  out.insert(out.end(), items.begin(), items.end());
  return out;
}

// One item {number, type, length, bytes}.
std::vector<std::uint8_t> Item(std::uint32_t number, std::uint32_t type, std::uint32_t length, std::string bytes) {
  // The length is written as given and not taken from the bytes, so that a test can make the two
  // disagree. An item takes 12 bytes plus its data: "Invoice" with its NUL makes 20.
  std::vector<std::uint8_t> out;
  for (const std::uint32_t v : {number, type, length})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t n) {
  // With n = 12 only the tag, block tag and version remain, so the count and byte count are
  // missing.
  bytes.resize(n);
  return bytes;
}

constexpr std::uint32_t kSpvk = 0x4B565053;
constexpr std::uint32_t kIjvk = 0x4B764A49;

TEST_F(JobEscapeTest, AWellFormedBlockSetsItsItems) {
  // The type 4 text carries its NUL inside the stated length: 7 letters and the NUL make 8.
  const auto item = Item(2, 4, 8, std::string("Invoice\0", 8));
  EXPECT_EQ(Escape(kJobInfoEscape, ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, static_cast<std::uint32_t>(item.size()), item)), 1u);
  EXPECT_EQ(Job().GetString(pscommon::JobItem::DocumentName), "Invoice");
}

// Only the block the UI plug-in sends after the user's Yes ("NPVK") lets a
// stored job that cannot be kept print as a normal one; the plain block
// ("SPVK"), which any application may send too, takes that back.
TEST_F(JobEscapeTest, OnlyTheUsersYesTagAllowsANormalPrint) {
  // Differs from the plain tag in its first byte alone, 4E for 'N' in place of 53 for 'S'.
  constexpr std::uint32_t kNpvk = 0x4B56504E;
  const auto item = Item(2, 4, 8, std::string("Invoice\0", 8));
  const auto size = static_cast<std::uint32_t>(item.size());
  EXPECT_FALSE(pdev_->document->normal_allowed_by_user);
  // The plain block is accepted and its items are stored, yet the permission stays off.
  EXPECT_EQ(Escape(kJobInfoEscape, ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, size, item)), 1u);
  EXPECT_FALSE(pdev_->document->normal_allowed_by_user);
  EXPECT_EQ(Escape(kJobInfoEscape, ::tamsrend::Escape(kNpvk, kIjvk, 1, 1, size, item)), 1u);
  EXPECT_TRUE(pdev_->document->normal_allowed_by_user);
  EXPECT_EQ(Job().GetString(pscommon::JobItem::DocumentName), "Invoice");
  // The last block decides: a plain one after the user's Yes clears the flag again.
  EXPECT_EQ(Escape(kJobInfoEscape, ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, size, item)), 1u);
  EXPECT_FALSE(pdev_->document->normal_allowed_by_user);
}

TEST_F(JobEscapeTest, HostilePayloadsChangeNothingAndAreAnsweredOne) {
  const auto name = Item(2, 4, 8, std::string("Invoice\0", 8));
  const auto size = static_cast<std::uint32_t>(name.size());
  // The one item present is well formed, so an empty name afterwards shows that a block with a
  // wrong count is refused whole and not applied up to the point where it breaks.
  std::vector<std::uint8_t> huge_count = ::tamsrend::Escape(kSpvk, kIjvk, 1, 0xFFFFFFFF, size, name);
  const struct {
    const char* what;
    std::vector<std::uint8_t> payload;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {0x53, 0x50, 0x56}},
      {"another tag", ::tamsrend::Escape(0x4B565054, kIjvk, 1, 1, size, name)},
      {"another block tag", ::tamsrend::Escape(kSpvk, 0x4B764A48, 1, 1, size, name)},
      {"another version", ::tamsrend::Escape(kSpvk, kIjvk, 2, 1, size, name)},
      {"the header cut short", Cut(::tamsrend::Escape(kSpvk, kIjvk, 1, 1, size, name), 12)},
      {"a byte count past the end", ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, size + 1, name)},
      {"a count without its items", huge_count},
      {"an item length past the end", ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, size, Item(2, 4, 9, std::string("Invoice\0", 8)))},
      {"an item length of four gigabytes", ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, 12, Item(2, 4, 0xFFFFFFF0, ""))},
      {"a text without its end", ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, 19, Item(2, 4, 7, "Invoice"))},
      {"a text longer than its item", ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, 12 + 300,
                                                         Item(2, 4, 300, std::string(299, 'A') + '\0'))},
      {"an unknown item", ::tamsrend::Escape(kSpvk, kIjvk, 1, 1, 16, Item(77, 4, 4, std::string("abc\0", 4)))},
  };
  // The cases share one PDEV, so a name stored by one would also show in those after it. Each
  // malformed block departs from the good one in a single respect; for example, the byte count of
  // size + 1 claims 21 bytes where 20 follow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer 1 says that the escape was claimed, not that the block was accepted, so a sender
    // cannot learn from it whether the items were stored.
    EXPECT_EQ(Escape(kJobInfoEscape, c.payload), 1u);
    EXPECT_EQ(Job().GetString(pscommon::JobItem::DocumentName), "");
  }
}

TEST_F(JobEscapeTest, OnlyThePrivateEscapeIsClaimedWithoutTheHost) {
  // Without the host's own escape function every other code answers 0.
  std::vector<std::uint8_t> ask = {0x56, 0x50, 0x56, 0x4B};
  // The bytes spell the asked code low byte first, 0x4B565056; the next query is one higher and
  // must be denied.
  EXPECT_EQ(Escape(QUERYESCSUPPORT, ask), 1u);
  ask = {0x57, 0x50, 0x56, 0x4B};
  EXPECT_EQ(Escape(QUERYESCSUPPORT, ask), 0u);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, {0x56, 0x50}), 0u);  // too short to name a code
  EXPECT_EQ(Escape(0x1234, {}), 0u);
  // With no PDEV behind the surface there is no document to write to, so even the private code
  // answers 0.
  surface_.dhpdev = nullptr;
  EXPECT_EQ(Escape(kJobInfoEscape, {}), 0u);
}

// A document whose first page is large: held up to its limit, then flushed
// at once, and straight through afterwards.
class HeldOutputTest : public pstest::PsPrinterTest {};

TEST_F(HeldOutputTest, OutputBeyondTheLimitIsFlushedAtOnceAndThenGoesStraightThrough) {
  DOC_INFO_1W info{const_cast<LPWSTR>(u"large"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  auto* object = new PluginRenderingSystem;
  // The class allocates with a noexcept operator new, so a failed allocation arrives here as null
  // and not as an exception.
  ASSERT_NE(object, nullptr);
  void* block = nullptr;
  ASSERT_TRUE(pscommon::AllocZeroedMemory(&block, sizeof(OemPdev)));
  auto* pdev = static_cast<OemPdev*>(block);
  // The PDEV points back to its plug-in object, so DisablePDEV has to come before the object's
  // Release below.
  pdev->owner = object;
  pdev->document = new (pscommon::AllocMemory(sizeof(DocumentInfo))) DocumentInfo();
  DEVOBJ devobj{};
  devobj.hPrinter = printer_;
  devobj.pdevOEM = pdev;

  // Exactly kFlushAbove bytes are still held; it takes one more to go over the limit.
  std::vector<std::uint8_t> bytes(kFlushAbove, 'a');
  DWORD written = 0;
  ASSERT_EQ(object->WritePrinter(&devobj, bytes.data(), static_cast<DWORD>(bytes.size()), &written), S_OK);
  // Held bytes are reported as written, so the caller sees a full write although the spooler has
  // received nothing yet.
  EXPECT_EQ(written, kFlushAbove);
  EXPECT_EQ(vplat::testing::SpoolingNow(job).size(), 0u);
  BYTE more = 'b';
  ASSERT_EQ(object->WritePrinter(&devobj, &more, 1, &written), S_OK);
  // The held bytes and the new one arrive together, and from here on `direct` sends output past
  // the buffer.
  EXPECT_EQ(vplat::testing::SpoolingNow(job).size(), kFlushAbove + 1);
  EXPECT_TRUE(pdev->document->direct);
  BYTE last = 'c';
  ASSERT_EQ(object->WritePrinter(&devobj, &last, 1, &written), S_OK);
  const std::string spooled = vplat::testing::SpoolingNow(job);
  ASSERT_EQ(spooled.size(), kFlushAbove + 2);
  // One letter from each write, in order: the flush must put the held bytes ahead of the byte that
  // caused it.
  EXPECT_EQ(spooled.substr(spooled.size() - 3), "abc");
  EXPECT_EQ(object->WritePrinter(&devobj, &last, 0, &written), S_OK);  // nothing to write
  EXPECT_EQ(object->DisablePDEV(&devobj), S_OK);
  object->Release();
  EXPECT_TRUE(EndDocPrinter(printer_));
}

TEST_F(HeldOutputTest, OutputThatFindsNoRoomFlushesWhatIsHeldAndGoesStraightThrough) {
  DOC_INFO_1W info{const_cast<LPWSTR>(u"short of memory"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  auto* object = new PluginRenderingSystem;
  ASSERT_NE(object, nullptr);
  void* block = nullptr;
  ASSERT_TRUE(pscommon::AllocZeroedMemory(&block, sizeof(OemPdev)));
  auto* pdev = static_cast<OemPdev*>(block);
  pdev->owner = object;
  pdev->document = new (pscommon::AllocMemory(sizeof(DocumentInfo))) DocumentInfo();
  DEVOBJ devobj{};
  devobj.hPrinter = printer_;
  devobj.pdevOEM = pdev;

  // The first block is held whole; the next byte needs a larger one.
  std::vector<std::uint8_t> bytes(0x10000, 'a');
  DWORD written = 0;
  ASSERT_EQ(object->WritePrinter(&devobj, bytes.data(), static_cast<DWORD>(bytes.size()), &written), S_OK);
  EXPECT_EQ(vplat::testing::SpoolingNow(job).size(), 0u);
  BYTE more = 'b';
  {
    // Both calls have to fail, or the buffer could still grow by allocating a new block and
    // copying. The failures last only to the end of this scope, so the cleanup below runs with
    // memory available.
    const vplat::ScopedFailure no_realloc("HeapReAlloc", ERROR_NOT_ENOUGH_MEMORY);
    const vplat::ScopedFailure no_alloc("HeapAlloc", ERROR_NOT_ENOUGH_MEMORY);
    // Cleared because the first call left 0x10000 here; the 1 expected below must come from this
    // call alone.
    written = 0;
    ASSERT_EQ(object->WritePrinter(&devobj, &more, 1, &written), S_OK);
  }
  EXPECT_EQ(written, 1u);
  EXPECT_TRUE(pdev->document->direct);
  const std::string spooled = vplat::testing::SpoolingNow(job);
  // 0x10000 held bytes plus the one that found no room: running short of memory costs no output.
  ASSERT_EQ(spooled.size(), 0x10001u);
  EXPECT_EQ(spooled.substr(spooled.size() - 2), "ab");
  EXPECT_EQ(object->DisablePDEV(&devobj), S_OK);
  object->Release();
  EXPECT_TRUE(EndDocPrinter(printer_));
}

}  // namespace
}  // namespace tamsrend
