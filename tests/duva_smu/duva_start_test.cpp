// The Duva SMC start: warm start, the two cold-start modes and the AVFS
// set-up with its failures.
#include "tests/duva_smu/duva_rig.h"

namespace duva_start_test {

using namespace duva_rig;

// The SMC answers the start message by reporting its self-test: done, and
// passed when `g_pass` is set.
inline bool g_pass = true;
// The status is set before the message is passed on, so it is ready when the start looks for the
// result: 3 means done and passed, 1 done but failed. Passing the message on keeps it in the
// bench's record.
inline int start_answer(pk::pp_hwmgr* h, uint16_t msg, u32 p) {
  if (msg == pk::smc_msg_trigger_start) g->smc(r::duva_ixSMU_STATUS) = g_pass ? 3 : 1;
  return f_send_p(h, msg, p);
}
// A copy of the bench's table with one entry replaced, so all other calls behave as in the other
// tests.
inline const pk::pp_smumgr_funcs kStartSmu = [] {
  pk::pp_smumgr_funcs f = kSmu;
  f.send_msg_to_smc_with_parameter = start_answer;
  return f;
}();

// A rig whose firmware header already names the soft registers and the DPM table, because the
// start reads those addresses from SMC RAM. The contents table and header buffer are members of
// the rig, not heap memory.
struct Start : Duva {
  pk::smu7_firmware_toc toc{};
  // The alignment lets these raw bytes be used as the contents structure.
  alignas(8) uint8_t header[sizeof(pk::smu7_firmware_toc)] = {};
  Start() : Duva(false) {
    m->smu7_data.toc = &toc;   // handed over, never freed by the start
    m->smu7_data.header_buffer.kaddr = header;
    bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x30) = 0x3F800;
    bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x34) = kDpm;
  }
  // This runs before the base destructor frees the record, so the record no longer points at a
  // member that is about to go away.
  ~Start() { m->smu7_data.toc = nullptr; }
  // Makes the SMC look as if it is running: the clock-disable bit is clear and the program counter
  // is already at 0x30000.
  void warm() {
    bench.smc(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) = 0;
    bench.smc(r::smu7_ixSMC_PC_C) = 0x30000;
  }
  // The disabled clock alone is enough for the start to treat the SMC as stopped.
  void cold() { bench.smc(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) = 1; }
};

// A running SMC must not be reset, so neither reset register may be written, yet the firmware-set
// message is still sent. AVFS support stays on although its set-up is skipped.
TEST(DuvaStart, warm_start_skips_upload_and_avfs_but_records_soft_registers) {
  on_machine([&] {
    Start rig;
    rig.warm();
    rig.h.avfs_supported = true;
    pk::duva_start_smu(rig.hw());
    EXPECT_EQ(rig.m->smu7_data.soft_regs_start, 0x3F800u);
    EXPECT_FALSE(rig.bench.wrote(SMC, r::smu7_ixSMC_SYSCON_RESET_CNTL));
    EXPECT_FALSE(rig.bench.wrote(kPlain, r::duva_mmGRBM_SOFT_RESET));
    EXPECT_TRUE(rig.bench.got(pk::smc_msg_load_firmware_set));
    EXPECT_TRUE(rig.h.avfs_supported);
    // A virtual function never starts the SMC itself.
    Start vf;
    vf.cold();
    vf.h.not_vf = false;
    pk::duva_start_smu(vf.hw());
    EXPECT_FALSE(vf.bench.wrote(SMC, r::smu7_ixSMC_SYSCON_RESET_CNTL));
  });
}

// With the protection bit of SMU_FIRMWARE clear, the start uploads the image itself and sends no
// trigger message. The AVFS set-up follows because support is on.
TEST(DuvaStart, cold_start_uploads_and_runs_the_avfs_set_up) {
  on_machine([&] {
    Start rig;
    rig.cold();
    rig.h.avfs_supported = true;
    pk::duva_start_smu(rig.hw());
    // The image is in SMC RAM, the start jump at 0, clock on and reset released.
    EXPECT_EQ(rig.bench.smc(0x20000), 0x04030201u);   // the image's words as they lie in memory
    EXPECT_EQ(rig.bench.smc(0x20004), 0x08070605u);
    EXPECT_EQ(rig.bench.smc(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0) & 1, 0u);
    EXPECT_EQ(rig.bench.smc(r::smu7_ixSMC_SYSCON_RESET_CNTL) & 1, 0u);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_trigger_start));
    // The AVFS start-up configuration.
    EXPECT_EQ(rig.bench.smc(kDpm + 0x70), 0x00050001u);
    // The 352 bytes are eight graphics levels of 44. They are compared byte by byte in big-endian
    // order, unlike the firmware image above, whose words go over unswapped.
    for (u32 i = 0; i < 352; i += 4) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&pk::duva_avfs_graphics_levels) + i;
      ASSERT_EQ(rig.bench.smc(kDpm + 0xEC + i), u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]) << i;
    }
    // The order matters: the reset bits are all raised, then all released, so the blocks do not
    // stay in reset.
    EXPECT_EQ(rig.bench.writes_to(kPlain, r::duva_mmGRBM_SOFT_RESET), (std::vector<u32>{0xFFFFFFFF, 0}));
    EXPECT_EQ(rig.bench.writes_to(kPlain, r::duva_mmCP_MEC_CNTL).back(), 0x50000000u);
    EXPECT_TRUE(rig.h.avfs_supported);
    EXPECT_EQ(rig.m->smu7_data.soft_regs_start, 0x3F800u);
  });
}

