// The simple display pipe on an atomic test device: its hooks are reached
// from the atomic commit, its checks refuse what the pipe cannot show, and a
// pipe without hooks runs on the atomic defaults.
#include "include/drm/drm_simple_kms_helper.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_bridge.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "tests/atomic/helper_fixture.h"

namespace helpertest {
namespace {

struct pipe_log {
  std::vector<std::string> calls;
  bool enable_saw_states = false;
  bool update_saw_old_state = false;
};
// The hooks get no pointer to the test, so they log through this one, which up_pipe() sets before
// the pipe exists.
pipe_log* plog;

void pipe_enable(drm_simple_display_pipe* pipe, drm_crtc_state* cs, drm_plane_state* ps) {
  plog->calls.push_back("enable");
  // By the time the hook runs the commit has swapped the states, so those passed in must be the
  // pipe's current ones, with the CRTC already active.
  plog->enable_saw_states = cs == pipe->crtc.state && ps == pipe->plane.state && cs->active;
}
void pipe_disable(drm_simple_display_pipe*) { plog->calls.push_back("disable"); }
int pipe_check(drm_simple_display_pipe*, drm_plane_state* ps, drm_crtc_state*) {
  plog->calls.push_back("check");
  // A plane that is not visible should not get this far, so the hook refuses it and the commit
  // would fail.
  return ps->visible ? 0 : -1;
}
void pipe_update(drm_simple_display_pipe* pipe, drm_plane_state* old) {
  plog->calls.push_back("update");
  // The argument must be the state before the commit. Were it the current one, a driver could not
  // see what changed.
  plog->update_saw_old_state = old && old != pipe->plane.state;
}
// An unusual result, so that a caller seeing -5 knows that it came from this hook and not from a
// default.
int pipe_enable_vblank(drm_simple_display_pipe*) { return -5; }
constexpr drm_simple_display_pipe_funcs kPipeFuncs = {.enable = pipe_enable,
                                                      .disable = pipe_disable,
                                                      .check = pipe_check,
                                                      .update = pipe_update,
                                                      .enable_vblank = pipe_enable_vblank};

constexpr u32 kPipeFormats[] = {DRM_FORMAT_XRGB8888};

class SimplePipeTest : public kmstest::KmsTest {
 public:
  // Every helper ran with the locks it expects and nothing else warned.
  void TearDown() override { EXPECT_EQ(machine.board().find("WARNING: at"), std::string::npos) << machine.board(); }
  hook_log hooks;  // the connector helpers of the fixture use it
  pipe_log pl;
  drm_simple_display_pipe* pipe = nullptr;
  drm_connector* connector = nullptr;
  drm_framebuffer* fb = nullptr;
  drm_display_mode mode = mode_1080p();
  drm_modeset_acquire_ctx ctx{};

