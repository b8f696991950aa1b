// The Vuzera SMU manager on a booted Ruzor board whose SMC model serves SMC
// RAM through window 0: the instance, the record, the firmware upload and
// start, the firmware header, the DPM running test, offsets and limits.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "include/kernel/slab.h"
#include "tests/powerkit/smu7_rig.h"

namespace vuzera_smu_test {

namespace pk = orv::pk;
namespace r = orv::regs;
using orv::u32;
using smu7_rig::Image;

// The header word at 0x20030 must name this address, because the model's load status word is
// placed relative to it. It lies below 0x40000, the end of SMC RAM that the placement test
// brackets.
constexpr u32 kSoftRegs = 0x3F000;

// Ties the back end's life to the scope: the constructor runs the init and the destructor the SMU
// 7 fini, so a test that leaves early through an ASSERT still releases the record. A constructor
// can't use the ASSERT macros, so a failed init is only recorded and the test body goes on.
struct Manager : smu7_rig::Manager {
  explicit Manager(orv::zeduve_device* adev) : smu7_rig::Manager(adev, orv::CHIP_RUZOR, &pk::vuzera_smu_funcs) {
    EXPECT_EQ(pk::vuzera_smu_init(&h), 0);
  }
  ~Manager() { pk::smu7_smu_fini(&h); }
  // The cast holds only while smu_backend carries the record that vuzera_smu_init put there; it is
  // null after a failed init.
  pk::vuzera_smumgr* priv() { return static_cast<pk::vuzera_smumgr*>(h.smu_backend); }
  // Every engine image of the table of contents on offer.
  void offer_toc_images() {
    // Type 10 is left out. Each address is the base plus the type shifted by 16, so type 11 sits
    // at 0x12300B0000 and the 0x1000-byte images can't overlap.
    for (u32 t : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u}) {
      orv::cgs_firmware_info i{};
      i.version = 0x900;
      i.image_size = 0x1000;
      i.mc_addr = 0x1230000000ull + (orv::u64(t) << 16);
      cgs.fw[t] = i;
    }
  }
};

struct VuzeraBoard : smu7_rig::Board {
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    c.vuzera = true;
    c.firmware_flags = r::smu7_ixFIRMWARE_FLAGS_VUZERA;
    // 104 is the offset vuzera_get_offsetof gives for type 0 member 6. Model and manager agree on
    // the status word only if the manager has read kSoftRegs from the firmware header.
    c.load_status = kSoftRegs + 104;
    return c;
  }
  VuzeraBoard() : smu7_rig::Board(0x6900, config()) {}
};

TEST(VuzeraSmu, instance_slots) {
  const pk::pp_smumgr_funcs& f = pk::vuzera_smu_funcs;
  EXPECT_STREQ(f.name, "vuzera_smu");
  EXPECT_EQ(pk::pp_smumgr_by_name("vuzera_smu"), &f);
  EXPECT_EQ(f.smu_init, pk::vuzera_smu_init);
  EXPECT_EQ(f.smu_fini, pk::smu7_smu_fini);
  EXPECT_EQ(f.start_smu, pk::vuzera_start_smu);
  EXPECT_EQ(f.check_fw_load_finish, pk::smu7_check_fw_load_finish);
  EXPECT_EQ(f.request_smu_load_fw, pk::smu7_request_smu_load_fw);
  ASSERT_NE(f.request_smu_load_specific_fw, nullptr);
  // Called with a null manager, so this slot has to answer 0 without touching it.
  EXPECT_EQ(f.request_smu_load_specific_fw(nullptr, 5), 0);
  EXPECT_EQ(f.get_argument, pk::smu7_get_argument);
  EXPECT_EQ(f.send_msg_to_smc, pk::smu7_send_msg_to_smc);
  EXPECT_EQ(f.send_msg_to_smc_with_parameter, pk::smu7_send_msg_to_smc_with_parameter);
  EXPECT_EQ(f.process_firmware_header, pk::vuzera_process_firmware_header);
  EXPECT_EQ(f.is_dpm_running, pk::vuzera_is_dpm_running);
  // The empty slots are pinned as well: giving one of them a function changes what a caller that
  // tests for null will do, and should show up here.
  EXPECT_EQ(f.update_smc_table, nullptr);
  EXPECT_EQ(f.stop_smc, nullptr);
  EXPECT_EQ(f.thermal_avfs_enable, nullptr);
  EXPECT_EQ(f.is_hw_avfs_present, nullptr);
  EXPECT_EQ(f.smc_table_manager, nullptr);
}

