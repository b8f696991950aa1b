// The display manager's hot-plug handling on a booted board: handler
// registration, emulated detection, the hot-plug and short-pulse work,
// the offload queue's link-loss and compliance work, MST sideband rounds,
// DMUB notices, and the connector's sink, EDID, sub-connector and
// backlight-input update after detection.
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_hpd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/workqueue.h"
#include "sim/fixtures/edid.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmstart {
namespace {

using namespace orv;

// What the short-pulse fakes answer and saw.  The MST manager and AUX
// channel are only handles here: every call through them is a fake.
struct Pulse {
  // Copied whole into the caller's struct by fake_handle. The tests set the service interrupt byte
  // and leave the rest zero.
  hpd_irq_data data{};
  // result is the return value of fake_handle; the other two go out through its pointers.
  bool result = false, link_loss = false, left_work = false;
  // Both start as true, so a case that wants a link loss turned away has to clear one of them
  // itself.
  bool allow = true, loss_confirmed = true;
  // While has_mgr is false, fake_mgr answers null, so a test that needs the MST paths must set it
  // along with mst.
  bool has_mgr = false, mst = false, has_aux = true;
  int link_losses = 0, tests = 0, pulses = 0, mst_calls = 0;
};
// The fakes are plain functions in a table and have no object of their own, so their answers and
// counters live here. Loops that count calls assign a fresh Pulse for each case.
Pulse pulse;
// Storage that exists for its address alone. The fakes ignore the handles they are passed, so
// nothing here reads through them as a manager or channel.
u64 mgr_handle, aux_handle;

bool fake_handle(dc_link*, hpd_irq_data* data, bool* loss, bool defer, bool* left) {
  ++pulse.pulses;
  // The handler must ask for deferred work on every pulse, since it sorts the left work itself
  // afterwards.
  EXPECT_TRUE(defer);
  *data = pulse.data;
  *loss = pulse.link_loss;
  *left = pulse.left_work;
  return pulse.result;
}
bool fake_allow(const dc_link*) { return pulse.allow; }
bool fake_check(dc_link*, const hpd_irq_data*) { return pulse.loss_confirmed; }
void fake_loss(dc_link*) { ++pulse.link_losses; }
void fake_test(dc_link*) { ++pulse.tests; }
drm_dp_mst_topology_mgr* fake_mgr(zeduve_dm_connector*) {
  return pulse.has_mgr ? reinterpret_cast<drm_dp_mst_topology_mgr*>(&mgr_handle) : nullptr;
}
drm_dp_aux* fake_aux(zeduve_dm_connector*) { return pulse.has_aux ? reinterpret_cast<drm_dp_aux*>(&aux_handle) : nullptr; }
bool fake_mst_mode(const drm_dp_mst_topology_mgr*) { return pulse.mst; }

// A DPCD whose sink count changes at every read, and a manager that
// handles every change, so the rounds only end at their bound.
struct Esi {
  // Each call adds one address and one size, so entry i of both vectors belongs to the same call
  // and the length is the number of calls.
  std::vector<u32> read_addrs, write_addrs;
  std::vector<size_t> read_sizes, write_sizes;
  u8 count = 0;
  int write_failures = 0;   // writes answered short before one goes through
};
Esi esi;
ssize_t fake_read(drm_dp_aux*, unsigned int offset, void* buffer, size_t size) {
  esi.read_addrs.push_back(offset);
  esi.read_sizes.push_back(size);
  auto* b = static_cast<u8*>(buffer);
  std::memset(b, 0, size);
  // The count is raised before it is stored, so reads give 1, 2, 3 and so on. The longest run
  // makes 31 reads, below the mask's 63, so no two reads in a case give the same count.
  b[0] = static_cast<u8>(++esi.count & 0x3f);
  return static_cast<ssize_t>(size);
}
ssize_t fake_write(drm_dp_aux*, unsigned int offset, void*, size_t size) {
  esi.write_addrs.push_back(offset);
  esi.write_sizes.push_back(size);
  // The attempt was recorded above before it is answered short, so failed tries are part of the
  // write totals that the tests compare.
  if (esi.write_failures > 0) {
    --esi.write_failures;
    return 0;
  }
  return static_cast<ssize_t>(size);
}
int fake_hpd_irq(drm_dp_mst_topology_mgr*, const u8*, bool* handled) {
  // Counting here gives the number of rounds in which the manager was asked, whatever becomes of
  // the acknowledgement that follows.
  ++pulse.mst_calls;
  *handled = true;
  return 0;
}
// The entries are matched to the members by position. fake_loss and fake_test have the same
// signature, so exchanging them would still compile and would swap the two counters.
constexpr dm_hpd_rx_funcs kFakes = {fake_handle, fake_allow,    fake_check, fake_loss,  fake_test,   fake_mgr,
                                    fake_aux,    fake_mst_mode, fake_read,  fake_write, fake_hpd_irq};

// Sub-connector values of the DRM core's enumeration.
constexpr int kSubUnknown = 0, kSubVga = 1, kSubDvid = 3, kSubHdmia = 11, kSubNative = 15;

// Runs a test body on a booted board whose short-pulse functions are the fakes above, and offers
// helpers that build sinks with a readable EDID and drop them again by reference.
class DmHpdBoard : public DmStartBoard {
 protected:
  // The fakes are installed before the board runs and removed after it. A failed ASSERT inside fn
  // returns from fn alone, so the teardown after it still runs; one in the outer body leaves the
  // board early but still reaches the reset of the functions.
  void with_dm(orvtest::CallRef<void(zeduve_device*)> fn) {
    pulse = Pulse{};
    esi = Esi{};
    // Several tests recognise a path by the message it logs, so the debug categories are switched
    // on before anything runs.
    drm_debug_mask = DRM_UT_CORE | DRM_UT_DRIVER | DRM_UT_KMS;
    dm_set_hpd_rx_funcs(&kFakes);
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(dm_init(adev), 0);
      fn(adev);
      // give_ddc may have pointed a link at static storage that is no real DDC service, so the
      // pointers are cleared before the teardown can come across them.
      for (zeduve_dm_connector* ac : connectors(adev)) ac->dc_link->ddc = nullptr;
      zeduve_dm_irq_fini(adev);
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
    dm_set_hpd_rx_funcs(nullptr);
  }
  // Some messages end without a newline, so the next one continues their
  // line: read from the last line before the mark on.
  std::vector<std::string> since(size_t from) const { return lines_since(from ? from - 1 : 0); }
  // Searches the whole log, not the part after a mark, so a caller has to compare the count before
  // and after its step.
  size_t count_lines(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : lines_since(0)) n += l.find(part) != std::string::npos;
    return n;
  }
  // Detection answers "nothing attached" from the link's hot-plug status
  // only when the link has a DDC channel; the none path never uses it.
  static void give_ddc(dc_link* link) { link->ddc = reinterpret_cast<ddc_service*>(&fake_ddc_storage); }
  // One block shared by all links, in 64-bit units so that it is aligned for the cast. It stays
  // zero because it serves as a non-null pointer.
  static inline u64 fake_ddc_storage[64] = {};

