// The GFX 9 graphics block "gfx_v9_0" of the SOC15 chips: its IP-block
// entry, and the operations its files share (hardware start and stop, the
// CP start, the rings, the RLC, interrupts and gating).  The 9.4 and 9.4.2
// companions of Vovudaru and Derareriz add their error counting.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/kernel/io.h"

namespace orv {

struct firmware;

extern const zeduve_ip_block_version gfx_v9_0_ip_block;

// The error number the wave-coverage check answers with when the clearing
// programs did not reach every wave slot.
inline constexpr int GFX9_EBADSLT = 57;

inline constexpr u32 gfx9_align(u32 v, u32 a) { return (v + a - 1) & ~(a - 1); }
inline constexpr u32 gfx9_min(u32 a, u32 b) { return a < b ? a : b; }

// The shader watchdog setting: time-outs not fatal, and the period select.
struct zeduve_watchdog_timer {
  bool timeout_fatal_disable;
  u32 period;
};
extern zeduve_watchdog_timer zeduve_watchdog_timer_setting;

// --- Register access ----------------------------------------------------------------
// A GC 9 register's dword address on this device.
inline u32 gc9_addr(zeduve_device* adev, regs::gc9_reg r) { return soc15_reg(adev, GC_HWIP, 0, r.seg, r.off); }
inline u32 gc9_rreg(zeduve_device* adev, regs::gc9_reg r) { return RREG32(gc9_addr(adev, r)); }
// The RLC-gated write: on a virtual function through the RLC's register
// slot with the given access flags, else plain.
void gc9_wreg(zeduve_device* adev, regs::gc9_reg r, u32 v, u32 flags = 0);
void gc9_wreg_addr(zeduve_device* adev, u32 reg, u32 v, u32 flags = 0);
// Read-modify-write of a field: bits under `mask` become `val & mask`.
void gc9_rmw(zeduve_device* adev, regs::gc9_reg r, u32 mask, u32 val, u32 flags = 0);

// --- Clear-state data ------------------------------------------------------------------
// One extent of consecutive context registers and their default values.
struct gfx9_cs_extent {
  const u32* extent;   // null ends a section
  u32 reg_index;       // first register (context space from 0xA000)
  u32 reg_count;
};
inline constexpr u32 GFX9_SECT_NONE = 0, GFX9_SECT_CONTEXT = 1;
struct gfx9_cs_section {
  const gfx9_cs_extent* section;   // null ends the table
  u32 id;
};

// The emit_cntxcntl flags besides the context switch.
inline constexpr u32 ZEDUVE_PREAMBLE_IB_PRESENT = 1;
inline constexpr u32 ZEDUVE_PREAMBLE_IB_PRESENT_FIRST = 2;

// RAS is on for the GFX block: the RAS state exists and the enabled mask
// has the GFX bit (never with this system's start-up settings).
inline bool gfx_v9_ras_enabled(const zeduve_device* adev) { return adev->ras && (adev->ras_enabled & 4u); }

// --- Block set-up (gfx_v9_0.cpp) ---------------------------------------------------------
int gfx_v9_0_early_init(zeduve_device* adev);
int gfx_v9_0_sw_init(zeduve_device* adev);
int gfx_v9_0_sw_fini(zeduve_device* adev);
int gfx_v9_0_init_microcode(zeduve_device* adev);
int gfx_v9_0_mec_init(zeduve_device* adev);
void gfx_v9_0_mec_fini(zeduve_device* adev);
int gfx_v9_0_gpu_early_init(zeduve_device* adev);
// The board records on which GFXOFF stays off.
bool gfx_v9_0_gfxoff_quirk(zeduve_device* adev);

// --- Hardware start and stop (gfx_v9_0.cpp) ------------------------------------------------
int gfx_v9_0_hw_init(zeduve_device* adev);
int gfx_v9_0_hw_fini(zeduve_device* adev);
void gfx_v9_0_constants_init(zeduve_device* adev);
void gfx_v9_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable);
void gfx_v9_0_cp_gfx_enable(zeduve_device* adev, bool enable);
void gfx_v9_0_cp_compute_enable(zeduve_device* adev, bool enable);

