// A hub on the primary link: MST is switched on, the probe discovers two
// levels of branches through LINK_ADDRESS, every output port gets a
// connector with its path name, the monitors' EDIDs come through
// REMOTE_I2C_READ, a monitor unplugged at the second level is destroyed on
// the MST queue after its connection-status notification, and payloads are
// allocated, compacted and refused on this topology.
#include "dp_fixture.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/drm/drm_edid.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "sim/display/dp_mst_branch.h"
#include "sim/fixtures/edid.h"

namespace {

using namespace orv;
using dptest::Bytes;
using dptest::count_of;
using dptest::DpTest;

struct MstHub : DpTest {
  sim::DpMstBranch hub{&sink};
  sim::DpMstBranch hub2;  // behind port 2 of the hub
  drm_dp_mst_topology_mgr mgr = {};
  std::vector<std::string> paths;
  std::vector<drm_connector*> connectors;
  static inline int freed_connectors = 0;

  static MstHub*& self() {
    static MstHub* s = nullptr;
    return s;
  }
  static void destroy_connector(drm_connector* c) {
    freed_connectors++;
    drm_connector_cleanup(c);
    kfree(c);
  }
  static constexpr drm_connector_funcs kConnectorFuncs = {.destroy = destroy_connector};
  static drm_connector* add_connector(drm_dp_mst_topology_mgr*, drm_dp_mst_port*, const char* path) {
    self()->paths.push_back(path);
    auto* c = static_cast<drm_connector*>(kzalloc(sizeof(drm_connector), GFP_KERNEL));
    if (drm_connector_init(&self()->drm, c, &kConnectorFuncs, DRM_MODE_CONNECTOR_DisplayPort)) {
      kfree(c);
      return nullptr;
    }
    kfree(c->name);
    c->name = kstrdup(path, GFP_KERNEL);
    self()->connectors.push_back(c);
    return c;
  }
  // The display manager's interrupt handling: event status bytes in,
  // acknowledged bits out.
  static void poll(drm_dp_mst_topology_mgr* m) {
    u8 esi[2] = {};
    if (drm_dp_dpcd_read(m->aux, 0x2002, esi, 2) != 2) return;
    bool handled = false;
    (void)drm_dp_mst_hpd_irq(m, esi, &handled);
    if (handled && (esi[1] & 0x30)) (void)drm_dp_dpcd_writeb(m->aux, 0x2003, esi[1] & 0x30);
  }
  static constexpr drm_dp_mst_topology_cbs kCbs = {.add_connector = add_connector, .poll_hpd_irq = poll};

  Bytes edid_a = sim::fixtures::edid_laptop_panel();
  Bytes edid_c = sim::fixtures::edid_dp_tiled_monitor();

  void SetUp() override {
    DpTest::SetUp();
    self() = this;
    freed_connectors = 0;
    drm_debug_mask |= DRM_UT_CORE;
    sink.load(0x000, {0x12, 0x14, 0x84});  // HBR2, 4 lanes: 40 PBN per slot
    for (int i = 0; i < 16; ++i) hub.guid[i] = static_cast<uint8_t>(0xa0 + i);
    for (int i = 0; i < 16; ++i) hub2.guid[i] = static_cast<uint8_t>(0xb0 + i);
    hub.ports.push_back({.number = 1, .edid = edid_a});
    hub.ports.push_back({.number = 2, .peer_device_type = 2, .mcs = true, .branch = &hub2});
    hub2.ports.push_back({.number = 1, .edid = edid_c});
    hub2.ports.push_back({.number = 3, .full_pbn = 600});
    machine.run_program([this] {
      init_mode_config();
      ASSERT_EQ(drm_dp_mst_topology_mgr_init(&mgr, &drm, &aux, 16, 4, 4, 540000, 7), 0);
      mgr.cbs = &kCbs;
    });
  }
  void TearDown() override {
    machine.run_program([this] { drm_dp_mst_topology_mgr_destroy(&mgr); });
    self() = nullptr;
    DpTest::TearDown();
  }

