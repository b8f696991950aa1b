// Connectors: names and numbers, limits, the deferred free, and the
// connector properties with their name tables.
#include <algorithm>
#include <string>

#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_sysfs.h"
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// Shared by the tests in this file. The connector-number test reads absolute totals and never
// resets it, so it needs a zero start; the walk test sets it to zero itself.
int destroyed = 0;
// Stands in for a driver's destroy hook. The cleanup has to come before kfree because it still
// works on the connector's own memory.
void counting_destroy(drm_connector* c) {
  destroyed++;
  drm_connector_cleanup(c);
  kfree(c);
}
constexpr drm_connector_funcs kCountedFuncs = {.fill_modes = connector_fill_modes, .destroy = counting_destroy};

// On success the caller gets a bare pointer to a connector that the device's list keeps alive.
// When init refuses, the memory is freed directly and not through the destroy hook, so a failed
// attempt does not raise the destroyed count.
drm_connector* new_connector(drm_device* dev, int type) {
  auto* c = static_cast<drm_connector*>(kzalloc(sizeof(drm_connector), GFP_KERNEL));
  if (drm_connector_init(dev, c, &kCountedFuncs, type)) {
    kfree(c);
    return nullptr;
  }
  return c;
}

// Follows one device from its first connector to the limit and back to none, checking that a freed
// number is handed out again and that a refused connector leaves the count alone.
TEST_F(KmsTest, connector_numbers_are_reused_and_indices_end_at_32) {
  on_board([&] {
    make_device();
    drm_connector* a = new_connector(dev, DRM_MODE_CONNECTOR_HDMIA);
    drm_connector* b = new_connector(dev, DRM_MODE_CONNECTOR_HDMIA);
    EXPECT_STREQ(a->name, "HDMI-A-1");
    EXPECT_STREQ(b->name, "HDMI-A-2");
    drm_connector_put(a);  // the last reference: destroyed at once
    EXPECT_EQ(destroyed, 1);
    drm_connector* c = new_connector(dev, DRM_MODE_CONNECTOR_HDMIA);
    // Destroying a gave number 1 back while b still holds 2, so the new connector takes the lowest
    // free number and not 3.
    EXPECT_STREQ(c->name, "HDMI-A-1");
    drm_connector* v = new_connector(dev, DRM_MODE_CONNECTOR_VIRTUAL);
    EXPECT_EQ(v->properties.count, 4) << "a virtual connector has no EDID property";
    EXPECT_NE(v->properties.properties[0], dev->mode_config.edid_property);
    while (dev->mode_config.num_connector < 32) ASSERT_NE(new_connector(dev, DRM_MODE_CONNECTOR_VGA), nullptr);
    // b, c and v were live before the loop, which added 29 VGA connectors to reach 32. The next
    // init must fail, and new_connector turns that into a null pointer.
    EXPECT_EQ(new_connector(dev, DRM_MODE_CONNECTOR_VGA), nullptr) << "the 33rd connector";
    EXPECT_EQ(dev->mode_config.num_connector, 32);
    drm_dev_put(dev);  // the cleanup drops every connector
    dev = nullptr;
    // One destroy for a plus the 32 connectors that were live at the last put. The refused one is
    // not among them.
    EXPECT_EQ(destroyed, 33);
    drm_core_exit();
  });
}

// Dropping the last reference during a list walk must not run the destroy hook there and then; the
// test separates the moment of the drop from the moment of the free.
TEST_F(KmsTest, a_last_reference_dropped_in_a_walk_is_freed_by_the_work_item) {
  on_board([&] {
    make_device();
    // Needed because the counter lives at namespace scope and the exact values below are counted
    // from here.
    destroyed = 0;
    drm_connector* a = new_connector(dev, DRM_MODE_CONNECTOR_DisplayPort);
    new_connector(dev, DRM_MODE_CONNECTOR_DisplayPort);
    drm_connector_list_iter iter;
    drm_connector_list_iter_begin(dev, &iter);
    drm_connector* c = drm_connector_list_iter_next(&iter);
    ASSERT_EQ(c, a);
    drm_connector_put(a);  // the list's reference; the walk still holds one
    // Stepping on releases the walk's reference on a, which is now the last one. The iterator
    // moves to the second connector and holds that instead.
    drm_connector_list_iter_next(&iter);
    EXPECT_EQ(destroyed, 0) << "not freed inside the walk";
    drm_connector_list_iter_end(&iter);
    // The free runs from a work item, so without this wait the next line could read the count
    // before the hook has run.
    flush_work(&dev->mode_config.connector_free_work);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dev->mode_config.num_connector, 1);
    drm_dev_put(dev);
    dev = nullptr;
    drm_core_exit();
  });
}

