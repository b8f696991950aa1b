// The simple display pipe's shadow-plane wrappers act on the pipe's own
// plane: reset gives it a fresh shadow state, duplicate copies that state,
// and preparing or cleaning up a state without framebuffer does nothing.
#include <gtest/gtest.h>

#include "include/drm/drm_gem_atomic_helper.h"
#include "include/drm/drm_simple_kms_helper.h"
#include "include/kernel/slab.h"
#include "tests/containers/fixture.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

TEST(SimpleKmsShadow, wrappers_work_on_the_pipes_plane) {
  orvtest::Machine machine;
  containers::run_booted(machine, [] {
    drm_simple_display_pipe pipe = {};
    drm_gem_simple_kms_reset_shadow_plane(&pipe);
    drm_plane_state* cur = pipe.plane.state;
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->plane, &pipe.plane);
    cur->crtc_x = 17;
    cur->src_w = 640u << 16;

    drm_plane_state* dup = drm_gem_simple_kms_duplicate_shadow_plane_state(&pipe);
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, cur);
    EXPECT_EQ(dup->plane, &pipe.plane);
    EXPECT_EQ(dup->crtc_x, 17);
    EXPECT_EQ(dup->src_w, 640u << 16);
    EXPECT_EQ(to_drm_shadow_plane_state(dup)->map[0].vaddr, 0u);

    EXPECT_EQ(drm_gem_simple_kms_prepare_shadow_fb(&pipe, dup), 0);  // no framebuffer: nothing mapped
    drm_gem_simple_kms_cleanup_shadow_fb(&pipe, dup);
    drm_gem_simple_kms_destroy_shadow_plane_state(&pipe, dup);

    // A second reset replaces the state with a fresh one.
    drm_gem_simple_kms_reset_shadow_plane(&pipe);
    ASSERT_NE(pipe.plane.state, nullptr);
    EXPECT_EQ(pipe.plane.state->crtc_x, 0);
    drm_gem_simple_kms_destroy_shadow_plane_state(&pipe, pipe.plane.state);
    pipe.plane.state = nullptr;
  });
}

}  // namespace
