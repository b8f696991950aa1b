// Planes: the "IN_FORMATS" blob, the pixel-format check, "SCALING_FILTER";
// the modes GETCONNECTOR exposes to files with and without aspect ratios;
// and the refusals of the plane, cursor and page-flip requests.
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// Sends plane, cursor and page-flip records through the dispatcher and compares each answer with
// what the driver's hooks counted, so a refusal shows both in its code and in counters that did
// not move. These tests bring up the whole display, open a file on it, and release that file
// before taking the display down. The two tests of plane initialisation use a bare device and
// allocate their own planes, which they free only after teardown. Where a test swaps a CRTC's
// function table, it puts the usual one back before the end. The hook here accepts any pair of
// format and modifier, which makes it visible when the hook decides and when the plane's format
// list does.
bool accept_all(drm_plane*, u32, u64) { return true; }

constexpr u32 NR_CURSOR = 0xA3, NR_PAGE_FLIP = 0xB0, NR_CURSOR2 = 0xBB;

// A framebuffer of the program's, w x h of the given FourCC; its id.
u32 add_fb(KmsTest* t, drm_file* file, u32 w, u32 h, u32 fourcc) {
  drm_mode_fb_cmd2 r{};
  r.width = w;
  r.height = h;
  r.pixel_format = fourcc;
  // The test driver's fb_create never looks the handle up, so no buffer has to stand behind it.
  r.handles[0] = 1;
  // Four bytes a pixel, right for the 32-bit formats used here: a width of 64 gives 256.
  r.pitches[0] = w * 4;
  EXPECT_EQ(t->request(file, NR_ADDFB2, &r), 0);
  return r.fb_id;
}

// Every field of SETPLANE is the program's: each refusal answers before
// the driver sees the request and leaves the framebuffer's references as
// they were.
TEST_F(KmsTest, setplane_refuses_what_the_plane_cannot_show) {
  // A row changes one thing in a valid request. The table is built before the display exists, so
  // change gets the display as an argument and reads object ids only when it runs.
  struct row {
    const char* name;
    std::function<void(drm_mode_set_plane*, test_display*)> change;
    long result;
  };
  // The limits, with the valid size of 64: x = 0x7fffffff - 64 ends exactly at 0x7fffffff and
  // passes, one more is -ERANGE. A height of 0x80000000 at y = -1 also sums to 0x7fffffff, so only
  // a check of the height by itself can refuse it. Source sizes are 16.16 fixed point, so 65u <<
  // 16 asks for 65 rows of a 64-row framebuffer. The cursor plane lists only ARGB8888, while the
  // framebuffer is XRGB8888.
  const row rows[] = {
      {"valid", [](drm_mode_set_plane*, test_display*) {}, 0},
      {"width_past_31_bits", [](drm_mode_set_plane* sp, test_display*) { sp->crtc_w = 0x80000000u; }, -ERANGE},
      {"x_plus_width_past_31_bits", [](drm_mode_set_plane* sp, test_display*) { sp->crtc_x = 0x7fffffff - 63; },
       -ERANGE},
      {"x_plus_width_at_31_bits", [](drm_mode_set_plane* sp, test_display*) { sp->crtc_x = 0x7fffffff - 64; }, 0},
      {"height_past_31_bits_above_the_top",
       [](drm_mode_set_plane* sp, test_display*) { sp->crtc_h = 0x80000000u, sp->crtc_y = -1; }, -ERANGE},
      {"y_plus_height_past_31_bits", [](drm_mode_set_plane* sp, test_display*) { sp->crtc_y = 0x7fffffff - 63; },
       -ERANGE},
      {"source_height_past_the_framebuffer", [](drm_mode_set_plane* sp, test_display*) { sp->src_h = 65u << 16; },
       -ENOSPC},
      {"unknown_plane", [](drm_mode_set_plane* sp, test_display*) { sp->plane_id = 999; }, -ENOENT},
      {"unknown_framebuffer", [](drm_mode_set_plane* sp, test_display*) { sp->fb_id = 999; }, -ENOENT},
      {"unknown_crtc", [](drm_mode_set_plane* sp, test_display*) { sp->crtc_id = 999; }, -ENOENT},
      {"crtc_the_plane_cannot_feed",
       [](drm_mode_set_plane* sp, test_display* d) { sp->crtc_id = d->crtc[1].base.id; }, -EINVAL},
      {"format_the_plane_lacks",
       [](drm_mode_set_plane* sp, test_display* d) { sp->plane_id = d->cursor[0].base.id; }, -EINVAL},
  };
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    const u32 fb_id = add_fb(this, file, 64, 64, DRM_FORMAT_XRGB8888);
    drm_mode_set_plane base{};
    base.plane_id = disp->primary[0].base.id;
    base.crtc_id = disp->crtc[0].base.id;
    base.fb_id = fb_id;
    base.crtc_w = base.crtc_h = 64;
    base.src_w = base.src_h = 64u << 16;
    drm_mode_set_plane sp = base;
    // Shows the framebuffer once before the table runs, so the plane already holds its reference.
    // The valid rows then replace the framebuffer with itself, and the count stays level for them
    // as well as for the refusals.
    ASSERT_EQ(request(file, NR_SETPLANE, &sp), 0);
    drm_framebuffer* fb = disp->primary[0].fb;
    ASSERT_NE(fb, nullptr);
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      // Starts from the valid request again, because the previous row changed sp and request()
      // copied the answer over it.
      sp = base;
      r.change(&sp, disp);
      const int updates = log.updates;
      const u32 refs = drm_framebuffer_read_refcount(fb);
      EXPECT_EQ(request(file, NR_SETPLANE, &sp), r.result);
      EXPECT_EQ(log.updates, updates + (r.result == 0 ? 1 : 0));
      EXPECT_EQ(drm_framebuffer_read_refcount(fb), refs);
      EXPECT_EQ(disp->primary[0].fb, fb);
    }
    // The file goes first, as down() gives up the device it was opened on.
    drm_release_file(file);
    down();
  });
}