  static sim::fixtures::Bytes edid_block() {
    sim::fixtures::BaseBlock base;
    base.detailed = {{108000, 1280, 48, 112, 408, 1024, 1, 3, 42, 376, 301}};
    return sim::fixtures::base_block(base);
  }
  // Returns a sink with one reference that belongs to the caller. Both the bytes and the length
  // are set, as the EDID code goes by the length; e has to fit in raw_edid.
  static dc_sink* sink_with(dc_link* link, signal_type s, const sim::fixtures::Bytes& e) {
    dc_sink_init_data init{s, link, 0, false};
    dc_sink* sink = dc_sink_create(&init);
    std::memcpy(sink->dc_edid.raw_edid, e.data(), e.size());
    sink->dc_edid.length = static_cast<u32>(e.size());
    return sink;
  }
  // Drops what the connector and its link hold.
  static void clear_sinks(zeduve_dm_connector* ac) {
    // The connector and the link each own a reference. When both point at the same sink it is
    // released twice, once for each owner.
    if (ac->dc_sink) dc_sink_release(ac->dc_sink);
    ac->dc_sink = nullptr;
    if (ac->dc_em_sink) dc_sink_release(ac->dc_em_sink);
    ac->dc_em_sink = nullptr;
    // This points into a sink's own raw_edid, so it must not outlive the sink released above.
    ac->edid = nullptr;
    dc_link* link = ac->dc_link;
    if (link->local_sink) dc_sink_release(link->local_sink);
    link->local_sink = nullptr;
  }
};

// The log line taken as the sign that clients were told about a change.
constexpr const char* kHotplugEvent = "generating hotplug event";

// Gives the two connectors different interrupt sources, so that the handler lists and offload
// entries show which connector each registration came from.
TEST_F(DmHpdBoard, registration_adds_low_context_handlers_and_ties_the_offload_entry) {
  with_dm([&](zeduve_device* adev) {
    std::vector<zeduve_dm_connector*> acs = connectors(adev);
    ASSERT_EQ(acs.size(), 2u);
    zeduve_display_manager& dm = adev->dm;
    acs[0]->dc_link->irq_source_hpd = DC_IRQ_SOURCE_HPD1;   // hot plug only
    acs[1]->dc_link->irq_source_hpd = static_cast<dc_irq_source>(2);
    acs[1]->dc_link->irq_source_hpd_rx = DC_IRQ_SOURCE_HPD2RX;
    register_hpd_handlers(adev);
    EXPECT_EQ(count_list(&dm.irq_handler_list_low_tab[DC_IRQ_SOURCE_HPD1]), 1);
    EXPECT_EQ(count_list(&dm.irq_handler_list_low_tab[2]), 1);
    EXPECT_EQ(count_list(&dm.irq_handler_list_low_tab[DC_IRQ_SOURCE_HPD2RX]), 1);
    // The first connector was given no short-pulse source, so its list stays empty, and so does
    // offload entry 0 below.
    EXPECT_EQ(count_list(&dm.irq_handler_list_low_tab[DC_IRQ_SOURCE_HPD1RX]), 0);
    // Handlers belong in the low-context table because they take locks and run detection, which
    // may sleep.
    EXPECT_EQ(count_list(&dm.irq_handler_list_high_tab[DC_IRQ_SOURCE_HPD1]), 0);
    ASSERT_GE(dm.hpd_rx_offload_wq_count, 2u);
    EXPECT_EQ(dm.hpd_rx_offload_wq[0].aconnector, nullptr);
    EXPECT_EQ(dm.hpd_rx_offload_wq[1].aconnector, acs[1]);
    EXPECT_EQ(dm.hpd_rx_offload_wq[1].link, acs[1]->dc_link);
    // The handlers get their connector.
    const zeduve_dm_irq_handler_data* h = list_first_entry(&dm.irq_handler_list_low_tab[DC_IRQ_SOURCE_HPD2RX],
                                                           zeduve_dm_irq_handler_data, list);
    EXPECT_EQ(h->handler, handle_hpd_rx_irq);
    EXPECT_EQ(h->handler_arg, acs[1]);
    h = list_first_entry(&dm.irq_handler_list_low_tab[DC_IRQ_SOURCE_HPD1], zeduve_dm_irq_handler_data, list);
    EXPECT_EQ(h->handler, handle_hpd_irq);
    EXPECT_EQ(h->handler_arg, acs[0]);
    // A connector whose index is past the offload queue gets no entry.
    const u32 count = dm.hpd_rx_offload_wq_count;
    // The entry is emptied first, because the earlier registration filled it and a leftover value
    // would look like a new write.
    dm.hpd_rx_offload_wq[1].aconnector = nullptr;
    dm.hpd_rx_offload_wq[1].link = nullptr;
    // With a count of 1, index 1 is the first one out of range. The true count is put back before
    // the checks, so the teardown sees the whole queue again.
    dm.hpd_rx_offload_wq_count = 1;
    register_hpd_handlers(adev);
    dm.hpd_rx_offload_wq_count = count;
    EXPECT_EQ(dm.hpd_rx_offload_wq[1].aconnector, nullptr);
    EXPECT_EQ(dm.hpd_rx_offload_wq[1].link, nullptr);
  });
}

