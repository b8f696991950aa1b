// The GFX 6 block of the SI family ("gfx_v6_0"): the graphics and compute
// command processor with its three hardware rings (one graphics ring, two
// compute rings; no MEC queues, KIQ, doorbells or queue descriptors), the
// RLC, the engine constants and tiling, the ring packets, interrupts and
// gating.
//
//   gfx_v6_0.cpp            block set-up, firmware, hardware start and stop
//   gfx_v6_0_constants.cpp  engine constants, tiling, render backends, TCCs, CUs
//   gfx_v6_0_rlc.cpp        the RLC, its lists and the clear-state data
//   gfx_v6_0_ring.cpp       the two ring kinds, their tests, the interrupts
//   gfx_v6_0_gating.cpp     clock and power gating
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

struct firmware;

// A run of consecutive context registers of the clear-state data, and a
// section of runs (kind 1: context registers); null entries end the lists.
struct gfx_v6_0_cs_extent {
  const u32* extent;
  u32 reg_index;
  u32 reg_count;
};
struct gfx_v6_0_cs_section {
  const gfx_v6_0_cs_extent* section;
  u32 id;
};
inline constexpr u32 GFX6_SECT_CONTEXT = 1;

extern const zeduve_ip_funcs gfx_v6_0_ip_funcs;
extern const zeduve_ip_block_version gfx_v6_0_ip_block;
extern const zeduve_gfx_funcs gfx_v6_0_gfx_funcs;
extern const zeduve_rlc_funcs gfx_v6_0_rlc_funcs;
extern const zeduve_ring_funcs gfx_v6_0_ring_funcs_gfx;
extern const zeduve_ring_funcs gfx_v6_0_ring_funcs_compute;
extern const zeduve_irq_src_funcs gfx_v6_0_eop_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v6_0_priv_reg_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v6_0_priv_inst_irq_funcs;
extern const gfx_v6_0_cs_section gfx_v6_0_cs_data[];
// The RLC save-and-restore list (GFX6_SAVE_RESTORE_LIST_DWORDS dwords).
extern const u32* const gfx_v6_0_rlc_save_restore_register_list;
inline constexpr u32 GFX6_SAVE_RESTORE_LIST_DWORDS = 218;

// --- block set-up (gfx_v6_0.cpp) -------------------------------------------------------
int gfx_v6_0_early_init(zeduve_device* adev);
int gfx_v6_0_sw_init(zeduve_device* adev);
int gfx_v6_0_sw_fini(zeduve_device* adev);
int gfx_v6_0_hw_init(zeduve_device* adev);
int gfx_v6_0_hw_fini(zeduve_device* adev);
bool gfx_v6_0_is_idle(zeduve_device* adev);
int gfx_v6_0_wait_for_idle(zeduve_device* adev);
int gfx_v6_0_soft_reset(zeduve_device* adev);
int gfx_v6_0_init_microcode(zeduve_device* adev);
u64 gfx_v6_0_get_gpu_clock_counter(zeduve_device* adev);
void gfx_v6_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance);
void gfx_v6_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields);
void gfx_v6_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst);
void gfx_v6_0_select_me_pipe_q(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid);
void gfx_v6_0_cp_gfx_enable(zeduve_device* adev, bool enable);
void gfx_v6_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable);
void gfx_v6_0_wait_for_rlc_serdes(zeduve_device* adev);
// The payload of an image as {first byte, dword count}, checked to lie
// inside the file: false for an image whose header points past it.
bool gfx_v6_0_fw_payload(const firmware* fw, const u8** payload, u32* dwords);
// The ring buffer control word of a ring of `ring_size` bytes.
u32 gfx_v6_0_rb_cntl(u32 ring_size);

// --- engine constants (gfx_v6_0_constants.cpp) --------------------------------------------
void gfx_v6_0_constants_init(zeduve_device* adev);
void gfx_v6_0_tiling_mode_table_init(zeduve_device* adev);
void gfx_v6_0_setup_rb(zeduve_device* adev);
void gfx_v6_0_write_harvested_raster_configs(zeduve_device* adev, u32 raster_config, unsigned rb_mask,
                                             unsigned num_rb);
void gfx_v6_0_setup_tcc(zeduve_device* adev);
void gfx_v6_0_setup_spi(zeduve_device* adev);
void gfx_v6_0_get_cu_info(zeduve_device* adev);
u32 gfx_v6_0_get_cu_enabled(zeduve_device* adev);
u32 gfx_v6_0_raster_config_of(u32 chip);

// --- RLC (gfx_v6_0_rlc.cpp) ----------------------------------------------------------------
int gfx_v6_0_rlc_init(zeduve_device* adev);
int gfx_v6_0_rlc_resume(zeduve_device* adev);
void gfx_v6_0_rlc_stop(zeduve_device* adev);
void gfx_v6_0_rlc_reset(zeduve_device* adev);
void gfx_v6_0_rlc_start(zeduve_device* adev);
u32 gfx_v6_0_get_csb_size(zeduve_device* adev);

// --- gating (gfx_v6_0_gating.cpp) ----------------------------------------------------------
int gfx_v6_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int gfx_v6_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
void gfx_v6_0_update_gfx_pg(zeduve_device* adev, bool enable);
void gfx_v6_0_enable_cp_pg(zeduve_device* adev, bool enable);
u32 gfx_v6_0_halt_rlc(zeduve_device* adev);
void gfx_v6_0_update_rlc(zeduve_device* adev, u32 rlc);
void gfx_v6_0_enable_mgcg(zeduve_device* adev, bool enable);
void gfx_v6_0_enable_cgcg(zeduve_device* adev, bool enable);

}  // namespace orv
