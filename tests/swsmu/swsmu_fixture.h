// The software SMU on a SOC15 scenario board: the booted board's device
// record switched to a chip type of the software SMU, an MP1 model on its
// register aperture, and a stub chip table whose slots record their calls
// (a test makes one of them fail) and send what a chip's would.
#pragma once

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/slab.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace swt {

using namespace orv;

// The stub chip's numbers: chip message = generic + 0x40; a few messages
// unmapped, one not allowed for a virtual function.
constexpr u32 kUnmappedMsg = SMU_MSG_SetFloorSocVoltage;
constexpr u32 kVfForbiddenMsg = SMU_MSG_RunBtc;
// The offset keeps a chip number different from the generic index it came from: generic 3 goes out
// as 0x43, so an index sent untranslated doesn't match.
constexpr u32 chip_msg(u32 generic) { return generic + 0x40; }

// Translation tables from generic indices to the stub chip's own. An entry the constructor doesn't
// fill keeps its value-initialized state, which is how the unmapped message and clock are
// expressed.
struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping clk[SMU_CLK_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  constexpr Maps() {
    // The second argument of msg_map is false for kVfForbiddenMsg alone; kUnmappedMsg is skipped
    // and stays empty.
    for (u32 g = 0; g < SMU_MSG_MAX_COUNT; g++)
      if (g != kUnmappedMsg) msg[g] = msg_map(chip_msg(g), g != kVfForbiddenMsg);
    for (u32 c = 0; c < SMU_CLK_COUNT; c++) clk[c] = index_map(c + 1);
    // Has to follow the loop, which fills this entry along with the others.
    clk[SMU_SCLK] = {};
    // Chip feature bits run backwards: generic 0 is chip bit 63.
    for (u32 f = 0; f < 64; f++) feature[f] = index_map(63 - f);
    // The chip table ids 5, 6 and 9 are repeated as literals in SmuBoard's constructor, where the
    // model gets their sizes; change both places together.
    table[SMU_TABLE_PPTABLE] = index_map(5);
    table[SMU_TABLE_WATERMARKS] = index_map(6);
    table[SMU_TABLE_PMSTATUSLOG] = index_map(7);
    table[SMU_TABLE_SMU_METRICS] = index_map(9);
  }
};
// Needs static storage: stub_setup hands out pointers to these arrays.
inline constexpr Maps kMaps;

// Shared by the table descriptors, the buffers allocated for them and the model's transfer sizes,
// so that these agree.
constexpr u32 kPptableBytes = 256, kWatermarksBytes = 64, kMetricsBytes = 128, kToolBytes = 8192;

// --- The stub chip table ---------------------------------------------------------------
struct StubState {
  // Names in call order, including the call that was made to fail.
  std::vector<std::string> calls;
  // Compared with the whole recorded string, argument suffix included:
  // "system_features_control(1)" fails the enable and lets the disable through.
  std::string fail;   // the slot that fails
  int fail_err = -EIO;
  bool dpm_running = false;
  // All ones means the slot has not been called, which a recorded 0 could not tell apart.
  u32 fan_mode_set = ~0u, pwm_set = ~0u;
  u32 pcie_gen = ~0u, pcie_width = ~0u;
};
// The slots are plain function pointers and can't capture anything, so their state lives at
// namespace scope. SmuBoard's constructor resets it, so two boards alive at once would share one
// record.
inline StubState stub;

inline int rec(const char* name) {
  stub.calls.push_back(name);
  return stub.fail == name ? stub.fail_err : 0;
}

inline int stub_init_smc_tables(smu_context* smu) {
  // Recording comes first, so a forced failure returns before any descriptor is set or buffer
  // allocated.
  if (int r = rec("init_smc_tables")) return r;
  smu_table* t = smu->smu_table.tables;
  t[SMU_TABLE_PPTABLE] = {kPptableBytes, 4096, SMU_TABLE_DOMAIN_VRAM};
  t[SMU_TABLE_WATERMARKS] = {kWatermarksBytes, 4096, SMU_TABLE_DOMAIN_VRAM};
  t[SMU_TABLE_SMU_METRICS] = {kMetricsBytes, 4096, SMU_TABLE_DOMAIN_VRAM};
  t[SMU_TABLE_PMSTATUSLOG] = {kToolBytes, 4096, SMU_TABLE_DOMAIN_VRAM};
  smu->smu_table.driver_pptable = kzalloc(kPptableBytes, GFP_KERNEL);
  smu->smu_table.metrics_table = kzalloc(kMetricsBytes, GFP_KERNEL);
  smu->smu_table.watermarks_table = kzalloc(kWatermarksBytes, GFP_KERNEL);
  // Because 3 is odd, the 256 bytes are all different (1, 4, 7, ... and 0 at index 85, where 256
  // wraps), so a shifted or shortened copy won't compare equal.
  for (u32 i = 0; i < kPptableBytes; i++) static_cast<u8*>(smu->smu_table.driver_pptable)[i] = u8(i * 3 + 1);
  return 0;
}
// Frees before recording, so a forced failure still releases the buffers. The pointers are cleared
// afterwards, and since kfree accepts null, a repeated call frees nothing twice.
inline int stub_fini_smc_tables(smu_context* smu) {
  kfree(smu->smu_table.driver_pptable);
  kfree(smu->smu_table.metrics_table);
  kfree(smu->smu_table.watermarks_table);
  smu->smu_table.driver_pptable = smu->smu_table.metrics_table = smu->smu_table.watermarks_table = nullptr;
  memset(smu->smu_table.tables, 0, sizeof(smu->smu_table.tables));
  return rec("fini_smc_tables");
}
inline int stub_check_fw_status(smu_context* smu) {
  if (int r = rec("check_fw_status")) return r;
  // Used by the register macro, which picks up a local of this name.
  zeduve_device* adev = smu->adev;
  return (RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED) ? 0 : -ETIME;
}
inline int stub_driver_table(smu_context* smu) {
  if (int r = rec("set_driver_table_location")) return r;
  const u64 a = smu->smu_table.driver_table.mc_address;
  // The address goes out in two halves, high first: 0x123456000 is sent as 0x1, then 0x23456000.
  // The low half is sent only if the high one was accepted.
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrHigh, u32(a >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrLow, u32(a), nullptr);
}
inline int stub_write_pptable(smu_context* smu) {
  if (int r = rec("write_pptable")) return r;
  return smu_cmn_write_pptable(smu);
}
inline int stub_features(smu_context* smu, bool en) {
  if (int r = rec(en ? "system_features_control(1)" : "system_features_control(0)")) return r;
  // Enabling is limited to the allowed mask; disabling asks for all 64 bits.
  const int r = smu_cmn_feature_update_enable_state(smu, en ? smu->smu_feature.allowed : ~u64{0}, en);
  // Changes only after the firmware update succeeded, so is_dpm_running keeps its old answer when
  // the slot or the message fails.
  if (!r) stub.dpm_running = en;
  return r;
}
// Allows bits 0 to 3 and bit 63 of the 64-bit mask. Both words are written whatever count is
// passed, and even when the slot is made to fail.
inline int stub_allowed(smu_context*, u32* m, u32) {
  m[0] = 0x0000000Fu;
  m[1] = 0x80000000u;
  return rec("get_allowed_feature_mask");
}
inline int stub_vcn(smu_context*, bool en) { return rec(en ? "dpm_set_vcn_enable(1)" : "dpm_set_vcn_enable(0)"); }
inline int stub_jpeg(smu_context*, bool en) { return rec(en ? "dpm_set_jpeg_enable(1)" : "dpm_set_jpeg_enable(0)"); }
inline int stub_pcie(smu_context*, u32 gen, u32 width) {
  // The arguments are stored before the call is recorded, so a test can see them even if the slot
  // fails.
  stub.pcie_gen = gen;
  stub.pcie_width = width;
  return rec("update_pcie_parameters");
}
// Any nonzero count is recorded as the literal "(n)"; the number itself is not kept.
inline int stub_display_count(smu_context*, u32 n) { return rec(n ? "init_display_count(n)" : "init_display_count(0)"); }
inline int stub_fan_mode(smu_context*, u32 m) {
  stub.fan_mode_set = m;
  return rec("set_fan_control_mode");
}
inline int stub_pwm(smu_context*, u32 p) {
  stub.pwm_set = p;
  return rec("set_fan_speed_pwm");
}
inline int stub_power_limit(smu_context* smu, u32* cur, u32* def, u32* max) {
  *cur = 150;
  *def = 150;
  *max = 200;
  return rec("get_power_limit");
}

// Makes a slot that only records its own name; the unary plus turns the lambda into a plain
// function pointer.
#define SWT_SLOT(name) +[](smu_context*) { return rec(#name); }
// Designated initializers must follow the field order of smu_ppt_funcs. Slots returning void are
// recorded but can't report a forced failure, and is_dpm_running and get_fan_control_mode don't
// record at all.
inline constexpr smu_ppt_funcs kStubFuncs = {
    .run_btc = SWT_SLOT(run_btc),
    .get_allowed_feature_mask = stub_allowed,
    .set_default_dpm_table = SWT_SLOT(set_default_dpm_table),
    .populate_umd_state_clk = SWT_SLOT(populate_umd_state_clk),
    .dpm_set_vcn_enable = stub_vcn,
    .dpm_set_jpeg_enable = stub_jpeg,
    .is_dpm_running = +[](smu_context*) { return stub.dpm_running; },
    .get_thermal_temperature_range = +[](smu_context*, smu_temperature_range* r) {
      r->min = -273150;
      r->max = 99000;
      return rec("get_thermal_temperature_range");
    },
    .set_default_od_settings = SWT_SLOT(set_default_od_settings),
    .get_power_limit = stub_power_limit,
    .update_pcie_parameters = stub_pcie,
    .i2c_init = +[](smu_context*, i2c_adapter*) { return rec("i2c_init"); },
    .i2c_fini = +[](smu_context*, i2c_adapter*) { rec("i2c_fini"); },
    .get_unique_id = +[](smu_context*) { rec("get_unique_id"); },
    .init_microcode = SWT_SLOT(init_microcode),
    .load_microcode = SWT_SLOT(load_microcode),
    .fini_microcode = +[](smu_context*) { rec("fini_microcode"); },
    .init_smc_tables = stub_init_smc_tables,
    .fini_smc_tables = stub_fini_smc_tables,
    .init_power = SWT_SLOT(init_power),
    .fini_power = SWT_SLOT(fini_power),
    .check_fw_status = stub_check_fw_status,
    .setup_pptable = SWT_SLOT(setup_pptable),
    .get_vbios_bootup_values = SWT_SLOT(get_vbios_bootup_values),
    .check_fw_version = SWT_SLOT(check_fw_version),
    .set_gfx_cgpg = +[](smu_context*, bool en) { return rec(en ? "set_gfx_cgpg(1)" : "set_gfx_cgpg(0)"); },
    .write_pptable = stub_write_pptable,
    .set_driver_table_location = stub_driver_table,
    .set_tool_table_location = SWT_SLOT(set_tool_table_location),
    .notify_memory_pool_location = SWT_SLOT(notify_memory_pool_location),
    .system_features_control = stub_features,
    .init_display_count = stub_display_count,
    .set_allowed_mask = SWT_SLOT(set_allowed_mask),
    .disable_all_features_with_exception =
        +[](smu_context*, bool no_hw, u32) {
          return rec(no_hw ? "disable_all_features_with_exception(1)" : "disable_all_features_with_exception(0)");
        },
    .notify_display_change = SWT_SLOT(notify_display_change),
    .set_power_limit = +[](smu_context*, u32) { return rec("set_power_limit"); },
    .init_max_sustainable_clocks = SWT_SLOT(init_max_sustainable_clocks),
    .enable_thermal_alert = SWT_SLOT(enable_thermal_alert),
    .disable_thermal_alert = SWT_SLOT(disable_thermal_alert),
    .set_min_dcef_deep_sleep = +[](smu_context*, u32) { return rec("set_min_dcef_deep_sleep"); },
    .get_fan_control_mode = +[](smu_context*) { return 0u; },
    .set_fan_control_mode = stub_fan_mode,
    .set_fan_speed_pwm = stub_pwm,
    .register_irq_handler = SWT_SLOT(register_irq_handler),
    .mode2_reset = SWT_SLOT(mode2_reset),
    .get_fan_parameters = SWT_SLOT(get_fan_parameters),
    .post_init = SWT_SLOT(post_init),
    .set_fine_grain_gfx_freq_parameters = +[](smu_context*) { rec("set_fine_grain_gfx_freq_parameters"); },
};
#undef SWT_SLOT

inline void stub_setup(smu_context* smu) {
  smu->ppt_funcs = &kStubFuncs;
  smu->message_map = kMaps.msg;
  smu->clock_map = kMaps.clk;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
}

// The board, its record switched to ZIZA10 with the stub chip table, and an
// MP1 model whose firmware runs.
class SmuBoard {
 public:
  explicit SmuBoard(bool firmware_runs = true) : mp1(*board.gpu, kMaps.msg, kMaps.table) {
    // Drops the calls and the forced failure an earlier test left behind.
    stub = StubState{};
    mp1.table_bytes = {{5, kPptableBytes}, {6, kWatermarksBytes}, {9, kMetricsBytes}};
    if (firmware_runs) mp1.start();
    smu_override_chip_setup(CHIP_ZIZA10, stub_setup);
  }
  // The override outlives the board unless it is taken out here, and would reach later tests.
  ~SmuBoard() { smu_override_chip_setup(CHIP_ZIZA10, nullptr); }

  // Runs fn with the record switched over (and back afterwards).
  void run(orvtest::CallRef<void(zeduve_device*, smu_context*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      // A failed assertion leaves only this lambda: fn is skipped, but the test body goes on after
      // run().
      ASSERT_NE(adev, nullptr);
      const u32 chip = adev->asic_type, timeout = adev->usec_timeout;
      adev->asic_type = CHIP_ZIZA10;
      // Starts fn with an empty context. Nothing the old one pointed to is freed, so fn has to
      // tear down what it brings up.
      adev->smu = {};
      smu_cmn_reset_print_limits();
      fn(adev, &adev->smu);
      // An ASSERT failing inside fn returns from fn alone, so the record is still restored.
      adev->asic_type = chip;
      adev->usec_timeout = timeout;
      // Cleared rather than restored: a test may set the flag inside fn and leave it.
      adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    });
  }

  // Early and software init, for tests of what comes after.
  static void init_sw(zeduve_device* adev) {
    // A failure here returns from init_sw only; the caller carries on unless it checks for it.
    ASSERT_EQ(smu_early_init(adev), 0);
    ASSERT_EQ(smu_sw_init(adev), 0);
  }

  size_t lines(const std::string& text) const { return board.lines_equal(text); }
  // The driver's "zeduve: " lines from line `from` on.
  std::vector<std::string> smu_lines(size_t from) const {
    std::vector<std::string> out;
    const auto& all = board.machine->board_lines();
    for (size_t i = from; i < all.size(); i++)
      if (all[i].rfind("zeduve: ", 0) == 0) out.push_back(all[i]);
    return out;
  }
  size_t line_count() const { return board.machine->board_lines().size(); }

  // Must stay declared before mp1, which is constructed from board.gpu and is destroyed first.
  zt::Board board;
  sim::Mp1Model mp1;
};

}  // namespace swt
