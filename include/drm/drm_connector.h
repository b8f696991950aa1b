// Connectors: the card's display outputs with their type, status, mode lists,
// possible encoders and display information; reference counted, registered
// one by one and freed from a work item.  The standard connector properties
// and name tables are here too.
#pragma once

#include "include/drm/drm_display_info.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/list.h"
#include "include/kernel/llist.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_connector;
struct drm_connector_state;
struct drm_encoder;
struct drm_property;
struct drm_property_blob;
struct drm_printer;
struct i2c_adapter;
struct device;
struct edid;
struct hdmi_avi_infoframe;

// Connector type codes.
inline constexpr int DRM_MODE_CONNECTOR_Unknown = 0;
inline constexpr int DRM_MODE_CONNECTOR_VGA = 1;
inline constexpr int DRM_MODE_CONNECTOR_DVII = 2;
inline constexpr int DRM_MODE_CONNECTOR_DVID = 3;
inline constexpr int DRM_MODE_CONNECTOR_DVIA = 4;
inline constexpr int DRM_MODE_CONNECTOR_Composite = 5;
inline constexpr int DRM_MODE_CONNECTOR_SVIDEO = 6;
inline constexpr int DRM_MODE_CONNECTOR_LVDS = 7;
inline constexpr int DRM_MODE_CONNECTOR_Component = 8;
inline constexpr int DRM_MODE_CONNECTOR_9PinDIN = 9;
inline constexpr int DRM_MODE_CONNECTOR_DisplayPort = 10;
inline constexpr int DRM_MODE_CONNECTOR_HDMIA = 11;
inline constexpr int DRM_MODE_CONNECTOR_HDMIB = 12;
inline constexpr int DRM_MODE_CONNECTOR_TV = 13;
inline constexpr int DRM_MODE_CONNECTOR_eDP = 14;
inline constexpr int DRM_MODE_CONNECTOR_VIRTUAL = 15;
inline constexpr int DRM_MODE_CONNECTOR_DSI = 16;
inline constexpr int DRM_MODE_CONNECTOR_DPI = 17;
inline constexpr int DRM_MODE_CONNECTOR_WRITEBACK = 18;
inline constexpr int DRM_MODE_CONNECTOR_SPI = 19;
inline constexpr int DRM_MODE_CONNECTOR_USB = 20;

enum drm_connector_status : int {
  connector_status_connected = 1,
  connector_status_disconnected = 2,
  connector_status_unknown = 3,
};

enum drm_connector_registration_state : int {
  DRM_CONNECTOR_INITIALIZING = 0,
  DRM_CONNECTOR_REGISTERED = 1,
  DRM_CONNECTOR_UNREGISTERED = 2,
};

// DPMS and link-status values.
inline constexpr int DRM_MODE_DPMS_ON = 0;
inline constexpr int DRM_MODE_DPMS_STANDBY = 1;
inline constexpr int DRM_MODE_DPMS_SUSPEND = 2;
inline constexpr int DRM_MODE_DPMS_OFF = 3;
inline constexpr int DRM_MODE_LINK_STATUS_GOOD = 0;
inline constexpr int DRM_MODE_LINK_STATUS_BAD = 1;

// Scaling modes (bit n of a supported mask names value n).
inline constexpr int DRM_MODE_SCALE_NONE = 0;
inline constexpr int DRM_MODE_SCALE_FULLSCREEN = 1;
inline constexpr int DRM_MODE_SCALE_CENTER = 2;
inline constexpr int DRM_MODE_SCALE_ASPECT = 3;

// The driver's connector operations.  Thread context, may sleep.
struct drm_connector_funcs {
  int (*dpms)(drm_connector* connector, int mode);  // legacy DPMS; all modeset locks
  void (*reset)(drm_connector* connector);
  drm_connector_status (*detect)(drm_connector* connector, bool force);  // mode-configuration mutex
  void (*force)(drm_connector* connector);
  // Probes and fills `modes` within the size; mode-configuration mutex held.
  int (*fill_modes)(drm_connector* connector, u32 max_width, u32 max_height);
  int (*set_property)(drm_connector* connector, drm_property* property, u64 val);  // all modeset locks
  int (*late_register)(drm_connector* connector);  // connector's mutex held
  void (*early_unregister)(drm_connector* connector);
  void (*destroy)(drm_connector* connector);  // the last reference went
  drm_connector_state* (*atomic_duplicate_state)(drm_connector* connector);
  void (*atomic_destroy_state)(drm_connector* connector, drm_connector_state* state);
  int (*atomic_set_property)(drm_connector* connector, drm_connector_state* state, drm_property* property,
                             u64 val);
  int (*atomic_get_property)(drm_connector* connector, const drm_connector_state* state, drm_property* property,
                             u64* val);
  void (*atomic_print_state)(drm_printer* p, const drm_connector_state* state);
};

