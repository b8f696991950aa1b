// The ZedaM SMU manager on a booted ZedaM board whose SMC model serves SMC
// RAM through window 11: the instance and its offsets, the firmware start
// (the Deduzuv sequences without the AVFS start-up configuration), the
// firmware header into the ZedaM record, the single-field updates at the
// ZedaM offsets and the SCLK threshold.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/vi_power_tables.h"
#include "tests/powerkit/smu7_rig.h"

namespace zedam_manager_test {

namespace pk = orv::pk;
using orv::u16;
using orv::u32;
using orv::u8;
using smu7_rig::Image;

// The five tables sit at different addresses, all below the end of SMC RAM at 0x40000, so a start
// address read from the wrong header word shows as a wrong value.
constexpr u32 kDpm = 0x30000, kSoft = 0x3E000, kFan = 0x3D000, kArb = 0x3C000, kMc = 0x3B000;

// h.backend points into this object and init hangs the record on h.smu_backend, so a copy would
// share both. priv() is only valid after a successful init, because a failed one leaves
// h.smu_backend null.
struct Manager : smu7_rig::Manager {
  pk::smu7_hwmgr data{};
  explicit Manager(orv::zeduve_device* adev) : smu7_rig::Manager(adev, orv::CHIP_ZOROV, &pk::zorov_smu_funcs) {
    h.backend = &data;
    // EXPECT and not ASSERT, since a fatal gtest assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(pk::zorov_smu_init(&h), 0);
  }
  ~Manager() { pk::smu7_smu_fini(&h); }
  pk::zorov_smumgr* priv() { return static_cast<pk::zorov_smumgr*>(h.smu_backend); }
};

struct ZmBoard : smu7_rig::Board {
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    c.firmware_flags = 0x3F000;
    return c;
  }
  // config() and vbios() are static because they run as arguments of the base constructor, before
  // this object exists.
  ZmBoard() : smu7_rig::Board(0x694C, config(), vbios()) {}
  // The board's video BIOS refuses to program memory timings (no DRAM-timing
  // table), so the managers' failure paths show.
  static std::string vbios() {
    // b.vi_power keeps the address of this local, so p has to live until synthetic_vbios has built
    // the image.
    sim::fixtures::ViPowerSpec p = sim::fixtures::vi_power_spec(orv::CHIP_ZOROV);
    p.dram_timing_table = false;
    sim::fixtures::SyntheticBios b{orv::CHIP_ZOROV, false, 0x694C};
    b.vi_power = &p;
    return sim::fixtures::synthetic_vbios(b);
  }
  // Writes the header words straight into SMC RAM at 0x20000 plus their offsets, for tests that
  // need a header there without loading an image.
  void header() {
    smc->set_sram_word(0x20014, 0x00445566);
    smc->set_sram_word(0x20030, kSoft);
    smc->set_sram_word(0x20034, kDpm);
    smc->set_sram_word(0x20038, kFan);
    smc->set_sram_word(0x20044, kMc);
    smc->set_sram_word(0x20048, kArb);
  }
  // Reads the raw array, where a word lies with its most significant byte first: after 0x11223344
  // is set at an address, byte(address) is 0x11 and byte(address + 3) is 0x44. The address is not
  // range checked.
  u8 byte(u32 addr) const { return smc->sram()[addr]; }
};

// A firmware image whose header (it lands at 0x20000) names the tables.
struct HeaderImage : Image {
  HeaderImage() : Image(0x80) {
    put(0x30, kSoft);
    put(0x34, kDpm);
  }
  // Stores the word least significant byte first, the opposite of the order in SMC RAM: kSoft,
  // 0x3E000, becomes 00 E0 03 00. The highest offset used, 0x34, ends well inside the 0x80 bytes.
  void put(u32 off, u32 v) {
    for (u32 i = 0; i < 4; i++) bytes[off + i] = u8(v >> (8 * i));
  }
};

// Tells a full firmware start from a mere refresh by the recorded indirect writes to two SMC
// registers. The record accumulates, so a test that starts twice clears it in between.
bool touched_reset_or_clock(const smu7_rig::FakeCgs& c) {
  for (auto [a, v] : c.ind_writes)
    if (a == 0x80000000u || a == 0x80000004u) return true;
  return false;
}

