// The values that item rows write after their names: settings formatted by
// their value type, and the ids the builder computes (copy count, paper
// keywords, feed edge, job and user names, delayed-print time and others).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "drivershared/pjl_safe_text.h"
#include "jobheader/pjl_builder.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace {

// Lowest ProtocolVersion, compared as an unsigned 32-bit number, at which Copies may write 1 in
// place of the setting.
constexpr std::uint32_t kCopyRuleVersion = 0x01010903;
// Bytes of the JobText field that are scanned at most; a shorter field lowers the bound further.
constexpr std::size_t kJobTextLimit = 48;
// The two job name limits count bytes and act differently: past 12 a single-byte name is dropped
// whole, while past 24 a name on a double-byte model is cut at a character boundary.
constexpr std::size_t kJobNameLimit = 12;
constexpr std::size_t kJobNameLimitDoubleByte = 24;
constexpr std::size_t kUserNameLimit = 255;

// Zero-extends byte by byte with no code page, so it is right for ASCII only. The step through
// unsigned char keeps a byte above 0x7F from being sign-extended to 0xFFxx.
std::u16string Widen(const char* ascii) {
  std::u16string out;
  for (; *ascii; ++ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*ascii)));
  return out;
}

// The arguments must match the format exactly, as with printf. Output past 63 characters is cut by
// snprintf without an error; the longest format used here, the delayed-print time, needs 16 for an
// ordinary date and time.
template <typename... Args>
std::u16string Format(const char* format, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return Widen(buffer);
}

// A setting's text: the user typed it, and it goes out as typed or not at all.
int Text(PjlValue& out, std::u16string text) {
  NeutralisePjlText(text);
  out.wide = std::move(text);
  out.text_type = true;
  out.exact = true;
  return 0;
}

// Leaves `exact` unset, unlike Text, and fills `narrow` instead of `wide`, which `ansi` tells the
// reader of the value.
int Ansi(PjlValue& out, std::string text) {
  NeutralisePjlText(text);
  out.ansi = true;
  out.narrow = std::move(text);
  out.text_type = true;
  return 0;
}

// A text that could not be converted has no value to write.
int Ansi(PjlValue& out, std::optional<std::string> text) {
  // Only nullopt is a failure; an empty string is a valid result and goes on as an empty value.
  return text ? Ansi(out, std::move(*text)) : kPjlConversionFailed;
}

// Why GetFormW failed: a form that does not exist is the job's data; any
// other failure is the call's.
int FormFailure() { return GetLastError() == ERROR_INVALID_FORM_NAME ? kPjlBadJobData : kPjlCallFailed; }

// A setting's bits through the applicability rules; kApplicableValueFailed
// when it cannot be read.
std::uint64_t Applicable(PjlBuild& b, DDMID setting) {
  const SettingResult<SettingValue> v = b.Setting(setting);
  return v ? v->Bits() : kApplicableValueFailed;
}

// A setting formatted by its value type.
int FormatSetting(PjlBuild& b, DDMID setting, PjlValue& out) {
  const SettingResult<SettingValue> s = b.Setting(setting);
  if (!s) return PjlReadFailure(s.status());
  // Tested ahead of the size check so that this type is reported with its own code and not as a
  // bad size or an unknown type.
  if (s->type == 7) return kPjlBadOperandType;
  const std::int32_t width = PjlTypeSize(s->type);
  // A width of 0 means that the type has no fixed size to compare; for the others a stored size
  // that differs is refused before the bits are read as a number.
  if (width != 0 && s->size != width) return kPjlBadValueSize;
  const std::uint32_t v = static_cast<std::uint32_t>(s->Bits());
  switch (s->type) {
    // Only 1 is ON; other values, 2 or -1 for example, are written as OFF.
    case kValueInt32: out.wide = v == 1 ? u"ON" : u"OFF"; return 0;
    // The cast decides the sign: the bits 0xFFFF come out as -1 here and as 65535 in the unsigned
    // case below.
    case kValueShort: out.wide = Format("%hd", static_cast<short>(v)); return 0;
    case kValueUShort: out.wide = Format("%hu", static_cast<unsigned short>(v)); return 0;
    // A signed 32-bit member of a stored font is written as the signed 32-bit type is.
    case kValueLong:
    // Narrowed to 32 signed bits before widening to long, so 0xFFFFFFFF is written as -1 whatever
    // the width of long.
    case kValueFontLong: out.wide = Format("%ld", static_cast<long>(static_cast<std::int32_t>(v))); return 0;
    case kValueULong: out.wide = Format("%lu", static_cast<unsigned long>(v)); return 0;
    case kValueText: return Text(out, std::u16string(s->Text()));
    // Masked to 0..255 before the signed format is used, so 0xFF is written as 255 and not as -1.
    case kValueByte: out.wide = Format("%hd", static_cast<short>(v & 0xFF)); return 0;
    default: return kPjlBadValueType;
  }
}

