// The Dive Daredadiz chip table: an SMU 11 APU whose firmware keeps all of
// its DPM.  The driver reads one metrics table (sensors, clock levels, the
// GPU-metrics record) and offers a manual override that forces one GFX
// clock and one GFX voltage; the override lives in each device's DPM
// context, so two devices never see each other's edits.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

struct Maps {
  smu_msg_mapping msg[SMU_MSG_MAX_COUNT] = {};
  smu_index_mapping table[SMU_TABLE_COUNT] = {};
  constexpr Maps() {
    const u32 rows[][2] = {{SMU_MSG_TestMessage, 1},           {SMU_MSG_GetSmuVersion, 2},
                           {SMU_MSG_GetDriverIfVersion, 3},    {SMU_MSG_SetDriverDramAddrHigh, 4},
                           {SMU_MSG_SetDriverDramAddrLow, 5},  {SMU_MSG_TransferTableSmu2Dram, 6},
                           {SMU_MSG_TransferTableDram2Smu, 7}, {SMU_MSG_RequestGfxclk, 14},
                           {SMU_MSG_ForceGfxVid, 59},          {SMU_MSG_UnforceGfxVid, 60},
                           {SMU_MSG_GetEnabledSmuFeatures, 61}};
    for (const auto& r : rows) msg[r[0]] = msg_map(r[1], false);
    table[SMU_TABLE_SMU_METRICS] = index_map(6);
  }
};
constexpr Maps kMaps;

constexpr u32 kSclkMin = 1000, kSclkMax = 2000, kVddcMin = 700, kVddcMax = 1129, kRestoreSclk = 1800;

// Metrics table offsets.
constexpr u32 kCoreClk = 0, kCoreTemp = 36, kL3Clk = 48, kL3Temp = 52, kGfxClk = 68, kGfxTemp = 70, kSocClk = 72,
              kVclk = 74, kDclk = 76, kMemClk = 78, kSocVolt = 80, kGfxVolt = 84, kSocPower = 96, kGfxPower = 100,
              kSocketPower = 104, kSocTemp = 108, kThrottler = 112, kCorePower = 128, kAvgGfxClk = 184,
              kAvgSocClk = 188, kAvgVclk = 190, kAvgDclk = 192, kAvgMemClk = 194;

u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }
u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }
const u8* metrics(smu_context* smu) { return static_cast<const u8*>(smu->smu_table.metrics_table); }

u32 member_of(const u8* m, u32 member) {
  switch (member) {
    case 0: return le16(m + kGfxClk);
    case 1: return le16(m + kSocClk);
    case 2: return le16(m + kMemClk);
    case 3: return le16(m + kVclk);
    case 5: return le16(m + kDclk);
    case 19: return le32(m + kSocketPower) * 256u / 1000u;
    case 20: return le16(m + kGfxTemp) / 100u * 1000u;
    case 21: return le16(m + kSocTemp) / 100u * 1000u;
    case 26: return le16(m + kThrottler);
    case 28: return le32(m + kSocVolt);
    case 29: return le32(m + kGfxVolt);
    default: return 0xFFFFFFFFu;
  }
}

int get_metrics_member(smu_context* smu, u32 member, u32* value) {
  mutex_lock(&smu->metrics_lock);
  const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, false);
  if (!r) *value = member_of(metrics(smu), member);
  mutex_unlock(&smu->metrics_lock);
  return r;
}

int read_sensor(smu_context* smu, u32 sensor, void* data, u32* size) {
  if (!data || !size) return -EINVAL;
  u32* out = static_cast<u32*>(data);
  u32 member, scale = 1;
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK: member = 0, scale = 100; break;
    case ZEDUVE_PP_SENSOR_VDDNB: member = 28; break;
    case ZEDUVE_PP_SENSOR_VDDGFX: member = 29; break;
    case ZEDUVE_PP_SENSOR_GFX_MCLK: member = 2, scale = 100; break;
    case ZEDUVE_PP_SENSOR_GPU_TEMP: member = 20; break;
    case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: member = 21; break;
    case ZEDUVE_PP_SENSOR_GPU_POWER: member = 19; break;
    default: return -EOPNOTSUPP;
  }
  mutex_lock(&smu->sensor_lock);
  const int r = get_metrics_member(smu, member, out);
  mutex_unlock(&smu->sensor_lock);
  if (r) return r;
  *out *= scale;
  *size = 4;
  return 0;
}

