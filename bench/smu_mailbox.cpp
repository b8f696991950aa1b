// The MP1 mailbox's cost: register accesses per message against the floor
// of 5 (check the previous response, clear, argument, message, one poll)
// plus the polls a slower answer takes, the messages of one full bring-up
// (hardware init of a chip table that sends what a chip's set-up sends),
// and the virtual time per message and per bring-up against the 2 s poll
// limit of one message.
#include <memory>
#include <stdio.h>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/machine.h"

namespace {

using namespace orv;

// Built at compile time and handed to both the driver and the mailbox model, so the two agree on
// the numbering. Message g maps to g + 0x40: 0 becomes 0x40 and 3 becomes 0x43. Tables other than
// SMU_TABLE_PPTABLE keep their zeroed entry.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  constexpr Maps() {
    for (u32 g = 0; g < SMU_MSG_MAX_COUNT; g++) msg[g] = msg_map(g + 0x40, true);
    table[SMU_TABLE_PPTABLE] = index_map(5);
  }
};
// Static storage matters here: the context and the model are given pointers into this object.
constexpr Maps kMaps;

// The 1024 bytes must match the size main gives the model for table 5, the index SMU_TABLE_PPTABLE
// maps to.
int init_tables(smu_context* smu) {
  smu->smu_table.tables[SMU_TABLE_PPTABLE] = {1024, 4096, SMU_TABLE_DOMAIN_VRAM};
  smu->smu_table.driver_pptable = kzalloc(1024, GFP_KERNEL);
  return 0;
}
int fini_tables(smu_context* smu) {
  kfree(smu->smu_table.driver_pptable);
  // With the pointer cleared, a second call frees null, which kfree ignores.
  smu->smu_table.driver_pptable = nullptr;
  return 0;
}
// Sends a 64-bit value as two messages, high half first. For 0x100000 the high message carries 0
// and the low one 0x100000. If the high half fails, its error is returned and the low half is not
// sent.
int send2(smu_context* smu, u32 hi, u32 lo, u64 v) {
  const int r = smu_cmn_send_smc_msg_with_param(smu, hi, u32(v >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, lo, u32(v), nullptr);
}
// The version numbers are dropped; only the result of the query counts, and its mailbox traffic is
// part of the bring-up.
int versions(smu_context* smu) {
  u32 a, b;
  return smu_cmn_get_smc_version(smu, &a, &b);
}

// Hooks not named here stay null. The unary plus turns a lambda without captures into a plain
// function pointer.
constexpr smu_ppt_funcs kFuncs = {
    .init_smc_tables = init_tables,
    .fini_smc_tables = fini_tables,
    .check_fw_version = versions,
    .write_pptable = smu_cmn_write_pptable,
    .set_driver_table_location =
        +[](smu_context* s) {
          return send2(s, SMU_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrLow, s->smu_table.driver_table.mc_address);
        },
    .set_tool_table_location =
        +[](smu_context* s) {
          // A fixed address; its high half is 0, yet both messages are sent, so the message count
          // stays that of a real address.
          return send2(s, SMU_MSG_SetToolsDramAddrHigh, SMU_MSG_SetToolsDramAddrLow, 0x100000);
        },
    .system_features_control = +[](smu_context* s, bool en) { return smu_cmn_feature_update_enable_state(s, ~u64{0}, en); },
    .init_display_count = +[](smu_context* s, u32 n) { return smu_cmn_send_smc_msg_with_param(s, SMU_MSG_NumOfDisplays, n, nullptr); },
    .set_allowed_mask =
        +[](smu_context* s) {
          return send2(s, SMU_MSG_SetAllowedFeaturesMaskHigh, SMU_MSG_SetAllowedFeaturesMaskLow, ~u64{0});
        },
    .set_min_dcef_deep_sleep =
        +[](smu_context* s, u32 c) { return smu_cmn_send_smc_msg_with_param(s, SMU_MSG_SetMinDeepSleepDcefclk, c, nullptr); },
};

// Called back through smu_override_chip_setup to point the context at the static tables above.
void setup(smu_context* smu) {
  smu->ppt_funcs = &kFuncs;
  smu->message_map = kMaps.msg;
  smu->table_map = kMaps.table;
}

}  // namespace

