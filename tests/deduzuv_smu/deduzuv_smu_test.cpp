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
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/vi_power_tables.h"
#include "tests/powerkit/smu7_rig.h"
#include "tests/support/test_machine.h"

namespace deduzuv_smu_test {

namespace pk = orv::pk;
using orv::u16;
using orv::u32;
using orv::u8;
using smu7_rig::Image;

// Table addresses that the tests plant in the firmware header. They lie apart and below 0x40000,
// where SMC RAM ends, so a write through one address can't show up in another table's bytes.
constexpr u32 kDpm = 0x30000, kSoft = 0x3E000, kFan = 0x3D000, kArb = 0x3C000, kMc = 0x3B000;

struct Manager : smu7_rig::Manager {
  pk::smu7_hwmgr data{};
  explicit Manager(orv::zeduve_device* adev) : smu7_rig::Manager(adev, orv::CHIP_DEDUZUV10, &pk::deduzuv10_smu_funcs) {
    h.backend = &data;
    EXPECT_EQ(pk::deduzuv10_smu_init(&h), 0);
  }
  ~Manager() { pk::smu7_smu_fini(&h); }
  // Valid only after a successful init, which stores the record in smu_backend; after a failed one
  // the pointer is null.
  pk::deduzuv10_smumgr* priv() { return static_cast<pk::deduzuv10_smumgr*>(h.smu_backend); }
};

struct DzBoard : smu7_rig::Board {
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    // 0x3F000 is clear of the tables above. The status word that the DPM-running test sets,
    // 0x3F010, sits 0x10 above it.
    c.firmware_flags = 0x3F000;
    return c;
  }
  // config() and vbios() are static because they run as arguments to the base constructor, before
  // any part of this object exists.
  DzBoard() : smu7_rig::Board(0x67C0, config(), vbios()) {}
  // The board's video BIOS refuses to program memory timings (no DRAM-timing
  // table), so the managers' failure paths show.
  static std::string vbios() {
    // The BIOS description keeps only a pointer to this spec, so the spec has to live until
    // synthetic_vbios has built the string.
    sim::fixtures::ViPowerSpec p = sim::fixtures::vi_power_spec(orv::CHIP_DEDUZUV10);
    p.dram_timing_table = false;
    sim::fixtures::SyntheticBios b{orv::CHIP_DEDUZUV10, false, 0x67C0};
    b.vi_power = &p;
    return sim::fixtures::synthetic_vbios(b);
  }
  // Puts the header words straight into SMC RAM for tests in which no image gets loaded. The
  // offsets are those of HeaderImage plus 0x20000 (0x20034 here is 0x34 there), so the two lists
  // must change together.
  void header() {
    smc->set_sram_word(0x20014, 0x00112233);
    smc->set_sram_word(0x20030, kSoft);
    smc->set_sram_word(0x20034, kDpm);
    smc->set_sram_word(0x20038, kFan);
    smc->set_sram_word(0x20044, kMc);
    smc->set_sram_word(0x20048, kArb);
  }
  // Reads SMC RAM by raw byte address. Words are held big-endian: after set_sram_word(a,
  // 0x11223344), byte(a) is 0x11 and byte(a + 3) is 0x44.
  u8 byte(u32 addr) const { return smc->sram()[addr]; }
};

// A firmware image whose header (it lands at 0x20000) names the tables.
struct HeaderImage : Image {
  // The last field put here, at 0x48, ends at 0x4B, well within the 0x80 bytes asked for; put()
  // does no bounds check of its own.
  HeaderImage() : Image(0x80) {
    put(0x14, 0x00112233);
    put(0x30, kSoft);
    put(0x34, kDpm);
    put(0x38, kFan);
    put(0x44, kMc);
    put(0x48, kArb);
  }
  // Stores the word little-endian, the reverse of the order in SMC RAM: kSoft, 0x3E000, becomes
  // the bytes 00 E0 03 00. Once the image is loaded, the start still has to read it back as
  // 0x3E000.
  void put(u32 off, u32 v) {
    for (u32 i = 0; i < 4; i++) bytes[off + i] = u8(v >> (8 * i));
  }
};