  std::string mst_on() {
    return on_board([this] {
      ASSERT_EQ(drm_dp_mst_set_mst_mode(&mgr, true), 0);
      flush_work(&mgr.work);
    });
  }
  // Runs the pending notification, probe and destroy work to the end.
  std::string settle() {
    return on_board([this] {
      for (int i = 0; i < 3; ++i) {
        flush_work(&mgr.up_req_work);
        flush_work(&mgr.work);
        flush_workqueue(mgr.delayed_destroy_wq);
      }
    });
  }
  drm_dp_mst_port* port_of(drm_dp_mst_branch* mstb, int number) {
    drm_dp_mst_port* p;
    list_for_each_entry(p, &mstb->ports, next) {
      if (p->port_num == number) return p;
    }
    return nullptr;
  }
};

TEST_F(MstHub, two_levels_are_discovered_with_connectors_named_by_path) {
  const std::string log = mst_on();
  EXPECT_EQ(sink.dpcd[0x111], 0x07);
  EXPECT_EQ(mgr.pbn_div, 40);
  EXPECT_EQ(hub.clear_payload_tables, 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"mst:7-1", "mst:7-2", "mst:7-2-1", "mst:7-2-3"}));
  ASSERT_NE(mgr.mst_primary, nullptr);
  drm_dp_mst_port* p2 = port_of(mgr.mst_primary, 2);
  ASSERT_NE(p2, nullptr);
  ASSERT_NE(p2->mstb, nullptr);
  EXPECT_EQ(p2->mstb->lct, 2);
  EXPECT_EQ(p2->mstb->rad[0], 0x20);
  EXPECT_EQ(Bytes(p2->mstb->guid, p2->mstb->guid + 16), Bytes(hub2.guid, hub2.guid + 16));
  EXPECT_EQ(port_of(p2->mstb, 3)->full_pbn, 600);
  EXPECT_EQ(mgr.mst_primary->num_ports, 3);  // the input port too
  EXPECT_EQ(count_of(log, "generating hotplug event"), 1) << log;
  EXPECT_EQ(hub.bad_body_crc + hub.bad_header_crc, 0);

  // Switching on again does not touch the sink.
  const size_t before = sink.trace.size();
  on_board([this] { EXPECT_EQ(drm_dp_mst_set_mst_mode(&mgr, true), 0); });
  EXPECT_EQ(sink.trace.size(), before);
}

TEST_F(MstHub, edids_of_both_levels_come_through_remote_i2c_reads) {
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  drm_dp_mst_port* c = port_of(port_of(mgr.mst_primary, 2)->mstb, 1);
  ASSERT_TRUE(a && c);
  Bytes got_a, got_c;
  const int before = hub.requests;
  on_board([&] {
    edid* e = drm_dp_mst_get_edid(connectors[0], &mgr, a);
    if (e) got_a.assign(reinterpret_cast<u8*>(e), reinterpret_cast<u8*>(e) + (e->extensions + 1) * EDID_LENGTH);
    kfree(e);
    e = drm_dp_mst_get_edid(connectors[2], &mgr, c);
    if (e) got_c.assign(reinterpret_cast<u8*>(e), reinterpret_cast<u8*>(e) + (e->extensions + 1) * EDID_LENGTH);
    kfree(e);
  });
  EXPECT_EQ(got_a, edid_a);
  EXPECT_EQ(got_c, edid_c);
  EXPECT_GT(hub.requests, before);
  EXPECT_EQ(hub2.last_request[0], 0x22);  // the second monitor was read through hub2
  // Detection within a context takes the manager's lock into that context;
  // a younger context that holds a lock already finds it held and is told to
  // back off.
  on_board([&] {
    EXPECT_EQ(drm_dp_mst_detect_port(nullptr, nullptr, &mgr, c), connector_status_connected);
    EXPECT_FALSE(drm_modeset_is_locked(&mgr.base.lock));
    drm_modeset_acquire_ctx older, younger;
    drm_modeset_acquire_init(&older, 0);
    drm_modeset_acquire_init(&younger, 0);
    EXPECT_EQ(drm_dp_mst_detect_port(nullptr, &older, &mgr, c), connector_status_connected);
    EXPECT_TRUE(drm_modeset_is_locked(&mgr.base.lock));
    struct drm_modeset_lock other;
    drm_modeset_lock_init(&other);
    ASSERT_EQ(drm_modeset_lock(&other, &younger), 0);
    EXPECT_EQ(drm_dp_mst_detect_port(nullptr, &younger, &mgr, c), -EDEADLK);
    drm_modeset_drop_locks(&older);
    drm_modeset_acquire_fini(&older);
    EXPECT_EQ(drm_modeset_backoff(&younger), 0);
    EXPECT_EQ(drm_dp_mst_detect_port(nullptr, &younger, &mgr, c), connector_status_connected);
    drm_modeset_drop_locks(&younger);
    drm_modeset_acquire_fini(&younger);
    EXPECT_FALSE(drm_modeset_is_locked(&mgr.base.lock));
    EXPECT_FALSE(drm_modeset_is_locked(&other));
  });
}

