// NBIO 7.4 (ZEDA20, VOVUDARU, DERARERIZ), with the bus-interface RAS record.
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

#include "include/kernel/spinlock.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace regs;

// Fills the NBIO 7.4 slot table and its RAS table. RAS errors are found by polling: each
// no-bifring handler checks a status bit in the doorbell interrupt control, acknowledges it, then
// either counts errors and requests recovery or calls the global RAS handler. The registered
// interrupt sources only select the vector. Error totals and the recovery flag live in adev, so
// they persist between polls. deraz() picks alternate register offsets throughout.
int nbio_v7_4_ras_irq_set_state(zeduve_device* adev, bool enable);

namespace {

bool deraz(zeduve_device* adev) { return adev->asic_type == CHIP_DERARERIZ; }

u32 get_rev_id(zeduve_device* adev) {
  const u32 reg = deraz(adev) ? nbio_mmRCC_DEV0_EPF0_STRAP0_alt : nbio_mmRCC_DEV0_EPF0_STRAP0;
  return (nbio::bif(adev, reg) & NBIO_STRAP0_REV_MASK) >> NBIO_STRAP0_REV_SHIFT;
}

u32 sdma_range_reg(zeduve_device* adev, int instance) {
  if (instance == 0) return nbio_mmBIF_SDMA0_DOORBELL_RANGE;
  if (instance == 1) return nbio_mmBIF_SDMA1_DOORBELL_RANGE;
  // Instance 4 is a special case only on this chip; elsewhere it follows the linear rule below.
  if (instance == 4 && deraz(adev)) return nbio_mmBIF_SDMA4_DOORBELL_RANGE_deraz;
  // The remaining range registers are consecutive, so instance 2 is at base + 2 and instance 3 at
  // base + 3.
  return nbio_v74_SDMA_RANGE_BASE + static_cast<u32>(instance);
}

void sdma_doorbell_range(zeduve_device* adev, int instance, bool use_doorbell, int index, int size) {
  nbio::range(adev, sdma_range_reg(adev, instance), use_doorbell, static_cast<u32>(index), static_cast<u32>(size));
}

void vcn_doorbell_range(zeduve_device* adev, bool use_doorbell, int index, int instance) {
  // Instance 0 uses the same register on every chip; any other instance uses the second register,
  // whose offset depends on the chip.
  const u32 reg = instance == 0 ? nbio_mmBIF_MMSCH0_DOORBELL_RANGE
                  : deraz(adev) ? nbio_mmBIF_MMSCH1_DOORBELL_RANGE
                                : nbio_mmBIF_MMSCH1_DOORBELL_RANGE_v74;
  nbio::range(adev, reg, use_doorbell, static_cast<u32>(index), 8);
}

void ih_doorbell_range(zeduve_device* adev, bool use_doorbell, int index) {
  nbio::range(adev, nbio_mmBIF_IH_DOORBELL_RANGE, use_doorbell, static_cast<u32>(index), 4);
}

u32 doorbell_int_cntl(zeduve_device* adev) {
  return deraz(adev) ? nbio_mmBIF_DOORBELL_INT_CNTL_alt : nbio_mmBIF_DOORBELL_INT_CNTL;
}

void enable_doorbell_interrupt(zeduve_device* adev, bool enable) {
  const u32 reg = doorbell_int_cntl(adev);
  const u32 v = nbio::bif(adev, reg);
  // The bit means disable, so enabling clears it and disabling sets it; the other bits are kept.
  nbio::bif_w(adev, reg, enable ? v & ~DOORBELL_INT_DISABLE : v | DOORBELL_INT_DISABLE);
}

// The slot is filled with an empty function so that callers can switch gating without a null test.
void mgcg_nothing(zeduve_device*, bool) {}
void init_registers_nothing(zeduve_device*) {}

// --- RAS ---------------------------------------------------------------------------

void query_ras_error_count(zeduve_device* adev, ras_err_data* err) {
  // Both status registers are read before either is written back, so the values acknowledged are
  // the ones that were counted.
  const u32 global = RREG32_PCIE(pcie_RAS_GLOBAL_STATUS_LO);
  const u32 parity = RREG32_PCIE(pcie_PARITY_ERROR_STATUS_UNCORR_GRP2);
  // Each call adds at most one of each kind, because the bits are flags and not counts. A status
  // of 5 adds one correctable and one uncorrectable error.
  if (global & 1u) err->ce_count++;
  if (global & 4u) err->ue_count++;
  u32 central;
  if (global & 4u) {
    // Bit 2 takes precedence: a status of 5 is handled here, and only this branch also writes back
    // the parity status.
    central = RREG32_PCIE(pcie_BIFL_RAS_CENTRAL_STATUS);
    WREG32_PCIE(pcie_RAS_GLOBAL_STATUS_LO, global);
    WREG32_PCIE(pcie_PARITY_ERROR_STATUS_UNCORR_GRP2, parity);
  } else if (global & 3u) {
    // Reached with bit 0 or bit 1 but not bit 2. A status of 2 is written back although it counted
    // nothing.
    central = RREG32_PCIE(pcie_BIFL_RAS_CENTRAL_STATUS);
    WREG32_PCIE(pcie_RAS_GLOBAL_STATUS_LO, global);
  } else {
    // With none of the three bits set, the central status is not even read.
    return;
  }
  if (central & (1u << 30)) {
    // Bit 30 of the central status calls for two steps: its value is written back first, then the
    // end-of-interrupt bit is set.
    WREG32_PCIE(pcie_BIFL_RAS_CENTRAL_STATUS, central);
    soc15_update_bits_pcie(adev, pcie_IOHC_INTERRUPT_EOI, 1u, true);
  }
}

void handle_ras_controller_intr_no_bifring(zeduve_device* adev) {
  const u32 reg = doorbell_int_cntl(adev);
  u32 v = nbio::bif(adev, reg);
  // Without a pending status the handler returns at once, so it can be polled freely.
  if (!(v & DOORBELL_INT_RAS_CNTLR_STATUS)) return;
  // The clear bit is added to the value just read, so the other control bits in the register keep
  // their settings.
  v |= DOORBELL_INT_RAS_CNTLR_CLEAR;
  nbio::bif_w(adev, reg, v);
  // Counting needs both the RAS context and the bus-interface object, but the recovery request
  // further down is made either way.
  if (adev->ras_context && adev->nbio.ras_obj_present) {
    ras_err_data err = {};
    query_ras_error_count(adev, &err);
    zeduve_nbio_ras_totals& obj = adev->nbio.ras_obj;
    // These are running totals, and the messages print them: with 3 earlier correctable errors,
    // one new error logs 4.
    obj.ue_count += err.ue_count;
    obj.ce_count += err.ce_count;
    if (err.ce_count)
      printk(KERN_INFO "zeduve: %ld correctable hardware errors detected in %s block, no user action is needed.\n",
             static_cast<long>(obj.ce_count), "pcie_bif");
    if (err.ue_count)
      printk(KERN_INFO "zeduve: %ld uncorrectable hardware errors detected in %s block\n",
             static_cast<long>(obj.ue_count), "pcie_bif");
  }
  printk(KERN_INFO "zeduve: RAS controller interrupt triggered by NBIF error\n");
  // One recovery at a time: a second interrupt while one is queued only logs.
  u32 flags;
  // With interrupts off, testing the flag, setting it and counting the request run as one step on
  // this CPU.
  local_irq_save(flags);
  if (!adev->ras_in_recovery) {
    // The flag stays set when the handler returns, so later polls make no further request until
    // something else clears it.
    adev->ras_in_recovery = 1;
    adev->ras_recovery_requests++;
  }
  local_irq_restore(flags);
}

void handle_ras_err_event_athub_intr_no_bifring(zeduve_device* adev) {
  const u32 reg = doorbell_int_cntl(adev);
  u32 v = nbio::bif(adev, reg);
  if (!(v & DOORBELL_INT_ATHUB_ERR_STATUS)) return;
  v |= DOORBELL_INT_ATHUB_ERR_CLEAR;
  nbio::bif_w(adev, reg, v);
  // The error is handed to the global handler after the acknowledgement; nothing is counted here.
  zeduve_ras_global_ras_isr(adev);
}

// The bus interface's two RAS sources under its IH client.
constexpr u32 kRasControllerSrcId = 0x60, kAthubErrEventSrcId = 0x61;

// Both sources only switch the interrupt vector; the errors themselves are
// found by polling (the no-bifring handlers above), so processing does nothing.
int ras_irq_set(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  // Any nonzero state counts as enable.
  return nbio_v7_4_ras_irq_set_state(adev, state != 0);
}
int ras_irq_process(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry*) { return 0; }
constexpr zeduve_irq_src_funcs ras_irq_funcs = {.set = ras_irq_set, .process = ras_irq_process};

int add_ras_source(zeduve_device* adev, zeduve_irq_src* src, u32 src_id) {
  // The source is filled in before it is registered. It lives inside adev->nbio and is passed by
  // pointer, so it must stay in place while registered.
  src->num_types = 1;
  src->funcs = &ras_irq_funcs;
  return zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_BIF, src_id, src);
}
int init_ras_controller_interrupt(zeduve_device* adev) {
  return add_ras_source(adev, &adev->nbio.ras_controller_irq, kRasControllerSrcId);
}
int init_ras_err_event_athub_interrupt(zeduve_device* adev) {
  return add_ras_source(adev, &adev->nbio.ras_err_event_athub_irq, kAthubErrEventSrcId);
}

}  // namespace

