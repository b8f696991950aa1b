// The SMU I2C adapter of Zeda 20: the I2C master controller inside the
// SMUIO block (registers 0x40-0x68 and the SMUIO power-management register
// 0xC8 of segment 0), driven byte by byte through its data-and-command
// register, and the bus lock that takes the bus over from the SMU firmware
// for each transfer.  Transfers run on the caller's thread under the
// adapter's bus lock and sleep (25 us polls); on a virtual function every
// register access goes through the RLC's register hooks.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0_i2c.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

using namespace regs;

// The hardware-block row of the RLC-routed access.
constexpr u32 kSmuioBlock = 21;
constexpr int kIdlePolls = 1024;
constexpr int kDisablePolls = 1000;
constexpr u32 kDisablePollUs = 25;
constexpr u32 kWaitTicks = 2;   // 20 ms of device time per wait
constexpr u32 kFunctionality = 0x0EFF0009;   // plain I2C plus SMBus emulation

zeduve_device* adev_of(i2c_adapter* control) { return container_of(control, zeduve_device, pm.smu_i2c); }

u32 reg(zeduve_device* adev, u32 off) { return soc15_reg(adev, SMUIO_HWIP, 0, 0, off); }
u32 rd(zeduve_device* adev, u32 off) { return soc15_rlc_rreg(adev, reg(adev, off), SOC15_RLC_PLAIN, kSmuioBlock); }
void wr(zeduve_device* adev, u32 off, u32 v) {
  soc15_rlc_wreg(adev, reg(adev, off), v, SOC15_RLC_PLAIN, kSmuioBlock);
}

void clear_interrupts(zeduve_device* adev) { (void)rd(adev, smuio_z20_mmCKSVII2C_IC_CLR_INTR); }

void abort_transfer(zeduve_device* adev) {
  wr(adev, smuio_z20_mmCKSVII2C_IC_ENABLE, CKSVII2C_ENABLE_EN);
  wr(adev, smuio_z20_mmCKSVII2C_IC_ENABLE, CKSVII2C_ENABLE_EN | CKSVII2C_ENABLE_ABORT);
  DRM_DEBUG_DRIVER("I2C_Abort() Done.\n");
}

// Polls the activity register until the bus is quiet; a bus that stays busy
// is reported and the transfer goes on.
void poll_activity(zeduve_device* adev) {
  for (int i = 0; i < kIdlePolls; ++i)
    if (!(rd(adev, smuio_z20_mmCKSVII2C_IC_CLR_ACTIVITY) & CKSVII2C_ACTIVITY)) return;
  printk(KERN_WARNING "[drm] I2C busy !\n");
}

// Disables the controller; false when the enable status never cleared.
bool disable(zeduve_device* adev) {
  wr(adev, smuio_z20_mmCKSVII2C_IC_ENABLE, 0);
  for (int i = 0; i < kDisablePolls; ++i) {
    if (!(rd(adev, smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS) & CKSVII2C_ENABLE_STATUS_EN)) return true;
    udelay(kDisablePollUs);
  }
  return false;
}

void set_up(zeduve_device* adev) {
  // Clock gating off; it stays off after the transfer.
  const u32 pm = rd(adev, smuio_z20_mmSMUIO_PWRMGT);
  wr(adev, smuio_z20_mmSMUIO_PWRMGT, pm & ~SMUIO_PWRMGT_I2C_CLK_GATE);
  // Wait for the bus to be idle.
  const u32 enable = rd(adev, smuio_z20_mmCKSVII2C_IC_ENABLE);
  const u32 status = rd(adev, smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS);
  if (!(enable & CKSVII2C_ENABLE_EN) && (status & CKSVII2C_ENABLE_STATUS_EN)) {
    abort_transfer(adev);
    poll_activity(adev);
  } else if (enable & CKSVII2C_ENABLE_EN) {
    poll_activity(adev);
  }
  if (!disable(adev)) abort_transfer(adev);
  // Standard mode for a 100 MHz reference clock.
  wr(adev, smuio_z20_mmCKSVII2C_IC_CON, CKSVII2C_IC_CON_VALUE);
  wr(adev, smuio_z20_mmCKSVII2C_IC_FS_SPKLEN, 2);
  wr(adev, smuio_z20_mmCKSVII2C_IC_SS_SCL_HCNT, 120);
  wr(adev, smuio_z20_mmCKSVII2C_IC_SS_SCL_LCNT, 130);
  wr(adev, smuio_z20_mmCKSVII2C_IC_SDA_HOLD, 20);
}

void finish(zeduve_device* adev) {
  if (disable(adev)) return;
  DRM_DEBUG_DRIVER("Aborting from fini: status:0x%08x enable:0x%08x enable_stat:0x%08x\n",
                   rd(adev, smuio_z20_mmCKSVII2C_IC_STATUS), rd(adev, smuio_z20_mmCKSVII2C_IC_ENABLE),
                   rd(adev, smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS));
  abort_transfer(adev);
}

