// The MP1 mailbox and the software SMU's shared operations.
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/i2c.h"
#include "include/kernel/pci.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

constexpr const char* kMessageNames[SMU_MSG_MAX_COUNT] = {
#define SMU_MSG_NAME(name) #name,
    SMU_MESSAGE_TYPES(SMU_MSG_NAME)
#undef SMU_MSG_NAME
};

// The mailbox registers, from the MP1 block's segment-0 base.  A virtual
// function whose RLC offers its register hooks reaches them through those.
u32 mp1_reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, MP1_HWIP, 0, 0, off); }
u32 mp1_read(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, mp1_reg(adev, off), SOC15_RLC_PLAIN, MP1_HWIP); }
void mp1_write(zeduve_device* adev, u32 off, u32 v) {
  soc15_rlc_wreg(adev, mp1_reg(adev, off), v, SOC15_RLC_PLAIN, MP1_HWIP);
}

// Up to 20 times the register time-out in microseconds: the first nonzero
// response, or 0 when none came.
u32 poll_response(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  const u64 limit = u64{20} * adev->usec_timeout;
  for (u64 i = 0; i < limit; i++) {
    const u32 reg = mp1_read(adev, regs::mmMP1_SMN_C2PMSG_90);
    if (reg) return reg;
    udelay(1);
  }
  poll_bound_reached("smu_cmn_wait_for_response");
  return 0;
}

// A response found before sending: 0 lets the message go, else its error.
int response_before(u32 reg) {
  switch (reg) {
    case regs::SMU_RESP_OK:
    case regs::SMU_RESP_PREREQ:
    case regs::SMU_RESP_CMD_UNKNOWN:
    case regs::SMU_RESP_FAIL: return 0;
    case regs::SMU_RESP_NONE: return -ETIME;
    case regs::SMU_RESP_BUSY_OTHER: return -EBUSY;
    default: return -EREMOTEIO;
  }
}

// The response to the message just sent.
int response_after(u32 reg) {
  switch (reg) {
    case regs::SMU_RESP_NONE: return -ETIME;
    case regs::SMU_RESP_OK: return 0;
    case regs::SMU_RESP_BUSY_OTHER: return -EBUSY;
    case regs::SMU_RESP_PREREQ: return -EINVAL;
    case regs::SMU_RESP_CMD_UNKNOWN: return -EOPNOTSUPP;
    case regs::SMU_RESP_FAIL: return -EIO;
    default: return -EREMOTEIO;
  }
}

// One rate limiter per kind of text, so a hung firmware does not flood the
// log and one kind does not silence another.
enum print_kind { PRINT_NOT_DONE, PRINT_DEBUG, PRINT_BUSY, PRINT_UNEXPECTED, PRINT_KINDS };
constinit ratelimit_state print_limit[PRINT_KINDS] = {
    RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST),
    RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST),
    RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST),
    RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST),
};

bool print_allowed(print_kind k) { return ratelimit_allow(&print_limit[k], "__smu_cmn_reg_print_error"); }

// The text of a response: `before` for one found before sending.  Codes
// that print nothing in that position are left alone.
void reg_print_error(smu_context* smu, u32 reg, u32 msg_index, u32 param, u32 msg, bool before) {
  const char* name = smu_get_message_name(smu, msg);
  switch (reg) {
    case regs::SMU_RESP_NONE:
      if (before && print_allowed(PRINT_NOT_DONE)) SMU_ERR("SMU: I'm not done with your previous command!");
      return;
    case regs::SMU_RESP_OK:
    case regs::SMU_RESP_PREREQ:
    case regs::SMU_RESP_CMD_UNKNOWN:
    case regs::SMU_RESP_FAIL: return;
    case regs::SMU_RESP_DEBUG_END:
      if (print_allowed(PRINT_DEBUG)) SMU_ERR("SMU: I'm debugging!");
      return;
    case regs::SMU_RESP_BUSY_OTHER:
      if (before && print_allowed(PRINT_BUSY))
        SMU_ERR("SMU: I'm very busy for your command: index:%d param:0x%08X message:%s", msg_index, param, name);
      return;
    default:
      if (print_allowed(PRINT_UNEXPECTED))
        SMU_ERR("SMU: response:0x%08X for index:%d param:0x%08X message:%s?", reg, msg_index, param, name);
      return;
  }
}

void mailbox_write(zeduve_device* adev, u16 msg_index, u32 param) {
  mp1_write(adev, regs::mmMP1_SMN_C2PMSG_90, 0);
  mp1_write(adev, regs::mmMP1_SMN_C2PMSG_82, param);
  mp1_write(adev, regs::mmMP1_SMN_C2PMSG_66, msg_index);
}