int Copies(PjlBuild& b, PjlValue& out) {
  // All the conditions must hold together: both model features, neither disk setting on, a recent
  // enough protocol and collation equal to 1. A job of 5 collated copies then writes 1; if one
  // condition fails, the same job writes 5 through FormatSetting.
  if (b.Has(ModelFeature::kDriverCollatedCopies) && b.Has(ModelFeature::kOneCopyInHeader) &&
      Applicable(b, DDMID::RamDisk) == 0 && Applicable(b, DDMID::HardDisk) == 0 &&
      static_cast<std::uint32_t>(Applicable(b, DDMID::ProtocolVersion)) >= kCopyRuleVersion &&
      (Applicable(b, DDMID::Collate) & 0xFFFF) == 1) {
    out.wide = u"1";
    return 0;
  }
  return FormatSetting(b, DDMID::Copies, out);
}

// The 8-bit text of JobText, written once: the first header built from
// the settings carries it and clears it.
int JobTextValue(PjlBuild& b, PjlValue& out) {
  const SettingResult<SettingValue> flag = b.Setting(DDMID::JobTextSent);
  if (!flag) return PjlReadFailure(flag.status());
  // Returning 0 here leaves `out` as GetPjlValue reset it, which makes the row's value empty
  // without failing the header.
  if (flag->Bits() != 0) return 0;
  const SettingResult<std::span<std::uint8_t>> field = b.settings().Field(DDMID::JobText);
  if (!field) return PjlReadFailure(field.status());
  const auto* chars = reinterpret_cast<const char*>(field->data());
  // Copied out of the settings before SetText below empties the field. The scan is bounded by the
  // field itself, so a text that fills it needs no terminating zero.
  const std::string text(chars, strnlen(chars, std::min(kJobTextLimit, field->size())));
  if (text.empty()) return 0;
  // The clear comes before the value is handed out, and a failed clear fails the value; otherwise
  // a later header could carry the same text again.
  if (b.settings().SetText(DDMID::JobText, u"") != SettingStatus::Ok) return kPjlSettingUnreadable;
  return Ansi(out, text);
}

