// The GFX 9 block's set-up and teardown on a booted SOC15 board: which
// images go on the security processor's load list by load type, Daded's
// GFXOFF rule from the RLC and SMU firmware versions, and the teardown of
// a chip without GFX RAS functions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "include/kernel/firmware.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/gfx9_firmware.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gfx9_setup_test {

using orv::u32;
using orv::zeduve_device;

// Runs the block's microcode request on the started device with the load
// type given, then gives back what it took and puts the device's firmware
// list and versions back as they were.
struct MicrocodeRun {
  zeduve_device* a;
  orv::zeduve_firmware saved_fw;
  u32 saved_feature, saved_pg, saved_pm_fw;
  int result = 0;
  orv::zeduve_firmware listed;   // the list as the request left it
  u32 pp_feature = 0, pg_flags = 0;

  MicrocodeRun(zeduve_device* d, u32 load_type) : a(d) {
    std::memcpy(&saved_fw, &a->firmware, sizeof saved_fw);
    saved_feature = a->pm.pp_feature;
    saved_pg = a->pg_flags;
    saved_pm_fw = a->pm.fw_version;
    std::memset(a->firmware.ucode, 0, sizeof a->firmware.ucode);
    a->firmware.fw_size = 0;
    a->firmware.load_type = load_type;
    // The block is a test block on these boards: it holds no image yet.
    for (const orv::firmware* f : {a->gfx.pfp_fw, a->gfx.me_fw, a->gfx.ce_fw, a->gfx.rlc_fw, a->gfx.mec_fw, a->gfx.mec2_fw})
      EXPECT_EQ(f, nullptr);
    EXPECT_EQ(a->gfx.rlc.register_list_format, nullptr);
  }
  void run() {
    result = orv::gfx_v9_0_init_microcode(a);
    std::memcpy(&listed, &a->firmware, sizeof listed);
    pp_feature = a->pm.pp_feature;
    pg_flags = a->pg_flags;
  }
  ~MicrocodeRun() {
    for (const orv::firmware* f : {a->gfx.pfp_fw, a->gfx.me_fw, a->gfx.ce_fw, a->gfx.rlc_fw, a->gfx.mec_fw, a->gfx.mec2_fw})
      orv::release_firmware(f);
    orv::kfree(a->gfx.rlc.register_list_format);
    for (const orv::firmware** f : {&a->gfx.pfp_fw, &a->gfx.me_fw, &a->gfx.ce_fw, &a->gfx.rlc_fw, &a->gfx.mec_fw,
                                    &a->gfx.mec2_fw})
      *f = nullptr;
    a->gfx.rlc.register_list_format = nullptr;
    std::memcpy(&a->firmware, &saved_fw, sizeof saved_fw);
    a->pm.pp_feature = saved_feature;
    a->pg_flags = saved_pg;
    a->pm.fw_version = saved_pm_fw;
  }
};

}  // namespace gfx9_setup_test

namespace g9s = gfx9_setup_test;

// The compute images (MEC, its jump table, MEC2) go on the security
// processor's list only when it loads the firmware; a direct load lists
// none and adds nothing to the firmware buffer's size.
TEST(Gfx9Setup, compute_images_are_listed_for_the_security_processor_only) {
  zt::Board b;   // Zeda 10
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    struct Case {
      u32 load_type;
      bool listed;
    } cases[] = {{orv::ZEDUVE_FW_LOAD_PSP, true}, {orv::ZEDUVE_FW_LOAD_DIRECT, false}};
    for (const Case& c : cases) {
      g9s::MicrocodeRun m(a, c.load_type);
      m.run();
      ASSERT_EQ(m.result, 0) << b.machine->board();
      for (u32 id : {orv::ZEDUVE_UCODE_ID_CP_MEC1, orv::ZEDUVE_UCODE_ID_CP_MEC1_JT, orv::ZEDUVE_UCODE_ID_CP_MEC2})
        EXPECT_EQ(m.listed.ucode[id].fw != nullptr, c.listed) << "load type " << c.load_type << ", image " << id;
      if (!c.listed) EXPECT_EQ(m.listed.fw_size, 0u) << "load type " << c.load_type;
    }
  });
}