bool all_zero(const u8* p, u32 n) {
  for (u32 i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

TEST(ZedamSmu, instance_is_offered_by_name_with_its_offsets_and_limits) {
  ZmBoard b;
  b.run([&](orv::zeduve_device*) {
    const pk::pp_smumgr_funcs& f = pk::zorov_smu_funcs;
    EXPECT_STREQ(f.name, "zorov_smu");
    EXPECT_EQ(pk::pp_smumgr_by_name("zorov_smu"), &f);
    EXPECT_EQ(f.smu_fini, pk::smu7_smu_fini);
    EXPECT_EQ(f.request_smu_load_fw, pk::smu7_reload_firmware);
    EXPECT_EQ(f.check_fw_load_finish, pk::smu7_check_fw_load_finish);
    EXPECT_EQ(f.process_firmware_header, pk::deduzuv10_process_firmware_header);
    EXPECT_EQ(f.get_mac_definition, pk::deduzuv10_get_mac_definition);
    EXPECT_EQ(f.is_dpm_running, pk::deduzuv10_is_dpm_running);
    EXPECT_EQ(f.is_hw_avfs_present, pk::deduzuv10_is_hw_avfs_present);
    // No MC register copy and no run-time profile rewrites on ZedaM.
    EXPECT_EQ(f.initialize_mc_reg_table, nullptr);
    EXPECT_EQ(f.update_dpm_settings, nullptr);
    // Each row is a type, a member and the expected offset. Zero is also the answer for a pair
    // that is not known, so the log counts below are what show that two of the zero rows were
    // refused.
    struct Off {
      u32 type, member, offset;
    } offs[] = {{0, 0, 0x30},  {0, 1, 0x2C},  {0, 2, 0x3C},  {0, 4, 0x0C}, {0, 6, 0x6C}, {0, 14, 0x60},
                {1, 7, 0x670}, {1, 8, 0x671}, {1, 9, 0x6E4}, {1, 0, 0},    {1, 6, 0},    {2, 9, 0}};
    for (const Off& o : offs)
      EXPECT_EQ(pk::zorov_get_offsetof(o.type, o.member), o.offset) << o.type << " " << o.member;
    EXPECT_EQ(b.count("can't get the offset of type 1 member 6"), 1u);
    EXPECT_EQ(b.count("can't get the offset of type 2 member 9"), 1u);
  });
}

TEST(ZedamSmu, init_failures_free_the_record) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    // The record itself, then the common layer's first buffer.
    for (auto [nth, rc] : {std::pair{1, -12}, std::pair{2, -22}}) {
      // The plain rig manager is used because the local Manager expects init to succeed and runs
      // smu7_smu_fini in its destructor.
      smu7_rig::Manager m(adev, orv::CHIP_ZOROV, &pk::zorov_smu_funcs);
      // The failing allocation is given as an absolute count, so it is set after the manager is
      // built and just before init. With nth 2 the record is already allocated when the next
      // buffer fails, and init has to drop it again.
      orv::slab_fail_at = orv::slab_allocations + nth;
      EXPECT_EQ(pk::zorov_smu_init(&m.h), rc) << nth;
      orv::slab_fail_at = 0;
      EXPECT_EQ(m.h.smu_backend, nullptr) << nth;
    }
  });
}

TEST(ZedamSmu, cold_start_loads_the_firmware_without_an_avfs_configuration) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    HeaderImage img;
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
    m.h.avfs_supported = true;
    // Precondition for the load path: with the SMC already running, the start would only refresh
    // the soft register address.
    ASSERT_FALSE(pk::smu7_is_smc_ram_running(&m.h));
    pk::zorov_start_smu(&m.h);
    EXPECT_TRUE(b.smc->running());
    EXPECT_EQ(m.priv()->protected_mode, 0);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, kSoft);
    EXPECT_TRUE(touched_reset_or_clock(m.cgs));
    // The Deduzuv AVFS start-up writes VR configuration and levels; ZedaM not.
    EXPECT_TRUE(all_zero(b.smc->sram() + kDpm + 0x6C, 0x738));
    EXPECT_EQ(b.count("AVFS"), 0u);
  });
}

