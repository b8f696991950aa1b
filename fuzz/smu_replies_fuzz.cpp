// The "smu" block's lifecycle on a stub chip table against an MP1 model
// whose replies and response codes come from the input: early, software,
// hardware and late init, suspend, resume, late init again, hardware and
// software fini.  The stub chip code uses replies the way chip code does
// (a DPM level count, then each level; a feature mask; versions), bounded
// by its own tables.  Nothing may crash, index out of bounds, hang in
// virtual time (each input must finish within its poll budget) or leak
// buffers.
//
// Input: a stream; per answered message one byte: its low seven bits below
// 100 keep the model's own response, else pick 0, 0xFB, 0xFC, 0xFD, 0xFE,
// 0xFF or 0x42 by their remainder; with its top bit set, four more bytes
// replace the reply.  Past the input's end every answer is the model's.
//
// What the lifecycle leaves of the input then drives an APU chip table
// (Vazezi, Ver Ozud, Dive Daredadiz or Vezudo Duro by its first byte): the next bytes
// are the DPM clock table and the metrics table the firmware returns, the
// rest answers the messages as above, while the table's software set-up,
// its clock table, levels, ranges, sensors and GPU metrics run.  No count
// the firmware gives may index past an array.
//
// What is left then drives the Roroze Zaruzor table (chip types 30 to 34):
// a byte picks the chip, the second VCN and the firmware version (the
// first or the second metrics layout, the versions the voltage offset
// and PCIe readings gate on); two bytes cut the board's VezerIvir table
// short by that many bytes, a byte gives up to 16 patches of it (two
// bytes of offset, one of value); then the metrics table and the overdrive table the firmware
// returns, and the rest answers the messages while the PPTable set-up, the
// DPM tables, overdrive defaults, edits, commits and restore, profiles,
// PCIe caps, power limits, levels, sensors and GPU metrics run.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/roroze_zaruzor_ppt.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/rom.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
sim::Mp1Model* mp1;
zeduve_device* adev;
const uint8_t* in;
size_t in_left;

uint8_t next8() {
  if (!in_left) return 0;
  --in_left;
  return *in++;
}

struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping feature[SMU_FEATURE_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  constexpr Maps() {
    for (u32 g = 0; g < SMU_MSG_MAX_COUNT; g++) msg[g] = msg_map(g + 0x40, true);
    for (u32 f = 0; f < 64; f++) feature[f] = index_map(f);
    table[SMU_TABLE_PPTABLE] = index_map(5);
    table[SMU_TABLE_SMU_METRICS] = index_map(9);
    table[SMU_TABLE_DPMCLOCKS] = index_map(3);
    table[SMU_TABLE_WATERMARKS] = index_map(1);
    table[SMU_TABLE_OVERDRIVE] = index_map(8);
    table[SMU_TABLE_ACTIVITY_MONITOR_COEFF] = index_map(7);
    table[SMU_TABLE_I2C_COMMANDS] = index_map(10);
    table[SMU_TABLE_PMSTATUSLOG] = index_map(11);
  }
};
constexpr Maps kMaps;

// The stub chip's DPM table: at most 16 levels, as a chip's table holds.
u32 levels[16];

