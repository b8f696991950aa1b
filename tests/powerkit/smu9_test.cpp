// The Zeda10 and Zeda12 SMU managers on a booted Zeda10 board whose MP1 model
// answers the SMU 9 firmwares' message numbers: table buffers, transfers,
// start-up checks, feature masks and the mailbox's failure lines.
#include <gtest/gtest.h>

#include <set>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pk_smu9_test {

namespace pk = orv::pk;
using orv::u32;

// A hardware manager on the board's device, with the chip's SMU manager.
struct Manager {
  pk::pp_hwmgr h{};
  // Must run on a booted device, within Smu9Board::run(). The SMU backend is not initialised here:
  // some tests use the mailbox alone, and others check init's return code themselves.
  explicit Manager(orv::zeduve_device* adev, const pk::pp_smumgr_funcs* f) {
    h.adev = adev;
    h.device = orv::zeduve_cgs_create_device(adev);
    h.not_vf = true;
    h.usec_timeout = 2000;
    h.smumgr_funcs = f;
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
  }
  ~Manager() {
    // Goes through the function table, so one destructor serves the three chips. It also runs
    // after a failed init, after an explicit fini and in tests without init, and therefore depends
    // on fini accepting a manager without a record. The CGS device has to outlive it.
    if (h.smumgr_funcs && h.smumgr_funcs->smu_fini) h.smumgr_funcs->smu_fini(&h);
    orv::zeduve_cgs_destroy_device(h.device);
  }
  // The backend is an untyped pointer, so the function table tells which record it is. A table
  // other than Zeda10's or Zeda20's is taken for Zeda12's, so a further chip needs its own line
  // here.
  pk::smu_table_entry* tables() {
    if (!h.smu_backend) return nullptr;
    if (h.smumgr_funcs == &pk::zeda10_smu_funcs) return static_cast<pk::zeda10_smumgr*>(h.smu_backend)->smu_tables;
    if (h.smumgr_funcs == &pk::zeda20_smu_funcs) return static_cast<pk::zeda20_smumgr*>(h.smu_backend)->smu_tables;
    return static_cast<pk::zeda12_smumgr*>(h.smu_backend)->smu_tables;
  }
};

struct Smu9Board {
  zt::Board board;
  // Declared after board because it is built on the board's GPU.
  sim::Mp1Model mp1;
  // The flag picks the message numbering the model answers. Zeda20 tests pass true as well, since
  // that manager uses the Zeda12 numbers.
  explicit Smu9Board(bool zeda12 = false)
      : mp1(*board.gpu, zeda12 ? sim::mp1_zeda12_numbering() : sim::mp1_zeda10_numbering()) {
    // One image serves under all names, so whichever chip run() switches to finds its firmware.
    // The files have to exist before a manager's init asks for them.
    const std::string smc = sim::fixtures::smc_firmware_file({});
    board.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zeda10_smc.bin", smc);
    board.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zeda10_acg_smc.bin", smc);
    board.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zeda12_smc.bin", smc);
    board.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zeda20_smc.bin", smc);
    mp1.start();
    // 14 is the 0xe named in the driver's mismatch message, so start-up passes unless a test
    // changes it.
    mp1.if_version = 14;
  }
  // Runs fn with the device switched to the chip the manager serves.
  void run(u32 chip, orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      // The board booted as Zeda10 and has to be that again before it is taken down. A failed
      // ASSERT inside fn merely returns from fn, so the old type is restored in that case too.
      const u32 was = adev->asic_type;
      adev->asic_type = chip;
      fn(adev);
      adev->asic_type = was;
    });
  }
  size_t count(const std::string& needle) const {
    size_t n = 0;
    for (const auto& l : board.machine->board_lines())
      if (l.find(needle) != std::string::npos) n++;
    return n;
  }
};

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // Steps of 7 modulo 256: seed 3 gives 3, 10, 17 and so on. As 7 is odd, 256 neighbouring bytes
  // differ, and another seed gives other contents, so stale or shifted data does not pass.
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(seed + i * 7);
  return v;
}

