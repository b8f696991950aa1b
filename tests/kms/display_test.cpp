// The test display: initialisation, names, validation at registration, and
// the list requests' two-call protocol.
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// Takes display objects through creation, validation, registration and teardown, and reads them
// back both directly and through numbered requests on an open file. Each test does its work in a
// lambda given to on_board, which returns the text printed meanwhile, so that warnings can be
// counted in it. Most bodies run between up() and down(), and release their files before down();
// the tests that build objects by hand put the device, clear dev and call drm_core_exit
// themselves. Count fields in the request records carry room on the way in and totals on the way
// out, so the reply to one call shapes the next.
constexpr u32 NR_GETRESOURCES = 0xA0, NR_GETENCODER = 0xA6, NR_GETCONNECTOR = 0xA7, NR_GETPLANERESOURCES = 0xB5;

TEST_F(KmsTest, test_display_validates_and_registers_without_warnings) {
  const std::string board = on_board([&] {
    up();
    EXPECT_STREQ(disp->crtc[0].name, "crtc-0");
    EXPECT_STREQ(disp->crtc[1].name, "crtc-1");
    EXPECT_STREQ(disp->primary[0].name, "plane-0");
    // Plane names count across primaries and cursors together: with four planes in all, cursor[1]
    // is the last and gets number 3.
    EXPECT_STREQ(disp->cursor[1].name, "plane-3");
    // Encoder names end in the object id, which is handed out at run time, so the expected text is
    // built from base.id instead of being fixed.
    EXPECT_EQ(std::string(disp->encoder[0].name), "TMDS-" + std::to_string(disp->encoder[0].base.id));
    EXPECT_EQ(std::string(disp->encoder[1].name), "LVDS-" + std::to_string(disp->encoder[1].base.id));
    EXPECT_STREQ(disp->connector[0].name, "HDMI-A-1");
    // Connector numbers start at 1 within each connector type, so both connectors carry the number
    // 1 although they sit on the same device.
    EXPECT_STREQ(disp->connector[1].name, "eDP-1");
    EXPECT_EQ(std::string(disp->crtc[1].timeline_name), "CRTC:" + std::to_string(disp->crtc[1].base.id) + "-crtc-1");
    // CRTC init gives its planes the CRTC's own bit.
    EXPECT_EQ(disp->primary[1].possible_crtcs, 0x2u);
    EXPECT_EQ(disp->cursor[0].possible_crtcs, 0x1u);
    // An empty clone mask names the encoder alone.
    EXPECT_EQ(disp->encoder[1].possible_clones, 0x2u);
    EXPECT_EQ(disp->connector[0].registration_state, DRM_CONNECTOR_REGISTERED);
    EXPECT_NE(disp->connector[1].kdev, nullptr);
    EXPECT_EQ(dev->mode_config.num_crtc, 2);
    EXPECT_EQ(dev->mode_config.num_total_plane, 4);
    // A registered connector is found; the EDID, DPMS, link-status,
    // non-desktop and TILE properties are attached.
    EXPECT_EQ(disp->connector[0].properties.count, 5);
    down();
  });
  // Both counts are taken after down(), so they cover what teardown prints as well as what
  // registration prints.
  EXPECT_EQ(count_of(board, "WARNING"), 0) << board;
  EXPECT_EQ(count_of(board, "leaked"), 0) << board;
}

// One way to break a sound display. The spoil function changes a display that has been made but
// not yet validated, and message is the text that validation must then print. The texts stop right
// after "[ENCODER:" and the like because an object id follows, which the table cannot know.
struct BadDisplay {
  const char* what;
  std::function<void(test_display*)> spoil;
  const char* message;
};

