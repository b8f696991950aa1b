// Framebuffers: the add-framebuffer checks at their boundaries, removal from
// active use, and the other framebuffer requests.
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// Sends framebuffer, plane and CRTC requests through open files and checks result codes, printed
// debug lines and the counters in log. Most tests start from a valid record and break one thing at
// a time, so that a refusal can be tied to its cause. A framebuffer lives on references: the file
// that added it holds one, and a plane showing it holds another. Removing it, switching its CRTC
// off or closing the file drops references, and the count of destroyed framebuffers shows when the
// last one went. Debug lines need the console level and the mask set first.
constexpr u32 NR_GETCRTC = 0xA1, NR_SETCRTC = 0xA2, NR_GETFB = 0xAD, NR_RMFB = 0xAF, NR_DIRTYFB = 0xB1;

// Builds a valid one-plane record, provided the pitch is at least 4 bytes per pixel. Flags,
// modifiers, offsets and the other planes stay 0, so a caller can change a single field and know
// that the rest passes.
drm_mode_fb_cmd2 xr24(u32 w, u32 h, u32 pitch) {
  drm_mode_fb_cmd2 r{};
  r.width = w;
  r.height = h;
  r.pixel_format = DRM_FORMAT_XRGB8888;
  r.handles[0] = 1;
  r.pitches[0] = pitch;
  return r;
}

// One change to a valid record and what must come of it. The make function edits a fresh copy,
// result is the request's return value, and line must be printed exactly once when it is set.
struct AddCase {
  const char* what;
  std::function<void(drm_mode_fb_cmd2*)> make;
  long result;
  const char* line;  // debug line, or nullptr
};

