// DCN 3.0 hub arbiter: its table, the system context without host VM, the
// DCC swizzle table and capability answers against the DET size, the
// watermark programming on the DCN 2.1 groups, the start-up copy of set A,
// the urgent refresh and the p-state force.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "tests/dcn_hub/dcn_hub_rig.h"

namespace dcn30hubbub {

using dcnhub::u32;
namespace r20 = orv::regs::dcn20;
namespace r21 = orv::regs::dcn21;

// Each test gets a fresh hub block wired by hand, since gtest builds a new fixture per test:
// register addresses, shifts and masks live in the fixture and hb only points at them. Calls go
// through the function table h->funcs inside machine.run_program, and results are read back with
// peek or from the log of writes.
class Dcn30Hubbub : public dcnhub::HubTest {
 protected:
  orv::dcn_hubbub_registers bregs{};
  orv::dcn_hubbub_shift shift{};
  orv::dcn_hubbub_mask mask{};
  orv::dcn_vmid_registers vregs[16]{};
  orv::dcn_vmid_shift vshift{};
  orv::dcn_vmid_mask vmask{};
  orv::dcn30_hubbub hb{};
  // Points into hb itself, two structures deep, so it lives as long as the fixture and must not be
  // freed.
  orv::hubbub* h = &hb.hb.base;
  std::unique_ptr<orv::resource_pool> pool = std::make_unique<orv::resource_pool>();

