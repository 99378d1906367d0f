// The job identity step and its hook.
#include "pclcommon/jobheader/job_identity.h"

#include "drivershared/handles.h"

int NotifyJobIdentity(std::uint32_t*, char*, const void*) { return 1; }

std::uint32_t BuildJobIdentityRecord(const JobIdentityRequest* request, char* text) {
  if (!request || !text) return 0;
  // Nothing reads the block back, so it carries no identity texts: the hook
  // of this driver keeps nothing.
  auto record = GlobalAllocZeroed<std::uint8_t>(kJobIdentityRecordBytes);
  if (!record) return 0;
  std::uint32_t result = 0;
  if (NotifyJobIdentity(&result, text, record.get()) != 1) return 0;
  return result;
}
