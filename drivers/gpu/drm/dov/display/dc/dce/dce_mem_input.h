// The DCE memory input of DCE 6.0 to 12.0.  One code serves every
// generation; a generation differs by its funcs table and by the register,
// shift and mask tables its pool hands the constructor.  A register whose
// address is 0 does not exist on the generation, a field whose mask is 0
// neither; the operations leave both alone.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"

namespace orv {

// Register roles, in table order.
enum dce_mi_reg : u32 {
  MI_REG_GRPH_ENABLE = 0,
  MI_REG_GRPH_CONTROL = 1,
  MI_REG_GRPH_X_START = 2,
  MI_REG_GRPH_Y_START = 3,
  MI_REG_GRPH_X_END = 4,
  MI_REG_GRPH_Y_END = 5,
  MI_REG_GRPH_PITCH = 6,
  MI_REG_HW_ROTATION = 7,
  MI_REG_GRPH_SWAP_CNTL = 8,
  MI_REG_PRESCALE_GRPH_CONTROL = 9,
  MI_REG_PTE_CONTROL = 10,
  MI_REG_PTE_SIZE = 11,
  MI_REG_PTE_ARB = 12,
  MI_REG_GRPH_UPDATE = 13,
  MI_REG_GRPH_FLIP_CONTROL = 14,
  MI_REG_PRIMARY_ADDRESS = 15,
  MI_REG_PRIMARY_ADDRESS_HIGH = 16,
  MI_REG_SECONDARY_ADDRESS = 17,
  MI_REG_SECONDARY_ADDRESS_HIGH = 18,
  MI_REG_PIPE_ARBITRATION = 19,
  MI_REG_URGENCY_SELECT = 20,       // DCE 6.x only
  MI_REG_WATERMARK_SELECT = 21,
  MI_REG_URGENCY_CONTROL = 22,
  MI_REG_URGENT_LEVEL_CONTROL = 23,
  MI_REG_NB_PSTATE_CONTROL = 24,
  MI_REG_PSTATE_CONTROL = 25,       // DCE 12.0 only
  MI_REG_STUTTER_CONTROL = 26,
  MI_REG_STUTTER_CONTROL2 = 27,     // DCE 12.0 only
  MI_REG_DMIF_BUFFER_CONTROL = 28,
  MI_REG_DMIF_REQUEST_LIMIT = 29,
  MI_REG_COUNT = 34,
};

// Field roles, in table order.
enum dce_mi_field : u32 {
  MI_GRPH_ENABLE = 0,
  MI_GRPH_X_START = 1,
  MI_GRPH_Y_START = 2,
  MI_GRPH_X_END = 3,
  MI_GRPH_Y_END = 4,
  MI_GRPH_PITCH = 5,
  MI_GRPH_ROTATION_ANGLE = 6,
  MI_GRPH_RED_CROSSBAR = 7,
  MI_GRPH_BLUE_CROSSBAR = 8,
  MI_GRPH_PRESCALE_SELECT = 9,
  MI_GRPH_PRESCALE_R_SIGN = 10,
  MI_GRPH_PRESCALE_G_SIGN = 11,
  MI_GRPH_PRESCALE_B_SIGN = 12,
  MI_PTE_CONTROL_VALUE = 13,
  MI_PTE_LOG2_PAGE_WIDTH = 14,
  MI_PTE_LOG2_PAGE_HEIGHT = 15,
  MI_PTE_MIN_BEFORE_FLIP = 16,
  MI_PTE_REQ_PER_CHUNK = 17,
  MI_PTE_ARB_VALUE = 18,
  MI_GRPH_DEPTH = 19,
  MI_GRPH_FORMAT = 20,
  MI_GRPH_NUM_BANKS = 21,
  MI_GRPH_BANK_WIDTH = 22,
  MI_GRPH_BANK_HEIGHT = 23,
  MI_GRPH_MACRO_TILE_ASPECT = 24,
  MI_GRPH_TILE_SPLIT = 25,
  MI_GRPH_MICRO_TILE_MODE = 26,
  MI_GRPH_PIPE_CONFIG = 27,
  MI_GRPH_ARRAY_MODE = 28,
  MI_GRPH_COLOR_EXPANSION = 29,
  MI_GRPH_SW_MODE = 30,
  MI_GRPH_SE_ENABLE = 31,
  MI_GRPH_NUM_SHADER_ENGINES = 32,
  MI_GRPH_NUM_PIPES = 33,
  MI_SECONDARY_ADDRESS_HIGH = 34,
  MI_SECONDARY_ADDRESS = 35,
  MI_SECONDARY_DFQ_ENABLE = 36,
  MI_PRIMARY_ADDRESS_HIGH = 37,
  MI_PRIMARY_ADDRESS = 38,
  MI_SURFACE_UPDATE_PENDING = 39,
  MI_FLIP_H_RETRACE = 40,
  MI_UPDATE_LOCK = 41,
  MI_PIXEL_DURATION = 42,
  MI_URGENCY_WM_SELECT = 43,
  MI_PSTATE_WM_SELECT = 44,
  MI_NB_PSTATE_WM_SELECT = 45,
  MI_STUTTER_WM_SELECT = 46,
  MI_URGENCY_LOW_WM = 47,
  MI_URGENCY_HIGH_WM = 48,
  MI_URGENT_LEVEL_LOW_WM = 49,
  MI_URGENT_LEVEL_HIGH_WM = 50,
  MI_NB_PSTATE_ENABLE = 51,
  MI_NB_PSTATE_URGENT_DURING_REQUEST = 52,
  MI_NB_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST = 53,
  MI_NB_PSTATE_WM = 54,
  MI_PSTATE_ENABLE = 55,
  MI_PSTATE_URGENT_DURING_REQUEST = 56,
  MI_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST = 57,
  MI_PSTATE_WM = 58,
  MI_STUTTER_ENABLE = 59,
  MI_STUTTER_IGNORE_FBC = 60,
  MI_STUTTER_EXIT_WM = 61,
  MI_STUTTER_ENTER_WM = 62,
  MI_DMIF_BUFFERS_ALLOCATED = 63,
  MI_DMIF_ALLOCATION_COMPLETED = 64,
  MI_DMIF_REQUEST_LIMIT = 65,
  MI_FIELD_COUNT = 72,
};

struct dce_mem_input_registers {
  u32 reg[MI_REG_COUNT];
};
struct dce_mem_input_shift {
  u8 field[MI_FIELD_COUNT];
};
struct dce_mem_input_mask {
  u32 field[MI_FIELD_COUNT];
};

// The memory-input generations whose tables this file knows.
enum dce_mi_generation : u32 {
  DCE_MI_GEN_60,
  DCE_MI_GEN_80,
  DCE_MI_GEN_100,
  DCE_MI_GEN_110,
  DCE_MI_GEN_112,
  DCE_MI_GEN_120,
};

// The generation of a display version; false for a version without a DCE
// memory input (DCN and unknown versions).
bool dce_mi_generation_of(enum dce_version version, dce_mi_generation* gen);
// The register table of one pipe (0 to 5), the field tables of a
// generation, as a pool hands them to the constructor.  A pipe outside 0 to
// 5 leaves the table untouched and returns false.
bool dce_mem_input_regs_init(dce_mem_input_registers* regs, dce_mi_generation gen, int pipe);
void dce_mem_input_shift_mask_init(dce_mem_input_shift* shift, dce_mem_input_mask* mask, dce_mi_generation gen);

// Constructors: store the arguments and the generation's table.
void dce_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                             const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask);
void dce112_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                                const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask);
void dce120_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                                const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask);
void dce60_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                               const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask);

