// The SMU10 SMU manager of Daded on a booted SOC15 board (switched to
// Daded) whose MP1 model answers the SMU10 firmware's message numbers: the
// two table buffers and their transfers, the version checks at start and
// the mailbox's failure line.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pk_smu10_test {

namespace pk = orv::pk;
using orv::u32;

// A manager filled in by hand with the fields these tests depend on; the rest of h is zero. The
// constructor does not call smu10_smu_init, so each test decides whether and when the backend
// record and its table buffers exist.
struct Manager {
  pk::pp_hwmgr h{};
  explicit Manager(orv::zeduve_device* adev) {
    h.adev = adev;
    h.device = orv::zeduve_cgs_create_device(adev);
    h.not_vf = true;
    h.chip_id = orv::CHIP_DADED;
    h.usec_timeout = 2000;
    h.smumgr_funcs = &pk::smu10_smu_funcs;
    // Both locks are set up here because no general manager initialisation runs in these tests.
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
  }
  // Fini goes first, while the device handle still exists. It also runs when init was never called
  // or when the test has already called fini; it accepts a null backend and returns 0.
  ~Manager() {
    pk::smu10_smu_fini(&h);
    orv::zeduve_cgs_destroy_device(h.device);
  }
  // Null until smu10_smu_init has stored its record, and again after fini. The cast holds only
  // while smumgr_funcs is the SMU10 table, since smu_backend carries no type of its own.
  pk::smu_table_entry* tables() {
    return h.smu_backend ? static_cast<pk::smu10_smumgr*>(h.smu_backend)->smu_tables : nullptr;
  }
};

// The order of the members matters: mp1 is built on *board.gpu, so board has to be constructed
// first and destroyed last.
struct DadedBoard {
  zt::Board board;
  sim::Mp1Model mp1;
  DadedBoard() : mp1(*board.gpu, sim::mp1_daded_numbering()) {
    mp1.start();
    // This version and interface 6 both pass the checks of smu10_start_smu; tests that want
    // something else overwrite them before run.
    mp1.smu_version = 0x1E4600;
    mp1.if_version = 6;
    // Table sizes by firmware id, equal to the sizes that init puts in the driver's two entries.
    mp1.table_bytes = {{1, 124}, {4, 160}};
  }
  void run(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      // All three values are saved, not just the type changed here, because a test body may
      // overwrite the APU flags and the feature mask.
      const u32 was = adev->asic_type, flags = adev->apu_flags, feature = adev->pm.pp_feature;
      adev->asic_type = orv::CHIP_DADED;
      // A failed ASSERT inside fn returns from fn alone, so the values are still put back
      // afterwards.
      fn(adev);
      adev->asic_type = was;
      adev->apu_flags = flags;
      adev->pm.pp_feature = feature;
    });
  }
  // Counts matching lines, not occurrences: a line containing the text twice counts once.
  size_t count(const std::string& needle) const {
    size_t n = 0;
    for (const auto& l : board.machine->board_lines()) n += l.find(needle) != std::string::npos;
    return n;
  }
};

// Byte i is seed + 5 * i, modulo 256. As 5 is odd, no value repeats within 256 bytes, so a copy
// that starts at the wrong place does not compare equal.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(seed + i * 5);
  return v;
}

TEST(PkSmu10, the_manager_is_found_by_name_with_its_slots) {
  // Compares addresses: the lookup has to hand out this very table, not another with the same
  // name.
  EXPECT_EQ(pk::pp_smumgr_by_name("smu10_smu"), &pk::smu10_smu_funcs);
  const pk::pp_smumgr_funcs& f = pk::smu10_smu_funcs;
  EXPECT_STREQ(f.name, "smu10_smu");
  EXPECT_EQ(f.smu_init, &pk::smu10_smu_init);
  EXPECT_EQ(f.smu_fini, &pk::smu10_smu_fini);
  EXPECT_EQ(f.start_smu, &pk::smu10_start_smu);
  EXPECT_EQ(f.get_argument, &pk::smu10_read_arg_from_smc);
  EXPECT_EQ(f.send_msg_to_smc, &pk::smu10_send_msg_to_smc);
  EXPECT_EQ(f.send_msg_to_smc_with_parameter, &pk::smu10_send_msg_to_smc_with_parameter);
  EXPECT_EQ(f.smc_table_manager, &pk::smu10_smc_table_manager);
  // Nothing else: DPM-running answers true through its wrapper.
  EXPECT_EQ(f.check_fw_load_finish, nullptr);
  EXPECT_EQ(f.is_dpm_running, nullptr);
  EXPECT_EQ(f.download_pptable_settings, nullptr);
  EXPECT_EQ(f.stop_smc, nullptr);
}