TEST(ZedamSmu, running_smc_or_virtual_function_only_refreshes_the_soft_registers) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    for (bool vf : {false, true}) {
      Manager m(adev);
      // The board outlives each round, so the header is written again; the first round leaves
      // 0x3A000 in the soft register word.
      b.header();
      m.h.not_vf = !vf;
      if (!vf) {
        HeaderImage img;
        m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
        pk::zorov_start_smu(&m.h);   // a first start makes the SMC run
        ASSERT_TRUE(b.smc->running());
        // Moves the soft registers after the first start, so that the value 0x3A000 can only come
        // from the header being read again.
        b.smc->set_sram_word(0x20030, 0x3A000);
      }
      // Drops the writes of the first start, which did go through reset and clock and would make
      // the next check fail.
      m.cgs.ind_writes.clear();
      pk::zorov_start_smu(&m.h);
      EXPECT_FALSE(touched_reset_or_clock(m.cgs)) << vf;
      EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, vf ? kSoft : 0x3A000u) << vf;
    }
  });
}

TEST(ZedamSmu, protection_mode_start_without_the_pass_bit_fails) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    HeaderImage img;
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = img.info;
    // Sets bits 16 and 17. The start takes protected_mode and security_hard_key from this
    // register, and it then looks for its image under CGS_UCODE_ID_SMU instead of the SMU_SK entry
    // used by the other tests.
    m.h.device->ops->write_ind_register(m.h.device, orv::CGS_IND_REG__SMC, 0xE00030A4, 3u << 16);
    EXPECT_EQ(pk::zorov_start_smu(&m.h), -1);
    EXPECT_EQ(m.priv()->protected_mode, 1);
    EXPECT_EQ(m.priv()->smu7_data.security_hard_key, 1);
    EXPECT_EQ(b.count("SMU Firmware start failed!"), 1u);
    EXPECT_EQ(b.count("Failed to load SMU ucode."), 1u);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x100}));
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, 0u);
  });
}

TEST(ZedamSmu, a_refused_image_fails_the_start) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // The header in SMC RAM is valid but no image is registered, so a soft register address still
    // at 0 shows that the failed load ended the start before the header was read.
    b.header();
    EXPECT_NE(pk::zorov_start_smu(&m.h), 0);
    EXPECT_EQ(b.count("Failed to load SMU ucode."), 1u);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, 0u);
  });
}

TEST(ZedamSmu, firmware_header_fills_the_zedam_record) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.header();
    EXPECT_EQ(m.h.smumgr_funcs->process_firmware_header(&m.h), 0);
    const pk::smu7_smumgr& s = m.priv()->smu7_data;
    EXPECT_EQ(s.dpm_table_start, kDpm);
    EXPECT_EQ(s.soft_regs_start, kSoft);
    // The soft register address is kept twice, in the manager record and in the back end, and both
    // copies have to agree.
    EXPECT_EQ(m.data.soft_regs_start, kSoft);
    EXPECT_EQ(s.fan_table_start, kFan);
    EXPECT_EQ(s.arb_table_start, kArb);
    EXPECT_EQ(s.mc_reg_table_start, kMc);
    EXPECT_EQ(m.h.smu_version, 0x00445566u);
  });
}

// Multimedia and PCIe tables of n entries.
struct Tables {
  std::vector<u8> mm, pcie;
  pk::phm_ppt_v1_table_info info{};
  // Room for 16 records is allocated whatever the counts say, so neither count may exceed 16. The
  // vectors start zeroed, and info points into them, so the object must stay in place while a
  // manager uses it.
  Tables(u32 mm_n, u32 pcie_n)
      : mm(sizeof(pk::phm_ppt_v1_mm_clock_table) + 16 * sizeof(pk::phm_ppt_v1_mm_clock_record)),
        pcie(sizeof(pk::phm_ppt_v1_pcie_table) + 16 * sizeof(pk::phm_ppt_v1_pcie_record)) {
    reinterpret_cast<pk::phm_ppt_v1_mm_clock_table*>(mm.data())->count = mm_n;
    auto* p = reinterpret_cast<pk::phm_ppt_v1_pcie_table*>(pcie.data());
    p->count = pcie_n;
    for (u32 i = 0; i < pcie_n; i++) p->entries[i].pcie_sclk = 1000 * (i + 1);
    info.mm_dep_table = reinterpret_cast<pk::phm_ppt_v1_mm_clock_table*>(mm.data());
    info.pcie_table = p;
  }
};

