// DisplayPort dual-mode adaptor detection, TMDS limits and output control,
// and the LSPCON mode switch.
#include "include/drm/drm_dp_dual_mode_helper.h"

#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The DRM device record carries no device yet: debug lines have no prefix.
const device* drm_dev(const drm_device*) { return nullptr; }

#define DUAL_DBG(dev, fmt, ...) drm_print_dev_debug(drm_dev(dev), DRM_UT_KMS, fmt, ##__VA_ARGS__)
// The prefix is joined to fmt by literal concatenation, so fmt must be a string literal.
#define DUAL_ERR(dev, fmt, ...) drm_print_dev_level(drm_dev(dev), KERN_ERR, "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// Sixteen bytes with no terminating zero, so it has to be compared by length and not as a string.
constexpr char kHdmiIdConstant[DP_DUAL_MODE_HDMI_ID_LEN] = {'D', 'P', '-', 'H', 'D', 'M', 'I', ' ',
                                                            'A', 'D', 'A', 'P', 'T', 'O', 'R', '\x04'};
constexpr u8 kTypeMask = 0xf0, kType2 = 0xa0, kHasDpcd = 0x08;

bool is_hdmi_adaptor(const char id[DP_DUAL_MODE_HDMI_ID_LEN]) {
  return memcmp(id, kHdmiIdConstant, DP_DUAL_MODE_HDMI_ID_LEN) == 0;
}
bool is_type2_adaptor(u8 id) { return (id & kTypeMask) == kType2; }
// The whole ID byte must equal 0xa8, not just its high nibble: 0xa0 is a plain type 2 adaptor.
bool is_lspcon_adaptor(const char id[DP_DUAL_MODE_HDMI_ID_LEN], u8 adaptor_id) {
  return is_hdmi_adaptor(id) && adaptor_id == (kType2 | kHasDpcd);
}

// Printable bytes as they are, others as octal escapes.
void escape(const u8* bytes, int n, char* out, size_t size) {
  size_t at = 0;
  // One round writes at most four characters, such as \004 for the byte 4, so this bound leaves
  // room for the terminator as well.
  for (int i = 0; i < n && at + 5 < size; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7f && bytes[i] != '\\')
      out[at++] = static_cast<char>(bytes[i]);
    else
      at += static_cast<size_t>(snprintf(out + at, size - at, "\\%03o", bytes[i]));
  }
  out[at] = 0;
}

}  // namespace

// Sends offset byte 0, then reads offset + size bytes in the same transfer and hands back the
// tail. Returns 0 or a negative errno, not a byte count.
ssize_t drm_dp_dual_mode_read(i2c_adapter* adapter, u8 offset, void* buffer, size_t size) {
  // Not every adaptor supports sub-addressing: always read from offset 0.
  u8 zero = 0;
  const size_t total = offset + size;
  // The message length is a u16, so a longer total would be cut short by the cast below.
  if (total > 0xffff) return -EINVAL;
  u8* data = static_cast<u8*>(buffer);
  // A nonzero offset needs a scratch buffer. One byte at offset 0x10 means fetching 17 bytes and
  // copying out the last.
  if (offset) {
    data = static_cast<u8*>(kmalloc(total, GFP_KERNEL));
    if (!data) return -ENOMEM;
  }
  i2c_msg msgs[2] = {
      {DP_DUAL_MODE_SLAVE_ADDRESS, 0, 1, &zero},
      {DP_DUAL_MODE_SLAVE_ADDRESS, I2C_M_RD, static_cast<u16>(total), data},
  };
  int ret = i2c_transfer(adapter, msgs, 2);
  // i2c_transfer returns the number of messages completed, so an offset write without its read
  // counts as a failure.
  if (ret >= 0 && ret < 2) ret = -EPROTO;
  if (ret >= 0 && offset) memcpy(buffer, data + offset, size);
  if (offset) kfree(data);
  return ret < 0 ? ret : 0;
}

// Offset and payload must travel in one message, so both are copied into a single buffer with the
// offset in front.
ssize_t drm_dp_dual_mode_write(i2c_adapter* adapter, u8 offset, const void* buffer, size_t size) {
  auto* data = static_cast<u8*>(kmalloc(size + 1, GFP_KERNEL));
  if (!data) return -ENOMEM;
  data[0] = offset;
  memcpy(data + 1, buffer, size);
  i2c_msg msg = {DP_DUAL_MODE_SLAVE_ADDRESS, 0, static_cast<u16>(size + 1), data};
  const int ret = i2c_transfer(adapter, &msg, 1);
  kfree(data);
  if (ret < 0) return ret;
  if (ret < 1) return -EPROTO;
  return 0;
}

