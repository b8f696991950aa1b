// A small atomic test driver over the mode-setting objects: two CRTCs (or
// one) with a primary plane each, an overlay, two encoders and an HDMI and an
// eDP connector whose probe reports the status and fixed mode list a test
// gives.  Every state it duplicates or destroys is recorded, and so is every
// committed transaction's new plane and CRTC states, so tests see what the
// core handed it and that nothing leaks.  Dumb buffers are plain kernel
// memory.
#pragma once

#include <vector>

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_edid.h"
#include "tests/kms/kms_fixture.h"

namespace atomictest {

using namespace orv;

// These callbacks stand in for a driver's own and write what they do to one state_log, reached
// through the global slog. up_atomic points slog at the test's log, builds planes, CRTCs, encoders
// and connectors in that order, gives each of them but the encoders a zero-based current state and
// registers the device. A test then opens a transaction with begin, where touched objects are
// copied by the dup callbacks, and closes it with end. commit_stub only copies the new states into
// the log, so the objects' current states never change through it. down_atomic drops the device
// before it frees the memory the objects live in.
struct state_log {
  int crtc_dups = 0, crtc_frees = 0;
  int plane_dups = 0, plane_frees = 0;
  int conn_dups = 0, conn_frees = 0;
  int priv_dups = 0, priv_frees = 0;
  int fail_dup_after = -1;  // duplicates left before one fails; -1: never
  // Addresses of freed CRTC, plane and connector states, to be compared but not followed. Private
  // states are counted in priv_frees and not listed here.
  std::vector<const void*> destroyed;
  // What the connectors' probe reports: status and modes as {w, h, refresh,
  // preferred}, from the standard DMT list.
  struct probe_mode {
    int w, h, refresh;
    bool preferred;
  };
  // Slot 0 answers for the HDMI connector and slot 1 for the eDP one, as conn_fill_modes picks
  // them; the same holds for modes.
  drm_connector_status status[2] = {connector_status_disconnected, connector_status_disconnected};
  std::vector<probe_mode> modes[2];
  // Committed transactions: the new states of every plane and CRTC in them.
  std::vector<std::vector<drm_plane_state>> committed_planes;
  // The copies are shallow: pointers in them, such as mode_blob here or fb in a plane state, hold
  // no reference of their own.
  std::vector<std::vector<drm_crtc_state>> committed_crtcs;
  std::vector<struct drm_mode_create_dumb> dumbs;
  // One countdown serves all four dup callbacks. With 2, two duplicates succeed (2 to 1, 1 to 0),
  // the third finds 0 and fails, and the counter lands on -1, so later ones succeed again.
  bool fail_now() { return fail_dup_after >= 0 && fail_dup_after-- == 0; }
};
// The callbacks get no pointer to the test, so they find its log here. None of them checks for
// null, so it must be set before the first one runs.
inline state_log* slog;

inline drm_crtc_state* crtc_dup(drm_crtc* crtc) {
  if (slog->fail_now()) return nullptr;
  auto* s = static_cast<drm_crtc_state*>(kmalloc(sizeof(drm_crtc_state), GFP_KERNEL));
  *s = *crtc->state;
  // The struct copy also brought the links of the state it came from. A duplicate belongs to no
  // transaction yet and must not share the old commit or event.
  s->state = nullptr;
  s->commit = nullptr;
  s->event = nullptr;
  // The copied pointer came without a reference; this one is what crtc_destroy_state gives back.
  if (s->mode_blob) drm_property_blob_get(s->mode_blob);
  slog->crtc_dups++;
  return s;
}
inline void crtc_destroy_state(drm_crtc*, drm_crtc_state* s) {
  if (s->mode_blob) drm_property_blob_put(s->mode_blob);
  slog->crtc_frees++;
  slog->destroyed.push_back(s);
  kfree(s);
}
// The CRTC is a member of atomic_display, so it is cleaned up here but its memory is not freed;
// down_atomic does that.
inline void crtc_destroy(drm_crtc* crtc) {
  drm_crtc_cleanup(crtc);
}
inline constexpr drm_crtc_funcs kCrtcFuncs = {
    .destroy = crtc_destroy, .atomic_duplicate_state = crtc_dup, .atomic_destroy_state = crtc_destroy_state};

inline drm_plane_state* plane_dup(drm_plane* plane) {
  if (slog->fail_now()) return nullptr;
  auto* s = static_cast<drm_plane_state*>(kmalloc(sizeof(drm_plane_state), GFP_KERNEL));
  *s = *plane->state;
  s->state = nullptr;
  s->commit = nullptr;
  s->fence = nullptr;
  // Pairs with the put in plane_destroy_state. Without it, freeing the duplicate would drop the
  // reference held by the current state.
  if (s->fb) drm_framebuffer_get(s->fb);
  slog->plane_dups++;
  return s;
}
inline void plane_destroy_state(drm_plane*, drm_plane_state* s) {
  if (s->fb) drm_framebuffer_put(s->fb);
  slog->plane_frees++;
  slog->destroyed.push_back(s);
  kfree(s);
}
inline constexpr drm_plane_funcs kPlaneFuncs = {.destroy = drm_plane_cleanup,
                                                .atomic_duplicate_state = plane_dup,
                                                .atomic_destroy_state = plane_destroy_state};

inline drm_connector_state* conn_dup(drm_connector* connector) {
  if (slog->fail_now()) return nullptr;
  auto* s = static_cast<drm_connector_state*>(kmalloc(sizeof(drm_connector_state), GFP_KERNEL));
  *s = *connector->state;
  s->state = nullptr;
  s->commit = nullptr;
  slog->conn_dups++;
  return s;
}
inline void conn_destroy_state(drm_connector*, drm_connector_state* s) {
  slog->conn_frees++;
  slog->destroyed.push_back(s);
  kfree(s);
}
inline int conn_fill_modes(drm_connector* connector, u32, u32) {
  // Every type other than eDP reads slot 0.
  const int i = connector->connector_type == DRM_MODE_CONNECTOR_eDP ? 1 : 0;
  drm_display_mode *mode, *t;
  // The old modes go first, or a second probe would add to the list instead of replacing it. The
  // safe walk is needed because each entry is freed on the way.
  list_for_each_entry_safe(mode, t, &connector->modes, head) {
    list_del(&mode->head);
    drm_mode_destroy(connector->dev, mode);
  }
  connector->status = slog->status[i];
  int n = 0;
  for (const auto& m : slog->modes[i]) {
    // A size and rate the DMT table lacks gives no mode. It is skipped and not counted, so the
    // result can be smaller than the list the test gave.
    drm_display_mode* dm = drm_mode_find_dmt(connector->dev, m.w, m.h, m.refresh, false);
    if (!dm) continue;
    if (m.preferred) dm->type |= DRM_MODE_TYPE_PREFERRED;
    list_add_tail(&dm->head, &connector->modes);
    n++;
  }
  return n;
}
inline constexpr drm_connector_funcs kConnFuncs = {.fill_modes = conn_fill_modes,
                                                   .destroy = drm_connector_cleanup,
                                                   .atomic_duplicate_state = conn_dup,
                                                   .atomic_destroy_state = conn_destroy_state};

struct priv_state {
  drm_private_state base;
  int value;
};
// Works only for objects whose current state is the base of a priv_state, as container_of reaches
// back to the whole struct to copy value too.
inline drm_private_state* priv_dup(drm_private_obj* obj) {
  if (slog->fail_now()) return nullptr;
  auto* s = static_cast<priv_state*>(kmalloc(sizeof(priv_state), GFP_KERNEL));
  *s = *container_of(obj->state, priv_state, base);
  slog->priv_dups++;
  return &s->base;
}
inline void priv_destroy(drm_private_obj*, drm_private_state* s) {
  slog->priv_frees++;
  kfree(container_of(s, priv_state, base));
}
inline constexpr drm_private_state_funcs kPrivFuncs = {.atomic_duplicate_state = priv_dup,
                                                       .atomic_destroy_state = priv_destroy};

// Success is returned without swapping states, so the new states stay with the transaction and go
// when it goes. The blocking flag is ignored.
inline int commit_stub(drm_device* dev, drm_atomic_state* state, bool) {
  std::vector<drm_plane_state> planes;
  for (int i = 0; i < dev->mode_config.num_total_plane; i++)
    if (state->planes[i].ptr) planes.push_back(*state->planes[i].new_state);
  std::vector<drm_crtc_state> crtcs;
  for (int i = 0; i < dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr) crtcs.push_back(*state->crtcs[i].new_state);
  slog->committed_planes.push_back(planes);
  slog->committed_crtcs.push_back(crtcs);
  return 0;
}

struct test_bo {
  drm_gem_object base;
  void* memory;
};
// The object is embedded in the buffer, so the core's part must be released before the buffer
// itself is freed.
inline void bo_free(drm_gem_object* obj) {
  auto* bo = container_of(obj, test_bo, base);
  drm_gem_object_release(obj);
  kfree(bo->memory);
  kfree(bo);
}
inline int bo_vmap(drm_gem_object* obj, dma_buf_map* map) {
  map->vaddr = static_cast<u32>(reinterpret_cast<uintptr_t>(container_of(obj, test_bo, base)->memory));
  map->is_iomem = 0;
  return 0;
}
inline constexpr drm_gem_object_funcs kBoFuncs = {.free = bo_free, .vmap = bo_vmap};
inline int dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  // Logged before pitch, size and handle are filled in, so the test sees the request as the core
  // passed it.
  slog->dumbs.push_back(*args);
  // Bits are rounded up to whole bytes: 15 bpp gives (15 + 7) / 8 = 2, so a width of 100 has a
  // pitch of 200.
  args->pitch = args->width * ((args->bpp + 7) / 8);
  // Rounded up to whole 4096-byte pages: 100x10 at 32 bpp is 400 * 10 = 4000 bytes and becomes
  // 4096. The product is taken in 64 bits so that a large buffer does not wrap.
  args->size = (u64{args->pitch} * args->height + 4095) & ~u64{4095};
  auto* bo = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
  bo->base.funcs = &kBoFuncs;
  bo->memory = kzalloc(4096, GFP_KERNEL);  // only its address is used
  drm_gem_private_object_init(dev, &bo->base, static_cast<size_t>(args->size));
  const int r = drm_gem_handle_create(file, &bo->base, &args->handle);
  // The handle holds its own reference, so dropping the first one leaves the handle as owner. If
  // no handle was made, this is the last reference and bo_free runs.
  drm_gem_object_put(&bo->base);
  return r;
}
inline constexpr drm_mode_config_funcs kConfigFuncs = {.fb_create = kmstest::test_fb_create,
                                                       .atomic_commit = commit_stub};

