// SMBus transactions: natively through the adapter's SMBus handler, or
// emulated as I2C messages through the core with the packet error code
// computed and checked here; and the per-client reads and writes.
#include "drivers/i2c/i2c-core.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// The code of a message: its address byte, then its bytes, from `crc`.
u8 msg_pec(u8 crc, const i2c_msg* msg) {
  // The bus form of the address includes the direction bit, so a read and a write to one client
  // give different codes: address 0x50 counts as 0xa0 when written and 0xa1 when read.
  const u8 addr = i2c_8bit_addr_from_msg(msg);
  crc = i2c_smbus_pec(crc, &addr, 1);
  return i2c_smbus_pec(crc, msg->buf, msg->len);
}

// Appends the code of a write message (its length grows by one).
void add_pec(i2c_msg* msg) {
  // The code is computed while len still excludes it, then stored just past the payload, so the
  // buffer must have one spare byte. The largest block write uses command, count and 32 data
  // bytes, 34 in all, and the code fills the 35th byte of msgbuf0 or its heap counterpart.
  msg->buf[msg->len] = msg_pec(0, msg);
  ++msg->len;
}

// Checks the last byte of a read message against the code, carried over
// from `partial`, of the rest.
int check_pec(u8 partial, i2c_msg* msg) {
  // Shrinking len first takes the received code out of the bytes that msg_pec covers. On entry len
  // must therefore count that byte, and afterwards it counts payload only.
  const u8 rpec = msg->buf[--msg->len];
  const u8 cpec = msg_pec(partial, msg);
  if (rpec != cpec) {
    pr_debug("Bad PEC 0x%02x vs. 0x%02x\n", rpec, cpec);
    return -EBADMSG;
  }
  return 0;
}

// A fresh DMA-safe buffer for a message, or the fallback on the stack.
u8* dma_buf_for(i2c_msg* msg, u8* fallback, size_t size) {
  u8* buf = static_cast<u8*>(kzalloc(size, GFP_KERNEL));
  // Running out of memory does not fail the transaction: the stack buffer is used and the flag
  // stays clear. The flag thus also records heap ownership, which the cleanup loop relies on to
  // decide what to free.
  if (!buf) return fallback;
  msg->flags |= I2C_M_DMA_SAFE;
  return buf;
}

