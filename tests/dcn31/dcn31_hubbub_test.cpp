// DCN 3.1 hub arbiter: its table and sizes, DET and compressed-buffer
// segments with the grow-only-when-safe rule and the DET waits, start-up
// read-back, the DCN 3.1 watermark layout and clamps, the p-state check on
// bit 26 with its force and release, the reference clock, DCC against the
// 384 KB DET and the system context with VMIDs 0 and 15.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "tests/dcn_hub/dcn_hub_rig.h"
#include "tests/support/call_ref.h"

namespace dcn31hubbub {

using dcnhub::u32;
namespace r20 = orv::regs::dcn20;
namespace r21 = orv::regs::dcn21;
namespace r31 = orv::regs::dcn31;

// Exercises the hub arbiter through its function table against modelled registers, checking the
// values left behind, the order of writes and the number of reads. SetUp builds the hub once per
// test. After that the driver's own cache in hb, holding DET sizes, compressed-buffer size and
// watermarks, decides what the next call does, so the sequence of calls within a test matters.
// Tests use peek and poke to look at or prepare registers directly, and clear the write log or
// read count just before the call they want to measure.
class Dcn31Hubbub : public dcnhub::HubTest {
 protected:
  orv::dcn_hubbub_registers bregs{};
  orv::dcn_hubbub_shift shift{};
  orv::dcn_hubbub_mask mask{};
  orv::dcn_vmid_registers vregs[16]{};
  orv::dcn_vmid_shift vshift{};
  orv::dcn_vmid_mask vmask{};
  orv::dcn31_hubbub hb{};
  orv::hubbub* h = &hb.hb2.hb.base;

  // Indexed by pipe instance, in the same order as the det_size cache.
  static constexpr u32 kDetReg[4] = {r31::HUBBUB_DCHUBBUB_DET0_CTRL, r31::HUBBUB_DCHUBBUB_DET1_CTRL,
                                     r31::HUBBUB_DCHUBBUB_DET2_CTRL, r31::HUBBUB_DCHUBBUB_DET3_CTRL};