int cursor_moves;
int cursor_move(drm_crtc*, int, int) { return cursor_moves++, 0; }
// With this table an image request answers -ENXIO and a move -EFAULT once the CRTC has no cursor
// plane.
constexpr drm_crtc_funcs kNoCursorSlots = {.destroy = drm_crtc_cleanup, .set_config = crtc_set_config};
constexpr drm_crtc_funcs kCursorMove = {
    .cursor_move = cursor_move, .destroy = drm_crtc_cleanup, .set_config = crtc_set_config};

// The cursor through the CRTC's cursor plane: the image is the program's
// buffer wrapped in a framebuffer, a move alone keeps it, handle 0 hides it.
// Without a cursor plane the CRTC's own slots serve.
TEST_F(KmsTest, cursor_requests_check_their_flags_and_drive_the_cursor_plane) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_crtc* crtc = &disp->crtc[0];
    drm_plane* plane = &disp->cursor[0];
    struct row {
      u32 flags, crtc_id;
      // In order: no flag at all, an unknown bit alone, an unknown bit beside a valid one, and a
      // valid flag for a CRTC that does not exist.
      long result;
    } refusals[] = {
        {0, crtc->base.id, -EINVAL},
        {4, crtc->base.id, -EINVAL},
        {DRM_MODE_CURSOR_MOVE | 4, crtc->base.id, -EINVAL},
        {DRM_MODE_CURSOR_MOVE, 999, -ENOENT},
    };
    for (const row& r : refusals) {
      drm_mode_cursor c{};
      c.flags = r.flags;
      c.crtc_id = r.crtc_id;
      // A position other than 0, so that cursor_x still being 0 afterwards shows that no refused
      // request stored it.
      c.x = 5;
      EXPECT_EQ(request(file, NR_CURSOR, &c), r.result) << r.flags;
    }
    EXPECT_EQ(log.updates + log.disables, 0) << "no refusal reaches the plane";
    EXPECT_EQ(crtc->cursor_x, 0);

    drm_mode_cursor2 c{};
    c.flags = DRM_MODE_CURSOR_BO | DRM_MODE_CURSOR_MOVE;
    c.crtc_id = crtc->base.id;
    c.x = 10, c.y = 20;
    c.width = c.height = 64;
    c.handle = 1;
    c.hot_x = 3, c.hot_y = 4;
    ASSERT_EQ(request(file, NR_CURSOR2, &c), 0);
    drm_framebuffer* image = plane->fb;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64u);
    // The cursor record carries neither format nor pitch; both are filled in for the program:
    // ARGB8888, and 64 x 4 = 256 bytes a row.
    EXPECT_EQ(image->format->format, DRM_FORMAT_ARGB8888);
    EXPECT_EQ(image->pitches[0], 256u);
    EXPECT_EQ(image->hot_x, 3);
    EXPECT_EQ(image->hot_y, 4);
    EXPECT_EQ(plane->crtc, crtc);
    EXPECT_EQ(crtc->cursor_x, 10);
    EXPECT_EQ(crtc->cursor_y, 20);

    drm_mode_cursor m{};
    m.flags = DRM_MODE_CURSOR_MOVE;
    m.crtc_id = crtc->base.id;
    // Positions are signed: a cursor may hang over the left or top edge.
    m.x = -7, m.y = 30;
    ASSERT_EQ(request(file, NR_CURSOR, &m), 0);
    EXPECT_EQ(plane->fb, image) << "a move keeps the image";
    EXPECT_EQ(crtc->cursor_x, -7);
    EXPECT_EQ(crtc->cursor_y, 30);

    // The handle stays 0, which hides the cursor, and without the move flag the stored position
    // must survive.
    drm_mode_cursor hide{};
    hide.flags = DRM_MODE_CURSOR_BO;
    hide.crtc_id = crtc->base.id;
    const int destroyed = log.fbs_destroyed;
    ASSERT_EQ(request(file, NR_CURSOR, &hide), 0);
    EXPECT_EQ(plane->fb, nullptr);
    // The plane held the last reference, so test_fb_destroy has run and image must not be followed
    // from here on.
    EXPECT_EQ(log.fbs_destroyed, destroyed + 1) << "the wrapped image goes with the plane";
    EXPECT_EQ(crtc->cursor_x, -7) << "no move asked";

    // A CRTC without a cursor plane: its slots, or the refusals.
    crtc->cursor = nullptr;
    // With crtc->cursor null the requests go to the CRTC's function table, so swapping the table
    // alone changes the answers.
    crtc->funcs = &kNoCursorSlots;
    EXPECT_EQ(request(file, NR_CURSOR, &hide), -ENXIO);
    EXPECT_EQ(request(file, NR_CURSOR, &m), -EFAULT);
    crtc->funcs = &kCursorMove;
    // The counter is a global that outlives a test, so it is reset before use.
    cursor_moves = 0;
    EXPECT_EQ(request(file, NR_CURSOR, &m), 0);
    EXPECT_EQ(cursor_moves, 1);
    crtc->funcs = &kCrtcFuncs;
    crtc->cursor = plane;
    drm_release_file(file);
    down();
  });
}