  // Order matters: the register, shift and mask tables are filled before they are handed to the
  // constructor, and the 16 VM contexts are wired after it. Each context has its own register
  // addresses but shares one shift and mask table.
  void SetUp() override {
    HubTest::SetUp();
    orv::dcn30_hubbub_regs_init(&bregs, dcnhub::kSeg2);
    orv::dcn30_hubbub_shift_mask_init(&shift, &mask);
    orv::hubbub3_construct(&hb, &ctx, &bregs, &shift, &mask);
    orv::dcn20_vmid_shift_mask_init(&vshift, &vmask);
    for (u32 i = 0; i < 16; ++i) {
      orv::dcn20_vmid_regs_init(&vregs[i], dcnhub::kSeg2, i);
      hb.vmid[i] = {&ctx, &vregs[i], &vshift, &vmask};
    }
    // The urgent refresh test sets its reference clock in this pool, so the core must point at it
    // before any test body runs.
    core.res_pool = pool.get();
  }
  static constexpr u32 reg(u32 rel) { return hubbub(rel); }
  // Starts from false, so only a true answer from the hook counts as support; the details land in
  // out.
  bool cap(const orv::dc_dcc_surface_param& in, orv::dc_surface_dcc_cap* out) {
    bool ok = false;
    machine.run_program([&] { ok = h->funcs->get_dcc_compression_cap(h, &in, out); });
    return ok;
  }
};

// Pins which generation serves each slot, so a slot moved to another generation's function fails
// here by name. The detile buffer of 188416 bytes is 184 x 1024 and is the limit the capability
// cases below are measured against. Slots expected to be null have no function behind them, so a
// caller has to test them before calling.
TEST_F(Dcn30Hubbub, construct_sets_table_index_and_det_size) {
  EXPECT_EQ(hb.hb.debug_test_index_pstate, 11u);
  EXPECT_EQ(hb.detile_buf_size, 188416u);
  const orv::hubbub_funcs* f = h->funcs;
  EXPECT_EQ(f->init_dchub_sys_ctx, &orv::hubbub3_init_dchub_sys_ctx);
  EXPECT_EQ(f->get_dcc_compression_cap, &orv::hubbub3_get_dcc_compression_cap);
  EXPECT_EQ(f->dcc_support_swizzle, &orv::hubbub3_dcc_support_swizzle);
  EXPECT_EQ(f->dcc_support_pixel_format, &orv::hubbub2_dcc_support_pixel_format);
  EXPECT_EQ(f->wm_read_state, &orv::hubbub21_wm_read_state);
  EXPECT_EQ(f->program_watermarks, &orv::hubbub3_program_watermarks);
  EXPECT_EQ(f->is_allow_self_refresh_enabled, &orv::hubbub1_is_allow_self_refresh_enabled);
  EXPECT_EQ(f->verify_allow_pstate_change_high, &orv::hubbub1_verify_allow_pstate_change_high);
  EXPECT_EQ(f->apply_DEDCN21_147_wa, nullptr);
  EXPECT_EQ(f->slot13, &orv::hubbub3_refresh_urgent_watermark_a);
  EXPECT_EQ(f->force_pstate_change_control, &orv::hubbub3_force_pstate_change_control);
  EXPECT_EQ(f->init_watermarks, &orv::hubbub3_init_watermarks);
  EXPECT_EQ(f->program_det_size, nullptr);
}

TEST_F(Dcn30Hubbub, system_context_sets_up_vm_context_0_without_host_vm) {
  orv::hubbub_phys_addr_config pa{};
  // Aperture addresses are stored in units of 16 MB, a shift by 24: 0xF4'0000'0000 becomes 0xF400
  // and 0x3F00'0000 becomes 0x3F.
  pa.system_aperture.fb_base = 0x0000'00F4'0000'0000ull;
  pa.system_aperture.agp_top = 0x0000'0000'3F00'0000ull;
  // Equal start and end mean an empty page table range, so context 0 is left alone while the
  // aperture writes still happen.
  pa.gart_config.page_table_start_addr = 0x1000'0000ull;
  pa.gart_config.page_table_end_addr = 0x1000'0000ull;
  int n = 0;
  cgs.writes.clear();
  machine.run_program([&] { n = h->funcs->init_dchub_sys_ctx(h, &pa); });
  EXPECT_EQ(n, 16);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_FB_LOCATION_BASE)), 0xF400u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_AGP_TOP)), 0x3Fu);
  EXPECT_EQ(written().size(), 6u);   // the apertures only: no VM context, no host VM
  // Start and end differ in their high bits only: all 64 bits count.
  pa.gart_config.page_table_end_addr = 0x1'1000'0000ull;
  // The low register takes the bottom 32 bits, 0x2345'6000. Start and end are stored as 4 KB page
  // numbers, a shift by 12: 0x1000'0000 gives 0x10000 and 0x1'1000'0000 gives 0x110000.
  pa.gart_config.page_table_base_addr = 0x0000'0001'2345'6000ull;
  machine.run_program([&] { n = h->funcs->init_dchub_sys_ctx(h, &pa); });
  EXPECT_EQ(n, 16);
  EXPECT_EQ(writes_to(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_BASE_ADDR_LO32)).back(), 0x23456000u);
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_START_ADDR_LO32)), 0x10000u);
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_END_ADDR_LO32)), 0x110000u);
  EXPECT_TRUE(writes_to(reg(r21::HUBBUB_DCHVM_CTRL0)).empty());
}

