// The DCN output timing controller record (`optc`): the shared timing
// generator followed by its register, shift and mask records and the
// limits and global-sync values of the instance.  DCN 1.0 operations; the
// DCN 2.0 table (dcn20_optc.h) reuses most of them.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_optc.h"

namespace orv {

// Registers and fields of DCN 1.0 that DCN 2.0 dropped; a DCN 2.0 record
// leaves them 0.
#define ORV_DCN10_OPTC_EXTRA_REGS(X) \
  X(OTG_MANUAL_FLOW_CONTROL)         \
  X(OTG_TEST_PATTERN_CONTROL)        \
  X(OTG_TEST_PATTERN_PARAMETERS)     \
  X(OTG_TEST_PATTERN_COLOR)
// These entries carry names only; the bit positions come from ORV_DCN10_OPTC_EXTRA_FIELD_BITS,
// which make_optc_shift and make_optc_mask in dcn10_resource.cpp expand. A name listed there but
// not here fails to compile, while a name listed here but not there compiles and keeps shift 0 and
// mask 0.
#define ORV_DCN10_OPTC_EXTRA_FIELDS(Y) \
  Y(OPTC_SRC_SEL)                      \
  Y(MANUAL_FLOW_CONTROL)               \
  Y(MANUAL_FLOW_CONTROL_SEL)           \
  Y(OTG_H_TIMING_DIV_MODE)             \
  Y(OTG_TEST_PATTERN_EN)               \
  Y(OTG_TEST_PATTERN_MODE)             \
  Y(OTG_TEST_PATTERN_DYNAMIC_RANGE)    \
  Y(OTG_TEST_PATTERN_COLOR_FORMAT)     \
  Y(OTG_TEST_PATTERN_INC0)             \
  Y(OTG_TEST_PATTERN_INC1)             \
  Y(OTG_TEST_PATTERN_VRES)             \
  Y(OTG_TEST_PATTERN_HRES)             \
  Y(OTG_TEST_PATTERN_RAMP0_OFFSET)     \
  Y(OTG_TEST_PATTERN_MASK)             \
  Y(OTG_TEST_PATTERN_DATA)

// The DCN 3.x registers and fields follow (zeduve_regs_dcn30_optc.h); the
// DCN 1.0 and 2.0 records leave them 0.
struct dcn_optc_registers {
  // Each list entry becomes one member, so a register name that appears in two of the lists is a
  // redefinition error. The DCN 1.0 extras use the _NAME form of the declarator because their list
  // has no offsets.
  ORV_DCN20_OPTC_REGS(ORV_DCN_DECL_REG)
  ORV_DCN10_OPTC_EXTRA_REGS(ORV_DCN_DECL_REG_NAME)
  ORV_DCN30_OPTC_REGS(ORV_DCN_DECL_REG)
};
// Has to expand the same three field lists as dcn_optc_mask. Code that programs a field takes its
// shift from here and its mask from there under one member name.
struct dcn_optc_shift {
  // The DCN 3.x list is the NEW_FIELDS one because fields shared with DCN 2.0 are already declared
  // by the first list and may not be declared twice.
  ORV_DCN20_OPTC_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN10_OPTC_EXTRA_FIELDS(ORV_DCN_DECL_FIELD_NAME_SHIFT)
  ORV_DCN30_OPTC_NEW_FIELDS(ORV_DCN_DECL_SHIFT)
};
// A mask of 0 marks a field the generation does not fill in, so a zero-initialised record starts
// with every field absent.
struct dcn_optc_mask {
  // Keep these three lines in step with dcn_optc_shift; a list added to one record alone leaves
  // half of a shift and mask pair.
  ORV_DCN20_OPTC_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN10_OPTC_EXTRA_FIELDS(ORV_DCN_DECL_FIELD_NAME_MASK)
  ORV_DCN30_OPTC_NEW_FIELDS(ORV_DCN_DECL_MASK)
};

// Callers hold the embedded `base`, and the optc1 functions get back to this record through
// DCN10TG_FROM_TG.
struct optc {
  // Has to stay the first member: the cast below and its static_assert depend on offset 0.
  timing_generator base;
  // Borrowed, not owned. In the DCN 1.0 pool it points into the same allocation as this record, so
  // copying the record elsewhere would leave the copy pointing at the old block.
  const dcn_optc_registers* tg_regs;
  // Shift and mask records are the same for every instance of a generation, so the DCN 1.0 pool
  // points all its generators at one constant pair.
  const dcn_optc_shift* tg_shift;
  const dcn_optc_mask* tg_mask;

  int opp_count;
  u32 max_h_total;
  u32 max_v_total;
  u32 min_h_blank;
  u32 min_h_sync_width;
  u32 min_v_sync_width;
  u32 min_v_blank;
  u32 min_v_blank_interlace;

