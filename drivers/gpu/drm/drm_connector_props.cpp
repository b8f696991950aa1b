// The standard connector properties, the on-demand ones with their creators
// and attach functions, the PATH and TILE blobs, the panel orientation and
// the name tables of connector values.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_property.h"
#include "include/video/hdmi.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Creates the properties through which user space sees and controls connectors, attaches them, and
// keeps their values in step with the hardware. The standard set is made once per device and must
// exist before connectors are initialised; other properties are made on demand, some shared in
// mode_config and some kept per connector, so creation comes before attachment. Values from the
// display flow through drm_connector_update_edid_property, which refreshes the display info, the
// change counter and the EDID and TILE blobs together. The enum tables serve both as property
// definitions and, for several of them, as the source of names for log messages.
template <size_t N>
const char* enum_name(const drm_prop_enum_list (&list)[N], int val, const char* unknown) {
  // Compares values rather than indexing, because several tables have gaps or aren't sorted. For 3
  // in the DVI-I table this gives "DVI-D"; for 1 it falls through to the caller's fallback string.
  for (const drm_prop_enum_list& e : list)
    if (e.type == val) return e.name;
  return unknown;
}

constexpr drm_prop_enum_list drm_dpms_enum_list[] = {
    {DRM_MODE_DPMS_ON, "On"}, {DRM_MODE_DPMS_STANDBY, "Standby"}, {DRM_MODE_DPMS_SUSPEND, "Suspend"},
    {DRM_MODE_DPMS_OFF, "Off"}};
constexpr drm_prop_enum_list drm_link_status_enum_list[] = {{DRM_MODE_LINK_STATUS_GOOD, "Good"},
                                                            {DRM_MODE_LINK_STATUS_BAD, "Bad"}};
// Same numbers as the subconnector table below, except that 0 reads "Automatic" for a choice and
// "Unknown" for a reported state.
constexpr drm_prop_enum_list drm_dvi_i_select_enum_list[] = {{0, "Automatic"}, {3, "DVI-D"}, {4, "DVI-A"}};
constexpr drm_prop_enum_list drm_dvi_i_subconnector_enum_list[] = {{0, "Unknown"}, {3, "DVI-D"}, {4, "DVI-A"}};
// The order here is the order in which the entries are added to the property; the values identify
// them, so they need not ascend.
constexpr drm_prop_enum_list drm_dp_subconnector_enum_list[] = {{0, "Unknown"}, {1, "VGA"},       {3, "DVI-D"},
                                                                {11, "HDMI"},   {10, "DP"},       {18, "Wireless"},
                                                                {15, "Native"}};
constexpr drm_prop_enum_list drm_tv_select_enum_list[] = {
    {0, "Automatic"}, {5, "Composite"}, {6, "SVIDEO"}, {8, "Component"}, {9, "SCART"}};
constexpr drm_prop_enum_list drm_tv_subconnector_enum_list[] = {
    {0, "Unknown"}, {5, "Composite"}, {6, "SVIDEO"}, {8, "Component"}, {9, "SCART"}};
constexpr drm_prop_enum_list drm_scaling_mode_enum_list[] = {
    {DRM_MODE_SCALE_NONE, "None"}, {DRM_MODE_SCALE_FULLSCREEN, "Full"}, {DRM_MODE_SCALE_CENTER, "Center"},
    {DRM_MODE_SCALE_ASPECT, "Full aspect"}};
constexpr drm_prop_enum_list drm_aspect_ratio_enum_list[] = {{0, "Automatic"}, {1, "4:3"}, {2, "16:9"}};
constexpr drm_prop_enum_list drm_content_type_enum_list[] = {
    {0, "No Data"}, {1, "Graphics"}, {2, "Photo"}, {3, "Cinema"}, {4, "Game"}};