// The chip bit of a generic feature, or a negative error; warns (at the
// caller's line) when the bit lies past the valid bits.
int feature_bit(smu_context* smu, u32 mask, int line) {
  const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, mask);
  if (bit < 0) return bit;
  if (u32(bit) >= smu->smu_feature.feature_num || bit >= 64) {
    warn_at("drivers/gpu/drm/dov/pm/swsmu/smu_cmn", line, 9, nullptr);
    return -EINVAL;
  }
  return bit;
}

bool feature_test(smu_context* smu, u64 bits, int bit) {
  mutex_lock(&smu->smu_feature.lock);
  const bool set = bits & (u64{1} << bit);
  mutex_unlock(&smu->smu_feature.lock);
  return set;
}

}  // namespace

const char* smu_get_message_name(smu_context*, u32 type) {
  return type < SMU_MSG_MAX_COUNT ? kMessageNames[type] : "unknown smu message";
}

int smu_cmn_send_msg_without_waiting(smu_context* smu, u16 msg_index, u32 param) {
  zeduve_device* adev = smu->adev;
  if (zeduve_device_skip_hw_access(adev)) return 0;
  const int r = response_before(poll_response(smu));
  if (r) return r;
  mailbox_write(adev, msg_index, param);
  return 0;
}

int smu_cmn_wait_for_response(smu_context* smu) { return response_after(poll_response(smu)); }

int smu_cmn_send_smc_msg_with_param(smu_context* smu, u32 msg, u32 param, u32* read_arg) {
  zeduve_device* adev = smu->adev;
  if (zeduve_device_skip_hw_access(adev)) return 0;
  const int index = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_MSG, msg);
  if (index < 0) return index == -EACCES ? 0 : index;
  // message_lock sleeps and the poll busy-waits for up to 2 s: on the single
  // processor a send where the caller cannot sleep would never get the lock
  // back from a sleeping holder.
  if (WARN_ONCE(in_hardirq() || !(cpu::save_flags() & cpu::kFlagsIF),
                "SMU message %s sent where the caller cannot sleep\n", smu_get_message_name(smu, msg)))
    return -EBUSY;
  mutex_lock(&smu->message_lock);
  u32 reg = poll_response(smu);
  int res = response_before(reg);
  if (res) {
    reg_print_error(smu, reg, u32(index), param, msg, true);
    goto out;
  }
  mailbox_write(adev, u16(index), param);
  reg = poll_response(smu);
  res = response_after(reg);
  if (res) reg_print_error(smu, reg, u32(index), param, msg, false);
  if (read_arg) *read_arg = mp1_read(adev, regs::mmMP1_SMN_C2PMSG_82);
out:
  mutex_unlock(&smu->message_lock);
  return res;
}

int smu_cmn_send_smc_msg(smu_context* smu, u32 msg, u32* read_arg) {
  return smu_cmn_send_smc_msg_with_param(smu, msg, 0, read_arg);
}

int smu_cmn_to_asic_specific_index(smu_context* smu, u32 type, u32 index) {
  const smu_index_mapping* map = nullptr;
  u32 count = 0;
  switch (type) {
    case CMN2ASIC_MAPPING_MSG: {
      if (index >= SMU_MSG_MAX_COUNT || !smu->message_map) return -EINVAL;
      const smu_msg_mapping& m = smu->message_map[index];
      if (!m.valid_mapping) return -EINVAL;
      if (zeduve_sriov_vf(smu->adev) && !m.valid_in_vf) return -EACCES;
      return int(m.map_to);
    }
    case CMN2ASIC_MAPPING_CLK: map = smu->clock_map, count = SMU_CLK_COUNT; break;
    case CMN2ASIC_MAPPING_FEATURE: map = smu->feature_map, count = SMU_FEATURE_COUNT; break;
    case CMN2ASIC_MAPPING_TABLE: map = smu->table_map, count = SMU_TABLE_COUNT; break;
    case CMN2ASIC_MAPPING_PWR: map = smu->pwr_src_map, count = SMU_POWER_SOURCE_COUNT; break;
    case CMN2ASIC_MAPPING_WORKLOAD: map = smu->workload_map, count = WORKLOAD_PROFILE_COUNT; break;
    default: return -EINVAL;
  }
  if (index >= count || !map || !map[index].valid_mapping) return -EINVAL;
  return int(map[index].map_to);
}