// Blocks 2 and 3 of a monitor behind the hub: the segment write goes in the
// same REMOTE_I2C_READ as the offset, without a stop between them, and the
// hub reads from the segment it names.
TEST_F(MstHub, a_four_block_edid_behind_the_hub_comes_through_whole) {
  hub.ports[0].edid = sim::fixtures::edid_four_blocks();
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  ASSERT_TRUE(a);
  Bytes got;
  on_board([&] {
    edid* e = drm_dp_mst_get_edid(connectors[0], &mgr, a);
    if (e) got.assign(reinterpret_cast<u8*>(e), reinterpret_cast<u8*>(e) + (e->extensions + 1) * EDID_LENGTH);
    kfree(e);
  });
  EXPECT_EQ(got, hub.ports[0].edid);
}

TEST_F(MstHub, remote_i2c_transfers_that_do_not_fit_one_request_are_refused) {
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  u8 off = 0, buf[128] = {};
  i2c_msg one_read[2] = {{.addr = 0x50, .flags = 0, .len = 1, .buf = &off},
                         {.addr = 0x50, .flags = I2C_M_RD, .len = 128, .buf = buf}};
  i2c_msg five[5] = {};
  for (int i = 0; i < 4; ++i) five[i] = {.addr = 0x50, .flags = 0, .len = 1, .buf = &off};
  five[4] = {.addr = 0x50, .flags = I2C_M_RD, .len = 16, .buf = buf};
  int ok = 0, refused = 0;
  int before = 0, after_ok = 0;
  const std::string log = on_board([&] {
    before = hub.requests;
    ok = drm_dp_mst_i2c_xfer(&a->aux.ddc, one_read, 2);
    after_ok = hub.requests;
    refused = drm_dp_mst_i2c_xfer(&a->aux.ddc, five, 5);
  });
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(after_ok - before, 1);  // one REMOTE_I2C_READ for the offset write and the read
  EXPECT_EQ(Bytes(buf, buf + 128), Bytes(edid_a.begin(), edid_a.begin() + 128));
  EXPECT_EQ(refused, -EIO);
  EXPECT_EQ(hub.requests, after_ok);
  EXPECT_NE(log.find("Unsupported I2C transaction for MST device\n"), std::string::npos) << log;
}

// A transfer of writes only (each but the last ending with a stop) goes out
// as one REMOTE_I2C_WRITE per message,
// the bytes reaching the monitor's DDC as written, and answers the message
// count; a write the monitor refuses (an address it does not serve) ends
// the transfer with -121 and sends nothing after it.
TEST_F(MstHub, remote_i2c_writes_reach_the_monitor_one_request_per_message) {
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  u8 seg = 1, off[2] = {0x80, 0x00};
  i2c_msg writes[2] = {{.addr = 0x30, .flags = I2C_M_STOP, .len = 1, .buf = &seg},
                       {.addr = 0x50, .flags = 0, .len = 2, .buf = off}};
  u8 ci = 0x51;
  i2c_msg refused[2] = {{.addr = 0x37, .flags = I2C_M_STOP, .len = 1, .buf = &ci},
                        {.addr = 0x50, .flags = 0, .len = 2, .buf = off}};
  int ok = 0, nak = 0, before = 0, after_ok = 0;
  on_board([&] {
    before = hub.requests;
    ok = drm_dp_mst_i2c_xfer(&a->aux.ddc, writes, 2);
    after_ok = hub.requests;
    nak = drm_dp_mst_i2c_xfer(&a->aux.ddc, refused, 2);
  });
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(after_ok - before, 2);
  ASSERT_EQ(hub.i2c_writes.size(), 2u);
  EXPECT_EQ(hub.i2c_writes[0].port, 1);
  EXPECT_EQ(hub.i2c_writes[0].addr, 0x30);
  EXPECT_EQ(hub.i2c_writes[0].bytes, Bytes({1}));
  EXPECT_EQ(hub.i2c_writes[1].addr, 0x50);
  EXPECT_EQ(hub.i2c_writes[1].bytes, Bytes({0x80, 0x00}));
  EXPECT_EQ(nak, -EREMOTEIO);
  EXPECT_EQ(hub.requests - after_ok, 1);   // nothing after the refused message
  EXPECT_EQ(hub.i2c_writes.size(), 2u);
}

