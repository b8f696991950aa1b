// Bridges: the global list, attaching to and detaching from an encoder's
// chain, the chain walks in the order the components need, bus-format
// negotiation, detection and hot-plug plumbing, and bridge states in
// transactions; the glue of I2C slave encoders.
#include "include/drm/drm_bridge.h"

#include "include/drm/drm_encoder.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Guards bridge_list only; the encoder chains are not covered by it.
DEFINE_MUTEX(bridge_lock);
// The head points at itself in both directions, which is an empty list, so bridges can be added
// without a setup call.
constinit list_head bridge_list = {&bridge_list, &bridge_list};

// Adapts the bridge's own duplicate hook to the private object interface. The hook is called
// without a test, so a bridge with atomic_reset needs atomic_duplicate_state and
// atomic_destroy_state too.
drm_private_state* bridge_duplicate_priv_state(drm_private_obj* obj) {
  drm_bridge* bridge = drm_priv_to_bridge(obj);
  drm_bridge_state* state = bridge->funcs->atomic_duplicate_state(bridge);
  return state ? &state->base : nullptr;
}

void bridge_destroy_priv_state(drm_private_obj* obj, drm_private_state* s) {
  drm_bridge* bridge = drm_priv_to_bridge(obj);
  bridge->funcs->atomic_destroy_state(bridge, drm_priv_to_bridge_state(s));
}

constexpr drm_private_state_funcs drm_bridge_priv_state_funcs = {
    .atomic_duplicate_state = bridge_duplicate_priv_state,
    .atomic_destroy_state = bridge_destroy_priv_state,
};

// The chain's bridges from the given one to the chain's end, or from the end
// back to the given one.
template <typename F>
void walk_forward(drm_bridge* bridge, F&& f) {
  // A null bridge is an empty chain: the callback never runs and the callers' initial result
  // stands. A callback that returns false ends the walk.
  if (!bridge) return;
  drm_encoder* encoder = bridge->encoder;
  for (list_head* pos = &bridge->chain_node; pos != &encoder->bridge_chain; pos = pos->next)
    if (!f(container_of(pos, drm_bridge, chain_node))) return;
}

template <typename F>
void walk_backward(drm_bridge* bridge, F&& f) {
  if (!bridge) return;
  drm_encoder* encoder = bridge->encoder;
  // The walk starts at the tail and ends after the given bridge has been visited, so bridges
  // closer to the encoder are left out. The given bridge must be on its encoder's chain.
  for (list_head* pos = encoder->bridge_chain.prev; pos != &encoder->bridge_chain; pos = pos->prev) {
    drm_bridge* iter = container_of(pos, drm_bridge, chain_node);
    if (!f(iter) || iter == bridge) return;
  }
}

