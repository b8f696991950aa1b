// The display manager's side of the Display Core's AUX transfers through
// the DMUB: the synchronous transfer and the AUX-reply notification that
// ends it (zeduve_dm/dm_helpers_link.cpp).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

struct aux_payload;
struct dmub_notification;
struct zeduve_device;
enum aux_return_code_type : int;

// Sends one AUX request through the DMUB and sleeps up to 10 s for its
// reply: the reply length, or -1 with AUX_RET_ERROR_TIMEOUT (the payload
// untouched) or the DMUB's result code.
int zeduve_dm_process_dmub_aux_transfer_sync(dc_context* ctx, unsigned int link_index, aux_payload* payload,
                                             aux_return_code_type* operation_result);

// The handler of DMUB notification type 1 (AUX reply), run in the outbox
// handler: keeps the notification and wakes the waiting transfer.
void dmub_aux_setconfig_callback(zeduve_device* adev, dmub_notification* notify);

}  // namespace orv