TEST(PkSmu9, zeda10_tables_travel_through_their_buffers) {
  Smu9Board b;
  // Tells the model how many bytes to move for each table id.
  b.mp1.table_bytes = {{0, 800}, {1, 124}, {4, 128}, {5, 102400}};
  b.run(orv::CHIP_ZEDA10, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda10_smu_funcs);
    ASSERT_EQ(pk::zeda10_smumgr_init(&m.h), 0);
    pk::smu_table_entry* t = m.tables();
    // The slot in the driver's array and the SMU's table id are different numbers: slot 3 carries
    // id 5 and slot 4 id 4. Messages must use table_id, never the index.
    const u32 sizes[5] = {800, 124, 160, 102400, 128}, ids[5] = {0, 1, 2, 5, 4};
    for (u32 i = 0; i < 5; i++) {
      EXPECT_EQ(t[i].version, 1u) << i;
      EXPECT_EQ(t[i].size, sizes[i]) << i;
      EXPECT_EQ(t[i].table_id, ids[i]) << i;
      EXPECT_NE(t[i].mc_addr, 0u) << i;
      // Each table starts on a page of its own.
      EXPECT_EQ(t[i].mc_addr % 4096, 0u) << i;
    }
    ASSERT_EQ(pk::zeda10_start_smu(&m.h), 0);
    EXPECT_EQ(b.mp1.tool_table, t[pk::ZEDA10_TOOLSTABLE].mc_addr);

    auto pp = pattern(800, 3);
    // The last argument is the direction: false sends the caller's table to the SMU, true reads it
    // back.
    ASSERT_EQ(pk::zeda10_smc_table_manager(&m.h, pp.data(), pk::ZEDA10_PPTABLE, false), 0);
    EXPECT_EQ(b.mp1.driver_table, t[pk::ZEDA10_PPTABLE].mc_addr);
    // Fatal, because indexing received with a missing id would insert an empty entry.
    ASSERT_EQ(b.mp1.received.count(0), 1u);
    EXPECT_EQ(b.mp1.received[0], pp);

    // The AVFS fuse override goes as table id 4; a read brings the SMU's copy.
    b.mp1.smu_tables[4] = pattern(128, 9);
    std::vector<uint8_t> fuse(128);
    ASSERT_EQ(pk::zeda10_smc_table_manager(&m.h, fuse.data(), pk::ZEDA10_AVFSFUSETABLE, true), 0);
    EXPECT_EQ(fuse, pattern(128, 9));
    EXPECT_EQ(b.mp1.driver_table, t[pk::ZEDA10_AVFSFUSETABLE].mc_addr);

    // A virtual function does not write tables, but still reads them.
    m.h.not_vf = false;
    b.mp1.clear_trace();
    b.mp1.received.clear();
    // Returns 0 although nothing is sent, so a virtual function's caller cannot tell from the code
    // that the write was skipped. The feature change below behaves the same way.
    EXPECT_EQ(pk::zeda10_copy_table_to_smc(&m.h, pp.data(), pk::ZEDA10_PPTABLE), 0);
    EXPECT_TRUE(b.mp1.trace().empty());
    EXPECT_EQ(pk::zeda10_set_smc_features(&m.h, true, 0x1), 0);
    EXPECT_TRUE(b.mp1.trace().empty());
    EXPECT_EQ(pk::zeda10_copy_table_from_smc(&m.h, fuse.data(), pk::ZEDA10_AVFSFUSETABLE), 0);
    // Two messages for the halves of the buffer's address and one for the transfer.
    EXPECT_EQ(b.mp1.trace().size(), 3u);
    // Writes are skipped with 0 while this is false, so it is set back before the range check is
    // tried.
    m.h.not_vf = true;

    // The five tables use slots 0 to 4, which makes 5 the first invalid one.
    EXPECT_EQ(pk::zeda10_copy_table_to_smc(&m.h, pp.data(), 5), -22);
    ASSERT_EQ(pk::zeda10_smumgr_fini(&m.h), 0);
    EXPECT_EQ(m.h.smu_backend, nullptr);
  });
  EXPECT_EQ(b.count("zeduve: [powerkit] Invalid SMU Table ID!"), 1u);
}

TEST(PkSmu9, zeda10_features_and_the_dpm_check) {
  Smu9Board b;
  b.run(orv::CHIP_ZEDA10, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda10_smu_funcs);
    // No init is needed: feature queries go through the mailbox and use no table buffers.
    EXPECT_FALSE(pk::zeda10_smumgr_is_dpm_running(&m.h));
    // 0x10F | 0x8000 = 0x810F; the extra bit 15 is there to outlast the disable below.
    ASSERT_EQ(pk::zeda10_set_smc_features(&m.h, true, 0x10F | 0x8000), 0);
    EXPECT_EQ(b.mp1.enabled_features, 0x810Fu);
    // Starts as all ones, so a read that filled just the low 32 bits would be noticed.
    uint64_t f = ~0ull;
    ASSERT_EQ(pk::zeda10_read_enabled_smc_features(&m.h, &f), 0);
    EXPECT_EQ(f, 0x810Fu);
    EXPECT_TRUE(pk::zeda10_smumgr_is_dpm_running(&m.h));
    ASSERT_EQ(pk::zeda10_set_smc_features(&m.h, false, 0x10F), 0);
    EXPECT_FALSE(pk::zeda10_smumgr_is_dpm_running(&m.h));   // 0x8000 is not a DPM feature
    EXPECT_EQ(pk::zeda10_read_enabled_smc_features(&m.h, nullptr), -22);
    // Each DPM feature bit counts on its own.
    for (u32 bit : {0x1u, 0x8u, 0x100u, 0x200u}) {
      b.mp1.enabled_features = bit;
      EXPECT_TRUE(pk::zeda10_smumgr_is_dpm_running(&m.h)) << bit;
    }
    // Bit 4 is enabled but does not belong to the DPM mask.
    b.mp1.enabled_features = 0x10;
    EXPECT_FALSE(pk::zeda10_smumgr_is_dpm_running(&m.h));
  });
}