bool smu_cmn_feature_is_supported(smu_context* smu, u32 mask) {
  const int bit = feature_bit(smu, mask, 466);
  return bit >= 0 && feature_test(smu, smu->smu_feature.supported, bit);
}

bool smu_cmn_feature_is_enabled(smu_context* smu, u32 mask) {
  zeduve_device* adev = smu->adev;
  if (smu->is_apu && adev->family < ZEDUVE_FAMILY_VGH) return true;
  const int bit = feature_bit(smu, mask, 492);
  return bit >= 0 && feature_test(smu, smu->smu_feature.enabled, bit);
}

bool smu_cmn_clk_dpm_is_enabled(smu_context* smu, u32 clk_type) {
  switch (clk_type) {
    case SMU_GFXCLK:
    case SMU_SCLK: return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT);
    case SMU_UCLK:
    case SMU_MCLK: return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT);
    case SMU_SOCCLK: return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT);
    default: return true;
  }
}

namespace {

// Whether any valid bit of `enabled` is set; else copies nothing.
bool enabled_known(smu_context* smu, u32* feature_mask) {
  smu_feature* f = &smu->smu_feature;
  mutex_lock(&f->lock);
  const u64 valid = f->feature_num >= 64 ? ~u64{0} : (u64{1} << f->feature_num) - 1;
  const bool known = f->enabled & valid;
  if (known) {
    feature_mask[0] = u32(f->enabled);
    feature_mask[1] = f->feature_num > 32 ? u32(f->enabled >> 32) : 0;
  }
  mutex_unlock(&f->lock);
  return known;
}

}  // namespace

int smu_cmn_get_enabled_mask(smu_context* smu, u32* feature_mask, u32 num) {
  if (!feature_mask || num < 2) return -EINVAL;
  if (enabled_known(smu, feature_mask)) return 0;
  int r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetEnabledSmuFeaturesHigh, &feature_mask[1]);
  if (r) return r;
  return smu_cmn_send_smc_msg(smu, SMU_MSG_GetEnabledSmuFeaturesLow, &feature_mask[0]);
}

int smu_cmn_get_enabled_32_bits_mask(smu_context* smu, u32* feature_mask, u32 num) {
  if (!feature_mask || num < 2) return -EINVAL;
  if (enabled_known(smu, feature_mask)) return 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetEnabledSmuFeatures, 0, &feature_mask[0]);
  if (r) return r;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetEnabledSmuFeatures, 1, &feature_mask[1]);
}

int smu_cmn_feature_update_enable_state(smu_context* smu, u64 feature_mask, bool enabled) {
  smu_feature* f = &smu->smu_feature;
  const u32 lo = u32(feature_mask), hi = u32(feature_mask >> 32);
  int r = smu_cmn_send_smc_msg_with_param(
      smu, enabled ? SMU_MSG_EnableSmuFeaturesLow : SMU_MSG_DisableSmuFeaturesLow, lo, nullptr);
  if (r) return r;
  r = smu_cmn_send_smc_msg_with_param(smu, enabled ? SMU_MSG_EnableSmuFeaturesHigh : SMU_MSG_DisableSmuFeaturesHigh,
                                      hi, nullptr);
  if (r) return r;
  mutex_lock(&f->lock);
  if (enabled) f->enabled |= feature_mask;
  else f->enabled &= ~feature_mask;
  mutex_unlock(&f->lock);
  return 0;
}

int smu_cmn_feature_set_enabled(smu_context* smu, u32 mask, bool enable) {
  const int bit = feature_bit(smu, mask, 668);
  if (bit < 0) return bit;
  return smu_cmn_feature_update_enable_state(smu, u64{1} << bit, enable);
}

int smu_cmn_set_pp_feature_mask(smu_context* smu, u64 new_mask) {
  u32 words[2] = {};
  const smu_ppt_funcs* f = smu->ppt_funcs;
  int r = f && f->get_enabled_mask ? f->get_enabled_mask(smu, words, 2) : smu_cmn_get_enabled_mask(smu, words, 2);
  if (r) return r;
  const u64 cur = u64{words[1]} << 32 | words[0];
  const u64 to_enable = new_mask & ~cur, to_disable = cur & ~new_mask;
  if (to_enable && (r = smu_cmn_feature_update_enable_state(smu, to_enable, true))) return r;
  if (to_disable && (r = smu_cmn_feature_update_enable_state(smu, to_disable, false))) return r;
  return 0;
}

size_t smu_cmn_get_pp_feature_mask(smu_context*, char*) { return 0; }