s32 smbus_xfer_emulated(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command, int size,
                        i2c_smbus_data* data) {
  u8 msgbuf0[I2C_SMBUS_BLOCK_MAX + 3];
  u8 msgbuf1[I2C_SMBUS_BLOCK_MAX + 2];
  // A read normally takes two messages, the first writing the command and the second fetching the
  // reply; a write fits in one. Cases below override this where the protocol differs.
  int nmsgs = read_write == I2C_SMBUS_READ ? 2 : 1;
  const u16 ten = flags & I2C_M_TEN;
  i2c_msg msg[2] = {
      {addr, ten, 1, msgbuf0},
      {addr, static_cast<u16>(ten | I2C_M_RD), 0, msgbuf1},
  };
  const bool wants_pec = (flags & I2C_CLIENT_PEC) && size != I2C_SMBUS_QUICK && size != I2C_SMBUS_I2C_BLOCK_DATA;
  msgbuf0[0] = command;
  // Every transaction but a quick one and a byte write (whose value is the
  // command byte) moves data through `data`: a byte read stores into it.
  const bool needs_data = size != I2C_SMBUS_QUICK && !(size == I2C_SMBUS_BYTE && read_write == I2C_SMBUS_WRITE);
  if (needs_data && !data) return -EINVAL;
  switch (size) {
    case I2C_SMBUS_QUICK:
      msg[0].len = 0;
      // A quick transaction carries no bytes at all; the direction bit is the whole content, so it
      // goes into the flags of the single message.
      msg[0].flags = static_cast<u16>(ten | (read_write == I2C_SMBUS_READ ? I2C_M_RD : 0));
      nmsgs = 1;
      break;
    case I2C_SMBUS_BYTE:
      if (read_write == I2C_SMBUS_READ) {
        // A byte read sends no command, so the first message itself becomes the read. Its one byte
        // lands in msgbuf0 over the command, which is why the result is later taken from there.
        msg[0].flags = static_cast<u16>(I2C_M_RD | ten);
        nmsgs = 1;
      }
      break;
    case I2C_SMBUS_BYTE_DATA:
      if (read_write == I2C_SMBUS_READ) {
        msg[1].len = 1;
      } else {
        msg[0].len = 2;
        msgbuf0[1] = data->byte;
      }
      break;
    case I2C_SMBUS_WORD_DATA:
      if (read_write == I2C_SMBUS_READ) {
        msg[1].len = 2;
      } else {
        msg[0].len = 3;
        // Words travel low byte first: 0x1234 goes out as the command, then 0x34, then 0x12.
        msgbuf0[1] = data->word & 0xff;
        msgbuf0[2] = data->word >> 8;
      }
      break;
    case I2C_SMBUS_PROC_CALL:
      nmsgs = 2;
      // A process call sends a word and gets one back whatever direction the caller passed.
      // Forcing the direction to read makes the copy-out switch after the transfer deliver the
      // reply.
      read_write = I2C_SMBUS_READ;
      msg[0].len = 3;
      msg[1].len = 2;
      msgbuf0[1] = data->word & 0xff;
      msgbuf0[2] = data->word >> 8;
      break;
    case I2C_SMBUS_BLOCK_DATA:
      if (read_write == I2C_SMBUS_READ) {
        // The device decides how many bytes follow, so the adapter has to extend the message from
        // the first received byte. The buffer has room for count, 32 data bytes and a code.
        msg[1].flags |= I2C_M_RECV_LEN;
        msg[1].len = 1;  // the block length comes first
        msg[1].buf = dma_buf_for(&msg[1], msgbuf1, I2C_SMBUS_BLOCK_MAX + 2);
      } else {
        // The two extra bytes are the command and the count, which is itself sent in this
        // protocol. With block[0] = 3 the message is 5 bytes long and the memcpy below takes 4,
        // the count and its data.
        msg[0].len = static_cast<u16>(data->block[0] + 2);
        if (msg[0].len > I2C_SMBUS_BLOCK_MAX + 2) {
          dev_err(&adap->dev, "Invalid block write size %d\n", data->block[0]);
          return -EINVAL;
        }
        msg[0].buf = dma_buf_for(&msg[0], msgbuf0, I2C_SMBUS_BLOCK_MAX + 3);
        // The command was stored only in msgbuf0, and a heap buffer starts zeroed, so it has to be
        // written again here.
        msg[0].buf[0] = command;
        memcpy(msg[0].buf + 1, data->block, msg[0].len - 1);
      }
      break;
    case I2C_SMBUS_BLOCK_PROC_CALL:
      nmsgs = 2;
      read_write = I2C_SMBUS_READ;
      // The size check comes before any dma_buf_for call, so this early return has no buffer to
      // free.
      if (data->block[0] > I2C_SMBUS_BLOCK_MAX) {
        dev_err(&adap->dev, "Invalid block write size %d\n", data->block[0]);
        return -EINVAL;
      }
      msg[0].len = static_cast<u16>(data->block[0] + 2);
      msg[0].buf = dma_buf_for(&msg[0], msgbuf0, I2C_SMBUS_BLOCK_MAX + 3);
      msg[0].buf[0] = command;
      memcpy(msg[0].buf + 1, data->block, msg[0].len - 1);
      msg[1].flags |= I2C_M_RECV_LEN;
      msg[1].len = 1;
      msg[1].buf = dma_buf_for(&msg[1], msgbuf1, I2C_SMBUS_BLOCK_MAX + 2);
      break;
    case I2C_SMBUS_I2C_BLOCK_DATA:
      if (data->block[0] > I2C_SMBUS_BLOCK_MAX) {
        dev_err(&adap->dev, "Invalid block %s size %d\n", read_write == I2C_SMBUS_READ ? "read" : "write",
                data->block[0]);
        return -EINVAL;
      }
      if (read_write == I2C_SMBUS_READ) {
        msg[1].len = data->block[0];
        msg[1].buf = dma_buf_for(&msg[1], msgbuf1, I2C_SMBUS_BLOCK_MAX + 2);
      } else {
        // Unlike an SMBus block write, the count is not sent: only the command and the data go
        // out, hence one extra byte and a copy starting at block + 1.
        msg[0].len = static_cast<u16>(data->block[0] + 1);
        msg[0].buf = dma_buf_for(&msg[0], msgbuf0, I2C_SMBUS_BLOCK_MAX + 3);
        msg[0].buf[0] = command;
        memcpy(msg[0].buf + 1, data->block + 1, data->block[0]);
      }
      break;
    default:
      dev_err(&adap->dev, "Unsupported transaction %d\n", size);
      return -EOPNOTSUPP;
  }

  u8 partial_pec = 0;
  if (wants_pec) {
    // A lone write carries its own code. When a read follows, the code covers both messages, so
    // the write's part is only computed here and carried into check_pec as the starting value.
    if (!(msg[0].flags & I2C_M_RD)) {
      if (nmsgs == 1)
        add_pec(&msg[0]);
      else
        partial_pec = msg_pec(0, &msg[0]);
    }
    // Makes room for the code the device appends: a word read asks for 3 bytes instead of 2, and
    // check_pec takes the third off again.
    if (msg[nmsgs - 1].flags & I2C_M_RD) ++msg[nmsgs - 1].len;
  }

  s32 status = __i2c_transfer(adap, msg, nmsgs);
  if (status < 0) goto cleanup;
  // A transfer that completed only some of the messages counts as an I/O error, so the copy-out
  // below never sees a partial result.
  if (status != nmsgs) {
    status = -EIO;
    goto cleanup;
  }
  status = 0;

  // Checked before anything is copied out, so a mismatch leaves the caller's data untouched.
  if (wants_pec && (msg[nmsgs - 1].flags & I2C_M_RD)) {
    status = check_pec(partial_pec, &msg[nmsgs - 1]);
    if (status < 0) goto cleanup;
  }

  if (read_write == I2C_SMBUS_READ) {
    switch (size) {
      case I2C_SMBUS_BYTE: data->byte = msgbuf0[0]; break;
      case I2C_SMBUS_BYTE_DATA: data->byte = msgbuf1[0]; break;
      case I2C_SMBUS_WORD_DATA:
      case I2C_SMBUS_PROC_CALL: data->word = static_cast<u16>(msgbuf1[0] | (msgbuf1[1] << 8)); break;
      // The adapter returns no count here, so block[0] still holds the length the caller asked
      // for.
      case I2C_SMBUS_I2C_BLOCK_DATA: memcpy(data->block + 1, msg[1].buf, data->block[0]); break;
      case I2C_SMBUS_BLOCK_DATA:
      case I2C_SMBUS_BLOCK_PROC_CALL:
        // This count comes from the device, so it is bounded before it sets the length of the copy
        // into the caller's block.
        if (msg[1].buf[0] > I2C_SMBUS_BLOCK_MAX) {
          dev_err(&adap->dev, "Invalid block size returned: %d\n", msg[1].buf[0]);
          status = -EPROTO;
          goto cleanup;
        }
        memcpy(data->block, msg[1].buf, msg[1].buf[0] + 1);
        break;
      default: break;
    }
  }

cleanup:
  // Reached on success and failure alike once the transfer has been tried. Messages still on stack
  // buffers lack the flag and are skipped.
  for (i2c_msg& m : msg)
    if (m.flags & I2C_M_DMA_SAFE) kfree(m.buf);
  return status;
}

}  // namespace

