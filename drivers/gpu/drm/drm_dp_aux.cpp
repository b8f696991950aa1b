// The DisplayPort AUX channel: native DPCD reads and writes with the 32-try
// budget, I2C over AUX through the channel's I2C adapter (retry budget from
// the expected bus time, DEFER allowance, partial replies, write-status
// updates), and the reader of the sink's test CRC.
#include "include/drm/drm_device.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/sched.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

int dp_aux_i2c_transfer_size = DP_AUX_MAX_PAYLOAD_BYTES;
int dp_aux_i2c_speed_khz = 10;

namespace {

constexpr int kDpcdTries = 32;
constexpr int kI2cMinTries = 7;
constexpr int kI2cMaxDeferAllowance = 7;

#define AUX_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define AUX_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// One limiter for every channel's time-out line: 10 lines per 5 seconds.
constinit ratelimit_state aux_timeout_ratelimit = RATELIMIT_STATE_INIT(DEFAULT_RATELIMIT_INTERVAL, 10);

void retry_sleep() { usleep_range(500, 600); }

ssize_t drm_dp_dpcd_access(drm_dp_aux* aux, u8 request, unsigned int offset, void* buffer, size_t size) {
  drm_dp_aux_msg msg = {};
  msg.address = offset;
  msg.request = request;
  msg.buffer = buffer;
  msg.size = size;
  ssize_t first_err = 0;
  mutex_lock(&aux->hw_mutex);
  for (int tries = 1; tries <= kDpcdTries; ++tries) {
    ssize_t ret = aux->transfer(aux, &msg);
    if (ret >= 0) {
      if ((msg.reply & DP_AUX_NATIVE_REPLY_MASK) != DP_AUX_NATIVE_REPLY_ACK) {
        ret = -EIO;  // NACK and DEFER alike: try again
      } else if (static_cast<size_t>(ret) == size) {
        mutex_unlock(&aux->hw_mutex);
        return ret;
      } else {
        ret = -EPROTO;
      }
    }
    if (!first_err) first_err = ret;
    // A timed-out try already waited for the sink.
    if (ret != -ETIMEDOUT && tries < kDpcdTries) retry_sleep();
  }
  AUX_DBG("%s: Too many retries, giving up. First error: %d\n", aux->name, static_cast<int>(first_err));
  mutex_unlock(&aux->hw_mutex);
  return first_err;
}

void drm_dp_dump_access(const drm_dp_aux* aux, u8 request, unsigned int offset, const void* buffer, ssize_t ret) {
  const char* arrow = request == DP_AUX_NATIVE_READ ? "->" : "<-";
  if (ret > 0)
    drm_print_debug(DRM_UT_DP, "%s: 0x%05x AUX %s (ret=%3d) %*ph\n", aux->name, offset, arrow,
                    static_cast<int>(ret), static_cast<int>(ret < 20 ? ret : 20), buffer);
  else
    drm_print_debug(DRM_UT_DP, "%s: 0x%05x AUX %s (ret=%3d)\n", aux->name, offset, arrow, static_cast<int>(ret));
}

drm_dp_aux* aux_of(i2c_adapter* adapter) { return container_of(adapter, drm_dp_aux, ddc); }

void lock_bus(i2c_adapter* adapter, unsigned int) { mutex_lock(&aux_of(adapter)->hw_mutex); }
int trylock_bus(i2c_adapter* adapter, unsigned int) { return mutex_trylock(&aux_of(adapter)->hw_mutex); }
void unlock_bus(i2c_adapter* adapter, unsigned int) { mutex_unlock(&aux_of(adapter)->hw_mutex); }

// The number of tries that covers the time the I2C bus behind the sink needs
// for the message at the assumed bus speed.
int i2c_retry_count(const drm_dp_aux_msg* msg, int i2c_speed_khz) {
  const int aux_time_us = 66 + 42 + 8 * static_cast<int>(msg->size);
  const long long bits_ms = (11 + 9 * static_cast<long long>(msg->size)) * 1000;
  const int i2c_time_us = static_cast<int>((bits_ms + i2c_speed_khz - 1) / i2c_speed_khz);
  const int per_try = aux_time_us + 500;
  const int tries = (i2c_time_us + per_try - 1) / per_try;
  return tries > kI2cMinTries ? tries : kI2cMinTries;
}

// A write that the sink took only in part continues as a write-status update,
// keeping the middle-of-transaction flag.
void write_status_update(drm_dp_aux_msg* msg) {
  if ((msg->request & ~DP_AUX_I2C_MOT) == DP_AUX_I2C_WRITE)
    msg->request = static_cast<u8>((msg->request & DP_AUX_I2C_MOT) | DP_AUX_I2C_WRITE_STATUS_UPDATE);
}

void set_request(drm_dp_aux_msg* msg, const i2c_msg* i2c) {
  msg->request = (i2c->flags & I2C_M_RD) ? DP_AUX_I2C_READ : DP_AUX_I2C_WRITE;
  if (!(i2c->flags & I2C_M_STOP)) msg->request |= DP_AUX_I2C_MOT;
}

// One I2C-over-AUX message; the caller holds hw_mutex.
int drm_dp_i2c_do_msg(drm_dp_aux* aux, drm_dp_aux_msg* msg) {
  const int max_tries = i2c_retry_count(msg, dp_aux_i2c_speed_khz);
  int defer_allowance = 0;
  for (int tries = 0; tries < max_tries + defer_allowance; ++tries) {
    const ssize_t ret = aux->transfer(aux, msg);
    if (ret < 0) {
      if (ret == -EBUSY) continue;
      if (ret == -ETIMEDOUT) {
        if (drm_debug_enabled(DRM_UT_KMS) && ratelimit_allow(&aux_timeout_ratelimit, __func__))
          AUX_DBG("%s: transaction timed out\n", aux->name);
      } else {
        AUX_DBG("%s: transaction failed: %d\n", aux->name, static_cast<int>(ret));
      }
      return static_cast<int>(ret);
    }
    switch (msg->reply & DP_AUX_NATIVE_REPLY_MASK) {
      case DP_AUX_NATIVE_REPLY_ACK:
        break;
      case DP_AUX_NATIVE_REPLY_NACK:
        AUX_DBG("%s: native nack (result=%d, size=%zu)\n", aux->name, static_cast<int>(ret), msg->size);
        return -EREMOTEIO;
      case DP_AUX_NATIVE_REPLY_DEFER:
        AUX_DBG("%s: native defer\n", aux->name);
        retry_sleep();
        continue;
      default:
        AUX_ERR("%s: invalid native reply %#04x\n", aux->name, msg->reply);
        return -EREMOTEIO;
    }
    switch (msg->reply & DP_AUX_I2C_REPLY_MASK) {
      case DP_AUX_I2C_REPLY_ACK:
        if (static_cast<size_t>(ret) != msg->size) write_status_update(msg);
        return static_cast<int>(ret);
      case DP_AUX_I2C_REPLY_NACK:
        AUX_DBG("%s: I2C nack (result=%d, size=%zu)\n", aux->name, static_cast<int>(ret), msg->size);
        aux->i2c_nack_count++;
        return -EREMOTEIO;
      case DP_AUX_I2C_REPLY_DEFER:
        AUX_DBG("%s: I2C defer\n", aux->name);
        aux->i2c_defer_count++;
        if (defer_allowance < kI2cMaxDeferAllowance) defer_allowance++;
        retry_sleep();
        write_status_update(msg);
        continue;
      default:
        AUX_ERR("%s: invalid I2C reply %#04x\n", aux->name, msg->reply);
        return -EREMOTEIO;
    }
  }
  AUX_DBG("%s: Too many retries, giving up\n", aux->name);
  return -EREMOTEIO;
}

// Sends one chunk until all its bytes went through; the result is the
// shortest reply seen, which becomes the next chunk's size.
int drm_dp_i2c_drain_msg(drm_dp_aux* aux, const drm_dp_aux_msg* orig) {
  drm_dp_aux_msg msg = *orig;
  int ret = static_cast<int>(orig->size);
  while (msg.size > 0) {
    const int err = drm_dp_i2c_do_msg(aux, &msg);
    if (err <= 0) return err == 0 ? -EPROTO : err;
    if (static_cast<size_t>(err) < msg.size && err < ret) {
      AUX_DBG("%s: Partial I2C reply: requested %zu bytes got %d bytes\n", aux->name, msg.size, err);
      ret = err;
    }
    msg.size -= static_cast<size_t>(err);
    msg.buffer = static_cast<u8*>(msg.buffer) + err;
  }
  return ret;
}

void drm_dp_aux_crc_work(work_struct* work);

}  // namespace