TEST_F(KmsTest, validation_names_each_inconsistency) {
  // Bit n of a mask stands for the object with index n. Encoder 0 with clones 0x3 names encoder 1,
  // whose own mask 0x2 does not name it back, hence the mismatch. Encoder 1 with 0x1 lacks its own
  // bit 0x2. CRTC mask 0x5 sets bit 2, but only CRTCs 0 and 1 exist. Plane primary[1] with 0x1 no
  // longer covers CRTC 1, which uses it.
  const BadDisplay cases[] = {
      {"clone mask one-sided", [](test_display* d) { d->encoder[0].possible_clones = 0x3; },
       "possible_clones mismatch: [ENCODER:"},
      {"clone mask without itself", [](test_display* d) { d->encoder[1].possible_clones = 0x1; },
       "Bogus possible_clones: [ENCODER:"},
      {"CRTC mask beyond the CRTCs", [](test_display* d) { d->encoder[0].possible_crtcs = 0x5; },
       "Bogus possible_crtcs: [ENCODER:"},
      {"primary plane of another CRTC", [](test_display* d) { d->primary[1].possible_crtcs = 0x1; },
       "Bogus primary plane possible_crtcs: [PLANE:"},
      {"one primary for two CRTCs", [](test_display* d) { d->crtc[1].primary = &d->primary[0]; },
       "used for multiple CRTCs"},
      {"CRTC without primary", [](test_display* d) { d->crtc[1].primary = nullptr; },
       "Missing primary plane on [CRTC:"},
  };
  for (const BadDisplay& c : cases) {
    const std::string board = on_board([&] {
      make_device();
      make_display();
      c.spoil(disp);
      // Validation is called directly, without registering the device, so each case sees the
      // display exactly as spoil left it.
      drm_mode_config_validate(dev);
      // Two cases share or clear this pointer. Putting it back gives each CRTC its own primary
      // plane again before down() takes the display apart; for the other cases it changes nothing.
      disp->crtc[1].primary = &disp->primary[1];
      down();
    });
    // At least one match is asked for, not exactly one, since a single broken field may be
    // reported more than once.
    EXPECT_GE(count_of(board, c.message), 1) << c.what << "\n" << board;
  }
}

// Builds its objects by hand, because the usual display gives each CRTC a primary plane. The
// mismatch only warns: registration must still return 0.
TEST_F(KmsTest, two_crtcs_with_one_primary_plane_warn_and_still_register) {
  const std::string board = on_board([&] {
    make_device();
    drm_plane* planes = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane) * 2, GFP_KERNEL));
    drm_crtc* crtcs = static_cast<drm_crtc*>(kzalloc(sizeof(drm_crtc) * 2, GFP_KERNEL));
    // Mask 0x3 lets this single primary plane feed either CRTC, so the shortage lies in the number
    // of planes and not in their masks.
    ASSERT_EQ(drm_universal_plane_init(dev, &planes[0], 0x3, &kPlaneFuncs, kFormats, 1, nullptr,
                                       DRM_PLANE_TYPE_PRIMARY, nullptr),
              0);
    ASSERT_EQ(drm_crtc_init_with_planes(dev, &crtcs[0], &planes[0], nullptr, &kCrtcFuncs, nullptr), 0);
    // The second CRTC gets no primary plane at all, which makes it one primary against two CRTCs.
    // Its explicit name is taken as it stands.
    ASSERT_EQ(drm_crtc_init_with_planes(dev, &crtcs[1], nullptr, nullptr, &kCrtcFuncs, "second"), 0);
    EXPECT_STREQ(crtcs[1].name, "second");
    EXPECT_EQ(drm_dev_register(dev, 0), 0);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    // The arrays may go only after the device has been put: until its cleanup has run, the
    // device's object lists still link to the planes and CRTCs inside them.
    kfree(planes);
    kfree(crtcs);
    drm_core_exit();
  });
  EXPECT_EQ(count_of(board, "Must have as many primary planes as there are CRTCs, but have 1 primary planes and 2 CRTCs"),
            1)
      << board;
}