// Negotiates the input format of cur_bridge for out_bus_fmt, and so the
// formats of every bridge before it back to first_bridge.
int select_bus_fmt_recursive(drm_bridge* first_bridge, drm_bridge* cur_bridge, drm_crtc_state* crtc_state,
                             drm_connector_state* conn_state, u32 out_bus_fmt) {
  drm_atomic_state* state = crtc_state->state;
  drm_bridge* prev_bridge = drm_bridge_get_prev_bridge(cur_bridge);
  drm_bridge_state* cur_state = drm_atomic_get_new_bridge_state(state, cur_bridge);
  // Without the hook the bridge cannot say what input it needs, so the bridges before it are asked
  // to put out the fixed format. Such a bridge may also lack a state, in which case nothing is
  // recorded.
  if (!cur_bridge->funcs->atomic_get_input_bus_fmts) {
    // The recursion ends at first_bridge, which therefore has to sit at or before cur_bridge on
    // the chain; otherwise prev_bridge would run out as null.
    if (cur_bridge != first_bridge) {
      const int ret = select_bus_fmt_recursive(first_bridge, prev_bridge, crtc_state, conn_state,
                                               MEDIA_BUS_FMT_FIXED);
      if (ret < 0) return ret;
    }
    if (cur_state) {
      cur_state->input_bus_cfg.format = MEDIA_BUS_FMT_FIXED;
      cur_state->output_bus_cfg.format = out_bus_fmt;
    }
    return 0;
  }
  if (WARN_ON(!cur_state)) return -EINVAL;
  unsigned int num_in = 0;
  u32* in_fmts = cur_bridge->funcs->atomic_get_input_bus_fmts(cur_bridge, cur_state, crtc_state, conn_state,
                                                              out_bus_fmt, &num_in);
  // A count of zero means the bridge cannot produce out_bus_fmt, and the caller may try another
  // one. A nonzero count with a null array is a failed allocation, which is a hard error.
  if (!num_in) {
    kfree(in_fmts);
    return -ENOTSUPP;
  }
  if (!in_fmts) return -ENOMEM;
  // Nothing is left to agree with on the input side, so the bridge's first choice is taken. This
  // is where the first state is written; the bridges behind it record theirs as the recursion
  // returns.
  if (first_bridge == cur_bridge) {
    cur_state->input_bus_cfg.format = in_fmts[0];
    cur_state->output_bus_cfg.format = out_bus_fmt;
    kfree(in_fmts);
    return 0;
  }
  int ret = -ENOTSUPP;
  unsigned int i = 0;
  for (; i < num_in; i++) {
    ret = select_bus_fmt_recursive(first_bridge, prev_bridge, crtc_state, conn_state, in_fmts[i]);
    // Only -ENOTSUPP moves on to the next candidate; success and real errors both stop the search.
    // If the last bridge offers inputs X and Y and the bridge before it refuses to put out X, the
    // second round tries Y, and i then points at Y for the lines below.
    if (ret != -ENOTSUPP) break;
  }
  if (!ret) {
    cur_state->input_bus_cfg.format = in_fmts[i];
    cur_state->output_bus_cfg.format = out_bus_fmt;
  }
  kfree(in_fmts);
  return ret;
}

// Starts the negotiation at the display end. It collects the output formats the last bridge can
// drive, in that bridge's order, and tries each until the chain back to the given bridge accepts
// one.
int select_bus_fmts(drm_bridge* bridge, drm_crtc_state* crtc_state, drm_connector_state* conn_state) {
  drm_connector* conn = conn_state->connector;
  drm_encoder* encoder = bridge->encoder;
  drm_bridge* last_bridge = drm_bridge_chain_get_last_bridge(encoder);
  drm_bridge_state* last_state = drm_atomic_get_new_bridge_state(crtc_state->state, last_bridge);
  unsigned int num_out = 0;
  u32* out_fmts;
  if (last_bridge->funcs->atomic_get_output_bus_fmts) {
    if (WARN_ON(!last_state)) return -EINVAL;
    out_fmts = last_bridge->funcs->atomic_get_output_bus_fmts(last_bridge, last_state, crtc_state, conn_state,
                                                              &num_out);
    if (!num_out) {
      kfree(out_fmts);
      return -ENOTSUPP;
    }
    if (!out_fmts) return -ENOMEM;
  } else {
    // A last bridge without the output hook gets a list of one: the first format the display
    // reports, or the fixed format if it reports none. It is allocated so that both branches end
    // in the same kfree.
    num_out = 1;
    out_fmts = static_cast<u32*>(kmalloc(sizeof(*out_fmts), GFP_KERNEL));
    if (!out_fmts) return -ENOMEM;
    out_fmts[0] = conn->display_info.num_bus_formats && conn->display_info.bus_formats
                      ? conn->display_info.bus_formats[0]
                      : MEDIA_BUS_FMT_FIXED;
  }
  int ret = -ENOTSUPP;
  for (unsigned int i = 0; i < num_out; i++) {
    ret = select_bus_fmt_recursive(bridge, last_bridge, crtc_state, conn_state, out_fmts[i]);
    if (ret != -ENOTSUPP) break;
  }
  kfree(out_fmts);
  return ret;
}