TEST_F(KmsTest, addfb2_checks_at_their_boundaries) {
  // The base is 1920 by 1080 at 4 bytes per pixel, so 7680 is the smallest pitch and 7679 fails.
  // Width 8193 comes with pitch 32772, which is 8193 * 4, so only the width is wrong. The last
  // three cases test the 32-bit size: 1 * 0xffffffff still fits, one byte of offset more does not,
  // and 16 * 0x10000000 is 0x100000000, just too large.
  const AddCase cases[] = {
      {"exact minimum pitch", [](drm_mode_fb_cmd2*) {}, 0, nullptr},
      {"pitch one short", [](drm_mode_fb_cmd2* r) { r->pitches[0] = 7679; }, -EINVAL, "bad pitch 7679 for plane 0\n"},
      {"unknown flag", [](drm_mode_fb_cmd2* r) { r->flags = 0x4; }, -EINVAL, "bad framebuffer flags 0x00000004\n"},
      {"maximum width", [](drm_mode_fb_cmd2* r) { r->width = 8192; r->pitches[0] = 32768; }, 0, nullptr},
      {"one above the maximum width", [](drm_mode_fb_cmd2* r) { r->width = 8193; r->pitches[0] = 32772; }, -EINVAL,
       "bad framebuffer width 8193, should be >= 1 && <= 8192\n"},
      {"below the minimum height", [](drm_mode_fb_cmd2* r) { r->height = 0; }, -EINVAL,
       "bad framebuffer height 0, should be >= 1 && <= 8192\n"},
      {"modifiers not allowed", [](drm_mode_fb_cmd2* r) { r->flags = DRM_MODE_FB_MODIFIERS; }, -EINVAL,
       "driver does not support fb modifiers\n"},
      {"unknown format", [](drm_mode_fb_cmd2* r) { r->pixel_format = fourcc_code('Z', 'Z', 'Z', 'Z'); }, -EINVAL,
       "bad framebuffer format ZZZZ little-endian (0x5a5a5a5a)\n"},
      {"no handle", [](drm_mode_fb_cmd2* r) { r->handles[0] = 0; }, -EINVAL, "no buffer object handle for plane 0\n"},
      {"NV12 with one handle",
       [](drm_mode_fb_cmd2* r) { r->pixel_format = DRM_FORMAT_NV12; r->pitches[1] = 1920; }, -EINVAL,
       "no buffer object handle for plane 1\n"},
      {"NV12 with both planes",
       [](drm_mode_fb_cmd2* r) {
         // Both planes need 1920 bytes a row: 1920 samples of 1 byte in the first, 960 pairs of 2
         // bytes in the second. The two may name the same buffer handle.
         r->pixel_format = DRM_FORMAT_NV12;
         r->handles[1] = 1;
         r->pitches[0] = 1920;
         r->pitches[1] = 1920;
       },
       0, nullptr},
      {"format only with a modifier", [](drm_mode_fb_cmd2* r) { r->pixel_format = fourcc_code('V', 'U', '3', '0'); },
       -EINVAL, "Format requires non-linear modifier for plane 0\n"},
      {"modifier without the flag", [](drm_mode_fb_cmd2* r) { r->modifier[0] = 5; }, -EINVAL,
       "bad fb modifier 5 for plane 0\n"},
      {"stale handle of an unused plane", [](drm_mode_fb_cmd2* r) { r->handles[3] = 9; r->pitches[3] = 4; }, 0,
       nullptr},
      {"modifier on an unused plane", [](drm_mode_fb_cmd2* r) { r->modifier[2] = 1; }, -EINVAL,
       "non-zero modifier for unused plane 2\n"},
      {"pitch times height fills 32 bits exactly",
       [](drm_mode_fb_cmd2* r) { r->width = 1; r->height = 1; r->pitches[0] = 0xffffffffu; }, 0, nullptr},
      {"one byte of offset past 32 bits",
       [](drm_mode_fb_cmd2* r) { r->width = 1; r->height = 1; r->pitches[0] = 0xffffffffu; r->offsets[0] = 1; },
       -ERANGE, nullptr},
      {"pitch times height past 32 bits",
       [](drm_mode_fb_cmd2* r) { r->height = 16; r->pitches[0] = 0x10000000u; r->offsets[0] = 64; }, -ERANGE,
       nullptr},
  };
  on_board([&] {
    up();
    console_set_level(7);
    drm_debug_mask = DRM_UT_KMS;
    drm_file* file = drm_open_minor(0);
    for (const AddCase& c : cases) {
      // The record is rebuilt for each case, because both make and the request itself write into
      // it.
      drm_mode_fb_cmd2 r = xr24(1920, 1080, 7680);
      c.make(&r);
      // Only the text printed after this point belongs to the current case, so equal lines from
      // earlier cases do not count.
      const size_t mark = machine.board().size();
      EXPECT_EQ(request(file, NR_ADDFB2, &r), c.result) << c.what;
      const std::string lines = machine.board().substr(mark);
      if (c.line) EXPECT_EQ(count_of(lines, c.line), 1) << c.what << "\n" << lines;
      if (c.result == 0) EXPECT_NE(r.fb_id, 0u) << c.what;
      // A size overflow is refused without a message, unlike the other refusals in the table.
      if (c.result == -ERANGE) EXPECT_EQ(count_of(lines, "bad"), 0) << c.what << ": no debug line\n" << lines;
    }
    drm_debug_mask = 0;
    // The accepted cases leave their framebuffers on this file, and releasing it drops them before
    // the device goes down.
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, addfb2_modifier_rules_with_modifiers_allowed) {
  // The base record has modifier 5 on plane 0 and 0 on plane 1, which do not match, so each case
  // sets plane 1 as well. With the flag set, leftovers on unused planes are refused, whereas
  // without it a stale handle and pitch were accepted.
  const AddCase cases[] = {
      {"same modifier on both planes", [](drm_mode_fb_cmd2* r) { r->modifier[1] = 5; }, 0, nullptr},
      {"different modifiers", [](drm_mode_fb_cmd2* r) { r->modifier[1] = 6; }, -EINVAL,
       "bad fb modifier 6 for plane 1\n"},
      {"handle of an unused plane", [](drm_mode_fb_cmd2* r) { r->modifier[1] = 5; r->handles[2] = 1; }, -EINVAL,
       "buffer object handle for unused plane 2\n"},
      {"pitch of an unused plane", [](drm_mode_fb_cmd2* r) { r->modifier[1] = 5; r->pitches[3] = 1; }, -EINVAL,
       "non-zero pitch for unused plane 3\n"},
      {"tiles of whole size",
       [](drm_mode_fb_cmd2* r) {
         r->modifier[0] = r->modifier[1] = DRM_FORMAT_MOD_SAMSUNG_64_32_TILE;
         // 256 by 64 is four tiles across and two down, with nothing left over.
         r->width = 256;
         r->height = 64;
         r->pitches[0] = r->pitches[1] = 256;
       },
       0, nullptr},
      {"tiles cut short",
       [](drm_mode_fb_cmd2* r) {
         r->modifier[0] = r->modifier[1] = DRM_FORMAT_MOD_SAMSUNG_64_32_TILE;
         r->width = 256;
         // 48 rows make one and a half tiles of 32, so the first plane is already refused.
         r->height = 48;
         r->pitches[0] = r->pitches[1] = 256;
       },
       -EINVAL, "bad modifier data for plane 0\n"},
  };
  on_board([&] {
    up();
    // Without this, the flag in the records below would be refused before any modifier is looked
    // at.
    dev->mode_config.allow_fb_modifiers = true;
    console_set_level(7);
    drm_debug_mask = DRM_UT_KMS;
    drm_file* file = drm_open_minor(0);
    for (const AddCase& c : cases) {
      drm_mode_fb_cmd2 r{};
      r.width = 1920;
      r.height = 1080;
      r.pixel_format = DRM_FORMAT_NV12;
      r.flags = DRM_MODE_FB_MODIFIERS;
      r.handles[0] = r.handles[1] = 1;
      r.pitches[0] = r.pitches[1] = 1920;
      r.modifier[0] = 5;
      c.make(&r);
      const size_t mark = machine.board().size();
      EXPECT_EQ(request(file, NR_ADDFB2, &r), c.result) << c.what;
      if (c.line) EXPECT_EQ(count_of(machine.board().substr(mark), c.line), 1) << c.what;
    }
    drm_debug_mask = 0;
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, addfb_maps_bpp_and_depth_and_getfb_answers_the_master_only) {
  on_board([&] {
    up();
    drm_file* master = drm_open_minor(0);
    drm_file* other = drm_open_minor(0);
    drm_mode_fb_cmd fb{};
    fb.width = 640;
    fb.height = 480;
    fb.pitch = 2560;
    fb.bpp = 16;
    fb.depth = 24;
    fb.handle = 1;
    // No format has 16 bits per pixel and depth 24. With 32 bits the same record maps to XRGB8888.
    EXPECT_EQ(request(master, NR_ADDFB, &fb), -EINVAL);
    fb.bpp = 32;
    ASSERT_EQ(request(master, NR_ADDFB, &fb), 0);
    drm_framebuffer* f = drm_framebuffer_lookup(dev, nullptr, fb.fb_id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->format->format, DRM_FORMAT_XRGB8888);
    // The lookup took a reference. If it were kept, the removal below would not destroy the
    // framebuffer and the count of 1 would fail.
    drm_framebuffer_put(f);
    drm_mode_fb_cmd get{};
    get.fb_id = fb.fb_id;
    ASSERT_EQ(request(master, NR_GETFB, &get), 0);
    EXPECT_EQ(get.bpp, 32u);
    EXPECT_EQ(get.depth, 24u);
    EXPECT_EQ(get.pitch, 2560u);
    // 77 comes from the framebuffer's handle slot; it is not the handle 1 that was passed in.
    EXPECT_EQ(get.handle, 77u);
    // For a file that is not the master the request succeeds, but the handle is held back as 0.
    // The sizes are not secret, the buffer is.
    ASSERT_EQ(request(other, NR_GETFB, &get), 0);
    EXPECT_EQ(get.handle, 0u);
    // Another file's framebuffer cannot be removed by it.
    u32 id = fb.fb_id;
    EXPECT_EQ(request(other, NR_RMFB, &id), -ENOENT);
    EXPECT_EQ(request(master, NR_RMFB, &id), 0);
    EXPECT_EQ(log.fbs_destroyed, 1);
    // Removal also retired the id, so a second attempt no longer finds it.
    EXPECT_EQ(request(master, NR_RMFB, &id), -ENOENT);
    // A multi-planar framebuffer has no legacy description.
    drm_mode_fb_cmd2 nv12 = xr24(64, 64, 64);
    nv12.pixel_format = DRM_FORMAT_NV12;
    nv12.handles[1] = 1;
    nv12.pitches[1] = 64;
    ASSERT_EQ(request(master, NR_ADDFB2, &nv12), 0);
    get.fb_id = nv12.fb_id;
    EXPECT_EQ(request(master, NR_GETFB, &get), -EINVAL);
    // GETFB2 of a framebuffer without objects: a single plane gets its
    // handle from the handle slot, several planes cannot be described.
    drm_mode_fb_cmd2 get2{};
    get2.fb_id = nv12.fb_id;
    // Called directly and not through request(), so the answer is that of the function itself.
    EXPECT_EQ(drm_mode_getfb2_ioctl(dev, &get2, master), -ENODEV);
    drm_mode_fb_cmd2 one = xr24(64, 32, 256);
    ASSERT_EQ(request(master, NR_ADDFB2, &one), 0);
    get2 = {};
    get2.fb_id = one.fb_id;
    ASSERT_EQ(drm_mode_getfb2_ioctl(dev, &get2, master), 0);
    EXPECT_EQ(get2.handles[0], 77u);
    EXPECT_EQ(get2.pitches[0], 256u);
    EXPECT_EQ(get2.width, 64u);
    EXPECT_EQ(get2.height, 32u);
    EXPECT_EQ(get2.pixel_format, DRM_FORMAT_XRGB8888);
    drm_release_file(other);
    drm_release_file(master);
    // One was removed by request. The NV12 one and the last one were still on the master's list,
    // which makes three.
    EXPECT_EQ(log.fbs_destroyed, 3) << "closing the file drops its framebuffers";
    down();
  });
}

TEST_F(KmsTest, dirtyfb_refuses_bad_clip_lists) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_mode_fb_cmd2 r = xr24(64, 64, 256);
    ASSERT_EQ(request(file, NR_ADDFB2, &r), 0);
    // Memory exists for all 257 rectangles, so the refusal below is due to the count and not to
    // the pointer.
    auto* clips = user<drm_clip_rect>(257 * sizeof(drm_clip_rect));
    drm_mode_fb_dirty_cmd d{};
    d.fb_id = r.fb_id;
    d.num_clips = 257;
    d.clips_ptr = addr(clips);
    EXPECT_EQ(request(file, NR_DIRTYFB, &d), -EINVAL);
    d.num_clips = 0;
    EXPECT_EQ(request(file, NR_DIRTYFB, &d), -EINVAL) << "a pointer without clips";
    d.num_clips = 3;
    d.flags = DRM_MODE_FB_DIRTY_ANNOTATE_COPY;
    EXPECT_EQ(request(file, NR_DIRTYFB, &d), -EINVAL) << "copies come in pairs";
    d.flags = 0;
    // Three clips without the copy flag pass the checks, so the request gets as far as the
    // driver's dirty slot, which is empty.
    EXPECT_EQ(request(file, NR_DIRTYFB, &d), -ENOSYS) << "no dirty slot";
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, source_check_keeps_the_rectangle_inside_the_framebuffer) {
  on_board([&] {
    // The check reads only the size of the framebuffer, so a bare structure that was never
    // initialised as an object will do.
    drm_framebuffer fb{};
    fb.width = 1920;
    fb.height = 1080;
    EXPECT_EQ(drm_framebuffer_check_src_coords(0, 0, 1920u << 16, 1080u << 16, &fb), 0);
    // 0x8000 is half a pixel. Even that pushes the right edge of a full-width source past 1920.
    EXPECT_EQ(drm_framebuffer_check_src_coords(0x8000, 0, 1920u << 16, 1080u << 16, &fb), -ENOSPC);
    EXPECT_EQ(drm_framebuffer_check_src_coords(0, 1u << 16, 1920u << 16, 1080u << 16, &fb), -ENOSPC);
    // In 32 bits, 0xffff0000 + 0x20000 wraps to 0x10000, which is pixel 1 and looks as if it were
    // inside. The check must not add the two this way.
    EXPECT_EQ(drm_framebuffer_check_src_coords(0xffff0000u, 0, 0x20000, 0x10000, &fb), -ENOSPC)
        << "no wrap of x + width";
  });
}

TEST_F(KmsTest, rmfb_of_a_shown_framebuffer_switches_its_plane_off_first) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_mode_fb_cmd2 r = xr24(64, 64, 256);
    ASSERT_EQ(request(file, NR_ADDFB2, &r), 0);
    drm_mode_set_plane sp{};
    sp.plane_id = disp->primary[0].base.id;
    sp.crtc_id = disp->crtc[0].base.id;
    sp.fb_id = r.fb_id;
    // The size on the CRTC is in whole pixels and the source size in 16.16 fixed point, so both
    // describe 64 pixels.
    sp.crtc_w = 64;
    sp.crtc_h = 64;
    sp.src_w = 64u << 16;
    sp.src_h = 64u << 16;
    ASSERT_EQ(request(file, NR_SETPLANE, &sp), 0);
    EXPECT_EQ(disp->primary[0].fb->base.id, r.fb_id);
    drm_mode_get_plane gp{};
    gp.plane_id = sp.plane_id;
    ASSERT_EQ(request(file, NR_GETPLANE, &gp), 0);
    EXPECT_EQ(gp.fb_id, r.fb_id);
    EXPECT_EQ(gp.crtc_id, disp->crtc[0].base.id);
    // The plane's CRTC must be one it can feed; width past 31 bits is refused.
    sp.crtc_id = disp->crtc[1].base.id;
    // primary[0] has the mask 0x1, which lacks the bit of CRTC 1.
    EXPECT_EQ(request(file, NR_SETPLANE, &sp), -EINVAL);
    sp.crtc_id = disp->crtc[0].base.id;
    sp.crtc_w = 0x80000000u;
    EXPECT_EQ(request(file, NR_SETPLANE, &sp), -ERANGE);
    sp.crtc_w = 64;
    sp.src_w = 65u << 16;
    // The source is 65 pixels wide, one more than the framebuffer.
    EXPECT_EQ(request(file, NR_SETPLANE, &sp), -ENOSPC);
    // The CRTC shows it as its primary plane's framebuffer.
    drm_mode_crtc gc{};
    gc.crtc_id = disp->crtc[0].base.id;
    ASSERT_EQ(request(file, NR_GETCRTC, &gc), 0);
    EXPECT_EQ(gc.fb_id, r.fb_id);
    u32 id = r.fb_id;
    ASSERT_EQ(request(file, NR_RMFB, &id), 0);
    EXPECT_EQ(disp->primary[0].fb, nullptr);
    EXPECT_EQ(log.set_configs, 1) << "its CRTC was switched off";
    // The plane gave up its reference when it was switched off and the file gave up its own on
    // removal, so nothing keeps the framebuffer alive.
    EXPECT_EQ(log.fbs_destroyed, 1);
    // Switching a plane off looks up no CRTC.
    sp.fb_id = 0;
    sp.crtc_id = 999;
    // With fb_id 0 the request means off, so the id 999 is not looked up and does not make it
    // fail.
    EXPECT_EQ(request(file, NR_SETPLANE, &sp), 0);
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, setcrtc_checks_its_record_before_the_driver_sees_it) {
  on_board([&] {
    up();
    drm_file* file = drm_open_minor(0);
    drm_mode_crtc sc{};
    sc.crtc_id = disp->crtc[0].base.id;
    // The first value that no longer fits in 16 bits.
    sc.x = 65536;
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -ERANGE);
    sc.x = 0;
    sc.count_connectors = 1;
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -EINVAL) << "connectors without a mode";
    sc.mode_valid = 1;
    // All bits set asks for the framebuffer the CRTC shows now, and so far it shows none.
    sc.fb_id = 0xffffffffu;
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -EINVAL) << "no current framebuffer";
    // The refusals up to here must not reach set_config; the counter is checked again after the
    // remaining ones.
    EXPECT_EQ(log.set_configs, 0);
    drm_mode_fb_cmd2 r = xr24(1024, 768, 4096);
    ASSERT_EQ(request(file, NR_ADDFB2, &r), 0);
    drm_display_mode* m = drm_mode_cvt_create(dev, 1024, 768, 60, false, false, false);
    drm_mode_to_uapi(&sc.mode, m);
    // The record holds its own copy of the timings by now, so the kernel mode can go.
    drm_mode_destroy(dev, m);
    auto* ids = user<u32>(8);
    ids[0] = disp->connector[0].base.id;
    sc.set_connectors_ptr = addr(ids);
    sc.fb_id = r.fb_id;
    sc.x = 1;  // the mode at x 1 does not fit the framebuffer
    // At x 1 a mode 1024 wide needs 1025 columns, and the framebuffer has 1024.
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -ENOSPC);
    sc.x = 0;
    sc.count_connectors = 3;
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -EINVAL) << "more connectors than the device has";
    sc.count_connectors = 1;
    ids[0] = disp->crtc[1].base.id;
    // The id is valid but belongs to a CRTC, so the search for a connector does not find it.
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -ENOENT);
    ids[0] = disp->connector[0].base.id;
    sc.set_connectors_ptr = 0x80000000u;
    EXPECT_EQ(request(file, NR_SETCRTC, &sc), -EFAULT);
    EXPECT_EQ(log.set_configs, 0);
    sc.set_connectors_ptr = addr(ids);
    // The same record with its last wrong field mended. Just this one reaches the driver, so the
    // counter goes from 0 to 1.
    ASSERT_EQ(request(file, NR_SETCRTC, &sc), 0);
    EXPECT_EQ(log.set_configs, 1);
    EXPECT_EQ(log.last_set_connectors, 1u);
    EXPECT_EQ(disp->primary[0].fb->base.id, r.fb_id);
    // A plain pointer without a reference of its own. It stays valid after the plane lets go
    // because the file still holds one.
    drm_framebuffer* fb = disp->primary[0].fb;
    // The file's reference and the plane's.
    EXPECT_EQ(drm_framebuffer_read_refcount(fb), 2u);
    // Switching off drops the plane's reference.
    drm_mode_crtc off{};
    // Apart from the CRTC id the record is all zero: no mode, no connectors and no framebuffer,
    // which means off.
    off.crtc_id = sc.crtc_id;
    ASSERT_EQ(request(file, NR_SETCRTC, &off), 0);
    EXPECT_EQ(disp->primary[0].fb, nullptr);
    EXPECT_EQ(drm_framebuffer_read_refcount(fb), 1u);
    drm_release_file(file);
    down();
  });
}

TEST_F(KmsTest, cleanup_reports_and_frees_a_leaked_framebuffer) {
  const std::string board = on_board([&] {
    up();
    console_set_level(7);
    drm_debug_mask = DRM_UT_CORE;
    drm_mode_fb_cmd2 r = xr24(32, 16, 128);
    // Created without a file, so no file's release will drop it. The test keeps the only reference
    // and never puts it, which leaves it for the device's cleanup to find.
    drm_framebuffer* fb = drm_internal_framebuffer_create(dev, &r, nullptr);
    ASSERT_FALSE(IS_ERR(fb));
    // The report is printed during teardown, so the mask may be cleared only afterwards.
    down();
    drm_debug_mask = 0;
  });
  EXPECT_EQ(log.fbs_destroyed, 1);
  EXPECT_NE(board.find("[leaked fb] framebuffer["), std::string::npos) << board;
  EXPECT_NE(board.find("\tsize=32x16\n"), std::string::npos) << board;
}

}  // namespace