// Daded (not Daded 2 or Zuvevuz) keeps GFXOFF, and with it the GFX, CP and
// RLC-SMU power gating, unless its SMU firmware is 0x41e2a or older while
// the RLC's is older than 531, or the RLC has no feature version, or its
// header is not 2.1.
TEST(Gfx9Setup, daded_keeps_gfxoff_by_the_rlc_and_smu_firmware_versions) {
  struct Case {
    u32 smu_fw, rlc_version, rlc_feature;
    uint16_t rlc_minor;
    bool gfxoff;
  } cases[] = {
      {0x41e2a, 531, 1, 1, true},  {0x41e2a, 530, 1, 1, false}, {0x41e2b, 530, 1, 1, true},
      {0x41e2b, 531, 0, 1, false}, {0x41e2b, 531, 1, 0, false},
  };
  for (const Case& c : cases) {
    zt::Board b(zt::BoardConfig{.device = 0x15DD});
    sim::fixtures::Gfx9Fw fw;
    fw.rlc_version = c.rlc_version;
    fw.rlc_feature_version = c.rlc_feature;
    fw.rlc_minor = c.rlc_minor;
    for (const auto& f : sim::fixtures::gfx9_chip_files(orv::CHIP_DADED, fw)) b.machine->write_file(f.first, f.second);
    // An SMU newer than 0x41e2a takes the kicker RLC image.
    b.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/daded_kicker_rlc.bin", sim::fixtures::gfx9_rlc_file(fw));
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      ASSERT_EQ(a->apu_flags & (orv::ZEDUVE_APU_IS_DADED2 | orv::ZEDUVE_APU_IS_ZUVEVUZ), 0u);
      g9s::MicrocodeRun m(a, orv::ZEDUVE_FW_LOAD_DIRECT);
      a->pm.fw_version = c.smu_fw;
      a->pm.pp_feature |= orv::ZEDUVE_PP_GFXOFF_MASK;
      a->pg_flags = 0;
      m.run();
      ASSERT_EQ(m.result, 0) << b.machine->board();
      ASSERT_EQ(a->gfx.rlc_fw_version, c.rlc_version);
      EXPECT_EQ((m.pp_feature & orv::ZEDUVE_PP_GFXOFF_MASK) != 0, c.gfxoff) << c.rlc_version << " " << c.smu_fw;
      EXPECT_EQ(m.pg_flags, c.gfxoff ? 0xa1u : 0u) << c.rlc_version << " " << c.smu_fw;
    });
  }
}

// A Zeda 10 has no GFX RAS functions: unloading the driver tears the live
// block down with the rest, software state and all.
TEST(Gfx9Setup, a_chip_without_gfx_ras_functions_tears_the_block_down) {
  zt::BoardConfig cfg;
  cfg.live_gfx = true;
  zt::Board b(cfg);
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(a->gfx.ras_funcs, nullptr);
    ASSERT_TRUE(a->gfx.gfx_ring[0].sched.ready) << b.machine->board();
    orv::zeduve_exit();
    EXPECT_EQ(zt::Board::adev(), nullptr);
  });
  EXPECT_EQ(b.lines_with("zeduve: zeduve: finishing device.").size(), 1u) << b.machine->board();
  EXPECT_TRUE(b.lines_with("gfx_v9_0> failed").empty()) << b.machine->board();
}