struct drm_tile_group {
  kref refcount;
  drm_device* dev;
  int id;
  u8 group_data[9];  // the tiled display's topology id
};

struct drm_connector {
  drm_device* dev;
  device* kdev;  // the connector's class device while registered
  list_head head;
  drm_mode_object base;
  char* name;
  ::orv::mutex mutex;  // "&connector->mutex": registration
  unsigned int index;
  int connector_type;
  int connector_type_id;
  drm_connector_registration_state registration_state;
  list_head modes;         // validated modes; mode-configuration mutex
  drm_connector_status status;
  int dpms;  // legacy DPMS level the atomic commit keeps in step: 0 on, 3 off
  list_head probed_modes;  // modes of the last probe; mode-configuration mutex
  drm_display_info display_info;
  const drm_connector_funcs* funcs;
  drm_property_blob* edid_blob_ptr;
  drm_object_properties properties;
  drm_property* scaling_mode_property;
  drm_property* vrr_capable_property;
  drm_property* colorspace_property;
  drm_property_blob* path_blob_ptr;
  drm_property* max_bpc_property;
  const void* helper_private;
  drm_cmdline_mode cmdline_mode;
  drm_connector_force force;
  bool override_edid;
  u64 epoch_counter;
  // The change count above as it stood when the legacy CRTC helpers last
  // programmed this connector's path (its encoder set up for the sink seen
  // then); a set-config finding it behind sets the mode again in full.
  // Mode-configuration locks.
  u64 programmed_epoch;
  u32 possible_encoders;
  drm_encoder* encoder;
  i2c_adapter* ddc;
  bool ycbcr_420_allowed;
  // Which mode flags the connector's probe keeps, and how its status is
  // polled: bit 0 hot-plug capable, bit 1 poll for connection, bit 2 poll
  // for disconnection.
  bool interlace_allowed;
  bool doublescan_allowed;
  bool stereo_allowed;
  u8 polled;
  // EDID reading: whether the last EDID read needed a repair, the checksum
  // its last block should have carried, and counts of bad and all-zero EDIDs.
  bool edid_corrupt;
  u8 real_edid_checksum;
  int bad_edid_counter;
  int null_edid_counter;
  drm_connector_state* state;
  // What the EDID says of the sink beyond `display_info` (EDID parsing
  // fills these).
  u8 eld[128];  // the audio description for the audio side
  bool latency_present[2];  // progressive, interlaced
  s32 video_latency[2];
  s32 audio_latency[2];
  struct hdr_sink_metadata hdr_sink_metadata;
  // Tiled display: its group and where this connector's tile sits.
  drm_property_blob* tile_blob_ptr;
  bool has_tile;
  drm_tile_group* tile_group;
  bool tile_is_single_monitor;
  u8 num_h_tile, num_v_tile;
  u8 tile_h_loc, tile_v_loc;
  u16 tile_h_size, tile_v_size;
  llist_node free_node;
};

inline drm_connector* obj_to_connector(drm_mode_object* obj) { return container_of(obj, drm_connector, base); }
inline unsigned int drm_connector_index(const drm_connector* connector) { return connector->index; }
inline u32 drm_connector_mask(const drm_connector* connector) { return 1u << connector->index; }

struct drm_connector_list_iter {
  drm_device* dev;
  drm_connector* conn;
};

const char* drm_get_connector_type_name(unsigned int type);
// Per-type number allocators: made by the DRM core's init, emptied by its exit.
void drm_connector_ida_init();
void drm_connector_ida_destroy();

[[nodiscard]] int drm_connector_init(drm_device* dev, drm_connector* connector, const drm_connector_funcs* funcs,
                                     int connector_type);
[[nodiscard]] int drm_connector_init_with_ddc(drm_device* dev, drm_connector* connector,
                                              const drm_connector_funcs* funcs, int connector_type,
                                              i2c_adapter* ddc);
[[nodiscard]] int drm_connector_register_if_dev_registered(drm_connector* connector);
void drm_connector_unregister(drm_connector* connector);
[[nodiscard]] int drm_connector_register_all(drm_device* dev);
void drm_connector_unregister_all(drm_device* dev);
void drm_connector_cleanup(drm_connector* connector);
int drm_connector_attach_encoder(drm_connector* connector, drm_encoder* encoder);
bool drm_connector_has_possible_encoder(drm_connector* connector, drm_encoder* encoder);
void drm_connector_free_work_fn(work_struct* work);
drm_connector* drm_connector_lookup(drm_device* dev, drm_file* file, u32 id);
inline void drm_connector_get(drm_connector* connector) { drm_mode_object_get(&connector->base); }
inline void drm_connector_put(drm_connector* connector) { drm_mode_object_put(&connector->base); }

