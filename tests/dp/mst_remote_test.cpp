// The MST transmit queue and reply wait with a branch device model on the
// primary link: remote DPCD reads and writes of a port's monitor travel as
// sideband messages, replies arrive through the interrupt handling (polled
// while the sender waits), long bodies go in several chunks both ways, a NAK
// and a silent branch end in -5, and the 4-second reply wait is kept.
#include "dp_fixture.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/slab.h"
#include "sim/display/dp_mst_branch.h"

namespace {

using namespace orv;
using dptest::Bytes;
using dptest::count_of;
using dptest::DpTest;

// The branch model sits on the primary sink and the monitor hangs only behind it. SetUp assembles
// the topology by hand, without a discovery run: one branch with one port.
struct MstRemote : DpTest {
  sim::DpMstBranch branch{&sink};
  sim::DpSink monitor;
  drm_dp_mst_topology_mgr mgr = {};
  drm_dp_mst_port* port = nullptr;
  int polls = 0;

  // The poll callback gets the manager but no test object, so it finds the running fixture here.
  // The pointer is valid from SetUp until TearDown clears it.
  static MstRemote*& self() {
    static MstRemote* s = nullptr;
    return s;
  }
  // What the display manager's interrupt handling does: read the event
  // status bytes, hand them over, acknowledge what was handled.
  static void poll(drm_dp_mst_topology_mgr* m) {
    self()->polls++;
    // The read starts at 0x2002, so esi[1] is register 0x2003, where bit 4 says that a down reply
    // is ready.
    u8 esi[2] = {};
    if (drm_dp_dpcd_read(m->aux, 0x2002, esi, 2) != 2) return;
    bool handled = false;
    (void)drm_dp_mst_hpd_irq(m, esi, &handled);
    // The bit is written back only after the handler has taken the reply; acknowledging earlier
    // would let the branch put the next chunk over unread data.
    if (handled && (esi[1] & 0x10)) (void)drm_dp_dpcd_writeb(m->aux, 0x2003, 0x10);
  }
  static constexpr drm_dp_mst_topology_cbs kCbs = {.add_connector = nullptr, .poll_hpd_irq = poll};

