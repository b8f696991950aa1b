// Framebuffer checks: the GFX6-8 tiling rule, plane handles, the tiling
// flags to modifier conversion against values worked out by hand from the
// field layout, DCC planes, swizzle block sizes and the plane size rule at
// its boundary; the CRTC scaling ratios; supported domains.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/idr.h"
#include "include/kernel/printk.h"
#include "tests/dce/dce_fixture.h"

namespace dce_framebuffer_test {
namespace {

constexpr uint32_t XR24 = orv::DRM_FORMAT_XRGB8888;

// A program buffer without a memory manager behind it: reserving it is a
// no-op, and it never loses its last reference in these tests.
struct FakeBo {
  orv::zeduve_bo_user ubo = {};
  explicit FakeBo(uint32_t size, uint64_t tiling = 0) {
    ubo.bo.tbo.base.size = size;
    orv::kref_init(&ubo.bo.tbo.base.refcount);
    ubo.tiling_flags = tiling;
  }
  orv::drm_gem_object* obj() { return &ubo.bo.tbo.base; }
  unsigned refs() const { return orv::kref_read(&ubo.bo.tbo.base.refcount); }
};

struct Fb {
  orv::zeduve_framebuffer rfb = {};
  orv::drm_mode_fb_cmd2 cmd = {};
  Fb(uint32_t format, uint32_t w, uint32_t h, uint32_t pitch, orv::drm_gem_object* obj) {
    cmd.pixel_format = format;
    cmd.width = w;
    cmd.height = h;
    cmd.pitches[0] = pitch;
    cmd.handles[0] = cmd.handles[1] = 5;
    rfb.base.format = orv::drm_format_info_lookup(format);
    rfb.base.width = w;
    rfb.base.height = h;
    rfb.base.pitches[0] = pitch;
    rfb.base.obj[0] = obj;
  }
};

struct Gfx {
  uint32_t family, asic;
  bool modifiers;
  uint32_t pipes, banks, se, rb_per_se, pkrs;
  uint32_t ext_rev = 0;
};
void configure(orv::zeduve_device* adev, const Gfx& g) {
  adev->family = g.family;
  adev->asic_type = g.asic;
  adev_to_drm(adev)->mode_config.allow_fb_modifiers = g.modifiers;
  auto& f = adev->gfx.config.gb_addr_config_fields;
  f.num_pipes = g.pipes;
  f.num_banks = g.banks;
  f.num_se = g.se;
  f.num_rb_per_se = g.rb_per_se;
  f.num_pkrs = g.pkrs;
  adev->external_rev_id = g.ext_rev;
}

constexpr Gfx kGfx7 = {orv::ZEDUVE_FAMILY_CI, orv::CHIP_ZUVADIV, false, 4, 8, 4, 2, 0};
constexpr Gfx kGfx9 = {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10, true, 4, 8, 4, 2, 0};
constexpr Gfx kGfx10_3 = {orv::ZEDUVE_FAMILY_NV, orv::CHIP_ROROZE_ZARUZOR, true, 8, 0, 1, 1, 4};

uint64_t tiling(uint32_t swizzle, uint64_t dcc_256b = 0, uint64_t pitch_max = 0, bool i64 = false) {
  return swizzle | (dcc_256b << 5) | (pitch_max << 29) | (uint64_t(i64) << 43);
}

}  // namespace

TEST(Framebuffer, verify_table) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_device* dev = dce::Board::dev();
    const Gfx saved = {adev->family, adev->asic_type, false, 0, 0, 0, 0, 0};
    struct Case {
      const char* what;
      Gfx gfx;
      uint32_t format, w, h, pitch, offset;
      uint32_t bo_size;
      uint64_t tiling;
      uint32_t handle1;
      int ret;
      const char* message;   // a debug line the refusal prints, or null
    };
    const uint32_t exact = 4096 * 768;
    orv::drm_debug_mask = orv::DRM_UT_KMS;
    orv::console_set_level(7);
    const Case cases[] = {
        {"GFX7 array mode 1 with micro tile 1", kGfx7, XR24, 1024, 768, 4096, 0, exact, 1 | (1u << 12), 5, 0, nullptr},
        {"GFX7 micro tile 0", kGfx7, XR24, 1024, 768, 4096, 0, exact, 4, 5, 0, nullptr},
        {"GFX7 micro tile 3", kGfx7, XR24, 1024, 768, 4096, 0, exact, 4 | (3u << 12), 5, 0, nullptr},
        {"GFX7 micro tile 1", kGfx7, XR24, 1024, 768, 4096, 0, exact, 4 | (1u << 12), 5, -22,
         "Micro tile mode 1 not supported for scanout"},
        {"NV12 with a second handle", kGfx9, orv::DRM_FORMAT_NV12, 64, 64, 64, 0, 1 << 20, 0, 6, -22,
         "Plane 0 and 1 have different BOs: 5 vs. 6"},
        {"linear, exactly large enough", kGfx9, XR24, 1024, 768, 4096, 0, exact, 0, 5, 0, nullptr},
        {"linear, one byte short", kGfx9, XR24, 1024, 768, 4096, 0, exact - 1, 0, 5, -22,
         "BO size 0x2fffff is less than 0x300000 required for plane 0"},
        {"linear, offset moves the end", kGfx9, XR24, 1024, 768, 4096, 256, exact, 0, 5, -22,
         "BO size 0x300000 is less than 0x300100 required for plane 0"},
        {"linear, pitch off the 256-byte block", kGfx9, XR24, 1024, 768, 4100, 0, 1 << 23, 0, 5, -22,
         "pitch 4100 for plane 0 is not a multiple of block pitch 256"},
        {"linear, pitch below the width", kGfx9, XR24, 1024, 768, 3840, 0, 1 << 23, 0, 5, -22,
         "pitch 3840 for plane 0 is less than minimum pitch 4096"},
        {"linear, offset off the block", kGfx9, XR24, 1024, 768, 4096, 128, 1 << 23, 0, 5, -22,
         "offset 0x80 for plane 0 is not a multiple of block pitch 0x100"},
        {"swizzle block field 7", kGfx9, XR24, 1024, 768, 4096, 0, 1 << 23, 29, 5, -22,
         "Failed to convert tiling flags 0x1D to a modifier"},
        // The DCC plane's offset must fit the framebuffer's 32-bit offsets.
        {"DCC offset past 32 bits", kGfx9, XR24, 1024, 768, 4096, 0x10000, 1 << 23, tiling(25, 0xFFFFFF, 2047), 5, -22,
         "Failed to convert tiling flags"},
        {"swizzle block field 3", kGfx9, XR24, 1024, 768, 4096, 0, 1 << 23, 13, 5, -22, nullptr},
        {"swizzle low bits 0", kGfx9, XR24, 1024, 768, 4096, 0, 1 << 23, 24, 5, -22, nullptr},
        {"4 KB XOR swizzle", kGfx9, XR24, 1024, 768, 4096, 0, exact, 21, 5, 0, nullptr},
        {"64 KB swizzle, rows of 128", kGfx9, XR24, 1920, 1080, 7680, 0, 15 * 65536 * 9, 25, 5, 0, nullptr},
        {"64 KB swizzle, one byte short", kGfx9, XR24, 1920, 1080, 7680, 0, 15 * 65536 * 9 - 1, 25, 5, -22, nullptr},
    };
    for (const Case& c : cases) {
      configure(adev, c.gfx);
      FakeBo bo(c.bo_size, c.tiling);
      Fb fb(c.format, c.w, c.h, c.pitch, bo.obj());
      fb.rfb.base.offsets[0] = c.offset;
      fb.cmd.handles[1] = c.handle1;
      const size_t before = board.machine->board().size();
      EXPECT_EQ(orv::zeduve_display_verify_framebuffer(dev, &fb.rfb, &fb.cmd), c.ret) << c.what;
      if (c.message) {
        const std::string text = board.machine->board().substr(before);
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
      }
      // A refusal takes no references; a pass takes one per plane.
      EXPECT_EQ(bo.refs(), c.ret ? 1u : 1u + fb.rfb.base.format->num_planes) << c.what;
    }
    orv::drm_debug_mask = 0;
    orv::console_set_level(6);
    configure(adev, saved);
  });
}

