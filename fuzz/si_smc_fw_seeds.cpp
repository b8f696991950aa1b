// Writes the SI SMC-file target's seeds into the folder argv[1]: the
// fixture's file and one with its image moved.
#include <fstream>
#include <string>

#include "sim/fixtures/si_power_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace sim::fixtures;
  SiSmcFile a, b;
  b.start_address = 0xFC00;
  int i = 0;
  for (const SiSmcFile& f : {a, b}) {
    std::ofstream o(std::string(argv[1]) + "/si-smc-" + std::to_string(i++), std::ios::binary);
    o << si_smc_firmware_file(f);
    if (!o) return 1;
  }
  return 0;
}
