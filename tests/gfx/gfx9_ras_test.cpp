// GFX 9 RAS on a scratch copy of a booted Zeda 10 record against the board's
// model: the CP ECC interrupt enable, the injection checks, the EDC counter
// read-out of the three generations, the address-translation counters, the
// 9.4.2 status read-out and the watchdog programming.  RAS stays off at boot,
// so each test turns it on in its copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "tests/soc15/soc15_fixture.h"

namespace gfx9_ras_test {

using orv::u32;

// A scratch record of `chip` on the Zeda 10 bases with RAS on for GFX
// (the state pointer only has to exist: no hook reads it).
orv::zeduve_device* chip(u32 c, bool ras = true) {
  orv::zeduve_device* a = st::scratch(zt::Board::adev(), c);
  orv::zeda10_reg_base_init(a);
  a->ras = ras ? reinterpret_cast<orv::zeduve_ras*>(a) : nullptr;
  a->ras_enabled = ras ? 1u << orv::ZEDUVE_RAS_BLOCK__GFX : 0;
  a->gfx.config.max_shader_engines = 4;
  a->gfx.config.max_sh_per_se = 1;
  a->gfx.config.max_cu_per_sh = 2;
  a->gfx.cu_info.max_waves_per_simd = 10;
  return a;
}

// Absolute byte offset of a GC register on the Zeda 10 bases.
u32 gc(u32 seg, u32 off) { return 4 * ((seg ? 0xA000u : 0x2000u) + off); }

}  // namespace gfx9_ras_test

TEST(Gfx9Ras, cp_ecc_enable_sets_and_clears_bit_14_of_the_five_registers) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    orv::zeduve_device* a = chip(orv::CHIP_ZEDA20);
    sim::Gpu& g = *b.gpu;
    const u32 regs[] = {gc(0, 0x106a), gc(0, 0x1085), gc(0, 0x1086), gc(0, 0x1087), gc(0, 0x1088)};
    for (u32 r : regs) g.regs().poke(r, 0x00000101);
    EXPECT_EQ(orv::gfx_v9_0_set_cp_ecc_error_state(a, nullptr, 0, 1), 0);
    for (u32 r : regs) EXPECT_EQ(g.regs().peek(r), 0x00004101u) << std::hex << r;
    // Another state writes nothing.
    const uint64_t acc = g.register_accesses();
    EXPECT_EQ(orv::gfx_v9_0_set_cp_ecc_error_state(a, nullptr, 0, 2), 0);
    EXPECT_EQ(g.register_accesses(), acc);
    EXPECT_EQ(orv::gfx_v9_0_set_cp_ecc_error_state(a, nullptr, 1, 0), 0);
    for (u32 r : regs) EXPECT_EQ(g.regs().peek(r), 0x00000101u) << std::hex << r;
    st::drop(a);
  });
}

TEST(Gfx9Ras, injection_refusals_by_row_and_error_type) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    orv::zeduve_device* a = chip(orv::CHIP_ZEDA20);
    struct Case {
      u32 sub_block, type;
      int r;   // 1: passed to the security processor (which has no RAS application here)
      const char* message;
    } cases[] = {
        {112, 2, -22, nullptr},
        {111, 2, -1, "GFX Subblock UTC_ATCL2_CACHE_4K_BANK, driver do not support type 0x2"},
        {54, 2, -1, "GFX Subblock GFX_TCA_HOLE_FIFO, hardware do not support type 0x2"},
        {13, 1, -1, "GFX Subblock GFX_CPG_TAG, hardware do not support type 0x1"},
        {13, 2, 1, nullptr}, {13, 4, 1, nullptr}, {13, 8, 1, nullptr},
        {54, 1, 1, nullptr}, {54, 8, 1, nullptr},
        {0, 8, -1, "GFX Subblock GFX_CPC_SCRATCH, driver do not support type 0x8"},
    };
    for (const Case& c : cases) {
      orv::ras_inject_info info = {};
      info.head.block = orv::ZEDUVE_RAS_BLOCK__GFX;
      info.head.type = c.type;
      info.head.sub_block_index = c.sub_block;
      const size_t before = c.message ? b.lines_with(c.message).size() : 0;
      const size_t refusals = b.lines_with("do not support type").size();
      const int r = orv::gfx_v9_0_ras_error_inject(a, &info);
      if (c.r == 1) EXPECT_EQ(b.lines_with("do not support type").size(), refusals) << c.sub_block << " " << c.type;
      else EXPECT_EQ(r, c.r) << c.sub_block << " " << c.type;
      if (c.message) EXPECT_EQ(b.lines_with(c.message).size(), before + 1) << c.message;
    }
    // RAS off: refused before any check.
    orv::zeduve_device* off = chip(orv::CHIP_ZEDA20, false);
    orv::ras_inject_info info = {};
    info.head.type = 2;
    info.head.sub_block_index = 13;
    EXPECT_EQ(orv::gfx_v9_0_ras_error_inject(off, &info), -22);
    EXPECT_EQ(orv::gfx_v9_4_ras_error_inject(off, &info), -22);
    EXPECT_EQ(orv::gfx_v9_4_2_ras_error_inject(off, &info), -22);
    st::drop(off);
    st::drop(a);
  });
}

