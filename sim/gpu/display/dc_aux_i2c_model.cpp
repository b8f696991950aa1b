/*
 * Installs read and write hooks on the AUX, I2C and DDC pin registers. A go-bit write runs the
 * whole request inside its hook, so the result is in the status register by the driver's next
 * access. aux_go and i2c_go work on bytes that the data-register hooks gathered earlier, so the
 * driver fills the FIFO first, then writes go, then reads status and data. The hooks hold this and
 * references into aux, so the model has to stay alive while the registers are in use.
 */
#include "sim/gpu/display/dc_aux_i2c_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"
#include "sim/gpu/register_file.h"

namespace sim {

namespace {

namespace ra = orv::regs::dce110_aux;
namespace ri = orv::regs::dce110_i2c;
namespace rg = orv::regs::dce110_gpio;
namespace gp = orv::regs::dc_gpio;

constexpr uint32_t b(uint32_t dword) { return dword * 4; }
// The mask must not be zero, since __builtin_ctz(0) is undefined; field(0x1230, 0xFF0) gives 0x23.
constexpr uint32_t field(uint32_t v, uint32_t mask) { return (v & mask) >> __builtin_ctz(mask); }
// Bits that do not fit the mask are dropped: place(0x123, 0xFF0) gives 0x230.
constexpr uint32_t place(uint32_t v, uint32_t mask) { return (v << __builtin_ctz(mask)) & mask; }

// The engine's side of the wires.  A slave that holds SCL low past the
// engine's clock edge is a time-out.
struct Wire {
  I2cBus& bus;
  bool timeout = false;
  // Leaves SCL high so the caller can sample or move SDA before lowering it. The time-out flag
  // sticks, and the transfer still runs on to its end.
  void clock() {
    bus.set_scl(1);
    if (!bus.scl()) timeout = true;
  }
  // SDA is released before the clock rises, so a start after a transaction without a stop becomes
  // a repeated start.
  void start() {
    bus.set_sda(1);
    clock();
    bus.set_sda(0);
    bus.set_scl(0);
  }
  // SDA is pulled low before SCL rises; its rise while SCL is high is what makes the stop.
  void stop() {
    bus.set_sda(0);
    clock();
    bus.set_sda(1);
  }
  // Sends the most significant bit first, then releases SDA for a ninth clock, where a slave
  // pulling it low is the acknowledge.
  bool put(uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      bus.set_sda((byte >> i) & 1);
      clock();
      bus.set_scl(0);
    }
    bus.set_sda(1);
    clock();
    const bool ack = !bus.sda();
    bus.set_scl(0);
    return ack;
  }
  uint8_t get(bool ack) {
    uint8_t v = 0;
    bus.set_sda(1);
    for (int i = 0; i < 8; ++i) {
      clock();
      v = uint8_t(v << 1 | (bus.sda() ? 1 : 0));
      bus.set_scl(0);
    }
    bus.set_sda(ack ? 0 : 1);
    clock();
    bus.set_scl(0);
    bus.set_sda(1);
    return v;
  }
};

}  // namespace