// Zeda 10's write-wait flags from its CP images: the ME's needs ME 0x9c,
// PFP 0xb1 and feature 42 of both, the MEC's MEC 0x193 and feature 42.
TEST(Gfx9Setup, write_wait_flags_follow_the_cp_image_versions) {
  struct Case {
    const char* name;
    uint32_t pfp, me, mec, feature;
    bool me_wait, mec_wait;
  } cases[] = {
      {"all_new_enough", 0xBC, 0xA5, 0x1B0, 50, true, true},
      {"pfp_one_below", 0xB0, 0xA5, 0x1B0, 50, false, true},
      {"me_at_the_limit", 0xBC, 0x9C, 0x1B0, 42, true, true},
      {"me_one_below", 0xBC, 0x9B, 0x1B0, 50, false, true},
      {"features_one_below", 0xBC, 0xA5, 0x1B0, 41, false, false},
      {"mec_one_below", 0xBC, 0xA5, 0x192, 50, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zt::Board b;   // Zeda 10
    sim::fixtures::Gfx9Fw fw;
    fw.pfp_version = c.pfp;
    fw.me_version = c.me;
    fw.mec_version = c.mec;
    fw.feature_version = c.feature;
    for (const auto& f : sim::fixtures::gfx9_chip_files(orv::CHIP_ZEDA10, fw)) b.machine->write_file(f.first, f.second);
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      const u32 rings = a->gfx.num_gfx_rings;
      a->gfx.num_gfx_rings = 1;   // the CP graphics images are requested too
      {
        g9s::MicrocodeRun m(a, orv::ZEDUVE_FW_LOAD_DIRECT);
        m.run();
        ASSERT_EQ(m.result, 0) << b.machine->board();
        EXPECT_EQ(a->gfx.me_fw_write_wait, c.me_wait);
        EXPECT_EQ(a->gfx.mec_fw_write_wait, c.mec_wait);
      }
      a->gfx.num_gfx_rings = rings;
    });
  }
}

// A suspend leaves the KIQ's queue for the resume to map again; an unload
// asks it to dequeue.
TEST(Gfx9Setup, the_kiq_queue_is_dequeued_at_unload_and_not_at_suspend) {
  zt::BoardConfig cfg;
  cfg.live_gfx = true;
  zt::Board b(cfg);
  b.run([&] {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_NE(b.gpu->gc9(), nullptr);
    const u32 before = b.gpu->gc9()->dequeues();
    ASSERT_EQ(orv::zeduve_device_suspend(orv::adev_to_drm(a), false), 0);
    EXPECT_EQ(b.gpu->gc9()->dequeues(), before);
    ASSERT_EQ(orv::zeduve_device_resume(orv::adev_to_drm(a), false), 0);
    const u32 resumed = b.gpu->gc9()->dequeues();
    orv::zeduve_exit();
    EXPECT_GT(b.gpu->gc9()->dequeues(), resumed);
  });
}