const i2c_algorithm drm_dp_i2c_algo = {
    .master_xfer = drm_dp_i2c_xfer,
    .master_xfer_atomic = nullptr,
    .smbus_xfer = nullptr,
    .smbus_xfer_atomic = nullptr,
    .functionality = drm_dp_i2c_functionality,
};

const i2c_lock_operations drm_dp_i2c_lock_ops = {
    .lock_bus = lock_bus,
    .trylock_bus = trylock_bus,
    .unlock_bus = unlock_bus,
};

void drm_dp_aux_init(drm_dp_aux* aux) {
  mutex_init(&aux->hw_mutex, "&aux->hw_mutex");
  mutex_init(&aux->cec.lock, "&aux->cec.lock");
  INIT_WORK(&aux->crc_work, drm_dp_aux_crc_work);
  aux->ddc.algo = &drm_dp_i2c_algo;
  aux->ddc.algo_data = aux;
  aux->ddc.retries = 3;
  aux->ddc.lock_ops = &drm_dp_i2c_lock_ops;
}

void drm_dp_remote_aux_init(drm_dp_aux* aux) { INIT_WORK(&aux->crc_work, drm_dp_aux_crc_work); }

int drm_dp_aux_register(drm_dp_aux* aux) {
  WARN_ON_ONCE(!aux->drm_dev);
  if (!aux->ddc.algo) drm_dp_aux_init(aux);
  aux->ddc.class_ = I2C_CLASS_DDC;
  aux->ddc.owner = nullptr;
  aux->ddc.dev.parent = aux->dev;
  const char* name = aux->name ? aux->name : (aux->dev ? dev_name(aux->dev) : "");
  strscpy(aux->ddc.name, name ? name : "", sizeof(aux->ddc.name));
  return i2c_add_adapter(&aux->ddc);
}

