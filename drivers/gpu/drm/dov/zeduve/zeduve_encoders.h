// The legacy display's encoders: object ids, the connector and external
// encoder lookups, and the encoder mode the video BIOS tables are given.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

// Encoder object ids used by the BIOS layer.
inline constexpr u32 ENCODER_OBJECT_ID_NONE = 0;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_DVO1 = 11;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DVO1 = 20;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_DAC1 = 21;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY = 30;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_ZVDSCP_LVTMA = 31;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY1 = 32;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY2 = 33;
inline constexpr u32 ENCODER_OBJECT_ID_VEDRUZ = 34;
inline constexpr u32 ENCODER_OBJECT_ID_TAZURO = 35;
inline constexpr u32 ENCODER_OBJECT_ID_INTERNAL_UNIPHY3 = 37;

// Connector object ids of DisplayPort sinks.
inline constexpr u8 CONNECTOR_OBJECT_ID_DISPLAYPORT = 19;
inline constexpr u8 CONNECTOR_OBJECT_ID_EDP = 20;

// The audio setting: fixed at -1 (audio properties exist, default auto).
inline constexpr int zeduve_audio = -1;

// The first connector whose devices meet the encoder's active devices (or,
// for the init variant, its devices); null when none.  Mode-set locks.
drm_connector* zeduve_get_connector_for_encoder(drm_encoder* encoder);
drm_connector* zeduve_get_connector_for_encoder_init(drm_encoder* encoder);
// Null for an external encoder; else the first other encoder that is
// external and shares device bits.
drm_encoder* zeduve_get_external_encoder(drm_encoder* encoder);
// The external encoder's id when it is a DisplayPort bridge, else 0.
u16 zeduve_encoder_get_dp_bridge_encoder_id(drm_encoder* encoder);

// The encoder mode handed to the BIOS (ATOM_ENCODER_MODE_*).
int zeduve_atomrom_encoder_get_encoder_mode(drm_encoder* encoder);

}  // namespace orv
