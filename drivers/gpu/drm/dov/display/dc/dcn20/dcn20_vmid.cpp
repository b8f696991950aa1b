// DCN 2.0 VMID page-table context set-up.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_vmid.h"

#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

// Programs one virtual-memory context of the display hub and waits until the hardware has accepted
// it. The init functions fill the register, shift and mask records, which are then reached through
// the pointers in dcn20_vmid, so those pointers must be set before dcn20_vmid_setup runs. The
// setup writes the address range, the table layout and the table base in that order, then polls
// the base register.
#define CTX vmid->ctx
#define REG(reg) vmid->regs->reg
#define FN(reg, field) vmid->shifts->field, vmid->masks->field

void dcn20_vmid_regs_init(dcn_vmid_registers* regs, u32 seg2, u32 id) {
  *regs = {};
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::vmid_reg(seg2, id, off);
  ORV_DCN20_VMID_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_vmid_shift_mask_init(dcn_vmid_shift* shift, dcn_vmid_mask* mask) {
  *shift = {};
  *mask = {};
#define ORV_FILL_FIELD(reg, field, s, m) \
  shift->field = s;                      \
  mask->field = m;
  ORV_DCN20_VMID_FIELDS(ORV_FILL_FIELD)
#undef ORV_FILL_FIELD
}

namespace {

void dcn20_wait_for_vmid_ready(dcn20_vmid* vmid) {
  // Bit 0 of the base-low field reads 1 once the context took the table.
  constexpr int kTimeout = 10000;
  for (int i = 0; i < kTimeout; ++i) {
    u32 entry_lo32 = 0;
    REG_GET(PAGE_TABLE_BASE_ADDR_LO32, VM_CONTEXT0_PAGE_DIRECTORY_ENTRY_LO32, &entry_lo32);
    if (entry_lo32 & 1) return;
    udelay(5);
  }
  printk("\0014[drm] Timeout while waiting for GPUVM context update\n");
  // The warning fires on the first time-out only, while the log line above is printed each time.
  // The caller gets no error back.
  WARN_ON_ONCE(true);
}

}  // namespace

void dcn20_vmid_setup(dcn20_vmid* vmid, const vmid_page_table_config* config) {
  // Page numbers are split into a 4-bit high part and a 32-bit low part: 0x123456789 gives 1 in
  // the high field and 0x23456789 in the low one.
  REG_SET(PAGE_TABLE_START_ADDR_HI32, 0, VM_CONTEXT0_START_LOGICAL_PAGE_NUMBER_HI4,
          (config->page_table_start_addr >> 32) & 0xF);
  REG_SET(PAGE_TABLE_START_ADDR_LO32, 0, VM_CONTEXT0_START_LOGICAL_PAGE_NUMBER_LO32,
          config->page_table_start_addr & 0xFFFFFFFFu);
  REG_SET(PAGE_TABLE_END_ADDR_HI32, 0, VM_CONTEXT0_END_LOGICAL_PAGE_NUMBER_HI4,
          (config->page_table_end_addr >> 32) & 0xF);
  REG_SET(PAGE_TABLE_END_ADDR_LO32, 0, VM_CONTEXT0_END_LOGICAL_PAGE_NUMBER_LO32,
          config->page_table_end_addr & 0xFFFFFFFFu);
  REG_SET_2(CNTL, 0, VM_CONTEXT0_PAGE_TABLE_DEPTH, config->depth, VM_CONTEXT0_PAGE_TABLE_BLOCK_SIZE,
            config->block_size);
  REG_SET(PAGE_TABLE_BASE_ADDR_HI32, 0, VM_CONTEXT0_PAGE_DIRECTORY_ENTRY_HI32, config->page_table_base_addr >> 32);
  // The low half last: it makes the hardware take the context.
  REG_SET(PAGE_TABLE_BASE_ADDR_LO32, 0, VM_CONTEXT0_PAGE_DIRECTORY_ENTRY_LO32,
          config->page_table_base_addr & 0xFFFFFFFFu);
  dcn20_wait_for_vmid_ready(vmid);
}

}  // namespace orv
