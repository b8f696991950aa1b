// The GFX8 graphics block "gfx_v8_0" of the VI chips: graphics and compute
// command processor, kernel interface queue and run-list controller.  The
// block's files share the declarations here; the device core reaches it
// only through its IP-block records.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

// Only pointers to these types appear below, so forward declarations are enough and users of this
// header need not include their definitions.
struct zeduve_iv_entry;
struct zeduve_irq_src;
struct work_struct;

extern const zeduve_ip_block_version gfx_v8_0_ip_block;   // 8.0.0
extern const zeduve_ip_block_version gfx_v8_1_ip_block;   // 8.1.0 (Rerado)
extern const zeduve_ip_funcs gfx_v8_0_ip_funcs;
extern const zeduve_ring_funcs gfx_v8_0_ring_funcs_gfx;
extern const zeduve_ring_funcs gfx_v8_0_ring_funcs_compute;
extern const zeduve_ring_funcs gfx_v8_0_ring_funcs_kiq;

// --- Chips -------------------------------------------------------------------------------
bool gfx_v8_0_is_deduzuv(const zeduve_device* adev);     // Deduzuv 10, 11, 12
// Selects the source of the DRAM row size, and keeps the CP resume path from writing the graphics
// doorbell range or turning the GUI idle interrupt off first.
bool gfx_v8_0_is_apu(const zeduve_device* adev);
const char* gfx_v8_0_chip_name(u32 asic_type);           // file-name base, or null outside VI

// --- Set-up and firmware (gfx_v8_0.cpp) ---------------------------------------------------
int gfx_v8_0_early_init(zeduve_device* adev);
// Needs gfx_v8_0_early_init first, for the ring counts and the function pointers. On an error it
// returns with the earlier steps still in place.
int gfx_v8_0_sw_init(zeduve_device* adev);
int gfx_v8_0_sw_fini(zeduve_device* adev);
// Returns 0 with the required images loaded and registered in the device firmware table. On an
// error it has released every image and registered none of them.
int gfx_v8_0_init_microcode(zeduve_device* adev);
// Called as the last step of software init. It reads memory controller registers and, on some
// chips, the video BIOS, and returns an error if those values are out of range.
int gfx_v8_0_gpu_early_init(zeduve_device* adev);
// The result is in KB and is 1, 2 or 4.
u32 gfx_v8_0_row_size_kb(zeduve_device* adev, u32 mc_arb_ramcfg);

// --- Hardware start (gfx_v8_0_hw.cpp) -----------------------------------------------------
int gfx_v8_0_hw_init(zeduve_device* adev);
// Returns 0 even when an engine stays busy; such problems are only logged. Suspend is the same
// operation.
int gfx_v8_0_hw_fini(zeduve_device* adev);
int gfx_v8_0_suspend(zeduve_device* adev);
int gfx_v8_0_resume(zeduve_device* adev);
void gfx_v8_0_init_golden_registers(zeduve_device* adev);
void gfx_v8_0_constants_init(zeduve_device* adev);
void gfx_v8_0_tiling_mode_table_init(zeduve_device* adev);
void gfx_v8_0_setup_rb(zeduve_device* adev);
void gfx_v8_0_write_harvested_raster_configs(zeduve_device* adev, u32 raster_config, u32 raster_config_1,
                                             u32 rb_mask, u32 num_rb);
void gfx_v8_0_get_cu_info(zeduve_device* adev);
void gfx_v8_0_raster_config(const zeduve_device* adev, u32* rconf, u32* rconf1);