s32 i2c_smbus_xfer(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command, int protocol,
                   i2c_smbus_data* data) {
  // On failure the bus is not held, so returning without the unlock is required.
  s32 res = __i2c_lock_bus_helper(adap);
  if (res) return res;
  res = __i2c_smbus_xfer(adap, addr, flags, read_write, command, protocol, data);
  i2c_unlock_bus(adap, I2C_LOCK_SEGMENT);
  return res;
}

s32 __i2c_smbus_xfer(i2c_adapter* adap, u16 addr, unsigned short flags, char read_write, u8 command, int protocol,
                     i2c_smbus_data* data) {
  // Takes no lock itself; i2c_smbus_xfer holds the bus around this call, and a direct caller must
  // do likewise.
  s32 res = i2c_check_suspended(adap);
  if (res) return res;
  // For these protocols block[0] is a caller-supplied length and must be 1 to 32. A block read is
  // left out because there the device fills in the count.
  if (data && (protocol == I2C_SMBUS_BLOCK_PROC_CALL || protocol == I2C_SMBUS_I2C_BLOCK_DATA ||
               (protocol == I2C_SMBUS_BLOCK_DATA && read_write == I2C_SMBUS_WRITE))) {
    if (data->block[0] == 0 || data->block[0] > I2C_SMBUS_BLOCK_MAX) return -EINVAL;
  }
  flags &= I2C_M_TEN | I2C_CLIENT_PEC | I2C_CLIENT_SCCB;

  auto* xfer_func = adap->algo->smbus_xfer;
  if (i2c_in_atomic_xfer_mode()) {
    // In atomic mode an atomic SMBus handler comes first, then emulation over atomic I2C
    // transfers. With neither, the ordinary handler stays selected.
    if (adap->algo->smbus_xfer_atomic)
      xfer_func = adap->algo->smbus_xfer_atomic;
    else if (adap->algo->master_xfer_atomic)
      xfer_func = nullptr;  // emulate
  }
  if (xfer_func) {
    jiffies_update();
    const u32 orig_jiffies = jiffies;
    // Only -EAGAIN is retried, until the attempts or the adapter's timeout run out. With retries =
    // 3 the handler runs at most four times, and the last -EAGAIN is returned.
    for (int attempt = 0; attempt <= adap->retries; ++attempt) {
      res = xfer_func(adap, addr, flags, read_write, command, protocol, data);
      if (res != -EAGAIN) break;
      jiffies_update();
      if (time_after(jiffies, orig_jiffies + static_cast<u32>(adap->timeout))) break;
    }
    // A handler may decline a single protocol with -EOPNOTSUPP; that falls through to emulation if
    // the adapter can do plain I2C transfers. Any other result is final.
    if (res != -EOPNOTSUPP || !adap->algo->master_xfer) return res;
  }
  return smbus_xfer_emulated(adap, addr, flags, read_write, command, protocol, data);
}