// With RAS on for GFX (a server board: SRAM ECC in its firmware), late init
// clears the register files with three dispatches in one IB on the first
// compute ring: the VGPR program over 2 x the CUs, then the two SGPR
// programs over 5/2 x the CUs each, with their thread counts, resources and
// shader-engine masks (a row for each engine the chip has; the second SGPR
// pass on the upper CU masks), and Vovudaru's own VGPR program.  Without
// RAS nothing is dispatched.
TEST(Gfx9Setup, register_file_clearing_dispatches_on_a_ras_board) {
  struct Case {
    const char* name;
    uint16_t device;
    uint32_t chip;
    bool ras;
    uint32_t vgpr_rsrc1, vgpr_program0, vgpr_program1;
  };
  const Case cases[] = {{"zeda20", 0x66A0, orv::CHIP_ZEDA20, true, 0x3f, 0xb07c0000, 0xbe8000ff},
                        {"vovudaru", 0x738C, orv::CHIP_VOVUDARU, true, 0xbf, 0xd3d94000, 0x18000080},
                        {"zeda20 without RAS", 0x66A0, orv::CHIP_ZEDA20, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int saved = orv::zeduve_ras_enable_override;
    orv::zeduve_ras_enable_override = c.ras ? 1 : 0;
    zt::BoardConfig cfg;
    cfg.live_gfx = true;
    cfg.device = c.device;
    sim::fixtures::SyntheticBios sb;
    sb.chip = c.chip;
    sb.device = c.device;
    sb.sram_ecc = sb.mem_ecc = true;
    cfg.vbios = sim::fixtures::synthetic_vbios(sb);
    zt::Board b(cfg);
    uint32_t cus = 0, ring_id = 0, engines = 0;
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      const orv::zeduve_gfx_config& g = a->gfx.config;
      cus = g.max_shader_engines * g.max_cu_per_sh * g.max_sh_per_se;
      engines = g.max_shader_engines;
      const orv::zeduve_ring& r = a->gfx.compute_ring[0];
      ring_id = sim::CpEngine::Identity{r.me, r.pipe, r.queue}.ring_id();
    });
    orv::zeduve_ras_enable_override = saved;
    const std::vector<sim::Gc9Model::Dispatch>& d = b.gpu->gc9()->dispatches();
    if (!c.ras) {
      EXPECT_TRUE(d.empty());
      continue;
    }
    ASSERT_EQ(d.size(), 3u);
    ASSERT_NE(cus, 0u);
    ASSERT_LT(engines, 8u);
    const struct {
      uint32_t x, y, rsrc1, rsrc2, se_mask, program0, program1;
    } want[] = {{2 * cus, 4, c.vgpr_rsrc1, 0x400000, 0xffffffff, c.vgpr_program0, c.vgpr_program1},
                {cus / 2 * 5, 8, 0x240, 0, 0xff, 0xb07c0000, 0xbe8000ff},
                {cus / 2 * 5, 8, 0x240, 0, 0xff00, 0xb07c0000, 0xbe8000ff}};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(d[i].ring_id, ring_id);
      EXPECT_EQ(d[i].x, want[i].x);
      EXPECT_EQ(d[i].y, 1u);
      EXPECT_EQ(d[i].z, 1u);
      EXPECT_EQ(d[i].threads_x, 0x40u);
      EXPECT_EQ(d[i].threads_y, want[i].y);
      EXPECT_EQ(d[i].threads_z, 1u);
      EXPECT_EQ(d[i].rsrc1, want[i].rsrc1);
      EXPECT_EQ(d[i].rsrc2, want[i].rsrc2);
      // A row per shader engine the chip has; the others keep their reset value.
      for (uint32_t e = 0; e < 8; ++e) EXPECT_EQ(d[i].se_masks[e], e < engines ? want[i].se_mask : 0u) << e;
      EXPECT_EQ(d[i].program[0], want[i].program0);
      EXPECT_EQ(d[i].program[1], want[i].program1);
    }
    EXPECT_TRUE(b.lines_with("fence wait failed").empty());
  }
}

namespace gfx9_setup_test {

// A Zeda 12 RLC 2.1 file whose register-list format (8 dwords) is `format`
// with `direct` dwords of direct part, and whose restore list is 8 dwords
// of 0x1000 + i.
std::string rlc21_file(const std::vector<u32>& format, u32 direct) {
  sim::fixtures::Gfx9Fw fw;
  fw.rlc_minor = 1;
  std::string s = sim::fixtures::gfx9_rlc_file(fw);
  auto get = [&](u32 at) {
    u32 v;
    memcpy(&v, s.data() + at, 4);
    return v;
  };
  auto put = [&](u32 at, u32 v) { memcpy(&s[at], &v, 4); };
  const u32 fmt = get(76), list = get(84);
  for (u32 i = 0; i < 8; ++i) put(fmt + 4 * i, i < format.size() ? format[i] : 0);
  for (u32 i = 0; i < 8; ++i) put(list + 4 * i, 0x1000 + i);
  put(104, direct);
  return s;
}

}  // namespace gfx9_setup_test