void drm_dp_aux_unregister(drm_dp_aux* aux) { i2c_del_adapter(&aux->ddc); }

ssize_t drm_dp_dpcd_read(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size) {
  ssize_t ret;
  if (aux->is_remote) {
    ret = drm_dp_mst_dpcd_read(aux, offset, buffer, size);
  } else {
    // A sink that went to sleep may miss the first transaction: a one-byte
    // read of the revision wakes it, then the real read follows.
    ret = drm_dp_dpcd_access(aux, DP_AUX_NATIVE_READ, DP_DPCD_REV, buffer, 1);
    if (ret == 1) ret = drm_dp_dpcd_access(aux, DP_AUX_NATIVE_READ, offset, buffer, size);
  }
  drm_dp_dump_access(aux, DP_AUX_NATIVE_READ, offset, buffer, ret);
  return ret;
}

ssize_t drm_dp_dpcd_write(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size) {
  const ssize_t ret = aux->is_remote ? drm_dp_mst_dpcd_write(aux, offset, buffer, size)
                                     : drm_dp_dpcd_access(aux, DP_AUX_NATIVE_WRITE, offset, buffer, size);
  drm_dp_dump_access(aux, DP_AUX_NATIVE_WRITE, offset, buffer, ret);
  return ret;
}

u32 drm_dp_i2c_functionality(i2c_adapter*) {
  return I2C_FUNC_I2C | I2C_FUNC_10BIT_ADDR | I2C_FUNC_SMBUS_PEC | I2C_FUNC_SMBUS_BLOCK_PROC_CALL |
         I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_WRITE_BYTE |
         I2C_FUNC_SMBUS_READ_BYTE_DATA | I2C_FUNC_SMBUS_WRITE_BYTE_DATA | I2C_FUNC_SMBUS_READ_WORD_DATA |
         I2C_FUNC_SMBUS_WRITE_WORD_DATA | I2C_FUNC_SMBUS_PROC_CALL | I2C_FUNC_SMBUS_READ_BLOCK_DATA |
         I2C_FUNC_SMBUS_WRITE_BLOCK_DATA | I2C_FUNC_SMBUS_READ_I2C_BLOCK | I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
}
static_assert((I2C_FUNC_I2C | I2C_FUNC_10BIT_ADDR | I2C_FUNC_SMBUS_PEC | I2C_FUNC_SMBUS_BLOCK_PROC_CALL |
               I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_WRITE_BYTE |
               I2C_FUNC_SMBUS_READ_BYTE_DATA | I2C_FUNC_SMBUS_WRITE_BYTE_DATA | I2C_FUNC_SMBUS_READ_WORD_DATA |
               I2C_FUNC_SMBUS_WRITE_WORD_DATA | I2C_FUNC_SMBUS_PROC_CALL | I2C_FUNC_SMBUS_READ_BLOCK_DATA |
               I2C_FUNC_SMBUS_WRITE_BLOCK_DATA | I2C_FUNC_SMBUS_READ_I2C_BLOCK |
               I2C_FUNC_SMBUS_WRITE_I2C_BLOCK) == 0x0FFF800B);