// The received or sent bytes, 16 to a line, when driver debugging is on.
void dump(const u8* data, u32 n) {
  if (!drm_debug_enabled(DRM_UT_DRIVER)) return;
  char line[16 * 3 + 1];
  for (u32 at = 0; at < n; at += 16) {
    u32 len = 0;
    for (u32 i = at; i < n && i < at + 16; ++i) len += snprintf(line + len, sizeof line - len, "%02x ", data[i]);
    line[len] = '\0';
    DRM_DEBUG_DRIVER("%s\n", line);
  }
}

// Waits until the status register shows `bit`; false when more than two
// ticks passed since `start`.
bool wait_status(zeduve_device* adev, u32 bit, u32 start) {
  for (;;) {
    if (rd(adev, smuio_z20_mmCKSVII2C_IC_STATUS) & bit) return true;
    jiffies_update();
    if (time_after(jiffies, start + kWaitTicks)) return false;
  }
}

u32 data_cmd(u32 byte, bool read, bool stop, bool restart) {
  return (byte & 0xFF) | (read ? CKSVII2C_DATA_CMD_READ : 0) | (stop ? CKSVII2C_DATA_CMD_STOP : 0) |
         (restart ? CKSVII2C_DATA_CMD_RESTART : 0);
}

void start_message(zeduve_device* adev, u16 addr) {
  wr(adev, smuio_z20_mmCKSVII2C_IC_TAR, addr & CKSVII2C_IC_TAR_MASK);
  wr(adev, smuio_z20_mmCKSVII2C_IC_ENABLE, CKSVII2C_ENABLE_EN);
}

u32 receive(zeduve_device* adev, const i2c_msg& m, bool stop, bool restart) {
  start_message(adev, m.addr);
  u32 code = SMU_I2C_OK;
  u32 got = 0;
  for (; got < m.len; ++got) {
    clear_interrupts(adev);
    wr(adev, smuio_z20_mmCKSVII2C_IC_DATA_CMD, data_cmd(0, true, stop && got + 1 == m.len, restart && got == 0));
    if (rd(adev, smuio_z20_mmCKSVII2C_IC_TX_ABRT_SOURCE) & CKSVII2C_ABRT_7B_ADDR_NOACK) {
      clear_interrupts(adev);
      DRM_ERROR("Received I2C_NAK_7B_ADDR_NOACK !!!\n");
      code = SMU_I2C_NAK_7B_ADDR_NOACK;
      break;
    }
    jiffies_update();
    if (!wait_status(adev, CKSVII2C_STATUS_RFNE, jiffies)) {
      DRM_ERROR("TIMEOUT ERROR !!!\n");
      code = SMU_I2C_TIMEOUT;
      break;
    }
    m.buf[got] = static_cast<u8>(rd(adev, smuio_z20_mmCKSVII2C_IC_DATA_CMD));
  }
  DRM_DEBUG_DRIVER("I2C_Receive(), address = %x, bytes = %d, data :\n", m.addr, static_cast<int>(got));
  dump(m.buf, got);
  if (code) DRM_ERROR("ReadData() - I2C error occurred :%x\n", code);
  return code;
}

u32 transmit(zeduve_device* adev, const i2c_msg& m, bool stop, bool restart) {
  DRM_DEBUG_DRIVER("I2C_Transmit(), address = %x, bytes = %d , data: \n", m.addr, static_cast<int>(m.len));
  dump(m.buf, m.len);
  start_message(adev, m.addr);
  clear_interrupts(adev);
  u32 code = SMU_I2C_OK;
  jiffies_update();
  const u32 start = jiffies;
  for (u32 i = 0; i < m.len; ++i) {
    if (!wait_status(adev, CKSVII2C_STATUS_TFNF, start)) {
      DRM_ERROR("TIMEOUT ERROR !!!\n");
      code = SMU_I2C_TIMEOUT;
      break;
    }
    wr(adev, smuio_z20_mmCKSVII2C_IC_DATA_CMD, data_cmd(m.buf[i], false, stop && i + 1 == m.len, restart && i == 0));
  }
  if (!code) {
    jiffies_update();
    if (!wait_status(adev, CKSVII2C_STATUS_TFE, jiffies)) {
      DRM_ERROR("TIMEOUT ERROR !!!\n");
      code = SMU_I2C_TIMEOUT;
    }
  }
  if (!code && (rd(adev, smuio_z20_mmCKSVII2C_IC_INTR_STAT) & CKSVII2C_INTR_TX_ABRT)) {
    const u32 src = rd(adev, smuio_z20_mmCKSVII2C_IC_TX_ABRT_SOURCE);
    printk(KERN_INFO "[drm] TX was terminated, IC_TX_ABRT_SOURCE val is:%x\n", src);
    clear_interrupts(adev);
    if (src & CKSVII2C_ABRT_TXDATA_NOACK) {
      DRM_ERROR("Received I2C_NAK_TXDATA_NOACK !!!\n");
      code = SMU_I2C_NAK_TXDATA_NOACK;
    } else if (src & CKSVII2C_ABRT_7B_ADDR_NOACK) {
      DRM_ERROR("Received I2C_NAK_7B_ADDR_NOACK !!!\n");
      code = SMU_I2C_NAK_7B_ADDR_NOACK;
    } else {
      code = SMU_I2C_ABORT;
    }
  }
  if (code) DRM_ERROR("WriteI2CData() - I2C error occurred :%x\n", code);
  return code;
}