// A bridge's bus flags are what the next component expects on its input.
void propagate_bus_flags(drm_bridge* bridge, drm_connector* conn, drm_atomic_state* state) {
  drm_bridge_state* bridge_state = drm_atomic_get_new_bridge_state(state, bridge);
  if (!bridge_state) return;
  drm_bridge* next = drm_bridge_get_next_bridge(bridge);
  u32 flags;
  if (!next) {
    flags = conn->display_info.bus_flags;
  } else {
    const drm_bridge_state* next_state = drm_atomic_get_new_bridge_state(state, next);
    flags = next_state ? next_state->input_bus_cfg.flags : 0;
  }
  // Both sides get the same value as a default. The bridge's atomic_check runs afterwards and can
  // change its input flags, and the bridge before it then picks up the changed value.
  bridge_state->input_bus_cfg.flags = flags;
  bridge_state->output_bus_cfg.flags = flags;
}

// The atomic hook takes precedence and needs a bridge state in the transaction. mode_fixup is the
// fallback, and its false is turned into -EINVAL.
int bridge_check(drm_bridge* bridge, drm_crtc_state* crtc_state, drm_connector_state* conn_state) {
  if (bridge->funcs->atomic_check) {
    drm_bridge_state* bridge_state = drm_atomic_get_new_bridge_state(crtc_state->state, bridge);
    if (WARN_ON(!bridge_state)) return -EINVAL;
    return bridge->funcs->atomic_check(bridge, bridge_state, crtc_state, conn_state);
  }
  if (bridge->funcs->mode_fixup && !bridge->funcs->mode_fixup(bridge, &crtc_state->mode, &crtc_state->adjusted_mode))
    return -EINVAL;
  return 0;
}

}  // namespace

// ---- The global list, attach and detach ---------------------------------------

void drm_bridge_add(drm_bridge* bridge) {
  // The mutex is set up here, so a bridge has to be added before the hot-plug functions are used
  // on it.
  mutex_init(&bridge->hpd_mutex, "&bridge->hpd_mutex");
  mutex_lock(&bridge_lock);
  list_add_tail(&bridge->list, &bridge_list);
  mutex_unlock(&bridge_lock);
}

// Takes the bridge off the global list only; a place on an encoder's chain is given up by
// drm_bridge_detach.
void drm_bridge_remove(drm_bridge* bridge) {
  mutex_lock(&bridge_lock);
  list_del_init(&bridge->list);
  mutex_unlock(&bridge_lock);
}

// Links the bridge behind previous, or at the head of the chain when previous is null. A set dev
// marks a bridge as attached: it is required of previous and refused for the bridge itself, so a
// bridge is on one chain at a time.
int drm_bridge_attach(drm_encoder* encoder, drm_bridge* bridge, drm_bridge* previous, u32 flags) {
  if (!encoder || !bridge) return -EINVAL;
  if (previous && (!previous->dev || previous->encoder != encoder)) return -EINVAL;
  if (bridge->dev) return -EBUSY;
  bridge->dev = encoder->dev;
  bridge->encoder = encoder;
  // dev, encoder and the chain link are in place before the attach hook runs, so the hook can rely
  // on them, for instance to attach a further bridge behind this one.
  list_add(&bridge->chain_node, previous ? &previous->chain_node : &encoder->bridge_chain);
  int ret = 0;
  if (bridge->funcs->attach) ret = bridge->funcs->attach(bridge, flags);
  if (ret >= 0 && bridge->funcs->atomic_reset) {
    drm_bridge_state* state = bridge->funcs->atomic_reset(bridge);
    if (IS_ERR(state)) {
      ret = PTR_ERR(state);
      // The attach hook had succeeded by this point, so it is undone here. If attach itself
      // failed, detach is not called and only the links are taken back.
      if (bridge->funcs->detach) bridge->funcs->detach(bridge);
    } else {
      drm_atomic_private_obj_init(bridge->dev, &bridge->base, &state->base, &drm_bridge_priv_state_funcs);
    }
  }
  if (ret >= 0) return 0;
  bridge->dev = nullptr;
  bridge->encoder = nullptr;
  list_del(&bridge->chain_node);
  DRM_ERROR("failed to attach bridge to encoder %s: %d\n", encoder->name, ret);
  return ret;
}

void drm_bridge_detach(drm_bridge* bridge) {
  if (WARN_ON(!bridge)) return;
  if (WARN_ON(!bridge->dev)) return;
  // Mirrors the attach path: only a bridge with atomic_reset had its private object initialised.
  // The object goes first, while the bridge is still linked and dev is set.
  if (bridge->funcs->atomic_reset) drm_atomic_private_obj_fini(&bridge->base);
  if (bridge->funcs->detach) bridge->funcs->detach(bridge);
  list_del(&bridge->chain_node);
  bridge->dev = nullptr;
}

