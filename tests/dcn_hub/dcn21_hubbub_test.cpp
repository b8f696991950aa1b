// DCN 2.1 hub arbiter: the watermark rule (raise now, lower when safe,
// signed latency), the cycle conversion and its limit, the arbiter
// settings, the system context with VM context 0, the host-VM bring-up
// and its give-up paths, the read-back and the urgent refresh.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "tests/dcn_hub/dcn_hub_rig.h"

namespace dcn21hubbub {

using dcnhub::u32;
namespace r20 = orv::regs::dcn20;
namespace r21 = orv::regs::dcn21;

// Each test drives the hub arbiter code through its function table and judges it by what reached
// the simulated registers and the write log. SetUp fills the register, shift and mask records
// before it hands them to the constructor. A test then pokes starting values, runs the driver
// inside machine.run_program and peeks at the result. The write log is cleared for each
// programming call, but hb keeps its cached watermarks from call to call within a test, so what
// one call writes depends on the calls before it.
class Dcn21Hubbub : public dcnhub::HubTest {
 protected:
  orv::dcn_hubbub_registers bregs{};
  orv::dcn_hubbub_shift shift{};
  orv::dcn_hubbub_mask mask{};
  orv::dcn_vmid_registers vregs[16]{};
  orv::dcn_vmid_shift vshift{};
  orv::dcn_vmid_mask vmask{};
  // Carries the cached watermarks, the VMID objects and iommu_active. It starts zeroed, so the
  // first nonzero watermark a test programs counts as a raise.
  orv::dcn21_hubbub hb{};
  // Points at the base inside hb, so there is nothing to free and it is valid only as long as the
  // fixture.
  orv::hubbub* h = nullptr;

