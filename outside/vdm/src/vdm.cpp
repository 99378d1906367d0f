// Stand-in of the document-monitor client: every entry the drivers bind,
// answering with a connection of its own and recording what it was given,
// so that tests can read it back (VdmTestRecord); it refuses the
// description of a job that names no printer. Built twice: with the
// extended data entry, and without it (the older layout only).
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "vdm/vdm_api.h"

namespace {

std::mutex g_lock;
std::string g_record;
vdm::Connection g_next = 0x100;

void Note(const std::string& line) {
  std::lock_guard hold(g_lock);
  g_record += line;
  g_record += '\n';
}

std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

extern "C" {

VPLAT_EXPORT vdm::Connection VdmInitializeVigil(DWORD value) {
  std::lock_guard hold(g_lock);
  g_record += "init " + std::to_string(value) + "\n";
  return g_next++;
}
VPLAT_EXPORT DWORD VdmUnInitializeVigil(vdm::Connection connection) {
  Note("end " + std::to_string(connection));
  return 1;
}
VPLAT_EXPORT DWORD VdmCreateJobId(vdm::Connection connection, char* buffer) {
  std::snprintf(buffer, vdm::kIdTextBytes, "J%04lu", static_cast<unsigned long>(connection));
  return 1;
}
VPLAT_EXPORT DWORD VdmCreateClientId(vdm::Connection connection, char* buffer) {
  std::snprintf(buffer, vdm::kIdTextBytes, "C%04lu", static_cast<unsigned long>(connection));
  return 1;
}
VPLAT_EXPORT DWORD VdmExecVigil(vdm::Connection connection) {
  Note("exec " + std::to_string(connection));
  return 1;
}
VPLAT_EXPORT DWORD VdmSetVdmData(vdm::Connection connection, const vdm::VigilOldHeader* data) {
  if (!data || !data->first) return 0;
  const vdm::VigilOldDestination& d = *data->first;
  Note("data " + std::to_string(connection) + " destinations=" + std::to_string(data->destinations) +
       " kind=" + std::to_string(data->kind) + " number=" + std::to_string(data->number) + " port=" +
       Text(data->port, sizeof data->port) + " printer=" + Text(data->printer, sizeof data->printer) +
       " | size=" + std::to_string(d.size) + " kind=" + std::to_string(d.kind) + " job=" +
       Text(d.job_id, sizeof d.job_id) + " document=" + Text(d.document, sizeof d.document) +
       " follows=" + std::to_string(reinterpret_cast<const char*>(data->first) - reinterpret_cast<const char*>(data)));
  return 1;
}
#ifdef VDM_WITH_EXTENDED_DATA
VPLAT_EXPORT DWORD VdmSetVdmDataEx(vdm::Connection connection, const vdm::VigilData* data) {
  // A job that names no printer is nothing to watch.
  if (!data || data->destination != &data->first || data->printer[0] == '\0') return 0;
  const vdm::VigilDestination& d = data->first;
  Note("dataex " + std::to_string(connection) + " size=" + std::to_string(data->job_size) +
       " destinations=" + std::to_string(data->destinations) + " numbers=" + std::to_string(data->kind_a) + "," +
       std::to_string(data->kind_b) + " port=" + Text(data->port, sizeof data->port) + " printer=" +
       Text(data->printer, sizeof data->printer) + " user=" + Text(data->user, sizeof data->user) +
       " | size=" + std::to_string(d.size) + " kind=" + std::to_string(d.job_kind) + " submitted=" +
       std::to_string(d.submitted) + " port=" + Text(d.port, sizeof d.port) + " job=" +
       Text(d.job_id, sizeof d.job_id) + " document=" + Text(d.document, sizeof d.document) + " staple=" +
       std::to_string(d.staple_notice) + " delay=" + std::to_string(d.delay) + " bin=" +
       Text(d.output_bin, sizeof d.output_bin));
  return 1;
}
#endif
VPLAT_EXPORT DWORD VdmSetGroupStyle(vdm::Connection, DWORD) { return 1; }
VPLAT_EXPORT DWORD VdmSetJobId(vdm::Connection, const char*) { return 1; }
VPLAT_EXPORT DWORD VdmSetDestinationCount(vdm::Connection, DWORD) { return 1; }
VPLAT_EXPORT DWORD VdmSetPortName(vdm::Connection, const char*) { return 1; }
VPLAT_EXPORT DWORD VdmSetFriendlyName(vdm::Connection, const char*) { return 1; }
VPLAT_EXPORT DWORD VdmSetParamStyle(vdm::Connection, DWORD) { return 1; }
VPLAT_EXPORT DWORD VdmExecVigilPreferences(vdm::Connection) { return 1; }
VPLAT_EXPORT DWORD VdmSetJobDestinations(vdm::Connection, const void*) { return 1; }

// What the client was given so far, a line per call.
VPLAT_EXPORT const char* VdmTestRecord() { return g_record.c_str(); }

}  // extern "C"