// Looks at the addresses of the recorded writes and not at their values, so even writing back an
// unchanged value counts as a touch. Clear ind_writes first when only later writes matter.
bool touched_reset_or_clock(const smu7_rig::FakeCgs& c) {
  for (auto [a, v] : c.ind_writes)
    if (a == 0x80000000u || a == 0x80000004u) return true;
  return false;
}

TEST(DeduzuvSmu, instance_is_offered_by_name_with_its_offsets_and_limits) {
  orvtest::Machine machine;
  machine.run_program([&] { 
  const pk::pp_smumgr_funcs& f = pk::deduzuv10_smu_funcs;
  EXPECT_STREQ(f.name, "deduzuv10_smu");
  EXPECT_EQ(pk::pp_smumgr_by_name("deduzuv10_smu"), &f);
  EXPECT_EQ(f.smu_fini, pk::smu7_smu_fini);
  EXPECT_EQ(f.request_smu_load_fw, pk::smu7_reload_firmware);
  EXPECT_EQ(f.check_fw_load_finish, pk::smu7_check_fw_load_finish);
  EXPECT_EQ(f.smc_table_manager, nullptr);
  // An expected offset of 0 is what a lookup returns when it finds nothing. The type 1 members
  // 0x628, 0x629 and 0x69C are the bytes and the word that the boot-level and threshold tests
  // below look at.
  struct Off {
    u32 type, member, offset;
  } offs[] = {{0, 0, 0x30}, {0, 1, 0x2C}, {0, 2, 0x3C}, {0, 3, 0x40}, {0, 4, 0x0C}, {0, 5, 0x10},
              {0, 6, 0x6C}, {0, 7, 0},    {0, 9, 0},    {0, 10, 0x50}, {0, 14, 0x60}, {0, 15, 0},
              {1, 7, 0x628}, {1, 8, 0x629}, {1, 9, 0x69C}, {1, 0, 0},  {1, 6, 0},   {2, 9, 0}};
  for (const Off& o : offs)
    EXPECT_EQ(pk::deduzuv10_get_offsetof(o.type, o.member), o.offset) << o.type << " " << o.member;
  // The position in the array is the id being asked for. The last one, 9, is unknown and gives 0.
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

// Uses the rig's own manager, since the constructor of Manager expects init to succeed and its
// destructor calls smu7_smu_fini.
TEST(DeduzuvSmu, init_failure_frees_the_record) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    smu7_rig::Manager m(adev, orv::CHIP_DEDUZUV10, &pk::deduzuv10_smu_funcs);
    // Counts from the allocations made so far, so that the failure falls inside init whatever the
    // boot allocated before. It has to go back to 0 afterwards, or later allocations could be hit.
    // The expected -12 is -ENOMEM.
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
    // This start ends with protected_mode 0 and takes its image under the SMU_SK id. The protected
    // start further down offers its image under CGS_UCODE_ID_SMU instead.
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
    m.h.avfs_supported = true;
    // A running SMC would skip the load, and the checks below would then prove nothing about it.
    ASSERT_FALSE(pk::smu7_is_smc_ram_running(&m.h));
    pk::deduzuv10_start_smu(&m.h);
    EXPECT_TRUE(b.smc->running());
    EXPECT_EQ(m.priv()->protected_mode, 0);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, kSoft);
    // The bytes of the big-endian word 0x00050001.
    const u8 vr[] = {0, 5, 0, 1};
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(b.byte(kDpm + 0x70 + i), vr[i]) << i;
    const u8* g = reinterpret_cast<const u8*>(&pk::deduzuv10_avfs_graphics_level_table);
    // Compares byte for byte, so the tables in the driver must already be in SMC byte order. 448
    // bytes are eight graphics levels of 56; the 24 bytes compared next are a single memory level.
    EXPECT_EQ(memcmp(b.smc->sram() + kDpm + 0xEC, g, 448), 0);
    const u8* ml = reinterpret_cast<const u8*>(&pk::deduzuv10_avfs_memory_level);
    EXPECT_EQ(memcmp(b.smc->sram() + kDpm + 0x2C4, ml, 24), 0);
    EXPECT_EQ(b.byte(kDpm + 0x638), 0x14);
    EXPECT_EQ(b.byte(kDpm + 0x639), 0x50);
    // The reset bit was set, then released.
    bool set = false, released = false;
    // A write with bit 0 set makes set true; one with bit 0 clear copies set into released. The
    // writes 0, 1, 0 therefore end with both true, while a clear write that comes before any set
    // one leaves released false.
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
      // The inner block ends this manager before the second one is built, while the board and its
      // now running SMC carry over.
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
    // Differs from the kSoft that the first start loaded, so finding 0x3A000 below shows that the
    // header is read again even when nothing is loaded.
    b.smc->set_sram_word(0x20030, 0x3A000);
    m.cgs.ind_writes.clear();
    pk::deduzuv10_start_smu(&m.h);
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, 0x3A000u);
    EXPECT_FALSE(touched_reset_or_clock(m.cgs));
    EXPECT_EQ(b.smc->sram_word(kDpm + 0x70), 0u);
  });
}

