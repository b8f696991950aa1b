// Connector probing, output polling and hotplug events on the atomic test
// driver, whose HDMI connector reads its sink's EDID from a fixture.
#include <algorithm>

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/edid.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// The model sink on the HDMI connector: plugged or not, and its EDID.
struct model_sink {
  bool plugged = false;
  sim::fixtures::Bytes edid;
  int hotplugs = 0;
};
// The helper callbacks get only DRM objects, so they reach the running test's sink through this
// pointer. up() must set it before a probe, a poll or a hotplug event can run.
model_sink* sink;

int sink_detect_ctx(drm_connector*, drm_modeset_acquire_ctx*, bool) {
  return sink->plugged ? connector_status_connected : connector_status_disconnected;
}
int sink_get_modes(drm_connector* connector) {
  // Zero modes from a connected sink sends the probe on to the override EDID and then to the
  // 1024x768 fallback. Tests that leave the EDID empty rely on this.
  if (sink->edid.empty()) return 0;
  return drm_edid_add_modes(connector, reinterpret_cast<edid*>(sink->edid.data()));
}
constexpr drm_connector_helper_funcs kSinkHelpers = {.get_modes = sink_get_modes, .detect_ctx = sink_detect_ctx};

// Runs once for each hotplug event the device reports, not once for each poll, so tests can
// compare this count before and after a wait.
void count_hotplug(drm_device*) { sink->hotplugs++; }
constexpr drm_mode_config_funcs kPollConfigFuncs = {.fb_create = kmstest::test_fb_create,
                                                    .output_poll_changed = count_hotplug,
                                                    .atomic_commit = commit_stub};

class ProbeTest : public AtomicTest {
 public:
  // The sink lives in the fixture, so each test starts unplugged, with an empty EDID and a count
  // of zero.
  model_sink s;
  drm_connector* hdmi() { return &ad->connector[0]; }
  void up() {
    sink = &s;
    // This creates dev and ad, so the two replacements below must follow it. They route hotplug
    // reports to count_hotplug and the HDMI connector's probing to the model sink.
    up_atomic();
    dev->mode_config.funcs = &kPollConfigFuncs;
    drm_connector_helper_add(hdmi(), &kSinkHelpers);
  }
  // Probes the HDMI connector and returns the number of modes left after pruning. The default
  // limits are wide enough to keep the panel's 1920x1080.
  int fill(u32 max_w = 8192, u32 max_h = 8192) {
    // The probe helper rewrites the connector's mode lists and expects its caller to hold this
    // mutex.
    mutex_lock(&dev->mode_config.mutex);
    const int n = drm_probe_helper_fill_modes(hdmi(), max_w, max_h);
    mutex_unlock(&dev->mode_config.mutex);
    return n;
  }
  // Copies the names in list order, so index 0 is the mode sorted first. The copies stay usable
  // after a later fill() has dropped the modes themselves.
  std::vector<std::string> mode_names() {
    std::vector<std::string> out;
    drm_display_mode* m;
    list_for_each_entry(m, &hdmi()->modes, head) out.push_back(m->name);
    return out;
  }
};

TEST_F(ProbeTest, probing_fills_the_modes_the_edid_gives_and_a_disconnect_empties_them) {
  on_board([&] {
    up();
    s.plugged = true;
    s.edid = sim::fixtures::edid_laptop_panel();
    const int n = fill();
    EXPECT_GT(n, 0);
    EXPECT_EQ(hdmi()->status, connector_status_connected);
    const auto names = mode_names();
    ASSERT_FALSE(names.empty());
    // The returned count must be the length of the final list, after merging and pruning.
    EXPECT_EQ(static_cast<size_t>(n), names.size());
    EXPECT_EQ(names[0], "1920x1080");  // the panel's detailed timing, preferred first
    // The largest size allowed is kept; one pixel less in either direction
    // drops it.
    struct limit_case {
      u32 max_w, max_h;
      bool kept;
    } limits[] = {{1920, 1080, true}, {1919, 8192, false}, {8192, 1079, false}};
    for (const limit_case& l : limits) {
      // Each row probes again from the same EDID with its own limits. With 1919 as the width
      // limit, 1920 > 1919 drops the mode although its height fits easily.
      fill(l.max_w, l.max_h);
      const auto kept = mode_names();
      EXPECT_EQ(std::find(kept.begin(), kept.end(), "1920x1080") != kept.end(), l.kept) << l.max_w << "x" << l.max_h;
      drm_display_mode* m;
      list_for_each_entry(m, &hdmi()->modes, head) {
        // No mode left on the list may exceed either limit, not just the one looked up by name.
        EXPECT_LE(m->h_display, static_cast<int>(l.max_w));
        EXPECT_LE(m->v_display, static_cast<int>(l.max_h));
      }
    }

    // The EDID stays in place, so the list can only become empty because of the disconnected
    // status.
    s.plugged = false;
    EXPECT_EQ(fill(), 0);
    EXPECT_TRUE(list_empty(&hdmi()->modes));
    EXPECT_EQ(hdmi()->status, connector_status_disconnected);
    down_atomic();
  });
}

