// The DCE memory input on a register file, table-driven across DCE 6.x,
// 8.x, 10.0, 11.0, 11.2 and 12.0: the register and field tables against the
// documented layout, surface configuration, flips, the DMIF allocation
// against a buffer control that reports completion, the watermark
// sequences and the page-table set-up.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_mem_input.h"
#include "tests/dc/dce_tg_rig.h"
#include "tests/support/call_ref.h"

namespace dce_mi_test {

using orv::u32;
using G = orv::dce_mi_generation;

// Runs one set of memory input tests over a table of hardware generations, each described by its
// constructor and request limit. `DceMi::make` fills the register, shift and mask tables for a
// generation and pipe, builds the `mem_input` on them and clears the access log; tests then call
// through `m->funcs` and compare register values or the exact write sequence. The tables, the
// `mem_input` and the register file belong to the fixture, so each `make` invalidates what the
// previous one built but keeps the register contents. Tests looping over generations therefore
// seed the registers they compare. The `DceMiRegs` tests check the tables alone and need no
// fixture.
struct Gen {
  const char* name;
  G gen;
  void (*construct)(orv::mem_input*, orv::dc_context*, int, const orv::dce_mem_input_registers*,
                    const orv::dce_mem_input_shift*, const orv::dce_mem_input_mask*);
  u32 limit;   // single-stream DMIF request limit its pool sets
};

const Gen kDce6 = {"DCE 6.x", orv::DCE_MI_GEN_60, orv::dce60_mem_input_construct, 2};
// Shares its constructor with DCE 10.0 and 11.0; what differs between these three is the register
// and field tables handed to it.
const Gen kDce8 = {"DCE 8.x", orv::DCE_MI_GEN_80, orv::dce_mem_input_construct, 2};
const Gen kDce10 = {"DCE 10.0", orv::DCE_MI_GEN_100, orv::dce_mem_input_construct, 2};
const Gen kDce11 = {"DCE 11.0", orv::DCE_MI_GEN_110, orv::dce_mem_input_construct, 3};
// The limit is 0 here and for DCE 12.0 because these two have neither the request limit register
// nor its field.
const Gen kDce112 = {"DCE 11.2", orv::DCE_MI_GEN_112, orv::dce112_mem_input_construct, 0};
const Gen kDce12 = {"DCE 12.0", orv::DCE_MI_GEN_120, orv::dce120_mem_input_construct, 0};
// Holds pointers so that a test can recognise a generation by address, as in `g == &kDce6`.
const Gen* const kGens[] = {&kDce6, &kDce8, &kDce10, &kDce11, &kDce112, &kDce12};

// Fixture that owns the tables and the memory input built on them. The `mem_input` keeps pointers
// into these members, so they must live as long as it is used, and only the generation built last
// is usable.
class DceMi : public dcetg::DceRegTest {
 protected:
  orv::dce_mem_input_registers mi_regs{};
  orv::dce_mem_input_shift shift{};
  orv::dce_mem_input_mask mask{};
  orv::mem_input mi{};
  const Gen* gen = nullptr;
  // Read by the register hook at each write, so a test can set it after `make` and still affect
  // the following allocation.
  bool dmif_never_completes = false;

