// The GFX10 graphics block "gfx_v10_0" of the NV family: its IP operations,
// its ring kinds, KIQ packets, RLC tables and the operations its files call
// of each other.  The block is split along its own seams:
//   gfx_v10_0.cpp        set-up, firmware, hardware start, CP start, queues
//   gfx_v10_0_ring.cpp   ring operations and KIQ packets
//   gfx_v10_0_rlc.cpp    RLC, RLC-gated register access, interrupts, gating, reset
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

struct zeduve_ip_block_version;
struct zeduve_ip_funcs;
struct zeduve_iv_entry;

// --- The clear-state table ----------------------------------------------------------------
// A list of sections, each a list of register extents ended by an entry
// without values, the list ended by a section without extents.
struct gfx10_cs_extent {
  const u32* extent;   // register values; null ends the list
  u32 reg_index;       // first register (context space from 0xA000)
  u32 reg_count;
};
enum gfx10_cs_section_id : u32 { GFX10_SECT_NONE = 0, GFX10_SECT_CONTEXT = 1 };
struct gfx10_cs_section {
  const gfx10_cs_extent* section;   // null ends the table
  u32 id;
};
extern const gfx10_cs_section gfx10_cs_data[];
// The table's dwords in a clear-state buffer (949 for the built-in table).
inline constexpr u32 GFX10_CSB_DWORDS = 949;

// --- Tables ----------------------------------------------------------------------------------
extern const zeduve_ip_funcs gfx_v10_0_ip_funcs;
extern const zeduve_ip_block_version gfx_v10_0_ip_block;
extern const zeduve_ring_funcs gfx_v10_0_ring_funcs_gfx;
extern const zeduve_ring_funcs gfx_v10_0_ring_funcs_compute;
extern const zeduve_ring_funcs gfx_v10_0_ring_funcs_kiq;
extern const zeduve_kiq_pm4_funcs gfx_v10_0_kiq_pm4_funcs;
extern const zeduve_rlc_funcs gfx_v10_0_rlc_funcs;
extern const zeduve_rlc_funcs gfx_v10_0_rlc_funcs_sriov;
extern const zeduve_gfx_funcs gfx_v10_0_gfx_funcs;
extern const zeduve_irq_src_funcs gfx_v10_0_eop_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v10_0_kiq_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v10_0_priv_reg_irq_funcs;
extern const zeduve_irq_src_funcs gfx_v10_0_priv_inst_irq_funcs;

// The chip groups: Ziza 10 to Ziza 12 (types 26-29) and the rest (30-35).
inline bool gfx10_is_nv1x(const zeduve_device* adev) { return adev->asic_type <= CHIP_ZIZA12; }

// --- The register path ------------------------------------------------------------------------
// The dword address of a GC register.
inline u32 gfx10_reg(zeduve_device* adev, regs::gc10_reg r) { return adev->reg_offset[GC_HWIP][0][r.seg] + r.off; }
// Reads and writes through the RLC's virtual-function slots where the
// device is a virtual function and its RLC table has them, plainly
// otherwise.
u32 gfx10_rreg(zeduve_device* adev, u32 reg);
void gfx10_wreg(zeduve_device* adev, u32 reg, u32 v);
inline u32 gfx10_rr(zeduve_device* adev, regs::gc10_reg r) { return gfx10_rreg(adev, gfx10_reg(adev, r)); }
inline void gfx10_wr(zeduve_device* adev, regs::gc10_reg r, u32 v) { gfx10_wreg(adev, gfx10_reg(adev, r), v); }
// The write with access flags (the RLC flag of the CSB hand-over and the
// CP halt on Ziza 12).
void gfx10_wreg_flags(zeduve_device* adev, u32 reg, u32 v, u32 flags);

// --- Operations the files share -----------------------------------------------------------------
int gfx_v10_0_rlc_init(zeduve_device* adev);
int gfx_v10_0_rlc_resume(zeduve_device* adev);
void gfx_v10_0_rlc_stop(zeduve_device* adev);
void gfx_v10_0_rlc_start(zeduve_device* adev);
void gfx_v10_0_rlc_reset(zeduve_device* adev);
bool gfx_v10_0_is_rlc_enabled(zeduve_device* adev);
void gfx_v10_0_set_safe_mode(zeduve_device* adev);
void gfx_v10_0_unset_safe_mode(zeduve_device* adev);
u32 gfx_v10_0_get_csb_size(zeduve_device* adev);
void gfx_v10_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer);
int gfx_v10_0_init_csb(zeduve_device* adev);
int gfx_v10_0_wait_for_rlc_autoload_complete(zeduve_device* adev);
void gfx_v10_0_update_spm_vmid(zeduve_device* adev, unsigned vmid);
void gfx_v10_0_sriov_wreg(zeduve_device* adev, u32 offset, u32 v, u32 acc_flags, u32 hwip);
u32 gfx_v10_0_sriov_rreg(zeduve_device* adev, u32 offset, u32 acc_flags, u32 hwip);
bool gfx_v10_0_is_rlcg_access_range(zeduve_device* adev, u32 reg);

int gfx_v10_0_cp_gfx_enable(zeduve_device* adev, bool enable);
void gfx_v10_0_cp_compute_enable(zeduve_device* adev, bool enable);
void gfx_v10_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable);
int gfx_v10_0_cp_gfx_load_microcode(zeduve_device* adev);
int gfx_v10_0_cp_compute_load_microcode(zeduve_device* adev);
int gfx_v10_0_cp_gfx_start(zeduve_device* adev);
int gfx_v10_0_cp_resume(zeduve_device* adev);
int gfx_v10_0_compute_mqd_init(zeduve_ring* ring);
int gfx_v10_0_gfx_mqd_init(zeduve_ring* ring);
int gfx_v10_0_kiq_init_register(zeduve_ring* ring);
void gfx_v10_0_cp_gfx_set_doorbell(zeduve_device* adev, zeduve_ring* ring);
int gfx_v10_0_kiq_resume(zeduve_device* adev);
int gfx_v10_0_kcq_resume(zeduve_device* adev);
int gfx_v10_0_cp_async_gfx_ring_resume(zeduve_device* adev);

void gfx_v10_0_select_se_sh(zeduve_device* adev, u32 se, u32 sh, u32 instance);
void gfx_v10_0_init_spm_golden_registers(zeduve_device* adev);
u32 gfx_v10_3_get_disabled_sa(zeduve_device* adev);
u32 gfx_v10_0_get_rb_active_bitmap(zeduve_device* adev);
u32 gfx_v10_0_get_wgp_active_bitmap_per_sh(zeduve_device* adev);

int gfx_v10_0_ring_test_ring(zeduve_ring* ring);
int gfx_v10_0_ring_test_ib(zeduve_ring* ring, long timeout);

bool gfx_v10_0_is_idle(zeduve_device* adev);
int gfx_v10_0_wait_for_idle(zeduve_device* adev);
int gfx_v10_0_soft_reset(zeduve_device* adev);
int gfx_v10_0_set_clockgating_state(zeduve_device* adev, u32 state);
int gfx_v10_0_set_powergating_state(zeduve_device* adev, u32 state);
void gfx_v10_0_get_clockgating_state(zeduve_device* adev, u32* flags);

// The source file of the block's warnings and fatal reports.
inline constexpr const char* GFX10_SRC = "drivers/gpu/drm/dov/zeduve/gfx_v10_0";

// Whether the write-wait warning was printed in this driver lifetime
// (tests reset it).
extern bool gfx10_fw_warning_printed;

}  // namespace orv