TEST(Framebuffer, tiling_flags_convert_to_the_modifier_worked_out_from_the_field_layout) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_device* dev = dce::Board::dev();
    struct Case {
      const char* what;
      Gfx gfx;
      uint64_t tiling;
      std::vector<uint32_t> metadata;   // 10 words, or none
      uint64_t modifier;
      int planes;
      uint32_t offset1, pitch1, offset2, pitch2;
      uint32_t width = 1920;
      uint32_t md_size = 40;   // bytes of metadata the buffer holds
    };
    std::vector<uint32_t> md(10, 0);
    md[0] = 1;
    md[9] = 0x300;   // render DCC at 0x300 << 8 = 0x30000
    std::vector<uint32_t> md_v2 = md;
    md_v2[0] = 2;    // not version 1: no render DCC
    std::vector<uint32_t> md_same = md;
    md_same[9] = 0x100;   // render DCC at 0x100 << 8, where the displayable DCC is
    std::vector<uint32_t> md_nv(10, 0);
    md_nv[0] = 1;
    md_nv[8] = 0x01000000;   // NV family: render DCC at 0x100 from word 8
    const Case cases[] = {
        {"linear", kGfx9, 0, {}, 0, 1, 0, 0, 0, 0},
        // Swizzle 25 on GFX9: version 1, 16-bit blocks; pipe XOR min(8, 2 + 2) = 4,
        // bank XOR min(4, 3) = 3.
        {"GFX9 64 KB R_X", kGfx9, tiling(25), {}, 0x0200000003801901ull, 1, 0, 0, 0, 0},
        // + DCC at 0x100 x 256, pitch 2048: DCC bit, 256-byte compressed blocks.
        {"GFX9 DCC", kGfx9, tiling(25, 0x100, 2047), {}, 0x0208000003803901ull, 2, 0x10000, 2048, 0, 0},
        {"GFX9 DCC, metadata not version 1", kGfx9, tiling(25, 0x100, 2047), md_v2, 0x0208000003803901ull, 2,
         0x10000, 2048, 0, 0},
        // A render DCC offset equal to the displayable DCC's is no second copy.
        {"GFX9 DCC, render DCC at the displayable DCC", kGfx9, tiling(25, 0x100, 2047), md_same,
         0x0208000003803901ull, 2, 0x10000, 2048, 0, 0},
        // + render DCC from the metadata: retile, RB 3 and pipes 2 in the
        // modifier; DCC block bits max(20, 21) - 2 = 19, pitch aligned to 1024.
        {"GFX9 DCC retile", kGfx9, tiling(25, 0x100, 2047), md, 0x02080004C3807901ull, 3, 0x10000, 2048, 0x30000,
         2048},
        // Swizzle 27 with RB+: version 3, pipe XOR min(8, 3) = 3, packers
        // min(5, 2) = 2; DCC with independent 64 B blocks, 128 B blocks,
        // constant encode, 64 B maximum block.
        {"RB+ DCC", kGfx10_3, tiling(27, 0x100, 2047, true), {}, 0x0213000010603B03ull, 2, 0x10000, 2048, 0, 0},
        // Metadata shorter than its 40 bytes names no render DCC, even with
        // the words that are there.
        {"RB+ DCC, 36 bytes of metadata", kGfx10_3, tiling(27, 0x100, 2047, true), md_nv, 0x0213000010603B03ull, 2,
         0x10000, 2048, 0, 0, 1920, 36},
        // Swizzle 1 (no XOR, 4 KB... low bits 1): version 1 whatever the chip.
        {"RB+ without XOR", kGfx10_3, tiling(5), {}, 0x0200000000000501ull, 1, 0, 0, 0, 0},
        // Constant encode from Daded revision 0x81 on.
        {"Daded 0x80 DCC", {orv::ZEDUVE_FAMILY_AI, orv::CHIP_DADED, true, 4, 8, 4, 2, 0, 0x80}, tiling(25, 0x100, 2047),
         {}, 0x0208000003803901ull, 2, 0x10000, 2048, 0, 0},
        {"Daded 0x81 DCC", {orv::ZEDUVE_FAMILY_AI, orv::CHIP_DADED, true, 4, 8, 4, 2, 0, 0x81}, tiling(25, 0x100, 2047),
         {}, 0x0218000003803901ull, 2, 0x10000, 2048, 0, 0},
        // Render DCC on the NV family: the offset from metadata words 8 and 9,
        // no RB or pipes in the modifier; DCC block bits max(20, 16 + pipes,
        // + 1 when the packers equal the pipes) - 2, so a width of 1100
        // aligns to 1024 (bits 21) or to 512 (bits 20).
        {"RB+ DCC retile, 16 pipes and packers", {orv::ZEDUVE_FAMILY_NV, orv::CHIP_ROROZE_ZARUZOR, true, 16, 0, 1, 1, 16},
         tiling(27, 0x100, 2047, true), md, 0x0213000020807B03ull, 3, 0x10000, 2048, 0x3000000, 2048, 1100},
        {"RB+ DCC retile, 16 pipes and 4 packers", {orv::ZEDUVE_FAMILY_NV, orv::CHIP_ROROZE_ZARUZOR, true, 16, 0, 1, 1, 4},
         tiling(27, 0x100, 2047, true), md, 0x0213000010807B03ull, 3, 0x10000, 2048, 0x3000000, 1536, 1100},
    };
    for (const Case& c : cases) {
      configure(adev, c.gfx);
      FakeBo bo(64u << 20, c.tiling);
      if (!c.metadata.empty()) {
        bo.ubo.metadata = orv::kmemdup(c.metadata.data(), 40, orv::GFP_KERNEL);
        bo.ubo.metadata_size = c.md_size;
      }
      Fb fb(XR24, c.width, 1080, 7680, bo.obj());
      ASSERT_EQ(orv::zeduve_display_verify_framebuffer(dev, &fb.rfb, &fb.cmd), 0) << c.what;
      EXPECT_EQ(fb.rfb.base.modifier, c.modifier) << c.what << std::hex << " got 0x" << fb.rfb.base.modifier;
      EXPECT_TRUE(fb.rfb.base.flags & orv::DRM_MODE_FB_MODIFIERS) << c.what;
      EXPECT_EQ(fb.rfb.base.format->num_planes, c.planes) << c.what;
      EXPECT_EQ(fb.rfb.base.offsets[1], c.offset1) << c.what;
      EXPECT_EQ(fb.rfb.base.pitches[1], c.pitch1) << c.what;
      EXPECT_EQ(fb.rfb.base.offsets[2], c.offset2) << c.what;
      EXPECT_EQ(fb.rfb.base.pitches[2], c.pitch2) << c.what;
      for (int p = 0; p < c.planes; p++) EXPECT_EQ(fb.rfb.base.obj[p], bo.obj()) << c.what << " plane " << p;
      orv::kfree(bo.ubo.metadata);
    }
  });
}