int flips;
drm_framebuffer* flipped_to;
// Notes the framebuffer and leaves the plane alone; that primary[0].fb changes after a flip is
// therefore the work of the request code.
int page_flip(drm_crtc*, drm_framebuffer* fb, drm_pending_vblank_event*, u32, drm_modeset_acquire_ctx*) {
  flips++;
  flipped_to = fb;
  return 0;
}
constexpr drm_crtc_funcs kFlipping = {.destroy = drm_crtc_cleanup, .set_config = crtc_set_config,
                                      .page_flip = page_flip};

// PAGE_FLIP's record is the program's: flags, target and framebuffer are
// checked before the driver's flip runs.
TEST_F(KmsTest, page_flip_refusals_come_before_the_drivers_flip) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    // Only crtc[0] can flip; crtc[1] keeps the usual table and serves the row "crtc_without_flip".
    disp->crtc[0].funcs = &kFlipping;
    const u32 shown = add_fb(this, file, 64, 64, DRM_FORMAT_XRGB8888);
    const u32 next = add_fb(this, file, 64, 64, DRM_FORMAT_XRGB8888);
    const u32 other_format = add_fb(this, file, 64, 64, DRM_FORMAT_ARGB8888);
    const u32 c0 = disp->crtc[0].base.id, c1 = disp->crtc[1].base.id;
    drm_mode_crtc_page_flip_target pf{};
    pf.crtc_id = c0;
    pf.fb_id = next;
    flips = 0;
    EXPECT_EQ(request(file, NR_PAGE_FLIP, &pf), -EBUSY) << "nothing shown to flip from";
    // Puts a framebuffer on the primary plane, without which each row below that gets as far as
    // the flip checks could end in -EBUSY instead of its own refusal.
    drm_mode_set_plane sp{};
    sp.plane_id = disp->primary[0].base.id;
    sp.crtc_id = c0;
    sp.fb_id = shown;
    sp.crtc_w = sp.crtc_h = 64;
    sp.src_w = sp.src_h = 64u << 16;
    ASSERT_EQ(request(file, NR_SETPLANE, &sp), 0);
    struct row {
      const char* name;
      u32 crtc_id, fb_id, flags, sequence;
      long result;
    };
    // Each row breaks one rule. A sequence needs a target flag; the absolute and relative targets
    // exclude each other; a target needs a slot of its own, which kFlipping lacks; and the new
    // framebuffer must have the format of the one shown, here XRGB8888 against ARGB8888.
    const row rows[] = {
        {"unknown_flag", c0, next, 0x10, 0, -EINVAL},
        {"sequence_without_target", c0, next, 0, 5, -EINVAL},
        {"both_targets", c0, next, DRM_MODE_PAGE_FLIP_TARGET, 0, -EINVAL},
        {"async_not_allowed", c0, next, 0x2, 0, -EINVAL},
        {"target_without_target_slot", c0, next, DRM_MODE_PAGE_FLIP_TARGET_RELATIVE, 1, -EINVAL},
        {"unknown_crtc", 999, next, 0, 0, -ENOENT},
        {"crtc_without_flip", c1, next, 0, 0, -EINVAL},
        {"unknown_framebuffer", c0, 999, 0, 0, -ENOENT},
        {"other_format", c0, other_format, 0, 0, -EINVAL},
    };
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      pf = {};
      pf.crtc_id = r.crtc_id;
      pf.fb_id = r.fb_id;
      pf.flags = r.flags;
      pf.sequence = r.sequence;
      EXPECT_EQ(request(file, NR_PAGE_FLIP, &pf), r.result);
    }
    // Checked once after the loop: a single refusal that reached the hook would show here.
    EXPECT_EQ(flips, 0);
    pf = {};
    pf.crtc_id = c0;
    pf.fb_id = next;
    ASSERT_EQ(request(file, NR_PAGE_FLIP, &pf), 0);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(flipped_to->base.id, next);
    EXPECT_EQ(disp->primary[0].fb->base.id, next) << "a plane without state takes the new framebuffer";
    disp->crtc[0].funcs = &kCrtcFuncs;
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, in_formats_blob_layout_with_and_without_the_modifier_slot) {
  const std::string board = on_board([&] {
    make_device();
    // DRM_FORMAT_MOD_INVALID ends the list and is not counted, so the planes have two modifiers.
    static constexpr u64 mods[] = {DRM_FORMAT_MOD_LINEAR, 0x0100000000000001ull, DRM_FORMAT_MOD_INVALID};
    static constexpr drm_plane_funcs with_slot = {.update_plane = plane_update, .disable_plane = plane_disable,
                                                  .destroy = drm_plane_cleanup, .format_mod_supported = accept_all};
    // Freed only after down(), because teardown still runs the destroy hook of each plane.
    auto* planes = static_cast<drm_plane*>(kzalloc(2 * sizeof(drm_plane), GFP_KERNEL));
    ASSERT_EQ(drm_universal_plane_init(dev, &planes[0], 1, &kPlaneFuncs, kFormats, 3, mods, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              0);
    ASSERT_EQ(drm_universal_plane_init(dev, &planes[1], 1, &with_slot, kFormats, 3, mods, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              0);
    EXPECT_TRUE(dev->mode_config.allow_fb_modifiers);
    for (int i = 0; i < 2; i++) {
      u64 id = 0;
      ASSERT_EQ(drm_object_property_get_value(&planes[i].base, dev->mode_config.modifiers_property, &id), 0);
      drm_property_blob* blob = drm_property_lookup_blob(dev, static_cast<u32>(id));
      ASSERT_NE(blob, nullptr);
      // The header takes 24 bytes. Three formats of 4 bytes end at 36, which is rounded up to 40
      // so that the 64-bit fields of the modifiers are aligned. Two entries of 24 bytes then end
      // at 88.
      EXPECT_EQ(blob->length, 88u) << "24 + 16 + 2 x 24";
      auto* hdr = static_cast<const drm_format_modifier_blob*>(blob->data);
      EXPECT_EQ(hdr->version, 1u);
      EXPECT_EQ(hdr->count_formats, 3u);
      EXPECT_EQ(hdr->formats_offset, 24u);
      EXPECT_EQ(hdr->modifiers_offset, 40u);
      // Index 8 is byte 32: the 24-byte header and two formats come before it, so this is the
      // third and last format.
      EXPECT_EQ(static_cast<const u32*>(blob->data)[8], DRM_FORMAT_NV12);
      auto* mod = reinterpret_cast<const drm_format_modifier*>(static_cast<const u8*>(blob->data) + 40);
      if (i == 0) {
        EXPECT_EQ(mod[1].formats, 0u) << "without the slot the entries stay zero";
        EXPECT_EQ(mod[1].modifier, 0u);
      } else {
        // One bit for each entry of the format list: three formats accepted give binary 111.
        EXPECT_EQ(mod[0].formats, 0x7u);
        EXPECT_EQ(mod[1].modifier, mods[1]);
      }
      // The lookup took a reference, which is given back here.
      drm_property_blob_put(blob);
    }
    // The pixel-format check: listed formats with listed modifiers only.
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[0], DRM_FORMAT_NV12, mods[1]), 0);
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[0], DRM_FORMAT_NV12, 7), -EINVAL);
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[0], DRM_FORMAT_RGB565, 0), -EINVAL);
    // 7 is not in the modifier list, yet accept_all takes it; the same pair was refused on the
    // plane without the hook.
    EXPECT_EQ(drm_plane_check_pixel_format(&planes[1], DRM_FORMAT_NV12, 7), 0) << "the slot decides";
    // Some plane of the device takes the pair, or none does.
    EXPECT_TRUE(drm_any_plane_has_format(dev, DRM_FORMAT_NV12, 7));
    EXPECT_TRUE(drm_any_plane_has_format(dev, DRM_FORMAT_XRGB8888, DRM_FORMAT_MOD_LINEAR));
    // Even accept_all does not help here: a format missing from the plane's own list is refused
    // whatever the modifier.
    EXPECT_FALSE(drm_any_plane_has_format(dev, DRM_FORMAT_RGB565, DRM_FORMAT_MOD_LINEAR));
    down();
    kfree(planes);
  });
  // Both planes list modifiers, the first before any plane existed.
  EXPECT_EQ(board.find("drm_WARN_ON"), std::string::npos) << board;
}

