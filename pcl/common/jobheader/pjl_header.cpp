// The PJL job header: its layout (Universal Exit Language, the UTF-8 lines,
// the comment lines, the item table) and its size bound.
#include "pclcommon/jobheader/pjl_header.h"

#include <cstdio>

#include "jobheader/pjl_builder.h"
#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_query.h"

using vorl::DDMID;

namespace {

std::u16string Widen(const char* ascii) {
  std::u16string out;
  for (; *ascii; ++ascii) out.push_back(static_cast<char16_t>(*ascii));
  return out;
}

// A comment line: "@PJL COMMENT ", the tag, the text, LF. `outside` marks a
// text from an application.
int Comment(PjlBuild& b, const char16_t* tag, std::u16string_view text, bool outside = false) {
  std::u16string head(kPjlComment);
  head += tag;
  int r = b.Wide(head);
  if (r >= 0 && !text.empty()) r = outside ? b.Outside(text) : b.Wide(text);
  return r < 0 ? r : b.LineEnd();
}

int CommentLines(PjlBuild& b) {
  // The clock is read for each line.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
  int r = Comment(b, kPjlDate, Widen(text));
  if (r < 0) return r;
  GetLocalTime(&now);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  r = Comment(b, kPjlTime, Widen(text));
  if (r < 0) return r;
  // The document name comes from the application: it must not end the line.
  return Comment(b, kPjlDocumentName, b.info->document_name ? b.info->document_name : u"", true);
}

// Reads row `id`: 1 with the row, 0 when the table has no such row, or a
// negative result.
int ReadRow(PjlBuild& b, std::uint16_t id, ModelRecordPtr& out) {
  const PclStatus s = FindModelRecord(false, b.model, b.base, ModelRecordKind::kPjlItem, id, 0, out);
  if (s == kPclNotFound) return 0;
  if (s != kPclOk || !out || out->kind != KindNumber(ModelRecordKind::kPjlItem)) return kPjlRowQueryFailed;
  return 1;
}

// A row that is no repeat and whose conditions hold: 1; 0 when it is left
// out; or a negative result.
int SelectRow(PjlBuild& b, const ModelPjlItemRecord& row) {
  const PjlRowKey key = GetPjlRowKey(row, b.jobattr);
  if (key.sort != PjlKeySort::kNone && IsPjlRepeat(b.memory, key)) return 0;
  if (b.memory.restricted && (row.extra & 1) == 0) {
    // Left out, and remembered as written so that its alternatives are too.
    if (key.sort != PjlKeySort::kNone) RememberPjlRow(b.memory, key, true);
    return 0;
  }
  bool applies = false;
  const int r = EvaluatePjlConditions(row.conditions, b.settings(), applies);
  if (r < 0) return r;
  if (key.sort == PjlKeySort::kNone) return kPjlAttributeWithoutKey;
  RememberPjlRow(b.memory, key, applies);
  return applies ? 1 : 0;
}

// Writes an ordinary row: the bytes written, or a negative result.
int WriteRow(PjlBuild& b, const ModelPjlItemRecord& row) {
  if (!row.name.present() || row.name.view().empty()) return kPjlRowWithoutName;
  const std::u16string name(row.name.view());
  if (row.setting == DDMID::None) {
    if (!row.text.present()) return kPjlRowWithoutValue;
    return b.Wide(name + std::u16string(row.text.view()));
  }
  PjlValue value;
  const int r = GetPjlValue(b, row.setting, value);
  // In JOBATTR mode a value the settings cannot give only drops its row;
  // otherwise a failure ends the header. A failed call ends it in either
  // mode: the job would print without the command, as if it had not been
  // asked for. An empty value leaves its row out in either mode: a command
  // without its value says nothing.
  if (r < 0) return b.jobattr && !IsPjlCallFailure(r) ? 0 : r;
  if (value.empty()) return 0;

  std::u16string head = name;
  const bool quoted = b.jobattr && (row.text.present() || value.text_type);
  if (quoted) head += u"\"";
  if (b.jobattr && row.text.present()) head += row.text.view();
  const std::size_t start = b.pos;
  int n = b.Wide(head);
  if (n < 0) return n;
  // A failure of the writers is a failed call, a full buffer or a
  // setting's text that the code page cannot carry as it was typed (a
  // user's or a job's name is never sent as another): it ends the header
  // in either mode.
  n = value.ansi ? b.Ansi(value.narrow) : value.text_type ? b.Outside(value.wide, value.exact) : b.Wide(value.wide);
  if (n < 0) return n;
  if (quoted && (n = b.Wide(u"\"")) < 0) return n;
  return static_cast<int>(b.pos - start);
}

int WriteItemRow(PjlBuild& b, const ModelPjlItemRecord& row) {
  if (!row.name.view().empty() && row.name.view().front() == kPjlMacroMark) return WritePjlMacroRow(b);
  const int n = WriteRow(b, row);
  if (n <= 0) return n;
  return b.LineEnd();
}

// UTF-8 mode: the first applying "@PJL JOB MODE=" row, then the string code
// set line. The rows passed on the way are evaluated as the item table walk
// evaluates them, and the memory they leave carries over into it.
int JobModeLines(PjlBuild& b) {
  for (std::uint16_t id = 1;; ++id) {
    ModelRecordPtr record;
    const int found = ReadRow(b, id, record);
    if (found < 0) return found;
    if (found == 0) return kPjlBadJobData;
    const auto& row = static_cast<const ModelPjlItemRecord&>(*record);
    const int selected = SelectRow(b, row);
    if (selected < 0) return selected;
    if (selected == 0 || row.name.view() != kPjlJobMode) continue;
    int r = WriteRow(b, row);
    if (r >= 0) r = b.LineEnd();
    if (r >= 0) r = b.Wide(std::u16string(kPjlStringCodeSet) + kPjlUtf8);
    if (r >= 0) r = b.LineEnd();
    return r < 0 ? r : 0;
  }
}

int ItemTable(PjlBuild& b) {
  for (std::uint16_t id = 1;; ++id) {
    ModelRecordPtr record;
    const int found = ReadRow(b, id, record);
    if (found <= 0) return found;
    const auto& row = static_cast<const ModelPjlItemRecord&>(*record);
    int r = SelectRow(b, row);
    if (r > 0) r = WriteItemRow(b, row);
    if (r < 0) return r;
  }
}

int Build(PjlBuild& b) {
  // A model that cannot be read has no features; its rows fail on their own.
  (void)ReadModelFeatureBits(b.model, b.features);
  // A held job goes out only with what holding it needs: else the printer
  // would hold it for anyone to release, or for no box or time.
  if (!MissingHeldJobEntries(b.settings(), b.features, b.info->document_name).empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return kPjlHeldJobIncomplete;
  }
  b.jobattr = b.Has(ModelFeature::kJobAttributeMode);
  std::uint16_t os = 0;
  const bool os_read = GetOsCode(&os) == 1;
  if (!os_read && b.Has(ModelFeature::kUtf8PjlText))
    TraceWrite(u"PJL job header: the system version cannot be read; the header is written in ANSI");
  const bool utf8 = os_read && os != kOs95 && b.Has(ModelFeature::kUtf8PjlText);
  SetPjlTextMode(utf8 ? PjlTextMode::kUtf8 : PjlTextMode::kAnsi);

  const SettingResult<SettingValue> restricted = b.Setting(DDMID::JobCopyFile);
  if (!restricted) return PjlReadFailure(restricted.status());
  b.memory = PjlItemMemory{};
  b.memory.restricted = restricted->Bits() == 1;

  const int uel = WritePjlUel(b.out + b.pos, b.capacity - b.pos);
  if (uel < 0) return uel;
  b.pos += static_cast<std::size_t>(uel);
  int r = 0;
  if (utf8 && (r = JobModeLines(b)) < 0) return r;
  if ((r = CommentLines(b)) < 0) return r;
  if ((r = ItemTable(b)) < 0) return r;
  return static_cast<int>(b.pos);
}

}  // namespace

