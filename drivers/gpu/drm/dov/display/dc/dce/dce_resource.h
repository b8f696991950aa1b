// The resource pools of the DCE display engines (DCE 6.0 to 12.0): the
// block creators every generation builds its pool with, the clock-source
// schemes, the destruct that releases a whole or half-built pool, the
// generation descriptors, and the `resource_funcs` operations the
// generations share.  Pools are built once, when the Display Core object
// is created, and live as long as it; every operation runs under the
// display manager's Display Core lock.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"

namespace orv {

struct dce_hwseq;
struct dce_i2c_sw;

// How a generation makes its clock sources.
enum dce_clk_src_scheme : u32 {
  // DP source on the BIOS's external DP clock when it gives one; else the
  // first PLL serves DP and the others are the ordinary sources.
  DCE_CLK_EXTERNAL_OR_PLL,
  // The BIOS's external DP clock is required (DCE 11.0).
  DCE_CLK_EXTERNAL_ONLY,
  // Six combo-PHY PLLs and the DP DTO (DCE 11.2, 12.0).
  DCE_CLK_COMBO_PHY,
};

enum dce_tg_variant : u32 { DCE_TG_110, DCE_TG_80, DCE_TG_60, DCE_TG_120 };
enum dce_mi_variant : u32 { DCE_MI_DCE, DCE_MI_112, DCE_MI_120, DCE_MI_60 };
enum dce_irq_variant : u32 { DCE_IRQ_60, DCE_IRQ_80, DCE_IRQ_110, DCE_IRQ_120 };

using dce_i2c_hw_construct_fn = void (*)(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id,
                                         const dce_i2c_registers* regs, const dce_i2c_shift* shifts,
                                         const dce_i2c_mask* masks);
using dce_clk_src_construct_fn = bool (*)(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                                          const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                                          const dce110_clk_src_mask* cs_mask);

// What distinguishes one generation's pool: its register records (by
// display version), its block variants and the names its messages carry.
struct dce_pool_desc {
  dce_version version;            // selects the register records of the blocks
  const char* create_name;        // "dce80_create_resource_pool"
  const char* construct_name;     // "dce80_construct"
  const char* clk_src_create_name;
  const char* mi_create_name;
  const char* ipp_create_name;
  const char* ipp_fail_msg;       // DCE 11.2 spells the IPP and OPP messages its own way
  const char* opp_fail_msg;
  dce_clk_src_scheme clk_scheme;
  u32 pll_ids[3];                 // PLLs of the PLL and external schemes, in record order
  u32 num_plls;
  dce_clk_src_construct_fn clk_src_construct;
  dce_tg_variant tg;
  const s32* tg_offsets;          // per-instance register offsets
  dce_mi_variant mi;
  u32 single_stream_dmif_limit;
  bool dce6_pixel_blocks;         // DCE 6 IPP, transform, OPP and audio
  bool dce8_audio_endpoints;      // DCE 6 and 8: the endpoints' index/data pairs of dce_v8_0_regs.h
  bool xfm_lb_5124;               // line-buffer memory size 5124
  bool xfm_clear_prescaler;
  dce_i2c_hw_construct_fn i2c_hw_construct;
  const dce_i2c_mask* i2c_mask;
  bool sw_i2c;
  dce_irq_variant irq;
  // The generation carries the display microcontroller (DCE 8.0 on): the
  // pool builds its DMCU and the DMCU-based ABM.  DCE 6.x has neither.
  bool dmcu = true;
};

// --- Block creators ---------------------------------------------------------

// Each allocates a zero-filled object (with its register records beside it)
// and constructs it with the generation's tables; none when memory is short.
timing_generator* dce_pool_timing_generator_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
mem_input* dce_pool_mem_input_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
input_pixel_processor* dce_pool_ipp_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
transform* dce_pool_transform_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
output_pixel_processor* dce_pool_opp_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
dce_aux* dce_pool_aux_engine_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
dce_i2c_hw* dce_pool_i2c_hw_create(dc_context* ctx, const dce_pool_desc* desc, u32 instance);
dce_i2c_sw* dce_pool_i2c_sw_create(dc_context* ctx);
// A clock source with register record `record` (0 to 5); none when memory
// is short or the construct refuses (with the creator's debug line).
clock_source* dce_pool_clock_source_create(dc_context* ctx, dc_bios* bios, const dce_pool_desc* desc,
                                           clock_source_id id, u32 record, bool dp_clk_src);
audio* dce_pool_audio_create(dc_context* ctx, const dce_pool_desc* desc, unsigned int inst);
irq_service* dce_pool_irq_create(dc_context* ctx, const dce_pool_desc* desc);

// The link-encoder register set of a transmitter: 0 to 5 for transmitters
// 0 to 5, 6 for transmitter 9, else 0 with a one-time warning.
u32 dce_link_enc_regs_index(u32 transmitter);

// The straps of a generation's two strap registers.
void dce_pool_read_straps(dc_context* ctx, u32 hdmi_straps_reg, u32 pin_straps_reg, resource_straps* straps);

// --- Construct steps ----------------------------------------------------------

// Step 2: the BIOS parser's scratch-register table.
void dce_pool_set_bios_scratch_regs(dc_context* ctx);
// Step 4: the clock sources of the generation's scheme; false (with its
// message) when one is missing.
[[nodiscard]] bool dce_pool_create_clock_sources(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc);
// Steps 5 to 7: DMCU, ABM (where the generation has them) and interrupt
// service.
[[nodiscard]] bool dce_pool_create_dmcu_abm_irq(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc);
// Step 8 for one pipe: the blocks of controller `instance` at `index`.
[[nodiscard]] bool dce_pool_create_pipe(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc,
                                        u32 instance, u32 index);
// Step 9: AUX, hardware I2C and (DCE 8.x and 6.x) software I2C per DDC line.
[[nodiscard]] bool dce_pool_create_ddc_engines(resource_pool* pool, dc_context* ctx, const dce_pool_desc* desc);
// One plane capability per pipe: type DCE RGB, ARGB8888 (and FP16), the
// shared up- and downscale limits and the minimum size.
void dce_pool_set_plane_caps(dc* dc, u32 count, bool fp16, u32 min_size);
// Step 4 of the pattern: releases every object the pool holds (a half-built
// pool too), testing and clearing each pointer.
void dce_pool_destruct(resource_pool* pool);
// The destroy slot: destruct, free the pool, clear the caller's pointer.
void dce_pool_destroy(resource_pool** pool);
// The failure path of every construct: destruct, free, the create
// function's debug line.
resource_pool* dce_pool_fail(resource_pool* pool, const dce_pool_desc* desc);

// The DMCU's link hooks the DCE pools install.
extern const dmcu_link_hooks dce_pool_dmcu_link_hooks;

// --- Shared resource_funcs operations -------------------------------------------

bool dce100_check_bandwidth(dc* dc, dc_state* context, bool fast_validate);
dc_status dce100_check_global(dc* dc, dc_state* context);
dc_status dce100_check_plane(const dc_plane_state* plane_state, dc_caps* caps);
dc_status dce100_place_stream(dc* dc, dc_state* new_ctx, dc_stream_state* stream);
dc_status dce112_place_stream(dc* dc, dc_state* new_ctx, dc_stream_state* stream);
dc_status dce112_pick_phy_clock_source(dc* dc, dc_state* context, dc_stream_state* stream);
bool dce110_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
bool dce112_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
void dce110_fill_pipe_clock_params(pipe_ctx* pipe);
stream_encoder* dce110_pick_stream_encoder(resource_context* res_ctx, const resource_pool* pool,
                                           dc_stream_state* stream);
stream_encoder* dce100_pick_stream_encoder(resource_context* res_ctx, const resource_pool* pool,
                                           dc_stream_state* stream);

// The bandwidth model's clock levels from power management.
void dce110_bw_update_from_clock_levels(dc* dc);
void dce112_bw_update_from_clock_levels(dc* dc);
void dce120_bw_update_from_clock_levels(dc* dc);

// DCE 11.0 operations.
dc_status dce110_check_global(dc* dc, dc_state* context);
dc_status dce110_check_plane(const dc_plane_state* plane_state, dc_caps* caps);
dc_status dce110_place_stream(dc* dc, dc_state* new_ctx, dc_stream_state* stream);
pipe_ctx* dce110_take_underlay_pipe(dc_state* context, const resource_pool* pool, dc_stream_state* stream);

// --- Create functions --------------------------------------------------------------

resource_pool* dce120_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce112_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce110_create_resource_pool(u8 num_virtual_links, dc* dc, hw_asic_id asic_id);
resource_pool* dce100_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce80_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce81_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce83_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce60_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce61_create_resource_pool(u8 num_virtual_links, dc* dc);
resource_pool* dce64_create_resource_pool(u8 num_virtual_links, dc* dc);

// Capability records of the generations (revision-dependent ones in both
// forms).
extern const resource_caps dce120_res_cap, dce112_res_cap_5pipe, dce112_res_cap, dce110_res_cap_2tg,
    dce110_res_cap_3tg, dce100_res_cap, dce80_res_cap, dce81_res_cap, dce83_res_cap, dce60_res_cap,
    dce61_res_cap, dce64_res_cap;

}  // namespace orv

namespace orv {

struct dce_abm_registers;
struct dce_abm_shift;
struct dce_abm_mask;

// The DCE 11 layout records of the DMCU and ABM; the DCN 2.0 pool's DMCU
// and ABM sit at the same registers.
const dce_dmcu_registers* dce_pool_dmcu_regs();
const dce_dmcu_shift* dce_pool_dmcu_shift();
const dce_dmcu_mask* dce_pool_dmcu_mask();
const dce_abm_registers* dce_pool_abm_regs();
const dce_abm_shift* dce_pool_abm_shift();
const dce_abm_mask* dce_pool_abm_mask();

}  // namespace orv
