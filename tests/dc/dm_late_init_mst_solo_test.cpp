// The display manager's late initialisation starts the topology managers
// that detection left for it: a hub found on the DisplayPort link at boot
// is switched to MST and both monitors behind it get connectors; a hub that
// refuses is driven as a single-stream sink; a single-stream link is left
// alone.
// The hub's monitors then read their DSC capabilities through the channel
// the hub's kind calls for.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst_glue.h"
#include "include/drm/drm_dp_mst_helper.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "sim/display/dp_mst_branch.h"
#include "sim/fixtures/edid.h"
#include "tests/dc/dm_start_rig.h"

namespace dm_late_init_mst {
namespace {

using namespace orv;

// A hub with a monitor on each of its two output ports, behind the AUX
// channel of the board's DisplayPort connector.
struct BootHub {
  sim::DpSink sink;
  sim::DpMstBranch hub{&sink};
  bool aux_fails = false;
  static inline BootHub* self = nullptr;
  static ssize_t transfer(drm_dp_aux*, drm_dp_aux_msg* msg) {
    if (self->aux_fails) return -EIO;
    return self->sink.transfer(msg->request, msg->address, static_cast<uint8_t*>(msg->buffer), msg->size,
                               &msg->reply);
  }
  BootHub() {
    self = this;
    sink.load(0x000, {0x12, 0x14, 0x84});   // HBR2, 4 lanes
    sink.load(0x021, {0x01});               // MST capable
    for (int i = 0; i < 16; ++i) hub.guid[i] = static_cast<uint8_t>(0xc0 + i);
    hub.ports.push_back({.number = 1, .edid = sim::fixtures::edid_dp_tiled_monitor()});
    hub.ports.push_back({.number = 2, .edid = sim::fixtures::edid_laptop_panel()});
  }
  ~BootHub() { self = nullptr; }
};

// The hub's sideband replies arrive with a short pulse on the link; its
// handler reads the event indicators.  The board has no hot-plug pin behind
// the link, so the manager's wait for a reply runs that handler itself.
void short_pulse(drm_dp_mst_topology_mgr* mgr) {
  dm_handle_mst_sideband_msg(container_of(mgr, zeduve_dm_dp_glue, mst_mgr)->owner);
}
constexpr drm_dp_mst_topology_cbs kBoardCbs = {.add_connector = dm_mst_add_connector, .poll_hpd_irq = short_pulse};

class DmLateInitMst : public dmstart::DmStartBoard {
 protected:
  // The board's DisplayPort connector, its AUX channel answered by the hub
  // and its manager's short pulses handled as the board's; none when the
  // board has no such connector.
  static zeduve_dm_connector* hub_connector(zeduve_device* adev) {
    zeduve_dm_connector* dp = nullptr;
    for (zeduve_dm_connector* a : connectors(adev))
      if (a->base.connector_type == DRM_MODE_CONNECTOR_DisplayPort) dp = a;
    if (!dp) return nullptr;
    dp->dp->dm_dp_aux.aux.transfer = BootHub::transfer;
    dp->dp->mst_mgr.cbs = &kBoardCbs;
    return dp;
  }
  // Stops the topology, then takes the display manager down: the hub
  // monitors' connectors hold remote sinks of the link, so they go (on the
  // manager's destroy queue) before the Display Core does.
  static void stop_hub(zeduve_device* adev, zeduve_dm_connector* dp) {
    drm_dp_mst_topology_mgr& mgr = dp->dp->mst_mgr;
    if (mgr.mst_state) (void)drm_dp_mst_set_mst_mode(&mgr, false);
    flush_work(&mgr.work);
    flush_work(&mgr.delayed_destroy_work);
    zeduve_dm_fini(adev);
    destroy_objects(adev);
    adev->mode_info.num_crtc = 6;
  }
};

TEST_F(DmLateInitMst, late_init_starts_mst_on_the_hubs_detection_left_for_it) {
  dmstart::knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DISPLAY_PORT};
  struct Case {
    const char* name;
    bool aux_fails;
    bool mst_link;   // detection found a hub on the link
    int r;
    bool mst_mode;
    dc_connection_type type_after;
    size_t mst_connectors;
    bool failed_line;
  };
  const Case cases[] = {
      {"hub", false, true, 0, true, dc_connection_mst_branch, 2, false},
      {"hub_refuses", true, true, -EIO, false, dc_connection_single, 0, true},
      {"single_stream_sink", false, false, 0, false, dc_connection_none, 0, false},
  };
  for (const Case& c : cases) {
    BootHub hub;
    hub.aux_fails = c.aux_fails;
    hub.sink.clock = [this] { return board.machine->now_ns(); };
    const size_t from = mark();
    int r = 1;
    dc_connection_type type_after = dc_connection_none;
    bool mst_mode = false;
    std::vector<std::string> mst_connectors;
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_EQ(dm_init(adev), 0);
      zeduve_dm_connector* dp = hub_connector(adev);
      ASSERT_NE(dp, nullptr);
      ASSERT_TRUE(dp->mst_mgr_initialized);
      if (c.mst_link) {
        // What detection read from the hub before it deferred the start.
        dp->dc_link->type = dc_connection_mst_branch;
        dp->dc_link->dpcd_caps.dpcd_rev = 0x12;
      }
      r = dm_late_init(adev);
      msleep(200);   // the manager's probe runs on its work queue
      drm_dp_mst_topology_mgr& mgr = dp->dp->mst_mgr;
      mst_mode = mgr.mst_state && mgr.mst_primary;
      type_after = dp->dc_link->type;
      // The connectors listed on the device for the hub's monitors.
      drm_connector_list_iter iter;
      drm_connector* conn;
      drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
      drm_for_each_connector_iter(conn, &iter) {
        if (conn->funcs == &dm_dp_mst_connector_funcs && to_zeduve_dm_connector(conn)->mst_port == dp)
          mst_connectors.push_back(conn->name);
      }
      drm_connector_list_iter_end(&iter);
      stop_hub(adev, dp);
    });
    const std::vector<std::string> lines = lines_since(from);
    EXPECT_EQ(has_line(lines, "DM_MST: starting TM on aconnector: "), c.mst_link) << c.name;
    EXPECT_EQ(has_line(lines, "DM_MST: Failed to start MST"), c.failed_line) << c.name;
    EXPECT_EQ(r, c.r) << c.name;
    EXPECT_EQ(mst_mode, c.mst_mode) << c.name;
    EXPECT_EQ(type_after, c.type_after) << c.name;
    EXPECT_EQ(mst_connectors.size(), c.mst_connectors) << c.name;
    if (c.mst_connectors) EXPECT_EQ(mst_connectors, (std::vector<std::string>{"DP-2", "DP-3"})) << c.name;
  }
}