// Builds the value for a paper with no keyword: its size is read from the printer's form of that
// name and written as UNFIXED with two lengths in millimetres. The feed edge comes from the tray
// that InsertSheetsTray names, 4 or 264; another source is bad job data.
int UserDefinedPaper(PjlBuild& b, std::uint16_t paper, PjlValue& out) {
  const SettingResult<SettingValue> source = b.Setting(DDMID::InsertSheetsTray);
  if (!source) return PjlReadFailure(source.status());
  DDMID feed_setting = DDMID::None;
  if (source->Bits() == 4)
    feed_setting = DDMID::MpTrayFeedEdge;
  else if (source->Bits() == 264)
    feed_setting = DDMID::ExtraTrayFeedEdge;
  else
    return kPjlBadJobData;
  const SettingResult<SettingValue> feed = b.Setting(feed_setting);
  if (!feed) return kPjlBadJobData;

  WCHAR name[64] = {};
  if (!MakeUserDefinedPaperName(CustomPaperIdToIndex(paper), name, 64)) return kPjlBadJobData;
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, having
  // set `needed`. Only another error is a real failure.
  if (!GetFormW(b.info->printer, name, 1, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FormFailure();
  // Guards the memcpy below, which reads a whole FORM_INFO_1W from the buffer.
  if (needed < sizeof(FORM_INFO_1W)) return kPjlBadJobData;
  std::vector<BYTE> form(needed);
  if (!GetFormW(b.info->printer, name, 1, form.data(), needed, &needed)) return FormFailure();
  FORM_INFO_1W info;
  std::memcpy(&info, form.data(), sizeof info);
  // Form sizes are in thousandths of a millimetre. Rounding is done twice, to tenths and then to
  // whole millimetres: 215900 gives 2159 and then 216. The two steps matter at the edge, since
  // 100450 gives 1005 and then 101, where a single rounding would give 100.
  const auto millimetres = [](LONG micrometres) {
    const LONG tenths = (micrometres + 50) / 100;
    return static_cast<unsigned short>((tenths + 5) / 10);
  };
  const unsigned short width = millimetres(info.Size.cx);
  const unsigned short height = millimetres(info.Size.cy);
  char text[48];
  // Value 2 puts the width first. A form 100 wide and 200 high gives UNFIXED:100:200 with it and
  // UNFIXED:200:100 with another value.
  const bool short_edge = feed->Bits() == 2;
  std::snprintf(text, sizeof text, "UNFIXED:%hu:%hu", short_edge ? width : height, short_edge ? height : width);
  out.wide = Widen(text);
  return 0;
}

int PaperKeyword(PjlBuild& b, DDMID setting, PjlValue& out) {
  const SettingResult<SettingValue> s = b.Setting(setting);
  if (!s) return PjlReadFailure(s.status());
  const auto paper = static_cast<std::uint16_t>(s->Bits());
  // Custom ids are taken out before the keyword lookup, because their value is built from a
  // printer form and not from the table.
  if (IsCustomPaperId(paper)) return UserDefinedPaper(b, paper, out);
  const char16_t* keyword = FindPjlPaperKeyword(paper);
  if (!keyword) return kPjlBadJobData;
  out.wide = keyword;
  return 0;
}

int FeedEdge(PjlBuild& b, DDMID value_id, PjlValue& out) {
  DDMID edge = DDMID::FeedEdge;
  if (value_id == DDMID::MpTrayFeedEdge) {
    // A tray that feeds user-defined paper (source 4) takes its edge from 412.
    // The cover, end and insert sheets, each switched on with its tray.
    static constexpr DDMID kSheets[3][2] = {{DDMID::CoverSheetsOn, DDMID::CoverSheetsTray},
                                            {DDMID::EndSheetOn, DDMID::EndSheetTray},
                                            {DDMID::InsertSheetsOn, DDMID::InsertSheetsTray}};
    // A sheet whose switch or tray cannot be read is passed over, not reported. One sheet that is
    // on and fed from source 4 is enough to change the edge setting; with none, the job's FeedEdge
    // is used.
    for (const auto& sheet : kSheets) {
      const SettingResult<SettingValue> on = b.Setting(sheet[0]);
      if (!on) continue;
      const SettingResult<SettingValue> source = b.Setting(sheet[1]);
      if (!source) continue;
      if (on->Bits() == 1 && source->Bits() == 4) edge = DDMID::MpTrayFeedEdge;
    }
  }
  const SettingResult<SettingValue> s = b.Setting(edge);
  if (!s) return PjlReadFailure(s.status());
  // The same convention as in UserDefinedPaper: 2 is the short edge, and other values count as the
  // long edge.
  out.wide = s->Bits() == 2 ? u"SEF" : u"LEF";
  return 0;
}

int AccountCode(PjlBuild& b, PjlValue& out) {
  const SettingResult<SettingValue> s = b.Setting(DDMID::AccountCode);
  if (!s) return PjlReadFailure(s.status());
  std::u16string text(s->Text());
  // Strips leading zeros: 00120 becomes 120. For a code of zeros only, the search returns npos,
  // which min turns into the text's length, so the result is empty.
  text.erase(0, std::min(text.find_first_not_of(u'0'), text.size()));
  return Text(out, std::move(text));
}

// JobNameSource selects the text: 1 derives it from the document name under the job name rules, 0
// takes the JobName setting as typed. Another value is an error of its own.
int JobName(PjlBuild& b, PjlValue& out) {
  const SettingResult<SettingValue> source = b.Setting(DDMID::JobNameSource);
  if (!source) return PjlReadFailure(source.status());
  if (source->Bits() == 1)
    return Ansi(out, PjlJobNameFromDocument(b.info->document_name, b.Has(ModelFeature::kJobNameDoubleByte)));
  if (source->Bits() != 0) return kPjlBadJobNameSource;
  const SettingResult<SettingValue> name = b.Setting(DDMID::JobName);
  if (!name) return kPjlBadJobData;
  return Text(out, std::u16string(name->Text()));
}

// The set both sorts the pages and drops duplicates, so 5, 3, 5 and 1 give 3:5. Values outside
// 2..9998 are skipped, and with none left the value is empty, not an error. One unreadable setting
// fails the whole list.
int PageList(PjlBuild& b, PjlValue& out) {
  std::set<unsigned short> values;
  for (unsigned n = 0; n < vorl::kInsertPages; ++n) {
    const DDMID setting = vorl::insert_page(n);
    const SettingResult<SettingValue> s = b.Setting(setting);
    if (!s) return PjlReadFailure(s.status());
    const auto v = static_cast<unsigned short>(s->Bits());
    if (v >= 2 && v <= 9998) values.insert(v);
  }
  std::u16string text;
  for (unsigned short v : values) text += text.empty() ? Format("%hu", v) : Format(":%hu", v);
  out.wide = text;
  return 0;
}

int DelayedPrint(PjlBuild& b, PjlValue& out) {
  const SettingResult<SettingValue> hour = b.Setting(DDMID::DelayHour);
  if (!hour) return PjlReadFailure(hour.status());
  const SettingResult<SettingValue> minute = b.Setting(DDMID::DelayMinute);
  if (!minute) return PjlReadFailure(minute.status());
  const int h = static_cast<int>(hour->Bits() & 0xFF);
  const int m = static_cast<int>(minute->Bits() & 0xFF);
  SYSTEMTIME day{};
  GetLocalTime(&day);
  // Hour times 100 plus minute keeps clock order, as minutes stay below 100. At 23:50 a delay to
  // 0:30 compares 30 with 2350 and moves to the next day; a time equal to the current minute stays
  // today.
  if (h * 100 + m < day.wHour * 100 + day.wMinute) {
    // Tomorrow, with the calendar's own month and year ends.
    FILETIME ft{};
    if (!SystemTimeToFileTime(&day, &ft)) return kPjlCallFailed;
    ULONGLONG t = (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
    // One day in FILETIME units of 100 nanoseconds. The sum is done in 64 bits so that a carry out
    // of the low half reaches the high half.
    t += 24ULL * 3600ULL * 10000000ULL;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    if (!FileTimeToSystemTime(&ft, &day)) return kPjlCallFailed;
  }
  // The date comes from the clock and the time from the settings: 9:05 asked for at 14:00 on 31
  // December gives 1 January of the next year, ending in 09:05.
  out.wide = Format("%04d:%02d:%02d:%02d:%02d", day.wYear, day.wMonth, day.wDay, h, m);
  return 0;
}

int FaxSendTime(PjlBuild& b, PjlValue& out) {
  // Value 1 stands for a set time, written as two-digit hour and minute: 7 and 5 give 07:05. Other
  // values are written by their type.
  if ((Applicable(b, DDMID::FaxSendTime) & 0xFFFF) == 1) {
    out.wide = Format("%02d:%02d", static_cast<int>(Applicable(b, DDMID::FaxSendHour) & 0xFFFF),
                      static_cast<int>(Applicable(b, DDMID::FaxSendMinute) & 0xFFFF));
    return 0;
  }
  return FormatSetting(b, DDMID::FaxSendTime, out);
}

bool IsSingleByteNameCharacter(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

// Length of the longest prefix of at most `limit` bytes that does not split
// a double-byte character.
std::size_t WholeCharacters(const std::string& s, std::size_t limit) {
  std::size_t i = 0;
  while (i < s.size()) {
    // A lead byte that ends the string has no partner and counts as one byte. If a pair would
    // occupy bytes 24 and 25 with a limit of 24, the result is 23.
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

}  // namespace

// Returns nullopt only when the conversion fails. An empty string means that the document gives no
// usable name: it is null or empty, holds a character that is not allowed, consists of blanks, or
// is too long for a single-byte model.
std::optional<std::string> PjlJobNameFromDocument(const WCHAR* document, bool double_byte_allowed) {
  std::string name;
  if (!document) return std::string();
  if (!ConvertWideText(CP_ACP, document, name)) return std::nullopt;
  if (name.empty()) return name;
  bool any_but_space = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (IsDBCSLeadByte(c) && i + 1 < name.size()) {
      const unsigned code = (c << 8) | static_cast<unsigned char>(name[i + 1]);
      // One pair outside the range, or a pair on a model without double-byte names, rejects the
      // whole name; nothing is replaced or skipped.
      if (!double_byte_allowed || code < 0x8140 || code > 0xFCFC) return std::string();
      // The pair 0x8140 is treated as a blank here, like 0x20 below, so a name made only of these
      // counts as empty.
      if (code != 0x8140) any_but_space = true;
      i += 2;
      continue;
    }
    if (!IsSingleByteNameCharacter(c)) return std::string();
    if (c != 0x20) any_but_space = true;
    ++i;
  }
  if (!any_but_space) return std::string();
  const std::size_t limit = double_byte_allowed ? kJobNameLimitDoubleByte : kJobNameLimit;
  if (name.size() > limit) {
    if (!double_byte_allowed) return std::string();
    name.resize(WholeCharacters(name, limit));
  }
  return name;
}

std::optional<std::string> PjlUserName() {
  WCHAR buffer[kUserNameLimit + 2] = {};
  // Counted in characters, not bytes, and two more than the byte limit that the converted name is
  // cut to at the end.
  DWORD size = static_cast<DWORD>(std::size(buffer));
  std::string name;
  bool stood_in = false;
  // A name that cannot be read has its stand-ins; one read but not converted
  // would print another owner than the user.
  if (GetJobUserName(buffer, &size, &stood_in) && !ConvertWideText(CP_ACP, buffer, name)) return std::nullopt;
  if (stood_in) TraceWrite(u"PJL user name: the user's name cannot be read; the job takes %s", buffer);
  // The name is still empty if GetJobUserName failed, which leads to the unknown-user text below.
  bool valid = !name.empty();
  bool any_but_space = false;
  // Stops at the first invalid character. Unlike a job name, an unusable user name is replaced by
  // kPjlUnknownUser and not left empty.
  for (std::size_t i = 0; valid && i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (IsDBCSLeadByte(c) && i + 1 < name.size()) {
      const auto trail = static_cast<unsigned char>(name[i + 1]);
      valid = c >= 0x81 && c <= 0xFC && trail >= 0x40 && trail <= 0xFC;
      if (!(c == 0x81 && trail == 0x40)) any_but_space = true;
      i += 2;
      continue;
    }
    valid = IsSingleByteNameCharacter(c);
    if (c != 0x20) any_but_space = true;
    ++i;
  }
  if (!valid || !any_but_space) {
    std::string unknown;
    // Narrows each unit by a plain cast, so kPjlUnknownUser has to stay ASCII.
    for (const char16_t* p = kPjlUnknownUser; *p; ++p) unknown.push_back(static_cast<char>(*p));
    return unknown;
  }
  name.resize(WholeCharacters(name, kUserNameLimit));
  return name;
}

// Returns 0 or a kPjl error code. Ids with a rule of their own go to their function; the rest are
// settings written by their type.
int GetPjlValue(PjlBuild& b, DDMID value_id, PjlValue& out) {
  // The reset is relied on: JobTextValue returns 0 without touching `out` when there is nothing to
  // write.
  out = PjlValue{};
  switch (value_id) {
    case DDMID::Copies: return Copies(b, out);
    case DDMID::JobText: return JobTextValue(b, out);
    case DDMID::MpTrayPaper:
    case DDMID::ExtraTrayPaper: return PaperKeyword(b, value_id, out);
    case DDMID::MpTrayFeedEdge:
    case DDMID::FeedEdge: return FeedEdge(b, value_id, out);
    case DDMID::AccountCode: return AccountCode(b, out);
    case DDMID::JobName: return JobName(b, out);
    case DDMID::PjlDocumentAsJobName:
      // Uses the document name whatever JobNameSource says, unlike the JobName case.
      return Ansi(out, PjlJobNameFromDocument(b.info->document_name, b.Has(ModelFeature::kJobNameDoubleByte)));
    case DDMID::InsertPage1: return PageList(b, out);
    case DDMID::PjlUserName: return Ansi(out, PjlUserName());
    case DDMID::IdentityTextRequest:
      if (b.info->text_given != 1) return Ansi(out, std::string());
      // Bounded by kPjlJobTextBytes, so a text that fills its field needs no terminating zero.
      return Ansi(out, std::string(b.info->job_text, strnlen(b.info->job_text, kPjlJobTextBytes)));
    case DDMID::PjlDelayedPrint: return DelayedPrint(b, out);
    case DDMID::FaxSendTime:
      // Only model kind 2 writes the send time as a clock time; on other kinds the setting's own
      // number is written.
      if (GetModelKind(b.model) == 2) return FaxSendTime(b, out);
      return FormatSetting(b, value_id, out);
    default: return FormatSetting(b, value_id, out);
  }
}