void drm_connector_list_iter_begin(drm_device* dev, drm_connector_list_iter* iter);
drm_connector* drm_connector_list_iter_next(drm_connector_list_iter* iter);
void drm_connector_list_iter_end(drm_connector_list_iter* iter);
#define drm_for_each_connector_iter(connector, iter) \
  while ((connector = ::orv::drm_connector_list_iter_next(iter)))

drm_tile_group* drm_tile_group_get(drm_device* dev, const u8 topology[9]);
drm_tile_group* drm_tile_group_create(drm_device* dev, const u8 topology[9]);
void drm_tile_group_put(drm_device* dev, drm_tile_group* tg);

int drm_connector_set_obj_prop(drm_mode_object* obj, drm_property* property, u64 value);
int drm_mode_getconnector(drm_device* dev, void* data, drm_file* file);
int drm_connector_property_set_ioctl(drm_device* dev, void* data, drm_file* file);

// Standard connector properties and the on-demand ones.
[[nodiscard]] int drm_connector_create_standard_properties(drm_device* dev);
void drm_connector_attach_edid_property(drm_connector* connector);
int drm_mode_create_dvi_i_properties(drm_device* dev);
int drm_mode_create_tv_margin_properties(drm_device* dev);
int drm_mode_create_tv_properties(drm_device* dev, unsigned int num_modes, const char* const modes[]);
int drm_mode_create_scaling_mode_property(drm_device* dev);
int drm_mode_create_aspect_ratio_property(drm_device* dev);
int drm_mode_create_content_type_property(drm_device* dev);
int drm_mode_create_suggested_offset_properties(drm_device* dev);
void drm_connector_attach_tv_margin_properties(drm_connector* connector);
void drm_connector_attach_subconnector_property(drm_connector* connector);
int drm_connector_attach_content_type_property(drm_connector* connector);
int drm_connector_attach_scaling_mode_property(drm_connector* connector, u32 scaling_mode_mask);
int drm_connector_attach_vrr_capable_property(drm_connector* connector);
void drm_connector_set_vrr_capable(drm_connector* connector, bool capable);
int drm_connector_attach_max_bpc_property(drm_connector* connector, int min, int max);
int drm_connector_attach_hdr_metadata_property(drm_connector* connector);
// True when both states carry no HDR output metadata, or both carry equal
// bytes.
bool drm_connector_hdr_metadata_equal(const drm_connector_state* old_state, const drm_connector_state* new_state);
// Stores the link status in the connector's current state, under the
// connection lock (sleeps).
void drm_connector_set_link_status_property(drm_connector* connector, u64 link_status);
// Values of the "content type" property.
inline constexpr u32 DRM_MODE_CONTENT_TYPE_NO_DATA = 0;
inline constexpr u32 DRM_MODE_CONTENT_TYPE_GRAPHICS = 1;
inline constexpr u32 DRM_MODE_CONTENT_TYPE_PHOTO = 2;
inline constexpr u32 DRM_MODE_CONTENT_TYPE_CINEMA = 3;
inline constexpr u32 DRM_MODE_CONTENT_TYPE_GAME = 4;
// The AVI infoframe's content type and IT-content flag from the state's
// "content type".
void drm_hdmi_avi_infoframe_content_type(hdmi_avi_infoframe* frame, const drm_connector_state* conn_state);
int drm_mode_create_hdmi_colorspace_property(drm_connector* connector);
int drm_mode_create_dp_colorspace_property(drm_connector* connector);
int drm_connector_attach_colorspace_property(drm_connector* connector);
int drm_connector_set_path_property(drm_connector* connector, const char* path);
// Sets the "EDID", "non-desktop" and "TILE" properties, the display info and
// the tile fields from an EDID, or clears them without one (nothing changes
// while an override is in place).
int drm_connector_update_edid_property(drm_connector* connector, const edid* e);
int drm_connector_set_tile_property(drm_connector* connector);
int drm_connector_set_panel_orientation(drm_connector* connector, int panel_orientation);
int drm_connector_set_panel_orientation_with_quirk(drm_connector* connector, int panel_orientation, int width,
                                                   int height);
int drm_display_info_set_bus_formats(drm_display_info* info, const u32* formats, unsigned int num_formats);

// Name tables.
const char* drm_connector_status_name(int status);
const char* drm_get_connector_force_name(int force);
const char* drm_get_subpixel_order_name(int order);
const char* drm_get_dpms_name(int val);
const char* drm_get_dvi_i_select_name(int val);
const char* drm_get_dvi_i_subconnector_name(int val);
const char* drm_get_tv_select_name(int val);
const char* drm_get_tv_subconnector_name(int val);
const char* drm_get_dp_subconnector_name(int val);

}  // namespace orv