// A registration that fails after the verification took its plane
// references (the mode object's id cannot be allocated) gives them back
// and leaves no framebuffer in the list.
TEST(Framebuffer, a_failed_registration_drops_the_plane_references) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_device* dev = dce::Board::dev();
    const uint32_t fbs = dev->mode_config.num_fb;
    // Hold ids until one takes a new id-tree node, then free that id: the
    // registration's id then needs a node, whose allocation can fail.
    orv::idr* ids = &dev->mode_config.object_idr;
    std::vector<int> held;
    for (int i = 0; i < 4096; i++) {
      const uint64_t before = orv::slab_allocations;
      const int id = orv::idr_alloc(ids, nullptr, 1, 0, orv::GFP_KERNEL);
      ASSERT_GT(id, 0);
      held.push_back(id);
      if (orv::slab_allocations != before && i > 0) break;
    }
    orv::idr_remove(ids, unsigned(held.back()));
    held.pop_back();
    FakeBo bo(4096 * 768);
    int failures = 0;
    for (uint64_t n = 1; n <= 32; n++) {
      Fb fb(XR24, 1024, 768, 4096, nullptr);
      orv::slab_fail_at = orv::slab_allocations + n;
      const int r = orv::zeduve_display_gem_fb_verify_and_init(dev, &fb.rfb, nullptr, &fb.cmd, bo.obj());
      orv::slab_fail_at = 0;
      if (r == 0) {
        EXPECT_EQ(bo.refs(), 2u) << "one reference for the one plane";
        EXPECT_EQ(dev->mode_config.num_fb, fbs + 1);
        orv::drm_framebuffer_unregister_private(&fb.rfb.base);
        orv::drm_framebuffer_cleanup(&fb.rfb.base);
        orv::drm_gem_object_put(bo.obj());
        break;
      }
      failures++;
      EXPECT_EQ(bo.refs(), 1u) << n;
      EXPECT_EQ(dev->mode_config.num_fb, fbs) << n;
      for (int i = 0; i < 4; i++) EXPECT_EQ(fb.rfb.base.obj[i], nullptr) << n << " plane " << i;
    }
    EXPECT_GT(failures, 0) << "the registration allocates";
    EXPECT_EQ(bo.refs(), 1u);
    for (int id : held) orv::idr_remove(ids, unsigned(id));
  });
}