TEST(VuzeraSmu, offsets_and_limits_warn_for_what_the_firmware_lacks) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device*) {
    struct Off {
      u32 type, member, offset;
    } offs[] = {{0, 0, 48},  {0, 1, 44},  {0, 2, 60},  {0, 3, 64},  {0, 4, 12},   {0, 5, 16}, {0, 6, 104},
                {0, 10, 76}, {0, 11, 80}, {0, 12, 84}, {0, 13, 88}, {0, 14, 92},  {1, 9, 1464}};
    // Member numbers are looked up per type: member 9 is 1464 under type 1 but unknown under type
    // 0. None of the real offsets is 0, which leaves 0 free as the answer for an unknown pair.
    for (const Off& o : offs) EXPECT_EQ(pk::vuzera_get_offsetof(o.type, o.member), o.offset) << o.type << " " << o.member;
    // Has to come before the misses, since the board's log keeps growing and the later counts
    // include everything printed so far.
    EXPECT_EQ(b.count("can't get the offset"), 0u);
    struct Miss {
      u32 type, member;
    } misses[] = {{0, 7}, {0, 8}, {0, 9}, {0, 15}, {1, 0}, {1, 6}, {2, 9}};
    for (const Miss& m : misses) EXPECT_EQ(pk::vuzera_get_offsetof(m.type, m.member), 0u) << m.type << " " << m.member;
    EXPECT_EQ(b.count("can't get the offset of type 0 member 7"), 1u);
    EXPECT_EQ(b.count("can't get the offset of type 2 member 9"), 1u);
    // One line for each of the seven misses and none for the thirteen hits above.
    EXPECT_EQ(b.count("can't get the offset"), 7u);

    // The index is the id asked for. Ids 5 and 8 are the unknown ones: they give 0 and account for
    // the two warnings counted below.
    const u32 limits[] = {8, 4, 8, 32, 8, 0, 4, 4, 0};
    for (u32 id = 0; id < 9; id++) EXPECT_EQ(pk::vuzera_get_mac_definition(id), limits[id]) << id;
    EXPECT_EQ(b.count("can't get the mac of 5"), 1u);
    EXPECT_EQ(b.count("can't get the mac of 8"), 1u);
    EXPECT_EQ(b.count("can't get the mac of"), 2u);
  });
}