  void SetUp() override {
    DpTest::SetUp();
    self() = this;
    sink.dpcd[0] = 0x12;
    monitor.load(0x000, {0x12, 0x14, 0x84, 0x01});
    for (int i = 0; i < 64; ++i) monitor.dpcd[0x300 + i] = static_cast<uint8_t>(i * 3);
    branch.ports.push_back({.number = 1, .sink = &monitor});
    machine.run_program([this] {
      init_mode_config();
      ASSERT_EQ(drm_dp_mst_topology_mgr_init(&mgr, &drm, &aux, 16, 4, 4, 540000, 1), 0);
      mgr.cbs = &kCbs;
      mgr.mst_primary = drm_dp_add_mst_branch_device(1, nullptr);
      mgr.mst_primary->mgr = &mgr;
      port = static_cast<drm_dp_mst_port*>(kzalloc(sizeof(drm_dp_mst_port), GFP_KERNEL));
      port->port_num = 1;
      port->parent = mgr.mst_primary;
      port->mgr = &mgr;
      port->aux.name = "DPMST";
      // The remote flag sends DPCD accesses on this channel into the message queue instead of out
      // as native AUX transfers.
      port->aux.is_remote = true;
      drm_dp_remote_aux_init(&port->aux);
      // A port is accepted only while a walk from the primary branch finds it; the last test
      // unlinks it and gets -EINVAL.
      list_add(&port->next, &mgr.mst_primary->ports);
    });
  }
  void TearDown() override {
    machine.run_program([this] {
      kfree(port);
      kfree(mgr.mst_primary);
      drm_dp_mst_topology_mgr_destroy(&mgr);
    });
    self() = nullptr;
    DpTest::TearDown();
  }
};

TEST_F(MstRemote, a_remote_dpcd_read_returns_the_monitors_bytes) {
  u8 caps[4] = {};
  ssize_t ret = 0;
  const std::string log = on_board([&] { ret = drm_dp_dpcd_read(&port->aux, 0x000, caps, 4); });
  EXPECT_EQ(ret, 4);
  EXPECT_EQ(Bytes(caps, caps + 4), (Bytes{0x12, 0x14, 0x84, 0x01}));
  // The request body is 0x20 for a remote read, then port 1 in the high nibble with address bits
  // 19:16 in the low one, two address bytes and the count 4.
  EXPECT_EQ(branch.last_request, (Bytes{0x20, 0x10, 0x00, 0x00, 0x04}));
  EXPECT_EQ(branch.bad_body_crc + branch.bad_header_crc, 0);
  EXPECT_TRUE(monitor.trace.empty());  // no AUX of its own: everything went through the branch
  EXPECT_NE(log.find("DPMST: 0x00000 AUX -> (ret=  4) 12 14 84 01\n"), std::string::npos) << log;
  EXPECT_TRUE(list_empty(&mgr.tx_msg_downq));
}

TEST_F(MstRemote, a_long_read_comes_back_in_several_chunks) {
  u8 buf[64] = {};
  ssize_t ret = 0;
  on_board([&] { ret = drm_dp_dpcd_read(&port->aux, 0x300, buf, 64); });
  ASSERT_EQ(ret, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(buf[i], static_cast<u8>(i * 3)) << i;
}

TEST_F(MstRemote, a_long_write_goes_out_in_several_chunks) {
  // Sized for the refused write: 251 data bytes plus the 5 bytes in front of them make 256. The
  // accepted write of 60 makes 65, more than the 48-byte sideband window holds at once.
  u8 data[251] = {};
  for (int i = 0; i < 60; ++i) data[i] = static_cast<u8>(0xff - i);
  ssize_t ret = 0;
  on_board([&] { ret = drm_dp_dpcd_write(&port->aux, 0x400, data, 60); });
  ASSERT_EQ(ret, 60);
  EXPECT_EQ(Bytes(monitor.dpcd.begin() + 0x400, monitor.dpcd.begin() + 0x400 + 60), Bytes(data, data + 60));
  EXPECT_EQ(branch.requests, 1);
  on_board([&] { ret = drm_dp_dpcd_write(&port->aux, 0x400, data, 251); });
  EXPECT_EQ(ret, -EINVAL);  // does not fit one request body
  EXPECT_EQ(branch.requests, 1);
}

TEST_F(MstRemote, a_nak_is_an_io_error_with_its_line) {
  branch.nak_all = true;
  u8 b[2];
  ssize_t ret = 0;
  const std::string log = on_board([&] { ret = drm_dp_dpcd_read(&port->aux, 0x200, b, 2); });
  EXPECT_EQ(ret, -EIO);
  EXPECT_NE(log.find("port 1: DPCD read on addr 0x200 for 2 bytes NAKed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Got NAK reply: req 0x20 (REMOTE_DPCD_READ), reason 0x04 (BAD_PARAM), nak data 0x00\n"),
            std::string::npos)
      << log;
  on_board([&] { ret = drm_dp_dpcd_write(&port->aux, 0x200, b, 2); });
  EXPECT_EQ(ret, -EIO);
}

TEST_F(MstRemote, a_silent_branch_times_out_after_four_seconds) {
  branch.silent = true;
  u8 b[2];
  ssize_t ret = 0;
  const uint64_t start = machine.now_ns();
  const std::string log = on_board([&] { ret = drm_dp_dpcd_read(&port->aux, 0x200, b, 2); });
  const uint64_t took_ms = (machine.now_ns() - start) / 1000000;
  EXPECT_EQ(ret, -EIO);
  EXPECT_GE(took_ms, 4000u);
  EXPECT_LT(took_ms, 4200u);
  EXPECT_NE(log.find("timedout msg send"), std::string::npos) << log;
  // 4000 ms at one poll per 50 ms gives about 80; 70 leaves some slack.
  EXPECT_GE(polls, 70);  // every 50 ms
  // A message that timed out must leave the queue, or the queue would keep a pointer to a message
  // whose sender has given up.
  EXPECT_TRUE(list_empty(&mgr.tx_msg_downq));
}

TEST_F(MstRemote, a_port_no_longer_in_the_tree_is_refused) {
  machine.run_program([this] { list_del(&port->next); });
  // The port now names a parent that the primary branch does not lead to, so the lookup fails
  // before a request is sent.
  drm_dp_mst_branch* orphan = nullptr;
  machine.run_program([&] { orphan = drm_dp_add_mst_branch_device(2, (const u8*)"\x10"); });
  port->parent = orphan;
  u8 b[2];
  ssize_t ret = 0;
  on_board([&] { ret = drm_dp_dpcd_read(&port->aux, 0x200, b, 2); });
  EXPECT_EQ(ret, -EINVAL);
  EXPECT_EQ(branch.requests, 0);
  // The parent goes back before the orphan is freed, so the port is not left pointing at freed
  // memory.
  port->parent = mgr.mst_primary;
  machine.run_program([&] { kfree(orphan); });
}

}  // namespace