inline constexpr drm_driver kDriver = {
    .dumb_create = dumb_create,
    .major = 1,
    .minor = 0,
    .patchlevel = 0,
    .name = "atomictest",
    .desc = "atomic test driver",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_ATOMIC,
};

struct atomic_display {
  drm_crtc crtc[2];
  drm_plane primary[2];
  drm_plane overlay;
  drm_encoder encoder[2];
  drm_connector connector[2];
  // The current states; the objects' cleanup destroys them.
  drm_crtc_state* crtc_state[2];
  // Slots 0 and 1 belong to the primary planes and slot 2 to the overlay; slot 1 stays null with
  // one CRTC.
  drm_plane_state* plane_state[3];
  drm_connector_state* conn_state[2];
};

class AtomicTest : public kmstest::KmsTest {
 public:
  // The log is part of the test and not of the device, so it can still be read after down_atomic,
  // with the frees of the teardown in it.
  state_log states;
  atomic_display* ad = nullptr;
  drm_modeset_acquire_ctx ctx{};

  int ncrtc = 2;
  // Runs after the display objects exist and before the device is
  // registered, when properties may still be attached.
  std::function<void()> before_register;

  // ncrtc 1: one CRTC, whose primary plane is the first; the second
  // primary plane is left out.
  void up_atomic(int crtcs = 2) {
    ncrtc = crtcs;
    slog = &states;
    make_device(&kDriver);
    dev->mode_config.funcs = &kConfigFuncs;
    ad = static_cast<atomic_display*>(kzalloc(sizeof(atomic_display), GFP_KERNEL));
    // One bit per CRTC: 2 gives 0b11 and 1 gives 0b1, so each plane and encoder may go on every
    // CRTC there is.
    const u32 crtc_mask = (1u << ncrtc) - 1;
    for (int i = 0; i < ncrtc; i++)
      ASSERT_EQ(drm_universal_plane_init(dev, &ad->primary[i], crtc_mask, &kPlaneFuncs, kmstest::kFormats, 3, nullptr,
                                         DRM_PLANE_TYPE_PRIMARY, nullptr),
                0);
    ASSERT_EQ(drm_universal_plane_init(dev, &ad->overlay, crtc_mask, &kPlaneFuncs, kmstest::kFormats, 3, nullptr,
                                       DRM_PLANE_TYPE_OVERLAY, nullptr),
              0);
    for (int i = 0; i < ncrtc; i++)
      ASSERT_EQ(drm_crtc_init_with_planes(dev, &ad->crtc[i], &ad->primary[i], nullptr, &kCrtcFuncs, nullptr), 0);
    ASSERT_EQ(drm_encoder_init(dev, &ad->encoder[0], &kmstest::kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr), 0);
    ASSERT_EQ(drm_encoder_init(dev, &ad->encoder[1], &kmstest::kEncoderFuncs, DRM_MODE_ENCODER_LVDS, nullptr), 0);
    const int types[2] = {DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_eDP};
    for (int i = 0; i < 2; i++) {
      ad->encoder[i].possible_crtcs = crtc_mask;
      ASSERT_EQ(drm_connector_init(dev, &ad->connector[i], &kConnFuncs, types[i]), 0);
      ASSERT_EQ(drm_connector_attach_encoder(&ad->connector[i], &ad->encoder[i]), 0);
    }
    // Current states, as a driver's reset would make them.
    for (int i = 0; i < ncrtc; i++) {
      // The first states are allocated directly and not counted as duplicates, yet cleanup counts
      // their frees. With two CRTCs and no leak, the frees exceed the duplicates by 2 for CRTCs, 3
      // for planes and 2 for connectors.
      ad->crtc_state[i] = static_cast<drm_crtc_state*>(kzalloc(sizeof(drm_crtc_state), GFP_KERNEL));
      ad->crtc_state[i]->crtc = &ad->crtc[i];
      ad->crtc[i].state = ad->crtc_state[i];
    }
    for (int i = 0; i < 2; i++) {
      ad->conn_state[i] = static_cast<drm_connector_state*>(kzalloc(sizeof(drm_connector_state), GFP_KERNEL));
      ad->conn_state[i]->connector = &ad->connector[i];
      ad->connector[i].state = ad->conn_state[i];
    }
    drm_plane* planes[3] = {&ad->primary[0], &ad->primary[1], &ad->overlay};
    if (ncrtc == 1) planes[1] = nullptr;
    for (int i = 0; i < 3; i++) {
      if (!planes[i]) continue;
      ad->plane_state[i] = static_cast<drm_plane_state*>(kzalloc(sizeof(drm_plane_state), GFP_KERNEL));
      ad->plane_state[i]->plane = planes[i];
      // Zeroed memory would mean no rotation bit at all and a fully transparent plane, so both get
      // their neutral values: rotate-0 and opaque.
      ad->plane_state[i]->rotation = 1;
      ad->plane_state[i]->alpha = 0xffff;
      planes[i]->state = ad->plane_state[i];
    }
    if (before_register) before_register();
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
  }

  void down_atomic() {
    drm_dev_unregister(dev);
    // The last reference runs the objects' cleanup, which still uses the memory in ad, so ad is
    // freed only afterwards.
    drm_dev_put(dev);
    dev = nullptr;
    kfree(ad);
    ad = nullptr;
    drm_core_exit();
  }

  // A transaction under a fresh acquire context.
  drm_atomic_state* begin() { return kmstest::begin_state(dev, &ctx); }
  void end(drm_atomic_state* s) { kmstest::end_state(s, &ctx); }
};

}  // namespace atomictest
