// The job-control texts around a job's PostScript: the header that tells
// the printer what to do with the job (store it under a PIN, hold it as a
// proof, start it later, whose it is and what it is called) and the trailer
// that ends it, in the job-control form the printer reads.
#pragma once

#include "document/growable_buffer.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/jobcontrol/jcl_context.h"

namespace tamsrend {

enum class StoredJobKind : int { Normal = 0, Secure = 1, Proof = 2, Delayed = 3 };

// Why a job cannot go out as the user asked.
enum class JobKindFault : int {
  None = 0,
  // A secure job the printer cannot store: it has no storage device, or
  // the job no user name.
  SecureNoStorage = 1,
  SecureNoUser = 4,
  // The job type or the administrator's configuration could not be read
  // (short of memory): the job may be a secure one.
  Unreadable = 2,
  // A stored job (secure, proof, delayed) for a printer that takes no job
  // control: nothing would tell it to hold the job or to start it later.
  NoJobControl = 3,
  // The same for a delayed job.
  NoJobControlDelayed = 5,
  // A delayed job for a printer that takes no start time, or whose start
  // time is no time of day: it would wait for a time nobody chose.
  NoStartTime = 6,
  BadStartTime = 7,
  // A job held without a text it is held only with: a secure job without
  // its PIN would be anybody's at the printer.
  HeldWithoutText = 8,
  // What decides how the job is held (its storage device) could not be
  // read: the last error says why.
  ReadFailed = 9,
};

// The job's kind as the printer can take it; `fault`, when given, says why
// a job the user asked for cannot be taken as it is, and `missing` the text
// a held job lacks.
StoredJobKind GetStoredJobKind(const pscommon::JclContext& context, JobKindFault* fault = nullptr,
                               const pscommon::StoredJobNeed** missing = nullptr);
// The header of a job of `kind` (as GetStoredJobKind decided it once, so
// that a read failing in between cannot make it another), whole: false when
// a line cannot be written (the buffer is then emptied, never left with part
// of a header) or when a job that the printer must keep has no DEVMODE with
// its private part. Any other job without them, and a form-0 printer, get
// nothing.
[[nodiscard]] bool WriteJclHeader(const pscommon::JclContext& context, StoredJobKind kind, GrowableBuffer& buffer);
// The trailer, whole, likewise.
[[nodiscard]] bool WriteJclTrailer(const pscommon::JclContext& context, GrowableBuffer& buffer);

}  // namespace tamsrend