// Runs one connector through its optional properties, the name lookups and the sysfs entry points.
// The steps share the connector, so later ones see the state that earlier ones left.
TEST_F(KmsTest, connector_properties_and_their_texts) {
  const std::string board = on_board([&] {
    // Properties are made while the device is set up, before registration.
    make_device();
    make_display();
    drm_connector* c = &disp->connector[0];
    // A mask with a single mode offers no choice and is refused. The next one, 0x10, has its bit
    // above the last scaling mode.
    EXPECT_EQ(drm_connector_attach_scaling_mode_property(c, 1), -EINVAL);
    EXPECT_EQ(drm_connector_attach_scaling_mode_property(c, 0x10), -EINVAL);
    // 0xa is binary 1010, so bits 1 and 3 are set. That gives two enum entries, and the lower bit,
    // Full, comes first in the list.
    EXPECT_EQ(drm_connector_attach_scaling_mode_property(c, 0xa), 0);
    drm_property_enum* e = list_first_entry(&c->scaling_mode_property->enum_list, drm_property_enum, head);
    EXPECT_STREQ(e->name, "Full");
    EXPECT_EQ(c->scaling_mode_property->num_values, 2u);
    // "vrr_capable": set only on a connector that has it.
    drm_connector_set_vrr_capable(&disp->connector[1], true);
    // The setter was called on a connector that never had the property attached; it must neither
    // create it nor fail.
    EXPECT_EQ(disp->connector[1].vrr_capable_property, nullptr);
    ASSERT_EQ(drm_connector_attach_vrr_capable_property(c), 0);
    // Starts at a value the property cannot have, so reading 0 below proves that the getter wrote
    // it.
    u64 vrr = 7;
    ASSERT_EQ(drm_object_property_get_value(&c->base, c->vrr_capable_property, &vrr), 0);
    EXPECT_EQ(vrr, 0u);
    drm_connector_set_vrr_capable(c, true);
    ASSERT_EQ(drm_object_property_get_value(&c->base, c->vrr_capable_property, &vrr), 0);
    EXPECT_EQ(vrr, 1u);
    // TILE text.
    const u8 topology[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    c->tile_group = drm_tile_group_create(dev, topology);
    ASSERT_NE(c->tile_group, nullptr);
    // The lookup matches on the topology bytes and takes a reference of its own, which the put
    // below gives back; the connector's group stays alive.
    drm_tile_group* found = drm_tile_group_get(dev, topology);
    EXPECT_EQ(found, c->tile_group);
    drm_tile_group_put(dev, found);
    c->has_tile = true;
    c->tile_is_single_monitor = true;
    c->num_h_tile = 2;
    c->num_v_tile = 1;
    c->tile_h_loc = 1;
    c->tile_v_loc = 0;
    c->tile_h_size = 1920;
    c->tile_v_size = 2160;
    ASSERT_EQ(drm_connector_set_tile_property(c), 0);
    // The fields are group id, single-monitor flag, tile counts across and down, tile position
    // across and down, then tile width and height, joined by colons.
    const std::string expect = std::to_string(c->tile_group->id) + ":1:2:1:1:0:1920:2160";
    ASSERT_NE(c->tile_blob_ptr, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(c->tile_blob_ptr->data)), expect);
    // The blob's length includes the terminating NUL, hence one more than the string's size.
    EXPECT_EQ(c->tile_blob_ptr->length, expect.size() + 1);
    u64 v;
    ASSERT_EQ(drm_object_property_get_value(&c->base, dev->mode_config.tile_property, &v), 0);
    EXPECT_EQ(v, c->tile_blob_ptr->base.id);
    // Without a tile the same call takes the blob away and sets the property to 0, so userspace is
    // not left with a stale blob id.
    c->has_tile = false;
    ASSERT_EQ(drm_connector_set_tile_property(c), 0);
    EXPECT_EQ(c->tile_blob_ptr, nullptr);
    ASSERT_EQ(drm_object_property_get_value(&c->base, dev->mode_config.tile_property, &v), 0);
    EXPECT_EQ(v, 0u);
    // The DisplayPort subconnector follows the downstream port while
    // connected and is Unknown otherwise.
    drm_connector_attach_subconnector_property(c);
    const u8 branch_dpcd[DP_RECEIVER_CAP_SIZE] = {0x12, 0, 0, 0, 0, 0x11};
    const u8 hdmi_port[4] = {DP_DS_PORT_TYPE_HDMI, 0, 0, 0};
    drm_dp_set_subconnector_property(c, connector_status_connected, branch_dpcd, hdmi_port);
    ASSERT_EQ(drm_object_property_get_value(&c->base, dev->mode_config.dp_subconnector_property, &v), 0);
    EXPECT_EQ(v, static_cast<u64>(DRM_MODE_SUBCONNECTOR_HDMIA));
    // The port data is the same as in the call before; the status alone turns the answer into
    // Unknown.
    drm_dp_set_subconnector_property(c, connector_status_disconnected, branch_dpcd, hdmi_port);
    ASSERT_EQ(drm_object_property_get_value(&c->base, dev->mode_config.dp_subconnector_property, &v), 0);
    EXPECT_EQ(v, static_cast<u64>(DRM_MODE_SUBCONNECTOR_Unknown));
    // Panel orientation: the first one given stays.
    EXPECT_EQ(drm_connector_set_panel_orientation(c, DRM_MODE_PANEL_ORIENTATION_LEFT_UP), 0);
    // The call reports success although the orientation is ignored, so a caller cannot tell from
    // the result which value is in force.
    EXPECT_EQ(drm_connector_set_panel_orientation(c, DRM_MODE_PANEL_ORIENTATION_NORMAL), 0);
    EXPECT_EQ(c->display_info.panel_orientation, DRM_MODE_PANEL_ORIENTATION_LEFT_UP);
    EXPECT_STREQ(drm_get_dpms_name(7), "(unknown)");
    EXPECT_STREQ(drm_get_dpms_name(2), "Suspend");
    EXPECT_STREQ(drm_connector_status_name(3), "unknown");
    EXPECT_STREQ(drm_get_dp_subconnector_name(18), "Wireless");
    EXPECT_STREQ(drm_get_tv_select_name(9), "SCART");
    EXPECT_STREQ(drm_get_connector_force_name(3), "digital");
    EXPECT_STREQ(drm_get_connector_type_name(20), "USB");
    // Unlike the DPMS lookup, which falls back to a text, an unknown connector type gives a null
    // pointer that callers have to handle.
    EXPECT_EQ(drm_get_connector_type_name(21), nullptr);
    ASSERT_EQ(drm_mode_create_hdmi_colorspace_property(c), 0);
    EXPECT_EQ(c->colorspace_property->num_values, 13u);
    const u32 formats[2] = {0x100a, 0x1013};
    // A count without an array is an error, and the valid call after it shows that the refusal did
    // no harm.
    EXPECT_EQ(drm_display_info_set_bus_formats(&c->display_info, nullptr, 2), -EINVAL);
    EXPECT_EQ(drm_display_info_set_bus_formats(&c->display_info, formats, 2), 0);
    EXPECT_EQ(c->display_info.bus_formats[1], 0x1013u);
    // Device-class records.
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    EXPECT_STREQ(dev_name(c->kdev), "card0-HDMI-A-1");
    // The store returns the whole length, newline included, which tells the writer that everything
    // was consumed.
    EXPECT_EQ(drm_sysfs_status_store(c, "on\n", 3), 3);
    EXPECT_EQ(c->force, DRM_FORCE_ON);
    // Taken after the first "on", so the checks below count just the probes caused by the later
    // writes.
    const int probes = log.probes;
    EXPECT_EQ(drm_sysfs_status_store(c, "on", 2), 2);
    EXPECT_EQ(log.probes, probes) << "an unchanged force does not reprobe";
    // This changes the force from on back to automatic detection, so exactly one more probe
    // follows.
    EXPECT_EQ(drm_sysfs_status_store(c, "detect", 6), 6);
    EXPECT_EQ(log.probes, probes + 1);
    EXPECT_EQ(drm_sysfs_status_store(c, "maybe", 5), -EINVAL);
    char buf[16];
    EXPECT_EQ(drm_sysfs_edid_read(c, buf, 1000, 16), 0);
    drm_minor m{};
    m.index = 128;
    m.type = DRM_MINOR_RENDER;
    m.dev = dev;
    device* kdev = drm_sysfs_minor_alloc(&m);
    ASSERT_FALSE(IS_ERR(kdev));
    EXPECT_STREQ(dev_name(kdev), "renderD128");
    // A device number keeps the major above bit 20 and the minor below it: major 226 with minor
    // 128.
    EXPECT_EQ(kdev->devt, (226u << 20) | 128u);
    put_device(kdev);
    c->tile_group = nullptr;
    down();
  });
  // Exactly two warnings are expected from the whole run, so a step added above that warns has to
  // change this number.
  EXPECT_EQ(count_of(board, "WARNING"), 2) << board;
}

