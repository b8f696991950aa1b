// The Display Core's DMUB handle on the DMCUB model: the queue retry on a
// full ring, logged failures with the state dump, the queries, trace
// reading and the DMCU EDID parser wrappers.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "tests/dc/dmub_rig.h"

namespace dmubdcsrv {

using dmubrig::make_cmd;
using dmubrig::Rig;
namespace h = dmubrig::h;

// Fixture with a bare Display Core: ctx and dc start zeroed and are made to point at each other by
// wrap(), which also creates the handle. Tests that need an unstarted service or none skip wrap()
// and set up what they use themselves, so handle stays null in them.
class DmubDcSrv : public dmubrig::DmubMachineTest {
 protected:
  orv::dc_context ctx{};
  orv::dc dc{};
  orv::dc_dmub_srv* handle = nullptr;

  // A started service wrapped for the Display Core.
  void wrap(Rig& rig) {
    dc.ctx = &ctx;
    ctx.dc = &dc;
    // An ASSERT inside the lambda leaves the lambda, not the test, so after a failed start the
    // test body still runs, with a null handle. The service must have finished its auto load
    // before it is wrapped. The version given to start() is the one the state dump test reads back
    // as 010b0000.
    machine.run_program([&] {
      ASSERT_EQ(rig.start(sim::fixtures::DmubFw{}, 0x010B0000), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
      handle = orv::dc_dmub_srv_create(&dc, &rig.srv);
      ASSERT_NE(handle, nullptr);
      ctx.dmub_srv = handle;
    });
  }
  void TearDown() override {
    // Runs after tests that never called wrap() too, so destroy also has to take a pointer to a
    // null handle. It gets the address of the handle because it clears it.
    machine.run_program([&] { orv::dc_dmub_srv_destroy(&handle); });
    EXPECT_EQ(handle, nullptr);
  }
};

TEST_F(DmubDcSrv, a_command_into_a_full_ring_is_accepted_after_the_drain_without_error) {
  Rig rig(1);
  wrap(rig);
  rig.model->faults().inbox_stalled = true;
  const std::string board = on_board([&] {
    const orv::dmub_rb_cmd cmd = make_cmd(0x40);
    // 127 commands are as many as the ring takes. They are queued without an execute, so at this
    // point they sit in the ring unannounced.
    for (int i = 0; i < 127; ++i) orv::dc_dmub_srv_cmd_queue(handle, &cmd);
    rig.model->faults().inbox_stalled = false;   // the firmware catches up once told
    // The 128th command finds no room. The queue call itself has to submit the waiting 127, wait
    // for the drain and queue again; the stall must be lifted before this call, or the wait would
    // run out as in the next test.
    orv::dc_dmub_srv_cmd_queue(handle, &cmd);
    orv::dc_dmub_srv_cmd_execute(handle);
    orv::dc_dmub_srv_wait_idle(handle);
  });
  EXPECT_EQ(board.find("*ERROR*"), std::string::npos) << board;
  // 127 + 1: the retry neither drops the late command nor sends one twice.
  EXPECT_EQ(rig.model->commands().size(), 128u);
}

TEST_F(DmubDcSrv, a_ring_that_never_drains_logs_the_failures_and_the_state) {
  Rig rig(1);
  wrap(rig);
  rig.model->faults().inbox_stalled = true;
  const std::string board = on_board([&] {
    const orv::dmub_rb_cmd cmd = make_cmd(0x40);
    // The first 127 calls fit and log nothing that matters here. The last one waits for a drain
    // that never comes (status 3), tries again on the still full ring (status 2) and then dumps
    // the state.
    for (int i = 0; i < 128; ++i) orv::dc_dmub_srv_cmd_queue(handle, &cmd);
  });
  EXPECT_NE(board.find("Error waiting for DMUB idle: status=3\n"), std::string::npos) << board;
  EXPECT_NE(board.find("Error queuing DMUB command: status=2\n"), std::string::npos) << board;
  EXPECT_NE(board.find("DMCUB STATE\n"), std::string::npos) << board;
  // One line per value: the label padded to 19 characters, then the value.
  EXPECT_NE(board.find("    dmcub_version      : 010b0000\n"), std::string::npos) << board;
  EXPECT_NE(board.find("    scratch  [0]       : 00000003\n"), std::string::npos) << board;
  EXPECT_NE(board.find("    scratch [15]       : 001100ff\n"), std::string::npos) << board;
  // 0x1fc0 is 8128, or 127 commands of 64 bytes: the waiting commands were submitted, and the
  // refused 128th did not move the write pointer.
  EXPECT_NE(board.find("    inbox1_wptr        : 00001fc0\n"), std::string::npos) << board;
  EXPECT_NE(board.find("    is_enabled         : 1\n"), std::string::npos) << board;
  EXPECT_NE(board.find("    is_cw6_en          : 1\n"), std::string::npos) << board;
  // Checks the order of the dump, not its values: the program counter comes before the fault
  // addresses, and those before the flags. The spaces around "pc" keep the search from matching
  // inside another label.
  const size_t pc = board.find("    pc "), unk = board.find("    unk_fault_addr"), flags = board.find("    is_soft_reset");
  EXPECT_TRUE(pc != std::string::npos && pc < unk && unk < flags) << board;
}

TEST_F(DmubDcSrv, without_a_service_the_queries_answer_false_silently) {
  const std::string board = on_board([&] {
    orv::dc_dmub_srv empty{};
    // Two ways to have no service: no handle at all, and a handle whose service pointer is null.
    // The cast gives both list elements one type, which the braced list needs.
    for (orv::dc_dmub_srv* s : {static_cast<orv::dc_dmub_srv*>(nullptr), &empty}) {
      orv::dmub_rb_cmd cmd = make_cmd(0x4A, 1);
      EXPECT_FALSE(orv::dc_dmub_srv_cmd_with_reply_data(s, &cmd));
      EXPECT_FALSE(orv::dc_dmub_srv_notify_stream_mask(s, 1));
      EXPECT_FALSE(orv::dc_dmub_srv_is_restore_required(s));
      orv::dmub_diagnostic_data d{};
      EXPECT_FALSE(orv::dc_dmub_srv_get_diagnostic_data(s, &d));
    }
  });
  EXPECT_EQ(board.find("*ERROR*"), std::string::npos) << board;
  EXPECT_EQ(board.find("DMUB"), std::string::npos) << board;
  // Unlike the queries, an explicit request for the dump does report the missing handle.
  const std::string logged = on_board([&] { orv::dc_dmub_srv_log_diagnostic_data(nullptr); });
  EXPECT_NE(logged.find("dc_dmub_srv_log_diagnostic_data: invalid parameters."), std::string::npos) << logged;
}

TEST_F(DmubDcSrv, reply_stream_mask_and_restore_queries_reach_the_firmware) {
  Rig rig(7);
  wrap(rig);
  rig.model->set_backlight(77);
  orv::dmub_rb_cmd cmd = make_cmd(0x4A, 1, 21);
  // Each flag starts at the opposite of its expected value, so a call that was never reached fails
  // the test.
  bool reply = false, mask = false, restore_before = true, restore_after = false;
  machine.run_program([&] {
    reply = orv::dc_dmub_srv_cmd_with_reply_data(handle, &cmd);
    mask = orv::dc_dmub_srv_notify_stream_mask(handle, 0x3);
    restore_before = orv::dc_dmub_srv_is_restore_required(handle);
    // The value becomes 0xB. The handle is not touched between the two queries, so the second
    // answer can differ only if the query reads the register anew.
    rig.model->set_reg(h::scratch(0), 0x3 | 0x8);
    restore_after = orv::dc_dmub_srv_is_restore_required(handle);
  });
  EXPECT_TRUE(reply);
  EXPECT_EQ(cmd.panel_cntl.current_backlight, 77u);
  EXPECT_TRUE(mask);
  EXPECT_EQ(rig.model->stream_mask(), 3u);
  EXPECT_FALSE(restore_before);
  EXPECT_TRUE(restore_after);
}

TEST_F(DmubDcSrv, a_reply_that_never_comes_is_a_debug_line_and_false) {
  Rig rig(1);
  wrap(rig);
  rig.model->faults().inbox_stalled = true;
  bool ok = true;
  const std::string board = on_board([&] {
    orv::dmub_rb_cmd cmd = make_cmd(0x4A, 1);
    // The ring is empty, so queuing succeeds and it is the wait for the reply that fails. The
    // command is not answered, and the caller learns it from the return value.
    ok = orv::dc_dmub_srv_cmd_with_reply_data(handle, &cmd);
  });
  EXPECT_FALSE(ok);
  EXPECT_NE(board.find("No reply for DMUB command: status=3\n"), std::string::npos) << board;
}

TEST_F(DmubDcSrv, trace_entries_are_read_in_order_until_the_ring_is_empty) {
  Rig rig(1);
  wrap(rig);
  ASSERT_TRUE(rig.model->push_trace(7, 100, 1, 2));
  ASSERT_TRUE(rig.model->push_trace(8, 200, 3, 4));
  orv::dmcub_trace_buf_entry a{}, b{}, c{};
  bool ra = false, rb = false, rc = true;
  machine.run_program([&] {
    ra = orv::dc_dmub_srv_get_outbox0_msg(&dc, &a);
    rb = orv::dc_dmub_srv_get_outbox0_msg(&dc, &b);
    rc = orv::dc_dmub_srv_get_outbox0_msg(&dc, &c);
  });
  EXPECT_TRUE(ra);
  EXPECT_TRUE(rb);
  EXPECT_FALSE(rc);
  EXPECT_EQ(a.trace_code, 7u);
  EXPECT_EQ(a.tick_count, 100u);
  EXPECT_EQ(b.param1, 4u);
  // Two entries of 16 bytes were read, yet the register still holds 0: the read position advances
  // in the service's own ring record alone.
  EXPECT_EQ(rig.reg(h::mmDMCUB_OUTBOX0_RPTR), 0u) << "the read pointer is not handed back";
  // A Display Core without a DMUB has no trace.
  orv::dc_context bare_ctx{};
  orv::dc bare{};
  bare.ctx = &bare_ctx;
  machine.run_program([&] { EXPECT_FALSE(orv::dc_dmub_srv_get_outbox0_msg(&bare, &a)); });
}

TEST_F(DmubDcSrv, the_trace_ring_wraps_where_the_firmware_wraps) {
  Rig rig(1);
  wrap(rig);
  const orv::u32 entries = rig.srv.outbox0_rb.capacity / 16;
  orv::u32 read = 0, last = 0;
  machine.run_program([&] {
    orv::dmcub_trace_buf_entry e{};
    // One push and one read per pass, so the ring never fills. The last three passes go beyond its
    // capacity and land at the start again, which leaves the read pointer at 3 * 16 = 48.
    for (orv::u32 i = 0; i < entries + 3; ++i) {
      if (!rig.model->push_trace(i, 0, 0, 0)) break;
      if (orv::dc_dmub_srv_get_outbox0_msg(&dc, &e)) {
        ++read;
        last = e.trace_code;
      }
    }
  });
  EXPECT_EQ(read, entries + 3);
  EXPECT_EQ(last, entries + 2);
  EXPECT_EQ(rig.srv.outbox0_rb.rptr, 3u * 16);
}

TEST_F(DmubDcSrv, phy_init_rounds_end_on_success_on_invalid_and_at_the_bound) {
  struct Case {
    int asic;
    bool pending;
    bool started;
    int errors;
  };
  // Success logs nothing. A PHY init that stays pending times out and logs once per round until
  // the bound. A service that was created but not started is invalid, which ends the loop after a
  // single line.
  for (const Case c : {Case{2, false, true, 0}, Case{2, true, true, orv::DC_DMUB_PHY_INIT_ROUNDS},
                       Case{2, true, false, 1}}) {
    Rig rig(c.asic);
    rig.model->faults().phy_init_pending = c.pending;
    orv::dc_dmub_srv* s = nullptr;
    // wrap() is not used because it would start the service, which the third case must not do.
    dc.ctx = &ctx;
    const std::string board = on_board([&] {
      if (c.started) {
        ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
      } else {
        ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
      }
      s = orv::dc_dmub_srv_create(&dc, &rig.srv);
      orv::dc_dmub_srv_wait_phy_init(s);
      orv::dc_dmub_srv_destroy(&s);
    });
    const std::string line = std::string("DMCUB PHY init failed: status=") + (c.started ? "3" : "4") + "\n";
    EXPECT_EQ(dctest::count_of(board, line), c.errors) << board;
  }
}

// --- EDID parsing through the DMCU ---------------------------------------------------------

namespace fake {
bool initialized = true;
int sent = 0;
bool is_init(orv::dmcu*) { return initialized; }
bool send(orv::dmcu*, int, int, orv::u8*, int) { return ++sent > 0; }
bool ack(orv::dmcu*, int* off) {
  *off = 16;
  return true;
}
bool vsdb(orv::dmcu*, int* v, int* mn, int* mx) {
  *v = 1;
  *mn = 48;
  *mx = 144;
  return true;
}
constexpr orv::dmcu_funcs kFull = {.is_dmcu_initialized = is_init, .send_edid_cea = send, .recv_dov_vsdb = vsdb,
                                   .recv_edid_cea_ack = ack};
// Reports a running DMCU but leaves the other slots null, so the wrappers must test the slot
// itself before calling through it.
constexpr orv::dmcu_funcs kNoSlots = {.is_dmcu_initialized = is_init};
}  // namespace fake

TEST_F(DmubDcSrv, edid_parser_wrappers_need_a_running_dmcu_and_its_slot) {
  orv::resource_pool pool{};
  orv::dmcu m{};
  dc.res_pool = &pool;
  orv::u8 data[8] = {};
  int off = 0, v = 0, mn = 0, mx = 0;
  // No DMCU.
  EXPECT_FALSE(orv::dc_edid_parser_send_cea(&dc, 0, 8, data, 8));
  pool.dmcu = &m;
  m.funcs = &fake::kFull;
  // With the full table in place, the DMCU not being initialized is the sole reason left for the
  // refusal.
  fake::initialized = false;
  EXPECT_FALSE(orv::dc_edid_parser_recv_cea_ack(&dc, &off));
  fake::initialized = true;
  EXPECT_TRUE(orv::dc_edid_parser_send_cea(&dc, 0, 8, data, 8));
  EXPECT_EQ(fake::sent, 1);
  EXPECT_TRUE(orv::dc_edid_parser_recv_cea_ack(&dc, &off));
  EXPECT_EQ(off, 16);
  EXPECT_TRUE(orv::dc_edid_parser_recv_dov_vsdb(&dc, &v, &mn, &mx));
  EXPECT_EQ(mx, 144);
  m.funcs = &fake::kNoSlots;
  EXPECT_FALSE(orv::dc_edid_parser_send_cea(&dc, 0, 8, data, 8));
  EXPECT_FALSE(orv::dc_edid_parser_recv_dov_vsdb(&dc, &v, &mn, &mx));
  // Still the one send from before: neither the call without a DMCU nor the one without a slot
  // reached the fake.
  EXPECT_EQ(fake::sent, 1);
}

}  // namespace dmubdcsrv