// Shares its numbering with the DP table: a value present in both, such as 9 for BT2020_RGB, has
// the same name in each. Changing a number in one table alone would break that.
constexpr drm_prop_enum_list hdmi_colorspaces[] = {
    {0, "Default"},          {1, "SMPTE_170M_YCC"}, {2, "BT709_YCC"},  {3, "XVYCC_601"},   {4, "XVYCC_709"},
    {5, "SYCC_601"},         {6, "opYCC_601"},      {7, "opRGB"},      {8, "BT2020_CYCC"}, {9, "BT2020_RGB"},
    {10, "BT2020_YCC"},      {11, "DCI-P3_RGB_D65"}, {12, "DCI-P3_RGB_Theater"}};
// Leaves out values 1 and 12 of the HDMI table and adds 13, 14 and 15. The entries are not in
// numeric order, so a value must not be used as an index.
constexpr drm_prop_enum_list dp_colorspaces[] = {
    {0, "Default"},        {13, "RGB_Wide_Gamut_Fixed_Point"}, {14, "RGB_Wide_Gamut_Floating_Point"},
    {7, "opRGB"},          {11, "DCI-P3_RGB_D65"},             {9, "BT2020_RGB"},
    {15, "BT601_YCC"},     {2, "BT709_YCC"},                   {3, "XVYCC_601"},
    {4, "XVYCC_709"},      {5, "SYCC_601"},                    {6, "opYCC_601"},
    {8, "BT2020_CYCC"},    {10, "BT2020_YCC"}};
constexpr drm_prop_enum_list drm_panel_orientation_enum_list[] = {
    {DRM_MODE_PANEL_ORIENTATION_NORMAL, "Normal"},
    {DRM_MODE_PANEL_ORIENTATION_BOTTOM_UP, "Upside Down"},
    {DRM_MODE_PANEL_ORIENTATION_LEFT_UP, "Left Side Up"},
    {DRM_MODE_PANEL_ORIENTATION_RIGHT_UP, "Right Side Up"}};