TEST_F(ProbeTest, connected_without_edid_gets_the_modes_up_to_1024x768) {
  on_board([&] {
    up();
    // The EDID is left empty, so sink_get_modes() returns 0 while the status is connected, which
    // is the case that brings in the fallback modes.
    s.plugged = true;
    EXPECT_GT(fill(), 0);
    drm_display_mode* m;
    bool has_1024 = false;
    list_for_each_entry(m, &hdmi()->modes, head) {
      EXPECT_LE(m->h_display, 1024);
      EXPECT_LE(m->v_display, 768);
      has_1024 |= m->h_display == 1024 && m->v_display == 768;
    }
    EXPECT_TRUE(has_1024);
    down_atomic();
  });
}

TEST_F(ProbeTest, hot_plug_of_the_model_display_gives_one_hotplug_event_and_a_new_mode_list) {
  on_board([&] {
    up();
    hdmi()->polled = DRM_CONNECTOR_POLL_CONNECT | DRM_CONNECTOR_POLL_DISCONNECT;
    // The second connector is neither polled nor able to appear connected, so the event counts
    // below come from the HDMI connector alone.
    ad->connector[1].polled = 0;
    ad->connector[1].force = DRM_FORCE_OFF;
    s.edid = sim::fixtures::edid_laptop_panel();
    drm_probe_helper_poll_init(dev);
    EXPECT_EQ(fill(), 0);  // nothing plugged yet
    msleep(10500);         // the first probe's status change is reported once
    const int before = s.hotplugs;
    EXPECT_EQ(before, 1);
    // Polls come every ten seconds, so this wait holds one with nothing changed, and the count
    // must stay where it was.
    msleep(10000);
    EXPECT_EQ(s.hotplugs, before);
    s.plugged = true;
    // The plug itself triggers nothing. The next periodic poll, at most ten seconds away, detects
    // the new status and reports it.
    msleep(10000);
    EXPECT_EQ(s.hotplugs, before + 1);
    EXPECT_EQ(hdmi()->status, connector_status_connected);
    msleep(20000);  // later polls see no change
    EXPECT_EQ(s.hotplugs, before + 1);
    // The poll updates the status and sends the event. Reading the EDID into the mode list takes a
    // probe.
    EXPECT_GT(fill(), 0);
    EXPECT_EQ(mode_names()[0], "1920x1080");
    // Polling is stopped before teardown, as its delayed work would otherwise stay queued for a
    // device that is going away.
    drm_probe_helper_poll_fini(dev);
    down_atomic();
  });
}

TEST_F(ProbeTest, disabling_and_enabling_polling_after_a_probe_leaves_polling_armed) {
  on_board([&] {
    up();
    hdmi()->polled = DRM_CONNECTOR_POLL_CONNECT;
    drm_probe_helper_poll_init(dev);
    // output_poll_work is a delayed work item, and its inner work is pending as long as the next
    // poll is queued.
    EXPECT_TRUE(work_pending(&dev->mode_config.output_poll_work.work));
    EXPECT_EQ(fill(), 0);  // the probe records the poll setting
    // Disabling cancels the queued poll but keeps the polling setup, which is why enabling can arm
    // it again without another init.
    drm_probe_helper_poll_disable(dev);
    EXPECT_FALSE(work_pending(&dev->mode_config.output_poll_work.work));
    drm_probe_helper_poll_enable(dev);
    EXPECT_TRUE(work_pending(&dev->mode_config.output_poll_work.work));
    // And the re-armed poll still notices a plug.
    s.plugged = true;
    msleep(10500);
    // The count covers the whole test. Nothing sleeps between the first probe and the plug, so
    // both status changes arrive as one event.
    EXPECT_EQ(s.hotplugs, 1);
    drm_probe_helper_poll_fini(dev);
    down_atomic();
  });
}

