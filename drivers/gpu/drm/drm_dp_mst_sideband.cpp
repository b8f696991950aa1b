// MST sideband messages: the chunk header with its CRC-4, body parts with
// their CRC-8, the request encoder and its mirror for the dump, the reply and
// notification decoders, the sender of one chunk through the down-request or
// up-reply window and the receiver that reads one chunk from the down-reply
// or up-request window and assembles the message.
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/string_helpers.h"

namespace orv {

namespace {

#define SB_DBG(fmt, ...) drm_print_debug(DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define SB_ERR(fmt, ...) printk(KERN_ERR "[drm] *ERROR* " fmt, ##__VA_ARGS__)

// Indent prefixes are cut from this string with a "%.*s" precision, so an indent of 2 prints two
// tabs and anything above its 16 tabs prints just 16.
constexpr const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// Multi-byte fields arrive with the high byte first: 0x12, 0x34 gives 0x1234.
u16 be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

int window_bytes(const drm_dp_mst_topology_mgr* mgr) {
  // Bytes per access of the windows: the manager's limit, at most 16, and at
  // least one so that a zero limit cannot stall the loops below.
  int n = mgr->max_dpcd_transaction_bytes;
  if (n > DP_AUX_MAX_PAYLOAD_BYTES) n = DP_AUX_MAX_PAYLOAD_BYTES;
  return n < 1 ? 1 : n;
}

}  // namespace

// --- CRCs ----------------------------------------------------------------------

// Polynomial division of the message bits followed by four zero bits.
u8 drm_dp_msg_header_crc4(const u8* data, size_t num_nibbles) {
  // The length is given in nibbles because the last header nibble holds the CRC itself and has to
  // stay out of the sum. Example: the header bytes 10 02 c0 are summed over their first five
  // nibbles, which leaves 0xb, so the last byte goes out as 0xcb.
  unsigned int remainder = 0;
  const size_t bits = num_nibbles * 4;
  // Past the message bits the loop feeds zeros, which makes room for the 4-bit remainder. Bits are
  // taken from the top of each byte downwards.
  for (size_t i = 0; i < bits + 4; ++i) {
    const unsigned int bit = i < bits ? (data[i / 8] >> (7 - i % 8)) & 1 : 0;
    remainder = (remainder << 1) | bit;
    // Once a fifth bit appears the divisor x^4 + x + 1 is subtracted, which keeps the remainder
    // within four bits after every step.
    if (remainder & 0x10) remainder ^= 0x13;
  }
  return static_cast<u8>(remainder & 0xf);
}

// Same division as the header CRC, but over whole bytes and with a 9-bit divisor. A body of the
// single byte 0x01 shifts up to 0x100 and is reduced by 0x1d5 to 0xd5. Zero bytes give 0.
u8 drm_dp_msg_data_crc8(const u8* data, u8 number_of_bytes) {
  unsigned int remainder = 0;
  const size_t bits = static_cast<size_t>(number_of_bytes) * 8;
  for (size_t i = 0; i < bits + 8; ++i) {
    const unsigned int bit = i < bits ? (data[i / 8] >> (7 - i % 8)) & 1 : 0;
    remainder = (remainder << 1) | bit;
    if (remainder & 0x100) remainder ^= 0x1d5;
  }
  return static_cast<u8>(remainder);
}

// --- Names -----------------------------------------------------------------------

const char* drm_dp_mst_req_type_str(u8 req_type) {
  switch (req_type) {
    case DP_GET_MSG_TRANSACTION_VERSION: return "GET_MSG_TRANSACTION_VERSION";
    case DP_LINK_ADDRESS: return "LINK_ADDRESS";
    case DP_CONNECTION_STATUS_NOTIFY: return "CONNECTION_STATUS_NOTIFY";
    case DP_ENUM_PATH_RESOURCES: return "ENUM_PATH_RESOURCES";
    case DP_ALLOCATE_PAYLOAD: return "ALLOCATE_PAYLOAD";
    case DP_QUERY_PAYLOAD: return "QUERY_PAYLOAD";
    case DP_RESOURCE_STATUS_NOTIFY: return "RESOURCE_STATUS_NOTIFY";
    case DP_CLEAR_PAYLOAD_ID_TABLE: return "CLEAR_PAYLOAD_ID_TABLE";
    case DP_REMOTE_DPCD_READ: return "REMOTE_DPCD_READ";
    case DP_REMOTE_DPCD_WRITE: return "REMOTE_DPCD_WRITE";
    case DP_REMOTE_I2C_READ: return "REMOTE_I2C_READ";
    case DP_REMOTE_I2C_WRITE: return "REMOTE_I2C_WRITE";
    case DP_POWER_UP_PHY: return "POWER_UP_PHY";
    case DP_POWER_DOWN_PHY: return "POWER_DOWN_PHY";
    case DP_SINK_EVENT_NOTIFY: return "SINK_EVENT_NOTIFY";
    default: return "unknown";
  }
}

const char* drm_dp_mst_nak_reason_str(u8 nak_reason) {
  static constexpr const char* kNames[] = {"WRITE_FAILURE", "INVALID_READ", "CRC_FAILURE", "BAD_PARAM",
                                           "DEFER",         "LINK_FAILURE", "NO_RESOURCES", "DPCD_FAIL",
                                           "I2C_NAK",       "ALLOCATE_FAIL"};
  // Reason codes start at 1 while the table starts at 0, hence the shift by one. Code 0 and codes
  // above 10 have no name.
  return nak_reason >= 1 && nak_reason <= 10 ? kNames[nak_reason - 1] : "unknown";
}

// The table is indexed by the state value, so its order has to follow the numbering of the
// transmit states.
const char* drm_dp_mst_sideband_tx_state_str(int state) {
  static constexpr const char* kNames[] = {"QUEUED", "START_SEND", "SENT", "RX", "TIMEOUT"};
  return state >= 0 && state <= 4 ? kNames[state] : "unknown";
}

const char* drm_dp_mst_pdt_str(u8 pdt) {
  static constexpr const char* kNames[] = {"NONE", "SOURCE OR SST", "MST BRANCHING", "SST SINK", "DP LEGACY CONV"};
  return pdt <= 4 ? kNames[pdt] : "unknown";
}

// Writes the relative address as colon-separated hex, with one byte per link. The first hop stays
// 00 because the address does not store it; the others are packed two to a byte, high nibble
// first. Example: lct 3 with rad[0] = 0x12 prints 00:01:02.
int drm_dp_mst_rad_to_str(const u8 rad[8], u8 lct, char* out, size_t len) {
  u8 hops[16] = {};
  // With at most 16 hops the highest index read is rad[7], the last byte of the address, and hops
  // is not overrun.
  if (lct > 16) lct = 16;
  for (int i = 1; i < lct; ++i) hops[i] = (rad[(i - 1) / 2] >> (((i - 1) % 2) ? 0 : 4)) & 0xf;
  return snprintf(out, len, "%*phC", static_cast<int>(lct), hops);
}

// --- Headers ---------------------------------------------------------------------

int drm_dp_encode_sideband_msg_hdr(const drm_dp_sideband_msg_hdr* hdr, u8* buf) {
  // The caller's buffer must hold 3 + lct / 2 bytes. The return value is the header length, which
  // is also the offset at which the body starts.
  int idx = 0;
  buf[idx++] = static_cast<u8>((hdr->lct & 0xf) << 4 | (hdr->lcr & 0xf));
  // An address has lct - 1 nibbles, and rounding that up to whole bytes gives lct / 2: no bytes
  // for lct 1, one for lct 2 or 3, two for lct 4.
  for (int i = 0; i < hdr->lct / 2; ++i) buf[idx++] = hdr->rad[i];
  buf[idx++] = static_cast<u8>((hdr->broadcast ? 0x80 : 0) | (hdr->path_msg ? 0x40 : 0) | (hdr->msg_len & 0x3f));
  buf[idx++] = static_cast<u8>((hdr->somt ? 0x80 : 0) | (hdr->eomt ? 0x40 : 0) | (hdr->seqno ? 0x10 : 0));
  // This must come last, as the CRC covers all the nibbles before it. The low nibble of the last
  // byte is still zero here, so the CRC can simply be ORed in.
  buf[idx - 1] |= drm_dp_msg_header_crc4(buf, static_cast<size_t>(idx) * 2 - 1);
  return idx;
}

bool drm_dp_decode_sideband_msg_hdr(const u8* buf, int buflen, drm_dp_sideband_msg_hdr* hdr, u8* hdrlen) {
  // A first byte of zero means a link count of zero, which no valid header has. It also rejects a
  // zeroed window before the CRC is looked at.
  if (buflen < 1 || buf[0] == 0) return false;
  // The length follows from the link count in the first byte, from 3 bytes for lct 1 up to 10 for
  // lct 15. It is checked against buflen before any further byte is read.
  const int len = 3 + (buf[0] >> 4) / 2;
  if (len > buflen) return false;
  // Recomputed over all but the final nibble, mirroring the encoder. The header is filled in only
  // after the two CRCs agree, so a mismatch leaves *hdr and *hdrlen as they were.
  const u8 crc4 = drm_dp_msg_header_crc4(buf, static_cast<size_t>(len) * 2 - 1);
  if ((crc4 & 0xf) != (buf[len - 1] & 0xf)) {
    SB_DBG("crc4 mismatch 0x%x 0x%x\n", crc4, buf[len - 1]);
    return false;
  }
  *hdr = {};
  hdr->lct = buf[0] >> 4;
  hdr->lcr = buf[0] & 0xf;
  int idx = 1;
  for (int i = 0; i < hdr->lct / 2; ++i) hdr->rad[i] = buf[idx++];
  hdr->broadcast = buf[idx] & 0x80;
  hdr->path_msg = buf[idx] & 0x40;
  hdr->msg_len = buf[idx] & 0x3f;
  idx++;
  hdr->somt = buf[idx] & 0x80;
  hdr->eomt = buf[idx] & 0x40;
  hdr->seqno = buf[idx] & 0x10;
  idx++;
  *hdrlen = static_cast<u8>(idx);
  // msg_len counts the body's CRC byte too, so even the smallest chunk has a length of at least 1.
  // A zero length is refused, although *hdr and *hdrlen have been written by then.
  return hdr->msg_len != 0;
}

// --- Request encoding ------------------------------------------------------------

int drm_dp_encode_sideband_req(const drm_dp_sideband_msg_req_body* req, drm_dp_sideband_msg_tx* raw) {
  u8* buf = raw->msg;
  // The body is built in a scratch buffer and copied to raw at the end, so a request refused with
  // -EINVAL leaves raw unchanged. The zero fill is also needed because the stream sinks are ORed
  // into place.
  u8 body[DP_SIDEBAND_MSG_SIZE] = {};
  size_t idx = 0;
  // Each data copy is checked first against the room a sendable body has
  // (cur_len is 8-bit: at most 255 bytes).
  auto fits = [&](size_t n) { return idx + n <= 255; };
  // Seven bits carry the request type. In replies the top bit of this byte is the NAK flag.
  body[idx++] = req->req_type & 0x7f;
  switch (req->req_type) {
    case DP_ENUM_PATH_RESOURCES:
    case DP_POWER_DOWN_PHY:
    case DP_POWER_UP_PHY:
      body[idx++] = static_cast<u8>((req->u.port_num.port_number & 0xf) << 4);
      break;
    case DP_ALLOCATE_PAYLOAD: {
      const drm_dp_allocate_payload& a = req->u.allocate_payload;
      body[idx++] = static_cast<u8>((a.port_number & 0xf) << 4 | (a.number_sdp_streams & 0xf));
      body[idx++] = a.vcpi & 0x7f;
      body[idx++] = static_cast<u8>(a.pbn >> 8);
      body[idx++] = static_cast<u8>(a.pbn & 0xff);
      const int streams = a.number_sdp_streams & 0xf;
      for (int i = 0; i < streams; ++i) {
        // The count sent may go up to 15, so streams beyond the end of the sink array are sent as
        // sink 0 instead of being read from memory behind it.
        const u8 sink = i < DP_MAX_SDP_STREAMS ? a.sdp_stream_sink[i] & 0xf : 0;
        // Sinks are packed two to a byte, even entries in the high nibble. Sinks 1, 2, 3 become
        // 0x12, 0x30 and idx then advances by (3 + 1) / 2 = 2.
        body[idx + i / 2] |= static_cast<u8>(i % 2 ? sink : sink << 4);
      }
      idx += static_cast<size_t>((streams + 1) / 2);
      break;
    }
    case DP_QUERY_PAYLOAD:
      body[idx++] = static_cast<u8>((req->u.query_payload.port_number & 0xf) << 4);
      body[idx++] = req->u.query_payload.vcpi & 0x7f;
      break;
    case DP_REMOTE_DPCD_READ:
    case DP_REMOTE_DPCD_WRITE: {
      // The read and write records share their first three fields.
      const drm_dp_remote_dpcd_write& w = req->u.dpcd_write;
      const u8 port = req->req_type == DP_REMOTE_DPCD_READ ? req->u.dpcd_read.port_number : w.port_number;
      const u32 addr = req->req_type == DP_REMOTE_DPCD_READ ? req->u.dpcd_read.dpcd_address : w.dpcd_address;
      const u8 count = req->req_type == DP_REMOTE_DPCD_READ ? req->u.dpcd_read.num_bytes : w.num_bytes;
      // The address is 20 bits wide and its top four bits share a byte with the port. Port 2 and
      // address 0x00123 are sent as 20 01 23. Higher address bits are dropped.
      body[idx++] = static_cast<u8>((port & 0xf) << 4 | ((addr >> 16) & 0xf));
      body[idx++] = static_cast<u8>((addr >> 8) & 0xff);
      body[idx++] = static_cast<u8>(addr & 0xff);
      body[idx++] = count;
      // A read sends just the number of bytes it wants, while a write is followed by that many
      // data bytes.
      if (req->req_type == DP_REMOTE_DPCD_WRITE) {
        // Five bytes are already in place here, so a write can carry up to 250 data bytes. A
        // larger one is refused, not shortened.
        if (!fits(count)) return -EINVAL;
        if (count) memcpy(&body[idx], w.bytes, count);
        idx += count;
      }
      break;
    }
    case DP_REMOTE_I2C_READ: {
      const drm_dp_remote_i2c_read& r = req->u.i2c_read;
      body[idx++] = static_cast<u8>((r.port_number & 0xf) << 4 | (r.num_transactions & 0x3));
      for (int i = 0; i < (r.num_transactions & 0x3); ++i) {
        const drm_dp_remote_i2c_read_tx& t = r.transactions[i];
        // The 3 covers the device id, the count and the stop/delay byte that follows the data, so
        // the whole transaction is known to fit before any part of it is stored.
        if (!fits(3u + t.num_bytes)) return -EINVAL;
        body[idx++] = t.i2c_dev_id & 0x7f;
        body[idx++] = t.num_bytes;
        if (t.num_bytes) memcpy(&body[idx], t.bytes, t.num_bytes);
        idx += t.num_bytes;
        body[idx++] = static_cast<u8>((t.no_stop_bit & 1) << 4 | (t.i2c_transaction_delay & 0xf));
      }
      // The transactions above may have filled the body to its limit, so the two closing bytes
      // need their own check.
      if (!fits(2)) return -EINVAL;
      body[idx++] = r.read_i2c_device_id & 0x7f;
      body[idx++] = r.num_bytes_read;
      break;
    }
    case DP_REMOTE_I2C_WRITE: {
      const drm_dp_remote_i2c_write& w = req->u.i2c_write;
      body[idx++] = static_cast<u8>((w.port_number & 0xf) << 4);
      body[idx++] = w.write_i2c_device_id & 0x7f;
      body[idx++] = w.num_bytes;
      // Four bytes precede the data, which leaves room for 251.
      if (!fits(w.num_bytes)) return -EINVAL;
      if (w.num_bytes) memcpy(&body[idx], w.bytes, w.num_bytes);
      idx += w.num_bytes;
      break;
    }
    default:  // LINK_ADDRESS, CLEAR_PAYLOAD_ID_TABLE and the rest: the identifier only
      break;
  }
  // cur_len is 8-bit: a body of 256 bytes cannot be sent.
  if (idx > 255) return -EINVAL;
  memcpy(buf, body, sizeof(body));
  raw->cur_len = static_cast<u8>(idx);
  return 0;
}

// Reverses the encoder so that a queued message can be printed. Data bytes are duplicated into
// kernel memory, so after a return of 0 the caller owns them and must call
// drm_dp_free_sideband_req. On -ENOMEM nothing stays allocated. The GFP_KERNEL allocations may
// sleep, so this and the dump built on it do not belong in atomic context.
int drm_dp_decode_sideband_req(const drm_dp_sideband_msg_tx* raw, drm_dp_sideband_msg_req_body* req) {
  const u8* buf = raw->msg;
  size_t idx = 0;
  *req = {};
  req->req_type = buf[idx++] & 0x7f;
  switch (req->req_type) {
    case DP_ENUM_PATH_RESOURCES:
    case DP_POWER_DOWN_PHY:
    case DP_POWER_UP_PHY:
      req->u.port_num.port_number = (buf[idx] >> 4) & 0xf;
      break;
    case DP_ALLOCATE_PAYLOAD: {
      drm_dp_allocate_payload& a = req->u.allocate_payload;
      a.number_sdp_streams = buf[idx] & 0xf;
      a.port_number = (buf[idx] >> 4) & 0xf;
      // The increment inside the macro steps from the port byte to the VCPI byte, and the next
      // line reads that same byte. The top bit is one the encoder leaves clear.
      WARN_ON(buf[++idx] & 0x80);
      a.vcpi = buf[idx++] & 0x7f;
      a.pbn = be16(&buf[idx]);
      idx += 2;
      // The stream count comes from four bits and can exceed the sink array, so the copy stops at
      // whichever is smaller. number_sdp_streams itself keeps the count as sent.
      for (int i = 0; i < a.number_sdp_streams && i < DP_MAX_SDP_STREAMS; ++i)
        a.sdp_stream_sink[i] = (buf[idx + i / 2] >> (i % 2 ? 0 : 4)) & 0xf;
      break;
    }
    case DP_QUERY_PAYLOAD:
      req->u.query_payload.port_number = (buf[idx] >> 4) & 0xf;
      WARN_ON(buf[++idx] & 0x80);
      req->u.query_payload.vcpi = buf[idx] & 0x7f;
      break;
    case DP_REMOTE_DPCD_READ: {
      drm_dp_remote_dpcd_read& r = req->u.dpcd_read;
      r.port_number = (buf[idx] >> 4) & 0xf;
      r.dpcd_address = static_cast<u32>(buf[idx] & 0xf) << 16 | static_cast<u32>(buf[idx + 1]) << 8 | buf[idx + 2];
      idx += 3;
      r.num_bytes = buf[idx];
      break;
    }
    case DP_REMOTE_DPCD_WRITE: {
      drm_dp_remote_dpcd_write& w = req->u.dpcd_write;
      w.port_number = (buf[idx] >> 4) & 0xf;
      w.dpcd_address = static_cast<u32>(buf[idx] & 0xf) << 16 | static_cast<u32>(buf[idx + 1]) << 8 | buf[idx + 2];
      idx += 3;
      w.num_bytes = buf[idx++];
      // The count comes from the message, so it is cut to what the buffer still holds after the
      // five leading bytes before anything is copied.
      if (idx + w.num_bytes > DP_SIDEBAND_MSG_SIZE) w.num_bytes = static_cast<u8>(DP_SIDEBAND_MSG_SIZE - idx);
      // A count of zero still allocates one byte, so a null pointer here means that the allocation
      // failed and not that there was no data.
      w.bytes = static_cast<u8*>(kmemdup(&buf[idx], w.num_bytes ? w.num_bytes : 1, GFP_KERNEL));
      if (!w.bytes) return -ENOMEM;
      break;
    }
    case DP_REMOTE_I2C_READ: {
      drm_dp_remote_i2c_read& r = req->u.i2c_read;
      r.num_transactions = buf[idx] & 0x3;
      r.port_number = (buf[idx] >> 4) & 0xf;
      idx++;
      for (int i = 0; i < r.num_transactions; ++i) {
        drm_dp_remote_i2c_read_tx& t = r.transactions[i];
        if (idx + 2 > DP_SIDEBAND_MSG_SIZE) break;
        t.i2c_dev_id = buf[idx++] & 0x7f;
        t.num_bytes = buf[idx++];
        if (idx + t.num_bytes + 1 > DP_SIDEBAND_MSG_SIZE) t.num_bytes = 0;
        t.bytes = static_cast<u8*>(kmemdup(&buf[idx], t.num_bytes ? t.num_bytes : 1, GFP_KERNEL));
        if (!t.bytes) {
          // Releases the copies made for earlier transactions. The request was zeroed at the
          // start, so entries not reached yet hold null, which kfree accepts.
          drm_dp_free_sideband_req(req);
          return -ENOMEM;
        }
        idx += t.num_bytes;
        t.no_stop_bit = (buf[idx] >> 4) & 1;
        t.i2c_transaction_delay = buf[idx] & 0xf;
        idx++;
      }
      if (idx + 2 <= DP_SIDEBAND_MSG_SIZE) {
        r.read_i2c_device_id = buf[idx++] & 0x7f;
        r.num_bytes_read = buf[idx];
      }
      break;
    }
    case DP_REMOTE_I2C_WRITE: {
      drm_dp_remote_i2c_write& w = req->u.i2c_write;
      w.port_number = (buf[idx++] >> 4) & 0xf;
      w.write_i2c_device_id = buf[idx++] & 0x7f;
      w.num_bytes = buf[idx++];
      if (idx + w.num_bytes > DP_SIDEBAND_MSG_SIZE) w.num_bytes = static_cast<u8>(DP_SIDEBAND_MSG_SIZE - idx);
      w.bytes = static_cast<u8*>(kmemdup(&buf[idx], w.num_bytes ? w.num_bytes : 1, GFP_KERNEL));
      if (!w.bytes) return -ENOMEM;
      break;
    }
    default:
      break;
  }
  return 0;
}

// Frees the data copies made by drm_dp_decode_sideband_req. req_type selects which ones, so it
// must not change between the two calls. Pointers are cleared, which makes a second call harmless.
// A request filled by the builders must not be passed here, because its data pointers belong to
// their callers.
void drm_dp_free_sideband_req(drm_dp_sideband_msg_req_body* req) {
  switch (req->req_type) {
    case DP_REMOTE_DPCD_WRITE:
      kfree(req->u.dpcd_write.bytes);
      req->u.dpcd_write.bytes = nullptr;
      break;
    case DP_REMOTE_I2C_WRITE:
      kfree(req->u.i2c_write.bytes);
      req->u.i2c_write.bytes = nullptr;
      break;
    case DP_REMOTE_I2C_READ:
      for (auto& t : req->u.i2c_read.transactions) {
        kfree(t.bytes);
        t.bytes = nullptr;
      }
      break;
    default:
      break;
  }
}

void drm_dp_dump_sideband_msg_req_body(const drm_dp_sideband_msg_req_body* req, int indent, drm_printer* printer) {
#define P(fmt, ...) drm_printer_printf(printer, "%.*s" fmt, indent, kTabs, ##__VA_ARGS__)
  const u8 type = req->req_type & 0x7f;
  // This request consists of its type alone, so it gets a single line without a contents section.
  if (type == DP_LINK_ADDRESS) {
    P("type=%s\n", drm_dp_mst_req_type_str(type));
    return;
  }
  P("type=%s contents:\n", drm_dp_mst_req_type_str(type));
  indent++;
  switch (type) {
    case DP_ENUM_PATH_RESOURCES:
    case DP_POWER_DOWN_PHY:
    case DP_POWER_UP_PHY:
      P("port=%d\n", req->u.port_num.port_number);
      break;
    case DP_ALLOCATE_PAYLOAD: {
      const drm_dp_allocate_payload& a = req->u.allocate_payload;
      // The decoded count may be larger than the sink array, and %*ph reads as many bytes as it is
      // told to, so the printed length is limited to the array.
      const int shown = a.number_sdp_streams < DP_MAX_SDP_STREAMS ? a.number_sdp_streams : DP_MAX_SDP_STREAMS;
      P("port=%d vcpi=%d pbn=%d sdp_streams=%d %*ph\n", a.port_number, a.vcpi, a.pbn, a.number_sdp_streams, shown,
        a.sdp_stream_sink);
      break;
    }
    case DP_QUERY_PAYLOAD:
      P("port=%d vcpi=%d\n", req->u.query_payload.port_number, req->u.query_payload.vcpi);
      break;
    case DP_REMOTE_DPCD_READ:
      P("port=%d dpcd_addr=%05x len=%d\n", req->u.dpcd_read.port_number, req->u.dpcd_read.dpcd_address,
        req->u.dpcd_read.num_bytes);
      break;
    case DP_REMOTE_DPCD_WRITE:
      P("port=%d addr=%05x len=%d: %*ph\n", req->u.dpcd_write.port_number, req->u.dpcd_write.dpcd_address,
        req->u.dpcd_write.num_bytes, req->u.dpcd_write.num_bytes, req->u.dpcd_write.bytes);
      break;
    case DP_REMOTE_I2C_READ: {
      const drm_dp_remote_i2c_read& r = req->u.i2c_read;
      P("port=%d num_tx=%d id=%d size=%d:\n", r.port_number, r.num_transactions, r.read_i2c_device_id,
        r.num_bytes_read);
      indent++;
      for (int i = 0; i < r.num_transactions && i < DP_REMOTE_I2C_READ_MAX_TRANSACTIONS; ++i) {
        const drm_dp_remote_i2c_read_tx& t = r.transactions[i];
        P("%d: id=%03d size=%03d no_stop_bit=%d tx_delay=%03d: %*ph\n", i, t.i2c_dev_id, t.num_bytes, t.no_stop_bit,
          t.i2c_transaction_delay, t.num_bytes, t.bytes);
      }
      break;
    }
    case DP_REMOTE_I2C_WRITE:
      P("port=%d id=%d size=%d: %*ph\n", req->u.i2c_write.port_number, req->u.i2c_write.write_i2c_device_id,
        req->u.i2c_write.num_bytes, req->u.i2c_write.num_bytes, req->u.i2c_write.bytes);
      break;
    default:
      P("???\n");
      break;
  }
#undef P
}

// Decodes the complete body from msg, whatever cur_offset says, so the dump shows the full request
// even when a later chunk failed. A message without a destination prints an empty dst.
void drm_dp_mst_dump_sideband_msg_tx(drm_printer* p, const drm_dp_sideband_msg_tx* txmsg) {
  char buf[64];
  if (txmsg->dst)
    drm_dp_mst_rad_to_str(txmsg->dst->rad, txmsg->dst->lct, buf, sizeof(buf));
  else
    buf[0] = 0;
  drm_printer_printf(p, "txmsg cur_offset=%x cur_len=%x seqno=%x state=%s path_msg=%d dst=%s\n", txmsg->cur_offset,
                     txmsg->cur_len, txmsg->seqno, drm_dp_mst_sideband_tx_state_str(txmsg->state), txmsg->path_msg,
                     buf);
  drm_dp_sideband_msg_req_body req;
  const int ret = drm_dp_decode_sideband_req(txmsg, &req);
  if (ret) {
    drm_printer_printf(p, "<failed to decode sideband req: %d>\n", ret);
    return;
  }
  drm_dp_dump_sideband_msg_req_body(&req, 1, p);
  // The decoder duplicated the data bytes for this printout, so they are released here.
  drm_dp_free_sideband_req(&req);
}

// --- Builders ----------------------------------------------------------------------

namespace {

// path_msg is stored only when encoding succeeded; drm_dp_process_single_tx later copies it into
// every chunk header. The builders of small fixed bodies ignore the result because they cannot
// reach the 255-byte limit: the largest, an allocation with 15 streams, takes 13 bytes.
int build(drm_dp_sideband_msg_tx* msg, const drm_dp_sideband_msg_req_body& req, bool path_msg) {
  const int ret = drm_dp_encode_sideband_req(&req, msg);
  if (ret == 0) msg->path_msg = path_msg;
  return ret;
}

}  // namespace

void drm_dp_build_link_address(drm_dp_sideband_msg_tx* msg) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_LINK_ADDRESS;
  (void)build(msg, req, false);
}