TEST_F(MstHub, an_unplugged_monitor_is_destroyed_on_the_mst_queue) {
  mst_on();
  drm_dp_mst_port* c = port_of(port_of(mgr.mst_primary, 2)->mstb, 1);
  ASSERT_TRUE(c);
  // The branch notifies; the interrupt takes it in and acknowledges it.
  hub2.plug(1, false);
  std::string log = on_board([this] { poll(&mgr); });
  EXPECT_NE(log.find("Got CSN: pn: 1 ldps:0 ddps: 0 mcs: 0 ip: 0 pdt: 3\n"), std::string::npos) << log;
  EXPECT_EQ(hub.up_acks, 1);
  log += settle();
  EXPECT_FALSE(c->ddps);
  EXPECT_EQ(drm_dp_mst_detect_port(nullptr, nullptr, &mgr, c), connector_status_disconnected);
  EXPECT_GE(count_of(log, "generating hotplug event"), 1) << log;

  // The branch drops the port from its link address: the probe removes it and
  // the destroy queue unregisters and releases its connector.
  hub2.ports.erase(hub2.ports.begin());
  on_board([this] {
    port_of(mgr.mst_primary, 2)->mstb->link_address_sent = false;
    schedule_work(&mgr.work);
  });
  log = settle();
  EXPECT_NE(log.find("port 1 was not in link address, removing\n"), std::string::npos) << log;
  EXPECT_EQ(port_of(port_of(mgr.mst_primary, 2)->mstb, 1), nullptr);
  EXPECT_EQ(freed_connectors, 1);
  EXPECT_GE(count_of(log, "generating hotplug event"), 1) << log;
}

TEST_F(MstHub, switching_mst_off_destroys_the_whole_tree) {
  mst_on();
  const std::string log = on_board([this] {
    ASSERT_EQ(drm_dp_mst_set_mst_mode(&mgr, false), 0);
    flush_workqueue(mgr.delayed_destroy_wq);
  });
  EXPECT_EQ(sink.dpcd[0x111], 0x00);
  EXPECT_EQ(mgr.mst_primary, nullptr);
  EXPECT_EQ(freed_connectors, 4);
}

// Suspend turns the branch's up requests off and forgets which branches
// were asked for their link addresses; resume switches MST back on, checks
// the primary's GUID and probes the tree again, finding what changed while
// asleep. A hub gone while asleep, or no topology at all, fails the resume.
TEST_F(MstHub, suspend_and_resume_probe_the_tree_again) {
  mst_on();
  settle();
  drm_dp_mst_branch* child = port_of(mgr.mst_primary, 2)->mstb;
  ASSERT_TRUE(mgr.mst_primary->link_address_sent);
  ASSERT_TRUE(child->link_address_sent);
  on_board([this] { drm_dp_mst_topology_mgr_suspend(&mgr); });
  EXPECT_EQ(sink.dpcd[0x111], 0x05);
  EXPECT_FALSE(mgr.mst_primary->link_address_sent);
  EXPECT_FALSE(child->link_address_sent);
  // A monitor was plugged into the second hub while the system slept.
  hub2.ports.push_back({.number = 5, .edid = edid_a});
  std::string log = on_board([this] { EXPECT_EQ(drm_dp_mst_topology_mgr_resume(&mgr, true), 0); });
  EXPECT_EQ(count_of(log, "Waiting for link probe work to finish re-syncing topology...\n"), 1) << log;
  EXPECT_EQ(sink.dpcd[0x111], 0x07);
  EXPECT_TRUE(mgr.mst_primary->link_address_sent);
  EXPECT_TRUE(child->link_address_sent);
  EXPECT_EQ(Bytes(mgr.mst_primary->guid, mgr.mst_primary->guid + 16), Bytes(hub.guid, hub.guid + 16));
  EXPECT_EQ(paths.back(), "mst:7-2-5");
  ASSERT_NE(port_of(child, 5), nullptr);
  // Undocked while asleep: the link does not answer.
  on_board([this] { drm_dp_mst_topology_mgr_suspend(&mgr); });
  sink.add(Fault::kTimeout, 1000);
  log = on_board([this] { EXPECT_EQ(drm_dp_mst_topology_mgr_resume(&mgr, false), -1); });
  EXPECT_EQ(count_of(log, "dpcd read failed - undocked during suspend?\n"), 1) << log;
  EXPECT_EQ(sink.dpcd[0x111], 0x05) << "MST stays off";
  sink.script.clear();
  // No topology to resume.
  on_board([this] {
    ASSERT_EQ(drm_dp_mst_set_mst_mode(&mgr, false), 0);
    flush_workqueue(mgr.delayed_destroy_wq);
    EXPECT_EQ(drm_dp_mst_topology_mgr_resume(&mgr, true), -1);
  });
}

