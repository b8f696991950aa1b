// The power attributes' write handlers: random text goes to one device or
// hardware-monitor attribute's write, in a heap buffer of exactly the
// written size (no terminator), so any read past the count is caught.  The
// manager behind them is a table of checking slots: each one aborts when
// it is handed a parameter list longer than the parsers allow or a level
// mask built from a bad number.
//
// Input: byte 0 the attribute (device attributes first, then the
// hardware-monitor ones), byte 1 the setting (bit 0 a software-SMU chip,
// bit 1 manual fan control, bit 2 every slot fails, bit 3 a virtual
// function), then the text.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pm_attr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;
int slot_result = 0;
u32 fan_mode = ZEDUVE_FAN_CTRL_AUTO;

// The longest parameter list a write can produce: 127 bytes give 64 numbers.
constexpr u32 kMaxParams = 64;

int check_params(long* in, u32 n) {
  if (n > kMaxParams) abort();
  volatile long sum = 0;
  for (u32 i = 0; i <= n; i++) sum = sum + in[i];   // the profile sits at in[n]
  return slot_result;
}

constexpr zeduve_pm_funcs kFuncs = {
    .set_fan_control_mode = +[](void*, u32) { return slot_result; },
    .get_fan_control_mode = +[](void*) { return fan_mode; },
    .set_fan_speed_pwm = +[](void*, u32) { return slot_result; },
    .force_clock_level = +[](void*, u32 type, u32) {
      if (type > PP_DCLK) abort();
      return slot_result;
    },
    .force_performance_level = +[](void*, u32 level) {
      if (!level || (level & (level - 1))) abort();   // one level bit
      return slot_result;
    },
    .get_performance_level = +[](void*) { return ZEDUVE_DPM_FORCED_LEVEL_MANUAL; },
    .set_fan_speed_rpm = +[](void*, u32) { return slot_result; },
    .get_pp_num_states = +[](void*, pp_states_info* d) {
      *d = {3, {POWER_STATE_TYPE_INTERNAL_BOOT, POWER_STATE_TYPE_BATTERY, POWER_STATE_TYPE_PERFORMANCE}};
      return slot_result;
    },
    .set_pp_table = +[](void*, const char* buf, size_t size) {
      volatile char last = size ? buf[size - 1] : 0;
      (void)last;
      return slot_result;
    },
    .dispatch_tasks = +[](void*, u32, u32* state) {
      if (state && *state > POWER_STATE_TYPE_INTERNAL_THERMAL) abort();
      return slot_result;
    },
    .set_power_limit = +[](void*, u32) { return slot_result; },
    .set_power_profile_mode = +[](void*, long* in, u32 n) {
      if (in[n] < 0 || in[n] > 9) abort();   // one digit
      return check_params(in, n);
    },
    .set_fine_grain_clk_vol = +[](void*, u32 t, long* in, u32 n) {
      if (t > 6) abort();
      return check_params(in, n == 0 ? 0 : n - 1);
    },
    .odn_edit_dpm_table = +[](void*, u32 t, long* in, u32 n) {
      if (t > 6) abort();
      return check_params(in, n == 0 ? 0 : n - 1);
    },
    .set_ppfeature_status = +[](void*, u64) { return slot_result; },
};

void run_input(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const u32 total = ZEDUVE_PM_DEVICE_ATTR_COUNT + ZEDUVE_PM_HWMON_ATTR_COUNT;
  const u32 which = data[0] % total;
  const u8 setting = data[1];
  adev->asic_type = setting & 1 ? CHIP_ZIZA10 : CHIP_ZOROV;
  adev->flags = adev->asic_type;
  fan_mode = setting & 2 ? ZEDUVE_FAN_CTRL_MANUAL : ZEDUVE_FAN_CTRL_AUTO;
  slot_result = setting & 4 ? -5 : 0;
  adev->virt.caps = setting & 8 ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
  zeduve_attr_store store = which < ZEDUVE_PM_DEVICE_ATTR_COUNT
                                ? zeduve_pm_device_attrs[which].store
                                : zeduve_pm_hwmon_attrs[which - ZEDUVE_PM_DEVICE_ATTR_COUNT].store;
  if (!store) return;
  const size_t count = size - 2;
  // Exactly the text: a read past it lands outside the allocation.
  char* text = static_cast<char*>(malloc(count ? count : 1));
  memcpy(text, data + 2, count);
  const long r = store(adev, text, count);
  free(text);
  if (r != long(count) && r >= 0) abort();   // success answers the count
  if (r < 0 && r != -EINVAL && r != -EPERM && r != -ENODATA && r != -5) abort();
}

void set_up() {
  adev = fuzzwork::start_driver();
  adev->pp_funcs = &kFuncs;
  adev->pp_handle = adev;
  adev->in_gpu_reset = 0;
  adev->in_suspend = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu, true);
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
