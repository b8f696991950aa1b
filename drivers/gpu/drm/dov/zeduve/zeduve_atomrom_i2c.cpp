// Hardware I2C through the video BIOS: command table 54 runs one short
// transaction on the GPU's I2C engine and leaves read bytes in the ATOM
// context's scratch buffer.  This is the adapter algorithm of a DDC bus
// that the BIOS drives, and the one-byte register write of the graphics
// block.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr int ATOM_CMD_PROCESS_I2C_CHANNEL = 54;
constexpr u8 HW_I2C_SPEED = 50;
constexpr u8 HW_I2C_WRITE = 1;
constexpr u8 HW_I2C_READ = 0;
constexpr int ATOM_MAX_HW_I2C_WRITE = 3;
constexpr int ATOM_MAX_HW_I2C_READ = 255;
constexpr u32 HW_I2C_BLOCK_DWORDS = 2;

// The table's 8-byte block: speed; register index in, status out; two more
// bytes to write; flags; count; 8-bit device address; the bus's line.
union process_i2c_block {
  u32 dw[HW_I2C_BLOCK_DWORDS];
  u8 b[8];
};
static_assert(sizeof(process_i2c_block) == 8);

}  // namespace

int zeduve_atomrom_i2c_process_i2c_ch(zeduve_i2c_chan* chan, u8 slave_addr, u8 flags, u8* buf, int num) {
  zeduve_device* adev = drm_to_adev(chan->dev);
  atom_context* ctx = adev->mode_info.atom_context;
  process_i2c_block args = {};
  int r = 0;

  mutex_lock(&chan->mutex);
  if (flags & HW_I2C_WRITE) {
    // A negative count would turn into a huge copy below.
    if (num < 0) {
      r = -EINVAL;
      goto done;
    }
    if (num > ATOM_MAX_HW_I2C_WRITE) {
      DRM_ERROR("hw i2c: tried to write too many bytes (%d vs 3)\n", num);
      r = -EINVAL;
      goto done;
    }
    args.b[1] = buf ? buf[0] : 0;
    if (num) num--;
    if (num) {
      if (!buf) {
        DRM_ERROR("hw i2c: missing buf with num > 1\n");
        r = -EINVAL;
        goto done;
      }
      memcpy(&args.b[2], &buf[1], static_cast<size_t>(num));
    }
  } else {
    // The count is one byte; a longer read would copy more than was read.
    if (num > ATOM_MAX_HW_I2C_READ || num < 0) {
      r = -EINVAL;
      goto done;
    }
    args.b[1] = 0;
  }
  args.b[0] = HW_I2C_SPEED;
  args.b[4] = flags;
  args.b[5] = static_cast<u8>(num);
  args.b[6] = static_cast<u8>(slave_addr << 1);
  args.b[7] = chan->rec.i2c_id;

  if (!ctx) {
    r = -EIO;
    goto done;
  }
  // The context's mutex is held from the run through the copy out of the
  // scratch buffer, so no other table run can overwrite the read bytes.
  mutex_lock(&ctx->mutex);
  {
    const int run = zeduve_atom_execute_table_locked(ctx, ATOM_CMD_PROCESS_I2C_CHANNEL, args.dw, HW_I2C_BLOCK_DWORDS);
    // A run that failed (or a missing table) leaves the register index in
    // the status byte: it is no success even when that index is 1.
    if (run || args.b[1] != 1) {
      DRM_DEBUG_KMS("hw_i2c error\n");
      r = -EIO;
    } else if (!(flags & HW_I2C_WRITE) && num) {
      if (!ctx->scratch || ctx->scratch_size_bytes < num) r = -EIO;
      else zeduve_atomrom_copy_swap(buf, reinterpret_cast<const u8*>(ctx->scratch), static_cast<u8>(num), false);
    }
  }
  mutex_unlock(&ctx->mutex);
done:
  mutex_unlock(&chan->mutex);
  return r;
}

int zeduve_atomrom_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  auto* i2c = static_cast<zeduve_i2c_chan*>(i2c_get_adapdata(adap));
  // A single empty message probes the bus.
  if (num == 1 && msgs[0].len == 0) {
    const int r = zeduve_atomrom_i2c_process_i2c_ch(i2c, static_cast<u8>(msgs[0].addr), HW_I2C_WRITE, nullptr, 0);
    return r ? r : 1;
  }
  for (int i = 0; i < num; ++i) {
    i2c_msg* p = &msgs[i];
    const bool rd = p->flags & I2C_M_RD;
    const int max = rd ? ATOM_MAX_HW_I2C_READ : ATOM_MAX_HW_I2C_WRITE;
    int remaining = p->len;
    int at = 0;
    while (remaining) {
      const int cur = remaining > max ? max : remaining;
      const int r = zeduve_atomrom_i2c_process_i2c_ch(i2c, static_cast<u8>(p->addr), rd ? HW_I2C_READ : HW_I2C_WRITE,
                                                      &p->buf[at], cur);
      if (r) return r;
      remaining -= cur;
      at += cur;
    }
  }
  return num;
}

u32 zeduve_atomrom_i2c_func(i2c_adapter*) { return 0x0EFF0009; }

const i2c_algorithm zeduve_atomrom_i2c_algo = {
    .master_xfer = zeduve_atomrom_i2c_xfer,
    .functionality = zeduve_atomrom_i2c_func,
};

void zeduve_atomrom_i2c_channel_trans(zeduve_device* adev, u8 slave_addr, u8 line, u8 offset, u8 data) {
  atom_context* ctx = adev->mode_info.atom_context;
  if (!ctx) return;
  process_i2c_block args = {};
  args.b[0] = HW_I2C_SPEED;
  args.b[1] = offset;
  args.b[2] = data;   // 16 bits at 2: the data byte and 0
  args.b[4] = HW_I2C_WRITE;
  args.b[5] = 1;
  args.b[6] = slave_addr;
  args.b[7] = line;
  (void)zeduve_atom_execute_table_sized(ctx, ATOM_CMD_PROCESS_I2C_CHANNEL, args.dw, HW_I2C_BLOCK_DWORDS);
}

}  // namespace orv
