// The CI SMU manager on a booted Zuvadiv board whose SMC model serves SMC
// RAM through window 0: its mailbox, window 0 and its error lines, the
// firmware upload and header, SMC start and stop, the fan table, the
// firmware's offsets and limits, and the clock rules of the level builders.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/pk_fixture.h"
#include "tests/powerkit/smu7_rig.h"
#include "tests/support/test_machine.h"

namespace pk_ci_smu_test {

namespace pk = orv::pk;
namespace r = orv::regs;
using orv::u32;
using smu7_rig::Image;

// The base is built first, so h is ready when the backend record is attached to it. On the way out
// the record is released before the base goes away.
struct Manager : smu7_rig::Manager {
  explicit Manager(orv::zeduve_device* adev) : smu7_rig::Manager(adev, orv::CHIP_ZUVADIV, &pk::ci_smu_funcs) {
    EXPECT_EQ(pk::ci_smu_init(&h), 0);
  }
  ~Manager() { pk::ci_smu_fini(&h); }
  // Valid only between init and fini, because smu_backend holds the record just for that time.
  pk::ci_smumgr* priv() { return static_cast<pk::ci_smumgr*>(h.smu_backend); }
};

struct CiBoard : smu7_rig::Board {
  // Static because its result is an argument of the base constructor, which runs before any part
  // of this object exists.
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    c.ci = true;
    c.firmware_flags = pk::CI_SMC_FIRMWARE_FLAGS;
    return c;
  }
  CiBoard() : smu7_rig::Board(0x6649, config()) {}
  // A firmware header naming the tables.
  void header() {
    // Each field gets a different value, so a swapped pair would show up in the tests. The words
    // at 0x30, 0x34, 0x38, 0x44 and 0x48 past 0x20000 give the soft registers, DPM table, fan
    // table, MC register table and arbiter table; the one at 0x14 is the firmware version.
    smc->set_sram_word(0x20014, 0x01020304);
    smc->set_sram_word(0x20030, 0x3F000);
    smc->set_sram_word(0x20034, 0x3E000);
    smc->set_sram_word(0x20038, 0x3D000);
    smc->set_sram_word(0x20044, 0x3C000);
    smc->set_sram_word(0x20048, 0x3B000);
  }
};

TEST(CiSmu, instance_record_offsets_and_limits) {
  const pk::pp_smumgr_funcs& f = pk::ci_smu_funcs;
  EXPECT_STREQ(f.name, "ci_smu");
  EXPECT_EQ(f.get_argument, pk::smu7_get_argument);
  EXPECT_EQ(f.check_fw_load_finish, nullptr);
  EXPECT_EQ(f.request_smu_load_fw, nullptr);
  EXPECT_EQ(f.is_hw_avfs_present, nullptr);
  EXPECT_EQ(f.smc_table_manager, nullptr);
  ASSERT_NE(f.start_smu, nullptr);
  // Passing null shows that this start hook succeeds without looking at the manager.
  EXPECT_EQ(f.start_smu(nullptr), 0);

  // The member number means something only together with the type: member 9 is at 2020 under type
  // 1 but answers 0 under types 0 and 2.
  struct Off {
    u32 type, member, offset;
  } offs[] = {{0, 0, 48}, {0, 1, 44}, {0, 2, 60}, {0, 3, 64}, {0, 4, 12}, {0, 5, 16}, {0, 6, 0},
              {0, 7, 0},  {0, 8, 0},  {0, 9, 0},  {0, 10, 80}, {0, 11, 84}, {0, 12, 88}, {0, 13, 92},
              {0, 14, 96}, {0, 15, 0}, {1, 9, 2020}, {1, 0, 0}, {1, 6, 0}, {2, 9, 0}};
  for (const Off& o : offs) EXPECT_EQ(pk::ci_get_offsetof(o.type, o.member), o.offset) << o.type << " " << o.member;
  const u32 limits[] = {8, 6, 8, 32, 8, 0, 4, 4, 0, 0};
  for (u32 id = 0; id < 10; id++) EXPECT_EQ(pk::ci_get_mac_definition(id), limits[id]) << id;
  // An id far beyond the table must fall back to 0 and not be used as an index.
  EXPECT_EQ(pk::ci_get_mac_definition(0xFFFFFFFFu), 0u);
}

TEST(CiSmu, the_record_lives_from_init_to_fini) {
  orvtest::Machine machine;
  machine.run_program([&] {
    pk::pp_hwmgr h{};
    ASSERT_EQ(pk::ci_smu_init(&h), 0);
    ASSERT_NE(h.smu_backend, nullptr);
    const auto* p = static_cast<const pk::ci_smumgr*>(h.smu_backend);
    EXPECT_EQ(p->dpm_table_start, 0u);
    EXPECT_EQ(p->smc_state_table.sys_flags, 0u);
    // Init leaves the defaults unchosen, so code that reads this pointer has to run after
    // something has selected a set.
    EXPECT_EQ(p->power_tune_defaults, nullptr);
    EXPECT_EQ(pk::ci_smu_fini(&h), 0);
    EXPECT_EQ(h.smu_backend, nullptr);
    // A second fini on a manager whose backend is already null must succeed, so cleanup paths may
    // call it twice.
    EXPECT_EQ(pk::ci_smu_fini(&h), 0);
    // Makes the very next allocation fail. The setting is global, so it is put back to 0 right
    // after the call, or later allocations could be affected.
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(pk::ci_smu_init(&h), -12);
    orv::slab_fail_at = 0;
    EXPECT_EQ(h.smu_backend, nullptr);
  });
}