// Block numbers above 13 and error types other than 0, 1, 2, 4, 8 become 0,
// each after one warning per flag pair.
TEST(Gfx9Ras, security_processor_ids_map_with_one_warning_each) {
  zt::Board b;
  b.run([&] {
    bool wb = false, wt = false;
    EXPECT_EQ(orv::gfx9_ta_block(13, &wb), 13u);
    EXPECT_EQ(orv::gfx9_ta_block(2, &wb), 2u);
    EXPECT_FALSE(wb);
    EXPECT_EQ(orv::gfx9_ta_block(20, &wb), 0u);
    EXPECT_EQ(orv::gfx9_ta_block(20, &wb), 0u);
    EXPECT_EQ(b.lines_with("RAS ERROR: unexpected block id 20").size(), 1u);
    for (orv::u32 t : {0u, 1u, 2u, 4u, 8u}) EXPECT_EQ(orv::gfx9_ta_error_type(t, &wt), t);
    EXPECT_FALSE(wt);
    EXPECT_EQ(orv::gfx9_ta_error_type(3, &wt), 0u);
    EXPECT_EQ(orv::gfx9_ta_error_type(16, &wt), 0u);
    EXPECT_EQ(b.lines_with("RAS ERROR: unexpected error type").size(), 1u);
  });
}

TEST(Gfx9Ras, gfx9_counters_count_their_fields_and_skip_fieldless_registers) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    orv::zeduve_device* a = chip(orv::CHIP_ZEDA20);
    sim::Gpu& g = *b.gpu;
    struct Case {
      u32 reg, value;
      unsigned long ce, ue;
      const char* line;
    } cases[] = {
        {0x118e, 0xc, 3, 0, "zeduve: GFX SubBlock CPC_SCRATCH, Instance[0][0], SEC 3"},
        {0x118e, 0x3, 0, 3, "zeduve: GFX SubBlock CPC_SCRATCH, Instance[0][0], DED 3"},
        {0x5c6, 0xffffffff, 0, 0, nullptr},
        {0x118d, 0x31, 4, 0, "zeduve: GFX SubBlock CPG_DMA_TAG, Instance[0][0], SEC 3"},   // and CPG_DMA_ROQ SEC 1
        {0x5c5, 0x13, 1, 3, "zeduve: GFX SubBlock GDS_MEM, Instance[0][0], SEC 1"},
    };
    for (const Case& c : cases) {
      g.regs().poke(gc(0, c.reg), c.value);
      orv::zeduve_ras_err_data err = {};
      err.ce_count = 99;
      err.ue_count = 99;
      const size_t before = c.line ? b.lines_with(c.line).size() : 0;
      EXPECT_EQ(orv::gfx_v9_0_query_ras_error_count(a, &err), 0);
      EXPECT_EQ(err.ce_count, c.ce) << std::hex << c.reg;
      EXPECT_EQ(err.ue_count, c.ue) << std::hex << c.reg;
      if (c.line) EXPECT_EQ(b.lines_with(c.line).size(), before + 1) << c.line;
      g.regs().poke(gc(0, c.reg), 0);
    }
    // Broadcast selection at the end.
    EXPECT_EQ(g.regs().peek(gc(1, 0x2200)), 0xE0000000u);
    // RAS off: -22 and no register access.
    orv::zeduve_device* off = chip(orv::CHIP_ZEDA20, false);
    const uint64_t acc = g.register_accesses();
    orv::zeduve_ras_err_data err = {};
    EXPECT_EQ(orv::gfx_v9_0_query_ras_error_count(off, &err), -22);
    orv::gfx_v9_0_reset_ras_error_count(off);
    EXPECT_EQ(orv::gfx_v9_4_query_ras_error_count(off, &err), -22);
    orv::gfx_v9_4_reset_ras_error_count(off);
    orv::gfx_v9_4_query_ras_error_status(off);
    EXPECT_EQ(orv::gfx_v9_4_2_query_ras_error_count(off, &err), -22);
    orv::gfx_v9_4_2_reset_ras_error_count(off);
    orv::gfx_v9_4_2_query_ras_error_status(off);
    orv::gfx_v9_4_2_reset_ras_error_status(off);
    EXPECT_EQ(g.register_accesses(), acc);
    st::drop(off);
    st::drop(a);
  });
}