TEST(Framebuffer, dcc_format_tables_follow_the_retile_bit) {
  struct Case {
    uint32_t format;
    uint64_t modifier;
    int planes;   // 0: no description
    uint8_t cpp;
    bool alpha;
  };
  const uint64_t dcc = orv::DOV_FMT_MOD | (1ull << 13);
  const uint64_t retile = dcc | (1ull << 14);
  const Case cases[] = {
      {orv::DRM_FORMAT_XRGB8888, dcc, 2, 4, false},
      {orv::DRM_FORMAT_ARGB8888, retile, 3, 4, true},
      {orv::DRM_FORMAT_RGB565, dcc, 2, 2, false},
      {orv::fourcc_code('A', 'B', '3', '0'), retile, 3, 4, true},
      {orv::DRM_FORMAT_NV12, dcc, 0, 0, false},
      {orv::DRM_FORMAT_XRGB8888, orv::DOV_FMT_MOD, 0, 0, false},   // no DCC
      {orv::DRM_FORMAT_XRGB8888, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const orv::drm_format_info* f = orv::zeduve_lookup_format_info(c.format, c.modifier);
    if (!c.planes) {
      EXPECT_EQ(f, nullptr) << c.format;
      continue;
    }
    ASSERT_NE(f, nullptr) << c.format;
    EXPECT_EQ(f->format, c.format);
    EXPECT_EQ(f->num_planes, c.planes);
    EXPECT_EQ(f->char_per_block[0], c.cpp);
    EXPECT_EQ(f->char_per_block[1], 0);
    EXPECT_EQ(f->has_alpha, c.alpha);
    EXPECT_FALSE(f->is_yuv);
  }
}

TEST(Framebuffer, gfx9_without_modifiers_warns_once) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    Gfx g = kGfx9;
    g.modifiers = false;
    configure(adev, g);
    for (int i = 0; i < 2; i++) {
      FakeBo bo(4096 * 768, 1);
      Fb fb(XR24, 1024, 768, 4096, bo.obj());
      EXPECT_EQ(orv::zeduve_display_verify_framebuffer(dce::Board::dev(), &fb.rfb, &fb.cmd), 0);
    }
    EXPECT_EQ(board.lines_with("GFX9+ requires FB check based on format modifier").size(), 1u);
    configure(adev, kGfx7);
  });
}

