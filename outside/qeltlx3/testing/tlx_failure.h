// Arms a failure of one transport entry or operation for a test: while the
// object lives, the named call answers `code`.
//
//   auto f = tlx_testing::fail("ITlxGetData::init", NTlxResult::eTimeout);
#pragma once

#include "qeltlx3/qeltlx3.h"
#include "vplat/fault.h"

namespace tlx_testing {

inline vplat::ScopedFailure fail(const char* operation, NTlxResult::ECode code, int count = -1, int skip = 0) {
  return vplat::ScopedFailure(operation, static_cast<DWORD>(static_cast<std::int32_t>(code)), count, skip);
}

}  // namespace tlx_testing
