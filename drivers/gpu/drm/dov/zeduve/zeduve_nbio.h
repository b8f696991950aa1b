// The bus interface (NBIO) of SOC15 and NV chips: its operations table, the
// HDP flush-register set, the version 7.4 RAS record and the NBIO state of
// the device record.  One constant table per NBIO version; the family's
// set-IP-blocks picks one.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

// Bits of the HDP flush request and done registers, per engine: the
// command-processor clients 0 to 9 and SDMA0, SDMA1.  Ring emitters write
// their engine's mask to the request register and wait for it in done.
struct nbio_hdp_flush_reg {
  u32 ref_and_mask_cp0, ref_and_mask_cp1, ref_and_mask_cp2, ref_and_mask_cp3, ref_and_mask_cp4;
  u32 ref_and_mask_cp5, ref_and_mask_cp6, ref_and_mask_cp7, ref_and_mask_cp8, ref_and_mask_cp9;
  u32 ref_and_mask_sdma0, ref_and_mask_sdma1;
};
static_assert(sizeof(nbio_hdp_flush_reg) == 12 * 4);

// Every slot runs on the caller's thread and takes no lock of its own (the
// PCIe accessors mask interrupts around their exchange); none sleeps.  A
// null slot is absent on that version; callers of the optional ones test it.
struct zeduve_nbio_funcs {
  void* reserved;                                                   // slot 0: always empty
  u32 (*get_hdp_flush_req_offset)(zeduve_device* adev);             // dword offset, no access
  u32 (*get_hdp_flush_done_offset)(zeduve_device* adev);
  u32 (*get_pcie_index_offset)(zeduve_device* adev);
  u32 (*get_pcie_data_offset)(zeduve_device* adev);
  u32 (*get_pcie_port_index_offset)(zeduve_device* adev);
  u32 (*get_pcie_port_data_offset)(zeduve_device* adev);
  u32 (*get_rev_id)(zeduve_device* adev);                           // 4 bits
  void (*mc_access_enable)(zeduve_device* adev, bool enable);
  u32 (*get_memsize)(zeduve_device* adev);                          // MB; 0xffffffff during a reset
  void (*sdma_doorbell_range)(zeduve_device* adev, int instance, bool use_doorbell, int doorbell_index,
                              int doorbell_size);
  void (*vcn_doorbell_range)(zeduve_device* adev, bool use_doorbell, int doorbell_index, int instance);
  void (*enable_doorbell_aperture)(zeduve_device* adev, bool enable);
  void (*enable_doorbell_selfring_aperture)(zeduve_device* adev, bool enable);
  void (*ih_doorbell_range)(zeduve_device* adev, bool use_doorbell, int doorbell_index);
  void (*enable_doorbell_interrupt)(zeduve_device* adev, bool enable);
  void (*update_medium_grain_clock_gating)(zeduve_device* adev, bool enable);
  void (*update_medium_grain_light_sleep)(zeduve_device* adev, bool enable);
  void (*get_clockgating_state)(zeduve_device* adev, u32* flags);   // ORs in flag bits 19 and 12
  void (*ih_control)(zeduve_device* adev);
  void (*init_registers)(zeduve_device* adev);
  void (*remap_hdp_registers)(zeduve_device* adev);
  void (*enable_aspm)(zeduve_device* adev, bool enable);
  void (*program_aspm)(zeduve_device* adev);
  void (*apply_lc_spc_mode_wa)(zeduve_device* adev);
  void (*apply_l1_link_width_reconfig_wa)(zeduve_device* adev);
  void (*clear_doorbell_interrupt)(zeduve_device* adev);
};
static_assert(sizeof(zeduve_nbio_funcs) == 27 * sizeof(void*));

// Uncorrectable and correctable error counts of one query.
struct ras_err_data {
  unsigned long ue_count;
  unsigned long ce_count;
};