DcAuxI2cModel::DcAuxI2cModel(RegisterFile& regs, bool gpio_pins) : regs_(regs) {
  for (uint32_t i = 0; i < ra::AUX_CHANNEL_COUNT; ++i) {
    AuxChannel& ch = aux[i];
    regs.on_read(b(ra::aux_reg(i, ra::AUX_ARB_CONTROL)), [&ch](uint32_t, uint32_t stored) {
      // Worked out on each read with the DMCU first, so setting dmcu_owns shows even after
      // software was granted the channel.
      const uint32_t owner = ch.dmcu_owns ? ra::AUX_OWNER_DMCU : ch.sw_owned ? ra::AUX_OWNER_SW : 0;
      return (stored & ~ra::AUX_REG_RW_CNTL_STATUS_MASK) | place(owner, ra::AUX_REG_RW_CNTL_STATUS_MASK);
    });
    regs.on_write(b(ra::aux_reg(i, ra::AUX_ARB_CONTROL)), [this, &ch](uint32_t off, uint32_t v, uint32_t) {
      // Done wins over a request in the same write. A request made while the DMCU owns the channel
      // is not queued; software has to write it again.
      if (v & ra::AUX_SW_DONE_USING_AUX_REG_MASK) {
        ch.sw_owned = false;
        regs_.poke(off, v & ~(ra::AUX_SW_DONE_USING_AUX_REG_MASK | ra::AUX_SW_USE_AUX_REG_REQ_MASK));
      } else if ((v & ra::AUX_SW_USE_AUX_REG_REQ_MASK) && !ch.dmcu_owns) {
        ch.sw_owned = true;
      }
    });
    // Reset done follows the reset bit.
    regs.on_read(b(ra::aux_reg(i, 0)), [](uint32_t, uint32_t stored) {
      return (stored & ~ra::AUX_RESET_DONE_MASK) | ((stored & ra::AUX_RESET_MASK_BIT) ? ra::AUX_RESET_DONE_MASK : 0);
    });
    regs.on_write(b(ra::aux_reg(i, ra::AUX_INTERRUPT_CONTROL)), [this, i](uint32_t off, uint32_t v, uint32_t) {
      if (v & ra::AUX_SW_DONE_ACK_MASK) {
        const uint32_t st = b(ra::aux_reg(i, ra::AUX_SW_STATUS));
        regs_.poke(st, regs_.peek(st) & ~ra::AUX_SW_DONE_MASK);
        // The acknowledge bit is dropped so that a later read-modify-write of this register does
        // not acknowledge a new done.
        regs_.poke(off, v & ~ra::AUX_SW_DONE_ACK_MASK);
      }
    });
    regs.on_write(b(ra::aux_reg(i, ra::AUX_SW_DATA)), [&ch](uint32_t, uint32_t v, uint32_t) {
      const bool aid = v & ra::AUX_SW_AUTOINCREMENT_DISABLE_MASK;
      // A write with the read bit set only prepares reading: it may move rx_ptr but stores no
      // byte.
      if (v & ra::AUX_SW_DATA_RW_MASK) {
        if (aid) ch.rx_ptr = field(v, ra::AUX_SW_INDEX_MASK);
        return;
      }
      if (aid) ch.tx_ptr = field(v, ra::AUX_SW_INDEX_MASK);
      // Bytes past the 32-byte buffer are dropped, while the pointer still advances.
      if (ch.tx_ptr < sizeof ch.tx) ch.tx[ch.tx_ptr] = uint8_t(field(v, ra::AUX_SW_DATA_MASK));
      ++ch.tx_ptr;
    });
    regs.on_read(b(ra::aux_reg(i, ra::AUX_SW_DATA)), [&ch](uint32_t, uint32_t stored) {
      const uint8_t byte = ch.rx_ptr < sizeof ch.rx ? ch.rx[ch.rx_ptr] : 0;
      ++ch.rx_ptr;
      return (stored & ~ra::AUX_SW_DATA_MASK) | place(byte, ra::AUX_SW_DATA_MASK);
    });
    regs.on_write(b(ra::aux_reg(i, ra::AUX_SW_CONTROL)), [this, i](uint32_t off, uint32_t v, uint32_t) {
      if (!(v & ra::AUX_SW_GO_MASK)) return;
      regs_.poke(off, v & ~ra::AUX_SW_GO_MASK);
      aux_go(i, v);
    });
  }

  // The I2C engine.
  regs.on_write(b(ri::mmDC_I2C_DATA), [this](uint32_t, uint32_t v, uint32_t) {
    // The index is loaded before the direction test because one cursor serves both directions.
    if (v & ri::DC_I2C_INDEX_WRITE_MASK) fifo_idx_ = field(v, ri::DC_I2C_INDEX_MASK);
    if (v & ri::DC_I2C_DATA_RW_MASK) return;
    if (fifo_idx_ < sizeof fifo) fifo[fifo_idx_] = uint8_t(field(v, ri::DC_I2C_DATA_MASK));
    ++fifo_idx_;
  });
  regs.on_read(b(ri::mmDC_I2C_DATA), [this](uint32_t, uint32_t stored) {
    const uint8_t byte = fifo_idx_ < sizeof fifo ? fifo[fifo_idx_] : 0;
    ++fifo_idx_;
    return (stored & ~ri::DC_I2C_DATA_MASK) | place(byte, ri::DC_I2C_DATA_MASK);
  });
  regs.on_read(b(ri::mmDC_I2C_ARBITRATION), [this](uint32_t, uint32_t stored) {
    return (stored & ~ri::DC_I2C_REG_RW_CNTL_STATUS_MASK) |
           (i2c_dmcu_owns ? place(ri::DC_I2C_OWNER_DMCU, ri::DC_I2C_REG_RW_CNTL_STATUS_MASK) : 0);
  });
  regs.on_write(b(ri::mmDC_I2C_CONTROL), [this](uint32_t off, uint32_t v, uint32_t) {
    // Handled before go, so a write with both bits clears the old result and keeps the new one.
    if (v & ri::DC_I2C_SW_STATUS_RESET_MASK) {
      const uint32_t st = b(ri::mmDC_I2C_SW_STATUS);
      regs_.poke(st, regs_.peek(st) & ri::DC_I2C_SW_STATUS_MASK);
    }
    if (v & ri::DC_I2C_GO_MASK) {
      regs_.poke(off, v & ~ri::DC_I2C_GO_MASK);
      i2c_go(v);
    }
  });
  regs.on_write(b(ri::mmDC_I2C_MEM_PWR_CNTL), [this](uint32_t, uint32_t v, uint32_t) {
    regs_.poke(b(ri::mmDC_I2C_MEM_PWR_STATUS), (v & ri::DC_I2C_MEM_LIGHT_SLEEP_FORCE_MASK) ? 1 : 0);
  });

  // The GPIO pins of the DDC lines.
  for (uint32_t n = 0; gpio_pins && n < ri::DDC_LINE_COUNT; ++n) {
    const uint32_t mask = rg::mmDC_GPIO_DDC1_MASK + 4 * n;
    auto drive = [this, n, mask](uint32_t, uint32_t, uint32_t) {
      if (line[n]) line[n]->drive(regs_.peek(b(mask)), regs_.peek(b(mask + gp::GPIO_EN)), gp::DDC_CLK_MASK,
                                  gp::DDC_DATA_MASK);
    };
    regs.on_write(b(mask), drive);
    regs.on_write(b(mask + gp::GPIO_A), drive);
    regs.on_write(b(mask + gp::GPIO_EN), drive);
    regs.on_read(b(mask + gp::GPIO_Y), [this, n](uint32_t, uint32_t stored) {
      return line[n] ? line[n]->read_y(stored, gp::DDC_CLK_MASK, gp::DDC_DATA_MASK) : stored;
    });
  }
}