  void SetUp() override {
    HubTest::SetUp();
    orv::dcn31_hubbub_regs_init(&bregs, dcnhub::kSeg2);
    orv::dcn31_hubbub_shift_mask_init(&shift, &mask);
    // The last three arguments are sizes in KB. The DET size becomes 384 x 1024 = 393216 bytes,
    // the pixel chunk 8 x 1024 = 8192 bytes, and the 1792 KB buffer 1792 / 64 = 28 segments.
    orv::hubbub31_construct(&hb, &ctx, &bregs, &shift, &mask, 384, 8, 1792);
    orv::dcn20_vmid_shift_mask_init(&vshift, &vmask);
    for (u32 i = 0; i < 16; ++i) {
      orv::dcn20_vmid_regs_init(&vregs[i], dcnhub::kSeg2, i);
      // The hub receives pointers into the fixture's own tables, so these must live as long as the
      // hub does. Each VMID has its own register block but shares the shift and mask tables.
      hb.hb2.vmid[i] = {&ctx, &vregs[i], &vshift, &vmask};
    }
  }
  static constexpr u32 reg(u32 rel) { return hubbub(rel); }
  // The hardware takes a programmed DET size at once.
  void dets_follow() {
    // Register numbers count 32-bit words while the hooks take byte offsets, hence the factor of
    // 4. The hook copies the programmed size in bits 0 to 4 into the reported size in bits 16 to
    // 20, so writing 3 reads back as 0x00030003 and a wait on the DET ends at once.
    for (u32 r : kDetReg)
      regs.on_write(4 * reg(r), [this](u32 off, u32 v, u32) {
        regs.poke(off, (v & ~0x001F0000u) | ((v & 0x1Fu) << 16));
      });
  }
  // This is the size the driver asked for, in 64 KB segments. The size the hardware reports sits
  // in bits 16 to 20 and is not looked at here.
  u32 det_field(int i) const { return peek(reg(kDetReg[i])) & 0x1F; }
  u32 compbuf() const { return peek(reg(r31::HUBBUB_DCHUBBUB_COMPBUF_CTRL)) & 0x1F; }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

TEST_F(Dcn31Hubbub, construct_sets_table_index_and_sizes) {
  EXPECT_EQ(hb.hb2.hb.debug_test_index_pstate, 6u);
  EXPECT_EQ(hb.hb2.detile_buf_size, 393216u);
  EXPECT_EQ(hb.pixel_chunk_size, 8192u);
  EXPECT_EQ(hb.crb_size_segs, 28u);
  // Comparing addresses fixes which generation's routine fills each slot. The slots expected to be
  // null matter as well: filling one would offer callers an operation this hub does not provide
  // today.
  const orv::hubbub_funcs* f = h->funcs;
  EXPECT_EQ(f->update_dchub, &orv::hubbub2_update_dchub);
  EXPECT_EQ(f->init_dchub_sys_ctx, &orv::hubbub31_init_dchub_sys_ctx);
  EXPECT_EQ(f->init_vm_ctx, &orv::hubbub2_init_vm_ctx);
  EXPECT_EQ(f->get_dcc_compression_cap, &orv::hubbub31_get_dcc_compression_cap);
  EXPECT_EQ(f->dcc_support_swizzle, &orv::hubbub3_dcc_support_swizzle);
  EXPECT_EQ(f->dcc_support_pixel_format, &orv::hubbub2_dcc_support_pixel_format);
  EXPECT_EQ(f->wm_read_state, &orv::hubbub21_wm_read_state);
  EXPECT_EQ(f->get_dchub_ref_freq, &orv::hubbub31_get_dchub_ref_freq);
  EXPECT_EQ(f->program_watermarks, &orv::hubbub31_program_watermarks);
  EXPECT_EQ(f->is_allow_self_refresh_enabled, &orv::hubbub1_is_allow_self_refresh_enabled);
  EXPECT_EQ(f->set_self_refresh_allowed, &orv::hubbub1_set_self_refresh_allowed);
  EXPECT_EQ(f->verify_allow_pstate_change_high, &orv::hubbub31_verify_allow_pstate_change_high);
  EXPECT_EQ(f->apply_DEDCN21_147_wa, nullptr);
  EXPECT_EQ(f->slot13, nullptr);
  EXPECT_EQ(f->hubbub_read_state, &orv::hubbub2_read_state);
  EXPECT_EQ(f->force_pstate_change_control, nullptr);
  EXPECT_EQ(f->init_watermarks, nullptr);
  EXPECT_EQ(f->program_det_size, &orv::hubbub31_program_det_size);
  EXPECT_EQ(f->program_compbuf_size, &orv::dcn31_program_compbuf_size);
  EXPECT_EQ(f->slot19, &orv::hubbub31_init);
  EXPECT_EQ(f->slot20, nullptr);
}

TEST_F(Dcn31Hubbub, init_reads_back_sizes_and_sets_reserve_and_det_depth) {
  // The four DETs report 3, 4, 5 and 6 segments in their upper field while the programmed field
  // stays 0. The cache must therefore come from what the hardware reports, not from what was last
  // requested.
  for (int i = 0; i < 4; ++i) poke(reg(kDetReg[i]), u32(3 + i) << 16);
  poke(reg(r31::HUBBUB_DCHUBBUB_COMPBUF_CTRL), 9u << 8);
  // These bits lie outside the two values written. They must vanish, which shows the register is
  // written whole, unlike the debug control below, where the existing bits have to survive.
  poke(reg(r31::HUBBUB_DCHUBBUB_COMPBUF_RESERVE), 0xFC00FC00u);
  poke(reg(r31::HUBBUB_DCHUBBUB_DEBUG_CTRL_0), 0x8000000Fu);
  // In this table slot19 is the start-up routine, hubbub31_init.
  run([&] { h->funcs->slot19(h); });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hb.det_size[i], u32(3 + i)) << i;
  EXPECT_EQ(hb.compbuf_size_segments, 9u);
  // A set: 8192 / 32 and 8192 / 128 over zero.
  EXPECT_EQ(peek(reg(r31::HUBBUB_DCHUBBUB_COMPBUF_RESERVE)), 256u | 64u << 16);
  // An update: the neighbouring bits stay.
  EXPECT_EQ(peek(reg(r31::HUBBUB_DCHUBBUB_DEBUG_CTRL_0)), 0x8000000Fu | 0x17Fu << 16);
}

TEST_F(Dcn31Hubbub, det_size_rounds_up_to_segments_and_ignores_other_pipes) {
  // Sizes round up to whole 64 KB segments: 64 gives 1, 65 gives 2 and 384 gives 6. A size of 0 is
  // accepted and gives 0 segments.
  struct Case {
    int inst;
    unsigned kb;
    u32 segs;
  } cases[] = {{0, 1, 1}, {1, 64, 1}, {2, 65, 2}, {3, 384, 6}, {0, 0, 0}, {3, 1792, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kb);
    poke(reg(kDetReg[c.inst]), 0xABC00000u);
    run([&] { h->funcs->program_det_size(h, c.inst, c.kb); });
    EXPECT_EQ(hb.det_size[c.inst], c.segs);
    EXPECT_EQ(peek(reg(kDetReg[c.inst])), 0xABC00000u | c.segs);   // an update
  }
  // The copy covers the whole hub, so an instance outside 0 to 3 has to leave the cache unchanged
  // as well as write no register.
  const orv::dcn31_hubbub before = hb;
  cgs.writes.clear();
  run([&] {
    h->funcs->program_det_size(h, 4, 192);
    h->funcs->program_det_size(h, -1, 192);
  });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(std::memcmp(&before, &hb, sizeof(hb)), 0);
}

TEST_F(Dcn31Hubbub, compbuf_grows_only_when_declared_safe_and_shrinks_always) {
  // Without this the reported sizes would stay at 0, and every growth below would sit through the
  // full wait for each DET.
  dets_follow();
  run([&] {
    for (int i = 0; i < 4; ++i) h->funcs->program_det_size(h, i, 192);   // 3 segments each
  });
  // Growing without the caller's word leaves register and cache alone.
  cgs.writes.clear();
  run([&] { h->funcs->program_compbuf_size(h, 640, false); });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(hb.compbuf_size_segments, 0u);
  // Declared safe: 640 KB is 10 segments; 65 KB two; 1 KB one.
  struct Case {
    unsigned kb;
    bool safe;
    u32 segs;
  } cases[] = {{640, true, 10}, {65, false, 2}, {1, true, 1}, {64, false, 1}, {65, true, 2}};
  // The rows run as a chain, each starting from the size the previous one left: 0 to 10, down to
  // 2, down to 1, 1 again, then up to 2. Only the first and last grow, and both are declared safe.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kb);
    run([&] { h->funcs->program_compbuf_size(h, c.kb, c.safe); });
    EXPECT_EQ(compbuf(), c.segs);
    EXPECT_EQ(hb.compbuf_size_segments, c.segs);
  }
}

