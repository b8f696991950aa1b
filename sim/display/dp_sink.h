// A DisplayPort sink on the AUX channel: a DPCD register space answered by
// native reads and writes, and I2C devices behind the sink (the EDID EEPROM
// at 0x50) reached by I2C-over-AUX transactions, with the middle-of-
// transaction flag keeping the I2C transaction open.  A script of faults,
// one step per transaction, makes the sink DEFER, NACK, time out, stay busy,
// answer short or with an invalid reply code; every transaction is traced.
#pragma once

#include <stdint.h>
#include <stddef.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/display/dsc_decoder.h"
#include "sim/display/i2c_bus.h"
#include "sim/display/monitor.h"

namespace sim {

class DpSink {
 public:
  static constexpr uint32_t kDpcdSize = 0x100000;  // 20-bit addresses
  static constexpr uint32_t kDpcdPsrSupport = 0x070;   // PSR version, then its capabilities

  // Request and reply codes as on the wire.
  static constexpr uint8_t kI2cWrite = 0x0, kI2cRead = 0x1, kI2cWriteStatusUpdate = 0x2, kI2cMot = 0x4;
  static constexpr uint8_t kNativeWrite = 0x8, kNativeRead = 0x9;
  static constexpr uint8_t kAck = 0x0, kNativeNack = 0x1, kNativeDefer = 0x2, kI2cNack = 0x4, kI2cDefer = 0x8;

  enum class Fault {
    kNone,          // answer normally
    kNativeDefer,   // native DEFER, nothing moved
    kNativeNack,    // native NACK
    kTimeout,       // the callback reports -110
    kBusy,          // the callback reports -16
    kError,         // the callback reports `error`
    kI2cDefer,      // native ACK, I2C DEFER
    kI2cNack,       // native ACK, I2C NACK
    kShort,         // ACK, but only `short_len` bytes moved
    kInvalidNative, // reply code 0x3
    kInvalidI2c,    // native ACK with I2C reply 0xC
  };
  struct Step {
    Fault fault = Fault::kNone;
    int repeat = 1;
    int short_len = 0;
    int error = 0;
  };
  // Consumed one step per transaction, front first; empty means kNone.
  std::deque<Step> script;
  void add(Fault f, int repeat = 1, int short_len = 0) { script.push_back(Step{f, repeat, short_len, 0}); }

  struct Transaction {
    uint8_t request;
    uint32_t address;
    size_t size;
    uint8_t reply;
    long result;
    uint64_t time_ns;
    std::vector<uint8_t> data;  // written, or read back
  };
  std::vector<Transaction> trace;

  // Link training as the sink answers it, once `training.enabled` is set
  // (otherwise the status bytes hold what a test loaded).  A write of the
  // link rate or lane count drops the link: lane status, alignment and
  // requests go to 0.  While a training pattern is set, each write of the
  // pattern or the lane bytes updates the link status: with pattern 1 a lane
  // of the set lane count has clock recovery once its voltage swing reaches
  // the sink's; with patterns 2, 3 and 4 such a lane also has channel
  // equalisation and symbol lock once its pre-emphasis equals the sink's,
  // and interlane alignment follows when every set lane has them.  The
  // adjust requests always ask for the sink's levels.  Link settings the
  // sink's capabilities do not allow train no lane.  Pattern 0 leaves the
  // status as it is (the link stays up).
  enum class LockFault {
    kNone,
    kClockRecovery,  // clock recovery never comes
    kChannelEq,      // clock recovery does, equalisation and symbol lock never
  };
  struct Training {
    bool enabled = false;
    uint8_t swing[4] = {};          // voltage swing level each lane needs (0-3)
    uint8_t pre_emphasis[4] = {};   // pre-emphasis level each lane needs (0-3)
    LockFault never_locks = LockFault::kNone;
  };
  Training training;
  // Training at this link-rate code or above never gets clock recovery on
  // any lane (0: every rate the capabilities allow trains), so a source
  // that starts at the highest rate must fall back to a lower one.
  uint8_t fail_rate = 0;
  // Each training-pattern step the sink saw (pattern or lane-byte writes
  // while a pattern is set): the link settings, the pattern, the drive
  // levels of lane 0 and what the link status then said.
  struct TrainingStep {
    uint8_t rate, lanes, pattern, lane0_set;
    bool clock_recovery, aligned;
  };
  std::vector<TrainingStep> training_trace;
  // One line per training attempt (a run of steps at the same link
  // settings): "4 lanes at 0x0a: patterns 1 2, trained" or "..., failed".
  std::vector<std::string> training_summary() const;

  std::vector<uint8_t> dpcd = std::vector<uint8_t>(kDpcdSize, 0);
  // The DSC decoder (capabilities at DPCD 0x060-0x06F) takes a compressed
  // stream only when its enable bit (DPCD 0x160 bit 0) was set before the
  // stream's video started and has stayed set since: an enable written
  // while the video runs leaves it off until the stream starts again.
  static constexpr uint32_t kDpcdDscCaps = 0x060, kDpcdDscEnable = 0x160;
  bool dsc_enabled() const { return dpcd[kDpcdDscEnable] & 1; }
  // Whether the enable was set (and has stayed set) no later than the
  // virtual time `video_started_ns`.
  bool dsc_enabled_before(uint64_t video_started_ns) const {
    return dsc_enabled() && dsc_enabled_at_ns_ <= video_started_ns;
  }
  void load(uint32_t address, const std::vector<uint8_t>& bytes);
  // Another monitor's receiver on the connector: every register, the
  // branch, decoder and link state, the callbacks and the fault knobs of
  // the one before are gone.  What belongs to the connector stays: the
  // line's I2C devices (its EDID EEPROM), the clock, an eDP panel's power,
  // and the traces of what went over the AUX pair.
  void replace_receiver();