int smu_cmn_disable_all_features_with_exception(smu_context* smu, bool no_hw_disablement, u32 mask) {
  u64 features = ~u64{0};
  if (mask < SMU_FEATURE_COUNT) {
    const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, mask);
    if (bit < 0) return -EINVAL;
    if (bit < 64) features &= ~(u64{1} << bit);
  }
  if (no_hw_disablement) {
    mutex_lock(&smu->smu_feature.lock);
    smu->smu_feature.enabled &= ~features;
    mutex_unlock(&smu->smu_feature.lock);
    return 0;
  }
  return smu_cmn_feature_update_enable_state(smu, features, false);
}

int smu_cmn_get_smc_version(smu_context* smu, u32* if_version, u32* smu_version) {
  if (!if_version && !smu_version) return -EINVAL;
  if (smu->smc_fw_if_version && smu->smc_fw_version) {
    if (if_version) *if_version = smu->smc_fw_if_version;
    if (smu_version) *smu_version = smu->smc_fw_version;
    return 0;
  }
  int r;
  if (if_version) {
    if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetDriverIfVersion, if_version))) return r;
    smu->smc_fw_if_version = *if_version;
  }
  if (smu_version) {
    if ((r = smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, smu_version))) return r;
    smu->smc_fw_version = *smu_version;
  }
  return 0;
}

int smu_cmn_update_table(smu_context* smu, u32 table_index, int argument, void* table_data, bool drv2smu) {
  smu_table_context* t = &smu->smu_table;
  zeduve_device* adev = smu->adev;
  if (!table_data || table_index >= SMU_TABLE_COUNT) return -EINVAL;
  const int table_id = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_TABLE, table_index);
  if (table_id < 0) return -EINVAL;
  const u64 size = t->tables[table_index].size;
  void* buf = t->driver_table.cpu_addr;
  // The driver table is as large as the largest table; a table that would
  // not fit (or a missing buffer) is refused rather than overrun.
  if (!buf || size > t->driver_table.size) return -EINVAL;
  const u32 arg = u32(table_id) | (u32(argument) << 16);
  if (drv2smu) {
    memcpy(buf, table_data, size);
    zeduve_device_flush_hdp(adev, nullptr);
  }
  const int r = smu_cmn_send_smc_msg_with_param(
      smu, drv2smu ? SMU_MSG_TransferTableDram2Smu : SMU_MSG_TransferTableSmu2Dram, arg, nullptr);
  if (r) return r;
  if (!drv2smu) {
    zeduve_device_invalidate_hdp(adev, nullptr);
    memcpy(table_data, buf, size);
  }
  return 0;
}

int smu_cmn_write_watermarks_table(smu_context* smu) {
  void* wm = smu->smu_table.watermarks_table;
  if (!wm) return -EINVAL;
  return smu_cmn_update_table(smu, SMU_TABLE_WATERMARKS, 0, wm, true);
}

int smu_cmn_load_watermarks_once(smu_context* smu) {
  if ((smu->watermarks_bitmap & WATERMARKS_EXIST) && !(smu->watermarks_bitmap & WATERMARKS_LOADED)) {
    const int r = smu_cmn_write_watermarks_table(smu);
    if (r) {
      SMU_ERR("Failed to update WMTABLE!");
      return r;
    }
    smu->watermarks_bitmap |= WATERMARKS_LOADED;
  }
  return 0;
}

int smu_cmn_fill_apu_watermarks(smu_context* smu, u8* wm, const void* clock_ranges, bool with_type) {
  const auto* rs = static_cast<const pp_smu_wm_range_sets*>(clock_ranges);
  if (rs->num_reader_wm_sets > 4 || rs->num_writer_wm_sets > 4 || !wm) return -EINVAL;
  auto put = [&](u32 row, u32 i, u16 a, u16 b, u16 c, u16 d, const pp_smu_wm_set_range& s) {
    u8* e = wm + row * 40 + i * 10;
    const u16 v[4] = {a, b, c, d};
    for (u32 k = 0; k < 4; k++) {
      e[2 * k] = u8(v[k]);
      e[2 * k + 1] = u8(v[k] >> 8);
    }
    e[8] = s.wm_inst;
    if (with_type) e[9] = s.wm_type;
  };
  for (u32 i = 0; i < rs->num_reader_wm_sets; i++) {
    const pp_smu_wm_set_range& s = rs->reader_wm_sets[i];
    put(1, i, s.min_drain_clk_mhz, s.max_drain_clk_mhz, s.min_fill_clk_mhz, s.max_fill_clk_mhz, s);
  }
  for (u32 i = 0; i < rs->num_writer_wm_sets; i++) {
    const pp_smu_wm_set_range& s = rs->writer_wm_sets[i];
    put(0, i, s.min_fill_clk_mhz, s.max_fill_clk_mhz, s.min_drain_clk_mhz, s.max_drain_clk_mhz, s);
  }
  smu->watermarks_bitmap |= WATERMARKS_EXIST;
  return 0;
}

