// The job information's item array, its setters and getters, the packed
// block both ways, and the values read from the spooler and printer data.
#include "pscommon/job/job_info.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "drivershared/exact_text.h"
#include "drivershared/scrambler.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/bytes.h"
#include "vplat/kernel/sysinfo.h"
#include "vplat/spooler.h"

namespace pscommon {
namespace {

// A row fixes an item's place in the array: SetDefaults lays the data out in table order and
// copies type and maximum into the item's header. The setters and getters then go by that header,
// not by this table.
struct ItemRow {
  JobItem item;
  JobItemType type;
  DWORD maximum;
};
using T = JobItemType;
using I = JobItem;
// A text's maximum counts its NUL, so MachineName takes 15 bytes of text. Offsets are running sums
// of the maxima: JobId at 0, DocumentName at 4, UserName at 4 + 261 = 265.
constexpr std::array<ItemRow, 19> kItems = {{
    {I::JobId, T::Dword, 4},
    {I::DocumentName, T::Text, 261},
    {I::UserName, T::Text, 257},
    {I::PrinterName, T::Text, 33},
    {I::MachineName, T::Text, 16},
    {I::PortName, T::Text, 261},
    {I::PagesPerSheet, T::Word, 2},
    {I::Reserved8, T::Word, 2},
    {I::MonitorJobText, T::Text, 129},
    {I::OutputBinName, T::Text, 81},
    {I::JobOwnerName, T::Text, 64},
    {I::JobOwnerPassword, T::Text, 64},
    {I::JobOwnerString, T::Text, 64},
    {I::HostAddressString, T::Text, 64},
    {I::JobAccount, T::Bytes, 536},
    {I::StoredJobUser, T::Text, 64},
    {I::StoredJobPin, T::Text, 64},
    {I::TypedDocumentName, T::Text, 64},
    {I::MailAddress, T::Text, 129},
}};
// The total size in 4 bytes, then 20 headers of 20 bytes for the numbers 0 to 19: 4 + 20 x 20 =
// 404. The offsets in the headers count from here.
constexpr std::size_t kDataStart = 404;
// Number, type, maximum and offset as DWORDs, then the set mark in the byte at 16.
constexpr std::size_t kHeaderSize = 20;

constexpr std::size_t DataBytes() {
  std::size_t sum = 0;
  for (const ItemRow& row : kItems) sum += row.maximum;
  return sum;
}
// The maxima add up to 2159, so the array has 404 + 4 + 2159 = 2567 bytes, 4 of them past the last
// item. A table change that alters the sum stops the build until kJobInfoArraySize follows.
static_assert(kDataStart + 4 + DataBytes() == kJobInfoArraySize);

DWORD Number(JobItem item) { return static_cast<DWORD>(item); }

// The system's name into a text item, through the ANSI code page.
template <typename Read>
void SetSystemName(JobInfo& info, JobItem item, DWORD chars, Read read) {
  // `chars` leaves out the terminator, hence the extra place here and in the size handed to
  // `read`.
  std::vector<WCHAR> name(chars + 1, 0);
  DWORD size = chars + 1;
  // A name that does not fit its item leaves the item's default.
  if (read(name.data(), &size) && name[0]) (void)info.SetWideString(item, name.data());
}

}  // namespace

// Without memory `array_` stays null: the setters then fail, the getters give 0 or empty, and Pack
// returns 0. A copied array's headers are not checked here but in Item, at each access.
JobInfo::JobInfo(std::span<const std::uint8_t> array, SystemNames names) {
  void* block = nullptr;
  if (!AllocZeroedMemory(&block, kJobInfoArraySize)) return;
  array_.reset(static_cast<std::uint8_t*>(block));
  std::uint32_t size = 0;
  // Only an array of this layout is taken; anything else starts afresh.
  if (vbytes::ByteReader(array).peek_at(0, size) && size == kJobInfoArraySize && array.size() >= size)
    std::memcpy(array_.get(), array.data(), size);
  else
    SetDefaults(names);
}

std::span<const std::uint8_t> JobInfo::Array() const {
  return array_ ? std::span<const std::uint8_t>(array_.get(), kJobInfoArraySize) : std::span<const std::uint8_t>();
}

// Drops whatever the array held. The fixed names go in before the system's, so a system name that
// cannot be read or does not fit leaves "UnknownUser" or "UnknownHost" standing.
void JobInfo::SetDefaults(SystemNames names) {
  if (!array_) return;
  std::uint8_t* a = array_.get();
  // This also clears the set marks, so an item without a default counts as not set. Header 0
  // belongs to no row and stays zero.
  std::memset(a, 0, kJobInfoArraySize);
  vbytes::store_u32(a, kJobInfoArraySize);
  DWORD offset = 0;
  for (const ItemRow& row : kItems) {
    std::uint8_t* header = a + 4 + kHeaderSize * Number(row.item);
    vbytes::store_u32(header + 0, Number(row.item));
    vbytes::store_u32(header + 4, static_cast<DWORD>(row.type));
    vbytes::store_u32(header + 8, row.maximum);
    vbytes::store_u32(header + 12, offset);
    offset += row.maximum;
  }
  // The items were just laid out with room for these defaults.
  (void)SetAccountInfo(DefaultJobAccountInfo());
  (void)SetString(I::UserName, "UnknownUser");
  (void)SetString(I::MachineName, "UnknownHost");
  if (names == SystemNames::Skip) return;
  SetSystemName(*this, I::UserName, 256, [](WCHAR* out, DWORD* size) { return GetUserNameW(out, size); });
  SetSystemName(*this, I::MachineName, 15, [](WCHAR* out, DWORD* size) { return GetComputerNameW(out, size); });
}

// The gate to the array for setters and getters: it fails without an array, for number 0 or one
// past the table, and for a header that does not describe its own item. `header` may be filled
// even when the answer is false.
bool JobInfo::Item(DWORD item, Header& header) const {
  if (!array_ || item == 0 || item >= kJobInfoItems) return false;
  const std::uint8_t* h = array_.get() + 4 + kHeaderSize * item;
  const DWORD type = vbytes::load_u32(h + 4);
  header = {type, vbytes::load_u32(h + 8), vbytes::load_u32(h + 12), h[16] != 0};
  // A copied array is read only within its data area.
  return vbytes::load_u32(h) == item && type >= 1 && type <= 4 && header.maximum > 0 &&
         vbytes::in_bounds(kJobInfoArraySize - kDataStart, header.offset, header.maximum);
}

// Checks the length but not the type; callers that care about the type check it first. `data` must
// not point into the item itself, which is cleared before the copy.
bool JobInfo::SetBytes(DWORD item, const void* data, std::size_t length) {
  Header header{};
  if (!data || !Item(item, header) || length > header.maximum) return false;
  // Clearing the whole item keeps the tail of a longer earlier value from staying behind a shorter
  // one.
  std::memset(Data(header), 0, header.maximum);
  std::memcpy(Data(header), data, length);
  array_.get()[4 + kHeaderSize * item + 16] = 1;
  return true;
}

// Fails unless the item is of exactly this type; a Dword item is not widened into. The bytes are
// stored low byte first.
bool JobInfo::SetWord(JobItem item, WORD value) {
  Header header{};
  if (!Item(Number(item), header) || header.type != static_cast<DWORD>(T::Word)) return false;
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return SetBytes(Number(item), bytes, sizeof bytes);
}

bool JobInfo::SetDword(JobItem item, DWORD value) {
  Header header{};
  if (!Item(Number(item), header) || header.type != static_cast<DWORD>(T::Dword)) return false;
  std::uint8_t bytes[4];
  vbytes::store_u32(bytes, value);
  return SetBytes(Number(item), bytes, sizeof bytes);
}

bool JobInfo::SetAccountInfo(const JobAccountInfo& record) {
  static_assert(sizeof(JobAccountInfo) == 536);
  return SetBytes(Number(I::JobAccount), &record, sizeof record);
}

// Refuses a text with a NUL inside, since GetString would end there, and one that does not fit
// with its NUL: 16 bytes fail for MachineName, 15 pass. On failure the old value stays.
bool JobInfo::SetString(JobItem item, std::string_view text) {
  Header header{};
  if (!Item(Number(item), header) || header.type != static_cast<DWORD>(T::Text) ||
      text.find('\0') != std::string_view::npos || text.size() + 1 > header.maximum)
    return false;
  // The view need not be terminated, so the NUL is added to a copy.
  std::vector<char> bytes(text.begin(), text.end());
  bytes.push_back('\0');
  return SetBytes(Number(item), bytes.data(), bytes.size());
}

// True says that a text was given for a text item, not that it was stored: one that cannot be
// converted or is too long leaves the old value, and the answer is still true.
bool JobInfo::SetWideString(JobItem item, const WCHAR* text) {
  Header header{};
  if (!text || !Item(Number(item), header) || header.type != static_cast<DWORD>(T::Text)) return false;
  std::string ansi;
  if (!WideToAnsiString(text, ansi) || ansi.size() + 1 > header.maximum) return true;
  // Its size was checked against the item above.
  (void)SetBytes(Number(item), ansi.c_str(), ansi.size() + 1);
  return true;
}

// Unlike SetWideString, this fails when the text cannot be converted exactly, with
// ERROR_NO_UNICODE_TRANSLATION for a character the code page lacks. A converted text that is too
// long still leaves the old value and answers true.
bool JobInfo::SetTypedString(JobItem item, const WCHAR* text, std::u16string* lost) {
  Header header{};
  if (!text || !Item(Number(item), header) || header.type != static_cast<DWORD>(T::Text)) return false;
  std::string ansi;
  const ExactText converted = ConvertTextExactly(text, ansi, lost);
  if (converted == ExactText::Lost) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  if (converted != ExactText::Converted) return false;
  // Its size is checked against the item first.
  if (ansi.size() + 1 <= header.maximum) (void)SetBytes(Number(item), ansi.c_str(), ansi.size() + 1);
  // The text can be a PIN (StoredJobPin), so the working copy is cleared before its memory is
  // released.
  WipeSecret(ansi.data(), ansi.size());
  return true;
}

// 0 stands for a stored 0 as well as for an unset item or one of another type; IsSet tells whether
// the item was set.
WORD JobInfo::GetWord(JobItem item) const {
  Header header{};
  if (!Item(Number(item), header) || !header.set || header.type != static_cast<DWORD>(T::Word)) return 0;
  return vbytes::load_u16(Data(header));
}

DWORD JobInfo::GetDword(JobItem item) const {
  Header header{};
  if (!Item(Number(item), header) || !header.set || header.type != static_cast<DWORD>(T::Dword)) return 0;
  return vbytes::load_u32(Data(header));
}

// The view points into the array, so it must not outlive this object or be kept across a new
// setting of the item.
std::string_view JobInfo::GetString(JobItem item) const {
  Header header{};
  if (!Item(Number(item), header) || !header.set || header.type != static_cast<DWORD>(T::Text)) return {};
  const auto* text = reinterpret_cast<const char*>(Data(header));
  return {text, strnlen(text, header.maximum)};
}

bool JobInfo::IsSet(JobItem item) const {
  Header header{};
  return Item(Number(item), header) && header.set;
}

// The bytes Pack writes for the item: the maximum for numbers and byte records, length plus NUL
// for texts, 0 when not set. "UnknownUser" counts 12, and a text set to empty counts 1.
std::size_t JobInfo::GetItemSize(DWORD item) const {
  Header header{};
  if (!Item(item, header) || !header.set) return 0;
  if (header.type != static_cast<DWORD>(T::Text)) return header.maximum;
  // A text that fills its item without its NUL counts as the whole item.
  return std::min<std::size_t>(strnlen(reinterpret_cast<const char*>(Data(header)), header.maximum) + 1,
                               header.maximum);
}

std::size_t JobInfo::GetItemMaximum(JobItem item) const {
  Header header{};
  return Item(Number(item), header) ? header.maximum : 0;
}

// Must add up exactly what Pack writes, which checks the block against this sum once and not per
// item. Fresh defaults without system names give 12 + 536 for the account record and 12 + 12 for
// each of two names, 596 bytes after the block header.
std::size_t JobInfo::GetPackedSize() const {
  std::size_t size = kJobInfoBlockHeader;
  for (DWORD item = 0; item < kJobInfoItems; ++item)
    if (const std::size_t n = GetItemSize(item)) size += 12 + n;
  return size;
}

// Writes the set items in number order, each as number, type, length and bytes. Returns the bytes
// used, or 0 with nothing written when the block is too small.
std::size_t JobInfo::Pack(std::span<std::uint8_t> block) const {
  const std::size_t size = GetPackedSize();
  if (!array_ || block.size() < size) return 0;
  vbytes::store_u32(block.data(), kJobInfoTag);
  vbytes::store_u32(block.data() + 4, kJobInfoVersion);
  vbytes::store_u32(block.data() + 12, static_cast<std::uint32_t>(size - kJobInfoBlockHeader));
  std::size_t at = kJobInfoBlockHeader;
  std::uint32_t count = 0;
  for (DWORD item = 0; item < kJobInfoItems; ++item) {
    const std::size_t n = GetItemSize(item);
    if (n == 0) continue;
    Header header{};
    // An item with a size has its header.
    (void)Item(item, header);
    vbytes::store_u32(block.data() + at, item);
    vbytes::store_u32(block.data() + at + 4, header.type);
    vbytes::store_u32(block.data() + at + 8, static_cast<std::uint32_t>(n));
    std::memcpy(block.data() + at + 12, Data(header), n);
    at += 12 + n;
    ++count;
  }
  // The count is known only after the loop, so its place in the header is filled last.
  vbytes::store_u32(block.data() + 8, count);
  return size;
}

// Merges a packed block into the array: items the block does not carry keep their values. On false
// the array is unchanged.
bool JobInfo::Unpack(std::span<const std::uint8_t> block) {
  const vbytes::ByteReader r(block);
  std::uint32_t tag = 0, version = 0, count = 0, bytes = 0;
  if (!array_ || !r.peek_at(0, tag) || !r.peek_at(4, version) || !r.peek_at(8, count) || !r.peek_at(12, bytes) ||
      tag != kJobInfoTag || version != kJobInfoVersion ||
      !vbytes::in_bounds(block.size(), kJobInfoBlockHeader, bytes))
    return false;
  // A block whose count or lengths lie is damaged as a whole: nothing of it
  // is taken, not even the items before the lie.
  const auto next = [](vbytes::ByteReader& items, std::uint32_t& number, std::span<const std::uint8_t>& data) {
    std::uint32_t type = 0, length = 0;
    return items.u32(number) && items.u32(type) && items.u32(length) && items.bytes(length, data);
  };
  // The first pass only walks the entries. One that claims 500 bytes with 100 left fails here,
  // before anything is stored; bytes after the last counted entry are ignored.
  vbytes::ByteReader check(block.subspan(kJobInfoBlockHeader, bytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t number = 0;
    std::span<const std::uint8_t> data;
    if (!next(check, number, data)) return false;
  }
  vbytes::ByteReader items(block.subspan(kJobInfoBlockHeader, bytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t number = 0;
    std::span<const std::uint8_t> data;
    (void)next(items, number, data);
    Header header{};
    // An unknown number is skipped without failing the block. The type in the entry is not
    // compared; this side's header decides how the bytes are treated.
    if (!Item(number, header)) continue;
    // A text must end inside its item: the receiver reads it as a text.
    if (header.type == static_cast<DWORD>(T::Text) &&
        std::find(data.begin(), data.end(), std::uint8_t{0}) == data.end())
      continue;
    // An item that does not take the bytes keeps this side's value.
    (void)SetBytes(number, data.data(), data.size());
  }
  return true;
}

// Whatever could be read is stored even when the answer is false; true needs both the printer and
// the job record.
bool JobInfo::ReadSpoolerValues(HANDLE printer, DWORD job_id) {
  auto set_text = [this](JobItem item, const WCHAR* text) {
    // A text that does not fit leaves the item's default.
    if (text) (void)SetWideString(item, text);
  };
  const auto printer_info = QueryPrinterInfo(printer, 5, sizeof(PRINTER_INFO_5W));
  const bool have_printer = !printer_info.empty();
  if (const auto* info = InfoRecord<PRINTER_INFO_5W>(printer_info)) {
    set_text(I::PortName, info->pPortName);
    set_text(I::PrinterName, info->pPrinterName);
  }
  DWORD needed = 0;
  // Called without a buffer to learn the size. Should the job's record grow before the second
  // call, that call fails and the job counts as not read.
  GetJobW(printer, job_id, 2, nullptr, 0, &needed);
  // 64-bit elements align the record and its pointers; 100 bytes needed give 13 + 1 elements, 112
  // bytes. The record's strings lie in this buffer too, so it must live until they are copied.
  std::vector<std::uint64_t> job_info((needed + 7) / 8 + 1);
  const bool have_job = needed >= sizeof(JOB_INFO_2W) &&
                        GetJobW(printer, job_id, 2, reinterpret_cast<LPBYTE>(job_info.data()), needed, &needed);
  if (have_job) {
    const auto* job = reinterpret_cast<const JOB_INFO_2W*>(job_info.data());
    set_text(I::DocumentName, job->pDocument);
    set_text(I::UserName, job->pUserName);
    const WCHAR* machine = job->pMachineName;
    // With the leading backslashes a 15-character name would need 18 bytes and miss its 16-byte
    // item.
    if (machine && machine[0] == u'\\' && machine[1] == u'\\') machine += 2;
    set_text(I::MachineName, machine);
  }
  // The job id item always holds a DWORD.
  (void)SetDword(I::JobId, job_id);
  return have_printer && have_job;
}

// False when a read failed or a typed text could not be carried exactly, with the last error set;
// items stored up to then stay.
bool JobInfo::ReadPrinterDataValues(const PrinterDataStore& store, PrinterDataSource source) {
  constexpr DWORD kWide = 256 * sizeof(WCHAR);
  // A store of its own, so that no earlier read's failure is taken for one
  // of these.
  const PrinterDataStore reads(store.Printer());
  // Only the first typed text that fails sets the cause, taken at once before other calls can
  // change the last error. Later typed texts are then not stored.
  bool carried = true;
  DWORD cause = NO_ERROR;
  auto read_text = [&](bool (PrinterDataStore::*get)(WCHAR*, DWORD, PrinterDataSource) const, PrinterDataSource from,
                       JobItem item, bool typed) {
    // One character more than the reader is told of, so the text ends in a NUL even if all 256 are
    // filled.
    std::array<WCHAR, 257> text{};
    // A text that does not fit leaves the item's default.
    if ((reads.*get)(text.data(), kWide, from)) {
      if (!typed) (void)SetWideString(item, text.data());
      else if (carried && !SetTypedString(item, text.data())) {
        carried = false;
        cause = GetLastError();
      }
    }
    WipeSecret(text.data(), sizeof text);
  };
  bool record = false;
  // A failed read leaves its error as the last error.
  if (!reads.ReadCapability(kCapabilityJobAccountRecord, &record)) return false;
  if (record) {
    JobAccountInfo a{};
    // A record that cannot be read keeps its defaults here; the failed read
    // fails the whole below.
    (void)reads.ReadJobAccountInfo(a, source);
    JobAccountInfo r = a;
    // In mode 0 the printer's record becomes the base, while `a` keeps the user's own for the
    // popup fields below.
    if (source == PrinterDataSource::User && reads.GetJobAccountMode() == 0)
      // As above: an unread record keeps its defaults.
      (void)reads.ReadJobAccountInfo(r, PrinterDataSource::PrinterData);
    // The popup fields come from `a`, even when `r` is the printer's record. Printer flags 0x2
    // with user flags 0x20 give 0x22, the charge fields filled and the other three zeroed.
    if (r.flags & 0x2) {
      // Copies the target's size, so the source field must be at least as large.
      auto copy = [](auto& to, const auto& from) { std::memcpy(to, from, sizeof to); };
      if (a.flags & 0x20) {
        r.flags |= 0x20;
        std::memset(r.user_id, 0, sizeof r.user_id);
        std::memset(r.account_id, 0, sizeof r.account_id);
        std::memset(r.password, 0, sizeof r.password);
        copy(r.charge_user_id, a.popup_charge_user_id);
        copy(r.charge_password, a.popup_charge_password);
      } else {
        // Bit 0x20 follows the user's record, so one set in the printer's is taken back here, and
        // the charge fields are cleared to match.
        r.flags &= ~0x20u;
        copy(r.user_id, a.popup_user_id);
        copy(r.account_id, a.popup_account_id);
        copy(r.password, a.popup_password);
        std::memset(r.charge_user_id, 0, sizeof r.charge_user_id);
        std::memset(r.charge_password, 0, sizeof r.charge_password);
      }
    }
    // The account items always take a record.
    (void)SetAccountInfo(r);
    WipeSecret(&a, sizeof a);
    WipeSecret(&r, sizeof r);
  } else {
    PrinterDataSource owner_source = source;
    const WORD mode = reads.GetSpecifyJobOwner();
    // In these modes the owner's name and password come from the printer's data even for a user's
    // job; in other modes the source asked for stands.
    if (source == PrinterDataSource::User && (mode == 0 || mode == 1 || mode == 3 || mode == 4))
      owner_source = PrinterDataSource::PrinterData;
    read_text(&PrinterDataStore::GetJobOwnerName, owner_source, I::JobOwnerName, false);
    read_text(&PrinterDataStore::GetJobOwnerPassword, owner_source, I::JobOwnerPassword, false);
  }
  read_text(&PrinterDataStore::GetSecurePrintUserName, source, I::StoredJobUser, true);
  read_text(&PrinterDataStore::GetSecurePrintPin, source, I::StoredJobPin, true);
  if (reads.IsMailNotifyEnabled(source)) read_text(&PrinterDataStore::GetMailAddress, source, I::MailAddress, false);
  // Tested after the last read, as the store gathers the failures of the reads above. A failed
  // read takes precedence over a text that could not be carried.
  if (reads.ReadFailed()) {
    SetLastError(reads.ReadError());
    return false;
  }
  if (!carried) SetLastError(cause);
  return carried;
}

}  // namespace pscommon