TEST_F(DmHpdBoard, emulated_detection_builds_a_sink_from_the_connector_signal) {
  struct Case {
    signal_type connector;
    signal_type sink;   // NONE: refused
  };
  // Most signals carry over to the sink unchanged. DisplayPort becomes a virtual sink, and RGB
  // stands for a connector that is refused.
  const Case cases[] = {
      {SIGNAL_TYPE_DVI_SINGLE_LINK, SIGNAL_TYPE_DVI_SINGLE_LINK}, {SIGNAL_TYPE_DVI_DUAL_LINK, SIGNAL_TYPE_DVI_DUAL_LINK},
      {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A},         {SIGNAL_TYPE_LVDS, SIGNAL_TYPE_LVDS},
      {SIGNAL_TYPE_EDP, SIGNAL_TYPE_EDP},                         {SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_VIRTUAL},
      {SIGNAL_TYPE_RGB, SIGNAL_TYPE_NONE},
  };
  with_dm([&](zeduve_device* adev) {
    dc_link* link = connectors(adev)[0]->dc_link;
    const signal_type saved = link->connector_signal;
    for (const Case& c : cases) {
      link->connector_signal = c.connector;
      // Set to a connected type so that the check for none proves that detection wrote it, in the
      // refused case too.
      link->type = dc_connection_single;
      const size_t from = mark();
      emulated_link_detect(link);
      EXPECT_EQ(link->type, dc_connection_none) << c.connector;
      if (c.sink == SIGNAL_TYPE_NONE) {
        // The case before this one left a sink on the link, so null here also shows that the old
        // sink was dropped before the signal was refused.
        EXPECT_EQ(link->local_sink, nullptr);
        // The text contains the number of the refused signal, so it fits the RGB case alone;
        // another refused signal would need its own text.
        EXPECT_TRUE(has_line(since(from), "Invalid connector type! signal:16")) << c.connector;
        continue;
      }
      ASSERT_NE(link->local_sink, nullptr) << c.connector;
      EXPECT_EQ(link->local_sink->sink_signal, c.sink) << c.connector;
      EXPECT_EQ(link->local_sink->link, link);
      // The EDID goes through the normal read, which this link cannot answer.
      EXPECT_TRUE(has_line(since(from), "Failed to read EDID")) << c.connector;
    }
    // The connector is shared with the teardown, so it gets its own signal back.
    link->connector_signal = saved;
  });
}

TEST_F(DmHpdBoard, hot_plug_detects_updates_the_connector_and_tells_clients) {
  struct Case {
    const char* name;
    drm_connector_force force;
    bool ddc;          // detection can run
    bool had_sink;     // the connector showed a display before
    bool sink_after;
    bool event;
    bool dpms_off;     // the link's stream was looked up to switch it off
  };
  // The cases cover a forced connector, a detection that cannot run because the link has no DDC
  // channel, and a real unplug.
  const Case cases[] = {
      {"forced_gets_emulated_sink", DRM_FORCE_ON, false, false, true, false, false},
      {"detection_fails_keeps_state", DRM_FORCE_UNSPECIFIED, false, true, true, false, false},
      {"unplug_switches_stream_off", DRM_FORCE_UNSPECIFIED, true, true, false, true, true},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_link* link = ac->dc_link;
    for (const Case& c : cases) {
      clear_sinks(ac);
      ac->base.force = c.force;
      // Set so that the check below proves the handler clears it. It must be cleared even when
      // detection fails.
      ac->fake_enable = true;
      link->hpd_status = false;
      link->ddc = nullptr;
      if (c.ddc) give_ddc(link);
      if (c.had_sink) {
        ac->dc_sink = sink_with(link, SIGNAL_TYPE_HDMI_TYPE_A, edid_block());
        // The sink starts with one reference for the connector. The link is about to hold the same
        // sink and needs its own, since each owner releases separately.
        dc_sink_retain(ac->dc_sink);
        link->local_sink = ac->dc_sink;
      }
      const size_t from = mark();
      handle_hpd_irq(ac);
      const std::vector<std::string> lines = lines_since(from);
      EXPECT_EQ(ac->dc_sink != nullptr, c.sink_after) << c.name;
      // The unplug alone sends an event. The forced connector gains a sink without one, and a
      // failed detection changes nothing worth telling.
      EXPECT_EQ(has_line(lines, kHotplugEvent), c.event) << c.name;
      // No stream was created for this link, so the lookup ends in this error. The line is
      // therefore evidence that the handler tried to switch a stream off.
      EXPECT_EQ(has_line(lines, "Error finding stream state associated with link!"), c.dpms_off) << c.name;
      EXPECT_FALSE(ac->fake_enable) << c.name;
      // The lock has to be free after each outcome, the failed detection included, or the next hot
      // plug would wait for ever.
      EXPECT_FALSE(mutex_is_locked(&ac->hpd_lock)) << c.name;
      if (c.force != DRM_FORCE_UNSPECIFIED) {
        ASSERT_NE(ac->dc_sink, nullptr);
        EXPECT_EQ(ac->dc_sink->sink_signal, SIGNAL_TYPE_HDMI_TYPE_A) << c.name;
        EXPECT_EQ(ac->dc_sink, link->local_sink) << c.name;
      }
    }
    ac->base.force = DRM_FORCE_UNSPECIFIED;
    clear_sinks(ac);
  });
}