// On a Zeda 12 with an RLC 2.1 file the RLC start loads the save/restore
// list: the restore list into the SRM's memory, the format's direct part as
// it stands and each indirect triple with its register replaced by its
// index among the distinct indirect registers, the list size in 8-byte
// units, the runs' starting offsets, and each distinct register's address
// and high part in the SRM index registers.  A format whose triple runs
// past its end, or whose direct part is longer than the format, loads
// nothing and says why.
TEST(Gfx9Setup, zeda12_loads_the_rlc_save_restore_list_from_its_2_1_file) {
  const u32 r1 = 0x00312345, r2 = 0xFFF54321;   // the second with a negative high part
  struct Case {
    const char* name;
    std::vector<u32> format;
    u32 direct;
    const char* warning;   // null: loaded
  };
  const Case cases[] = {
      {"loaded", {0xD0, 0xA1, 0xB1, r1, 0xA2, 0xB2, r2, 0xFFFFFFFF}, 1, nullptr},
      {"a triple past the end", {0xD0, 0xA1, 0xB1, r1, 0xFFFFFFFF, 0xFFFFFFFF, 0xA2, 0xB2}, 1,
       "zeduve: RLC register list format is malformed, save/restore list not loaded"},
      {"direct part too long", {0xD0}, 9, "zeduve: RLC register list format is shorter than its direct part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zt::BoardConfig cfg;
    cfg.live_gfx = true;
    cfg.device = 0x69A0;
    zt::Board b(cfg);
    b.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zeda12_rlc.bin", g9s::rlc21_file(c.format, c.direct));
    auto dw = [&](orv::regs::gc9_reg r) { return b.gpu->profile().base(orv::GC_HWIP, 0, r.seg) + r.off; };
    std::vector<std::pair<char, u32>> scratch;   // 'A' address, 'D' data
    std::vector<u32> aram;
    std::map<u32, u32> index_regs;
    b.gpu->regs().on_write(4 * dw(orv::regs::gc9_RLC_GPM_SCRATCH_ADDR),
                           [&](uint32_t, uint32_t v, uint32_t) { scratch.push_back({'A', v}); });
    b.gpu->regs().on_write(4 * dw(orv::regs::gc9_RLC_GPM_SCRATCH_DATA),
                           [&](uint32_t, uint32_t v, uint32_t) { scratch.push_back({'D', v}); });
    b.gpu->regs().on_write(4 * dw(orv::regs::gc9_RLC_SRM_ARAM_DATA), [&](uint32_t, uint32_t v, uint32_t) { aram.push_back(v); });
    for (u32 k = 0; k < 8; ++k)
      for (u32 base : {dw(orv::regs::gc9_RLC_SRM_INDEX_CNTL_ADDR_0), dw(orv::regs::gc9_RLC_SRM_INDEX_CNTL_DATA_0)})
        b.gpu->regs().on_write(4 * (base + k), [&, base, k](uint32_t, uint32_t v, uint32_t) { index_regs[base + k] = v; });
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      EXPECT_TRUE(a->gfx.rlc.is_rlc_v2_1);
    });
    if (c.warning) {
      EXPECT_EQ(b.lines_with(c.warning).size(), 1u) << b.machine->board();
      EXPECT_TRUE(scratch.empty());
      EXPECT_TRUE(aram.empty());
      continue;
    }
    EXPECT_TRUE(b.lines_with("RLC register list format").empty()) << b.machine->board();
    std::vector<u32> want_aram;
    for (u32 i = 0; i < 8; ++i) want_aram.push_back(0x1000 + i);
    EXPECT_EQ(aram, want_aram);
    // The header's start fields are all 0x10 in the fixture.
    std::vector<std::pair<char, u32>> want = {{'A', 0x10}, {'D', 0xD0}, {'D', 0xA1}, {'D', 0xB1}, {'D', 0},
                                              {'D', 0xA2}, {'D', 0xB2}, {'D', 1},    {'D', 0xFFFFFFFF},
                                              {'A', 0x10}, {'D', 32 >> 3},           {'A', 0x10}, {'D', 1}};
    for (int i = 0; i < 9; ++i) want.push_back({'D', 0});
    EXPECT_EQ(scratch, want);
    const u32 addr0 = dw(orv::regs::gc9_RLC_SRM_INDEX_CNTL_ADDR_0), data0 = dw(orv::regs::gc9_RLC_SRM_INDEX_CNTL_DATA_0);
    EXPECT_EQ(index_regs, (std::map<u32, u32>{{addr0, r1 & 0x3FFFF}, {addr0 + 1, r2 & 0x3FFFF},
                                              {data0, r1 >> 20}, {data0 + 1, u32(orv::s32(r2) >> 20)}}));
  }
}