s32 i2c_smbus_read_byte(const i2c_client* client) {
  i2c_smbus_data data;
  const s32 status = i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_READ, 0,
                                    I2C_SMBUS_BYTE, &data);
  return status < 0 ? status : data.byte;
}

s32 i2c_smbus_write_byte(const i2c_client* client, u8 value) {
  // The value travels in the command position, so no data block is needed and null is accepted.
  return i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_WRITE, value, I2C_SMBUS_BYTE,
                        nullptr);
}

s32 i2c_smbus_read_byte_data(const i2c_client* client, u8 command) {
  i2c_smbus_data data;
  const s32 status = i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_READ, command,
                                    I2C_SMBUS_BYTE_DATA, &data);
  return status < 0 ? status : data.byte;
}

s32 i2c_smbus_write_byte_data(const i2c_client* client, u8 command, u8 value) {
  i2c_smbus_data data;
  data.byte = value;
  return i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_WRITE, command,
                        I2C_SMBUS_BYTE_DATA, &data);
}

s32 i2c_smbus_read_word_data(const i2c_client* client, u8 command) {
  i2c_smbus_data data;
  const s32 status = i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_READ, command,
                                    I2C_SMBUS_WORD_DATA, &data);
  return status < 0 ? status : data.word;
}

s32 i2c_smbus_write_word_data(const i2c_client* client, u8 command, u16 value) {
  i2c_smbus_data data;
  data.word = value;
  return i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_WRITE, command,
                        I2C_SMBUS_WORD_DATA, &data);
}

