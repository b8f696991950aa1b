// The power attributes: the 28 device attributes and the 44 hardware-monitor
// attributes, the rules that choose them for a chip, the parsers of what is
// written to them, and their registration under the hardware-monitor device
// "zeduve".
//
// The platform offers no attribute files and no text writer: a read performs
// its query and places no text, except the two raw tables ("pp_table" and
// "gpu_metrics"), which are copied.  Writes parse the bytes given with their
// exact count; a bounded, terminated copy is taken before any text routine
// runs.
#include "drivers/gpu/drm/dov/pm/zeduve_pm_attr.h"

#include <type_traits>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/kstrtox.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

int zeduve_pm_ss_bias = 0;

namespace {

// --- Helpers ------------------------------------------------------------------------------

template <auto Slot>
auto slot(zeduve_device* adev) {
  using Fn = std::remove_cvref_t<decltype(zeduve_pm_funcs{}.*Slot)>;
  return adev->pp_funcs ? adev->pp_funcs->*Slot : Fn{};
}

bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
bool is_swsmu(zeduve_device* adev) { return smu_asic_uses_swsmu(adev); }
// The host lets this virtual function manage power.
bool one_vf(const zeduve_device* adev) { return zeduve_sriov_vf(adev) && (adev->virt.gim_feature & 0x10); }

// Reads and writes are refused during a GPU reset and while the device is
// suspended outside runtime power management.
bool refused(const zeduve_device* adev) { return adev->in_gpu_reset || (adev->in_suspend && !adev->in_runpm); }

bool is_blank(char c) { return c == ' ' || c == '\n'; }

// A terminated copy of at most cap - 1 bytes; false when the text is longer.
bool copy_text(const char* buf, size_t count, char* out, size_t cap) {
  if (count >= cap) return false;
  if (count) memcpy(out, buf, count);
  out[count] = '\0';
  return true;
}

// The keyword compared over its own length.
bool starts_with(const char* buf, size_t count, const char* word) {
  const size_t n = strlen(word);
  return count >= n && memcmp(buf, word, n) == 0;
}

// Splits `text` at blanks and line ends, skipping empty pieces, and parses
// each piece as a signed number with automatic base into `out` (at most
// `cap`).  The count, or -22 for a bad number or too many.
int parse_numbers(char* text, long* out, int cap) {
  int n = 0;
  char* p = text;
  while (*p) {
    while (is_blank(*p)) p++;
    if (!*p) break;
    char* start = p;
    while (*p && !is_blank(*p)) p++;
    const char end = *p;
    *p = '\0';
    long v;
    if (n >= cap || kstrtol(start, 0, &v)) return -EINVAL;
    out[n++] = v;
    if (!end) break;
    p++;
  }
  return n;
}

// Reads a number of the given base from the whole (bounded) text.
template <typename T, typename F>
int parse_value(const char* buf, size_t count, unsigned base, T* v, F parse) {
  char text[32];
  if (!copy_text(buf, count, text, sizeof(text))) return -EINVAL;
  return parse(text, base, v) ? -EINVAL : 0;
}
int parse_long(const char* buf, size_t count, unsigned base, long* v) {
  return parse_value(buf, count, base, v, [](const char* s, unsigned b, long* r) { return kstrtol(s, b, r); });
}
int parse_u32(const char* buf, size_t count, unsigned base, u32* v) {
  return parse_value(buf, count, base, v, [](const char* s, unsigned b, u32* r) { return kstrtou32(s, b, r); });
}

int read_sensor(zeduve_device* adev, u32 sensor) {
  u32 v = 0, size = sizeof(v);
  const int r = zeduve_dpm_read_sensor(adev, sensor, &v, &size);
  return r < 0 ? r : 0;
}

// --- Device attribute reads ---------------------------------------------------------------

template <u32 Type>
long show_clock_levels(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::print_clock_levels>(adev);
  if (!fn) return 0;
  const int r = fn(adev->pp_handle, Type, buf);
  return r < 0 ? r : 0;
}

long show_dpm_state(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  if (auto fn = slot<&zeduve_pm_funcs::get_current_power_state>(adev)) (void)fn(adev->pp_handle);
  return 0;
}

long show_forced_level(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  (void)zeduve_pm_forced_level(adev);
  return 0;
}

long show_num_states(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  pp_states_info data = {};
  if (auto fn = slot<&zeduve_pm_funcs::get_pp_num_states>(adev)) {
    const int r = fn(adev->pp_handle, &data);
    if (r < 0) return r;
  }
  return 0;
}

long show_cur_state(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  long r = show_num_states(adev, buf);
  if (r < 0) return r;
  if (auto fn = slot<&zeduve_pm_funcs::get_current_power_state>(adev)) (void)fn(adev->pp_handle);
  return 0;
}

long show_force_state(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  return adev->pm.pp_force_state_enabled ? show_cur_state(adev, buf) : 0;
}

// Copies a raw table of at most a page less one byte.
long copy_table(char* buf, const void* table, long size) {
  if (size < 0) return size;
  if (!table) return 0;
  if (size > long(PAGE_SIZE) - 1) size = long(PAGE_SIZE) - 1;
  memcpy(buf, table, size_t(size));
  return size;
}

long show_pp_table(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::get_pp_table>(adev);
  if (!fn) return 0;
  char* table = nullptr;
  const int size = fn(adev->pp_handle, &table);
  return copy_table(buf, table, size);
}

long show_gpu_metrics(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::get_gpu_metrics>(adev);
  if (!fn) return 0;
  void* table = nullptr;
  const long size = fn(adev->pp_handle, &table);
  return copy_table(buf, table, size);
}

long show_sclk_od(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  if (is_swsmu(adev)) return 0;
  if (auto fn = slot<&zeduve_pm_funcs::get_sclk_od>(adev)) (void)fn(adev->pp_handle);
  return 0;
}

long show_mclk_od(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  if (is_swsmu(adev)) return 0;
  if (auto fn = slot<&zeduve_pm_funcs::get_mclk_od>(adev)) (void)fn(adev->pp_handle);
  return 0;
}

long show_profile_mode(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::get_power_profile_mode>(adev);
  if (!fn) return 0;
  const int r = fn(adev->pp_handle, buf);
  return r < 0 ? r : 0;
}

long show_od_clk_voltage(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::print_clock_levels>(adev);
  if (!fn) return 0;
  const u32 sections[] = {OD_SCLK, OD_MCLK, OD_VDDC_CURVE, OD_VDDGFX_OFFSET, OD_RANGE, OD_CCLK};
  for (u32 t : sections) {
    const int r = fn(adev->pp_handle, t, buf);
    if (r < 0) return r;
  }
  return 0;
}

template <u32 Sensor>
long show_sensor(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  return read_sensor(adev, Sensor);
}

long show_pcie_bw(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  u64 count0 = 0, count1 = 0;
  if (adev->asic_funcs && adev->asic_funcs->get_pcie_usage) adev->asic_funcs->get_pcie_usage(adev, &count0, &count1);
  return 0;
}

long show_pp_features(zeduve_device* adev, char* buf) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::get_ppfeature_status>(adev);
  if (!fn) return 0;
  const int r = fn(adev->pp_handle, buf);
  return r < 0 ? r : 0;
}

