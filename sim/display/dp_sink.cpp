/*
 * Answers AUX transactions against a simulated DPCD and the I2C devices behind it, and judges
 * whether the resulting receiver state can show a given stream. transfer() applies scripted faults
 * and power, then routes a request to native() or i2c() and records the outcome in the trace.
 * Native writes store bytes and, when they touch the link or training registers, run train(),
 * which turns the source's settings into status bytes for the next read. The verdict functions
 * later read the same registers plus the DSC enable time that native() stamps, so they depend on
 * the writes having gone through transfer().
 */
#include "sim/display/dp_sink.h"

#include <cstdio>
#include <string.h>

#include <set>
#include <utility>

#include "include/drm/drm_dp_helper.h"

namespace sim {

using namespace orv;

namespace {
// DPCD fields the shared header leaves to the sources that use them.
constexpr uint32_t kSinkStatus = 0x205, kSetPower = 0x600;
// The event status indicators' sink count and lane status (DPCD 1.2).
constexpr uint32_t kSinkCountEsi = 0x2002, kLaneStatusEsi = 0x200C;
constexpr uint8_t kReceivePort0InSync = 0x01, kEnhancedFrameCap = 0x80, kDownspread05 = 0x01,
                  kPowerD0 = 0x01;
bool valid_rate(uint8_t code) { return code == 0x06 || code == 0x0A || code == 0x14 || code == 0x1E; }
bool valid_lanes(uint8_t n) { return n == 1 || n == 2 || n == 4; }
}  // namespace

// Runs after the written bytes are stored, so it sees rate, lane count, pattern and drive levels
// as they stand after the whole write. With settings_changed the old lock is cleared first, even
// when no pattern is set.
void DpSink::train(bool settings_changed) {
  if (settings_changed)
    for (uint32_t a = DP_LANE0_1_STATUS; a <= DP_ADJUST_REQUEST_LANE2_3; ++a)
      if (a != DP_LANE_ALIGN_STATUS_UPDATED + 1) dpcd[a] = 0;   // the sink status byte stays
  const uint8_t pattern = dpcd[DP_TRAINING_PATTERN_SET] & DP_TRAINING_PATTERN_MASK;
  // Pattern 0 leaves the status alone and adds no trace step, so the trace holds steps with a
  // nonzero pattern only.
  if (pattern == DP_TRAINING_PATTERN_DISABLE) return;
  const uint8_t rate = dpcd[DP_LINK_BW_SET];
  const uint8_t lanes = dpcd[DP_LANE_COUNT_SET] & DP_LANE_COUNT_MASK;
  // Rate codes compare directly because they grow with the rate: 0x0A passes a maximum of 0x0A,
  // 0x14 does not. The lane maximum is masked because its byte also carries capability flags.
  const bool usable = valid_rate(rate) && rate <= dpcd[DP_MAX_LINK_RATE] && valid_lanes(lanes) &&
                      lanes <= (dpcd[DP_MAX_LANE_COUNT] & DP_LANE_COUNT_MASK);
  const bool eq_pattern = pattern == DP_TRAINING_PATTERN_2 || pattern == DP_TRAINING_PATTERN_3 ||
                          pattern == DP_TRAINING_PATTERN_4;
  uint8_t status[4] = {}, request[4] = {};
  bool aligned = usable && eq_pattern;
  for (int l = 0; l < 4; ++l) {
    // Lanes outside the set count keep zero status and zero requests, and do not hold back
    // alignment.
    if (l >= lanes) continue;
    // Filled in before the usable check, so a source with settings the sink cannot train on still
    // reads the wanted levels. Swing 1 with pre-emphasis 0 gives 0x1, or 0x11 for a pair of lanes.
    request[l] = uint8_t((training.swing[l] & 3) | (training.pre_emphasis[l] & 3) << 2);
    if (!usable) continue;
    const uint8_t set = dpcd[DP_TRAINING_LANE0_SET + l];
    const uint8_t swing = set & DP_TRAIN_VOLTAGE_SWING_MASK;
    const uint8_t pre = (set & DP_TRAIN_PRE_EMPHASIS_MASK) >> DP_TRAIN_PRE_EMPHASIS_SHIFT;
    // Swing may exceed the needed level, while pre-emphasis below must match exactly. A fail_rate
    // of 0x14 blocks both 0x14 and 0x1E but lets 0x0A lock.
    const bool cr = swing >= training.swing[l] && training.never_locks != LockFault::kClockRecovery &&
                    !(fail_rate && rate >= fail_rate);
    const bool eq = cr && eq_pattern && pre == training.pre_emphasis[l] && training.never_locks == LockFault::kNone;
    status[l] = uint8_t((cr ? DP_LANE_CR_DONE : 0) | (eq ? DP_LANE_CHANNEL_EQ_DONE | DP_LANE_SYMBOL_LOCKED : 0));
    aligned = aligned && eq;
  }
  // Each byte packs two lanes, the lower one in the low nibble. Two lanes with only clock recovery
  // read 0x11; with equalisation and symbol lock as well they read 0x77.
  dpcd[DP_LANE0_1_STATUS] = uint8_t(status[0] | status[1] << 4);
  dpcd[DP_LANE2_3_STATUS] = uint8_t(status[2] | status[3] << 4);
  dpcd[DP_LANE_ALIGN_STATUS_UPDATED] =
      uint8_t((dpcd[DP_LANE_ALIGN_STATUS_UPDATED] & ~DP_INTERLANE_ALIGN_DONE) | (aligned ? DP_INTERLANE_ALIGN_DONE : 0));
  dpcd[DP_ADJUST_REQUEST_LANE0_1] = uint8_t(request[0] | request[1] << 4);
  dpcd[DP_ADJUST_REQUEST_LANE2_3] = uint8_t(request[2] | request[3] << 4);
  // The receive port is in sync once the link is aligned.
  dpcd[kSinkStatus] = uint8_t((dpcd[kSinkStatus] & ~kReceivePort0InSync) | (aligned ? kReceivePort0InSync : 0));
  // Starting from lanes > 0 keeps a zero lane count from passing as recovered. The bound of 4
  // protects status[], since the masked lane count can hold larger values.
  bool cr_all = lanes > 0;
  for (int l = 0; l < lanes && l < 4; ++l) cr_all = cr_all && (status[l] & DP_LANE_CR_DONE);
  training_trace.push_back({rate, lanes, pattern, dpcd[DP_TRAINING_LANE0_SET], cr_all, aligned});
}

// Walks the trace in runs: i marks the start of an attempt, j the step after its end. The first
// step always belongs to its own run, so j moves past i and the loop ends.
std::vector<std::string> DpSink::training_summary() const {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < training_trace.size()) {
    const TrainingStep& first = training_trace[i];
    std::string patterns;
    bool aligned = false;
    uint8_t last_pattern = 0;
    size_t j = i;
    for (; j < training_trace.size() && training_trace[j].rate == first.rate &&
           training_trace[j].lanes == first.lanes;
         ++j) {
      const TrainingStep& s = training_trace[j];
      // A step that goes back to pattern 1 starts a new attempt.
      if (j > i && s.pattern == DP_TRAINING_PATTERN_1 && last_pattern != DP_TRAINING_PATTERN_1) break;
      // Repeats collapse, so steps 1 1 1 2 2 print as "1 2". Starting last_pattern at 0 works
      // because train() never records pattern 0.
      if (s.pattern != last_pattern) patterns += " " + std::to_string(s.pattern);
      last_pattern = s.pattern;
      // The last step decides the outcome: an alignment reached and then lost counts as failed.
      aligned = s.aligned;
    }
    char head[64];
    std::snprintf(head, sizeof head, "%u lanes at 0x%02x: patterns", first.lanes, first.rate);
    out.push_back(head + patterns + (aligned ? ", trained" : ", failed"));
    i = j;
  }
  return out;
}

