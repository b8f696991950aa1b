// The atomic MST state on a hub discovered over the branch model: time-slot
// and payload limits, bandwidth limits along the tree, allocation and release
// in one transaction, DSC flags, the DSC channel choice and the CRTCs a DSC
// change pulls into a transaction.
#include <functional>

#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/i2c.h"
#include "include/kernel/workqueue.h"
#include "sim/display/dp_mst_branch.h"
#include "sim/display/dp_sink.h"
#include "tests/atomic/helper_fixture.h"
#include "tests/support/call_ref.h"

namespace helpertest {
namespace {

int count_in(const std::string& hay, const std::string& needle) { return kmstest::count_of(hay, needle); }

class MstState : public kmstest::KmsTest {
 public:
  hook_log hooks;
  helper_display* hd = nullptr;
  sim::DpSink sink;          // the hub's upstream DPCD
  sim::DpSink monitor_dsc;   // a monitor that decompresses DSC and has FEC
  sim::DpSink monitor_plain;
  sim::DpMstBranch hub{&sink};
  sim::DpMstBranch hub2;  // behind the hub's port 2
  drm_dp_aux aux{};
  drm_dp_mst_topology_mgr mgr{};
  drm_modeset_acquire_ctx ctx{};

  static MstState*& self() {
    static MstState* s = nullptr;
    return s;
  }
  static ssize_t transfer(drm_dp_aux*, drm_dp_aux_msg* msg) {
    return self()->sink.transfer(msg->request, msg->address, static_cast<uint8_t*>(msg->buffer), msg->size,
                                 &msg->reply);
  }
  static void poll(drm_dp_mst_topology_mgr* m) {
    u8 esi[2] = {};
    if (drm_dp_dpcd_read(m->aux, 0x2002, esi, 2) != 2) return;
    bool handled = false;
    (void)drm_dp_mst_hpd_irq(m, esi, &handled);
    if (handled && (esi[1] & 0x30)) (void)drm_dp_dpcd_writeb(m->aux, 0x2003, esi[1] & 0x30);
  }
  static drm_connector* no_connector(drm_dp_mst_topology_mgr*, drm_dp_mst_port*, const char*) { return nullptr; }
  static constexpr drm_dp_mst_topology_cbs kCbs = {.add_connector = no_connector, .poll_hpd_irq = poll};

  void SetUp() override {
    self() = this;
    sink.clock = [this] { return machine.now_ns(); };
    sink.load(0x000, {0x12, 0x14, 0x84});  // HBR2, 4 lanes: 40 PBN per slot
    monitor_dsc.load(0x000, {0x14, 0x14, 0x84});
    monitor_dsc.dpcd[0x060] = 0x01;
    monitor_dsc.dpcd[0x090] = 0x01;
    monitor_plain.load(0x000, {0x12, 0x14, 0x84});
    for (int i = 0; i < 16; ++i) hub.guid[i] = static_cast<uint8_t>(0xa0 + i);
    for (int i = 0; i < 16; ++i) hub2.guid[i] = static_cast<uint8_t>(0xb0 + i);
    hub.ports.push_back({.number = 1, .sink = &monitor_dsc});
    hub.ports.push_back({.number = 2, .peer_device_type = 2, .mcs = true, .branch = &hub2});
    hub.ports.push_back({.number = 3, .sink = &monitor_plain});
    hub.ports.push_back({.number = 4});
    hub.ports.push_back({.number = 8, .dpcd_revision = 0x14});  // a virtual sink
    hub2.ports.push_back({.number = 1, .sink = &monitor_dsc});
    hub2.ports.push_back({.number = 3, .full_pbn = 600});
  }
  void TearDown() override { self() = nullptr; }