// Sentinel arrays show whether a request wrote into them.
constexpr u32 kUntouched = 0xdeadbeef;
// Takes room for n ids from the test's user memory and fills it with kUntouched. Tests ask for
// more entries than they expect to be written, so that a write past the end of the list shows up
// as a changed entry.
u32* sentinel_ids(KmsTest* t, size_t n) {
  u32* a = t->template user<u32>(n * sizeof(u32));
  for (size_t i = 0; i < n; i++) a[i] = kUntouched;
  return a;
}

TEST_F(KmsTest, getresources_reports_totals_and_writes_only_the_room_given) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    // A failed ASSERT returns from the enclosing function, which here is the lambda; checks placed
    // after on_board would still run.
    ASSERT_FALSE(IS_ERR(file));
    u32* crtcs = sentinel_ids(this, 4);
    u32* connectors = sentinel_ids(this, 4);
    u32* encoders = sentinel_ids(this, 4);
    drm_mode_card_res res{};
    res.crtc_id_ptr = addr(crtcs);
    res.connector_id_ptr = addr(connectors);
    res.encoder_id_ptr = addr(encoders);
    // First call: counts 0, nothing written.
    ASSERT_EQ(request(file, NR_GETRESOURCES, &res), 0);
    EXPECT_EQ(res.count_fbs, 0u);
    EXPECT_EQ(res.count_crtcs, 2u);
    EXPECT_EQ(res.count_connectors, 2u);
    EXPECT_EQ(res.count_encoders, 2u);
    // The size limits are filled in even on the call that leaves no room for ids.
    EXPECT_EQ(res.min_width, 1u);
    EXPECT_EQ(res.max_height, 8192u);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(crtcs[i], kUntouched);
      EXPECT_EQ(connectors[i], kUntouched);
      EXPECT_EQ(encoders[i], kUntouched);
    }
    // Room for one connector: the first id only, the total stays 2.
    res.count_crtcs = 2;
    // On input the count is the room in the array, on output the total. With room 1 of 2,
    // connectors[0] is written and connectors[1] keeps its mark, while the field comes back as 2.
    res.count_connectors = 1;
    res.count_encoders = 2;
    ASSERT_EQ(request(file, NR_GETRESOURCES, &res), 0);
    EXPECT_EQ(res.count_connectors, 2u);
    EXPECT_EQ(connectors[0], disp->connector[0].base.id);
    EXPECT_EQ(connectors[1], kUntouched);
    EXPECT_EQ(crtcs[0], disp->crtc[0].base.id);
    EXPECT_EQ(crtcs[1], disp->crtc[1].base.id);
    EXPECT_EQ(crtcs[2], kUntouched);
    EXPECT_EQ(encoders[1], disp->encoder[1].base.id);
    // An array outside the program's memory is refused.
    res.crtc_id_ptr = 0x80001000u;
    // The counts in the record are still those of the last reply, so there is room for two CRTC
    // ids and the bad pointer is really used.
    EXPECT_EQ(request(file, NR_GETRESOURCES, &res), -EFAULT);
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, getconnector_with_too_little_room_writes_nothing_and_reports_counts) {
  on_board([&] {
    up();
    drm_connector* conn = &disp->connector[0];
    // The connector already has encoder 0 as a possible encoder. This adds encoder 1, so that a
    // list of two can meet room for one.
    ASSERT_EQ(drm_connector_attach_encoder(conn, &disp->encoder[1]), 0);
    // The connector's mode list belongs to the state under mode_config.mutex, so it is held while
    // modes are added.
    mutex_lock(&dev->mode_config.mutex);
    for (int i = 0; i < 3; i++) {
      drm_display_mode* m = drm_mode_create(dev);
      // The clocks are 65000, 75000 and 85000, which tells three modes of equal size apart and
      // lets the order of the reply be checked.
      m->clock = 65000 + 10000 * i;
      m->h_display = 1024;
      m->v_display = 768;
      drm_mode_set_name(m);
      list_add_tail(&m->head, &conn->modes);
    }
    mutex_unlock(&dev->mode_config.mutex);
    // The first file opened becomes the master and the second does not. The order matters, since
    // the probing checks below depend on which file asks.
    drm_file* master = drm_open_minor(0);
    drm_file* other = drm_open_minor(0);
    ASSERT_TRUE(drm_is_current_master(master));
    ASSERT_FALSE(drm_is_current_master(other));
    u32* encoders = sentinel_ids(this, 4);
    auto* modes = user<drm_mode_modeinfo>(4 * sizeof(drm_mode_modeinfo));
    // One field is enough as a mark: a mode copied into this slot would overwrite the clock.
    modes[0].clock = kUntouched;
    drm_mode_get_connector rec{};
    rec.connector_id = conn->base.id;
    rec.encoders_ptr = addr(encoders);
    rec.modes_ptr = addr(modes);
    rec.count_encoders = 1;  // two possible encoders
    rec.count_modes = 2;     // three modes
    // Unlike the resource list, nothing is written when the room is too small: one encoder would
    // fit, yet encoders[0] keeps its mark. The totals still come back, so the caller can size its
    // arrays.
    ASSERT_EQ(request(other, NR_GETCONNECTOR, &rec), 0);
    EXPECT_EQ(rec.count_encoders, 2u);
    EXPECT_EQ(rec.count_modes, 3u);
    EXPECT_EQ(rec.count_props, 5u);
    EXPECT_EQ(encoders[0], kUntouched);
    EXPECT_EQ(modes[0].clock, kUntouched);
    EXPECT_EQ(rec.connector_type, static_cast<u32>(DRM_MODE_CONNECTOR_HDMIA));
    EXPECT_EQ(rec.connector_type_id, 1u);
    // No probe has run so far, so the status is still unknown.
    EXPECT_EQ(rec.connection, static_cast<u32>(connector_status_unknown));
    // Enough room: every id and mode, in order; the marks are cleared again.
    rec.count_encoders = 2;
    rec.count_modes = 3;
    // The last reply left 5 here. Sent back with both property pointers at 0, it would claim room
    // that does not exist.
    rec.count_props = 0;  // no property arrays given
    ASSERT_EQ(request(other, NR_GETCONNECTOR, &rec), 0);
    EXPECT_EQ(encoders[0], disp->encoder[0].base.id);
    EXPECT_EQ(encoders[1], disp->encoder[1].base.id);
    EXPECT_EQ(modes[2].clock, 85000u);
    EXPECT_STREQ(modes[0].name, "1024x768");
    drm_display_mode* m;
    // A mark left set would outlast the request, although it only serves the building of one
    // reply.
    list_for_each_entry(m, &conn->modes, head) EXPECT_FALSE(m->exposed);
    // Only the master's count of 0 probes.
    EXPECT_EQ(log.probes, 0);
    // The reply set these counts to 3 and 5, so they are cleared before each of the next two
    // calls. A leftover mode count of 3 would ask for a copy and not for a probe.
    rec.count_modes = 0;
    rec.count_props = 0;
    ASSERT_EQ(request(other, NR_GETCONNECTOR, &rec), 0);
    EXPECT_EQ(log.probes, 0);
    rec.count_modes = 0;
    rec.count_props = 0;
    ASSERT_EQ(request(master, NR_GETCONNECTOR, &rec), 0);
    EXPECT_EQ(log.probes, 1);
    drm_release_file(other);
    drm_release_file(master);
    down();
  });
}

