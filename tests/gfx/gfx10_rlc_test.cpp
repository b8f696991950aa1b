// The GFX10 RLC on a booted Ziza 10 board: the RLC-gated register access of
// a virtual function (which requests go through the mailbox, with which
// flag, and the lines a mailbox that does not answer leaves), the
// performance-monitor VMID, the GPU clock counter, the RLC resume's paths
// by firmware load type, the CP engines' cache base controls after a direct
// microcode load, the polls' bounds, and the clear-state buffer and its
// hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/firmware.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gfx10_rlc_test {

using orv::u32;
using orv::zeduve_device;
namespace r = orv::regs;

constexpr u32 kVf = orv::ZEDUVE_SRIOV_CAPS_IS_VF, kRuntime = orv::ZEDUVE_SRIOV_CAPS_RUNTIME;
constexpr u32 kMmhubCap = 1u << 1, kGcCap = 1u << 2;   // register access through the RLC
constexpr u32 kGc = orv::GC_HWIP, kMmhub = 11, kSmuio = orv::SMUIO_HWIP;

// The device fields a case changes, put back when it ends.
struct Saved {
  explicit Saved(zeduve_device* d)
      : a(d), caps(d->virt.caps), reg_access(d->virt.reg_access), gim(d->virt.gim_feature), funcs(d->gfx.rlc.funcs),
        chip(d->asic_type), usec(d->usec_timeout), load(d->firmware.load_type), autoload(d->psp.autoload_supported),
        rlc_fw(d->gfx.rlc_fw) {}
  ~Saved() {
    a->virt.caps = caps;
    a->virt.reg_access = reg_access;
    a->virt.gim_feature = gim;
    a->gfx.rlc.funcs = funcs;
    a->asic_type = chip;
    a->usec_timeout = usec;
    a->firmware.load_type = load;
    a->psp.autoload_supported = autoload;
    a->gfx.rlc_fw = rlc_fw;
  }
  zeduve_device* a;
  u32 caps, reg_access, gim;
  const orv::zeduve_rlc_funcs* funcs;
  u32 chip, usec;
  u32 load;
  bool autoload;
  const orv::firmware* rlc_fw;
};

struct Rig {
  zt::Board& b;
  zeduve_device* a;
  u32 dword(r::gc10_reg g) const { return a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off; }
  u32 peek(r::gc10_reg g) const { return b.gpu->regs().peek(4 * dword(g)); }
  void poke(r::gc10_reg g, u32 v) const { b.gpu->regs().poke(4 * dword(g), v); }
  sim::Gc10Model& gc() const { return *b.gpu->gc10(); }
  // Records the request words written to the mailbox's register word
  // (the vector outlives the board).
  void watch_requests(std::vector<u32>* out) const {
    b.gpu->regs().on_write(4 * dword(r::gc10_SCRATCH_REG1), [out](uint32_t, uint32_t v, uint32_t) { out->push_back(v); });
  }
};

// A GC register outside the mailbox for the accesses to land in.
constexpr r::gc10_reg kTarget = {1, 0x2046};

}  // namespace gfx10_rlc_test

namespace g10r = gfx10_rlc_test;

