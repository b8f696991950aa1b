// The Deduzuv SMU manager on a booted Deduzuv10 board whose SMC model
// serves SMC RAM through window 11: the instance, offsets and limits, the
// firmware start with its AVFS start-up configuration, the firmware
// header, the fan table, AVFS enabling and the single-field updates.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "include/kernel/slab.h"
#include "tests/powerkit/smu7_rig.h"

namespace deduzuv_smu_test {

namespace pk = orv::pk;
using orv::u16;
using orv::u32;
using orv::u8;
using smu7_rig::Image;

constexpr u32 kDpm = 0x30000, kSoft = 0x3E000, kFan = 0x3D000, kArb = 0x3C000, kMc = 0x3B000;

struct Manager : smu7_rig::Manager {
  pk::smu7_hwmgr data{};
  explicit Manager(orv::zeduve_device* adev) : smu7_rig::Manager(adev, orv::CHIP_DEDUZUV10, &pk::deduzuv10_smu_funcs) {
    h.backend = &data;
    EXPECT_EQ(pk::deduzuv10_smu_init(&h), 0);
  }
  ~Manager() { pk::smu7_smu_fini(&h); }
  pk::deduzuv10_smumgr* priv() { return static_cast<pk::deduzuv10_smumgr*>(h.smu_backend); }
};

struct DzBoard : smu7_rig::Board {
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    c.firmware_flags = 0x3F000;
    return c;
  }
  DzBoard() : smu7_rig::Board(0x67C0, config()) {}
  void header() {
    smc->set_sram_word(0x20014, 0x00112233);
    smc->set_sram_word(0x20030, kSoft);
    smc->set_sram_word(0x20034, kDpm);
    smc->set_sram_word(0x20038, kFan);
    smc->set_sram_word(0x20044, kMc);
    smc->set_sram_word(0x20048, kArb);
  }
  u8 byte(u32 addr) const { return smc->sram()[addr]; }
};

// A firmware image whose header (it lands at 0x20000) names the tables.
struct HeaderImage : Image {
  HeaderImage() : Image(0x80) {
    put(0x14, 0x00112233);
    put(0x30, kSoft);
    put(0x34, kDpm);
    put(0x38, kFan);
    put(0x44, kMc);
    put(0x48, kArb);
  }
  void put(u32 off, u32 v) {
    for (u32 i = 0; i < 4; i++) bytes[off + i] = u8(v >> (8 * i));
  }
};

bool touched_reset_or_clock(const smu7_rig::FakeCgs& c) {
  for (auto [a, v] : c.ind_writes)
    if (a == 0x80000000u || a == 0x80000004u) return true;
  return false;
}

TEST(DeduzuvSmu, instance_is_offered_by_name_with_its_offsets_and_limits) {
  sim::Machine machine;
  machine.run_program([&] { 
  const pk::pp_smumgr_funcs& f = pk::deduzuv10_smu_funcs;
  EXPECT_STREQ(f.name, "deduzuv10_smu");
  EXPECT_EQ(pk::pp_smumgr_by_name("deduzuv10_smu"), &f);
  EXPECT_EQ(f.smu_fini, pk::smu7_smu_fini);
  EXPECT_EQ(f.request_smu_load_fw, pk::smu7_reload_firmware);
  EXPECT_EQ(f.check_fw_load_finish, pk::smu7_check_fw_load_finish);
  EXPECT_EQ(f.smc_table_manager, nullptr);
  struct Off {
    u32 type, member, offset;
  } offs[] = {{0, 0, 0x30}, {0, 1, 0x2C}, {0, 2, 0x3C}, {0, 3, 0x40}, {0, 4, 0x0C}, {0, 5, 0x10},
              {0, 6, 0x6C}, {0, 7, 0},    {0, 9, 0},    {0, 10, 0x50}, {0, 14, 0x60}, {0, 15, 0},
              {1, 7, 0x628}, {1, 8, 0x629}, {1, 9, 0x69C}, {1, 0, 0},  {1, 6, 0},   {2, 9, 0}};
  for (const Off& o : offs)
    EXPECT_EQ(pk::deduzuv10_get_offsetof(o.type, o.member), o.offset) << o.type << " " << o.member;
  const u32 limits[] = {8, 4, 8, 32, 16, 16, 8, 4, 0x10100, 0};
  for (u32 id = 0; id < 10; id++) EXPECT_EQ(pk::deduzuv10_get_mac_definition(id), limits[id]) << id;
  });
}

TEST(DeduzuvSmu, offset_and_limit_misses_are_printed) {
  DzBoard b;
  b.run([&](orv::zeduve_device*) {
    EXPECT_EQ(pk::deduzuv10_get_offsetof(0, 7), 0u);
    EXPECT_EQ(b.count("can't get the offset of type 0 member 7"), 1u);
    EXPECT_EQ(pk::deduzuv10_get_mac_definition(9), 0u);
    EXPECT_EQ(b.count("can't get the mac of 9"), 1u);
  });
}

TEST(DeduzuvSmu, init_failure_frees_the_record) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    smu7_rig::Manager m(adev, orv::CHIP_DEDUZUV10, &pk::deduzuv10_smu_funcs);
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(pk::deduzuv10_smu_init(&m.h), -12);
    orv::slab_fail_at = 0;
    EXPECT_EQ(m.h.smu_backend, nullptr);
  });
}