TEST(CiSmu, mailbox_sends_without_waiting_first_and_counts_fe_as_failure) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // An answer of 0xFE is a failure, and an answer of 0 leaves the mailbox unanswered. Both are
    // reported in the log only: the send functions still return 0, so callers cannot learn of the
    // failure from the return code.
    b.smc->set_answer(0x12E, 0xFE);
    b.smc->set_answer(0x18B, 0);
    EXPECT_EQ(pk::ci_send_msg_to_smc_with_parameter(&m.h, 0x12D, 0x7), 0);
    EXPECT_EQ(pk::ci_send_msg_to_smc_with_parameter(&m.h, 0x12E, 0x3), 0);
    EXPECT_EQ(b.count("failed to send message 12e ret is 254"), 1u);
    // Unanswered: the wait runs out, the failure is printed; the next
    // message goes at once and is answered.
    EXPECT_EQ(pk::ci_send_msg_to_smc(&m.h, 0x18B), 0);
    EXPECT_EQ(b.count("failed to send message 18b ret is 0"), 1u);
    EXPECT_EQ(pk::ci_send_msg_to_smc(&m.h, 0x189), 0);
    // Two lines in total: one for the 0xFE answer, printed in decimal as 254, and one for the
    // silent message. The two successful sends print nothing.
    EXPECT_EQ(b.count(" ret is "), 2u);
    ASSERT_EQ(b.smc->messages().size(), 4u);
    EXPECT_EQ(b.smc->messages()[0].arg, 0x7u);
    EXPECT_EQ(b.smc->messages()[1].arg, 0x3u);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x12D, 0x12E, 0x18B, 0x189}));
    // Through the locked sender the answer is read from the argument register
    // (0x282, which the model leaves as it is).
    b.poke(r::smu7_mmSMC_MSG_ARG_0, 0x99);
    u32 out = 0;
    // The answer comes from the argument register through the manager's get_argument hook, so the
    // value poked above is what reaches out.
    EXPECT_EQ(pk::smum_send_msg_to_smc(&m.h, 0x282, &out), 0);
    EXPECT_EQ(out, 0x99u);
  });
}

TEST(CiSmu, window_zero_copies_and_reads) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    const uint8_t bytes[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    // The copy is six bytes long, so it ends in the middle of this word. Bytes go in most
    // significant first: the first word becomes 0x11223344, and the last two bytes replace only
    // the upper half here, leaving 0x5566CCDD.
    b.smc->set_sram_word(0x1004, 0xAABBCCDD);
    // Bit 0 is auto-increment for window 0. It must be cleared for single accesses, while bit 1
    // belongs to something else and has to survive, so 3 becomes 2.
    b.poke(r::ci_mmSMC_IND_ACCESS_CNTL, 0x3);
    EXPECT_EQ(pk::ci_copy_bytes_to_smc(&m.h, 0x1000, bytes, 6, 0x40000), 0);
    EXPECT_EQ(b.smc->sram_word(0x1000), 0x11223344u);
    EXPECT_EQ(b.smc->sram_word(0x1004), 0x5566CCDDu);
    EXPECT_EQ(b.reg(r::ci_mmSMC_IND_ACCESS_CNTL), 0x2u);
    u32 v = 0xDEAD;
    EXPECT_EQ(pk::ci_read_smc_sram_dword(&m.h, 0x1004, &v, 0), 0);   // always bounded by the RAM's end
    EXPECT_EQ(v, 0x5566CCDDu);

    b.smc->clear_traces();
    struct Case {
      u32 addr, count, limit;
    } refused[] = {{0x1002, 4, 0x40000}, {0x3FFFC, 4, 0x40000}, {0x1000, 0xFFFFF000u, 0x40000}, {0, 4, 4}};
    for (const Case& c : refused) EXPECT_EQ(pk::ci_copy_bytes_to_smc(&m.h, c.addr, bytes, c.count, c.limit), -22);
    EXPECT_TRUE(b.smc->sram_writes().empty());
    EXPECT_EQ(b.count("zeduve: [powerkit] smc_start_address invalid "), 4u);

    // Pointing errors are not rate-limited: every refusal prints.
    for (int i = 0; i < 12; i++) EXPECT_EQ(pk::ci_set_smc_sram_address(&m.h, i % 2 ? 0x40000 : 0x3FFFE, 0x40000), -22);
    v = 0xDEAD;
    EXPECT_EQ(pk::ci_read_smc_sram_dword(&m.h, 0x3FFFE, &v, 0x40000), -22);
    // A refused read leaves the caller's variable as it was, so callers must check the return code
    // before they use the value.
    EXPECT_EQ(v, 0xDEADu);
    // All four bytes of the word must lie below the limit: 0x3FFFC + 3 = 0x3FFFF is below 0x40000,
    // but not below the limit of 0x3FFFF in the next call.
    EXPECT_EQ(pk::ci_set_smc_sram_address(&m.h, 0x3FFFC, 0x40000), 0);
    EXPECT_EQ(pk::ci_set_smc_sram_address(&m.h, 0x3FFFC, 0x3FFFF), -22);
  });
  // Twelve refusals from the loop, one from the failed read and one from the reduced limit make
  // 14.
  EXPECT_EQ(b.count("zeduve: [powerkit] smc_addr invalid "), 14u);
}