// --- CP start (gfx_v8_0_cp.cpp) -----------------------------------------------------------
int gfx_v8_0_cp_resume(zeduve_device* adev);
// Restarts the ring from position 0, so anything still queued in it is discarded.
int gfx_v8_0_cp_gfx_resume(zeduve_device* adev);
// Must succeed before gfx_v8_0_kcq_resume, which submits its mapping packets on the KIQ.
int gfx_v8_0_kiq_resume(zeduve_device* adev);
int gfx_v8_0_kcq_resume(zeduve_device* adev);
void gfx_v8_0_cp_test_all_rings(zeduve_device* adev);
// Returns the first failure, so the KIQ is not tested if the graphics ring fails.
int gfx_v8_0_cp_test_gfx_kiq(zeduve_device* adev);
void gfx_v8_0_cp_gfx_enable(zeduve_device* adev, bool enable);
// Disabling also marks the KIQ not ready, so finish work on that ring first.
void gfx_v8_0_cp_compute_enable(zeduve_device* adev, bool enable);
// Acts on the queue currently selected through SRBM, so the caller has to select it beforehand.
// Only the low three bits of `req` are used, and a queue that stays active gives -ETIMEDOUT.
int gfx_v8_0_deactivate_hqd(zeduve_device* adev, u32 req);
void gfx_v8_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable);
// The descriptor must be mapped and cleared, and the ring's queue selected through SRBM under
// srbm_mutex, because many fields start from the live register values.
int gfx_v8_0_mqd_init(zeduve_ring* ring);
// Needs the same queue selection. With a KIQ descriptor this also activates the queue.
void gfx_v8_0_mqd_commit(zeduve_device* adev, const u32* mqd);
// Bit i stands for compute queue i of the MEC bitmap; queues from 64 on cannot be expressed.
u64 gfx_v8_0_kcq_queue_mask(zeduve_device* adev);

// --- RLC (gfx_v8_0_rlc.cpp) ---------------------------------------------------------------
extern const zeduve_rlc_funcs gfx_v8_0_rlc_funcs;
bool gfx_v8_0_is_rlc_enabled(zeduve_device* adev);
void gfx_v8_0_set_safe_mode(zeduve_device* adev);
void gfx_v8_0_unset_safe_mode(zeduve_device* adev);
int gfx_v8_0_rlc_init(zeduve_device* adev);
// In dwords: gfx_v8_0_cp_gfx_resume uses it to reserve ring space for the preamble, so it has to
// stay in step with the extents below.
u32 gfx_v8_0_get_csb_size(zeduve_device* adev);
void gfx_v8_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer);
int gfx_v8_0_cp_jump_table_num(zeduve_device* adev);
int gfx_v8_0_rlc_resume(zeduve_device* adev);
void gfx_v8_0_rlc_stop(zeduve_device* adev);
void gfx_v8_0_rlc_reset(zeduve_device* adev);
void gfx_v8_0_rlc_start(zeduve_device* adev);
void gfx_v8_0_update_spm_vmid(zeduve_device* adev, unsigned vmid);
void gfx_v8_0_init_csb(zeduve_device* adev);
int gfx_v8_0_init_save_restore_list(zeduve_device* adev);
void gfx_v8_0_init_power_gating(zeduve_device* adev);

// The clear-state table: one context section of register extents.
struct gfx_v8_0_cs_extent {
  // Points to reg_count consecutive values, one for each register from reg_index upward.
  const u32* values;
  // A full register index; the 0xA000 base of the context registers is taken off only when the
  // packet is written.
  u32 reg_index;
  u32 reg_count;
};
// Fixes the array size that the loop below walks, so a new extent needs this count and the table
// changed together.
inline constexpr u32 GFX_V8_0_CS_EXTENTS = 7;
extern const gfx_v8_0_cs_extent gfx_v8_0_cs_extents[GFX_V8_0_CS_EXTENTS];
// Writes the clear-state extents as SET_CONTEXT_REG packets through `put`;
// the preamble and the graphics ring start share it.
template <typename Put>
void gfx_v8_0_for_each_cs_dword(Put&& put) {
  // Each extent becomes reg_count + 2 dwords. Three registers from 0xA010 give 0xC0036900, then
  // 0x10, then the three values.
  for (const gfx_v8_0_cs_extent& e : gfx_v8_0_cs_extents) {
    // The count field holds the payload length minus one. The payload is one offset plus reg_count
    // values, so the field equals reg_count; the mask keeps it within its 14 bits.
    put(0xC0006900u | (e.reg_count & 0x3FFF) << 16);
    put(e.reg_index - 0xA000);
    for (u32 i = 0; i < e.reg_count; ++i) put(e.values[i]);
  }
}

