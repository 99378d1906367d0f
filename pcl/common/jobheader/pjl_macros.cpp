// Macro rows of the PJL item table: the booklet/tray line, the job-attribute
// lines of the outside job-attribute library (N-up, host address, owner, host
// name) and one fax-number line per fax destination; and the booklet set
// number written over the booklet/tray line's placeholder later.
#include <cstdio>
#include <cstring>
#include <string>

#include "drivershared/pjl_safe_text.h"
#include "jobheader/pjl_builder.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;
using namespace vorl::setting_value;

namespace {

// Buffer sizes the library is handed, in bytes with the terminator.
constexpr WORD kNupBytes = 18;
// This size and those of the N-up, owner and host name buffers equal what GetPjlHeaderMaxSize adds
// for these lines outside JOBATTR mode (28, 18, 47 and 47), so a change here needs the same change
// there. In JOBATTR mode it adds 19 more to each, for the 17 characters of "@PJL SET JOBATTR=" and
// two quotes.
constexpr WORD kHostAddressBytes = 28;
constexpr WORD kOwnerBytes = 47;
constexpr WORD kHostNameBytes = 47;
constexpr DWORD kHostNameChars = 32;
constexpr int kFaxLineBytes = 512;

// A setting's number; a read failure ends the macro with its result.
int Number(PjlBuild& b, DDMID setting, std::uint32_t& out) {
  const SettingResult<SettingValue> s = b.Setting(setting);
  if (!s) return PjlReadFailure(s.status());
  // Reached after a good read alone: on a failure `out` keeps what the caller put in it, so
  // callers must test the result first.
  out = static_cast<std::uint32_t>(s->Bits());
  return 0;
}

int Text(PjlBuild& b, DDMID setting, std::u16string& out) {
  const SettingResult<SettingValue> s = b.Setting(setting);
  if (!s) return PjlReadFailure(s.status());
  out = std::u16string(s->Text());
  return 0;
}

// Answers 0 both when the line is written and when it is left out. The three settings are read
// before the model feature is looked at, so an unreadable one ends the header on any model.
int BookletTrayLine(PjlBuild& b) {
  std::uint32_t page_layout = 0, booklet_mode = 0, subset_jobs = 0;
  int r = Number(b, DDMID::PageLayout, page_layout);
  if (r >= 0) r = Number(b, DDMID::BookletMode, booklet_mode);
  if (r >= 0) r = Number(b, DDMID::BookletSubsetJobs, subset_jobs);
  if (r < 0) return r;
  if (page_layout != page_layout::kBooklet || !b.Has(ModelFeature::kBookletSubsetJobs) || booklet_mode != 1 ||
      subset_jobs != 1)
    return 0;

  // Taken before the write, because Wide moves the position and the placeholder offset must name
  // the first blank.
  const std::size_t start = b.pos;
  const int number = b.info->booklet_tray_number;
  std::u16string line;
  if (number == 0) {
    // The constant is a count of blanks. PatchBookletSetAttribute later writes over them and
    // checks only against the end of the header, so the count has to cover the longest text it can
    // write, or the line end would be overwritten.
    line.assign(b.jobattr ? kPjlBookletPlaceholderJobAttr : kPjlBookletPlaceholder, u' ');
  } else {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    std::u16string value(kPjlBookletTray);
    for (const char* p = digits; *p; ++p) value.push_back(static_cast<char16_t>(*p));
    line = b.jobattr ? std::u16string(kPjlJobAttr) + u"\"" + value + u"\"" : value;
  }
  r = b.Wide(line);
  if (r < 0) return r;
  r = b.LineEnd();
  if (r < 0) return r;
  // Offset 0 means that there is nothing to patch. It cannot be mistaken for a real place, as
  // Build puts the Universal Exit Language command ahead of the rows.
  b.info->placeholder_offset = number == 0 ? static_cast<std::uint32_t>(start) : 0;
  return 0;
}

// Cuts each UTF-16 unit down to one char, which is right for ASCII constants only; other text
// needs ConvertWideText.
std::string NarrowText(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Writes a text the library returned: in JOBATTR mode inside "@PJL SET
// JOBATTR=" and quotes. The text may carry user data, so it cannot be
// allowed to end the line or the quoted string.
int LibraryText(PjlBuild& b, const char* buffer, std::size_t room) {
  // The length comes from the terminator, bounded by the buffer, and not from the size the library
  // call was handed.
  std::string text(buffer, strnlen(buffer, room));
  // 0 tells the caller that nothing was written, so that it can leave out the line end too.
  if (text.empty()) return 0;
  // Done before the quotes are added, so that it works on the library's text alone and not on the
  // quotes that enclose it.
  NeutralisePjlText(text);
  if (b.jobattr) text = std::string(kPjlJobAttrAnsi) + "\"" + text + "\"";
  return b.Ansi(text);
}

// Turns the layout into the library's N-up code. Booklet is tested first and poster second, so the
// pages per sheet count only for the layouts these two leave over.
int NupLine(PjlBuild& b) {
  std::uint32_t page_layout = 0, tiles = 0, pages = 0;
  int r = Number(b, DDMID::PageLayout, page_layout);
  if (r >= 0) r = Number(b, DDMID::PosterTiles, tiles);
  if (r >= 0) r = Number(b, DDMID::PagesPerSheet, pages);
  if (r < 0) return r;
  int code = -1;
  if (page_layout == page_layout::kBooklet) {
    // A booklet gets the same code as two pages per sheet, whatever PagesPerSheet says.
    code = 1;
  } else if (page_layout == page_layout::kPoster && (tiles == 0x202 || tiles == 0x303 || tiles == 0x404)) {
    // A poster with another tile value falls to the switch below: with PagesPerSheet 1 it is then
    // sent as code 0.
    code = tiles == 0x202 ? 8 : tiles == 0x303 ? 10 : 11;
  } else {
    switch (pages) {
      case 1: code = 0; break;
      case 2: code = 1; break;
      case 4: code = 2; break;
      case 8: code = 4; break;
      case 16: code = 6; break;
      case 32: code = 12; break;
      // The code stays -1, for example with 6 pages per sheet: the library is not called and only
      // the line end is written.
      default: break;
    }
  }
  if (code >= 0) {
    if (!b.library.Load(b.model) || !b.library.nup) return kPjlJobAttributeFailed;
    char buffer[kNupBytes] = {};
    WORD size = kNupBytes;
    DWORD result = 0;
    if (!b.library.nup(static_cast<WORD>(code), buffer, &size, &result)) return kPjlJobAttributeFailed;
    r = LibraryText(b, buffer, sizeof buffer);
    if (r < 0) return r;
  }
  // The line ends here even when the layout gave no text.
  return b.LineEnd();
}

// A library that does not load or lacks this function ends the header, while a failed call only
// drops the line. The owner and host name lines end the header in both cases.
int HostAddressLine(PjlBuild& b) {
  if (!b.library.Load(b.model) || !b.library.host_address) return kPjlJobAttributeFailed;
  char buffer[kHostAddressBytes] = {};
  WORD size = kHostAddressBytes;
  DWORD result = 0;
  // Without an address the line is left out, and the log says so.
  if (!b.library.host_address(buffer, &size, &result)) {
    TraceWrite(u"PJL job header: the host address cannot be read; its line is left out");
    return 0;
  }
  const int r = LibraryText(b, buffer, sizeof buffer);
  // With an empty text no line end is written either, so no blank line appears; NupLine differs in
  // this.
  if (r <= 0) return r;
  return b.LineEnd();
}

// The tray code of the owner attribute, from the paper source.
int TrayCode(PjlBuild& b, std::uint32_t& out) {
  std::uint32_t source = 0, default_source = 0;
  int r = Number(b, DDMID::InputTray, source);
  if (r >= 0) r = Number(b, DDMID::DefaultSource, default_source);
  if (r < 0) return r;
  // Only the low 16 bits are compared below: 0x10004 counts as 4.
  source &= 0xFFFF;
  default_source &= 0xFFFF;
  if (b.Has(ModelFeature::kTrayFromDefaultSource)) {
    // With this feature the default source overrides the chosen tray unless it is
    // DMBIN_FORMSOURCE. Without it, the default source is used only when the tray setting refers
    // to it.
    if (default_source != DMBIN_FORMSOURCE) source = default_source;
  } else if (source == kInputTrayAsDefaultSource) {
    source = default_source;
  }
  if (source == 4 || source == 260) {
    std::uint32_t cassette = 0;
    r = Number(b, DDMID::ManualFeedMediaType, cassette);
    if (r < 0) return r;
    // For these two sources the media type decides: 3 gives 9; 1, 2, 7 and 8 give 10; the rest
    // give 8.
    out = cassette == 3 ? 9 : (cassette == 1 || cassette == 2 || cassette == 7 || cassette == 8) ? 10 : 8;
    return 0;
  }
  switch (source) {
    case 7: out = 0; break;
    case 1: out = 1; break;
    case 3: out = 2; break;
    case 265: out = 3; break;
    case 266: out = 4; break;
    case 267: out = 5; break;
    case 2: out = 6; break;
    case 257: out = 7; break;
    default: out = 11; break;
  }
  return 0;
}

// Settles the owner text and the kind, job type and tray arguments first, then makes one of two
// library calls: one takes the owner text from here, the other is given none.
int OwnerLine(PjlBuild& b) {
  std::uint32_t account = 0, mode = 0;
  int r = Number(b, DDMID::AccountMode, account);
  // A nonzero account mode switches to the account counterpart of a setting, here and for the
  // prompt and the owner name below; the three choices must stay in step.
  if (r >= 0) r = Number(b, account != 0 ? DDMID::AccountOwnerKind : DDMID::OwnerKind, mode);
  if (r < 0) return r;

  // Once set, the owner text is fixed and `mode` no longer chooses its source, though it can still
  // choose `kind` or drop the line below.
  bool preset = false;
  std::u16string owner;
  if (b.Has(ModelFeature::kOwnerFromSettings)) {
    std::uint32_t popup = 0;
    r = Number(b, account != 0 ? DDMID::AccountOwnerPrompt : DDMID::OwnerPrompt, popup);
    if (r < 0) return r;
    if (popup == 1) {
      std::uint32_t unknown = 0;
      r = Number(b, DDMID::IdentityIsAccount, unknown);
      if (r < 0) return r;
      preset = true;
      if (unknown == 1)
        owner = kPjlUnknownUser;
      else if ((r = Text(b, DDMID::IdentityUserName, owner)) < 0)
        return r;
    }
  }

  std::uint32_t kind = 0, job_type = 0, tray = 0;
  if (b.Has(ModelFeature::kNupAttribute) || b.Has(ModelFeature::kHostAddressAttribute)) {
    // Where N-up or the host address has its own line, job type and tray stay 0 and are not read.
    kind = b.Has(ModelFeature::kHostNameAttribute) ? 5 : 1;
  } else {
    std::uint32_t pages = 0, page_layout = 0;
    r = Number(b, DDMID::PagesPerSheet, pages);
    if (r >= 0) r = Number(b, DDMID::PageLayout, page_layout);
    if (r >= 0) r = TrayCode(b, tray);
    if (r < 0) return r;
    job_type = pages;
    // The layout matters only with one page per sheet: a poster then becomes 100 and a booklet 2,
    // while 4 pages per sheet stay 4 in any layout.
    if (pages == 1 && page_layout == page_layout::kPoster) job_type = 100;
    if (pages == 1 && page_layout == page_layout::kBooklet) job_type = 2;
    switch (mode) {
      case 0: case 1: case 5: case 7: kind = 3; break;
      case 3: case 4: case 6: kind = 4; break;
      // Mode 2 or one above 7 leaves the owner line out, even with a preset owner.
      default: return 0;
    }
  }

  const bool from_user_host = !preset && (mode == 0 || mode == 3);
  if (!preset && !from_user_host) {
    // Modes 1 and 4 to 7 send the stored owner name. The test is needed for the branch with kind 1
    // or 5, which has not looked at the mode.
    if (mode != 1 && (mode < 4 || mode > 7)) return 0;
    r = Text(b, account != 0 ? DDMID::AccountOwnerName : DDMID::OwnerName, owner);
    if (r < 0) return r;
  }
  if (!b.library.Load(b.model)) return kPjlJobAttributeFailed;
  char buffer[kOwnerBytes] = {};
  WORD size = kOwnerBytes;
  DWORD result = 0;
  BOOL ok = FALSE;
  if (from_user_host) {
    if (!b.library.owner_from_user_host) return kPjlJobAttributeFailed;
    ok = b.library.owner_from_user_host(static_cast<WORD>(kind), static_cast<WORD>(job_type),
                                        static_cast<WORD>(tray), buffer, &size, &result);
  } else {
    if (!b.library.owner_from_input) return kPjlJobAttributeFailed;
    std::string ansi;
    // The library takes ANSI text. A name that cannot be converted ends the header.
    if (!ConvertWideText(CP_ACP, owner.c_str(), ansi)) return kPjlJobAttributeFailed;
    ok = b.library.owner_from_input(static_cast<WORD>(kind), ansi.c_str(), static_cast<WORD>(job_type),
                                    static_cast<WORD>(tray), buffer, &size, &result);
  }
  if (!ok) return kPjlJobAttributeFailed;
  r = LibraryText(b, buffer, sizeof buffer);
  if (r <= 0) return r;
  return b.LineEnd();
}

int HostNameLine(PjlBuild& b) {
  if (!b.library.Load(b.model) || !b.library.host_name) return kPjlJobAttributeFailed;
  char buffer[kHostNameBytes] = {};
  WORD size = kHostNameBytes;
  DWORD result = 0;
  if (!b.library.host_name(kHostNameChars, buffer, &size, nullptr, &result)) return kPjlJobAttributeFailed;
  const int r = LibraryText(b, buffer, sizeof buffer);
  if (r <= 0) return r;
  return b.LineEnd();
}

// The lines go out in this fixed order. The owner line hangs on no feature here; OwnerLine itself
// decides whether to leave it out.
int JobAttributeLines(PjlBuild& b) {
  int r = 0;
  if (b.Has(ModelFeature::kNupAttribute) && (r = NupLine(b)) < 0) return r;
  if (b.Has(ModelFeature::kHostAddressAttribute) && (r = HostAddressLine(b)) < 0) return r;
  if ((r = OwnerLine(b)) < 0) return r;
  if (b.Has(ModelFeature::kHostNameAttribute) && (r = HostNameLine(b)) < 0) return r;
  return 0;
}

int FaxLines(PjlBuild& b) {
  // Dereferenced without a test: WritePjlMacroRow calls this only when the destinations are set.
  const PjlFaxDestinations& d = *b.info->destinations;
  const SettingResult<SettingValue> destinations = b.Setting(DDMID::FaxDestinationCount);
  if (!destinations) return kPjlBadJobData;
  const auto count = static_cast<std::uint16_t>(destinations->Bits());
  // Indexes count from 0 and `last` is included: with 3 destinations it may be 2 at most, and with
  // none every range is refused.
  if (d.first > d.last || d.last >= count) return kPjlBadJobData;
  FaxSenderInfo sender;
  if (!ReadFaxSenderInfo(b.settings(), sender)) return kPjlBadJobData;
  FaxListHeader header;
  if (!GetFaxListHeader(d.list, d.list_bytes, &header)) return kPjlBadJobData;
  // A list that holds other destinations than the job counts would leave
  // some unsent, or send some nobody chose: the header fails instead.
  if (header.count != count) return kPjlBadJobData;
  const int kind = b.Has(ModelFeature::kFaxEncodedTexts) ? kFaxTextEncoded : kFaxTextPlain;
  for (std::uint32_t index = d.first; index <= d.last; ++index) {
    FaxDestination entry;
    if (!GetFaxDestination(d.list, d.list_bytes, static_cast<std::uint16_t>(index), &entry)) return kPjlBadJobData;
    char line[kFaxLineBytes] = {};
    int size = 0;
    if (!BuildFaxAttributeText(kind, entry, sender, kFaxLineBytes, b.jobattr, false, line, &size))
      return kPjlBadJobData;
    // The text goes out as built, with no LineEnd after it, so a line end has to be part of it
    // already.
    const int r = b.Ansi(std::string_view(line, static_cast<std::size_t>(size)));
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

// The parts write their own line ends, and 0 means success even when bytes were written:
// WriteItemRow passes the result on and adds no line end.
int WritePjlMacroRow(PjlBuild& b) {
  int r = BookletTrayLine(b);
  if (r < 0) return r;
  if (b.info->use_job_attribute_library != 0 && (r = JobAttributeLines(b)) < 0) return r;
  if (GetModelKind(b.model) == 2 && b.info->destinations) {
    r = FaxLines(b);
    if (r < 0) return r;
  }
  return 0;
}

// Answers 1 when the text is written or there is no placeholder, and 0 when it does not fit. The
// model must be the one the header was built with, since its JOBATTR feature decides the form of
// the text.
int PatchBookletSetAttribute(ModelFile* model, ModelFile*, std::uint16_t set_number, std::uint32_t offset,
                             char* header, std::size_t header_size) {
  if (offset == 0) return 1;
  const std::string value = NarrowText(kPjlBookletTray) + std::to_string(set_number);
  const std::string text = HasModelFeature(model, ModelFeature::kJobAttributeMode)
                               ? std::string(kPjlJobAttrAnsi) + "\"" + value + "\""
                               : value;
  // The placeholder lies inside the header: the text never runs past its end.
  if (!header || offset > header_size || text.size() > header_size - offset) return 0;
  // No terminator is copied: blanks the text does not reach stay, and so does the line end behind
  // them. The offset was compared first, so the subtraction in the check cannot wrap.
  std::memcpy(header + offset, text.data(), text.size());
  return 1;
}
