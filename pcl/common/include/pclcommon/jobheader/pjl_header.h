// The PJL job header that begins every PCL job stream: the Universal Exit
// Language command, comment lines with the date, the time and the document
// name, and the commands and job attributes that the model database's PJL
// item table asks for under the job's settings. Rows whose name begins with
// '%' are macros: the booklet/tray line, the lines of the outside
// job-attribute library, and one fax-number line per fax destination.
//
// vorlui builds the job's headers into the header table it hands to vorlgfx;
// vorlgfx builds the header itself when no table came.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pclcommon/model/model_file.h"
#include "pclcommon/pjl/pjl_vocabulary.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/windows.h"

// The fax destinations one header names: entries first..last of a loaded
// FaxSendList of `list_bytes` bytes.
struct PjlFaxDestinations {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  const void* list = nullptr;
  DWORD list_bytes = 0;
};

inline constexpr std::size_t kPjlJobTextBytes = 180;

// The builder's input, filled by the caller.
struct PjlJobInfo {
  // The job's SettingsBlock (DEVMODE and settings extension) and the
  // printer's PrinterDataRecord: settings are read from them, and JobText
  // is cleared once written.
  SettingsView settings;
  // 1 when job_text holds the text of value id 8201.
  std::uint32_t text_given = 0;
  char job_text[kPjlJobTextBytes] = {};
  // The document name; never null, may be empty.
  const WCHAR* document_name = u"";
  // Non-zero: macro rows also write the job-attribute library's lines.
  std::int32_t use_job_attribute_library = 1;
  // The fax destinations of this header, or null.
  const PjlFaxDestinations* destinations = nullptr;
  // Asked for the forms of user-defined papers.
  HANDLE printer = nullptr;
  // Number written in the booklet/tray line; 0 writes a placeholder of spaces.
  std::int16_t booklet_tray_number = 0;
  // Out: the offset of the placeholder line from the start of the header;
  // 0 when the number was not 0; unchanged when no such line is written.
  std::uint32_t placeholder_offset = 0;
};

// Writes the header of the job `info` describes into `out` (`capacity` bytes,
// sized by the caller with GetPjlHeaderMaxSize), using the open model
// database. Answers the bytes written (the header is NUL-terminated, the NUL
// not counted) or a negative kPjl* result; after a failure the bytes in the
// buffer are not valid. A held job that lacks what its job mode needs
// (held_jobs.h) gets no header: kPjlHeldJobIncomplete, with the last error
// ERROR_INVALID_DATA. Sets the PJL text mode; loads the job-attribute
// library when a macro row needs it and frees it again before returning.
[[nodiscard]] int BuildPjlJobHeader(ModelFile* model, ModelFile* base, PjlJobInfo* info, char* out,
                                    std::size_t capacity);

// An upper bound, in bytes, of every header of the model: header item 2 and
// fixed allowances for the lines the model's feature bits add. kPjlNoSizeBase
// when item 2 is absent or not positive, or, for a direct-fax model, when
// item 24 or 25 is 0.
[[nodiscard]] int GetPjlHeaderMaxSize(ModelFile* model, ModelFile* base);

// Writes the booklet set attribute over the placeholder of spaces that a
// header built with booklet_tray_number 0 left at `offset`: "@BKTP=n", or in
// JOBATTR mode the job attribute line "@PJL SET JOBATTR=\"@BKTP=n\"",
// without a terminator. 1, also with offset 0 (no placeholder: nothing is
// done); 0 when the text does not fit the header before its end.
[[nodiscard]] int PatchBookletSetAttribute(ModelFile* model, ModelFile* base, std::uint16_t set_number,
                                           std::uint32_t offset, char* header, std::size_t header_size);