TEST_F(Dcn31Hubbub, growing_compbuf_waits_for_each_det_then_programs_anyway) {
  // The DETs report a size other than the recorded one: every wait runs out.
  hb.det_size[0] = 2;
  hb.det_size[1] = 2;
  hb.det_size[2] = 2;
  hb.det_size[3] = 2;
  cgs.reads = 0;
  run([&] { h->funcs->program_compbuf_size(h, 256, true); });
  EXPECT_GE(cgs.reads, 400);
  EXPECT_EQ(compbuf(), 4u);
  EXPECT_EQ(hb.compbuf_size_segments, 4u);
  // Reporting the recorded sizes: one read each, then the program.
  for (int i = 0; i < 4; ++i) poke(reg(kDetReg[i]), 2u << 16);
  cgs.reads = 0;
  cgs.writes.clear();
  run([&] { h->funcs->program_compbuf_size(h, 320, true); });
  // Four reads go to the DETs, one for each. The other two leave room for accesses to the
  // compressed-buffer register itself.
  EXPECT_LE(cgs.reads, 6);
  EXPECT_EQ(written(), std::vector<u32>{reg(r31::HUBBUB_DCHUBBUB_COMPBUF_CTRL)});
  EXPECT_EQ(compbuf(), 5u);
  // A shrink reads no DET.
  cgs.reads = 0;
  run([&] { h->funcs->program_compbuf_size(h, 64, false); });
  EXPECT_LE(cgs.reads, 2);
  EXPECT_EQ(compbuf(), 1u);
}