// Checks the lookup against a second copy of the table, over supported and unsupported inputs
// alike. For example mode 27 at 2 bytes sits in the second row, second column, and must answer
// horizontal 2, vertical 1.
TEST_F(Dcn30Hubbub, swizzle_table_by_mode_and_bytes_per_element) {
  // (horizontal, vertical) per bytes per element 1, 2, 4, 8; -1: unsupported.
  struct Row {
    std::vector<u32> modes;
    int h[4], v[4];
  } rows[] = {{{6, 10, 14, 22, 26, 30}, {-1, -1, -1, 1}, {-1, -1, -1, 2}},
              {{7, 11, 15, 23, 27, 31}, {1, 2, 1, 1}, {0, 1, 2, 2}},
              {{5, 9, 13, 21, 25, 29}, {1, 2, 2, 0}, {0, 1, 1, 1}}};
  const unsigned bpes[4] = {1, 2, 4, 8};
  // Runs past the highest listed mode, 31, so numbers beyond the table must be refused as well as
  // the gaps inside it.
  for (u32 mode = 0; mode < 40; ++mode) {
    const Row* row = nullptr;
    for (const Row& r : rows)
      for (u32 m : r.modes)
        if (m == mode) row = &r;
    // 0, 3 and 16 have no column, so they must be refused in every mode.
    for (unsigned bpe : {0u, 1u, 2u, 3u, 4u, 8u, 16u}) {
      SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(bpe));
      int col = -1;
      for (int i = 0; i < 4; ++i)
        if (bpes[i] == bpe) col = i;
      // 7 is not a value in the table, so an output that still holds 7 after a refusal was not
      // touched.
      orv::segment_order hz = static_cast<orv::segment_order>(7), vt = static_cast<orv::segment_order>(7);
      const bool ok = orv::hubbub3_dcc_support_swizzle(mode, bpe, &hz, &vt);
      if (!row || col < 0 || row->h[col] < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(u32(hz), 7u);   // nothing written
        EXPECT_EQ(u32(vt), 7u);
      } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(int(hz), row->h[col]);
        EXPECT_EQ(int(vt), row->v[col]);
      }
    }
  }
}

