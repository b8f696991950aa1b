// An MST branch device behind a DP sink model: it assembles the sideband
// chunks the source writes into the down-request window (checking the
// header's CRC-4 and each body part's CRC-8; a damaged chunk is counted and
// its message dropped), answers LINK_ADDRESS, ENUM_PATH_RESOURCES,
// CLEAR_PAYLOAD_ID_TABLE, POWER_UP_PHY / POWER_DOWN_PHY and REMOTE_DPCD_READ /
// REMOTE_DPCD_WRITE for its output ports (the DPCD of the sink model on each
// port), NAKs anything else, and hands the reply out chunk by chunk through
// the down-reply window, raising the down-reply-ready bit of the event status
// vector (DPCD 0x2003 bit 4) until the source acknowledges each chunk by
// writing that bit back.  Its sideband coding is its own, not the driver's.
#pragma once

#include <stdint.h>

#include <deque>
#include <map>
#include <vector>

#include "sim/display/dp_sink.h"

namespace sim {

class DpMstBranch {
 public:
  struct Port {
    uint8_t number;
    uint8_t peer_device_type = 3;  // SST sink
    bool mcs = false;
    bool ddps = true;
    uint8_t dpcd_revision = 0x12;
    uint16_t full_pbn = 2560;
    DpSink* sink = nullptr;  // the monitor on the port
  };

  explicit DpMstBranch(DpSink* upstream);

  std::vector<Port> ports;
  uint8_t guid[16] = {};
  bool silent = false;  // takes requests but never answers
  bool nak_all = false;

  int bad_header_crc = 0;
  int bad_body_crc = 0;
  int requests = 0;
  std::vector<uint8_t> last_request;  // the last whole body

  static uint8_t crc4(const uint8_t* data, int nibbles);
  static uint8_t crc8(const uint8_t* data, int bytes);

  static constexpr uint32_t kDownReq = 0x1000, kDownRep = 0x1400, kEsi0 = 0x2003;

 private:
  void on_write(uint32_t address, uint8_t value);
  void chunk_done();
  void handle(const std::vector<uint8_t>& body);
  void reply(const std::vector<uint8_t>& body);
  void present_next();
  Port* port(uint8_t number);

  DpSink* up_;
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> body_;
  bool in_message_ = false;
  std::deque<std::vector<uint8_t>> out_;  // reply chunks not yet read
};

}  // namespace sim