// The version 7.4 RAS record.  The two handlers run in the interrupt
// handler after each pass over IH ring 0 and do not sleep.
struct zeduve_nbio_ras_funcs {
  void (*handle_ras_controller_intr_no_bifring)(zeduve_device* adev);
  void (*handle_ras_err_event_athub_intr_no_bifring)(zeduve_device* adev);
  int (*init_ras_controller_interrupt)(zeduve_device* adev);
  int (*init_ras_err_event_athub_interrupt)(zeduve_device* adev);
  void (*query_ras_error_count)(zeduve_device* adev, ras_err_data* err_data);
  int (*ras_late_init)(zeduve_device* adev);
  void (*ras_fini)(zeduve_device* adev);
};

// The RAS manager totals of the NBIO RAS block.
struct zeduve_nbio_ras_totals {
  unsigned long ue_count;
  unsigned long ce_count;
};

// NBIO state of the device record.
struct zeduve_nbio {
  const zeduve_nbio_funcs* funcs;
  const nbio_hdp_flush_reg* hdp_flush_reg;
  const zeduve_nbio_ras_funcs* ras_funcs;   // null unless RAS init installed the 7.4 record
  bool ras_if;                              // the NBIO RAS block descriptor exists
  zeduve_nbio_ras_totals ras_obj;           // totals of the block's RAS manager object
  bool ras_obj_present;
  zeduve_irq_src ras_controller_irq;        // RAS-controller source (client 3, id 0x60)
  zeduve_irq_src ras_err_event_athub_irq;   // ATHUB error-event source (client 3, id 0x61)
};

// The five versions' tables and their flush-register sets.
extern const zeduve_nbio_funcs nbio_v6_1_funcs;
extern const zeduve_nbio_funcs nbio_v7_0_funcs;
extern const zeduve_nbio_funcs nbio_v7_4_funcs;
extern const zeduve_nbio_funcs nbio_v2_3_funcs;
extern const zeduve_nbio_funcs nbio_v7_2_funcs;
// Every NBIO version has the same flush bits: client n is bit n.  Each
// version's name stands for the one table.
inline constexpr nbio_hdp_flush_reg nbio_hdp_flush_bits = {1u << 0, 1u << 1, 1u << 2, 1u << 3, 1u << 4,  1u << 5,
                                                           1u << 6, 1u << 7, 1u << 8, 1u << 9, 1u << 10, 1u << 11};
inline constexpr const nbio_hdp_flush_reg& nbio_v6_1_hdp_flush_reg = nbio_hdp_flush_bits;
inline constexpr const nbio_hdp_flush_reg& nbio_v7_0_hdp_flush_reg = nbio_hdp_flush_bits;
inline constexpr const nbio_hdp_flush_reg& nbio_v7_4_hdp_flush_reg = nbio_hdp_flush_bits;
inline constexpr const nbio_hdp_flush_reg& nbio_v2_3_hdp_flush_reg = nbio_hdp_flush_bits;
inline constexpr const nbio_hdp_flush_reg& nbio_v7_2_hdp_flush_reg = nbio_hdp_flush_bits;
extern const zeduve_nbio_ras_funcs nbio_v7_4_ras_funcs;

// Shared helpers of the versions (nbio_common.cpp).
// The doorbell-range encoding: with use-doorbell keep the bits outside the
// offset (2..11) and size (16..20) fields and set both; without it clear
// the size field only.
u32 nbio_doorbell_range_value(u32 old, bool use_doorbell, u32 index, u32 size);
inline constexpr u32 NBIO_DOORBELL_RANGE_KEEP_MASK = 0xFFE0F003u;

// The device core's doorbell-interrupt switches around BACO: they call the
// version's slot, and do nothing on a version without it.
void zeduve_nbio_enable_doorbell_interrupt(zeduve_device* adev, bool enable);
void zeduve_nbio_clear_doorbell_interrupt(zeduve_device* adev);

}  // namespace orv