namespace {

// Truncates to whole megabits, so a stream that misses the link by less than 1 Mb/s can print the
// same figure as the link.
std::string mbps(uint64_t kbps) { return std::to_string(kbps / 1000) + " Mb/s"; }

// "HBR2 x4", "0x0c x2" for a rate code without a name.
std::string link_name(uint32_t rate_code, uint32_t lanes) {
  char text[32];
  const char* name = rate_code == 0x06   ? "RBR"
                     : rate_code == 0x0A ? "HBR"
                     : rate_code == 0x14 ? "HBR2"
                     : rate_code == 0x1E ? "HBR3"
                                         : nullptr;
  if (name) std::snprintf(text, sizeof text, "%s x%u", name, lanes);
  else std::snprintf(text, sizeof text, "0x%02x x%u", rate_code, lanes);
  return text;
}

// One rate-code unit is 0.27 Gb/s per lane, and a symbol takes ten bits on the wire, so code 0x0A
// gives 270000 kHz.
constexpr uint32_t kSymbolKhzPerRateCode = 27000;

}  // namespace

// Checks run in order and the first failure is the one reported: link settings, then pixel clock,
// then bandwidth, with the DSC conditions ahead of the compressed bandwidth. Later checks rely on
// earlier ones, such as a PPS being present before it is decoded.
std::string dp_stream_verdict(const DpSink& rx, const DpStream& s) {
  const bool has_dsc = rx.dpcd[DpSink::kDpcdDscCaps] & 1;
  const std::string bad = "out of range: ";
  // The link the PHY runs, which the receiver locks to only at the
  // settings it was given.
  const uint32_t set_rate = rx.dpcd[DP_LINK_BW_SET], set_lanes = rx.dpcd[DP_LANE_COUNT_SET] & DP_LANE_COUNT_MASK;
  uint32_t symbol_khz = set_rate * kSymbolKhzPerRateCode, lanes = set_lanes;
  // Both PHY values must be known; if either is 0, the DPCD settings stand in for the pair.
  if (s.phy_symbol_khz && s.phy_lanes) {
    symbol_khz = s.phy_symbol_khz, lanes = s.phy_lanes;
    if (symbol_khz != set_rate * kSymbolKhzPerRateCode || lanes != set_lanes) {
      // A clock that is no whole multiple of the unit is printed in kHz, because the truncated
      // code would name a different rate.
      const uint32_t code = symbol_khz / kSymbolKhzPerRateCode;
      const std::string phy = symbol_khz % kSymbolKhzPerRateCode ? std::to_string(symbol_khz) + " kHz x" +
                                                                       std::to_string(lanes)
                                                                 : link_name(code, lanes);
      return bad + "the PHY runs " + phy + ", the receiver is set to " + link_name(set_rate, set_lanes);
    }
  }
  // Eight payload bits per symbol per lane, in kbps: 270000 kHz on four lanes carries 8640000.
  const uint64_t link = uint64_t(symbol_khz) * 8 * lanes;
  // The pixel clock the sink rebuilds from the stream's M/N.
  if (s.m_n_known) {
    // Shifting before dividing keeps the precision. M 11 and N 20 on 270000 kHz rebuild 148500
    // kHz; N 0 gives 0 here and is refused just below without a division.
    const uint64_t rebuilt = s.vid_n ? (uint64_t(s.vid_m) * symbol_khz << (s.vid_n_multiply & 3)) / s.vid_n : 0;
    const uint64_t want = s.timing.clock_khz;
    // The 0.5 % tolerance in integers: for 148500 kHz a difference of 742 kHz passes and 743
    // fails.
    if (!s.vid_n || (rebuilt > want ? rebuilt - want : want - rebuilt) * 1000 > want * 5)
      return bad + "video M/N " + std::to_string(s.vid_m) + "/" + std::to_string(s.vid_n) +
             (s.vid_n_multiply ? " (N multiply " + std::to_string(s.vid_n_multiply) + ")" : "") + " on a " +
             std::to_string(symbol_khz) + " kHz symbol clock give " + std::to_string(rebuilt) + " kHz for a " +
             std::to_string(want) + " kHz pixel clock";
  } else if (s.table_link_khz && s.table_link_khz != symbol_khz) {
    return bad + "the encoder's M/N for a " + std::to_string(s.table_link_khz) + " kHz symbol clock on a " +
           std::to_string(symbol_khz) + " kHz link";
  }
  if (!s.compressed) {
    // A 148500 kHz clock at 24 bits needs 3564000 kbps; a need exactly equal to the link still
    // fits.
    const uint64_t need = uint64_t(s.timing.clock_khz) * s.bits_per_pixel;
    if (need > link)
      return bad + "uncompressed " + mbps(need) + " on a " + mbps(link) + " link" + (has_dsc ? ", DSC needed" : "");
    return "";
  }
  if (!has_dsc) return bad + "a compressed stream without a DSC decoder";
  // Returned as it is, without the "out of range" prefix the other failures carry.
  if (!s.engine_problem.empty()) return s.engine_problem;
  // Tested before the timing, since dsc_enabled_before() is also false when the bit is clear and
  // the two cases get different messages.
  if (!rx.dsc_enabled()) return bad + "a compressed stream with DSC not enabled (DPCD 0x160)";
  if (!rx.dsc_enabled_before(s.video_started_ns)) return bad + "DSC enabled after the stream started";
  if (s.pps.empty()) return bad + "a compressed stream without a PPS";
  const DscPps got = decode_dsc_pps(s.pps);
  const std::string problem =
      dsc_pps_problem(got, &rx.dpcd[DpSink::kDpcdDscCaps], s.timing.h_active, s.timing.v_active, s.timing.clock_khz);
  if (!problem.empty()) return bad + "PPS " + problem;
  const std::string differs = dsc_pps_difference(got, s.engine);
  if (!differs.empty()) return bad + "PPS " + differs;
  // The PPS counts bits per pixel in sixteenths, so 12 bpp is 192. Adding 15 rounds the need up,
  // so a fraction of a kbps is not lost.
  const uint64_t need = (uint64_t(s.timing.clock_khz) * got.bits_per_pixel + 15) / 16;
  if (need > link) return bad + "compressed " + mbps(need) + " on a " + mbps(link) + " link";
  return "";
}

