// The register macro layer of the DCN blocks, over the Display Core's
// register helpers.  A block file defines, before using them:
//   CTX            the dc_context pointer of the object at hand
//   REG(reg)       the register number of a role in the object's record
//   FN(reg, field) the field's shift and mask, as two arguments
// Every value is passed as u32 (the helpers read their variable arguments
// as u32, so a wider or narrower type must not reach them).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

#define ORV_V(v) static_cast<::orv::u32>(v)

#define REG_READ(reg) ::orv::dm_read_reg(CTX, REG(reg), __func__)
#define REG_WRITE(reg, value) ::orv::dm_write_reg(CTX, REG(reg), ORV_V(value), __func__)

#define REG_UPDATE(reg, f1, v1) ::orv::generic_reg_update_ex(CTX, REG(reg), 1, FN(reg, f1), ORV_V(v1))
#define REG_UPDATE_2(reg, f1, v1, f2, v2) \
  ::orv::generic_reg_update_ex(CTX, REG(reg), 2, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2))
#define REG_UPDATE_3(reg, f1, v1, f2, v2, f3, v3) \
  ::orv::generic_reg_update_ex(CTX, REG(reg), 3, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), FN(reg, f3), ORV_V(v3))
#define REG_UPDATE_4(reg, f1, v1, f2, v2, f3, v3, f4, v4)                                                    \
  ::orv::generic_reg_update_ex(CTX, REG(reg), 4, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), FN(reg, f3), \
                               ORV_V(v3), FN(reg, f4), ORV_V(v4))
#define REG_UPDATE_5(reg, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5)                                            \
  ::orv::generic_reg_update_ex(CTX, REG(reg), 5, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), FN(reg, f3), \
                               ORV_V(v3), FN(reg, f4), ORV_V(v4), FN(reg, f5), ORV_V(v5))
#define REG_UPDATE_6(reg, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6)                                    \
  ::orv::generic_reg_update_ex(CTX, REG(reg), 6, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), FN(reg, f3), \
                               ORV_V(v3), FN(reg, f4), ORV_V(v4), FN(reg, f5), ORV_V(v5), FN(reg, f6), ORV_V(v6))

#define REG_SET(reg, init, f1, v1) ::orv::generic_reg_set_ex(CTX, REG(reg), ORV_V(init), 1, FN(reg, f1), ORV_V(v1))
#define REG_SET_2(reg, init, f1, v1, f2, v2) \
  ::orv::generic_reg_set_ex(CTX, REG(reg), ORV_V(init), 2, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2))
#define REG_SET_3(reg, init, f1, v1, f2, v2, f3, v3)                                                          \
  ::orv::generic_reg_set_ex(CTX, REG(reg), ORV_V(init), 3, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), \
                            FN(reg, f3), ORV_V(v3))
#define REG_SET_4(reg, init, f1, v1, f2, v2, f3, v3, f4, v4)                                                  \
  ::orv::generic_reg_set_ex(CTX, REG(reg), ORV_V(init), 4, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), \
                            FN(reg, f3), ORV_V(v3), FN(reg, f4), ORV_V(v4))
#define REG_SET_5(reg, init, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5)                                          \
  ::orv::generic_reg_set_ex(CTX, REG(reg), ORV_V(init), 5, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), \
                            FN(reg, f3), ORV_V(v3), FN(reg, f4), ORV_V(v4), FN(reg, f5), ORV_V(v5))
#define REG_SET_8(reg, init, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6, f7, v7, f8, v8)                  \
  ::orv::generic_reg_set_ex(CTX, REG(reg), ORV_V(init), 8, FN(reg, f1), ORV_V(v1), FN(reg, f2), ORV_V(v2), \
                            FN(reg, f3), ORV_V(v3), FN(reg, f4), ORV_V(v4), FN(reg, f5), ORV_V(v5), FN(reg, f6), \
                            ORV_V(v6), FN(reg, f7), ORV_V(v7), FN(reg, f8), ORV_V(v8))

#define REG_GET(reg, f1, out1) ::orv::generic_reg_get(CTX, REG(reg), FN(reg, f1), out1)
#define REG_GET_2(reg, f1, o1, f2, o2) ::orv::generic_reg_get2(CTX, REG(reg), FN(reg, f1), o1, FN(reg, f2), o2)
#define REG_GET_3(reg, f1, o1, f2, o2, f3, o3) \
  ::orv::generic_reg_get3(CTX, REG(reg), FN(reg, f1), o1, FN(reg, f2), o2, FN(reg, f3), o3)
#define REG_GET_4(reg, f1, o1, f2, o2, f3, o3, f4, o4) \
  ::orv::generic_reg_get4(CTX, REG(reg), FN(reg, f1), o1, FN(reg, f2), o2, FN(reg, f3), o3, FN(reg, f4), o4)

#define REG_WAIT(reg, f1, value, delay_us, tries) \
  ::orv::generic_reg_wait(CTX, REG(reg), FN(reg, f1), ORV_V(value), delay_us, tries, __func__, __LINE__)

// Record members generated from the register lists.
#define ORV_DCN_DECL_REG(reg, off) ::orv::u32 reg;
#define ORV_DCN_DECL_REG_NAME(reg) ::orv::u32 reg;
#define ORV_DCN_DECL_SHIFT(reg, field, shift, mask) ::orv::u8 field;
#define ORV_DCN_DECL_MASK(reg, field, shift, mask) ::orv::u32 field;
#define ORV_DCN_DECL_FIELD_NAME_SHIFT(field) ::orv::u8 field;
#define ORV_DCN_DECL_FIELD_NAME_MASK(field) ::orv::u32 field;

// The break-to-debugger trace of the Display Core: the operation and line
// at DRM debug category 0x02.
#define DC_BREAK_TO_DEBUGGER() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)