// Derareriz on a RAS board clears its register files with the wave
// coverage check: the two SGPR passes run side by side on the first two
// compute rings (every SIMD of the 104 CUs gets waves 0-1, then 2-7), the
// third pass and the VGPR pass on the first ring, each pass's waves found
// where they belong; a wave that never runs fails the pass it belongs to
// with the counts named, and start-up still goes on.
TEST(Gfx9Setup, derareriz_clears_its_register_files_with_the_wave_coverage_check) {
  struct Case {
    const char* name;
    uint32_t faulty_dispatch, lost;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"all waves run", ~0u, 0, {"zeduve: Init SGPRS Successfully", "zeduve: Init VGPRS Successfully"}},
      {"a VGPR wave lost", 3, 1,
       {"zeduve: Init SGPRS Successfully", "zeduve: actual wave num: 415, expected wave num: 416",
        "zeduve: failed to cover all simds when clearing vgprs", "zeduve: Init VGPRS Failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int saved = orv::zeduve_ras_enable_override;
    orv::zeduve_ras_enable_override = 1;
    zt::BoardConfig cfg;
    cfg.live_gfx = true;
    cfg.device = 0x7408;
    sim::fixtures::SyntheticBios sb;
    sb.chip = orv::CHIP_DERARERIZ;
    sb.device = 0x7408;
    sb.sram_ecc = sb.mem_ecc = true;
    cfg.vbios = sim::fixtures::synthetic_vbios(sb);
    zt::Board b(cfg);
    b.gpu->gc9()->wave_faults() = {c.faulty_dispatch, c.lost};
    uint32_t ring[2] = {};
    b.run([&] {
      zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      EXPECT_EQ(a->gfx.cu_info.number, 104u);
      for (int i = 0; i < 2; ++i) {
        const orv::zeduve_ring& r = a->gfx.compute_ring[i];
        ring[i] = sim::CpEngine::Identity{r.me, r.pipe, r.queue}.ring_id();
      }
    });
    orv::zeduve_ras_enable_override = saved;
    for (const std::string& l : c.lines) EXPECT_EQ(b.lines_with(l).size(), 1u) << l << "\n" << b.machine->board();
    EXPECT_TRUE(b.lines_with("wave coverage failed").empty());
    const std::vector<sim::Gc9Model::Dispatch>& d = b.gpu->gc9()->dispatches();
    ASSERT_EQ(d.size(), 4u);
    const struct {
      uint32_t ring, x, threads_y;
    } want[] = {{ring[0], 104, 8}, {ring[1], 208, 0xc}, {ring[0], 104, 0x10}, {ring[0], 104, 4}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(d[i].ring_id, want[i].ring) << i;
      EXPECT_EQ(d[i].x, want[i].x) << i;
      EXPECT_EQ(d[i].threads_y, want[i].threads_y) << i;
    }
    EXPECT_TRUE(b.lines_with("orvgfx: zeduve ready").size() + b.lines_with("Initialized zeduve").size() >= 1)
        << b.machine->board();
  }
}