// Which accesses the RLC carries out, with which request flag: GC accesses
// of a virtual function with the GC capability (write 0, read 0x10000000),
// GC accesses asking for the RLC without the no-KIQ bit (0x80000000, reads
// too, virtual function or not), MMHUB writes asking for the RLC on a
// function with the MMHUB capability (0x20000000). Everything else, and
// everything in runtime mode, is a plain access that keeps only the no-KIQ
// bit (so a runtime access without it goes through the KIQ).
TEST(Gfx10Rlcg, requests_go_through_the_mailbox_by_block_capability_and_flags) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  std::vector<u32> requests;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    const u32 reg = rig.dword(g10r::kTarget);
    rig.watch_requests(&requests);
    struct Case {
      const char* name;
      u32 caps, reg_access, acc, hwip;
      bool write;
      u32 request;   // the flag of the mailbox request; ~0: no request
      bool kiq;      // the plain access went through the KIQ
    } cases[] = {
        {"gc_write_with_capability", g10r::kVf, g10r::kGcCap, 0, g10r::kGc, true, 0, false},
        {"gc_read_with_capability", g10r::kVf, g10r::kGcCap, 0, g10r::kGc, false, 0x10000000, false},
        {"gc_write_through_the_rlc", g10r::kVf, 0, 0x4, g10r::kGc, true, 0x80000000, false},
        {"gc_read_through_the_rlc", g10r::kVf, 0, 0x4, g10r::kGc, false, 0x80000000, false},
        {"gc_through_the_rlc_on_bare_metal", 0, 0, 0x4, g10r::kGc, true, 0x80000000, false},
        {"gc_through_the_rlc_without_kiq", g10r::kVf, 0, 0x6, g10r::kGc, true, ~0u, false},
        {"gc_without_capability", g10r::kVf, 0, 0, g10r::kGc, true, ~0u, false},
        {"gc_capability_on_bare_metal", 0, g10r::kGcCap, 0, g10r::kGc, true, ~0u, false},
        {"runtime_keeps_the_no_kiq_bit", g10r::kVf | g10r::kRuntime, g10r::kGcCap, 0x6, g10r::kGc, true, ~0u, false},
        {"runtime_without_it_uses_the_kiq", g10r::kVf | g10r::kRuntime, g10r::kGcCap, 0x4, g10r::kGc, true, ~0u, true},
        {"runtime_read", g10r::kVf | g10r::kRuntime, g10r::kGcCap, 0x2, g10r::kGc, false, ~0u, false},
        {"mmhub_write_through_the_rlc", g10r::kVf, g10r::kMmhubCap, 0x4, g10r::kMmhub, true, 0x20000000, false},
        {"mmhub_write_not_asking", g10r::kVf, g10r::kMmhubCap, 0x2, g10r::kMmhub, true, ~0u, false},
        {"mmhub_read", g10r::kVf, g10r::kMmhubCap, 0x4, g10r::kMmhub, false, ~0u, false},
        {"mmhub_with_the_gc_capability_only", g10r::kVf, g10r::kGcCap, 0x4, g10r::kMmhub, true, ~0u, false},
        {"mmhub_on_bare_metal", 0, g10r::kMmhubCap, 0x4, g10r::kMmhub, true, ~0u, false},
        {"another_block", g10r::kVf, g10r::kGcCap | g10r::kMmhubCap, 0x4, g10r::kSmuio, true, ~0u, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g10r::Saved saved(a);
      rig.poke(g10r::kTarget, 0x11110000);
      requests.clear();
      const u32 doorbells = rig.gc().rlcg_accesses();
      const uint64_t kiq_wptr = a->gfx.kiq.ring.wptr;
      a->virt.caps = c.caps;
      a->virt.reg_access = c.reg_access;
      u32 got = 0;
      if (c.write) orv::gfx_v10_0_sriov_wreg(a, reg, 0x2222ABCD, c.acc, c.hwip);
      else got = orv::gfx_v10_0_sriov_rreg(a, reg, c.acc, c.hwip);
      a->virt.caps = saved.caps;
      const bool mailbox = c.request != ~0u;
      EXPECT_EQ(requests, mailbox ? std::vector<u32>{reg | c.request} : std::vector<u32>{});
      EXPECT_EQ(rig.gc().rlcg_accesses(), doorbells + (mailbox ? 1 : 0));
      EXPECT_EQ(a->gfx.kiq.ring.wptr != kiq_wptr, c.kiq);
      // A read gives the register (a legacy-flagged read is carried out as
      // a write of the empty value word, and gives that); a write lands.
      if (!c.write) EXPECT_EQ(got, c.request == 0x80000000 ? 0u : 0x11110000u);
      else EXPECT_EQ(rig.peek(g10r::kTarget), 0x2222ABCDu);
    }
  });
}

