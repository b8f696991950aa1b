// Connector and CRTC values that live in the atomic states: the link status
// setter, "max bpc", HDR metadata comparison, the AVI content type, the
// rotated viewport check, and property reads that answer from the state.
#include "include/drm/drm_property.h"
#include "include/video/hdmi.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

constexpr u32 NR_GETCONNECTOR = 0xA7;

// The setter is called with no lock held, and the lock check after it shows that the connection
// mutex is free again when it returns. The rest of the test compares two copies of one value: the
// one in the connector's state and the one in its property array.
TEST_F(AtomicTest, link_status_setter_writes_the_state_and_getconnector_reads_it_back) {
  on_board([&] {
    up_atomic();
    drm_connector* conn = &ad->connector[0];
    drm_connector_set_link_status_property(conn, DRM_MODE_LINK_STATUS_BAD);
    EXPECT_EQ(conn->state->link_status, DRM_MODE_LINK_STATUS_BAD);
    EXPECT_FALSE(drm_modeset_is_locked(&dev->mode_config.connection_mutex));

    // GETCONNECTOR lists the connector's properties with their values; the
    // "link-status" value is the state's, not the value stored at attach.
    drm_file* file = drm_open_minor(0);
    auto* ids = user<u32>(16 * sizeof(u32));
    auto* values = user<u64>(16 * sizeof(u64));
    drm_mode_get_connector rec{};
    rec.connector_id = conn->base.id;
    // As input this is the capacity of both arrays, and after the request it is read back as the
    // number of properties. That number can exceed 16, so the loop below also stops at the array
    // size.
    rec.count_props = 16;
    rec.props_ptr = addr(ids);
    rec.prop_values_ptr = addr(values);
    // Marks the end of the log so far, so that the search for a warning sees just what the request
    // prints.
    const size_t before = machine.board().size();
    ASSERT_EQ(request(file, NR_GETCONNECTOR, &rec), 0);
    const std::string log = machine.board().substr(before);
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;  // read under the connection lock
    bool seen = false;
    for (u32 i = 0; i < rec.count_props && i < 16; i++) {
      // Properties are matched by object id, since the test relies on no fixed position in the
      // list.
      if (ids[i] != dev->mode_config.link_status_property->base.id) continue;
      seen = true;
      EXPECT_EQ(values[i], static_cast<u64>(DRM_MODE_LINK_STATUS_BAD));
    }
    // Without this flag the loop would pass silently if the property were missing from the list.
    EXPECT_TRUE(seen);
    // Starts at a value that is neither GOOD nor BAD, so a property missing from the array fails
    // the comparison below.
    u64 stored = ~0ull;
    for (int i = 0; i < conn->properties.count; i++)
      if (conn->properties.properties[i] == dev->mode_config.link_status_property) stored = conn->properties.values[i];
    EXPECT_EQ(stored, static_cast<u64>(DRM_MODE_LINK_STATUS_GOOD));
    drm_release_file(file);
    down_atomic();
  });
}

TEST_F(AtomicTest, max_bpc_sets_the_current_state_requested_and_effective_maximum) {
  on_board([&] {
    up_atomic();
    drm_connector* conn = &ad->connector[0];
    // The arguments are the lowest and highest depth offered. Attaching puts the highest, 12, into
    // both fields of the state that is already current.
    ASSERT_EQ(drm_connector_attach_max_bpc_property(conn, 8, 12), 0);
    EXPECT_EQ(conn->state->max_requested_bpc, 12);
    EXPECT_EQ(conn->state->max_bpc, 12);
    down_atomic();
  });
}