void drm_encoder_detach_bridges(drm_encoder* encoder) {
  list_head* pos;
  list_head* n;
  // Detaching unlinks the current node, so the safe iterator fetches the next one beforehand.
  list_for_each_safe(pos, n, &encoder->bridge_chain) drm_bridge_detach(container_of(pos, drm_bridge, chain_node));
}

drm_bridge* drm_bridge_get_next_bridge(drm_bridge* bridge) {
  // The chain is circular through the encoder's head. Without this test the last bridge's next
  // pointer would lead to the head, which is not part of a drm_bridge.
  if (!bridge || list_is_last(&bridge->chain_node, &bridge->encoder->bridge_chain)) return nullptr;
  return container_of(bridge->chain_node.next, drm_bridge, chain_node);
}

drm_bridge* drm_bridge_get_prev_bridge(drm_bridge* bridge) {
  if (!bridge || bridge->chain_node.prev == &bridge->encoder->bridge_chain) return nullptr;
  return container_of(bridge->chain_node.prev, drm_bridge, chain_node);
}

drm_bridge* drm_bridge_chain_get_first_bridge(drm_encoder* encoder) {
  if (!encoder || list_empty(&encoder->bridge_chain)) return nullptr;
  return container_of(encoder->bridge_chain.next, drm_bridge, chain_node);
}

drm_bridge* drm_bridge_chain_get_last_bridge(drm_encoder* encoder) {
  if (!encoder || list_empty(&encoder->bridge_chain)) return nullptr;
  return container_of(encoder->bridge_chain.prev, drm_bridge, chain_node);
}

// ---- Chain walks ----------------------------------------------------------------

bool drm_bridge_chain_mode_fixup(drm_bridge* bridge, const drm_display_mode* mode, drm_display_mode* adjusted_mode) {
  bool ok = true;
  walk_forward(bridge, [&](drm_bridge* b) {
    if (b->funcs->mode_fixup && !b->funcs->mode_fixup(b, mode, adjusted_mode)) ok = false;
    return ok;
  });
  return ok;
}

// Returns the status of the first bridge that rejects the mode, or MODE_OK if none does. Bridges
// without the hook do not object.
drm_mode_status drm_bridge_chain_mode_valid(drm_bridge* bridge, const drm_display_info* info,
                                            const drm_display_mode* mode) {
  drm_mode_status status = MODE_OK;
  walk_forward(bridge, [&](drm_bridge* b) {
    if (b->funcs->mode_valid) status = b->funcs->mode_valid(b, info, mode);
    return status == MODE_OK;
  });
  return status;
}

// Disabling takes two walks: this one goes from the display end back to the given bridge, and
// post_disable then runs the other way.
void drm_bridge_chain_disable(drm_bridge* bridge) {
  walk_backward(bridge, [](drm_bridge* b) {
    if (b->funcs->disable) b->funcs->disable(b);
    return true;
  });
}

void drm_bridge_chain_post_disable(drm_bridge* bridge) {
  walk_forward(bridge, [](drm_bridge* b) {
    if (b->funcs->post_disable) b->funcs->post_disable(b);
    return true;
  });
}

void drm_bridge_chain_mode_set(drm_bridge* bridge, const drm_display_mode* mode,
                               const drm_display_mode* adjusted_mode) {
  walk_forward(bridge, [&](drm_bridge* b) {
    if (b->funcs->mode_set) b->funcs->mode_set(b, mode, adjusted_mode);
    return true;
  });
}

// Enabling mirrors that: pre_enable starts at the display end, so later components are prepared
// first, and enable then runs forward from the given bridge.
void drm_bridge_chain_pre_enable(drm_bridge* bridge) {
  walk_backward(bridge, [](drm_bridge* b) {
    if (b->funcs->pre_enable) b->funcs->pre_enable(b);
    return true;
  });
}

void drm_bridge_chain_enable(drm_bridge* bridge) {
  walk_forward(bridge, [](drm_bridge* b) {
    if (b->funcs->enable) b->funcs->enable(b);
    return true;
  });
}

