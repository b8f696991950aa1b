// Register helpers of the Display Core: field-wise update, set, get and
// wait, and index/data register pairs.  A field is a shift and an already
// shifted mask; field lists are a count and that many (shift, mask, value)
// triples (shift, mask, out-pointer for the getters), the first triple as
// fixed arguments and the rest as variable arguments.  Every update, set
// and wait reaches the hardware at once; the helpers keep no state, take
// no lock and never allocate.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dm_services.h"

namespace orv {

// A register field as the block register tables give it.
struct dc_reg_field {
  u8 shift;
  u32 mask;
};

// Spreads a field into the (shift, mask) pair the helpers take.
#define DC_FIELD(f) (f).shift, (f).mask

// Reads the register, replaces the listed fields and writes the result,
// which it returns.
u32 generic_reg_update_ex(const dc_context* ctx, u32 addr, int n, u8 shift1, u32 mask1, u32 field_value1, ...);

// Writes `reg_val` with the listed fields replaced, without reading the
// register first; returns the value written.
u32 generic_reg_set_ex(const dc_context* ctx, u32 addr, u32 reg_val, int n, u8 shift1, u32 mask1, u32 field_value1,
                       ...);

// One read; each field's result is (register & mask) >> shift.  Return the
// raw register value.
u32 generic_reg_get(const dc_context* ctx, u32 addr, u8 shift, u32 mask, u32* field_value);
u32 generic_reg_get2(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2);
u32 generic_reg_get3(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3);
u32 generic_reg_get4(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4);
u32 generic_reg_get5(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5);
u32 generic_reg_get6(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5, u8 shift6, u32 mask6,
                     u32* field_value6);
u32 generic_reg_get7(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5, u8 shift6, u32 mask6,
                     u32* field_value6, u8 shift7, u32 mask7, u32* field_value7);
u32 generic_reg_get8(const dc_context* ctx, u32 addr, u8 shift1, u32 mask1, u32* field_value1, u8 shift2, u32 mask2,
                     u32* field_value2, u8 shift3, u32 mask3, u32* field_value3, u8 shift4, u32 mask4,
                     u32* field_value4, u8 shift5, u32 mask5, u32* field_value5, u8 shift6, u32 mask6,
                     u32* field_value6, u8 shift7, u32 mask7, u32* field_value7, u8 shift8, u32 mask8,
                     u32* field_value8);

// Polls until the field equals `condition_value`: one read, then at most
// `time_out_num_tries` further reads, each after a pause of the delay
// (slept from 1000 us on, busy-waited below, none for 0).  A timeout is
// logged; there is no result, callers check the hardware where it matters.
void generic_reg_wait(const dc_context* ctx, u32 addr, u32 shift, u32 mask, u32 condition_value,
                      unsigned int delay_between_poll_us, unsigned int time_out_num_tries, const char* func_name,
                      int line);

void generic_write_indirect_reg(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index, u32 data);
u32 generic_read_indirect_reg(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index);
// An indirect read, then the fields; returns the raw value.
u32 generic_indirect_reg_get(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index, int n, u8 shift1,
                             u32 mask1, u32* field_value1, ...);
// Merges the fields into `reg_val` (the data register is not read) and
// writes index and data; returns the value written.
u32 generic_indirect_reg_update_ex(const dc_context* ctx, u32 addr_index, u32 addr_data, u32 index, u32 reg_val,
                                   int n, u8 shift1, u32 mask1, u32 field_value1, ...);

// Brackets of register sequences the hardware sequencers mark; no effect.
inline void reg_sequence_start_gather(const dc_context*) {}
inline void reg_sequence_start_execute(const dc_context*) {}
inline void reg_sequence_wait_done(const dc_context*) {}

}  // namespace orv
