// Property set and get through the atomic interface.
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// Sets a property in a fresh transaction, then reads what the new state got
// by making it current.
TEST_F(AtomicTest, plane_geometry_properties_round_trip_through_the_state) {
  on_board([&] {
    up_atomic();
    drm_mode_config* c = &dev->mode_config;
    struct row {
      drm_property* prop;
      u64 value;
      u64 read_back;
    };
    // The CRTC rows are whole pixels and the source rows are 16.16 fixed point, so a source width
    // of 640 is passed as 640 << 16 = 41943040.
    const row rows[] = {
        {c->prop_crtc_x, static_cast<u64>(-5), static_cast<u64>(-5)},  // signed, sign-extended on read
        {c->prop_crtc_y, 7, 7},
        {c->prop_crtc_w, 640, 640},
        {c->prop_crtc_h, 480, 480},
        {c->prop_src_x, 1u << 16, 1u << 16},
        {c->prop_src_y, 2u << 16, 2u << 16},
        {c->prop_src_w, 640u << 16, 640u << 16},
        {c->prop_src_h, 480u << 16, 480u << 16},
    };
    drm_plane* plane = &ad->overlay;
    for (const row& r : rows) {
      SCOPED_TRACE(r.prop->name);
      // Each row gets its own transaction, which starts from the plane's current state, the one
      // made current by the row before.
      drm_atomic_state* s = begin();
      ASSERT_EQ(drm_atomic_set_property(s, nullptr, &plane->base, r.prop, r.value), 0);
      // Swap the new state in as current, then read through the interface.
      drm_plane_state* now = s->planes[plane->index].new_state;
      // The old state goes into the transaction's slot, because end() frees what that slot holds.
      // Without this exchange it would free the state the plane now uses.
      s->planes[plane->index].state = plane->state;
      plane->state = now;
      u64 v = 0;
      ASSERT_EQ(drm_atomic_get_property(&plane->base, r.prop, &v), 0);
      EXPECT_EQ(v, r.read_back);
      end(s);
    }
    down_atomic();
  });
}

TEST_F(AtomicTest, crtc_id_links_and_unlinks_a_plane_and_refuses_unknown_crtcs) {
  on_board([&] {
    up_atomic();
    drm_mode_config* c = &dev->mode_config;
    drm_plane* plane = &ad->overlay;
    drm_atomic_state* s = begin();
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &plane->base, c->prop_crtc_id, ad->crtc[1].base.id), 0);
    // Borrowed from the transaction and valid until end(). The later sets change this same object,
    // so it needs no second lookup.
    drm_plane_state* ps = s->planes[plane->index].new_state;
    EXPECT_EQ(ps->crtc, &ad->crtc[1]);
    // Linking also brings CRTC 1 into the transaction and sets the plane's bit in its new state,
    // so the two sides must agree.
    EXPECT_EQ(s->crtcs[1].new_state->plane_mask, drm_plane_mask(plane));
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &plane->base, c->prop_crtc_id, 0), 0);
    EXPECT_EQ(ps->crtc, nullptr);
    // Unlinking must clear the bit on the CRTC's side too, or the CRTC would still count the plane
    // as its own.
    EXPECT_EQ(s->crtcs[1].new_state->plane_mask, 0u);
    // An id that names no CRTC (a plane's id) fails the value check first.
    EXPECT_EQ(drm_atomic_set_property(s, nullptr, &plane->base, c->prop_crtc_id, plane->base.id), -EINVAL);
    // The refused call leaves the plane unlinked, as it was after the set to 0.
    EXPECT_EQ(ps->crtc, nullptr);
    end(s);
    down_atomic();
  });
}