TEST(DeduzuvSmu, protection_mode_start_without_the_pass_bit_fails) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    HeaderImage img;
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = img.info;
    m.h.avfs_supported = true;
    // Sets bits 16 and 17. With them the start reports protected_mode 1 and security_hard_key 1,
    // where the cold start above, which leaves this register alone, reports protected_mode 0.
    m.h.device->ops->write_ind_register(m.h.device, orv::CGS_IND_REG__SMC, 0xE00030A4, 3u << 16);
    EXPECT_EQ(pk::deduzuv10_start_smu(&m.h), -1);
    EXPECT_EQ(m.priv()->protected_mode, 1);
    EXPECT_EQ(m.priv()->smu7_data.security_hard_key, 1);
    EXPECT_EQ(b.count("SMU Firmware start failed!"), 1u);
    EXPECT_EQ(b.count("Failed to load SMU ucode."), 1u);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x100}));
    EXPECT_EQ(b.smc->messages()[0].arg, 0x20000u);
    // The start gives up before it reads the header, so the address is still 0 although the image
    // names kSoft.
    EXPECT_EQ(m.priv()->smu7_data.soft_regs_start, 0u);
    EXPECT_EQ(b.smc->sram_word(kDpm + 0x70), 0u);
  });
}

TEST(DeduzuvSmu, a_virtual_function_never_loads_firmware) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.h.not_vf = false;
    m.h.avfs_supported = true;
    // With no load to bring the header in, it is planted by hand. The start skips the firmware but
    // still processes the header, which is why soft_regs_start is filled while the SMC stays
    // stopped.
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
    // A valid header is in place although no image is registered. That soft_regs_start stays 0
    // below therefore means the failed load ended the start, not that there was nothing to read.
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
    // The soft register address is kept twice, in the SMU manager's record and in the hardware
    // manager's backend data, and both copies must be filled.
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
    // The first row sets only the bit that matters, bit 13 of the status and bit 0 of the fuse
    // word. The second sets every bit except that one, so a test for a nonzero word would fail
    // here.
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
    // Empties the message list so that the next comparison sees the second call alone.
    b.smc->clear_traces();
    m.data.apply_avfs_cks_off_voltage = true;
    // Even with 0xFF as the answer to 0x26A, the call returns 0 and goes on to send 0x415: the
    // outcome of this message is not passed on.
    b.smc->set_answer(0x26A, 0xFF);
    EXPECT_EQ(pk::deduzuv10_thermal_avfs_enable(&m.h), 0);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x305, 0x26A, 0x415}));
  });
}

void smc_write(Manager& m, u32 addr, u32 v) { m.h.device->ops->write_ind_register(m.h.device, orv::CGS_IND_REG__SMC, addr, v); }
// These two read SMC RAM's big-endian fields byte by byte, so the pointer needs no alignment.
u16 be16(const u8* p) { return u16(p[0] << 8 | p[1]); }
u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// Temperatures are in hundredths of a degree and duties in hundredths of a percent, 10000 being
// full duty. Both halves of the curve rise by 3000 over 2000, so both slopes in the table come out
// equal. Three separate temperatures are needed: two equal neighbours make the curve flat and the
// table is refused.
void fan_curve(Manager& m) {
  pk::pp_fan_info& f = m.h.fan_control_parameters;
  f.usTMin = 4500;
  f.usTMed = 6500;
  f.usTHigh = 8500;
  f.usTMax = 10949;
  f.usPWMMin = 2000;
  f.usPWMMed = 5000;
  f.usPWMHigh = 8000;
  f.ucTHyst = 3;
  f.ulCycleDelay = 100000;
}