bool smu_cmn_apu_clk_dpm_enabled(smu_context* smu, u32 clk, u32 vcn_feature, u32 fclk_feature) {
  switch (clk) {
    case SMU_GFXCLK:
    case SMU_SCLK: return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_GFXCLK_BIT);
    case SMU_VCLK:
    case SMU_DCLK: return smu_cmn_feature_is_enabled(smu, vcn_feature);
    case SMU_SOCCLK: return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_SOCCLK_BIT);
    case SMU_UCLK:
    case SMU_FCLK:
    case SMU_MCLK: return smu_cmn_feature_is_enabled(smu, fclk_feature);
    default: return true;
  }
}

int smu_cmn_apu_reload_features(smu_context* smu, bool enable, int disable_result) {
  smu_feature* f = &smu->smu_feature;
  f->enabled = f->supported = 0;
  if (!enable) return disable_result;
  u32 words[2] = {};
  if (int r = smu_cmn_get_enabled_32_bits_mask(smu, words, 2)) return r;
  f->enabled = f->supported = u64{words[1]} << 32 | words[0];
  return 0;
}

int smu_cmn_read_sensor_locked(smu_context* smu, u32 sensor, void* data, u32* size,
                               int (*value)(smu_context* smu, u32 sensor, u32* out)) {
  if (!data || !size) return -EINVAL;
  mutex_lock(&smu->sensor_lock);
  const int r = value(smu, sensor, static_cast<u32*>(data));
  mutex_unlock(&smu->sensor_lock);
  if (!r) *size = 4;
  return r;
}

int smu_cmn_write_pptable(smu_context* smu) {
  return smu_cmn_update_table(smu, SMU_TABLE_PPTABLE, 0, smu->smu_table.driver_pptable, true);
}

int smu_cmn_get_metrics_table_locked(smu_context* smu, void* metrics_table, bool bypass_cache) {
  smu_table_context* t = &smu->smu_table;
  const u64 size = t->tables[SMU_TABLE_SMU_METRICS].size;
  jiffies_update();
  if (bypass_cache || !t->metrics_time || time_after(jiffies, u32(t->metrics_time + msecs_to_jiffies(1)))) {
    const int r = smu_cmn_update_table(smu, SMU_TABLE_SMU_METRICS, 0, t->metrics_table, false);
    if (r) {
      SMU_INFO("Failed to export SMU metrics table!");
      return r;
    }
    t->metrics_time = jiffies;
  }
  if (metrics_table) memcpy(metrics_table, t->metrics_table, size);
  return 0;
}

int smu_cmn_get_metrics_table(smu_context* smu, void* metrics_table, bool bypass_cache) {
  mutex_lock(&smu->metrics_lock);
  const int r = smu_cmn_get_metrics_table_locked(smu, metrics_table, bypass_cache);
  mutex_unlock(&smu->metrics_lock);
  return r;
}

void smu_cmn_init_soft_gpu_metrics(void* table, u8 frev, u8 crev) {
  u16 size = 0;
  switch (frev << 8 | crev) {
    case 0x100: size = 80; break;
    case 0x101: size = 96; break;
    case 0x102: size = 104; break;
    case 0x103: case 0x200: case 0x201: size = 120; break;
    case 0x202: size = 128; break;
    default: return;
  }
  memset(table, 0xFF, size);
  auto* h = static_cast<metrics_table_header*>(table);
  h->structure_size = size;
  h->format_revision = frev;
  h->content_revision = crev;
}

u64 smu_cmn_get_indep_throttler_status(u32 dep_status, const u8* throttler_map) {
  u64 out = 0;
  for (u32 n = 0; n < 32; n++)
    if ((dep_status & (1u << n)) && throttler_map[n] < 64) out |= u64{1} << throttler_map[n];
  return out;
}

int smu_cmn_set_mp1_state(smu_context* smu, u32 mp1_state) {
  u32 msg;
  switch (mp1_state) {
    case 1: msg = SMU_MSG_PrepareMp1ForShutdown; break;
    case 2: msg = SMU_MSG_PrepareMp1ForUnload; break;
    case 3: msg = SMU_MSG_PrepareMp1ForReset; break;
    default: return 0;
  }
  const int r = smu_cmn_send_smc_msg(smu, msg, nullptr);
  if (r) SMU_ERR("[PrepareMp1] Failed!");
  return r;
}