  // The offset and field records must be filled before the constructor receives them. It gets no
  // VMID records, so those objects are attached to hb by hand afterwards.
  void SetUp() override {
    HubTest::SetUp();
    orv::dcn21_hubbub_regs_init(&bregs, dcnhub::kSeg2);
    orv::dcn21_hubbub_shift_mask_init(&shift, &mask);
    h = orv::hubbub21_construct(&hb, &ctx, &bregs, &shift, &mask);
    // As the pool does: sixteen VMID objects and their count.
    orv::dcn20_vmid_shift_mask_init(&vshift, &vmask);
    // Every VM context has its own register offsets but the same field layout, hence sixteen
    // offset records and one shared shift and mask pair.
    for (u32 i = 0; i < 16; ++i) {
      orv::dcn20_vmid_regs_init(&vregs[i], dcnhub::kSeg2, i);
      hb.vmid[i] = {&ctx, &vregs[i], &vshift, &vmask};
    }
    // The system context test expects init_dchub_sys_ctx to return this count.
    hb.num_vmid = 16;
  }
  // Turns a hub-relative offset into the register number that peek, poke and the write log use.
  static constexpr u32 reg(u32 rel) { return hubbub(rel); }
  u32 fld(u32 rel, u32 shift_, u32 mask_) const { return field(peek(reg(rel)), shift_, mask_); }
  // Clears the write log first, so afterwards cgs.writes holds this call's writes alone. The
  // result is true when at least one lower value was held back because safe was false.
  bool program(const orv::dcn_watermark_set& wm, u32 refclk, bool safe) {
    bool pending = false;
    cgs.writes.clear();
    machine.run_program([&] { pending = h->funcs->program_watermarks(h, &wm, refclk, safe); });
    return pending;
  }
  // Reads the 21-bit field only. After 5000 cycles are programmed the upper bits hold the VM-row
  // copy, 5000 & 0x7FF = 904, so comparing the whole register with 5000 would fail.
  u32 urgent_b() const {
    return fld(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B,
               r20::DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B__DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B__SHIFT,
               r20::DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B__DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B_MASK);
  }
};

// Pins the table entry by entry, including the entries that stay null and so cannot be called
// through the table.
TEST_F(Dcn21Hubbub, construct_sets_table_index_and_det_size) {
  EXPECT_EQ(h, &hb.hb.base);
  EXPECT_EQ(hb.hb.debug_test_index_pstate, 11u);
  EXPECT_EQ(hb.detile_buf_size, 167936u);
  const orv::hubbub_funcs* f = h->funcs;
  EXPECT_EQ(f->program_watermarks, &orv::hubbub21_program_watermarks);
  EXPECT_EQ(f->init_dchub_sys_ctx, &orv::hubbub21_init_dchub_sys_ctx);
  EXPECT_EQ(f->wm_read_state, &orv::hubbub21_wm_read_state);
  EXPECT_EQ(f->apply_DEDCN21_147_wa, &orv::hubbub21_apply_DEDCN21_147_wa);
  EXPECT_EQ(f->set_self_refresh_allowed, &orv::hubbub1_set_self_refresh_allowed);
  EXPECT_EQ(f->is_allow_self_refresh_enabled, nullptr);
  EXPECT_EQ(f->verify_allow_pstate_change_high, nullptr);
  EXPECT_EQ(f->slot13, nullptr);
  EXPECT_EQ(f->force_pstate_change_control, nullptr);
  EXPECT_EQ(f->init_watermarks, nullptr);
}

// Cycles are ns * refclk / 1000, rounded down and limited to 0x1FFFFF = 2097151. So 20971 ns at
// 100 gives 2097, 20971510 ns gives exactly the limit, 20971520 ns would give 2097152 and is
// clamped, and 999 ns at 1 rounds to 0.
TEST_F(Dcn21Hubbub, time_watermarks_become_clamped_cycles_in_both_fields) {
  struct Case {
    u32 ns, refclk, cycles;
  } cases[] = {{100000, 100, 10000}, {30000000, 100, 0x1FFFFF}, {20971, 100, 2097}, {20971520, 100, 0x1FFFFF},
               {20971510, 100, 2097151}, {999, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns);
    orv::dcn_watermark_set wm{};
    // One value kind in each of three sets lets a single programming call check three different
    // registers.
    wm.b.urgent_ns = c.ns;
    wm.c.cstate_exit_ns = c.ns;
    wm.d.pstate_change_ns = c.ns;
    // Must be called with safe true: the cases go down as well as up, for example from 30000000 to
    // 20971 ns, and a lower value would otherwise be held back.
    program(wm, c.refclk, true);
    const u32 urg = peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B));
    EXPECT_EQ(urg & 0x1FFFFF, c.cycles);
    // The VM-row copy holds the same value, cut to its 11 bits.
    EXPECT_EQ(urg >> 21, c.cycles & 0x7FF);
    // For 10000 cycles the low field holds 10000 and the upper one 10000 & 0x7FF = 1808.
    EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_C)),
              (c.cycles & 0x1FFFFF) | (c.cycles & 0x7FF) << 21);
    EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D)),
              (c.cycles & 0x1FFFFF) | (c.cycles & 0x7FF) << 21);
  }
}