TEST(DeduzuvSmu, fan_table_is_computed_and_uploaded_then_the_limits_sent) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.priv()->smu7_data.fan_table_start = kFan;
    // Set beforehand because a refused table clears it; finding it still set at the end shows that
    // the table was accepted.
    phm_cap_set(&m.h, pk::phm_cap_microcode_fan_control);
    // Only the low byte, 0xA0, is the full duty value. The 0xFF00 above it would spoil each result
    // if it were not masked off.
    smc_write(m, 0xC0300068, 0xA0 | 0xFF00);
    // The field starts at bit 20: 0x05A00000 >> 20 is 0x5A, the value expected at byte 34.
    smc_write(m, 0xC0300010, 0x05A00000);
    fan_curve(m);
    m.h.fan_control_parameters.ucMinimumPWMLimit = 9;
    m.h.fan_control_parameters.ulMinFanSCLKAcousticLimit = 30000;
    EXPECT_EQ(pk::deduzuv10_thermal_setup_fan_table(&m.h), 0);
    const u8* t = b.smc->sram() + kFan;
    const u32 d = 0xA0;
    EXPECT_EQ(be16(t + 0), 0u);
    EXPECT_EQ(be16(t + 2), 45u);
    EXPECT_EQ(be16(t + 4), 65u);
    EXPECT_EQ(be16(t + 6), 109u);
    // Slope with rounding: 16 * 3000 * 160 / 2000 is 3840, and (3840 + 50) / 100 gives 38. The
    // minimum duty below is 2000 * 160 / 10000 = 32.
    EXPECT_EQ(be16(t + 8), (16 * 3000 * d / 2000 + 50) / 100);
    EXPECT_EQ(be16(t + 10), (16 * 3000 * d / 2000 + 50) / 100);
    EXPECT_EQ(be16(t + 12), 2000 * d / 10000);
    EXPECT_EQ(be16(t + 14), 1u);
    EXPECT_EQ(be16(t + 16), 3u);
    EXPECT_EQ(be16(t + 18), 1u);
    EXPECT_EQ(be16(t + 20), 5u);
    EXPECT_EQ(be32(t + 28), 100000u * adev->asic_funcs->get_xclk(adev) / 1600);
    EXPECT_EQ(be16(t + 32), d);
    EXPECT_EQ(t[34], 0x5Au);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x209, 0x206}));
    EXPECT_EQ(b.smc->messages()[0].arg, 9u);
    EXPECT_EQ(b.smc->messages()[1].arg, 30000u);
    EXPECT_TRUE(phm_cap_enabled(&m.h, pk::phm_cap_microcode_fan_control));
    // Without limits nothing is sent.
    b.smc->clear_traces();
    m.h.fan_control_parameters.ucMinimumPWMLimit = 0;
    m.h.fan_control_parameters.ulMinFanSCLKAcousticLimit = 0;
    EXPECT_EQ(pk::deduzuv10_thermal_setup_fan_table(&m.h), 0);
    EXPECT_TRUE(b.smc->messages().empty());
    EXPECT_TRUE(phm_cap_enabled(&m.h, pk::phm_cap_microcode_fan_control));
  });
}