// Boots a board, puts the generic mailbox model in place of the board's own, and runs the SMU code
// against it twice: single test messages with three answer delays, then a whole hardware init.
int main() {
  sim::GpuConfig gc;
  gc.device_id = 0x687F;
  gc.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(gc);
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  sim::Machine machine(mc);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(machine, *gpu);
  // The board boots with its own power manager's SMU; the generic MP1
  // model takes the mailbox over once the device is up.
  std::unique_ptr<sim::Mp1Model> mp1_model;
  machine.run_kernel([&] {
    if (runtime_init(nullptr) != 0 || drm_core_init() != 0 || i2c_init() != 0 || zeduve_init() != 0) {
      bench::failed = true;
      printf("set-up failed\n");
      return;
    }
    pci_dev* pdev = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
    auto* ddev = pdev ? static_cast<drm_device*>(pci_get_drvdata(pdev)) : nullptr;
    if (!ddev) {
      printf("no device came up\n");
      return;
    }
    zeduve_device* adev = drm_to_adev(ddev);
    // The owner is declared in main after gpu, so the model is destroyed while the GPU it refers
    // to still exists.
    mp1_model = std::make_unique<sim::Mp1Model>(*gpu, kMaps.msg, kMaps.table);
    sim::Mp1Model& mp1 = *mp1_model;
    mp1.table_bytes = {{5, 1024}};
    mp1.start();
    // The chip type and its override are both set before smu_early_init, so that the init calls
    // below work with this file's tables.
    adev->asic_type = CHIP_ZIZA10;
    smu_override_chip_setup(CHIP_ZIZA10, setup);
    if (smu_early_init(adev) || smu_sw_init(adev)) {
      bench::failed = true;
      printf("software init failed\n");
      return;
    }
    smu_context* smu = &adev->smu;
    printf("%-28s %9s %7s %8s %12s\n", "case", "accesses", "floor", "ratio", "virtual us");
    const u32 polls[] = {0, 10, 1000};
    for (u32 p : polls) {
      mp1.clear_faults();
      // A delay of 0 installs no fault, which makes the first case the plain round trip.
      if (p) mp1.fault_message(SMU_MSG_TestMessage, {sim::Mp1Model::Fault::Late, 0, p});
      const int n = 100;
      const uint64_t before = gpu->register_accesses();
      const s64 t0 = ktime_get();
      for (int i = 0; i < n; i++) (void)smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr);
      // Averaged over 100 messages. The floor printed beside it is 5 + p, so 5, 15 and 1005 for
      // the three cases.
      const double acc = double(gpu->register_accesses() - before) / n;
      const double us = double(ktime_get() - t0) / n / 1000.0;
      char name[40];
      ::snprintf(name, sizeof(name), "message, answer after %u polls", p);
      printf("%-28s %9.1f %7u %8.2f %12.1f\n", name, acc, 5 + p, acc / (5 + p), us);
    }
    // Otherwise the 1000-poll delay of the last case would stay installed, and the test messages
    // would be counted as part of the bring-up.
    mp1.clear_faults();
    mp1.clear_trace();
    const uint64_t before = gpu->register_accesses();
    const s64 t0 = ktime_get();
    const int r = smu_hw_init(adev);
    const double us = double(ktime_get() - t0) / 1000.0;
    // Taken before smu_hw_fini, so messages sent during teardown are not counted.
    const size_t msgs = mp1.trace().size();
    printf("bring-up: result %d, %zu messages, %llu register accesses, %.1f us virtual (poll limit per message "
           "%u us)\n",
           r, msgs, static_cast<unsigned long long>(gpu->register_accesses() - before), us,
           20 * adev->usec_timeout);
    (void)smu_hw_fini(adev);
    (void)smu_sw_fini(adev);
    // Set only after both measurements and the teardown; the early returns above leave it unset.
    bench::completed = true;
  });
  return bench::exit_code(machine.board());
}