// Besides being a path message, this request goes out as a broadcast. The sender derives that from
// the type byte, so nothing about it is set here.
void drm_dp_build_clear_payload_id_table(drm_dp_sideband_msg_tx* msg) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_CLEAR_PAYLOAD_ID_TABLE;
  (void)build(msg, req, true);
}

// The encoder keeps the low four bits of the port number, so ports must lie in 0 to 15. The same
// holds for the other builders that take a port.
void drm_dp_build_enum_path_resources(drm_dp_sideband_msg_tx* msg, int port_num) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_ENUM_PATH_RESOURCES;
  req.u.port_num.port_number = static_cast<u8>(port_num);
  (void)build(msg, req, true);
}

void drm_dp_build_power_updown_phy(drm_dp_sideband_msg_tx* msg, int port_num, bool power_up) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = power_up ? DP_POWER_UP_PHY : DP_POWER_DOWN_PHY;
  req.u.port_num.port_number = static_cast<u8>(port_num);
  (void)build(msg, req, true);
}

// sdp_stream_sink is read for as many entries as the count and the array allow, so it may be null
// when number_sdp_streams is 0.
void drm_dp_build_allocate_payload(drm_dp_sideband_msg_tx* msg, int port_num, u8 vcpi, u16 pbn, u8 number_sdp_streams,
                                   const u8* sdp_stream_sink) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_ALLOCATE_PAYLOAD;
  drm_dp_allocate_payload& a = req.u.allocate_payload;
  a.port_number = static_cast<u8>(port_num);
  a.vcpi = vcpi;
  a.pbn = pbn;
  a.number_sdp_streams = number_sdp_streams;
  for (int i = 0; i < number_sdp_streams && i < DP_MAX_SDP_STREAMS; ++i) a.sdp_stream_sink[i] = sdp_stream_sink[i];
  (void)build(msg, req, true);
}