// The address-translation counters: one memory at a time through the index
// register; the count register shows only the selected memory's counters.
TEST(Gfx9Ras, address_translation_counters_name_the_selected_memory) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    sim::Gpu& g = *b.gpu;
    struct Case {
      u32 chip, index_reg, count_reg, index, value;
      unsigned long ce, ue;
      const char* line;
    } cases[] = {
        {orv::CHIP_ZEDA20, 0x860, 0x862, 5, 2u << 12 | 1u << 14, 2, 1,
         "zeduve: Instance[5]: SubBlock UTC_VML2_BANK_CACHE_1_BIGK_MEM1, SEC 2"},
        {orv::CHIP_ZEDA20, 0x861, 0x863, 6, 1u << 14, 0, 1, "zeduve: Instance[6]: SubBlock UTC_VML2_RDIF_LOG_FIFO, DED 1"},
        // The 2M cache counts SEC only.
        {orv::CHIP_ZEDA20, 0x80f, 0x811, 3, 1u << 13 | 3u << 15 | 3u, 1, 0,
         "zeduve: Instance[3]: SubBlock UTC_ATCL2_CACHE_2M_BANK1_WAY1_MEM, SEC 1"},
        {orv::CHIP_ZEDA20, 0x80e, 0x810, 31, 2u << 15, 0, 2,
         "zeduve: Instance[31]: SubBlock UTC_ATCL2_CACHE_4K_BANK1_WAY1_MEM7, DED 2"},
        {orv::CHIP_VOVUDARU, 0x860, 0x863, 20, 2u << 12, 2, 0, "zeduve: Instance[20]: SubBlock UTC_VML2_IFIFO_GROUP4, SEC 2"},
        {orv::CHIP_VOVUDARU, 0x862, 0x865, 24, 1u << 12, 1, 0,
         "zeduve: Instance[24]: SubBlock UTCL2_ROUTER_GROUP24_VML2_REQ_FIFO24, SEC 1"},
        {orv::CHIP_VOVUDARU, 0x80f, 0x811, 2, 3u << 15, 0, 3,
         "zeduve: Instance[2]: SubBlock UTC_ATCL2_CACHE_2M_BANK1_WAY0_MEM, DED 3"},
    };
    for (const Case& c : cases) {
      orv::zeduve_device* a = chip(c.chip);
      const u32 idx = gc(0, c.index_reg);
      g.regs().on_read(gc(0, c.count_reg), [&g, idx, c](uint32_t, uint32_t) {
        return g.regs().peek(idx) == c.index ? c.value : 0u;
      });
      orv::zeduve_ras_err_data err = {};
      const size_t before = b.lines_with(c.line).size();
      if (c.chip == orv::CHIP_ZEDA20) EXPECT_EQ(orv::gfx_v9_0_query_ras_error_count(a, &err), 0);
      else EXPECT_EQ(orv::gfx_v9_4_query_ras_error_count(a, &err), 0);
      EXPECT_EQ(err.ce_count, c.ce) << c.line;
      EXPECT_EQ(err.ue_count, c.ue) << c.line;
      EXPECT_EQ(b.lines_with(c.line).size(), before + 1) << c.line;
      EXPECT_EQ(g.regs().peek(idx), 255u) << "deselected at the end";
      g.regs().on_read(gc(0, c.count_reg), [](uint32_t, uint32_t stored) { return stored; });
      st::drop(a);
    }
  });
}