// A property as text: name, "!" when immutable, then its range or its enum
// entries in order.
std::string describe(const drm_property* p) {
  // A property that was never made shows up as a text mismatch in the table check and not as a
  // null dereference.
  if (!p) return "(none)";
  std::string s = std::string(p->name) + ((p->flags & DRM_MODE_PROP_IMMUTABLE) ? "!" : "");
  // A range property keeps its minimum and maximum in the first two values, as in "left margin
  // 0..100", and has no entries to list.
  if (p->flags & DRM_MODE_PROP_RANGE) return s + " " + std::to_string(p->values[0]) + ".." + std::to_string(p->values[1]);
  drm_property_enum* e;
  list_for_each_entry(e, &p->enum_list, head) s += " " + std::to_string(e->value) + "=" + e->name;
  return s;
}

// The device-wide connector properties: each made once with its entries,
// and the TV margins attached to a connector at 0.
TEST_F(KmsTest, device_wide_connector_properties_are_made_once_with_their_entries) {
  // The create calls have to come before the table, because each row copies a property pointer out
  // of mode_config when the table is built.
  on_board([&] {
    make_device();
    make_display();
    drm_mode_config* mc = &dev->mode_config;
    const char* const tv_modes[] = {"NTSC", "PAL", "SECAM"};
    ASSERT_EQ(drm_mode_create_dvi_i_properties(dev), 0);
    ASSERT_EQ(drm_mode_create_tv_properties(dev, 3, tv_modes), 0);
    ASSERT_EQ(drm_mode_create_aspect_ratio_property(dev), 0);
    ASSERT_EQ(drm_mode_create_content_type_property(dev), 0);
    ASSERT_EQ(drm_mode_create_suggested_offset_properties(dev), 0);
    const struct {
      drm_property* prop;
      const char* text;
    } rows[] = {
        {mc->dvi_i_select_subconnector_property, "select subconnector 0=Automatic 3=DVI-D 4=DVI-A"},
        {mc->dvi_i_subconnector_property, "subconnector! 0=Unknown 3=DVI-D 4=DVI-A"},
        {mc->tv_select_subconnector_property, "select subconnector 0=Automatic 5=Composite 6=SVIDEO 8=Component 9=SCART"},
        {mc->tv_subconnector_property, "subconnector! 0=Unknown 5=Composite 6=SVIDEO 8=Component 9=SCART"},
        {mc->tv_left_margin_property, "left margin 0..100"},
        {mc->tv_right_margin_property, "right margin 0..100"},
        {mc->tv_top_margin_property, "top margin 0..100"},
        {mc->tv_bottom_margin_property, "bottom margin 0..100"},
        {mc->tv_mode_property, "mode 0=NTSC 1=PAL 2=SECAM"},
        {mc->tv_brightness_property, "brightness 0..100"},
        {mc->tv_contrast_property, "contrast 0..100"},
        {mc->tv_flicker_reduction_property, "flicker reduction 0..100"},
        {mc->tv_overscan_property, "overscan 0..100"},
        {mc->tv_saturation_property, "saturation 0..100"},
        {mc->tv_hue_property, "hue 0..100"},
        {mc->aspect_ratio_property, "aspect ratio 0=Automatic 1=4:3 2=16:9"},
        {mc->content_type_property, "content type 0=No Data 1=Graphics 2=Photo 3=Cinema 4=Game"},
        {mc->suggested_x_property, "suggested X! 0..4294967295"},
        {mc->suggested_y_property, "suggested Y! 0..4294967295"},
    };
    for (const auto& r : rows) EXPECT_EQ(describe(r.prop), r.text);
    // A second call keeps what the first made.
    drm_property* const before[] = {mc->dvi_i_select_subconnector_property, mc->tv_mode_property,
                                    mc->tv_left_margin_property, mc->aspect_ratio_property,
                                    mc->content_type_property, mc->suggested_x_property};
    ASSERT_EQ(drm_mode_create_dvi_i_properties(dev), 0);
    // Passes one mode name where the first call passed three. If the property were made again, its
    // text would shrink to "mode 0=NTSC", which the check after the pointer comparison would
    // catch.
    ASSERT_EQ(drm_mode_create_tv_properties(dev, 1, tv_modes), 0);
    ASSERT_EQ(drm_mode_create_tv_margin_properties(dev), 0);
    ASSERT_EQ(drm_mode_create_aspect_ratio_property(dev), 0);
    ASSERT_EQ(drm_mode_create_content_type_property(dev), 0);
    ASSERT_EQ(drm_mode_create_suggested_offset_properties(dev), 0);
    drm_property* const after[] = {mc->dvi_i_select_subconnector_property, mc->tv_mode_property,
                                   mc->tv_left_margin_property, mc->aspect_ratio_property,
                                   mc->content_type_property, mc->suggested_x_property};
    // Compares addresses and not contents, so a property replaced by an identical copy fails too.
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), after));
    EXPECT_EQ(describe(mc->tv_mode_property), "mode 0=NTSC 1=PAL 2=SECAM");
    // The margins go on a connector at 0.
    drm_connector* c = &disp->connector[0];
    drm_connector_attach_tv_margin_properties(c);
    for (drm_property* m : {mc->tv_left_margin_property, mc->tv_right_margin_property, mc->tv_top_margin_property,
                            mc->tv_bottom_margin_property}) {
      u64 v = 7;
      // The result matters as much as the value: the lookup succeeds when the property is attached
      // to this connector, and the 7 must be overwritten.
      EXPECT_EQ(drm_object_property_get_value(&c->base, m, &v), 0) << m->name;
      EXPECT_EQ(v, 0u) << m->name;
    }
  });
}