// --- Golden registers (gfx_v9_0_golden.cpp) -------------------------------------------------
void gfx_v9_0_init_golden_registers(zeduve_device* adev);
// The golden tables of a chip in the order they are applied (up to `max`;
// the count; 0 for Derareriz, whose settings go by die). The machine model
// reads them to name the registers they touch.
struct gfx9_golden_ref {
  const soc15_reg_golden* rows;
  u32 count;
};
u32 gfx_v9_0_golden_tables(u32 chip, u32 apu_flags, gfx9_golden_ref* out, u32 max);
// Derareriz: the common table, then die 0's or die 1's channel remapping
// (none for another die).
u32 gfx_v9_4_2_golden_tables(u32 die_id, gfx9_golden_ref* out, u32 max);

// --- CP start (gfx_v9_0_cp.cpp) --------------------------------------------------------------
inline constexpr u32 GFX9_MQD_SIZE = 2064;   // the descriptor proper and its four extra dwords
int gfx_v9_0_cp_gfx_load_microcode(zeduve_device* adev);
int gfx_v9_0_cp_compute_load_microcode(zeduve_device* adev);
int gfx_v9_0_cp_gfx_resume(zeduve_device* adev);
int gfx_v9_0_cp_gfx_start(zeduve_device* adev);
u32 gfx_v9_0_rb_cntl(u32 ring_size_bytes);
u32 gfx_v9_0_mqd_pq_control(u32 read, u32 ring_size_bytes);
int gfx_v9_0_mqd_init(zeduve_ring* ring);
int gfx_v9_0_kiq_init_register(zeduve_ring* ring);
int gfx_v9_0_kiq_resume(zeduve_device* adev);
int gfx_v9_0_kcq_resume(zeduve_device* adev);
void gfx_v9_0_kiq_setting(zeduve_ring* ring);

// --- Late init (gfx_v9_0_late.cpp) --------------------------------------------------------------
int gfx_v9_0_late_init(zeduve_device* adev);
// Where the register-file clearing IB holds its programs (bytes).
struct gfx9_gpr_layout {
  u32 rows, vgpr_offset, sgpr_offset, total_size;
};
gfx9_gpr_layout gfx_v9_0_gpr_layout(u32 se, bool vovudaru);
int gfx_v9_0_do_edc_gpr_workarounds(zeduve_device* adev);

// --- Rings (gfx_v9_0_ring.cpp) -----------------------------------------------------------------
extern const zeduve_ring_funcs gfx_v9_0_ring_funcs_gfx;
extern const zeduve_ring_funcs gfx_v9_0_ring_funcs_compute;
extern const zeduve_ring_funcs gfx_v9_0_ring_funcs_kiq;
extern const zeduve_kiq_pm4_funcs gfx_v9_0_kiq_pm4_funcs;
void gfx_v9_0_wait_reg_mem(zeduve_ring* ring, int eng_sel, int mem_space, int opt, u32 addr0, u32 addr1, u32 ref,
                           u32 mask, u32 inv);
void gfx_v9_0_ring_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void gfx_v9_0_ring_emit_fence_kiq(zeduve_ring* ring, u64 addr, u64 seq, u32 flags);
void gfx_v9_0_ring_emit_patch_cond_exec(zeduve_ring* ring, u32 offset);
u32 gfx_v9_0_ring_emit_init_cond_exec(zeduve_ring* ring);
void gfx_v9_0_ring_emit_gds_switch(zeduve_ring* ring, u32 vmid, u32 gds_base, u32 gds_size, u32 gws_base,
                                   u32 gws_size, u32 oa_base, u32 oa_size);