  // Runs fn with the helper display, a discovered hub and MST on.
  void with_hub(orvtest::CallRef<void()> fn) {
    on_board([&] {
      hlog = &hooks;
      ASSERT_EQ(i2c_init(), 0);
      console_set_level(8);
      make_device(&kDriver);
      hd = static_cast<helper_display*>(kzalloc(sizeof(helper_display), GFP_KERNEL));
      build_display(dev, hd, 2);
      aux.name = "DPDDC-A";
      aux.drm_dev = dev;
      aux.transfer = transfer;
      drm_dp_aux_init(&aux);
      ASSERT_EQ(drm_dp_mst_topology_mgr_init(&mgr, dev, &aux, 16, 4, 4, 540000, 1), 0);
      mgr.cbs = &kCbs;
      ASSERT_EQ(drm_dp_mst_set_mst_mode(&mgr, true), 0);
      flush_work(&mgr.work);
      ASSERT_NE(mgr.mst_primary, nullptr);
      ASSERT_EQ(mgr.pbn_div, 40);
      fn();
      (void)drm_dp_mst_set_mst_mode(&mgr, false);
      flush_workqueue(mgr.delayed_destroy_wq);
      drm_dp_mst_topology_mgr_destroy(&mgr);
      flush_workqueue(system_unbound_wq);
      drm_dev_unregister(dev);
      drm_dev_put(dev);
      dev = nullptr;
      kfree(hd);
      drm_core_exit();
    });
  }
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  drm_dp_mst_port* port(int number, drm_dp_mst_branch* mstb = nullptr) {
    if (!mstb) mstb = mgr.mst_primary;
    drm_dp_mst_port* p;
    list_for_each_entry(p, &mstb->ports, next) if (p->port_num == number) return p;
    return nullptr;
  }
  drm_dp_mst_port* below(int number) { return port(number, port(2)->mstb); }
  // What fn (run on the current OS thread) puts on the board.
  std::string capture(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    fn();
    return machine.board().substr(before);
  }
  static int malloc_refs(const drm_dp_mst_port* p) { return static_cast<int>(kref_read(&p->malloc_kref)); }
};

TEST_F(MstState, slot_and_payload_limits) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> ports_pbn;  // hub port (0 = behind the hub's port 2, port 1), PBN
    int expect;
    const char* line;
  };
  const Case cases[] = {
      {"63 slots fit", {{1, 532}, {3, 800}, {4, 1160}}, 0, "VCPI avail=0 used=63"},
      {"64 slots do not", {{1, 532}, {3, 800}, {4, 1160}, {8, 40}}, -ENOSPC, "not enough VCPI slots in mst state"},
      {"a fifth payload", {{1, 40}, {3, 40}, {4, 40}, {8, 40}, {0, 40}}, -EINVAL, "has too many payloads (max=4)"},
  };
  with_hub([&] {
    drm_debug_mask |= DRM_UT_ATOMIC;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      drm_atomic_state* s = begin();
      for (auto [n, pbn] : c.ports_pbn) {
        drm_dp_mst_port* p = n ? port(n) : below(1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, p, pbn, 0), (pbn + 39) / 40);
      }
      int ret = 1;
      const std::string log = capture([&] { ret = drm_dp_mst_atomic_check(s); });
      EXPECT_EQ(ret, c.expect);
      EXPECT_EQ(count_in(log, c.line), 1) << log;
      end(s);
    }
  });
}

TEST_F(MstState, bandwidth_is_checked_along_the_tree) {
  with_hub([&] {
    drm_debug_mask |= DRM_UT_ATOMIC;
    struct Case {
      const char* what;
      int pbn_c, pbn_d;  // behind the hub's port 2: port 1 (full 2560) and port 3 (full 600)
      int port2_full;
      int port3_full;
      int expect;
      const char* line;
    };
    const Case cases[] = {
        {"within every limit", 1800, 500, 2560, 600, 0, "uses 2300 out of 2560 PBN"},
        {"a port's own limit", 200, 700, 2560, 600, -ENOSPC, "required PBN of 700 exceeds port limit of 600"},
        {"the branch port's sum", 2000, 500, 2400, 600, -ENOSPC, "required PBN of 2500 exceeds port limit of 2400"},
        {"no bandwidth at all", 200, 100, 2560, 0, -EINVAL, "no BW available for the port"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      port(2)->full_pbn = static_cast<u16>(c.port2_full);
      below(3)->full_pbn = static_cast<u16>(c.port3_full);
      drm_atomic_state* s = begin();
      ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, below(1), c.pbn_c, 0), 0);
      ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, below(3), c.pbn_d, 0), 0);
      int ret = 1;
      const std::string log = capture([&] { ret = drm_dp_mst_atomic_check(s); });
      EXPECT_EQ(ret, c.expect);
      EXPECT_EQ(count_in(log, c.line), 1) << log;
      // Branches that carry no stream of the state are not walked.
      EXPECT_EQ(count_in(log, "Checking bandwidth limits on"), 1) << log;
      end(s);
    }
  });
}

