// The job-control context of one job.
#include "pscommon/jobcontrol/jcl_context.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pscommon/devmode/private_devmode.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/outside/job_attributes.h"

namespace pscommon {
namespace {

// The header's texts checked by these rules: 1 the job name, 2 the user
// name, 7 and 8 the stored job's user and its password.
constexpr std::array<FieldRuleRecord, kJclCodeRecords> kDefaultCodes = {{
    {1, 0, 0x8000F, 0, 0, 32},
    {2, 0, 0x4000F, 0, 0, 0},
    {7, 0, 0xE000F, 0, 0, 24},
    {8, 0, 0xE000F, 0, 0, 24},
    {0, 0, 0, 0, 0, 0},
}};
// The constructor copies this table as raw bytes into a heap block of the same size, so a change
// in the record's layout or count must stop the build here.
static_assert(sizeof kDefaultCodes == 80);

// A model's table is the printer-function module's own; a table without its
// zero key is not walked past this many records.
constexpr std::size_t kMaxModelCodes = 64;

// "OEMSpecifyJobOwner" modes.
enum class OwnerMode : WORD {
  // The values are the stored setting's own numbers, so they must not be renumbered. Several modes
  // share one path in GetJobOwnerString, and a number outside 0 to 8 makes it fail.
  UserHost = 0,
  PrinterName = 1,
  None = 2,
  UserHost3 = 3,
  PrinterName4 = 4,
  UserName = 5,
  UserName6 = 6,
  UserHost7 = 7,
  UserHost8 = 8,
};

// The owner kind the job-attribute library takes: 1, or for a printer
// whose archive support type is 1, 3 for the modes 0, 1 and 5 and 4 for the
// others.
WORD OwnerKind(const PrinterDataStore& store, WORD mode) {
  // An archive type above 3 counts as 0, and only type 1 changes the answer. With archive type 1,
  // mode 5 gives 3 and mode 2 gives 4; with archive type 2 both give 1.
  WORD archive = store.GetSupportFlag(1);
  if (archive > 3) archive = 0;
  if (archive != 1) return 1;
  return mode == 0 || mode == 1 || mode == 5 ? 3 : 4;
}

// The library takes its buffer length as a WORD. A plain cast would turn 70000 into 4464, so
// larger sizes are capped at 65535.
WORD LibrarySize(std::size_t size) { return static_cast<WORD>(std::min<std::size_t>(size, 0xFFFF)); }

}  // namespace

// Support flag 0 counts only in the range 1 to 3; anything else, such as 4, reads as 0.
WORD JclFormOf(const PrinterDataStore& store) {
  const WORD jcl = store.GetSupportFlag(0);
  return jcl >= 1 && jcl <= 3 ? jcl : 0;
}

// The devmode is held as a span and not copied, so its bytes must outlive the context. An empty
// devmode leaves the private part empty, which GetJobOwnerString refuses.
JclContext::JclContext(std::span<std::uint8_t> devmode, const PrinterDataStore& store, JobInfo& job)
    : devmode_(devmode), store_(store), job_(job), holder_(store.Printer()) {
  if (!devmode_.empty()) private_part_ = FindPrivateDevmode(devmode_);
  jcl_type_ = JclFormOf(store_);

  void* block = nullptr;
  // If this allocation fails, the codes stay null, the model is not asked, and CodeTable answers
  // with an empty span.
  if (AllocMemoryFromHeap(nullptr, &block, static_cast<DWORD>(sizeof kDefaultCodes))) {
    codes_.reset(static_cast<FieldRuleRecord*>(block));
    std::memcpy(codes_.get(), kDefaultCodes.data(), sizeof kDefaultCodes);
    const FieldRuleRecord* model = nullptr;
    // Without a private devmode the model is asked for as printer type 0.
    const WORD printer_type = private_part_.empty() ? 0 : GetDevmodePrinterType(private_part_);
    const PrinterFunctionAnswer answer =
        AskPrinterFunction(PrinterFunctionId::DeviceCodeTable, printer_type, nullptr, &model);
    // An unreachable module is kept apart from one that has no table of its own. The error is
    // taken at once, before a later call can replace it.
    codes_read_ = answer != PrinterFunctionAnswer::Unreachable;
    codes_error_ = codes_read_ ? NO_ERROR : GetLastError();
    if (answer == PrinterFunctionAnswer::Answered && model) {
      for (std::size_t i = 0; i < kMaxModelCodes && model[i].id != 0; ++i) {
        // A model record replaces the default with the same key; a key the defaults lack is
        // dropped, and of two model records with one key the later wins. The last slot is left
        // out, so the closing zero record stays in place.
        for (std::size_t j = 0; j + 1 < kJclCodeRecords; ++j)
          if (codes_.get()[j].id == model[i].id) codes_.get()[j] = model[i];
      }
    }
  }
  // The overrides are made first because the values are built with a pointer to them.
  overrides_ = MakeModuleObject<ConfigOverrides>(store_.Printer());
  values_ = MakeModuleObject<DevmodeValues>(private_part_, overrides_.get(), holder_.Get());
}

// The span includes the closing zero record, so a caller that walks it must expect a key of 0 at
// the end.
std::span<const FieldRuleRecord> JclContext::CodeTable() const {
  if (!codes_) return {};
  return {codes_.get(), kJclCodeRecords};
}

// Key 0 finds nothing, since the closing record is no rule.
const FieldRuleRecord* JclContext::FindCode(std::uint16_t key) const {
  for (const FieldRuleRecord& record : CodeTable())
    if (record.id != 0 && record.id == key) return &record;
  return nullptr;
}

// A false return means there is no text to use, while mode None succeeds with an empty text. The
// caller has to tell the two apart by the result and not by the buffer.
bool JclContext::GetJobOwnerString(char* buffer, std::size_t size) const {
  if (devmode_.empty() || private_part_.empty() || !buffer || size == 0) return false;
  const WORD mode = store_.GetSpecifyJobOwner();
  const WORD pages_per_sheet = job_.GetWord(JobItem::PagesPerSheet);
  const WORD tray_media = GetDevmodeTrayMediaCode(private_part_);
  const WORD kind = OwnerKind(store_, mode);
  // The length goes in as the room in the buffer, and its address is handed to the library.
  WORD length = LibrarySize(size);
  DWORD status = 0;
  switch (static_cast<OwnerMode>(mode)) {
    case OwnerMode::UserHost:
    case OwnerMode::UserHost3:
    case OwnerMode::UserHost7:
    case OwnerMode::UserHost8:
      return PKGetVJCLStringOfJobOwnerStringFromUserHostName(kind, pages_per_sheet, tray_media, buffer, &length,
                                                             &status) != 0;
    case OwnerMode::PrinterName:
    case OwnerMode::PrinterName4:
    case OwnerMode::UserName:
    case OwnerMode::UserName6: {
      // Modes 5 and 6 read the name from the user's settings, modes 1 and 4 from the printer's
      // data.
      const bool from_user = mode == 5 || mode == 6;
      std::array<WCHAR, 260> name{};
      if (!store_.GetJobOwnerName(name.data(), static_cast<DWORD>(sizeof name),
                                  from_user ? PrinterDataSource::User : PrinterDataSource::PrinterData))
        return false;
      // A name that fills all 260 characters still ends inside the array.
      name.back() = 0;
      return PKGetVJCLStringOfJobOwnerFromInputW(kind, name.data(), pages_per_sheet, tray_media, buffer, &length,
                                                 &status) != 0;
    }
    case OwnerMode::None:
      buffer[0] = '\0';
      return true;
  }
  return false;
}

bool JclContext::GetHostAddressString(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return false;
  WORD length = LibrarySize(size);
  DWORD status = 0;
  return PKGetVJCLStringOfHostAddress(buffer, &length, &status) != 0;
}

// Both texts are optional: one that cannot be made, or whose item has a maximum of 0, leaves its
// job item as it was and does not hold up the other.
void SetJclOwnerStrings(JobInfo& job, const PrinterDataStore& store, std::span<std::uint8_t> devmode) {
  const JclContext context(devmode, store, job);
  std::array<char, 512> text{};
  // The smaller of the buffer and the item's maximum bounds the text. With a maximum of 128 the
  // library is offered 128 bytes, and byte 127 is then forced to zero.
  const std::size_t owner_max = std::min(text.size(), job.GetItemMaximum(JobItem::JobOwnerString));
  if (owner_max > 0 && context.GetJobOwnerString(text.data(), owner_max)) {
    text[owner_max - 1] = '\0';
    (void)job.SetString(JobItem::JobOwnerString, text.data());
  }
  // The buffer is shared, so the owner text is cleared before the host address is built.
  text.fill('\0');
  const std::size_t host_max = std::min(text.size(), job.GetItemMaximum(JobItem::HostAddressString));
  if (host_max > 0 && context.GetHostAddressString(text.data(), host_max)) {
    text[host_max - 1] = '\0';
    (void)job.SetString(JobItem::HostAddressString, text.data());
  }
}

}  // namespace pscommon