// Reports what is received, not whether it is decodable: a PPS that dp_stream_verdict() rejects is
// still summarised here.
std::string dp_dsc_summary(const DpSink& rx, const DpStream& s) {
  if (!s.compressed || !(rx.dpcd[DpSink::kDpcdDscCaps] & 1) || !rx.dsc_enabled_before(s.video_started_ns)) return "off";
  if (s.pps.empty()) return "DSC without a PPS";
  const DscPps p = decode_dsc_pps(s.pps);
  char text[64];
  // Splits sixteenths into whole and thousandths: 200 gives 12 and 8 * 1000 / 16 = 500, printed as
  // "12.500".
  std::snprintf(text, sizeof text, "DSC %u.%03u bpp, %u slices", p.bits_per_pixel / 16u,
                (p.bits_per_pixel % 16u) * 1000u / 16u, dsc_slices_per_line(p));
  return text;
}

void set_up_dp_monitor(DpSink& sink, EdidEeprom& edid, bool edp) {
  // The first byte, revision 0x12, also switches on the event status mirrors in read_byte(). The
  // edp choice changes only the byte at 0x00D.
  sink.load(DP_DPCD_REV, {0x12, 0x0A, uint8_t(0x04 | kEnhancedFrameCap), kDownspread05, 0x01, 0x00,
                          0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, uint8_t(edp ? 0x01 : 0x00), 0x00});
  sink.dpcd[DP_SINK_COUNT] = 0x01;
  sink.dpcd[kSetPower] = kPowerD0;
  // The sink keeps pointers into edid, so edid must outlive it or be detached first.
  sink.attach_i2c(0x50, &edid.data_slave);
  sink.attach_i2c(0x30, &edid.segment_slave);
  sink.training.enabled = true;
  // Pre-emphasis 0 is an exact demand in train(): a source that drives level 1 gets clock recovery
  // but no equalisation.
  for (int l = 0; l < 4; ++l) sink.training.swing[l] = 1, sink.training.pre_emphasis[l] = 0;
}

