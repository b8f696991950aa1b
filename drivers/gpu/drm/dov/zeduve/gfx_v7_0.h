// The GFX 7 block of the CIK family ("gfx_v7_0"): the graphics and compute
// command processor, its RLC, the engine constants and tiling, the kernel
// compute queues (written straight into the hardware queue registers: CIK
// has no KIQ), the ring packets, interrupts, gating and soft reset.
//
// The block's files share what this header declares:
//   gfx_v7_0.cpp              block set-up, firmware, hardware start and stop
//   gfx_v7_0_clear_state.cpp  the clear-state table and buffer
//   gfx_v7_0_constants.cpp    engine constants, tiling, render backends, CUs
//   gfx_v7_0_compute.cpp      the kernel compute queues
//   gfx_v7_0_ring.cpp         the two ring kinds and their tests
//   gfx_v7_0_rlc.cpp          the RLC operations and save/restore lists
//   gfx_v7_0_gating.cpp       interrupts, clock and power gating, idle, reset
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

struct firmware;

// One run of consecutive context registers of the clear-state table, and a
// section of runs (id 1: context registers).  A null run ends a section's
// list, a null section list ends the table.
struct gfx_v7_0_cs_extent {
  const u32* extent;
  u32 reg_index;
  u32 reg_count;
};
struct gfx_v7_0_cs_section {
  const gfx_v7_0_cs_extent* section;
  u32 id;
};
inline constexpr u32 GFX7_SECT_CONTEXT = 1;

extern const zeduve_ip_funcs gfx_v7_0_ip_funcs;
extern const zeduve_ip_block_version gfx_v7_0_ip_block_7_1;   // Razozo
extern const zeduve_ip_block_version gfx_v7_0_ip_block_7_2;   // Zuvadiv, Vavuzi, Zodudev
extern const zeduve_ip_block_version gfx_v7_0_ip_block_7_3;   // Vururi
extern const zeduve_gfx_funcs gfx_v7_0_gfx_funcs;
extern const zeduve_rlc_funcs gfx_v7_0_rlc_funcs;
extern const zeduve_ring_funcs gfx_v7_0_gfx_ring_funcs;
extern const zeduve_ring_funcs gfx_v7_0_compute_ring_funcs;
extern const zeduve_irq_src_funcs gfx_v7_0_eop_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v7_0_priv_reg_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v7_0_priv_inst_irq_funcs;

// The clear-state table (seven context-register runs, 885 values).
extern const gfx_v7_0_cs_section gfx_v7_0_clear_state_table[];
// The save/restore lists of the APUs: Razozo's, and Vavuzi's and Zodudev's.
extern const u32* const gfx_v7_0_rlc_save_restore_list_razozo;
extern const u32 gfx_v7_0_rlc_save_restore_list_razozo_size;   // 443 dwords
extern const u32* const gfx_v7_0_rlc_save_restore_list_vavuzi;
extern const u32 gfx_v7_0_rlc_save_restore_list_vavuzi_size;   // 321 dwords

// The GDS registers of one VMID: {base, size, GWS, OA}.
struct gfx_v7_0_gds_reg {
  u32 mem_base, mem_size, gws, oa;
};
gfx_v7_0_gds_reg gfx_v7_0_gds_reg_offset(u32 vmid);