// The watermarks go out as table 1, the DPM clocks come back as table 4;
// each copy moves the entry's own size, whatever the caller's buffer holds.
TEST(PkSmu10, the_tables_travel_through_their_buffers) {
  DadedBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    ASSERT_EQ(pk::smu10_smu_init(&m.h), 0);
    pk::smu_table_entry* t = m.tables();
    ASSERT_NE(t, nullptr);
    // The position in the driver's array is not the firmware's id: entry 0 is table 1 and entry 1
    // is table 4. Callers pass the position, and the transfer message carries the id.
    const u32 sizes[2] = {124, 160}, ids[2] = {1, 4};
    for (u32 i = 0; i < 2; i++) {
      EXPECT_EQ(t[i].version, 1u) << i;
      EXPECT_EQ(t[i].size, sizes[i]) << i;
      EXPECT_EQ(t[i].table_id, ids[i]) << i;
      EXPECT_NE(t[i].mc_addr, 0u) << i;
      EXPECT_EQ(t[i].mc_addr % 4096, 0u) << i;
    }
    // Longer than the entry on purpose: of these 300 bytes only the first 124 may reach the
    // firmware.
    auto wm = pattern(300, 3);
    b.mp1.clear_trace();
    ASSERT_EQ(pk::smu10_smc_table_manager(&m.h, wm.data(), pk::SMU10_WMTABLE, false), 0);
    // The address has to be complete before the transfer message, because that message names only
    // the table and the firmware uses the address it was given last.
    const std::vector<uint32_t> write_msgs = {orv::SMU_MSG_SetDriverDramAddrHigh, orv::SMU_MSG_SetDriverDramAddrLow,
                                              orv::SMU_MSG_TransferTableDram2Smu};
    EXPECT_EQ(b.mp1.generic_trace(), write_msgs);
    ASSERT_EQ(b.mp1.trace().size(), 3u);
    // The 64-bit buffer address travels in two 32-bit arguments, upper half first.
    EXPECT_EQ(b.mp1.trace()[0].arg, u32(t[0].mc_addr >> 32));
    EXPECT_EQ(b.mp1.trace()[1].arg, u32(t[0].mc_addr));
    EXPECT_EQ(b.mp1.trace()[2].arg, 1u);
    // Checked before the lookup below, so that a table that never arrived is reported as missing
    // and not as a difference in content.
    ASSERT_EQ(b.mp1.received.count(1), 1u);
    EXPECT_EQ(b.mp1.received[1], std::vector<uint8_t>(wm.begin(), wm.begin() + 124));

    // What the firmware will hand out as table 4 when asked.
    b.mp1.smu_tables[4] = pattern(160, 9);
    // The 0xEE filler marks bytes that the copy did not touch.
    std::vector<uint8_t> clocks(300, 0xEE);
    b.mp1.clear_trace();
    ASSERT_EQ(pk::smu10_smc_table_manager(&m.h, clocks.data(), pk::SMU10_CLOCKTABLE, true), 0);
    const std::vector<uint32_t> read_msgs = {orv::SMU_MSG_SetDriverDramAddrHigh, orv::SMU_MSG_SetDriverDramAddrLow,
                                             orv::SMU_MSG_TransferTableSmu2Dram};
    EXPECT_EQ(b.mp1.generic_trace(), read_msgs);
    EXPECT_EQ(b.mp1.driver_table, t[1].mc_addr);
    ASSERT_EQ(b.mp1.trace().size(), 3u);
    EXPECT_EQ(b.mp1.trace()[2].arg, 4u);
    EXPECT_EQ(std::vector<uint8_t>(clocks.begin(), clocks.begin() + 160), pattern(160, 9));
    EXPECT_EQ(clocks[160], 0xEE);   // past the entry's size nothing is written
  });
}

