// What the Display Core needs of its host for register access and time.
// The display manager implements these over the device's CGS handle; they
// are on the path of every Display Core register access, so they neither
// log nor allocate, and they may be called from interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

// Register dword offsets.  `func_name` names the calling helper; it is kept
// for diagnostics and costs nothing on the normal path.
u32 dm_read_reg(const dc_context* ctx, u32 address, const char* func_name);
void dm_write_reg(const dc_context* ctx, u32 address, u32 value, const char* func_name);

#define dm_read_reg_func(ctx, address, name) ::orv::dm_read_reg((ctx), (address), (name))
#define dm_write_reg_func(ctx, address, value, name) ::orv::dm_write_reg((ctx), (address), (value), (name))

inline u64 dm_get_elapse_time_in_ns(const dc_context*, u64 current_time, u64 last_time) {
  return current_time - last_time;
}

inline void dm_perf_trace_timestamp(const char*, unsigned int, const dc_context*) {}

}  // namespace orv
