// Self-check of the platform stand-in: creates (or opens) a machine root,
// records the machine's facts and reports what it holds.
#include <cstdio>
#include <string>

#include "vplat/machine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MACHINE_ROOT\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!vplat::open_machine(argv[1], &error)) {
    std::fprintf(stderr, "cannot open machine root %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!vplat::machine_fact("ComputerName")) vplat::set_machine_fact("ComputerName", "VORLHOST");
  std::printf("machine root: %s\n", vplat::machine_root().c_str());
  std::printf("computer name: %s\n", vplat::machine_fact("ComputerName").value_or("").c_str());
  vplat::close_machine();
  return 0;
}