TEST_F(Dcn31Hubbub, compbuf_of_the_same_size_is_programmed_without_det_waits) {
  // Only the cache is set, and the register still holds 0. 150 KB rounds up to 3 segments and
  // equals the cache, so the call counts neither as growth, which would need the safe flag, nor as
  // a reason to wait.
  hb.compbuf_size_segments = 3;
  for (bool safe : {false, true}) {
    SCOPED_TRACE(safe);
    cgs.reads = 0;
    cgs.writes.clear();
    run([&] { h->funcs->program_compbuf_size(h, 150, safe); });
    EXPECT_EQ(written(), std::vector<u32>{reg(r31::HUBBUB_DCHUBBUB_COMPBUF_CTRL)});
    EXPECT_LE(cgs.reads, 2);   // no DET poll
    EXPECT_EQ(compbuf(), 3u);
  }
}

// Each warning site fires once per process, and only this test reaches
// them; so a site that warned too early shows as a missing warning here.
TEST_F(Dcn31Hubbub, overcommitted_segments_and_buffer_errors_warn) {
  dets_follow();
  // Runs the calls and counts the warnings they logged. The case that expects none has to come
  // first, since a site that has fired once stays silent afterwards.
  auto warnings = [&](orvtest::CallRef<void()> fn) { return dctest::count_of(on_board(fn), "WARNING"); };
  EXPECT_EQ(warnings([&] {
              for (int i = 0; i < 3; ++i) h->funcs->program_det_size(h, i, 384);   // 18 segments
              h->funcs->program_compbuf_size(h, 256, true);                      // 22
              h->funcs->program_det_size(h, 3, 384);                             // 28: the whole buffer
              h->funcs->program_compbuf_size(h, 256, false);                     // 28 again
            }),
            0);
  EXPECT_EQ(warnings([&] { h->funcs->program_det_size(h, 3, 448); }), 1);          // 29
  EXPECT_EQ(warnings([&] { h->funcs->program_compbuf_size(h, 320, true); }), 1);   // 30
  EXPECT_EQ(compbuf(), 5u);   // programmed anyway
  // The buffer reports a configuration error.
  regs.on_write(4 * reg(r31::HUBBUB_DCHUBBUB_COMPBUF_CTRL), [this](u32 off, u32 v, u32) { regs.poke(off, v | 1u << 31); });
  // DET 3 is cut to one segment first, so the final total is 18 + 1 + 1 = 20 of 28. Overcommitment
  // is thus ruled out, and the one warning has to come from the error bit.
  EXPECT_EQ(warnings([&] { h->funcs->program_det_size(h, 3, 64); h->funcs->program_compbuf_size(h, 64, false); }), 1);
}