TEST(Framebuffer, scanout_domains) {
  std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device());
  for (uint32_t chip : {orv::CHIP_ZUVADIV, orv::CHIP_VAZEZI, orv::CHIP_RERADO, orv::CHIP_ZEDA10}) {
    adev->asic_type = chip;
    EXPECT_EQ(orv::zeduve_display_supported_domains(adev.get(), 0), orv::ZEDUVE_GEM_DOMAIN_VRAM);
    // Write-combined GTT is not supported on this system: VRAM only.
    EXPECT_EQ(orv::zeduve_display_supported_domains(adev.get(), orv::ZEDUVE_GEM_CREATE_CPU_GTT_USWC),
              orv::ZEDUVE_GEM_DOMAIN_VRAM);
  }
}

TEST(Scaling, ratios_are_20_12_fixed_point_divided_in_64_bits) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::zeduve_crtc* zc = adev->mode_info.crtcs[0];
    orv::drm_encoder* enc = dce::Board::encoders()[1];   // the HDMI transmitter
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(enc);
    enc->crtc = &zc->base;
    struct Case {
      int mw, mh, nw, nh, rmx, underscan;
      uint32_t hsc, vsc;
      uint32_t hb, vb;
    };
    const Case cases[] = {
        {1280, 720, 1920, 1080, orv::RMX_ASPECT, 0, 2731, 2731, 0, 0},
        // 3840 << 25 does not fit 32 bits.
        {3840, 2160, 7680, 4320, orv::RMX_FULL, 0, 2048, 2048, 0, 0},
        {1920, 1080, 1920, 1080, orv::RMX_FULL, 0, 4096, 4096, 0, 0},   // not smaller: off
        {1920, 720, 1920, 1080, orv::RMX_FULL, 0, 4096, 2731, 0, 0},    // smaller in height only
        {1280, 720, 1920, 1080, orv::RMX_OFF, 0, 4096, 4096, 0, 0},
        // Underscan on: borders 1920 / 32 + 16 and 1080 / 32 + 16, full scaling.
        {1920, 1080, 1920, 1080, orv::RMX_OFF, 1, 4448, 4505, 76, 49},
    };
    for (const Case& c : cases) {
      zc->base.mode = {};
      zc->base.mode.h_display = uint16_t(c.mw);
      zc->base.mode.v_display = uint16_t(c.mh);
      ze->native_mode = {};
      ze->native_mode.h_display = uint16_t(c.nw);
      ze->native_mode.v_display = uint16_t(c.nh);
      ze->rmx_type = c.rmx;
      ze->underscan_type = c.underscan;
      ze->underscan_hborder = ze->underscan_vborder = 0;
      EXPECT_TRUE(orv::zeduve_display_crtc_scaling_mode_fixup(&zc->base, &zc->base.mode, &zc->base.mode));
      EXPECT_EQ(zc->hsc.full, c.hsc) << c.mw << "x" << c.mh;
      EXPECT_EQ(zc->vsc.full, c.vsc) << c.mw << "x" << c.mh;
      EXPECT_EQ(zc->h_border, c.hb);
      EXPECT_EQ(zc->v_border, c.vb);
    }
    enc->crtc = nullptr;
    ze->underscan_type = 0;
  });
}

