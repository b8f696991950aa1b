// The open-drain I2C bus model: edge detection on the combined lines and the
// slave side of each byte.
#include "sim/display/i2c_bus.h"

#include <algorithm>
#include <set>

#include "sim/machine.h"

namespace sim {

namespace {
// Turns the levels a bit-banging master drives into bus events and plays the slave side of each
// byte. The master's setters and getters run update(), which compares the combined lines with
// those last seen and calls the start, stop, rise or fall handler. Rising SCL edges count bits and
// sample SDA; falling edges change what the slave drives and move the phase on. Passing time
// triggers nothing by itself, so the end of a clock stretch is noticed at the next call.
uint64_t now() { return Machine::current() ? Machine::current()->now_ns() : 0; }
constexpr uint32_t kTenBit = 0x10000;
}  // namespace

bool ScriptedSlave::write(uint8_t byte) {
  const size_t at = written.size();
  written.push_back(byte);
  // The index counts from the start of `written`, across transfers, and a NAKed byte is still
  // recorded.
  return std::find(nak_write_at.begin(), nak_write_at.end(), at) == nak_write_at.end();
}

bool RegisterSlave::write(uint8_t byte) {
  if (first_) {
    offset = byte;
    first_ = false;
    return true;
  }
  if (writable[offset]) regs[offset] = byte;
  // Runs even where `writable` refuses the store, and before the offset moves on, which wraps from
  // 0xff to 0.
  if (on_write) on_write(offset, byte);
  ++offset;
  return true;
}

uint8_t RegisterSlave::read() {
  const uint8_t at = offset++;
  return on_read ? on_read(at) : regs[at];
}

void I2cBus::attach(uint16_t address, I2cSlave* slave, bool ten_bit) {
  slaves_[ten_bit ? kTenBit | address : address] = slave;
}
void I2cBus::detach(uint16_t address, bool ten_bit) { slaves_.erase(ten_bit ? kTenBit | address : address); }

int I2cBus::count(Event e) const {
  return static_cast<int>(std::count_if(trace.begin(), trace.end(), [e](const Record& r) { return r.event == e; }));
}

bool I2cBus::line_sda() const { return m_sda_ && !s_sda_low_ && stuck_sda_clocks == 0; }
bool I2cBus::line_scl() { return m_scl_ && !stuck_scl && now() >= stretch_until_; }

void I2cBus::set_sda(int level) {
  update();
  m_sda_ = level != 0;
  update();
}

void I2cBus::set_scl(int level) {
  update();
  const bool was = m_scl_;
  m_scl_ = level != 0;
  // Set before the second update(), so SCL still reads low and the slave's rising edge waits for a
  // call after the stretch ends.
  if (!was && m_scl_ && selected_ && selected_->stretch_ns && (phase_ == Phase::kRead || phase_ == Phase::kWrite)) stretch_until_ = now() + selected_->stretch_ns;
  update();
}

int I2cBus::sda() {
  update();
  return line_sda();
}
int I2cBus::scl() {
  update();
  return line_scl();
}

void I2cBus::update() {
  const bool scl = line_scl();
  const bool sda = line_sda();
  if (scl && prev_scl_ && sda != prev_sda_) {
    prev_sda_ = sda;
    if (sda)
      on_stop();
    else
      on_start();
  } else if (scl != prev_scl_) {
    prev_scl_ = scl;
    prev_sda_ = sda;
    if (scl)
      on_rise();
    else
      on_fall();
  }
  // A handler may itself move SDA, as when the last stuck clock frees it with SCL high; sampling
  // again keeps that from passing for a stop.
  prev_sda_ = line_sda();
  prev_scl_ = line_scl();
}

void I2cBus::on_start() {
  trace.push_back({Event::kStart, 0, false});
  phase_ = Phase::kAddress;
  bit_ = 0;
  shift_ = 0;
  s_sda_low_ = false;
  selected_ = nullptr;
}

void I2cBus::on_stop() {
  trace.push_back({Event::kStop, 0, false});
  phase_ = Phase::kIdle;
  s_sda_low_ = false;
  selected_ = nullptr;
  last_ten_bit_ = nullptr;
  // Every attached slave hears the stop, addressed or not, but one attached at several addresses
  // hears it once.
  std::set<I2cSlave*> seen;
  for (auto& [addr, slave] : slaves_)
    if (seen.insert(slave).second) slave->stop();
}

void I2cBus::on_rise() {
  if (stuck_sda_clocks > 0) --stuck_sda_clocks;
  if (phase_ == Phase::kIdle || phase_ == Phase::kIgnore) return;
  ++bit_;
  const bool receiving = phase_ != Phase::kRead;
  if (receiving && bit_ <= 8) shift_ = static_cast<uint8_t>((shift_ << 1) | (line_sda() ? 1 : 0));
  if (!receiving && bit_ == 9) {
    master_ack_ = !line_sda();
    trace.push_back({Event::kRead, shift_, master_ack_});
  }
}

void I2cBus::on_fall() {
  if (phase_ == Phase::kIdle || phase_ == Phase::kIgnore) return;
  if (phase_ == Phase::kRead) {
    if (bit_ >= 1 && bit_ <= 7) {
      // Bit 7 went out when the byte was loaded, so the fall after clock 1 puts out bit 6: for
      // 0xA5 that is 0, and SDA is pulled low.
      s_sda_low_ = !((shift_ >> (7 - bit_)) & 1);
    } else if (bit_ == 8) {
      s_sda_low_ = false;  // the master acknowledges
    } else if (bit_ == 9) {
      bit_ = 0;
      if (master_ack_) {
        shift_ = selected_->read();
        s_sda_low_ = !(shift_ & 0x80);
      } else {
        s_sda_low_ = false;
        phase_ = Phase::kIgnore;
      }
    }
    return;
  }
  if (bit_ == 8) {
    const uint8_t byte = shift_;
    ack_ = false;
    if (phase_ == Phase::kAddress) {
      const bool read = byte & 1;
      if ((byte & 0xf8) == 0xf0) {
        first_ten_ = byte;
        if (read) {
          // A ten-bit read repeats only the first address byte after a repeated start, so it
          // relies on the slave remembered since the last stop.
          ack_ = last_ten_bit_ && last_ten_bit_->address(true);
          if (ack_) selected_ = last_ten_bit_;
        } else {
          for (auto& [addr, slave] : slaves_)
            if ((addr & kTenBit) && ((addr >> 8) & 3) == ((byte >> 1) & 3)) ack_ = true;
        }
      } else {
        auto it = slaves_.find(byte >> 1);
        ack_ = it != slaves_.end() && it->second->address(read);
        if (ack_) selected_ = it->second;
      }
      trace.push_back({Event::kAddress, byte, ack_});
    } else if (phase_ == Phase::kAddress2) {
      // First byte 0xF4 gives high bits 2, so a second byte 0xA5 makes address 0x2A5, stored under
      // key 0x102A5.
      const uint32_t full = static_cast<uint32_t>(((first_ten_ >> 1) & 3) << 8) | byte;
      auto it = slaves_.find(kTenBit | full);
      ack_ = it != slaves_.end() && it->second->address(false);
      if (ack_) selected_ = last_ten_bit_ = it->second;
      trace.push_back({Event::kAddress, byte, ack_});
    } else {
      ack_ = selected_ && selected_->write(byte);
      trace.push_back({Event::kWrite, byte, ack_});
    }
    s_sda_low_ = ack_;
  } else if (bit_ == 9) {
    s_sda_low_ = false;
    bit_ = 0;
    shift_ = 0;
    if (!ack_) {
      // A NAKed data byte leaves the slave selected for further writes; a NAKed address is ignored
      // until the next start.
      phase_ = phase_ == Phase::kWrite ? Phase::kWrite : Phase::kIgnore;
      return;
    }
    if (phase_ == Phase::kAddress) {
      const uint8_t byte = trace.back().byte;
      if ((byte & 0xf8) == 0xf0 && !(byte & 1)) {
        phase_ = Phase::kAddress2;
      } else if (byte & 1) {
        phase_ = Phase::kRead;
        shift_ = selected_->read();
        s_sda_low_ = !(shift_ & 0x80);
      } else {
        phase_ = Phase::kWrite;
      }
    } else if (phase_ == Phase::kAddress2) {
      phase_ = Phase::kWrite;
    }
  }
}

}  // namespace sim