  // Bytes the I2C side moves per transaction at most (a sink with a small
  // buffer answers I2C reads and writes in part).
  size_t i2c_read_limit = 16;
  size_t i2c_write_limit = 16;

  void attach_i2c(uint16_t address, I2cSlave* slave) { i2c_[address] = slave; }

  // Sees each byte a native write stores (after it is stored).
  std::function<void(uint32_t address, uint8_t value)> on_write;
  // Answers a native read of one byte instead of the register space.
  std::function<bool(uint32_t address, uint8_t* value)> on_read;
  // Native requests it returns true for are answered NACK (a register the
  // sink refuses).
  std::function<bool(uint8_t request, uint32_t address)> refuse;
  // An eDP panel's power: while it says false the receiver is off and
  // every transaction times out (unset: always powered).
  std::function<bool()> powered;
  // False while the monitor is pulled from its connector: nothing is on
  // the AUX pair, every transaction times out.
  bool attached = true;
  // The virtual clock stamped on each transaction.
  std::function<uint64_t()> clock;

  // One AUX transaction: stores the reply code and returns the bytes moved
  // or a negative error, as the driver's transfer callback must.
  long transfer(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, uint8_t* reply);

  int count_requests(uint8_t request) const;

 private:
  uint8_t read_byte(uint32_t address) const;   // a native read's byte
  long native(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, size_t limit);
  void train(bool settings_changed);
  long i2c(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, size_t limit, uint8_t* reply);
  void i2c_stop();
  std::map<uint16_t, I2cSlave*> i2c_;
  I2cSlave* open_ = nullptr;  // the I2C device of the open transaction
  uint16_t open_address_ = 0;
  bool open_read_ = false;
  uint64_t dsc_enabled_at_ns_ = 0;   // when the DSC enable last went from clear to set
};

// What a single-stream DisplayPort source sends a sink besides the timing:
// the link its PHY runs, the stream's uncompressed bits per pixel (the
// encoder's pixel format), the video M and N of its main stream
// attributes, whether it is compressed, and then the picture parameter set
// the stream encoder sends (empty: none), the one the source's DSC encoders
// are programmed with for the whole picture, or why the encoders cannot be
// running it (`engine_problem`, empty when they can).
struct DpStream {
  WireTiming timing;
  // When the stream encoder last started the video (its video stream
  // enable, as the blank and unblank steps switch it), virtual ns.
  uint64_t video_started_ns = 0;
  // The PHY the transmitter drives: its lanes and its symbol clock (kHz,
  // the link rate / 10); 0 where the model does not know them, and the
  // receiver's DPCD settings stand for them.
  uint32_t phy_lanes = 0, phy_symbol_khz = 0;
  uint32_t bits_per_pixel = 24;
  // The video M and N the stream encoder sends (`m_n_known`), from which
  // the sink rebuilds the pixel clock as M x the symbol clock / N, doubled
  // once per step of the encoder's N multiply (which a source that counts M
  // at half the pixel rate, two pixels a clock, sets); else
  // the encoder table derives them from the link rate it was given
  // (`table_link_khz`, the symbol clock it was given; 0 unknown).
  bool m_n_known = false;
  uint32_t vid_m = 0, vid_n = 0, vid_n_multiply = 0;
  uint32_t table_link_khz = 0;
  bool compressed = false;
  std::vector<uint8_t> pps;
  DscPps engine;
  std::string engine_problem;
};

// A sink's verdict on such a stream, once its EDID offers the timing:
// empty when it shows the picture, else why not.  The PHY must run the
// link rate and lanes the receiver was set to (DPCD link rate and lane
// count); the stream must fit the link (8 payload bits of 10 a lane)
// uncompressed, or compressed at its PPS bits per pixel; the M/N it sends
// must give the pixel clock within 0.5 %.  A compressed stream needs the
// sink's DSC decoder: it shows only when its decoder was enabled before the
// stream's video started, the received PPS is one it decodes
// (dsc_decoder.h) for the timing and equals the encoder's.
std::string dp_stream_verdict(const DpSink& sink, const DpStream& s);
// "off" while the sink's decoder takes no compressed stream of `s`, else
// the bits per pixel and slices of the PPS it receives: "DSC 12.000 bpp,
// 4 slices".
std::string dp_dsc_summary(const DpSink& sink, const DpStream& s);

// Makes `sink` the fixture monitor's DisplayPort receiver (or an eDP
// panel's): DPCD 1.2 capabilities (2.7 Gbps, four lanes, enhanced framing,
// 0.5 % down-spread), one sink, its EDID EEPROM reached by I2C-over-AUX,
// and link training that locks once the source drives voltage swing 1.
void set_up_dp_monitor(DpSink& sink, EdidEeprom& edid, bool edp);

// What a DisplayPort receiver makes of a TMDS signal (a DVI or HDMI encoder
// driving its connector's main-link pins, as a DP++ adaptor would take):
// nothing, its input locks only to a DisplayPort main link, so the monitor
// stays dark.  Empty while no receiver is attached (the monitor pulled, or
// an adaptor in its place, which takes the TMDS signal).
std::string dp_tmds_verdict(const DpSink& sink);

}  // namespace sim