namespace {

// One step of an atomic walk: the atomic slot with the bridge's old state,
// else the plain slot. A bridge with the atomic slot but no old state in the
// transaction ends the walk.
bool atomic_step(drm_bridge* b, drm_atomic_state* old_state, void (*drm_bridge_funcs::*atomic)(drm_bridge*, drm_bridge_state*),
                 void (*drm_bridge_funcs::*plain)(drm_bridge*)) {
  // The slot is passed as a pointer to a member of drm_bridge_funcs, so one function serves all
  // four walks. If a bridge fills both slots, only the atomic one is called.
  if (b->funcs->*atomic) {
    drm_bridge_state* old_bridge_state = drm_atomic_get_old_bridge_state(old_state, b);
    // Returning false skips the bridges still ahead in the walk. The walks return void, so the
    // warning is the only sign of it.
    if (WARN_ON(!old_bridge_state)) return false;
    (b->funcs->*atomic)(b, old_bridge_state);
  } else if (b->funcs->*plain) {
    (b->funcs->*plain)(b);
  }
  return true;
}

}  // namespace

// Works on the old states, as the three atomic walks below do, and keeps the direction of its
// plain counterpart.
void drm_bridge_chain_atomic_disable(drm_bridge* bridge, drm_atomic_state* old_state) {
  walk_backward(bridge, [&](drm_bridge* b) {
    return atomic_step(b, old_state, &drm_bridge_funcs::atomic_disable, &drm_bridge_funcs::disable);
  });
}

void drm_bridge_chain_atomic_post_disable(drm_bridge* bridge, drm_atomic_state* old_state) {
  walk_forward(bridge, [&](drm_bridge* b) {
    return atomic_step(b, old_state, &drm_bridge_funcs::atomic_post_disable, &drm_bridge_funcs::post_disable);
  });
}

void drm_bridge_chain_atomic_pre_enable(drm_bridge* bridge, drm_atomic_state* old_state) {
  walk_backward(bridge, [&](drm_bridge* b) {
    return atomic_step(b, old_state, &drm_bridge_funcs::atomic_pre_enable, &drm_bridge_funcs::pre_enable);
  });
}

void drm_bridge_chain_atomic_enable(drm_bridge* bridge, drm_atomic_state* old_state) {
  walk_forward(bridge, [&](drm_bridge* b) {
    return atomic_step(b, old_state, &drm_bridge_funcs::atomic_enable, &drm_bridge_funcs::enable);
  });
}

// Formats are settled for the whole chain before any bridge is checked, so each atomic_check finds
// its format set. Flags are filled in just before each check, and the first error ends the walk
// and is returned.
int drm_bridge_chain_atomic_check(drm_bridge* bridge, drm_crtc_state* crtc_state, drm_connector_state* conn_state) {
  if (!bridge) return 0;
  drm_connector* conn = conn_state->connector;
  int ret = select_bus_fmts(bridge, crtc_state, conn_state);
  if (ret) return ret;
  walk_backward(bridge, [&](drm_bridge* b) {
    propagate_bus_flags(b, conn, crtc_state->state);
    ret = bridge_check(b, crtc_state, conn_state);
    return ret == 0;
  });
  return ret;
}

// ---- Detection, modes and hot plug ----------------------------------------------

drm_connector_status drm_bridge_detect(drm_bridge* bridge) {
  if (!(bridge->ops & DRM_BRIDGE_OP_DETECT)) return connector_status_unknown;
  return bridge->funcs->detect(bridge);
}

int drm_bridge_get_modes(drm_bridge* bridge, drm_connector* connector) {
  if (!(bridge->ops & DRM_BRIDGE_OP_MODES)) return 0;
  return bridge->funcs->get_modes(bridge, connector);
}

edid* drm_bridge_get_edid(drm_bridge* bridge, drm_connector* connector) {
  if (!(bridge->ops & DRM_BRIDGE_OP_EDID)) return nullptr;
  return bridge->funcs->get_edid(bridge, connector);
}