long show_nothing(zeduve_device* adev, char*) { return refused(adev) ? -EPERM : 0; }
long show_throttling_logging(zeduve_device*, char*) { return 0; }

// --- Device attribute writes --------------------------------------------------------------

long store_dpm_state(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  u32 state;
  if (starts_with(buf, count, "battery")) state = POWER_STATE_TYPE_BATTERY;
  else if (starts_with(buf, count, "balanced")) state = POWER_STATE_TYPE_BALANCED;
  else if (starts_with(buf, count, "performance")) state = POWER_STATE_TYPE_PERFORMANCE;
  else return -EINVAL;
  auto dispatch = slot<&zeduve_pm_funcs::dispatch_tasks>(adev);
  if (!is_swsmu(adev) && dispatch) {
    (void)dispatch(adev->pp_handle, ZEDUVE_PP_TASK_ENABLE_USER_STATE, &state);
    return long(count);
  }
  mutex_lock(&adev->pm.lock);
  adev->pm.dpm.user_state = state;
  mutex_unlock(&adev->pm.lock);
  if (!is_swsmu(adev)) zeduve_pm_compute_clocks(adev);
  return long(count);
}

struct LevelWord {
  const char* word;
  u32 level;
};
constexpr LevelWord kLevelWords[] = {
    {"low", ZEDUVE_DPM_FORCED_LEVEL_LOW},
    {"high", ZEDUVE_DPM_FORCED_LEVEL_HIGH},
    {"auto", ZEDUVE_DPM_FORCED_LEVEL_AUTO},
    {"manual", ZEDUVE_DPM_FORCED_LEVEL_MANUAL},
    {"profile_exit", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT},
    {"profile_standard", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD},
    {"profile_min_sclk", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK},
    {"profile_min_mclk", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK},
    {"profile_peak", ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK},
    {"perf_determinism", ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM},
};

long store_forced_level(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  u32 level = 0;
  for (const LevelWord& w : kLevelWords)
    if (starts_with(buf, count, w.word)) {
      level = w.level;
      break;
    }
  if (!level) return -EINVAL;
  const u32 current = zeduve_pm_forced_level(adev);
  if (current == level) return long(count);
  if (level == ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT && !(current & ZEDUVE_DPM_PROFILING_LEVELS)) {
    printk(KERN_ERR "zeduve: Currently not in any profile mode!\n");
    return -EINVAL;
  }
  if (adev->asic_type == CHIP_DADED && !(adev->apu_flags & ZEDUVE_APU_IS_DADED2)) {
    if (level == ZEDUVE_DPM_FORCED_LEVEL_MANUAL) zeduve_gfx_off_ctrl(adev, false);
    else if (current == ZEDUVE_DPM_FORCED_LEVEL_MANUAL) zeduve_gfx_off_ctrl(adev, true);
  }
  mutex_lock(&adev->pm.lock);
  long ret = long(count);
  auto fn = slot<&zeduve_pm_funcs::force_performance_level>(adev);
  if (adev->pm.dpm.thermal_active || !fn || fn(adev->pp_handle, level)) ret = -EINVAL;
  else adev->pm.dpm.forced_level = level;
  mutex_unlock(&adev->pm.lock);
  return ret;
}