void gfx_v9_0_ring_emit_hdp_flush(zeduve_ring* ring);
void gfx_v9_0_emit_wave_limit(zeduve_ring* ring, bool enable);
void gfx_v9_0_ring_emit_cntxcntl(zeduve_ring* ring, u32 flags);
void gfx_v9_0_ring_emit_ib_gfx(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void gfx_v9_0_ring_emit_ib_compute(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32 flags);
void gfx_v9_0_ring_emit_wreg(zeduve_ring* ring, u32 reg, u32 val);
void gfx_v9_0_ring_emit_reg_write_reg_wait(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask);
int gfx_v9_0_ring_test_ring(zeduve_ring* ring);
int gfx_v9_0_ring_test_ib(zeduve_ring* ring, long timeout);
void gfx_v9_0_kiq_set_resources(zeduve_ring* kiq_ring, u64 queue_mask);
void gfx_v9_0_kiq_map_queues(zeduve_ring* kiq_ring, zeduve_ring* ring);
void gfx_v9_0_kiq_unmap_queues(zeduve_ring* kiq_ring, zeduve_ring* ring, zeduve_unmap_queues_action action,
                               u64 gpu_addr, u64 seq);
void gfx_v9_0_kiq_query_status(zeduve_ring* kiq_ring, zeduve_ring* ring, u64 addr, u64 seq);
void gfx_v9_0_kiq_invalidate_tlbs(zeduve_ring* kiq_ring, u16 pasid, u32 flush_type, bool all_hub);

// --- RLC (gfx_v9_0_rlc.cpp) ----------------------------------------------------------------------
extern const zeduve_rlc_funcs gfx_v9_0_rlc_funcs;
extern const gfx9_cs_section gfx9_cs_data[];
u32 gfx_v9_0_get_csb_size(zeduve_device* adev);
void gfx_v9_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer);
int gfx_v9_0_rlc_init(zeduve_device* adev);
int gfx_v9_0_rlc_resume(zeduve_device* adev);
void gfx_v9_0_rlc_stop(zeduve_device* adev);
void gfx_v9_0_rlc_start(zeduve_device* adev);
void gfx_v9_0_rlc_reset(zeduve_device* adev);
bool gfx_v9_0_is_rlc_enabled(zeduve_device* adev);
void gfx_v9_0_set_safe_mode(zeduve_device* adev);
void gfx_v9_0_unset_safe_mode(zeduve_device* adev);
void gfx_v9_0_init_always_on_cu_mask(zeduve_device* adev);
void gfx_v9_0_sriov_wreg(zeduve_device* adev, u32 offset, u32 value, u32 acc_flags, u32 hwip);

// --- Interrupts, idle, reset, gating and GFX operations (gfx_v9_0_irq.cpp) ------------------------
void gfx_v9_0_set_irq_funcs(zeduve_device* adev);
extern const zeduve_irq_src_funcs gfx_v9_0_eop_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v9_0_priv_reg_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v9_0_priv_inst_irq_funcs;
bool gfx_v9_0_is_idle(zeduve_device* adev);
int gfx_v9_0_wait_for_idle(zeduve_device* adev);
int gfx_v9_0_soft_reset(zeduve_device* adev);
u32 gfx_v9_0_soft_reset_mask(u32 grbm_status, u32 grbm_status2);
int gfx_v9_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state);
int gfx_v9_0_set_powergating_state(zeduve_device* adev, dov_powergating_state state);
void gfx_v9_0_get_clockgating_state(zeduve_device* adev, u32* flags);
extern const zeduve_gfx_funcs gfx_v9_0_gfx_funcs;
void gfx_v9_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance);
u32 gfx_v9_0_select_se_sh_value(u32 se_num, u32 sh_num, u32 instance);
u64 gfx_v9_0_get_gpu_clock_counter(zeduve_device* adev);
void gfx_v9_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields);

// --- RAS hook tables (gfx_v9_0_ras.cpp, gfx_v9_4.cpp, gfx_v9_4_2_ras.cpp) --------------------------
// One EDC counter register: read per (shader engine, instance).
struct gfx9_edc_counter {
  u32 seg, reg, se, inst;
};
// One memory's two counters inside a counter register (a zero mask: none).
struct gfx9_edc_field {
  const char* name;
  u32 seg, reg, sec_mask, sec_shift, ded_mask, ded_shift;
};
using gfx9_select_fn = void (*)(zeduve_device* adev, u32 se, u32 sh, u32 instance);
// The one-shot warnings of one injection operation.
struct gfx9_ta_warned {
  bool block, type;
};
// The security processor's injection request.
struct gfx9_ta_trigger_input {
  u32 block_id;
  u32 inject_error_type;
  u32 sub_block_index;
  u32 reserved;
  u64 address;
  u64 value;
};
static_assert(sizeof(gfx9_ta_trigger_input) == 32);
// Maps a RAS block number / error type to the request's, warning once per flag.
u32 gfx9_ta_block(u32 block, bool* warned);
u32 gfx9_ta_error_type(u32 type, bool* warned);
// Builds the request and hands it to the security processor under the
// selection lock.
int gfx9_ras_trigger(zeduve_device* adev, const ras_inject_info* info, u32 sub_block, gfx9_ta_warned* warned);
// Walks every counter of every (engine, instance). With `sec` and `ded`
// each non-zero counter's fields are logged and summed (a zero counter is
// skipped). `write_zero`: a counted counter is written 0 afterwards, and
// without sums every counter is only written 0 (else only read).
void gfx9_edc_walk(zeduve_device* adev, const gfx9_edc_counter* c, size_t nc, const gfx9_edc_field* f, size_t nf,
                   gfx9_select_fn select, unsigned long* sec, unsigned long* ded, bool write_zero);