TEST(CiSmu, firmware_header_uploads_into_a_stopped_smc) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.header();
    // The 64 bytes occupy 0x20100 to 0x2013F, which keeps them clear of the header words planted
    // up to 0x20048. An image loaded at 0x20000 would overwrite those and the table addresses
    // checked below.
    Image img(64, 0x4321, true, 0x20100);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = img.info;
    EXPECT_EQ(pk::ci_process_firmware_header(&m.h), 0);
    EXPECT_EQ(m.cgs.asked, (std::vector<u32>{orv::CGS_UCODE_ID_SMU}));
    EXPECT_TRUE(m.h.is_kicker);
    EXPECT_EQ(m.h.smu_version, 0x4321u);
    // Prepared (pre-fetcher, clock off, reset) in that order, then written
    // byte for byte from the start address through auto-increment.
    const std::vector<std::pair<u32, u32>> prep = {{0x80000010, 1}, {0x80000004, 1}, {0x80000000, 1}};
    EXPECT_EQ(m.cgs.ind_writes, prep);
    ASSERT_EQ(b.smc->sram_writes().size(), 16u);
    for (u32 i = 0; i < 64; i++) EXPECT_EQ(b.smc->sram()[0x20100 + i], img.bytes[i]) << i;
    for (const auto& w : b.smc->sram_writes()) EXPECT_TRUE(w.auto_increment);
    // Auto-increment is switched off again after the upload. If it stayed on, later accesses
    // through window 0 would move the address on by themselves.
    EXPECT_EQ(b.reg(r::ci_mmSMC_IND_ACCESS_CNTL) & 1, 0u);
    EXPECT_FALSE(b.smc->running());
    const pk::ci_smumgr* p = m.priv();
    EXPECT_EQ(p->dpm_table_start, 0x3E000u);
    EXPECT_EQ(p->soft_regs_start, 0x3F000u);
    EXPECT_EQ(p->mc_reg_table_start, 0x3C000u);
    EXPECT_EQ(p->fan_table_start, 0x3D000u);
    EXPECT_EQ(p->arb_table_start, 0x3B000u);
    EXPECT_EQ(m.h.smc_firmware_version, 0x01020304u);

    // Started: the jump, clock on, reset released; the firmware's flag
    // then says it runs.  Stopped again: reset first, then the clock.
    m.cgs.ind_writes.clear();
    EXPECT_EQ(pk::ci_start_smc(&m.h), 0);
    // The word at address 0 is the jump that the start writes before it touches the clock and the
    // reset.
    EXPECT_EQ(b.smc->sram_word(0), 0xE0008040u);
    EXPECT_EQ(m.cgs.ind_writes, (std::vector<std::pair<u32, u32>>{{0x80000004, 0}, {0x80000000, 0}}));
    EXPECT_TRUE(b.smc->running());
    EXPECT_TRUE(pk::ci_is_dpm_running(&m.h));
    m.cgs.ind_writes.clear();
    EXPECT_EQ(pk::ci_stop_smc(&m.h), 0);
    EXPECT_EQ(m.cgs.ind_writes, (std::vector<std::pair<u32, u32>>{{0x80000000, 1}, {0x80000004, 1}}));
    EXPECT_FALSE(pk::ci_is_dpm_running(&m.h));
  });
}

TEST(CiSmu, a_running_smc_keeps_its_firmware_and_a_silent_one_is_not_waited_for) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.header();
    // With the jump word already in place the model counts as running, so the upload is skipped:
    // no firmware is requested and no word is written. The header is still parsed, because the
    // table addresses are needed either way.
    b.smc->set_sram_word(0, 0xE0008040);
    ASSERT_TRUE(b.smc->running());
    EXPECT_EQ(pk::ci_process_firmware_header(&m.h), 0);
    EXPECT_TRUE(m.cgs.asked.empty());
    EXPECT_TRUE(b.smc->sram_writes().empty());
    EXPECT_EQ(m.priv()->dpm_table_start, 0x3E000u);
    EXPECT_EQ(b.count("zeduve: [powerkit] smc is running, no need to load smc firmware"), 1u);

    // The start's wait for the firmware flag runs out without a word.
    b.smc->flag_never_set = true;
    b.smc->clear_traces();
    // The line count is taken before the call so that a printed timeout would be noticed. The
    // start also returns 0, so a firmware that never sets its flag goes unreported.
    const size_t lines = b.board.machine->board_lines().size();
    EXPECT_EQ(pk::ci_start_smc(&m.h), 0);
    EXPECT_EQ(b.board.machine->board_lines().size(), lines);
  });
}

