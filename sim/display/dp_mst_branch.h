// An MST branch device behind a DP sink model: it assembles the sideband
// chunks the source writes into the down-request window (checking the
// header's CRC-4 and each body part's CRC-8; a damaged chunk is counted and
// its message dropped), answers LINK_ADDRESS, ENUM_PATH_RESOURCES,
// CLEAR_PAYLOAD_ID_TABLE, POWER_UP_PHY / POWER_DOWN_PHY and REMOTE_DPCD_READ /
// REMOTE_DPCD_WRITE for its output ports (the DPCD of the sink model on each
// port), NAKs anything else, and hands the reply out chunk by chunk through
// the down-reply window, raising the down-reply-ready bit of the event status
// vector (DPCD 0x2003 bit 4) until the source acknowledges each chunk by
// writing that bit back (the bits read the same in the device service
// vector, DPCD 0x201, where a source may acknowledge them too).  Branches can hang behind a port: a request whose
// header names a longer path is answered by the branch at its end, the reply
// carrying the same path.  Plugging or unplugging a port sends a
// CONNECTION_STATUS_NOTIFY through the up-request window (bit 5 of the event
// status vector).  The primary's VC payload table (0x1C0..0x1C2 and the
// update status at 0x2C0) is kept too.  Its sideband coding is its own, not
// the driver's.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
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
    DpSink* sink = nullptr;       // the monitor on the port
    std::vector<uint8_t> edid;    // its EDID at I2C address 0x50
    DpMstBranch* branch = nullptr;  // a branch behind the port (peer type 2, MCS)
    bool input = false;             // faces a source: listed without the output fields
  };
  struct Payload {
    uint8_t port, vcpi;
    uint16_t pbn;
  };

  // The primary branch, on the source's link.
  explicit DpMstBranch(DpSink* upstream);
  // A branch further down, reached through a port of another.
  DpMstBranch() = default;

  // Sets a port's plug state and notifies the source (from the primary),
  // with the port's direction as it is now.
  void plug(uint8_t port_number, bool plugged);

  std::map<uint8_t, Payload> payloads;  // ALLOCATE_PAYLOAD by VCPI id (PBN 0 frees)
  std::vector<std::vector<uint8_t>> payload_table_writes;  // {id, start, slots} at 0x1C0
  // The primary's VC payload table as those writes leave it: each id's
  // first time slot and slot count (removing an entry moves the ones after
  // it up; id 0 at slot 0 with 0x3F slots clears the table).
  struct Slots {
    uint8_t start, count;
  };
  std::map<uint8_t, Slots> vc_table;
  // The port of the monitor that the stream in the time slots from `start`
  // reaches: the table's id there and the port a payload of that id was
  // allocated on, here or in a branch behind a port (nullptr: nothing
  // carries those slots to a monitor).
  const Port* port_at_slot(uint8_t start) const;
  bool act_never = false;    // ACT-handled bit (0x2C0 bit 1) never sets
  int clear_payload_tables = 0;
  int up_acks = 0;           // notification acknowledgements seen in the up-reply window

  std::vector<Port> ports;
  uint8_t guid[16] = {};
  bool silent = false;  // takes requests but never answers
  // The primary asks the source for attention (a short pulse on the
  // link's hot-plug line) whenever it raises a bit of the event status
  // vector: a down reply's chunk or an up request waiting to be read.
  std::function<void()> on_attention;
  bool nak_all = false;

  int bad_header_crc = 0;
  int bad_body_crc = 0;
  int requests = 0;
  std::vector<uint8_t> last_request;  // the last whole body
  // What REMOTE_I2C_WRITE requests delivered to a monitor's DDC (the EDID
  // address 0x50 or the segment pointer 0x30; another address is NAKed).
  struct I2cWrite {
    uint8_t port, addr;
    std::vector<uint8_t> bytes;
  };
  std::vector<I2cWrite> i2c_writes;

  static uint8_t crc4(const uint8_t* data, int nibbles);
  static uint8_t crc8(const uint8_t* data, int bytes);

  static constexpr uint32_t kDownReq = 0x1000, kDownRep = 0x1400, kEsi0 = 0x2003, kServiceIrq = 0x201;
  static constexpr uint32_t kUpRep = 0x1200, kUpReq = 0x1600;

 private:
  void on_write(uint32_t address, uint8_t value);
  void chunk_done();
  void handle(const std::vector<uint8_t>& body, const std::vector<uint8_t>& path);
  // The reply body to a request (empty: silent).
  std::vector<uint8_t> answer(const std::vector<uint8_t>& body);
  void send(std::deque<std::vector<uint8_t>>& queue, const std::vector<uint8_t>& body,
            const std::vector<uint8_t>& path, bool broadcast);
  void present_next();
  void show_esi();
  void present_next_up();
  Port* port(uint8_t number);
  DpMstBranch* primary();

  DpSink* up_ = nullptr;
  DpMstBranch* parent_ = nullptr;
  uint8_t esi_ = 0;             // the event status vector byte
  uint8_t payload_status_ = 0;  // 0x2C0
  std::deque<std::vector<uint8_t>> up_out_;  // notification chunks not yet read
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> body_;
  bool in_message_ = false;
  std::deque<std::vector<uint8_t>> out_;  // reply chunks not yet read
};

}  // namespace sim