// Each kind has its own multiplier and each set its own factor, so a value that lands in the wrong
// set or the wrong register shows up as a wrong number.
TEST_F(Dcn21Hubbub, every_value_goes_to_its_own_set_and_register) {
  orv::dcn_watermark_set wm{};
  orv::dcn_watermarks* sets[] = {&wm.a, &wm.b, &wm.c, &wm.d};
  for (u32 i = 0; i < 4; ++i) {
    orv::dcn_watermarks& s = *sets[i];
    s.urgent_ns = 1000 * (i + 1);
    s.frac_urg_bw_flip = 10 + i;
    s.frac_urg_bw_nom = 20 + i;
    // The latency is a signed field, unlike the other times, so the product is kept in int.
    s.urgent_latency_ns = 3000 * int(i + 1);
    s.cstate_enter_plus_exit_ns = 5000 * (i + 1);
    s.cstate_exit_ns = 7000 * (i + 1);
    s.pstate_change_ns = 9000 * (i + 1);
    s.pte_meta_urgent_ns = 1234;   // not programmed on DCN 2.1
  }
  // Nothing is pending although safe is false, because every programmed value is a raise from the
  // zeroed cache.
  EXPECT_FALSE(program(wm, 100, false));
  // The registers of one DCN 2.0 watermark set lie this far from those of the next set. The DCN
  // 2.1 registers further down are consecutive per set and are indexed with i alone.
  const u32 stride = r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B - r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A;
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Drops the VM-row copy in the upper 11 bits, leaving the cycle count.
    auto low = [&](u32 rel) { return peek(reg(rel + i * stride)) & 0x1FFFFF; };
    EXPECT_EQ(low(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A), 100 * (i + 1));
    EXPECT_EQ(low(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A), 500 * (i + 1));
    EXPECT_EQ(low(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A), 700 * (i + 1));
    EXPECT_EQ(low(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A), 900 * (i + 1));
    // The 1234 ns given above must not reach this register in any set.
    EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_A + i * stride)), 0u);
    // Fractions are written as given, with no conversion to cycles.
    EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_FLIP_A + i)), 10 + i);
    EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_A + i)), 20 + i);
    // The latency is converted like the watermarks, 3000 ns at 100 giving 300, but has no second
    // copy, so the whole register is compared.
    EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_A + i)), 300 * (i + 1));
  }
  // The cache holds the nanoseconds and raw fractions.
  EXPECT_EQ(hb.hb.watermarks.c.cstate_exit_ns, 21000u);
  EXPECT_EQ(hb.hb.watermarks.d.frac_urg_bw_nom, 23u);
  EXPECT_EQ(hb.hb.watermarks.b.urgent_latency_ns, 6000);
}

// The comparison is made against the cached set, value by value. The latency has to be compared as
// signed: read as unsigned, -1 would be 4294967295 and pass for a raise.
TEST_F(Dcn21Hubbub, lower_values_wait_for_safe_to_lower_and_equal_ones_do_nothing) {
  orv::dcn_watermark_set wm{};
  wm.b.urgent_ns = 50000;
  wm.b.frac_urg_bw_nom = 40;
  wm.b.urgent_latency_ns = 4000;
  // Programs the baseline from the zeroed cache: 50000 ns become 5000 cycles and 4000 ns become
  // 400.
  EXPECT_FALSE(program(wm, 100, false));
  EXPECT_EQ(urgent_b(), 5000u);

  // Each case changes at most one value, and the three register columns show that the other two
  // kept their baseline.
  struct Case {
    const char* name;
    void (*change)(orv::dcn_watermark_set&);
    bool safe, pending;
    u32 urgent_b, frac_b, latency_b;   // registers after
  } cases[] = {
      {"lower_urgent_not_safe", [](orv::dcn_watermark_set& w) { w.b.urgent_ns = 40000; }, false, true, 5000, 40, 400},
      {"lower_fraction_not_safe", [](orv::dcn_watermark_set& w) { w.b.frac_urg_bw_nom = 39; }, false, true, 5000, 40,
       400},
      // Signed: a negative latency is below the positive one.
      {"negative_latency_not_safe", [](orv::dcn_watermark_set& w) { w.b.urgent_latency_ns = -1; }, false, true, 5000,
       40, 400},
      {"equal_values", [](orv::dcn_watermark_set&) {}, false, false, 5000, 40, 400},
      {"higher_urgent_not_safe", [](orv::dcn_watermark_set& w) { w.b.urgent_ns = 60000; }, false, false, 6000, 40, 400},
      {"lower_urgent_safe", [](orv::dcn_watermark_set& w) { w.b.urgent_ns = 40000; }, true, false, 4000, 40, 400},
      {"lower_latency_safe", [](orv::dcn_watermark_set& w) { w.b.urgent_latency_ns = 1000; }, true, false, 5000, 40,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the first programming.
    hb.hb.watermarks = wm;
    // The registers are put back together with the cache. If only one of them were reset, a
    // skipped write would leave the previous case's value in place and the expected columns would
    // not hold.
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B), 5000);
    poke(reg(r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_B), 40);
    poke(reg(r21::HUBBUB_DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_B), 400);
    orv::dcn_watermark_set next = wm;
    c.change(next);
    // For lower_urgent_not_safe, 40000 is below the cached 50000, so the call reports pending and
    // the register stays at 5000. The same value with safe true gives 4000.
    EXPECT_EQ(program(next, 100, c.safe), c.pending);
    EXPECT_EQ(urgent_b(), c.urgent_b);
    EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_B)), c.frac_b);
    EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_REFCYC_PER_TRIP_TO_MEMORY_B)), c.latency_b);
    // A value left pending stays out of the cache too.
    if (c.pending) EXPECT_EQ(std::memcmp(&hb.hb.watermarks, &wm, sizeof(wm)), 0);
  }
  // Nothing changed, nothing written but the arbiter settings.
  hb.hb.watermarks = wm;
  // The cache equals the input here, so neither of the two watermark registers checked below may
  // appear in the log.
  program(wm, 100, false);
  for (const auto& w : cgs.writes) {
    EXPECT_NE(w.first, reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B));
    EXPECT_NE(w.first, reg(r21::HUBBUB_DCHUBBUB_ARB_FRAC_URG_BW_NOM_B));
  }
}