// Puts a chosen sink on the link, runs the update once and compares the sink pointer, the EDID,
// the reference counts and the property.
TEST_F(DmHpdBoard, connector_update_follows_the_links_sink) {
  namespace fx = sim::fixtures;
  const fx::Bytes whole = edid_block();
  fx::Bytes cut = whole;
  cut[126] = 1;   // names an extension block that never arrived
  // Changing a byte breaks the block's checksum. It is computed again so that the missing
  // extension is the one thing wrong with this EDID.
  fx::fix_checksums(cut);
  struct Case {
    const char* name;
    int local;                // 0 none, 1 a new sink, 2 the connector's own sink
    signal_type signal;
    const fx::Bytes* edid;
    bool had_sink;
    bool want_sink;           // the connector holds the link's sink afterwards
    bool want_blob;
    const char* line;
  };
  // A cut EDID keeps the property empty but does not cost the connector its sink: the two results
  // are independent.
  const Case cases[] = {
      {"new_sink_whole_edid", 1, SIGNAL_TYPE_HDMI_TYPE_A, &whole, false, true, true, "Old sink="},
      {"new_sink_cut_edid_keeps_property_empty", 1, SIGNAL_TYPE_HDMI_TYPE_A, &cut, false, true, false, "Old sink="},
      {"replaces_old_sink", 1, SIGNAL_TYPE_HDMI_TYPE_A, &whole, true, true, true, "Old sink="},
      {"same_sink", 2, SIGNAL_TYPE_HDMI_TYPE_A, &whole, true, true, false, "dc_sink didn't change."},
      {"unplugged", 0, SIGNAL_TYPE_NONE, nullptr, true, false, false, "Old sink="},
      {"mst_sink_left_alone", 1, SIGNAL_TYPE_DISPLAY_PORT_MST, &whole, false, false, false, nullptr},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_link* link = ac->dc_link;
    for (const Case& c : cases) {
      clear_sinks(ac);
      // Removes the blob left by the case before, which would otherwise be taken for one made by
      // this update.
      drm_connector_update_edid_property(&ac->base, nullptr);
      // A stale mode count that the unplugged case must bring back to 0.
      ac->num_modes = 7;
      dc_sink* old = nullptr;
      if (c.had_sink) {
        old = sink_with(link, SIGNAL_TYPE_HDMI_TYPE_A, whole);
        ac->dc_sink = old;
        // The connector's EDID pointer refers to the bytes inside the sink and is no copy, which
        // is the state a real update leaves behind.
        ac->edid = old->dc_edid.raw_edid;
      }
      dc_sink* sink = nullptr;
      if (c.local == 1) sink = sink_with(link, c.signal, *c.edid);
      if (c.local == 2) {
        sink = old;
        // The same sink now has two owners, so it enters the update with 2 references. The later
        // check for 2 shows that an unchanged sink gains none and loses none.
        dc_sink_retain(sink);
      }
      link->local_sink = sink;
      const size_t from = mark();
      zeduve_dm_update_connector_after_detect(ac);
      const std::vector<std::string> lines = lines_since(from);
      if (c.line) EXPECT_TRUE(has_line(lines, c.line)) << c.name;
      if (c.want_sink) {
        EXPECT_EQ(ac->dc_sink, sink) << c.name;
        EXPECT_EQ(ac->edid, sink->dc_edid.raw_edid) << c.name;
        // The link's reference and the connector's.
        EXPECT_EQ(refcount_read(&sink->refcount), 2u) << c.name;
      } else if (c.local == 0) {
        // After an unplug nothing of the old display may stay: the EDID pointer would otherwise
        // refer to a sink that has been released.
        EXPECT_EQ(ac->dc_sink, nullptr) << c.name;
        EXPECT_EQ(ac->edid, nullptr) << c.name;
        EXPECT_EQ(ac->num_modes, 0) << c.name;
      } else {
        EXPECT_EQ(ac->dc_sink, nullptr) << c.name;
        // The MST sink keeps the link's reference alone, so the update did not take one and forget
        // it.
        EXPECT_EQ(refcount_read(&sink->refcount), 1u) << c.name;
      }
      if (c.local != 2) EXPECT_EQ(ac->base.edid_blob_ptr != nullptr, c.want_blob) << c.name;
    }
    clear_sinks(ac);
  });
}

TEST_F(DmHpdBoard, forced_connector_with_emulated_sink_falls_back_to_it) {
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    dc_link* link = ac->dc_link;
    clear_sinks(ac);
    ac->base.force = DRM_FORCE_ON;
    // The sink is created with one reference, held by dc_em_sink. When the update also makes it
    // the current sink the count becomes 2, and it falls back to 1 once a real sink takes its
    // place.
    ac->dc_em_sink = sink_with(link, SIGNAL_TYPE_VIRTUAL, edid_block());
    // Nothing on the link: the emulated sink stands in.
    zeduve_dm_update_connector_after_detect(ac);
    EXPECT_EQ(ac->dc_sink, ac->dc_em_sink);
    EXPECT_EQ(refcount_read(&ac->dc_em_sink->refcount), 2u);
    // A real sink arrives: it replaces the emulated one.
    dc_sink* real = sink_with(link, SIGNAL_TYPE_HDMI_TYPE_A, edid_block());
    // The link takes over the reference from sink_with, and the update adds the connector's, which
    // makes 2.
    link->local_sink = real;
    zeduve_dm_update_connector_after_detect(ac);
    EXPECT_EQ(ac->dc_sink, real);
    EXPECT_EQ(refcount_read(&real->refcount), 2u);
    EXPECT_EQ(refcount_read(&ac->dc_em_sink->refcount), 1u);
    ac->base.force = DRM_FORCE_UNSPECIFIED;
    clear_sinks(ac);
  });
}

