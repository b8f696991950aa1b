// Register access of the DMUB service: through the service's register
// callbacks with its user context.  A field is (shift, already shifted
// mask); a value is merged as (value << shift) & mask, as the Display
// Core's register helpers do.  The register tables give absolute dword
// offsets; the REG/FD macros name an entry of the table `REGS` points to in
// the including file.
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"

namespace orv {

inline u32 dmub_reg_read(const dmub_srv* dmub, u32 offset) { return dmub->funcs.reg_read(dmub->user_ctx, offset); }
inline void dmub_reg_write(const dmub_srv* dmub, u32 offset, u32 value) {
  dmub->funcs.reg_write(dmub->user_ctx, offset, value);
}

// Reads the register, replaces the n listed (shift, mask, value) fields and
// writes it back.
void dmub_reg_update(const dmub_srv* dmub, u32 offset, int n, u8 shift1, u32 mask1, u32 value1, ...);
// Writes `reg_val` with the n listed fields replaced, without reading.
void dmub_reg_set(const dmub_srv* dmub, u32 offset, u32 reg_val, int n, u8 shift1, u32 mask1, u32 value1, ...);
// One read; the field's value.
u32 dmub_reg_get(const dmub_srv* dmub, u32 offset, u8 shift, u32 mask);

#define DMUB_REG(r) (REGS->offset.r)
#define DMUB_FD(f) REGS->shift.f, REGS->mask.f
#define REG_READ(r) ::orv::dmub_reg_read(dmub, DMUB_REG(r))
#define REG_WRITE(r, v) ::orv::dmub_reg_write(dmub, DMUB_REG(r), (v))
#define REG_GET(r, f) ::orv::dmub_reg_get(dmub, DMUB_REG(r), DMUB_FD(f))
#define REG_UPDATE(r, f, v) ::orv::dmub_reg_update(dmub, DMUB_REG(r), 1, DMUB_FD(f), (v))
#define REG_UPDATE_2(r, f1, v1, f2, v2) ::orv::dmub_reg_update(dmub, DMUB_REG(r), 2, DMUB_FD(f1), (v1), DMUB_FD(f2), (v2))
#define REG_SET_2(r, init, f1, v1, f2, v2) \
  ::orv::dmub_reg_set(dmub, DMUB_REG(r), (init), 2, DMUB_FD(f1), (v1), DMUB_FD(f2), (v2))

}  // namespace orv