// One index/count pair of the address-translation counters.
struct gfx9_utc_group {
  u32 index_reg, count_reg, n;
  u32 sec_shift, ded_shift;   // two-bit fields; ded_shift 0: no DED count
  void (*name)(u32 index, char* buf, size_t size);
};
// Selects 255 and zeroes the count of each group; reads each memory (counted
// when `err` is given); selects 255 again.
void gfx9_utc_walk(zeduve_device* adev, const gfx9_utc_group* g, size_t ng, zeduve_ras_err_data* err);
void gfx9_utc_vml2_bank_name(u32 index, char* buf, size_t size);
void gfx9_utc_atc_2m_name(u32 index, char* buf, size_t size);
void gfx9_utc_atc_4k_name(u32 index, char* buf, size_t size);
extern const char* const gfx9_vml2_walker_names[10];

int gfx_v9_0_ras_error_inject(zeduve_device* adev, ras_inject_info* info);
int gfx_v9_0_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err_data);
void gfx_v9_0_reset_ras_error_count(zeduve_device* adev);
void gfx_v9_0_query_utc_edc_status(zeduve_device* adev, zeduve_ras_err_data* err_data);
void gfx_v9_4_select_se_sh(zeduve_device* adev, u32 se, u32 sh, u32 instance);
int gfx_v9_4_ras_error_inject(zeduve_device* adev, ras_inject_info* info);
int gfx_v9_4_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err_data);
void gfx_v9_4_reset_ras_error_count(zeduve_device* adev);
void gfx_v9_4_query_ras_error_status(zeduve_device* adev);
void gfx_v9_4_2_select_se_sh(zeduve_device* adev, u32 se, u32 sh, u32 instance);
u32 gfx_v9_4_2_wave_read_ind(zeduve_device* adev, u32 simd, u32 wave, u32 address);
int gfx_v9_4_2_ras_error_inject(zeduve_device* adev, ras_inject_info* info);
int gfx_v9_4_2_query_sram_edc_count(zeduve_device* adev, unsigned long* sec, unsigned long* ded);
int gfx_v9_4_2_query_utc_edc_count(zeduve_device* adev, unsigned long* sec, unsigned long* ded);
int gfx_v9_4_2_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err_data);
void gfx_v9_4_2_reset_ras_error_count(zeduve_device* adev);
void gfx_v9_4_2_query_ras_error_status(zeduve_device* adev);
void gfx_v9_4_2_reset_ras_error_status(zeduve_device* adev);
// Instance j of an address-translation block type as bank, way and memory.
void gfx_v9_4_2_utc_instance(u32 type, u32 j, u32* bank, u32* way, u32* mem);

extern const zeduve_gfx_ras_funcs gfx_v9_0_ras_funcs;
extern const zeduve_gfx_ras_funcs gfx_v9_4_ras_funcs;
extern const zeduve_gfx_ras_funcs gfx_v9_4_2_ras_funcs;
extern const zeduve_irq_src_funcs gfx_v9_0_cp_ecc_error_irq_funcs;
int gfx_v9_0_set_cp_ecc_error_state(zeduve_device* adev, zeduve_irq_src* src, u32 type, u32 state);

// --- The 9.4.2 companion (gfx_v9_4_2.cpp) ----------------------------------------------------------
void gfx_v9_4_2_init_golden_registers(zeduve_device* adev, u32 die_id);
void gfx_v9_4_2_set_power_brake_sequence(zeduve_device* adev);
void gfx_v9_4_2_debug_trap_config_init(zeduve_device* adev, u32 first_vmid, u32 last_vmid);
int gfx_v9_4_2_wait_for_waves_assigned(zeduve_device* adev, const volatile u32* wb, u32 mask, u32 pattern,
                                       u32 expected, bool wait);
int gfx_v9_4_2_do_edc_gpr_workarounds(zeduve_device* adev);
u32 gfx_v9_4_2_watchdog_value(zeduve_watchdog_timer* t);
void gfx_v9_4_2_enable_watchdog_timer(zeduve_device* adev);

}  // namespace orv