void smu_cmn_reset_print_limits() {
  for (ratelimit_state& rs : print_limit) rs = RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, DEFAULT_RATELIMIT_BURST);
}

void smu_cmn_read_boot_fields(smu_bios_boot_up_values* b, const u8* d, u8 frev, u8 crev) {
  auto u16_at = [&](u32 o) { return u16(d[o] | d[o + 1] << 8); };
  auto u32_at = [&](u32 o) { return u32(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | u32(d[o + 3]) << 24); };
  b->revision = u32_at(4);
  b->gfxclk = u32_at(8);
  b->uclk = u32_at(12);
  b->vddc = u16_at(28);
  b->vddci = u16_at(30);
  b->mvddc = u16_at(32);
  b->vdd_gfx = u16_at(34);
  b->cooling_id = d[37];
  b->pp_table_id = crev >= 3 ? u32_at(60) : 0;
  b->format_revision = frev;
  b->content_revision = crev;
}

void smu_cmn_read_boot_clock(zeduve_device* adev, u8 clk_id, u8 pll_id, u32* out) {
  atom_context* ctx = adev->mode_info.atom_context;
  u32 ps[1] = {u32(pll_id) | u32(clk_id) << 8};
  if (ctx && !zeduve_atom_execute_table_sized(ctx, 41, ps, 1)) *out = ps[0] / 10000;
}

void smu_cmn_read_boot_clocks(zeduve_device* adev, smu_bios_boot_up_values* b) {
  smu_cmn_read_boot_clock(adev, 1, 0, &b->socclk);
  smu_cmn_read_boot_clock(adev, 5, 0, &b->dcefclk);
  smu_cmn_read_boot_clock(adev, 0, 0, &b->eclk);
  smu_cmn_read_boot_clock(adev, 4, 0, &b->vclk);
  smu_cmn_read_boot_clock(adev, 3, 0, &b->dclk);
  if (b->format_revision == 3 && b->content_revision >= 2) smu_cmn_read_boot_clock(adev, 0, 3, &b->fclk);
}

int smu_cmn_set_driver_table_location(smu_context* smu) {
  const u64 a = smu->smu_table.driver_table.mc_address;
  if (!a) return 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrHigh, u32(a >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetDriverDramAddrLow, u32(a), nullptr);
}

int smu_cmn_set_tool_table_location(smu_context* smu) {
  const u64 a = smu->smu_table.tables[SMU_TABLE_PMSTATUSLOG].mc_address;
  if (!a) return 0;
  int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetToolsDramAddrHigh, u32(a >> 32), nullptr);
  return r ? r : smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetToolsDramAddrLow, u32(a), nullptr);
}

void smu_cmn_fini_microcode(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  zeduve_firmware_info* u = &adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
  if (u->fw == adev->pm.fw) u->fw = nullptr;
  release_firmware(adev->pm.fw);
  adev->pm.fw = nullptr;
  adev->pm.fw_version = 0;
}

int smu_cmn_get_dpm_freq_by_index(smu_context* smu, u32 clk_type, u16 level, u32* value) {
  if (!value) return -EINVAL;
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk_type)) return 0;
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return chip;
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDpmFreqByIndex, u32(chip) << 16 | level, value);
  if (r) return r;
  *value &= 0x7FFFFFFFu;
  return 0;
}

int smu_cmn_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk_type)) {
    const smu_bios_boot_up_values& b = smu->smu_table.boot_values;
    u32 v = 0;
    switch (clk_type) {
      case SMU_GFXCLK:
      case SMU_SCLK: v = b.gfxclk / 100; break;
      case SMU_SOCCLK: v = b.socclk / 100; break;
      case SMU_UCLK:
      case SMU_MCLK: v = b.uclk / 100; break;
      default: break;
    }
    if (min) *min = v;
    if (max) *max = v;
    return 0;
  }
  return smu_cmn_get_dpm_freq_range(smu, clk_type, min, max);
}

int smu_cmn_set_min_deep_sleep_dcefclk(smu_context* smu, u32 clk, const char* generation) {
  const int r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetMinDeepSleepDcefclk, clk, nullptr);
  if (r) SMU_ERR("%s attempt to set divider for DCEFCLK Failed!", generation);
  return r;
}