// Every refusal returns 0, so a caller learns of it only through the cleared capability. Hardware
// fan control is the exception: nothing is uploaded, but the capability stays.
TEST(DeduzuvSmu, fan_table_refusals_clear_microcode_fan_control) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    struct Case {
      const char* what;
      bool no_fan, no_start, no_duty, hw, flat, past_ram;
      bool cap_kept;
      // Last and with a default, so that only the final row has to name it.
      bool flat_low = false;
    } cases[] = {
        {"no fan", true, false, false, false, false, false, false},
        {"no table", false, true, false, false, false, false, false},
        {"duty 0", false, false, true, false, false, false, false},
        {"hardware fan control", false, false, false, true, false, false, true},
        {"flat curve", false, false, false, false, true, false, false},
        {"table past SMC RAM", false, false, false, false, false, true, false},
        {"flat lower curve", false, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
      Manager m(adev);
      b.smc->clear_traces();
      // 0x3FFF0 leaves 16 bytes before the end of SMC RAM, too few for a table that has a field at
      // byte 34.
      m.priv()->smu7_data.fan_table_start = c.no_start ? 0 : c.past_ram ? 0x3FFF0 : kFan;
      phm_cap_set(&m.h, pk::phm_cap_microcode_fan_control);
      m.h.thermal_controller.no_fan = c.no_fan;
      m.h.thermal_controller.use_hw_fan_control = c.hw;
      smc_write(m, 0xC0300068, c.no_duty ? 0xFF00 : 0x80);
      fan_curve(m);
      // Equal temperatures would make the slope's divisor 0: here usTHigh - usTMed, on the next
      // line usTMed - usTMin.
      if (c.flat) m.h.fan_control_parameters.usTHigh = m.h.fan_control_parameters.usTMed;
      if (c.flat_low) m.h.fan_control_parameters.usTMed = m.h.fan_control_parameters.usTMin;
      // A nonzero limit, so that a call which wrongly got past the refusal would send a message
      // and be caught below.
      m.h.fan_control_parameters.ucMinimumPWMLimit = 9;
      EXPECT_EQ(pk::deduzuv10_thermal_setup_fan_table(&m.h), 0) << c.what;
      EXPECT_EQ(phm_cap_enabled(&m.h, pk::phm_cap_microcode_fan_control), c.cap_kept) << c.what;
      EXPECT_TRUE(b.smc->messages().empty()) << c.what;
    }
  });
}

// Multimedia and PCIe tables of n entries.
struct Tables {
  // Backing storage for tables whose entries follow a header. info points into these buffers, so a
  // copied Tables would still refer to the original's memory.
  std::vector<u8> mm, pcie;
  pk::phm_ppt_v1_table_info info{};
  // Both buffers are zeroed and have room for 16 entries whatever the counts say, so neither count
  // may exceed 16. The PCIe clocks are 1000, 2000, 3000 and so on, which lets a test tell by the
  // value which entry was copied.
  Tables(u32 mm_n, u32 pcie_n)
      : mm(sizeof(pk::phm_ppt_v1_mm_clock_table) + 16 * sizeof(pk::phm_ppt_v1_mm_clock_record)),
        pcie(sizeof(pk::phm_ppt_v1_pcie_table) + 16 * sizeof(pk::phm_ppt_v1_pcie_record)) {
    auto* m = reinterpret_cast<pk::phm_ppt_v1_mm_clock_table*>(mm.data());
    m->count = mm_n;
    auto* p = reinterpret_cast<pk::phm_ppt_v1_pcie_table*>(pcie.data());
    p->count = pcie_n;
    for (u32 i = 0; i < pcie_n; i++) p->entries[i].pcie_sclk = 1000 * (i + 1);
    info.mm_dep_table = m;
    info.pcie_table = p;
  }
};

TEST(DeduzuvSmu, uvd_and_vce_boot_levels_go_into_their_bytes) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    // The UVD level is the last entry, count - 1, so 4 gives 3, and an empty table gives 0 instead
    // of wrapping. The VCE level is 0 unless the stable state is asked for, when it is the last
    // entry too. The UVD message goes out without the UVD DPM capability or with the stable state,
    // the VCE one only with the stable state.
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
      // The two levels share this word with two other bytes; 0x33 and 0x44 must survive both
      // updates.
      b.smc->set_sram_word(kDpm + 0x628, 0x11223344);
      b.smc->clear_traces();
      EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 0), 0);
      EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 1), 0);
      // An unknown table type is accepted with 0 and changes nothing.
      EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 7), 0);
      EXPECT_EQ(m.priv()->smc_state_table.uvd_boot_level, c.uvd);
      EXPECT_EQ(m.priv()->smc_state_table.vce_boot_level, c.vce);
      EXPECT_EQ(b.byte(kDpm + 0x628), c.uvd);
      EXPECT_EQ(b.byte(kDpm + 0x629), c.vce);
      EXPECT_EQ(b.byte(kDpm + 0x62A), 0x33);
      EXPECT_EQ(b.byte(kDpm + 0x62B), 0x44);
      std::vector<uint16_t> want;
      if (c.uvd_msg) want.push_back(0x12D);
      if (c.vce_msg) want.push_back(0x12E);
      ASSERT_EQ(b.smc->message_ids(), want);
      // The argument is a mask with just the boot level's bit: level 3 gives 8, level 0 gives 1.
      if (c.uvd_msg) EXPECT_EQ(b.smc->messages()[0].arg, 1u << c.uvd);
      if (c.vce_msg) EXPECT_EQ(b.smc->messages().back().arg, 1u << c.vce);
    }
  });
}