int print_clk_levels(smu_context* smu, u32 clk, char* buf) {
  const int len = smu_apu_page_offset(buf);
  int member;
  switch (clk) {
    case SMU_GFXCLK:
    case SMU_SCLK:
    case SMU_OD_SCLK: member = 0; break;
    case SMU_VCLK: member = 3; break;
    case SMU_DCLK: member = 5; break;
    case SMU_SOCCLK: member = 1; break;
    case SMU_FCLK:
    case SMU_MCLK: member = 2; break;
    case SMU_OD_VDDC_CURVE: member = 29; break;
    case SMU_OD_RANGE: return len;
    default:
      printk(KERN_WARNING "zeduve: Unsupported clock type\n");
      return 0;
  }
  u32 v = 0;
  const int r = get_metrics_member(smu, u32(member), &v);
  return r ? r : len;
}

int od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size) {
  smu_apu_dpm_context* c = smu_apu_ctx(smu);
  if (!c) return -EINVAL;
  auto bad = [] {
    printk(KERN_ERR "zeduve: Invalid parameter!\n");
    return -EINVAL;
  };
  auto bad_sclk = [] {
    printk(KERN_ERR "zeduve: Invalid sclk! Valid sclk range: %uMHz - %uMhz\n", kSclkMin, kSclkMax);
    return -EINVAL;
  };
  auto bad_vddc = [] {
    printk(KERN_ERR "zeduve: Invalid vddc! Valid vddc range: %umV - %umV\n", kVddcMin, kVddcMax);
    return -EINVAL;
  };
  switch (type) {
    case 3:   // the engine-clock section: {0, clock, voltage}
      if (size != 3 || !input || input[0] != 0) return bad();
      if (input[1] <= long(kSclkMin) || input[1] > long(kSclkMax)) return bad_sclk();
      if (input[2] <= long(kVddcMin) || input[2] > long(kVddcMax)) return bad_vddc();
      c->user_sclk = u32(input[1]);
      c->user_vddc = u32(input[2]);
      return 0;
    case 4:   // restore
      if (size != 0) return bad();
      c->user_sclk = kRestoreSclk;
      c->user_vddc = DIVE_DAREDADIZ_VDDC_NOT_FORCED;
      return 0;
    case 5: {   // commit
      if (size != 0) return bad();
      if (c->user_sclk < kSclkMin || c->user_sclk > kSclkMax) return bad_sclk();
      const bool unforced = c->user_vddc == DIVE_DAREDADIZ_VDDC_NOT_FORCED;
      if (!unforced && (c->user_vddc < kVddcMin || c->user_vddc > kVddcMax)) return bad_vddc();
      int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_RequestGfxclk, c->user_sclk, nullptr);
      if (r) {
        printk(KERN_ERR "zeduve: Set sclk failed!\n");
        return r;
      }
      if (unforced) {
        r = smu_cmn_send_smc_msg(smu, SMU_MSG_UnforceGfxVid, nullptr);
        if (r) printk(KERN_ERR "zeduve: Unforce vddc failed!\n");
      } else {
        r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_ForceGfxVid, dive_daredadiz_vid(c->user_vddc), nullptr);
        if (r) printk(KERN_ERR "zeduve: Force vddc failed!\n");
      }
      return r;
    }
    default: return -EOPNOTSUPP;
  }
}

bool is_dpm_running(smu_context* smu) {
  if (smu->adev->in_suspend) return false;
  u32 words[2] = {};
  if (smu_cmn_get_enabled_32_bits_mask(smu, words, 2)) return false;
  return (words[0] & 0x2060) != 0;
}

int init_smc_tables(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  t->tables[SMU_TABLE_SMU_METRICS] = {DIVE_DAREDADIZ_METRICS_BYTES, 4096, SMU_TABLE_DOMAIN_VRAM, 0, nullptr, nullptr};
  t->metrics_table = kzalloc(DIVE_DAREDADIZ_METRICS_BYTES, GFP_KERNEL);
  if (!t->metrics_table) return -ENOMEM;
  t->gpu_metrics_table = kzalloc(sizeof(gpu_metrics_v2_2), GFP_KERNEL);
  if (!t->gpu_metrics_table || smu_apu_alloc_dpm_context(smu)) {
    kfree(t->gpu_metrics_table);
    t->gpu_metrics_table = nullptr;
    kfree(t->metrics_table);
    t->metrics_table = nullptr;
    t->gpu_metrics_table_size = 0;
    return -ENOMEM;
  }
  t->gpu_metrics_table_size = sizeof(gpu_metrics_v2_2);
  t->metrics_time = 0;
  return smu_v11_0_init_smc_tables(smu);
}