// The engine-select registers go to their shadow scratch register and to
// the register itself: no request, no doorbell.
TEST(Gfx10Rlcg, engine_selects_go_to_their_shadow_without_a_request) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  std::vector<u32> requests;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    rig.watch_requests(&requests);
    struct Case {
      r::gc10_reg reg, shadow;
    } cases[] = {{r::gc10_GRBM_GFX_INDEX, r::gc10_SCRATCH_REG3}, {r::gc10_GRBM_GFX_CNTL, r::gc10_SCRATCH_REG2}};
    for (const Case& c : cases) {
      g10r::Saved saved(a);
      const u32 before = rig.peek(c.reg);
      rig.poke(r::gc10_SCRATCH_REG2, 0);
      rig.poke(r::gc10_SCRATCH_REG3, 0);
      requests.clear();
      const u32 doorbells = rig.gc().rlcg_accesses();
      a->virt.caps = g10r::kVf;
      a->virt.reg_access = g10r::kGcCap;
      orv::gfx_v10_0_sriov_wreg(a, rig.dword(c.reg), 0x00000102, 0, g10r::kGc);
      a->virt.caps = saved.caps;
      EXPECT_EQ(rig.peek(c.reg), 0x102u) << c.reg.off;
      EXPECT_EQ(rig.peek(c.shadow), 0x102u) << c.reg.off;
      EXPECT_EQ(rig.peek(c.shadow.off == r::gc10_SCRATCH_REG2.off ? r::gc10_SCRATCH_REG3 : r::gc10_SCRATCH_REG2), 0u);
      EXPECT_TRUE(requests.empty()) << c.reg.off;
      EXPECT_EQ(rig.gc().rlcg_accesses(), doorbells) << c.reg.off;
      rig.poke(c.reg, before);
    }
  });
}

// A mailbox that never clears the request flag: the poll gives up after
// its 0.5 s, one error line tells why (the first error bit in the order
// 26, 25, 24; none: unknown; without a register-access capability the
// plain time-out), and the call still returns the value word.
TEST(Gfx10Rlcg, an_unanswered_request_leaves_one_line_by_its_error_bits) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  struct Case {
    u32 error, reg_access;
    const char* line;
  } cases[] = {
      {0x04000000, g10r::kGcCap, "The vfgate is disabled"},
      {0x06000000, g10r::kGcCap, "The vfgate is disabled"},
      {0x02000000, g10r::kMmhubCap, "Wrong operation type"},
      {0x03000000, g10r::kGcCap, "Wrong operation type"},
      {0x01000000, g10r::kGcCap, "The register is not in range"},
      {0x00000001, g10r::kGcCap, "Unknown error type"},
      {0x04000000, 0, "timeout: rlcg program reg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    zt::Board b(zt::BoardConfig{.device = 0x731F});
    u32 reg = 0;
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      const g10r::Rig rig{b, a};
      reg = rig.dword(g10r::kTarget);
      g10r::Saved saved(a);
      rig.gc().faults().rlcg_error = c.error;
      a->virt.caps = g10r::kVf;
      a->virt.reg_access = c.reg_access;
      // A read asking for the RLC: a request with a flag on every capability.
      rig.poke(r::gc10_SCRATCH_REG0, 0x5A5A);
      u32 polls = 0;
      b.gpu->regs().on_read(4 * rig.dword(r::gc10_SCRATCH_REG1), [&](uint32_t, uint32_t v) {
        ++polls;
        return v;
      });
      const uint64_t t0 = b.machine->now_ns();
      EXPECT_EQ(orv::gfx_v10_0_sriov_rreg(a, reg, 0x4, g10r::kGc), 0u);   // the value word of the read request
      EXPECT_GE(b.machine->now_ns() - t0, 500000000ull);
      EXPECT_EQ(polls, 50001u);   // the first read and 50000 more, 10 microseconds apart
      b.gpu->regs().on_read(4 * rig.dword(r::gc10_SCRATCH_REG1), [](uint32_t, uint32_t v) { return v; });
      a->virt.caps = saved.caps;
      rig.gc().faults().rlcg_error = 0;
    });
    char want[96];
    snprintf(want, sizeof want, "program reg:0x%05x failed!", reg);
    std::vector<std::string> lines = b.lines_with(want);
    ASSERT_EQ(lines.size(), 1u) << b.machine->board();
    EXPECT_NE(lines[0].find(std::string("zeduve: ") + c.line), std::string::npos) << lines[0];
    EXPECT_EQ(b.lines_with("failed!").size(), 1u) << b.machine->board();
  }
}

