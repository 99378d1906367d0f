// The job-control texts around a job's PostScript: the header that tells
// the printer what to do with the job (store it under a PIN, hold it as a
// proof, start it later, whose it is and what it is called) and the trailer
// that ends it, in the job-control form the printer reads.
#pragma once

#include "document/growable_buffer.h"
#include "pscommon/jobcontrol/jcl_context.h"

namespace tamsrend {

enum class StoredJobKind : int { Normal = 0, Secure = 1, Proof = 2, Delayed = 3 };

// The job's kind as the printer can take it. `secure_incomplete`, when
// given, is set when the user asked for a secure job that the printer
// cannot store (no storage device or no user name).
StoredJobKind GetStoredJobKind(const pscommon::JclContext& context, bool* secure_incomplete = nullptr);
// The header; false (nothing written) without the job's DEVMODE and its
// private part. A form-0 printer gets nothing.
[[nodiscard]] bool WriteJclHeader(const pscommon::JclContext& context, GrowableBuffer& buffer);
[[nodiscard]] bool WriteJclTrailer(const pscommon::JclContext& context, GrowableBuffer& buffer);

}  // namespace tamsrend