// The "modes" attribute lists the probed mode names a line each, within one
// page; the connector status event checks that the property belongs to the
// connector (a warning otherwise) and is logged.
TEST_F(KmsTest, modes_attribute_and_connector_status_event) {
  const std::string board = on_board([&] {
    make_device();
    make_display();
    drm_connector* c = &disp->connector[0];
    // The two properties have the same kind and limits; they differ in that just the first is
    // attached to the connector, which is what the status event tests.
    drm_property* attached = drm_property_create_range(dev, 0, "attached", 0, 10);
    drm_property* other = drm_property_create_range(dev, 0, "other", 0, 10);
    drm_object_attach_property(&c->base, attached, 1);
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    // Appends at the tail, so the attribute must print the names in the order they were added.
    // Copying one byte less than the array leaves the last byte as the terminator.
    auto add_mode = [&](const char* name) {
      drm_display_mode* m = drm_mode_create(dev);
      ::strncpy(m->name, name, sizeof(m->name) - 1);
      list_add_tail(&m->head, &c->modes);
    };
    // The 64 bytes after the page serve as a guard area, filled with a pattern before the overflow
    // case.
    auto* page = static_cast<char*>(kzalloc(4096 + 64, GFP_KERNEL));
    EXPECT_EQ(drm_sysfs_modes_show(c, page), 0) << "no modes, no lines";
    for (const char* name : {"1920x1080", "1280x720", "640x480i"}) add_mode(name);
    const std::string three = "1920x1080\n1280x720\n640x480i\n";
    // The return value is the text length without the terminator: 10 + 9 + 9 = 28 bytes.
    EXPECT_EQ(drm_sysfs_modes_show(c, page), static_cast<long>(three.size()));
    EXPECT_EQ(std::string(page), three);
    // 500 more lines of 10 bytes do not fit a page: the text stops inside it.
    for (int i = 0; i < 500; i++) add_mode("3840x2160");
    ::memset(page + 4096, 0x5A, 64);
    const long n = drm_sysfs_modes_show(c, page);
    // The full text would be 28 + 500 * 10 = 5028 bytes. Whole lines fit up to 28 + 406 * 10 =
    // 4088, so the lower bound accepts a stop at a line end as well as a cut inside the next line.
    EXPECT_GT(n, 4080);
    EXPECT_LE(n, 4096);
    std::string full = three;
    for (int i = 0; i < 500; i++) full += "3840x2160\n";
    EXPECT_EQ(std::string(page, static_cast<size_t>(n)), full.substr(0, static_cast<size_t>(n)));
    EXPECT_EQ(static_cast<u8>(page[4096]), 0x5Au) << "nothing past the page";
    kfree(page);

    // The event is logged as a debug message, so both the console level and the debug mask must
    // let it through before the calls.
    console_set_level(8);
    drm_debug_mask = DRM_UT_CORE;
    drm_sysfs_connector_status_event(c, attached);
    EXPECT_EQ(machine.board().find("WARNING"), std::string::npos) << "an attached property";
    // This property is not attached, so the call warns, yet it still logs its event; the count of
    // two below depends on that.
    drm_sysfs_connector_status_event(c, other);
    drm_debug_mask = 0;
    console_set_level(6);
    down();
  });
  size_t events = 0;
  for (size_t at = board.find("generating connector status event\n"); at != std::string::npos;
       at = board.find("generating connector status event\n", at + 1))
    ++events;
  EXPECT_EQ(events, 2u) << board;
  // The search for the warning starts at the first event, so a warning printed earlier cannot
  // satisfy the check.
  const size_t first_event = board.find("generating connector status event\n");
  EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/drm_sysfs", first_event), std::string::npos) << board;
}

}  // namespace
