// The ATOM interpreter on a straight-line table of 10,000 instructions
// (moves, arithmetic, shifts, compares and tests over registers, parameters,
// the work space and the scratch buffer), run repeatedly on a simulated
// machine: instructions per second, register accesses per instruction, and
// allocations per run against the limit of one work space per table.
#include <stdio.h>

#include <chrono>
#include <string>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/machine.h"

namespace {

// The table closes with one end-of-table instruction, so big_table emits 9,999 others and the
// total is the 10,000 that the rates divide by.
constexpr int kInstructions = 10'000;
constexpr int kRuns = 200;

// Both counting accessors add to this. It is zeroed again after the image is parsed, so the ratio
// covers the timed runs alone.
uint64_t reg_accesses = 0;
uint32_t regs[256];
void reg_write(orv::card_info*, uint32_t r, uint32_t v) {
  ++reg_accesses;
  // The mask keeps the index inside the 256 words, so register 0x110 would share the slot of 0x10.
  regs[r & 255] = v;
}
uint32_t reg_read(orv::card_info*, uint32_t r) {
  ++reg_accesses;
  return regs[r & 255];
}
uint32_t none_read(orv::card_info*, uint32_t) { return 0; }
void none_write(orv::card_info*, uint32_t, uint32_t) {}

std::vector<uint8_t> big_table() {
  using namespace sim::atom;
  Code c;
  for (int i = 0; i < kInstructions - 1; i++) {
    // The case is i % 8, so a given case sees just two values of k: case 0 gets 0 and 8 and writes
    // registers 0x10 and 0x18.
    const uint8_t k = uint8_t(i % 16);
    switch (i % 8) {
      case 0: c.move(reg(uint16_t(0x10 + k)), imm(uint32_t(i))); break;
      case 1: c.op(ADD, ps(k), reg(uint16_t(0x10 + k))); break;
      case 2: c.op(AND, ws(k), imm(0xFF00), W8); break;
      case 3: c.op(OR, fb(k), ps(k), W0, 1); break;
      case 4: c.shift_left(ps(k), 3, B0); break;
      case 5: c.op(XOR, reg(uint16_t(0x20 + k)), ws(k), B8); break;
      case 6: c.op(COMPARE, ps(k), imm(7)); break;
      case 7: c.op(TEST, ws(k), reg(uint16_t(0x10 + k))); break;
    }
  }
  c.eot();
  return c.table(16, 64);
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([] {
    sim::atom::Image img;
    img.device = 0x1234;
    img.command_tables[0] = big_table();
    const std::string image = img.build();
    // The first accessor pair is the counting one; the other two pairs drop writes and read as
    // zero, so they add nothing to the count.
    orv::card_info card = {nullptr, reg_write, reg_read, none_write, none_read, none_write, none_read};
    orv::atom_context* ctx = orv::zeduve_atom_parse(&card, const_cast<char*>(image.data()), uint32_t(image.size()));
    if (!ctx) {
      printf("atom_interp: the image does not parse\n");
      bench::failed = true;
      return;
    }
    // Static storage keeps these 20,480 bytes off the stack the body runs on.
    static uint32_t scratch[20480 / 4];
    ctx->scratch = scratch;
    ctx->scratch_size_bytes = sizeof(scratch);
    // The array is not cleared between runs, so parameters carry over. The highest index the table
    // uses is 14.
    uint32_t ps[16] = {};
    int failures = 0;
    reg_accesses = 0;
    const uint32_t allocs_before = ctx->ws_allocs;
    const auto start = std::chrono::steady_clock::now();
    // The comparison binds tighter than the addition, so a failed run adds one whatever its error
    // code.
    for (int r = 0; r < kRuns; r++) failures += orv::zeduve_atom_execute_table(ctx, 0, ps) != 0;
    const auto end = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(end - start).count();
    const double instr = double(kInstructions) * kRuns;
    printf("atom_interp: %d runs of a %d-instruction table, %d failed\n", kRuns, kInstructions, failures);
    if (failures) bench::failed = true;
    printf("  %.1f million instructions per second (host time)\n", instr / s / 1e6);
    printf("  %.3f register accesses per instruction\n", double(reg_accesses) / instr);
    printf("  %.2f allocations per run (limit 1: one work space per table, none per instruction)\n",
           double(ctx->ws_allocs - allocs_before) / kRuns);
    orv::zeduve_atom_destroy(ctx);
    bench::completed = true;
  });
  return bench::exit_code();
}