  // These names match parameters of optc1_program_timing and optc1_program_global_sync, but the
  // order differs: there vready_offset comes first, here it comes last.
  int vstartup_start;
  int vupdate_offset;
  int vupdate_width;
  int vready_offset;
  u32 signal;
};

// Valid only for a timing_generator that is the `base` of an optc. The cast checks nothing, so a
// generator of another kind would be read past its end or with the wrong layout.
inline optc* DCN10TG_FROM_TG(timing_generator* tg) { return reinterpret_cast<optc*>(tg); }
static_assert(__builtin_offsetof(optc, base) == 0);

// Installs the DCN 1.0 table and limits; context, instance and the three
// records are stored by the caller (the pool) before.
void optc1_construct(optc* optc1);

// Operations that DCN 2.0 reuses (slot order of timing_generator_funcs).
bool optc1_validate_timing(timing_generator* tg, const dc_crtc_timing* timing);
// The four sync values are plain ints in a row, so a swapped pair compiles without complaint. Pass
// vready_offset, vstartup_start, vupdate_offset, vupdate_width in exactly that order.
void optc1_program_timing(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing, int vready_offset,
                          int vstartup_start, int vupdate_offset, int vupdate_width, u32 signal, bool use_vbios);
void optc1_setup_vertical_interrupt0(timing_generator* tg, u32 start_line, u32 end_line);
void optc1_setup_vertical_interrupt1(timing_generator* tg, u32 start_line);
void optc1_setup_vertical_interrupt2(timing_generator* tg, u32 start_line);
bool optc1_enable_crtc(timing_generator* tg);
bool optc1_disable_crtc(timing_generator* tg);
bool optc1_is_counter_moving(timing_generator* tg);
void optc1_get_position(timing_generator* tg, crtc_position* position);
u32 optc1_get_vblank_counter(timing_generator* tg);
void optc1_get_crtc_scanoutpos(timing_generator* tg, u32* v_blank_start, u32* v_blank_end, u32* h_position,
                               u32* v_position);
bool optc1_get_otg_active_size(timing_generator* tg, u32* otg_active_width, u32* otg_active_height);
void optc1_set_early_control(timing_generator* tg, u32 early_cntl);
void optc1_wait_for_state(timing_generator* tg, enum crtc_state state);
void optc1_set_blank(timing_generator* tg, bool enable_blanking);
bool optc1_is_blanked(timing_generator* tg);
bool optc1_is_locked(timing_generator* tg);
void optc1_program_blank_color(timing_generator* tg, const tg_color* black_color);
bool optc1_did_triggered_reset_occur(timing_generator* tg);
void optc1_unlock(timing_generator* tg);
void optc1_lock(timing_generator* tg);
void optc1_enable_reset_trigger(timing_generator* tg, int source_tg_inst);
void optc1_enable_crtc_reset(timing_generator* tg, int source_tg_inst, const crtc_trigger_info* crtc_tp);
void optc1_disable_reset_trigger(timing_generator* tg);
void optc1_set_drr(timing_generator* tg, const drr_params* params);
void optc1_set_vtotal_min_max(timing_generator* tg, int vtotal_min, int vtotal_max);
void optc1_set_static_screen_control(timing_generator* tg, u32 event_triggers, u32 num_frames);
void optc1_set_test_pattern(timing_generator* tg, enum controller_dp_test_pattern test_pattern, u32 color_depth);
// Takes the same four ints in the same order as optc1_program_timing, without the signal and the
// VBIOS flag.
void optc1_program_global_sync(timing_generator* tg, int vready_offset, int vstartup_start, int vupdate_offset,
                               int vupdate_width);
void optc1_enable_optc_clock(timing_generator* tg, bool enable);
void optc1_program_stereo(timing_generator* tg, const dc_crtc_timing* timing, const crtc_stereo_flags* flags);
bool optc1_is_stereo_left_eye(timing_generator* tg);
void optc1_set_blank_data_double_buffer(timing_generator* tg, bool enable);
void optc1_tg_init(timing_generator* tg);
bool optc1_is_tg_enabled(timing_generator* tg);
bool optc1_is_optc_underflow_occurred(timing_generator* tg);
void optc1_clear_optc_underflow(timing_generator* tg);
bool optc1_configure_crc(timing_generator* tg, const crc_params* params);
bool optc1_get_crc(timing_generator* tg, u32* r_cr, u32* g_y, u32* b_cb);
void optc1_program_manual_trigger(timing_generator* tg);
void optc1_setup_manual_trigger(timing_generator* tg);
bool optc1_get_hw_timing(timing_generator* tg, dc_crtc_timing* hw_crtc_timing);
void optc1_set_vtg_params(timing_generator* tg, const dc_crtc_timing* dc_crtc_timing, bool program_fp2);

// Not table slots.
void optc1_read_otg_state(optc* optc1, dcn_otg_state* s);
bool optc1_is_two_pixels_per_container(const dc_crtc_timing* timing);

}  // namespace orv