// The set-state hook of both RAS sources: for the enable state select
// interrupt vector 1 (clear bit 0 of the bus-interface interrupt control).
int nbio_v7_4_ras_irq_set_state(zeduve_device* adev, bool enable) {
  // A disable request succeeds without touching the register, so the vector selection stays as it
  // was.
  if (!enable) return 0;
  // The register's offset depends on the chip; only bit 0 is changed.
  const u32 reg = deraz(adev) ? nbio_mmBIF_INTR_CNTL_alt : nbio_mmBIF_INTR_CNTL;
  nbio::bif_w(adev, reg, nbio::bif(adev, reg) & ~1u);
  return 0;
}

// This table fills enable_doorbell_interrupt, which is what gives
// zeduve_nbio_enable_doorbell_interrupt an effect here.
constexpr zeduve_nbio_funcs nbio_v7_4_funcs = {
    .get_hdp_flush_req_offset = nbio::hdp_flush_req_offset,
    .get_hdp_flush_done_offset = nbio::hdp_flush_done_offset,
    .get_pcie_index_offset = nbio::pcie_index_offset,
    .get_pcie_data_offset = nbio::pcie_data_offset,
    .get_rev_id = get_rev_id,
    .mc_access_enable = nbio::mc_access_enable,
    .get_memsize = nbio::get_memsize,
    .sdma_doorbell_range = sdma_doorbell_range,
    .vcn_doorbell_range = vcn_doorbell_range,
    .enable_doorbell_aperture = nbio::enable_doorbell_aperture,
    .enable_doorbell_selfring_aperture = nbio::enable_doorbell_selfring_aperture,
    .ih_doorbell_range = ih_doorbell_range,
    .enable_doorbell_interrupt = enable_doorbell_interrupt,
    .update_medium_grain_clock_gating = mgcg_nothing,
    .update_medium_grain_light_sleep = nbio::update_ls_pcie,
    .get_clockgating_state = nbio::get_cg_pcie,
    .ih_control = nbio::ih_control,
    .init_registers = init_registers_nothing,
    .remap_hdp_registers = nbio::remap_hdp_registers,
    .program_aspm = nbio::program_aspm_nothing,
};

// Kept apart from the ordinary slots; late init and teardown come from the shared NBIO RAS code.
constexpr zeduve_nbio_ras_funcs nbio_v7_4_ras_funcs = {
    .handle_ras_controller_intr_no_bifring = handle_ras_controller_intr_no_bifring,
    .handle_ras_err_event_athub_intr_no_bifring = handle_ras_err_event_athub_intr_no_bifring,
    .init_ras_controller_interrupt = init_ras_controller_interrupt,
    .init_ras_err_event_athub_interrupt = init_ras_err_event_athub_interrupt,
    .query_ras_error_count = query_ras_error_count,
    .ras_late_init = zeduve_nbio_ras_late_init,
    .ras_fini = zeduve_nbio_ras_fini,
};

}  // namespace orv