TEST(PkSmu9, zeda10_start_checks_the_firmware_and_its_interface) {
  struct Case {
    bool running;
    u32 if_version;
    uint8_t revision;
    int rc;
    // Whether the mismatch lines are expected. It is kept apart from rc because a stopped firmware
    // also fails with -22 but prints neither of them.
    bool version_line;
  };
  // An older interface, 13 instead of 14, is accepted for PCI revisions 0xC1 and 0xC3 alone; the
  // neighbour 0xC2 is there to catch a range test in place of the two values. The last case fails
  // before the version matters.
  const Case cases[] = {
      {true, 14, 0x00, 0, false},   {true, 13, 0x00, -22, true}, {true, 13, 0xC1, 0, false},
      {true, 13, 0xC3, 0, false},   {true, 13, 0xC2, -22, true}, {false, 14, 0x00, -22, false},
  };
  for (const Case& c : cases) {
    Smu9Board b;
    // Must be set before the manager starts, since the board's constructor has already started the
    // model.
    if (!c.running) b.mp1.set_never_starts(true);
    b.mp1.if_version = c.if_version;
    // No result the driver is expected to give, so a body that never ran cannot be mistaken for
    // success.
    int rc = 99;
    b.run(orv::CHIP_ZEDA10, [&](orv::zeduve_device* adev) {
      // The revision belongs to the board's PCI device, so it is put back before the board goes
      // down.
      const uint8_t rev = adev->pdev->revision;
      adev->pdev->revision = c.revision;
      Manager m(adev, &pk::zeda10_smu_funcs);
      ASSERT_EQ(pk::zeda10_smumgr_init(&m.h), 0);
      rc = pk::zeda10_start_smu(&m.h);
      adev->pdev->revision = rev;
    });
    EXPECT_EQ(rc, c.rc) << c.if_version << " rev " << int(c.revision);
    // The driver's own version is printed in hex: 14 is 0xe.
    EXPECT_EQ(b.count("doesn't match SMU9_DRIVER_IF_VERSION(0xe). Please update your firmware!"), c.version_line ? 1u : 0u)
        << int(c.revision);
    EXPECT_EQ(b.count("Failed to verify SMC interface!"), c.version_line ? 1u : 0u);
  }
}

TEST(PkSmu9, the_mailbox_prints_failures_and_still_returns_0) {
  Smu9Board b;
  // Three ways to fail: two bad response codes and no answer at all.
  b.mp1.fault_message(orv::SMU_MSG_GetDriverIfVersion, {sim::Mp1Model::Fault::Respond, 0xFE, 0});
  b.mp1.fault_message(orv::SMU_MSG_SetToolsDramAddrHigh, {sim::Mp1Model::Fault::Respond, 0xFF, 0});
  b.mp1.fault_message(orv::SMU_MSG_EnableSmuFeaturesLow, {sim::Mp1Model::Fault::NoAnswer, 0, 0});
  b.run(orv::CHIP_ZEDA10, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda10_smu_funcs);
    m.h.usec_timeout = 50;
    // Callers get 0 even for a refused message, so on these chips a failure shows in the log or in
    // the answer's contents, not in the return value.
    EXPECT_EQ(pk::smu9_mailbox_send(&m.h, pk::ZEDA10_MSG_GetDriverIfVersion), 0);
    EXPECT_EQ(pk::smu9_mailbox_send_with_parameter(&m.h, pk::ZEDA10_MSG_SetToolsDramAddrHigh, 0x1234), 0);
    EXPECT_EQ(pk::smu9_mailbox_send_with_parameter(&m.h, pk::ZEDA10_MSG_EnableSmuFeatures, 0x1), 0);
  });
  // The send without a parameter and the one with it use different texts, and both print the SMU's
  // message number and the response it gave.
  EXPECT_EQ(b.count("zeduve: [powerkit] Failed to send message: 0x3, ret value: 0xfe"), 1u);
  EXPECT_EQ(b.count("zeduve: [powerkit] Failed message: 0xb, input parameter: 0x1234, error code: 0xff"), 1u);
  // The unanswered message times out after it is sent.
  EXPECT_EQ(b.count("zeduve: [powerkit] No response from smu"), 1u);
  // With no answer the response register still holds the 0 written before the send, so this line
  // reports code 0x0 in addition to the time-out line.
  EXPECT_EQ(b.count("Failed message: 0x4, input parameter: 0x1, error code: 0x0"), 1u);
}