TEST(DeduzuvSmu, boot_levels_of_a_dpm_table_past_smc_ram_are_not_written) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    Tables t(4, 0);
    m.h.pptable_info = &t.info;
    phm_cap_set(&m.h, pk::phm_cap_stable_pstate);
    // 0x3F9D8 + 0x628 is the first word past SMC RAM; 0xFFFFF9D8 wraps round.
    for (u32 dpm : {0x3F9D8u, 0xFFFFF9D8u}) {
      m.priv()->smu7_data.dpm_table_start = dpm;
      m.cgs.ind_writes.clear();
      b.smc->clear_traces();
      EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 0), 0);
      EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 1), 0);
      EXPECT_TRUE(m.cgs.ind_writes.empty()) << std::hex << dpm;
      // Only the write to SMC RAM is dropped. The driver's own copy is still updated and both
      // messages are still sent.
      EXPECT_EQ(m.priv()->smc_state_table.uvd_boot_level, 3);
      EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x12D, 0x12E})) << std::hex << dpm;
    }
    // The last word inside SMC RAM is written, both bytes of it.
    m.priv()->smu7_data.dpm_table_start = 0x3F9D4;
    EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 0), 0);
    EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 1), 0);
    // 0x3F9D4 + 0x628 is 0x3FFFC, and the VCE byte follows at 0x3FFFD.
    EXPECT_EQ(b.byte(0x3FFFC), 3);
    EXPECT_EQ(b.byte(0x3FFFD), 3);
    // A table address off a word boundary: each byte lands where its
    // address puts it, its neighbours kept.
    m.priv()->smu7_data.dpm_table_start = kDpm + 2;
    b.smc->set_sram_word(kDpm + 0x628, 0x11223344);
    b.smc->set_sram_word(kDpm + 0x62C, 0x55667788);
    EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 0), 0);
    EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 1), 0);
    // The levels now fall on bytes 0x62A and 0x62B from kDpm, the low half of this word, so 0x3344
    // becomes 0x0303.
    EXPECT_EQ(b.smc->sram_word(kDpm + 0x628), 0x11220303u);
    EXPECT_EQ(b.smc->sram_word(kDpm + 0x62C), 0x55667788u);
  });
}

TEST(DeduzuvSmu, without_a_parsed_table_the_boot_levels_are_zero) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.priv()->smu7_data.dpm_table_start = kDpm;
    phm_cap_set(&m.h, pk::phm_cap_stable_pstate);
    // Starts from 5 so that the zeros below show the levels being overwritten, not merely never
    // set. Both messages still go out, for level 0.
    m.priv()->smc_state_table.uvd_boot_level = 5;
    m.priv()->smc_state_table.vce_boot_level = 5;
    for (u32 type : {0u, 1u, 2u}) EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, type), 0);
    EXPECT_EQ(m.priv()->smc_state_table.uvd_boot_level, 0);
    EXPECT_EQ(m.priv()->smc_state_table.vce_boot_level, 0);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x12D, 0x12E}));
  });
}