// The level numbers of a "pp_dpm_" write as a mask.
constexpr size_t kMaskTextBytes = 416;
int read_mask(const char* buf, size_t count, u32* mask) {
  char text[kMaskTextBytes + 1];
  if (!copy_text(buf, count, text, sizeof(text))) return -EINVAL;
  *mask = 0;
  char* p = text;
  while (*p) {
    while (is_blank(*p)) p++;
    if (!*p) break;
    char* start = p;
    while (*p && !is_blank(*p)) p++;
    const char end = *p;
    *p = '\0';
    long level;
    if (kstrtol(start, 10, &level) || level < 0 || level > 31) return -EINVAL;
    *mask |= 1u << level;
    if (!end) break;
    p++;
  }
  return 0;
}

template <u32 Type>
long store_clock_levels(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  u32 mask;
  if (read_mask(buf, count, &mask)) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::force_clock_level>(adev);
  if (!fn || fn(adev->pp_handle, Type, mask)) return -EINVAL;
  return long(count);
}

long store_force_state(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  if (count == 1) {
    adev->pm.pp_force_state_enabled = false;
    return long(count);
  }
  auto num_states = slot<&zeduve_pm_funcs::get_pp_num_states>(adev);
  auto dispatch = slot<&zeduve_pm_funcs::dispatch_tasks>(adev);
  if (is_swsmu(adev) || !num_states || !dispatch) return -EINVAL;
  unsigned long idx;
  char text[32];
  if (!copy_text(buf, count, text, sizeof(text)) || kstrtoul(text, 0, &idx) || idx > 15) return -EINVAL;
  pp_states_info data = {};
  if (num_states(adev->pp_handle, &data) || idx >= data.nums || idx >= 16) return -EINVAL;
  u32 state = data.states[idx];
  if (state == POWER_STATE_TYPE_DEFAULT || state == POWER_STATE_TYPE_INTERNAL_BOOT) return -EINVAL;
  (void)dispatch(adev->pp_handle, ZEDUVE_PP_TASK_ENABLE_USER_STATE, &state);
  adev->pm.pp_force_state_enabled = true;
  return long(count);
}

long store_pp_table(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::set_pp_table>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, buf, count);
  return r ? r : long(count);
}

template <bool Sclk>
long store_od_percent(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  long value;
  if (parse_long(buf, count, 0, &value)) return -EINVAL;
  if (is_swsmu(adev)) return long(count);
  auto set = Sclk ? slot<&zeduve_pm_funcs::set_sclk_od>(adev) : slot<&zeduve_pm_funcs::set_mclk_od>(adev);
  if (set) (void)set(adev->pp_handle, u32(value));
  if (auto dispatch = slot<&zeduve_pm_funcs::dispatch_tasks>(adev)) {
    (void)dispatch(adev->pp_handle, ZEDUVE_PP_TASK_READJUST_POWER_STATE, nullptr);
  } else {
    adev->pm.dpm.current_ps = adev->pm.dpm.boot_ps;
    zeduve_pm_compute_clocks(adev);
  }
  return long(count);
}

// Overdrive edit commands.
constexpr u32 kOdEditSclk = 0, kOdEditMclk = 1, kOdEditCclk = 2, kOdEditVddcCurve = 3, kOdRestore = 4,
              kOdCommit = 5, kOdEditVddgfxOffset = 6;
constexpr size_t kOdTextBytes = 127;
constexpr int kMaxParams = 64;

long store_od_clk_voltage(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  if (count == 0 || count > kOdTextBytes) return -EINVAL;
  u32 type;
  size_t skip = 1;
  switch (buf[0]) {
    case 's': type = kOdEditSclk; break;
    case 'm': type = kOdEditMclk; break;
    case 'p': type = kOdEditCclk; break;
    case 'r': type = kOdRestore; break;
    case 'c': type = kOdCommit; break;
    default:
      if (starts_with(buf, count, "vc")) type = kOdEditVddcCurve;
      else if (starts_with(buf, count, "vo")) type = kOdEditVddgfxOffset;
      else return -EINVAL;
      skip = 2;
  }
  char text[kOdTextBytes + 1];
  (void)copy_text(buf, count, text, sizeof(text));
  char* rest = text + skip;
  while (*rest == ' ') rest++;
  long params[kMaxParams];
  const int n = parse_numbers(rest, params, kMaxParams);
  if (n < 0) return -EINVAL;
  if (auto fine = slot<&zeduve_pm_funcs::set_fine_grain_clk_vol>(adev))
    if (fine(adev->pp_handle, type, params, u32(n))) return -EINVAL;
  if (auto edit = slot<&zeduve_pm_funcs::odn_edit_dpm_table>(adev))
    if (edit(adev->pp_handle, type, params, u32(n))) return -EINVAL;
  if (type == kOdCommit) {
    auto dispatch = slot<&zeduve_pm_funcs::dispatch_tasks>(adev);
    if (!dispatch) return -EINVAL;
    (void)dispatch(adev->pp_handle, ZEDUVE_PP_TASK_READJUST_POWER_STATE, nullptr);
  }
  return long(count);
}