TEST(PkSmu9, a_single_virtual_function_uses_its_own_mailbox) {
  Smu9Board b;
  b.run(orv::CHIP_ZEDA10, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda10_smu_funcs);
    m.h.one_vf = true;
    sim::RegisterFile& r = b.board.gpu->regs();
    // soc15_reg() gives a dword index and the register file takes bytes, hence the factor 4.
    auto at = [&](u32 off) { return 4 * orv::soc15_reg(adev, orv::MP1_HWIP, 0, 0, off); };
    std::vector<std::pair<u32, u32>> seen;
    // A finished earlier response. The send waits for a non-zero value here before it writes
    // anything.
    r.poke(at(orv::regs::mmMP1_SMN_C2PMSG_103), 1);
    for (u32 off : {orv::regs::mmMP1_SMN_C2PMSG_101, orv::regs::mmMP1_SMN_C2PMSG_102, orv::regs::mmMP1_SMN_C2PMSG_103})
      r.on_write(at(off), [&, off](uint32_t, uint32_t v, uint32_t) {
        seen.push_back({off, v});
        if (off == orv::regs::mmMP1_SMN_C2PMSG_101) {
          r.poke(at(orv::regs::mmMP1_SMN_C2PMSG_103), 1);
          r.poke(at(orv::regs::mmMP1_SMN_C2PMSG_102), 0xABCD);
        }
      });
    b.mp1.clear_trace();
    EXPECT_EQ(pk::smu9_mailbox_send_with_parameter(&m.h, pk::ZEDA10_MSG_EnableSmuFeatures, 0x55), 0);
    // The order matters: the response is cleared, the argument is written, and the message goes
    // last. Were the response cleared after the message, the answer could be wiped out.
    const std::vector<std::pair<u32, u32>> want = {
        {orv::regs::mmMP1_SMN_C2PMSG_103, 0}, {orv::regs::mmMP1_SMN_C2PMSG_102, 0x55},
        {orv::regs::mmMP1_SMN_C2PMSG_101, pk::ZEDA10_MSG_EnableSmuFeatures}};
    EXPECT_EQ(seen, want);
    // The result comes from the same register that carried the argument, now overwritten by the
    // answer.
    EXPECT_EQ(pk::smu9_mailbox_get_argument(&m.h), 0xABCDu);
    EXPECT_TRUE(b.mp1.trace().empty());   // the normal mailbox saw nothing
  });
  EXPECT_EQ(b.count("No response from smu"), 0u);
}

TEST(PkSmu9, zeda12_tables_features_and_start) {
  {
  Smu9Board b(true);
  b.mp1.table_bytes = {{0, 980}, {6, 88}};
  b.run(orv::CHIP_ZEDA12, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda12_smu_funcs);
    ASSERT_EQ(pk::zeda12_smumgr_init(&m.h), 0);
    pk::smu_table_entry* t = m.tables();
    // A size of 0 marks an id this chip's driver has no buffer for. Its version stays 0 as well,
    // and transfers test that.
    const u32 sizes[10] = {980, 124, 0, 0, 136, 102400, 88, 0, 0, 28};
    for (u32 i = 0; i < 10; i++) {
      EXPECT_EQ(t[i].size, sizes[i]) << i;
      EXPECT_EQ(t[i].version, sizes[i] ? 1u : 0u) << i;
    }
    ASSERT_EQ(pk::zeda12_start_smu(&m.h), 0);
    EXPECT_EQ(b.mp1.tool_table, t[pk::ZEDA12_PMSTATUSLOG].mc_addr);

    auto pp = pattern(980, 1);
    ASSERT_EQ(pk::zeda12_smc_table_manager(&m.h, pp.data(), pk::ZEDA12_PPTABLE, false), 0);
    EXPECT_EQ(b.mp1.received[0], pp);
    b.mp1.smu_tables[6] = pattern(88, 5);
    std::vector<uint8_t> metrics(88);
    ASSERT_EQ(pk::zeda12_smc_table_manager(&m.h, metrics.data(), pk::ZEDA12_SMU_METRICS, true), 0);
    EXPECT_EQ(metrics, pattern(88, 5));
    // Slot 2 is in range but empty, so it fails the version check. The 10 in the next call is one
    // past the last slot and fails the id check, hence one log line of each kind.
    EXPECT_EQ(pk::zeda12_copy_table_to_smc(&m.h, pp.data(), 2), -22);
    EXPECT_EQ(pk::zeda12_copy_table_from_smc(&m.h, pp.data(), 10), -22);

    // The mask comes in two 32-bit halves, low then high: 0x2 << 32 | 0x300 = 0x200000300.
    ASSERT_EQ(pk::zeda12_enable_smc_features(&m.h, true, 0x300, 0x2), 0);
    EXPECT_EQ(b.mp1.enabled_features, 0x200000300ull);
    uint64_t f = 0;
    ASSERT_EQ(pk::zeda12_get_enabled_smc_features(&m.h, &f), 0);
    EXPECT_EQ(f, 0x200000300ull);
    EXPECT_TRUE(pk::zeda12_smumgr_is_dpm_running(&m.h));
    ASSERT_EQ(pk::zeda12_enable_smc_features(&m.h, false, 0x300, 0x2), 0);
    EXPECT_EQ(b.mp1.enabled_features, 0u);
    EXPECT_FALSE(pk::zeda12_smumgr_is_dpm_running(&m.h));
    EXPECT_EQ(pk::zeda12_get_enabled_smc_features(&m.h, nullptr), -22);
  });
  EXPECT_EQ(b.count("zeduve: [powerkit] Invalid SMU Table version!"), 1u);
  EXPECT_EQ(b.count("zeduve: [powerkit] Invalid SMU Table ID!"), 1u);
  }
  // A board of its own, because the model must never start here and the log is counted from empty.
  Smu9Board stopped(true);
  stopped.mp1.set_never_starts(true);
  stopped.run(orv::CHIP_ZEDA12, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda12_smu_funcs);
    ASSERT_EQ(pk::zeda12_smumgr_init(&m.h), 0);
    EXPECT_EQ(pk::zeda12_start_smu(&m.h), -22);
  });
  EXPECT_EQ(stopped.count("zeduve: [powerkit] SMC is not running!"), 1u);
}