void drm_dp_build_query_payload(drm_dp_sideband_msg_tx* msg, int port_num, u8 vcpi) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_QUERY_PAYLOAD;
  req.u.query_payload.port_number = static_cast<u8>(port_num);
  req.u.query_payload.vcpi = vcpi;
  (void)build(msg, req, false);
}

// num_bytes is how much the remote side is asked to return, so it adds no data to this request.
void drm_dp_build_dpcd_read(drm_dp_sideband_msg_tx* msg, u8 port_num, u32 offset, u8 num_bytes) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_REMOTE_DPCD_READ;
  req.u.dpcd_read.port_number = port_num;
  req.u.dpcd_read.dpcd_address = offset;
  req.u.dpcd_read.num_bytes = num_bytes;
  (void)build(msg, req, false);
}

// Returns -EINVAL for more than 250 bytes, and msg must not be queued then. The data is copied
// into msg before returning, so the caller may reuse bytes at once.
int drm_dp_build_dpcd_write(drm_dp_sideband_msg_tx* msg, u8 port_num, u32 offset, u8 num_bytes, const u8* bytes) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_REMOTE_DPCD_WRITE;
  req.u.dpcd_write.port_number = port_num;
  req.u.dpcd_write.dpcd_address = offset;
  req.u.dpcd_write.num_bytes = num_bytes;
  // The record's pointer is not const because the decoder fills it with memory it allocates. The
  // encoder only reads through it, so casting the const away changes nothing for the caller.
  req.u.dpcd_write.bytes = const_cast<u8*>(bytes);
  return build(msg, req, false);
}