TEST(DeduzuvSmu, avfs_configuration_past_smc_ram_fails_with_its_lines) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // The table address is read from the header on each call. With 0x3FF00 the VR word at 0x3FF70
    // fits, but the 448 bytes from 0x3FFEC run past 0x40000.
    b.smc->set_sram_word(0x20034, 0x3FF00);
    EXPECT_EQ(pk::deduzuv10_avfs_event_mgr(&m.h), -1);
    EXPECT_EQ(b.count("Problems copying VRConfig value over to SMC"), 0u);
    EXPECT_EQ(b.count("Copying of SCLK DPM table failed!"), 1u);
    EXPECT_EQ(b.count("Could not Copy Graphics Level table over to SMU"), 1u);
    // The VR word itself would now lie at 0x40060. The counts add up over the calls, so a SCLK
    // count that stays at 1 shows that the first failure ends the call.
    b.smc->set_sram_word(0x20034, 0x3FFF0);
    EXPECT_EQ(pk::deduzuv10_avfs_event_mgr(&m.h), -1);
    EXPECT_EQ(b.count("Problems copying VRConfig value over to SMC"), 1u);
    EXPECT_EQ(b.count("Copying of SCLK DPM table failed!"), 1u);
    // The graphics levels just fit, from 0x3FE1C up to 0x3FFDC, but the memory level at 0x3FFF4
    // needs 24 bytes and would end at 0x4000C.
    b.smc->set_sram_word(0x20034, 0x3FD30);
    EXPECT_EQ(pk::deduzuv10_avfs_event_mgr(&m.h), -1);
    EXPECT_EQ(b.count("Copying of MCLK DPM table failed!"), 1u);
    b.smc->set_sram_word(0x20034, kDpm);
    EXPECT_EQ(pk::deduzuv10_avfs_event_mgr(&m.h), 0);
  });
}

TEST(DeduzuvSmu, bif_table_takes_at_most_eight_pcie_clocks) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    for (u32 n : {3u, 12u}) {
      Manager m(adev);
      Tables t(1, n);
      m.h.pptable_info = &t.info;
      // A marker that no clock equals: with 3 entries, slots 3 to 7 must keep it, and with 12 the
      // copy must stop after the eighth.
      for (u32& v : m.priv()->bif_sclk_table) v = 7;
      EXPECT_EQ(pk::deduzuv10_update_smc_table(&m.h, 2), 0);
      for (u32 i = 0; i < 8; i++) EXPECT_EQ(m.priv()->bif_sclk_table[i], i < n ? 1000 * (i + 1) : 7u) << n << " " << i;
    }
  });
}

TEST(DeduzuvSmu, dpm_settings_rewrite_only_changed_fields_between_freezes) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    EXPECT_EQ(pk::deduzuv10_update_dpm_settings(&m.h, nullptr), -22);
    m.priv()->smu7_data.dpm_table_start = kDpm;
    pk::deduzuv10_dpm_table& t = m.priv()->smc_state_table;
    t.graphics_dpm_level_count = 2;
    t.memory_dpm_level_count = 2;
    // The driver's copy keeps multi-byte fields in SMC order, so they have to be swapped here to
    // count as equal to the new setting.
    t.memory_level[1].activity_level = __builtin_bswap16(0x1234);
    t.memory_level[1].up_hyst = 2;
    t.memory_level[1].down_hyst = 9;
    t.graphics_level[1].activity_level = __builtin_bswap16(30);
    t.graphics_level[1].up_hyst = 0;
    t.graphics_level[1].down_hyst = 5;
    // The fill reaches to the end of a third memory level, one more than the level count of 2, so
    // a write beyond the count would show.
    for (u32 a = kDpm + 0xEC; a < kDpm + 0x2C4 + 72; a += 4) b.smc->set_sram_word(a, 0xAAAAAAAA);
    pk::smu7_profile_setting s{};
    s.bupdate_sclk = 1;
    s.sclk_up_hyst = 0;
    s.sclk_down_hyst = 5;
    s.sclk_activity = 30;
    s.bupdate_mclk = 1;
    s.mclk_up_hyst = 2;
    s.mclk_down_hyst = 9;
    s.mclk_activity = 0x1234;
    // With memory DPM disabled only one pair of messages is expected, around the graphics update;
    // the memory levels are still rewritten, without a pair of their own.
    m.data.mclk_dpm_disabled = 1;
    EXPECT_EQ(pk::deduzuv10_update_dpm_settings(&m.h, &s), 0);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x189, 0x18A}));
    // Graphics levels are 56 bytes apart and memory levels 24. The activity level sits at byte 6
    // of a graphics level and byte 20 of a memory level, the up and down hysteresis at 28 and 29,
    // and at 16 and 17.
    const u32 g0 = kDpm + 0xEC, g1 = g0 + 56, m0 = kDpm + 0x2C4;
    // Level 0 changed in both; level 1 already held the values.
    EXPECT_EQ(be16(b.smc->sram() + g0 + 6), 30u);
    // Shares a word with the activity level, so the rest of that word has to be kept when the
    // field is written.
    EXPECT_EQ(b.byte(g0 + 4), 0xAA);
    EXPECT_EQ(b.byte(g0 + 28), 0);
    EXPECT_EQ(b.byte(g0 + 29), 5);
    EXPECT_EQ(b.byte(g0 + 30), 0xAA);
    EXPECT_EQ(be16(b.smc->sram() + g1 + 6), 0xAAAAu);
    EXPECT_EQ(b.byte(g1 + 28), 0xAA);
    EXPECT_EQ(be16(b.smc->sram() + m0 + 20), 0x1234u);
    EXPECT_EQ(b.byte(m0 + 22), 0xAA);
    EXPECT_EQ(b.byte(m0 + 16), 2);
    EXPECT_EQ(b.byte(m0 + 17), 9);
    EXPECT_EQ(b.byte(m0 + 18), 0xAA);
    EXPECT_EQ(be16(b.smc->sram() + m0 + 24 + 20), 0xAAAAu);
    EXPECT_EQ(b.byte(m0 + 24 + 16), 0xAA);
    EXPECT_EQ(b.byte(m0 + 24 + 17), 0xAA);
    EXPECT_EQ(be16(b.smc->sram() + m0 + 48 + 20), 0xAAAAu);
    EXPECT_EQ(be16(b.smc->sram() + g1 + 56 + 6), 0xAAAAu);
    EXPECT_EQ(b.byte(g1 + 56 + 28), 0xAA);
    EXPECT_EQ(t.memory_level[0].activity_level, __builtin_bswap16(0x1234));
    EXPECT_EQ(t.graphics_level[0].down_hyst, 5);
  });
}