// A CGS device whose firmware query fails.
u32 no_read(orv::zeduve_cgs_device*, u32) { return 0; }
// Register writes are accepted and dropped, so a manager on this device cannot reach the hardware.
void no_write(orv::zeduve_cgs_device*, u32, u32) {}
// -2 is -ENOENT; the managers report their own -22 instead of passing it on.
int no_firmware(orv::zeduve_cgs_device*, u32, orv::cgs_firmware_info*) { return -2; }
// The two null slots are the indirect register accesses, so the paths exercised with this device
// must not use them.
constexpr orv::zeduve_cgs_ops kNoFirmware = {no_read, no_write, nullptr, nullptr, no_firmware};

TEST(PkSmu9, init_needs_the_smu_firmware_and_fini_is_safe_twice) {
  Smu9Board b;
  b.run(orv::CHIP_ZEDA10, [&](orv::zeduve_device* adev) {
    // A bare manager and not Manager, whose constructor would install a real CGS device that finds
    // the firmware files.
    pk::pp_hwmgr h{};
    orv::zeduve_cgs_device cgs{&kNoFirmware, adev};
    h.adev = adev;
    h.device = &cgs;
    EXPECT_EQ(pk::zeda10_smumgr_init(&h), -22);
    EXPECT_EQ(pk::zeda12_smumgr_init(&h), -22);
    EXPECT_EQ(h.smu_backend, nullptr);
    Manager m(adev, &pk::zeda10_smu_funcs);
    ASSERT_EQ(pk::zeda10_smumgr_init(&m.h), 0);
    EXPECT_EQ(pk::zeda10_smumgr_fini(&m.h), 0);
    // The second call finds no record and still returns 0; the destructor then makes a third.
    EXPECT_EQ(pk::zeda10_smumgr_fini(&m.h), 0);
  });
}

TEST(PkSmu9, the_chips_find_their_managers_by_name) {
  EXPECT_EQ(pk::pp_smumgr_by_name("zeda10_smu"), &pk::zeda10_smu_funcs);
  EXPECT_EQ(pk::pp_smumgr_by_name("zeda12_smu"), &pk::zeda12_smu_funcs);
  EXPECT_EQ(pk::pp_smumgr_by_name("zeda20_smu"), &pk::zeda20_smu_funcs);
  // An unknown name and a null name both give null, so callers have to check the result.
  EXPECT_EQ(pk::pp_smumgr_by_name("zeda21_smu"), nullptr);
  EXPECT_EQ(pk::pp_smumgr_by_name(nullptr), nullptr);
}