TEST_F(ProbeTest, connected_sink_without_modes_takes_the_override_edid_before_the_fallback) {
  on_board([&] {
    up();
    s.plugged = true;
    // An override EDID of a 1920x1080 panel; the sink itself gives nothing.
    sim::fixtures::Bytes panel = sim::fixtures::edid_laptop_panel();
    // The override is stored as the connector's EDID property, while s.edid stays empty so that
    // the sink's own answer is 0 modes.
    ASSERT_EQ(drm_connector_update_edid_property(hdmi(), reinterpret_cast<edid*>(panel.data())), 0);
    hdmi()->override_edid = true;
    EXPECT_GT(fill(), 0);
    const auto names = mode_names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "1920x1080");  // the override's, not the 1024x768 fallback
    hdmi()->override_edid = false;
    down_atomic();
  });
}

TEST_F(ProbeTest, disconnect_clears_the_edid_property) {
  on_board([&] {
    up();
    s.plugged = true;
    sim::fixtures::Bytes panel = sim::fixtures::edid_laptop_panel();
    // The property is filled by hand, because sink_get_modes() finds no EDID here.
    ASSERT_EQ(drm_connector_update_edid_property(hdmi(), reinterpret_cast<edid*>(panel.data())), 0);
    ASSERT_NE(hdmi()->edid_blob_ptr, nullptr);
    EXPECT_GT(fill(), 0);
    // A connected probe leaves the blob alone, which ties the clearing below to the disconnect and
    // not to probing as such.
    EXPECT_NE(hdmi()->edid_blob_ptr, nullptr);
    s.plugged = false;
    EXPECT_EQ(fill(), 0);
    EXPECT_EQ(hdmi()->edid_blob_ptr, nullptr);
    EXPECT_EQ(hdmi()->display_info.width_mm, 0u);
    down_atomic();
  });
}

int client_hotplugs = 0;
int count_client_hotplug(drm_client_dev*) {
  client_hotplugs++;
  return 0;
}
constexpr drm_client_funcs kCountingClient = {.hotplug = count_client_hotplug};

TEST_F(ProbeTest, hotplug_event_reaches_the_in_kernel_clients) {
  on_board([&] {
    up();
    // The client must outlive its registration. As a local of this block it lasts until
    // down_atomic() has released it.
    drm_client_dev client{};
    ASSERT_EQ(drm_client_init(dev, &client, "counter", &kCountingClient), 0);
    drm_client_register(&client);
    // The counter is a global that fixtures do not reset. Clearing it after registration leaves
    // only the calls made by the event below.
    client_hotplugs = 0;
    drm_probe_helper_hotplug_event(dev);
    EXPECT_EQ(client_hotplugs, 1);
    // The same single event reaches both the driver's output_poll_changed hook and the registered
    // client.
    EXPECT_EQ(s.hotplugs, 1);
    down_atomic();  // unregistering the device releases the client
  });
}

TEST_F(ProbeTest, suspend_stops_polling_and_resume_restarts_it) {
  on_board([&] {
    up();
    hdmi()->polled = DRM_CONNECTOR_POLL_CONNECT;
    drm_probe_helper_poll_init(dev);
    ASSERT_TRUE(work_pending(&dev->mode_config.output_poll_work.work));
    ASSERT_EQ(drm_mode_config_helper_suspend(dev), 0);
    EXPECT_FALSE(work_pending(&dev->mode_config.output_poll_work.work));
    s.plugged = true;
    // This is long enough for two polls at the ten second period, so a poll still armed would have
    // noticed the plug.
    msleep(20500);
    EXPECT_EQ(s.hotplugs, 0);  // no poll while suspended
    ASSERT_EQ(drm_mode_config_helper_resume(dev), 0);
    EXPECT_TRUE(work_pending(&dev->mode_config.output_poll_work.work));
    msleep(10500);
    // The plug made during the suspend is not lost, as the first poll after the resume finds the
    // changed status.
    EXPECT_EQ(s.hotplugs, 1);
    drm_probe_helper_poll_fini(dev);
    down_atomic();
  });
}

