// The hand-over of a job to the graphics DLL by private escapes: the
// transfer of the job's settings, texts and PJL header table at
// DOCUMENTEVENT_STARTDOCPOST and RESETDCPOST, and the records that travel
// only this way, the AnnotationBlock and the PjlHeaderTable.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pclcommon/settings/settings_view.h"
#include "pclshared/private_escapes.h"
#include "vplat/windows.h"

struct ModelContext;

namespace vorlui {

// The private escapes' vocabulary, shared with vorlgfx.
namespace escape = vorl::escape;

struct JobRecord;

// ---------------------------------------------------------------- transfer

// The transfer, in this order: 0x5002 into the record's settings block, the
// PJL header table, 0x5021 (0), 0x5100, 0x5023, 0x5005, 0x500B, 0x5007,
// 0x5029, 0x502B after an accepted warning, 0x5024 with the destination list
// the printer keeps for a direct-fax job, 0x5025 with a table, 0x5021 (1).
// A failed escape fails the transfer but the rest is still sent, the closing
// bracket always. 1; also 1 with nothing sent before the record's STARTDOC;
// -1 without a record or after a failure.
[[nodiscard]] int SendJobSettings(HANDLE printer, HDC dc);

// Rebuilds the record's PJL header table when UiBuildsPjlHeaders asks vorlui for
// the job's headers: one entry, or one per fax destination of a direct-fax
// job whose destinations each go out as a job of their own, named from
// `fax_list` (a FaxSendList). 1, also when no table is wanted or none can be
// made (a fax whose list does not hold the destinations it counts gets
// none); -1 when a header cannot be built (the record then holds no table).
[[nodiscard]] int BuildPjlHeaderTable(HANDLE printer, HDC dc, std::span<const std::uint8_t> fax_list);

// The entry size of a table for a model whose headers are at most
// `header_bound` bytes: room for the length word and the whole header, so
// that no entry reaches into the next one.
[[nodiscard]] constexpr std::uint32_t PjlTableEntrySize(std::uint32_t header_bound) {
  return header_bound + escape::kPjlEntryLengthBytes;
}

// ---------------------------------------------------------------- annotation block

using AnnotationBytes = std::array<std::uint8_t, escape::kAnnotationBlockBytes>;

// The items of an AnnotationBlock in block order: user, owner, document,
// page number, date and time.
enum class AnnotationItem : std::uint8_t { User = 0, Owner = 1, Document = 2, PageNumber = 3, Date = 4, Time = 5 };

// An AnnotationBlock as the graphics DLL answers it: the present flag, the
// item positions, the page number and the texts (the page number's text is
// empty: it is made from the number).
struct AnnotationItems {
  std::int32_t present = 0;
  std::array<std::uint16_t, escape::kAnnotationItems> positions{};
  std::uint16_t page = 0;
  std::array<std::u16string, escape::kAnnotationItems> texts;
};

// Reads a block of exactly 768 bytes; a text ends at its terminator or at
// the end of its field. False for another size.
[[nodiscard]] bool ReadAnnotationBlock(std::span<const std::uint8_t> bytes, AnnotationItems& out);

// Writes a text into the field of a text item, cut to the field less its
// terminator; the rest of the field is cleared. Nothing for the page number.
void PutAnnotationText(AnnotationBytes& block, AnnotationItem item, std::u16string_view text);

// Fills the block's present flag and texts from the job: the user name (the
// job's, read once when the document starts), the owner (the user name and
// the computer name joined by a backslash, unless the model sends the owner
// alone), the document name, the date and the time, each when its switch
// (settings 1296-1301) is on. 1, or 0 when a text the page is to carry
// could not be made (a format or a conversion failed): the block then
// holds nothing, and the job must not print without it.
[[nodiscard]] int FillAnnotationBlock(AnnotationBytes& block, const SettingsView& settings, const WCHAR* user_name,
                        const WCHAR* document_name, ModelContext* model);

// The text in the ANSI code page when its bytes with the terminator fit
// n + 1 bytes, else empty, converted back into `field` (n + 1 characters);
// characters the code page lacks come back as its default character. The
// ANSI length written; -1 (the field empty) when a conversion failed for
// another reason than the length.
int LimitAnsiLength(std::u16string_view text, WCHAR* field, int n);

// Fills an integer format of the resource file ("%d", "%02d" and the like,
// "%%") with non-negative values: the text, or empty when the format holds
// any other directive or more directives than values. A format from a file
// can never make it read what was not given.
[[nodiscard]] std::u16string FormatIntegers(std::u16string_view format, std::span<const int> values);

}  // namespace vorlui
