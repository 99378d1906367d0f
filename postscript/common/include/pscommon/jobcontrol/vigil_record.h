// A job's registration with the maker's document-monitor client: a
// connection, the job's description handed to the client (vdm::VigilData),
// the connection's client id, whether the client accepted the description,
// and the job's start time for a delayed print. The connection's client id
// and job id, joined by '.', travel to the rendering plug-in as job item 9.
#pragma once

#include <ctime>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/job/job_info.h"
#include "pscommon/outside/document_monitor.h"
#include "vplat/kernel/clock.h"

namespace pscommon {

// Job kinds of the description.
enum class VigilJobKind : std::uint32_t { Normal = 0, Secure = 3, Proof = 4, Delay = 5 };

class VigilRecord {
 public:
  VigilRecord() { Reset(); }
  ~VigilRecord() { Close(); }
  VigilRecord(const VigilRecord&) = delete;
  VigilRecord& operator=(const VigilRecord&) = delete;

  // Zero data with the fixed sizes and numbers; no client id, not
  // accepted, start time 0. The connection is kept.
  void Reset();
  // A new connection (an open one is closed first) with its job id and
  // client id; false, with nothing open, when any of the three fails.
  [[nodiscard]] bool OpenConnection();
  // Ends an open connection, then Reset.
  void Close();
  // OpenConnection, then the job's texts and keywords when it succeeded.
  [[nodiscard]] bool Prepare(JobInfo& job, DevmodeValues& values);
  // Items 2, 4, 3, 6 and 10 into their fields, then item 9 from the ids.
  void FillFromJobInfo(JobInfo& job);
  // The job kind, the staple notice and the start time.
  void FillFromKeywords(DevmodeValues& values);
  // Hands the description to the client (its submission time and, for a
  // delayed print, the delay set now); without a connection the earlier
  // answer stands. The answer is kept.
  [[nodiscard]] bool Submit();
  // Starts the monitor for an accepted description.
  [[nodiscard]] bool Execute();

  // The local calendar time at which a job started at `now` with the start
  // time `start` (low byte minute, high byte hour) begins: today, or
  // tomorrow when that minute has passed; seconds 0.
  static std::tm NextStartTime(__time64_t now, WORD start);

  const vdm::VigilData& Data() const { return data_; }
  const char* ClientId() const { return client_id_; }
  bool Accepted() const { return accepted_; }
  WORD StartTime() const { return start_time_; }
  vdm::Connection Connection() const { return connection_; }

 private:
  vdm::Connection connection_ = 0;
  vdm::VigilData data_{};
  char client_id_[vdm::kIdTextBytes] = {};
  bool accepted_ = false;
  WORD start_time_ = 0;
};

}  // namespace pscommon