TEST(DeduzuvSmu, sclk_threshold_is_written_big_endian_when_enabled) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.priv()->smu7_data.dpm_table_start = kDpm;
    m.data.low_sclk_interrupt_threshold = 0x01020304;
    EXPECT_EQ(pk::deduzuv10_update_sclk_threshold(&m.h), 0);
    // Without the low-notification capability the threshold is not written, though the call still
    // returns 0.
    EXPECT_EQ(be32(b.smc->sram() + kDpm + 0x69C), 0u);
    phm_cap_set(&m.h, pk::phm_cap_sclk_throttle_low_notification);
    EXPECT_EQ(pk::deduzuv10_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(be32(b.smc->sram() + kDpm + 0x69C), 0x01020304u);
    // Beyond SMC RAM: the copy fails and the failure is returned.
    m.priv()->smu7_data.dpm_table_start = 0x3FF00;
    EXPECT_NE(pk::deduzuv10_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(b.count("Failed to update SCLK threshold!"), 1u);
  });
}

TEST(DeduzuvSmu, memory_timing_failure_of_the_video_bios_is_returned) {
  DzBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.priv()->smu7_data.dpm_table_start = kDpm;
    m.priv()->smu7_data.arb_table_start = kArb;
    // One SCLK and one MCLK level make a single pair, for which the video BIOS must be asked;
    // vbios() left out the table it needs. The error comes back through the threshold update,
    // which also runs the memory timing step.
    m.data.dpm_table.sclk.count = 1;
    m.data.dpm_table.mclk.count = 1;
    m.data.need_update_dpm_table = 2;
    EXPECT_NE(pk::deduzuv10_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(b.count("Error calling VBIOS to set DRAM_TIMING."), 1u);
    EXPECT_EQ(b.count("Failed to program memory timing parameters!"), 1u);
    // No level pair: an all-zero table is uploaded.
    m.data.dpm_table.sclk.count = 0;
    // A nonzero start value, so that reading 0 proves the upload took place.
    b.smc->set_sram_word(kArb, 0x12345678);
    EXPECT_EQ(pk::deduzuv10_update_sclk_threshold(&m.h), 0);
    EXPECT_EQ(b.smc->sram_word(kArb), 0u);
  });
}

}  // namespace deduzuv_smu_test