// The Zeda20 manager speaks the Zeda12 numbers through its own mailbox.
TEST(PkSmu9, zeda20_tables_features_and_start) {
  Smu9Board b(true);
  // The model needs sizes just for the two tables that are transferred here, ids 0 and 8.
  b.mp1.table_bytes = {{0, 1256}, {8, 128}};
  b.run(orv::CHIP_ZEDA20, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda20_smu_funcs);
    ASSERT_EQ(pk::zeda20_smumgr_init(&m.h), 0);
    pk::smu_table_entry* t = m.tables();
    const u32 sizes[10] = {1256, 124, 0, 0, 0, 102400, 96, 0, 128, 32};
    for (u32 i = 0; i < 10; i++) {
      EXPECT_EQ(t[i].size, sizes[i]) << i;
      EXPECT_EQ(t[i].version, sizes[i] ? 1u : 0u) << i;
      // A buffer exists exactly where the size is non-zero, so an empty slot has no address that
      // could be sent by mistake.
      EXPECT_EQ(t[i].mc_addr != 0, sizes[i] != 0) << i;
    }
    ASSERT_EQ(pk::zeda20_start_smu(&m.h), 0);
    EXPECT_EQ(b.mp1.tool_table, t[pk::ZEDA20_PMSTATUSLOG].mc_addr);

    auto pp = pattern(1256, 2);
    ASSERT_EQ(pk::zeda20_smc_table_manager(&m.h, pp.data(), pk::ZEDA20_PPTABLE, false), 0);
    EXPECT_EQ(b.mp1.received[0], pp);
    // The table write above has already set this address. Clearing it shows that the next call
    // sends the address itself.
    b.mp1.driver_table = 0;
    ASSERT_EQ(pk::zeda20_set_pptable_driver_address(&m.h), 0);
    EXPECT_EQ(b.mp1.driver_table, t[pk::ZEDA20_PPTABLE].mc_addr);
    // 7 is an empty slot and fails on its version; the two calls with 10 fail on the id, which
    // makes one and two log lines.
    EXPECT_EQ(pk::zeda20_copy_table_to_smc(&m.h, pp.data(), 7), -22);
    EXPECT_EQ(pk::zeda20_copy_table_to_smc(&m.h, pp.data(), 10), -22);
    EXPECT_EQ(pk::zeda20_copy_table_from_smc(&m.h, pp.data(), 10), -22);

    // The coefficients of workload 3 go out and come back as table 8.
    auto coeff = pattern(128, 4);
    b.mp1.clear_trace();
    ASSERT_EQ(pk::zeda20_set_activity_monitor_coeff(&m.h, coeff.data(), 3), 0);
    ASSERT_EQ(b.mp1.trace().size(), 3u);
    // The third message starts the transfer. Its argument holds the workload in the upper 16 bits
    // and the table id in the lower: 3 << 16 | 8 = 0x30008. The read below uses the same argument
    // with the other direction's message.
    EXPECT_EQ(b.mp1.trace()[2].arg, 3u << 16 | 8);
    EXPECT_EQ(b.mp1.received[8], coeff);
    b.mp1.smu_tables[8] = pattern(128, 11);
    std::vector<uint8_t> back(128);
    b.mp1.clear_trace();
    ASSERT_EQ(pk::zeda20_get_activity_monitor_coeff(&m.h, back.data(), 3), 0);
    ASSERT_EQ(b.mp1.trace().size(), 3u);
    EXPECT_EQ(b.mp1.trace()[2].generic, u32(orv::SMU_MSG_TransferTableSmu2Dram));
    EXPECT_EQ(b.mp1.trace()[2].arg, 3u << 16 | 8);
    EXPECT_EQ(back, pattern(128, 11));

    ASSERT_EQ(pk::zeda20_enable_smc_features(&m.h, true, 0x300, 0x4), 0);
    uint64_t f = 0;
    ASSERT_EQ(pk::zeda20_get_enabled_smc_features(&m.h, &f), 0);
    EXPECT_EQ(f, 0x400000300ull);
    EXPECT_TRUE(pk::zeda20_smumgr_is_dpm_running(&m.h));
    // Turns off the low features alone, so 0x4 in the high half stays on.
    ASSERT_EQ(pk::zeda20_enable_smc_features(&m.h, false, 0x300, 0), 0);
    EXPECT_EQ(b.mp1.enabled_features, 0x400000000ull);
    EXPECT_FALSE(pk::zeda20_smumgr_is_dpm_running(&m.h));   // the mask tests the low half only
    EXPECT_EQ(pk::zeda20_get_enabled_smc_features(&m.h, nullptr), -22);
  });
  EXPECT_EQ(b.count("zeduve: [powerkit] Invalid SMU Table version!"), 1u);
  EXPECT_EQ(b.count("zeduve: [powerkit] Invalid SMU Table ID!"), 2u);
}