TEST_F(MstHub, a_notification_for_an_unknown_port_still_sends_a_hotplug_event) {
  mst_on();
  hub2.ports.push_back({.number = 5});
  hub2.plug(5, true);
  std::string log = on_board([this] { poll(&mgr); });
  log += settle();
  EXPECT_EQ(count_of(log, "generating hotplug event"), 1) << log;
}

// A port that the branch now reports as an input port: its notification
// takes the output port out of the tree (its connector goes on the destroy
// queue), and the probe that follows finds it again as an input port, with
// no connector.
TEST_F(MstHub, a_port_turned_into_an_input_loses_its_connector) {
  mst_on();
  settle();
  drm_dp_mst_branch* child = port_of(mgr.mst_primary, 2)->mstb;
  ASSERT_NE(port_of(child, 1), nullptr);
  ASSERT_NE(port_of(child, 1)->connector, nullptr);
  const u8 ports_before = child->num_ports;
  hub2.ports[0].input = true;
  hub2.plug(1, true);
  std::string log = on_board([this] { poll(&mgr); });
  EXPECT_NE(log.find("Got CSN: pn: 1 ldps:0 ddps: 1 mcs: 0 ip: 1 pdt: 3\n"), std::string::npos) << log;
  log += settle();
  EXPECT_EQ(freed_connectors, 1) << log;
  drm_dp_mst_port* now = port_of(child, 1);
  ASSERT_NE(now, nullptr) << "listed again by the probe";
  EXPECT_TRUE(now->input);
  EXPECT_EQ(now->connector, nullptr);
  EXPECT_EQ(child->num_ports, ports_before);
  EXPECT_GE(count_of(log, "generating hotplug event"), 1) << log;
}

