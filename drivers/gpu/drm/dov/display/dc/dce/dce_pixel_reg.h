// Register access of the DCE pixel-path blocks (transform, output and input
// pixel processors): each block names its registers by role in a register
// record (address 0: the generation lacks the register) and its fields by
// role in a shift record and a mask record (mask 0: the generation lacks
// the field).  These helpers leave a missing register alone and drop a
// missing field from a write, so one operation serves every generation;
// what remains goes through the Display Core's field helpers (one read and
// one write for an update, one write for a set).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

namespace orv {

struct dce_field_value {
  u8 shift;
  u32 mask;
  u32 value;
};

namespace dce_pixel_detail {

inline void merge(u32*, u32*) {}

template <typename... Rest>
inline void merge(u32* mask, u32* value, const dce_field_value& f, const Rest&... rest) {
  if (f.mask) {
    *value = (*value & ~f.mask) | ((f.value << f.shift) & f.mask);
    *mask |= f.mask;
  }
  merge(mask, value, rest...);
}

}  // namespace dce_pixel_detail

// Read-modify-write of the fields that exist; nothing when the register or
// every listed field is missing.
template <typename... F>
inline void dce_reg_update(const dc_context* ctx, u32 addr, const F&... fields) {
  u32 mask = 0, value = 0;
  dce_pixel_detail::merge(&mask, &value, fields...);
  if (addr == 0 || mask == 0) return;
  generic_reg_update_ex(ctx, addr, 1, 0, mask, value);
}

// Writes `init` with the fields that exist replaced; nothing when the
// register is missing.
template <typename... F>
inline void dce_reg_set(const dc_context* ctx, u32 addr, u32 init, const F&... fields) {
  u32 mask = 0, value = 0;
  dce_pixel_detail::merge(&mask, &value, fields...);
  if (addr == 0) return;
  if (mask == 0) {
    dm_write_reg(ctx, addr, init, "dce_reg_set");
    return;
  }
  generic_reg_set_ex(ctx, addr, init, 1, 0, mask, value);
}

// The field's value, 0 for a missing register or field.
inline u32 dce_reg_get(const dc_context* ctx, u32 addr, u8 shift, u32 mask) {
  if (addr == 0 || mask == 0) return 0;
  u32 v = 0;
  generic_reg_get(ctx, addr, shift, mask, &v);
  return v;
}

// A bounded poll of an existing field (see generic_reg_wait); nothing for a
// missing register or field.
inline void dce_reg_wait(const dc_context* ctx, u32 addr, u8 shift, u32 mask, u32 value, unsigned delay_us,
                         unsigned tries, const char* func, int line) {
  if (addr == 0 || mask == 0) return;
  generic_reg_wait(ctx, addr, shift, mask, value, delay_us, tries, func, line);
}

inline void dce_reg_write(const dc_context* ctx, u32 addr, u32 value) {
  if (addr) dm_write_reg(ctx, addr, value, "dce_reg_write");
}

inline u32 dce_reg_read(const dc_context* ctx, u32 addr) { return addr ? dm_read_reg(ctx, addr, "dce_reg_read") : 0; }

}  // namespace orv

// Each block file defines CTX, REG(r), SH(f) and MK(f) before using these.
#define DCE_F(f, v) (::orv::dce_field_value{static_cast<::orv::u8>(SH(f)), MK(f), static_cast<::orv::u32>(v)})
#define DCE_UPDATE(r, ...) ::orv::dce_reg_update(CTX, REG(r), __VA_ARGS__)
#define DCE_SET(r, init, ...) ::orv::dce_reg_set(CTX, REG(r), (init) __VA_OPT__(, ) __VA_ARGS__)
#define DCE_GET(r, f) ::orv::dce_reg_get(CTX, REG(r), static_cast<::orv::u8>(SH(f)), MK(f))
#define DCE_WAIT(r, f, v, delay, tries) \
  ::orv::dce_reg_wait(CTX, REG(r), static_cast<::orv::u8>(SH(f)), MK(f), (v), (delay), (tries), __func__, __LINE__)
#define DCE_WRITE(r, v) ::orv::dce_reg_write(CTX, REG(r), (v))
#define DCE_READ(r) ::orv::dce_reg_read(CTX, REG(r))
// The Display Core's break-to-debugger trace.
#define DCE_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)