// Lowers one value in the stutter group, then one in the p-state group, and checks that the
// pending result belongs to that group alone and survives into the combined result.
TEST_F(Dcn21Hubbub, each_group_reports_its_own_pending_value) {
  orv::dcn_watermark_set wm{};
  wm.a.cstate_exit_ns = 9000;
  wm.c.pstate_change_ns = 9000;
  program(wm, 100, false);
  for (int group = 0; group < 2; ++group) {
    orv::dcn_watermark_set lower = wm;
    // Starting from wm in each round is valid because the held-back value of the round before
    // never entered the cache.
    if (group == 0) lower.a.cstate_exit_ns = 1;
    else lower.c.pstate_change_ns = 1;
    bool pending = false;
    machine.run_program([&] {
      // The urgent values are unchanged, so this group has nothing to hold back.
      EXPECT_FALSE(orv::hubbub21_program_urgent_watermarks(h, &lower, 100, false));
      pending = group == 0 ? orv::hubbub21_program_stutter_watermarks(h, &lower, 100, false)
                           : orv::hubbub21_program_pstate_watermarks(h, &lower, 100, false);
    });
    EXPECT_TRUE(pending) << group;
    // Still pending after the direct call above, and the group without a change must not hide the
    // one that waits.
    EXPECT_TRUE(program(lower, 100, false)) << group;
  }
}

// These registers are programmed on every call, even when no watermark changes, and the updates
// leave foreign bits alone.
TEST_F(Dcn21Hubbub, arbiter_settings_and_self_refresh) {
  poke(reg(r20::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND), 0xFE000000);   // bits the update keeps
  poke(reg(r21::HUBBUB_DCHUBBUB_ARB_HOSTVM_CNTL), 0x5);
  orv::dcn_watermark_set wm{};
  core.debug.disable_stutter = true;
  program(wm, 123, false);
  // The saturation level follows the reference clock: 60 * 123 = 7380.
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_SAT_LEVEL)), 60u * 123);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND)), 0xFE000000u | 0x1FFu << 16 | 10u);
  // Only the field at bit 24 is set to 0xF; the poked 0x5 stays, giving 0x0F000005.
  EXPECT_EQ(peek(reg(r21::HUBBUB_DCHUBBUB_ARB_HOSTVM_CNTL)), 0x5u | 0xFu << 24);
  const u32 dram = r20::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL;
  EXPECT_EQ(fld(dram, 1, 0x2), 1u);   // self-refresh forced off
  core.debug.disable_stutter = false;
  // The same watermarks again: the self-refresh force bit must follow the debug option without any
  // watermark change.
  program(wm, 123, false);
  EXPECT_EQ(fld(dram, 1, 0x2), 0u);
}