// Writes registers directly: no callback, training step, trace entry or DSC enable time results.
// Bytes past the end of the space are dropped.
void DpSink::load(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size() && address + i < kDpcdSize; ++i) dpcd[address + i] = bytes[i];
}

// Starts from a default sink and moves over only what survives, so a member added to the class is
// reset here unless it is moved too. The open I2C transaction is forgotten along with the rest.
void DpSink::replace_receiver() {
  DpSink fresh;
  fresh.trace = std::move(trace);
  fresh.training_trace = std::move(training_trace);
  fresh.clock = std::move(clock);
  fresh.powered = std::move(powered);
  fresh.i2c_ = std::move(i2c_);
  *this = std::move(fresh);
}

int DpSink::count_requests(uint8_t request) const {
  int n = 0;
  // Compares the whole request byte, so an I2C read with the middle-of-transaction flag is not
  // counted under kI2cRead. Failed transactions count as well.
  for (const Transaction& t : trace) n += t.request == request;
  return n;
}

// A receiver of DPCD 1.2 or later reports its sink count, lane, alignment
// and sink status in the event status indicators too (0x2002, 0x200C to
// 0x200F): the same bytes as at 0x200 and 0x202 to 0x205.
uint8_t DpSink::read_byte(uint32_t address) const {
  if (dpcd[DP_DPCD_REV] >= 0x12) {
    if (address == kSinkCountEsi) return dpcd[DP_SINK_COUNT];
    // Maps 0x200C to 0x202 and 0x200F to 0x205, so train() has to maintain only one copy.
    if (address >= kLaneStatusEsi && address < kLaneStatusEsi + 4)
      return dpcd[DP_LANE0_1_STATUS + (address - kLaneStatusEsi)];
  }
  return dpcd[address];
}