TEST(VuzeraSmu, the_record_is_zeroed_and_failures_leave_none) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device* adev) {
    {
      // The inner block ends this manager, and so frees its record, before allocations are made to
      // fail.
      Manager m(adev);
      ASSERT_NE(m.priv(), nullptr);
      EXPECT_EQ(m.priv()->base.dpm_table_start, 0u);
      EXPECT_EQ(m.priv()->smc_state_table.sys_flags, 0u);
      EXPECT_EQ(m.priv()->power_tune_defaults, nullptr);
      // The SMU 7 layer set up its buffers on the record.
      EXPECT_NE(m.priv()->base.header_buffer.handle, nullptr);
      EXPECT_EQ(m.h.smu_backend, static_cast<void*>(m.priv()));
    }
    // The rig's own manager is used here because the local one would already run the init in its
    // constructor, and these steps call it by hand.
    smu7_rig::Manager m(adev, orv::CHIP_RUZOR, &pk::vuzera_smu_funcs);
    // The failure point is an absolute allocation number, so one past the current count hits the
    // very next allocation, which is the record itself: -12, out of memory. Setting it back to 0
    // afterwards lets later allocations pass.
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(pk::vuzera_smu_init(&m.h), -12);
    orv::slab_fail_at = 0;
    EXPECT_EQ(m.h.smu_backend, nullptr);
    // The record's allocation passes and a later one of the SMU 7 layer
    // fails: -22 and no record left.
    bool seen = false;
    // Starts at 2 because 1 is the record. Each round moves the failure one allocation further and
    // stops at the first one that makes the init fail.
    for (u32 n = 2; n < 12 && !seen; n++) {
      orv::slab_fail_at = orv::slab_allocations + n;
      const int rc = pk::vuzera_smu_init(&m.h);
      orv::slab_fail_at = 0;
      if (rc) {
        EXPECT_EQ(rc, -22) << n;
        EXPECT_EQ(m.h.smu_backend, nullptr) << n;
        seen = true;
      } else {
        // The init got through before reaching the chosen allocation, so its record is released
        // before the next round builds another.
        pk::smu7_smu_fini(&m.h);
      }
    }
    // Without this the test would pass even if no round had ever failed.
    EXPECT_TRUE(seen);
  });
}

TEST(VuzeraSmu, start_uploads_big_endian_words_starts_and_loads_the_toc) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.offer_toc_images();
    // 64 bytes from 0x10000 make sixteen words, up to 0x1003C. The image does not reach the header
    // at 0x20030, so that word is set by hand on the next lines.
    Image img(64, 0x5678, true, 0x10000);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = img.info;
    b.smc->set_sram_word(0x20030, kSoftRegs);
    sim::IndirectSpace& ind = b.board.gpu->smc();
    EXPECT_FALSE(b.smc->running());
    EXPECT_EQ(pk::vuzera_start_smu(&m.h), 0);
    // The SMU's own image is asked for first; the engine images can only be loaded by an SMC that
    // already runs.
    EXPECT_EQ(m.cgs.asked.front(), u32(orv::CGS_UCODE_ID_SMU));
    EXPECT_EQ(m.h.smu_version, 0x5678u);
    // Each word of the file goes most significant byte first, with the
    // window auto-incrementing; the bit is cleared afterwards.
    std::vector<sim::Smu7SmcModel::SramWrite> up;
    // Keeps just the writes inside the image's range, so that other SMC RAM writes of the start
    // don't disturb the count.
    for (const auto& w : b.smc->sram_writes())
      if (w.address >= 0x10000 && w.address < 0x10040) up.push_back(w);
    // Fatal, because the loop below indexes sixteen entries.
    ASSERT_EQ(up.size(), 16u);
    for (u32 i = 0; i < 16; i++) {
      EXPECT_EQ(up[i].address, 0x10000 + 4 * i);
      EXPECT_TRUE(up[i].auto_increment);
      // A host word 0x44332211 must be found in SMC RAM as 0x11223344.
      EXPECT_EQ(b.smc->sram_word(0x10000 + 4 * i), __builtin_bswap32(img.word(i))) << i;
    }
    // Left set, the bit would move the address of later accesses through window 0 after each one.
    EXPECT_EQ(b.reg(r::smu7_mmSMC_IND_ACCESS_CNTL) & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0, 0u);
    EXPECT_EQ(ind.peek(r::smu7_ixSMC_SYSCON_MISC_CNTL) & 1, 1u);
    EXPECT_TRUE(b.smc->running());
    EXPECT_EQ(m.priv()->base.soft_regs_start, kSoftRegs);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x250, 0x251, 0x254}));
    // 0x5FE has nine bits set, as many as the images offer_toc_images puts up.
    EXPECT_EQ(b.smc->messages()[2].arg, 0x5FEu);
  });
}