// Takes the length from the array type, so a table can grow without a separate count to maintain.
// It accepts real arrays only, not pointers.
template <size_t N>
constexpr int count_of(const drm_prop_enum_list (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// Creates the properties that each connector may rely on. Must succeed before drm_connector_init,
// which attaches several of them from mode_config without checking. Each pointer is stored as soon
// as its property exists; at the first failure the function stops with -ENOMEM, and those already
// made remain in mode_config.
int drm_connector_create_standard_properties(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  drm_property* prop;
  // Immutable means that user space can read the value but not set it; the kernel fills it in from
  // the display.
  prop = drm_property_create(dev, DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE, "EDID", 0);
  if (!prop) return -ENOMEM;
  mc->edid_property = prop;
  prop = drm_property_create_enum(dev, 0, "DPMS", drm_dpms_enum_list, count_of(drm_dpms_enum_list));
  if (!prop) return -ENOMEM;
  mc->dpms_property = prop;
  prop = drm_property_create(dev, DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE, "PATH", 0);
  if (!prop) return -ENOMEM;
  mc->path_property = prop;
  prop = drm_property_create(dev, DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE, "TILE", 0);
  if (!prop) return -ENOMEM;
  mc->tile_property = prop;
  // Left writable, unlike the blobs above, as user space takes part in resetting the link status
  // after a new modeset.
  prop = drm_property_create_enum(dev, 0, "link-status", drm_link_status_enum_list,
                                  count_of(drm_link_status_enum_list));
  if (!prop) return -ENOMEM;
  mc->link_status_property = prop;
  prop = drm_property_create_bool(dev, DRM_MODE_PROP_IMMUTABLE, "non-desktop");
  if (!prop) return -ENOMEM;
  mc->non_desktop_property = prop;
  // Writable as well: here user space supplies the metadata and the driver consumes it.
  prop = drm_property_create(dev, DRM_MODE_PROP_BLOB, "HDR_OUTPUT_METADATA", 0);
  if (!prop) return -ENOMEM;
  mc->hdr_output_metadata_property = prop;
  return 0;
}

// Starts with value 0, meaning no blob, until drm_connector_update_edid_property stores one.
void drm_connector_attach_edid_property(drm_connector* connector) {
  drm_object_attach_property(&connector->base, connector->dev->mode_config.edid_property, 0);
}

int drm_mode_create_dvi_i_properties(drm_device* dev) {
  // The selector pointer doubles as the mark that this ran before, so several DVI-I connectors on
  // one device share a single pair.
  if (dev->mode_config.dvi_i_select_subconnector_property) return 0;
  drm_property* prop = drm_property_create_enum(dev, 0, "select subconnector", drm_dvi_i_select_enum_list,
                                                count_of(drm_dvi_i_select_enum_list));
  dev->mode_config.dvi_i_select_subconnector_property = prop;
  prop = drm_property_create_enum(dev, DRM_MODE_PROP_IMMUTABLE, "subconnector", drm_dvi_i_subconnector_enum_list,
                                  count_of(drm_dvi_i_subconnector_enum_list));
  dev->mode_config.dvi_i_subconnector_property = prop;
  return 0;
}

// The property is created at the first attachment and then shared by later connectors of the
// device. It starts at 0, which the table names "Unknown".
void drm_connector_attach_subconnector_property(drm_connector* connector) {
  drm_mode_config* mc = &connector->dev->mode_config;
  if (!mc->dp_subconnector_property)
    mc->dp_subconnector_property =
        drm_property_create_enum(connector->dev, DRM_MODE_PROP_IMMUTABLE, "subconnector",
                                 drm_dp_subconnector_enum_list, count_of(drm_dp_subconnector_enum_list));
  if (mc->dp_subconnector_property) drm_object_attach_property(&connector->base, mc->dp_subconnector_property, 0);
}

// Creates four margins with a range of 0 to 100, shared by the device. Drivers that need margins
// without the rest of the TV set can call this directly.
int drm_mode_create_tv_margin_properties(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  if (mc->tv_left_margin_property) return 0;
  if (!(mc->tv_left_margin_property = drm_property_create_range(dev, 0, "left margin", 0, 100))) return -ENOMEM;
  if (!(mc->tv_right_margin_property = drm_property_create_range(dev, 0, "right margin", 0, 100))) return -ENOMEM;
  if (!(mc->tv_top_margin_property = drm_property_create_range(dev, 0, "top margin", 0, 100))) return -ENOMEM;
  if (!(mc->tv_bottom_margin_property = drm_property_create_range(dev, 0, "bottom margin", 0, 100)))
    return -ENOMEM;
  return 0;
}

// Builds the analogue TV set: subconnector selection and state, margins, an optional list of modes
// and the picture controls. The strings in modes are indexed up to num_modes - 1, so the array
// must hold at least that many.
int drm_mode_create_tv_properties(drm_device* dev, unsigned int num_modes, const char* const modes[]) {
  drm_mode_config* mc = &dev->mode_config;
  if (mc->tv_select_subconnector_property) return 0;
  drm_property* p;
  p = drm_property_create_enum(dev, 0, "select subconnector", drm_tv_select_enum_list,
                               count_of(drm_tv_select_enum_list));
  if (!p) return -ENOMEM;
  mc->tv_select_subconnector_property = p;
  p = drm_property_create_enum(dev, DRM_MODE_PROP_IMMUTABLE, "subconnector", drm_tv_subconnector_enum_list,
                               count_of(drm_tv_subconnector_enum_list));
  if (!p) return -ENOMEM;
  mc->tv_subconnector_property = p;
  // Returns 0 at once if a driver has already made the margins, and the existing ones are then
  // kept.
  if (drm_mode_create_tv_margin_properties(dev)) return -ENOMEM;
  // With no modes the "mode" property isn't created and tv_mode_property stays as it was.
  if (num_modes) {
    p = drm_property_create(dev, DRM_MODE_PROP_ENUM, "mode", static_cast<int>(num_modes));
    if (!p) return -ENOMEM;
    for (unsigned int i = 0; i < num_modes; i++) {
      // The enum value is the position in modes, so a driver can use the property value as an
      // index into its own table. The property was created with room for num_modes entries, which
      // this loop fills exactly.
      if (drm_property_add_enum(p, i, modes[i])) return -ENOMEM;
    }
    mc->tv_mode_property = p;
  }
  if (!(mc->tv_brightness_property = drm_property_create_range(dev, 0, "brightness", 0, 100))) return -ENOMEM;
  if (!(mc->tv_contrast_property = drm_property_create_range(dev, 0, "contrast", 0, 100))) return -ENOMEM;
  if (!(mc->tv_flicker_reduction_property = drm_property_create_range(dev, 0, "flicker reduction", 0, 100)))
    return -ENOMEM;
  if (!(mc->tv_overscan_property = drm_property_create_range(dev, 0, "overscan", 0, 100))) return -ENOMEM;
  if (!(mc->tv_saturation_property = drm_property_create_range(dev, 0, "saturation", 0, 100))) return -ENOMEM;
  if (!(mc->tv_hue_property = drm_property_create_range(dev, 0, "hue", 0, 100))) return -ENOMEM;
  return 0;
}

// Needs drm_mode_create_tv_margin_properties to have succeeded first, because the four pointers
// are used as they are.
void drm_connector_attach_tv_margin_properties(drm_connector* connector) {
  drm_mode_config* mc = &connector->dev->mode_config;
  drm_object_attach_property(&connector->base, mc->tv_left_margin_property, 0);
  drm_object_attach_property(&connector->base, mc->tv_right_margin_property, 0);
  drm_object_attach_property(&connector->base, mc->tv_top_margin_property, 0);
  drm_object_attach_property(&connector->base, mc->tv_bottom_margin_property, 0);
}

// Makes the shared property with all four modes. A connector that supports just some of them uses
// drm_connector_attach_scaling_mode_property instead.
int drm_mode_create_scaling_mode_property(drm_device* dev) {
  if (dev->mode_config.scaling_mode_property) return 0;
  dev->mode_config.scaling_mode_property = drm_property_create_enum(
      dev, 0, "scaling mode", drm_scaling_mode_enum_list, count_of(drm_scaling_mode_enum_list));
  return 0;
}

int drm_mode_create_aspect_ratio_property(drm_device* dev) {
  if (dev->mode_config.aspect_ratio_property) return 0;
  dev->mode_config.aspect_ratio_property = drm_property_create_enum(
      dev, 0, "aspect ratio", drm_aspect_ratio_enum_list, count_of(drm_aspect_ratio_enum_list));
  // The pointer itself is the result check: a failed creation leaves it null, so a later call
  // tries again.
  return dev->mode_config.aspect_ratio_property ? 0 : -ENOMEM;
}

int drm_mode_create_content_type_property(drm_device* dev) {
  if (dev->mode_config.content_type_property) return 0;
  dev->mode_config.content_type_property = drm_property_create_enum(
      dev, 0, "content type", drm_content_type_enum_list, count_of(drm_content_type_enum_list));
  return dev->mode_config.content_type_property ? 0 : -ENOMEM;
}

int drm_mode_create_suggested_offset_properties(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  // Both must be present to skip creation, as the two coordinates are useful only as a pair.
  if (mc->suggested_x_property && mc->suggested_y_property) return 0;
  mc->suggested_x_property = drm_property_create_range(dev, DRM_MODE_PROP_IMMUTABLE, "suggested X", 0, 0xffffffffu);
  mc->suggested_y_property = drm_property_create_range(dev, DRM_MODE_PROP_IMMUTABLE, "suggested Y", 0, 0xffffffffu);
  if (!mc->suggested_x_property || !mc->suggested_y_property) return -ENOMEM;
  return 0;
}

int drm_connector_attach_content_type_property(drm_connector* connector) {
  if (!drm_mode_create_content_type_property(connector->dev))
    drm_object_attach_property(&connector->base, connector->dev->mode_config.content_type_property, 0);
  return 0;
}

// Gives the connector its own scaling property, limited to the modes whose bits are set in the
// mask; bit n stands for the DRM_MODE_SCALE_ value n. A mask of 0b1010 offers "Full" and "Full
// aspect".
int drm_connector_attach_scaling_mode_property(drm_connector* connector, u32 scaling_mode_mask) {
  drm_device* dev = connector->dev;
  // Four table entries give 0b1111. This works because the scale values run from 0 without a gap.
  const u32 valid_scaling_mode_mask = (1u << count_of(drm_scaling_mode_enum_list)) - 1;
  // With fewer than two modes there is nothing to choose, and a bit above 3 has no table entry. A
  // mask of 0b0100 fails the first test, 0b10010 the second.
  if (WARN_ON(__builtin_popcount(scaling_mode_mask) < 2 || (scaling_mode_mask & ~valid_scaling_mode_mask)))
    return -EINVAL;
  // Room is reserved for exactly as many entries as the mask has bits, matching the number added
  // below.
  drm_property* scaling_mode_property =
      drm_property_create(dev, DRM_MODE_PROP_ENUM, "scaling mode", __builtin_popcount(scaling_mode_mask));
  if (!scaling_mode_property) return -ENOMEM;
  for (const drm_prop_enum_list& e : drm_scaling_mode_enum_list) {
    if (!(scaling_mode_mask & (1u << e.type))) continue;
    const int ret = drm_property_add_enum(scaling_mode_property, static_cast<u64>(e.type), e.name);
    if (ret) {
      // The property isn't attached or stored yet, so it can still be destroyed without leaving a
      // pointer to it.
      drm_property_destroy(dev, scaling_mode_property);
      return ret;
    }
  }
  drm_object_attach_property(&connector->base, scaling_mode_property, 0);
  connector->scaling_mode_property = scaling_mode_property;
  return 0;
}

// Creates and attaches in one step, once per connector; repeated calls return 0. Attaching inside
// the check keeps the property from being added to the object twice.
int drm_connector_attach_vrr_capable_property(drm_connector* connector) {
  if (!connector->vrr_capable_property) {
    drm_property* prop = drm_property_create_bool(connector->dev, DRM_MODE_PROP_IMMUTABLE, "vrr_capable");
    if (!prop) return -ENOMEM;
    connector->vrr_capable_property = prop;
    drm_object_attach_property(&connector->base, prop, 0);
  }
  return 0;
}

void drm_connector_set_vrr_capable(drm_connector* connector, bool capable) {
  // Lets drivers report the capability unconditionally: without the property the call does
  // nothing.
  if (!connector->vrr_capable_property) return;
  drm_object_property_set_value(&connector->base, connector->vrr_capable_property, capable);
}

// Offers a choice of colour depth between min and max, starting at max. If the connector already
// holds a max_bpc_property, that one is attached with its existing range and min isn't used.
int drm_connector_attach_max_bpc_property(drm_connector* connector, int min, int max) {
  drm_property* prop = connector->max_bpc_property;
  if (!prop) {
    prop = drm_property_create_range(connector->dev, 0, "max bpc", static_cast<u64>(min), static_cast<u64>(max));
    if (!prop) return -ENOMEM;
    connector->max_bpc_property = prop;
  }
  drm_object_attach_property(&connector->base, prop, static_cast<u64>(max));
  // Brings an existing state in line with the property's initial value; without this the first
  // commit could work from a different depth than user space reads. The state fields are 8 bits
  // wide, so max has to fit in 255.
  if (connector->state) {
    connector->state->max_requested_bpc = static_cast<u8>(max);
    connector->state->max_bpc = static_cast<u8>(max);
  }
  return 0;
}

// Uses the property made with the standard set, so nothing is created here. The value 0 means no
// metadata.
int drm_connector_attach_hdr_metadata_property(drm_connector* connector) {
  drm_object_attach_property(&connector->base, connector->dev->mode_config.hdr_output_metadata_property, 0);
  return 0;
}

// Tells a driver whether a commit changes the HDR metadata. Compares the contents, so two
// different blobs with the same bytes count as equal.
bool drm_connector_hdr_metadata_equal(const drm_connector_state* old_state, const drm_connector_state* new_state) {
  const drm_property_blob* a = old_state->hdr_output_metadata;
  const drm_property_blob* b = new_state->hdr_output_metadata;
  // With a null on either side there are no bytes to compare: two nulls are equal, one null and
  // one blob are not.
  if (!a || !b) return a == b;
  // The length test comes first and keeps memcmp within both blobs.
  return a->length == b->length && !memcmp(a->data, b->data, a->length);
}

// Records a link that turned good or bad in the current atomic state. Takes connection_mutex
// itself, so it must not be called with that lock held.
void drm_connector_set_link_status_property(drm_connector* connector, u64 link_status) {
  drm_device* dev = connector->dev;
  (void)drm_modeset_lock(&dev->mode_config.connection_mutex, nullptr);
  // Only atomic connectors keep a current state to store it in.
  if (!WARN_ON(!connector->state)) connector->state->link_status = static_cast<int>(link_status);
  drm_modeset_unlock(&dev->mode_config.connection_mutex);
}

// Translates the content type property into the two infoframe fields. Only these are written; the
// rest of the frame is the caller's.
void drm_hdmi_avi_infoframe_content_type(hdmi_avi_infoframe* frame, const drm_connector_state* conn_state) {
  switch (conn_state->content_type) {
    case DRM_MODE_CONTENT_TYPE_PHOTO:
      frame->content_type = HDMI_CONTENT_TYPE_PHOTO;
      break;
    case DRM_MODE_CONTENT_TYPE_CINEMA:
      frame->content_type = HDMI_CONTENT_TYPE_CINEMA;
      break;
    case DRM_MODE_CONTENT_TYPE_GAME:
      frame->content_type = HDMI_CONTENT_TYPE_GAME;
      break;
    default:  // Graphics and No Data
      frame->content_type = HDMI_CONTENT_TYPE_GRAPHICS;
      break;
  }
  // Separates the two cases merged by the default branch: Graphics sets itc, No Data clears it,
  // though both send the same content_type.
  frame->itc = conn_state->content_type != DRM_MODE_CONTENT_TYPE_NO_DATA;
}

namespace {

// The property belongs to one connector, since the list depends on the connection type. The first
// call decides: asking for the DP list after the HDMI list returns 0 and keeps the HDMI one.
int create_colorspace_property(drm_connector* connector, const drm_prop_enum_list* list, int n) {
  if (connector->colorspace_property) return 0;
  connector->colorspace_property = drm_property_create_enum(connector->dev, DRM_MODE_PROP_ENUM, "Colorspace", list, n);
  return connector->colorspace_property ? 0 : -ENOMEM;
}

}  // namespace

int drm_mode_create_hdmi_colorspace_property(drm_connector* connector) {
  return create_colorspace_property(connector, hdmi_colorspaces, count_of(hdmi_colorspaces));
}

int drm_mode_create_dp_colorspace_property(drm_connector* connector) {
  return create_colorspace_property(connector, dp_colorspaces, count_of(dp_colorspaces));
}

// One of the two creators above must have succeeded for this connector beforehand.
int drm_connector_attach_colorspace_property(drm_connector* connector) {
  drm_object_attach_property(&connector->base, connector->colorspace_property, 0);
  return 0;
}

// Replaces the PATH blob. The length includes the terminating zero, so a path of 7 characters is
// stored as 8 bytes and user space can read it as a string. The path must not be null, because
// strlen reads it.
int drm_connector_set_path_property(drm_connector* connector, const char* path) {
  drm_device* dev = connector->dev;
  return drm_property_replace_global_blob(dev, &connector->path_blob_ptr, strlen(path) + 1, path, &connector->base,
                                          dev->mode_config.path_property);
}

// Takes over a newly read EDID, or null when there is none. The order matters: display info and
// tile info are parsed first, the old blob is compared before it is replaced, and the TILE blob is
// built last from the parsed fields.
int drm_connector_update_edid_property(drm_connector* connector, const edid* e) {
  drm_device* dev = connector->dev;
  // An override stays until the override itself is changed.
  if (connector->override_edid) return 0;
  // One base block of 128 bytes plus one per extension: a count of 1 gives 256 bytes. The buffer
  // must really hold that many, since the count is taken from the EDID itself. Null gives size 0,
  // which clears the blob.
  const size_t size = e ? 128u * (1u + e->extensions) : 0;
  if (e)
    drm_edid_parse_display_info(connector, e);
  else
    drm_display_info_reset(connector);
  // Fills has_tile and the tile fields that drm_connector_set_tile_property reads at the end.
  drm_edid_read_tile_info(connector, e);
  // Without an earlier blob there is nothing to compare, so the first EDID doesn't raise the
  // counter here.
  if (connector->edid_blob_ptr) {
    const auto* old = reinterpret_cast<const edid*>(connector->edid_blob_ptr->data);
    if (!drm_edid_equal(old, e)) {
      DRM_DEBUG_KMS("[CONNECTOR:%d:%s] Edid was changed.\n", connector->base.id, connector->name);
      // Code that remembers an earlier counter value can detect a swapped display even if the
      // connection status looks the same before and after.
      connector->epoch_counter++;
      DRM_DEBUG_KMS("Updating change counter to %llu\n", static_cast<unsigned long long>(connector->epoch_counter));
    }
  }
  // Relies on the display info parsed or reset above; moved earlier, it would publish the flag of
  // the previous display.
  drm_object_property_set_value(&connector->base, dev->mode_config.non_desktop_property,
                                connector->display_info.non_desktop);
  const int ret = drm_property_replace_global_blob(dev, &connector->edid_blob_ptr, size, e, &connector->base,
                                                   dev->mode_config.edid_property);
  if (ret) return ret;
  return drm_connector_set_tile_property(connector);
}

// Publishes the tile layout as text, or clears the blob when the display isn't tiled. With
// has_tile set, tile_group must be valid because its id is read.
int drm_connector_set_tile_property(drm_connector* connector) {
  drm_device* dev = connector->dev;
  if (!connector->has_tile)
    return drm_property_replace_global_blob(dev, &connector->tile_blob_ptr, 0, nullptr, &connector->base,
                                            dev->mode_config.tile_property);
  char tile[256];
  // Eight numbers joined by colons. Group 1, single monitor, 2 by 1 tiles, this one at column 1
  // and row 0 with 1920 by 2160 pixels gives "1:1:2:1:1:0:1920:2160", stored as 22 bytes with the
  // terminator. Even the longest eight ints need under 100 bytes, so the buffer can't truncate
  // them.
  snprintf(tile, sizeof(tile), "%d:%d:%d:%d:%d:%d:%d:%d", connector->tile_group->id,
           connector->tile_is_single_monitor, connector->num_h_tile, connector->num_v_tile, connector->tile_h_loc,
           connector->tile_v_loc, connector->tile_h_size, connector->tile_v_size);
  return drm_property_replace_global_blob(dev, &connector->tile_blob_ptr, strlen(tile) + 1, tile, &connector->base,
                                          dev->mode_config.tile_property);
}

// Sets how the panel is mounted, once: the first known value stays and later calls return 0
// without changing it. An orientation from the command line, applied during init, therefore takes
// precedence over the driver's.
int drm_connector_set_panel_orientation(drm_connector* connector, int panel_orientation) {
  drm_device* dev = connector->dev;
  drm_display_info* info = &connector->display_info;
  // Already set, or nothing to set.
  if (info->panel_orientation != DRM_MODE_PANEL_ORIENTATION_UNKNOWN) return 0;
  if (panel_orientation == DRM_MODE_PANEL_ORIENTATION_UNKNOWN) return 0;
  info->panel_orientation = panel_orientation;
  drm_property* prop = dev->mode_config.panel_orientation_property;
  // Created when the first connector needs it and shared by the device afterwards, so devices
  // without such a panel don't carry the property.
  if (!prop) {
    prop = drm_property_create_enum(dev, DRM_MODE_PROP_IMMUTABLE, "panel orientation",
                                    drm_panel_orientation_enum_list, count_of(drm_panel_orientation_enum_list));
    if (!prop) return -ENOMEM;
    dev->mode_config.panel_orientation_property = prop;
  }
  // The value goes in as the initial one at attachment; no separate update is needed because it
  // doesn't change afterwards.
  drm_object_attach_property(&connector->base, prop, static_cast<u64>(info->panel_orientation));
  return 0;
}

// An entry in the quirk table for this panel size overrides the orientation the driver passes. The
// result still goes through the setter above, so it can't replace one that is already set.
int drm_connector_set_panel_orientation_with_quirk(drm_connector* connector, int panel_orientation, int width,
                                                   int height) {
  const int orientation_quirk = drm_get_panel_orientation_quirk(width, height);
  if (orientation_quirk != DRM_MODE_PANEL_ORIENTATION_UNKNOWN) panel_orientation = orientation_quirk;
  return drm_connector_set_panel_orientation(connector, panel_orientation);
}

// Stores a private copy of the list, so the caller keeps its own array. A count of 0 clears the
// stored list; a null array with a nonzero count is refused.
int drm_display_info_set_bus_formats(drm_display_info* info, const u32* formats, unsigned int num_formats) {
  if (!formats && num_formats) return -EINVAL;
  u32* fmts = nullptr;
  if (formats && num_formats) {
    // kmalloc_array fails if count times element size would overflow, so the memcpy length below
    // can't wrap.
    fmts = static_cast<u32*>(kmalloc_array(num_formats, sizeof(*fmts), GFP_KERNEL));
    if (!fmts) return -ENOMEM;
    memcpy(fmts, formats, num_formats * sizeof(*fmts));
  }
  // The old list is freed only after the new copy exists, so running out of memory leaves the
  // previous formats in place. The stored copy is freed by drm_connector_cleanup. Freeing null is
  // harmless on the first call.
  kfree(info->bus_formats);
  info->bus_formats = fmts;
  info->num_bus_formats = num_formats;
  return 0;
}

// Any value besides the two tested ones, including connector_status_unknown, reads "unknown".
const char* drm_connector_status_name(int status) {
  if (status == connector_status_connected) return "connected";
  if (status == connector_status_disconnected) return "disconnected";
  return "unknown";
}

// Supplies the text for the command line message in drm_connector_get_cmdline_mode. Returns a
// constant string for every input, so the result can be printed without a check.
const char* drm_get_connector_force_name(int force) {
  switch (force) {
    case DRM_FORCE_UNSPECIFIED:
      return "unspecified";
    case DRM_FORCE_OFF:
      return "off";
    case DRM_FORCE_ON:
      return "on";
    case DRM_FORCE_ON_DIGITAL:
      return "digital";
    default:
      return "unknown";
  }
}

// Indexed by the subpixel order value, so the strings must stay in the order of that enum.
const char* drm_get_subpixel_order_name(int order) {
  static constexpr const char* names[] = {"Unknown", "Horizontal RGB", "Horizontal BGR",
                                          "Vertical RGB", "Vertical BGR", "None"};
  // Six names cover 0 to 5; -1 and 6 both give "Unknown" instead of reading outside the array.
  return order >= 0 && order <= 5 ? names[order] : "Unknown";
}

// These helpers search the same tables that define the properties, so a logged name matches what
// user space sees. An unlisted value gives "(unknown)", in parentheses to set it apart from the
// table entry "Unknown".
const char* drm_get_dpms_name(int val) { return enum_name(drm_dpms_enum_list, val, "(unknown)"); }
const char* drm_get_dvi_i_select_name(int val) { return enum_name(drm_dvi_i_select_enum_list, val, "(unknown)"); }
const char* drm_get_dvi_i_subconnector_name(int val) {
  return enum_name(drm_dvi_i_subconnector_enum_list, val, "(unknown)");
}
const char* drm_get_tv_select_name(int val) { return enum_name(drm_tv_select_enum_list, val, "(unknown)"); }
const char* drm_get_tv_subconnector_name(int val) { return enum_name(drm_tv_subconnector_enum_list, val, "(unknown)"); }
const char* drm_get_dp_subconnector_name(int val) { return enum_name(drm_dp_subconnector_enum_list, val, "(unknown)"); }

}  // namespace orv
