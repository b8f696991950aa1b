// The register macro layer of the pixel-side DCN blocks (DPP, MPC, OPP):
// each block file defines CTX (its dc_context), REG(r) (a register number
// of its record) and FN(f) (a dc_reg_field of its field record) before
// using these.  A field record entry with mask 0 names a field that the
// generation lacks; the helpers then leave the register's other fields.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

// Expands to two arguments, the shift and then the mask, so it fits only inside an argument list.
// FN(f) is evaluated twice and should have no side effects.
#define PIX_F(f) ::orv::u8((FN(f)).shift), (FN(f)).mask

// The 1 tells the helper how many shift, mask and value triples follow. The cast gives bool, enum
// and signed values one 32-bit type; a value of -1 becomes 0xFFFFFFFF before the helper sees it.
#define REG_UPDATE(r, f1, v1) ::orv::generic_reg_update_ex(CTX, REG(r), 1, PIX_F(f1), static_cast<::orv::u32>(v1))
// Both fields belong to one register and travel in one helper call. Expanded, the call has nine
// arguments: context, register, the count 2 and two triples. Nothing ties a field to the register,
// so naming a field of another register compiles and addresses the wrong bits.
#define REG_UPDATE_2(r, f1, v1, f2, v2)                                                                          \
  ::orv::generic_reg_update_ex(CTX, REG(r), 2, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),             \
                               static_cast<::orv::u32>(v2))
// When adding a width, the literal count and the number of triples have to change together; the
// preprocessor does not compare them.
#define REG_UPDATE_3(r, f1, v1, f2, v2, f3, v3)                                                                  \
  ::orv::generic_reg_update_ex(CTX, REG(r), 3, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),             \
                               static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3))
#define REG_UPDATE_4(r, f1, v1, f2, v2, f3, v3, f4, v4)                                                          \
  ::orv::generic_reg_update_ex(CTX, REG(r), 4, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),             \
                               static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4), \
                               static_cast<::orv::u32>(v4))
#define REG_UPDATE_5(r, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5)                                                  \
  ::orv::generic_reg_update_ex(CTX, REG(r), 5, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),             \
                               static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4), \
                               static_cast<::orv::u32>(v4), PIX_F(f5), static_cast<::orv::u32>(v5))
#define REG_UPDATE_6(r, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6)                                          \
  ::orv::generic_reg_update_ex(CTX, REG(r), 6, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),             \
                               static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4), \
                               static_cast<::orv::u32>(v4), PIX_F(f5), static_cast<::orv::u32>(v5), PIX_F(f6), \
                               static_cast<::orv::u32>(v6))
// The widest update form: the count 7 is followed by 21 arguments, seven triples.
#define REG_UPDATE_7(r, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6, f7, v7)                                  \
  ::orv::generic_reg_update_ex(CTX, REG(r), 7, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),             \
                               static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4), \
                               static_cast<::orv::u32>(v4), PIX_F(f5), static_cast<::orv::u32>(v5), PIX_F(f6), \
                               static_cast<::orv::u32>(v6), PIX_F(f7), static_cast<::orv::u32>(v7))

// Unlike REG_UPDATE, the caller supplies the starting value `init`, to which the listed fields are
// applied. Pass 0 when the unlisted bits should be clear, or a value read earlier when they should
// be kept.
#define REG_SET(r, init, f1, v1) \
  ::orv::generic_reg_set_ex(CTX, REG(r), (init), 1, PIX_F(f1), static_cast<::orv::u32>(v1))
// `init` sits between the register and the count, one place more than in the update calls, so
// argument lists cannot be copied between the two families unchanged.
#define REG_SET_2(r, init, f1, v1, f2, v2)                                                                      \
  ::orv::generic_reg_set_ex(CTX, REG(r), (init), 2, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),       \
                            static_cast<::orv::u32>(v2))
#define REG_SET_3(r, init, f1, v1, f2, v2, f3, v3)                                                              \
  ::orv::generic_reg_set_ex(CTX, REG(r), (init), 3, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),       \
                            static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3))
#define REG_SET_4(r, init, f1, v1, f2, v2, f3, v3, f4, v4)                                                      \
  ::orv::generic_reg_set_ex(CTX, REG(r), (init), 4, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),       \
                            static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4),  \
                            static_cast<::orv::u32>(v4))
#define REG_SET_6(r, init, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6)                                      \
  ::orv::generic_reg_set_ex(CTX, REG(r), (init), 6, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),       \
                            static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4),  \
                            static_cast<::orv::u32>(v4), PIX_F(f5), static_cast<::orv::u32>(v5), PIX_F(f6),  \
                            static_cast<::orv::u32>(v6))

// Seven triples after context, register, `init` and count make 25 arguments in all.
#define REG_SET_7(r, init, f1, v1, f2, v2, f3, v3, f4, v4, f5, v5, f6, v6, f7, v7)                              \
  ::orv::generic_reg_set_ex(CTX, REG(r), (init), 7, PIX_F(f1), static_cast<::orv::u32>(v1), PIX_F(f2),       \
                            static_cast<::orv::u32>(v2), PIX_F(f3), static_cast<::orv::u32>(v3), PIX_F(f4),  \
                            static_cast<::orv::u32>(v4), PIX_F(f5), static_cast<::orv::u32>(v5), PIX_F(f6),  \
                            static_cast<::orv::u32>(v6), PIX_F(f7), static_cast<::orv::u32>(v7))

// The destination pointer goes through uncast, so it has to have the type generic_reg_get expects;
// a pointer to an enum or bool is rejected by the compiler.
#define REG_GET(r, f1, p1) ::orv::generic_reg_get(CTX, REG(r), PIX_F(f1), (p1))
// From two fields on, the width is part of the helper's name and no count is passed. Each field
// takes a shift, a mask and a destination, in that order.
#define REG_GET_2(r, f1, p1, f2, p2) ::orv::generic_reg_get2(CTX, REG(r), PIX_F(f1), (p1), PIX_F(f2), (p2))
#define REG_GET_3(r, f1, p1, f2, p2, f3, p3) \
  ::orv::generic_reg_get3(CTX, REG(r), PIX_F(f1), (p1), PIX_F(f2), (p2), PIX_F(f3), (p3))
#define REG_GET_4(r, f1, p1, f2, p2, f3, p3, f4, p4) \
  ::orv::generic_reg_get4(CTX, REG(r), PIX_F(f1), (p1), PIX_F(f2), (p2), PIX_F(f3), (p3), PIX_F(f4), (p4))

// __func__ and __LINE__ expand where the macro is used, so the helper receives the position of the
// waiting block function and not of this header. `delay` and `tries` together bound the wait.
#define REG_WAIT(r, f, v, delay, tries) \
  ::orv::generic_reg_wait(CTX, REG(r), (FN(f)).shift, (FN(f)).mask, (v), (delay), (tries), __func__, __LINE__)

// Whole-register access without any field record, so FN need not be defined for it. __func__ names
// the calling function.
#define REG_READ(r) ::orv::dm_read_reg(CTX, REG(r), __func__)
// Writes `v` as given. Bits that have to survive must already be in `v`, since no read takes place
// here.
#define REG_WRITE(r, v) ::orv::dm_write_reg(CTX, REG(r), (v), __func__)

// The Display Core's break-to-debugger trace.
#define PIX_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)