TEST(CiSmu, firmware_upload_refusals) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    b.header();
    b.smc->set_boot_never_done();   // the wait runs out and the upload goes on
    // Range is checked first: 0x40001 bytes from 0, and 0x20000 + 0x20004 = 0x40004, both pass the
    // end of RAM at 0x40000 and write nothing. The size check comes after the copy loop, so a
    // 10-byte image has two whole words written before it is refused.
    struct Case {
      u32 size, start;
      size_t words;
      const char* line;
    } cases[] = {
        {0x40001, 0, 0, "SMC address is beyond the SMC RAM area."},
        {0x20004, 0x20000, 0, "SMC address is beyond the SMC RAM area."},
        {10, 0x20000, 2, "SMC size must be divisible by 4"},
    };
    for (const Case& c : cases) {
      Image img(c.size, 1, false, c.start);
      m.cgs.fw[orv::CGS_UCODE_ID_SMU] = img.info;
      b.smc->clear_traces();
      EXPECT_EQ(pk::ci_process_firmware_header(&m.h), -22) << c.size;
      EXPECT_EQ(b.smc->sram_writes().size(), c.words) << c.size;
      // A failed upload ends the call before the header is parsed, so the table addresses keep
      // their zeros from init.
      EXPECT_EQ(m.priv()->dpm_table_start, 0u);
    }
    // An answer without the image's bytes, and no answer.
    Image empty(64, 1, false, 0x20000);
    // Here the firmware lookup succeeds but hands back no data pointer; clearing the map below
    // makes the lookup itself fail. Both end in the same error.
    empty.info.kptr = nullptr;
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = empty.info;
    b.smc->clear_traces();
    EXPECT_EQ(pk::ci_process_firmware_header(&m.h), -22);
    EXPECT_TRUE(b.smc->sram_writes().empty());
    m.cgs.fw.clear();
    EXPECT_EQ(pk::ci_process_firmware_header(&m.h), -22);
    // Images that end at the end of SMC RAM fit.
    Image top(0x20000, 1, false, 0x20000);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = top.info;
    EXPECT_EQ(pk::ci_process_firmware_header(&m.h), 0);
    // Fills the whole RAM: 0x40000 bytes are 0x10000 words. Unlike the bounded byte copy, an
    // upload may end exactly at the limit.
    Image all(0x40000, 1, false, 0);
    m.cgs.fw[orv::CGS_UCODE_ID_SMU] = all.info;
    b.smc->clear_traces();
    EXPECT_EQ(pk::ci_process_firmware_header(&m.h), 0);
    EXPECT_EQ(b.smc->sram_writes().size(), 0x10000u);
  });
  EXPECT_EQ(b.count("zeduve: [powerkit] SMC address is beyond the SMC RAM area."), 2u);
  EXPECT_EQ(b.count("zeduve: [powerkit] SMC size must be divisible by 4"), 1u);
}

// --- Fan table -------------------------------------------------------------------------

void fan_params(pk::pp_hwmgr& h) {
  // The three lower temperatures have to rise strictly, because the slopes divide by their
  // differences: 6549 - 4500 = 2049 and 8000 - 6549 = 1451.
  pk::pp_fan_info& f = h.fan_control_parameters;
  f.usTMin = 4500;    // hundredths of a degree
  f.usTMed = 6549;
  f.usTHigh = 8000;
  f.usTMax = 10949;
  f.usPWMMin = 2000;  // hundredths of a percent
  f.usPWMMed = 4000;
  f.usPWMHigh = 8000;
  f.ucTHyst = 3;
  f.ulCycleDelay = 100000;
}

// The table is checked byte by byte, most significant first, so the result does not depend on the
// host's byte order.
u32 be16_at(const uint8_t* p) { return u32(p[0]) << 8 | p[1]; }
u32 be32_at(const uint8_t* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

TEST(CiSmu, fan_table_from_the_fan_parameters) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    sim::IndirectSpace& ind = b.board.gpu->smc();
    // Bits outside the fields are set on purpose in both registers. Only the low byte, 255, may be
    // taken as the full duty, and only the eight bits from bit 20 up, 0x5A, from the thermal
    // register.
    ind.poke(pk::ci_ixCG_FDO_CTRL1, 0xAB00 | 255);
    ind.poke(pk::ci_ixCG_MULT_THERMAL_CTRL, 0x5A << 20 | 0xF0000000u);
    m.priv()->fan_table_start = 0x3D000;
    fan_params(m.h);
    // Without the capability nothing happens.
    EXPECT_EQ(pk::ci_thermal_setup_fan_table(&m.h), 0);
    EXPECT_TRUE(b.smc->sram_writes().empty());

    pk::phm_cap_set(&m.h, pk::phm_cap_microcode_fan_control);
    ASSERT_EQ(pk::ci_thermal_setup_fan_table(&m.h), 0);
    EXPECT_TRUE(pk::phm_cap_enabled(&m.h, pk::phm_cap_microcode_fan_control));
    const uint8_t* t = b.smc->sram() + 0x3D000;
    const u32 xclk = adev->asic_funcs->get_xclk(adev);
    // Temperatures are rounded to whole degrees. Slope 1 is 16 * 255 * 2000 / 2049 = 3982, then
    // (50 + 3982) / 100 = 40; slope 2 gives 11247 and then 112. The minimum duty is 2000 * 255 /
    // 10000 = 51. The integer divisions must keep this order to give the same results.
    const u32 want16[] = {0,
                          45,                                          // (4500 + 50) / 100
                          65,                                          // (6549 + 50) / 100
                          109,                                         // (10949 + 50) / 100
                          (50 + 16 * 255 * 2000 / 2049) / 100,         // slope 1
                          (50 + 16 * 255 * 4000 / 1451) / 100,         // slope 2
                          2000 * 255 / 10000,
                          1,
                          3,
                          1,
                          5};
    for (u32 i = 0; i < 11; i++) EXPECT_EQ(be16_at(t + 2 * i), want16[i]) << i;
    for (u32 i = 22; i < 28; i++) EXPECT_EQ(t[i], 0) << i;
    // The product is formed in 64 bits, since 100000 times the reference clock can exceed 32 bits
    // before the division.
    EXPECT_EQ(be32_at(t + 28), u32(100000ull * xclk / 1600));
    EXPECT_EQ(be16_at(t + 32), 255u);
    EXPECT_EQ(t[34], 0x5A);
    EXPECT_EQ(t[35], 0);
  });
}

