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