int smu_cmn_display_clock_request(smu_context* smu, const void* req, const char* caller, u32* clk, u32* mhz) {
  const auto* q = static_cast<const pp_display_clock_request*>(req);
  if (!q) return -EINVAL;
  if (!smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_DCEFCLK_BIT) &&
      !smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT))
    return 0;
  *mhz = q->clock_freq_in_khz / 1000;
  switch (q->clock_type) {
    case zeduve_pp_disp_clock: *clk = SMU_DISPCLK; break;
    case zeduve_pp_dcef_clock: *clk = SMU_DCEFCLK; break;
    case zeduve_pp_pixel_clock: *clk = SMU_PIXCLK; break;
    case zeduve_pp_phy_clock: *clk = SMU_PHYCLK; break;
    case zeduve_pp_mem_clock: *clk = SMU_UCLK; break;
    default:
      SMU_INFO("[%s] Invalid Clock Type!", caller);
      return -EINVAL;
  }
  return 1;
}

bool smu_cmn_is_audio_func_enabled(zeduve_device* adev) {
  if (!adev->pdev || !adev->pdev->bus) return true;
  pci_dev* p = pci_get_domain_bus_and_slot(0, adev->pdev->bus->number, 1);
  if (!p) return true;
  const bool on = p->enable_cnt > 0;
  pci_dev_put(p);
  return on;
}

int smu_cmn_set_soft_freq_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk_type)) return 0;
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return chip;
  const bool gfx = clk_type == SMU_GFXCLK;
  if (gfx) zeduve_gfx_off_ctrl(smu->adev, false);
  int r = 0;
  if (max) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMaxByFreq, u32(chip) << 16 | (max & 0xFFFF), nullptr);
  if (!r && min)
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetSoftMinByFreq, u32(chip) << 16 | (min & 0xFFFF), nullptr);
  if (gfx) zeduve_gfx_off_ctrl(smu->adev, true);
  return r;
}

int smu_cmn_set_hard_freq_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  if (!min && !max) return -EINVAL;
  if (!smu_cmn_clk_dpm_is_enabled(smu, clk_type)) return 0;
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return chip;
  int r = 0;
  if (max) r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMaxByFreq, u32(chip) << 16 | (max & 0xFFFF), nullptr);
  if (!r && min)
    r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_SetHardMinByFreq, u32(chip) << 16 | (min & 0xFFFF), nullptr);
  return r;
}

int smu_cmn_get_dpm_freq_range(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  const int chip = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, clk_type);
  if (chip < 0) return -EINVAL;
  int r;
  if (max && (r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetMaxDpmFreq, u32(chip) << 16, max))) return r;
  if (min && (r = smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetMinDpmFreq, u32(chip) << 16, min))) return r;
  return 0;
}

int smu_cmn_init_driver_tables(smu_context* smu, u32 max_sustainable_bytes, bool user_overdrive) {
  smu_table_context* t = &smu->smu_table;
  const u64 od = t->tables[SMU_TABLE_OVERDRIVE].size;
  void** taken[] = {&t->driver_pptable, &t->max_sustainable_clocks, &t->overdrive_table, &t->boot_overdrive_table,
                    &t->user_overdrive_table};
  const u64 sizes[] = {t->tables[SMU_TABLE_PPTABLE].size, max_sustainable_bytes, od, od, od};
  const u32 count = !od ? 2 : user_overdrive ? 5 : 4;
  for (u32 i = 0; i < count; i++) {
    *taken[i] = kzalloc(size_t(sizes[i]), GFP_KERNEL);
    if (!*taken[i]) {
      while (i--) {
        kfree(*taken[i]);
        *taken[i] = nullptr;
      }
      return -ENOMEM;
    }
  }
  return 0;
}

int smu_cmn_init_chip_tables(smu_context* smu, u32 metrics_bytes, u32 gpu_metrics_bytes, u32 dpm_context_bytes,
                             u32 power_state_bytes, int (*generation_init)(smu_context*)) {
  smu_table_context* t = &smu->smu_table;
  void** taken[] = {&t->metrics_table, &t->gpu_metrics_table, &smu->smu_dpm.dpm_context,
                    &smu->smu_dpm.dpm_current_power_state, &smu->smu_dpm.dpm_request_power_state};
  const u32 sizes[] = {metrics_bytes, gpu_metrics_bytes, dpm_context_bytes, power_state_bytes, power_state_bytes};
  t->metrics_time = 0;
  for (u32 i = 0; i < 5; i++) {
    *taken[i] = kzalloc(sizes[i], GFP_KERNEL);
    if (!*taken[i]) {
      while (i--) {
        kfree(*taken[i]);
        *taken[i] = nullptr;
      }
      return -ENOMEM;
    }
  }
  t->gpu_metrics_table_size = gpu_metrics_bytes;
  smu->smu_dpm.dpm_context_size = dpm_context_bytes;
  if (int r = generation_init(smu)) {
    for (void** p : taken) {
      kfree(*p);
      *p = nullptr;
    }
    t->gpu_metrics_table_size = 0;
    smu->smu_dpm.dpm_context_size = 0;
    return r;
  }
  return 0;
}