TEST(CiSmu, fan_table_refusals_clear_the_capability) {
  CiBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    sim::IndirectSpace& ind = b.board.gpu->smc();
    struct Case {
      u32 table, duty;
      bool no_fan;
      uint16_t tmed;
    } cases[] = {
        {0, 255, false, 6549},        // no fan table in the firmware
        {0x3D000, 0, false, 6549},    // no full duty
        {0x3D000, 255, true, 6549},   // no fan
        {0x3D000, 255, false, 4500},  // flat first step of the curve
        {0x3D000, 255, false, 8000},  // flat second step
        {0x3D000, 255, false, 4000},  // falling
    };
    // Every case returns 0, so a refusal shows only in the cleared capability. Parameters and
    // capability are therefore set afresh in each round; without that, a case could pass on what
    // the previous one left behind.
    for (const Case& c : cases) {
      fan_params(m.h);
      m.h.fan_control_parameters.usTMed = c.tmed;
      m.h.thermal_controller.no_fan = c.no_fan;
      m.priv()->fan_table_start = c.table;
      ind.poke(pk::ci_ixCG_FDO_CTRL1, c.duty);
      pk::phm_cap_set(&m.h, pk::phm_cap_microcode_fan_control);
      EXPECT_EQ(pk::ci_thermal_setup_fan_table(&m.h), 0) << c.tmed;
      EXPECT_FALSE(pk::phm_cap_enabled(&m.h, pk::phm_cap_microcode_fan_control)) << c.tmed;
    }
    EXPECT_TRUE(b.smc->sram_writes().empty());
  });
  // Only the three cases with a bad middle temperature print this. Equal temperatures would mean a
  // division by zero in a slope, and 4000 lies below the minimum of 4500.
  EXPECT_EQ(b.count("Fan table temperatures do not rise"), 3u);
}

// --- Level-builder rules and power-tune defaults ---------------------------------------

TEST(CiSmu, deep_sleep_divider_and_memory_ratio_rules) {
  // The id is the largest power of two that fits into sclk / 800, capped at 5: 3200 / 800 = 4
  // gives 2, and 25599 / 800 = 31 still gives 4. The pairs sit on both sides of the steps.
  struct Sleep {
    u32 sclk;
    u32 id;
  } sleeps[] = {{0, 0}, {799, 0}, {800, 0}, {1599, 0}, {1600, 1}, {3199, 1}, {3200, 2},
                {6400, 3}, {12800, 4}, {25599, 4}, {25600, 5}, {0xFFFFFFFFu, 5}};
  orvtest::Machine machine;
  machine.run_program([&] {
    for (const Sleep& s : sleeps) EXPECT_EQ(pk::ci_get_sleep_divider_id_from_clock(s.sclk), s.id) << s.sclk;
  });
  // Only the clocks below the stutter minimum are reported.
  size_t low = 0;
  for (const std::string& l : machine.board_lines())
    low += l.find("zeduve: [powerkit] Engine clock can't satisfy stutter requirement!") != std::string::npos;
  // These are the clocks 0 and 799; 800 itself meets the minimum and prints nothing.
  EXPECT_EQ(low, 2u);

  // The GDDR5 results fit two ranges. Up to 40000 the steps are 2500 counted from 10000, so 40000
  // gives 12; above that they are 5000 counted from 60000, so 65000 gives 1 and 135000 reaches the
  // cap of 15. Without GDDR5 the ratio is (mclk - 10000) / 5000 + 1, so 15000 gives 2.
  struct Ratio {
    u32 mclk;
    bool gddr5;
    u32 ratio;
  } ratios[] = {
      {40000, true, 12}, {40001, true, 0},   {64999, true, 0},  {65000, true, 1},  {135000, true, 15},
      {135001, true, 15}, {12499, true, 0}, {12500, true, 1},  {80000, false, 15}, {79999, false, 14},
      {9999, false, 0},   {10000, false, 1}, {14999, false, 1}, {15000, false, 2},
  };
  for (const Ratio& x : ratios) EXPECT_EQ(pk::ci_get_mclk_frequency_ratio(x.mclk, x.gddr5), x.ratio) << x.mclk;
}