// The VMID lands in bits 3-0, the other bits kept; a virtual function
// writes through the RLC only where its table has the slot.
TEST(Gfx10Rlc, performance_monitor_vmid_keeps_the_other_bits) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    struct Case {
      const char* name;
      bool sriov_table;
      u32 caps, reg_access, gim;
      unsigned vmid;
      u32 want;
      bool mailbox;
    } cases[] = {
        {"bare_metal", false, 0, 0, 0, 0x1F, 0xABCD123F, false},
        {"vf_without_the_rlc_slots", false, g10r::kVf, g10r::kGcCap, 0, 0x5, 0xABCD1235, false},
        {"vf_through_the_rlc", true, g10r::kVf, g10r::kGcCap, 0, 0x3, 0xABCD1233, true},
        {"vf_owning_power_management", true, g10r::kVf, 0, 1u << 4, 0xA, 0xABCD123A, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g10r::Saved saved(a);
      rig.poke(r::gc10_RLC_SPM_MC_CNTL, 0xABCD1234);
      const u32 doorbells = rig.gc().rlcg_accesses();
      a->gfx.rlc.funcs = c.sriov_table ? &orv::gfx_v10_0_rlc_funcs_sriov : &orv::gfx_v10_0_rlc_funcs;
      a->virt.caps = c.caps;
      a->virt.reg_access = c.reg_access;
      a->virt.gim_feature = c.gim;
      orv::gfx_v10_0_update_spm_vmid(a, c.vmid);
      a->virt.caps = saved.caps;
      EXPECT_EQ(rig.peek(r::gc10_RLC_SPM_MC_CNTL), c.want);
      // Through the RLC: the read and the write each took a request.
      EXPECT_EQ(rig.gc().rlcg_accesses(), doorbells + (c.mailbox ? 2 : 0));
    }
  });
}

// A direct load of the CP engines' microcode: the PFP, CE and ME cache base
// controls end at VMID 0, cache policy 0, execution allowed and the
// address clamp on, whatever they held; the MEC's keeps its VMID bits.
TEST(Gfx10Rlc, direct_microcode_load_sets_each_cache_base_control) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    // VMID 0xA, bit 5, execute disable, cache policy 3.
    const u32 before = 0x0380002Au;
    auto cntl = [](const r::gc10_cp_engine_regs& e) { return r::gc10_reg{1, e.ic_base_cntl}; };
    for (const r::gc10_cp_engine_regs* e : {&r::gc10_cp_pfp, &r::gc10_cp_ce, &r::gc10_cp_me, &r::gc10_cp_mec})
      rig.poke(cntl(*e), before);
    ASSERT_EQ(orv::gfx_v10_0_cp_gfx_load_microcode(a), 0);
    ASSERT_EQ(orv::gfx_v10_0_cp_compute_load_microcode(a), 0);
    for (const r::gc10_cp_engine_regs* e : {&r::gc10_cp_pfp, &r::gc10_cp_ce, &r::gc10_cp_me})
      EXPECT_EQ(rig.peek(cntl(*e)), 0x30u) << std::hex << e->ic_base_cntl;
    EXPECT_EQ(rig.peek(cntl(r::gc10_cp_mec)), 0x3Au);
  });
}

// The SMUIO time stamp: the chip's pair of registers, a carry between the
// two upper reads taking the second upper word and a fresh lower word; a
// virtual function reads them plainly (its table's slot or not).
TEST(Gfx10Rlc, gpu_clock_counter_reads_the_chips_pair_across_a_carry) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 smuio = a->reg_offset[orv::SMUIO_HWIP][0][1];
    struct Case {
      const char* name;
      u32 chip, upper, lower;
      bool carry, vf, sriov_table;
      uint64_t want;
    } cases[] = {
        {"ziza10", orv::CHIP_ZIZA10, 0x102, 0x103, false, false, false, 0x0000000700000100ull},
        {"ziza10_carry", orv::CHIP_ZIZA10, 0x102, 0x103, true, false, false, 0x0000000800000101ull},
        {"verozud", orv::CHIP_VEROZUD, 0x25, 0x26, false, false, false, 0x0000000700000100ull},
        {"vezudo_duro_carry", orv::CHIP_VEZUDO_DURO, 0x25, 0x26, true, false, false, 0x0000000800000101ull},
        {"vf_without_the_rlc_slots", orv::CHIP_ZIZA10, 0x102, 0x103, true, true, false, 0x0000000800000101ull},
        {"vf_through_its_table", orv::CHIP_ZIZA10, 0x102, 0x103, false, true, true, 0x0000000700000100ull},
    };
    const orv::zeduve_gfx_funcs* f = &orv::gfx_v10_0_gfx_funcs;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g10r::Saved saved(a);
      u32 upper_reads = 0, lower_reads = 0;
      b.gpu->regs().on_read(4 * (smuio + c.upper), [&](uint32_t, uint32_t) { return 7u + (c.carry ? upper_reads++ : 0); });
      b.gpu->regs().on_read(4 * (smuio + c.lower), [&](uint32_t, uint32_t) { return 0x100u + lower_reads++; });
      a->asic_type = c.chip;
      a->gfx.rlc.funcs = c.sriov_table ? &orv::gfx_v10_0_rlc_funcs_sriov : &orv::gfx_v10_0_rlc_funcs;
      a->virt.caps = c.vf ? g10r::kVf : 0;
      a->virt.reg_access = g10r::kGcCap | g10r::kMmhubCap;
      const uint64_t got = f->get_gpu_clock_counter(a);
      a->virt.caps = saved.caps;
      a->asic_type = saved.chip;
      EXPECT_EQ(got, c.want) << std::hex << got;
      EXPECT_EQ(lower_reads, c.carry ? 2u : 1u);
      for (u32 off : {c.upper, c.lower}) b.gpu->regs().on_read(4 * (smuio + off), [](uint32_t, uint32_t v) { return v; });
    }
  });
}