// The checks of both directions: the index (16-bit signed: -1 is out of
// range too), the entry's version and its length; nothing is sent.
TEST(PkSmu10, a_bad_table_is_refused_before_anything_is_sent) {
  // Each row breaks one thing only. The rows with a bad index leave entry 1 valid, and the others
  // use index 1 and spoil either its version or its size, so the warning shows which check refused
  // the call.
  struct Case {
    uint16_t index;
    bool rw;
    u32 version, size;   // of entry 1 (when the index is 1)
    const char* warning;
  };
  const Case cases[] = {
      {2, false, 1, 160, "Invalid SMU Table ID!"},     {2, true, 1, 160, "Invalid SMU Table ID!"},
      {0xFFFF, true, 1, 160, "Invalid SMU Table ID!"}, {1, true, 0, 160, "Invalid SMU Table version!"},
      {1, false, 0, 160, "Invalid SMU Table version!"}, {1, false, 1, 0, "Invalid SMU Table Length!"},
      {1, true, 1, 0, "Invalid SMU Table Length!"},
  };
  for (const Case& c : cases) {
    // A fresh board for each case, so the count at the end sees only this case's log lines.
    DadedBoard b;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      ASSERT_EQ(pk::smu10_smu_init(&m.h), 0);
      // Init leaves a valid entry, so the fault is put in afterwards, directly in the driver's
      // record.
      m.tables()[1].version = c.version;
      m.tables()[1].size = c.size;
      std::vector<uint8_t> buf(200, 1);
      b.mp1.clear_trace();
      EXPECT_EQ(pk::smu10_smc_table_manager(&m.h, buf.data(), c.index, c.rw), -22) << c.warning;
      EXPECT_TRUE(b.mp1.trace().empty()) << c.warning;
      m.tables()[1].size = 160;   // teardown releases the buffer as it was made
    });
    EXPECT_EQ(b.count(std::string("zeduve: [powerkit] ") + c.warning), 1u) << c.warning << " " << c.index;
  }
}

TEST(PkSmu10, start_checks_the_interface_version) {
  struct Case {
    u32 if_version;
    int rc;
  };
  // Interface versions 6 and 7 are accepted; 5 and 8 test the limit on either side.
  for (const Case& c : {Case{5, -22}, Case{6, 0}, Case{7, 0}, Case{8, -22}}) {
    DadedBoard b;
    b.mp1.if_version = c.if_version;
    b.mp1.smu_version = 0x1E4600;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      ASSERT_EQ(pk::smu10_smu_init(&m.h), 0);
      b.mp1.clear_trace();
      EXPECT_EQ(pk::smu10_start_smu(&m.h), c.rc) << c.if_version;
      // Holds for the refused versions too: the firmware version is asked for and stored before
      // the interface version is judged.
      EXPECT_EQ(m.h.smu_version, 0x1E4600u);
      // The device keeps the version without its lowest byte: 0x1E4600 >> 8 is 0x1E46.
      EXPECT_EQ(adev->pm.fw_version, 0x1E46u);
      const std::vector<uint32_t> want = {orv::SMU_MSG_GetSmuVersion, orv::SMU_MSG_GetDriverIfVersion};
      EXPECT_EQ(b.mp1.generic_trace(), want);
    });
    EXPECT_EQ(b.count("zeduve: [powerkit] Attempt to read SMC IF Version Number Failed!"), c.rc ? 1u : 0u)
        << c.if_version;
  }
}

// The first Daded variant keeps GFXOFF off on firmware before 0x1E4500.
TEST(PkSmu10, old_firmware_of_the_first_variant_turns_gfxoff_off) {
  // GFXOFF is cleared only if the first variant's flag is set, the second's is not, and the
  // version is below 0x1E4500. 0x1E44FF is the last version affected. The second variant's flag
  // overrides the first, while ZEDUVE_APU_IS_ZUVEVUZ beside it changes nothing.
  struct Case {
    u32 apu_flags, version;
    bool gfxoff;
  };
  const Case cases[] = {
      {orv::ZEDUVE_APU_IS_DADED, 0x1E44FF, false}, {orv::ZEDUVE_APU_IS_DADED, 0x1E4500, true},
      {orv::ZEDUVE_APU_IS_DADED, 0x1D0000, false}, {orv::ZEDUVE_APU_IS_DADED2, 0x1E44FF, true},
      {orv::ZEDUVE_APU_IS_DADED | orv::ZEDUVE_APU_IS_DADED2, 0x1E44FF, true},
      {orv::ZEDUVE_APU_IS_DADED | orv::ZEDUVE_APU_IS_ZUVEVUZ, 0x1E44FF, false},
  };
  for (const Case& c : cases) {
    DadedBoard b;
    b.mp1.smu_version = c.version;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      adev->apu_flags = c.apu_flags;
      // With all bits set beforehand, the comparison below also catches a change to any bit other
      // than GFXOFF.
      adev->pm.pp_feature = 0xFFFFFFFFu;
      EXPECT_EQ(pk::smu10_start_smu(&m.h), 0);
      EXPECT_EQ(adev->pm.pp_feature, c.gfxoff ? 0xFFFFFFFFu : ~orv::ZEDUVE_PP_GFXOFF_MASK)
          << std::hex << c.apu_flags << " " << c.version;
    });
  }
}