TEST(CiSmu, power_tune_defaults_by_device) {
  struct Case {
    uint16_t device;
    uint8_t ambient;
    u32 gradient;
    uint16_t first_a, last_b;
  } cases[] = {
      {0x6640, 55, 0x70000, 140, 713}, {0x6641, 55, 0x70000, 140, 713}, {0x6646, 55, 0x70000, 140, 713},
      {0x6647, 55, 0x70000, 140, 713}, {0x67B1, 20, 0x65062, 46, 713},  {0x67BA, 20, 0x65062, 46, 713},
      {0x67B0, 20, 0xB0000, 46, 713},  {0x67B8, 20, 0xB0000, 46, 713},  {0x6649, 45, 0xB0000, 121, 692},
      {0x0000, 45, 0xB0000, 121, 692},
  };
  // Device 0 matches no listed board and gets the same set as 0x6649, so the lookup never has to
  // return null here. Checking the first element of one array and the last of the other catches a
  // table that is shifted or too short.
  for (const Case& c : cases) {
    const pk::ci_power_tune_defaults* d = pk::ci_power_tune_defaults_for(c.device);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dte_ambient_temp_base, c.ambient) << c.device;
    EXPECT_EQ(d->bapm_temp_gradient, c.gradient) << c.device;
    EXPECT_EQ(d->bapmti_r[0], c.first_a) << c.device;
    EXPECT_EQ(d->bapmti_rc[14], c.last_b) << c.device;
    EXPECT_EQ(d->svi_load_line_en, 1);
    EXPECT_EQ(d->svi_load_line_vddc, 15);
    EXPECT_EQ(d->tdc_vddc_throttle_release_limit_perc, 253);
    EXPECT_EQ(d->tdc_mawt, 25);
    EXPECT_EQ(d->tdc_waterfall_ctl, 5);
  }
  // Sets 3 and 4 differ only in their gradient.
  EXPECT_EQ(pk::ci_power_tune_defaults_for(0x67B1)->bapmti_r[4], 0);
  EXPECT_EQ(pk::ci_power_tune_defaults_for(0x67B0)->bapmti_rc[0], 535);
}

}  // namespace pk_ci_smu_test

// --- MC register table -------------------------------------------------------------------