  void up_pipe(const drm_simple_display_pipe_funcs* funcs) {
    hlog = &hooks;
    plog = &pl;
    make_device(&kDriver);
    dev->mode_config.funcs = &kConfigFuncs;
    // The test allocates the pipe and the connector itself and frees them in down_pipe(). They are
    // zeroed because the init functions expect clean memory.
    pipe = static_cast<drm_simple_display_pipe*>(kzalloc(sizeof(*pipe), GFP_KERNEL));
    connector = static_cast<drm_connector*>(kzalloc(sizeof(*connector), GFP_KERNEL));
    // The connector has to be initialised before the pipe, whose init attaches it to the pipe's
    // encoder.
    ASSERT_EQ(drm_connector_init(dev, connector, &kConnectorFuncs, DRM_MODE_CONNECTOR_HDMIA), 0);
    drm_connector_helper_add(connector, &kConnectorHelpers);
    ASSERT_EQ(drm_simple_display_pipe_init(dev, pipe, funcs, kPipeFormats, 1, nullptr, connector), 0);
    // Gives the CRTC, plane and connector their first states, which every later transaction
    // duplicates.
    drm_mode_config_reset(dev);
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    fb = make_fb(dev, 1920, 1080);
  }
  void down_pipe() {
    // Everything is switched off first, while the hooks, the framebuffer and the device are all
    // still there.
    drm_atomic_helper_shutdown(dev);  // as device teardown: everything off
    drm_framebuffer_put(fb);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    // Freed only after the device is released, because releasing it cleans up the mode objects
    // embedded in these two allocations.
    kfree(pipe);
    kfree(connector);
    drm_core_exit();
  }
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
  // Lights (or darkens) the pipe; the plane shows w x h of the framebuffer.
  int commit(bool on, u32 w = 1920, u32 h = 1080, bool with_plane = true) {
    // Each step runs only if those before it succeeded, and the first error is kept in ret. There
    // is no early return, so end() always releases the transaction and its locks.
    drm_atomic_state* s = begin();
    int ret = 0;
    drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &pipe->crtc);
    if (IS_ERR(cs)) ret = PTR_ERR(cs);
    // Setting a mode also sets enable and a null mode clears it, so only active is left to set by
    // hand.
    if (!ret) ret = drm_atomic_set_crtc_mode(cs, on ? &mode : nullptr);
    if (!ret) cs->active = on;
    drm_connector_state* conn = ret ? nullptr : drm_atomic_get_connector_state(s, connector);
    if (!ret && IS_ERR(conn)) ret = PTR_ERR(conn);
    if (!ret) ret = drm_atomic_link_connector_to_crtc(conn, on ? &pipe->crtc : nullptr);
    // Without the plane the transaction lights the CRTC alone, which the pipe's CRTC check must
    // refuse.
    if (!ret && with_plane) {
      drm_plane_state* ps = drm_atomic_get_plane_state(s, &pipe->plane);
      if (IS_ERR(ps)) ret = PTR_ERR(ps);
      if (!ret) ret = drm_atomic_link_plane_to_crtc(ps, on ? &pipe->crtc : nullptr);
      if (!ret) {
        drm_atomic_set_plane_fb(ps, on ? fb : nullptr);
        ps->crtc_w = on ? w : 0, ps->crtc_h = on ? h : 0;
        // Source sizes are 16.16 fixed point, so a width of 1280 becomes 1280 << 16 = 83886080.
        // Source and target have the same size, so nothing is scaled.
        ps->src_w = ps->crtc_w << 16, ps->src_h = ps->crtc_h << 16;
      }
    }
    if (!ret) ret = drm_atomic_commit(s);
    end(s);
    return ret;
  }
};

TEST_F(SimplePipeTest, commits_reach_enable_update_and_disable_hooks) {
  on_board([&] {
    up_pipe(&kPipeFuncs);
    // Bit 0 stands for the CRTC with index 0, the only one on this device, so the encoder can be
    // driven by the pipe's own CRTC.
    EXPECT_EQ(pipe->encoder.possible_crtcs, 1u);
    EXPECT_EQ(pipe->encoder.funcs->destroy, drm_encoder_cleanup);
    ASSERT_EQ(commit(true), 0);
    // The check comes before any state is swapped. The commit then updates planes before it
    // enables the CRTC.
    EXPECT_EQ(pl.calls, (std::vector<std::string>{"check", "update", "enable"}));
    EXPECT_TRUE(pl.enable_saw_states);
    EXPECT_TRUE(pl.update_saw_old_state);
    EXPECT_EQ(connector->state->crtc, &pipe->crtc);
    // The log is cleared so that the next comparison covers the second commit alone.
    pl.calls.clear();
    ASSERT_EQ(commit(false), 0);
    // When switching off, the CRTC goes down before the plane is updated. The check hook is absent
    // because a plane without a framebuffer is not visible and never gets to it.
    EXPECT_EQ(pl.calls, (std::vector<std::string>{"disable", "update"}));
    EXPECT_EQ(pipe->crtc.funcs->enable_vblank(&pipe->crtc), -5);
    down_pipe();
  });
}

TEST_F(SimplePipeTest, checks_refuse_partial_planes_and_a_primary_out_of_step_with_the_crtc) {
  // Both settings let the debug text of the refusal into the console output, which on_board()
  // returns and the last line searches.
  console_set_level(8);
  drm_debug_mask = DRM_UT_KMS;
  const std::string out = on_board([&] {
    up_pipe(&kPipeFuncs);
    // The mode is 1920x1080, so a 1280x720 plane leaves part of the screen uncovered. The result
    // -22 is -EINVAL.
    EXPECT_EQ(commit(true, 1280, 720), -22);  // the plane must cover the CRTC
    // The coverage rule is applied before the driver's own check hook, and a refused commit
    // reaches no other hook either.
    EXPECT_TRUE(pl.calls.empty());
    // An enabled CRTC without its primary plane.
    EXPECT_EQ(commit(true, 1920, 1080, false), -22);
    // Lights the pipe, so the state duplicated below starts out enabled and with its plane linked.
    ASSERT_EQ(commit(true), 0);
    // A disabled CRTC that still has the primary plane.
    drm_atomic_state* s = begin();
    drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &pipe->crtc);
    ASSERT_FALSE(IS_ERR(cs));
    // The state is edited directly, because commit() always switches the CRTC and the plane
    // together and cannot produce this mix.
    cs->enable = false;
    cs->plane_mask = drm_plane_mask(&pipe->plane);
    // Calling the CRTC's check by itself keeps the other checks of a full commit out of the
    // result.
    EXPECT_EQ(drm_crtc_helper_funcs_of(&pipe->crtc)->atomic_check(&pipe->crtc, s), -22);
    cs->plane_mask = 0;
    EXPECT_EQ(drm_crtc_helper_funcs_of(&pipe->crtc)->atomic_check(&pipe->crtc, s), 0);
    // A plane on a disabled CRTC may be updated.
    drm_plane_state* ps = drm_atomic_get_plane_state(s, &pipe->plane);
    ASSERT_FALSE(IS_ERR(ps));
    // The same wish to cover the CRTC does not apply here, since the CRTC's new state in this
    // transaction has enable set to false.
    EXPECT_EQ(drm_plane_helper_funcs_of(&pipe->plane)->atomic_check(&pipe->plane, s), 0);
    // The transaction was never committed, so its edits are dropped and the pipe stays lit until
    // down_pipe() shuts it down.
    end(s);
    down_pipe();
  });
  EXPECT_NE(out.find("Plane must cover entire CRTC"), std::string::npos);
}

