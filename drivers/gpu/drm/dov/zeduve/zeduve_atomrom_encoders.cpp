// Encoders through the video BIOS: the encoder mode the command tables are
// given, from the encoder's bridge and the connector it serves.
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"
#include "include/drm/drm_edid.h"

namespace orv {

namespace {

bool hdmi_monitor(const zeduve_connector* zc) { return zc->edid && drm_edid_is_hdmi_monitor(zc->edid); }

// HDMI when audio is on, or automatic with an HDMI monitor; else DVI.
int digital_mode(const zeduve_connector* zc) {
  if (zeduve_audio && (zc->audio == 1 || (zc->audio == 2 && hdmi_monitor(zc)))) return ATOM_ENCODER_MODE_HDMI;
  return ATOM_ENCODER_MODE_DVI;
}

}  // namespace

int zeduve_atomrom_encoder_get_encoder_mode(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  if (zeduve_encoder_get_dp_bridge_encoder_id(encoder) != ENCODER_OBJECT_ID_NONE) return ATOM_ENCODER_MODE_DP;
  if (ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_DVO1 || ze->encoder_id == ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1)
    return ATOM_ENCODER_MODE_DVO;
  drm_connector* connector = zeduve_get_connector_for_encoder(encoder);
  if (!connector) connector = zeduve_get_connector_for_encoder_init(encoder);
  // An encoder that serves no connector is given the plain digital mode.
  if (!connector) return ATOM_ENCODER_MODE_DVI;
  const zeduve_connector* zc = to_zeduve_connector(connector);
  switch (connector->connector_type) {
    case DRM_MODE_CONNECTOR_DVII:
    case DRM_MODE_CONNECTOR_HDMIB:
      if (zeduve_audio) {
        if (zc->use_digital && zc->audio == 1) return ATOM_ENCODER_MODE_HDMI;
        if (hdmi_monitor(zc) && zc->audio == 2) return ATOM_ENCODER_MODE_HDMI;
      }
      return zc->use_digital ? ATOM_ENCODER_MODE_DVI : ATOM_ENCODER_MODE_CRT;
    case DRM_MODE_CONNECTOR_VGA:
    case DRM_MODE_CONNECTOR_DVIA:
      return ATOM_ENCODER_MODE_CRT;
    case DRM_MODE_CONNECTOR_LVDS:
      return ATOM_ENCODER_MODE_LVDS;
    case DRM_MODE_CONNECTOR_eDP:
      return ATOM_ENCODER_MODE_DP;
    case DRM_MODE_CONNECTOR_Composite:
    case DRM_MODE_CONNECTOR_SVIDEO:
    case DRM_MODE_CONNECTOR_9PinDIN:
      return ATOM_ENCODER_MODE_TV;
    case DRM_MODE_CONNECTOR_DisplayPort:
      if (zc->con_priv && (zc->con_priv->dp_sink_type == CONNECTOR_OBJECT_ID_DISPLAYPORT ||
                           zc->con_priv->dp_sink_type == CONNECTOR_OBJECT_ID_EDP))
        return ATOM_ENCODER_MODE_DP;
      return digital_mode(zc);
    default:
      return digital_mode(zc);
  }
}

}  // namespace orv