TEST(DeduzuvSmu, cold_start_loads_the_firmware_and_writes_the_avfs_configuration) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    HeaderImage img;
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
    m.h.avfs_supported = true;
    ASSERT_FALSE(pk::smu7_is_smc_ram_running(&m.h));
    pk::deduzuv10_start_smu(&m.h);
    EXPECT_TRUE(b.smc->running());
    EXPECT_EQ(m.priv()->protected_mode, 0);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, kSoft);
    const u8 vr[] = {0, 5, 0, 1};
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(b.byte(kDpm + 0x70 + i), vr[i]) << i;
    const u8* g = reinterpret_cast<const u8*>(&pk::deduzuv10_avfs_graphics_level_table);
    EXPECT_EQ(memcmp(b.smc->sram() + kDpm + 0xEC, g, 448), 0);
    const u8* ml = reinterpret_cast<const u8*>(&pk::deduzuv10_avfs_memory_level);
    EXPECT_EQ(memcmp(b.smc->sram() + kDpm + 0x2C4, ml, 24), 0);
    EXPECT_EQ(b.byte(kDpm + 0x638), 0x14);
    EXPECT_EQ(b.byte(kDpm + 0x639), 0x50);
    // The reset bit was set, then released.
    bool set = false, released = false;
    for (auto [a, v] : m.cgs.ind_writes)
      if (a == 0x80000000u) (v & 1 ? set : released) = set || (v & 1);
    EXPECT_TRUE(set);
    EXPECT_TRUE(released);
  });
}

TEST(DeduzuvSmu, without_avfs_or_with_a_running_smc_no_configuration_is_written) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    {
      Manager m(adev);
      HeaderImage img;
      m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
      m.h.avfs_supported = false;
      pk::deduzuv10_start_smu(&m.h);
      EXPECT_TRUE(b.smc->running());
      EXPECT_EQ(b.smc->sram_word(kDpm + 0x70), 0u);
    }
    // Running now: no reset or clock bit, no AVFS step, no image asked for.
    Manager m(adev);
    m.h.avfs_supported = true;
    b.smc->set_sram_word(0x20030, 0x3A000);
    m.cgs.ind_writes.clear();
    pk::deduzuv10_start_smu(&m.h);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, 0x3A000u);
    EXPECT_FALSE(touched_reset_or_clock(m.cgs));
    EXPECT_EQ(b.smc->sram_word(kDpm + 0x70), 0u);
  });
}

TEST(DeduzuvSmu, a_virtual_function_never_loads_firmware) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.h.not_vf = false;
    m.h.avfs_supported = true;
    b.header();
    pk::deduzuv10_start_smu(&m.h);
    EXPECT_FALSE(b.smc->running());
    EXPECT_FALSE(touched_reset_or_clock(m.cgs));
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, kSoft);
  });
}

TEST(DeduzuvSmu, a_refused_image_fails_the_start) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.h.avfs_supported = true;
    b.header();
    EXPECT_NE(pk::deduzuv10_start_smu(&m.h), 0);
    EXPECT_EQ(b.count("Failed to load SMU ucode."), 1u);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, 0u);
    EXPECT_EQ(b.smc->sram_word(kDpm + 0x70), 0u);
  });
}

TEST(DeduzuvSmu, firmware_header_fills_the_addresses) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.header();
    EXPECT_EQ(pk::deduzuv10_process_firmware_header(&m.h), 0);
    const pk::smu7_smumgr& s = m.priv()->smu7_data;
    EXPECT_EQ(s.dpm_table_start, kDpm);
    EXPECT_EQ(s.soft_regs_start, kSoft);
    EXPECT_EQ(m.data.soft_regs_start, kSoft);
    EXPECT_EQ(s.fan_table_start, kFan);
    EXPECT_EQ(s.arb_table_start, kArb);
    EXPECT_EQ(s.mc_reg_table_start, kMc);
    EXPECT_EQ(m.h.smu_version, 0x00112233u);
  });
}

TEST(DeduzuvSmu, dpm_running_and_hw_avfs_bits) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    struct {
      u32 status, fuse;
      bool dpm, avfs;
    } cases[] = {{1u << 13, 1, true, true}, {~(1u << 13), ~1u, false, false}, {0, 0, false, false}};
    for (auto& c : cases) {
      b.smc->set_sram_word(0x3F010, c.status);
      m.h.device->ops->write_ind_register(m.h.device, orv::CGS_IND_REG__SMC, 0xC01000C4, c.fuse);
      EXPECT_EQ(pk::deduzuv10_is_dpm_running(&m.h), c.dpm);
      EXPECT_EQ(pk::deduzuv10_is_hw_avfs_present(&m.h), c.avfs);
    }
  });
}

TEST(DeduzuvSmu, avfs_enable_sends_droop_enable_and_cks_off) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.h.avfs_supported = false;
    EXPECT_EQ(pk::deduzuv10_thermal_avfs_enable(&m.h), 0);
    EXPECT_TRUE(b.smc->messages().empty());
    m.h.avfs_supported = true;
    m.data.avfs_vdroop_override_setting = 0xB;
    m.data.apply_avfs_cks_off_voltage = false;
    EXPECT_EQ(pk::deduzuv10_thermal_avfs_enable(&m.h), 0);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x305, 0x26A}));
    EXPECT_EQ(b.smc->messages()[0].arg, 0xBu);
    b.smc->clear_traces();
    m.data.apply_avfs_cks_off_voltage = true;
    b.smc->set_answer(0x26A, 0xFF);
    EXPECT_EQ(pk::deduzuv10_thermal_avfs_enable(&m.h), 0);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x305, 0x26A, 0x415}));
  });
}

}  // namespace deduzuv_smu_test