// The RLC resume by load type: with the security processor's autoload it
// waits for the boot load and hands over the clear state (and, on bare
// metal, starts save-restore); a virtual function otherwise only hands over
// the clear state; else the RLC is stopped with gating off, loaded directly
// where the driver loads firmware, given the clear state and started.
TEST(Gfx10Rlc, resume_follows_the_load_type_autoload_and_virtual_function) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  enum Fault { NONE, NEVER_LOADS, CP_BUSY, NO_FILE };
  struct Case {
    const char* name;
    u32 load;
    bool autoload, vf;
    Fault fault;
    int ret;
    bool srm, gating_off, ucode, csb, started;
  } cases[] = {
      {"autoload", orv::ZEDUVE_FW_LOAD_PSP, true, false, NONE, 0, true, false, false, true, false},
      {"autoload_vf", orv::ZEDUVE_FW_LOAD_PSP, true, true, NONE, 0, false, false, false, true, false},
      {"autoload_never_completes", orv::ZEDUVE_FW_LOAD_PSP, true, false, NEVER_LOADS, -110, false, false, false, false, false},
      {"autoload_cp_still_busy", orv::ZEDUVE_FW_LOAD_PSP, true, false, CP_BUSY, -110, false, false, false, false, false},
      {"psp_without_autoload", orv::ZEDUVE_FW_LOAD_PSP, false, false, NONE, 0, false, true, false, true, true},
      {"vf_without_autoload", orv::ZEDUVE_FW_LOAD_PSP, false, true, NONE, 0, false, false, false, true, false},
      {"direct", orv::ZEDUVE_FW_LOAD_DIRECT, true, false, NONE, 0, false, true, true, true, true},
      {"direct_without_the_file", orv::ZEDUVE_FW_LOAD_DIRECT, false, false, NO_FILE, -22, false, true, false, false, false},
  };
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    ASSERT_NE(a->gfx.rlc_fw, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g10r::Saved saved(a);
      a->usec_timeout = 50;
      a->firmware.load_type = c.load;
      a->psp.autoload_supported = c.autoload;
      if (c.fault == NO_FILE) a->gfx.rlc_fw = nullptr;
      rig.gc().faults().autoload_never_completes = c.fault == NEVER_LOADS;
      rig.poke(r::gc10_CP_STAT, c.fault == CP_BUSY ? 0x80000000 : 0);
      rig.poke(r::gc10_RLC_CGCG_CGLS_CTRL, 0x363F);
      rig.poke(r::gc10_RLC_PG_CNTL, 0x1);
      rig.poke(r::gc10_RLC_SRM_CNTL, 0x10);
      rig.poke(r::gc10_RLC_CNTL, 0);
      rig.poke(r::gc10_RLC_CSIB_LENGTH, 0);
      rig.poke(r::gc10_RLC_GPM_UCODE_ADDR, 0);
      const u32 dwords = rig.gc().rlc_ucode_dwords();
      a->virt.caps = c.vf ? g10r::kVf : 0;
      EXPECT_EQ(orv::gfx_v10_0_rlc_resume(a), c.ret);
      a->virt.caps = saved.caps;
      rig.gc().faults().autoload_never_completes = false;
      rig.poke(r::gc10_CP_STAT, 0);
      EXPECT_EQ(rig.peek(r::gc10_RLC_SRM_CNTL), c.srm ? 0x13u : 0x10u);
      EXPECT_EQ(rig.peek(r::gc10_RLC_CGCG_CGLS_CTRL), c.gating_off ? 0u : 0x363Fu);
      EXPECT_EQ(rig.peek(r::gc10_RLC_PG_CNTL), c.gating_off ? 0u : 0x1u);
      // The direct load writes the image's ucode_size_bytes / 4 dwords (header word 20).
      const uint8_t* h = saved.rlc_fw->data;
      const u32 size = h[20] | h[21] << 8 | h[22] << 16 | u32(h[23]) << 24;
      EXPECT_EQ(rig.gc().rlc_ucode_dwords() - dwords, c.ucode ? size / 4 : 0u);
      EXPECT_EQ(rig.peek(r::gc10_RLC_GPM_UCODE_ADDR), c.ucode ? a->gfx.rlc_fw_version : 0u);
      EXPECT_EQ(rig.peek(r::gc10_RLC_CSIB_LENGTH), c.csb ? a->gfx.rlc.clear_state_size : 0u);
      EXPECT_EQ(rig.peek(r::gc10_RLC_CNTL) & r::GC10_RLC_CNTL_F32_ENABLE, c.started ? 1u : 0u);
    }
    rig.poke(r::gc10_RLC_CNTL, r::GC10_RLC_CNTL_F32_ENABLE);
  });
  EXPECT_EQ(b.lines_with("zeduve: rlc autoload: gc ucode autoload timeout").size(), 2u) << b.machine->board();
}

