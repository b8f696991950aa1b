/*
 * Models the I2C controller through which a driver talks to the board's EEPROM. Register hooks
 * feed it: writes of the data command register run byte by byte against the EEPROM, and received
 * bytes wait in a queue that reads of the same register drain. A refused address or byte puts the
 * controller in an aborted state that lasts until the driver reads the clear-interrupt register.
 * Commands are carried out on the spot, so there is no transmit queue.
 */
#include "sim/gpu/smu_i2c_model.h"

#include <map>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/gpu/board_eeprom.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace sim {

namespace r = orv::regs;

SmuI2cModel& SmuI2cModel::attach(Gpu& gpu, BoardEeprom* eeprom) {
  static std::map<Gpu*, std::weak_ptr<SmuI2cModel>> attached;
  // The hooks own the model and the map just observes it, so an entry expires when the hooks go.
  // While the model lives, a second attach swaps the EEPROM and clears the start log, but keeps
  // the controller's other state.
  if (auto old = attached[&gpu].lock()) {
    old->eeprom_ = eeprom;
    old->starts_.clear();
    return *old;
  }
  auto m = std::make_shared<SmuI2cModel>(gpu, eeprom);
  attached[&gpu] = m;
  RegisterFile& regs = gpu.regs();
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_DATA_CMD), [m](uint32_t, uint32_t) -> uint32_t {
    if (m->rx_.empty()) return 0;
    const uint8_t b = m->rx_.front();
    m->rx_.erase(m->rx_.begin());
    return b;
  });
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_INTR_STAT), [m](uint32_t, uint32_t) { return m->intr_; });
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_CLR_INTR), [m](uint32_t, uint32_t) -> uint32_t {
    // Reading also wipes the abort source, so a driver that wants the cause must read that first.
    // Clearing aborted_ lets data_cmd accept commands again.
    m->intr_ = 0;
    m->abort_source_ = 0;
    m->aborted_ = false;
    return 0;
  });
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_CLR_ACTIVITY), [m](uint32_t, uint32_t) -> uint32_t {
    return m->eeprom_ && m->eeprom_->stuck() ? r::CKSVII2C_ACTIVITY : 0;
  });
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_STATUS), [m](uint32_t, uint32_t) -> uint32_t {
    if (m->eeprom_ && m->eeprom_->stuck()) return 0;
    return r::CKSVII2C_STATUS_TFNF | r::CKSVII2C_STATUS_TFE | (m->rx_.empty() ? 0 : r::CKSVII2C_STATUS_RFNE);
  });
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_TX_ABRT_SOURCE), [m](uint32_t, uint32_t) { return m->abort_source_; });
  regs.on_read(m->reg(r::smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS), [m](uint32_t, uint32_t) -> uint32_t {
    return m->enabled_ ? r::CKSVII2C_ENABLE_STATUS_EN : 0;
  });
  regs.on_write(m->reg(r::smuio_z20_mmCKSVII2C_IC_ENABLE), [m](uint32_t, uint32_t v, uint32_t) { m->set_enable(v); });
  regs.on_write(m->reg(r::smuio_z20_mmCKSVII2C_IC_DATA_CMD), [m](uint32_t, uint32_t v, uint32_t) { m->data_cmd(v); });
  regs.on_write(m->reg(r::smuio_z20_mmSMUIO_PWRMGT), [m](uint32_t, uint32_t, uint32_t) { ++m->clock_gate_writes_; });
  return *m;
}

SmuI2cModel::SmuI2cModel(Gpu& gpu, BoardEeprom* eeprom) : gpu_(gpu), eeprom_(eeprom) {}

uint32_t SmuI2cModel::reg(uint32_t off) const { return 4 * (gpu_.profile().base(orv::SMUIO_HWIP, 0, 0) + off); }

uint64_t SmuI2cModel::now() const {
  Machine* m = Machine::current();
  return m ? m->now_ns() : 0;
}

void SmuI2cModel::set_enable(uint32_t v) {
  if ((v & r::CKSVII2C_ENABLE_ABORT) || !(v & r::CKSVII2C_ENABLE_EN)) {
    // An abort or a disable ends the transaction without a stop: a page
    // write in progress is not committed.
    if (in_transfer_ && eeprom_) eeprom_->abort();
    in_transfer_ = false;
  }
  // Disabling drops unread bytes; an abort with the enable bit still set keeps them.
  if (!(v & r::CKSVII2C_ENABLE_EN)) rx_.clear();
  enabled_ = v & r::CKSVII2C_ENABLE_EN;
  // The abort bit clears itself once the abort is done.
  gpu_.regs().poke(reg(r::smuio_z20_mmCKSVII2C_IC_ENABLE), v & ~r::CKSVII2C_ENABLE_ABORT);
}

void SmuI2cModel::nak(uint32_t source) {
  abort_source_ |= source;
  intr_ |= r::CKSVII2C_INTR_TX_ABRT;
  aborted_ = true;
  if (eeprom_) eeprom_->abort();
  in_transfer_ = false;
}

void SmuI2cModel::data_cmd(uint32_t v) {
  // After a refusal the rest of a queued transfer is ignored, so its bytes can't start a new
  // transaction.
  if (!enabled_ || aborted_) return;
  if (eeprom_ && eeprom_->stuck()) return;   // nothing leaves the FIFO
  const bool read = v & r::CKSVII2C_DATA_CMD_READ;
  // A change of direction needs a new start even without the restart bit. Two offset bytes written
  // and then a read make two starts: one at the first write, one at the read.
  if (!in_transfer_ || (v & r::CKSVII2C_DATA_CMD_RESTART) || read != reading_) {
    const uint8_t addr7 = uint8_t(gpu_.regs().peek(reg(r::smuio_z20_mmCKSVII2C_IC_TAR)) & 0x7F);
    const bool acked = eeprom_ && eeprom_->start(addr7, read, now());
    // Logged before the check, so refused starts are recorded too.
    starts_.push_back({addr7, read, acked, (v & r::CKSVII2C_DATA_CMD_RESTART) != 0});
    if (!acked) {
      nak(r::CKSVII2C_ABRT_7B_ADDR_NOACK);
      return;
    }
    in_transfer_ = true;
    reading_ = read;
  }
  if (read) {
    rx_.push_back(eeprom_->read_byte());
  } else if (!eeprom_->write_byte(uint8_t(v))) {
    nak(r::CKSVII2C_ABRT_TXDATA_NOACK);
    return;
  }
  // Counts bytes that got through; a refused one has returned above.
  ++data_bytes_;
  if (v & r::CKSVII2C_DATA_CMD_STOP) {
    // The stop follows the byte that carries its flag, so that byte still belongs to the
    // transaction.
    eeprom_->stop(now());
    in_transfer_ = false;
  }
}

}  // namespace sim