TEST_F(DmHpdBoard, sub_connector_follows_the_dongle) {
  struct Case {
    display_dongle_type dongle;
    bool sink;
    int want;
  };
  // Converter and plain dongle of one kind give the same value. A mismatched HDMI dongle counts as
  // unknown, and so does a missing sink even with no dongle.
  const Case cases[] = {
      {DISPLAY_DONGLE_NONE, true, kSubNative},
      {DISPLAY_DONGLE_DP_VGA_CONVERTER, true, kSubVga},
      {DISPLAY_DONGLE_DP_DVI_CONVERTER, true, kSubDvid},
      {DISPLAY_DONGLE_DP_DVI_DONGLE, true, kSubDvid},
      {DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, kSubHdmia},
      {DISPLAY_DONGLE_DP_HDMI_DONGLE, true, kSubHdmia},
      {DISPLAY_DONGLE_DP_HDMI_MISMATCHED_DONGLE, true, kSubUnknown},
      {DISPLAY_DONGLE_NONE, false, kSubUnknown},
  };
  with_dm([&](zeduve_device* adev) {
    std::vector<zeduve_dm_connector*> acs = connectors(adev);
    zeduve_dm_connector* dp = acs[1];
    zeduve_dm_connector* hdmi = acs[0];
    ASSERT_EQ(dp->base.connector_type, DRM_MODE_CONNECTOR_DisplayPort);
    drm_connector_attach_subconnector_property(&dp->base);
    drm_connector_attach_subconnector_property(&hdmi->base);
    // The property is one object of the device attached to both connectors, but its value is kept
    // per connector, so the HDMI check below is independent of the DisplayPort ones.
    drm_property* prop = adev_to_drm(adev)->mode_config.dp_subconnector_property;
    ASSERT_NE(prop, nullptr);
    dc_sink* sink = sink_with(dp->dc_link, SIGNAL_TYPE_DISPLAY_PORT, edid_block());
    for (const Case& c : cases) {
      dp->dc_link->dpcd_caps.dongle_type = c.dongle;
      // The pointer is lent without a reference of its own, so the test has to clear it before it
      // releases the sink.
      dp->dc_sink = c.sink ? sink : nullptr;
      (void)drm_object_property_set_value(&dp->base.base, prop, 99);
      // The value was set to 99 just before, which no case expects, so the result must have been
      // written by this call.
      update_subconnector_property(dp);
      u64 v = 0;
      ASSERT_EQ(drm_object_property_get_value(&dp->base.base, prop, &v), 0);
      EXPECT_EQ(static_cast<int>(v), c.want) << c.dongle << c.sink;
    }
    // Only DisplayPort connectors carry it.
    hdmi->dc_sink = sink;
    (void)drm_object_property_set_value(&hdmi->base.base, prop, 99);
    update_subconnector_property(hdmi);
    u64 v = 0;
    ASSERT_EQ(drm_object_property_get_value(&hdmi->base.base, prop, &v), 0);
    // The 99 is still there, so the update left the HDMI connector alone although it had a sink
    // and the property.
    EXPECT_EQ(v, 99u);
    // Both borrowed pointers go before the single reference is released, or the teardown would
    // find a sink that no longer exists.
    hdmi->dc_sink = nullptr;
    dp->dc_sink = nullptr;
    dc_sink_release(sink);
  });
}

TEST(DmHpdBacklight, aux_input_range_from_content_light_levels) {
  struct Case {
    u8 max_cll, min_cll;
    u32 max, min;
  };
  // The maximum doubles for every 32 steps of max_cll, on top of a value for the remainder. 65 is
  // 2 * 32 + 1, so 51 is doubled twice to 204; 255 is 7 * 32 + 31, so 98 * 128 gives 12544.
  const Case cases[] = {
      {0, 0, 50, 0},   {1, 0, 51, 0},       {31, 0, 98, 0},       {32, 0, 100, 0},
      {65, 255, 204, 0}, {255, 255, 12544, 0}, {127, 128, 98 * 8, 0},
  };
  for (const Case& c : cases) {
    const u32 max = dm_aux_max_input_signal(c.max_cll);
    EXPECT_EQ(max, c.max) << int(c.max_cll);
    // The minimum is worked out from the maximum and min_cll together, so the maximum just
    // computed is passed on. It is 0 throughout this table, even at a min_cll of 255.
    EXPECT_EQ(dm_aux_min_input_signal(max, c.min_cll), c.min) << int(c.min_cll);
  }
  // A minimum level that squares past the rounding gives a share of the maximum.
  EXPECT_EQ(dm_aux_min_input_signal(1000, 255), 0u);
}