// The polls of the block run once per microsecond up to the device's
// register time-out: a safe-mode request the RLC never takes is given up
// silently, an engine that stays busy and a boot load that never completes
// give -110; an answer on the first read ends the poll there.
TEST(Gfx10Rlc, polls_read_up_to_the_time_out_and_stop_at_the_answer) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  enum Poll { SAFE_MODE, IDLE, AUTOLOAD };
  struct Case {
    const char* name;
    Poll poll;
    bool answered;
    int ret;
    u32 reads;
  } cases[] = {
      {"safe_mode_ignored", SAFE_MODE, false, 0, 40}, {"safe_mode_taken", SAFE_MODE, true, 0, 1},
      {"busy_engine", IDLE, false, -110, 40},         {"idle_engine", IDLE, true, 0, 1},
      {"boot_load_pending", AUTOLOAD, false, -110, 40}, {"boot_load_done", AUTOLOAD, true, 0, 1},
  };
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g10r::Saved saved(a);
      a->usec_timeout = 40;
      const r::gc10_reg polled = c.poll == SAFE_MODE ? r::gc10_RLC_SAFE_MODE_nv1x
                                 : c.poll == IDLE    ? r::gc10_GRBM_STATUS
                                                     : r::gc10_CP_STAT;
      u32 reads = 0;
      b.gpu->regs().on_read(4 * rig.dword(polled), [&](uint32_t, uint32_t v) {
        ++reads;
        return v;
      });
      rig.poke(r::gc10_RLC_CNTL, r::GC10_RLC_CNTL_F32_ENABLE);   // a running RLC answers safe mode
      rig.gc().faults().rlc_ignores_safe_mode = !c.answered;
      rig.gc().faults().autoload_never_completes = !c.answered;
      rig.poke(r::gc10_GRBM_STATUS, c.answered ? 0 : r::GC10_GRBM_STATUS_GUI_ACTIVE);
      int ret = 0;
      if (c.poll == SAFE_MODE) orv::gfx_v10_0_set_safe_mode(a);
      else if (c.poll == IDLE) ret = orv::gfx_v10_0_wait_for_idle(a);
      else ret = orv::gfx_v10_0_wait_for_rlc_autoload_complete(a);
      EXPECT_EQ(ret, c.ret);
      EXPECT_EQ(reads, c.reads);
      if (c.poll == IDLE) EXPECT_EQ(orv::gfx_v10_0_is_idle(a), c.answered);
      b.gpu->regs().on_read(4 * rig.dword(polled), [](uint32_t, uint32_t v) { return v; });
      rig.gc().faults() = {};
      rig.poke(r::gc10_GRBM_STATUS, 0);
      orv::gfx_v10_0_unset_safe_mode(a);
    }
  });
}