TEST(ZedamSmu, uvd_and_vce_boot_levels_go_into_their_bytes_at_0x670) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    // The UVD level is the last multimedia record, so 4 records give 3, and an empty table gives 0
    // rather than a wrapped 255. VCE takes the last record only with a stable power state, else 0.
    // UVD sends its message without UVD DPM or with a stable state, VCE only with a stable state.
    struct Case {
      u32 mm;
      bool uvd_dpm, stable;
      u8 uvd, vce;
      bool uvd_msg, vce_msg;
    } cases[] = {{4, true, false, 3, 0, false, false}, {4, false, false, 3, 0, true, false},
                 {4, true, true, 3, 3, true, true},    {0, false, true, 0, 0, true, true}};
    for (const Case& c : cases) {
      Manager m(adev);
      Tables t(c.mm, 0);
      m.h.pptable_info = &t.info;
      m.priv()->smu7_data.dpm_table_start = kDpm;
      if (c.uvd_dpm) phm_cap_set(&m.h, pk::phm_cap_uvd_dpm);
      if (c.stable) phm_cap_set(&m.h, pk::phm_cap_stable_pstate);
      // Both levels share one word with two other bytes. The distinct pattern shows that updating
      // 0x670 and 0x671 leaves 0x33 and 0x44 behind them alone.
      b.smc->set_sram_word(kDpm + 0x670, 0x11223344);
      b.smc->set_sram_word(kDpm + 0x628, 0x55667788);   // where Deduzuv keeps them
      b.smc->clear_traces();
      EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 0), 0);
      EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 1), 0);
      EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 7), 0);
      EXPECT_EQ(m.priv()->smc_state_table.uvd_boot_level, c.uvd);
      EXPECT_EQ(m.priv()->smc_state_table.vce_boot_level, c.vce);
      EXPECT_EQ(b.byte(kDpm + 0x670), c.uvd);
      EXPECT_EQ(b.byte(kDpm + 0x671), c.vce);
      EXPECT_EQ(b.byte(kDpm + 0x672), 0x33);
      EXPECT_EQ(b.byte(kDpm + 0x673), 0x44);
      EXPECT_EQ(b.smc->sram_word(kDpm + 0x628), 0x55667788u);
      std::vector<uint16_t> want;
      if (c.uvd_msg) want.push_back(0x12D);
      if (c.vce_msg) want.push_back(0x12E);
      ASSERT_EQ(b.smc->message_ids(), want);
      // The argument is a mask with one bit for the boot level: level 3 is sent as 8, level 0 as
      // 1.
      if (c.uvd_msg) EXPECT_EQ(b.smc->messages()[0].arg, 1u << c.uvd);
      if (c.vce_msg) EXPECT_EQ(b.smc->messages().back().arg, 1u << c.vce);
    }
  });
}

TEST(ZedamSmu, boot_levels_of_a_dpm_table_past_smc_ram_are_not_written) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // Three records make 2 the boot level, which is still kept in the state table and sent by
    // message when the write to SMC RAM is skipped.
    Tables t(3, 0);
    m.h.pptable_info = &t.info;
    phm_cap_set(&m.h, pk::phm_cap_stable_pstate);
    // 0x3F990 + 0x670 is the first word past SMC RAM; 0xFFFFF990 wraps round.
    for (u32 dpm : {0x3F990u, 0xFFFFF990u}) {
      m.priv()->smu7_data.dpm_table_start = dpm;
      m.cgs.ind_writes.clear();
      b.smc->clear_traces();
      EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 0), 0);
      EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 1), 0);
      EXPECT_TRUE(m.cgs.ind_writes.empty()) << std::hex << dpm;
      EXPECT_EQ(m.priv()->smc_state_table.uvd_boot_level, 2);
      EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x12D, 0x12E})) << std::hex << dpm;
    }
    // The last word inside SMC RAM is written, both bytes of it.
    m.priv()->smu7_data.dpm_table_start = 0x3F98C;
    EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 0), 0);
    EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 1), 0);
    EXPECT_EQ(b.byte(0x3FFFC), 2);
    EXPECT_EQ(b.byte(0x3FFFD), 2);
  });
}