// --- block set-up (gfx_v7_0.cpp) -------------------------------------------------------
int gfx_v7_0_early_init(zeduve_device* adev);
int gfx_v7_0_sw_init(zeduve_device* adev);
int gfx_v7_0_sw_fini(zeduve_device* adev);
int gfx_v7_0_late_init(zeduve_device* adev);
int gfx_v7_0_hw_init(zeduve_device* adev);
int gfx_v7_0_hw_fini(zeduve_device* adev);
int gfx_v7_0_init_microcode(zeduve_device* adev);
void gfx_v7_0_gpu_early_init(zeduve_device* adev);
u64 gfx_v7_0_get_gpu_clock_counter(zeduve_device* adev);
void gfx_v7_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance);
void gfx_v7_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields);
void gfx_v7_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst);
void gfx_v7_0_cp_gfx_enable(zeduve_device* adev, bool enable);
void gfx_v7_0_cp_compute_enable(zeduve_device* adev, bool enable);
void gfx_v7_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable);
int gfx_v7_0_cp_gfx_load_microcode(zeduve_device* adev);
int gfx_v7_0_cp_compute_load_microcode(zeduve_device* adev);
int gfx_v7_0_cp_gfx_resume(zeduve_device* adev);
int gfx_v7_0_cp_gfx_start(zeduve_device* adev);
int gfx_v7_0_cp_resume(zeduve_device* adev);
// The payload of a CP or RLC image as {first dword, dword count}, checked
// to lie inside the file: false for an image whose header points past it.
bool gfx_v7_0_fw_payload(const firmware* fw, const u8** payload, u32* dwords);

// --- clear state (gfx_v7_0_clear_state.cpp) -----------------------------------------------
u32 gfx_v7_0_get_csb_size(zeduve_device* adev);
void gfx_v7_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer);

// --- engine constants (gfx_v7_0_constants.cpp) --------------------------------------------
void gfx_v7_0_constants_init(zeduve_device* adev);
void gfx_v7_0_tiling_mode_table_init(zeduve_device* adev);
void gfx_v7_0_setup_rb(zeduve_device* adev);
void gfx_v7_0_raster_config(zeduve_device* adev, u32* rconf, u32* rconf1);
void gfx_v7_0_write_harvested_raster_configs(zeduve_device* adev, u32 raster_config, u32 raster_config_1,
                                             unsigned rb_mask, unsigned num_rb);
void gfx_v7_0_get_cu_info(zeduve_device* adev);

// --- compute queues (gfx_v7_0_compute.cpp) ---------------------------------------------
int gfx_v7_0_cp_compute_resume(zeduve_device* adev);
void gfx_v7_0_cp_compute_fini(zeduve_device* adev);
void gfx_v7_0_mqd_init(zeduve_device* adev, u32* mqd, u64 mqd_gpu_addr, zeduve_ring* ring);
void gfx_v7_0_mqd_deactivate(zeduve_device* adev);
void gfx_v7_0_mqd_commit(zeduve_device* adev, const u32* mqd);
inline constexpr u32 GFX7_MQD_DWORDS = 128;

// --- RLC (gfx_v7_0_rlc.cpp) ----------------------------------------------------------------
int gfx_v7_0_rlc_init(zeduve_device* adev);
int gfx_v7_0_rlc_resume(zeduve_device* adev);
void gfx_v7_0_rlc_stop(zeduve_device* adev);
void gfx_v7_0_rlc_start(zeduve_device* adev);
void gfx_v7_0_rlc_reset(zeduve_device* adev);
void gfx_v7_0_wait_for_rlc_serdes(zeduve_device* adev);
u32 gfx_v7_0_halt_rlc(zeduve_device* adev);
void gfx_v7_0_update_rlc(zeduve_device* adev, u32 rlc);
void gfx_v7_0_set_safe_mode(zeduve_device* adev);
void gfx_v7_0_unset_safe_mode(zeduve_device* adev);
void gfx_v7_0_update_spm_vmid(zeduve_device* adev, unsigned vmid);
int gfx_v7_0_get_cp_table_num(zeduve_device* adev);

// --- interrupts, gating, idle, reset (gfx_v7_0_gating.cpp) -------------------------------
int gfx_v7_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int gfx_v7_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
bool gfx_v7_0_is_idle(zeduve_device* adev);
int gfx_v7_0_wait_for_idle(zeduve_device* adev);
int gfx_v7_0_soft_reset(zeduve_device* adev);
void gfx_v7_0_init_pg(zeduve_device* adev);
void gfx_v7_0_fini_pg(zeduve_device* adev);
void gfx_v7_0_enable_cgcg(zeduve_device* adev, bool enable);
void gfx_v7_0_enable_mgcg(zeduve_device* adev, bool enable);
void gfx_v7_0_update_gfx_pg(zeduve_device* adev, bool enable);

}  // namespace orv
