// Framebuffers pinned for scan-out before a commit and released after it,
// on a Ziza 10 board with its memory manager: the domain, the GPU address
// the framebuffer keeps, the reference, and the plane built by the check
// whose address is filled again once the buffer is placed.
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_gem.h"
#include "tests/dc/dm_start_rig.h"

namespace dmpin {

using namespace orv;

class DmStreamPinTest : public dmstart::DmStartBoard {
 protected:
  static u64 gpu_address(zeduve_bo* bo) {
    EXPECT_EQ(0, zeduve_bo_reserve(bo, true));
    const u64 a = zeduve_bo_gpu_offset(bo);
    zeduve_bo_unreserve(bo);
    return a;
  }
  static u32 refs(drm_gem_object* obj) { return kref_read(&gem_to_zeduve_bo(obj)->tbo.kref); }
};

}  // namespace dmpin

using dmpin::DmStreamPinTest;
using namespace orv;

TEST_F(DmStreamPinTest, framebuffer_pinned_before_and_released_after_a_commit) {
  const size_t before = mark();
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(nullptr, adev);
    for (drm_plane_type type : {DRM_PLANE_TYPE_PRIMARY, DRM_PLANE_TYPE_CURSOR}) {
      SCOPED_TRACE(type);
      drm_gem_object* obj = nullptr;
      // Placed in GTT first: the pin moves it where scan-out can read it.
      ASSERT_EQ(0, zeduve_gem_object_create(adev, 1u << 20, ZEDUVE_GEM_DOMAIN_GTT, 0, &obj));
      zeduve_bo* bo = gem_to_zeduve_bo(obj);
      auto afb = std::make_unique<zeduve_framebuffer>();
      afb->base.format = drm_format_info_lookup(fourcc_code('A', 'R', '2', '4'));
      afb->base.width = 256;
      afb->base.height = 256;
      afb->base.pitches[0] = 1024;
      afb->base.offsets[0] = 0x400;
      afb->base.obj[0] = obj;

      drm_plane plane{};
      plane.dev = adev_to_drm(adev);
      plane.type = type;
      dc_plane_state committed{}, built{};
      auto current = std::make_unique<dm_plane_state>();
      current->dc_state = &committed;
      plane.state = &current->base;
      auto next = std::make_unique<dm_plane_state>();
      next->base.plane = &plane;
      next->base.fb = &afb->base;
      next->dc_state = &built;
      built.format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
      built.dcc.enable = false;

      ASSERT_EQ(0, dm_plane_helper_prepare_fb(&plane, &next->base));
      // (The move out of GTT may hold a reference of its own for a while:
      // the count is compared from here on.)
      const u32 refs_pinned = refs(obj);
      EXPECT_EQ(1u, bo->tbo.pin_count);
      EXPECT_EQ(ZEDUVE_GEM_DOMAIN_VRAM, zeduve_bo_mem_type(bo));
      EXPECT_EQ(gpu_address(bo), afb->address);
      EXPECT_NE(0u, afb->address);
      // The plane this commit's check built gets the pinned address.
      EXPECT_EQ(PLN_ADDR_TYPE_GRAPHICS, built.address.type);
      EXPECT_EQ(afb->address + 0x400, built.address.grph.addr.quad_part);
      EXPECT_EQ(256, built.plane_size.surface_pitch);
      EXPECT_FALSE(built.dcc.enable);

      // A plane the DC already shows is left as it is.
      current->dc_state = &built;
      built.address.grph.addr.quad_part = 0x1234;
      ASSERT_EQ(0, dm_plane_helper_prepare_fb(&plane, &next->base));
      EXPECT_EQ(2u, bo->tbo.pin_count);
      EXPECT_EQ(refs_pinned + 1, refs(obj));
      EXPECT_EQ(0x1234u, built.address.grph.addr.quad_part);

      dm_plane_helper_cleanup_fb(&plane, &next->base);
      EXPECT_EQ(1u, bo->tbo.pin_count);
      EXPECT_EQ(refs_pinned, refs(obj));
      dm_plane_helper_cleanup_fb(&plane, &next->base);
      EXPECT_EQ(0u, bo->tbo.pin_count);
      EXPECT_EQ(refs_pinned - 1, refs(obj));
      drm_gem_object_put(obj);
    }

    // No framebuffer: nothing to pin; a framebuffer without a buffer: refused.
    drm_plane plane{};
    plane.dev = adev_to_drm(adev);
    auto empty = std::make_unique<dm_plane_state>();
    EXPECT_EQ(0, dm_plane_helper_prepare_fb(&plane, &empty->base));
    dm_plane_helper_cleanup_fb(&plane, &empty->base);
    auto afb = std::make_unique<zeduve_framebuffer>();
    afb->base.format = drm_format_info_lookup(fourcc_code('A', 'R', '2', '4'));
    empty->base.fb = &afb->base;
    EXPECT_EQ(-EINVAL, dm_plane_helper_prepare_fb(&plane, &empty->base));
    dm_plane_helper_cleanup_fb(&plane, &empty->base);
  });
  EXPECT_TRUE(has_line(lines_since(before), "No FB bound"));
}
