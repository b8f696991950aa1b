// The DDC service and DPCD access on the DCE 11.0 AUX/I2C model: creation
// from the video BIOS, queries over I2C and I2C over AUX, the defer-delay
// workarounds, the dual-mode adaptor probe, SCDC, and the DPCD partition
// and LTTPR widening rules.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "tests/dc/ddc_aux_rig.h"

namespace ddcaux {
namespace {

using Fault = sim::DpSink::Fault;

class DdcAuxService : public DdcAuxTest {
 protected:
  void SetUp() override {
    DdcAuxTest::SetUp();
    lines[0].eeprom.data = edid(2);
  }
  // w and wn describe the bytes written first, normally a register offset, and r and rn the bytes
  // read after them. ok stays false unless the service reports success.
  bool query(orv::u32 address, orv::u8* w, orv::u32 wn, orv::u8* r, orv::u32 rn) {
    bool ok = false;
    run([&] { ok = orv::dal_ddc_service_query_ddc_data(ddc, address, w, wn, r, rn); });
    return ok;
  }
};

// The connector and line travel to the fake BIOS inside the object id. A missing I2C record, or a
// clock shift of 32 that no 32-bit register can hold, leaves the service without a pin pair, but
// the service itself is still created. Hardware assist is on in the BIOS for every row, so the row
// without a link shows that a missing link turns it off.
TEST_F(DdcAuxService, creation_takes_the_pin_pair_and_flags_from_the_bios) {
  struct Case {
    orv::u32 connector, line;
    bool has_link, pin, internal, hw;
  } cases[] = {
      {19, 2, true, true, false, true},        {orv::CONNECTOR_ID_EDP, 1, true, true, true, true},
      {orv::CONNECTOR_ID_LVDS, 1, true, true, true, true}, {19, 1, false, true, false, false},
      {kNoI2cConnector, 1, true, false, false, false},  {kBadShiftConnector, 1, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connector);
    orv::ddc_service* s = make_service(c.line, c.has_link ? &link : nullptr, c.connector);
    // The checks below dereference the service, so the test has to end here on null.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ddc_pin != nullptr, c.pin);
    // Rows without a pin pair have no line or hardware information to compare.
    if (s->ddc_pin) {
      EXPECT_EQ(orv::dal_ddc_get_line(s->ddc_pin), c.line);
      EXPECT_EQ(s->ddc_pin->hw_info.hw_supported, c.hw);
      EXPECT_EQ(s->ddc_pin->hw_info.ddc_channel, c.line);
    }
    EXPECT_EQ((s->flags & orv::DDC_FLAG_IS_INTERNAL_DISPLAY) != 0, c.internal);
    run([&] { orv::dal_ddc_service_destroy(&s); });
    // Destroying a service clears the caller's pointer too, so a stale one can't be used
    // afterwards.
    EXPECT_EQ(s, nullptr);
  }
  run([] { EXPECT_EQ(orv::dal_ddc_service_create(nullptr), nullptr); });
  // Destroying a service that is already null is reported on the console and otherwise survived.
  const std::string board = on_board([] {
    orv::ddc_service* none = nullptr;
    orv::dal_ddc_service_destroy(&none);
  });
  EXPECT_NE(board.find("dal_ddc_service_destroy():"), std::string::npos);
}

// Refusals must come before either engine is touched, which the empty list of register writes
// proves for both transaction types. The cases are a read of 300 bytes, a write of 257, a query
// with nothing to do, and a length without a buffer in each direction.
TEST_F(DdcAuxService, refused_queries_touch_no_bus) {
  // Large enough for the longest request below, so even a read that was wrongly let through would
  // stay in bounds.
  orv::u8 big[300] = {};
  orv::u8 off = 0;
  for (orv::ddc_transaction_type t : {orv::DDC_TRANSACTION_TYPE_I2C, orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX}) {
    SCOPED_TRACE(t);
    orv::dal_ddc_service_set_transaction_type(ddc, t);
    cgs.writes.clear();
    EXPECT_FALSE(query(0x50, &off, 1, big, 300));
    EXPECT_FALSE(query(0x50, big, 257, nullptr, 0));
    EXPECT_FALSE(query(0x50, nullptr, 0, nullptr, 0));
    EXPECT_FALSE(query(0x50, nullptr, 1, big, 1));
    EXPECT_FALSE(query(0x50, &off, 1, nullptr, 1));
    orv::aux_payload p = {.i2c_over_aux = true, .address = 0x50, .length = 1, .data = &off};
    run([&] {
      // The raw AUX entry point has its own null checks, for the service and for the payload.
      EXPECT_FALSE(orv::dal_ddc_submit_aux_command(nullptr, &p));
      EXPECT_FALSE(orv::dal_ddc_submit_aux_command(ddc, nullptr));
    });
    EXPECT_TRUE(cgs.writes.empty());
  }
}

// Offset 128 selects the second EDID block, whose bytes all differ from those of the first, so a
// lost offset write would show.
TEST_F(DdcAuxService, edid_block_reads_over_i2c_and_over_aux) {
  for (orv::ddc_transaction_type t : {orv::DDC_TRANSACTION_TYPE_I2C, orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX}) {
    SCOPED_TRACE(t);
    orv::dal_ddc_service_set_transaction_type(ddc, t);
    EXPECT_EQ(orv::dal_ddc_service_is_in_aux_transaction_mode(ddc), t != orv::DDC_TRANSACTION_TYPE_I2C);
    // Both traces are cleared so that each round can also prove that the other route stayed
    // silent.
    model.i2c_trace.clear();
    sink.trace.clear();
    orv::u8 off = 128;
    orv::u8 block[128] = {};
    ASSERT_TRUE(query(0x50, &off, 1, block, 128));
    EXPECT_EQ(0, std::memcmp(block, lines[0].eeprom.data.data() + 128, 128));
    if (t == orv::DDC_TRANSACTION_TYPE_I2C) {
      EXPECT_EQ(model.i2c_trace.size(), 2u);
      EXPECT_TRUE(sink.trace.empty());
    } else {
      EXPECT_TRUE(model.i2c_trace.empty());
      // The offset write keeps the transaction open, then 8 reads of 16, the
      // last without MOT.
      ASSERT_EQ(sink.trace.size(), 9u);
      EXPECT_EQ(sink.trace[0].request, sim::DpSink::kI2cWrite | sim::DpSink::kI2cMot);
      for (size_t i = 1; i < 9; ++i) {
        EXPECT_EQ(sink.trace[i].size, 16u);
        // MOT keeps the I2C transaction open between AUX requests. It has to be absent from the
        // eighth read, or the sink would go on waiting for more.
        EXPECT_EQ(sink.trace[i].request, sim::DpSink::kI2cRead | (i < 8 ? sim::DpSink::kI2cMot : 0));
      }
    }
  }
}

// An AUX request carries at most 16 bytes, so 40 bytes go out as 16 + 16 + 8.
TEST_F(DdcAuxService, aux_writes_split_into_sixteen_byte_pieces_keeping_mot) {
  orv::dal_ddc_service_set_transaction_type(ddc, orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX);
  sim::RegisterSlave slave;
  sink.attach_i2c(0x37, &slave);
  orv::u8 out[40];
  for (int i = 0; i < 40; ++i) out[i] = orv::u8(i);
  orv::u8 in[1] = {};
  ASSERT_TRUE(query(0x37, out, 40, in, 1));
  ASSERT_EQ(sink.trace.size(), 4u);
  const size_t sizes[] = {16, 16, 8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sink.trace[i].size, sizes[i]);
    // Even the last write piece keeps MOT, because the one-byte read belongs to the same
    // transaction. That read then closes it.
    EXPECT_EQ(sink.trace[i].request, sim::DpSink::kI2cWrite | sim::DpSink::kI2cMot);
  }
  EXPECT_EQ(sink.trace[3].request, sim::DpSink::kI2cRead);
}

// The fault hits the first request, which is the offset write. Reading on regardless would return
// data from whatever offset the device happened to hold.
TEST_F(DdcAuxService, failed_piece_ends_the_query) {
  orv::dal_ddc_service_set_transaction_type(ddc, orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX);
  sink.add(Fault::kNativeNack);
  orv::u8 off = 0, block[32] = {};
  EXPECT_FALSE(query(0x50, &off, 1, block, 32));
  EXPECT_EQ(sink.trace.size(), 1u);  // the read never went out
}

// The transaction type is looked at first: plain I2C and retry-defer give 0 even with a converter
// attached, and the with-defer type gives 5 without one. For plain AUX a converter gives 5, unless
// the branch id and name match a known device, which then sets 40, 70 or 1. The "DpVga" value also
// needs the receiver to report a VGA converter.
TEST_F(DdcAuxService, defer_delay_follows_mode_dongle_and_branch) {
  struct Case {
    const char* name;
    orv::ddc_transaction_type type;
    orv::display_dongle_type dongle, rx_dongle;
    orv::u32 branch;
    const char* branch_name;
    orv::u32 want;
  } cases[] = {
      {"with defer", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX_WITH_DEFER, orv::DISPLAY_DONGLE_NONE,
       orv::DISPLAY_DONGLE_NONE, 0, "", 5},
      {"plain aux no dongle", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_NONE,
       orv::DISPLAY_DONGLE_NONE, 0, "", 0},
      {"hdmi converter", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER,
       orv::DISPLAY_DONGLE_NONE, 0, "", 5},
      {"DpVga", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_DP_VGA_CONVERTER,
       orv::DISPLAY_DONGLE_DP_VGA_CONVERTER, 0x0080E1, "DpVga", 40},
      {"DpVga without a VGA receiver", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_DP_VGA_CONVERTER,
       orv::DISPLAY_DONGLE_DP_DVI_CONVERTER, 0x0080E1, "DpVga", 5},
      {"m2DVIa", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_DP_DVI_CONVERTER,
       orv::DISPLAY_DONGLE_DP_DVI_CONVERTER, 0x0080E1, "m2DVIa", 70},
      {"3393N2", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER,
       orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, 0x006037, "3393N2", 1},
      {"other branch", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER,
       orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, 0x006037, "3393N3", 5},
      {"retry defer", orv::DDC_TRANSACTION_TYPE_I2C_OVER_AUX_RETRY_DEFER, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER,
       orv::DISPLAY_DONGLE_NONE, 0, "", 0},
      {"i2c", orv::DDC_TRANSACTION_TYPE_I2C, orv::DISPLAY_DONGLE_DP_HDMI_CONVERTER, orv::DISPLAY_DONGLE_NONE, 0, "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv::dal_ddc_service_set_transaction_type(ddc, c.type);
    // The dongle type is held in two places, the service and the link's DPCD capabilities, and the
    // rows set them apart to show that both count.
    orv::ddc_service_set_dongle_type(ddc, c.dongle);
    link.dpcd_caps.dongle_type = c.rx_dongle;
    link.dpcd_caps.branch_dev_id = c.branch;
    // The name field is compared as up to six characters without a terminator, so the remains of a
    // longer name from the previous row must be cleared first.
    std::memset(link.dpcd_caps.branch_dev_name, 0, 6);
    std::memcpy(link.dpcd_caps.branch_dev_name, c.branch_name, std::strlen(c.branch_name));
    EXPECT_EQ(orv::get_defer_delay(ddc), c.want);
  }
}

// One row of adaptor registers and the expected verdict. The signature fills registers 0 to 14,
// byte15 follows it, type goes to 0x10 and tmds to 0x1D. The expected clock is in kHz and equals
// tmds * 2500 for accepted type 2 adaptors, so 120 means 300000.
struct AdaptorCase {
  const char* name;
  bool present;
  const char* signature;  // 15 bytes
  orv::u8 byte15, type, tmds;
  orv::display_dongle_type want;
  orv::u32 clock;
  const char* log;
};

// Type 2 adaptors are accepted from 25 to 600 MHz: 10 and 240 pass, while 8 (20 MHz) and 241
// (602.5 MHz) fall back to a DVI dongle at 165 MHz. A wrong signature only changes the dongle type
// to mismatched and keeps the clock. For type 1 the text is not decisive: byte 15 alone separates
// the two rows, with 0x04 accepted next to a garbage signature and 0x05 refused next to a good
// one.
TEST_F(DdcAuxService, dual_mode_adaptor_probe_tells_dongles_apart) {
  const AdaptorCase cases[] = {
      {"nothing answers", false, "", 0, 0, 0, orv::DISPLAY_DONGLE_DP_DVI_DONGLE, 165000, "DP-DVI passive dongle 165Mhz: "},
      {"type 2 at 300 MHz", true, "DP-HDMI ADAPTOR", 0x04, 0xA0, 120, orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 300000,
       "Type 2 DP-HDMI passive dongle 300Mhz: "},
      {"type 2 byte 3 ignored", true, "DP-xDMI ADAPTOR", 0x04, 0xA0, 120, orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 300000,
       "Type 2 DP-HDMI passive dongle 300Mhz: "},
      {"type 2 at 25 MHz", true, "DP-HDMI ADAPTOR", 0x04, 0xA0, 10, orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 25000,
       "Type 2 DP-HDMI passive dongle 25Mhz: "},
      {"type 2 too slow", true, "DP-HDMI ADAPTOR", 0x04, 0xA0, 8, orv::DISPLAY_DONGLE_DP_DVI_DONGLE, 165000,
       "DP-DVI passive dongle 165Mhz: "},
      {"type 2 too fast", true, "DP-HDMI ADAPTOR", 0x04, 0xA0, 241, orv::DISPLAY_DONGLE_DP_DVI_DONGLE, 165000,
       "DP-DVI passive dongle 165Mhz: "},
      {"type 2 at 600 MHz", true, "DP-HDMI ADAPTOR", 0x04, 0xA0, 240, orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 600000,
       "Type 2 DP-HDMI passive dongle 600Mhz: "},
      {"type 2 no signature", true, "XP-HDMI ADAPTOR", 0x04, 0xA0, 120,
       orv::DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE, 300000, "Type 2 DP-HDMI passive dongle (no signature) 300Mhz: "},
      {"type 1 judged by byte 15", true, "garbage-garbage", 0x04, 0x00, 0, orv::DISPLAY_DONGLE_DP_HDMI_DONGLE, 165000,
       "Type 1 DP-HDMI passive dongle 165Mhz: "},
      {"type 1 no signature", true, "DP-HDMI ADAPTOR", 0x05, 0x00, 0, orv::DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE,
       165000, "Type 1 DP-HDMI passive dongle (no signature) 165Mhz: "},
  };
  for (const AdaptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::RegisterSlave adaptor;
    std::memcpy(adaptor.regs, c.signature, std::strlen(c.signature));
    adaptor.regs[15] = c.byte15;
    adaptor.regs[0x10] = c.type;
    adaptor.regs[0x1D] = c.tmds;
    // In the first row nothing is attached, so address 0x40 goes unacknowledged and the probe has
    // to settle on its default.
    if (c.present) lines[0].bus.attach(0x40, &adaptor);
    lines[0].bus.trace.clear();
    model.i2c_trace.clear();
    orv::display_sink_capability cap = {};
    const std::string board = on_board([&] { orv::dal_ddc_service_i2c_query_dp_dual_mode_adaptor(ddc, &cap); });
    EXPECT_EQ(cap.dongle_type, c.want);
    EXPECT_EQ(cap.max_hdmi_pixel_clock, c.clock);
    EXPECT_NE(board.find(c.log), std::string::npos) << board;
    if (!c.present) EXPECT_EQ(model.i2c_trace.size(), 3u);  // three attempts, each stopped at the address
    // The adaptor lives only for one pass of the loop, so the bus must drop it before the next
    // pass.
    if (c.present) lines[0].bus.detach(0x40);
  }
}

// Bit 0 of register 0x20 enables scrambling and bit 1 selects the higher clock ratio. Above 340
// MHz both are set even if the caller asks for no scrambling, so 594000 gives 3. At exactly 340000
// only the caller's flag counts, giving 1 or 0. The source version in register 0x02 is written as
// 1 only if the sink reports a version of its own.
TEST_F(DdcAuxService, scdc_write_sets_source_version_and_tmds_configuration) {
  struct Case {
    orv::u32 clock;
    bool scramble;
    orv::u8 sink_version;
    orv::u8 tmds, source;
  } cases[] = {{594000, false, 1, 3, 1}, {340000, true, 1, 1, 1}, {340000, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    sim::RegisterSlave scdc;
    for (bool& w : scdc.writable) w = true;
    scdc.regs[0x01] = c.sink_version;
    // A value that no row expects, so the row that wants 0 passes only if 0 was really written.
    scdc.regs[0x20] = 0xEE;
    lines[0].bus.attach(0x54, &scdc);
    run([&] { orv::dal_ddc_service_write_scdc_data(ddc, c.clock, c.scramble); });
    EXPECT_EQ(scdc.regs[0x20], c.tmds);
    EXPECT_EQ(scdc.regs[0x02], c.source);
    lines[0].bus.detach(0x54);
  }
}

// The patch flag must stop both the write and the read. The arguments would otherwise set
// scrambling and the clock ratio, so the empty list of writes can't be due to there being nothing
// to do.
TEST_F(DdcAuxService, scdc_is_left_alone_for_a_patched_sink) {
  orv::dc_sink sink_rec{};
  sink_rec.edid_caps.panel_patch.skip_scdc_overwrite = 1;
  link.local_sink = &sink_rec;
  cgs.writes.clear();
  run([&] {
    orv::dal_ddc_service_write_scdc_data(ddc, 594000, true);
    orv::dal_ddc_service_read_scdc_data(ddc);
  });
  // sink_rec ends with this test while the link lives on into TearDown, so the pointer must not
  // outlast it.
  link.local_sink = nullptr;
  EXPECT_TRUE(cgs.writes.empty());
}

// A query is an offset write and a read, two transactions on the hardware engine. With scrambling
// off one query is enough; with it on the trace grows to six transactions, the equivalent of three
// queries.
TEST_F(DdcAuxService, scdc_read_follows_the_scrambling_bit) {
  for (orv::u8 tmds : {0, 1}) {
    sim::RegisterSlave scdc;
    scdc.regs[0x20] = tmds;
    lines[0].bus.attach(0x54, &scdc);
    model.i2c_trace.clear();
    run([&] { orv::dal_ddc_service_read_scdc_data(ddc); });
    EXPECT_EQ(model.i2c_trace.size(), tmds ? 6u : 2u);
    lines[0].bus.detach(0x54);
  }
}

// On success the return value is the number of bytes moved, here 1, and on failure it is -1 with
// the reason in r.
TEST_F(DdcAuxService, raw_transfers_go_to_the_engine_or_the_dmub) {
  sink.load(0x200, {0x41});
  orv::u8 data = 0;
  orv::aux_payload p = {.address = 0x200, .length = 1, .data = &data};
  orv::aux_return_code_type r = orv::AUX_RET_ERROR_UNKNOWN;
  int ret = 0;
  run([&] { ret = orv::dc_link_aux_transfer_raw(ddc, &p, &r); });
  EXPECT_EQ(ret, 1);
  EXPECT_EQ(r, orv::AUX_RET_SUCCESS);
  EXPECT_EQ(data, 0x41);
  // Through the DMUB the engine only configures the pins; no request goes out.
  dc->debug.enable_dmub_aux_for_legacy_ddc = true;
  // The first transfer left its request here, and it would hide whether the DMUB path sends one.
  model.aux[0].requests.clear();
  run([&] { ret = orv::dc_link_aux_transfer_raw(ddc, &p, &r); });
  EXPECT_EQ(ret, -1);
  EXPECT_EQ(r, orv::AUX_RET_ERROR_TIMEOUT);
  EXPECT_TRUE(model.aux[0].requests.empty());
  EXPECT_TRUE(writes_to(ra::aux_reg(0, ra::AUX_ARB_CONTROL)).size() >= 2);
  model.aux[0].dmcu_owns = true;
  run([&] { ret = orv::dc_link_aux_transfer_raw(ddc, &p, &r); });
  // Failing to get the engine is told apart from the timeout above, although the DMUB option is
  // still on.
  EXPECT_EQ(r, orv::AUX_RET_ERROR_ENGINE_ACQUIRE);
}

// --- DPCD access ------------------------------------------------------------------

class DdcAuxDpcd : public DdcAuxTest {
 protected:
  // Lists what really reached the sink, in order, so cutting and widening can be compared with the
  // caller's request.
  std::vector<std::pair<orv::u32, size_t>> transfers() const {
    std::vector<std::pair<orv::u32, size_t>> out;
    for (const auto& t : sink.trace) out.push_back({t.address, t.size});
    return out;
  }
};

// The result is how much of the request may go before the next partition starts. From 0xF0055 the
// partition runs to 0xF005F, so 11 of 16 bytes are allowed. Requests outside the partitioned range
// keep their size, and the last row checks that an address whose end wraps past 32 bits is not cut
// by mistake.
TEST_F(DdcAuxDpcd, pieces_end_at_mandatory_partitions) {
  struct Case {
    orv::u32 address, size, want;
  } cases[] = {
      {0x00000, 16, 16},   {0xF000E, 4, 2},     {0xF0010, 4, 4},      {0xF0055, 16, 11},
      {0xF0060, 5, 5},     {0xF028F, 2, 1},     {0xF0290, 16, 8},     {0xF0298, 16, 8},
      {0xF02C8, 0x38, 0x38}, {0xF02FF, 2, 1},   {0xF0300, 0x100, 0x100}, {0x100000, 4, 4},
      {0xFFFFFFFF, 2, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::dpcd_get_next_partition_size(c.address, c.size), c.want) << std::hex << c.address;
}

// A read that touches any of 0xF0000 to 0xF0005 is extended to cover all six bytes. 0xF0003 with
// size 1 becomes 0xF0000 with size 6, and 0xEFFFF with size 2 becomes size 7. A read from 0xF0006
// doesn't touch the block and goes out as it is.
TEST_F(DdcAuxDpcd, reads_widen_over_the_lttpr_capability_block) {
  // Every address holds its own low byte, over a range that includes each widened read near the
  // block.
  for (orv::u32 a = 0xEFFF0; a < 0xF0020; ++a) sink.dpcd[a] = orv::u8(a);
  struct Case {
    orv::u32 address, size;
    std::vector<std::pair<orv::u32, size_t>> want;
  } cases[] = {
      {0x00000, 16, {{0x00000, 16}}},
      {0xF000E, 4, {{0xF000E, 2}, {0xF0010, 2}}},
      {0xF0003, 1, {{0xF0000, 6}}},
      {0xEFFFE, 4, {{0xEFFFE, 8}}},
      {0xF0000, 6, {{0xF0000, 6}}},
      {0xF0004, 4, {{0xF0000, 8}}},
      {0xF0006, 4, {{0xF0006, 4}}},
      {0xF0000, 2, {{0xF0000, 6}}},
      {0xEFFFF, 2, {{0xEFFFF, 7}}},
      {0xF0005, 2, {{0xF0000, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    sink.trace.clear();
    std::vector<orv::u8> data(c.size);  // exactly the request: a widened read must not spill
    orv::dc_status st = orv::DC_ERROR_UNEXPECTED;
    run([&] { st = orv::core_link_read_dpcd(&link, c.address, data.data(), c.size); });
    EXPECT_EQ(st, orv::DC_OK);
    EXPECT_EQ(transfers(), c.want);
    // The caller gets data from the address it asked for, not from the start of the widened read:
    // for 0xF0003 the first byte must be 0x03, the fourth byte transferred.
    for (orv::u32 i = 0; i < c.size; ++i) EXPECT_EQ(data[i], sink.dpcd[c.address + i]);
  }
}

// Widening a write would overwrite neighbouring registers with bytes the caller never supplied, so
// writes are only cut at partitions.
TEST_F(DdcAuxDpcd, writes_are_cut_but_never_widened) {
  orv::u8 data[16];
  for (int i = 0; i < 16; ++i) data[i] = orv::u8(0x40 + i);
  orv::dc_status st = orv::DC_ERROR_UNEXPECTED;
  run([&] { st = orv::core_link_write_dpcd(&link, 0xF0055, data, 16); });
  EXPECT_EQ(st, orv::DC_OK);
  EXPECT_EQ(transfers(), (std::vector<std::pair<orv::u32, size_t>>{{0xF0055, 11}, {0xF0060, 5}}));
  // The 16th byte, 0x40 + 15 = 0x4F, lands at 0xF0055 + 15 = 0xF0064, so the second piece
  // continues at the right place in the data.
  EXPECT_EQ(sink.dpcd[0xF0064], 0x4F);
  sink.trace.clear();
  run([&] { st = orv::core_link_write_dpcd(&link, 0xF0003, data, 1); });
  EXPECT_EQ(transfers(), (std::vector<std::pair<orv::u32, size_t>>{{0xF0003, 1}}));
}

// DC_OK here does not mean that data was transferred. A plain read leaves the caller's buffer
// alone, whereas a widened one overwrites it with zeros, so callers can't rely on either result.
TEST_F(DdcAuxDpcd, disabled_aux_access_reports_ok_without_traffic) {
  link.aux_access_disabled = true;
  sink.dpcd[0x10] = 0x77;
  orv::u8 data[4] = {9, 9, 9, 9};
  orv::dc_status r1 = orv::DC_ERROR_UNEXPECTED, r2 = r1, r3 = r1;
  run([&] {
    r1 = orv::core_link_read_dpcd(&link, 0x10, data, 2);
    r2 = orv::core_link_write_dpcd(&link, 0x10, data, 2);
  });
  EXPECT_EQ(r1, orv::DC_OK);
  EXPECT_EQ(r2, orv::DC_OK);
  EXPECT_EQ(data[0], 9);  // left as it was
  run([&] { r3 = orv::core_link_read_dpcd(&link, 0xF0003, data + 2, 1); });
  EXPECT_EQ(r3, orv::DC_OK);
  EXPECT_EQ(data[2], 0);  // a widened read copies the zeroed buffer
  EXPECT_TRUE(sink.trace.empty());
  EXPECT_EQ(sink.dpcd[0x10], 0x77);
}

TEST_F(DdcAuxDpcd, failures_and_empty_requests_are_errors) {
  orv::u8 data[32] = {};
  orv::dc_status st = orv::DC_OK;
  run([&] { st = orv::core_link_read_dpcd(&link, 0, data, 0); });
  // An empty request is an error and not a trivial success; the same goes for a null buffer.
  // Neither may reach the sink.
  EXPECT_EQ(st, orv::DC_ERROR_UNEXPECTED);
  run([&] { st = orv::core_link_write_dpcd(&link, 0, data, 0); });
  EXPECT_EQ(st, orv::DC_ERROR_UNEXPECTED);
  run([&] { st = orv::core_link_read_dpcd(&link, 0, nullptr, 1); });
  EXPECT_EQ(st, orv::DC_ERROR_UNEXPECTED);
  run([&] { st = orv::core_link_write_dpcd(&link, 0, nullptr, 1); });
  EXPECT_EQ(st, orv::DC_ERROR_UNEXPECTED);
  EXPECT_TRUE(sink.trace.empty());
  // The first piece fails: the second is not sent.
  sink.add(Fault::kNativeNack);
  // Four bytes from 0xF000E are cut into 2 + 2 at 0xF0010, so there is a second piece that must be
  // held back.
  run([&] { st = orv::core_link_read_dpcd(&link, 0xF000E, data, 4); });
  EXPECT_EQ(st, orv::DC_ERROR_UNEXPECTED);
  EXPECT_EQ(sink.trace.size(), 1u);
  sink.add(Fault::kNativeNack);
  run([&] { st = orv::core_link_write_dpcd(&link, 0xF000E, data, 4); });
  EXPECT_EQ(st, orv::DC_ERROR_UNEXPECTED);
  // The trace was not cleared after the read, so 2 means one request for the failed read and one
  // for the failed write.
  EXPECT_EQ(sink.trace.size(), 2u);
}

}  // namespace
}  // namespace ddcaux