// The buffer's encrypted creation flag makes the framebuffer a protected
// (TMZ) surface.
TEST(Framebuffer, an_encrypted_buffer_makes_a_protected_surface) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    for (const uint64_t flags : {uint64_t(0), orv::ZEDUVE_GEM_CREATE_ENCRYPTED}) {
      FakeBo bo(4096 * 768);
      bo.ubo.bo.flags = flags;
      Fb fb(XR24, 1024, 768, 4096, bo.obj());
      ASSERT_EQ(orv::zeduve_display_verify_framebuffer(dce::Board::dev(), &fb.rfb, &fb.cmd), 0);
      EXPECT_EQ(fb.rfb.tmz_surface, flags != 0);
      orv::drm_gem_object_put(bo.obj());
    }
  });
}

// Creating a framebuffer from a program's request: an unknown handle is
// refused with -2, a buffer imported from another device with -22, both
// without keeping a reference; a plain buffer gives a framebuffer.
TEST(Framebuffer, create_refuses_unknown_handles_and_imported_buffers) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::drm_device* dev = dce::Board::dev();
    orv::drm_file* file = orv::drm_file_alloc(dev->primary);
    ASSERT_NE(file, nullptr);
    orv::drm_gem_object* obj = nullptr;
    ASSERT_EQ(orv::zeduve_gem_object_create(dce::Board::adev(), 4096 * 768, orv::ZEDUVE_GEM_DOMAIN_VRAM, 0, &obj), 0);
    uint32_t handle = 0;
    ASSERT_EQ(orv::drm_gem_handle_create(file, obj, &handle), 0);
    const unsigned refs = orv::kref_read(&obj->refcount);
    struct Case {
      const char* what;
      uint32_t handle;
      bool imported;
      int ret;
    };
    const Case cases[] = {{"unknown handle", handle + 1, false, -2},
                          {"imported", handle, true, -22},
                          {"plain", handle, false, 0}};
    for (const Case& c : cases) {
      orv::drm_mode_fb_cmd2 cmd = {};
      cmd.pixel_format = XR24;
      cmd.width = 1024;
      cmd.height = 768;
      cmd.pitches[0] = 4096;
      cmd.handles[0] = c.handle;
      obj->import_attach = c.imported ? static_cast<void*>(obj) : nullptr;
      orv::drm_framebuffer* fb = orv::zeduve_display_user_framebuffer_create(dev, file, &cmd);
      obj->import_attach = nullptr;
      if (c.ret) {
        ASSERT_TRUE(orv::IS_ERR(fb)) << c.what;
        EXPECT_EQ(orv::PTR_ERR(fb), c.ret) << c.what;
        EXPECT_EQ(orv::kref_read(&obj->refcount), refs) << c.what;
      } else {
        ASSERT_FALSE(orv::IS_ERR(fb)) << c.what;
        EXPECT_EQ(fb->obj[0], obj);
        orv::drm_framebuffer_remove(fb);
      }
    }
    orv::drm_file_free(file);
  });
}