TEST_F(Dcn31Hubbub, watermarks_program_each_register_with_its_clamp) {
  orv::dcn_watermark_set wm{};
  orv::dcn_watermarks* sets[4] = {&wm.a, &wm.b, &wm.c, &wm.d};
  // Each set gets slightly different figures, so a value written to another set's register would
  // be noticed. Times become cycles as ns x MHz / 1000 with the fraction dropped: at 100 MHz, 5010
  // ns gives 501, and 4003 ns gives 400.
  for (int i = 0; i < 4; ++i) {
    orv::dcn_watermarks& s = *sets[i];
    s.urgent_ns = 1000 * (i + 1);                 // 100 cycles per us at 100 MHz
    s.frac_urg_bw_flip = 11 + i;
    s.frac_urg_bw_nom = 21 + i;
    s.urgent_latency_ns = 4000 + i;
    s.cstate_enter_plus_exit_ns = 5000 + 10 * i;
    s.cstate_exit_ns = 6000 + 10 * i;
    s.cstate_enter_plus_exit_z8_ns = 7000 + 10 * i;
    s.cstate_exit_z8_ns = 8000 + 10 * i;
    s.pstate_change_ns = 9000 + 10 * i;
  }
  wm.d.urgent_ns = 200000;           // 20000 cycles: clamped to 0x3FFF
  wm.d.urgent_latency_ns = 170000;   // 17000 cycles: clamped to 0x3FFF
  wm.c.cstate_exit_z8_ns = 700000;   // 70000 cycles: clamped to 0xFFFF
  wm.b.pstate_change_ns = 800000;    // clamped to 0xFFFF
  bool pending = true;
  // All cached values start at zero, so nothing here is a reduction and the false safe-to-lower
  // flag holds nothing back.
  run([&] { pending = h->funcs->program_watermarks(h, &wm, 100, false); });
  EXPECT_FALSE(pending);
  const char S[4] = {'A', 'B', 'C', 'D'};
  struct Reg {
    u32 rel[4];
  };
// The registers are declared in three generations' headers, so each macro collects the A to D
// addresses of one watermark from its own namespace.
#define R4(name) Reg{{r20::HUBBUB_##name##_A, r20::HUBBUB_##name##_B, r20::HUBBUB_##name##_C, r20::HUBBUB_##name##_D}}
#define R4_21(name) Reg{{r21::HUBBUB_##name##_A, r21::HUBBUB_##name##_B, r21::HUBBUB_##name##_C, r21::HUBBUB_##name##_D}}
#define R4_31(name) Reg{{r31::HUBBUB_##name##_A, r31::HUBBUB_##name##_B, r31::HUBBUB_##name##_C, r31::HUBBUB_##name##_D}}
  const Reg urgent = R4(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK), flip = R4_21(DCHUBBUB_ARB_FRAC_URG_BW_FLIP),
            nom = R4_21(DCHUBBUB_ARB_FRAC_URG_BW_NOM), trip = R4_21(DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY),
            sr_enter = R4(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK), sr_exit = R4(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK),
            z8_enter = R4_31(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_Z8),
            z8_exit = R4_31(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8),
            dram = R4(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK);
#undef R4
#undef R4_21
#undef R4_31
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(S[i]);
    EXPECT_EQ(peek(reg(urgent.rel[i])), i == 3 ? 0x3FFFu : u32(100 * (i + 1)));
    EXPECT_EQ(peek(reg(flip.rel[i])), u32(11 + i));
    EXPECT_EQ(peek(reg(nom.rel[i])), u32(21 + i));
    EXPECT_EQ(peek(reg(trip.rel[i])), i == 3 ? 0x3FFFu : 400u);
    EXPECT_EQ(peek(reg(sr_enter.rel[i])), u32(500 + i));
    EXPECT_EQ(peek(reg(sr_exit.rel[i])), u32(600 + i));
    EXPECT_EQ(peek(reg(z8_enter.rel[i])), u32(700 + i));
    EXPECT_EQ(peek(reg(z8_exit.rel[i])), i == 2 ? 0xFFFFu : u32(800 + i));
    EXPECT_EQ(peek(reg(dram.rel[i])), i == 1 ? 0xFFFFu : u32(900 + i));
  }
  // The cache holds the nanoseconds asked for.
  EXPECT_EQ(hb.hb2.hb.watermarks.d.urgent_ns, 200000u);
  EXPECT_EQ(hb.hb2.hb.watermarks.c.cstate_exit_z8_ns, 700000u);
  EXPECT_EQ(hb.hb2.hb.watermarks.b.cstate_exit_z8_ns, 8010u);
  // Urgent group, stutter group, DRAM group, then the self-refresh control.
  const std::vector<u32> w = written();
  // Gives the position of the first write to a register, or the length of the list if there was
  // none. The value checks above show that the registers compared here were in fact written.
  auto at = [&](u32 r) { return std::find(w.begin(), w.end(), reg(r)) - w.begin(); };
  EXPECT_LT(at(trip.rel[3]), at(sr_enter.rel[0]));
  EXPECT_LT(at(urgent.rel[0]), at(flip.rel[0]));
  EXPECT_LT(at(flip.rel[0]), at(nom.rel[0]));
  EXPECT_LT(at(nom.rel[0]), at(trip.rel[0]));
  EXPECT_LT(at(trip.rel[0]), at(urgent.rel[1]));
  EXPECT_LT(at(sr_enter.rel[0]), at(sr_exit.rel[0]));
  EXPECT_LT(at(sr_exit.rel[0]), at(z8_enter.rel[0]));
  EXPECT_LT(at(z8_enter.rel[0]), at(z8_exit.rel[0]));
  // The last exit watermark of set D must precede the first DRAM watermark of set A: the stutter
  // group is finished for all four sets before the next group begins.
  EXPECT_LT(at(z8_exit.rel[3]), at(dram.rel[0]));
  EXPECT_EQ(w.back(), reg(r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL));
}

