// Link-encoder assignment: which DIG engine each stream of a validation
// state uses and which engines are still free.  Links with a fixed encoder
// keep their own engine; links marked `is_dig_mapping_flexible` take a free
// one per stream.  The pool's link_encs_assign and link_enc_unassign slots
// are these routines.  Under the display manager's DC lock; no sleeping.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"

namespace orv {

struct dc;
struct dc_state;
struct dc_stream_state;
struct link_encoder;

// Marks every pool encoder of the state free.
void link_enc_cfg_init(struct dc* dc, dc_state* state);
// Assigns the DIG engines of `streams`: fixed links first, then the
// flexible ones in the given order.
void link_enc_cfg_link_encs_assign(struct dc* dc, dc_state* state, dc_stream_state* streams[], u8 stream_count);
void link_enc_cfg_link_enc_unassign(dc_state* state, dc_stream_state* stream);
// True when the stream using the encoder's engine is on a flexible link.
bool link_enc_cfg_is_transmitter_mappable(dc_state* state, link_encoder* link_enc);
dc_link* link_enc_cfg_get_link_using_link_enc(dc_state* state, engine_id eng_id);
link_encoder* link_enc_cfg_get_link_enc_used_by_link(dc_state* state, const dc_link* link);
link_encoder* link_enc_cfg_get_next_avail_link_enc(const struct dc* dc, const dc_state* state);

}  // namespace orv
