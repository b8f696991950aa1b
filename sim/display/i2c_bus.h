// An open-drain I2C bus: SDA and SCL are the AND of what the master (a
// bit-banged adapter) and the slaves drive.  Slaves see start, stop, address,
// data and acknowledge events as the lines move; they can stretch the clock,
// NAK, or hold SDA low until clocked free.  Time is the machine's virtual
// clock, so stretching is measured in the same time the driver's delays use.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

class I2cSlave {
 public:
  virtual ~I2cSlave() = default;
  // Addressed (after a start): whether to acknowledge.
  virtual bool address(bool read) { return true; }
  // A byte written by the master: whether to acknowledge.
  virtual bool write(uint8_t byte) { return true; }
  // The next byte the master reads.
  virtual uint8_t read() { return 0xff; }
  virtual void stop() {}
  // Nanoseconds to hold SCL low after each release while addressed.
  uint64_t stretch_ns = 0;
};

// A slave scripted byte by byte: reads come from `reads` in order (0xff once
// used up), writes are recorded, and `nak_write_at` names write indexes to NAK.
class ScriptedSlave : public I2cSlave {
 public:
  std::vector<uint8_t> reads;
  std::vector<uint8_t> written;
  std::vector<size_t> nak_write_at;
  bool ack_address = true;
  size_t next_read = 0;
  bool address(bool) override { return ack_address; }
  bool write(uint8_t byte) override;
  uint8_t read() override { return next_read < reads.size() ? reads[next_read++] : 0xff; }
};

// A register file behind an offset pointer: the first written byte sets the
// offset, further bytes write registers (where `writable` allows), reads run
// from the offset on.  `on_write` sees each register write.
class RegisterSlave : public I2cSlave {
 public:
  uint8_t regs[256] = {};
  bool writable[256] = {};
  std::function<void(uint8_t offset, uint8_t value)> on_write;
  std::function<uint8_t(uint8_t offset)> on_read;  // overrides regs when set
  uint8_t offset = 0;
  bool address(bool read) override {
    first_ = !read;
    return true;
  }
  bool write(uint8_t byte) override;
  uint8_t read() override;

 private:
  bool first_ = false;
};

// The EDID EEPROM at 0x50 and its segment pointer at 0x30: a read of 0x50
// at offset o in segment s returns byte s * 256 + o; the segment pointer
// drops back to 0 at every stop.
class EdidEeprom {
 public:
  std::vector<uint8_t> data;  // whole 128-byte blocks
  uint8_t segment = 0;
  uint8_t offset = 0;
  class Segment : public I2cSlave {
   public:
    explicit Segment(EdidEeprom* e) : e_(e) {}
    bool address(bool read) override { return !read; }
    bool write(uint8_t byte) override {
      e_->segment = byte;
      return true;
    }
    void stop() override { e_->segment = 0; }
   private:
    EdidEeprom* e_;
  };
  class Data : public I2cSlave {
   public:
    explicit Data(EdidEeprom* e) : e_(e) {}
    // No monitor (no EDID bytes): nothing answers at the address.
    bool address(bool read) override {
      first_ = !read;
      return !e_->data.empty();
    }
    bool write(uint8_t byte) override {
      if (first_) e_->offset = byte;
      first_ = false;
      return true;
    }
    uint8_t read() override {
      const size_t at = e_->segment * 256u + e_->offset++;
      return at < e_->data.size() ? e_->data[at] : 0xff;
    }
    void stop() override { e_->segment = 0; }
   private:
    EdidEeprom* e_;
    bool first_ = false;
  };
  Segment segment_slave{this};
  Data data_slave{this};
};

class I2cBus {
 public:
  enum class Event { kStart, kStop, kAddress, kWrite, kRead };
  struct Record {
    Event event;
    uint8_t byte;  // the address byte (with the read bit) or the data byte
    bool ack;      // the receiver's acknowledge
  };

  // 7-bit, or 10-bit when ten_bit.
  void attach(uint16_t address, I2cSlave* slave, bool ten_bit = false);
  void detach(uint16_t address, bool ten_bit = false);

  // The master's line drivers and the levels it reads.
  void set_sda(int level);
  void set_scl(int level);
  int sda();
  int scl();

  // Accessors with the bit-banged adapter's signatures; data is the bus.
  static void setsda_cb(void* bus, int state) { static_cast<I2cBus*>(bus)->set_sda(state); }
  static void setscl_cb(void* bus, int state) { static_cast<I2cBus*>(bus)->set_scl(state); }
  static int getsda_cb(void* bus) { return static_cast<I2cBus*>(bus)->sda(); }
  static int getscl_cb(void* bus) { return static_cast<I2cBus*>(bus)->scl(); }

  // Faults: SDA held low until this many SCL rising edges have passed (a
  // slave cut off in the middle of a byte); SCL held low for good.
  int stuck_sda_clocks = 0;
  bool stuck_scl = false;

  std::vector<Record> trace;
  int count(Event e) const;
  // Whether the master drives neither line.
  bool master_released() const { return m_sda_ && m_scl_; }

 private:
  enum class Phase { kIdle, kAddress, kAddress2, kWrite, kRead, kIgnore };
  void update();
  bool line_sda() const;
  bool line_scl();
  void on_start();
  void on_stop();
  void on_rise();
  void on_fall();
  I2cSlave* selected_ = nullptr;
  std::map<uint32_t, I2cSlave*> slaves_;  // 7-bit, or 0x10000 | 10-bit
  I2cSlave* last_ten_bit_ = nullptr;
  bool m_sda_ = true, m_scl_ = true;  // the master's drivers: true released
  bool s_sda_low_ = false;            // a slave pulls SDA
  uint64_t stretch_until_ = 0;
  bool prev_sda_ = true, prev_scl_ = true;
  Phase phase_ = Phase::kIdle;
  int bit_ = 0;         // bits clocked of the current byte (9 = the ack clock)
  uint8_t shift_ = 0;
  uint8_t first_ten_ = 0;
  bool ack_ = false;
  bool master_ack_ = false;
};

}  // namespace sim