TEST_F(KmsTest, plane_lists_follow_the_two_call_protocol) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    u32* ids = sentinel_ids(this, 8);
    drm_mode_get_plane_res res{};
    res.plane_id_ptr = addr(ids);
    ASSERT_EQ(request(file, NR_GETPLANERESOURCES, &res), 0);
    EXPECT_EQ(res.count_planes, 0u) << "without universal planes only overlays are listed";
    // Set straight on the open file. From here primary and cursor planes are listed too, which
    // makes four.
    file->universal_planes = true;
    ASSERT_EQ(request(file, NR_GETPLANERESOURCES, &res), 0);
    EXPECT_EQ(res.count_planes, 4u);
    // The first reply left the count at 0, so this call had no room either and only reported the
    // total.
    EXPECT_EQ(ids[0], kUntouched);
    res.count_planes = 4;
    ASSERT_EQ(request(file, NR_GETPLANERESOURCES, &res), 0);
    // Index 3 is the last of the four planes, and the entry after it must keep its mark.
    EXPECT_EQ(ids[3], disp->cursor[1].base.id);
    EXPECT_EQ(ids[4], kUntouched);

    u32* formats = sentinel_ids(this, 4);
    drm_mode_get_plane gp{};
    gp.plane_id = disp->primary[1].base.id;
    gp.format_type_ptr = addr(formats);
    gp.count_format_types = 2;  // three formats
    ASSERT_EQ(request(file, NR_GETPLANE, &gp), 0);
    EXPECT_EQ(gp.count_format_types, 3u);
    EXPECT_EQ(formats[0], kUntouched);
    EXPECT_EQ(gp.possible_crtcs, 0x2u);
    // The record is sent back unchanged: the refused copy left the count at 3, which is now
    // exactly the room needed.
    ASSERT_EQ(request(file, NR_GETPLANE, &gp), 0);
    EXPECT_EQ(formats[2], DRM_FORMAT_NV12);
    EXPECT_EQ(formats[3], kUntouched);
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, getencoder_reports_routing_and_masks) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    // The routing is set by hand, without a mode set, because the request reports the encoder's
    // crtc pointer.
    disp->encoder[1].crtc = &disp->crtc[1];
    drm_mode_get_encoder rec{};
    rec.encoder_id = disp->encoder[1].base.id;
    ASSERT_EQ(request(file, NR_GETENCODER, &rec), 0);
    EXPECT_EQ(rec.encoder_type, static_cast<u32>(DRM_MODE_ENCODER_LVDS));
    EXPECT_EQ(rec.crtc_id, disp->crtc[1].base.id);
    EXPECT_EQ(rec.possible_crtcs, 0x3u);
    EXPECT_EQ(rec.possible_clones, 0x2u);
    // Objects of different kinds draw their ids from one number space, so this id exists but fails
    // the check of its kind.
    rec.encoder_id = disp->crtc[0].base.id;  // an id of another kind
    EXPECT_EQ(request(file, NR_GETENCODER, &rec), -ENOENT);
    drm_release_file(file);
    down();
  });
}

}  // namespace