TEST_F(ProbeTest, command_line_mode_marks_a_matching_mode_or_adds_its_own) {
  on_board([&] {
    up();
    s.plugged = true;
    s.edid = sim::fixtures::edid_laptop_panel();  // 1920x1080 preferred, and smaller modes
    struct row {
      int xres, yres, refresh;
      bool match;  // a probed mode has that size (and refresh)
    } rows[] = {{1920, 1080, 0, true}, {1920, 1080, 60, true}, {1720, 1000, 0, false}, {1920, 1080, 30, false}};
    for (const row& r : rows) {
      SCOPED_TRACE(std::to_string(r.xres) + "x" + std::to_string(r.yres) + "@" + std::to_string(r.refresh));
      hdmi()->cmdline_mode = {};
      hdmi()->cmdline_mode.specified = true;
      hdmi()->cmdline_mode.xres = r.xres;
      hdmi()->cmdline_mode.yres = r.yres;
      // A refresh of 0 in the table means that none was given, so size alone decides the match.
      // That is why 1920x1080 matches with 0 and with 60 but not with 30.
      hdmi()->cmdline_mode.refresh_specified = r.refresh != 0;
      hdmi()->cmdline_mode.refresh = r.refresh;
      s.plugged = false;
      fill();  // empties the list
      s.plugged = true;
      // Counts the modes of a probe without the command line, as the baseline for the next one. A
      // match marks an existing mode and keeps the count, while 1720x1000 matches none and gives
      // plain + 1.
      const int plain = [&] {
        hdmi()->cmdline_mode.specified = false;
        const int n = fill();
        hdmi()->cmdline_mode.specified = true;
        return n;
      }();
      const int n = fill();
      EXPECT_EQ(n, r.match ? plain : plain + 1);
      int userdef = 0;
      drm_display_mode* m;
      list_for_each_entry(m, &hdmi()->modes, head) {
        if (!(m->type & DRM_MODE_TYPE_USERDEF)) continue;
        userdef++;
        EXPECT_EQ(m->h_display, r.xres);
        EXPECT_EQ(m->v_display, r.yres);
      }
      // Exactly one mode may carry the mark. Emptying the list at the start of each row keeps the
      // previous row's marked mode out of this count.
      EXPECT_EQ(userdef, 1);
    }
    hdmi()->cmdline_mode = {};
    down_atomic();
  });
}

TEST_F(ProbeTest, interlaced_modes_are_pruned_unless_the_connector_allows_them) {
  on_board([&] {
    up();
    s.plugged = true;
    // The sink's modes (the 1024x768 fallback) and one interlaced mode.
    auto add_interlaced = [&] {
      drm_display_mode* m = drm_mode_cvt_create(dev, 1920, 1080, 60, false, true, false);
      ASSERT_NE(m, nullptr);
      // This hands the mode to the connector's probed list, which the next fill() consumes. A new
      // mode is therefore added before each probe.
      drm_mode_probed_add(hdmi(), m);
    };
    auto interlaced = [&] {
      int n = 0;
      drm_display_mode* m;
      list_for_each_entry(m, &hdmi()->modes, head) n += (m->flags & DRM_MODE_FLAG_INTERLACE) != 0;
      return n;
    };
    hdmi()->interlace_allowed = true;
    add_interlaced();
    fill();
    EXPECT_GT(interlaced(), 0);
    hdmi()->interlace_allowed = false;
    // Remembers where the log ends now, so that the search below sees only what the second probe
    // prints.
    const size_t before = machine.board().size();
    // Debug messages are printed at level 7 and reach the console only when its level is higher.
    // The KMS bit in the mask is needed as well.
    console_set_level(8);
    drm_debug_mask = DRM_UT_KMS;
    add_interlaced();
    fill();
    drm_debug_mask = 0;
    EXPECT_EQ(interlaced(), 0);
    EXPECT_NE(machine.board().find("NO_INTERLACE", before), std::string::npos);
    down_atomic();
  });
}

TEST_F(ProbeTest, hpd_irq_event_reports_a_changed_hot_plug_connector_once) {
  on_board([&] {
    up();
    hdmi()->polled = DRM_CONNECTOR_POLL_HPD;
    ad->connector[1].polled = 0;
    // Not set up for polling: nothing is checked.
    EXPECT_FALSE(drm_probe_helper_hpd_irq_event(dev));
    drm_probe_helper_poll_init(dev);
    // Gives the connector a known status, since the hotplug check reports only a difference from
    // the stored one.
    fill();  // disconnected
    // Drops whatever the setup and the first probe have reported, so the counts below start from
    // zero.
    s.hotplugs = 0;
    EXPECT_FALSE(drm_probe_helper_hpd_irq_event(dev));
    EXPECT_EQ(s.hotplugs, 0);
    s.plugged = true;
    // The result says whether a status changed, and the event is sent before the call returns, so
    // no sleep is needed.
    EXPECT_TRUE(drm_probe_helper_hpd_irq_event(dev));
    EXPECT_EQ(s.hotplugs, 1);
    EXPECT_FALSE(drm_probe_helper_hpd_irq_event(dev));  // no change since
    s.plugged = false;
    // The single connector variant follows the same rule, with one event for a change and none for
    // a repeated call.
    EXPECT_TRUE(drm_probe_helper_connector_hpd_irq_event(hdmi()));
    EXPECT_EQ(s.hotplugs, 2);
    EXPECT_FALSE(drm_probe_helper_connector_hpd_irq_event(hdmi()));
    drm_probe_helper_poll_fini(dev);
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
