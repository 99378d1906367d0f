// The job information of one print job (texts and numbers for the job header
// and the document monitor) and its packed block, which the UI plug-in hands
// the rendering plug-in by escape.
//
// The item array (one block of the module's allocator, little-endian):
//   0    DWORD size of the array (2567)
//   4    20 item headers of 20 bytes: DWORD number, DWORD type, DWORD
//        maximum, DWORD data offset (from byte 404), BYTE set, 3 spare
//   404  the items' data, in the order of the items
// The packed block:
//   0 "IJvK"  4 version 1  8 number of items  12 bytes after the header
//   16 per set item, by number: DWORD number, DWORD type, DWORD length, data
//      (a text with its NUL; other types their whole maximum)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pscommon/module/memory.h"
#include "pscommon/printerdata/job_account_info.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/windows.h"

namespace pscommon {

// The items.
enum class JobItem : DWORD {
  JobId = 1,
  DocumentName = 2,
  UserName = 3,
  PrinterName = 4,
  MachineName = 5,
  PortName = 6,
  PagesPerSheet = 7,
  Reserved8 = 8,
  MonitorJobText = 9,
  OutputBinName = 10,
  JobOwnerName = 11,
  JobOwnerPassword = 12,  // as stored
  JobOwnerString = 13,
  HostAddressString = 14,
  JobAccount = 15,
  StoredJobUser = 16,
  StoredJobPin = 17,  // as stored
  TypedDocumentName = 18,
  MailAddress = 19,
};

// Item types.
enum class JobItemType : DWORD { Word = 1, Dword = 2, Bytes = 3, Text = 4 };

inline constexpr std::uint32_t kJobInfoTag = 0x4B764A49;  // "IJvK"
inline constexpr std::uint32_t kJobInfoVersion = 1;
inline constexpr std::size_t kJobInfoItems = 20;
inline constexpr std::size_t kJobInfoArraySize = 2567;
inline constexpr std::size_t kJobInfoBlockHeader = 16;

// The private escape by which the UI plug-in hands the packed block to the
// rendering plug-in: its code ("VPVK" in memory) and the tag in front of
// the block ("SPVK").
inline constexpr ULONG kJobInfoEscape = 0x4B565056;
inline constexpr DWORD kJobInfoEscapeTag = 0x4B565053;
// The tag ("NPVK") in front of the same block when the user answered Yes to
// printing a stored job that cannot be kept as a normal one: only then may
// the rendering plug-in let such a job out without its hold.
inline constexpr DWORD kJobInfoNormalAllowedTag = 0x4B56504E;

// Whether the defaults take the logged-on user's and the computer's names.
enum class SystemNames { Ask, Skip };

class JobInfo {
 public:
  // A copy of `array` (its size is its first DWORD, read within the span),
  // or with none the defaults. Without memory the object holds no array.
  explicit JobInfo(std::span<const std::uint8_t> array = {}, SystemNames names = SystemNames::Ask);

  bool Valid() const { return static_cast<bool>(array_); }
  std::span<const std::uint8_t> Array() const;

  // Lays the items out, then the default account record, "UnknownUser" and
  // "UnknownHost", then (when asked) the logged-on user's and the
  // computer's names.
  void SetDefaults(SystemNames names = SystemNames::Ask);

  // False for null data, a length above the item's maximum or an unknown
  // item; otherwise the bytes are copied and the item is set.
  [[nodiscard]] bool SetBytes(DWORD item, const void* data, std::size_t length);
  [[nodiscard]] bool SetWord(JobItem item, WORD value);
  [[nodiscard]] bool SetDword(JobItem item, DWORD value);
  [[nodiscard]] bool SetAccountInfo(const JobAccountInfo& record);
  [[nodiscard]] bool SetString(JobItem item, std::string_view text);
  // Through the ANSI code page; a text that cannot be converted or is too long
  // is not stored, and the call still answers true.
  [[nodiscard]] bool SetWideString(JobItem item, const WCHAR* text);
  // A text the user typed for the printer (a stored job's user, its PIN, a
  // typed document name), in the ANSI code page as its check converts it
  // (CheckTypedText): every character as typed. False, the item left as it
  // was, when a character has no form there (the last error
  // ERROR_NO_UNICODE_TRANSLATION, the character in `lost` when given) or the
  // conversion fails (its own error); a text too long for the item is not
  // stored, and the call still answers true.
  [[nodiscard]] bool SetTypedString(JobItem item, const WCHAR* text, std::u16string* lost = nullptr);

  WORD GetWord(JobItem item) const;
  DWORD GetDword(JobItem item) const;
  // The text of a set text item, else the empty text.
  std::string_view GetString(JobItem item) const;
  bool IsSet(JobItem item) const;

  // 0 when not set; the maximum for types 1 to 3; the text and its NUL.
  std::size_t GetItemSize(DWORD item) const;
  // The bytes an item can hold (a text with its NUL); 0 for an unknown item.
  std::size_t GetItemMaximum(JobItem item) const;
  std::size_t GetPackedSize() const;
  // The packed size, or 0 (nothing written) for a block that is too small.
  [[nodiscard]] std::size_t Pack(std::span<std::uint8_t> block) const;
  // Takes the items of a packed block: refused whole (false) without the
  // tag and version, or when its sizes and counts leave the block; an item
  // longer than this side's maximum, or a text without its NUL inside the
  // item, is skipped and the next one read.
  [[nodiscard]] bool Unpack(std::span<const std::uint8_t> block);

  // Port and printer names, document, user, machine and job id from the
  // spooler; true when both reads succeeded.
  [[nodiscard]] bool ReadSpoolerValues(HANDLE printer, DWORD job_id);
  // The job owner (or the job-accounting record) and the stored-job user,
  // PIN and mail address from the printer's values. False when a value
  // could not be read or a typed text not carried whole (the last error says
  // why): the job would go out with a default in its place. A text too long
  // for its item leaves the item's default.
  [[nodiscard]] bool ReadPrinterDataValues(const PrinterDataStore& store, PrinterDataSource source);

 private:
  struct Header {
    DWORD type;
    DWORD maximum;
    DWORD offset;
    bool set;
  };
  bool Item(DWORD item, Header& header) const;
  std::uint8_t* Data(const Header& header) { return array_.get() + 404 + header.offset; }
  const std::uint8_t* Data(const Header& header) const { return array_.get() + 404 + header.offset; }

  UniqueBlock<std::uint8_t> array_;
};

}  // namespace pscommon