TEST_F(AtomicTest, hdr_metadata_equal_compares_presence_length_and_bytes) {
  on_board([&] {
    up_atomic();
    const u8 a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
    // ba and ba2 are separate blobs with equal bytes, so the row that pairs them passes only if
    // contents are compared and not pointers.
    drm_property_blob* ba = drm_property_create_blob(dev, 4, a);
    drm_property_blob* ba2 = drm_property_create_blob(dev, 4, a);
    drm_property_blob* bb = drm_property_create_blob(dev, 4, b);
    // Three bytes taken from the front of a: the common bytes match, and the length alone makes it
    // differ.
    drm_property_blob* shorter = drm_property_create_blob(dev, 3, a);
    drm_connector_state x{}, y{};
    struct row {
      drm_property_blob *old_blob, *new_blob;
      bool equal;
    } rows[] = {
        {nullptr, nullptr, true}, {ba, nullptr, false}, {nullptr, ba, false},
        {ba, ba2, true},          {ba, bb, false},      {ba, shorter, false},
    };
    for (const row& r : rows) {
      // The states borrow the blob pointers and take no references, so one put per blob at the end
      // is enough.
      x.hdr_output_metadata = r.old_blob;
      y.hdr_output_metadata = r.new_blob;
      EXPECT_EQ(drm_connector_hdr_metadata_equal(&x, &y), r.equal) << (&r - rows);
    }
    for (drm_property_blob* blob : {ba, ba2, bb, shorter}) drm_property_blob_put(blob);
    down_atomic();
  });
}

// NO_DATA and GRAPHICS give the same content type, and the itc flag is what tells them apart.
TEST(ConnectorState, avi_content_type_maps_the_property_and_sets_it_content) {
  struct row {
    u32 property;
    hdmi_content_type type;
    bool itc;
  } rows[] = {
      {DRM_MODE_CONTENT_TYPE_NO_DATA, HDMI_CONTENT_TYPE_GRAPHICS, false},
      {DRM_MODE_CONTENT_TYPE_GRAPHICS, HDMI_CONTENT_TYPE_GRAPHICS, true},
      {DRM_MODE_CONTENT_TYPE_PHOTO, HDMI_CONTENT_TYPE_PHOTO, true},
      {DRM_MODE_CONTENT_TYPE_CINEMA, HDMI_CONTENT_TYPE_CINEMA, true},
      {DRM_MODE_CONTENT_TYPE_GAME, HDMI_CONTENT_TYPE_GAME, true},
  };
  for (const row& r : rows) {
    drm_connector_state s{};
    s.content_type = r.property;
    hdmi_avi_infoframe frame{};
    // Both fields start from other values than expected, so one that the call leaves untouched is
    // noticed. In the GAME row the type already matches, and there itc alone shows the write.
    frame.content_type = HDMI_CONTENT_TYPE_GAME;
    frame.itc = !r.itc;
    drm_hdmi_avi_infoframe_content_type(&frame, &s);
    EXPECT_EQ(frame.content_type, r.type) << r.property;
    EXPECT_EQ(frame.itc, r.itc) << r.property;
  }
}

TEST_F(AtomicTest, viewport_check_swaps_the_sizes_for_a_quarter_turned_primary) {
  on_board([&] {
    up_atomic();
    // A 1080x1920 framebuffer shows a 1920x1080 mode only when the primary
    // plane is turned by 90 or 270 degrees.
    drm_framebuffer fb{};
    fb.width = 1080;
    fb.height = 1920;
    drm_display_mode mode{};
    mode.h_display = 1920;
    mode.v_display = 1080;
    struct row {
      unsigned int rotation;
      int ret;
    } rows[] = {
        {DRM_MODE_ROTATE_0, -ENOSPC},
        {DRM_MODE_ROTATE_90, 0},
        {DRM_MODE_ROTATE_180, -ENOSPC},
        {DRM_MODE_ROTATE_270, 0},
    };
    for (const row& r : rows) {
      // The check gets no rotation argument and takes it from the primary plane's current state.
      // At 0 degrees the width 1920 exceeds 1080 and gives -ENOSPC; at 90 the mode counts as
      // 1080x1920 and fits exactly.
      ad->primary[0].state->rotation = r.rotation;
      EXPECT_EQ(drm_crtc_check_viewport(&ad->crtc[0], 0, 0, &mode, &fb), r.ret) << r.rotation;
    }
    // The loop leaves the plane at 270 degrees. Unturned, a framebuffer of exactly the mode's size
    // must pass.
    ad->primary[0].state->rotation = DRM_MODE_ROTATE_0;
    fb.width = 1920;
    fb.height = 1080;
    EXPECT_EQ(drm_crtc_check_viewport(&ad->crtc[0], 0, 0, &mode, &fb), 0);
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