  // Builds the memory input of one generation. Pipe 1 is the default so that the pipe offset is
  // part of each address; a table that ignored the pipe would not pass unnoticed. A register the
  // generation lacks has address 0 in the table.
  orv::mem_input* make(const Gen& g, int pipe = 1) {
    gen = &g;
    EXPECT_TRUE(orv::dce_mem_input_regs_init(&mi_regs, g.gen, pipe));
    orv::dce_mem_input_shift_mask_init(&shift, &mask, g.gen);
    // Removes the requested and current addresses left by the previous generation; the flip test
    // expects the current address to start at 0.
    mi = {};
    g.construct(&mi, &ctx, pipe, &mi_regs, &shift, &mask);
    // Set after construction because the limit is not a constructor argument and the structure has
    // just been zeroed.
    mi.single_stream_dmif_limit = orv::u8(g.limit);
    // The DMIF buffer control reports completion right after a write.
    const u32 dmif = reg(orv::MI_REG_DMIF_BUFFER_CONTROL);
    // The address is captured by value, so this hook keeps serving its own register after a later
    // `make` has refilled `mi_regs` for another generation.
    regs.on_write(dmif * 4, [this, dmif](u32, u32 v, u32) {
      // 0x10 is the allocation-completed bit. It is poked over the value just written, so the
      // encoder's poll sees it on the next read, while the log still holds the value the driver
      // wrote.
      regs.poke(dmif * 4, dmif_never_completes ? v & ~0x10u : v | 0x10u);
    });
    clear_log();
    return &mi;
  }
  // Returns the dword address for a table index, or 0 when the generation has no such register.
  // Callers must test for 0 before they poke, otherwise they change dword 0.
  u32 reg(u32 index) const { return mi_regs.reg[index]; }
  u32 rd(u32 index) const { return peek(reg(index)); }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

// --- tables ----------------------------------------------------------------------------------------

TEST(DceMiRegs, register_tables_follow_the_documented_layout) {
  // DCE 11.0 pipe 0, copied from the hardware's register list.
  const u32 dce11[30] = {0x1A00, 0x1A01, 0x1A0B, 0x1A0C, 0x1A0D, 0x1A0E, 0x1A06, 0x1A9E, 0x1A03, 0x1A2D,
                         0x1A1C, 0x1A8A, 0x1A8C, 0x1A11, 0x1A12, 0x1A04, 0x1A07, 0x1A05, 0x1A08, 0x1B30,
                         0,      0x1B32, 0x1B33, 0,      0x1B36, 0,      0x1B35, 0,      0x321,  0x848};
  // Pipe 0 addresses of DCE 12.0, which is checked by a loop of its own as its layout is not the
  // DCE 11.0 one plus an offset. A 0 marks an absent register.
  const u32 dce12[30] = {0x3A1A, 0x3A1B, 0x3A25, 0x3A26, 0x3A27, 0x3A28, 0x3A20, 0x3A9E, 0x3A1D, 0x3A36,
                         0x3A35, 0x3A90, 0x3A92, 0x3A2A, 0x3A2B, 0x3A1E, 0x3A21, 0x3A1F, 0x3A22, 0x3B3A,
                         0,      0x3B3C, 0x3B3D, 0,      0,      0x3B41, 0x3B3F, 0x3B40, 0x35AF, 0};
  // Registers a generation lacks (besides DCE 12.0's, listed above).
  struct Absent {
    G gen;
    std::vector<u32> regs;
  };
  // Lists the table slots that must read 0. The slots that are 0 in `dce11` have to be named here
  // as well, since otherwise pipe 1 would be expected to hold 0 + 0x200.
  const Absent absent[] = {
      {orv::DCE_MI_GEN_110, {20, 23, 25, 27}},
      {orv::DCE_MI_GEN_112, {11, 12, 20, 23, 25, 27, 29}},
      {orv::DCE_MI_GEN_100, {10, 11, 12, 20, 23, 25, 27}},
      {orv::DCE_MI_GEN_80, {10, 11, 12, 20, 23, 25, 27}},
      {orv::DCE_MI_GEN_60, {7, 10, 11, 12, 21, 23, 25, 27}},
  };
  // Dword distance of each pipe from pipe 0. The steps are uneven, for example 0x400 to 0x2600
  // between pipes 2 and 3, so they are listed and not computed.
  const u32 off11[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00}, off8[6] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00};
  for (const Absent& a : absent) {
    for (int pipe = 0; pipe < 6; ++pipe) {
      orv::dce_mem_input_registers t{};
      ASSERT_TRUE(orv::dce_mem_input_regs_init(&t, a.gen, pipe));
      const bool dce8 = a.gen == orv::DCE_MI_GEN_60 || a.gen == orv::DCE_MI_GEN_80;
      const u32 off = dce8 ? off8[pipe] : off11[pipe];
      for (u32 i = 0; i < 30; ++i) {
        bool gone = false;
        for (u32 g : a.regs) gone |= g == i;
        u32 want = gone ? 0 : dce11[i] + off;
        // DCE 6.x has address 0x1B32 in slot 20, while the other generations of this loop have it
        // in slot 21, which is on the absent list for DCE 6.x.
        if (i == 20 && a.gen == orv::DCE_MI_GEN_60) want = 0x1B32 + off;
        // Slot 28 does not follow the pipe offsets: it advances by 8 dwords per pipe on DCE 6.x
        // and 8.x and by 1 on the later ones. Pipe 2 is thus at 0x338 or at 0x323.
        if (i == 28) want = dce8 ? 0x328 + 8 * u32(pipe) : 0x321 + u32(pipe);
        // Slot 29 is one register shared by the pipes, so no offset is added.
        if (i == 29 && !gone) want = 0x848;
        EXPECT_EQ(t.reg[i], want) << "generation " << a.gen << " pipe " << pipe << " register " << i;
      }
      for (u32 i = 30; i < orv::MI_REG_COUNT; ++i) EXPECT_EQ(t.reg[i], 0u);
    }
  }
  for (int pipe = 0; pipe < 6; ++pipe) {
    orv::dce_mem_input_registers t{};
    ASSERT_TRUE(orv::dce_mem_input_regs_init(&t, orv::DCE_MI_GEN_120, pipe));
    for (u32 i = 0; i < 30; ++i) {
      // Pipes are a uniform 0x200 apart here, except slot 28, which advances by 1. For pipe 3,
      // slot 0 is 0x3A1A + 0x600 = 0x401A and slot 28 is 0x35AF + 3 = 0x35B2.
      const u32 want = !dce12[i] ? 0 : dce12[i] + (i == 28 ? u32(pipe) : 0x200u * u32(pipe));
      EXPECT_EQ(t.reg[i], want) << "pipe " << pipe << " register " << i;
    }
  }
  orv::dce_mem_input_registers t{};
  // A marker value: a refused pipe number must leave the caller's table as it was. Pipes 0 to 5
  // are valid, so 6 and -1 are the nearest values outside the range.
  t.reg[0] = 77;
  EXPECT_FALSE(orv::dce_mem_input_regs_init(&t, orv::DCE_MI_GEN_110, 6));
  EXPECT_FALSE(orv::dce_mem_input_regs_init(&t, orv::DCE_MI_GEN_110, -1));
  EXPECT_EQ(t.reg[0], 77u);
}

TEST(DceMiRegs, field_tables_follow_the_documented_bits) {
  struct Pin {
    u32 field;
    // The columns are in the order of the `gens` array below, with DCE 11.0 first; a new column
    // has to be added at the same position in both.
    u32 dce11, dce6, dce8, dce10, dce112, dce12;
  };
  // Masks, copied from the field list (0 = absent).
  const Pin pins[] = {
      {orv::MI_GRPH_ENABLE, 0x1, 0x1, 0x1, 0x1, 0x1, 0x1},
      {orv::MI_GRPH_X_START, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF},
      {orv::MI_GRPH_Y_END, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF},
      {orv::MI_GRPH_PITCH, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF},
      {orv::MI_GRPH_ROTATION_ANGLE, 0x7, 0, 0x7, 0x7, 0x7, 0x7},
      {orv::MI_GRPH_RED_CROSSBAR, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30},
      {orv::MI_GRPH_BLUE_CROSSBAR, 0x300, 0x300, 0x300, 0x300, 0x300, 0x300},
      {orv::MI_GRPH_PRESCALE_B_SIGN, 0x8, 0x8, 0x8, 0x8, 0x8, 0x8},
      {orv::MI_PTE_CONTROL_VALUE, 0xFF, 0, 0, 0, 0, 0xFF},
      {orv::MI_PTE_LOG2_PAGE_WIDTH, 0x1E, 0, 0, 0, 0, 0x1E},
      {orv::MI_PTE_LOG2_PAGE_HEIGHT, 0x1E0, 0, 0, 0, 0, 0x1E0},
      {orv::MI_PTE_MIN_BEFORE_FLIP, 0x7FE00, 0, 0, 0, 0, 0x7FE00},
      {orv::MI_PTE_REQ_PER_CHUNK, 0x3F, 0, 0, 0, 0, 0x3F},
      {orv::MI_PTE_ARB_VALUE, 0xFF00, 0, 0, 0, 0, 0xFF00},
      {orv::MI_GRPH_DEPTH, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3},
      {orv::MI_GRPH_FORMAT, 0x700, 0x700, 0x700, 0x700, 0x700, 0x700},
      {orv::MI_GRPH_NUM_BANKS, 0xC, 0xC, 0xC, 0xC, 0xC, 0x7000},
      {orv::MI_GRPH_BANK_WIDTH, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0},
      {orv::MI_GRPH_BANK_HEIGHT, 0x1800, 0x1800, 0x1800, 0x1800, 0x1800, 0},
      {orv::MI_GRPH_MACRO_TILE_ASPECT, 0xC0000, 0xC0000, 0xC0000, 0xC0000, 0xC0000, 0},
      {orv::MI_GRPH_TILE_SPLIT, 0xE000, 0xE000, 0xE000, 0xE000, 0xE000, 0},
      {orv::MI_GRPH_MICRO_TILE_MODE, 0x60000000, 0, 0x60000000, 0x60000000, 0x60000000, 0},
      {orv::MI_GRPH_PIPE_CONFIG, 0x1F000000, 0x1F000000, 0x1F000000, 0x1F000000, 0x1F000000, 0},
      {orv::MI_GRPH_ARRAY_MODE, 0xF00000, 0xF00000, 0xF00000, 0xF00000, 0xF00000, 0},
      {orv::MI_GRPH_COLOR_EXPANSION, 0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000},
      {orv::MI_GRPH_SW_MODE, 0, 0, 0, 0, 0, 0x1F00000},
      {orv::MI_GRPH_SE_ENABLE, 0, 0, 0, 0, 0, 0x4},
      {orv::MI_GRPH_NUM_SHADER_ENGINES, 0, 0, 0, 0, 0, 0xC0000},
      {orv::MI_GRPH_NUM_PIPES, 0, 0, 0, 0, 0, 0x70000000},
      {orv::MI_SECONDARY_ADDRESS_HIGH, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {orv::MI_SECONDARY_ADDRESS, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00},
      {orv::MI_SECONDARY_DFQ_ENABLE, 0, 0, 0, 0, 0, 0x1},
      {orv::MI_PRIMARY_ADDRESS, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00},
      {orv::MI_SURFACE_UPDATE_PENDING, 0x4, 0x4, 0x4, 0x4, 0x4, 0x4},
      {orv::MI_FLIP_H_RETRACE, 0x1, 0x1, 0x1, 0x1, 0x1, 0x1},
      {orv::MI_UPDATE_LOCK, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000},
      {orv::MI_PIXEL_DURATION, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
      {orv::MI_URGENCY_WM_SELECT, 0x300, 0x30000, 0x300, 0x300, 0x700, 0x700},
      {orv::MI_PSTATE_WM_SELECT, 0, 0, 0, 0, 0, 0x38000},
      {orv::MI_NB_PSTATE_WM_SELECT, 0x30000, 0x3000, 0x30000, 0x30000, 0x70000, 0},
      {orv::MI_STUTTER_WM_SELECT, 0x3, 0x3000, 0x3, 0x3, 0x7, 0x7},
      {orv::MI_URGENCY_LOW_WM, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
      {orv::MI_URGENCY_HIGH_WM, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},
      {orv::MI_NB_PSTATE_ENABLE, 0x1, 0x1, 0x1, 0x1, 0x1, 0},
      {orv::MI_NB_PSTATE_URGENT_DURING_REQUEST, 0x10, 0x10, 0x10, 0x10, 0x10, 0},
      {orv::MI_NB_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST, 0x100, 0x100, 0x100, 0x100, 0x100, 0},
      {orv::MI_NB_PSTATE_WM, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF8000, 0},
      {orv::MI_PSTATE_ENABLE, 0, 0, 0, 0, 0, 0x1},
      {orv::MI_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST, 0, 0, 0, 0, 0, 0x100},
      {orv::MI_PSTATE_WM, 0, 0, 0, 0, 0, 0xFFFF8000},
      {orv::MI_STUTTER_ENABLE, 0x1, 0x1, 0x1, 0x1, 0x1, 0x1},
      {orv::MI_STUTTER_IGNORE_FBC, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
      {orv::MI_STUTTER_EXIT_WM, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF},
      {orv::MI_STUTTER_ENTER_WM, 0, 0, 0, 0, 0, 0xFFFF0000},
      {orv::MI_DMIF_BUFFERS_ALLOCATED, 0x7, 0x7, 0x7, 0x7, 0x7, 0x7},
      {orv::MI_DMIF_ALLOCATION_COMPLETED, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
      {orv::MI_DMIF_REQUEST_LIMIT, 0x3, 0x3, 0x3, 0x3, 0, 0},
  };
  const G gens[6] = {orv::DCE_MI_GEN_110, orv::DCE_MI_GEN_60, orv::DCE_MI_GEN_80,
                     orv::DCE_MI_GEN_100, orv::DCE_MI_GEN_112, orv::DCE_MI_GEN_120};
  for (int g = 0; g < 6; ++g) {
    orv::dce_mem_input_shift s{};
    orv::dce_mem_input_mask m{};
    orv::dce_mem_input_shift_mask_init(&s, &m, gens[g]);
    for (const Pin& p : pins) {
      // Turns the named columns into an array so that index `g` selects the mask of `gens[g]`.
      const u32 want[6] = {p.dce11, p.dce6, p.dce8, p.dce10, p.dce112, p.dce12};
      EXPECT_EQ(m.field[p.field], want[g]) << "generation " << gens[g] << " field " << p.field;
      // `want & (0u - want)` keeps only the lowest set bit, which the shift must point to: 0x1E0
      // gives 0x20, so the shift is 5. Absent fields are skipped because a mask of 0 has no lowest
      // bit.
      if (want[g]) EXPECT_EQ(1u << s.field[p.field], want[g] & (0u - want[g])) << "shift of " << p.field;
    }
    // Entries from index 66 on must stay absent in each of the six generations.
    for (u32 i = 66; i < orv::MI_FIELD_COUNT; ++i) EXPECT_EQ(m.field[i], 0u);
  }
}

TEST(DceMiRegs, generation_of_each_display_version) {
  struct Case {
    orv::dce_version v;
    bool ok;
    G gen;
  };
  const Case cases[] = {
      {orv::DCE_VERSION_6_0, true, orv::DCE_MI_GEN_60},   {orv::DCE_VERSION_6_4, true, orv::DCE_MI_GEN_60},
      {orv::DCE_VERSION_8_1, true, orv::DCE_MI_GEN_80},   {orv::DCE_VERSION_10_0, true, orv::DCE_MI_GEN_100},
      {orv::DCE_VERSION_11_0, true, orv::DCE_MI_GEN_110}, {orv::DCE_VERSION_11_22, true, orv::DCE_MI_GEN_112},
      {orv::DCE_VERSION_12_1, true, orv::DCE_MI_GEN_120}, {orv::DCN_VERSION_2_0, false, orv::DCE_MI_GEN_60},
      {orv::DCE_VERSION_UNKNOWN, false, orv::DCE_MI_GEN_60},
  };
  for (const Case& c : cases) {
    G got = orv::DCE_MI_GEN_60;
    EXPECT_EQ(orv::dce_mi_generation_of(c.v, &got), c.ok) << c.v;
    if (c.ok) EXPECT_EQ(got, c.gen) << c.v;
  }
}

TEST_F(DceMi, constructors_store_their_arguments_and_table) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    // Pipe 2 differs from the default of `make`, so the instance check below shows that the
    // argument itself was stored.
    orv::mem_input* m = make(*g, 2);
    EXPECT_EQ(m->ctx, &ctx);
    EXPECT_EQ(m->inst, 2);
    // The three tables are held by address and not copied, so changing or freeing them affects an
    // existing memory input.
    EXPECT_EQ(m->regs, &mi_regs);
    EXPECT_EQ(m->shifts, &shift);
    EXPECT_EQ(m->masks, &mask);
    const orv::mem_input_funcs* f = m->funcs;
    // DCE 8.x, 10.0 and 11.0 fall through to the common function; the other three each have their
    // own watermark sequence.
    EXPECT_EQ(f->mem_input_program_display_marks,
              g == &kDce6 ? orv::dce60_mi_program_display_marks
              : g == &kDce112 ? orv::dce112_mi_program_display_marks
              : g == &kDce12 ? orv::dce120_mi_program_display_marks
                             : orv::dce_mi_program_display_marks);
    // DCE 6.x needs its own version because it has no rotation register to program.
    EXPECT_EQ(f->mem_input_program_surface_config,
              g == &kDce6 ? orv::dce60_mi_program_surface_config : orv::dce_mi_program_surface_config);
    EXPECT_EQ(f->allocate_mem_input, orv::dce_mi_allocate_dmif);
    EXPECT_EQ(f->free_mem_input, orv::dce_mi_free_dmif);
    EXPECT_EQ(f->mem_input_program_surface_flip_and_addr, orv::dce_mi_program_surface_flip_and_addr);
    EXPECT_EQ(f->mem_input_program_pte_vm, orv::dce_mi_program_pte_vm);
    EXPECT_EQ(f->mem_input_is_flip_pending, orv::dce_mi_is_flip_pending);
    // These four entries stay null in each generation, so a caller has to test them before
    // calling.
    EXPECT_EQ(f->mem_input_program_chroma_display_marks, nullptr);
    EXPECT_EQ(f->mem_input_set_blank, nullptr);
    EXPECT_EQ(f->mem_input_set_cursor_attributes, nullptr);
    EXPECT_EQ(f->mem_input_set_cursor_position, nullptr);
    EXPECT_TRUE(cgs.writes.empty());
  }
}

// --- surface configuration -------------------------------------------------------------------------

orv::plane_size size_of(int x, int y, int w, int h, int pitch) {
  // Value initialisation leaves whatever is not set here at 0, so tests depend only on the
  // rectangle and the pitch.
  orv::plane_size s{};
  s.surface_size = {x, y, w, h};
  s.surface_pitch = pitch;
  return s;
}

// A quarter turn swaps x with y and width with height, so (16, 8, 1920, 1080) becomes (8, 16,
// 1080, 1920). The end registers take width and height as they are: a start of 16 still gives an X
// end of 1920, not 1936. The pitch is not swapped.
TEST_F(DceMi, surface_size_and_rotation) {
  struct Case {
    orv::dc_rotation_angle rotation;
    u32 xs, ys, xe, ye;
  };
  const Case cases[] = {
      {orv::ROTATION_ANGLE_0, 16, 8, 1920, 1080},
      {orv::ROTATION_ANGLE_90, 8, 16, 1080, 1920},
      {orv::ROTATION_ANGLE_180, 16, 8, 1920, 1080},
      {orv::ROTATION_ANGLE_270, 8, 16, 1080, 1920},
  };
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    const orv::dc_tiling_info tiling{};
    const orv::plane_size size = size_of(16, 8, 1920, 1080, 2048);
    for (const Case& c : cases) {
      // Seeds the upper halves, which lie outside the fields. The exact values expected below show
      // that these registers are written whole and not merged with the old contents.
      for (u32 i : {orv::MI_REG_GRPH_X_START, orv::MI_REG_GRPH_PITCH}) poke(reg(i), 0xFFFF0000u);
      run([&] {
        m->funcs->mem_input_program_surface_config(m, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                                   c.rotation, nullptr, false);
      });
      // DCE 6.x has no rotation: the rectangle stays as it is.
      const bool rot = g != &kDce6;
      // When no swap is expected the checks below fall back to the unrotated rectangle, which
      // covers 0 and 180 degrees as well as each angle on DCE 6.x.
      const bool swap = rot && (c.rotation == orv::ROTATION_ANGLE_90 || c.rotation == orv::ROTATION_ANGLE_270);
      EXPECT_EQ(rd(orv::MI_REG_GRPH_X_START), swap ? c.xs : 16u) << c.rotation;
      EXPECT_EQ(rd(orv::MI_REG_GRPH_Y_START), swap ? c.ys : 8u);
      EXPECT_EQ(rd(orv::MI_REG_GRPH_X_END), swap ? c.xe : 1920u);
      EXPECT_EQ(rd(orv::MI_REG_GRPH_Y_END), swap ? c.ye : 1080u);
      EXPECT_EQ(rd(orv::MI_REG_GRPH_PITCH), 2048u);
      EXPECT_EQ(rd(orv::MI_REG_GRPH_ENABLE) & 1, 1u);
      // The enumeration value goes into the register unchanged. DCE 6.x is left out because its
      // table has no address for this register.
      if (rot) EXPECT_EQ(rd(orv::MI_REG_HW_ROTATION), u32(c.rotation));
    }
  }
}

TEST_F(DceMi, graphics_pixel_formats) {
  struct Case {
    orv::surface_pixel_format format;
    // Expected field values. A crossbar of 2 in both the red and the blue field swaps these two
    // channels for the ABGR formats; 0 keeps the ARGB order.
    u32 crossbar, depth, fmt, prescale;
  };
  const Case cases[] = {
      {orv::SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS, 0, 0, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB1555, 0, 1, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_RGB565, 0, 1, 1, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 0, 2, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR8888, 2, 2, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010, 0, 2, 1, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010, 2, 2, 1, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS, 2, 2, 1, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616, 0, 3, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616, 2, 3, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F, 0, 3, 0, 0},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F, 2, 3, 0, 1},
  };
  for (const Gen* g : {&kDce11, &kDce6, &kDce12}) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    const orv::dc_tiling_info tiling{};
    const orv::plane_size size = size_of(0, 0, 64, 64, 64);
    for (const Case& c : cases) {
      poke(reg(orv::MI_REG_GRPH_SWAP_CNTL), 0xFFFFFFFFu);
      poke(reg(orv::MI_REG_GRPH_CONTROL), 0x00FFF8FCu & 0x7FFFFFFFu);   // depth and format cleared, others kept
      // Seeds the low four bits with the opposite of what the format should give, so they must be
      // changed in each row. The 0xF0 above them must survive, which shows a read-modify-write.
      poke(reg(orv::MI_REG_PRESCALE_GRPH_CONTROL), 0xF0u | (c.prescale ? 0 : 0xF));
      std::string board = on_board([&] {
        m->funcs->mem_input_program_surface_config(m, c.format, &tiling, &size, orv::ROTATION_ANGLE_0, nullptr, false);
      });
      // The same code goes into the red field at bit 4 and the blue field at bit 8, so 2 gives
      // 0x220. Equality with the whole register shows that none of the seeded ones remain.
      EXPECT_EQ(rd(orv::MI_REG_GRPH_SWAP_CNTL), c.crossbar << 4 | c.crossbar << 8) << c.format;
      const u32 ctl = rd(orv::MI_REG_GRPH_CONTROL);
      EXPECT_EQ(ctl & 0x3, c.depth) << c.format;
      EXPECT_EQ((ctl >> 8) & 0x7, c.fmt) << c.format;
      EXPECT_EQ(rd(orv::MI_REG_PRESCALE_GRPH_CONTROL), 0xF0u | (c.prescale ? 0xF : 0)) << c.format;
      EXPECT_EQ(board.find("unsupported"), std::string::npos);
    }
    // Formats without a graphics layout are programmed as format 0.
    poke(reg(orv::MI_REG_GRPH_CONTROL), 0x302);
    const std::string board = on_board([&] {
      m->funcs->mem_input_program_surface_config(m, orv::SURFACE_PIXEL_FORMAT_GRPH_RGB111110_FIX, &tiling, &size,
                                                 orv::ROTATION_ANGLE_0, nullptr, false);
    });
    EXPECT_NE(board.find("unsupported grph pixel format"), std::string::npos) << board;
    EXPECT_NE(board.find("program_grph_pixel_format():"), std::string::npos) << board;
    // 0x703 covers depth in bits 0 and 1 and format in bits 8 to 10. The seeded 0x302 must be gone
    // from both, so the fallback is really programmed and not merely reported.
    EXPECT_EQ(rd(orv::MI_REG_GRPH_CONTROL) & 0x703, 0u);
    // Video formats, the first one included, leave the graphics layout alone.
    for (orv::surface_pixel_format f : {orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB, orv::SURFACE_PIXEL_FORMAT_VIDEO_AYCBCR8888}) {
      poke(reg(orv::MI_REG_GRPH_CONTROL), 0x302);
      poke(reg(orv::MI_REG_GRPH_SWAP_CNTL), 0x220);
      clear_log();
      run([&] { m->funcs->mem_input_program_surface_config(m, f, &tiling, &size, orv::ROTATION_ANGLE_0, nullptr, false); });
      // Only depth and format are compared, because surface configuration still programs the
      // tiling fields of this same register for video formats.
      EXPECT_EQ(rd(orv::MI_REG_GRPH_CONTROL) & 0x703, 0x302u) << f;
      EXPECT_TRUE(writes_to(reg(orv::MI_REG_GRPH_SWAP_CNTL)).empty()) << f;
    }
  }
}

// Both the gfx8 and the gfx9 descriptions are filled in with different values, so each generation
// has to pick the right one. DCE 12.0 uses gfx9 and the others tested here use gfx8.
TEST_F(DceMi, tiling_per_generation) {
  orv::dc_tiling_info tiling{};
  tiling.gfx8.num_banks = 3;
  tiling.gfx8.bank_width = 1;
  tiling.gfx8.bank_height = 2;
  tiling.gfx8.tile_aspect = 3;
  tiling.gfx8.tile_split = 5;
  tiling.gfx8.tile_mode = 2;
  tiling.gfx8.pipe_config = 0x11;
  tiling.gfx8.array_mode = 4;
  tiling.gfx9.swizzle = orv::DC_SW_64KB_D_X;
  tiling.gfx9.num_banks = 16;
  tiling.gfx9.num_shader_engines = 4;
  tiling.gfx9.num_pipes = 0;
  tiling.gfx9.shader_enable = true;
  const orv::plane_size size = size_of(0, 0, 64, 64, 64);
  // The gfx8 values moved to their field positions, for example 3 banks at bit 2 and pipe
  // configuration 0x11 at bit 24. Bit 31 is the colour expansion mode, which is set without a
  // matching tiling value.
  const u32 gfx8 = 3u << 2 | 1u << 6 | 2u << 11 | 3u << 18 | 5u << 13 | 2u << 29 | 0x11u << 24 | 4u << 20 | 1u << 31;
  struct Case {
    const Gen* g;
    u32 want;
  };
  const Case cases[] = {
      {&kDce11, gfx8 | 2},   // with the 32-bit depth
      {&kDce8, gfx8 | 2},
      {&kDce6, (gfx8 & ~(3u << 29)) | 2},   // no micro tile mode
      // Swizzle 26, log2 banks 4, log2 engines 2, log2 of 0 pipes all ones.
      {&kDce12, 26u << 20 | 4u << 12 | 2u << 18 | 7u << 28 | 1u << 31 | 1u << 2 | 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g->name);
    orv::mem_input* m = make(*c.g);
    // The register keeps its contents from one generation to the next; starting at 0 allows the
    // whole word to be compared.
    poke(reg(orv::MI_REG_GRPH_CONTROL), 0);
    run([&] {
      m->funcs->mem_input_program_surface_config(m, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, &size,
                                                 orv::ROTATION_ANGLE_0, nullptr, false);
    });
    EXPECT_EQ(rd(orv::MI_REG_GRPH_CONTROL), c.want) << std::hex << rd(orv::MI_REG_GRPH_CONTROL);
  }
}

// --- flips -----------------------------------------------------------------------------------------

TEST_F(DceMi, graphics_flip_programs_the_address_under_the_lock) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    // Sets the update-pending bit, as the register model does not raise it by itself. It must pass
    // through the lock and unlock writes unchanged.
    poke(reg(orv::MI_REG_GRPH_UPDATE), 0x4);
    orv::dc_plane_address a{};
    a.type = orv::PLN_ADDR_TYPE_GRAPHICS;
    // Splits into 0x12 for the high register and 0x345678AB for the low one. The low address field
    // starts at bit 8, so 0xAB is dropped and 0x34567800 remains.
    a.grph.addr.quad_part = 0x12345678ABull;
    bool ok = false;
    run([&] { ok = m->funcs->mem_input_program_surface_flip_and_addr(m, &a, false); });
    EXPECT_TRUE(ok);
    // Bit 16 is the update lock: set in the first write, cleared in the second, with the pending
    // bit 0x4 kept in both.
    EXPECT_EQ(writes_to(reg(orv::MI_REG_GRPH_UPDATE)), (std::vector<u32>{0x10004, 0x4}));
    EXPECT_EQ(rd(orv::MI_REG_PRIMARY_ADDRESS_HIGH), 0x12u);
    EXPECT_EQ(rd(orv::MI_REG_PRIMARY_ADDRESS), 0x345678ABu & ~0xFFu);
    EXPECT_EQ(rd(orv::MI_REG_GRPH_FLIP_CONTROL), 0u);
    // The lock has to come first and the unlock last, so that the flip mode and both halves of the
    // address change as one unit.
    const std::vector<u32> order = {reg(orv::MI_REG_GRPH_UPDATE), reg(orv::MI_REG_GRPH_FLIP_CONTROL),
                                    reg(orv::MI_REG_PRIMARY_ADDRESS_HIGH), reg(orv::MI_REG_PRIMARY_ADDRESS),
                                    reg(orv::MI_REG_GRPH_UPDATE)};
    EXPECT_EQ(write_order(), order);
    EXPECT_EQ(m->request_address.grph.addr.quad_part, a.grph.addr.quad_part);
    // The request is recorded at once, but the current address changes only when a later query
    // finds the flip finished.
    EXPECT_EQ(m->current_address.grph.addr.quad_part, 0u);
    // The flip is pending while the hardware says so; then it is current.
    bool pending = false;
    // The query has a side effect: once the pending bit is clear it copies the requested address
    // to the current one. While the bit is set it changes nothing.
    run([&] { pending = m->funcs->mem_input_is_flip_pending(m); });
    EXPECT_TRUE(pending);
    EXPECT_EQ(m->current_address.grph.addr.quad_part, 0u);
    // Every bit except the pending one is set, so the answer must depend on bit 2 alone.
    poke(reg(orv::MI_REG_GRPH_UPDATE), 0xFFFFFFFBu);
    run([&] { pending = m->funcs->mem_input_is_flip_pending(m); });
    EXPECT_FALSE(pending);
    EXPECT_EQ(m->current_address.grph.addr.quad_part, a.grph.addr.quad_part);
    // An immediate flip is current at once and does not wait for retrace.
    a.grph.addr.quad_part = 0x100000;
    run([&] { m->funcs->mem_input_program_surface_flip_and_addr(m, &a, true); });
    EXPECT_EQ(rd(orv::MI_REG_GRPH_FLIP_CONTROL), 1u);
    // No query was made after this flip, so the address was made current by the flip call itself.
    EXPECT_EQ(m->current_address.grph.addr.quad_part, 0x100000u);
    // A zero address programs nothing but the lock and the flip mode.
    a.grph.addr.quad_part = 0;
    clear_log();
    run([&] { m->funcs->mem_input_program_surface_flip_and_addr(m, &a, false); });
    EXPECT_EQ(write_order(), (std::vector<u32>{reg(orv::MI_REG_GRPH_UPDATE), reg(orv::MI_REG_GRPH_FLIP_CONTROL),
                                               reg(orv::MI_REG_GRPH_UPDATE)}));
    // The zero address is still remembered as the request, although neither address register was
    // written.
    EXPECT_EQ(m->request_address.grph.addr.quad_part, 0u);
  }
}