constexpr u32 kI2cQuirkFlags = I2C_AQ_COMB | I2C_AQ_COMB_SAME_ADDR | I2C_AQ_NO_ZERO_LEN_READ | I2C_AQ_NO_ZERO_LEN_WRITE;
const i2c_adapter_quirks smu_cmn_i2c_quirks_8 = {kI2cQuirkFlags, 0, 8, 8, 2, 6};
const i2c_adapter_quirks smu_cmn_i2c_quirks_24 = {kI2cQuirkFlags, 0, 24, 24, 2, 22};

u32 smu_cmn_i2c_func(i2c_adapter*) { return 0xEFF0009; }

int smu_cmn_i2c_control_init(smu_context* smu, i2c_adapter* control, const i2c_algorithm* algo,
                             const i2c_adapter_quirks* quirks, u32 adapter_class) {
  zeduve_device* adev = smu->adev;
  control->owner = nullptr;
  control->class_ = adapter_class;
  control->algo = algo;
  control->algo_data = smu;
  control->dev.parent = &adev->pdev->dev;
  control->quirks = quirks;
  strscpy(control->name, "ZEDUVE SMU", sizeof control->name);
  const int r = i2c_add_adapter(control);
  if (r) DRM_ERROR("Failed to register hw i2c, err: %d\n", r);
  return r;
}

void smu_cmn_i2c_control_fini(smu_context*, i2c_adapter* control) { i2c_del_adapter(control); }

u32 smu_cmn_i2c_commands(const i2c_msg* msgs, int num) {
  u32 total = 0;
  for (int i = 0; i < num; i++) total += msgs[i].len;
  return total;
}

int smu_cmn_i2c_xfer_24(smu_context* smu, i2c_msg* msgs, int num, u8 port) {
  if (!smu || num < 0 || (num && !msgs)) return -EINVAL;
  // The adapter's quirks bound only each message's length, not how many
  // messages there are: count the commands before building anything.
  if (smu_cmn_i2c_commands(msgs, num) > SMU_CMN_I2C_MAX_COMMANDS) return -EINVAL;
  u8* req = static_cast<u8*>(kzalloc(SMU_CMN_I2C_REQUEST_BYTES, GFP_KERNEL));
  if (!req) return -ENOMEM;
  req[0] = port;
  req[1] = 2;   // 400 kHz
  if (num > 0) req[2] = u8(msgs[0].addr << 1);
  u32 c = 0;
  bool dir = num > 0 && (msgs[0].flags & I2C_M_RD);
  for (int i = 0; i < num; i++) {
    const bool rd = msgs[i].flags & I2C_M_RD;
    for (u32 j = 0; j < msgs[i].len; j++, c++) {
      u8* cmd = req + 4 + 2 * c;
      if (!rd) {
        cmd[1] |= 4;
        cmd[0] = msgs[i].buf[j];
      }
      if (rd != dir) {
        cmd[1] |= 2;
        dir = rd;
      }
      const bool last = j + 1 == msgs[i].len;
      if (last && (i + 1 == num || (msgs[i].flags & I2C_M_STOP))) cmd[1] = u8((cmd[1] | 1) & ~2);
    }
  }
  req[3] = u8(c);
  const int r = smu_cmn_i2c_run_commands(smu, req, msgs, num, 4, 2);
  kfree(req);
  return r;
}

int smu_cmn_i2c_run_commands(smu_context* smu, u8* req, i2c_msg* msgs, int num, u32 reply_at, u32 reply_stride) {
  mutex_lock(&smu->lock);
  int r = smu_cmn_update_table(smu, SMU_TABLE_I2C_COMMANDS, 0, req, true);
  if (!r) {
    const u8* reply = static_cast<const u8*>(smu->smu_table.driver_table.cpu_addr);
    u32 c = 0;
    for (int i = 0; i < num; i++) {
      const bool rd = msgs[i].flags & I2C_M_RD;
      for (u32 j = 0; j < msgs[i].len; j++, c++)
        if (rd) msgs[i].buf[j] = reply[reply_at + reply_stride * c];
    }
    r = num;
  }
  mutex_unlock(&smu->lock);
  return r;
}

}  // namespace orv