TEST_F(MstState, allocations_hold_port_references_and_survive_commits) {
  with_hub([&] {
    drm_dp_mst_port* a = port(1);
    const int refs = malloc_refs(a);
    drm_atomic_state* s = begin();
    EXPECT_EQ(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, a, 532, 0), 14);
    EXPECT_EQ(malloc_refs(a), refs + 1);
    // A divider of its own overrides the link's.
    EXPECT_EQ(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, a, 532, 20), 27);
    EXPECT_EQ(malloc_refs(a), refs + 1);
    // The state becomes the object's on swap, as a commit does.
    ASSERT_EQ(drm_atomic_helper_swap_state(s, false), 0);
    end(s);
    EXPECT_EQ(malloc_refs(a), refs + 1);

    // A new transaction copies the allocation, and releasing it there drops
    // only its own reference.
    s = begin();
    ASSERT_EQ(drm_dp_mst_atomic_release_vcpi_slots(s, &mgr, a), 0);
    EXPECT_EQ(malloc_refs(a), refs + 1);
    // Allocating again in the same transaction is refused.
    int ret = 0;
    std::string log = capture([&] { ret = drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, a, 532, 0); });
    EXPECT_EQ(ret, -EINVAL);
    EXPECT_EQ(count_in(log, "cannot allocate and release VCPI on [MST PORT:"), 1) << log;
    // A port without an allocation cannot be released.
    log = capture([&] { ret = drm_dp_mst_atomic_release_vcpi_slots(s, &mgr, port(3)); });
    EXPECT_EQ(ret, -EINVAL);
    EXPECT_EQ(count_in(log, "found in mst state"), 1) << log;
    ASSERT_EQ(drm_atomic_helper_swap_state(s, false), 0);
    end(s);
    EXPECT_EQ(malloc_refs(a), refs);

    // The released allocation is not carried into the next state.
    s = begin();
    drm_dp_mst_topology_state* st = drm_atomic_get_mst_topology_state(s, &mgr);
    ASSERT_FALSE(IS_ERR(st));
    EXPECT_TRUE(list_empty(&st->vcpis));
    end(s);
  });
}

TEST_F(MstState, the_dsc_flag_reallocates_slots) {
  with_hub([&] {
    drm_debug_mask |= DRM_UT_ATOMIC;
    drm_dp_mst_port* a = port(1);
    drm_atomic_state* s = begin();
    int ret = 0;
    std::string log = capture([&] { ret = drm_dp_mst_atomic_enable_dsc(s, a, 400, 0, true); });
    EXPECT_EQ(ret, -EINVAL);
    EXPECT_EQ(count_in(log, "Couldn't find VCPI allocation in mst state"), 1) << log;
    EXPECT_EQ(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, a, 800, 0), 20);
    EXPECT_EQ(drm_dp_mst_atomic_enable_dsc(s, a, 400, 0, true), 10);
    log = capture([&] { ret = drm_dp_mst_atomic_enable_dsc(s, a, 400, 0, true); });
    EXPECT_EQ(ret, 10);
    EXPECT_EQ(count_in(log, "DSC flag is already set to 1, returning 10 VCPI slots"), 1) << log;
    EXPECT_EQ(drm_dp_mst_atomic_enable_dsc(s, a, 400, 0, false), 0);
    end(s);
  });
}