// --- Gating, interrupts, idle and reset (gfx_v8_0_gating.cpp) -----------------------------
extern const zeduve_gfx_funcs gfx_v8_0_gfx_funcs;
void gfx_v8_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance);
u64 gfx_v8_0_get_gpu_clock_counter(zeduve_device* adev);
bool gfx_v8_0_is_idle(zeduve_device* adev);
// Returns 0 once idle. The teardown halts the CP only on that result.
int gfx_v8_0_wait_for_idle(zeduve_device* adev);
bool gfx_v8_0_check_soft_reset(zeduve_device* adev);
int gfx_v8_0_pre_soft_reset(zeduve_device* adev);
int gfx_v8_0_soft_reset(zeduve_device* adev);
int gfx_v8_0_post_soft_reset(zeduve_device* adev);
int gfx_v8_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int gfx_v8_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
void gfx_v8_0_get_clockgating_state(zeduve_device* adev, u32* flags);
void gfx_v8_0_wait_for_rlc_serdes(zeduve_device* adev);
void gfx_v8_0_send_serdes_cmd(zeduve_device* adev, u32 bpm_addr, u32 cmd);
extern const zeduve_irq_src_funcs gfx_v8_0_eop_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v8_0_priv_reg_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v8_0_priv_inst_irq_funcs;

// --- Late init, EDC and SQ interrupts (gfx_v8_0_edc.cpp) ----------------------------------
int gfx_v8_0_late_init(zeduve_device* adev);
int gfx_v8_0_do_edc_gpr_workarounds(zeduve_device* adev);
void gfx_v8_0_parse_sq_irq(zeduve_device* adev, u32 ih_data, bool from_wq);
// Work handler bound to sq_work during software init, so it is set before the SQ source can be
// used.
void gfx_v8_0_sq_irq_work_func(work_struct* work);
extern const zeduve_irq_src_funcs gfx_v8_0_cp_ecc_error_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v8_0_sq_irq_funcs;

// --- Ring operations (gfx_v8_0_ring.cpp) --------------------------------------------------
u64 gfx_v8_0_ring_get_rptr(zeduve_ring* ring);
u64 gfx_v8_0_ring_get_wptr_gfx(zeduve_ring* ring);
void gfx_v8_0_ring_set_wptr_gfx(zeduve_ring* ring);
u64 gfx_v8_0_ring_get_wptr_compute(zeduve_ring* ring);
void gfx_v8_0_ring_set_wptr_compute(zeduve_ring* ring);
int gfx_v8_0_ring_test_ring(zeduve_ring* ring);
int gfx_v8_0_ring_test_ib(zeduve_ring* ring, long timeout);
void gfx_v8_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
void gfx_v8_0_ring_emit_fence_gfx(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void gfx_v8_0_ring_emit_fence_compute(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void gfx_v8_0_ring_emit_fence_kiq(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void gfx_v8_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags);
void gfx_v8_0_ring_emit_gds_switch(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base,
                                   u32 gws_size, u32 oa_base, u32 oa_size);
void gfx_v8_0_ring_emit_hdp_flush(zeduve_ring* ring);
u32 gfx_v8_0_ring_emit_init_cond_exec(zeduve_ring* ring);
void gfx_v8_0_ring_emit_patch_cond_exec(zeduve_ring* ring, u32 offset);
void gfx_v8_0_emit_wave_limit(zeduve_ring* ring, bool enable);
// The KIQ packets of the compute queue start and stop.
void gfx_v8_0_kiq_set_resources(zeduve_ring* kiq, u64 queue_mask);
// gfx_v8_0_kcq_resume reserves 8 dwords of KIQ space for each ring mapped, plus 8 more, so a
// longer packet needs a larger reservation there.
void gfx_v8_0_kiq_map_queues(zeduve_ring* kiq, zeduve_ring* ring);
// gfx_v8_0_hw_fini reserves 6 dwords for each ring. The packet is only written, not committed, so
// the caller has to commit the KIQ.
void gfx_v8_0_kiq_unmap_queues(zeduve_ring* kiq, zeduve_ring* ring);

}  // namespace orv