TEST_F(DmHpdBoard, ext_caps_fill_the_backlight_entry_of_an_edp_link) {
  struct Case {
    u8 ext_caps;
    int setting;
    bool aux;
  };
  // With the setting at -1 the capability bits decide, and 0x10 turns AUX on while 0x0F does not.
  // A setting of 0 or 1 overrides them in either direction.
  const Case cases[] = {
      {0x10, -1, true}, {0x00, -1, false}, {0x10, 0, false}, {0x00, 1, true}, {0x0F, -1, false},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    dc_link* link = ac->dc_link;
    zeduve_display_manager& dm = adev->dm;
    const signal_type saved = link->connector_signal;
    const int saved_setting = zeduve_backlight;
    const u8 saved_edps = dm.num_of_edps;
    link->connector_signal = SIGNAL_TYPE_EDP;
    dm.num_of_edps = 2;
    // The link under test is put second, so the update has to search for it and cannot simply use
    // entry 0.
    dm.backlight_link[0] = connectors(adev)[0]->dc_link;
    dm.backlight_link[1] = link;
    // A level of 32 gives a maximum of 100, the value checked below.
    ac->base.hdr_sink_metadata.hdmi_type1.max_cll = 32;
    ac->base.hdr_sink_metadata.hdmi_type1.min_cll = 0;
    for (const Case& c : cases) {
      // Both entries are cleared for each case, so a value found afterwards was written by that
      // case's update.
      dm.backlight_caps[0] = {};
      dm.backlight_caps[1] = {};
      link->dpcd_sink_ext_caps = c.ext_caps;
      zeduve_backlight = c.setting;
      update_connector_ext_caps(ac);
      EXPECT_EQ(dm.backlight_caps[1].ext_caps, c.ext_caps);
      EXPECT_EQ(dm.backlight_caps[1].aux_support, c.aux) << int(c.ext_caps) << c.setting;
      EXPECT_EQ(dm.backlight_caps[1].aux_max_input_signal, 100u);
      EXPECT_EQ(dm.backlight_caps[0].aux_max_input_signal, 0u) << "only the link's own entry";
    }
    // Not one of the backlight links, or not eDP: nothing is touched.
    dm.backlight_caps[1] = {};
    // The link is still stored in slot 1, but a count of 1 puts that slot outside the search.
    dm.num_of_edps = 1;
    update_connector_ext_caps(ac);
    EXPECT_EQ(dm.backlight_caps[1].aux_max_input_signal, 0u);
    // The count is put back first, so that the signal is the one reason left for the update to do
    // nothing.
    dm.num_of_edps = 2;
    link->connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
    update_connector_ext_caps(ac);
    EXPECT_EQ(dm.backlight_caps[1].aux_max_input_signal, 0u);
    link->connector_signal = saved;
    zeduve_backlight = saved_setting;
    dm.num_of_edps = saved_edps;
    // The test filled these slots by hand, so they are emptied before the teardown runs.
    dm.backlight_link[0] = dm.backlight_link[1] = nullptr;
  });
}

TEST_F(DmHpdBoard, short_pulse_sorts_left_work_into_offload_recovery_and_tests) {
  struct Case {
    const char* name;
    u8 service;
    bool link_loss, left_work, allow, confirmed, attached, busy;
    int want_losses, want_tests;
    bool busy_after;
  };
  // Link loss needs left work, permission and an idle entry to be queued at all. The last two
  // cases are queued but end without a recovery, because the loss is not confirmed or the display
  // has gone.
  const Case cases[] = {
      {"automated_test_offloaded", DP_AUTOMATED_TEST_REQUEST, false, true, false, true, true, false, 0, 1, false},
      {"link_loss_recovered_once", 0, true, true, true, true, true, false, 1, 0, false},
      {"second_loss_ignored_while_one_runs", 0, true, true, true, true, true, true, 0, 0, true},
      {"loss_not_allowed", 0, true, true, false, true, true, false, 0, 0, false},
      {"no_left_work", 0, true, false, true, true, true, false, 0, 0, false},
      {"loss_unconfirmed_frees_the_link", 0, true, true, true, false, true, false, 0, 0, false},
      {"display_gone_frees_the_link", 0, true, true, true, true, false, false, 0, 0, false},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    zeduve_display_manager& dm = adev->dm;
    ac->dc_link->irq_source_hpd_rx = DC_IRQ_SOURCE_HPD2RX;
    // Registration ties the connector to its offload entry. Without it the handler would have no
    // queue to give the work to.
    register_hpd_handlers(adev);
    hpd_rx_irq_offload_work_queue& entry = dm.hpd_rx_offload_wq[1];
    for (const Case& c : cases) {
      pulse = Pulse{};
      pulse.data.bytes.device_service_irq = c.service;
      pulse.link_loss = c.link_loss;
      pulse.left_work = c.left_work;
      pulse.allow = c.allow;
      pulse.loss_confirmed = c.confirmed;
      ac->dc_link->hpd_status = c.attached;
      // True stands for a recovery that is already running, so that a new loss has to be ignored.
      entry.is_handling_link_loss = c.busy;
      handle_hpd_rx_irq(ac);
      // The recovery and test run on a work queue. This empties the queue, so the counters below
      // are read after the work has ended.
      hpd_rx_irq_work_suspend(&dm);
      EXPECT_EQ(pulse.pulses, 1) << c.name;
      EXPECT_EQ(pulse.link_losses, c.want_losses) << c.name;
      EXPECT_EQ(pulse.tests, c.want_tests) << c.name;
      // A queued loss sets the flag and its work clears it, also when no recovery was needed; a
      // flag left set would block later losses. In the busy case no work was queued, so the value
      // set above stays.
      EXPECT_EQ(entry.is_handling_link_loss, c.busy_after) << c.name;
    }
    ac->dc_link->hpd_status = false;
    entry.is_handling_link_loss = false;
  });
}