// Moves up to limit bytes, then applies side effects once for the whole write. A five-byte write
// at 0x102 (pattern and four lane bytes) therefore gives one training step with all levels in
// place, and a write starting at or below 0x101 that reaches 0x100 or beyond also drops the link.
long DpSink::native(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, size_t limit) {
  const size_t n = size < limit ? size : limit;
  // Checked before anything moves, so a request that runs past the end is refused whole.
  if (address + n > kDpcdSize) return -1;  // answered as NACK by the caller
  // Taken before the loop overwrites the register; without it a rewrite of a set enable bit would
  // look like a new enable.
  const bool dsc_was_enabled = dsc_enabled();
  for (size_t i = 0; i < n; ++i) {
    if (request == kNativeRead) {
      // The register byte is the default, so an on_read callback that leaves the value alone lets
      // the register show through.
      uint8_t v = read_byte(address + static_cast<uint32_t>(i));
      if (on_read) on_read(address + static_cast<uint32_t>(i), &v);
      buffer[i] = v;
    } else {
      // Stored first, so on_write sees the new register value, though later bytes of the same
      // request are not in place yet.
      dpcd[address + i] = buffer[i];
      if (on_write) on_write(address + static_cast<uint32_t>(i), buffer[i]);
    }
  }
  // The decoder's enable: the moment it is set counts, a rewrite of a set
  // bit changes nothing.
  if (request == kNativeWrite && dsc_enabled() && !dsc_was_enabled) dsc_enabled_at_ns_ = clock ? clock() : 0;
  // Writes that reach the link settings or the training bytes.
  if (request == kNativeWrite && training.enabled && n && address < DP_TRAINING_LANE0_SET + 4 &&
      address + n > DP_LINK_BW_SET)
    train(address <= DP_LANE_COUNT_SET);
  return static_cast<long>(n);
}

// The sink's I2C master on the monitor's DDC bus, driven by the I2C-over-AUX
// requests: a request to another address, or in the other direction, while a
// transaction is open is a repeated start, which ends no transaction on the
// bus (a segment pointer written before it still holds for the read that
// follows); a request without the middle-of-transaction flag ends the
// transaction with a stop after its bytes, and a refused address or byte ends
// it with a stop at once, as a bit-banged master's would.
long DpSink::i2c(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, size_t limit, uint8_t* reply) {
  const bool mot = request & kI2cMot;
  const uint8_t kind = request & 0x3;
  const bool read = kind == kI2cRead;
  const bool status_update = kind == kI2cWriteStatusUpdate;
  // A status update has no read bit, so without the exception it would look like a change of
  // direction on an open read and address the device again.
  if (!open_ || open_address_ != address || (open_read_ != read && !status_update)) {
    auto it = i2c_.find(static_cast<uint16_t>(address));
    open_ = nullptr;
    if (it == i2c_.end() || !it->second->address(read)) {
      i2c_stop();
      *reply = kI2cNack;
      return 0;
    }
    open_ = it->second;
    open_address_ = static_cast<uint16_t>(address);
    open_read_ = read;
  }
  size_t n = 0;
  // A request of size 0 only addresses the device or, without the flag, closes the transaction;
  // buffer is not touched.
  if (size) {
    // The device's own limit and the transaction's limit both apply, and the smaller wins.
    const size_t cap = read ? (i2c_read_limit < limit ? i2c_read_limit : limit)
                            : (i2c_write_limit < limit ? i2c_write_limit : limit);
    n = size < cap ? size : cap;
    for (size_t i = 0; i < n; ++i) {
      if (read)
        buffer[i] = open_->read();
      else if (!open_->write(buffer[i])) {
        // The return value counts the bytes accepted before the refusal: if the third byte is
        // refused, 2 comes back with the NACK.
        i2c_stop();
        *reply = kI2cNack;
        return static_cast<long>(i);
      }
    }
  }
  if (!mot) i2c_stop();
  *reply = kAck;
  return static_cast<long>(n);
}