long store_profile_mode(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  if (count == 0) return -EINVAL;
  const char first[2] = {buf[0], '\0'};
  long profile;
  if (kstrtol(first, 0, &profile)) return -EINVAL;
  long params[kMaxParams + 1];
  int n = 0;
  if (profile == PP_SMC_POWER_PROFILE_CUSTOM) {
    if (count < 2 || count > kOdTextBytes) return -EINVAL;
    char text[kOdTextBytes + 1];
    (void)copy_text(buf, count, text, sizeof(text));
    char* rest = text + 1;
    while (*rest == ' ') rest++;
    n = parse_numbers(rest, params, kMaxParams);
    if (n < 0) return -EINVAL;
  }
  params[n] = profile;
  auto fn = slot<&zeduve_pm_funcs::set_power_profile_mode>(adev);
  if (!fn || fn(adev->pp_handle, params, u32(n))) return -EINVAL;
  return long(count);
}

long store_pp_features(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  u64 mask;
  char text[32];
  if (!copy_text(buf, count, text, sizeof(text)) || kstrtou64(text, 0, &mask)) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::set_ppfeature_status>(adev);
  if (!fn || fn(adev->pp_handle, mask)) return -EINVAL;
  return long(count);
}

long store_throttling_logging(zeduve_device* adev, const char* buf, size_t count) {
  long seconds;
  if (parse_long(buf, count, 0, &seconds) || seconds > 3600) return -EINVAL;
  smu_context* smu = &adev->smu;
  if (seconds <= 0) {
    smu->throttling_logging_on = false;
  } else {
    smu->throttling_logging_on = true;
    smu->throttling_logging_rs = RATELIMIT_STATE_INIT(int(seconds * 100 - 100), 1);
  }
  return long(count);
}

long store_ss_bias(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  long bias;
  if (parse_long(buf, count, 10, &bias)) return -EINVAL;
  zeduve_pm_ss_bias = int(bias < -100 ? -100 : bias > 100 ? 100 : bias);
  return long(count);
}

// --- Own update operations ------------------------------------------------------------------

int update_unsupported(zeduve_device*, const zeduve_device_attr* attr, u32, zeduve_attr_state* state, u16* mode) {
  *state = ATTR_STATE_UNSUPPORTED;
  *mode = attr->mode;
  return 0;
}

int update_ss_bias(zeduve_device* adev, const zeduve_device_attr* attr, u32, zeduve_attr_state* state, u16* mode) {
  *mode = attr->mode;
  *state = zeduve_device_supports_powershare(adev) && read_sensor(adev, ZEDUVE_PP_SENSOR_SS_APU_SHARE) == 0 &&
                   read_sensor(adev, ZEDUVE_PP_SENSOR_SS_DGPU_SHARE) == 0
               ? ATTR_STATE_SUPPORTED
               : ATTR_STATE_UNSUPPORTED;
  return 0;
}

// --- Hardware-monitor reads and writes --------------------------------------------------------

long hw_show_nothing(zeduve_device* adev, char*) { return refused(adev) ? -EPERM : 0; }

long hw_show_pwm(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  u32 speed = 0;
  auto fn = slot<&zeduve_pm_funcs::get_fan_speed_pwm>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, &speed);
  return r < 0 ? r : 0;
}

long hw_show_fan_mode(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  auto fn = slot<&zeduve_pm_funcs::get_fan_control_mode>(adev);
  if (!fn) return -EINVAL;
  (void)fn(adev->pp_handle);
  return 0;
}

long hw_show_rpm(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  u32 rpm = 0;
  auto fn = slot<&zeduve_pm_funcs::get_fan_speed_rpm>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, &rpm);
  return r < 0 ? r : 0;
}

template <u32 Level, u32 Type>
long hw_show_power_limit(zeduve_device* adev, char*) {
  if (refused(adev)) return -EPERM;
  u32 limit = 0;
  if (auto fn = slot<&zeduve_pm_funcs::get_power_limit>(adev)) {
    const int r = fn(adev->pp_handle, &limit, Level, Type);
    if (r < 0) return r;
  }
  return 0;
}

// Requires manual fan control.
bool fan_manual(zeduve_device* adev) {
  auto mode = slot<&zeduve_pm_funcs::get_fan_control_mode>(adev);
  return mode && mode(adev->pp_handle) == ZEDUVE_FAN_CTRL_MANUAL;
}