TEST(ZedamSmu, bif_table_takes_at_most_eight_pcie_clocks) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    for (u32 n : {3u, 12u}) {
      Manager m(adev);
      Tables t(1, n);
      m.h.pptable_info = &t.info;
      // A filler no clock equals: with 3 records the entries from index 3 on keep 7, with 12 all
      // eight are replaced and the last four records are dropped.
      for (u32& v : m.priv()->bif_sclk_table) v = 7;
      EXPECT_EQ(pk::zorov_update_smc_table(&m.h, 2), 0);
      for (u32 i = 0; i < 8; i++) EXPECT_EQ(m.priv()->bif_sclk_table[i], i < n ? 1000 * (i + 1) : 7u) << n << " " << i;
    }
    // Without a parsed table nothing is read.
    Manager m(adev);
    m.priv()->smu7_data.dpm_table_start = kDpm;
    for (u32 type : {0u, 1u, 2u}) EXPECT_EQ(pk::zorov_update_smc_table(&m.h, type), 0);
    EXPECT_EQ(m.priv()->bif_sclk_table[0], 0u);
  });
}

// The casts come before the shifts because a u8 promotes to int, and a byte of 0x80 or more
// shifted by 24 would not fit.
u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

TEST(ZedamSmu, sclk_threshold_goes_to_0x6e4_and_memory_timings_follow_bits_0_2_3) {
  ZmBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.priv()->smu7_data.dpm_table_start = kDpm;
    m.priv()->smu7_data.arb_table_start = kArb;
    m.data.low_sclk_interrupt_threshold = 0x01020304;
    EXPECT_EQ(pk::zorov_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(be32(b.smc->sram() + kDpm + 0x6E4), 0u);
    phm_cap_set(&m.h, pk::phm_cap_sclk_throttle_low_notification);
    EXPECT_EQ(pk::zorov_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(be32(b.smc->sram() + kDpm + 0x6E4), 0x01020304u);
    EXPECT_EQ(be32(b.smc->sram() + kDpm + 0x69C), 0u);
    // One level pair: this board's video BIOS refuses the timings, so a
    // reprogramming shows as the failure.
    m.data.dpm_table.sclk.count = 1;
    m.data.dpm_table.mclk.count = 1;
    struct {
      // Bits 0, 2 and 3 ask for new timings, so 1, 4 and 8 program them while 2 and 0x10 do not.
      u32 need;
      bool programs;
    } cases[] = {{1, true}, {2, false}, {4, true}, {8, true}, {0x10, false}, {0, false}};
    size_t failures = 0;
    for (auto c : cases) {
      m.data.need_update_dpm_table = c.need;
      EXPECT_EQ(pk::zorov_update_sclk_threshold(&m.h) != 0, c.programs) << c.need;
      failures += c.programs;
      EXPECT_EQ(b.count("Failed to program memory timing parameters!"), failures) << c.need;
    }
    EXPECT_EQ(b.count("Error calling VBIOS to set DRAM_TIMING."), failures);
    // Beyond SMC RAM: the copy fails and the failure is returned.
    m.data.need_update_dpm_table = 0;
    // 0x3FF00 + 0x6E4 is 0x405E4, past the end at 0x40000. The update bits were cleared first so
    // that the refused memory timings cannot cause the failure.
    m.priv()->smu7_data.dpm_table_start = 0x3FF00;
    EXPECT_NE(pk::zorov_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(b.count("Failed to update SCLK threshold!"), 1u);
  });
}

}  // namespace zedam_manager_test