TEST_F(DceMi, stereo_flip_needs_both_eyes) {
  for (const Gen* g : {&kDce11, &kDce12}) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    orv::dc_plane_address a{};
    a.type = orv::PLN_ADDR_TYPE_GRPH_STEREO;
    a.grph_stereo.left_addr.quad_part = 0x0200001000ull;
    // With one eye missing, the valid left address must not be programmed either: the log may hold
    // only the lock, the flip mode and the unlock.
    a.grph_stereo.right_addr.quad_part = 0;
    run([&] { m->funcs->mem_input_program_surface_flip_and_addr(m, &a, false); });
    EXPECT_EQ(write_order(), (std::vector<u32>{reg(orv::MI_REG_GRPH_UPDATE), reg(orv::MI_REG_GRPH_FLIP_CONTROL),
                                               reg(orv::MI_REG_GRPH_UPDATE)}));
    EXPECT_EQ(writes_to(reg(orv::MI_REG_GRPH_UPDATE)), (std::vector<u32>{0x10000, 0}));
    a.grph_stereo.right_addr.quad_part = 0x0300002000ull;
    // Seeds the bits below the address field. They must be 0 afterwards, unlike in registers where
    // the driver merges fields into the old value.
    poke(reg(orv::MI_REG_SECONDARY_ADDRESS), 0xFF);
    clear_log();
    run([&] { m->funcs->mem_input_program_surface_flip_and_addr(m, &a, false); });
    EXPECT_EQ(rd(orv::MI_REG_PRIMARY_ADDRESS_HIGH), 2u);
    EXPECT_EQ(rd(orv::MI_REG_PRIMARY_ADDRESS), 0x1000u);
    EXPECT_EQ(rd(orv::MI_REG_SECONDARY_ADDRESS_HIGH), 3u);
    // Set from 0: the DFQ enable (DCE 12.0) and the reserved bits are clear.
    EXPECT_EQ(rd(orv::MI_REG_SECONDARY_ADDRESS), 0x2000u);
    // Lock, flip mode, high and low halves for two eyes, and unlock make seven writes.
    EXPECT_EQ(write_order().size(), 7u);
  }
}