TEST(VuzeraSmu, a_running_smc_skips_the_upload_but_reads_soft_registers_and_loads_the_toc) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.offer_toc_images();
    // The start jump in word 0 is enough for the model to count as running, which the ASSERT below
    // confirms before the start is tried.
    b.smc->set_sram_word(0, r::SMU7_SMC_START_JUMP);
    b.smc->set_sram_word(0x20030, kSoftRegs);
    ASSERT_TRUE(b.smc->running());
    EXPECT_EQ(pk::vuzera_start_smu(&m.h), 0);
    for (u32 t : m.cgs.asked) EXPECT_NE(t, u32(orv::CGS_UCODE_ID_SMU));
    // The skip path must still read the header, since the load status word is found relative to
    // this address.
    EXPECT_EQ(m.priv()->base.soft_regs_start, kSoftRegs);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x250, 0x251, 0x254}));
  });
}

TEST(VuzeraSmu, image_size_and_placement_are_bounded) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device* adev) {
    // SMC RAM ends at 0x40000 and an image may hold at most 0x20000 bytes. Size 0x20004 at 0x10000
    // ends at 0x30004, inside the RAM, and is refused for its size alone. 0x3FF80 + 0x100 runs to
    // 0x40080 and fails, while 0x3FF00 + 0x100 ends exactly at 0x40000 and passes. Size 0x20001
    // breaks both rules, and the alignment message is the one required.
    struct Case {
      u32 size, start;
      int rc;
      const char* line;
    } cases[] = {
        {0x20000, 0x10000, 0, nullptr},
        {0x20001, 0x20000, -22, "SMC ucode is not 4 bytes aligned"},
        {0x20004, 0x10000, -22, "SMC address is beyond the SMC RAM area"},
        {62, 0x20000, -22, "SMC ucode is not 4 bytes aligned"},
        // The file's start address would put the end past SMC RAM.
        {0x100, 0x3FF80, -22, "SMC address is beyond the SMC RAM area"},
        {0x100, 0x3FF00, 0, nullptr},
    };
    for (const Case& c : cases) {
      Manager m(adev);
      m.offer_toc_images();
      // Together with clearing word 0 this takes the SMC out of the running state a passing case
      // left behind; otherwise the start would skip the upload and its checks.
      b.board.gpu->smc().poke(r::smu7_ixSMC_SYSCON_RESET_CNTL, 1);
      b.smc->set_sram_word(0, 0);
      b.smc->clear_traces();
      Image img(c.size, 0x1234, true, c.start);
      b.smc->set_sram_word(0x20030, kSoftRegs);
      // An image over the firmware header names the soft registers itself.
      if (c.start <= 0x20030 && c.start + c.size >= 0x20034)
        for (u32 i = 0; i < 4; i++) img.bytes[0x20030 - c.start + i] = uint8_t(kSoftRegs >> (24 - 8 * i));
      m.cgs.fw[orv::CGS_UCODE_ID_SMU] = img.info;
      // Several cases share a message and the log spans them all, so only the increase counts.
      const size_t before = c.line ? b.count(c.line) : 0;
      EXPECT_EQ(pk::vuzera_start_smu(&m.h), c.rc) << c.size;
      if (c.line) {
        EXPECT_EQ(b.count(c.line), before + 1) << c.size;
        EXPECT_TRUE(b.smc->sram_writes().empty()) << c.size;
        EXPECT_TRUE(b.smc->messages().empty()) << c.size;
      } else {
        // The last word shows that the upload ran to the end: for 0x100 bytes at 0x3FF00 it is
        // word 63, at 0x3FFFC.
        EXPECT_EQ(b.smc->sram_word(c.start + c.size - 4), __builtin_bswap32(img.word(c.size / 4 - 1)));
        EXPECT_EQ(m.priv()->base.soft_regs_start, kSoftRegs);
        EXPECT_TRUE(b.smc->running());
      }
    }
    // No image at all.
    Manager m(adev);
    // Back in reset, the start needs an image again, and this manager has none on offer.
    b.board.gpu->smc().poke(r::smu7_ixSMC_SYSCON_RESET_CNTL, 1);
    EXPECT_EQ(pk::vuzera_start_smu(&m.h), -22);
  });
}