int drm_dp_i2c_xfer(i2c_adapter* adapter, i2c_msg* msgs, int num) {
  drm_dp_aux* aux = static_cast<drm_dp_aux*>(adapter->algo_data);
  int clamped = dp_aux_i2c_transfer_size;
  if (clamped < 1) clamped = 1;
  if (clamped > DP_AUX_MAX_PAYLOAD_BYTES) clamped = DP_AUX_MAX_PAYLOAD_BYTES;
  dp_aux_i2c_transfer_size = clamped;

  drm_dp_aux_msg msg = {};
  int err = 0;
  for (int i = 0; i < num; ++i) {
    msg.address = msgs[i].addr;
    set_request(&msg, &msgs[i]);
    // Address-only first: it starts the I2C transaction behind the sink.
    msg.buffer = nullptr;
    msg.size = 0;
    err = drm_dp_i2c_do_msg(aux, &msg);
    set_request(&msg, &msgs[i]);  // undo a write-status-update change
    if (err < 0) break;
    // Each message starts with the full chunk size; a short reply lowers it
    // for the rest of that message only.
    int transfer_size = clamped;
    for (size_t j = 0; j < msgs[i].len; j += msg.size) {
      msg.buffer = msgs[i].buf + j;
      const size_t left = msgs[i].len - j;
      msg.size = static_cast<size_t>(transfer_size) < left ? static_cast<size_t>(transfer_size) : left;
      err = drm_dp_i2c_drain_msg(aux, &msg);
      set_request(&msg, &msgs[i]);
      if (err < 0) break;
      transfer_size = err;
    }
    if (err < 0) break;
  }
  if (err >= 0) err = num;
  // Close the transaction: an address-only message without the
  // middle-of-transaction flag, whatever happened before.
  msg.request &= static_cast<u8>(~DP_AUX_I2C_MOT);
  msg.buffer = nullptr;
  msg.size = 0;
  (void)drm_dp_i2c_do_msg(aux, &msg);
  return err;
}

int drm_dp_aux_get_crc(drm_dp_aux* aux, u8* crc) {
  u8 buf = 0;
  ssize_t ret = drm_dp_dpcd_readb(aux, DP_TEST_SINK, &buf);
  if (ret < 0) return static_cast<int>(ret);
  WARN_ON(!(buf & 1));
  ret = drm_dp_dpcd_readb(aux, DP_TEST_SINK_MISC, &buf);
  if (ret < 0) return static_cast<int>(ret);
  const u8 count = buf & 0x0f;
  if (count == aux->crc_count) return -EAGAIN;
  aux->crc_count = count;
  ret = drm_dp_dpcd_read(aux, DP_TEST_CRC_R_CR, crc, 6);
  return ret < 0 ? static_cast<int>(ret) : 0;
}

int drm_dp_start_crc(drm_dp_aux* aux, drm_crtc* crtc) {
  u8 buf = 0;
  ssize_t ret = drm_dp_dpcd_readb(aux, DP_TEST_SINK, &buf);
  if (ret < 0) return static_cast<int>(ret);
  ret = drm_dp_dpcd_writeb(aux, DP_TEST_SINK, static_cast<u8>(buf | 1));
  if (ret < 0) return static_cast<int>(ret);
  aux->crc_count = 0;
  aux->crtc = crtc;
  schedule_work(&aux->crc_work);
  return 0;
}

int drm_dp_stop_crc(drm_dp_aux* aux) {
  u8 buf = 0;
  ssize_t ret = drm_dp_dpcd_readb(aux, DP_TEST_SINK, &buf);
  if (ret < 0) return static_cast<int>(ret);
  ret = drm_dp_dpcd_writeb(aux, DP_TEST_SINK, static_cast<u8>(buf & ~1));
  if (ret < 0) return static_cast<int>(ret);
  flush_work(&aux->crc_work);
  aux->crtc = nullptr;
  return 0;
}

namespace {

// The CRC work reads the sink's CRC once per vblank while the CRTC's capture
// is open.  CRTCs and their CRC capture come with the DRM core; until then
// no capture is ever open, so the work ends at once.
void drm_dp_aux_crc_work(work_struct* work) {
  drm_dp_aux* aux = container_of(work, drm_dp_aux, crc_work);
  if (WARN_ON(!aux->crtc)) return;
}

}  // namespace

}  // namespace orv