// POWER_UP_PHY and POWER_DOWN_PHY go to the port's own branch with the
// port number; a NAK is -22, and a port no longer in the tree is refused
// without a message.
TEST_F(MstHub, phy_power_requests_go_to_the_ports_branch) {
  mst_on();
  settle();
  drm_dp_mst_port* top = port_of(mgr.mst_primary, 1);
  drm_dp_mst_port* deep = port_of(port_of(mgr.mst_primary, 2)->mstb, 3);
  ASSERT_TRUE(top && deep);
  struct Case {
    const char* what;
    drm_dp_mst_port* port;
    bool up;
    sim::DpMstBranch* answers;
    Bytes request;
  } cases[] = {
      {"down at the hub", top, false, &hub, {0x25, 0x10}},
      {"up at the hub", top, true, &hub, {0x24, 0x10}},
      {"down behind the second hub", deep, false, &hub2, {0x25, 0x30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ret = 1;
    on_board([&] { ret = drm_dp_send_power_updown_phy(&mgr, c.port, c.up); });
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(c.answers->last_request, c.request);
  }
  hub.nak_all = true;
  int ret = 1;
  on_board([&] { ret = drm_dp_send_power_updown_phy(&mgr, top, true); });
  EXPECT_EQ(ret, -EINVAL);
  hub.nak_all = false;
  drm_dp_mst_port stranger = {};
  const int requests = hub.requests;
  on_board([&] { ret = drm_dp_send_power_updown_phy(&mgr, &stranger, true); });
  EXPECT_EQ(ret, -EINVAL);
  EXPECT_EQ(hub.requests, requests);
}

// --- Payloads -------------------------------------------------------------------

TEST(MstPbn, mode_pbn_and_slots) {
  EXPECT_EQ(drm_dp_calc_pbn_mode(148500, 24, false), 532);
  EXPECT_EQ(drm_dp_calc_pbn_mode(154000, 30, false), 689);
  EXPECT_EQ(drm_dp_calc_pbn_mode(148500, 24 * 16, true), 532);
  drm_dp_mst_topology_mgr m = {};
  m.pbn_div = 40;
  EXPECT_EQ(drm_dp_find_vcpi_slots(&m, 532), 14);
  EXPECT_EQ(drm_dp_find_vcpi_slots(&m, 2520), 63);
  EXPECT_EQ(drm_dp_find_vcpi_slots(&m, 2521), -ENOSPC);
}

TEST_F(MstHub, two_streams_get_their_slots_and_close_up_when_the_first_goes) {
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  drm_dp_mst_port* c = port_of(port_of(mgr.mst_primary, 2)->mstb, 1);
  hub.payload_table_writes.clear();
  on_board([&] {
    ASSERT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, a, 532, 14));
    ASSERT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, c, 800, 20));
    EXPECT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, a, 532, 14));  // same PBN: nothing changes
    ASSERT_EQ(drm_dp_mst_update_payload_part1(&mgr), 0);
    ASSERT_EQ(drm_dp_mst_check_act_status(&mgr), 0);
    ASSERT_EQ(drm_dp_mst_update_payload_part2(&mgr), 0);
  });
  EXPECT_EQ(hub.payload_table_writes, (std::vector<Bytes>{{1, 1, 14}, {2, 15, 20}}));
  EXPECT_EQ(mgr.payloads[0].start_slot, 1);
  EXPECT_EQ(mgr.payloads[1].start_slot, 15);
  EXPECT_EQ(mgr.payloads[0].payload_state, 2);
  ASSERT_EQ(hub.payloads.count(1), 1u);
  EXPECT_EQ(hub.payloads[1].pbn, 532);
  EXPECT_EQ(hub2.payloads[2].pbn, 800);  // the second-level stream reached its own branch
  EXPECT_EQ(drm_dp_mst_get_vcpi_slots(&mgr, c), 20);
  // The hub's table carries slot 1 on to the first level's monitor, slot
  // 15 through the second branch to its own.
  EXPECT_EQ(hub.port_at_slot(1), &hub.ports[0]);
  EXPECT_EQ(hub.port_at_slot(15), &hub2.ports[0]);
  EXPECT_EQ(hub.port_at_slot(2), nullptr);

  // The first stream is disabled: its slots go, the second moves to slot 1
  // and, after compaction, to index 0.
  hub.payload_table_writes.clear();
  on_board([&] {
    drm_dp_mst_reset_vcpi_slots(&mgr, a);
    ASSERT_EQ(drm_dp_mst_update_payload_part1(&mgr), 0);
    ASSERT_EQ(drm_dp_mst_update_payload_part2(&mgr), 0);
    drm_dp_mst_deallocate_vcpi(&mgr, a);
  });
  EXPECT_EQ(hub.payload_table_writes, (std::vector<Bytes>{{1, 1, 0}}));
  EXPECT_EQ(hub.payloads.count(1), 0u);  // ALLOCATE_PAYLOAD with PBN 0 freed it
  EXPECT_EQ(hub.port_at_slot(1), &hub2.ports[0]);  // the table closed up
  EXPECT_EQ(hub.port_at_slot(15), nullptr);
  EXPECT_EQ(mgr.payloads[0].start_slot, 1);
  EXPECT_EQ(mgr.payloads[0].num_slots, 20);
  EXPECT_EQ(mgr.payloads[0].vcpi, 2);
  EXPECT_EQ(mgr.payloads[1].num_slots, 0);
  EXPECT_EQ(mgr.proposed_vcpis[0], &c->vcpi);
  EXPECT_EQ(mgr.payload_mask, 0x3ul);
  EXPECT_EQ(mgr.vcpi_mask, 0x2ul);
  EXPECT_EQ(a->vcpi.vcpi, 0);
  on_board([&] { drm_dp_mst_deallocate_vcpi(&mgr, c); });
  EXPECT_EQ(mgr.vcpi_mask, 0ul);
}