long hw_store_pwm(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  if (!fan_manual(adev)) {
    printk(KERN_INFO "zeduve: manual fan speed control should be enabled first\n");
    return -EINVAL;
  }
  u32 value;
  if (parse_u32(buf, count, 10, &value)) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::set_fan_speed_pwm>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, value);
  return r ? r : long(count);
}

long hw_store_pwm_enable(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  u32 value;
  if (parse_u32(buf, count, 10, &value)) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::set_fan_control_mode>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, value);
  return r ? r : long(count);
}

long hw_store_fan_target(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  if (!fan_manual(adev)) return -ENODATA;
  u32 rpm;
  if (parse_u32(buf, count, 10, &rpm)) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::set_fan_speed_rpm>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, rpm);
  return r ? r : long(count);
}

long hw_store_fan_enable(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  u32 value;
  if (parse_u32(buf, count, 10, &value)) return -EINVAL;
  u32 mode;
  if (value == 0) mode = ZEDUVE_FAN_CTRL_AUTO;
  else if (value == 1) mode = ZEDUVE_FAN_CTRL_MANUAL;
  else return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::set_fan_control_mode>(adev);
  if (!fn) return -EINVAL;
  const int r = fn(adev->pp_handle, mode);
  return r ? r : long(count);
}

template <u32 Type>
long hw_store_power_cap(zeduve_device* adev, const char* buf, size_t count) {
  if (refused(adev)) return -EPERM;
  if (zeduve_sriov_vf(adev)) return -EINVAL;
  u32 microwatts;
  if (parse_u32(buf, count, 10, &microwatts)) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::set_power_limit>(adev);
  if (!fn) return -EINVAL;
  const u32 limit = (Type << 24) | (microwatts / 1000000);
  return fn(adev->pp_handle, limit) ? -EINVAL : long(count);
}

}  // namespace

// --- The tables -------------------------------------------------------------------------------

#define RW(name, show, store, flags) {name, 0644, show, store, flags, nullptr}
#define RO(name, show, flags) {name, 0444, show, nullptr, flags, nullptr}
constexpr u32 kVf = ATTR_FLAG_BASIC | ATTR_FLAG_ONEVF;
constexpr u32 kBasic = ATTR_FLAG_BASIC;

const zeduve_device_attr zeduve_pm_device_attrs[ZEDUVE_PM_DEVICE_ATTR_COUNT] = {
    RW("power_dpm_state", show_dpm_state, store_dpm_state, kVf),
    RW("power_dpm_force_performance_level", show_forced_level, store_forced_level, kVf),
    RO("pp_num_states", show_num_states, kVf),
    RO("pp_cur_state", show_cur_state, kVf),
    RW("pp_force_state", show_force_state, store_force_state, kVf),
    RW("pp_table", show_pp_table, store_pp_table, kVf),
    RW("pp_dpm_sclk", show_clock_levels<PP_SCLK>, store_clock_levels<PP_SCLK>, kVf),
    RW("pp_dpm_mclk", show_clock_levels<PP_MCLK>, store_clock_levels<PP_MCLK>, kVf),
    RW("pp_dpm_socclk", show_clock_levels<PP_SOCCLK>, store_clock_levels<PP_SOCCLK>, kVf),
    RW("pp_dpm_fclk", show_clock_levels<PP_FCLK>, store_clock_levels<PP_FCLK>, kVf),
    RW("pp_dpm_vclk", show_clock_levels<PP_VCLK>, store_clock_levels<PP_VCLK>, kVf),
    RW("pp_dpm_dclk", show_clock_levels<PP_DCLK>, store_clock_levels<PP_DCLK>, kVf),
    RW("pp_dpm_dcefclk", show_clock_levels<PP_DCEFCLK>, store_clock_levels<PP_DCEFCLK>, kBasic),
    RW("pp_dpm_pcie", show_clock_levels<PP_PCIE>, store_clock_levels<PP_PCIE>, kBasic),
    RW("pp_sclk_od", show_sclk_od, store_od_percent<true>, kBasic),
    RW("pp_mclk_od", show_mclk_od, store_od_percent<false>, kBasic),
    RW("pp_power_profile_mode", show_profile_mode, store_profile_mode, kBasic),
    RW("pp_od_clk_voltage", show_od_clk_voltage, store_od_clk_voltage, kBasic),
    RO("gpu_busy_percent", show_sensor<ZEDUVE_PP_SENSOR_GPU_LOAD>, kBasic),
    RO("mem_busy_percent", show_sensor<ZEDUVE_PP_SENSOR_MEM_LOAD>, kBasic),
    RO("pcie_bw", show_pcie_bw, kBasic),
    RW("pp_features", show_pp_features, store_pp_features, kBasic),
    RO("unique_id", show_nothing, kBasic),
    RW("thermal_throttling_logging", show_throttling_logging, store_throttling_logging, kBasic),
    RO("gpu_metrics", show_gpu_metrics, kBasic),
    {"powershare_apu_power", 0444, show_sensor<ZEDUVE_PP_SENSOR_SS_APU_SHARE>, nullptr, kBasic, update_unsupported},
    {"powershare_dgpu_power", 0444, show_sensor<ZEDUVE_PP_SENSOR_SS_DGPU_SHARE>, nullptr, kBasic, update_unsupported},
    {"powershare_bias", 0644, show_nothing, store_ss_bias, kBasic, update_ss_bias},
};
#undef RW
#undef RO

