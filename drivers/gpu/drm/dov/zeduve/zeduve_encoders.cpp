// Helpers that tie the legacy display's encoders to their connectors and
// to external encoder chips.
#include "drivers/gpu/drm/dov/zeduve/zeduve_encoders.h"

namespace orv {

namespace {

// A devices mask of zero matches no connector and gives null. The function takes no reference for
// the connector it returns, so the caller must not keep the pointer past the time the connector is
// known to exist.
drm_connector* connector_with_devices(drm_encoder* encoder, u32 devices) {
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector* found = nullptr;
  drm_connector_list_iter_begin(encoder->dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (to_zeduve_connector(connector)->devices & devices) {
      found = connector;
      // Leaves by break, not return, so that the iterator is ended on a match too.
      break;
    }
  }
  drm_connector_list_iter_end(&iter);
  return found;
}

}  // namespace

drm_connector* zeduve_get_connector_for_encoder(drm_encoder* encoder) {
  return connector_with_devices(encoder, to_zeduve_encoder(encoder)->active_device);
}

drm_connector* zeduve_get_connector_for_encoder_init(drm_encoder* encoder) {
  return connector_with_devices(encoder, to_zeduve_encoder(encoder)->devices);
}

drm_encoder* zeduve_get_external_encoder(drm_encoder* encoder) {
  zeduve_encoder* ze = to_zeduve_encoder(encoder);
  if (ze->is_ext_encoder) return nullptr;
  drm_encoder* other;
  drm_for_each_encoder(other, encoder->dev) {
    if (other == encoder) continue;
    zeduve_encoder* zo = to_zeduve_encoder(other);
    // One shared bit is enough: masks 0x88 and 0x08 meet in 0x08, while 0x80 and 0x08 do not
    // match.
    if (zo->is_ext_encoder && (ze->devices & zo->devices)) return other;
  }
  return nullptr;
}

u16 zeduve_encoder_get_dp_bridge_encoder_id(drm_encoder* encoder) {
  drm_encoder* ext = zeduve_get_external_encoder(encoder);
  if (!ext) return ENCODER_OBJECT_ID_NONE;
  const u32 id = to_zeduve_encoder(ext)->encoder_id;
  // Both bridge ids, 34 and 35, fit in 16 bits, so the cast loses nothing.
  if (id == ENCODER_OBJECT_ID_VEDRUZ || id == ENCODER_OBJECT_ID_TAZURO) return static_cast<u16>(id);
  return ENCODER_OBJECT_ID_NONE;
}

}  // namespace orv