// The expected result comes from a start without AVFS, so the test shows that an AVFS failure is
// not passed on to the caller.
TEST(DuvaStart, failed_avfs_copy_clears_support_without_changing_the_result) {
  std::vector<std::string> lines = on_machine([&] {
    Start ok;
    ok.cold();
    const int expected = pk::duva_start_smu(ok.hw());
    Start rig;
    rig.cold();
    rig.h.avfs_supported = true;
    rig.bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x34) = kDpm + 2;   // unaligned: every copy fails
    EXPECT_EQ(pk::duva_start_smu(rig.hw()), expected);
    EXPECT_FALSE(rig.h.avfs_supported);
    // The set-up ends at the failed copy, before it reaches the graphics reset.
    EXPECT_FALSE(rig.bench.wrote(kPlain, r::duva_mmGRBM_SOFT_RESET));
    rig.bench.sent.clear();
    pk::duva_thermal_avfs_enable(rig.hw());
    // The cleared flag is what later keeps AVFS from being enabled on a table that never arrived.
    EXPECT_TRUE(rig.bench.sent.empty());
  });
  EXPECT_EQ(count_lines(lines, "Problems copying vr_config value over to SMC"), 1);
  EXPECT_EQ(count_lines(lines, "Could not Copy Graphics Level table over to SMU"), 1);
}

// Bit 16 of SMU_FIRMWARE selects this mode, in which the SMC is started by message and judged by
// its self-test.
TEST(DuvaStart, protection_mode_start_and_its_failure) {
  std::vector<std::string> lines = on_machine([&] {
    for (bool pass : {true, false}) {
      Start rig;
      rig.cold();
      rig.bench.smc(r::duva_ixSMU_FIRMWARE) = 1u << 16;
      // The answering sender goes in before the start, since it supplies the self-test result for
      // this pass.
      rig.h.smumgr_funcs = &kStartSmu;
      g_pass = pass;
      const int rc = pk::duva_start_smu(rig.hw());
      EXPECT_EQ(rig.bench.of(pk::smc_msg_trigger_start), (std::vector<Msg>{{pk::smc_msg_trigger_start, 0x20000}}));
      EXPECT_TRUE(rig.bench.smc(r::duva_ixSMU_INPUT_DATA) & (1u << 31));
      // The start clears the old status once, so a result left from an earlier run cannot count as
      // this one's. The sender's own change is not in this record.
      EXPECT_EQ(rig.bench.writes_to(SMC, r::duva_ixSMU_STATUS), (std::vector<u32>{0}));
      if (!pass) {
        // A failed self-test ends the start with -1, before any firmware set is requested.
        EXPECT_EQ(rc, -1);
        EXPECT_FALSE(rig.bench.got(pk::smc_msg_load_firmware_set));
      } else {
        EXPECT_TRUE(rig.bench.got(pk::smc_msg_load_firmware_set));
      }
    }
  });
  EXPECT_EQ(count_lines(lines, "SMU Firmware start failed!"), 1);
}

}  // namespace duva_start_test

namespace duva_start_test {

// The rig's own record is freed first, because init allocates a new one and stores it in
// smu_backend. Clearing the rig's pointer keeps its destructor from freeing the old record twice,
// and fini must leave smu_backend null.
TEST(DuvaStart, init_makes_a_zeroed_record_with_buffers_and_fini_frees_it) {
  on_machine([&] {
    Duva rig(false);
    orv::kfree(rig.m);
    rig.m = nullptr;
    rig.h.smu_backend = nullptr;
    ASSERT_EQ(pk::duva_smu_init(rig.hw()), 0);
    auto* m = static_cast<pk::duva_smumgr*>(rig.h.smu_backend);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->smu7_data.header_buffer.kaddr, nullptr);
    EXPECT_NE(m->smu7_data.smu_buffer.kaddr, nullptr);
    EXPECT_EQ(m->smc_state_table.graphics_dpm_level_count, 0);
    EXPECT_EQ(m->power_tune_defaults, nullptr);
    EXPECT_EQ(pk::duva_smu_funcs.smu_fini(rig.hw()), 0);
    EXPECT_EQ(rig.h.smu_backend, nullptr);
  });
}

}  // namespace duva_start_test