TEST_F(AtomicTest, connector_crtc_link_moves_the_mask_and_holds_a_reference) {
  on_board([&] {
    up_atomic();
    drm_mode_config* c = &dev->mode_config;
    drm_connector* conn = &ad->connector[0];
    // Counts are compared with this starting value, so the test does not depend on how many
    // references the setup holds.
    const u32 refs = kref_read(&conn->base.refcount);
    drm_atomic_state* s = begin();
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &conn->base, c->prop_crtc_id, ad->crtc[0].base.id), 0);
    EXPECT_EQ(s->crtcs[0].new_state->connector_mask, drm_connector_mask(conn));
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &conn->base, c->prop_crtc_id, ad->crtc[1].base.id), 0);
    // Moving the link must clear the old CRTC's bit as well as set the new one, otherwise both
    // CRTCs would claim the connector.
    EXPECT_EQ(s->crtcs[0].new_state->connector_mask, 0u);
    EXPECT_EQ(s->crtcs[1].new_state->connector_mask, drm_connector_mask(conn));
    // One for the transaction entry, one for the link.
    EXPECT_EQ(kref_read(&conn->base.refcount), refs + 2);
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &conn->base, c->prop_crtc_id, 0), 0);
    // Unlinking gives back the link's reference at once. The transaction's own reference remains
    // until end().
    EXPECT_EQ(kref_read(&conn->base.refcount), refs + 1);
    end(s);
    EXPECT_EQ(kref_read(&conn->base.refcount), refs);
    down_atomic();
  });
}

TEST_F(AtomicTest, link_status_never_turns_good_into_bad_and_dpms_is_refused) {
  on_board([&] {
    up_atomic();
    drm_mode_config* c = &dev->mode_config;
    drm_connector* conn = &ad->connector[1];
    drm_atomic_state* s = begin();
    // The call succeeds although the value is not taken over. Userspace may ask to turn a bad link
    // good, and the opposite request is ignored without an error.
    EXPECT_EQ(drm_atomic_set_property(s, nullptr, &conn->base, c->link_status_property, DRM_MODE_LINK_STATUS_BAD),
              0);
    EXPECT_EQ(s->connectors[conn->index].new_state->link_status, DRM_MODE_LINK_STATUS_GOOD);
    // DPMS is the legacy power control. Atomic callers switch the CRTC's active property instead,
    // so setting it here is an error.
    EXPECT_EQ(drm_atomic_set_property(s, nullptr, &conn->base, c->dpms_property, DRM_MODE_DPMS_OFF), -EINVAL);
    end(s);
    down_atomic();
  });
}

TEST_F(AtomicTest, crtc_active_mode_and_lut_blobs) {
  on_board([&] {
    up_atomic();
    drm_mode_config* c = &dev->mode_config;
    drm_crtc* crtc = &ad->crtc[0];
    drm_atomic_state* s = begin();
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &crtc->base, c->prop_active, 1), 0);
    drm_crtc_state* cs = s->crtcs[0].new_state;
    EXPECT_TRUE(cs->active);
    // A mode blob of the wrong length is refused.
    u8 junk[12] = {};
    // The creator holds one reference to the blob, which is dropped at the end of the test. The
    // same 12 bytes serve for both refusals below.
    drm_property_blob* bad = drm_property_create_blob(dev, sizeof(junk), junk);
    ASSERT_FALSE(IS_ERR(bad));
    EXPECT_EQ(drm_atomic_set_property(s, nullptr, &crtc->base, c->prop_mode_id, bad->base.id), -EINVAL);
    // A refused mode must not leave the CRTC half configured, so enable stays false although
    // active was already set.
    EXPECT_FALSE(cs->enable);
    // LUTs: 12 bytes is not a multiple of 8; 16 bytes is, and marks the change.
    EXPECT_EQ(drm_atomic_set_property(s, nullptr, &crtc->base, c->degamma_lut_property, bad->base.id), -EINVAL);
    // The flag tells a driver to reload its colour tables, so a refused table must not raise it.
    EXPECT_FALSE(cs->color_mgmt_changed);
    u8 lut[16] = {};
    drm_property_blob* good = drm_property_create_blob(dev, sizeof(lut), lut);
    // Two entries of 8 bytes each pass the size check, and the state takes its own reference
    // besides the creator's.
    ASSERT_EQ(drm_atomic_set_property(s, nullptr, &crtc->base, c->degamma_lut_property, good->base.id), 0);
    EXPECT_TRUE(cs->color_mgmt_changed);
    EXPECT_EQ(cs->degamma_lut, good);
    // The test driver's destroy drops only the mode blob; drop the LUT here.
    drm_property_blob_put(cs->degamma_lut);
    // The reference is gone, so the pointer is cleared too and the state keeps no link to the
    // blob.
    cs->degamma_lut = nullptr;
    end(s);
    drm_property_blob_put(bad);
    drm_property_blob_put(good);
    down_atomic();
  });
}