// The request size depends on whether two swaths fit the detile buffer in the scan direction. When
// they do, full 256 byte requests are used; when they don't, the segment order from the swizzle
// table decides. Mode 7 at 4 bytes has horizontal order 1 and gets 128 byte requests, while mode 5
// has order 2 and gets 64 byte independent blocks. A vertical scan measures the height instead:
// 6000 x 8 x 4 x 2 = 384000 is too large.
TEST_F(Dcn30Hubbub, dcc_capability_follows_swath_size_against_the_det) {
  struct Case {
    const char* name;
    int w, hgt;
    u32 format, swizzle, scan;
    // Disallowing half requests refuses only surfaces that would need them. The 16-bit mode 27
    // case needs them whatever its size: a whole 64 x 64 surface is at most 32768 bytes even at 8
    // bytes per element, well inside the buffer.
    orv::dcc_option disable;
    bool ok;
    u32 uncompressed, compressed;
    bool independent;
    // Goes together with the block sizes: 0xC with 256/256, 0x6 with 128/128, 0x1 with the
    // independent 256/64 form, and 0 when the answer is no.
    u32 controls;
  } cases[] = {
      // 3840 x 8 x 4 x 2 = 245760 bytes, past 188416.
      {"uhd_horizontal_contiguous", 3840, 2160, 3, 7, 1, orv::DCC_ENABLE, true, 128, 128, false, 0x6},
      {"uhd_horizontal_non_contiguous", 3840, 2160, 3, 5, 1, orv::DCC_ENABLE, true, 256, 64, true, 0x1},
      {"fhd_horizontal_fits", 1920, 1080, 3, 7, 1, orv::DCC_ENABLE, true, 256, 256, false, 0xC},
      // Vertical: 2160 x 8 x 4 x 2 = 138240 fits; 6000 high does not.
      {"uhd_vertical_fits", 3840, 2160, 3, 7, 2, orv::DCC_ENABLE, true, 256, 256, false, 0xC},
      {"tall_vertical_contiguous_order_2", 1000, 6000, 3, 7, 2, orv::DCC_ENABLE, true, 256, 64, true, 0x1},
      {"tall_vertical_s_mode", 1000, 6000, 3, 5, 2, orv::DCC_ENABLE, true, 128, 128, false, 0x6},
      {"rx_16bit_always_half", 64, 64, 2, 27, 1, orv::DCC_ENABLE, true, 128, 128, false, 0x6},
      {"rx_16bit_half_disabled", 64, 64, 2, 27, 1, orv::DCC_HALF_REQ_DISALBE, false, 0, 0, false, 0},
      {"half_disabled_full_ok", 1920, 1080, 3, 7, 1, orv::DCC_HALF_REQ_DISALBE, true, 256, 256, false, 0xC},
      {"dcc_disabled", 1920, 1080, 3, 7, 1, orv::DCC_DISABLE, false, 0, 0, false, 0},
      {"d_mode_32bit_unsupported", 1920, 1080, 3, 6, 1, orv::DCC_ENABLE, false, 0, 0, false, 0},
      {"format_without_dcc", 1920, 1080, 0, 7, 1, orv::DCC_ENABLE, false, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core.debug.disable_dcc = c.disable;
    orv::dc_dcc_surface_param in{};
    in.surface_width = c.w;
    in.surface_height = c.hgt;
    in.format = c.format;
    in.swizzle_mode = c.swizzle;
    in.scan = c.scan;
    orv::dc_surface_dcc_cap out;
    // Filled with junk so that a refusal has to clear the output itself; the zeros expected for
    // refused cases cannot be left over from the caller.
    std::memset(&out, 0xA5, sizeof(out));
    EXPECT_EQ(cap(in, &out), c.ok);
    EXPECT_EQ(out.grph.max_uncompressed_blk_size, c.uncompressed);
    EXPECT_EQ(out.grph.max_compressed_blk_size, c.compressed);
    EXPECT_EQ(out.grph.independent_64b_blks, c.independent);
    EXPECT_EQ(out.grph.dcc_controls, c.controls);
    EXPECT_EQ(out.capable, c.ok);
    EXPECT_EQ(out.const_color_support, c.ok);
  }
}

TEST_F(Dcn30Hubbub, watermarks_use_the_dcn21_groups_and_the_dcn30_arbiter_settings) {
  poke(reg(r20::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND), 0x5);   // the commit threshold is not DCN 3.0's to set
  // All other watermarks stay 0, which is not below the cached start values, so the first call has
  // nothing to postpone.
  orv::dcn_watermark_set wm{};
  wm.c.urgent_ns = 100000;
  wm.c.frac_urg_bw_flip = 33;
  wm.d.pstate_change_ns = 20000;
  bool pending = true;
  cgs.writes.clear();
  // The 100 is the reference clock in MHz and false means lowering is not yet safe. Times become
  // cycles as ns x MHz / 1000: 100000 ns gives 10000 and 20000 ns gives 2000. The flip fraction is
  // stored as it is.
  machine.run_program([&] { pending = h->funcs->program_watermarks(h, &wm, 100, false); });
  EXPECT_FALSE(pending);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_C)) & 0x1FFFFF, 10000u);
  EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_FLIP_C)), 33u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D)) & 0x1FFFFF, 2000u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_SAT_LEVEL)), 6000u);
  // The low field keeps the 5 put there beforehand, so the upper field must be changed by a masked
  // update, not a full write.
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND)), 0x1FFu << 16 | 0x5u);
  EXPECT_TRUE(writes_to(reg(r21::HUBBUB_DCHUBBUB_ARB_HOSTVM_CNTL)).empty());
  // A lower value of any group is pending until it is safe.
  orv::dcn_watermark_set lower = wm;
  // A postponed value does not replace the cached one, so each later step starts again from wm and
  // lowers a single group.
  lower.d.pstate_change_ns = 1000;
  machine.run_program([&] { pending = h->funcs->program_watermarks(h, &lower, 100, false); });
  EXPECT_TRUE(pending);
  lower = wm;
  lower.c.frac_urg_bw_flip = 1;
  machine.run_program([&] { pending = h->funcs->program_watermarks(h, &lower, 100, false); });
  EXPECT_TRUE(pending);
  lower = wm;
  lower.c.cstate_exit_ns = 0;
  // The exit time was 0 and nothing can be lower than that, so it is first raised to 5; going back
  // to 0 then counts as a lowering.
  wm.c.cstate_exit_ns = 5;
  machine.run_program([&] { h->funcs->program_watermarks(h, &wm, 100, false); });
  machine.run_program([&] { pending = h->funcs->program_watermarks(h, &lower, 100, false); });
  EXPECT_TRUE(pending);
}