TEST_F(DceMi, other_address_types_program_nothing_but_are_remembered) {
  orv::mem_input* m = make(kDce11);
  orv::dc_plane_address a{};
  a.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
  a.video_progressive.luma_addr.quad_part = 0x5000;
  bool ok = false;
  // The flip is immediate, so the address becomes current within this call although no address
  // register is written for its type.
  const std::string board = on_board([&] { ok = m->funcs->mem_input_program_surface_flip_and_addr(m, &a, true); });
  EXPECT_TRUE(ok);
  // The unsupported type is reported with the function's name, yet the call still returns true.
  EXPECT_NE(board.find("dce_mi_program_surface_flip_and_addr():"), std::string::npos) << board;
  EXPECT_EQ(write_order(), (std::vector<u32>{reg(orv::MI_REG_GRPH_UPDATE), reg(orv::MI_REG_GRPH_FLIP_CONTROL),
                                             reg(orv::MI_REG_GRPH_UPDATE)}));
  EXPECT_EQ(m->request_address.type, orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE);
  EXPECT_EQ(m->current_address.video_progressive.luma_addr.quad_part, 0x5000u);
}

// --- DMIF ------------------------------------------------------------------------------------------

TEST_F(DceMi, dmif_allocation_is_idempotent_and_sets_duration_and_limit) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g, 2);
    const u32 dmif = reg(orv::MI_REG_DMIF_BUFFER_CONTROL);
    // The low bits are clear, so no buffers are allocated and completion is not reported; the
    // driver has to write. The ones in the upper half must survive that write.
    poke(dmif, 0xFFFF0000u);
    poke(reg(orv::MI_REG_PIPE_ARBITRATION), 0xFFFF0000u);
    // DCE 11.2 and 12.0 have no such register, and address 0 would mean dword 0. Elsewhere the
    // all-ones seed shows that only the two-bit limit field changes.
    if (reg(orv::MI_REG_DMIF_REQUEST_LIMIT)) poke(reg(orv::MI_REG_DMIF_REQUEST_LIMIT), 0xFFFFFFFFu);
    // A whole timing raises no warning.
    const std::string board = on_board([&] { m->funcs->allocate_mem_input(m, 2200, 1125, 148500, 1); });
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
    // Two buffers in bits 0 to 2, plus the 0x10 which the fixture's hook adds after the write.
    EXPECT_EQ(peek(dmif), 0xFFFF0000u | 2 | 0x10);
    EXPECT_EQ(writes_to(dmif).size(), 1u);
    // 10^9 / 148500 kHz = 6734 ps.
    EXPECT_EQ(rd(orv::MI_REG_PIPE_ARBITRATION), 0xFFFF0000u | 6734);
    if (reg(orv::MI_REG_DMIF_REQUEST_LIMIT))
      EXPECT_EQ(rd(orv::MI_REG_DMIF_REQUEST_LIMIT), 0xFFFFFFFCu | g->limit);
    // Again: already allocated, the hardware is polled once and left alone.
    clear_log();
    run([&] { m->funcs->allocate_mem_input(m, 2200, 1125, 148500, 1); });
    // The early exit also skips the pixel duration and the request limit, not just the buffer
    // write.
    EXPECT_TRUE(cgs.writes.empty());
    EXPECT_EQ(cgs.reads, (std::vector<u32>{dmif}));
    // Two streams: no request limit.
    if (reg(orv::MI_REG_DMIF_REQUEST_LIMIT) && g->limit) {
      // Clears the buffer count, since otherwise the call would find its buffers allocated and
      // return before it reached the limit.
      poke(dmif, 0);
      run([&] { m->funcs->allocate_mem_input(m, 2200, 1125, 148500, 2); });
      EXPECT_EQ(rd(orv::MI_REG_DMIF_REQUEST_LIMIT), 0xFFFFFFFCu);
    }
    // Free, then free again: the second writes nothing.
    poke(dmif, 2);
    clear_log();
    run([&] { m->funcs->free_mem_input(m, 1); });
    // The log holds the 0 the driver wrote. The register itself then gains 0x10 from the hook, so
    // the next check masks out everything but the buffer count.
    EXPECT_EQ(writes_to(dmif), (std::vector<u32>{0}));
    EXPECT_EQ(peek(dmif) & 7, 0u);
    clear_log();
    run([&] { m->funcs->free_mem_input(m, 1); });
    EXPECT_TRUE(cgs.writes.empty());
  }
}