TEST(VuzeraSmu, firmware_header_fills_the_addresses) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // Every address gets a value of its own, so a field filled from a neighbouring header word is
    // caught.
    b.smc->set_sram_word(0x20014, 0x01020304);
    b.smc->set_sram_word(0x20030, 0x3F000);
    b.smc->set_sram_word(0x20034, 0x3E000);
    b.smc->set_sram_word(0x20038, 0x3D000);
    b.smc->set_sram_word(0x20044, 0x3C000);
    b.smc->set_sram_word(0x20048, 0x3B000);
    b.smc->set_sram_word(0x20064, 0x3A000);
    EXPECT_EQ(pk::vuzera_process_firmware_header(&m.h), 0);
    const pk::smu7_smumgr& p = m.priv()->base;
    EXPECT_EQ(p.soft_regs_start, 0x3F000u);
    EXPECT_EQ(p.dpm_table_start, 0x3E000u);
    EXPECT_EQ(p.fan_table_start, 0x3D000u);
    EXPECT_EQ(p.mc_reg_table_start, 0x3C000u);
    EXPECT_EQ(p.arb_table_start, 0x3B000u);
    EXPECT_EQ(p.ulv_settings_start, 0x3A000u);
    EXPECT_EQ(m.h.smc_firmware_version, 0x01020304u);
  });
}

TEST(VuzeraSmu, dpm_running_is_bit_13_of_the_feature_status) {
  VuzeraBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // All bits but 13 are set, so a test for any nonzero status, or for a wrong bit, would answer
    // true here.
    b.smc->set_sram_word(0x33010, ~(1u << 13));
    EXPECT_FALSE(pk::vuzera_is_dpm_running(&m.h));
    b.smc->set_sram_word(0x33010, 1u << 13);
    EXPECT_TRUE(pk::vuzera_is_dpm_running(&m.h));
  });
}

// Level 0 gets the lowest enabled PCIe level, levels 2 and up the top one, and level 1 the one
// next above the lowest, held to the top. The top is the end of the unbroken run from bit 1: in
// 0b1011 bit 2 is clear, so the run ends at 1 and bit 3 does not count. With all 32 bits set the
// search has to stop at 31, and with none it has to end at 0.
TEST(VuzeraSmu, pcie_level_of_each_graphics_level) {
  struct Case {
    u32 mask;
    orv::u8 l0, l1, l2;
  } cases[] = {
      {0b1011, 0, 1, 1},
      {0b0111, 0, 1, 2},
      {0b1111, 0, 1, 3},
      {0b0001, 0, 0, 0},
      // Level 0 disabled: the lowest is 1, the run from bit 1 gives the top.
      {0b0110, 1, 2, 2},
      {0b0100, 2, 0, 0},
      // A gap above the lowest is skipped only while under the top.
      {0b1101, 0, 0, 0},
      {0xFFFFFFFF, 0, 1, 31},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pk::vuzera_pcie_level_of_graphics_level(c.mask, 0), c.l0) << c.mask;
    EXPECT_EQ(pk::vuzera_pcie_level_of_graphics_level(c.mask, 1), c.l1) << c.mask;
    EXPECT_EQ(pk::vuzera_pcie_level_of_graphics_level(c.mask, 2), c.l2) << c.mask;
    // Level 7 must give the same as level 2, as everything above level 1 shares the top.
    EXPECT_EQ(pk::vuzera_pcie_level_of_graphics_level(c.mask, 7), c.l2) << c.mask;
  }
}

}  // namespace vuzera_smu_test