// A bridge holds one callback at a time. A second enable without a disable in between warns and
// keeps the first callback and its data.
void drm_bridge_hpd_enable(drm_bridge* bridge, void (*cb)(void* data, drm_connector_status status), void* data) {
  if (!(bridge->ops & DRM_BRIDGE_OP_HPD)) return;
  mutex_lock(&bridge->hpd_mutex);
  if (!WARN(bridge->hpd_cb, "Hot plug detection already enabled\n")) {
    // The callback is stored before the hardware is switched on, so an event that arrives at once
    // finds it.
    bridge->hpd_cb = cb;
    bridge->hpd_data = data;
    if (bridge->funcs->hpd_enable) bridge->funcs->hpd_enable(bridge);
  }
  mutex_unlock(&bridge->hpd_mutex);
}

void drm_bridge_hpd_disable(drm_bridge* bridge) {
  if (!(bridge->ops & DRM_BRIDGE_OP_HPD)) return;
  mutex_lock(&bridge->hpd_mutex);
  // The source is switched off before the callback is cleared, the reverse of enabling.
  if (bridge->funcs->hpd_disable) bridge->funcs->hpd_disable(bridge);
  bridge->hpd_cb = nullptr;
  bridge->hpd_data = nullptr;
  mutex_unlock(&bridge->hpd_mutex);
}

// The callback runs with hpd_mutex held. It cannot be cleared while it runs, but it must not
// enable or disable hot plug on the same bridge, which would deadlock. With no callback set, the
// event is dropped.
void drm_bridge_hpd_notify(drm_bridge* bridge, drm_connector_status status) {
  mutex_lock(&bridge->hpd_mutex);
  if (bridge->hpd_cb) bridge->hpd_cb(bridge->hpd_data, status);
  mutex_unlock(&bridge->hpd_mutex);
}

// ---- Bridge states in a transaction -----------------------------------------------

drm_bridge_state* drm_atomic_get_bridge_state(drm_atomic_state* state, drm_bridge* bridge) {
  drm_private_state* s = drm_atomic_get_private_obj_state(state, &bridge->base);
  if (IS_ERR(s)) return ERR_PTR<drm_bridge_state>(PTR_ERR(s));
  return drm_priv_to_bridge_state(s);
}

drm_bridge_state* drm_atomic_get_old_bridge_state(drm_atomic_state* state, drm_bridge* bridge) {
  drm_private_state* s = drm_atomic_get_old_private_obj_state(state, &bridge->base);
  return s ? drm_priv_to_bridge_state(s) : nullptr;
}

drm_bridge_state* drm_atomic_get_new_bridge_state(drm_atomic_state* state, drm_bridge* bridge) {
  drm_private_state* s = drm_atomic_get_new_private_obj_state(state, &bridge->base);
  return s ? drm_priv_to_bridge_state(s) : nullptr;
}

// Needed ahead of the check and the atomic walks, which look up the states by bridge and warn when
// one is missing. An error can leave the bridges before it already added.
int drm_atomic_add_encoder_bridges(drm_atomic_state* state, drm_encoder* encoder) {
  if (!encoder) return 0;
  DRM_DEBUG_ATOMIC("Adding all bridges for [encoder:%d:%s] to %p\n", encoder->base.id, encoder->name,
                   static_cast<void*>(state));
  list_head* pos;
  list_for_each(pos, &encoder->bridge_chain) {
    drm_bridge* bridge = container_of(pos, drm_bridge, chain_node);
    // Bridges without state hooks have no private object to add.
    if (!bridge->funcs->atomic_duplicate_state) continue;
    drm_bridge_state* s = drm_atomic_get_bridge_state(state, bridge);
    if (IS_ERR(s)) return PTR_ERR(s);
  }
  return 0;
}

// --- I2C slave encoders ---

namespace {

constexpr int kDpmsOn = 0;
constexpr int kDpmsOff = 3;

const drm_encoder_slave_funcs* slave_funcs(drm_encoder* encoder) { return to_encoder_slave(encoder)->slave_funcs; }

}  // namespace

// Creates the client and hands it over; drm_i2c_encoder_init_client unregisters it on failure, so
// the caller has nothing to clean up.
int drm_i2c_encoder_init(drm_device* dev, drm_encoder_slave* encoder, i2c_adapter* adap,
                         const i2c_board_info* info) {
  i2c_client* client = i2c_new_client(adap, info);
  if (IS_ERR(client)) return -ENODEV;
  return drm_i2c_encoder_init_client(dev, encoder, client, info);
}