TEST_F(DceMi, dmif_request_limit_only_where_the_pool_sets_one) {
  orv::mem_input* m = make(kDce11);
  // Overrides the value `make` took from the generation table. A limit of 0 means the pool sets
  // none, so the register must not be written even with a single stream.
  m->single_stream_dmif_limit = 0;
  poke(reg(orv::MI_REG_DMIF_REQUEST_LIMIT), 0x5);
  run([&] { m->funcs->allocate_mem_input(m, 2200, 1125, 148500, 1); });
  EXPECT_TRUE(writes_to(reg(orv::MI_REG_DMIF_REQUEST_LIMIT)).empty());
  // A zero clock leaves the pixel duration alone.
  poke(reg(orv::MI_REG_DMIF_BUFFER_CONTROL), 0);
  clear_log();
  // The pixel duration is 10^9 divided by the clock in kHz, so a clock of 0 has to be caught
  // before the division. The buffers are allocated regardless.
  run([&] { m->funcs->allocate_mem_input(m, 0, 0, 0, 1); });
  EXPECT_TRUE(writes_to(reg(orv::MI_REG_PIPE_ARBITRATION)).empty());
  EXPECT_EQ(writes_to(reg(orv::MI_REG_DMIF_BUFFER_CONTROL)).size(), 1u);
}