namespace {

// The CRTC is not the first member, so its offset is not zero. The allocator must return the start
// of the outer structure and still initialise the object inside it.
struct my_crtc {
  int driver_word;
  drm_crtc base;
};
// Here the plane comes first, which covers an offset of zero.
struct my_plane {
  drm_plane base;
};
struct my_encoder {
  long driver_word;
  drm_encoder base;
};

TEST_F(KmsTest, managed_objects_go_with_the_device_and_refuse_a_destroy_slot) {
  const std::string board = on_board([&] {
    make_device();
    // Neither table has a destroy function, as managed objects require: their memory belongs to
    // the device and is released with it.
    static constexpr drm_plane_funcs managed_plane = {.update_plane = plane_update, .disable_plane = plane_disable};
    static constexpr drm_crtc_funcs managed_crtc = {.set_config = crtc_set_config};
    auto* p = static_cast<my_plane*>(drmm_universal_plane_alloc(dev, sizeof(my_plane), offsetof(my_plane, base), 1,
                                                                &managed_plane, kFormats, 1, nullptr,
                                                                DRM_PLANE_TYPE_PRIMARY, "managed plane"));
    ASSERT_FALSE(IS_ERR(p));
    auto* c = static_cast<my_crtc*>(drmm_crtc_alloc_with_planes(dev, sizeof(my_crtc), offsetof(my_crtc, base),
                                                                &p->base, nullptr, &managed_crtc, nullptr));
    ASSERT_FALSE(IS_ERR(c));
    EXPECT_EQ(c->base.primary, &p->base);
    auto* e = static_cast<my_encoder*>(drm_encoder_alloc_managed(dev, sizeof(my_encoder), offsetof(my_encoder, base),
                                                                 nullptr, DRM_MODE_ENCODER_DPMST, nullptr));
    ASSERT_FALSE(IS_ERR(e));
    EXPECT_EQ(std::string(e->base.name), "DP MST-" + std::to_string(e->base.base.id));
    // Remembers where the text ends, so that the next count sees only what the two refused
    // allocations print.
    const size_t mark = machine.board().size();
    // The table has a destroy slot, which conflicts with cleanup by the device, so the call warns
    // and returns an error pointer. The CRTC call after it is refused in the same way, giving one
    // warning each.
    EXPECT_EQ(PTR_ERR(drm_encoder_alloc_managed(dev, sizeof(my_encoder), offsetof(my_encoder, base), &kEncoderFuncs,
                                                DRM_MODE_ENCODER_TMDS, nullptr)),
              -EINVAL);
    EXPECT_EQ(PTR_ERR(drmm_crtc_alloc_with_planes(dev, sizeof(my_crtc), offsetof(my_crtc, base), nullptr, nullptr,
                                                  &kCrtcFuncs, nullptr)),
              -EINVAL);
    EXPECT_EQ(count_of(machine.board().substr(mark), "WARNING"), 2);
    EXPECT_EQ(dev->mode_config.num_encoder, 1) << "the refused encoder took no place";
    drm_dev_put(dev);  // managed actions clean up plane, CRTC and encoder
    dev = nullptr;
    drm_core_exit();
  });
  // Counted over the whole run this time: the two refusals account for both warnings, so teardown
  // added none.
  EXPECT_EQ(count_of(board, "WARNING"), 2) << board;
}

// The two flip functions only fill slots. The test asks for a capability and never flips, so their
// bodies just return 0.
int flip(drm_crtc*, drm_framebuffer*, drm_pending_vblank_event*, u32, drm_modeset_acquire_ctx*) { return 0; }
int flip_target(drm_crtc*, drm_framebuffer*, drm_pending_vblank_event*, u32, u32, drm_modeset_acquire_ctx*) {
  return 0;
}

// Capability 0x11 (flip to a target vblank) holds only when every CRTC can.
TEST_F(KmsTest, target_flip_capability_needs_every_crtc) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_crtc_funcs plain = kCrtcFuncs, target = kCrtcFuncs;
    plain.page_flip = flip;
    target.page_flip = flip;
    target.page_flip_target = flip_target;
    const struct {
      const drm_crtc_funcs* first;
      const drm_crtc_funcs* second;
      u64 value;
    } rows[] = {{&target, &target, 1}, {&target, &plain, 0}, {&plain, &target, 0}, {&kCrtcFuncs, &kCrtcFuncs, 0}};
    for (const auto& row : rows) {
      disp->crtc[0].funcs = row.first;
      disp->crtc[1].funcs = row.second;
      // The first word is the capability asked for, the second receives the answer. It starts at
      // 99, which is neither 0 nor 1, so a request that wrote nothing would fail the check.
      u64 rec[2] = {0x11, 99};
      EXPECT_EQ(request(file, 0x0C, &rec), 0);
      EXPECT_EQ(rec[1], row.value) << (&row - rows);
    }
    // Points both CRTCs back at the shared table before teardown, away from the two local copies.
    disp->crtc[0].funcs = disp->crtc[1].funcs = &kCrtcFuncs;
    drm_release_file(file);
    down();
  });
}

}  // namespace