int drm_dp_build_i2c_read(drm_dp_sideband_msg_tx* msg, u8 port_num, const drm_dp_remote_i2c_read* r) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_REMOTE_I2C_READ;
  // This copies the record but not the data behind its transactions; those pointers stay the
  // caller's and have to be valid only until this call returns. port_num replaces whatever port
  // the caller's record named.
  req.u.i2c_read = *r;
  req.u.i2c_read.port_number = port_num;
  return build(msg, req, false);
}

// Follows the same rules as the DPCD write, but the shorter lead-in allows up to 251 data bytes.
int drm_dp_build_i2c_write(drm_dp_sideband_msg_tx* msg, u8 port_num, u8 i2c_address, u8 num_bytes, const u8* bytes) {
  drm_dp_sideband_msg_req_body req = {};
  req.req_type = DP_REMOTE_I2C_WRITE;
  req.u.i2c_write.port_number = port_num;
  req.u.i2c_write.write_i2c_device_id = i2c_address;
  req.u.i2c_write.num_bytes = num_bytes;
  req.u.i2c_write.bytes = const_cast<u8*>(bytes);
  return build(msg, req, false);
}

// --- Reassembly ------------------------------------------------------------------

bool drm_dp_sideband_msg_set_header(drm_dp_sideband_msg_rx* msg, const drm_dp_sideband_msg_hdr* hdr, u8 hdrlen) {
  // A continuation needs the start of its message first.
  if (!hdr->somt && !msg->have_somt) return false;
  // The chunk state starts afresh with each header, while curlen keeps counting over the whole
  // message. These fields are set before the check for a second start, so a refused second start
  // has already replaced them.
  msg->curchunk_idx = 0;
  msg->curchunk_len = hdr->msg_len;
  msg->curchunk_hdrlen = hdrlen;
  // A second start while one message is being assembled.
  if (hdr->somt && msg->have_somt) return false;
  if (hdr->somt) {
    // The first chunk's header is kept for the whole message; continuations do not alter it.
    msg->initial_hdr = *hdr;
    msg->have_somt = true;
  }
  // Set before the chunk's body has been read. The flag alone does not show that the message is
  // complete: the body must also have been appended without an error. A message of one chunk sets
  // both flags here.
  if (hdr->eomt) msg->have_eomt = true;
  return true;
}