TEST_F(DceMi, dmif_allocation_that_never_completes_times_out_and_goes_on) {
  orv::mem_input* m = make(kDce11);
  // From here on the hook removes the completion bit from each write, so both the allocation and
  // the release below poll to their limit.
  dmif_never_completes = true;
  const orv::u64 t0 = sim::g_kernel->now;
  const std::string board = on_board([&] {
    m->funcs->allocate_mem_input(m, 2200, 0, 148500, 1);   // v_total 0: warned once
    m->funcs->free_mem_input(m, 1);
  });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 6000 tries - dce_mi_allocate_dmif"), std::string::npos) << board;
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 3500 tries - dce_mi_free_dmif"), std::string::npos) << board;
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  // 6000 tries of 10 us plus 3500 tries of 10 us are 60 ms plus 35 ms, or 95000000 ns.
  EXPECT_GE(sim::g_kernel->now - t0, 95000000u);
  // The allocation went on after the time-out.
  EXPECT_EQ(rd(orv::MI_REG_PIPE_ARBITRATION) & 0xFFFF, 6734u);
}

// --- watermarks ------------------------------------------------------------------------------------

const orv::dce_watermarks kNbp = {0x21, 0x22, 0x23, 0x24}, kExit = {0x31, 0x32, 0x33, 0x34},
                          kEnter = {0x41, 0x42, 0x43, 0x44}, kUrgent = {0x11, 0x12, 0x13, 0x14};
