// CVT and GTF cases the reference rows do not cover: margins, interlaced
// GTF, the sync polarity rules, sizes and rates without a timing.
#include <string>

#include "tests/drm_modes/modes_fixture.h"

namespace {

using namespace orv;
using modestest::ModesTest;

struct want_mode {
  const char* what;
  drm_display_mode* (*make)();
  int clock, hd, hss, hse, ht, vd, vss, vse, vt;
  unsigned flags;
  const char* name;
};

TEST_F(ModesTest, generated_timings_by_hand) {
  static const want_mode cases[] = {
      // The values given for 1920 × 1080 at 60 Hz.
      {"cvt 1080p", [] { return drm_mode_cvt_create(nullptr, 1920, 1080, 60, false, false, false); },
       173000, 1920, 2048, 2248, 2576, 1080, 1083, 1088, 1120, 0x6, "1920x1080"},
      {"cvt 1080p reduced", [] { return drm_mode_cvt_create(nullptr, 1920, 1080, 60, true, false, false); },
       138500, 1920, 1968, 2000, 2080, 1080, 1083, 1088, 1111, 0x9, "1920x1080"},
      // Refresh 0 means 60.
      {"cvt refresh 0", [] { return drm_mode_cvt_create(nullptr, 1920, 1080, 0, false, false, false); },
       173000, 1920, 2048, 2248, 2576, 1080, 1083, 1088, 1120, 0x6, "1920x1080"},
      {"cvt interlaced", [] { return drm_mode_cvt_create(nullptr, 1920, 1080, 60, false, true, false); },
       179750, 1920, 2048, 2248, 2576, 1080, 1083, 1088, 1164, 0x16, "1920x1080i"},
      // Margins: 1.8 % on each side, horizontally in whole 8-pixel cells.
      {"cvt margins", [] { return drm_mode_cvt_create(nullptr, 1024, 768, 60, false, false, true); },
       68000, 1056, 1112, 1216, 1376, 794, 797, 801, 825, 0x6, "1056x794"},
      {"gtf margins", [] { return drm_mode_gtf_create(nullptr, 1024, 768, 60, false, true); },
       69033, 1024, 1080, 1192, 1396, 768, 769, 772, 824, 0x6, "1024x768"},
      // Interlaced GTF keeps frame values: each field is 540 lines, sync at
      // line 541-544 of a 579-line field.
      {"gtf interlaced", [] { return drm_mode_gtf_create(nullptr, 1920, 1080, 60, true, false); },
       179214, 1920, 2040, 2248, 2576, 1080, 1082, 1088, 1158, 0x16, "1920x1080i"},
      // The pixel clock of a large GTF mode leaves 32 bits on the way.
      {"gtf 8k at 120", [] { return drm_mode_gtf_create(nullptr, 7680, 4320, 120, false, false); },
       6040140, 7680, 8408, 9280, 10880, 4320, 4321, 4324, 4626, 0x6, "7680x4320"},
  };
  run([] {
    for (const want_mode& c : cases) {
      drm_display_mode* m = c.make();
      ASSERT_NE(m, nullptr) << c.what;
      EXPECT_EQ(m->clock, c.clock) << c.what;
      EXPECT_EQ(m->h_display, c.hd) << c.what;
      EXPECT_EQ(m->h_sync_start, c.hss) << c.what;
      EXPECT_EQ(m->h_sync_end, c.hse) << c.what;
      EXPECT_EQ(m->h_total, c.ht) << c.what;
      EXPECT_EQ(m->v_display, c.vd) << c.what;
      EXPECT_EQ(m->v_sync_start, c.vss) << c.what;
      EXPECT_EQ(m->v_sync_end, c.vse) << c.what;
      EXPECT_EQ(m->v_total, c.vt) << c.what;
      EXPECT_EQ(m->flags, c.flags) << c.what;
      EXPECT_STREQ(m->name, c.name) << c.what;
      EXPECT_EQ(m->type, 0) << c.what;
      drm_mode_destroy(nullptr, m);
    }
  });
}

TEST_F(ModesTest, interlaced_gtf_fields_are_the_computed_field_timings) {
  run([] {
    drm_display_mode* m = drm_mode_gtf_create(nullptr, 1920, 1080, 60, true, false);
    ASSERT_NE(m, nullptr);
    drm_mode_set_crtc_timings(m, CRTC_INTERLACE_HALVE_V);
    EXPECT_EQ(m->crtc_v_display, 540);
    EXPECT_EQ(m->crtc_v_sync_start, 541);
    EXPECT_EQ(m->crtc_v_sync_end, 544);
    EXPECT_EQ(m->crtc_v_total, 579);
    EXPECT_EQ(drm_mode_vrefresh(m), 120);  // fields per second
    drm_mode_destroy(nullptr, m);
  });
}

TEST_F(ModesTest, gtf_polarity_follows_the_blanking_parameters) {
  run([] {
    // Default parameters: -hsync +vsync; any other set: +hsync -vsync, added
    // to the interlace flag.
    drm_display_mode* std_mode = drm_mode_gtf_create_complex(nullptr, 1280, 1024, 60, false, false, 600, 80, 128, 40);
    drm_display_mode* sec = drm_mode_gtf_create_complex(nullptr, 1280, 1024, 60, true, false, 1500, 80, 128, 40);
    ASSERT_NE(std_mode, nullptr);
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(std_mode->flags, DRM_MODE_FLAG_NHSYNC | DRM_MODE_FLAG_PVSYNC);
    EXPECT_EQ(sec->flags, DRM_MODE_FLAG_INTERLACE | DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_NVSYNC);
    // A larger M (blanking falling faster with the line rate) narrows it.
    EXPECT_LT(sec->h_total, std_mode->h_total);
    drm_mode_destroy(nullptr, std_mode);
    drm_mode_destroy(nullptr, sec);
  });
}

TEST_F(ModesTest, sizes_and_rates_without_a_timing_give_no_mode) {
  run([] {
    EXPECT_EQ(drm_mode_cvt_create(nullptr, 0, 768, 60, false, false, false), nullptr);
    EXPECT_EQ(drm_mode_cvt_create(nullptr, 1024, 0, 60, true, false, false), nullptr);
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 0, 768, 60, false, false), nullptr);
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 1024, 0, 60, false, false), nullptr);
    // The sync time alone would fill the frame (and the line period would be
    // 0, a division by zero).
    EXPECT_EQ(drm_mode_cvt_create(nullptr, 1024, 768, 1820, false, false, false), nullptr);
    EXPECT_EQ(drm_mode_cvt_create(nullptr, 1024, 768, 1100, false, true, false), nullptr);
    EXPECT_EQ(drm_mode_cvt_create(nullptr, 1024, 768, 2200, true, false, false), nullptr);
    EXPECT_EQ(drm_mode_cvt_create(nullptr, 1024, 768, -60, false, false, false), nullptr);
    drm_display_mode* fast = drm_mode_cvt_create(nullptr, 640, 480, 1000, true, false, false);
    EXPECT_NE(fast, nullptr);  // reduced blanking still has room at 1000 Hz
    drm_mode_destroy(nullptr, fast);
    // GTF has no default rate: 0 would divide by zero, as would 1818 Hz.
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 1024, 768, 0, false, false), nullptr);
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 1024, 768, 1818, false, false), nullptr);
    // Below a line rate of about 10 kHz the blanking duty is not positive.
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 640, 360, 24, false, false), nullptr);
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 256, 144, 60, false, false), nullptr);
    // Blanking parameters whose duty is exactly 0 or 100 %, and above 100 %.
    EXPECT_EQ(drm_mode_gtf_create_complex(nullptr, 1024, 768, 60, false, false, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(drm_mode_gtf_create_complex(nullptr, 1024, 768, 60, false, false, 0, 200, 0, 200), nullptr);
    EXPECT_EQ(drm_mode_gtf_create_complex(nullptr, 1024, 768, 60, false, false, 0, 250, 0, 250), nullptr);
    // A positive duty whose blanking is narrower than the sync pulse: the
    // front porch would be negative (the sync would start at 600 of 640, and
    // at 616 at 30 Hz).
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 640, 480, 24, false, false), nullptr);
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 640, 480, 24, true, false), nullptr);
    EXPECT_EQ(drm_mode_gtf_create(nullptr, 640, 480, 30, false, false), nullptr);
    // At 48 Hz the pulse fills half the blanking exactly: a front porch of 0.
    drm_display_mode* low = drm_mode_gtf_create(nullptr, 640, 480, 48, false, false);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->h_sync_start, 640);
    drm_mode_destroy(nullptr, low);
  });
}