// A stop on the DDC bus: every device on it sees it (each once, however
// many addresses it answers at).
void DpSink::i2c_stop() {
  // The next request, even to the same address, has to address the device again.
  open_ = nullptr;
  std::set<I2cSlave*> seen;
  for (auto& [address, slave] : i2c_)
    if (seen.insert(slave).second) slave->stop();
}

// A negative result stands for a transport failure; a NACK or DEFER is a result of 0 or more with
// the reason in *reply. Each call adds one trace entry, whatever the outcome.
long DpSink::transfer(uint8_t request, uint32_t address, uint8_t* buffer, size_t size, uint8_t* reply) {
  Step step;
  if (!script.empty()) {
    step = script.front();
    // step is already a copy, so the front may be popped. A repeat of 3 covers three transactions,
    // and a repeat of 0 or less still covers one.
    if (--script.front().repeat <= 0) script.pop_front();
  }
  // Stamped before the request is carried out, with 0 when no clock is set. For writes the full
  // data offered is kept, even if fewer bytes or none are taken.
  Transaction t{request, address, size, 0, 0, clock ? clock() : 0, {}};
  if (!(request & 0x8) && request != kNativeRead) {
    // I2C writes carry their data on the request.
    if (!(request & kI2cRead) && buffer) t.data.assign(buffer, buffer + size);
  } else if (request == kNativeWrite && buffer) {
    t.data.assign(buffer, buffer + size);
  }
  long result = 0;
  uint8_t code = kAck;
  const size_t limit = step.fault == Fault::kShort ? static_cast<size_t>(step.short_len) : 16;
  // Overrides the scripted fault, but the step has been consumed by then, so the script advances
  // while the sink is off or unplugged.
  if (!attached || (powered && !powered())) step.fault = Fault::kTimeout;
  switch (step.fault) {
    case Fault::kNativeDefer: code = kNativeDefer; break;
    case Fault::kNativeNack: code = kNativeNack; break;
    case Fault::kTimeout: result = -110; break;
    case Fault::kBusy: result = -16; break;
    case Fault::kError: result = step.error; break;
    case Fault::kI2cDefer: code = kI2cDefer; break;
    case Fault::kI2cNack: code = kI2cNack; break;
    case Fault::kInvalidNative: code = 0x3; break;
    case Fault::kInvalidI2c: code = 0xc; break;
    case Fault::kNone:
    case Fault::kShort:
      // Asked before native(), so a refused write stores nothing and triggers no callback or
      // training. I2C requests are not put to refuse.
      if ((request & 0x8) && refuse && refuse(request, address)) {
        code = kNativeNack;
      } else if (request & 0x8) {
        result = native(request, address, buffer, size, limit);
        // Turns the out-of-range marker into a NACK with no bytes moved, so the caller does not
        // take it for a transport error.
        if (result < 0) {
          result = 0;
          code = kNativeNack;
        }
      } else {
        result = i2c(request, address, buffer, size, limit, &code);
      }
      break;
  }
  *reply = code;
  t.reply = code;
  t.result = result;
  // Reads are recorded after the transfer and only for the bytes that arrived.
  if (request == kNativeRead && result > 0) t.data.assign(buffer, buffer + result);
  if ((request & 0x3) == kI2cRead && !(request & 0x8) && result > 0) t.data.assign(buffer, buffer + result);
  trace.push_back(std::move(t));
  return result;
}

std::string dp_tmds_verdict(const DpSink& rx) { return rx.attached ? "TMDS on a DisplayPort input" : ""; }

}  // namespace sim
