// The device probe's option refresh against the sample printer (snmpd)
// through a relay that holds each request back, as a slow network would:
// the agent runs in a network namespace of the benchmark's own, the probe
// and the relay in another, joined by a veth pair. "requests" is the number
// of SNMP requests one refresh sends. Needs root for the namespaces; without
// them the benchmark reports why it skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "delay_relay.h"
#include "net_lab.h"
#include "qelprobe3/dsq_api.h"
#include "sample_printer.h"
#include "snmp_agent.h"

namespace {

// The lab is made once for the process: a namespace costs more than a refresh.
struct Lab {
  std::string error;
  tlx_testing::NetLab net;
  tlx_testing::SnmpAgent agent;

  Lab() {
    error = tlx_testing::NetLab::unavailable_reason();
    if (error.empty()) error = net.create(1);
    if (error.empty()) error = agent.start_in_namespace(probe_testing::sample_printer(), net.host_namespace(0));
  }
};

Lab& TheLab() {
  static Lab lab;
  return lab;
}

void BM_RefreshOptions(benchmark::State& state) {
  Lab& lab = TheLab();
  if (!lab.error.empty()) {
    state.SkipWithError(("the probe's network lab cannot be made: " + lab.error).c_str());
    return;
  }
  tlx_testing::NetnsScope inside(lab.net.probe_namespace());
  if (!inside.error().empty()) {
    state.SkipWithError(inside.error().c_str());
    return;
  }
  tlx_testing::DelayRelay relay(tlx_testing::NetLab::host_address(0), 161, std::chrono::milliseconds(state.range(0)));
  CDSQHandle* h = nullptr;
  if (!relay.ok() || DSQInit(&h) != NTlxResult::eSuccess ||
      DSQInitDevice(h, "127.0.0.1", 1, 2000, relay.parameter2(static_cast<std::uint32_t>(state.range(1)) << 8)) !=
          NTlxResult::eSuccess) {
    state.SkipWithError("the probe could not bind the sample printer");
    DSQUnInit(h);
    return;
  }
  int requests = 0;
  for (auto _ : state) {
    relay.reset_count();
    if (DSQRefreshOptions(h) != NTlxResult::eSuccess) {
      state.SkipWithError("the refresh failed");
      break;
    }
    requests = relay.requests();
  }
  state.counters["requests"] = requests;
  DSQUnInit(h);
}
// The delay of each request in milliseconds (none, and a 10 ms round trip)
// and the SNMP version on the wire (0 v1, 1 v2c).
BENCHMARK(BM_RefreshOptions)
    ->ArgNames({"delay_ms", "v2c"})
    ->ArgsProduct({{0, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