// The apertures are stored in units of 16 MB, an address shifted right by 24, and the page table
// range in 4 KB pages, shifted right by 12.
TEST_F(Dcn21Hubbub, system_context_apertures_vm_context_and_host_vm) {
  orv::hubbub_phys_addr_config pa{};
  pa.system_aperture.fb_top = 0x0000'00F4'FF00'0000ull;
  pa.system_aperture.fb_offset = 0x0000'0000'0100'0000ull;
  pa.system_aperture.fb_base = 0x0000'00F4'0000'0000ull;
  pa.system_aperture.agp_top = 0x0000'0000'3F00'0000ull;
  pa.system_aperture.agp_bot = 0x0000'0000'0200'0000ull;
  pa.system_aperture.agp_base = 0x0000'0000'0300'0000ull;
  pa.gart_config.page_table_start_addr = 0x0000'0000'8000'0000ull;
  pa.gart_config.page_table_end_addr = 0x0000'0000'8FFF'F000ull;
  pa.gart_config.page_table_base_addr = 0x0000'0012'3456'7000ull;
  pa.page_table_default_page_addr = 0x1000;
  int vmids = 0;
  machine.run_program([&] { vmids = h->funcs->init_dchub_sys_ctx(h, &pa); });
  EXPECT_EQ(vmids, 16);
  // 0xF400000000 >> 24 = 0xF400; the offset 0x01000000 becomes 1 in the same way.
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_FB_LOCATION_BASE)), 0xF400u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_FB_LOCATION_TOP)), 0xF4FFu);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_FB_OFFSET)), 0x1u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_AGP_BOT)), 0x2u);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_AGP_TOP)), 0x3Fu);
  EXPECT_EQ(peek(reg(r20::HUBBUB_DCN_VM_AGP_BASE)), 0x3u);
  // No default page on DCN 2.1.
  EXPECT_TRUE(writes_to(reg(r20::HUBBUB_DCN_VM_DEFAULT_ADDR_LSB)).empty());
  // VM context 0: 4 KB pages, base with bit 0 set.
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_START_ADDR_LO32)), 0x80000u);
  // The end address is the last page itself, not one past it: 0x8FFFF000 >> 12 = 0x8FFFF.
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_END_ADDR_LO32)), 0x8FFFFu);
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_BASE_ADDR_HI32)), 0x12u);
  // The base is split without a shift, 0x12 in the high half and 0x34567000 in the low half; bit 0
  // is masked out here and checked on the written value below.
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_BASE_ADDR_LO32)) & ~1u, 0x34567000u);
  EXPECT_FALSE(writes_to(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_BASE_ADDR_LO32)).empty());
  EXPECT_EQ(writes_to(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_BASE_ADDR_LO32)).back() & 1u, 1u);
  // The host-VM path came up.
  EXPECT_EQ(hb.iommu_active, 1);

  // Equal start and end: apertures and host VM, no VM context.
  cgs.writes.clear();
  // Clearing the flag and the ready state makes the second call go through the bring-up again, so
  // the flag checked at the end is not left over from the first call.
  hb.iommu_active = 0;
  hvm.set_ready(false);
  pa.gart_config.page_table_end_addr = pa.gart_config.page_table_start_addr;
  machine.run_program([&] { vmids = h->funcs->init_dchub_sys_ctx(h, &pa); });
  EXPECT_EQ(vmids, 16);
  // The range runs from context 0 up to, but not including, context 16, so it covers the registers
  // of all sixteen contexts.
  for (const auto& w : cgs.writes) EXPECT_FALSE(w.first >= r20::vmid_reg(dcnhub::kSeg2, 0, 0) &&
                                                w.first < r20::vmid_reg(dcnhub::kSeg2, 16, 0));
  EXPECT_EQ(writes_to(reg(r20::HUBBUB_DCN_VM_AGP_BASE)).size(), 1u);
  EXPECT_EQ(hb.iommu_active, 1);
}