// Goes into the upper half of each urgency write, so an urgent mark of 0x11 is logged as 0x990011.
constexpr u32 kLine = 0x99;

// In the mark tables the upper digit names the kind of mark and the lower digit the set, 1 to 4.
// These generations have two sets and take the first and the last: 0x11 and 0x14, 0x21 and 0x24,
// 0x31 and 0x34. The enter marks are not used.
TEST_F(DceMi, two_set_watermarks_of_dce11_dce10_and_dce8) {
  for (const Gen* g : {&kDce11, &kDce10, &kDce8}) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    // These registers are updated by read-modify-write and keep their contents across `make`, so
    // without the reset the second generation would start from the values of the first.
    for (u32 i : {orv::MI_REG_WATERMARK_SELECT, orv::MI_REG_NB_PSTATE_CONTROL, orv::MI_REG_STUTTER_CONTROL}) poke(reg(i), 0);
    run([&] { m->funcs->mem_input_program_display_marks(m, kNbp, kExit, kEnter, kUrgent, kLine); });
    const u32 sel = reg(orv::MI_REG_WATERMARK_SELECT), urg = reg(orv::MI_REG_URGENCY_CONTROL),
              nb = reg(orv::MI_REG_NB_PSTATE_CONTROL), st = reg(orv::MI_REG_STUTTER_CONTROL);
    // The select register gathers its fields: urgency at bit 8, then NB p-state at bit 16, then
    // stutter at bit 0, giving 0x100, 0x10100 and 0x10101 at the end of each group. Select 2 takes
    // the first mark and select 1 the last. 0x81 is stutter enable plus ignore FBC, and 0x111
    // holds the three NB p-state control bits.
    const std::vector<std::pair<u32, u32>> want = {
        {sel, 0x200},   {urg, 0x11 | kLine << 16}, {sel, 0x100},   {urg, 0x14 | kLine << 16},
        {st, 0x81},     {sel, 0x20100},            {nb, 0x111 | 0x21u << 16}, {sel, 0x10100},
        {nb, 0x111 | 0x24u << 16}, {sel, 0x10102}, {st, 0x81 | 0x31u << 16}, {sel, 0x10101},
        {st, 0x81 | 0x34u << 16},
    };
    // The complete log is compared because order is the point: a mark goes to whichever set was
    // selected just before it.
    EXPECT_EQ(cgs.writes, want);
  }
}

// The NB p-state and stutter selects sit at bit 12 of the same registers that hold their marks,
// and urgency has a select register of its own with the field at bit 16.
TEST_F(DceMi, dce6_keeps_each_select_in_its_own_register) {
  orv::mem_input* m = make(kDce6);
  run([&] { m->funcs->mem_input_program_display_marks(m, kNbp, kExit, kEnter, kUrgent, kLine); });
  const u32 sel = reg(orv::MI_REG_URGENCY_SELECT), urg = reg(orv::MI_REG_URGENCY_CONTROL),
            nb = reg(orv::MI_REG_NB_PSTATE_CONTROL), st = reg(orv::MI_REG_STUTTER_CONTROL);
  // Select and mark are written separately even where they share a register. The write of 0x1111
  // with mark 0x21 therefore moves to the second set while the old mark is still in the word, and
  // the next write puts in 0x24.
  const std::vector<std::pair<u32, u32>> want = {
      {sel, 0x20000},
      {urg, 0x11 | kLine << 16},
      {sel, 0x10000},
      {urg, 0x14 | kLine << 16},
      {st, 0x81},
      {nb, 0x2000},
      {nb, 0x2111 | 0x21u << 16},
      {nb, 0x1111 | 0x21u << 16},
      {nb, 0x1111 | 0x24u << 16},
      {st, 0x2081},
      {st, 0x2081 | 0x31u << 16},
      {st, 0x1081 | 0x31u << 16},
      {st, 0x1081 | 0x34u << 16},
  };
  EXPECT_EQ(cgs.writes, want);
}