// Reads the HDMI ID first and the adaptor ID second, then combines them. The first read decides
// whether anything answered; the second may fail and still leave a type 1 result.
drm_dp_dual_mode_type drm_dp_dual_mode_detect(const drm_device* dev, i2c_adapter* adapter) {
  char hdmi_id[DP_DUAL_MODE_HDMI_ID_LEN] = {};
  char escaped[DP_DUAL_MODE_HDMI_ID_LEN * 4 + 1];
  ssize_t ret = drm_dp_dual_mode_read(adapter, DP_DUAL_MODE_HDMI_ID, hdmi_id, sizeof(hdmi_id));
  // A failed read escapes zero bytes, which logs an empty ID.
  escape(reinterpret_cast<const u8*>(hdmi_id), ret ? 0 : DP_DUAL_MODE_HDMI_ID_LEN, escaped, sizeof(escaped));
  DUAL_DBG(dev, "DP dual mode HDMI ID: %s (err %zd)\n", escaped, ret);
  // A type 1 DVI adaptor need not answer at all.
  if (ret) return DRM_DP_DUAL_MODE_UNKNOWN;

  u8 adaptor_id = 0;
  ret = drm_dp_dual_mode_read(adapter, DP_DUAL_MODE_ADAPTOR_ID, &adaptor_id, 1);
  DUAL_DBG(dev, "DP dual mode adaptor ID: %02x (err %zd)\n", adaptor_id, ret);
  if (ret == 0) {
    // Must come before the type 2 test: 0xa8 also has the high nibble 0xa0 and would be reported
    // as type 2 HDMI.
    if (is_lspcon_adaptor(hdmi_id, adaptor_id)) return DRM_DP_DUAL_MODE_LSPCON;
    if (is_type2_adaptor(adaptor_id)) {
      return is_hdmi_adaptor(hdmi_id) ? DRM_DP_DUAL_MODE_TYPE2_HDMI : DRM_DP_DUAL_MODE_TYPE2_DVI;
    }
    // The values 0x00 and 0xff pass without an error message; they fall through to type 1 like
    // other unmatched IDs.
    if (adaptor_id != 0x00 && adaptor_id != 0xff)
      DUAL_ERR(dev, "Unexpected DP dual mode adaptor ID %02x\n", adaptor_id);
  }
  // Also reached when the adaptor ID could not be read, so the HDMI ID alone picks the type.
  return is_hdmi_adaptor(hdmi_id) ? DRM_DP_DUAL_MODE_TYPE1_HDMI : DRM_DP_DUAL_MODE_TYPE1_DVI;
}

// The result is in kHz, and 0 stands for no adaptor.
int drm_dp_dual_mode_max_tmds_clock(const drm_device* dev, drm_dp_dual_mode_type type, i2c_adapter* adapter) {
  if (type == DRM_DP_DUAL_MODE_NONE) return 0;
  // This and the comparisons in the two output functions rely on the order of the enum: types
  // below TYPE2_DVI have no register read here.
  if (type < DRM_DP_DUAL_MODE_TYPE2_DVI) return 165000;
  u8 max_tmds_clock;
  const ssize_t ret = drm_dp_dual_mode_read(adapter, DP_DUAL_MODE_MAX_TMDS_CLOCK, &max_tmds_clock, 1);
  if (ret || max_tmds_clock == 0x00 || max_tmds_clock == 0xff) {
    DUAL_DBG(dev, "Failed to query max TMDS clock\n");
    return 165000;
  }
  // The register counts in steps of 2.5 MHz: 120 gives 120 * 5000 / 2 = 300000 kHz.
  return max_tmds_clock * 5000 / 2;
}

// Types below type 2 report enabled without bus traffic. If the read fails, *enabled is left
// unwritten.
int drm_dp_dual_mode_get_tmds_output(const drm_device* dev, drm_dp_dual_mode_type type, i2c_adapter* adapter,
                                     bool* enabled) {
  if (type < DRM_DP_DUAL_MODE_TYPE2_DVI) {
    *enabled = true;
    return 0;
  }
  u8 tmds_oen;
  const ssize_t ret = drm_dp_dual_mode_read(adapter, DP_DUAL_MODE_TMDS_OEN, &tmds_oen, 1);
  if (ret) {
    DUAL_DBG(dev, "Failed to query state of TMDS output buffers\n");
    return static_cast<int>(ret);
  }
  *enabled = !(tmds_oen & DP_DUAL_MODE_TMDS_DISABLE);
  return 0;
}