// The DSC channel of a hub's monitor: the port's own channel when the
// topology has one; on a Zoravis hub without it (the port straight off the
// root branch, DPCD revision 1.2 or 1.4, two sinks or more) the master's
// own AUX channel; on a cascaded Zoravis hub the manager's channel in any
// case.  Here the ports have no channel of their own, and the hub's DPCD
// (read through the master's channel) offers DSC: a monitor gets the DSC
// decoder capabilities exactly when one of the Zoravis rules names that
// channel.
TEST_F(DmLateInitMst, a_hubs_monitors_read_dsc_caps_through_the_channel_the_hub_calls_for) {
  dmstart::knobs.links = {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DISPLAY_PORT};
  constexpr u32 kZoravis = 0x90CC24;
  struct Case {
    const char* name;
    u32 branch_id;
    u8 dpcd_rev, sink_count;
    u8 name4, vendor2;   // branch device name byte 4, vendor byte 2 at DPCD 0x50E
    bool dsc, cascaded;
  };
  const Case cases[] = {
      {"zoravis_1_2", kZoravis, 0x12, 2, 0x00, 0x00, true, false},
      {"zoravis_1_4", kZoravis, 0x14, 2, 0x00, 0x00, true, false},
      {"zoravis_1_3", kZoravis, 0x13, 2, 0x00, 0x00, false, false},
      {"zoravis_one_sink", kZoravis, 0x12, 1, 0x00, 0x00, false, false},
      {"other_branch", 0x001CF8, 0x12, 2, 0x50, 0x5A, false, false},
      {"cascaded", kZoravis, 0x13, 1, 0x53, 0x5A, true, true},
      {"not_cascaded_vendor", kZoravis, 0x13, 1, 0x53, 0x5B, false, false},
      {"not_cascaded_name", kZoravis, 0x13, 1, 0x43, 0x5A, false, false},
  };
  for (const Case& c : cases) {
    BootHub hub;
    hub.sink.clock = [this] { return board.machine->now_ns(); };
    hub.sink.load(0x060, {0x01});                 // DSC decoder, all other fields their first codes
    hub.sink.load(0x50C, {0x00, 0x00, c.vendor2, 0x00});
    const size_t from = mark();
    std::vector<bool> dsc;
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_EQ(dm_init(adev), 0);
      zeduve_dm_connector* dp = hub_connector(adev);
      ASSERT_NE(dp, nullptr);
      // What detection read from the hub.
      dc_link* link = dp->dc_link;
      link->type = dc_connection_mst_branch;
      link->dpcd_caps.dpcd_rev = c.dpcd_rev;
      link->dpcd_caps.branch_dev_id = c.branch_id;
      link->dpcd_caps.branch_dev_name[4] = c.name4;
      link->dpcd_caps.sink_count = c.sink_count;
      ASSERT_EQ(dm_late_init(adev), 0);
      msleep(200);   // the manager's probe runs on its work queue
      drm_connector_list_iter iter;
      drm_connector* conn;
      drm_connector_list_iter_begin(adev_to_drm(adev), &iter);
      drm_for_each_connector_iter(conn, &iter) {
        if (conn->funcs != &dm_dp_mst_connector_funcs) continue;
        zeduve_dm_connector* a = to_zeduve_dm_connector(conn);
        EXPECT_GT(dm_mst_connector_get_modes(conn), 0) << c.name;
        dsc.push_back(a->dc_sink && a->dc_sink->dsc_caps.dsc_dec_caps.is_dsc_supported);
      }
      drm_connector_list_iter_end(&iter);
      stop_hub(adev, dp);
    });
    EXPECT_EQ(dsc, std::vector<bool>(2, c.dsc)) << c.name;
    EXPECT_EQ(has_line(lines_since(from), "Zoravis Cascaded MST hub"), c.cascaded) << c.name;
  }
}

}  // namespace
}  // namespace dm_late_init_mst