TEST_F(Dcn31Hubbub, lower_watermark_waits_until_safe_and_reports_pending) {
  orv::dcn_watermark_set wm{};
  wm.a.urgent_ns = 5000;
  wm.b.cstate_exit_z8_ns = 5000;
  wm.c.urgent_latency_ns = 3000;
  wm.d.pstate_change_ns = 5000;
  run([&] { h->funcs->program_watermarks(h, &wm, 100, false); });
  struct Case {
    const char* name;
    void (*lower)(orv::dcn_watermark_set&);
    u32 rel;
    // The register must keep the count from the first programming: 5000 ns gives 500 cycles and
    // 3000 ns gives 300.
    u32 programmed;
  } cases[] = {
      {"urgent", [](orv::dcn_watermark_set& s) { s.a.urgent_ns = 1000; }, r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A,
       500},
      {"z8_exit", [](orv::dcn_watermark_set& s) { s.b.cstate_exit_z8_ns = 1000; },
       r31::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_B, 500},
      // Signed: a negative latency is lower than 3000.
      {"latency_negative", [](orv::dcn_watermark_set& s) { s.c.urgent_latency_ns = -5; },
       r21::HUBBUB_DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_C, 300},
      {"dram", [](orv::dcn_watermark_set& s) { s.d.pstate_change_ns = 10; },
       r20::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the full set and lowers one field, so a pending result can be traced
    // to that field alone.
    orv::dcn_watermark_set lower = wm;
    c.lower(lower);
    const orv::dcn_watermarks cached_before = hb.hb2.hb.watermarks.a;
    bool pending = false;
    run([&] { pending = h->funcs->program_watermarks(h, &lower, 100, false); });
    EXPECT_TRUE(pending);
    EXPECT_EQ(peek(reg(c.rel)), c.programmed);
    EXPECT_EQ(std::memcmp(&cached_before, &hb.hb2.hb.watermarks.a, sizeof(cached_before)), 0);
    // The same values again: nothing pending, no watermark written.
    cgs.writes.clear();
    // Sending the original values again also shows that the refused reduction did not enter the
    // cache. If it had, these values would count as a raise and a watermark register would be
    // written.
    run([&] { pending = h->funcs->program_watermarks(h, &wm, 100, false); });
    EXPECT_FALSE(pending);
    EXPECT_EQ(written(), std::vector<u32>{reg(r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL)});
  }
  // Safe to lower: everything lands.
  orv::dcn_watermark_set low{};
  low.a.urgent_ns = 1000;
  low.c.urgent_latency_ns = -5;
  bool pending = true;
  run([&] { pending = h->funcs->program_watermarks(h, &low, 100, true); });
  EXPECT_FALSE(pending);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A)), 100u);
  EXPECT_EQ(peek(reg(r31::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_Z8_B)), 0u);
  EXPECT_EQ(hb.hb2.hb.watermarks.c.urgent_latency_ns, -5);
}

TEST_F(Dcn31Hubbub, watermarks_follow_the_stutter_debug_option) {
  orv::dcn_watermark_set wm{};
  for (bool disable : {false, true}) {
    core.debug.disable_stutter = disable;
    // Cleared before each round, so the bits found afterwards come from this call and not from the
    // previous one.
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL), 0);
    run([&] { h->funcs->program_watermarks(h, &wm, 100, true); });
    // Self-refresh forced off (force enable, value 0) only when disabled.
    EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL)), disable ? 0x2u : 0x0u);
  }
}

TEST_F(Dcn31Hubbub, pstate_check_reads_bit_26_and_warns_after_40_waits) {
  struct Case {
    // There is one wait between two reads, so success at read 41 means 40 waits and no warning,
    // while read 42 means 41 waits and a warning that names 41 us. Read 100 is the last that can
    // still succeed.
    int allowed_at_read;   // 1-based
    bool warns;
  } cases[] = {{1, false}, {41, false}, {42, true}, {100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed_at_read);
    int reads = 0;
    regs.on_read(4 * reg(r20::HUBBUB_DCHUBBUB_TEST_DEBUG_DATA), [&](u32, u32) {
      ++reads;
      // Until the state is allowed, the hook returns another bit instead of zero, so a check for
      // any non-zero value would wrongly succeed on the first read.
      return reads >= c.allowed_at_read ? (1u << 26) : (1u << 30);
    });
    bool ok = false;
    const std::string board = on_board([&] { ok = h->funcs->verify_allow_pstate_change_high(h); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(reads, c.allowed_at_read);
    EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_TEST_DEBUG_INDEX)), 6u);
    const std::string line = "pstate took longer than expected ~" + std::to_string(c.allowed_at_read - 1) + "us";
    EXPECT_EQ(board.find(line) != std::string::npos, c.warns) << board;
    EXPECT_EQ(board.find("pstate took longer") != std::string::npos, c.warns) << board;
  }
}