// A bad response ends a sequence with -5 and sends nothing after it.
TEST(PkSmu9, zeda20_failed_sends_return_their_error) {
  struct Case {
    u32 failing;   // generic message that answers 0xFF
    std::function<int(pk::pp_hwmgr*)> run;
    // Messages the SMU receives, the failing one included: 1 if the first step fails, 3 if it is
    // the transfer after both address halves.
    size_t sent;
    // The step's own warning, printed in addition to the mailbox's general line.
    const char* warning;
  };
  // Static, so the lambdas can use it without a capture. 1256 bytes is the Zeda20 power-play
  // table, the largest of the tables moved here.
  static std::vector<uint8_t> buf(1256);
  // The cases break a sequence at its first, second or third message. The DPM check returns a
  // bool, so its lambda turns false into -5 to fit the common comparison; true would give 1 and
  // fail.
  const Case cases[] = {
      {orv::SMU_MSG_SetDriverDramAddrHigh,
       [](pk::pp_hwmgr* h) { return pk::zeda20_copy_table_to_smc(h, buf.data(), pk::ZEDA20_PPTABLE); }, 1,
       "[CopyTableToSMC] Attempt to Set Dram Addr High Failed!"},
      {orv::SMU_MSG_TransferTableSmu2Dram,
       [](pk::pp_hwmgr* h) { return pk::zeda20_copy_table_from_smc(h, buf.data(), pk::ZEDA20_SMU_METRICS); }, 3,
       "[CopyTableFromSMC] Attempt to Transfer Table From SMU Failed!"},
      {orv::SMU_MSG_SetDriverDramAddrLow,
       [](pk::pp_hwmgr* h) { return pk::zeda20_set_activity_monitor_coeff(h, buf.data(), 1); }, 2,
       "[SetActivityMonitor] Attempt to Set Dram Addr Low Failed!"},
      {orv::SMU_MSG_TransferTableSmu2Dram,
       [](pk::pp_hwmgr* h) { return pk::zeda20_get_activity_monitor_coeff(h, buf.data(), 1); }, 3,
       "[GetActivityMonitor] Attempt to Transfer Table From SMU Failed!"},
      {orv::SMU_MSG_EnableSmuFeaturesLow, [](pk::pp_hwmgr* h) { return pk::zeda20_enable_smc_features(h, true, 1, 1); },
       1, "[EnableDisableSMCFeatures] Attempt to enable SMU features Low failed!"},
      {orv::SMU_MSG_DisableSmuFeaturesHigh,
       [](pk::pp_hwmgr* h) { return pk::zeda20_enable_smc_features(h, false, 1, 1); }, 2,
       "[EnableDisableSMCFeatures] Attempt to disable SMU features High failed!"},
      {orv::SMU_MSG_GetEnabledSmuFeaturesHigh,
       [](pk::pp_hwmgr* h) { return pk::zeda20_smumgr_is_dpm_running(h) ? 1 : -5; }, 2,
       "[GetEnabledSMCFeatures] Attempt to get SMU features High failed!"},
      {orv::SMU_MSG_SetDriverDramAddrLow, [](pk::pp_hwmgr* h) { return pk::zeda20_set_pptable_driver_address(h); }, 2,
       "[SetPPtabeDriverAddress] Attempt to Set Dram Addr Low Failed!"},
      {orv::SMU_MSG_SetToolsDramAddrHigh, [](pk::pp_hwmgr* h) { return pk::zeda20_start_smu(h); }, 1,
       "[Zeda20StartSmu] Failed to set tools address!"},
  };
  for (const Case& c : cases) {
    Smu9Board b(true);
    b.mp1.enabled_features = 0x1;
    b.run(orv::CHIP_ZEDA20, [&](orv::zeduve_device* adev) {
      Manager m(adev, &pk::zeda20_smu_funcs);
      ASSERT_EQ(pk::zeda20_smumgr_init(&m.h), 0);
      // Set after init, so that only the call under test meets the fault.
      b.mp1.fault_message(c.failing, {sim::Mp1Model::Fault::Respond, 0xFF, 0});
      b.mp1.clear_trace();
      // Response 0xFF becomes -5 (-EIO). Unlike the Zeda10 mailbox, this one hands the error to
      // its caller.
      EXPECT_EQ(c.run(&m.h), -5) << c.warning;
      EXPECT_EQ(b.mp1.trace().size(), c.sent) << c.warning;
    });
    EXPECT_EQ(b.count(std::string("zeduve: [powerkit] ") + c.warning), 1u) << c.warning;
    // Exactly one mailbox line shows that the sequence stopped at the failure instead of trying
    // the next message.
    EXPECT_EQ(b.count("zeduve: [powerkit] Failed to send message 0x"), 1u) << c.warning;
  }
  Smu9Board b(true);
  b.mp1.fault_message(orv::SMU_MSG_SetDriverDramAddrHigh, {sim::Mp1Model::Fault::Respond, 0xFF, 0});
  b.run(orv::CHIP_ZEDA20, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda20_smu_funcs);
    EXPECT_EQ(pk::zeda20_mailbox_send_with_parameter(&m.h, pk::ZEDA12_MSG_SetDriverDramAddrHigh, 7), -5);
    // A message without a fault still succeeds on the same mailbox, so an earlier refusal does not
    // stick.
    EXPECT_EQ(pk::zeda20_mailbox_send(&m.h, pk::ZEDA12_MSG_GetEnabledSmuFeaturesLow), 0);
  });
  EXPECT_EQ(b.count("zeduve: [powerkit] Failed to send message 0x10, response 0xff"), 1u);
}