// The chroma plane of NV12 is checked at its subsampled size: half the
// width (two bytes a pixel) and half the rows; the luma plane at the full
// size.
TEST(Framebuffer, the_nv12_chroma_plane_is_checked_at_half_size) {
  constexpr uint32_t luma = 1024 * 768, chroma = 1024 * 384;
  struct Case {
    uint32_t pitch0, pitch1, bo_size;
    int ret;
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    const Gfx saved = {adev->family, adev->asic_type, false, 0, 0, 0, 0, 0};
    configure(adev, kGfx9);
    for (const Case c : {Case{1024, 1024, luma + chroma, 0}, Case{1024, 1024, luma + chroma - 1, -22},
                         Case{1024, 768, 1 << 22, -22}, Case{768, 1024, 1 << 22, -22}}) {
      FakeBo bo(c.bo_size);
      Fb fb(orv::DRM_FORMAT_NV12, 1024, 768, c.pitch0, bo.obj());
      fb.rfb.base.pitches[1] = c.pitch1;
      fb.rfb.base.offsets[1] = luma;
      EXPECT_EQ(orv::zeduve_display_verify_framebuffer(dce::Board::dev(), &fb.rfb, &fb.cmd), c.ret)
          << c.pitch0 << " " << c.pitch1 << " " << c.bo_size;
    }
    configure(adev, saved);
  });
}

// Underscan "auto" puts borders only on an HDMI monitor's TV-like modes
// (720x480, or 576, 720 or 1080 lines) and never on an interlaced mode;
// given borders replace the default ones.
TEST(Scaling, underscan_auto_borders_only_tv_modes_of_an_hdmi_monitor) {
  const std::vector<uint8_t> hdmi_edid =
      sim::fixtures::join(dce::edid_of(true), {sim::fixtures::cta_block({sim::fixtures::cta_hdmi_vsdb(0x1000, 0)})});
  struct Case {
    int w, h;
    bool interlaced;
    uint32_t given;   // both borders, 0 for the default
    uint32_t hb, vb;
  };
  const Case cases[] = {
      {720, 480, false, 0, 720 / 32 + 16, 480 / 32 + 16},
      {640, 480, false, 0, 0, 0},
      {1280, 720, false, 0, 1280 / 32 + 16, 720 / 32 + 16},
      {1920, 1080, true, 0, 0, 0},
      {1920, 1080, false, 20, 20, 20},
  };
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_crtc* zc = dce::Board::adev()->mode_info.crtcs[0];
    orv::drm_encoder* enc = dce::Board::encoders()[1];   // the HDMI transmitter
    orv::zeduve_encoder* ze = orv::to_zeduve_encoder(enc);
    orv::zeduve_connector* hdmi = dce::Board::zc("HDMI-A-1");
    ASSERT_TRUE(hdmi && (ze->devices & hdmi->devices));
    enc->crtc = &zc->base;
    const uint32_t saved_active = ze->active_device;
    ze->active_device = ze->devices & hdmi->devices;
    hdmi->edid = static_cast<orv::edid*>(orv::kmemdup(hdmi_edid.data(), hdmi_edid.size(), orv::GFP_KERNEL));
    for (const Case& c : cases) {
      zc->base.mode = {};
      zc->base.mode.h_display = uint16_t(c.w);
      zc->base.mode.v_display = uint16_t(c.h);
      if (c.interlaced) zc->base.mode.flags = orv::DRM_MODE_FLAG_INTERLACE;
      ze->native_mode = {};
      ze->rmx_type = orv::RMX_OFF;
      ze->underscan_type = 2;
      ze->underscan_hborder = ze->underscan_vborder = c.given;
      EXPECT_TRUE(orv::zeduve_display_crtc_scaling_mode_fixup(&zc->base, &zc->base.mode, &zc->base.mode));
      EXPECT_EQ(zc->h_border, c.hb) << c.w << "x" << c.h;
      EXPECT_EQ(zc->v_border, c.vb) << c.w << "x" << c.h;
      EXPECT_EQ(zc->rmx_type, c.hb ? orv::RMX_FULL : orv::RMX_OFF) << c.w << "x" << c.h;
    }
    orv::kfree(hdmi->edid);
    hdmi->edid = nullptr;
    ze->active_device = saved_active;
    ze->underscan_type = 0;
    ze->underscan_hborder = ze->underscan_vborder = 0;
    enc->crtc = nullptr;
  });
}