TEST_F(DmHpdBoard, short_pulse_redetects_only_outside_an_mst_topology) {
  struct Case {
    const char* name;
    bool result, mst_root, ddc;
    bool event;
  };
  // The outcome needs two things: a result that reports a change and a connector that is not the
  // root of an MST topology. The last case passes both but cannot detect.
  const Case cases[] = {
      {"downstream_changed", true, false, true, true},
      {"nothing_changed", false, false, true, false},
      {"mst_root_never_redetects", true, true, true, false},
      {"detection_fails", true, false, false, false},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    for (const Case& c : cases) {
      pulse = Pulse{};
      pulse.result = c.result;
      // The manager exists in all cases, so it is the MST mode, and not a missing manager, that
      // prevents the new detection.
      pulse.has_mgr = true;
      pulse.mst = c.mst_root;
      ac->dc_link->ddc = nullptr;
      if (c.ddc) give_ddc(ac->dc_link);
      ac->fake_enable = true;
      const size_t from = mark();
      handle_hpd_rx_irq(ac);
      EXPECT_EQ(has_line(lines_since(from), kHotplugEvent), c.event) << c.name;
      // fake_enable is cleared together with the event. After a failed detection it stays set,
      // unlike in the hot-plug handler, which clears it even then.
      EXPECT_EQ(ac->fake_enable, !c.event) << c.name;
      // Checked for the cases that skip detection as well, since they leave the handler by another
      // way.
      EXPECT_FALSE(mutex_is_locked(&ac->hpd_lock)) << c.name;
    }
  });
}

TEST_F(DmHpdBoard, mst_sideband_rounds_are_bounded_and_acknowledged) {
  struct Case {
    const char* name;
    u8 dpcd_rev;
    bool mst;
    int write_failures;
    u32 addr;
    size_t size;
    size_t reads;     // rounds + the last re-read
    size_t writes;
    bool exceeded;
  };
  // Thirty rounds read once each and the last one reads again, so 31 reads and 30
  // acknowledgements. Two short writes cost two more, 32. With three, the first round uses up its
  // attempts and the other 29 write once: 3 + 29 = 32.
  const Case cases[] = {
      {"esi_layout_runs_30_rounds", 0x12, true, 0, 0x2002, 4, 31, 30, true},
      {"old_layout_reads_sink_count", 0x11, true, 0, 0x200, 2, 31, 30, true},
      {"short_ack_is_retried", 0x12, true, 2, 0x2002, 4, 31, 32, true},
      {"ack_gives_up_after_three_attempts", 0x12, true, 3, 0x2002, 4, 31, 32, true},
      {"not_in_mst_mode_handles_nothing", 0x12, false, 0, 0x2002, 4, 1, 0, false},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    for (const Case& c : cases) {
      pulse = Pulse{};
      esi = Esi{};
      pulse.has_mgr = true;
      pulse.mst = c.mst;
      esi.write_failures = c.write_failures;
      // The revision selects the layout: 0x12 reads 4 bytes at 0x2002, and 0x11 reads 2 bytes at
      // 0x200.
      ac->dc_link->dpcd_caps.dpcd_rev = c.dpcd_rev;
      const size_t from = mark();
      dm_handle_mst_sideband_msg(ac);
      EXPECT_EQ(esi.read_addrs.size(), c.reads) << c.name;
      for (size_t i = 0; i < esi.read_addrs.size(); ++i) {
        EXPECT_EQ(esi.read_addrs[i], c.addr) << c.name;
        EXPECT_EQ(esi.read_sizes[i], c.size) << c.name;
      }
      // The manager is asked 30 times even if an acknowledgement was given up, so a failed write
      // does not end the loop.
      EXPECT_EQ(pulse.mst_calls, c.mst ? 30 : 0) << c.name;
      // The acknowledgement: the indicators from the second byte on.
      EXPECT_EQ(esi.write_addrs.size(), c.writes) << c.name;
      for (size_t i = 0; i < esi.write_addrs.size(); ++i) {
        // The sink count in the first byte is not written back. The write therefore starts one
        // byte later and is one byte shorter: 3 bytes at 0x2003, or 1 byte at 0x201.
        EXPECT_EQ(esi.write_addrs[i], c.addr + 1) << c.name;
        EXPECT_EQ(esi.write_sizes[i], c.size - 1) << c.name;
      }
      // The fake count never settles, so the loop stops at its bound and says so. Outside MST mode
      // it stops after the first read and logs nothing of the kind.
      EXPECT_EQ(has_line(lines_since(from), "Loop exceeded max iterations"), c.exceeded) << c.name;
    }
  });
}

TEST_F(DmHpdBoard, mst_messages_of_a_short_pulse_are_processed_in_place) {
  struct Case {
    u8 service;
    bool allow;
    int reads;
  };
  // 31 reads are one full bounded run of the sideband loop. Either message bit starts it, but not
  // when the link disallows it, and a pulse without a message bit reads nothing.
  const Case cases[] = {
      {DP_UP_REQ_MSG_RDY, true, 31}, {DP_DOWN_REP_MSG_RDY, true, 31}, {DP_UP_REQ_MSG_RDY, false, 0}, {0, true, 0},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    for (const Case& c : cases) {
      pulse = Pulse{};
      esi = Esi{};
      pulse.has_mgr = true;
      pulse.mst = true;
      pulse.left_work = true;
      pulse.allow = c.allow;
      pulse.data.bytes.device_service_irq = c.service;
      handle_hpd_rx_irq(ac);
      // Empties the offload queue, so that work queued by mistake would have been counted before
      // the checks.
      hpd_rx_irq_work_suspend(&adev->dm);
      EXPECT_EQ(static_cast<int>(esi.read_addrs.size()), c.reads) << int(c.service) << c.allow;
      // A message pulse must not be taken for a link loss or a test request, even though left_work
      // is set.
      EXPECT_EQ(pulse.link_losses + pulse.tests, 0);
    }
  });
}