int PjlBuild::Wide(std::u16string_view text) {
  const std::u16string terminated(text);
  const int n = WriteNarrowText(terminated.c_str(), out + pos, capacity - pos);
  if (n > 0) pos += static_cast<std::size_t>(n);
  return n;
}

int PjlBuild::Ansi(std::string_view text) {
  const std::string terminated(text);
  const int n = WriteAnsiText(terminated.c_str(), out + pos, capacity - pos);
  if (n > 0) pos += static_cast<std::size_t>(n);
  return n;
}

int PjlBuild::Outside(std::u16string_view text, bool exact) {
  const std::u16string terminated(text);
  const int n = WriteOutsideText(terminated.c_str(), out + pos, capacity - pos, exact);
  if (n > 0) pos += static_cast<std::size_t>(n);
  return n;
}

int PjlBuild::LineEnd() {
  WCHAR line_end[2] = {};
  const int r = WriteLineEnd(line_end);
  return r < 0 ? r : Wide(line_end);
}

int BuildPjlJobHeader(ModelFile* model, ModelFile* base, PjlJobInfo* info, char* out, std::size_t capacity) {
  if (!info || !info->settings.devmode_data() || !out || capacity == 0) return kPjlCopyFailed;
  out[0] = '\0';
  PjlBuild b;
  b.model = model;
  b.base = base;
  b.info = info;
  b.out = out;
  b.capacity = capacity;
  // The job-attribute library, when it was loaded, is freed with `b`.
  return Build(b);
}

int GetPjlHeaderMaxSize(ModelFile* model, ModelFile*) {
  const auto base_size = static_cast<std::int32_t>(ReadModelHeaderValue(model, pjl_item::kBaseSize, 4, 0));
  if (base_size <= 0) return kPjlNoSizeBase;
  ModelFeatureBits bits;
  // A model without feature bits has none: the smallest header.
  (void)ReadModelFeatureBits(model, bits);
  const auto has = [&bits](ModelFeature feature) { return TestFeatureBit(bits, feature); };
  const bool j = has(ModelFeature::kJobAttributeMode);
  std::int64_t bound = base_size;
  bound += 9;                   // the Universal Exit Language command
  bound += j ? 20 : 0;
  bound += 84;
  bound += has(ModelFeature::kBookletSubsetJobs) ? (j ? 41 : 23) : 0;
  bound += has(ModelFeature::kNupAttribute) ? (j ? 37 : 18) : 0;
  bound += has(ModelFeature::kHostAddressAttribute) ? (j ? 47 : 28) : 0;
  bound += has(ModelFeature::kHostNameAttribute) ? (j ? 66 : 47) : 0;
  bound += j ? 66 : 47;         // the owner
  bound += 178;
  if (GetModelKind(model) == 2) {
    const std::uint32_t lines = ReadModelHeaderValue(model, pjl_item::kFaxLineCount, 2, 0);
    const std::uint32_t line_size = ReadModelHeaderValue(model, pjl_item::kFaxLineSize, 2, 0);
    if (lines == 0 || line_size == 0) return kPjlNoSizeBase;
    bound += static_cast<std::int64_t>(lines) * line_size + (j ? 40 : 21);
  }
  bound += 3 * 13 + 663 + 6 + 5 + 5;  // the comment lines and their tags
  return bound > 0x7FFFFFFF ? kPjlNoSizeBase : static_cast<int>(bound);
}