int init_tables(smu_context* smu) {
  smu->smu_table.tables[SMU_TABLE_PPTABLE] = {512, 4096, SMU_TABLE_DOMAIN_VRAM};
  smu->smu_table.tables[SMU_TABLE_SMU_METRICS] = {256, 4096, SMU_TABLE_DOMAIN_VRAM};
  smu->smu_table.driver_pptable = kzalloc(512, GFP_KERNEL);
  smu->smu_table.metrics_table = kzalloc(256, GFP_KERNEL);
  return smu->smu_table.driver_pptable && smu->smu_table.metrics_table ? 0 : -ENOMEM;
}
int fini_tables(smu_context* smu) {
  kfree(smu->smu_table.driver_pptable);
  kfree(smu->smu_table.metrics_table);
  smu->smu_table.driver_pptable = smu->smu_table.metrics_table = nullptr;
  return 0;
}
int dpm_table(smu_context* smu) {
  u32 count = 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDpmFreqByIndex, 0xFF, &count);
  if (r) return r;
  count = count + 1 > 16 ? 16 : count + 1;
  for (u32 i = 0; i < count; i++)
    if ((r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDpmFreqByIndex, i, &levels[i]))) return r;
  return smu_cmn_get_metrics_table(smu, nullptr, false);
}
int features(smu_context* smu, bool en) {
  if (!en) return smu_cmn_disable_all_features_with_exception(smu, false, SMU_FEATURE_COUNT);
  u32 m[2];
  int r = smu_cmn_get_enabled_mask(smu, m, 2);
  return r ? r : smu_cmn_set_pp_feature_mask(smu, ~u64{0});
}
int versions(smu_context* smu) {
  u32 a, b;
  return smu_cmn_get_smc_version(smu, &a, &b);
}
int driver_table(smu_context* smu) {
  const u64 a = smu->smu_table.driver_table.mc_address;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrHigh, u32(a >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrLow, u32(a), nullptr);
}

constexpr smu_ppt_funcs kFuncs = {
    .set_default_dpm_table = dpm_table,
    .init_smc_tables = init_tables,
    .fini_smc_tables = fini_tables,
    .set_mp1_state = smu_cmn_set_mp1_state,
    .check_fw_version = versions,
    .write_pptable = smu_cmn_write_pptable,
    .set_driver_table_location = driver_table,
    .system_features_control = features,
};

void setup(smu_context* smu) {
  smu->ppt_funcs = &kFuncs;
  smu->message_map = kMaps.msg;
  smu->feature_map = kMaps.feature;
  smu->table_map = kMaps.table;
}

void run_apu();
void run_roroze();