bool drm_dp_sideband_append_payload(drm_dp_sideband_msg_rx* msg, const u8* replybuf, u8 replybuflen) {
  // Cleared on every call, so that the receiver counts a CRC error only for the piece it has just
  // handed over.
  msg->bad_crc = false;
  if (replybuflen + msg->curchunk_idx > DP_SIDEBAND_CHUNK_SIZE) return false;
  memcpy(&msg->chunk[msg->curchunk_idx], replybuf, replybuflen);
  msg->curchunk_idx = static_cast<u8>(msg->curchunk_idx + replybuflen);
  // True here means that there was no error so far, not that the chunk is complete. The CRC can be
  // checked only once all its bytes are in.
  if (msg->curchunk_idx < msg->curchunk_len) return true;
  // The last byte of the chunk is its CRC. With curchunk_len 5 the body is chunk[0] to chunk[3]
  // and the CRC is chunk[4].
  const int body = msg->curchunk_len - 1;
  if (body < 0) return false;
  const u8 crc8 = drm_dp_msg_data_crc8(msg->chunk, static_cast<u8>(body));
  if (crc8 != msg->chunk[body]) {
    // Damaged on the way: the chunk is not used, so neither is its message.
    print_hex_dump(KERN_DEBUG, "wrong crc", DUMP_PREFIX_NONE, 16, 1, msg->chunk, msg->curchunk_len, false);
    msg->bad_crc = true;
    return false;
  }
  // The chunk limit does not bound the message, since any number of continuations may follow. This
  // check keeps their sum within msg.
  if (msg->curlen + body > DP_SIDEBAND_MSG_SIZE) return false;
  // Bodies are joined without their CRC bytes, so the decoders see one continuous message.
  memcpy(&msg->msg[msg->curlen], msg->chunk, static_cast<size_t>(body));
  msg->curlen = static_cast<u16>(msg->curlen + body);
  return true;
}