// Turning MST on clears the branch's payload table (id 0, slot 0, 63
// slots): no virtual channel the table held from before is left in it.
TEST_F(MstHub, mst_on_clears_the_branchs_payload_table) {
  hub.vc_table[1] = {1, 14};
  hub.vc_table[2] = {15, 20};
  mst_on();
  ASSERT_FALSE(hub.payload_table_writes.empty());
  EXPECT_EQ(hub.payload_table_writes.front(), (Bytes{0, 0, 0x3F}));
  EXPECT_TRUE(hub.vc_table.empty());
}

// A remote DPCD read reaches the monitor behind the port, up to the last
// address of the 20-bit space; one that runs past it is refused.
TEST_F(MstHub, remote_dpcd_read_reaches_the_ports_monitor_up_to_the_last_address) {
  sim::DpSink monitor;
  Bytes top(16);
  for (int i = 0; i < 16; ++i) top[i] = static_cast<u8>(0x40 + i);
  monitor.load(0xFFFF0, top);
  hub.ports[0].sink = &monitor;
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  u8 got[16] = {}, past[16] = {};
  ssize_t last = 0, beyond = 0;
  on_board([&] {
    last = drm_dp_mst_dpcd_read(&a->aux, 0xFFFF0, got, 16);
    beyond = drm_dp_mst_dpcd_read(&a->aux, 0xFFFF1, past, 16);
  });
  EXPECT_EQ(last, 16);
  EXPECT_EQ(Bytes(got, got + 16), top);
  EXPECT_EQ(beyond, -EIO);
}

TEST_F(MstHub, payload_allocation_failures) {
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  drm_dp_mst_port* c = port_of(port_of(mgr.mst_primary, 2)->mstb, 1);
  drm_dp_mst_port* narrow = port_of(port_of(mgr.mst_primary, 2)->mstb, 3);
  std::string log = on_board([&] {
    EXPECT_FALSE(drm_dp_mst_allocate_vcpi(&mgr, a, 2521, 64));  // more than 63 slots
    EXPECT_FALSE(drm_dp_mst_allocate_vcpi(&mgr, a, 100, -1));
  });
  EXPECT_NE(log.find("failed to init vcpi slots=64 max=63 ret=-28\n"), std::string::npos) << log;
  EXPECT_EQ(mgr.vcpi_mask, 0ul);

  // All four payload ids taken: a fifth port is refused.
  drm_dp_mst_port* ports[4] = {a, c, narrow, port_of(mgr.mst_primary, 2)};
  drm_dp_mst_port* fifth = port_of(mgr.mst_primary, 0);
  log = on_board([&] {
    for (drm_dp_mst_port* p : ports) EXPECT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, p, 40, 1));
    EXPECT_FALSE(drm_dp_mst_allocate_vcpi(&mgr, fifth, 80, 2));
    for (drm_dp_mst_port* p : ports) drm_dp_mst_deallocate_vcpi(&mgr, p);
  });
  EXPECT_NE(log.find("out of payload ids -1\n"), std::string::npos) << log;
  EXPECT_EQ(fifth->vcpi.vcpi, 0);
  EXPECT_EQ(mgr.payload_mask, 0x1ul);
  EXPECT_EQ(mgr.vcpi_mask, 0ul);

  // The branch refuses more than the port carries: step 2 fails with -22.
  int ret = 0;
  on_board([&] {
    ASSERT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, narrow, 700, 18));
    ASSERT_EQ(drm_dp_mst_update_payload_part1(&mgr), 0);
    ret = drm_dp_mst_update_payload_part2(&mgr);
  });
  EXPECT_EQ(ret, -EINVAL);
  EXPECT_EQ(hub2.payloads.size(), 0u);
}

// The hand-over's wait for a discovery: a manager whose probe holds its
// lock is waited for until the probe ends or the bound runs out, also a
// manager set up after sixteen others came and went (a destroyed manager
// gives its place up).
struct ProbeHolder {
  static inline drm_dp_mst_topology_mgr* mgr = nullptr;
  static inline int hold_ms = 0;
  static void run(work_struct*) {
    mutex_lock(&mgr->probe_lock);
    msleep(hold_ms);
    mutex_unlock(&mgr->probe_lock);
  }
};

