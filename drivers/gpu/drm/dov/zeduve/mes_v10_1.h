// The MES 10.1 scheduler block: its IP operations, ring kind and messages.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mes.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

struct zeduve_ip_block_version;
struct zeduve_ip_funcs;

extern const zeduve_ip_funcs mes_v10_1_ip_funcs;
extern const zeduve_ip_block_version mes_v10_1_ip_block;
extern const zeduve_ring_funcs mes_v10_1_ring_funcs;
extern const zeduve_mes_funcs mes_v10_1_funcs;

// Starts or halts the scheduler's micro engine.
void mes_v10_1_enable(zeduve_device* adev, bool enable);
// Writes one 64-dword message, commits it and polls its fence: 0, -12 when
// the ring has no room, -110 when the fence does not arrive in time.
int mes_v10_1_submit_pkt_and_poll_completion(zeduve_mes_ctx* mes, const u32* pkt);
int mes_v10_1_add_queue(zeduve_mes_ctx* mes, mes_add_queue_input* input);
int mes_v10_1_remove_queue(zeduve_mes_ctx* mes, mes_remove_queue_input* input);

}  // namespace orv