void DcAuxI2cModel::aux_go(uint32_t inst, uint32_t control) {
  AuxChannel& ch = aux[inst];
  const uint32_t status_reg = b(ra::aux_reg(inst, ra::AUX_SW_STATUS));
  const uint32_t wr_bytes = field(control, ra::AUX_SW_WR_BYTES_MASK);
  const uint32_t sent = wr_bytes < sizeof ch.tx ? wr_bytes : sizeof ch.tx;
  // Logged before the fault checks, so requests that time out are recorded too; write_bytes keeps
  // the programmed count even where the data is cut to 32 bytes.
  ch.requests.push_back({wr_bytes, std::vector<uint8_t>(ch.tx, ch.tx + sent)});
  ch.tx_ptr = 0;
  ch.rx_ptr = 0;
  for (uint8_t& r : ch.rx) r = 0;

  if (ch.never_done) {
    regs_.poke(status_reg, 0);
    return;
  }
  if (!ch.hpd) {
    regs_.poke(status_reg, ra::AUX_SW_DONE_MASK | ra::AUX_SW_HPD_DISCON_MASK);
    return;
  }
  if (!ch.sink || sent < 3) {
    regs_.poke(status_reg, ra::AUX_SW_DONE_MASK | ra::AUX_SW_RX_TIMEOUT_MASK);
    return;
  }
  const uint8_t request = ch.tx[0] >> 4;
  // The address has 20 bits: bytes 0x90 0x02 0x02 0x05 give request 9, address 0x202 and length 6.
  const uint32_t address = uint32_t(ch.tx[0] & 0xF) << 16 | uint32_t(ch.tx[1]) << 8 | ch.tx[2];
  // The length byte holds the count less one, so the length reaches at most 256, the size of buf.
  // A three-byte request carries an address only and has length 0.
  const uint32_t length = sent >= 4 ? ch.tx[3] + 1u : 0;
  const bool native = request & 0x8;
  const bool read = native ? request == DpSink::kNativeRead : (request & DpSink::kI2cRead);
  uint8_t buf[256] = {};
  if (!read)
    for (uint32_t k = 0; k < length && 4 + k < sent; ++k) buf[k] = ch.tx[4 + k];
  uint8_t reply = 0;
  const long n = ch.sink->transfer(request, address, buf, length, &reply);
  if (n < 0) {
    regs_.poke(status_reg, ra::AUX_SW_DONE_MASK | (n == -110 ? ra::AUX_SW_RX_TIMEOUT_MASK : ra::AUX_SW_RX_RECV_NO_DET_MASK));
    return;
  }
  ch.rx[0] = uint8_t(reply << 4);
  uint32_t count = 1;
  if (read && reply == DpSink::kAck) {
    for (long k = 0; k < n && k < 16; ++k) ch.rx[1 + k] = buf[k];
    // The reply code counts as a byte: six data bytes read give a count of 7.
    count += uint32_t(n < 16 ? n : 16);
  }
  if (reply == DpSink::kAck && ch.extra_reply_bytes) {
    for (uint32_t k = count; k < count + ch.extra_reply_bytes && k < sizeof ch.rx; ++k) ch.rx[k] = 0xEE;
    // The count grows by the full amount even where the filler stops at the end of rx.
    count += ch.extra_reply_bytes;
  }
  regs_.poke(status_reg, ra::AUX_SW_DONE_MASK | place(count, ra::AUX_SW_REPLY_BYTE_COUNT_MASK));
}