// 9.4.2: a counter is cleared by writing 0 after it was read; a one-bit field
// counts 1; the reset only writes.
TEST(Gfx9Ras, derareriz_counters_clear_by_writing_zero) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    orv::zeduve_device* a = chip(orv::CHIP_DERARERIZ);
    sim::Gpu& g = *b.gpu;
    g.regs().poke(gc(0, 0x5c7), 0x5);
    g.regs().poke(gc(1, 0x4d40), 0x2);   // RLCG_INSTR_RAM SEC 2, in segment 1
    unsigned long sec = 0, ded = 0;
    EXPECT_EQ(orv::gfx_v9_4_2_query_sram_edc_count(a, &sec, &ded), 0);
    EXPECT_EQ(sec, 2u);
    EXPECT_EQ(ded, 2u);
    EXPECT_EQ(b.lines_with("GFX SubBlock GDS_ME0_GFXHP3D_PIX_DED, Instance[0][0], DED 1").size(), 1u);
    EXPECT_EQ(b.lines_with("GFX SubBlock GDS_ME0_CS_DED, Instance[0][0], DED 1").size(), 1u);
    EXPECT_EQ(b.lines_with("GFX SubBlock RLCG_INSTR_RAM, Instance[0][0], SEC 2").size(), 1u);
    EXPECT_EQ(g.regs().peek(gc(0, 0x5c7)), 0u);
    EXPECT_EQ(g.regs().peek(gc(1, 0x4d40)), 0u);

    // The address-translation block table: instance j of type 0 is bank
    // j / 4, way (j / 2) mod 2, memory j mod 2; its data register is cleared
    // with 0x10000 after a non-zero read.
    struct Inst {
      u32 type, j, bank, way, mem;
    } insts[] = {{0, 15, 3, 1, 1}, {0, 13, 3, 0, 1}, {5, 127, 7, 1, 7}, {2, 35, 17, 0, 1}, {3, 5, 2, 1, 0}};
    for (const Inst& i : insts) {
      u32 bank, way, mem;
      orv::gfx_v9_4_2_utc_instance(i.type, i.j, &bank, &way, &mem);
      EXPECT_EQ(bank, i.bank) << i.type << " " << i.j;
      EXPECT_EQ(way, i.way) << i.type << " " << i.j;
      EXPECT_EQ(mem, i.mem) << i.type << " " << i.j;
    }
    const u32 idx = gc(0, 0x861), data = gc(0, 0x864);
    std::vector<u32> writes;
    g.regs().on_read(data, [&g, idx](uint32_t, uint32_t) { return g.regs().peek(idx) == 15 ? (1u << 12 | 2u << 14) : 0u; });
    g.regs().on_write(data, [&writes](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
    EXPECT_EQ(orv::gfx_v9_4_2_query_utc_edc_count(a, &sec, &ded), 0);
    EXPECT_EQ(sec, 1u);
    EXPECT_EQ(ded, 2u);
    EXPECT_EQ(writes, (std::vector<u32>{0x10000}));
    EXPECT_EQ(b.lines_with("zeduve: GFX SubBlock UTC_VML2_BANK_CACHE_3_4K_MEM1, SED 1, DED 2").size(), 1u);
    // Without outputs every instance of the block is cleared without a read.
    writes.clear();
    orv::gfx_v9_4_2_reset_ras_error_count(a);
    EXPECT_EQ(writes, std::vector<u32>(32, 0x10000));
    g.regs().on_read(data, [](uint32_t, uint32_t stored) { return stored; });
    g.regs().on_write(data, [](uint32_t, uint32_t, uint32_t) {});
    st::drop(a);
  });
}