// Everything the SMU 11 table set-up allocated goes with the two copies.
int fini_smc_tables(smu_context* smu) { return smu_v11_0_fini_smc_tables(smu); }

long get_gpu_metrics(smu_context* smu, void** table) {
  smu_table_context* t = &smu->smu_table;
  auto* g = static_cast<gpu_metrics_v2_2*>(t->gpu_metrics_table);
  if (!g || !table) return -EINVAL;
  mutex_lock(&smu->metrics_lock);
  const int r = smu_cmn_get_metrics_table_locked(smu, nullptr, true);
  if (r) {
    mutex_unlock(&smu->metrics_lock);
    return r;
  }
  const u8* m = metrics(smu);
  smu_cmn_init_soft_gpu_metrics(g, 2, 2);
  g->temperature_gfx = le16(m + kGfxTemp);
  g->temperature_soc = le16(m + kSocTemp);
  for (u32 i = 0; i < 6; i++) {
    g->temperature_core[i] = le16(m + kCoreTemp + 2 * i);
    g->average_core_power[i] = u16(le32(m + kCorePower + 4 * i));
    g->current_coreclk[i] = le16(m + kCoreClk + 2 * i);
  }
  for (u32 i = 0; i < 2; i++) {
    g->temperature_l3[i] = le16(m + kL3Temp + 2 * i);
    g->current_l3clk[i] = le16(m + kL3Clk + 2 * i);
  }
  g->average_socket_power = u16(le32(m + kSocketPower));
  g->average_soc_power = u16(le32(m + kSocPower));
  g->average_gfx_power = u16(le32(m + kGfxPower));
  g->average_gfxclk_frequency = le16(m + kAvgGfxClk);
  g->average_socclk_frequency = le16(m + kAvgSocClk);
  g->average_uclk_frequency = g->average_fclk_frequency = le16(m + kAvgMemClk);
  g->average_vclk_frequency = le16(m + kAvgVclk);
  g->average_dclk_frequency = le16(m + kAvgDclk);
  g->current_gfxclk = le16(m + kGfxClk);
  g->current_socclk = le16(m + kSocClk);
  g->current_uclk = g->current_fclk = le16(m + kMemClk);
  g->current_vclk = le16(m + kVclk);
  g->current_dclk = le16(m + kDclk);
  g->throttle_status = le16(m + kThrottler);
  g->system_clock_counter = u64(ktime_get_boottime_ns());
  mutex_unlock(&smu->metrics_lock);
  *table = g;
  return long(sizeof(gpu_metrics_v2_2));
}

constexpr smu_ppt_funcs kFuncs = {
    .print_clk_levels = print_clk_levels,
    .od_edit_dpm_table = od_edit_dpm_table,
    .read_sensor = read_sensor,
    .is_dpm_running = is_dpm_running,
    .init_smc_tables = init_smc_tables,
    .fini_smc_tables = fini_smc_tables,
    .init_power = smu_v11_0_init_power,
    .fini_power = smu_v11_0_fini_power,
    .check_fw_status = smu_v11_0_check_fw_status,
    .check_fw_version = smu_v11_0_check_fw_version,
    .set_driver_table_location = smu_v11_0_set_driver_table_location,
    .notify_memory_pool_location = smu_v11_0_notify_memory_pool_location,
    .send_smc_msg_with_param = smu_cmn_send_smc_msg_with_param,
    .send_smc_msg = smu_cmn_send_smc_msg,
    .register_irq_handler = smu_v11_0_register_irq_handler,
    .get_gpu_metrics = get_gpu_metrics,
    .interrupt_work = smu_v11_0_interrupt_work,
};

}  // namespace

void dive_daredadiz_set_ppt_funcs(smu_context* smu) {
  smu->ppt_funcs = &kFuncs;
  smu->message_map = kMaps.msg;
  smu->clock_map = nullptr;
  smu->feature_map = nullptr;
  smu->table_map = kMaps.table;
  smu->pwr_src_map = nullptr;
  smu->workload_map = nullptr;
  smu->is_apu = true;
}

}  // namespace orv
