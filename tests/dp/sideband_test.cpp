// MST sideband messages: the two CRCs against worked vectors and a bitwise
// reference written here, chunk headers and chunking to 48 bytes, the sender
// through the down-request window with its rewrites, the receiver with its
// header and body checks (a chunk with a bad body CRC is dropped and
// counted), the request encoder and decoder, the reply and notification
// decoders with their short-body lines, and the dump.
#include <random>

#include "dp_fixture.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/slab.h"
#include "tests/drm/capture_printer.h"

namespace {

using namespace orv;
using dptest::Bytes;
using dptest::count_of;
using dptest::DpTest;
using dptest::Fault;
using Sink = sim::DpSink;

// The reference: a CRC register fed one message bit at a time (no augmented
// zero bits), for any width and generator.
unsigned reference_crc(const Bytes& data, size_t nbits, int width, unsigned poly) {
  // The register starts at zero and gets no final xor, so an empty message gives 0. poly is the
  // generator without its top term. For the byte 0x01 with width 8 and poly 0xd5, seven zero bits
  // leave the register at 0 and the last bit feeds back, giving 0xd5, the value the link address
  // vector below expects.
  unsigned crc = 0;
  const unsigned top = 1u << (width - 1), mask = (1u << width) - 1;
  for (size_t i = 0; i < nbits; ++i) {
    // Bits are taken from the highest of each byte down. nbits need not be a multiple of 8, so a
    // message may end on a half byte, as the header CRC needs.
    const unsigned bit = (data[i / 8] >> (7 - i % 8)) & 1;
    // The message bit meets the register at its top bit, not its bottom. That is why the message
    // needs no trailing zero bits to push it through.
    const bool fb = ((crc & top) != 0) != (bit != 0);
    crc = (crc << 1) & mask;
    if (fb) crc ^= poly & mask;
  }
  return crc;
}

TEST(SidebandCrc, worked_vectors) {
  const u8 abc[3] = {'a', 'b', 'c'};
  EXPECT_EQ(drm_dp_msg_data_crc8(abc, 3), 0x5a);
  const u8 link_address = 0x01, clear = 0x14;
  EXPECT_EQ(drm_dp_msg_data_crc8(&link_address, 1), 0xd5);
  EXPECT_EQ(drm_dp_msg_data_crc8(&clear, 1), 0xac);
  // The header CRC counts in nibbles. Five nibbles cover all of the three header bytes except the
  // low half of the last, where the CRC itself goes: 0xc0 with CRC 0xb goes out as 0xcb.
  const u8 hdr1[3] = {0x10, 0x02, 0xc0}, hdr2[3] = {0x16, 0xc2, 0xc0};
  EXPECT_EQ(drm_dp_msg_header_crc4(hdr1, 5), 0xb);
  EXPECT_EQ(drm_dp_msg_header_crc4(hdr2, 5), 0xf);
  EXPECT_EQ(drm_dp_msg_data_crc8(abc, 0), 0);
}

TEST(SidebandCrc, agree_with_a_bitwise_reference_on_random_input) {
  // The seed is fixed, so a failing round fails again on the next run.
  std::mt19937 rng(28);
  for (int round = 0; round < 500; ++round) {
    // Sizes run from 1 to 64 bytes, so the length always fits the u8 that the CRC function takes.
    Bytes data(1 + rng() % 64);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    const size_t n = data.size();
    EXPECT_EQ(drm_dp_msg_data_crc8(data.data(), static_cast<u8>(n)), reference_crc(data, n * 8, 8, 0xd5));
    // Any count from one nibble to the whole buffer is drawn, odd ones included, so that a header
    // ending in the high half of a byte is covered too.
    const size_t nibbles = 1 + rng() % (2 * n);
    EXPECT_EQ(drm_dp_msg_header_crc4(data.data(), nibbles), reference_crc(data, nibbles * 4, 4, 0x3));
  }
}

// A header takes three bytes plus lct / 2 bytes of address. Here lct 5 means four hops, two to a
// byte, so the length is 3 + 2 = 5. Neighbouring flags get opposite values so that a swapped bit
// shows.
TEST(SidebandHeader, encodes_and_decodes_every_field) {
  drm_dp_sideband_msg_hdr hdr = {};
  hdr.lct = 5;
  hdr.lcr = 4;
  hdr.rad[0] = 0x12;
  hdr.rad[1] = 0x34;
  hdr.broadcast = false;
  hdr.path_msg = true;
  hdr.msg_len = 33;
  hdr.somt = true;
  hdr.eomt = false;
  hdr.seqno = true;
  u8 buf[16] = {};
  const int len = drm_dp_encode_sideband_msg_hdr(&hdr, buf);
  ASSERT_EQ(len, 5);
  drm_dp_sideband_msg_hdr back;
  u8 hdrlen = 0;
  ASSERT_TRUE(drm_dp_decode_sideband_msg_hdr(buf, len, &back, &hdrlen));
  EXPECT_EQ(hdrlen, 5);
  EXPECT_EQ(back.lct, 5);
  EXPECT_EQ(back.lcr, 4);
  EXPECT_EQ(back.rad[0], 0x12);
  EXPECT_EQ(back.rad[1], 0x34);
  EXPECT_TRUE(back.path_msg);
  EXPECT_FALSE(back.broadcast);
  EXPECT_EQ(back.msg_len, 33);
  EXPECT_TRUE(back.somt);
  EXPECT_FALSE(back.eomt);
  EXPECT_TRUE(back.seqno);
  // Too few bytes for its length, a flipped bit, an empty body.
  EXPECT_FALSE(drm_dp_decode_sideband_msg_hdr(buf, 4, &back, &hdrlen));
  // Byte 2 is the second address byte, 0x34. Changing one bit of it leaves the header well formed,
  // so only the CRC nibble can give it away.
  buf[2] ^= 0x01;
  EXPECT_FALSE(drm_dp_decode_sideband_msg_hdr(buf, len, &back, &hdrlen));
  // Encoding again rewrites buf with a matching CRC, so this refusal is due to the length alone.
  // msg_len counts the body and its CRC byte, hence a header with 0 is never valid.
  hdr.msg_len = 0;
  drm_dp_encode_sideband_msg_hdr(&hdr, buf);
  EXPECT_FALSE(drm_dp_decode_sideband_msg_hdr(buf, len, &back, &hdrlen));
}

TEST(SidebandRad, hops_text) {
  char out[64];
  const u8 primary[8] = {};
  drm_dp_mst_rad_to_str(primary, 1, out, sizeof(out));
  EXPECT_STREQ(out, "00");
  // An address holds one hop per nibble, high nibble first, and lct says how many count: lct - 1.
  // With lct 4 the nibbles 1, 8 and 2 are printed after the leading 00, and the last nibble is
  // ignored.
  const u8 rad[8] = {0x18, 0x20};
  drm_dp_mst_rad_to_str(rad, 4, out, sizeof(out));
  EXPECT_STREQ(out, "00:01:08:02");
}

// --- Encoder and decoder -------------------------------------------------------

struct Encoded {
  // The message starts out zeroed, which lets the tests see that a refused build left cur_len at
  // 0, and that dst is null until a test sets it.
  drm_dp_sideband_msg_tx tx = {};
  Bytes body() const { return Bytes(tx.msg, tx.msg + tx.cur_len); }
};

TEST(SidebandEncode, request_bodies_as_on_the_wire) {
  u8 data[3] = {0xa1, 0xb2, 0xc3};
  const u8 sinks[3] = {1, 2, 3};
  // One request: the builder call, the exact body bytes it must leave, and whether it must be
  // marked as a path message.
  struct Case {
    const char* what;
    std::function<void(drm_dp_sideband_msg_tx*)> build;
    Bytes body;
    bool path;
  };
  drm_dp_remote_i2c_read i2c = {};
  i2c.num_transactions = 1;
  i2c.transactions[0] = {0x50, 1, data, 1, 5};
  i2c.read_i2c_device_id = 0x50;
  i2c.num_bytes_read = 128;
  // The port sits in the high nibble of the second byte and shares it with a count or the top
  // address bits: reading 0xf0030 at port 1 gives 0x1f 0x00 0x30. PBN goes high byte first, and
  // stream sinks are packed two to a byte, so 1, 2, 3 become 0x12 0x30. A payload id of 0x85 goes
  // out as 0x05, since its top bit is not carried. In the I2C read, 0x15 is the no-stop bit with a
  // delay of 5.
  const Case cases[] = {
      {"link address", [](auto* m) { drm_dp_build_link_address(m); }, {0x01}, false},
      {"clear payload table", [](auto* m) { drm_dp_build_clear_payload_id_table(m); }, {0x14}, true},
      {"enum path resources", [](auto* m) { drm_dp_build_enum_path_resources(m, 9); }, {0x10, 0x90}, true},
      {"power up", [](auto* m) { drm_dp_build_power_updown_phy(m, 3, true); }, {0x24, 0x30}, true},
      {"power down", [](auto* m) { drm_dp_build_power_updown_phy(m, 3, false); }, {0x25, 0x30}, true},
      {"allocate, 3 streams", [&](auto* m) { drm_dp_build_allocate_payload(m, 1, 2, 0x0214, 3, sinks); },
       {0x11, 0x13, 0x02, 0x02, 0x14, 0x12, 0x30}, true},
      {"allocate, no stream", [&](auto* m) { drm_dp_build_allocate_payload(m, 8, 0x85, 0, 0, sinks); },
       {0x11, 0x80, 0x05, 0x00, 0x00}, true},
      {"query payload", [](auto* m) { drm_dp_build_query_payload(m, 2, 7); }, {0x12, 0x20, 0x07}, false},
      {"dpcd read", [](auto* m) { drm_dp_build_dpcd_read(m, 1, 0xf0030, 5); }, {0x20, 0x1f, 0x00, 0x30, 0x05}, false},
      {"dpcd write", [&](auto* m) { ASSERT_EQ(drm_dp_build_dpcd_write(m, 2, 0x00111, 3, data), 0); },
       {0x21, 0x20, 0x01, 0x11, 0x03, 0xa1, 0xb2, 0xc3}, false},
      {"i2c read", [&](auto* m) { ASSERT_EQ(drm_dp_build_i2c_read(m, 4, &i2c), 0); },
       {0x22, 0x41, 0x50, 0x01, 0xa1, 0x15, 0x50, 0x80}, false},
      {"i2c write", [&](auto* m) { ASSERT_EQ(drm_dp_build_i2c_write(m, 4, 0x37, 2, data), 0); },
       {0x23, 0x40, 0x37, 0x02, 0xa1, 0xb2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Encoded e;
    // A failed ASSERT inside a builder leaves only that lambda, so the comparisons below still run
    // and report the body as it stands.
    c.build(&e.tx);
    EXPECT_EQ(e.body(), c.body);
    EXPECT_EQ(e.tx.path_msg, c.path);
  }
}

TEST(SidebandEncode, data_that_does_not_fit_one_body_is_refused) {
  static u8 data[255];
  Encoded e;
  // A DPCD write puts five bytes before its data: the type, the port with the top address bits,
  // two address bytes and the count. So 250 bytes give a body of 255, while 251 would make 256 and
  // are refused.
  EXPECT_EQ(drm_dp_build_dpcd_write(&e.tx, 1, 0, 250, data), 0);
  EXPECT_EQ(e.tx.cur_len, 255);
  Encoded f;
  EXPECT_EQ(drm_dp_build_dpcd_write(&f.tx, 1, 0, 251, data), -EINVAL);
  // A refusal leaves the message empty, so the same one can serve for the next builds.
  EXPECT_EQ(f.tx.cur_len, 0);
  drm_dp_remote_i2c_read r = {};
  r.num_transactions = 3;
  // Each transaction has a valid length by itself; it is their sum that exceeds the body, so the
  // check has to cover the running total.
  for (auto& t : r.transactions) t = {0x50, 255, data, 0, 0};
  EXPECT_EQ(drm_dp_build_i2c_read(&f.tx, 1, &r), -EINVAL);
  // An I2C write has four bytes before its data, so 252 is the first count that reaches 256.
  EXPECT_EQ(drm_dp_build_i2c_write(&f.tx, 1, 0x50, 252, data), -EINVAL);
}

// Adds nothing to DpTest; it gives these tests on_board(), which runs a piece of code in the
// simulated kernel and returns what it logged.
struct SidebandDecode : DpTest {};

TEST_F(SidebandDecode, decoding_an_encoded_request_gives_it_back) {
  on_board([] {
    u8 data[5] = {1, 2, 3, 4, 5};
    const u8 sinks[5] = {5, 4, 3, 2, 1};
    drm_dp_sideband_msg_req_body req;
    Encoded a;
    drm_dp_build_allocate_payload(&a.tx, 7, 33, 1234, 5, sinks);
    ASSERT_EQ(drm_dp_decode_sideband_req(&a.tx, &req), 0);
    EXPECT_EQ(req.req_type, DP_ALLOCATE_PAYLOAD);
    EXPECT_EQ(req.u.allocate_payload.port_number, 7);
    EXPECT_EQ(req.u.allocate_payload.vcpi, 33);
    EXPECT_EQ(req.u.allocate_payload.pbn, 1234);
    EXPECT_EQ(req.u.allocate_payload.number_sdp_streams, 5);
    // Five sinks fill two bytes and one half byte, so this also checks that an odd count is
    // unpacked correctly.
    EXPECT_EQ(Bytes(req.u.allocate_payload.sdp_stream_sink, req.u.allocate_payload.sdp_stream_sink + 5),
              (Bytes{5, 4, 3, 2, 1}));
    Encoded w;
    ASSERT_EQ(drm_dp_build_dpcd_write(&w.tx, 3, 0xabcde, 5, data), 0);
    ASSERT_EQ(drm_dp_decode_sideband_req(&w.tx, &req), 0);
    EXPECT_EQ(req.u.dpcd_write.port_number, 3);
    EXPECT_EQ(req.u.dpcd_write.dpcd_address, 0xabcdeu);
    EXPECT_EQ(Bytes(req.u.dpcd_write.bytes, req.u.dpcd_write.bytes + 5), Bytes(data, data + 5));
    // Because the decoder copies the data, each decoded write or I2C read must be released with
    // drm_dp_free_sideband_req() before req is used again; the next decode would overwrite the
    // pointers.
    EXPECT_NE(req.u.dpcd_write.bytes, data);  // a fresh copy
    drm_dp_free_sideband_req(&req);
    drm_dp_remote_i2c_read r = {};
    r.num_transactions = 2;
    r.transactions[0] = {0x30, 1, data, 1, 2};
    r.transactions[1] = {0x50, 2, data + 1, 0, 15};
    r.read_i2c_device_id = 0x50;
    r.num_bytes_read = 128;
    Encoded i;
    ASSERT_EQ(drm_dp_build_i2c_read(&i.tx, 6, &r), 0);
    // The 4 covers the type, the byte with port and count, and the closing device id and read
    // length. Each transaction then adds three bytes of its own to its data: 4 + (3 + 1) + (3 + 2)
    // = 13.
    EXPECT_EQ(i.tx.cur_len, 4 + 3 + 1 + 3 + 2);
    ASSERT_EQ(drm_dp_decode_sideband_req(&i.tx, &req), 0);
    EXPECT_EQ(req.u.i2c_read.port_number, 6);
    EXPECT_EQ(req.u.i2c_read.num_transactions, 2);
    EXPECT_EQ(req.u.i2c_read.transactions[0].no_stop_bit, 1);
    EXPECT_EQ(req.u.i2c_read.transactions[0].i2c_transaction_delay, 2);
    EXPECT_EQ(req.u.i2c_read.transactions[1].i2c_dev_id, 0x50);
    EXPECT_EQ(req.u.i2c_read.transactions[1].i2c_transaction_delay, 15);
    // The second transaction was built from data + 1, so its two bytes are 2 and 3.
    EXPECT_EQ(req.u.i2c_read.transactions[1].bytes[1], 3);
    EXPECT_EQ(req.u.i2c_read.num_bytes_read, 128);
    drm_dp_free_sideband_req(&req);
    Encoded d;
    drm_dp_build_dpcd_read(&d.tx, 2, 0x00030, 16);
    ASSERT_EQ(drm_dp_decode_sideband_req(&d.tx, &req), 0);
    EXPECT_EQ(req.u.dpcd_read.dpcd_address, 0x30u);
    EXPECT_EQ(req.u.dpcd_read.num_bytes, 16);
  });
}

TEST_F(SidebandDecode, dump_of_queued_messages) {
  drmtest::capture cap;
  on_board([&] {
    u8 data[2] = {0xde, 0xad};
    drm_dp_remote_i2c_read r = {};
    r.num_transactions = 1;
    r.transactions[0] = {0x50, 2, data, 1, 3};
    r.read_i2c_device_id = 0x50;
    r.num_bytes_read = 16;
    Encoded i;
    ASSERT_EQ(drm_dp_build_i2c_read(&i.tx, 2, &r), 0);
    drm_dp_mst_dump_sideband_msg_tx(&cap.printer, &i.tx);
    Encoded l;
    drm_dp_build_link_address(&l.tx);
    drm_dp_mst_dump_sideband_msg_tx(&cap.printer, &l.tx);
    Encoded c;
    drm_dp_build_clear_payload_id_table(&c.tx);
    drm_dp_mst_dump_sideband_msg_tx(&cap.printer, &c.tx);
    const u8 sinks[2] = {0, 1};
    Encoded a;
    drm_dp_build_allocate_payload(&a.tx, 1, 2, 532, 2, sinks);
    drm_dp_mst_dump_sideband_msg_tx(&cap.printer, &a.tx);
  });
  EXPECT_EQ(cap.text,
            "txmsg cur_offset=0 cur_len=9 seqno=0 state=QUEUED path_msg=0 dst=\n"
            "\ttype=REMOTE_I2C_READ contents:\n"
            "\t\tport=2 num_tx=1 id=80 size=16:\n"
            "\t\t\t0: id=080 size=002 no_stop_bit=1 tx_delay=003: de ad\n"
            "txmsg cur_offset=0 cur_len=1 seqno=0 state=QUEUED path_msg=0 dst=\n"
            "\ttype=LINK_ADDRESS\n"
            "txmsg cur_offset=0 cur_len=1 seqno=0 state=QUEUED path_msg=1 dst=\n"
            "\ttype=CLEAR_PAYLOAD_ID_TABLE contents:\n"
            "\t\t???\n"
            "txmsg cur_offset=0 cur_len=6 seqno=0 state=QUEUED path_msg=1 dst=\n"
            "\ttype=ALLOCATE_PAYLOAD contents:\n"
            "\t\tport=1 vcpi=2 pbn=532 sdp_streams=2 00 01\n");
}

// --- Reply and notification decoding ------------------------------------------

drm_dp_sideband_msg_rx rx_of(const Bytes& body) {
  // Builds the state the receiver would have after a complete message, with headers and CRCs
  // already removed. The body must fit rx.msg, as the copy below does not check.
  drm_dp_sideband_msg_rx rx = {};
  ::memcpy(rx.msg, body.data(), body.size());
  rx.curlen = static_cast<u16>(body.size());
  rx.have_somt = rx.have_eomt = true;
  return rx;
}

// Sixteen rising bytes from first, so guid(0x10) is 0x10 to 0x1f. A copy that is off by one byte
// therefore differs, which a constant fill would hide.
Bytes guid(u8 first) {
  Bytes g(16);
  for (int i = 0; i < 16; ++i) g[i] = static_cast<u8>(first + i);
  return g;
}

// Joins the parts in order. A braced part such as {0x02} uses the list constructor of Bytes, so it
// is one byte of value 2 and not two zero bytes.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(SidebandDecode, link_address_reply_with_input_and_output_ports) {
  // The first 18 bytes are the type, the GUID and the port count at index 17. An input port takes
  // 2 bytes, an output port 20: three of flags and revision, a GUID and a stream count.
  const Bytes body = cat({{0x01}, guid(0x10), {0x02},
                          {0x90, 0x40},                                            // input port 0, source
                          {0x31, 0xe0, 0x12}, guid(0x40), {0x21},                  // output port 1: SST sink
                          {0x28, 0x80, 0x14}, guid(0x60), {0x00}});                // output port 8
  drm_dp_sideband_msg_reply_body rep;
  drm_dp_sideband_msg_rx rx = rx_of(body);
  // The body holds three ports but its count says two. Raising the count sends the parser on to
  // the third, whose GUID starts at byte 43 and would end at 59, past the 50 set below.
  rx.msg[17] = 0x03;
  rx.curlen = 50;  // the third port's GUID is cut
  std::string log = on_board([&] { EXPECT_FALSE(drm_dp_sideband_parse_reply(&rx, &rep)); });
  EXPECT_NE(log.find("link address reply parse length fail 43 50\n"), std::string::npos) << log;
  EXPECT_EQ(rep.u.link_addr.ports[2].dpcd_revision, 0x14);  // taken before the cut
  // rep was never initialised by the test, so a zero here shows that the parser clears the reply
  // before filling it.
  EXPECT_EQ(rep.u.link_addr.ports[2].peer_guid[0], 0);
  rx.msg[17] = 0x02;
  rx.curlen = 18 + 2 + 20;  // exactly the two ports
  ASSERT_TRUE(drm_dp_sideband_parse_reply(&rx, &rep));
  const auto& la = rep.u.link_addr;
  EXPECT_EQ(rep.reply_type, DP_SIDEBAND_REPLY_ACK);
  EXPECT_EQ(Bytes(la.guid, la.guid + 16), guid(0x10));
  EXPECT_EQ(la.nports, 2);
  // The expected values come from splitting bytes. 0x90 is the input bit with type 1 and port 0,
  // 0x31 is type 3 and port 1, 0xe0 sets the three flags mcs, ddps and legacy plug, and 0x21 is
  // two streams with one sink.
  EXPECT_TRUE(la.ports[0].input_port);
  EXPECT_EQ(la.ports[0].peer_device_type, 1);
  EXPECT_TRUE(la.ports[0].ddps);
  EXPECT_FALSE(la.ports[0].legacy_device_plug_status);
  EXPECT_FALSE(la.ports[1].input_port);
  EXPECT_EQ(la.ports[1].peer_device_type, 3);
  EXPECT_EQ(la.ports[1].port_number, 1);
  EXPECT_TRUE(la.ports[1].mcs);
  EXPECT_TRUE(la.ports[1].ddps);
  EXPECT_TRUE(la.ports[1].legacy_device_plug_status);
  EXPECT_EQ(la.ports[1].dpcd_revision, 0x12);
  EXPECT_EQ(Bytes(la.ports[1].peer_guid, la.ports[1].peer_guid + 16), guid(0x40));
  EXPECT_EQ(la.ports[1].num_sdp_streams, 2);
  EXPECT_EQ(la.ports[1].num_sdp_stream_sinks, 1);
  // No ports at all, and a body too short for the port count.
  drm_dp_sideband_msg_rx none = rx_of(cat({{0x01}, guid(0), {0x00}}));
  ASSERT_TRUE(drm_dp_sideband_parse_reply(&none, &rep));
  EXPECT_EQ(rep.u.link_addr.nports, 0);
  // The count byte is still in the buffer, but curlen now ends just before it. The parser has to
  // go by curlen and not by what the buffer holds.
  none.curlen = 17;
  log = on_board([&] { EXPECT_FALSE(drm_dp_sideband_parse_reply(&none, &rep)); });
  EXPECT_NE(log.find("link address reply parse length fail 18 17\n"), std::string::npos) << log;
}

TEST_F(SidebandDecode, short_reply_bodies_end_at_the_first_missing_field) {
  // A null line means that the body must decode. Otherwise it must be refused and the text must
  // appear in the log.
  struct Case {
    Bytes body;
    const char* line;  // null: decodes
  };
  // The two numbers in a line are the position where the parser stopped and the length of the
  // body. For the five-byte 0x10 reply, the second 16-bit field starts at 4 and would need 6
  // bytes, hence "4 5". Several types appear both at full length and one byte short. At the end,
  // 0x30 has a name but no reply layout, and 0x7f has neither.
  const Case cases[] = {
      {{0x10, 0x31, 0x02, 0x80, 0x01, 0x40}, nullptr},
      {{0x10, 0x31, 0x02, 0x80, 0x01}, "enum resource parse length fail 4 5\n"},
      {{0x10, 0x31, 0x02}, "enum resource parse length fail 2 3\n"},
      {{0x11, 0x20, 0x05, 0x02, 0x14}, nullptr},
      {{0x11, 0x20, 0x05, 0x02}, "allocate payload parse length fail 3 4\n"},
      {{0x11, 0x20}, "allocate payload parse length fail 2 2\n"},
      {{0x12, 0x20, 0x02, 0x14}, nullptr},
      {{0x12, 0x20, 0x02}, "query payload parse length fail 2 3\n"},
      {{0x20, 0x01, 0x02, 0xaa, 0xbb}, nullptr},
      {{0x20, 0x01, 0x03, 0xaa, 0xbb}, "remote dpcd read reply parse length fail 3 5\n"},
      {{0x22, 0x01, 0x02, 0xaa}, "remote i2c reply parse length fail 3 4\n"},
      {{0x22, 0x01}, "remote i2c reply parse length fail 2 2\n"},
      {{0x21, 0x01}, nullptr},
      {{0x21}, "parse length fail 2 1\n"},
      {{0x24, 0x30}, nullptr},
      {{0x25}, "power up/down phy parse length fail 2 1\n"},
      {{0x23}, nullptr},
      {{0x14}, nullptr},
      {{0x30}, "[drm] *ERROR* Got unknown reply 0x30 (SINK_EVENT_NOTIFY)\n"},
      {{0x7f}, "[drm] *ERROR* Got unknown reply 0x7f (unknown)\n"},
  };
  for (const Case& c : cases) {
    drm_dp_sideband_msg_rx rx = rx_of(c.body);
    drm_dp_sideband_msg_reply_body rep;
    bool ok = false;
    const std::string log = on_board([&] { ok = drm_dp_sideband_parse_reply(&rx, &rep); });
    // The label is the type times 100 plus the length: the five-byte 0x10 case shows as 1605.
    SCOPED_TRACE(int(c.body[0]) * 100 + int(c.body.size()));
    EXPECT_EQ(ok, c.line == nullptr);
    if (c.line) EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
  drm_dp_sideband_msg_rx rx = rx_of({0x10, 0x31, 0x02, 0x80, 0x01, 0x40});
  drm_dp_sideband_msg_reply_body rep;
  ASSERT_TRUE(drm_dp_sideband_parse_reply(&rx, &rep));
  // The byte 0x31 holds port 3 in its high nibble and the FEC flag in bit 0.
  EXPECT_EQ(rep.u.path_resources.port_number, 3);
  EXPECT_TRUE(rep.u.path_resources.fec_capable);
  EXPECT_EQ(rep.u.path_resources.full_payload_bw_number, 0x0280);
  EXPECT_EQ(rep.u.path_resources.avail_payload_bw_number, 0x0140);
  rx = rx_of({0x10, 0x31, 0x02, 0x80, 0x01});  // the fields taken stay, the rest is zero
  EXPECT_FALSE(drm_dp_sideband_parse_reply(&rx, &rep));
  EXPECT_EQ(rep.u.path_resources.full_payload_bw_number, 0x0280);
  EXPECT_EQ(rep.u.path_resources.avail_payload_bw_number, 0);
  rx = rx_of({0x20, 0x01, 0x02, 0xaa, 0xbb});
  ASSERT_TRUE(drm_dp_sideband_parse_reply(&rx, &rep));
  EXPECT_EQ(rep.u.remote_dpcd_read_ack.num_bytes, 2);
  EXPECT_EQ(rep.u.remote_dpcd_read_ack.bytes[1], 0xbb);
}

TEST_F(SidebandDecode, nak_replies_carry_guid_reason_and_data) {
  // The top bit of the first byte marks a NAK and the other seven are the request type: 0xa0 is
  // 0x80 with 0x20, a remote DPCD read. A NAK has one layout whatever the request: GUID, reason,
  // data.
  drm_dp_sideband_msg_rx rx = rx_of(cat({{0xa0}, guid(0x30), {0x04, 0x99}}));
  drm_dp_sideband_msg_reply_body rep;
  ASSERT_TRUE(drm_dp_sideband_parse_reply(&rx, &rep));
  EXPECT_EQ(rep.reply_type, DP_SIDEBAND_REPLY_NAK);
  EXPECT_EQ(rep.req_type, DP_REMOTE_DPCD_READ);
  EXPECT_EQ(Bytes(rep.u.nak.guid, rep.u.nak.guid + 16), guid(0x30));
  EXPECT_EQ(rep.u.nak.reason, DP_NAK_BAD_PARAM);
  EXPECT_EQ(rep.u.nak.nak_data, 0x99);
  EXPECT_STREQ(drm_dp_mst_nak_reason_str(4), "BAD_PARAM");
  EXPECT_STREQ(drm_dp_mst_nak_reason_str(11), "unknown");
  EXPECT_STREQ(drm_dp_mst_pdt_str(4), "DP LEGACY CONV");
  EXPECT_STREQ(drm_dp_mst_pdt_str(5), "unknown");
}

TEST_F(SidebandDecode, notifications) {
  drm_dp_sideband_msg_req_body req;
  // In the last byte, 0x73, bits 6 to 4 are the three status flags, all set here, bit 3 is the
  // input port flag, clear, and the low three bits are the device type, 3.
  drm_dp_sideband_msg_rx csn = rx_of(cat({{0x02, 0x50}, guid(0x01), {0x73}}));
  ASSERT_TRUE(drm_dp_sideband_parse_req(&csn, &req));
  EXPECT_EQ(req.u.conn_stat.port_number, 5);
  EXPECT_EQ(Bytes(req.u.conn_stat.guid, req.u.conn_stat.guid + 16), guid(0x01));
  EXPECT_EQ(req.u.conn_stat.legacy_device_plug_status, 1);
  EXPECT_EQ(req.u.conn_stat.displayport_device_plug_status, 1);
  EXPECT_EQ(req.u.conn_stat.message_capability_status, 1);
  EXPECT_EQ(req.u.conn_stat.input_port, 0);
  EXPECT_EQ(req.u.conn_stat.peer_device_type, 3);
  drm_dp_sideband_msg_rx rsn = rx_of(cat({{0x13, 0x20}, guid(0x02), {0x01, 0x40}}));
  ASSERT_TRUE(drm_dp_sideband_parse_req(&rsn, &req));
  EXPECT_EQ(req.u.resource_stat.port_number, 2);
  EXPECT_EQ(req.u.resource_stat.available_pbn, 0x0140);
  // len is kept apart from the body, so that the cut bytes remain in the buffer and a parser that
  // read past curlen would wrongly succeed.
  struct Case {
    Bytes body;
    size_t len;
    const char* line;
  };
  // Both notifications have 18 bytes up to the end of the GUID. The status byte then needs a
  // length of 19 and the 16-bit PBN needs 20, so 18 and 19 are the longest lengths that must fail.
  // The last case is a request type that does not arrive as a notification.
  const Case cases[] = {
      {cat({{0x02, 0x50}, guid(0x01), {0x73}}), 18, "connection status reply parse length fail 18 18\n"},
      {cat({{0x02, 0x50}, guid(0x01), {0x73}}), 10, "connection status reply parse length fail 2 10\n"},
      {cat({{0x13, 0x20}, guid(0x02), {0x01, 0x40}}), 19, "resource status reply parse length fail 18 19\n"},
      {cat({{0x13, 0x20}, guid(0x02), {0x01, 0x40}}), 1, "resource status reply parse length fail 2 1\n"},
      {{0x01, 0x00}, 2, "[drm] *ERROR* Got unknown request 0x01 (LINK_ADDRESS)\n"},
  };
  for (const Case& c : cases) {
    drm_dp_sideband_msg_rx rx = rx_of(c.body);
    rx.curlen = static_cast<u16>(c.len);
    const std::string log = on_board([&] { EXPECT_FALSE(drm_dp_sideband_parse_req(&rx, &req)); });
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
}

// --- Sender and receiver on the windows ------------------------------------------

struct Windows : DpTest {
  // The manager belongs to the fixture. SetUp gives it a primary branch by hand, in place of
  // discovering one over the link, so the trace holds only what a test sends or receives.
  drm_dp_mst_topology_mgr mgr = {};
  void SetUp() override {
    DpTest::SetUp();
    // DPCD address 0 is the revision, and 0x12 stands for 1.2. It is set before the manager is
    // initialised.
    sink.dpcd[0] = 0x12;
    machine.run_program([this] {
      init_mode_config();
      // The 16 is the largest AUX transfer the manager may use, and the piece sizes expected in
      // the tests below follow from it.
      ASSERT_EQ(drm_dp_mst_topology_mgr_init(&mgr, &drm, &aux, 16, 4, 4, 540000, 1), 0);
      mgr.mst_primary = drm_dp_add_mst_branch_device(1, nullptr);
      // The branch is created without a manager, so its back pointer has to be set here.
      mgr.mst_primary->mgr = &mgr;
    });
  }
  void TearDown() override {
    machine.run_program([this] {
      // The branch is freed directly instead of by dropping a reference, and before the manager is
      // destroyed.
      kfree(mgr.mst_primary);
      drm_dp_mst_topology_mgr_destroy(&mgr);
    });
    DpTest::TearDown();
  }
  // The bytes written to the down-request window, in order of the writes.
  std::vector<Bytes> window_writes() const {
    std::vector<Bytes> w;
    // Only native writes in the 512 bytes from 0x1000 count, so reads and writes to other
    // registers do not disturb the comparisons.
    for (const auto& t : sink.trace)
      if (t.request == Sink::kNativeWrite && t.address >= 0x1000 && t.address < 0x1200) w.push_back(t.data);
    return w;
  }
  // Sends at most one chunk. The result is 1 when the last chunk of the body has gone, 0 when more
  // remains or the message was already sent, and negative on failure. A long body therefore needs
  // repeated calls with the same message, which keeps its place in cur_offset.
  int send(drm_dp_sideband_msg_tx* tx) {
    int ret = 0;
    last_log = on_board([&] {
      // The queue lock has to be held around the call, since it works on the state of the queued
      // message.
      mutex_lock(&mgr.qlock);
      ret = drm_dp_process_single_tx(&mgr, tx, false);
      mutex_unlock(&mgr.qlock);
    });
    return ret;
  }
  std::string last_log;
};

TEST_F(Windows, link_address_to_the_primary_is_one_chunk) {
  Encoded e;
  drm_dp_build_link_address(&e.tx);
  e.tx.dst = mgr.mst_primary;
  EXPECT_EQ(send(&e.tx), 1);
  EXPECT_EQ(e.tx.state, DRM_DP_SIDEBAND_TX_SENT);
  ASSERT_EQ(window_writes().size(), 1u);
  // In order: lct 1 with lcr 0, a length of 2 for the body and its CRC, the start and end bits
  // 0xc0 joined with the header CRC 0xb, then the body and its CRC.
  EXPECT_EQ(window_writes()[0], (Bytes{0x10, 0x02, 0xcb, 0x01, 0xd5}));
  EXPECT_EQ(sink.trace.back().address, 0x1000u);
  EXPECT_EQ(send(&e.tx), 0);  // already sent: nothing more
  EXPECT_EQ(window_writes().size(), 1u);
}

TEST_F(Windows, clear_payload_table_is_broadcast_whatever_the_branch) {
  const u8 rad[8] = {0x12};
  drm_dp_mst_branch* deep = nullptr;
  machine.run_program([&] { deep = drm_dp_add_mst_branch_device(3, rad); });
  Encoded e;
  drm_dp_build_clear_payload_id_table(&e.tx);
  e.tx.dst = deep;
  EXPECT_EQ(send(&e.tx), 1);
  ASSERT_EQ(window_writes().size(), 1u);
  // The address of the branch is not used. The header has lct 1 and lcr 6 (0x16), with the
  // broadcast and path bits set beside the length of 2 (0xc2).
  EXPECT_EQ(window_writes()[0], (Bytes{0x16, 0xc2, 0xcf, 0x14, 0xac}));
  // The message still points to this branch, so it is freed only after the last send.
  machine.run_program([&] { kfree(deep); });
}

TEST_F(Windows, a_50_byte_body_to_lct_3_goes_as_43_and_7) {
  const u8 rad[8] = {0x12};
  drm_dp_mst_branch* deep = nullptr;
  machine.run_program([&] { deep = drm_dp_add_mst_branch_device(3, rad); });
  u8 data[45];
  for (int i = 0; i < 45; ++i) data[i] = static_cast<u8>(i);
  Encoded e;
  // The body is 5 + 45 = 50 bytes. At lct 3 the header takes 4 bytes and the CRC 1, which leaves
  // 48 - 5 = 43 for the first chunk and 7 for the second.
  ASSERT_EQ(drm_dp_build_dpcd_write(&e.tx, 1, 0x100, 45, data), 0);
  ASSERT_EQ(e.tx.cur_len, 50);
  e.tx.dst = deep;
  // A result of 0 with the state START_SEND means that the caller must call again; cur_offset
  // counts body bytes only, not header or CRC.
  EXPECT_EQ(send(&e.tx), 0);
  EXPECT_EQ(e.tx.cur_offset, 43);
  EXPECT_EQ(e.tx.state, DRM_DP_SIDEBAND_TX_START_SEND);
  EXPECT_EQ(send(&e.tx), 1);
  // First chunk: 4-byte header + 43 + CRC in 16-byte pieces; second: 4 + 7 + 1.
  const auto w = window_writes();
  ASSERT_EQ(w.size(), 4u);
  // The chunk is larger than one AUX transfer, so it has to be joined from its three writes before
  // its header and CRC can be checked.
  Bytes first = cat({w[0], w[1], w[2]});
  ASSERT_EQ(first.size(), 48u);
  drm_dp_sideband_msg_hdr hdr;
  u8 hdrlen = 0;
  ASSERT_TRUE(drm_dp_decode_sideband_msg_hdr(first.data(), 48, &hdr, &hdrlen));
  EXPECT_EQ(hdrlen, 4);
  EXPECT_EQ(hdr.lct, 3);
  EXPECT_EQ(hdr.lcr, 2);
  EXPECT_EQ(hdr.rad[0], 0x12);
  EXPECT_EQ(hdr.msg_len, 44);
  EXPECT_TRUE(hdr.somt);
  EXPECT_FALSE(hdr.eomt);
  // Each chunk has its own CRC in its last byte, taken over its part of the body without the
  // header.
  EXPECT_EQ(first[47], drm_dp_msg_data_crc8(first.data() + 4, 43));
  ASSERT_TRUE(drm_dp_decode_sideband_msg_hdr(w[3].data(), 12, &hdr, &hdrlen));
  EXPECT_EQ(w[3].size(), 12u);
  EXPECT_EQ(hdr.msg_len, 8);
  EXPECT_FALSE(hdr.somt);
  EXPECT_TRUE(hdr.eomt);
  // The pieces of a chunk go to consecutive window addresses.
  std::vector<uint32_t> at;
  for (const auto& t : sink.trace)
    if (t.request == Sink::kNativeWrite) at.push_back(t.address);
  // The second chunk starts at the window base again and does not follow the first one. As all
  // native writes are collected here, the list also shows that nothing else was written.
  EXPECT_EQ(at, (std::vector<uint32_t>{0x1000, 0x1010, 0x1020, 0x1000}));
  machine.run_program([&] { kfree(deep); });
}

TEST_F(Windows, a_body_that_fills_the_room_exactly_is_one_chunk) {
  u8 data[39] = {};
  Encoded e;
  // The data adds 5 bytes of request header, 39 + 5 = 44, and 48 - 3 - 1 = 44. One byte more would
  // need a second chunk, so this catches a limit that is off by one.
  ASSERT_EQ(drm_dp_build_dpcd_write(&e.tx, 1, 0x100, 39, data), 0);
  ASSERT_EQ(e.tx.cur_len, 44);  // the room beside a 3-byte header and the CRC
  e.tx.dst = mgr.mst_primary;
  EXPECT_EQ(send(&e.tx), 1);
  Bytes c;
  for (const Bytes& w : window_writes()) c.insert(c.end(), w.begin(), w.end());
  ASSERT_EQ(c.size(), 48u);
  drm_dp_sideband_msg_hdr hdr;
  u8 hdrlen = 0;
  ASSERT_TRUE(drm_dp_decode_sideband_msg_hdr(c.data(), 48, &hdr, &hdrlen));
  EXPECT_TRUE(hdr.somt);
  EXPECT_TRUE(hdr.eomt);
  EXPECT_EQ(hdr.msg_len, 45);
}

TEST_F(Windows, a_refused_piece_restarts_the_chunk_at_most_five_times) {
  u8 data[30] = {};
  // Five failures are the most a send survives: the sixth attempt gets through. With six, that
  // last attempt fails as well and the send gives up. The window base is written six times in both
  // rounds.
  for (int failures : {5, 6}) {
    // The sink lives through both rounds, so writes and faults of the first must not reach the
    // second.
    sink.trace.clear();
    sink.script.clear();
    Encoded e;
    ASSERT_EQ(drm_dp_build_dpcd_write(&e.tx, 1, 0x100, 30, data), 0);
    e.tx.dst = mgr.mst_primary;  // one chunk of 39 bytes: pieces of 16, 16 and 7
    // Each failure: the first piece passes, the second is NACKed 32 times.
    for (int i = 0; i < failures; ++i) {
      sink.add(Fault::kNone, 1);
      // The AUX layer retries a refused transfer by itself. It takes 32 NACKs in a row to use up
      // those tries and make the piece fail for the sender.
      sink.add(Fault::kNativeNack, 32);
    }
    const int ret = send(&e.tx);
    if (failures == 5) {
      EXPECT_EQ(ret, 1);
      EXPECT_EQ(window_writes().back().size(), 7u);
    } else {
      EXPECT_EQ(ret, -EIO);
      EXPECT_NE(last_log.find("failed to dpcd write 16 -5\n"), std::string::npos) << last_log;
      EXPECT_NE(last_log.find("sideband msg failed to send\n"), std::string::npos) << last_log;
      EXPECT_NE(last_log.find("type=REMOTE_DPCD_WRITE contents:"), std::string::npos) << last_log;
      // The offset moves only after a whole chunk has gone, so a failed send leaves it at the
      // start.
      EXPECT_EQ(e.tx.cur_offset, 0);
    }
    int starts = 0;
    for (const auto& t : sink.trace) starts += t.request == Sink::kNativeWrite && t.address == 0x1000;
    EXPECT_EQ(starts, failures + (failures == 5 ? 1 : 0));
  }
}

// Chunks of a reply as the branch would place them in the down-reply window.
Bytes chunk(u8 lct, const u8* rad, bool somt, bool eomt, const Bytes& part, bool bad_crc = false) {
  // The header is built with the driver's own encoder. lct / 2 gives the address bytes: none for
  // the primary, one for lct 2 or 3. The length has one added for the CRC byte.
  drm_dp_sideband_msg_hdr hdr = {};
  hdr.lct = lct;
  hdr.lcr = static_cast<u8>(lct - 1);
  if (rad) ::memcpy(hdr.rad, rad, lct / 2);
  hdr.msg_len = static_cast<u8>(part.size() + 1);
  hdr.somt = somt;
  hdr.eomt = eomt;
  u8 buf[48];
  const int n = drm_dp_encode_sideband_msg_hdr(&hdr, buf);
  Bytes out(buf, buf + n);
  out.insert(out.end(), part.begin(), part.end());
  u8 crc = drm_dp_msg_data_crc8(part.data(), static_cast<u8>(part.size()));
  // Flipping one bit makes the CRC certain to be wrong while the header stays valid, so the chunk
  // gets as far as the body check.
  out.push_back(bad_crc ? static_cast<u8>(crc ^ 0x40) : crc);
  return out;
}

struct Receiver : Windows {
  // Places one chunk in the window for the chosen direction and lets the driver fetch it. The
  // state of a message stays in the manager between calls, so successive calls feed one message.
  bool receive(const Bytes& c, bool up = false) {
    sink.load(up ? DP_SIDEBAND_MSG_UP_REQ_BASE : DP_SIDEBAND_MSG_DOWN_REP_BASE, c);
    bool ok = false;
    last_log = on_board([&] {
      drm_dp_mst_branch* mstb = nullptr;
      ok = drm_dp_get_one_sb_msg(&mgr, up, &mstb);
      // The driver hands back a reference to the replying branch, which has to be dropped.
      // replying keeps the bare pointer and is only for comparing; it is null when no branch was
      // found.
      if (mstb) drm_dp_mst_topology_put_mstb(mstb);
      replying = mstb;
    });
    return ok;
  }
  drm_dp_mst_branch* replying = nullptr;
};

TEST_F(Receiver, a_two_chunk_reply_is_assembled_and_decodes) {
  const Bytes body = cat({{0x01}, guid(0x10), {0x01}, {0x31, 0xe0, 0x12}, guid(0x40), {0x21}});  // 38 bytes
  // The cut at 30 falls inside the GUID of the port, so the reply decodes only if the two parts
  // are joined without a gap or a stray CRC byte.
  const Bytes a(body.begin(), body.begin() + 30), b(body.begin() + 30, body.end());
  ASSERT_TRUE(receive(chunk(1, nullptr, true, false, a)));
  EXPECT_EQ(replying, mgr.mst_primary);
  EXPECT_FALSE(mgr.down_rep_recv.have_eomt);
  ASSERT_TRUE(receive(chunk(1, nullptr, false, true, b)));
  EXPECT_TRUE(mgr.down_rep_recv.have_eomt);
  EXPECT_EQ(mgr.down_rep_recv.curlen, body.size());
  EXPECT_EQ(Bytes(mgr.down_rep_recv.msg, mgr.down_rep_recv.msg + body.size()), body);
  drm_dp_sideband_msg_reply_body rep;
  ASSERT_TRUE(drm_dp_sideband_parse_reply(&mgr.down_rep_recv, &rep));
  EXPECT_EQ(rep.u.link_addr.ports[0].port_number, 1);
  // The 34-byte first chunk was read as 16 + 16 + 2.
  std::vector<size_t> sizes;
  for (const auto& t : sink.trace)
    if (t.address >= 0x1400 && t.address < 0x1600) sizes.push_back(t.size);
  // The first read is 16 bytes whatever the chunk, because the length is known only from the
  // header. The second chunk is 3 + 8 + 1 = 12 bytes long and still shows as 16.
  EXPECT_EQ(sizes, (std::vector<size_t>{16, 16, 2, 16}));
  EXPECT_EQ(mgr.sideband_crc_errors, 0u);
}

TEST_F(Receiver, a_chunk_with_a_bad_body_crc_is_dropped_and_counted) {
  // This chunk is 6 bytes long, so its CRC already arrives with the first read of 16.
  ASSERT_FALSE(receive(chunk(1, nullptr, true, true, {0x21, 0x01}, true)));
  EXPECT_EQ(mgr.sideband_crc_errors, 1u);
  EXPECT_EQ(mgr.down_rep_recv.curlen, 0);  // nothing of it reached the body
  EXPECT_NE(last_log.find("wrong crc"), std::string::npos) << last_log;
  EXPECT_NE(last_log.find("sideband msg build failed 16\n"), std::string::npos) << last_log;
  // Also in a later piece of a longer chunk.
  ::memset(&mgr.down_rep_recv, 0, sizeof(mgr.down_rep_recv));
  // With 30 body bytes the chunk is 34 long and its CRC comes in the third read. That failure is
  // reported by a different line than one in the first read. The receive state was cleared above,
  // so this start chunk meets a fresh one.
  Bytes part(30, 0x5a);
  part[0] = 0x20;
  ASSERT_FALSE(receive(chunk(1, nullptr, true, true, part, true)));
  EXPECT_EQ(mgr.sideband_crc_errors, 2u);
  EXPECT_NE(last_log.find("failed to build sideband msg\n"), std::string::npos) << last_log;
  EXPECT_EQ(mgr.down_rep_recv.curlen, 0);
}

TEST_F(Receiver, bad_headers_are_refused_before_any_body_byte_is_used) {
  Bytes zero = chunk(1, nullptr, true, true, {0x01});
  // A first byte of zero means lct 0, which no branch has.
  zero[0] = 0;
  EXPECT_FALSE(receive(zero));
  EXPECT_NE(last_log.find("ERROR: failed header\n"), std::string::npos) << last_log;
  EXPECT_NE(last_log.find("failed hdr"), std::string::npos) << last_log;
  Bytes crc = chunk(1, nullptr, true, true, {0x01});
  crc[2] ^= 0x01;
  EXPECT_FALSE(receive(crc));
  // The flipped bit is in the CRC nibble itself, turning 0xcb into 0xca, so the computed value
  // stays 0xb. The line prints that nibble beside the whole received byte.
  EXPECT_NE(last_log.find("crc4 mismatch 0xb 0xca\n"), std::string::npos) << last_log;
  EXPECT_EQ(mgr.down_rep_recv.curlen, 0);
  EXPECT_FALSE(mgr.down_rep_recv.have_somt);
}

TEST_F(Receiver, a_continuation_without_a_start_is_dropped) {
  // The header is valid by itself; it is refused because no start chunk has opened a message.
  EXPECT_FALSE(receive(chunk(1, nullptr, false, true, {0x01, 0x02})));
  EXPECT_NE(last_log.find("sideband msg set header failed 16\n"), std::string::npos) << last_log;
  EXPECT_EQ(mgr.down_rep_recv.curlen, 0);
  // A second start while a message is open is refused as well.
  EXPECT_TRUE(receive(chunk(1, nullptr, true, false, {0x01, 0x02})));
  // The chunk before had no end bit, so its message is still open when this start arrives.
  EXPECT_FALSE(receive(chunk(1, nullptr, true, false, {0x01, 0x02})));
}

TEST_F(Receiver, a_reply_from_an_unknown_branch_is_dropped) {
  // The address names a branch behind port 3 of the primary, and the fixture has created none
  // there. The number in the log line is the lct.
  const u8 rad[8] = {0x30};
  EXPECT_FALSE(receive(chunk(2, rad, true, true, {0x01})));
  EXPECT_NE(last_log.find("Got MST reply from unknown device 2\n"), std::string::npos) << last_log;
  // Up requests need no branch.
  EXPECT_TRUE(receive(chunk(2, rad, true, true, cat({{0x02, 0x10}, guid(0), {0x20}})), true));
  EXPECT_TRUE(mgr.up_req_recv.have_eomt);
}

TEST_F(Receiver, a_short_window_read_fails) {
  sink.add(Fault::kNone, 1);  // the wake-up read
  // The entry above lets the transaction before the window read pass, so that all 32 NACKs fall on
  // the window read and use up its tries. The log then shows the 16 bytes asked for and -5, which
  // is -EIO.
  sink.add(Fault::kNativeNack, 32);
  EXPECT_FALSE(receive(chunk(1, nullptr, true, true, {0x01})));
  EXPECT_NE(last_log.find("failed to read DPCD down rep 16 -5\n"), std::string::npos) << last_log;
}

}  // namespace
