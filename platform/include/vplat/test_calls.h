// For tests: the test's own use of stand-in calls, as when the test driver
// acts as the user (its mouse and keys), and the window manager's own use of
// them where it measures its controls' texts. Deliverables never include
// this header.
#pragma once

#include "vplat/types.h"

namespace vplat {

// On this thread, while one lives, stand-in calls neither count nor fail
// (fault.h), so that a sweep fails the code under test and not the hand that
// drives it.
class VPLAT_API ScopedTestCalls {
 public:
  ScopedTestCalls();
  ~ScopedTestCalls();
  ScopedTestCalls(const ScopedTestCalls&) = delete;
  ScopedTestCalls& operator=(const ScopedTestCalls&) = delete;
};

}  // namespace vplat