TEST_F(DceMi, four_set_watermarks_of_dce112_and_dce12) {
  for (const Gen* g : {&kDce112, &kDce12}) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    const bool dce12 = g == &kDce12;
    const u32 sel = reg(orv::MI_REG_WATERMARK_SELECT), urg = reg(orv::MI_REG_URGENCY_CONTROL);
    run([&] { m->funcs->mem_input_program_display_marks(m, kNbp, kExit, kEnter, kUrgent, kLine); });
    EXPECT_EQ(writes_to(urg), (std::vector<u32>{0x11 | kLine << 16, 0x12 | kLine << 16, 0x13 | kLine << 16,
                                                0x14 | kLine << 16}));
    // The urgency selects 0 to 3 in bits 8-10, each before its mark.
    std::vector<u32> urgency_selects;
    // Collects the select field of each select write directly followed by an urgency write. The
    // bound is written as `i + 1 < size` because `size - 1` would wrap around on an empty log.
    for (size_t i = 0; i + 1 < cgs.writes.size(); ++i)
      if (cgs.writes[i].first == sel && cgs.writes[i + 1].first == urg) urgency_selects.push_back((cgs.writes[i].second >> 8) & 7);
    EXPECT_EQ(urgency_selects, (std::vector<u32>{0, 1, 2, 3}));
    // The last set lands in the p-state and stutter registers.
    if (dce12) {
      EXPECT_EQ(rd(orv::MI_REG_PSTATE_CONTROL), 0x111u | 0x24u << 15);
      // DCE 12.0 has a separate register for the stutter marks, exit in the low half and enter in
      // the high half. It is the one generation here that programs the enter marks.
      EXPECT_EQ(rd(orv::MI_REG_STUTTER_CONTROL2), 0x34u | 0x44u << 16);
      EXPECT_EQ(rd(orv::MI_REG_STUTTER_CONTROL), 0x81u);
      // The final selects point to set 3 for urgency, p-state and stutter. The p-state field
      // starts at bit 15 here but at bit 16 on DCE 11.2.
      EXPECT_EQ(rd(orv::MI_REG_WATERMARK_SELECT), 3u << 8 | 3u << 15 | 3u);
      EXPECT_EQ(writes_to(reg(orv::MI_REG_PSTATE_CONTROL)).size(), 4u);
      EXPECT_EQ(writes_to(reg(orv::MI_REG_STUTTER_CONTROL2)).size(), 4u);
    } else {
      // The mark field starts at bit 15 on this generation, not at bit 16 as on the two-set ones,
      // so 0x24 is shifted by 15.
      EXPECT_EQ(rd(orv::MI_REG_NB_PSTATE_CONTROL), 0x111u | 0x24u << 15);
      EXPECT_EQ(rd(orv::MI_REG_STUTTER_CONTROL), 0x81u | 0x34u << 16);
      EXPECT_EQ(rd(orv::MI_REG_WATERMARK_SELECT), 3u << 8 | 3u << 16 | 3u);
      EXPECT_EQ(writes_to(reg(orv::MI_REG_NB_PSTATE_CONTROL)).size(), 4u);
    }
  }
}

TEST_F(DceMi, stutter_stays_off_when_the_display_core_disables_it) {
  auto dc = std::make_unique<orv::dc>();
  dc->debug.disable_stutter = true;
  ctx.dc = dc.get();
  for (const Gen* g : {&kDce11, &kDce12}) {
    orv::mem_input* m = make(*g);
    // Stutter starts enabled, so the sequence must actively clear bit 0; not setting it would not
    // be enough.
    poke(reg(orv::MI_REG_STUTTER_CONTROL), 0x1);
    run([&] { m->funcs->mem_input_program_display_marks(m, kNbp, kExit, kEnter, kUrgent, kLine); });
    // Only the enable goes away: the ignore-FBC bit 0x80 is still programmed.
    EXPECT_EQ(rd(orv::MI_REG_STUTTER_CONTROL) & 0x81, 0x80u) << g->name;
  }
  // `dc` is destroyed at the end of this body while the fixture lives on, so the context must not
  // keep pointing at it.
  ctx.dc = nullptr;
}

// --- page-table fetch ------------------------------------------------------------------------------

TEST_F(DceMi, pte_settings_by_format_array_mode_and_rotation) {
  struct Case {
    orv::surface_pixel_format format;
    u32 array_mode;
    orv::dc_rotation_angle rotation;
    // Page width and height as powers of two, then the minimum PTE count before a flip and the
    // requests per chunk. In the graphics rows a page holds 4096 bytes: 1024 x 1 pixels of 4
    // bytes, 256 x 8 of 2 bytes, or 64 x 64 of 1 byte. Rotating a linear surface by 90 degrees
    // drops the minimum from 8 to 0.
    u32 log2_w, log2_h, min_pte, req;
  };
  const Case cases[] = {
      // Linear 32 bpp: 1024 x 1, 8 PTEs.
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 0, orv::ROTATION_ANGLE_0, 10, 0, 8, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 1, orv::ROTATION_ANGLE_90, 10, 0, 0, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS, 0, orv::ROTATION_ANGLE_0, 12, 0, 8, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616, 0, orv::ROTATION_ANGLE_0, 9, 0, 8, 1},
      // 1D tiled.
      {orv::SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS, 2, orv::ROTATION_ANGLE_0, 9, 3, 1, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_RGB565, 3, orv::ROTATION_ANGLE_0, 8, 3, 2, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS, 5, orv::ROTATION_ANGLE_180, 7, 3, 4, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F, 2, orv::ROTATION_ANGLE_0, 6, 3, 4, 1},
      // 2D tiled.
      {orv::SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS, 4, orv::ROTATION_ANGLE_270, 6, 6, 8, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB1555, 4, orv::ROTATION_ANGLE_90, 6, 5, 16, 1},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 6, orv::ROTATION_ANGLE_0, 5, 5, 16, 1},
      {orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, 12, orv::ROTATION_ANGLE_0, 3, 5, 16, 1},
  };
  for (const Gen* g : {&kDce11, &kDce12}) {
    SCOPED_TRACE(g->name);
    orv::mem_input* m = make(*g);
    for (const Case& c : cases) {
      orv::dc_tiling_info tiling{};
      tiling.gfx8.array_mode = c.array_mode;
      // Bit 31 lies outside the fields of all three registers, so it must still be set after the
      // call if the driver merges its values.
      for (u32 i : {orv::MI_REG_PTE_CONTROL, orv::MI_REG_PTE_SIZE, orv::MI_REG_PTE_ARB}) poke(reg(i), 0x80000000u);
      run([&] { m->funcs->mem_input_program_pte_vm(m, c.format, &tiling, c.rotation); });
      EXPECT_EQ(rd(orv::MI_REG_PTE_CONTROL), 0x8000007Fu);
      // Width starts at bit 1, height at bit 5 and the minimum at bit 9. For the first row 10 << 1
      // | 0 << 5 | 8 << 9 is 0x1014.
      EXPECT_EQ(rd(orv::MI_REG_PTE_SIZE), 0x80000000u | c.log2_w << 1 | c.log2_h << 5 | c.min_pte << 9)
          << c.format << " mode " << c.array_mode;
      EXPECT_EQ(rd(orv::MI_REG_PTE_ARB), 0x80000000u | c.req | 0x7Fu << 8);
    }
  }
  // Without the page-table registers and fields nothing is written.
  for (const Gen* g : {&kDce8, &kDce10, &kDce6, &kDce112}) {
    orv::mem_input* m = make(*g);
    orv::dc_tiling_info tiling{};
    run([&] { m->funcs->mem_input_program_pte_vm(m, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, &tiling, orv::ROTATION_ANGLE_0); });
    EXPECT_TRUE(cgs.writes.empty()) << g->name;
    // Reads are checked too: with absent registers at address 0, even a read-modify-write that
    // changed nothing would access dword 0.
    EXPECT_TRUE(cgs.reads.empty()) << g->name;
  }
}

}  // namespace dce_mi_test