// At most 32 planes and 64 formats a plane: the refused initialisation
// warns and leaves the device's plane count as it was.
TEST_F(KmsTest, plane_init_refuses_a_33rd_plane_and_a_65th_format) {
  on_board([&] {
    make_device();
    static u32 formats[65];
    // Only the length of the list matters for the limit, and repeated formats are accepted.
    for (u32& f : formats) f = DRM_FORMAT_XRGB8888;
    auto* planes = static_cast<drm_plane*>(kzalloc(33 * sizeof(drm_plane), GFP_KERNEL));
    EXPECT_EQ(drm_universal_plane_init(dev, &planes[0], 1, &kPlaneFuncs, formats, 65, nullptr, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              -EINVAL);
    EXPECT_EQ(dev->mode_config.num_total_plane, 0);
    // Uses planes[0] again after its refusal, now with exactly 64 formats, the largest list
    // allowed.
    ASSERT_EQ(drm_universal_plane_init(dev, &planes[0], 1, &kPlaneFuncs, formats, 64, nullptr, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              0);
    // Planes 1 to 31 join planes[0], which makes 32 with indices 0 to 31; planes[32] below is one
    // too many.
    for (int i = 1; i < 32; i++)
      ASSERT_EQ(drm_universal_plane_init(dev, &planes[i], 1, &kPlaneFuncs, formats, 1, nullptr,
                                         DRM_PLANE_TYPE_OVERLAY, nullptr),
                0);
    EXPECT_EQ(planes[31].index, 31u);
    EXPECT_EQ(drm_universal_plane_init(dev, &planes[32], 1, &kPlaneFuncs, formats, 1, nullptr, DRM_PLANE_TYPE_OVERLAY,
                                       nullptr),
              -EINVAL);
    EXPECT_EQ(dev->mode_config.num_total_plane, 32);
    down();
    kfree(planes);
  });
}

TEST_F(KmsTest, scaling_filter_property_masks) {
  on_board([&] {
    up();
    // The mask has one bit for each filter, and bit 0, the default filter, is required. 2 lacks
    // it, 5 has it but adds the unknown bit 2, and 3 is the default with nearest neighbour, hence
    // two values.
    EXPECT_EQ(PTR_ERR(drm_create_scaling_filter_prop(dev, 2)), -EINVAL);
    EXPECT_EQ(PTR_ERR(drm_create_scaling_filter_prop(dev, 5)), -EINVAL);
    drm_property* p = drm_create_scaling_filter_prop(dev, 3);
    ASSERT_FALSE(IS_ERR(p));
    drm_property_enum* e = list_last_entry(&p->enum_list, drm_property_enum, head);
    EXPECT_STREQ(e->name, "Nearest Neighbor");
    EXPECT_EQ(p->num_values, 2u);
    // A plane without modifiers takes any modifier.
    EXPECT_EQ(drm_plane_check_pixel_format(&disp->primary[0], DRM_FORMAT_XRGB8888, 12345), 0);
    down();
  });
}

TEST_F(KmsTest, getconnector_shows_aspect_twins_once_and_stereo_only_when_asked) {
  on_board([&] {
    up();
    drm_connector* conn = &disp->connector[0];
    // The connector's mode list is guarded by this mutex, and it must be free again before the
    // request, which takes it to read the list.
    mutex_lock(&dev->mode_config.mutex);
    const struct {
      hdmi_picture_aspect aspect;
      u32 flags;
    } kinds[] = {{HDMI_PICTURE_ASPECT_4_3, 0}, {HDMI_PICTURE_ASPECT_16_9, 0}, {HDMI_PICTURE_ASPECT_NONE,
                                                                               DRM_MODE_FLAG_3D_FRAME_PACKING}};
    for (const auto& k : kinds) {
      // The same timings for all three modes, so they differ only in aspect ratio and stereo flag.
      drm_display_mode* m = drm_mode_cvt_create(dev, 720, 480, 60, false, false, false);
      m->picture_aspect = k.aspect;
      m->flags |= k.flags;
      list_add_tail(&m->head, &conn->modes);
    }
    mutex_unlock(&dev->mode_config.mutex);
    drm_file* file = drm_open_minor(0);
    auto* modes = user<drm_mode_modeinfo>(4 * sizeof(drm_mode_modeinfo));
    drm_mode_get_connector rec{};
    rec.connector_id = conn->base.id;
    rec.modes_ptr = addr(modes);
    rec.count_modes = 4;
    ASSERT_EQ(request(file, 0xA7, &rec), 0);
    // For a plain file the 4:3 and 16:9 twins look the same once the ratio is hidden, so one is
    // left, and the stereo mode is dropped.
    EXPECT_EQ(rec.count_modes, 1u);
    EXPECT_EQ(modes[0].flags & DRM_MODE_FLAG_PIC_AR_MASK, 0u) << "aspect bits cleared";
    file->aspect_ratio_allowed = true;
    file->stereo_allowed = true;
    // The first answer set this to 1, too small for the three modes now due; modes are copied only
    // when the count has room for all of them.
    rec.count_modes = 4;
    // Counts left over from the first answer would ask for properties and encoders to be copied to
    // the null pointers in rec.
    rec.count_props = 0;
    rec.count_encoders = 0;
    ASSERT_EQ(request(file, 0xA7, &rec), 0);
    EXPECT_EQ(rec.count_modes, 3u);
    // Modes come back in list order: entry 1 is the 16:9 twin and entry 2 the stereo mode.
    EXPECT_NE(modes[1].flags & DRM_MODE_FLAG_PIC_AR_MASK, 0u);
    EXPECT_NE(modes[2].flags & DRM_MODE_FLAG_3D_MASK, 0u);
    drm_release_file(file);
    down();
  });
}

}  // namespace