// The four runs follow one another on the same registers, so each sets the ready and done state it
// needs before it starts.
TEST_F(Dcn21Hubbub, host_vm_bring_up_paths) {
  const u32 ctrl0 = reg(r21::HUBBUB_DCHVM_CTRL0), riommu = reg(r21::HUBBUB_DCHVM_RIOMMU_CTRL0),
            clk = reg(r21::HUBBUB_DCHVM_CLK_CTRL), stat = reg(r21::HUBBUB_DCHVM_RIOMMU_STAT0);
  // Resets both access counters and the active flag, then returns the text the driver logged.
  auto run = [&] {
    cgs.writes.clear();
    cgs.reads = 0;
    hb.iommu_active = 0;
    return on_board([&] { orv::dcn21_dchvm_init(h); });
  };

  // Already up (left so by the firmware): nothing written.
  hvm.set_ready(true);
  run();
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(hb.iommu_active, 1);

  // The whole bring-up: request, both enables, clocks ungated, ready.
  hvm.set_ready(false);
  poke(clk, 0x01010101);
  run();
  // The order matters: the request comes first, the two enables are separate writes to one
  // register, and the clocks are ungated after them.
  EXPECT_EQ(written(), (std::vector<u32>{ctrl0, riommu, riommu, clk}));
  // The second enable keeps the first: bit 0 and bit 8 are both set at the end.
  EXPECT_EQ(peek(riommu), 0x101u);
  EXPECT_EQ(peek(clk), 0u);
  EXPECT_EQ(hb.iommu_active, 1);
  // The done status ends the polling at once.
  EXPECT_EQ(cgs.reads, 7);   // ready, request, one poll, two enables, clocks, the wait

  // The initialisation never completes: 100 tries, then the display goes
  // on without host VM.
  hvm.set_ready(false);
  // Clears the done status left by the previous run, which would otherwise end the polling at
  // once.
  poke(stat, 0);
  hvm.hold_init_done(true);
  run();
  // Giving up means neither enable nor the clock register is touched after the request.
  EXPECT_EQ(written(), std::vector<u32>{ctrl0});
  EXPECT_EQ(cgs.reads, 1 + 1 + 100);   // ready, the request's update, the polls
  EXPECT_EQ(hb.iommu_active, 0);

  // Ready never comes: the wait reports it, the path counts as up.
  hvm.hold_init_done(false);
  // Now the initialisation completes but the ready state is withheld, so only the final wait runs
  // out.
  hvm.hold_ready(true);
  poke(stat, 0);
  const std::string board = run();
  EXPECT_NE(board.find("REG_WAIT timeout 5us * 100 tries - dcn21_dchvm_init"), std::string::npos) << board;
  EXPECT_EQ(hb.iommu_active, 1);
}

// The refresh half writes set A's urgency register back with its own content, which touches the
// register without changing it.
TEST_F(Dcn21Hubbub, watermark_read_back_and_urgent_refresh) {
  const u32 stride = r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_B - r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A;
  for (u32 i = 0; i < 4; ++i) {
    // The upper 11 bits are all set, so a read-back that failed to mask them would return far more
    // than 100 + i.
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A + i * stride), 0xFFE00000u | (100 + i));
    // A nonzero register shows that the 0 expected below is not read from the hardware.
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_A + i * stride), 77);
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A + i * stride), 200 + i);
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A + i * stride), 300 + i);
    poke(reg(r20::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A + i * stride), 400 + i);
  }
  orv::dcn_hubbub_wm wm;
  // Fills the result with a pattern, so a field the driver does not set, including one that should
  // be 0, would be noticed.
  std::memset(&wm, 0xAB, sizeof(wm));
  machine.run_program([&] { h->funcs->wm_read_state(h, &wm); });
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wm.sets[i].wm_set, i);
    EXPECT_EQ(wm.sets[i].data_urgent, 100 + i);
    EXPECT_EQ(wm.sets[i].pte_meta_urgent, 0u);
    EXPECT_EQ(wm.sets[i].sr_enter, 200 + i);
    EXPECT_EQ(wm.sets[i].sr_exit, 300 + i);
    EXPECT_EQ(wm.sets[i].dram_clk_chanage, 400 + i);
  }

  cgs.writes.clear();
  machine.run_program([&] { h->funcs->apply_DEDCN21_147_wa(h); });
  EXPECT_EQ(written(), std::vector<u32>{reg(r20::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A)});
  // 0xFFE00000 | 100: the VM-row bits survive the rewrite as well.
  EXPECT_EQ(cgs.writes[0].second, 0xFFE00064u);
}

}  // namespace dcn21hubbub