// The mailbox clears the response, writes the argument, then the message;
// an unanswered message is printed and the send still returns 0.
TEST(PkSmu10, the_mailbox_prints_an_unanswered_message_and_returns_0) {
  DadedBoard b;
  // Two kinds of trouble: the first message gets no response at all, the second gets the response
  // code 0xFE. Faults are set by generic message number, while the sends below use the SMU10
  // numbers.
  b.mp1.fault_message(orv::SMU_MSG_SetDriverDramAddrHigh, {sim::Mp1Model::Fault::NoAnswer, 0, 0});
  b.mp1.fault_message(orv::SMU_MSG_GetSmuVersion, {sim::Mp1Model::Fault::Respond, 0xFE, 0});
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // Keeps the wait for the unanswered message short.
    m.h.usec_timeout = 50;
    b.mp1.clear_trace();
    // No smu10_smu_init here: the mailbox functions work on a manager that has no backend record.
    EXPECT_EQ(pk::smu10_send_msg_to_smc_with_parameter(&m.h, pk::SMU10_MSG_TransferTableSmu2Dram, 0x77), 0);
    const std::vector<sim::Mp1Access> want = {{orv::regs::mmMP1_SMN_C2PMSG_90, 0},
                                              {orv::regs::mmMP1_SMN_C2PMSG_82, 0x77},
                                              {orv::regs::mmMP1_SMN_C2PMSG_66, pk::SMU10_MSG_TransferTableSmu2Dram}};
    ASSERT_EQ(b.mp1.writes().size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(b.mp1.writes()[i].reg, want[i].reg) << i;
      EXPECT_EQ(b.mp1.writes()[i].value, want[i].value) << i;
    }
    EXPECT_EQ(pk::smu10_send_msg_to_smc_with_parameter(&m.h, pk::SMU10_MSG_SetDriverDramAddrHigh, 1), 0);
    // A failure code is an answer: nothing is printed for it.
    EXPECT_EQ(pk::smu10_send_msg_to_smc(&m.h, pk::SMU10_MSG_GetSmuVersion), 0);
    b.mp1.clear_trace();
    EXPECT_EQ(pk::smu10_send_msg_to_smc(&m.h, pk::SMU10_MSG_GetDriverIfVersion), 0);
    // The response register is cleared and the message written. The argument register keeps its
    // old content.
    ASSERT_EQ(b.mp1.writes().size(), 2u);   // no argument write
    EXPECT_EQ(b.mp1.writes()[0].reg, orv::regs::mmMP1_SMN_C2PMSG_90);
    // The firmware returns its result in the argument register, so it has to be read before
    // another message replaces it.
    EXPECT_EQ(pk::smu10_read_arg_from_smc(&m.h), b.mp1.if_version);
  });
  EXPECT_EQ(b.count("Failed to send Message 1a."), 1u);
  // The same total as for message 1a alone, so the send answered with 0xFE added no line.
  EXPECT_EQ(b.count("Failed to send Message"), 1u);
  EXPECT_EQ(b.count("No response from smu"), 0u);
}

TEST(PkSmu10, every_failed_allocation_fails_init_cleanly) {
  DadedBoard b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // The baseline for the leak checks: after each failed init and after the last fini, usage has
    // to be back at this value.
    const uint64_t vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
    int rc = -1;
    uint64_t k = 1;
    // Makes the first allocation fail, then the second, and so on, until init gets through because
    // k lies beyond its last allocation. The limit of 200 ends the loop if init never succeeds.
    for (; k < 200 && rc; k++) {
      // slab_fail_at is compared with the running total of allocations, so k is added to the count
      // reached so far.
      orv::slab_fail_at = orv::slab_allocations + k;
      rc = pk::smu10_smu_init(&m.h);
      // Switched off at once, so that nothing after init runs into the planned failure.
      orv::slab_fail_at = 0;
      if (rc) {
        EXPECT_TRUE(rc == -12 || rc == -22) << k << " " << rc;
        EXPECT_EQ(m.h.smu_backend, nullptr) << k;
        EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram) << k;
      }
    }
    EXPECT_EQ(rc, 0);
    ASSERT_NE(m.h.smu_backend, nullptr);   // success means a record with its buffers
    // k is raised once more after the successful try. A final value of 4 therefore means success
    // at k = 3, with allocations 1 and 2 having failed before it.
    EXPECT_GT(k, 3u);   // the record and at least one buffer failed once
    EXPECT_NE(m.tables()[1].mc_addr, 0u);
    EXPECT_EQ(pk::smu10_smu_fini(&m.h), 0);
    EXPECT_EQ(m.h.smu_backend, nullptr);
    // A repeated fini is harmless, which the Manager destructor relies on when it calls it once
    // more.
    EXPECT_EQ(pk::smu10_smu_fini(&m.h), 0);
    EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram);
  });
}

}  // namespace pk_smu10_test