TEST_F(MstHub, discovery_wait_follows_the_probe_up_to_its_bound) {
  struct Case {
    int hold_ms, timeout_ms;
    bool ended;
    int waited_ms;  // the wait's length, to within 20 ms
  };
  const Case cases[] = {{0, 5000, true, 0}, {3000, 5000, true, 3000}, {4900, 5000, true, 4900},
                        {6000, 5000, false, 5000}, {300, 100, false, 100}};
  drm_dp_mst_topology_mgr late = {};
  machine.run_program([&] {
    for (int i = 0; i < 16; ++i) {
      drm_dp_mst_topology_mgr gone = {};
      ASSERT_EQ(drm_dp_mst_topology_mgr_init(&gone, &drm, &aux, 16, 4, 4, 540000, 7), 0);
      drm_dp_mst_topology_mgr_destroy(&gone);
    }
    ASSERT_EQ(drm_dp_mst_topology_mgr_init(&late, &drm, &aux, 16, 4, 4, 540000, 7), 0);
  });
  for (const Case& c : cases) {
    bool ended = false;
    u64 start = 0, end = 0;
    on_board([&] {
      late.mst_state = true;
      work_struct w;
      INIT_WORK(&w, ProbeHolder::run);
      ProbeHolder::mgr = &late;
      ProbeHolder::hold_ms = c.hold_ms;
      if (c.hold_ms) {
        schedule_work(&w);
        msleep(1);  // the probe has taken its lock
      }
      start = machine.now_ns();
      ended = drm_dp_mst_wait_for_discovery(&drm, c.timeout_ms);
      end = machine.now_ns();
      if (c.hold_ms) flush_work(&w);
      late.mst_state = false;
    });
    const int waited = static_cast<int>((end - start) / 1000000);
    EXPECT_EQ(ended, c.ended) << c.hold_ms;
    EXPECT_GE(waited, c.waited_ms - 20) << c.hold_ms;
    EXPECT_LE(waited, c.waited_ms + 20) << c.hold_ms;
  }
  machine.run_program([&] { drm_dp_mst_topology_mgr_destroy(&late); });
}

TEST_F(MstHub, act_wait_gives_up_after_three_seconds) {
  mst_on();
  hub.act_never = true;
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  int ret = 0;
  uint64_t start = 0, end = 0;
  const std::string log = on_board([&] {
    ASSERT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, a, 532, 14));
    ASSERT_EQ(drm_dp_mst_update_payload_part1(&mgr), 0);
    start = machine.now_ns();
    ret = drm_dp_mst_check_act_status(&mgr);
    end = machine.now_ns();
  });
  EXPECT_EQ(ret, -EINVAL);
  EXPECT_GE((end - start) / 1000000, 3000u);
  EXPECT_LT((end - start) / 1000000, 3100u);
  EXPECT_NE(log.find("[drm] *ERROR* Failed to get ACT after 3000ms, last status: 01\n"), std::string::npos) << log;
}

}  // namespace

namespace {

// The debug dump goes to a debug file the system does not keep, but its
// reads happen: the primary's DPCD blocks and the EDID of a port with a
// payload, each once.
TEST_F(MstHub, the_topology_dump_reads_the_primary_dpcd_and_payload_edids) {
  mst_on();
  drm_dp_mst_port* a = port_of(mgr.mst_primary, 1);
  const int before_requests = hub.requests;
  on_board([&] { ASSERT_TRUE(drm_dp_mst_allocate_vcpi(&mgr, a, 532, 14)); });
  const size_t before = sink.trace.size();
  on_board([&] { drm_dp_mst_dump_topology(nullptr, &mgr); });
  std::vector<std::pair<uint32_t, size_t>> native_reads;
  for (size_t i = before; i < sink.trace.size(); ++i)
    if (sink.trace[i].request == sim::DpSink::kNativeRead && sink.trace[i].address < 0x1000 &&
        !(sink.trace[i].address == 0 && sink.trace[i].size == 1))  // the channel's wake-up reads
      native_reads.push_back({sink.trace[i].address, sink.trace[i].size});
  const std::vector<std::pair<uint32_t, size_t>> expect = {{0x000, 15}, {0x020, 2}, {0x111, 1}, {0x500, 12}, {0x2C0, 16},
                                                             {0x2D0, 16},  {0x2E0, 16}, {0x2F0, 16}};
  EXPECT_EQ(native_reads, expect);  // the payload table in the channel's 16-byte transfers
  EXPECT_GT(hub.requests, before_requests);  // the monitor's EDID over REMOTE_I2C_READ
  on_board([&] { drm_dp_mst_deallocate_vcpi(&mgr, a); });
}

}  // namespace