// A message starts again (restart) when it goes to another device than the
// first message, or turns the direction of the last message to its device.
bool needs_restart(const i2c_msg* msgs, int i) {
  if (msgs[i].addr != msgs[0].addr) return true;
  for (int k = i - 1; k >= 0; --k)
    if (msgs[k].addr == msgs[i].addr) return (msgs[k].flags & I2C_M_RD) != (msgs[i].flags & I2C_M_RD);
  return false;
}

int smu_v11_0_i2c_xfer(i2c_adapter* control, i2c_msg* msgs, int num) {
  zeduve_device* adev = adev_of(control);
  set_up(adev);
  int ret = num;
  for (int i = 0; i < num; ++i) {
    const bool stop = i == num - 1;
    const bool restart = i > 0 && needs_restart(msgs, i);
    const u32 code = (msgs[i].flags & I2C_M_RD) ? receive(adev, msgs[i], stop, restart)
                                                 : transmit(adev, msgs[i], stop, restart);
    if (code) {
      ret = -EIO;
      break;
    }
  }
  finish(adev);
  return ret;
}

u32 smu_v11_0_i2c_func(i2c_adapter*) { return kFunctionality; }

// The bus is shared with the SMU firmware: each transfer asks the power
// management to hand it over.  A device without a power manager (-95: no
// such slot) has no firmware driver sharing the bus, so the bus is the
// driver's without asking.
void lock_bus(i2c_adapter* control, unsigned int) {
  zeduve_device* adev = adev_of(control);
  mutex_lock(&adev->pm.smu_i2c_mutex);
  const int r = zeduve_dpm_smu_i2c_bus_access(adev, true);
  if (r && r != -EOPNOTSUPP) {
    DRM_ERROR("Failed to lock the bus from SMU\n");
    return;
  }
  adev->pm.bus_locked = true;
}

int trylock_bus(i2c_adapter*, unsigned int) {
  static bool warned;
  if (!warned) {
    warned = true;
    printk(KERN_WARNING "This operation not supposed to run in atomic context!\n");
  }
  return 0;
}

void unlock_bus(i2c_adapter* control, unsigned int) {
  zeduve_device* adev = adev_of(control);
  const int r = zeduve_dpm_smu_i2c_bus_access(adev, false);
  if (r && r != -EOPNOTSUPP) DRM_ERROR("Failed to unlock the bus from SMU\n");
  else adev->pm.bus_locked = false;
  mutex_unlock(&adev->pm.smu_i2c_mutex);
}

constexpr i2c_algorithm kAlgo = {.master_xfer = smu_v11_0_i2c_xfer, .functionality = smu_v11_0_i2c_func};
constexpr i2c_lock_operations kLockOps = {.lock_bus = lock_bus, .trylock_bus = trylock_bus, .unlock_bus = unlock_bus};
// No zero-length reads or writes; no length limits.
constexpr i2c_adapter_quirks kQuirks = {I2C_AQ_NO_ZERO_LEN_READ | I2C_AQ_NO_ZERO_LEN_WRITE, 0, 0, 0, 0, 0};

}  // namespace

int smu_v11_0_i2c_control_init(i2c_adapter* control) {
  zeduve_device* adev = adev_of(control);
  mutex_init(&adev->pm.smu_i2c_mutex, "&adev->pm.smu_i2c_mutex");
  adev->pm.bus_locked = false;
  control->owner = nullptr;
  control->class_ = 1;   // hardware monitoring
  control->dev.parent = adev->dev;
  control->algo = &kAlgo;
  control->algo_data = nullptr;
  control->lock_ops = &kLockOps;
  control->quirks = &kQuirks;
  strscpy(control->name, "ZEDUVE SMU", sizeof control->name);
  const int r = i2c_add_adapter(control);
  if (r) DRM_ERROR("Failed to register hw i2c, err: %d\n", r);
  return r;
}

void smu_v11_0_i2c_control_fini(i2c_adapter* control) { i2c_del_adapter(control); }

}  // namespace orv