// Each failure text keeps its own rate limit: a flood of one does not
// silence the next.
TEST(PkSmu9, zeda20_failure_warnings_are_limited_one_by_one) {
  Smu9Board b(true);
  b.run(orv::CHIP_ZEDA20, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda20_smu_funcs);
    ASSERT_EQ(pk::zeda20_smumgr_init(&m.h), 0);
    std::vector<uint8_t> buf(1256);
    b.mp1.fault_message(orv::SMU_MSG_SetDriverDramAddrHigh, {sim::Mp1Model::Fault::Respond, 0xFF, 0});
    // Twelve rounds exceed the limit of ten lines per text, so each of the two warnings is cut off
    // at 10.
    for (int i = 0; i < 12; i++) {
      EXPECT_EQ(pk::zeda20_copy_table_to_smc(&m.h, buf.data(), pk::ZEDA20_PPTABLE), -5);
      EXPECT_EQ(pk::zeda20_set_pptable_driver_address(&m.h), -5);
    }
    // With the high half answering again, the same two functions now fail one step later and so
    // reach a different warning. If a function's warnings shared one limit, these would be
    // swallowed.
    b.mp1.clear_faults();
    b.mp1.fault_message(orv::SMU_MSG_SetDriverDramAddrLow, {sim::Mp1Model::Fault::Respond, 0xFF, 0});
    EXPECT_EQ(pk::zeda20_copy_table_to_smc(&m.h, buf.data(), pk::ZEDA20_PPTABLE), -5);
    EXPECT_EQ(pk::zeda20_set_pptable_driver_address(&m.h), -5);
  });
  EXPECT_EQ(b.count("[CopyTableToSMC] Attempt to Set Dram Addr High Failed!"), 10u);
  EXPECT_EQ(b.count("[CopyTableToSMC] Attempt to Set Dram Addr Low Failed!"), 1u);
  EXPECT_EQ(b.count("[SetPPtabeDriverAddress] Attempt to Set Dram Addr High Failed!"), 10u);
  EXPECT_EQ(b.count("[SetPPtabeDriverAddress] Attempt to Set Dram Addr Low Failed!"), 1u);
}

TEST(PkSmu9, zeda20_start_needs_a_running_smc) {
  Smu9Board b(true);
  b.mp1.set_never_starts(true);
  b.run(orv::CHIP_ZEDA20, [&](orv::zeduve_device* adev) {
    Manager m(adev, &pk::zeda20_smu_funcs);
    ASSERT_EQ(pk::zeda20_smumgr_init(&m.h), 0);
    // Drops whatever init sent, so the empty trace below speaks for the start alone.
    b.mp1.clear_trace();
    EXPECT_EQ(pk::zeda20_start_smu(&m.h), -22);
    // The running check comes first: no message, not even the tools address, goes to a stopped
    // SMC.
    EXPECT_TRUE(b.mp1.trace().empty());
  });
  EXPECT_EQ(b.count("zeduve: [powerkit] [Zeda20StartSmu] SMC is not running!"), 1u);
}

// Every allocation of the initialisation (the record, each buffer, the I2C
// controller's registration) fails it cleanly: no record, no buffer left.
TEST(PkSmu9, every_failed_allocation_fails_the_managers_initialisation) {
  for (const pk::pp_smumgr_funcs* f : {&pk::zeda10_smu_funcs, &pk::zeda12_smu_funcs, &pk::zeda20_smu_funcs}) {
    // Zeda10 has its own numbering; the other two managers share Zeda12's.
    Smu9Board b(f != &pk::zeda10_smu_funcs);
    const u32 chip = f == &pk::zeda10_smu_funcs ? orv::CHIP_ZEDA10
                     : f == &pk::zeda12_smu_funcs ? orv::CHIP_ZEDA12 : orv::CHIP_ZEDA20;
    b.run(chip, [&](orv::zeduve_device* adev) {
      Manager m(adev, f);
      const uint64_t vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
      int rc = -1;
      uint64_t k = 1;
      std::set<int> codes;
      for (; k < 200 && rc; k++) {
        // The limit is an absolute allocation count: k = 1 fails the next allocation, k = 2 the
        // one after. Each round gets one step further, until init succeeds.
        orv::slab_fail_at = orv::slab_allocations + k;
        rc = f->smu_init(&m.h);
        orv::slab_fail_at = 0;
        if (rc) {
          // A set, because it matters which codes occur and not how often.
          codes.insert(rc);
          EXPECT_EQ(m.h.smu_backend, nullptr) << f->name << " " << k;
          // Compared after each failed round, so a buffer left behind is pinned to the allocation
          // that caused it.
          EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram) << f->name << " " << k;
        }
      }
      // The record's allocation is -12; a buffer (or the controller) -22.
      EXPECT_EQ(codes, (std::set<int>{-22, -12})) << f->name;
      // Shows that the loop ended on a success and not on its bound of 200.
      EXPECT_EQ(rc, 0) << f->name;
      EXPECT_NE(m.h.smu_backend, nullptr) << f->name;
      // The destructor calls fini again; by then the record is gone and the call has nothing left
      // to free.
      EXPECT_EQ(f->smu_fini(&m.h), 0);
      EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram) << f->name;
    });
  }
}

}  // namespace pk_smu9_test
