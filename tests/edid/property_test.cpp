// What reading an EDID does to the connector: its "EDID", "non-desktop" and
// "TILE" properties, its change counter, its tile group, and the override
// EDID that stands in for what the display sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/drm/drm_property.h"
#include "include/kernel/pci.h"
#include "tests/edid/ddc_fixture.h"

namespace {

using namespace orv;
using sim::fixtures::Bytes;

struct EdidProperty : edidtest::DdcDisplay {
  drm_connector right{};  // a second connector, for the other tile
  // The connector's value of a property.
  u64 value(drm_property* property) {
    u64 v = ~0ull;
    run([&] { EXPECT_EQ(drm_object_property_get_value(&conn.base, property, &v), 0); });
    return v;
  }
  std::string tile_text() {
    if (!conn.tile_blob_ptr) return "";
    return static_cast<const char*>(conn.tile_blob_ptr->data);
  }
  void update(const Bytes* e) {
    run([&] {
      EXPECT_EQ(drm_connector_update_edid_property(&conn, e ? reinterpret_cast<const edid*>(e->data()) : nullptr),
                0);
    });
  }
};

TEST_F(EdidProperty, ddc_read_sets_the_edid_blob_and_only_a_changed_edid_counts) {
  probe(sim::fixtures::edid_hdmi_tv());  // base block and a CTA extension
  ASSERT_EQ(got.size(), 256u);
  ASSERT_NE(conn.edid_blob_ptr, nullptr);
  EXPECT_EQ(conn.edid_blob_ptr->length, 256u);
  EXPECT_EQ(std::memcmp(conn.edid_blob_ptr->data, got.data(), 256), 0);
  EXPECT_EQ(value(dev.mode_config.edid_property), conn.edid_blob_ptr->base.id);
  EXPECT_EQ(conn.epoch_counter, 0u);
  EXPECT_GT(conn.display_info.width_mm, 0u);

  probe(sim::fixtures::edid_hdmi_tv());
  EXPECT_EQ(conn.epoch_counter, 0u);  // the same EDID again

  show();
  const std::string log = run([&] {
    edid* e = drm_edid_get_via_ddc(&conn, &adap);
    kfree(e);
  });
  EXPECT_EQ(conn.epoch_counter, 0u);
  eeprom.data = sim::fixtures::edid_laptop_panel();
  const std::string changed = run([&] { kfree(drm_edid_get_via_ddc(&conn, &adap)); });
  EXPECT_EQ(conn.epoch_counter, 1u);
  EXPECT_NE(changed.find("[CONNECTOR:" + std::to_string(conn.base.id) + ":HDMI-A-1] Edid was changed.\n"),
            std::string::npos)
      << changed;
  EXPECT_NE(changed.find("Updating change counter to 1\n"), std::string::npos);
  EXPECT_EQ(conn.edid_blob_ptr->length, 128u);
}

TEST_F(EdidProperty, unplugged_display_clears_the_blobs_and_the_display_info) {
  probe(sim::fixtures::edid_dp_tiled_monitor());
  ASSERT_NE(conn.edid_blob_ptr, nullptr);
  ASSERT_TRUE(conn.has_tile);
  ASSERT_NE(conn.tile_group, nullptr);
  EXPECT_NE(value(dev.mode_config.tile_property), 0u);

  bus.detach(0x50);  // unplugged: nothing answers on the bus
  probe(sim::fixtures::edid_dp_tiled_monitor());
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(conn.edid_blob_ptr, nullptr);
  EXPECT_EQ(conn.tile_blob_ptr, nullptr);
  EXPECT_EQ(value(dev.mode_config.edid_property), 0u);
  EXPECT_EQ(value(dev.mode_config.tile_property), 0u);
  EXPECT_FALSE(conn.has_tile);
  EXPECT_EQ(conn.tile_group, nullptr);
  EXPECT_EQ(conn.display_info.width_mm, 0u);
}

TEST_F(EdidProperty, tiled_monitor_gives_the_tile_text_and_one_group_for_both_tiles) {
  // The monitor's two tiles on two connectors of one device: the second
  // connector's tile block names the same topology, so it joins the group.
  run([&] { ASSERT_EQ(edidtest::edid_device::add_connector(&dev, &right, DRM_MODE_CONNECTOR_DisplayPort), 0); });
  const Bytes left_edid = sim::fixtures::edid_dp_tiled_monitor();
  update(&left_edid);
  ASSERT_NE(conn.tile_group, nullptr);
  const int id = conn.tile_group->id;
  EXPECT_EQ(id, 1);
  EXPECT_EQ(tile_text(), "1:1:2:1:0:0:2560:2880");

  // The same display read again keeps its group and its single reference.
  update(&left_edid);
  EXPECT_EQ(conn.tile_group->id, id);
  EXPECT_EQ(kref_read(&conn.tile_group->refcount), 1u);

  // The right tile: location (1, 0) in the same topology.
  const Bytes base(left_edid.begin(), left_edid.begin() + 128);
  const Bytes right_edid =
      sim::fixtures::join(base, {sim::fixtures::displayid_block({sim::fixtures::displayid_tile_block(2, 1, 1, 0, 2560, 2880)})});
  run([&] {
    EXPECT_EQ(drm_connector_update_edid_property(&right, reinterpret_cast<const edid*>(right_edid.data())), 0);
  });
  ASSERT_TRUE(right.has_tile);
  EXPECT_EQ(right.tile_group, conn.tile_group);
  EXPECT_EQ(kref_read(&conn.tile_group->refcount), 2u);
  ASSERT_NE(right.tile_blob_ptr, nullptr);
  EXPECT_STREQ(static_cast<const char*>(right.tile_blob_ptr->data), "1:1:2:1:1:0:2560:2880");

  // A display without tiles on the left: its reference goes, the group stays.
  const Bytes plain = sim::fixtures::edid_laptop_panel();
  update(&plain);
  EXPECT_EQ(conn.tile_group, nullptr);
  EXPECT_EQ(tile_text(), "");
  EXPECT_EQ(kref_read(&right.tile_group->refcount), 1u);
}

TEST_F(EdidProperty, override_replaces_what_the_display_sends_and_survives_updates) {
  const Bytes panel = sim::fixtures::edid_laptop_panel();
  update(&panel);
  conn.override_edid = true;
  eeprom.data = sim::fixtures::edid_hdmi_tv();
  probe(sim::fixtures::edid_hdmi_tv());
  EXPECT_EQ(got, panel);  // the override, not the television
  EXPECT_EQ(conn.edid_blob_ptr->length, 128u);

  // An update while the override is set changes nothing.
  update(nullptr);
  ASSERT_NE(conn.edid_blob_ptr, nullptr);
  EXPECT_EQ(std::memcmp(conn.edid_blob_ptr->data, panel.data(), 128), 0);

  show();
  int added = 0;
  const std::string log = run([&] { added = drm_edid_override_connector_update(&conn); });
  EXPECT_GT(added, 0);
  EXPECT_NE(log.find("[CONNECTOR:" + std::to_string(conn.base.id) + ":HDMI-A-1] adding " + std::to_string(added) +
                     " modes via fallback override/firmware EDID\n"),
            std::string::npos)
      << log;

  conn.override_edid = false;
  run([&] {
    EXPECT_EQ(drm_edid_get_override(&conn), nullptr);
    EXPECT_EQ(drm_edid_override_connector_update(&conn), 0);
  });
}

TEST_F(EdidProperty, switcheroo_read_needs_a_device_on_the_pci_bus) {
  eeprom.data = sim::fixtures::edid_laptop_panel();
  edid* e = reinterpret_cast<edid*>(1);
  const std::string log = run([&] { e = drm_edid_get_switcheroo(&conn, &adap); });
  EXPECT_EQ(e, nullptr);
  EXPECT_NE(log.find("edidtest 0000:01:00.0: drm_WARN_ON_ONCE(!((dev->dev)->bus == &pci_bus_type))"),
            std::string::npos)
      << log;

  device.parent.bus = &pci_bus_type;
  run([&] {
    e = drm_edid_get_switcheroo(&conn, &adap);
    EXPECT_NE(e, nullptr);
    kfree(e);
  });
  device.parent.bus = nullptr;
  EXPECT_NE(conn.edid_blob_ptr, nullptr);
}

}  // namespace