// --- Reply and notification decoding ---------------------------------------------

namespace {

// After the type byte come a 16-byte GUID and the port count, 18 bytes in all, then one record per
// port. An input port takes 2 bytes and any other 20, so a reply with one of each needs 40. On
// failure the ports read so far stay in repmsg, and the caller has to discard them by the return
// value.
bool parse_link_address(const drm_dp_sideband_msg_rx* raw, drm_dp_sideband_msg_reply_body* repmsg) {
  drm_dp_link_address_ack_reply& r = repmsg->u.link_addr;
  const u8* m = raw->msg;
  int idx = 1;
  memcpy(r.guid, &m[idx], 16);
  idx += 16;
  r.nports = m[idx] & 0xf;
  idx++;
  if (idx > raw->curlen) goto fail_len;
  // Each field is taken only when the body holds it.
  for (int i = 0; i < r.nports; ++i) {
    drm_dp_link_addr_reply_port& p = r.ports[i];
    if (idx + 1 > raw->curlen) goto fail_len;
    p.input_port = (m[idx] >> 7) & 1;
    p.peer_device_type = (m[idx] >> 4) & 0x7;
    p.port_number = m[idx] & 0xf;
    idx++;
    if (idx + 1 > raw->curlen) goto fail_len;
    p.mcs = (m[idx] >> 7) & 1;
    p.ddps = (m[idx] >> 6) & 1;
    if (!p.input_port) p.legacy_device_plug_status = (m[idx] >> 5) & 1;
    idx++;
    // The record of an input port ends here. Reading on would take the next port's bytes for a
    // revision and a GUID and shift everything after them.
    if (p.input_port) continue;
    if (idx + 1 > raw->curlen) goto fail_len;
    p.dpcd_revision = m[idx++];
    if (idx + 16 > raw->curlen) goto fail_len;
    memcpy(p.peer_guid, &m[idx], 16);
    idx += 16;
    if (idx + 1 > raw->curlen) goto fail_len;
    p.num_sdp_streams = (m[idx] >> 4) & 0xf;
    p.num_sdp_stream_sinks = m[idx] & 0xf;
    idx++;
  }
  return true;
fail_len:
  SB_DBG("link address reply parse length fail %d %d\n", idx, raw->curlen);
  return false;
}

// Shared by the DPCD and I2C reads, whose replies have the same layout. line is the debug format
// of the calling case and must take two integers.
bool parse_remote_read(const drm_dp_sideband_msg_rx* raw, drm_dp_remote_read_ack_reply* r, const char* line) {
  const u8* m = raw->msg;
  // These replies carry the port in the low nibble, unlike the path resource and payload replies,
  // which use the high one.
  r->port_number = m[1] & 0xf;
  if (raw->curlen < 3) {
    SB_DBG(line, 2, raw->curlen);
    return false;
  }
  r->num_bytes = m[2];
  // Three bytes precede the data, so a count of 16 needs a message of at least 19 bytes. Without
  // this check, bytes that never arrived would be passed on as data.
  if (raw->curlen < r->num_bytes + 3) {
    SB_DBG(line, 3, raw->curlen);
    return false;
  }
  memcpy(r->bytes, &m[3], r->num_bytes);
  return true;
}

}  // namespace