TEST_F(Dcn31Hubbub, pstate_never_allowed_is_forced_then_released_next_call) {
  int reads = 0;
  // The read hook captures this by reference, so changing it between calls changes what the same
  // hook reports.
  bool allow = false;
  regs.on_read(4 * reg(r20::HUBBUB_DCHUBBUB_TEST_DEBUG_DATA), [&](u32, u32) {
    ++reads;
    return allow ? (1u << 26) : 0x40000000u;
  });
  const u32 cntl = reg(r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL);
  poke(cntl, 0x3u);   // self-refresh force bits, not touched
  bool ok = true;
  std::string board = on_board([&] { ok = h->funcs->verify_allow_pstate_change_high(h); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(reads, 100);
  // The initial 0x3 is kept and 0x30 is added, so the p-state force uses bits 4 and 5 and leaves
  // the self-refresh bits alone.
  EXPECT_EQ(peek(cntl), 0x33u);
  EXPECT_NE(board.find("pstate TEST_DEBUG_DATA: 0x40000000"), std::string::npos) << board;
  // The next check releases the force first, whatever it then reads.
  allow = true;
  cgs.writes.clear();
  board = on_board([&] { ok = h->funcs->verify_allow_pstate_change_high(h); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(peek(cntl), 0x3u);
  // The release has to come before the debug index is written, otherwise the new reading would be
  // taken while the p-state was still being forced.
  EXPECT_EQ(written().front(), cntl);
  // Released: a further check does not touch the control.
  cgs.writes.clear();
  run([&] { ok = h->funcs->verify_allow_pstate_change_high(h); });
  EXPECT_EQ(written(), std::vector<u32>{reg(r20::HUBBUB_DCHUBBUB_TEST_DEBUG_INDEX)});
}

TEST_F(Dcn31Hubbub, reference_clock_comes_from_the_hub_timer) {
  // Of the dividers tried, only 2 halves the 24000 kHz clock, and only while the timer is enabled.
  // The 100000 passed to the call does not appear in any result.
  struct Case {
    bool enable;
    u32 div;
    unsigned khz;
  } cases[] = {{true, 2, 12000}, {true, 1, 24000}, {true, 0, 24000}, {true, 3, 24000}, {false, 2, 24000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.div);
    poke(reg(r20::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL), (c.enable ? 1u << 12 : 0u) | c.div);
    unsigned out = 0;
    run([&] { h->funcs->get_dchub_ref_freq(h, 100000, &out); });
    EXPECT_EQ(out, c.khz);
  }
}

TEST_F(Dcn31Hubbub, dcc_capability_uses_the_384kb_det) {
  // The first three rows turn on whether two swaths fit into the 393216-byte DET. The last is a 64
  // x 64 surface, far too small to overflow it, so its 128-byte blocks must follow from the format
  // and swizzle mode, not from the size.
  struct Case {
    const char* name;
    int w, hgt;
    u32 format, swizzle, scan;
    bool ok;
    u32 uncompressed, compressed;
    bool independent;
    u32 controls;
  } cases[] = {
      // 3840 x 8 x 4 x 2 = 245760 bytes, within 393216.
      {"uhd_horizontal_fits", 3840, 2160, 3, 7, 1, true, 256, 256, false, 0xC},
      // 7680 x 8 x 4 x 2 = 491520, past it.
      {"8k_horizontal_contiguous", 7680, 4320, 3, 7, 1, true, 128, 128, false, 0x6},
      {"8k_horizontal_non_contiguous", 7680, 4320, 3, 5, 1, true, 256, 64, true, 0x1},
      {"rx_16bit_always_half", 64, 64, 2, 27, 1, true, 128, 128, false, 0x6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv::dc_dcc_surface_param in{};
    in.surface_width = c.w;
    in.surface_height = c.hgt;
    in.format = c.format;
    in.swizzle_mode = c.swizzle;
    in.scan = c.scan;
    orv::dc_surface_dcc_cap out;
    // A block size the call forgot to set would read 0xA5A5A5A5 and fail the comparison.
    std::memset(&out, 0xA5, sizeof(out));
    bool ok = false;
    run([&] { ok = h->funcs->get_dcc_compression_cap(h, &in, &out); });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(out.grph.max_uncompressed_blk_size, c.uncompressed);
    EXPECT_EQ(out.grph.max_compressed_blk_size, c.compressed);
    EXPECT_EQ(out.grph.independent_64b_blks, c.independent);
    EXPECT_EQ(out.grph.dcc_controls, c.controls);
    EXPECT_TRUE(out.capable);
    EXPECT_TRUE(out.const_color_support);
  }
}

TEST_F(Dcn31Hubbub, system_context_sets_apertures_and_vmids_0_and_15) {
  orv::hubbub_phys_addr_config pa{};
  // The aperture registers hold addresses shifted right by 24 bits: 0xF400000000 becomes 0xF400,
  // 0xF4FF000000 becomes 0xF4FF and 0x1000000 becomes 1.
  pa.system_aperture.fb_base = 0x0000'00F4'0000'0000ull;
  pa.system_aperture.fb_top = 0x0000'00F4'FF00'0000ull;
  pa.system_aperture.agp_bot = 0x0000'0000'0100'0000ull;
  pa.gart_config.page_table_start_addr = 0x1000'0000ull;
  pa.gart_config.page_table_end_addr = 0x1000'0000ull;
  int n = 0;
  cgs.writes.clear();
  run([&] { n = h->funcs->init_dchub_sys_ctx(h, &pa); });
  // The return value is the number of VMIDs, 16, and it stays the same whether or not a page table
  // is set up.
  EXPECT_EQ(n, 16);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_FB_LOCATION_BASE)), 0xF400u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_FB_LOCATION_TOP)), 0xF4FFu);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_AGP_BOT)), 0x1u);
  const std::vector<u32> w = written();
  EXPECT_EQ(std::vector<u32>(w.begin(), w.begin() + 3),
            (std::vector<u32>{reg(r20::HUBBUB_DCN_VM_FB_LOCATION_BASE), reg(r20::HUBBUB_DCN_VM_FB_LOCATION_TOP),
                              reg(r20::HUBBUB_DCN_VM_FB_OFFSET)}));
  // Equal start and end: no VMID set-up.
  const u32 lo0 = r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_START_ADDR_LO32);
  const u32 lo15 = r20::vmid_reg(dcnhub::kSeg2, 15, r20::VMID_PAGE_TABLE_START_ADDR_LO32);
  EXPECT_TRUE(writes_to(lo0).empty());
  // A table: VMIDs 0 and 15 get it in 4 KB pages, no other VMID does.
  pa.gart_config.page_table_end_addr = 0x2000'0000ull;
  pa.gart_config.page_table_base_addr = 0x0000'0012'3456'7000ull;
  cgs.writes.clear();
  run([&] { n = h->funcs->init_dchub_sys_ctx(h, &pa); });
  EXPECT_EQ(n, 16);
  EXPECT_EQ(peek(lo0), 0x10000u);
  EXPECT_EQ(peek(lo15), 0x10000u);
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 15, r20::VMID_PAGE_TABLE_END_ADDR_LO32)), 0x20000u);
  // The low word of the base address keeps its byte form, without a shift. Bit 0 is masked out
  // because the table is page-aligned and that bit cannot be part of its address.
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 15, r20::VMID_PAGE_TABLE_BASE_ADDR_LO32)) & ~1u, 0x34567000u);
  for (u32 v = 1; v < 15; ++v)
    EXPECT_TRUE(writes_to(r20::vmid_reg(dcnhub::kSeg2, v, r20::VMID_PAGE_TABLE_START_ADDR_LO32)).empty()) << v;
}

}  // namespace dcn31hubbub