TEST_F(AtomicTest, mode_set_twice_creates_one_blob) {
  on_board([&] {
    up_atomic();
    drm_atomic_state* s = begin();
    drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[0]);
    ASSERT_FALSE(IS_ERR(cs));
    drm_display_mode mode{};
    mode.clock = 148500;
    // With these totals the refresh rate is 148500000 / (2200 * 1125) = 60 Hz.
    mode.h_display = 1920, mode.h_sync_start = 2008, mode.h_sync_end = 2052, mode.h_total = 2200;
    mode.v_display = 1080, mode.v_sync_start = 1084, mode.v_sync_end = 1089, mode.v_total = 1125;
    ASSERT_EQ(drm_atomic_set_crtc_mode(cs, &mode), 0);
    // Kept only for comparing addresses, without a reference of its own.
    drm_property_blob* first = cs->mode_blob;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(cs->enable);
    // Setting an identical mode must return early and keep the blob. A new blob with equal
    // contents would fail the pointer comparison below.
    ASSERT_EQ(drm_atomic_set_crtc_mode(cs, &mode), 0);
    EXPECT_EQ(cs->mode_blob, first);
    // A null mode drops the blob and clears enable along with it, as the two change together.
    ASSERT_EQ(drm_atomic_set_crtc_mode(cs, nullptr), 0);
    EXPECT_EQ(cs->mode_blob, nullptr);
    EXPECT_FALSE(cs->enable);
    end(s);
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest

namespace atomictest {
namespace {

TEST_F(AtomicTest, rotation_needs_exactly_one_angle_bit) {
  on_board([&] {
    up_atomic();
    // The numbers are bit positions, not values, so rotate-180 at position 2 is the value 0x4. The
    // mask 0x3f below allows all six bits.
    static constexpr drm_prop_enum_list kRot[] = {{0, "rotate-0"},   {1, "rotate-90"}, {2, "rotate-180"},
                                                  {3, "rotate-270"}, {4, "reflect-x"}, {5, "reflect-y"}};
    drm_plane* plane = &ad->overlay;
    plane->rotation_property = drm_property_create_bitmask(dev, 0, "rotation", kRot, 6, 0x3f);
    ASSERT_NE(plane->rotation_property, nullptr);
    struct row {
      u64 value;
      // Reflections combine freely with an angle but do not replace one. So 0x11 (rotate-0 with
      // reflect-x) passes, while 0x3 has two angles and 0x10 has none.
      int expected;
    } const rows[] = {{0x1, 0}, {0x11, 0}, {0x8, 0}, {0x3, -EINVAL}, {0x10, -EINVAL}};
    for (const row& r : rows) {
      SCOPED_TRACE(r.value);
      drm_atomic_state* s = begin();
      EXPECT_EQ(drm_atomic_set_property(s, nullptr, &plane->base, plane->rotation_property, r.value), r.expected);
      // Only an accepted value is read back, from the new state of this row's own transaction.
      if (!r.expected) EXPECT_EQ(s->planes[plane->index].new_state->rotation, r.value);
      end(s);
    }
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
