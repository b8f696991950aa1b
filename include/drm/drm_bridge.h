// Bridges: display components after an encoder (converter chips, panel
// stages), kept per encoder in an ordered chain. The helpers walk the chain to
// validate and fix up modes, to negotiate bus formats, and to switch the
// outputs on and off in the order the components need.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/i2c.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"

namespace orv {

struct drm_bridge;
struct drm_bridge_state;
struct drm_display_info;
struct drm_encoder;
struct edid;
struct i2c_adapter;

// The bus format of a bridge that has no preference.
inline constexpr u32 MEDIA_BUS_FMT_FIXED = 0x0001;

enum drm_bridge_attach_flags : u32 {
  DRM_BRIDGE_ATTACH_NO_CONNECTOR = 1u << 0,
};

enum drm_bridge_ops : u32 {
  DRM_BRIDGE_OP_DETECT = 1u << 0,
  DRM_BRIDGE_OP_EDID = 1u << 1,
  DRM_BRIDGE_OP_HPD = 1u << 2,
  DRM_BRIDGE_OP_MODES = 1u << 3,
};

// Every slot may be empty. All run under the caller's modeset locks unless
// said otherwise; all may sleep.
struct drm_bridge_funcs {
  int (*attach)(drm_bridge* bridge, u32 flags);  // joining a chain; 0 or an error
  void (*detach)(drm_bridge* bridge);
  // Anything but MODE_OK ends the chain's walk.
  drm_mode_status (*mode_valid)(drm_bridge* bridge, const drm_display_info* info, const drm_display_mode* mode);
  // True accepts; may change the adjusted mode.
  bool (*mode_fixup)(drm_bridge* bridge, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
  void (*disable)(drm_bridge* bridge);
  void (*post_disable)(drm_bridge* bridge);
  void (*mode_set)(drm_bridge* bridge, const drm_display_mode* mode, const drm_display_mode* adjusted_mode);
  void (*pre_enable)(drm_bridge* bridge);
  void (*enable)(drm_bridge* bridge);
  // The atomic forms take the bridge's old state and replace the plain ones.
  void (*atomic_pre_enable)(drm_bridge* bridge, drm_bridge_state* old_bridge_state);
  void (*atomic_enable)(drm_bridge* bridge, drm_bridge_state* old_bridge_state);
  void (*atomic_disable)(drm_bridge* bridge, drm_bridge_state* old_bridge_state);
  void (*atomic_post_disable)(drm_bridge* bridge, drm_bridge_state* old_bridge_state);
  drm_bridge_state* (*atomic_duplicate_state)(drm_bridge* bridge);  // a new state or none
  void (*atomic_destroy_state)(drm_bridge* bridge, drm_bridge_state* state);
  // A kmalloc'ed array the caller frees; a count of 0 means none is supported.
  u32* (*atomic_get_output_bus_fmts)(drm_bridge* bridge, drm_bridge_state* bridge_state,
                                     drm_crtc_state* crtc_state, drm_connector_state* conn_state,
                                     unsigned int* num_output_fmts);
  u32* (*atomic_get_input_bus_fmts)(drm_bridge* bridge, drm_bridge_state* bridge_state,
                                    drm_crtc_state* crtc_state, drm_connector_state* conn_state, u32 output_fmt,
                                    unsigned int* num_input_fmts);
  int (*atomic_check)(drm_bridge* bridge, drm_bridge_state* bridge_state, drm_crtc_state* crtc_state,
                      drm_connector_state* conn_state);
  drm_bridge_state* (*atomic_reset)(drm_bridge* bridge);  // the initial state or an error pointer
  drm_connector_status (*detect)(drm_bridge* bridge);
  int (*get_modes)(drm_bridge* bridge, drm_connector* connector);  // modes added
  edid* (*get_edid)(drm_bridge* bridge, drm_connector* connector);  // a copy or none
  void (*hpd_notify)(drm_bridge* bridge, drm_connector_status status);
  void (*hpd_enable)(drm_bridge* bridge);  // under the bridge's hot-plug mutex
  void (*hpd_disable)(drm_bridge* bridge);
};

struct drm_bridge_timings;

struct drm_bridge {
  drm_private_obj base;
  drm_device* dev;        // set while attached
  drm_encoder* encoder;   // set while attached
  list_head chain_node;   // in the encoder's chain
  list_head list;         // in the global bridge list
  const drm_bridge_timings* timings;
  const drm_bridge_funcs* funcs;
  void* driver_private;
  u32 ops;  // drm_bridge_ops
  int type;  // connector type of the bridge's output
  bool interlace_allowed;
  i2c_adapter* ddc;
  mutex hpd_mutex;
  void (*hpd_cb)(void* data, drm_connector_status status);
  void* hpd_data;
};

struct drm_bus_cfg {
  u32 format;
  u32 flags;
};

struct drm_bridge_state {
  drm_private_state base;
  drm_bridge* bridge;
  drm_bus_cfg input_bus_cfg;
  drm_bus_cfg output_bus_cfg;
};

inline drm_bridge* drm_priv_to_bridge(drm_private_obj* priv) { return container_of(priv, drm_bridge, base); }
inline drm_bridge_state* drm_priv_to_bridge_state(drm_private_state* priv) {
  return container_of(priv, drm_bridge_state, base);
}

void drm_bridge_add(drm_bridge* bridge);
void drm_bridge_remove(drm_bridge* bridge);
[[nodiscard]] int drm_bridge_attach(drm_encoder* encoder, drm_bridge* bridge, drm_bridge* previous, u32 flags);
void drm_bridge_detach(drm_bridge* bridge);
// Detaches every bridge of the encoder's chain (the encoder's clean-up).
void drm_encoder_detach_bridges(drm_encoder* encoder);

drm_bridge* drm_bridge_get_next_bridge(drm_bridge* bridge);
drm_bridge* drm_bridge_get_prev_bridge(drm_bridge* bridge);
drm_bridge* drm_bridge_chain_get_first_bridge(drm_encoder* encoder);
drm_bridge* drm_bridge_chain_get_last_bridge(drm_encoder* encoder);

bool drm_bridge_chain_mode_fixup(drm_bridge* bridge, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
drm_mode_status drm_bridge_chain_mode_valid(drm_bridge* bridge, const drm_display_info* info,
                                            const drm_display_mode* mode);
void drm_bridge_chain_disable(drm_bridge* bridge);
void drm_bridge_chain_post_disable(drm_bridge* bridge);
void drm_bridge_chain_mode_set(drm_bridge* bridge, const drm_display_mode* mode,
                               const drm_display_mode* adjusted_mode);
void drm_bridge_chain_pre_enable(drm_bridge* bridge);
void drm_bridge_chain_enable(drm_bridge* bridge);
void drm_bridge_chain_atomic_disable(drm_bridge* bridge, drm_atomic_state* old_state);
void drm_bridge_chain_atomic_post_disable(drm_bridge* bridge, drm_atomic_state* old_state);
void drm_bridge_chain_atomic_pre_enable(drm_bridge* bridge, drm_atomic_state* old_state);
void drm_bridge_chain_atomic_enable(drm_bridge* bridge, drm_atomic_state* old_state);
[[nodiscard]] int drm_bridge_chain_atomic_check(drm_bridge* bridge, drm_crtc_state* crtc_state,
                                                drm_connector_state* conn_state);

drm_connector_status drm_bridge_detect(drm_bridge* bridge);
int drm_bridge_get_modes(drm_bridge* bridge, drm_connector* connector);
edid* drm_bridge_get_edid(drm_bridge* bridge, drm_connector* connector);
void drm_bridge_hpd_enable(drm_bridge* bridge, void (*cb)(void* data, drm_connector_status status), void* data);
void drm_bridge_hpd_disable(drm_bridge* bridge);
void drm_bridge_hpd_notify(drm_bridge* bridge, drm_connector_status status);

// Bridge states in a transaction: a bridge's state is its private object's.
drm_bridge_state* drm_atomic_get_bridge_state(drm_atomic_state* state, drm_bridge* bridge);
drm_bridge_state* drm_atomic_get_old_bridge_state(drm_atomic_state* state, drm_bridge* bridge);
drm_bridge_state* drm_atomic_get_new_bridge_state(drm_atomic_state* state, drm_bridge* bridge);
// Adds the states of every bridge of the encoder's chain that has one.
[[nodiscard]] int drm_atomic_add_encoder_bridges(drm_atomic_state* state, drm_encoder* encoder);

// --- I2C slave encoders ---
// An encoder whose work is done by a driver bound to an I2C device.  The
// glue creates the device, lets the driver fill the slave's table, and
// forwards the encoder helper operations to it.

struct drm_encoder_slave;

// Every slot may be empty; all may sleep and run under the caller's modeset
// locks.
struct drm_encoder_slave_funcs {
  void (*set_config)(drm_encoder* encoder, void* params);  // the board's platform data
  void (*destroy)(drm_encoder* encoder);
  void (*dpms)(drm_encoder* encoder, int mode);
  void (*save)(drm_encoder* encoder);
  void (*restore)(drm_encoder* encoder);
  bool (*mode_fixup)(drm_encoder* encoder, const drm_display_mode* mode, drm_display_mode* adjusted_mode);
  drm_mode_status (*mode_valid)(drm_encoder* encoder, const drm_display_mode* mode);
  void (*mode_set)(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode);
  drm_connector_status (*detect)(drm_encoder* encoder, drm_connector* connector);
  int (*get_modes)(drm_encoder* encoder, drm_connector* connector);
  int (*create_resources)(drm_encoder* encoder, drm_connector* connector);
  int (*set_property)(drm_encoder* encoder, drm_connector* connector, drm_property* property, u64 val);
};

struct drm_encoder_slave {
  drm_encoder base;
  const drm_encoder_slave_funcs* slave_funcs;
  void* slave_priv;
  void* bus_priv;  // the I2C client
};

inline drm_encoder_slave* to_encoder_slave(drm_encoder* encoder) {
  return container_of(encoder, drm_encoder_slave, base);
}

// The I2C driver of a slave encoder: the I2C driver record first, then the
// hook that fills the slave encoder for a client bound to the driver.
struct drm_i2c_encoder_driver {
  i2c_driver i2c;
  int (*encoder_init)(i2c_client* client, drm_device* dev, drm_encoder_slave* encoder);
};

// Creates the slave's I2C client on the adapter from the board information
// and lets its driver fill the slave encoder: 0, -19 when no client could be
// made or no driver is bound to it, or the driver's error (no client is
// left behind on failure).
[[nodiscard]] int drm_i2c_encoder_init(drm_device* dev, drm_encoder_slave* encoder, i2c_adapter* adap,
                                       const i2c_board_info* info);
// The same for a client already created (drm_i2c_encoder_init's second
// half): the client is unregistered on failure.
[[nodiscard]] int drm_i2c_encoder_init_client(drm_device* dev, drm_encoder_slave* encoder, i2c_client* client,
                                              const i2c_board_info* info);
// Unregisters the slave's client.
void drm_i2c_encoder_destroy(drm_encoder* encoder);

// Encoder helper operations forwarded to the slave's table.
void drm_i2c_encoder_dpms(drm_encoder* encoder, int mode);
bool drm_i2c_encoder_mode_fixup(drm_encoder* encoder, const drm_display_mode* mode,
                                drm_display_mode* adjusted_mode);
void drm_i2c_encoder_prepare(drm_encoder* encoder);
void drm_i2c_encoder_commit(drm_encoder* encoder);
void drm_i2c_encoder_mode_set(drm_encoder* encoder, drm_display_mode* mode, drm_display_mode* adjusted_mode);
drm_connector_status drm_i2c_encoder_detect(drm_encoder* encoder, drm_connector* connector);
void drm_i2c_encoder_save(drm_encoder* encoder);
void drm_i2c_encoder_restore(drm_encoder* encoder);

}  // namespace orv