int drm_i2c_encoder_init_client(drm_device* dev, drm_encoder_slave* encoder, i2c_client* client,
                                const i2c_board_info* info) {
  // The device model binds the client's driver when one matches; without a
  // driver there is nothing to do the encoder's work.
  if (!client->dev.driver) {
    i2c_unregister_client(client);
    return -ENODEV;
  }
  // Steps outward twice: from the generic driver to the i2c_driver around it, then to the encoder
  // driver around that. This holds only if the bound driver really is a drm_i2c_encoder_driver.
  i2c_driver* i2c_drv = container_of(client->dev.driver, i2c_driver, driver);
  auto* encoder_drv = container_of(i2c_drv, drm_i2c_encoder_driver, i2c);
  // Set before encoder_init so the driver can already reach its client through the encoder.
  encoder->bus_priv = client;
  if (!encoder_drv->encoder_init) {
    encoder->bus_priv = nullptr;
    i2c_unregister_client(client);
    return -ENODEV;
  }
  const int err = encoder_drv->encoder_init(client, dev, encoder);
  if (err) {
    // The slave keeps no pointer to the client it loses.
    encoder->bus_priv = nullptr;
    i2c_unregister_client(client);
    return err;
  }
  // Runs only after encoder_init, which has the chance to fill in slave_funcs. Without platform
  // data the slave keeps its own defaults.
  if (info->platform_data && encoder->slave_funcs && encoder->slave_funcs->set_config)
    encoder->slave_funcs->set_config(&encoder->base, info->platform_data);
  return 0;
}

void drm_i2c_encoder_destroy(drm_encoder* drm_encoder) {
  drm_encoder_slave* encoder = to_encoder_slave(drm_encoder);
  // The encoder owns the client, whichever init function set it up, so it is unregistered here.
  i2c_unregister_client(static_cast<i2c_client*>(encoder->bus_priv));
  encoder->bus_priv = nullptr;
}

void drm_i2c_encoder_dpms(drm_encoder* encoder, int mode) {
  const drm_encoder_slave_funcs* funcs = slave_funcs(encoder);
  if (funcs && funcs->dpms) funcs->dpms(encoder, mode);
}

bool drm_i2c_encoder_mode_fixup(drm_encoder* encoder, const drm_display_mode* mode,
                                drm_display_mode* adjusted_mode) {
  const drm_encoder_slave_funcs* funcs = slave_funcs(encoder);
  // A slave without the hook accepts the mode unchanged.
  if (!funcs || !funcs->mode_fixup) return true;
  return funcs->mode_fixup(encoder, mode, adjusted_mode);
}

// Prepare and commit bracket a mode set: the slave is switched off before it and on again after
// it, both through its dpms hook if it has one.
void drm_i2c_encoder_prepare(drm_encoder* encoder) { drm_i2c_encoder_dpms(encoder, kDpmsOff); }

void drm_i2c_encoder_commit(drm_encoder* encoder) { drm_i2c_encoder_dpms(encoder, kDpmsOn); }

void drm_i2c_encoder_mode_set(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode) {
  const drm_encoder_slave_funcs* funcs = slave_funcs(encoder);
  if (funcs && funcs->mode_set) funcs->mode_set(encoder, mode, adjusted_mode);
}

drm_connector_status drm_i2c_encoder_detect(drm_encoder* encoder, drm_connector* connector) {
  const drm_encoder_slave_funcs* funcs = slave_funcs(encoder);
  if (!funcs || !funcs->detect) return connector_status_unknown;
  return funcs->detect(encoder, connector);
}

void drm_i2c_encoder_save(drm_encoder* encoder) {
  const drm_encoder_slave_funcs* funcs = slave_funcs(encoder);
  if (funcs && funcs->save) funcs->save(encoder);
}

void drm_i2c_encoder_restore(drm_encoder* encoder) {
  const drm_encoder_slave_funcs* funcs = slave_funcs(encoder);
  if (funcs && funcs->restore) funcs->restore(encoder);
}

}  // namespace orv