const zeduve_hwmon_attr zeduve_pm_hwmon_attrs[ZEDUVE_PM_HWMON_ATTR_COUNT] = {
    {"temp1_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_GPU_TEMP>, nullptr},
    {"temp1_crit", 0444, hw_show_nothing, nullptr},
    {"temp1_crit_hyst", 0444, hw_show_nothing, nullptr},
    {"temp2_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_HOTSPOT_TEMP>, nullptr},
    {"temp2_crit", 0444, hw_show_nothing, nullptr},
    {"temp2_crit_hyst", 0444, hw_show_nothing, nullptr},
    {"temp3_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_MEM_TEMP>, nullptr},
    {"temp3_crit", 0444, hw_show_nothing, nullptr},
    {"temp3_crit_hyst", 0444, hw_show_nothing, nullptr},
    {"temp1_emergency", 0444, hw_show_nothing, nullptr},
    {"temp2_emergency", 0444, hw_show_nothing, nullptr},
    {"temp3_emergency", 0444, hw_show_nothing, nullptr},
    {"temp1_label", 0444, hw_show_nothing, nullptr},
    {"temp2_label", 0444, hw_show_nothing, nullptr},
    {"temp3_label", 0444, hw_show_nothing, nullptr},
    {"pwm1", 0644, hw_show_pwm, hw_store_pwm},
    {"pwm1_enable", 0644, hw_show_fan_mode, hw_store_pwm_enable},
    {"pwm1_min", 0444, hw_show_nothing, nullptr},
    {"pwm1_max", 0444, hw_show_nothing, nullptr},
    {"fan1_input", 0444, hw_show_rpm, nullptr},
    {"fan1_min", 0444, show_sensor<ZEDUVE_PP_SENSOR_MIN_FAN_RPM>, nullptr},
    {"fan1_max", 0444, show_sensor<22>, nullptr},
    {"fan1_target", 0644, hw_show_rpm, hw_store_fan_target},
    {"fan1_enable", 0644, hw_show_fan_mode, hw_store_fan_enable},
    {"in0_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_VDDGFX>, nullptr},
    {"in0_label", 0444, hw_show_nothing, nullptr},
    {"in1_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_VDDNB>, nullptr},
    {"in1_label", 0444, hw_show_nothing, nullptr},
    {"power1_average", 0444, show_sensor<ZEDUVE_PP_SENSOR_GPU_POWER>, nullptr},
    {"power1_cap_max", 0444, hw_show_power_limit<PP_PWR_LIMIT_MAX, PP_PWR_TYPE_SUSTAINED>, nullptr},
    {"power1_cap_min", 0444, hw_show_power_limit<PP_PWR_LIMIT_MIN, PP_PWR_TYPE_SUSTAINED>, nullptr},
    {"power1_cap", 0644, hw_show_power_limit<PP_PWR_LIMIT_CURRENT, PP_PWR_TYPE_SUSTAINED>,
     hw_store_power_cap<PP_PWR_TYPE_SUSTAINED>},
    {"power1_cap_default", 0444, hw_show_power_limit<PP_PWR_LIMIT_DEFAULT, PP_PWR_TYPE_SUSTAINED>, nullptr},
    {"power1_label", 0444, hw_show_nothing, nullptr},
    {"power2_average", 0444, show_sensor<ZEDUVE_PP_SENSOR_GPU_POWER>, nullptr},
    {"power2_cap_max", 0444, hw_show_power_limit<PP_PWR_LIMIT_MAX, PP_PWR_TYPE_FAST>, nullptr},
    {"power2_cap_min", 0444, hw_show_power_limit<PP_PWR_LIMIT_MIN, PP_PWR_TYPE_FAST>, nullptr},
    {"power2_cap", 0644, hw_show_power_limit<PP_PWR_LIMIT_CURRENT, PP_PWR_TYPE_FAST>,
     hw_store_power_cap<PP_PWR_TYPE_FAST>},
    {"power2_cap_default", 0444, hw_show_power_limit<PP_PWR_LIMIT_DEFAULT, PP_PWR_TYPE_FAST>, nullptr},
    {"power2_label", 0444, hw_show_nothing, nullptr},
    {"freq1_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_GFX_SCLK>, nullptr},
    {"freq1_label", 0444, hw_show_nothing, nullptr},
    {"freq2_input", 0444, show_sensor<ZEDUVE_PP_SENSOR_GFX_MCLK>, nullptr},
    {"freq2_label", 0444, hw_show_nothing, nullptr},
};

const zeduve_device_attr* zeduve_pm_device_attr(const char* name) {
  for (const zeduve_device_attr& a : zeduve_pm_device_attrs)
    if (strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

int zeduve_pm_hwmon_attr_index(const char* name) {
  for (u32 i = 0; i < ZEDUVE_PM_HWMON_ATTR_COUNT; i++)
    if (strcmp(zeduve_pm_hwmon_attrs[i].name, name) == 0) return int(i);
  return -1;
}

// --- Rules ------------------------------------------------------------------------------------

namespace {

bool named(const char* name, const char* a) { return strcmp(name, a) == 0; }
template <typename... T>
bool named(const char* name, const char* a, T... more) {
  return named(name, a) || named(name, more...);
}

// The power manager reports overdrive.
bool overdrive_supported(zeduve_device* adev) {
  if (is_swsmu(adev)) return adev->smu.od_enabled || is_apu(adev);
  return false;   // the legacy managers offer no overdrive
}

}  // namespace

int zeduve_pm_default_attr_update(zeduve_device* adev, const zeduve_device_attr* attr, u32 mask,
                                  zeduve_attr_state* state, u16* mode) {
  const char* n = attr->name;
  const u32 chip = adev->asic_type;
  *state = ATTR_STATE_SUPPORTED;
  *mode = attr->mode;
  auto unsupported = [&] {
    *state = ATTR_STATE_UNSUPPORTED;
    return 0;
  };
  if (!(attr->flags & mask)) return unsupported();
  if (named(n, "pp_dpm_socclk")) {
    if (chip < CHIP_ZEDA10) return unsupported();
  } else if (named(n, "pp_dpm_dcefclk")) {
    if (chip < CHIP_ZEDA10 || chip == CHIP_VOVUDARU || chip == CHIP_DERARERIZ) return unsupported();
    if (chip > CHIP_DERARERIZ) *mode &= ~0222;
  } else if (named(n, "pp_dpm_fclk")) {
    if (chip <= CHIP_ZEDA12) return unsupported();
  } else if (named(n, "pp_od_clk_voltage")) {
    if (!overdrive_supported(adev)) return unsupported();
  } else if (named(n, "mem_busy_percent")) {
    if (is_apu(adev) || chip == CHIP_ZEDA10) return unsupported();
  } else if (named(n, "pcie_bw")) {
    if (is_apu(adev)) return unsupported();
  } else if (named(n, "unique_id")) {
    if (chip != CHIP_ZEDA10 && chip != CHIP_ZEDA20 && chip != CHIP_VOVUDARU) return unsupported();
  } else if (named(n, "pp_features")) {
    if (is_apu(adev) || chip < CHIP_ZEDA10) return unsupported();
  } else if (named(n, "gpu_metrics")) {
    if (chip < CHIP_ZEDA12) return unsupported();
  } else if (named(n, "pp_dpm_vclk", "pp_dpm_dclk")) {
    if (chip != CHIP_VEROZUD) return unsupported();
  }
  if ((chip == CHIP_VOVUDARU || chip == CHIP_DERARERIZ) && named(n, "pp_dpm_mclk", "pp_dpm_socclk", "pp_dpm_fclk"))
    *mode &= ~0222;
  if (zeduve_sriov_vf(adev) && !one_vf(adev)) *mode &= ~0222;
  return 0;
}

u16 zeduve_hwmon_attributes_visible(zeduve_device* adev, int index) {
  if (index < 0 || u32(index) >= ZEDUVE_PM_HWMON_ATTR_COUNT) return 0;
  const zeduve_hwmon_attr& a = zeduve_pm_hwmon_attrs[index];
  const char* n = a.name;
  const bool fan = named(n, "pwm1", "pwm1_enable", "pwm1_min", "pwm1_max", "fan1_input", "fan1_min", "fan1_max",
                         "fan1_target", "fan1_enable");
  const bool apu = is_apu(adev);
  const bool sw = is_swsmu(adev);
  const u32 chip = adev->asic_type;
  const u32 family = adev->family;
  if (zeduve_sriov_vf(adev) && !one_vf(adev)) return 0;
  if (one_vf(adev) && fan) return 0;
  if (adev->pm.no_fan && fan) return 0;
  if (apu && fan) return 0;
  if (apu && family > 134 && named(n, "temp1_crit", "temp1_crit_hyst")) return 0;
  if (!adev->dpm_enabled && (fan || named(n, "temp1_crit", "temp1_crit_hyst"))) return 0;
  u16 mode = a.mode;
  if (!sw) {
    if (named(n, "pwm1")) {
      if (!slot<&zeduve_pm_funcs::get_fan_speed_pwm>(adev)) mode &= ~0444;
      if (!slot<&zeduve_pm_funcs::set_fan_speed_pwm>(adev)) mode &= ~0200;
    } else if (named(n, "pwm1_enable")) {
      if (!slot<&zeduve_pm_funcs::get_fan_control_mode>(adev)) mode &= ~0444;
      if (!slot<&zeduve_pm_funcs::set_fan_control_mode>(adev)) mode &= ~0200;
    }
  }
  const bool cap = named(n, "power1_cap_max", "power1_cap_min", "power1_cap", "power1_cap_default");
  if (family == 110 && (cap || named(n, "power1_average"))) return 0;
  if (apu && chip != CHIP_VEROZUD && (cap || (chip <= CHIP_VOVUDARU && named(n, "power1_average")))) return 0;
  if (!sw) {
    const bool rpm = slot<&zeduve_pm_funcs::get_fan_speed_rpm>(adev) || slot<&zeduve_pm_funcs::set_fan_speed_rpm>(adev);
    const bool pwm = slot<&zeduve_pm_funcs::get_fan_speed_pwm>(adev) || slot<&zeduve_pm_funcs::set_fan_speed_pwm>(adev);
    if (!rpm && named(n, "fan1_min", "fan1_max")) return 0;
    if (!rpm && !pwm && named(n, "pwm1_min", "pwm1_max")) return 0;
  }
  if ((family == 110 || family == 125) && named(n, "in0_input", "in0_label")) return 0;
  if (!apu && named(n, "in1_input", "in1_label")) return 0;
  if (apu && named(n, "freq2_input", "freq2_label")) return 0;
  if ((apu || chip <= CHIP_ZOROV) &&
      named(n, "temp2_input", "temp3_input", "temp2_crit", "temp2_crit_hyst", "temp3_crit", "temp3_crit_hyst",
            "temp1_emergency", "temp2_emergency", "temp3_emergency", "temp2_label", "temp3_label"))
    return 0;
  if (chip != CHIP_VEROZUD && strncmp(n, "power2_", 7) == 0) return 0;
  return mode;
}

// --- Registration -------------------------------------------------------------------------------

namespace {

void remove_attrs(zeduve_device* adev) {
  list_head* head = &adev->pm.pm_attr_list;
  while (head->next != head) {
    list_head* item = head->next;
    zeduve_device_attr_entry* e = container_of(item, zeduve_device_attr_entry, entry);
    list_del(item);
    device_remove_file(adev->dev, reinterpret_cast<const device_attribute*>(e->attr));
    kfree(e);
  }
}

// The attribute mask of the virtualisation mode.
u32 attr_mask(const zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev)) return ATTR_FLAG_MASK_ALL;
  return one_vf(adev) ? ATTR_FLAG_ONEVF : 0;
}

}  // namespace

// Creates every supported device attribute of the table with the mask;
// on a failure removes what it made and returns the error.
int zeduve_pm_create_attrs(zeduve_device* adev, u32 mask) {
  int r = 0;
  for (const zeduve_device_attr& a : zeduve_pm_device_attrs) {
    zeduve_attr_state state = ATTR_STATE_SUPPORTED;
    u16 mode = a.mode;
    r = (a.attr_update ? a.attr_update : zeduve_pm_default_attr_update)(adev, &a, mask, &state, &mode);
    if (r) {
      printk(KERN_ERR "zeduve: failed to update device file %s, ret = %d\n", a.name, r);
      break;
    }
    if (state == ATTR_STATE_UNSUPPORTED) continue;
    auto* e = static_cast<zeduve_device_attr_entry*>(kzalloc(sizeof(zeduve_device_attr_entry), GFP_KERNEL));
    if (!e) {
      r = -ENOMEM;
      break;
    }
    e->attr = &a;
    e->mode = mode;
    r = device_create_file(adev->dev, reinterpret_cast<const device_attribute*>(&a));
    list_add_tail(&e->entry, &adev->pm.pm_attr_list);
    if (r) {
      printk(KERN_ERR "zeduve: failed to create device file %s, ret = %d\n", a.name, r);
      break;
    }
  }
  if (r) remove_attrs(adev);
  return r;
}

int zeduve_pm_sysfs_init(zeduve_device* adev) {
  if (adev->pm.sysfs_initialized || !adev->dpm_enabled) return 0;
  INIT_LIST_HEAD(&adev->pm.pm_attr_list);
  device* hwmon = hwmon_device_register_with_info(adev->dev, "zeduve", adev, nullptr, nullptr);
  if (IS_ERR(hwmon)) {
    const int r = int(PTR_ERR(hwmon));
    adev->pm.int_hwmon_dev = nullptr;
    printk(KERN_ERR "zeduve: Unable to register hwmon device: %d\n", r);
    return r;
  }
  adev->pm.int_hwmon_dev = hwmon;
  const int r = zeduve_pm_create_attrs(adev, attr_mask(adev));
  if (r) {
    // Teardown runs only after a complete registration: give the device back.
    hwmon_device_unregister(hwmon);
    adev->pm.int_hwmon_dev = nullptr;
    return r;
  }
  adev->pm.sysfs_initialized = true;
  return 0;
}

void zeduve_pm_sysfs_fini(zeduve_device* adev) {
  if (!adev->dpm_enabled) return;
  if (adev->pm.int_hwmon_dev) hwmon_device_unregister(adev->pm.int_hwmon_dev);
  adev->pm.int_hwmon_dev = nullptr;
  if (adev->pm.pm_attr_list.next) remove_attrs(adev);
  adev->pm.sysfs_initialized = false;
}

}  // namespace orv