TEST_F(MstState, the_dsc_channel_follows_fec_and_virtual_dpcd) {
  with_hub([&] {
    // A monitor that decompresses itself, straight on the primary.
    EXPECT_EQ(drm_dp_mst_dsc_aux_for_port(port(1)), &port(1)->aux);
    // Without DSC and FEC bits: no channel.
    EXPECT_EQ(drm_dp_mst_dsc_aux_for_port(port(3)), nullptr);
    // A virtual sink answers for itself.
    EXPECT_TRUE(drm_dp_mst_is_virtual_dpcd(port(8)));
    EXPECT_EQ(drm_dp_mst_dsc_aux_for_port(port(8)), &port(8)->aux);
    // Behind another branch every link above must carry FEC.
    port(2)->fec_capable = false;
    EXPECT_EQ(drm_dp_mst_dsc_aux_for_port(below(1)), nullptr);
    port(2)->fec_capable = true;
    EXPECT_EQ(drm_dp_mst_dsc_aux_for_port(below(1)), &below(1)->aux);
    EXPECT_EQ(drm_dp_mst_dsc_aux_for_port(nullptr), nullptr);
  });
}

TEST_F(MstState, a_dsc_port_pulls_its_crtc_into_the_transaction) {
  with_hub([&] {
    drm_framebuffer* fb = make_fb(dev, 1920, 1080);
    ASSERT_FALSE(IS_ERR(fb));
    const drm_display_mode mode = mode_1080p();
    drm_atomic_state* s = begin();
    ASSERT_EQ(light(s, hd, 0, &mode, fb), 0);
    ASSERT_EQ(light(s, hd, 1, &mode, fb), 0);
    ASSERT_EQ(drm_atomic_commit(s), 0);
    end(s);
    flush_workqueue(system_unbound_wq);

    port(1)->connector = &hd->connector[0];  // has a DSC channel
    port(3)->connector = &hd->connector[1];  // has none
    s = begin();
    ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, port(1), 532, 0), 0);
    ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, port(3), 532, 0), 0);
    EXPECT_EQ(drm_dp_mst_add_affected_dsc_crtcs(s, &mgr), 0);
    drm_crtc_state* cs0 = drm_atomic_get_new_crtc_state(s, &hd->crtc[0]);
    ASSERT_NE(cs0, nullptr);
    EXPECT_TRUE(cs0->mode_changed);
    // The other CRTC comes in with its connector, but unchanged.
    drm_crtc_state* cs1 = drm_atomic_get_new_crtc_state(s, &hd->crtc[1]);
    ASSERT_NE(cs1, nullptr);
    EXPECT_FALSE(cs1->mode_changed);
    // A stream on a port without a connector cannot be placed.
    ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, port(4), 40, 0), 0);
    EXPECT_EQ(drm_dp_mst_add_affected_dsc_crtcs(s, &mgr), -EINVAL);
    end(s);
    port(1)->connector = nullptr;
    port(3)->connector = nullptr;
    drm_framebuffer_put(fb);
  });
}

// A hub pulled while a stream ran on it: the committed state keeps the
// port's allocation with its slots, and every later transaction releases
// it.  Neither a released allocation nor one whose port has left the
// topology (its connector gone with it) may fail the transaction, or the
// release is never committed and no mode set succeeds again.
TEST_F(MstState, released_and_departed_allocations_do_not_fail_the_dsc_pass) {
  with_hub([&] {
    // Released in this transaction, on a port without a connector.
    drm_atomic_state* s = begin();
    ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, port(4), 40, 0), 0);
    const u32 refs = kref_read(&port(4)->topology_kref);
    EXPECT_EQ(drm_dp_mst_add_affected_dsc_crtcs(s, &mgr), -EINVAL) << "a live stream without a connector";
    EXPECT_EQ(kref_read(&port(4)->topology_kref), refs) << "the pass keeps no reference of the port";
    ASSERT_EQ(drm_dp_mst_atomic_release_vcpi_slots(s, &mgr, port(4)), 0);
    EXPECT_EQ(drm_dp_mst_add_affected_dsc_crtcs(s, &mgr), 0);
    end(s);

    // Still holding slots, on a port of a hub that is gone.
    s = begin();
    drm_dp_mst_port* gone = port(3);
    ASSERT_GT(drm_dp_mst_atomic_find_vcpi_slots(s, &mgr, gone, 532, 0), 0);
    (void)drm_dp_mst_set_mst_mode(&mgr, false);
    flush_workqueue(mgr.delayed_destroy_wq);
    EXPECT_EQ(mgr.mst_primary, nullptr);
    EXPECT_EQ(drm_dp_mst_add_affected_dsc_crtcs(s, &mgr), 0);
    end(s);
  });
}

}  // namespace
}  // namespace helpertest
