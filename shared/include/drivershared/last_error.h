// The caller's last error, kept across a stretch of code and put back when
// it ends: a log line written on a failure's way out must not replace its
// cause.
#pragma once

#include "vplat/windows.h"

class KeptLastError {
 public:
  KeptLastError() : error_(GetLastError()) {}
  ~KeptLastError() { SetLastError(error_); }
  KeptLastError(const KeptLastError&) = delete;
  KeptLastError& operator=(const KeptLastError&) = delete;

 private:
  DWORD error_;
};

// The cause of the first of several steps that failed, where each step runs
// whatever failed before it: a later step's calls must not replace it.
// Restore() makes it the last error again when the steps are done.
class FirstFailure {
 public:
  // Notes a step's outcome and gives it back.
  bool Note(bool ok) {
    if (!ok && !failed_) {
      failed_ = true;
      error_ = GetLastError();
    }
    return ok;
  }
  bool failed() const { return failed_; }
  void Restore() const {
    if (failed_) SetLastError(error_);
  }

 private:
  bool failed_ = false;
  DWORD error_ = ERROR_SUCCESS;
};
