// A register stub behind the interpreter's callbacks, and helpers that build
// an image from command and data tables, create its context and run tables
// on a simulated machine's thread (allocation, the mutex and the tick need
// the OS).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace at {

struct Stub {
  std::map<uint32_t, uint32_t> regs, pll, mc;
  std::vector<std::pair<uint32_t, uint32_t>> writes;   // register writes in order
  std::vector<uint32_t> reads;                         // registers read in order
};
inline Stub stub;

inline void reg_write(orv::card_info*, uint32_t r, uint32_t v) {
  stub.regs[r] = v;
  stub.writes.push_back({r, v});
}
inline uint32_t reg_read(orv::card_info*, uint32_t r) {
  stub.reads.push_back(r);
  return stub.regs[r];
}
inline void pll_write(orv::card_info*, uint32_t r, uint32_t v) { stub.pll[r] = v; }
inline uint32_t pll_read(orv::card_info*, uint32_t r) { return stub.pll[r]; }
inline void mc_write(orv::card_info*, uint32_t r, uint32_t v) { stub.mc[r] = v; }
inline uint32_t mc_read(orv::card_info*, uint32_t r) { return stub.mc[r]; }
inline orv::card_info card = {nullptr, reg_write, reg_read, mc_write, mc_read, pll_write, pll_read};

// An image with table 0 (and more), parsed into a context with a scratch
// buffer of `scratch_bytes`.
struct Ctx {
  std::string image;
  orv::atom_context* ctx = nullptr;
  std::vector<uint32_t> scratch;
  void open(const sim::atom::Image& img, uint32_t scratch_bytes = 20480) {
    image = img.build();
    stub = Stub{};
    ctx = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
    ASSERT_NE(ctx, nullptr);
    scratch.assign(scratch_bytes / 4, 0);
    ctx->scratch = scratch.data();
    ctx->scratch_size_bytes = int(scratch_bytes);
  }
  void close() {
    if (ctx) orv::zeduve_atom_destroy(ctx);
    ctx = nullptr;
  }
  int run(int index, uint32_t* ps) { return orv::zeduve_atom_execute_table(ctx, index, ps); }
};

inline sim::atom::Image image_with(const std::vector<uint8_t>& table0) {
  sim::atom::Image img;
  img.device = 0x1234;
  img.command_tables[0] = table0;
  return img;
}

// Runs fn on a thread of a fresh machine; the board's lines come back.
inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
  return m.board_lines();
}

// Board lines written since `from` lines (call from inside on_machine).
inline std::vector<std::string> lines_since(size_t from) {
  std::vector<std::string> all = sim::Machine::current()->board_lines();
  return std::vector<std::string>(all.begin() + long(from < all.size() ? from : all.size()), all.end());
}
inline size_t line_count() { return sim::Machine::current()->board_lines().size(); }

inline bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace at
