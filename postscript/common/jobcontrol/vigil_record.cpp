// The document-monitor record of one job.
#include "pscommon/jobcontrol/vigil_record.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "vplat/kernel/clock.h"

namespace pscommon {
namespace {

// Reset writes these two sizes into the record's own size fields.
constexpr std::uint32_t kJobPartSize = 600;
constexpr std::uint32_t kDestinationSize = 812;
// The client's fixed numbers of the job part.
constexpr std::uint32_t kGroupStyle = 3;
constexpr std::uint32_t kParamStyle = 11;
// The longest job text of item 9, with its terminator.
constexpr std::size_t kMaxJobText = 128;

// A text copied with its field's length: one that fills the field has no
// terminator.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  // The zero fill ends shorter texts and clears what an earlier job left. In a field of 4, "ab" is
  // followed by two zeros, while "abcde" is cut to "abcd" without a terminator.
  std::memset(field, 0, N);
  if (!text.empty()) std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The match is exact and case-sensitive; any other job type is a normal job.
VigilJobKind KindOf(std::string_view type) {
  if (type == "Secure") return VigilJobKind::Secure;
  if (type == "Proof") return VigilJobKind::Proof;
  if (type == "Delay") return VigilJobKind::Delay;
  return VigilJobKind::Normal;
}

}  // namespace

// Clears the job's data, both identifiers and the accepted state, then sets the fixed numbers
// again, because the fresh record has wiped them.
void VigilRecord::Reset() {
  data_ = vdm::VigilData{};
  data_.job_size = kJobPartSize;
  data_.destinations = 1;
  data_.kind_a = kGroupStyle;
  data_.kind_b = kParamStyle;
  data_.first.size = kDestinationSize;
  std::memset(client_id_, 0, sizeof client_id_);
  accepted_ = false;
  start_time_ = 0;
}

// Closing first ends an earlier connection and resets the record, so the new identifiers land in
// clean data. If either identifier cannot be made, the connection is ended again and nothing
// half-open remains.
bool VigilRecord::OpenConnection() {
  Close();
  connection_ = InitializeVigil(0);
  if (connection_ != 0 && CreateVigilJobId(connection_, data_.first.job_id) != 0 &&
      CreateVigilClientId(connection_, client_id_) != 0)
    return true;
  Close();
  return false;
}

// The reset runs even without a connection. It also drops the accepted state, so Execute refuses
// until another Submit succeeds.
void VigilRecord::Close() {
  if (connection_ != 0) {
    (void)EndVigilConnection(connection_);
    connection_ = 0;
  }
  Reset();
}

// The connection must come first: opening it resets the record, which would wipe filled fields,
// and it makes the identifiers that FillFromJobInfo joins into the monitor text.
bool VigilRecord::Prepare(JobInfo& job, DevmodeValues& values) {
  if (!OpenConnection()) return false;
  FillFromJobInfo(job);
  FillFromKeywords(values);
  return true;
}

void VigilRecord::FillFromJobInfo(JobInfo& job) {
  CopyField(data_.first.document, job.GetString(JobItem::DocumentName));
  CopyField(data_.printer, job.GetString(JobItem::PrinterName));
  CopyField(data_.user, job.GetString(JobItem::UserName));
  CopyField(data_.port, job.GetString(JobItem::PortName));
  CopyField(data_.first.port, job.GetString(JobItem::PortName));
  CopyField(data_.first.output_bin, job.GetString(JobItem::OutputBinName));
  // The identifiers may fill their fields without a terminator, so their lengths are bounded by
  // the field sizes.
  const std::string_view client(client_id_, strnlen(client_id_, sizeof client_id_));
  const std::string_view job_id(data_.first.job_id, strnlen(data_.first.job_id, sizeof data_.first.job_id));
  if (client.empty() && job_id.empty()) return;
  // Client "A1" and job "B2" give "A1.B2". A text of more than 127 characters is not stored at
  // all, since a cut one would name another job.
  const std::string text = std::string(client) + "." + std::string(job_id);
  if (text.size() + 1 <= kMaxJobText) (void)job.SetString(JobItem::MonitorJobText, text);
}

void VigilRecord::FillFromKeywords(DevmodeValues& values) {
  char type[64] = {};
  // A missing job type counts as a normal job.
  data_.first.job_kind = static_cast<std::uint32_t>(
      values.Get("$JobType", KeywordValueType::Text, type, sizeof type) ? KindOf(type) : VigilJobKind::Normal);
  bool staple = false;
  data_.first.staple_notice = values.GetFlag("$StapleNotificationForVigil", &staple) && staple ? 1 : 0;
  DWORD start = 0;
  // The low 16 bits hold the hour in the high byte and the minute in the low byte: 0x0E1E is
  // 14:30. Without the keyword the time is 0, midnight.
  start_time_ = values.Get("$StartPrintTime", KeywordValueType::Dword, &start, sizeof start)
                    ? static_cast<WORD>(start & 0xFFFF)
                    : 0;
}

// Call after Prepare. The submit time and delay are worked out here, so time spent between the two
// calls does not falsify them.
bool VigilRecord::Submit() {
  if (connection_ == 0) return accepted_;
  const __time64_t now = _time64(nullptr);
  data_.first.submitted = static_cast<std::uint32_t>(now);
  data_.first.delay = 0;
  // The delay is in seconds: submitted at 14:00:00 for 14:30, a job gets 1800. Other kinds keep 0.
  if (data_.first.job_kind == static_cast<std::uint32_t>(VigilJobKind::Delay)) {
    std::tm start = NextStartTime(now, start_time_);
    const __time64_t at = _mktime64(&start);
    // The start minute itself began up to 59 seconds ago: no delay, never a
    // negative one read as a day's worth.
    data_.first.delay = at > now ? static_cast<std::uint32_t>(at - now) : 0;
  }
  accepted_ = SubmitVigilData(connection_, data_) != 0;
  return accepted_;
}

// The accepted state is tested first, so a record that was refused or closed is not executed.
bool VigilRecord::Execute() { return accepted_ && ExecVigil(connection_) != 0; }

std::tm VigilRecord::NextStartTime(__time64_t now, WORD start) {
  const int hour = start >> 8;
  const int minute = start & 0xFF;
  std::tm today{};
  (void)_localtime64_s(&today, &now);
  std::tm day = today;
  // Whole minutes are compared. At 23:10 a start of 01:30 gives 90 against 1390 and moves to
  // tomorrow; a start in the current minute stays today.
  if (hour * 60 + minute < today.tm_hour * 60 + today.tm_min) {
    const __time64_t tomorrow = now + 86400;
    (void)_localtime64_s(&day, &tomorrow);
  }
  day.tm_hour = hour;
  day.tm_min = minute;
  day.tm_sec = 0;
  return day;
}

}  // namespace pscommon