// Writes the register and reads it back, up to three times. Only a mismatch is retried; a bus
// error in either direction returns at once.
int drm_dp_dual_mode_set_tmds_output(const drm_device* dev, drm_dp_dual_mode_type type, i2c_adapter* adapter,
                                     bool enable) {
  if (type < DRM_DP_DUAL_MODE_TYPE2_DVI) return 0;
  const u8 tmds_oen = enable ? 0 : DP_DUAL_MODE_TMDS_DISABLE;
  // An LSPCON in a low-power state can drop the first write.
  for (int retry = 0; retry < 3; ++retry) {
    u8 tmp = 0;
    ssize_t ret = drm_dp_dual_mode_write(adapter, DP_DUAL_MODE_TMDS_OEN, &tmds_oen, 1);
    if (ret) {
      DUAL_DBG(dev, "Failed to %s TMDS output buffers (%d attempts)\n", enable ? "enable" : "disable",
               retry + 1);
      return static_cast<int>(ret);
    }
    ret = drm_dp_dual_mode_read(adapter, DP_DUAL_MODE_TMDS_OEN, &tmp, 1);
    if (ret) {
      DUAL_DBG(dev, "I2C read failed during TMDS output buffer %s (%d attempts)\n",
               enable ? "enabling" : "disabling", retry + 1);
      return static_cast<int>(ret);
    }
    if (tmp == tmds_oen) return 0;
  }
  DUAL_DBG(dev, "I2C write value mismatch during TMDS output buffer %s\n", enable ? "enabling" : "disabling");
  return -EIO;
}

const char* drm_dp_get_dual_mode_type_name(drm_dp_dual_mode_type type) {
  switch (type) {
    case DRM_DP_DUAL_MODE_NONE: return "none";
    case DRM_DP_DUAL_MODE_UNKNOWN: return "unknown";
    case DRM_DP_DUAL_MODE_TYPE1_DVI: return "type 1 DVI";
    case DRM_DP_DUAL_MODE_TYPE1_HDMI: return "type 1 HDMI";
    case DRM_DP_DUAL_MODE_TYPE2_DVI: return "type 2 DVI";
    case DRM_DP_DUAL_MODE_TYPE2_HDMI: return "type 2 HDMI";
    case DRM_DP_DUAL_MODE_LSPCON: return "lspcon";
  }
  // Reached only with a value outside the cases above. Leaving out a default lets the compiler
  // warn about a new enumerator without a name.
  WARN_ON(true);
  return "unknown";
}

// Tries the read up to six times with a short sleep between tries. On failure *mode is not written
// and the bus error is replaced by -EFAULT.
int drm_lspcon_get_mode(const drm_device* dev, i2c_adapter* adapter, drm_lspcon_mode* mode) {
  if (!mode) {
    DUAL_ERR(dev, "NULL input\n");
    return -EINVAL;
  }
  u8 data = 0;
  ssize_t ret = -1;
  for (int retry = 0; retry < 6; ++retry) {
    if (retry) usleep_range(500, 1000);
    ret = drm_dp_dual_mode_read(adapter, DP_DUAL_MODE_LSPCON_CURRENT_MODE, &data, 1);
    if (!ret) break;
  }
  if (ret < 0) {
    DUAL_DBG(dev, "LSPCON read(0x80, 0x41) failed\n");
    return -EFAULT;
  }
  *mode = (data & DP_DUAL_MODE_LSPCON_MODE_PCON) ? DRM_LSPCON_MODE_PCON : DRM_LSPCON_MODE_LS;
  return 0;
}

// Requests the mode, then polls until the device reports it: 200 / 10 gives at most 20 polls, each
// of which may retry inside drm_lspcon_get_mode.
int drm_lspcon_set_mode(const drm_device* dev, i2c_adapter* adapter, drm_lspcon_mode mode) {
  const u8 data = mode == DRM_LSPCON_MODE_PCON ? DP_DUAL_MODE_LSPCON_MODE_PCON : 0;
  int ret = static_cast<int>(drm_dp_dual_mode_write(adapter, DP_DUAL_MODE_LSPCON_MODE_CHANGE, &data, 1));
  if (ret < 0) {
    DUAL_ERR(dev, "LSPCON mode change failed\n");
    return ret;
  }
  // The change can take up to 200 ms.
  for (int time_out = 200; time_out > 0; time_out -= 10) {
    // Left uninitialised because it is read only after drm_lspcon_get_mode has returned 0, which
    // means it was set.
    drm_lspcon_mode current_mode;
    ret = drm_lspcon_get_mode(dev, adapter, &current_mode);
    if (ret) {
      DUAL_ERR(dev, "can't confirm LSPCON mode change\n");
      return ret;
    }
    if (current_mode == mode) {
      DUAL_DBG(dev, "LSPCON mode changed to %s\n", mode == DRM_LSPCON_MODE_LS ? "LS" : "PCON");
      return 0;
    }
    msleep(10);
  }
  DUAL_ERR(dev, "LSPCON mode change timed out\n");
  return -ETIMEDOUT;
}

}  // namespace orv