TEST(Gfx9Ras, derareriz_status_read_out_logs_and_clears) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    orv::zeduve_device* a = chip(orv::CHIP_DERARERIZ);
    sim::Gpu& g = *b.gpu;
    std::vector<u32> ea_writes;
    g.regs().on_write(gc(0, 0x712), [&ea_writes](uint32_t, uint32_t v, uint32_t) { ea_writes.push_back(v); });
    g.regs().poke(gc(0, 0x712), 0x800);   // only the clear bit: nothing to report
    g.regs().poke(gc(0, 0x869), 0x5);
    g.regs().poke(gc(0, 0x30c), 1u << 3);   // wave slot 3 timed out on every CU
    orv::gfx_v9_4_2_query_ras_error_status(a);
    EXPECT_EQ(b.lines_with("GCEA err detected").size(), 0u);
    EXPECT_EQ(ea_writes, std::vector<u32>(16, 0x800));
    EXPECT_EQ(b.lines_with("zeduve: GFX UTCL2 Mem Ecc Status: 0x5!").size(), 1u);
    EXPECT_EQ(g.regs().peek(gc(0, 0x869)), 3u);
    EXPECT_EQ(b.lines_with("zeduve: GFX Watchdog Timeout: SE 0, SH 0, CU 0").size(), 1u);
    // Slot 3 of 10 waves per SIMD: SIMD 0, wave 3.
    EXPECT_EQ(b.lines_with("zeduve: \t SIMD 0, Wave 3: status").size(), 1u);
    EXPECT_EQ(g.regs().peek(gc(0, 0x30c)), 0u);

    // A read-response error is reported and still cleared by the write-back.
    ea_writes.clear();
    g.regs().poke(gc(0, 0x712), 0x3);
    orv::gfx_v9_4_2_query_ras_error_status(a);
    EXPECT_EQ(b.lines_with("zeduve: GCEA err detected at instance: 0, status: 0x3!").size(), 1u);
    ASSERT_FALSE(ea_writes.empty());
    EXPECT_EQ(ea_writes[0], 0x803u);
    g.regs().on_write(gc(0, 0x712), [](uint32_t, uint32_t, uint32_t) {});
    st::drop(a);
  });
}

TEST(Gfx9Ras, watchdog_written_to_every_shader_engine) {
  zt::Board b;
  b.run([&] {
    using namespace gfx9_ras_test;
    orv::zeduve_device* a = chip(orv::CHIP_DERARERIZ, false);   // no RAS check
    sim::Gpu& g = *b.gpu;
    std::vector<std::pair<u32, u32>> writes;   // (selection, value)
    g.regs().on_write(gc(0, 0x30b), [&](uint32_t, uint32_t v, uint32_t) { writes.push_back({g.regs().peek(gc(1, 0x2200)), v}); });
    orv::zeduve_watchdog_timer saved = orv::zeduve_watchdog_timer_setting;
    orv::zeduve_watchdog_timer_setting = {true, 0};
    orv::gfx_v9_4_2_enable_watchdog_timer(a);
    orv::gfx_v9_4_2_enable_watchdog_timer(a);
    orv::zeduve_watchdog_timer_setting = saved;
    const std::vector<std::pair<u32, u32>> want = {{0x60000000, 0x63}, {0x60010000, 0x63}, {0x60020000, 0x63}, {0x60030000, 0x63}};
    ASSERT_EQ(writes.size(), 8u);
    const std::vector<std::pair<u32, u32>> first(writes.begin(), writes.begin() + 4);
    EXPECT_EQ(first, want);
    EXPECT_EQ(b.lines_with("zeduve: Watchdog period range is 1 to 0x23").size(), 1u);
    EXPECT_EQ(g.regs().peek(gc(1, 0x2200)), 0xE0000000u);
    g.regs().on_write(gc(0, 0x30b), [](uint32_t, uint32_t, uint32_t) {});
    st::drop(a);
  });
}