// Fields are stored as they are found, so after a false return msg may be partly filled and must
// not be used.
bool drm_dp_sideband_parse_reply(const drm_dp_sideband_msg_rx* raw, drm_dp_sideband_msg_reply_body* msg) {
  memset(msg, 0, sizeof(*msg));
  const u8* m = raw->msg;
  msg->reply_type = (m[0] & 0x80) >> 7;
  msg->req_type = m[0] & 0x7f;
  // A refusal has one layout for all request types, so it is handled before the switch. True means
  // that the reply was decoded, not that the request was accepted: callers have to look at
  // reply_type.
  if (msg->reply_type == DP_SIDEBAND_REPLY_NAK) {
    memcpy(msg->u.nak.guid, &m[1], 16);
    msg->u.nak.reason = m[17];
    msg->u.nak.nak_data = m[18];
    return true;
  }
  switch (msg->req_type) {
    case DP_LINK_ADDRESS:
      return parse_link_address(raw, msg);
    case DP_QUERY_PAYLOAD:
      msg->u.query_payload.port_number = (m[1] >> 4) & 0xf;
      if (raw->curlen < 4) {
        SB_DBG("query payload parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      msg->u.query_payload.allocated_pbn = be16(&m[2]);
      return true;
    case DP_REMOTE_DPCD_WRITE:
      msg->u.remote_dpcd_write_ack.port_number = m[1] & 0xf;
      if (raw->curlen < 2) {
        SB_DBG("parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      return true;
    case DP_REMOTE_DPCD_READ:
      return parse_remote_read(raw, &msg->u.remote_dpcd_read_ack, "remote dpcd read reply parse length fail %d %d\n");
    case DP_REMOTE_I2C_READ:
      return parse_remote_read(raw, &msg->u.remote_i2c_read_ack, "remote i2c reply parse length fail %d %d\n");
    // For these two the acknowledgement itself is the whole answer, and no fields are taken from
    // it.
    case DP_REMOTE_I2C_WRITE:
    case DP_CLEAR_PAYLOAD_ID_TABLE:
      return true;
    case DP_ENUM_PATH_RESOURCES: {
      drm_dp_enum_path_resources_ack_reply& r = msg->u.path_resources;
      r.port_number = (m[1] >> 4) & 0xf;
      r.fec_capable = m[1] & 0x1;
      if (raw->curlen < 4) {
        SB_DBG("enum resource parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      // The full bandwidth is in bytes 2 and 3 and the available one in bytes 4 and 5, so the
      // length is checked at 4 and again at 6.
      r.full_payload_bw_number = be16(&m[2]);
      if (raw->curlen < 6) {
        SB_DBG("enum resource parse length fail %d %d\n", 4, raw->curlen);
        return false;
      }
      r.avail_payload_bw_number = be16(&m[4]);
      return true;
    }
    case DP_ALLOCATE_PAYLOAD: {
      drm_dp_allocate_payload_ack_reply& r = msg->u.allocate_payload;
      r.port_number = (m[1] >> 4) & 0xf;
      if (raw->curlen < 3) {
        SB_DBG("allocate payload parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      r.vcpi = m[2];
      if (raw->curlen < 5) {
        SB_DBG("allocate payload parse length fail %d %d\n", 3, raw->curlen);
        return false;
      }
      r.allocated_pbn = be16(&m[3]);
      return true;
    }
    case DP_POWER_DOWN_PHY:
    case DP_POWER_UP_PHY:
      msg->u.port_number.port_number = (m[1] >> 4) & 0xf;
      if (raw->curlen < 2) {
        SB_DBG("power up/down phy parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      return true;
    default:
      SB_ERR("Got unknown reply 0x%02x (%s)\n", msg->req_type, drm_dp_mst_req_type_str(msg->req_type));
      return false;
  }
}

// Decodes requests that arrive from the branch side, of which two kinds of notification are
// understood. A reply-style NAK bit has no meaning here, so the top bit is just masked off.
bool drm_dp_sideband_parse_req(const drm_dp_sideband_msg_rx* raw, drm_dp_sideband_msg_req_body* msg) {
  memset(msg, 0, sizeof(*msg));
  const u8* m = raw->msg;
  msg->req_type = m[0] & 0x7f;
  switch (msg->req_type) {
    case DP_CONNECTION_STATUS_NOTIFY: {
      drm_dp_connection_status_notify& c = msg->u.conn_stat;
      c.port_number = (m[1] & 0xf0) >> 4;
      // Type, port and GUID make up 18 bytes; the status byte at offset 18 needs a 19th, which is
      // checked separately below.
      if (raw->curlen < 18) {
        SB_DBG("connection status reply parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      memcpy(c.guid, &m[2], 16);
      if (raw->curlen < 19) {
        SB_DBG("connection status reply parse length fail %d %d\n", 18, raw->curlen);
        return false;
      }
      // Example: 0x32 has bits 5 and 4 set and 2 in the low bits, which means a DisplayPort device
      // is plugged, it handles messages, the port is not an input, and the peer type is 2, an MST
      // branch.
      c.legacy_device_plug_status = (m[18] >> 6) & 1;
      c.displayport_device_plug_status = (m[18] >> 5) & 1;
      c.message_capability_status = (m[18] >> 4) & 1;
      c.input_port = (m[18] >> 3) & 1;
      c.peer_device_type = m[18] & 0x7;
      return true;
    }
    case DP_RESOURCE_STATUS_NOTIFY: {
      drm_dp_resource_status_notify& r = msg->u.resource_stat;
      r.port_number = (m[1] & 0xf0) >> 4;
      if (raw->curlen < 18) {
        SB_DBG("resource status reply parse length fail %d %d\n", 2, raw->curlen);
        return false;
      }
      memcpy(r.guid, &m[2], 16);
      // The two PBN bytes at offsets 18 and 19 bring the needed length to 20.
      if (raw->curlen < 20) {
        SB_DBG("resource status reply parse length fail %d %d\n", 18, raw->curlen);
        return false;
      }
      r.available_pbn = be16(&m[18]);
      return true;
    }
    default:
      SB_ERR("Got unknown request 0x%02x (%s)\n", msg->req_type, drm_dp_mst_req_type_str(msg->req_type));
      return false;
  }
}

// --- Sending and receiving chunks ----------------------------------------------

namespace {

// Writes one chunk to the window in pieces of at most window_bytes. Returns 0 once all of it is
// written, and -EIO for any failure, whatever the transfer itself returned.
int send_sideband_msg(drm_dp_mst_topology_mgr* mgr, bool up, const u8* msg, int len) {
  const u32 regbase = up ? DP_SIDEBAND_MSG_UP_REP_BASE : DP_SIDEBAND_MSG_DOWN_REQ_BASE;
  const int piece = window_bytes(mgr);
  // The retry count covers the whole chunk and is not reset by a restart, so five restarts are the
  // limit and the loop must end.
  int offset = 0, retries = 0;
  while (offset < len) {
    const int tosend = len - offset < piece ? len - offset : piece;
    const ssize_t ret = drm_dp_dpcd_write(mgr->aux, regbase + static_cast<u32>(offset), const_cast<u8*>(msg + offset),
                                          static_cast<size_t>(tosend));
    if (ret != tosend) {
      // Only -EIO leads to another attempt; a short write or another error ends the sending at
      // once.
      if (ret == -EIO && retries < 5) {
        // The branch may have taken part of it: start the chunk again.
        retries++;
        offset = 0;
        continue;
      }
      SB_DBG("failed to dpcd write %d %d\n", tosend, static_cast<int>(ret));
      return -EIO;
    }
    offset += tosend;
  }
  return 0;
}

}  // namespace

// Sends the next chunk of txmsg and is meant to be called until it returns 1 for the last one. It
// returns 0 while chunks remain, and also for a message already sent, so the state tells these
// apart. A negative value is an error; cur_offset is then unchanged, so it still points at the
// chunk that failed.
int drm_dp_process_single_tx(drm_dp_mst_topology_mgr* mgr, drm_dp_sideband_msg_tx* txmsg, bool up) {
  if (txmsg->state == DRM_DP_SIDEBAND_TX_SENT) return 0;
  if (txmsg->state == DRM_DP_SIDEBAND_TX_QUEUED) txmsg->state = DRM_DP_SIDEBAND_TX_START_SEND;

  drm_dp_sideband_msg_hdr hdr = {};
  // Taken from the start of the message and not from cur_offset, because later chunks carry no
  // type of their own.
  const u8 req_type = txmsg->msg[0] & 0x7f;
  hdr.broadcast = req_type == DP_CONNECTION_STATUS_NOTIFY || req_type == DP_RESOURCE_STATUS_NOTIFY ||
                  req_type == DP_CLEAR_PAYLOAD_ID_TABLE;
  hdr.path_msg = txmsg->path_msg;
  // Broadcasts use a fixed route without an address, and dst is not read for them. All other
  // messages need a valid dst.
  if (hdr.broadcast) {
    hdr.lct = 1;
    hdr.lcr = 6;
  } else {
    hdr.lct = txmsg->dst->lct;
    hdr.lcr = static_cast<u8>(txmsg->dst->lct - 1);
    memcpy(hdr.rad, txmsg->dst->rad, hdr.lct / 2);
  }
  // Room for body bytes after the CRC byte and the header. With lct 4 the header takes 5 bytes,
  // leaving the chunk size minus 6, so longer routes need more chunks for the same message.
  const int space = DP_SIDEBAND_CHUNK_SIZE - 1 - (3 + hdr.lct / 2);
  const int remaining = txmsg->cur_len - txmsg->cur_offset;
  const int part = remaining < space ? remaining : space;
  // The length in the header includes the CRC byte, matching what the receiving side subtracts
  // again.
  hdr.msg_len = static_cast<u8>(part + 1);
  // A message that fits in one chunk gets both the start and the end flag. Example: a link address
  // request to lct 1 is the one chunk 10 02 cb 01 d5.
  hdr.somt = txmsg->cur_offset == 0;
  hdr.eomt = space >= remaining;
  hdr.seqno = false;

  u8* chunk = txmsg->chunk;
  const int idx = drm_dp_encode_sideband_msg_hdr(&hdr, chunk);
  memcpy(&chunk[idx], &txmsg->msg[txmsg->cur_offset], static_cast<size_t>(part));
  chunk[idx + part] = drm_dp_msg_data_crc8(&chunk[idx], static_cast<u8>(part));
  const int ret = send_sideband_msg(mgr, up, chunk, idx + part + 1);
  if (ret) {
    if (drm_debug_enabled(DRM_UT_DP)) {
      drm_printer p = drm_debug_printer("[dp_mst]");
      drm_printer_printf(&p, "sideband msg failed to send\n");
      drm_dp_mst_dump_sideband_msg_tx(&p, txmsg);
    }
    return ret;
  }
  // Advanced only after the chunk was written completely.
  txmsg->cur_offset = static_cast<u8>(txmsg->cur_offset + part);
  if (txmsg->cur_offset == txmsg->cur_len) {
    txmsg->state = DRM_DP_SIDEBAND_TX_SENT;
    return 1;
  }
  return 0;
}

// Reads one chunk and adds it to the message being assembled for that direction. True means that
// this chunk arrived intact; whether the message is complete is shown by have_eomt in the receive
// state. Nothing is reset here on failure, so the caller has to deal with a half-built message.
bool drm_dp_get_one_sb_msg(drm_dp_mst_topology_mgr* mgr, bool up, drm_dp_mst_branch** mstb) {
  const u32 basereg = up ? DP_SIDEBAND_MSG_UP_REQ_BASE : DP_SIDEBAND_MSG_DOWN_REP_BASE;
  drm_dp_sideband_msg_rx* msg = up ? &mgr->up_req_recv : &mgr->down_rep_recv;
  // mstb is touched only for down replies, so an up request may pass null.
  if (!up) *mstb = nullptr;

  u8 replyblock[32];
  int len = window_bytes(mgr);
  // The first access fetches the header together with the start of the body, as the header length
  // is not known before its first byte is read.
  ssize_t ret = drm_dp_dpcd_read(mgr->aux, basereg, replyblock, static_cast<size_t>(len));
  if (ret != len) {
    SB_DBG("failed to read DPCD down rep %d %d\n", len, static_cast<int>(ret));
    return false;
  }
  drm_dp_sideband_msg_hdr hdr;
  u8 hdrlen = 0;
  if (!drm_dp_decode_sideband_msg_hdr(replyblock, len, &hdr, &hdrlen)) {
    print_hex_dump(KERN_DEBUG, "failed hdr", DUMP_PREFIX_NONE, 16, 1, replyblock, static_cast<size_t>(len), false);
    SB_DBG("ERROR: failed header\n");
    return false;
  }
  // A down reply has to come from a known branch, found by the route in the header. This is done
  // before the receive state is changed, so a reply from an unknown device does not disturb it.
  // Once found, *mstb stays set even if a later step fails.
  if (!up) {
    *mstb = drm_dp_get_mst_branch_device(mgr, hdr.lct, hdr.rad);
    if (!*mstb) {
      SB_DBG("Got MST reply from unknown device %d\n", hdr.lct);
      return false;
    }
  }
  if (!drm_dp_sideband_msg_set_header(msg, &hdr, hdrlen)) {
    SB_DBG("sideband msg set header failed %d\n", replyblock[0]);
    return false;
  }
  // The access may reach beyond a short chunk, so no more than the chunk's own length is taken.
  // Example: with 16 bytes read, a 3-byte header and a chunk of 20, 13 body bytes are added now.
  int replylen = msg->curchunk_len < len - hdrlen ? msg->curchunk_len : len - hdrlen;
  // The header can state up to 63 bytes, so the length is checked against the chunk buffer before
  // any of it is stored.
  if (msg->curchunk_len < 1 || msg->curchunk_len > DP_SIDEBAND_CHUNK_SIZE ||
      !drm_dp_sideband_append_payload(msg, replyblock + hdrlen, static_cast<u8>(replylen))) {
    if (msg->bad_crc) mgr->sideband_crc_errors++;
    SB_DBG("sideband msg build failed %d\n", replyblock[0]);
    return false;
  }
  // Bytes still in the window: for the example above 20 + 3 - 16 = 7, read from offset 16. Zero or
  // less means that the first access already held the whole chunk, and the loop is skipped.
  replylen = msg->curchunk_len + msg->curchunk_hdrlen - len;
  int curreply = len;
  while (replylen > 0) {
    len = replylen < window_bytes(mgr) ? replylen : window_bytes(mgr);
    ret = drm_dp_dpcd_read(mgr->aux, basereg + static_cast<u32>(curreply), replyblock, static_cast<size_t>(len));
    if (ret != len) {
      SB_DBG("failed to read a chunk (len %d, ret %d)\n", len, static_cast<int>(ret));
      return false;
    }
    // The last piece completes the chunk, so a CRC mismatch in a longer chunk shows up in this
    // call.
    if (!drm_dp_sideband_append_payload(msg, replyblock, static_cast<u8>(len))) {
      if (msg->bad_crc) mgr->sideband_crc_errors++;
      SB_DBG("failed to build sideband msg\n");
      return false;
    }
    curreply += len;
    replylen -= len;
  }
  return true;
}

}  // namespace orv