namespace pk_ci_mc_test {

namespace pk = orv::pk;
namespace a = sim::atom;
using orv::u32;

// A CGS service over a register map, for a bare device.
std::map<u32, u32>* g_regs = nullptr;
// Like the other callbacks this has no context argument and works on g_regs, so a Rig must exist
// while it is called, and only one at a time. A register that was never set reads as 0.
u32 map_read(orv::zeduve_cgs_device*, u32 reg) { return (*g_regs)[reg]; }
void map_write(orv::zeduve_cgs_device*, u32 reg, u32 v) { (*g_regs)[reg] = v; }
u32 map_read_ind(orv::zeduve_cgs_device*, u32, u32) { return 0; }
void map_write_ind(orv::zeduve_cgs_device*, u32, u32, u32) {}
// There is no firmware behind this service, so every request fails with -22; the table tests do
// not need one.
int map_fw(orv::zeduve_cgs_device*, u32, orv::cgs_firmware_info*) { return -22; }
constexpr orv::zeduve_cgs_ops kMapOps = {map_read, map_write, map_read_ind, map_write_ind, map_fw};

orv::card_info* null_card() {
  // Static, so the pointer stays valid after the return for a parsed context that holds on to it.
  static orv::card_info c = {};
  return &c;
}

// One memory clock step for one module. values needs one word per register: extra words would
// spill into the next block when the table is laid out.
struct McBlock {
  uint8_t module;
  uint32_t mclk;
  std::vector<uint32_t> values;
};

// VRAM_Info with one memory clock patch table: register indexes (each with
// a value of its own) and the data blocks, closed by a zero word.
std::vector<uint8_t> vram_info(const std::vector<uint16_t>& regs, const std::vector<McBlock>& blocks) {
  const uint16_t block_size = uint16_t(4 + 4 * regs.size());
  // Each index entry takes three bytes, and one more is added for the terminator. With four
  // registers and four blocks, block_size is 20, index_size 15, data starts at 20 + 4 + 15 = 39
  // and the size is 39 + 80 + 4 = 123; the last 4 are the closing zero word.
  const uint32_t patch = 20, index_size = uint32_t(3 * (regs.size() + 1));
  const uint32_t data = patch + 4 + index_size;
  const uint32_t size = data + uint32_t(blocks.size()) * block_size + 4;
  a::DataTable t(2, 1, uint16_t(size));
  t.u16(6, patch).u8(16, 2);
  t.u16(patch, uint16_t(index_size)).u16(patch + 2, block_size);
  uint32_t at = patch + 4;
  for (uint16_t r : regs) {
    t.u16(at, r).u8(at + 2, 0x04);
    at += 3;
  }
  t.u16(at, 0xFFFF).u8(at + 2, 0xFF);
  at = data;
  for (const McBlock& b : blocks) {
    // The module number shares a word with the clock and takes the top byte, so the clock must fit
    // into 24 bits. Module 1 at 40000 is stored as 0x01009C40.
    t.u32(at, uint32_t(b.module) << 24 | b.mclk);
    for (size_t i = 0; i < b.values.size(); i++) t.u32(at + 4 + 4 * uint32_t(i), b.values[i]);
    at += block_size;
  }
  t.u32(at, 0);
  return t.build();
}

// A bare CI hardware manager whose BIOS carries the table and whose
// registers are a map.
struct Rig {
  pkt::Bare b{orv::ZEDUVE_FAMILY_CI, orv::CHIP_ZUVADIV};
  // Kept as a member so that the BIOS bytes last as long as the context parsed from them.
  std::string image;
  std::map<u32, u32> regs;
  orv::zeduve_cgs_device cgs{&kMapOps, nullptr};
  Rig(const std::vector<uint16_t>& r, const std::vector<McBlock>& blocks, bool gddr5) {
    a::Image img;
    // An empty register list leaves the table out of the BIOS altogether, which is how the last
    // test gets its error.
    if (!r.empty()) img.data_tables[pk::ATOMCTRL_VRAM_INFO] = vram_info(r, blocks);
    image = img.build();
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
    b.adev->gmc.vram_type = gddr5 ? 5 : 4;
    cgs.adev = b.adev;
    b.hw->device = &cgs;
    // Set before init so that the callbacks have a map from the first access on; the destructor
    // clears it only after the backend is gone.
    g_regs = &regs;
    EXPECT_EQ(pk::ci_smu_init(b.hw), 0);
  }
  ~Rig() {
    pk::ci_smu_fini(b.hw);
    orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
    g_regs = nullptr;
  }
  // The reference points into the backend record and dies with it when the Rig is destroyed.
  pk::ci_mc_reg_table& table() { return static_cast<pk::ci_smumgr*>(b.hw->smu_backend)->mc_reg_table; }
};

TEST(CiSmu, mc_register_table_with_shadows_special_registers_and_valid_flags) {
  for (bool gddr5 : {true, false}) {
    pkt::on_machine([&] {
      // Module 1's blocks; registers: a shadowed one, the two mode registers,
      // one without a shadow.
      const std::vector<uint16_t> r = {0xA28, 0xA81, 0xA82, 0x123};
      // The first block belongs to module 0. Its nines must not appear in the result, which has
      // three entries and starts at 40000.
      Rig rig(r, {{0, 10000, {9, 9, 9, 9}},
                  {1, 40000, {0x11, 0xAAAA5555, 0x00001234, 7}},
                  {1, 80000, {0x22, 0xBBBB5555, 0x00001234, 7}},
                  {1, 90000, {0x22, 0xBBBB6666, 0x00005678, 7}}},
              gddr5);
      // The module number is read from the bits above 16. The low half is filled with ones to show
      // that it is masked away.
      rig.regs[0x5CD] = 1u << 16 | 0xFFFF;
      rig.regs[0xA28] = 0x2828;
      rig.regs[0xAD5] = 0xD5D5;
      // In these three registers the upper half must survive into the derived columns and the
      // lower half must be replaced, so the two halves are given clearly different values.
      rig.regs[0xA83] = 0x83830000 | 0xFFFF;
      rig.regs[0xAAB] = 0xABAB0000 | 0xFFFF;
      rig.regs[0xAD1] = 0xD1D10000 | 0xFFFF;
      ASSERT_EQ(pk::ci_initialize_mc_reg_table(rig.b.hw), 0);
      // The low-power shadows took the current values.
      EXPECT_EQ(rig.regs[0xA9B], 0x2828u);
      EXPECT_EQ(rig.regs[0xAD6], 0xD5D5u);
      EXPECT_EQ(rig.regs[0xAA1], 0x8383FFFFu);
      const pk::ci_mc_reg_table& t = rig.table();
      ASSERT_EQ(t.num_entries, 3);
      EXPECT_EQ(t.mc_reg_table_entry[0].mclk_max, 40000u);
      EXPECT_EQ(t.mc_reg_table_entry[2].mclk_max, 90000u);
      // Each pair is the address to write and the register it stands for; without a shadow both
      // are the same. The derived registers follow the four from the BIOS in the order of their
      // sources: 0xA81 adds 0xA83 and 0xAAB, plus 0xA34 without GDDR5, and 0xA82 then adds 0xAD1.
      std::vector<std::pair<u32, u32>> want_addr = {{0xA9B, 0xA28}, {0xA81, 0xA81}, {0xA82, 0xA82}, {0x123, 0x123},
                                                    {0xAA1, 0xA83}, {0xAA2, 0xAAB}};
      if (!gddr5) want_addr.push_back({0xA34, 0xA34});
      want_addr.push_back({0xAD2, 0xAD1});
      ASSERT_EQ(t.last, want_addr.size());
      for (u32 i = 0; i < t.last; i++) {
        EXPECT_EQ(t.mc_reg_address[i].s0, want_addr[i].first) << i;
        EXPECT_EQ(t.mc_reg_address[i].s1, want_addr[i].second) << i;
      }
      const u32 misc1[3] = {0xAAAA5555, 0xBBBB5555, 0xBBBB6666};
      const u32 reserve[3] = {0x1234, 0x1234, 0x5678};
      for (u32 k = 0; k < 3; k++) {
        const u32* d = t.mc_reg_table_entry[k].mc_data;
        EXPECT_EQ(d[4], 0x83830000 | misc1[k] >> 16) << k;
        // The value 0x5555 already contains bit 8, so only the last entry shows the extra 0x100
        // without GDDR5: 0x6666 becomes 0x6766.
        EXPECT_EQ(d[5], 0xABAB0000 | (misc1[k] & 0xFFFF) | (gddr5 ? 0 : 0x100)) << k;
        if (!gddr5) EXPECT_EQ(d[6], misc1[k] >> 16) << k;
        // This column moves from 6 to 7 without GDDR5, because the 0xA34 column comes before it.
        EXPECT_EQ(d[gddr5 ? 6 : 7], 0xD1D10000 | reserve[k]) << k;
      }
      // Changing: 0xA28 (entries 0-1), 0xA81, 0xA82 (1-2), and what follows them.
      const u32 want_valid = gddr5 ? 0b1110111u : 0b11110111u;
      EXPECT_EQ(t.validflag, want_valid);
    });
  }
}

TEST(CiSmu, mc_register_tables_that_do_not_fit) {
  // The BIOS list may hold 15 registers and the finished table 16. On GDDR5 the mode register adds
  // two, so 14 becomes 16 and fits while 15 becomes 17. Without GDDR5 it adds three, and 14 is
  // already too many.
  struct Case {
    const char* what;
    u32 plain;        // registers without a special meaning
    int misc1_at;     // index of 0xA81 among them (-1: none)
    bool gddr5;
    int rc;
  } cases[] = {
      {"sixteen registers", 16, -1, true, -22},
      {"seventeen registers", 17, -1, true, -22},
      {"fifteen with nothing to add", 15, -1, true, 0},
      {"fifteen, the mode register last", 15, 14, true, -22},
      {"fourteen, the mode register fills the table", 14, 13, true, 0},
      {"fourteen, the auto command does not fit", 14, 13, false, -22},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> r;
    // The filler addresses start at 0x300 and stay away from the registers that have a shadow or a
    // derived column, so only 0xA81 can make the table grow.
    for (u32 i = 0; i < c.plain; i++) r.push_back(uint16_t(int(i) == c.misc1_at ? 0xA81 : 0x300 + i));
    // 99 is no result of the call, so the check below fails if the program never gets that far.
    int rc = 99;
    auto lines = pkt::on_machine([&] {
      Rig rig(r, {{0, 40000, std::vector<uint32_t>(r.size(), 1)}, {0, 80000, std::vector<uint32_t>(r.size(), 2)}},
              c.gddr5);
      rc = pk::ci_initialize_mc_reg_table(rig.b.hw);
    });
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Invalid VramInfo table."), c.rc ? 1 : 0) << c.what;
  }
  // Sixteen entries fit; a seventeenth does not.
  for (u32 n : {16u, 17u}) {
    std::vector<McBlock> blocks;
    // Module 0 is the one selected here, since the module register is unset and reads 0. Entry k
    // carries k and 2k, so entry 15 must show a clock of 160000 and a second value of 30.
    for (u32 k = 0; k < n; k++) blocks.push_back({0, 10000 * (k + 1), {k, 2 * k}});
    int rc = 99;
    auto lines = pkt::on_machine([&] {
      Rig rig({0x300, 0x301}, blocks, true);
      rc = pk::ci_initialize_mc_reg_table(rig.b.hw);
      // A failed call has no table worth checking; the return code and the printed line are judged
      // outside.
      if (rc) return;
      const pk::ci_mc_reg_table& t = rig.table();
      EXPECT_EQ(t.num_entries, 16);
      EXPECT_EQ(t.mc_reg_table_entry[15].mclk_max, 160000u);
      EXPECT_EQ(t.mc_reg_table_entry[15].mc_data[1], 30u);
      EXPECT_EQ(t.mc_reg_address[0].s1, 0x300);
      EXPECT_EQ(t.mc_reg_address[1].s1, 0x301);
      EXPECT_EQ(t.validflag, 0x3);
    });
    EXPECT_EQ(rc, n == 16 ? 0 : -22) << n;
    EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Invalid VramInfo table."), n == 16 ? 0 : 1) << n;
  }
  // No memory for the BIOS table's copy.
  pkt::on_machine([&] {
    Rig rig({0x300}, {{0, 40000, {1}}}, true);
    // Armed only after the Rig is built, because its setup allocates too. It is disarmed before
    // the Rig goes away.
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(pk::ci_initialize_mc_reg_table(rig.b.hw), -12);
    orv::slab_fail_at = 0;
    EXPECT_EQ(rig.table().last, 0);
  });
  // No VRAM_Info at all: the BIOS routine's error.
  int rc = 0;
  pkt::on_machine([&] {
    // With no registers and no blocks the BIOS image has no such table, so the error comes from
    // the lookup and not from the size checks above.
    Rig rig({}, {}, true);
    rc = pk::ci_initialize_mc_reg_table(rig.b.hw);
  });
  EXPECT_EQ(rc, -22);
}

}  // namespace pk_ci_mc_test
