// The process-wide list of job records and its lock.
//
// The lock lives as long as the module. A lock made with the first record and
// deleted with the last could be deleted while another thread's event is
// about to enter it; a module-lifetime lock always exists when any thread can
// reach the list.
#include "core/jobs/job_records.h"

#include <mutex>
#include <new>

#include "pclcommon/base/module_setup.h"

namespace vorlui {
namespace {

struct JobList {
  std::mutex lock;
  JobRecord* head = nullptr;
};

JobList& Jobs() {
  static JobList list;
  return list;
}

// vorlui loaded once more by the full path of its own file, so that it stays
// in memory while the DC lives; null when that fails, which is no error.
HMODULE PinSelf() {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(GetDriverModuleHandle(), path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return nullptr;
  return LoadLibraryW(path);
}

}  // namespace

JobRecord* AddJobRecord(HANDLE printer) {
  auto* record = new (std::nothrow) JobRecord;
  if (!record) return nullptr;
  record->printer = printer;
  record->self_pin = PinSelf();
  JobList& jobs = Jobs();
  std::lock_guard guard(jobs.lock);
  record->next = jobs.head;
  jobs.head = record;
  return record;
}

JobRecord* FindJobRecord(HANDLE printer) {
  JobList& jobs = Jobs();
  std::lock_guard guard(jobs.lock);
  for (JobRecord* r = jobs.head; r; r = r->next)
    if (r->printer == printer) return r;
  return nullptr;
}

bool RemoveJobRecord(HANDLE printer) {
  JobRecord* found = nullptr;
  {
    JobList& jobs = Jobs();
    std::lock_guard guard(jobs.lock);
    for (JobRecord** link = &jobs.head; *link; link = &(*link)->next)
      if ((*link)->printer == printer) {
        found = *link;
        *link = found->next;
        break;
      }
  }
  if (!found) return false;
  ResetJobRecordBuffers(found);
  // The pin goes last: the caller still runs in this module, which GDI keeps
  // loaded for the event.
  const HMODULE pin = found->self_pin;
  delete found;
  if (pin) FreeLibrary(pin);
  return true;
}

int ResetJobRecordBuffers(JobRecord* record) {
  if (!record) return 1;
  record->pjl_table.reset();
  record->pjl_table_bytes = 0;
  return 1;
}

std::size_t CountJobRecords() {
  JobList& jobs = Jobs();
  std::lock_guard guard(jobs.lock);
  std::size_t n = 0;
  for (JobRecord* r = jobs.head; r; r = r->next) ++n;
  return n;
}

}  // namespace vorlui
