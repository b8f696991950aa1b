// atomasm: the command-line front end of the project's ATOM assembler.
//
//   atomasm asm SOURCE OUT          assembles one command table (source syntax in
//                                   sim/fixtures/atom/atom_asm.cpp) into OUT
//   atomasm dis IMAGE [OFFSET]      disassembles the table at OFFSET (default 0)
//   atomasm tables IMAGE            disassembles every command table of an image
//   atomasm board CHIP DEVICE OUT   writes the synthetic video BIOS of a chip
//                                   type (0 to 35) and device id (hexadecimal)
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/atom/synthetic_bios.h"

namespace {

int usage() {
  fputs("usage: atomasm asm SOURCE OUT | dis IMAGE [OFFSET] | tables IMAGE | board CHIP DEVICE OUT\n", stderr);
  return 2;
}

bool read_file(const char* path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    fprintf(stderr, "atomasm: cannot read %s\n", path);
    return false;
  }
  *out = std::string(std::istreambuf_iterator<char>(f), {});
  return true;
}

bool write_file(const char* path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), std::streamsize(data.size()));
  if (!f) {
    fprintf(stderr, "atomasm: cannot write %s\n", path);
    return false;
  }
  return true;
}

uint32_t u16(const std::string& s, uint32_t at) {
  return at + 1 < s.size() ? uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  if (cmd == "asm" && argc == 4) {
    std::string src, err;
    if (!read_file(argv[2], &src)) return 1;
    const std::vector<uint8_t> t = sim::atom::assemble(src, &err);
    if (t.empty()) {
      fprintf(stderr, "atomasm: %s: %s\n", argv[2], err.c_str());
      return 1;
    }
    return write_file(argv[3], std::string(t.begin(), t.end())) ? 0 : 1;
  }
  if ((cmd == "dis" && (argc == 3 || argc == 4)) || (cmd == "tables" && argc == 3)) {
    std::string img;
    if (!read_file(argv[2], &img)) return 1;
    const std::vector<uint8_t> bytes(img.begin(), img.end());
    if (cmd == "dis") {
      const uint32_t off = argc == 4 ? uint32_t(strtoul(argv[3], nullptr, 0)) : 0;
      fputs(sim::atom::disassemble(bytes, off).c_str(), stdout);
      return 0;
    }
    const uint32_t rom = u16(img, 0x48);
    const uint32_t master = u16(img, rom + 0x1E);
    const uint32_t count = master ? (u16(img, master) - 4) / 2 : 0;
    for (uint32_t i = 0; i < count; i++) {
      const uint32_t at = u16(img, master + 4 + 2 * i);
      if (!at) continue;
      printf("; command table %u at 0x%04X\n", i, at);
      fputs(sim::atom::disassemble(bytes, at).c_str(), stdout);
    }
    return 0;
  }
  if (cmd == "board" && argc == 5) {
    sim::fixtures::SyntheticBios b;
    b.chip = uint32_t(strtoul(argv[2], nullptr, 0));
    b.device = uint16_t(strtoul(argv[3], nullptr, 16));
    return write_file(argv[4], sim::fixtures::synthetic_vbios(b)) ? 0 : 1;
  }
  return usage();
}
