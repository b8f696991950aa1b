// Writes the SMC-file target's seeds into the folder argv[1]: the fixture's
// files (version 1, 2.0 with an embedded table, 2.1 with two entries, the
// Derareriz 2.1 file), each behind the table-id byte.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/fixtures/smc_firmware.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace sim::fixtures;
  const std::vector<uint8_t> t = ziza10_vezerivir_table();
  SmcFile v1, v20, v21;
  v20.major = 2;
  v20.pptable = t;
  v21.major = 2;
  v21.minor = 1;
  v21.tables = {{3, t}, {7, std::vector<uint8_t>(t.begin(), t.begin() + 64)}};
  const std::pair<char, SmcFile> seeds[] = {{0, v1}, {7, v20}, {7, v21}, {9, v21}, {1, derareriz_smc_file()}};
  int i = 0;
  for (const auto& [id, f] : seeds) {
    std::ofstream o(std::string(argv[1]) + "/smc-" + std::to_string(i++), std::ios::binary);
    o.put(id);
    o << smc_firmware_file(f);
    if (!o) return 1;
  }
  return 0;
}