TEST_F(DmHpdBoard, dmub_notices_reach_the_connector_of_their_link) {
  struct Case {
    const char* name;
    bool null_notify;
    u32 link_index;   // 99: the link count
    bool suspending;
    const char* line;
  };
  // The first three cases are turned away for different reasons and are told apart by the message
  // each one logs.
  const Case cases[] = {
      {"null_notice", true, 0, false, "DMUB HPD callback notification was NULL"},
      {"index_at_link_count", false, 99, false, "DMUB HPD index (2)is abnormal"},
      {"skipped_while_suspending", false, 1, true, "Skip DMUB HPD IRQ callback in suspend/resume"},
      {"handled", false, 1, false, "DMUB HPD callback: link_index=1"},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[1];
    ASSERT_EQ(adev->dm.dc->link_count, 2u);
    for (const Case& c : cases) {
      dmub_notification n = {};
      n.type = static_cast<dmub_notification_type>(2);
      // Link indexes run from 0, so with two links the count itself, 2, is the first index that is
      // out of range.
      n.link_index = static_cast<u8>(c.link_index == 99 ? adev->dm.dc->link_count : c.link_index);
      adev->in_suspend = c.suspending;
      ac->base.force = DRM_FORCE_ON;   // the hot-plug work then builds an emulated sink
      clear_sinks(ac);
      const size_t from = mark();
      dmub_hpd_callback(adev, c.null_notify ? nullptr : &n);
      EXPECT_TRUE(has_line(since(from), c.line)) << c.name;
      // The connector is forced and starts without a sink, so a sink afterwards means that the
      // hot-plug work ran. That may happen for the handled notice alone.
      EXPECT_EQ(ac->dc_sink != nullptr, std::string(c.name) == "handled") << c.name;
    }
    adev->in_suspend = false;
    ac->base.force = DRM_FORCE_UNSPECIFIED;
    clear_sinks(ac);
    // Registration keeps types below the table's size with a handler.
    EXPECT_FALSE(register_dmub_notify_callback(adev, DM_DMUB_NOTIFY_TYPES, dmub_hpd_callback, true));
    // Type 3 is within the table, so it is the null handler that causes the refusal.
    EXPECT_FALSE(register_dmub_notify_callback(adev, 3, nullptr, true));
    // The last valid type is accepted, one below the type refused above. Its handler and its
    // offload flag must both be stored in that slot.
    EXPECT_TRUE(register_dmub_notify_callback(adev, DM_DMUB_NOTIFY_TYPES - 1, dmub_hpd_callback, true));
    EXPECT_EQ(adev->dm.dmub_callback[DM_DMUB_NOTIFY_TYPES - 1], dmub_hpd_callback);
    EXPECT_TRUE(adev->dm.dmub_thread_offload[DM_DMUB_NOTIFY_TYPES - 1]);
  });
}

TEST_F(DmHpdBoard, a_display_that_comes_back_gets_its_setting_committed_again) {
  struct Case {
    const char* name;
    bool connector_sink;
    bool stream_on_same_sink;
    bool committed;
  };
  // The commit depends on whether the connector's sink is the one that the CRTC's stream was made
  // for.
  const Case cases[] = {
      {"different_sink_recommits", true, false, true},
      {"same_sink_untouched", true, true, false},
      {"no_sink_untouched", false, false, false},
  };
  with_dm([&](zeduve_device* adev) {
    zeduve_dm_connector* ac = connectors(adev)[0];
    drm_device* dev = adev_to_drm(adev);
    drm_crtc* crtc = &adev->mode_info.crtcs[0]->base;
    drm_encoder* enc = nullptr;
    drm_encoder* e;
    // Takes the first encoder. The loop has no early exit, so the check for null keeps later ones
    // from replacing it.
    drm_for_each_encoder(e, dev) { if (!enc) enc = e; }
    ASSERT_NE(enc, nullptr);
    // Both sinks have the same signal and EDID, so the two can be told apart only as objects.
    dc_sink* mine = sink_with(ac->dc_link, SIGNAL_TYPE_HDMI_TYPE_A, edid_block());
    dc_sink* other = sink_with(ac->dc_link, SIGNAL_TYPE_HDMI_TYPE_A, edid_block());
    for (const Case& c : cases) {
      dc_stream_state* stream = dc_create_stream_for_sink(c.stream_on_same_sink ? mine : other);
      ASSERT_NE(stream, nullptr);
      dm_crtc_state* cur = to_dm_crtc_state(crtc->state);
      // The CRTC state owns its stream's reference. The old one is released before the pointer is
      // overwritten, so each pass leaves exactly one stream there.
      if (cur->stream) dc_stream_release(cur->stream);
      cur->stream = stream;
      ac->dc_sink = c.connector_sink ? mine : nullptr;
      // Connector, encoder and CRTC are linked by hand, because that chain leads from the
      // connector to the stream it is showing.
      ac->base.encoder = enc;
      enc->crtc = crtc;
      const drm_crtc_state* before = crtc->state;
      // Earlier passes may already have logged this refusal, so the number so far is taken first
      // and a rise is what counts.
      const size_t refused = count_lines("Restoring old state failed with -22");
      // The caller holds all modeset locks around the call, since the restore reads and may
      // replace the atomic state.
      drm_modeset_lock_all(dev);
      dm_restore_drm_connector_state(dev, &ac->base);
      drm_modeset_unlock_all(dev);
      // The stream here was never committed to the Display Core, so the
      // check may refuse the new commit; what matters is that one was made.
      const bool attempted =
          crtc->state != before || count_lines("Restoring old state failed with -22") > refused;
      EXPECT_EQ(attempted, c.committed) << c.name;
    }
    // The links made by hand are undone before the sinks are released, so the teardown follows no
    // pointer to a sink the test has given up.
    ac->dc_sink = nullptr;
    ac->base.encoder = nullptr;
    enc->crtc = nullptr;
    dc_sink_release(mine);
    dc_sink_release(other);
  });
}

}  // namespace
}  // namespace dmstart