void run_input(const uint8_t* data, size_t size) {
  in = data;
  in_left = size;
  adev->smu = {};
  mp1->clear_trace();
  gpu->regs().poke(mp1->mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
  const s64 t0 = ktime_get();
  int r = smu_early_init(adev);
  if (!r) r = smu_sw_init(adev);
  if (r) return;   // a failed software init leaves nothing behind
  if (!smu_hw_init(adev) && !smu_late_init(adev)) {
    (void)smu_suspend(adev);
    adev->in_suspend = true;
    if (!smu_resume(adev)) (void)smu_late_init(adev);
    adev->in_suspend = false;
  }
  (void)smu_hw_fini(adev);
  if (smu_sw_fini(adev)) abort();
  if (adev->smu.smu_table.driver_table.bo || adev->smu.smu_table.dummy_read_1_table.bo) abort();
  // Each message waits at most 20 x the register time-out; a few hundred
  // messages fit in well under a virtual minute.
  if (ktime_get() - t0 > 60 * s64(NSEC_PER_SEC)) {
    fprintf(stderr, "the lifecycle took %lld ns of virtual time\n", static_cast<long long>(ktime_get() - t0));
    abort();
  }
  run_apu();
  run_roroze();
}

// --- The APU tables ------------------------------------------------------------------

// Each APU table with the harness's message and table numbering, so the
// one model answers every chip.
template <void (*Chip)(smu_context*)>
void apu_setup(smu_context* smu) {
  Chip(smu);
  smu->message_map = kMaps.msg;
  smu->table_map = kMaps.table;
}

struct Apu {
  u32 chip, family;
  void (*setup)(smu_context*);
  u32 clock_bytes, metrics_bytes;
};
const Apu kApus[] = {
    {CHIP_VAZEZI, ZEDUVE_FAMILY_RV, apu_setup<vazezi_set_ppt_funcs>, VAZEZI_DPMCLOCKS_BYTES, VAZEZI_METRICS_BYTES},
    {CHIP_VEROZUD, ZEDUVE_FAMILY_VGH, apu_setup<ver_ozud_set_ppt_funcs>, VER_OZUD_DPMCLOCKS_BYTES, VER_OZUD_METRICS_BYTES},
    {CHIP_VUDAZI_ROZEV, ZEDUVE_FAMILY_VGH, apu_setup<dive_daredadiz_set_ppt_funcs>, 0, DIVE_DAREDADIZ_METRICS_BYTES},
    {CHIP_VEZUDO_DURO, ZEDUVE_FAMILY_YC, apu_setup<vezudo_duro_set_ppt_funcs>, VEZUDO_DURO_DPMCLOCKS_BYTES,
     VEZUDO_DURO_METRICS_BYTES},
};

void exercise(smu_context* smu) {
  const smu_ppt_funcs& f = *smu->ppt_funcs;
  if (f.set_driver_table_location) (void)f.set_driver_table_location(smu);
  if (f.set_default_dpm_table) (void)f.set_default_dpm_table(smu);
  if (f.set_fine_grain_gfx_freq_parameters) f.set_fine_grain_gfx_freq_parameters(smu);
  static char page[4096];
  smu_apu_dpm_clocks clocks;
  if (f.get_dpm_clock_table) (void)f.get_dpm_clock_table(smu, &clocks);
  for (u32 clk = 0; clk < SMU_CLK_COUNT; clk++) {
    u32 min = 0, max = 0;
    if (f.get_dpm_ultimate_freq) (void)f.get_dpm_ultimate_freq(smu, clk, &min, &max);
    if (f.print_clk_levels) (void)f.print_clk_levels(smu, clk, page + 8);
    const u32 masks[] = {0x1u, 0x6u, 0x80u, 0x80000000u};
    for (u32 mask : masks)
      if (f.force_clk_levels) (void)f.force_clk_levels(smu, clk, mask);
  }
  for (u32 level = 1; level <= 0x100; level <<= 1)
    if (f.set_performance_level) (void)f.set_performance_level(smu, level);
  for (u32 sensor = 0; sensor < 24; sensor++) {
    // A small buffer at the end of an allocation: the CPU-clock sensor
    // copies per-core entries and must stay inside it.
    u32* data = static_cast<u32*>(kmalloc(8, GFP_KERNEL));
    u32 size = 8;
    if (data && f.read_sensor) (void)f.read_sensor(smu, sensor, data, &size);
    kfree(data);
  }
  void* table = nullptr;
  if (f.get_gpu_metrics) (void)f.get_gpu_metrics(smu, &table);
  smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
  long od[3] = {0, 1500, 900};
  const u32 commands[] = {0u, 2u, 3u, 5u, 4u, 5u};
  for (u32 cmd : commands)
    if (f.od_edit_dpm_table) (void)f.od_edit_dpm_table(smu, cmd, od, cmd == 0 ? 2 : cmd == 2 || cmd == 3 ? 3 : 0);
}

void run_apu() {
  if (!in_left) return;
  const Apu& a = kApus[next8() % (sizeof(kApus) / sizeof(kApus[0]))];
  // The firmware's tables, then the replies.
  std::vector<uint8_t>& clock = mp1->smu_tables[3];
  std::vector<uint8_t>& metrics = mp1->smu_tables[9];
  clock.assign(a.clock_bytes, 0);
  metrics.assign(a.metrics_bytes, 0);
  for (uint8_t& b : clock) b = next8();
  for (uint8_t& b : metrics) b = next8();
  mp1->table_bytes = {{3, a.clock_bytes}, {9, a.metrics_bytes}, {1, 124}};
  const u32 chip = adev->asic_type, family = adev->family;
  adev->asic_type = a.chip;
  adev->family = a.family;
  adev->smu = {};
  if (!smu_early_init(adev) && !smu_sw_init(adev)) {
    exercise(&adev->smu);
    if (smu_sw_fini(adev)) abort();
    if (adev->smu.smu_table.driver_table.bo) abort();
  }
  zeduve_irq_remove(adev, &adev->smu.irq_source);
  adev->asic_type = chip;
  adev->family = family;
  mp1->table_bytes = {{5, 512}, {9, 256}};
}

// --- The Roroze Zaruzor table ----------------------------------------------------------

// The chip's operations without its firmware file (the VezerIvir table comes
// from the input) and its I2C bus, with the harness's numbering.
smu_ppt_funcs roroze_funcs;
void roroze_setup(smu_context* smu) {
  roroze_zaruzor_set_ppt_funcs(smu);
  roroze_funcs = *smu->ppt_funcs;
  roroze_funcs.init_microcode = nullptr;
  roroze_funcs.fini_microcode = nullptr;
  // The harness has no I2C core to register the chip's bus with.
  roroze_funcs.i2c_init = nullptr;
  roroze_funcs.i2c_fini = nullptr;
  smu->ppt_funcs = &roroze_funcs;
  smu->message_map = kMaps.msg;
  smu->table_map = kMaps.table;
}

constexpr u32 kRorozeChips[] = {CHIP_ROROZE_ZARUZOR, CHIP_DARA_ZUDIVEVO, CHIP_REDIZAV_UZUVIVEZ, CHIP_DORIV_UROV};
// 58.25.0 (no voltage offset), 58.41.0, 58.67.0 (the second layout), Dara Zudivevo's PCIe gate.
constexpr u32 kRorozeVersions[] = {0x3a1900, 0x3a2900, 0x3a4300, 0x410400};

long next_long() {
  u32 v = next8();
  v |= u32(next8()) << 8;
  return long(s16(u16(v)));
}

void exercise_roroze(smu_context* smu) {
  const smu_ppt_funcs& f = *smu->ppt_funcs;
  // The harness board's video BIOS carries another chip's board table, too
  // short for this one: the set-up refuses it after copying the PPTable, so
  // the operations go on whenever the VezerIvir table passed its size check.
  const u32 pptable_end = roroze_pp::kPptable + (smu->adev->asic_type == CHIP_DORIV_UROV
                                                     ? roroze_pp::kPptableBytesDorivUrov
                                                     : roroze_pp::kPptableBytes);
  const int r = f.setup_pptable(smu);
  if (r && (r != -EINVAL || smu->smu_table.power_play_table_size < pptable_end)) return;
  (void)f.set_driver_table_location(smu);
  if (f.set_default_dpm_table(smu)) return;
  (void)f.populate_umd_state_clk(smu);
  smu->od_enabled = true;
  (void)f.set_default_od_settings(smu);
  static char page[4096];
  (void)f.get_power_profile_mode(smu, page);
  // The attribute parser passes the mode at input[size], behind its
  // parameters.
  long profile[12];
  for (long& v : profile) v = next_long();
  (void)f.set_power_profile_mode(smu, profile, next8() % 12);
  (void)f.update_pcie_parameters(smu, next8() % 8, next8() % 8);
  u32 cur = 0, def = 0, max = 0;
  (void)f.get_power_limit(smu, &cur, &def, &max);
  exercise(smu);
  // Overdrive edits with input numbers, each of any length up to six.
  for (u32 i = 0; i < 6; i++) {
    long in[6];
    for (long& v : in) v = next_long();
    (void)f.od_edit_dpm_table(smu, next8() % 8, in, next8() % 7);
  }
  (void)f.od_edit_dpm_table(smu, PP_OD_COMMIT_DPM_TABLE, nullptr, 0);
  smu->user_dpm_profile.user_od = 1;
  smu->adev->in_suspend = true;
  (void)f.set_default_od_settings(smu);
  smu->adev->in_suspend = false;
  (void)f.restore_user_od_settings(smu);
  (void)f.od_edit_dpm_table(smu, PP_OD_RESTORE_DEFAULT_TABLE, nullptr, 0);
  if (f.print_clk_levels) (void)f.print_clk_levels(smu, SMU_OD_SCLK, page);
}

void run_roroze() {
  if (!in_left) return;
  const u8 pick = next8();
  const u32 chip = kRorozeChips[pick % 4], version = kRorozeVersions[(pick >> 2) % 4];
  // The board's own VezerIvir table, cut short at its end and patched.
  static const std::vector<uint8_t> kTables[2] = {sim::fixtures::roroze_vezerivir_table(false),
                                                  sim::fixtures::roroze_vezerivir_table(true)};
  const std::vector<uint8_t>& board = kTables[chip == CHIP_DORIV_UROV];
  u32 cut = next8();
  cut |= u32(next8()) << 8;
  const u32 length = cut >= board.size() ? 0 : u32(board.size()) - cut;
  // An exact-size buffer, so a read past the table's given length is caught.
  std::vector<uint8_t> vezerivir(board.begin(), board.begin() + length);
  for (u32 n = next8() % 17; n; n--) {
    u32 at = next8();
    at |= u32(next8()) << 8;
    const uint8_t v = next8();
    if (length) vezerivir[at % length] = v;
  }
  std::vector<uint8_t>& metrics = mp1->smu_tables[9];
  std::vector<uint8_t>& od = mp1->smu_tables[8];
  metrics.assign(ROROZE_METRICS_BYTES, 0);
  od.assign(ROROZE_OVERDRIVE_BYTES, 0);
  for (uint8_t& b : metrics) b = next8();
  for (uint8_t& b : od) b = next8();
  mp1->table_bytes = {{5, roroze_pp::kPptableBytesDorivUrov}, {9, ROROZE_METRICS_BYTES}, {8, ROROZE_OVERDRIVE_BYTES},
                      {7, ROROZE_ACTIVITY_BYTES}, {1, ROROZE_WATERMARKS_BYTES}};
  const u32 old_chip = adev->asic_type, family = adev->family, vcn = adev->num_vcn_inst;
  adev->asic_type = chip;
  adev->family = ZEDUVE_FAMILY_NV;
  adev->num_vcn_inst = pick & 0x10 ? 2 : 1;
  adev->smu = {};
  if (!smu_early_init(adev) && !smu_sw_init(adev)) {
    smu_context* smu = &adev->smu;
    smu->smc_fw_version = version;
    smu->smc_fw_if_version = 0x40;
    // The table stands where the video BIOS's would; a version-2.0 SMC file
    // and a table id stand in for the chip's firmware file, so the set-up
    // keeps the table it was given.
    static const std::string kSmc = [] {
      sim::fixtures::SmcFile f;
      f.major = 2;
      f.pptable.assign(64, 0);
      return sim::fixtures::smc_firmware_file(f);
    }();
    static firmware kFile = {u32(kSmc.size()), reinterpret_cast<const u8*>(kSmc.data()), nullptr};
    adev->pm.fw = &kFile;
    smu->smu_table.boot_values.pp_table_id = 1;
    smu->smu_table.power_play_table = length ? vezerivir.data() : nullptr;
    smu->smu_table.power_play_table_size = length;
    exercise_roroze(smu);
    smu->smu_table.power_play_table = nullptr;
    smu->smu_table.power_play_table_size = 0;
    adev->pm.fw = nullptr;
    if (smu_sw_fini(adev)) abort();
    if (adev->smu.smu_table.driver_table.bo) abort();
  }
  zeduve_irq_remove(adev, &adev->smu.irq_source);
  adev->asic_type = old_chip;
  adev->family = family;
  adev->num_vcn_inst = vcn;
  mp1->table_bytes = {{5, 512}, {9, 256}};
}

void set_up() {
  adev->asic_type = CHIP_ZIZA10;
  adev->usec_timeout = 50;   // a missing answer ends its poll within 1 ms
  smu_override_chip_setup(CHIP_ZIZA10, setup);
  for (const Apu& a : kApus) smu_override_chip_setup(a.chip, a.setup);
  for (u32 chip : kRorozeChips) smu_override_chip_setup(chip, roroze_setup);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu);   // ZEDA10
  // The board boots on its own SMU firmware; the scripted model takes over
  // for the inputs only.
  machine->run_kernel([] { adev = fuzzwork::start_driver(); });
  static sim::Mp1Model model(*gpu, kMaps.msg, kMaps.table);
  mp1 = &model;
  model.table_bytes = {{5, 512}, {9, 256}};
  model.start();
  model.set_script([](uint32_t, uint32_t, uint32_t* reply, uint32_t* response) {
    static const uint32_t codes[] = {0, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0x42};
    const uint8_t b = next8();
    const uint8_t pick = b & 0x7F;
    if (pick >= 100) *response = codes[pick % 7];
    if (b & 0x80) {
      uint32_t v = 0;
      for (int i = 0; i < 4; i++) v |= uint32_t(next8()) << (8 * i);
      *reply = v;
    }
  });
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