// The operations.
void dce_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                  dce_watermarks stutter_enter, dce_watermarks urgent, u32 total_dest_line_time_ns);
void dce112_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                     dce_watermarks stutter_enter, dce_watermarks urgent,
                                     u32 total_dest_line_time_ns);
void dce120_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                     dce_watermarks stutter_enter, dce_watermarks urgent,
                                     u32 total_dest_line_time_ns);
void dce60_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                    dce_watermarks stutter_enter, dce_watermarks urgent, u32 total_dest_line_time_ns);
void dce_mi_allocate_dmif(mem_input* mi, u32 h_total, u32 v_total, u32 pix_clk_khz, u32 total_stream_num);
void dce_mi_free_dmif(mem_input* mi, u32 total_stream_num);
bool dce_mi_program_surface_flip_and_addr(mem_input* mi, const dc_plane_address* address, bool flip_immediate);
// The page-table settings of a surface by its array mode and its size
// class (0 palette, 1 16-bit, 2 32-bit, 3 64-bit), as the regular pipes and
// the underlay program them.
struct dce_mi_pte_setting {
  u16 page_width, page_height;
  u8 min_pte_horizontal, min_pte_vertical, requests_per_chunk;
};
const dce_mi_pte_setting& dce_mi_pte_setting_of(u32 array_mode, u32 size_class);

void dce_mi_program_pte_vm(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                           dc_rotation_angle rotation);
void dce_mi_program_surface_config(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                   const plane_size* plane_size, dc_rotation_angle rotation,
                                   const dc_plane_dcc_param* dcc, bool horizontal_mirror);
void dce60_mi_program_surface_config(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                     const plane_size* plane_size, dc_rotation_angle rotation,
                                     const dc_plane_dcc_param* dcc, bool horizontal_mirror);
bool dce_mi_is_flip_pending(mem_input* mi);

}  // namespace orv