TEST_F(ModesTest, every_generated_mode_has_its_syncs_in_the_blanking) {
  // Sizes from tiny to 8K, rates from 1 to 240 Hz, with and without interlace
  // and margins: whatever the generators give is an ordered timing.
  static const int sizes[][2] = {{320, 200}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024},
                                 {1366, 768}, {1920, 1080}, {2560, 1600}, {3840, 2160}, {7680, 4320}};
  run([] {
    int made = 0;
    for (const auto& sz : sizes)
      for (int r = 1; r <= 240; r++)
        for (int variant = 0; variant < 8; variant++) {
          bool interlaced = variant & 1, margins = variant & 2, cvt = variant & 4;
          drm_display_mode* m = cvt ? drm_mode_cvt_create(nullptr, sz[0], sz[1], r, false, interlaced, margins)
                                    : drm_mode_gtf_create(nullptr, sz[0], sz[1], r, interlaced, margins);
          if (!m) continue;
          made++;
          std::string what = std::string(cvt ? "cvt " : "gtf ") + std::to_string(sz[0]) + "x" +
                             std::to_string(sz[1]) + "@" + std::to_string(r) + (interlaced ? "i" : "") +
                             (margins ? " margins" : "");
          EXPECT_LE(m->h_display, m->h_sync_start) << what;
          EXPECT_LT(m->h_sync_start, m->h_sync_end) << what;
          EXPECT_LE(m->h_sync_end, m->h_total) << what;
          EXPECT_LE(m->v_display, m->v_sync_start) << what;
          EXPECT_LT(m->v_sync_start, m->v_sync_end) << what;
          EXPECT_LE(m->v_sync_end, m->v_total) << what;
          drm_mode_destroy(nullptr, m);
        }
    EXPECT_GT(made, 2000);
  });
}

}  // namespace