s32 i2c_smbus_read_block_data(const i2c_client* client, u8 command, u8* values) {
  i2c_smbus_data data;
  const s32 status = i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_READ, command,
                                    I2C_SMBUS_BLOCK_DATA, &data);
  // Nothing is written to values on failure. On success the count is the device's, so values
  // should have room for 32 bytes.
  if (status) return status;
  memcpy(values, &data.block[1], data.block[0]);
  return data.block[0];
}

s32 i2c_smbus_write_block_data(const i2c_client* client, u8 command, u8 length, const u8* values) {
  i2c_smbus_data data;
  // Longer requests are cut to 32 bytes without an error, while a length of 0 is rejected with
  // -EINVAL by __i2c_smbus_xfer.
  if (length > I2C_SMBUS_BLOCK_MAX) length = I2C_SMBUS_BLOCK_MAX;
  data.block[0] = length;
  memcpy(&data.block[1], values, length);
  return i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_WRITE, command,
                        I2C_SMBUS_BLOCK_DATA, &data);
}

s32 i2c_smbus_read_i2c_block_data(const i2c_client* client, u8 command, u8 length, u8* values) {
  i2c_smbus_data data;
  if (length > I2C_SMBUS_BLOCK_MAX) length = I2C_SMBUS_BLOCK_MAX;
  // For this protocol the requested length is an input even on a read, passed in block[0].
  data.block[0] = length;
  const s32 status = i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_READ, command,
                                    I2C_SMBUS_I2C_BLOCK_DATA, &data);
  if (status < 0) return status;
  memcpy(values, &data.block[1], data.block[0]);
  return data.block[0];
}

s32 i2c_smbus_write_i2c_block_data(const i2c_client* client, u8 command, u8 length, const u8* values) {
  i2c_smbus_data data;
  if (length > I2C_SMBUS_BLOCK_MAX) length = I2C_SMBUS_BLOCK_MAX;
  data.block[0] = length;
  memcpy(data.block + 1, values, length);
  return i2c_smbus_xfer(client->adapter, client->addr, client->flags, I2C_SMBUS_WRITE, command,
                        I2C_SMBUS_I2C_BLOCK_DATA, &data);
}

s32 i2c_smbus_read_i2c_block_data_or_emulated(const i2c_client* client, u8 command, u8 length, u8* values) {
  if (length > I2C_SMBUS_BLOCK_MAX) length = I2C_SMBUS_BLOCK_MAX;
  // Uses one block transfer if the adapter has it, otherwise word reads where possible and byte
  // reads for the rest. The fallback is several separate transactions, with the bus released
  // between them.
  if (i2c_check_functionality(client->adapter, I2C_FUNC_SMBUS_READ_I2C_BLOCK))
    return i2c_smbus_read_i2c_block_data(client, command, length, values);
  if (!i2c_check_functionality(client->adapter, I2C_FUNC_SMBUS_READ_BYTE_DATA)) return -EOPNOTSUPP;
  u8 i = 0;
  if (i2c_check_functionality(client->adapter, I2C_FUNC_SMBUS_READ_WORD_DATA)) {
    // Needs two bytes still to go, so an odd length leaves one for the byte loop. Length 5 from
    // command 0x10 reads words at 0x10 and 0x12 and a byte at 0x14, then returns 5.
    while (i + 1 < length) {
      const s32 status = i2c_smbus_read_word_data(client, static_cast<u8>(command + i));
      if (status < 0) return status;
      values[i] = status & 0xff;
      values[i + 1] = static_cast<u8>(status >> 8);
      i += 2;
    }
  }
  while (i < length) {
    const s32 status = i2c_smbus_read_byte_data(client, static_cast<u8>(command + i));
    // An error partway discards the count: the caller gets only the error, though earlier entries
    // of values are already overwritten.
    if (status < 0) return status;
    values[i] = static_cast<u8>(status);
    ++i;
  }
  return i;
}

}  // namespace orv