TEST_F(Dcn30Hubbub, init_watermarks_copies_seven_set_a_registers_to_b_c_d) {
  // The order of this list is also the expected order of copying: one role goes to B, C and D
  // before the next role starts.
  const u32 a_regs[] = {r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A, r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_FLIP_A,
                        r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_A,
                        r21::HUBBUB_DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_A,
                        r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A,
                        r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A,
                        r20::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A};
  // Set B's register of each role, from the role's layout.
  auto b_of = [](u32 a) {
    return a >= r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_A ? 1u : 5u;   // groups of four, or blocks of five
  };
  std::vector<u32> want;
  for (u32 i = 0; i < 7; ++i) {
    poke(reg(a_regs[i]), 0x100 + i);
    // Sets of one role lie 1 or 5 registers apart, so the copy for set s is s strides after set A.
    // The distinct values from 0x100 to 0x106 show up a copy taken from the wrong role.
    for (u32 s = 1; s <= 3; ++s) want.push_back(reg(a_regs[i] + s * b_of(a_regs[i])));
  }
  // This set A register is not part of the copy; if it were, the 0x999 would turn up in set B.
  poke(reg(r20::HUBBUB_DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_A), 0x999);
  cgs.writes.clear();
  machine.run_program([&] { h->funcs->init_watermarks(h); });
  EXPECT_EQ(written(), want);
  for (u32 i = 0; i < 7; ++i)
    for (u32 s = 1; s <= 3; ++s) EXPECT_EQ(peek(reg(a_regs[i] + s * b_of(a_regs[i]))), 0x100 + i);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_B)), 0u);
}

TEST_F(Dcn30Hubbub, urgent_refresh_uses_the_cached_value_and_the_dchub_clock) {
  // Clock and result are both cut to whole numbers: 100999 kHz counts as 100 MHz, so the second
  // case still gives 10000. In the third, 30000000 ns would be 3000000 cycles and is held at the
  // 21-bit maximum 0x1FFFFF.
  struct Case {
    u32 ns, khz, cycles;
  } cases[] = {{100000, 100000, 10000}, {100000, 100999, 10000}, {30000000, 100000, 0x1FFFFF}, {0, 100000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns);
    // Written straight into the cache, since the refresh takes no watermark set and must work from
    // what was stored.
    hb.hb.watermarks.a.urgent_ns = c.ns;
    pool->ref_clocks.dchub_ref_clock_inKhz = c.khz;
    machine.run_program([&] { h->funcs->slot13(h); });
    // The low 11 bits of the cycle count are repeated in bits 21 to 31, above the 21-bit value.
    // This is why the watermark test masks with 0x1FFFFF.
    EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A)), c.cycles | (c.cycles & 0x7FF) << 21);
  }
}

// The first flag drives bit 0x20, the enable, and the second drives bit 0x10, the forced value.
// They are independent: with the enable off, the value bit is still written.
TEST_F(Dcn30Hubbub, pstate_force_sets_value_and_enable) {
  const u32 dram = reg(r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL);
  poke(dram, 0x3);   // the self-refresh force bits stay
  machine.run_program([&] { h->funcs->force_pstate_change_control(h, true, true); });
  EXPECT_EQ(peek(dram), 0x3u | 0x10u | 0x20u);
  machine.run_program([&] { h->funcs->force_pstate_change_control(h, true, false); });
  EXPECT_EQ(peek(dram), 0x3u | 0x20u);
  machine.run_program([&] { h->funcs->force_pstate_change_control(h, false, true); });
  EXPECT_EQ(peek(dram), 0x3u | 0x10u);
}

}  // namespace dcn30hubbub