// The clear-state buffer: 949 dwords for the built-in table, the preamble,
// one SET_CONTEXT_REG per extent of the context sections only, the tile
// steering override and CLEAR_STATE last; nothing without a buffer or data.
TEST(Gfx10Rlc, clear_state_buffer_layout_and_its_context_sections_only) {
  using orv::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 n = orv::gfx_v10_0_get_csb_size(a);
    ASSERT_EQ(n, 949u);
    const void* saved_data = a->gfx.rlc.cs_data;
    const u32 saved_override = a->gfx.config.pa_sc_tile_steering_override;
    a->gfx.config.pa_sc_tile_steering_override = 0x1234;
    a->gfx.rlc.cs_data = orv::gfx10_cs_data;
    std::vector<u32> buf(n + 4, 0xDEADBEEF);
    orv::gfx_v10_0_get_csb_buffer(a, buf.data());
    EXPECT_EQ((std::vector<u32>(buf.begin(), buf.begin() + 7)),
              (std::vector<u32>{0xC0004A00, 0x20000000, 0xC0012800, 0x80000000, 0x80000000, 0xC0D76900, 0}));
    EXPECT_EQ(buf[7 + 215], 0xC1106900u);   // the second extent: 272 registers from 0xA0D8
    EXPECT_EQ(buf[8 + 215], 0xD8u);
    EXPECT_EQ((std::vector<u32>(buf.begin() + n - 7, buf.end())),
              (std::vector<u32>{0xC0016900, 0xD7, 0x1234, 0xC0004A00, 0x30000000, 0xC0001200, 0, 0xDEADBEEF, 0xDEADBEEF,
                                0xDEADBEEF, 0xDEADBEEF}));
    // A table with a section of another kind before the context section.
    static const u32 other[] = {7, 7, 7}, ctx[] = {0x11, 0x22};
    static const orv::gfx10_cs_extent other_ext[] = {{other, 0xA300, 3}, {nullptr, 0, 0}};
    static const orv::gfx10_cs_extent ctx_ext[] = {{ctx, 0xA100, 2}, {nullptr, 0, 0}};
    static const orv::gfx10_cs_section table[] = {{other_ext, 2}, {ctx_ext, orv::GFX10_SECT_CONTEXT}, {nullptr, 0}};
    a->gfx.rlc.cs_data = table;
    std::fill(buf.begin(), buf.end(), 0xDEADBEEF);
    orv::gfx_v10_0_get_csb_buffer(a, buf.data());
    EXPECT_EQ((std::vector<u32>(buf.begin(), buf.begin() + 17)),
              (std::vector<u32>{0xC0004A00, 0x20000000, 0xC0012800, 0x80000000, 0x80000000, 0xC0026900, 0x100, 0x11, 0x22,
                                0xC0016900, 0xD7, 0x1234, 0xC0004A00, 0x30000000, 0xC0001200, 0, 0xDEADBEEF}));
    a->gfx.rlc.cs_data = nullptr;
    std::fill(buf.begin(), buf.end(), 0xDEADBEEF);
    orv::gfx_v10_0_get_csb_buffer(a, buf.data());
    EXPECT_EQ(buf[0], 0xDEADBEEFu);
    a->gfx.rlc.cs_data = saved_data;
    orv::gfx_v10_0_get_csb_buffer(a, nullptr);
    a->gfx.config.pa_sc_tile_steering_override = saved_override;
  });
}