void DcAuxI2cModel::i2c_go(uint32_t control) {
  const uint32_t status_reg = b(ri::mmDC_I2C_SW_STATUS);
  if (i2c_never_done) {
    regs_.poke(status_reg, 1);
    return;
  }
  const uint32_t n = field(control, ri::DC_I2C_DDC_SELECT_MASK);
  const uint32_t count = field(control, ri::DC_I2C_TRANSACTION_COUNT_MASK) + 1;
  DdcLine* l = n < 6 ? line[n] : nullptr;
  uint32_t status = ri::DC_I2C_SW_DONE_MASK;
  // p runs on through the FIFO across transactions. A one-byte write followed by a two-byte read
  // has its addresses at 0 and 2, the written byte at 1 and the read data at 3 and 4.
  uint32_t p = 0;
  if (!l) {
    regs_.poke(status_reg, status | ri::DC_I2C_SW_STOPPED_ON_NACK_MASK);
    return;
  }
  Wire w{l->bus};
  for (uint32_t t = 0; t < count; ++t) {
    const uint32_t tr = regs_.peek(b(ri::mmDC_I2C_TRANSACTION0 + t));
    const bool is_read = tr & ri::DC_I2C_RW_MASK;
    const uint32_t bytes = field(tr, ri::DC_I2C_COUNT_MASK);
    I2cTransaction rec{n, p < sizeof fifo ? fifo[p] : uint8_t(0xFF), {}, is_read ? bytes : 0,
                       bool(tr & ri::DC_I2C_START_MASK), bool(tr & ri::DC_I2C_STOP_MASK), true};
    if (tr & ri::DC_I2C_START_MASK) w.start();
    // Running out of FIFO is handled like a NACK.
    bool ok = p < sizeof fifo && w.put(fifo[p]);
    ++p;
    for (uint32_t k = 0; ok && k < bytes; ++k, ++p) {
      if (p >= sizeof fifo) {
        ok = false;
        break;
      }
      if (is_read) {
        // The last byte read is not acknowledged, which tells the slave to let go of SDA so that a
        // stop can follow.
        fifo[p] = w.get(k + 1 < bytes);
      } else {
        rec.written.push_back(fifo[p]);
        ok = w.put(fifo[p]);
      }
    }
    rec.acked = ok;
    i2c_trace.push_back(rec);
    if (!ok && (tr & ri::DC_I2C_STOP_ON_NACK_MASK)) {
      w.stop();
      status |= ri::DC_I2C_SW_STOPPED_ON_NACK_MASK;
      break;
    }
    if (tr & ri::DC_I2C_STOP_MASK) w.stop();
  }
  if (w.timeout) status |= ri::DC_I2C_SW_TIMEOUT_MASK;
  regs_.poke(status_reg, status);
}

}  // namespace sim