// The driver's connector properties: names, ranges and enum values as
// programs see them.
TEST(Framebuffer, connector_properties_carry_their_ranges_and_values) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    const orv::zeduve_mode_info& mi = dce::Board::adev()->mode_info;
    struct Case {
      const orv::drm_property* prop;
      const char* name;
      std::vector<uint64_t> values;        // range: min and max; enum: the values
      std::vector<std::string> names;      // enum names, empty for a range
    };
    const Case cases[] = {
        {mi.coherent_mode_property, "coherent", {0, 1}, {}},
        {mi.load_detect_property, "load detection", {0, 1}, {}},
        {mi.underscan_property, "underscan", {0, 1, 2}, {"off", "on", "auto"}},
        {mi.underscan_hborder_property, "underscan hborder", {0, 128}, {}},
        {mi.underscan_vborder_property, "underscan vborder", {0, 128}, {}},
        {mi.audio_property, "audio", {0, 1, 2}, {"off", "on", "auto"}},
        {mi.dither_property, "dither", {0, 1}, {"off", "on"}},
    };
    EXPECT_EQ(mi.abm_level_property, nullptr) << "only with the Display Core";
    for (const Case& c : cases) {
      ASSERT_NE(c.prop, nullptr) << c.name;
      EXPECT_STREQ(c.prop->name, c.name);
      EXPECT_EQ(std::vector<uint64_t>(c.prop->values, c.prop->values + c.prop->num_values), c.values) << c.name;
      std::vector<std::string> names;
      const orv::drm_property_enum* e;
      list_for_each_entry(e, &c.prop->enum_list, head) names.push_back(e->name);
      EXPECT_EQ(names, c.names) << c.name;
    }
  });
}

// The console record is made only for a display with connectors; without
// a record, or before it has a framebuffer, it owns no buffer.
TEST(Framebuffer, the_console_record_needs_a_connector) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    orv::drm_device* dev = dce::Board::dev();
    orv::zeduve_fbdev_fini(adev);
    ASSERT_EQ(adev->mode_info.rfbdev, nullptr);
    FakeBo bo(4096);
    EXPECT_FALSE(orv::zeduve_fbdev_robj_is_fb(adev, orv::gem_to_zeduve_bo(bo.obj())));
    EXPECT_EQ(orv::zeduve_fbdev_total_size(adev), 0u);
    orv::list_head away;
    orv::INIT_LIST_HEAD(&away);
    orv::list_splice_init(&dev->mode_config.connector_list, &away);
    EXPECT_EQ(orv::zeduve_fbdev_init(adev), 0);
    EXPECT_EQ(adev->mode_info.rfbdev, nullptr) << "no connector";
    orv::list_splice_init(&away, &dev->mode_config.connector_list);
    EXPECT_EQ(orv::zeduve_fbdev_init(adev), 0);
    EXPECT_NE(adev->mode_info.rfbdev, nullptr);
    EXPECT_EQ(dev->fb_helper, &static_cast<orv::zeduve_fbdev*>(adev->mode_info.rfbdev)->helper);
    // A record without a framebuffer yet owns no buffer.
    EXPECT_FALSE(orv::zeduve_fbdev_robj_is_fb(adev, orv::gem_to_zeduve_bo(bo.obj())));
    EXPECT_EQ(orv::zeduve_fbdev_total_size(adev), 0u);
  });
}

}  // namespace dce_framebuffer_test