// The hand-over writes the buffer's address (low word 4-byte aligned) and
// length; on Ziza 12 the writes ask for the RLC, which a virtual function
// with the RLC slots then carries out through the mailbox.
TEST(Gfx10Rlc, clear_state_hand_over_asks_for_the_rlc_on_ziza12) {
  using orv::u32;
  namespace r = orv::regs;
  std::vector<u32> requests;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    rig.watch_requests(&requests);
    struct Case {
      u32 chip;
      bool vf;
      u32 requests;   // each with the legacy flag
    } cases[] = {{orv::CHIP_ZIZA12, true, 3}, {orv::CHIP_ZIZA10, true, 0}, {orv::CHIP_ZIZA12, false, 0}};
    const uint64_t saved_addr = a->gfx.rlc.clear_state_gpu_addr;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.chip << " vf " << c.vf);
      g10r::Saved saved(a);
      for (r::gc10_reg g : {r::gc10_RLC_CSIB_ADDR_HI, r::gc10_RLC_CSIB_ADDR_LO, r::gc10_RLC_CSIB_LENGTH}) rig.poke(g, 0);
      requests.clear();
      a->gfx.rlc.clear_state_gpu_addr = 0x000000123456789Bull;
      a->asic_type = c.chip;
      a->gfx.rlc.funcs = &orv::gfx_v10_0_rlc_funcs_sriov;
      a->virt.reg_access = 0;
      a->virt.caps = c.vf ? g10r::kVf : 0;
      EXPECT_EQ(orv::gfx_v10_0_init_csb(a), 0);
      a->virt.caps = saved.caps;
      EXPECT_EQ(rig.peek(r::gc10_RLC_CSIB_ADDR_HI), 0x12u);
      EXPECT_EQ(rig.peek(r::gc10_RLC_CSIB_ADDR_LO), 0x34567898u);
      EXPECT_EQ(rig.peek(r::gc10_RLC_CSIB_LENGTH), a->gfx.rlc.clear_state_size);
      std::vector<u32> want;
      if (c.requests)
        for (r::gc10_reg g : {r::gc10_RLC_CSIB_ADDR_HI, r::gc10_RLC_CSIB_ADDR_LO, r::gc10_RLC_CSIB_LENGTH})
          want.push_back(rig.dword(g) | 0x80000000u);
      EXPECT_EQ(requests, want);
    }
    a->gfx.rlc.clear_state_gpu_addr = saved_addr;
  });
}

// The chip choices of the block's set-up: the SPM golden list (the
// broadcast selection written twice) runs on Ziza 10, 14 and 12 only, and
// the RLC functions with the register-access slots of a virtual function
// are Ziza 12's and Roroze Zaruzor's.
TEST(Gfx10Rlc, spm_golden_list_and_rlc_functions_follow_the_chip) {
  using orv::u32;
  namespace r = orv::regs;
  using orv::zeduve_device;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const g10r::Rig rig{b, a};
    auto index_writes = std::make_shared<u32>(0);
    b.gpu->regs().on_write(4 * rig.dword(r::gc10_GRBM_GFX_INDEX),
                           [index_writes](uint32_t, uint32_t, uint32_t) { ++*index_writes; });
    struct Case {
      const char* name;
      u32 chip;
      bool spm_golden, sriov_rlc;
    } cases[] = {
        {"ziza10", orv::CHIP_ZIZA10, true, false},
        {"ziza14", orv::CHIP_ZIZA14, true, false},
        {"ziza12", orv::CHIP_ZIZA12, true, true},
        {"roroze_zaruzor", orv::CHIP_ROROZE_ZARUZOR, false, true},
        {"verozud", orv::CHIP_VEROZUD, false, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g10r::Saved saved(a);
      a->asic_type = c.chip;
      *index_writes = 0;
      orv::gfx_v10_0_init_spm_golden_registers(a);
      EXPECT_EQ(*index_writes, c.spm_golden ? 2u : 0u);
      ASSERT_EQ(orv::gfx_v10_0_ip_block.funcs->early_init(a), 0);
      EXPECT_EQ(a->gfx.rlc.funcs, c.sriov_rlc ? &orv::gfx_v10_0_rlc_funcs_sriov : &orv::gfx_v10_0_rlc_funcs);
    }
  });
}

// GFXOFF stays allowed on every GFX 10 chip but a Ziza 10 of another
// revision than 0xC2 or 0xC3: the microcode request takes it away there only.
TEST(Gfx10Rlc, gfxoff_is_taken_away_on_ziza10_revisions_other_than_c2_and_c3) {
  struct Case {
    uint16_t device;
    uint8_t revision;
    bool gfxoff;
  } cases[] = {
      {0x731F, 0x00, false}, {0x731F, 0xC1, false}, {0x731F, 0xC2, true}, {0x731F, 0xC3, true},
      {0x7340, 0x00, true},  {0x7360, 0x00, true},
  };
  for (const Case& c : cases) {
    zt::Board b(zt::BoardConfig{.device = c.device, .revision = c.revision});
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      EXPECT_EQ((a->pm.pp_feature & orv::ZEDUVE_PP_GFXOFF_MASK) != 0, c.gfxoff) << b.machine->board();
    });
  }
}
