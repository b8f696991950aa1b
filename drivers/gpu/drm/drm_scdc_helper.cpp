// SCDC register access and the scrambling and TMDS clock-ratio switches.
#include "include/drm/drm_scdc_helper.h"

#include "include/drm/drm_print.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {
constexpr u16 kScdcAddress = 0x54;
}

// Sends the register offset and reads the answer as two messages of a single transfer.
// i2c_transfer returns the number of messages done, so fewer than two is a protocol error; success
// is 0, not a byte count.
ssize_t drm_scdc_read(i2c_adapter* adapter, u8 offset, void* buffer, size_t size) {
  i2c_msg msgs[2] = {
      {kScdcAddress, 0, 1, &offset},
      {kScdcAddress, I2C_M_RD, static_cast<u16>(size), static_cast<u8*>(buffer)},
  };
  const int ret = i2c_transfer(adapter, msgs, 2);
  if (ret < 0) return ret;
  if (ret < 2) return -EPROTO;
  return 0;
}

ssize_t drm_scdc_write(i2c_adapter* adapter, u8 offset, const void* buffer, size_t size) {
  // Offset and data must travel in one message, so they are joined in a temporary buffer that is
  // freed before the result is looked at.
  auto* data = static_cast<u8*>(kmalloc(size + 1, GFP_KERNEL));
  if (!data) return -ENOMEM;
  data[0] = offset;
  memcpy(data + 1, buffer, size);
  i2c_msg msg = {kScdcAddress, 0, static_cast<u16>(size + 1), data};
  const int ret = i2c_transfer(adapter, &msg, 1);
  kfree(data);
  if (ret < 0) return ret;
  if (ret < 1) return -EPROTO;
  return 0;
}

bool drm_scdc_get_scrambling_status(i2c_adapter* adapter) {
  u8 status = 0;
  const ssize_t ret = drm_scdc_read(adapter, SCDC_SCRAMBLER_STATUS, &status, 1);
  if (ret < 0) {
    DRM_DEBUG_KMS("Failed to read scrambling status: %d\n", static_cast<int>(ret));
    return false;
  }
  // A false result can mean either that scrambling is off or that the read failed; callers cannot
  // tell the two apart.
  return status & SCDC_SCRAMBLING_STATUS;
}

namespace {

// Read-modify-write of one bit of the TMDS configuration.
bool update_tmds_config(i2c_adapter* adapter, u8 bit, bool set, const char* write_failure) {
  u8 config;
  ssize_t ret = drm_scdc_read(adapter, SCDC_TMDS_CONFIG, &config, 1);
  // Without the current value the other bits are unknown, so a failed read ends here and nothing
  // is written.
  if (ret < 0) {
    DRM_DEBUG_KMS("Failed to read TMDS config: %d\n", static_cast<int>(ret));
    return false;
  }
  config = set ? static_cast<u8>(config | bit) : static_cast<u8>(config & ~bit);
  ret = drm_scdc_write(adapter, SCDC_TMDS_CONFIG, &config, 1);
  if (ret < 0) {
    DRM_DEBUG_KMS("%s: %d\n", write_failure, static_cast<int>(ret));
    return false;
  }
  return true;
}

}  // namespace

bool drm_scdc_set_scrambling(i2c_adapter* adapter, bool enable) {
  return update_tmds_config(adapter, SCDC_SCRAMBLING_ENABLE, enable, "Failed to enable scrambling");
}

bool drm_scdc_set_high_tmds_clock_ratio(i2c_adapter* adapter, bool set) {
  // The wait is skipped when the update failed, as the sink then has no change to follow.
  if (!update_tmds_config(adapter, SCDC_TMDS_BIT_CLOCK_RATIO_BY_40, set, "Failed to set TMDS clock ratio"))
    return false;
  // The sink needs at least 1 ms to follow the ratio change.
  usleep_range(1000, 2000);
  return true;
}

}  // namespace orv