TEST_F(SimplePipeTest, pipe_without_hooks_runs_on_atomic_defaults) {
  on_board([&] {
    up_pipe(nullptr);
    ASSERT_NE(pipe->crtc.state, nullptr);  // reset fell back
    ASSERT_NE(pipe->plane.state, nullptr);
    // Without a vblank hook the pipe reports success, unlike the -5 that kPipeFuncs passes
    // through.
    EXPECT_EQ(pipe->crtc.funcs->enable_vblank(&pipe->crtc), 0);
    pipe->crtc.funcs->disable_vblank(&pipe->crtc);
    // A duplicate belongs to its caller and goes back through the matching destroy function, which
    // also drops the references it took.
    drm_crtc_state* dup = pipe->crtc.funcs->atomic_duplicate_state(&pipe->crtc);
    ASSERT_NE(dup, nullptr);
    pipe->crtc.funcs->atomic_destroy_state(&pipe->crtc, dup);
    drm_plane_state* pdup = pipe->plane.funcs->atomic_duplicate_state(&pipe->plane);
    ASSERT_NE(pdup, nullptr);
    pipe->plane.funcs->atomic_destroy_state(&pipe->plane, pdup);
    // Modifier 0 is the linear layout and the only one the pipe accepts, so the same format with
    // modifier 1 is refused.
    EXPECT_TRUE(pipe->plane.funcs->format_mod_supported(&pipe->plane, DRM_FORMAT_XRGB8888, 0));
    EXPECT_FALSE(pipe->plane.funcs->format_mod_supported(&pipe->plane, DRM_FORMAT_XRGB8888, 1));
    EXPECT_EQ(drm_crtc_helper_funcs_of(&pipe->crtc)->mode_valid(&pipe->crtc, &mode), MODE_OK);
    ASSERT_EQ(commit(true), 0);
    // Both directions must work with no hook table at all, so every call to a hook has to be
    // guarded against its absence.
    ASSERT_EQ(commit(false), 0);
    down_pipe();
  });
}

int bridge_attaches = 0;
// Starts with all bits set, so that reading 0 later proves that attach ran and was given no flags.
u32 bridge_attach_flags = ~0u;
constexpr drm_bridge_funcs kPipeBridgeFuncs = {.attach = [](drm_bridge*, u32 flags) {
  bridge_attaches++;
  bridge_attach_flags = flags;
  return 0;
}};

// A bridge attached to the pipe sits first behind the pipe's encoder; the
// legacy set-config of the pipe's CRTC is the atomic helper's, so a legacy
// mode set lights the pipe through its hooks.
TEST_F(SimplePipeTest, attach_bridge_goes_behind_the_encoder_and_legacy_set_config_lights_the_pipe) {
  on_board([&] {
    up_pipe(&kPipeFuncs);
    // Both bridges are locals of this block and so last until down_pipe() has cleaned up the
    // encoder whose chain links them.
    drm_bridge first{}, second{};
    first.funcs = second.funcs = &kPipeBridgeFuncs;
    bridge_attaches = 0;
    // Each attach goes directly behind the encoder, so the later one ends up in front. Attaching
    // second and then first gives the chain encoder, first, second.
    ASSERT_EQ(drm_simple_display_pipe_attach_bridge(pipe, &second), 0);
    ASSERT_EQ(drm_simple_display_pipe_attach_bridge(pipe, &first), 0);
    EXPECT_EQ(bridge_attaches, 2);
    EXPECT_EQ(bridge_attach_flags, 0u);
    EXPECT_EQ(drm_bridge_chain_get_first_bridge(&pipe->encoder), &first);
    EXPECT_EQ(drm_bridge_get_next_bridge(&first), &second);
    EXPECT_EQ(first.encoder, &pipe->encoder);
    // A bridge that already belongs to an encoder cannot be attached again. The refusal also keeps
    // it from being linked into the chain twice.
    EXPECT_EQ(drm_simple_display_pipe_attach_bridge(pipe, &first), -EBUSY);

    EXPECT_EQ(pipe->crtc.funcs->set_config, drm_atomic_helper_set_config);
    drm_mode_set set{};
    set.crtc = &pipe->crtc;
    set.fb = fb;
    set.mode = &mode;
    set.connectors = &connector;
    set.num_connectors = 1;
    int ret;
    // The two macros take and release all modeset locks and repeat the code between them if the
    // locking reports a deadlock, so that code has to bear running again.
    DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, ret);
    ret = pipe->crtc.funcs->set_config(&set, &ctx);
    DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
    ASSERT_EQ(ret, 0);
    // The order equals that of an atomic commit, since the legacy call is turned into one.
    EXPECT_EQ(pl.calls, (std::vector<std::string>{"check", "update", "enable"}));
    EXPECT_EQ(connector->state->crtc, &pipe->crtc);
    down_pipe();
  });
}

}  // namespace
}  // namespace helpertest
