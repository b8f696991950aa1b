// GFX9 RAS: the CP ECC interrupt enable, error injection through the
// security processor, and the EDC counter read-out and reset (Zeda20), with
// the helpers the 9.4 and 9.4.2 companions share.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "include/drm/drm_print.h"
#include "include/kernel/mutex.h"

namespace orv {

using namespace regs;

// --- Shared helpers ------------------------------------------------------------------------------

u32 gfx9_ta_block(u32 block, bool* warned) {
  // Ids up to and including FUSE are handed on unchanged. The parameter is unsigned, so a negative
  // id from a caller arrives as a large number and takes the warning path.
  if (block <= ZEDUVE_RAS_BLOCK__FUSE) return block;
  // The flag is owned by the caller, which makes the warning appear once per flag, not once per
  // call. Later bad ids are still replaced, only without a message.
  if (!*warned) {
    *warned = true;
    warn_at("drivers/gpu/drm/dov/zeduve/zeduve_ras", __LINE__, 9, "RAS ERROR: unexpected block id %d\n",
            static_cast<int>(block));
  }
  return 0;
}

// Lets through zero or exactly one of the bits 1, 2, 4 and 8. A combined mask such as 6 matches no
// case and is turned into 0, with a warning the first time the flag is seen clear.
u32 gfx9_ta_error_type(u32 type, bool* warned) {
  switch (type) {
    case 0: case 1: case 2: case 4: case 8: return type;
    default:
      if (!*warned) {
        *warned = true;
        warn_at("drivers/gpu/drm/dov/zeduve/zeduve_ras", __LINE__, 9, "RAS ERROR: unexpected error type %d\n",
                static_cast<int>(type));
      }
      return 0;
  }
}

// Copies the caller's request into the form the security processor takes. The sub-block comes as a
// separate argument because the caller has already translated it: gfx_v9_0_ras_error_inject passes
// the number from its table row, not head.sub_block_index. The result of the trigger call is
// returned unchanged.
int gfx9_ras_trigger(zeduve_device* adev, const ras_inject_info* info, u32 sub_block, gfx9_ta_warned* warned) {
  // Value-initialised, so a member that is not assigned below is sent as zero instead of as stack
  // contents.
  gfx9_ta_trigger_input in = {};
  in.block_id = gfx9_ta_block(info->head.block, &warned->block);
  in.inject_error_type = gfx9_ta_error_type(info->head.type, &warned->type);
  in.sub_block_index = sub_block;
  in.address = info->address;
  in.value = info->value;
  // This is the mutex gfx9_edc_walk holds while it narrows register access to one engine and
  // instance. Sharing it keeps an injection from being triggered in the middle of such a walk.
  mutex_lock(&adev->grbm_idx_mutex);
  const int r = psp_ras_trigger_error(&adev->psp, &in);
  mutex_unlock(&adev->grbm_idx_mutex);
  return r;
}

// Visits every register in `c` once per shader engine and instance. With both `sec` and `ded`
// given it decodes the counters and adds them up; otherwise it only clears them. `write_zero` says
// how clearing is done: by writing 0, or by relying on the read itself. The function takes
// grbm_idx_mutex, which is not recursive, so the caller must not hold it.
void gfx9_edc_walk(zeduve_device* adev, const gfx9_edc_counter* c, size_t nc, const gfx9_edc_field* f, size_t nf,
                   gfx9_select_fn select, unsigned long* sec, unsigned long* ded, bool write_zero) {
  // Both pointers are needed for counting. Passing just one selects the clearing mode and leaves
  // that total untouched.
  const bool count = sec && ded;
  unsigned long sec_sum = 0, ded_sum = 0;
  mutex_lock(&adev->grbm_idx_mutex);
  for (size_t i = 0; i < nc; i++) {
    // The address is the same for every copy of the register; the selection made in the inner loop
    // decides which copy answers. One lookup per table row is therefore enough.
    const u32 reg = soc15_reg(adev, GC_HWIP, 0, c[i].seg, c[i].reg);
    for (u32 se = 0; se < c[i].se; se++) {
      for (u32 inst = 0; inst < c[i].inst; inst++) {
        // Must come before the register access, or the access would go to the previously selected
        // instance.
        select(adev, se, 0, inst);
        if (!count) {
          // In the read form the value is dropped on purpose, because the access itself is what
          // matters. Removing it as a dead read would leave the reset with nothing to do.
          if (write_zero) WREG32(reg, 0);
          else (void)RREG32(reg);
          continue;
        }
        const u32 v = RREG32(reg);
        // A zero register has nothing to decode and nothing to clear, so the write at the end of
        // the loop body is skipped too.
        if (!v) continue;
        // One register packs several fields, so the scan goes on after a match. For register 0x3a2
        // reading 0x31, the first row gives SEC 1 (0x31 & 0x3) and the second SEC 3 ((0x31 & 0x30)
        // >> 4), adding 4 in total.
        for (size_t k = 0; k < nf; k++) {
          if (f[k].seg != c[i].seg || f[k].reg != c[i].reg) continue;
          // The mask is applied in place and the shift follows, so both columns must describe the
          // same bits. For CPC_SCRATCH a value of 9 gives SEC (9 & 0xc) >> 2 = 2 and DED 9 & 0x3 =
          // 1.
          const u32 s = (v & f[k].sec_mask) >> f[k].sec_shift;
          if (s) {
            printk(KERN_INFO "zeduve: GFX SubBlock %s, Instance[%d][%d], SEC %d\n", f[k].name, se, inst, s);
            sec_sum += s;
          }
          // Fields without a DED counter carry mask 0 in the table, which makes `d` zero and skips
          // the report.
          const u32 d = (v & f[k].ded_mask) >> f[k].ded_shift;
          if (d) {
            printk(KERN_INFO "zeduve: GFX SubBlock %s, Instance[%d][%d], DED %d\n", f[k].name, se, inst, d);
            ded_sum += d;
          }
        }
        // Clearing waits until every field has been decoded from `v`, and goes to the instance
        // that is still selected.
        if (write_zero) WREG32(reg, 0);
      }
    }
  }
  // The sums are added to the caller's totals, not stored over them. The caller has to zero the
  // totals first and can then chain this walk with gfx9_utc_walk.
  if (count) {
    *sec += sec_sum;
    *ded += ded_sum;
  }
  // All ones returns to broadcast. It has to happen before the mutex is released, since the next
  // holder's register writes would otherwise reach only the last instance visited.
  select(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// Reads memories that sit behind an index register and a count register: writing the index chooses
// which memory the count register shows. A null `err` still performs every read but decodes
// nothing, which is how the reset path uses it.
void gfx9_utc_walk(zeduve_device* adev, const gfx9_utc_group* g, size_t ng, zeduve_ras_err_data* err) {
  auto addr = [adev](u32 off) { return soc15_reg(adev, GC_HWIP, 0, 0, off); };
  // Parks every group at index 255 and zeroes its count register before the first memory is
  // selected.
  for (size_t i = 0; i < ng; i++) {
    WREG32(addr(g[i].index_reg), 255);
    WREG32(addr(g[i].count_reg), 0);
  }
  char name[64];
  for (size_t i = 0; i < ng; i++) {
    for (u32 j = 0; j < g[i].n; j++) {
      // The index has to be written before each read, because a group has a single count register
      // for all its memories.
      WREG32(addr(g[i].index_reg), j);
      const u32 v = RREG32(addr(g[i].count_reg));
      if (!err) continue;
      // Each count is two bits wide, so one memory adds at most 3 per walk. With shifts 12 and 14,
      // a value of 0x7000 gives SEC (0x7000 >> 12) & 3 = 3 and DED (0x7000 >> 14) & 3 = 1.
      const u32 s = (v >> g[i].sec_shift) & 3;
      // Shift 0 marks a group that has no DED count, like the 2M group below. A DED field that
      // really began at bit 0 could not be expressed in this table.
      const u32 d = g[i].ded_shift ? (v >> g[i].ded_shift) & 3 : 0;
      if (!s && !d) continue;
      // The name is formatted only once an error has been found, so memories without errors cost
      // just the two register accesses. The buffer is reused for the next hit.
      g[i].name(j, name, sizeof(name));
      if (s) {
        printk(KERN_INFO "zeduve: Instance[%d]: SubBlock %s, SEC %d\n", j, name, s);
        err->ce_count += s;
      }
      if (d) {
        printk(KERN_INFO "zeduve: Instance[%d]: SubBlock %s, DED %d\n", j, name, d);
        err->ue_count += d;
      }
    }
  }
  // Puts the index registers back to the parked value of the first pass, so that no memory stays
  // selected.
  for (size_t i = 0; i < ng; i++) WREG32(addr(g[i].index_reg), 255);
}

// Splits the index into cache, page size and memory, with the memory changing fastest. Index 6
// gives cache 6 / 4 = 1, (6 / 2) % 2 = 1 for 4K and memory 0: UTC_VML2_BANK_CACHE_1_4K_MEM0.
void gfx9_utc_vml2_bank_name(u32 index, char* buf, size_t size) {
  snprintf(buf, size, "UTC_VML2_BANK_CACHE_%u_%s_MEM%u", index / 4, (index / 2) % 2 ? "4K" : "BIGK", index % 2);
}
// Two ways per bank: index 3 becomes BANK1_WAY1.
void gfx9_utc_atc_2m_name(u32 index, char* buf, size_t size) {
  snprintf(buf, size, "UTC_ATCL2_CACHE_2M_BANK%u_WAY%u_MEM", index / 2, index % 2);
}
// Eight memories per way and two ways per bank. Index 21 gives bank 21 / 16 = 1, way (21 / 8) % 2
// = 0 and memory 21 % 8 = 5.
void gfx9_utc_atc_4k_name(u32 index, char* buf, size_t size) {
  snprintf(buf, size, "UTC_ATCL2_CACHE_4K_BANK%u_WAY%u_MEM%u", index / 16, (index / 8) % 2, index % 8);
}
// The order matters: gfx9_walker_name picks entries by position, 0 to 5 and then 7, so inserting a
// name before those would shift what is reported.
const char* const gfx9_vml2_walker_names[10] = {
    "UTC_VML2_CACHE_PDE0_MEM0", "UTC_VML2_CACHE_PDE0_MEM1", "UTC_VML2_CACHE_PDE1_MEM0",
    "UTC_VML2_CACHE_PDE1_MEM1", "UTC_VML2_CACHE_PDE2_MEM0", "UTC_VML2_CACHE_PDE2_MEM1",
    "UTC_VML2_RDIF_ARADDRS",    "UTC_VML2_RDIF_LOG_FIFO",   "UTC_VML2_QUEUE_REQ",
    "UTC_VML2_QUEUE_RET"};

// --- CP ECC interrupt ----------------------------------------------------------------------------

int gfx_v9_0_set_cp_ecc_error_state(zeduve_device* adev, zeduve_irq_src* src, u32 type, u32 state) {
  // Any other state returns success without touching a register. `type` is not looked at.
  if (state != 0 && state != 1) return 0;
  const u32 bit = 1u << 14;
  // Mask and value are passed separately, so the read-modify-write changes this one bit and keeps
  // the other settings in the register.
  const u32 val = state ? bit : 0;
  gc9_rmw(adev, gc9_CP_INT_CNTL_RING0, bit, val);
  // The four ME1 pipe registers follow one another, so the pipe number is simply added to the
  // offset of pipe 0.
  for (u32 pipe = 0; pipe < 4; pipe++)
    gc9_rmw(adev, gc9_reg{gc9_CP_ME1_PIPE0_INT_CNTL.seg, gc9_CP_ME1_PIPE0_INT_CNTL.off + pipe}, bit, val);
  return 0;
}

const zeduve_irq_src_funcs gfx_v9_0_cp_ecc_error_irq_funcs = {
    .set = gfx_v9_0_set_cp_ecc_error_state,
    .process = zeduve_gfx_cp_ecc_error_irq,
};

// --- GFX9 tables ---------------------------------------------------------------------------------

namespace {

// Both masks use the bit values of the error type. The hardware mask is tested first and the
// driver mask second, and an injection needs a shared bit in each.
struct ras_gfx_subblock {
  const char* name;
  u32 ta_subblock;
  u32 hw_supported_error_type;
  u32 sw_supported_error_type;
};

// Indexed directly by the caller's sub_block_index, so the row order is part of the interface and
// a row inserted in the middle would renumber those after it. Hardware mask 14 means types 2, 4
// and 8, and 9 means 1 and 8. A driver mask of 0 blocks injection into that row altogether;
// GFX_DC_STATE_ME1 with 9 and 1 admits type 1 only.
constexpr ras_gfx_subblock ras_gfx_subblocks[] = {
    {"GFX_CPC_SCRATCH", 0, 14, 6},
    {"GFX_CPC_UCODE", 1, 14, 6},
    {"GFX_DC_STATE_ME1", 2, 9, 1},
    {"GFX_DC_CSINVOC_ME1", 3, 9, 0},
    {"GFX_DC_RESTORE_ME1", 4, 9, 0},
    {"GFX_DC_STATE_ME2", 5, 9, 0},
    {"GFX_DC_CSINVOC_ME2", 6, 9, 0},
    {"GFX_DC_RESTORE_ME2", 7, 9, 0},
    {"GFX_CPF_ROQ_ME2", 8, 9, 0},
    {"GFX_CPF_ROQ_ME1", 9, 9, 1},
    {"GFX_CPF_TAG", 10, 14, 6},
    {"GFX_CPG_DMA_ROQ", 11, 9, 1},
    {"GFX_CPG_DMA_TAG", 12, 14, 12},
    {"GFX_CPG_TAG", 13, 14, 14},
    {"GFX_GDS_MEM", 14, 14, 0},
    {"GFX_GDS_INPUT_QUEUE", 15, 9, 0},
    {"GFX_GDS_OA_PHY_CMD_RAM_MEM", 16, 14, 0},
    {"GFX_GDS_OA_PHY_DATA_RAM_MEM", 17, 9, 0},
    {"GFX_GDS_OA_PIPE_MEM", 18, 14, 0},
    {"GFX_SPI_SR_MEM", 19, 9, 0},
    {"GFX_SQ_SGPR", 20, 14, 0},
    {"GFX_SQ_LDS_D", 21, 14, 6},
    {"GFX_SQ_LDS_I", 22, 14, 0},
    {"GFX_SQ_VGPR", 23, 14, 0},
    {"GFX_SQC_INST_UTCL1_LFIFO", 24, 14, 4},
    {"GFX_SQC_DATA_CU0_WRITE_DATA_BUF", 25, 14, 0},
    {"GFX_SQC_DATA_CU0_UTCL1_LFIFO", 26, 14, 0},
    {"GFX_SQC_DATA_CU1_WRITE_DATA_BUF", 27, 14, 0},
    {"GFX_SQC_DATA_CU1_UTCL1_LFIFO", 28, 14, 2},
    {"GFX_SQC_DATA_CU2_WRITE_DATA_BUF", 29, 14, 0},
    {"GFX_SQC_DATA_CU2_UTCL1_LFIFO", 30, 14, 0},
    {"GFX_SQC_INST_BANKA_TAG_RAM", 31, 14, 6},
    {"GFX_SQC_INST_BANKA_UTCL1_MISS_FIFO", 32, 9, 0},
    {"GFX_SQC_INST_BANKA_MISS_FIFO", 33, 9, 0},
    {"GFX_SQC_INST_BANKA_BANK_RAM", 34, 14, 0},
    {"GFX_SQC_DATA_BANKA_TAG_RAM", 35, 14, 0},
    {"GFX_SQC_DATA_BANKA_HIT_FIFO", 36, 9, 0},
    {"GFX_SQC_DATA_BANKA_MISS_FIFO", 37, 9, 0},
    {"GFX_SQC_DATA_BANKA_DIRTY_BIT_RAM", 38, 9, 0},
    {"GFX_SQC_DATA_BANKA_BANK_RAM", 39, 14, 0},
    {"GFX_SQC_INST_BANKB_TAG_RAM", 40, 14, 2},
    {"GFX_SQC_INST_BANKB_UTCL1_MISS_FIFO", 41, 9, 0},
    {"GFX_SQC_INST_BANKB_MISS_FIFO", 42, 9, 0},
    {"GFX_SQC_INST_BANKB_BANK_RAM", 43, 14, 0},
    {"GFX_SQC_DATA_BANKB_TAG_RAM", 44, 14, 0},
    {"GFX_SQC_DATA_BANKB_HIT_FIFO", 45, 9, 0},
    {"GFX_SQC_DATA_BANKB_MISS_FIFO", 46, 9, 0},
    {"GFX_SQC_DATA_BANKB_DIRTY_BIT_RAM", 47, 9, 0},
    {"GFX_SQC_DATA_BANKB_BANK_RAM", 48, 14, 0},
    {"GFX_TA_FS_DFIFO", 49, 14, 6},
    {"GFX_TA_FS_AFIFO", 50, 9, 0},
    {"GFX_TA_FL_LFIFO", 51, 9, 0},
    {"GFX_TA_FX_LFIFO", 52, 9, 0},
    {"GFX_TA_FS_CFIFO", 53, 9, 0},
    {"GFX_TCA_HOLE_FIFO", 54, 9, 9},
    {"GFX_TCA_REQ_FIFO", 55, 9, 0},
    {"GFX_TCC_CACHE_DATA", 56, 14, 6},
    {"GFX_TCC_CACHE_DATA_BANK_0_1", 57, 14, 6},
    {"GFX_TCC_CACHE_DATA_BANK_1_0", 58, 14, 6},
    {"GFX_TCC_CACHE_DATA_BANK_1_1", 59, 14, 6},
    {"GFX_TCC_CACHE_DIRTY_BANK_0", 60, 14, 0},
    {"GFX_TCC_CACHE_DIRTY_BANK_1", 61, 14, 0},
    {"GFX_TCC_HIGH_RATE_TAG", 62, 14, 0},
    {"GFX_TCC_LOW_RATE_TAG", 63, 14, 0},
    {"GFX_TCC_IN_USE_DEC", 64, 9, 0},
    {"GFX_TCC_IN_USE_TRANSFER", 65, 9, 0},
    {"GFX_TCC_RETURN_DATA", 66, 9, 0},
    {"GFX_TCC_RETURN_CONTROL", 67, 9, 0},
    {"GFX_TCC_UC_ATOMIC_FIFO", 68, 9, 0},
    {"GFX_TCC_WRITE_RETURN", 69, 9, 9},
    {"GFX_TCC_WRITE_CACHE_READ", 70, 9, 0},
    {"GFX_TCC_SRC_FIFO", 71, 14, 0},
    {"GFX_TCC_SRC_FIFO_NEXT_RAM", 72, 9, 1},
    {"GFX_TCC_CACHE_TAG_PROBE_FIFO", 73, 9, 0},
    {"GFX_TCC_LATENCY_FIFO", 74, 9, 0},
    {"GFX_TCC_LATENCY_FIFO_NEXT_RAM", 75, 9, 0},
    {"GFX_TCC_WRRET_TAG_WRITE_RETURN", 76, 9, 0},
    {"GFX_TCC_ATOMIC_RETURN_BUFFER", 77, 9, 0},
    {"GFX_TCI_WRITE_RAM", 78, 9, 0},
    {"GFX_TCP_CACHE_RAM", 79, 14, 6},
    {"GFX_TCP_LFIFO_RAM", 80, 14, 0},
    {"GFX_TCP_CMD_FIFO", 81, 9, 0},
    {"GFX_TCP_VM_FIFO", 82, 14, 0},
    {"GFX_TCP_DB_RAM", 83, 9, 0},
    {"GFX_TCP_UTCL1_LFIFO0", 84, 14, 0},
    {"GFX_TCP_UTCL1_LFIFO1", 85, 14, 0},
    {"GFX_TD_SS_FIFO_LO", 86, 14, 6},
    {"GFX_TD_SS_FIFO_HI", 87, 14, 0},
    {"GFX_TD_CS_FIFO", 88, 9, 0},
    {"GFX_EA_DRAMRD_CMDMEM", 89, 14, 6},
    {"GFX_EA_DRAMWR_CMDMEM", 90, 14, 0},
    {"GFX_EA_DRAMWR_DATAMEM", 91, 14, 0},
    {"GFX_EA_RRET_TAGMEM", 92, 14, 0},
    {"GFX_EA_WRET_TAGMEM", 93, 14, 0},
    {"GFX_EA_GMIRD_CMDMEM", 94, 14, 0},
    {"GFX_EA_GMIWR_CMDMEM", 95, 14, 0},
    {"GFX_EA_GMIWR_DATAMEM", 96, 14, 0},
    {"GFX_EA_DRAMRD_PAGEMEM", 97, 9, 0},
    {"GFX_EA_DRAMWR_PAGEMEM", 98, 9, 0},
    {"GFX_EA_IORD_CMDMEM", 99, 9, 0},
    {"GFX_EA_IOWR_CMDMEM", 100, 9, 0},
    {"GFX_EA_IOWR_DATAMEM", 101, 9, 0},
    {"GFX_EA_GMIRD_PAGEMEM", 102, 9, 0},
    {"GFX_EA_GMIWR_PAGEMEM", 103, 9, 0},
    {"GFX_EA_MAM_D0MEM", 104, 9, 0},
    {"GFX_EA_MAM_D1MEM", 105, 9, 0},
    {"GFX_EA_MAM_D2MEM", 106, 9, 0},
    {"GFX_EA_MAM_D3MEM", 107, 9, 0},
    {"UTC_VML2_BANK_CACHE", 108, 14, 0},
    {"UTC_VML2_WALKER", 109, 14, 0},
    {"UTC_ATCL2_CACHE_2M_BANK", 110, 9, 0},
    {"UTC_ATCL2_CACHE_4K_BANK", 111, 14, 0},
};

// The last two columns are the shader engines and the instances to visit, so the row for 0x3a2
// with 4 and 6 causes 24 reads. Some registers, 0x5c6 for example, have no row in the field table:
// they are read like the others but add nothing to the totals.
constexpr gfx9_edc_counter gfx_v9_0_edc_counter_regs[] = {
    {0, 0x118e, 1, 1},
    {0, 0x118f, 1, 1},
    {0, 0x118a, 1, 1},
    {0, 0x1189, 1, 1},
    {0, 0x118d, 1, 1},
    {0, 0x118b, 1, 1},
    {0, 0x1192, 1, 1},
    {0, 0x1193, 1, 1},
    {0, 0x1191, 1, 1},
    {0, 0x5c5, 1, 1},
    {0, 0x5c6, 1, 1},
    {0, 0x5c7, 1, 1},
    {0, 0x445, 4, 1},
    {0, 0x3a2, 4, 6},
    {0, 0x3a4, 4, 16},
    {0, 0x3a5, 4, 16},
    {0, 0x3a3, 4, 16},
    {0, 0xb82, 1, 16},
    {0, 0x12b1, 4, 16},
    {0, 0xb17, 4, 16},
    {0, 0xb18, 4, 16},
    {0, 0x52e, 4, 16},
    {0, 0x32c, 4, 6},
    {0, 0x3a6, 4, 16},
    {0, 0x586, 4, 16},
    {0, 0x5cb, 1, 1},
    {0, 0x5cc, 1, 1},
    {0, 0x706, 1, 32},
    {0, 0x707, 1, 32},
    {0, 0xb60, 1, 72},
    {0, 0xb83, 1, 16},
    {0, 0xbc5, 1, 2},
    {0, 0x32d, 4, 6},
};
// After the register come SEC mask and shift, then DED mask and shift. Rows are matched by segment
// and offset, so their order affects only the order of log lines. A field is seen only if its
// register is also listed in the counter table above.
constexpr gfx9_edc_field gfx_v9_0_ras_fields[] = {
    {"CPC_SCRATCH", 0, 0x118e, 0xc, 2, 0x3, 0},
    {"CPC_UCODE", 0, 0x118f, 0xc, 2, 0x3, 0},
    {"CPF_ROQ_ME1", 0, 0x118a, 0x3, 0, 0x0, 0},
    {"CPF_ROQ_ME2", 0, 0x118a, 0xc, 2, 0x0, 0},
    {"CPF_TAG", 0, 0x1189, 0xc, 2, 0x3, 0},
    {"CPG_DMA_ROQ", 0, 0x118d, 0x3, 0, 0x0, 0},
    {"CPG_DMA_TAG", 0, 0x118d, 0x30, 4, 0xc, 2},
    {"CPG_TAG", 0, 0x118b, 0xc, 2, 0x3, 0},
    {"DC_CSINVOC", 0, 0x1192, 0x3, 0, 0x0, 0},
    {"DC_RESTORE", 0, 0x1193, 0x3, 0, 0x0, 0},
    {"DC_STATE", 0, 0x1191, 0x3, 0, 0x0, 0},
    {"GDS_MEM", 0, 0x5c5, 0x30, 4, 0x3, 0},
    {"GDS_INPUT_QUEUE", 0, 0x5c5, 0xc, 2, 0x0, 0},
    {"SPI_SR_MEM", 0, 0x445, 0x3, 0, 0x0, 0},
    {"SQC_DATA_CU0_WRITE_DATA_BUF", 0, 0x3a2, 0x3, 0, 0xc, 2},
    {"SQC_DATA_CU0_UTCL1_LFIFO", 0, 0x3a2, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_CU1_WRITE_DATA_BUF", 0, 0x3a2, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_CU1_UTCL1_LFIFO", 0, 0x3a2, 0x3000, 12, 0xc000, 14},
    {"SQC_DATA_CU2_WRITE_DATA_BUF", 0, 0x3a2, 0x30000, 16, 0xc0000, 18},
    {"SQC_DATA_CU2_UTCL1_LFIFO", 0, 0x3a2, 0x300000, 20, 0xc00000, 22},
    {"TCC_CACHE_DATA", 0, 0xb82, 0x3, 0, 0xc, 2},
    {"TCC_CACHE_DIRTY", 0, 0xb82, 0x30, 4, 0xc0, 6},
    {"TCC_HIGH_RATE_TAG", 0, 0xb82, 0x300, 8, 0xc00, 10},
    {"TCC_LOW_RATE_TAG", 0, 0xb82, 0x3000, 12, 0xc000, 14},
    {"TCC_SRC_FIFO", 0, 0xb82, 0x30000, 16, 0xc0000, 18},
    {"TCC_IN_USE_DEC", 0, 0xb82, 0x300000, 20, 0x0, 0},
    {"TCC_IN_USE_TRANSFER", 0, 0xb82, 0xc00000, 22, 0x0, 0},
    {"TCC_LATENCY_FIFO", 0, 0xb82, 0x3000000, 24, 0x0, 0},
    {"TCC_RETURN_DATA", 0, 0xb82, 0xc000000, 26, 0x0, 0},
    {"TCC_RETURN_CONTROL", 0, 0xb82, 0x30000000, 28, 0x0, 0},
    {"TCC_UC_ATOMIC_FIFO", 0, 0xb82, 0xc0000000, 30, 0x0, 0},
    {"TCP_CACHE_RAM", 0, 0xb18, 0x3, 0, 0xc, 2},
    {"TCP_LFIFO_RAM", 0, 0xb18, 0x30, 4, 0xc0, 6},
    {"TCP_CMD_FIFO", 0, 0xb18, 0x300, 8, 0x0, 0},
    {"TCP_VM_FIFO", 0, 0xb18, 0xc00, 10, 0x0, 0},
    {"TCP_DB_RAM", 0, 0xb18, 0xc000, 14, 0x0, 0},
    {"TCP_UTCL1_LFIFO0", 0, 0xb18, 0x30000, 16, 0xc0000, 18},
    {"TCP_UTCL1_LFIFO1", 0, 0xb18, 0x300000, 20, 0xc00000, 22},
    {"TD_SS_FIFO_LO", 0, 0x52e, 0x3, 0, 0xc, 2},
    {"TD_SS_FIFO_HI", 0, 0x52e, 0x30, 4, 0xc0, 6},
    {"TD_CS_FIFO", 0, 0x52e, 0x300, 8, 0x0, 0},
    {"SQC_INST_BANKA_TAG_RAM", 0, 0x32c, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKA_BANK_RAM", 0, 0x32c, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKA_TAG_RAM", 0, 0x32c, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKA_BANK_RAM", 0, 0x32c, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_BANKA_UTCL1_MISS_FIFO", 0, 0x32c, 0x30000, 16, 0x0, 0},
    {"SQC_INST_BANKA_MISS_FIFO", 0, 0x32c, 0xc0000, 18, 0x0, 0},
    {"SQC_DATA_BANKA_HIT_FIFO", 0, 0x32c, 0x300000, 20, 0x0, 0},
    {"SQC_DATA_BANKA_MISS_FIFO", 0, 0x32c, 0xc00000, 22, 0x0, 0},
    {"SQC_DATA_BANKA_DIRTY_BIT_RAM", 0, 0x32c, 0x3000000, 24, 0x0, 0},
    {"SQC_INST_UTCL1_LFIFO", 0, 0x32c, 0xc000000, 26, 0x30000000, 28},
    {"SQ_LDS_D", 0, 0x3a6, 0x3, 0, 0xc, 2},
    {"SQ_LDS_I", 0, 0x3a6, 0x30, 4, 0xc0, 6},
    {"SQ_SGPR", 0, 0x3a6, 0x300, 8, 0xc00, 10},
    {"SQ_VGPR0", 0, 0x3a6, 0x3000, 12, 0xc000, 14},
    {"SQ_VGPR1", 0, 0x3a6, 0x30000, 16, 0xc0000, 18},
    {"SQ_VGPR2", 0, 0x3a6, 0x300000, 20, 0xc00000, 22},
    {"SQ_VGPR3", 0, 0x3a6, 0x3000000, 24, 0xc000000, 26},
    {"TA_FS_DFIFO", 0, 0x586, 0x3, 0, 0xc, 2},
    {"TA_FS_AFIFO", 0, 0x586, 0x30, 4, 0x0, 0},
    {"TA_FL_LFIFO", 0, 0x586, 0xc0, 6, 0x0, 0},
    {"TA_FX_LFIFO", 0, 0x586, 0x300, 8, 0x0, 0},
    {"TA_FS_CFIFO", 0, 0x586, 0xc00, 10, 0x0, 0},
    {"GDS_ME0_CS_PIPE_MEM", 0, 0x5cb, 0x3, 0, 0xc, 2},
    {"GDS_OA_PHY_PHY_CMD_RAM_MEM", 0, 0x5cb, 0x30, 4, 0xc0, 6},
    {"GDS_OA_PHY_PHY_DATA_RAM_MEM", 0, 0x5cb, 0x300, 8, 0x0, 0},
    {"GDS_OA_PIPE_ME1_PIPE0_PIPE_MEM", 0, 0x5cc, 0x3, 0, 0xc, 2},
    {"GDS_OA_PIPE_ME1_PIPE1_PIPE_MEM", 0, 0x5cc, 0x30, 4, 0xc0, 6},
    {"GDS_OA_PIPE_ME1_PIPE2_PIPE_MEM", 0, 0x5cc, 0x300, 8, 0xc00, 10},
    {"GDS_OA_PIPE_ME1_PIPE3_PIPE_MEM", 0, 0x5cc, 0x3000, 12, 0xc000, 14},
    {"EA_DRAMRD_CMDMEM", 0, 0x706, 0x3, 0, 0xc, 2},
    {"EA_DRAMWR_CMDMEM", 0, 0x706, 0x30, 4, 0xc0, 6},
    {"EA_DRAMWR_DATAMEM", 0, 0x706, 0x300, 8, 0xc00, 10},
    {"EA_RRET_TAGMEM", 0, 0x706, 0x3000, 12, 0xc000, 14},
    {"EA_WRET_TAGMEM", 0, 0x706, 0x30000, 16, 0xc0000, 18},
    {"EA_DRAMRD_PAGEMEM", 0, 0x706, 0x300000, 20, 0x0, 0},
    {"EA_DRAMWR_PAGEMEM", 0, 0x706, 0xc00000, 22, 0x0, 0},
    {"EA_IORD_CMDMEM", 0, 0x706, 0x3000000, 24, 0x0, 0},
    {"EA_IOWR_CMDMEM", 0, 0x706, 0xc000000, 26, 0x0, 0},
    {"EA_IOWR_DATAMEM", 0, 0x706, 0x30000000, 28, 0x0, 0},
    {"GMIRD_CMDMEM", 0, 0x707, 0x3, 0, 0xc, 2},
    {"GMIWR_CMDMEM", 0, 0x707, 0x30, 4, 0xc0, 6},
    {"GMIWR_DATAMEM", 0, 0x707, 0x300, 8, 0xc00, 10},
    {"GMIRD_PAGEMEM", 0, 0x707, 0x3000, 12, 0x0, 0},
    {"GMIWR_PAGEMEM", 0, 0x707, 0xc000, 14, 0x0, 0},
    {"MAM_D0MEM", 0, 0x707, 0x30000, 16, 0x0, 0},
    {"MAM_D1MEM", 0, 0x707, 0xc0000, 18, 0x0, 0},
    {"MAM_D2MEM", 0, 0x707, 0x300000, 20, 0x0, 0},
    {"MAM_D3MEM", 0, 0x707, 0xc00000, 22, 0x0, 0},
    {"TCI_WRITE_RAM", 0, 0xb60, 0x3, 0, 0x0, 0},
    {"TCC_WRITE_RETURN", 0, 0xb83, 0x3, 0, 0x0, 0},
    {"TCC_WRITE_CACHE_READ", 0, 0xb83, 0xc, 2, 0x0, 0},
    {"TCC_SRC_FIFO_NEXT_RAM", 0, 0xb83, 0x30, 4, 0x0, 0},
    {"TCC_LATENCY_FIFO_NEXT_RAM", 0, 0xb83, 0xc0, 6, 0x0, 0},
    {"TCC_CACHE_TAG_PROBE_FIFO", 0, 0xb83, 0x300, 8, 0x0, 0},
    {"TCC_WRRET_TAG_WRITE_RETURN", 0, 0xb83, 0xc00, 10, 0x0, 0},
    {"TCC_ATOMIC_RETURN_BUFFER", 0, 0xb83, 0x3000, 12, 0x0, 0},
    {"TCA_HOLE_FIFO", 0, 0xbc5, 0x3, 0, 0x0, 0},
    {"TCA_REQ_FIFO", 0, 0xbc5, 0xc, 2, 0x0, 0},
    {"SQC_INST_BANKB_TAG_RAM", 0, 0x32d, 0x3, 0, 0xc, 2},
    {"SQC_INST_BANKB_BANK_RAM", 0, 0x32d, 0x30, 4, 0xc0, 6},
    {"SQC_DATA_BANKB_TAG_RAM", 0, 0x32d, 0x300, 8, 0xc00, 10},
    {"SQC_DATA_BANKB_BANK_RAM", 0, 0x32d, 0x3000, 12, 0xc000, 14},
    {"SQC_INST_BANKB_UTCL1_MISS_FIFO", 0, 0x32d, 0x30000, 16, 0x0, 0},
    {"SQC_INST_BANKB_MISS_FIFO", 0, 0x32d, 0xc0000, 18, 0x0, 0},
    {"SQC_DATA_BANKB_HIT_FIFO", 0, 0x32d, 0x300000, 20, 0x0, 0},
    {"SQC_DATA_BANKB_MISS_FIFO", 0, 0x32d, 0xc00000, 22, 0x0, 0},
    {"SQC_DATA_BANKB_DIRTY_BIT_RAM", 0, 0x32d, 0x3000000, 24, 0x0, 0},
};

// Position 6 of the shared list is passed over, so index 6 yields UTC_VML2_RDIF_LOG_FIFO at
// position 7. Larger indexes would give the same name and cannot run past the array.
void gfx9_walker_name(u32 index, char* buf, size_t size) {
  // The GFX9 walker: the six page-directory memories, then the log FIFO.
  snprintf(buf, size, "%s", gfx9_vml2_walker_names[index < 6 ? index : 7]);
}

// Columns are index register, count register, number of memories, SEC shift, DED shift and name
// function. The number of memories must suit the name function: 32 for the 4K cache is 2 banks of
// 2 ways of 8 memories.
constexpr gfx9_utc_group gfx_v9_0_utc_groups[] = {
    {0x860, 0x862, 16, 12, 14, gfx9_utc_vml2_bank_name},
    {0x861, 0x863, 7, 12, 14, gfx9_walker_name},
    {0x80f, 0x811, 4, 13, 0, gfx9_utc_atc_2m_name},
    {0x80e, 0x810, 32, 13, 15, gfx9_utc_atc_4k_name},
};

// One pair of flags serves every device, so each warning appears once for the whole driver and not
// once per device.
gfx9_ta_warned gfx_v9_0_inject_warned;

}  // namespace

size_t gfx_v9_0_ras_subblock_count() { return sizeof(ras_gfx_subblocks) / sizeof(ras_gfx_subblocks[0]); }

int gfx_v9_0_ras_error_inject(zeduve_device* adev, ras_inject_info* info) {
  const u32 index = info->head.sub_block_index;
  // The index is checked before the table is touched. Disabled RAS and an index past the last row
  // give the same -EINVAL.
  if (!gfx_v9_ras_enabled(adev) || index >= sizeof(ras_gfx_subblocks) / sizeof(ras_gfx_subblocks[0])) return -EINVAL;
  const ras_gfx_subblock& row = ras_gfx_subblocks[index];
  // Type 0 shares no bit with a mask and is refused here. For GFX_DC_STATE_ME1 (9 and 1), type 2
  // also fails here since 2 & 9 is 0, while type 8 passes this test and is refused by the driver
  // mask below.
  if (!(info->head.type & row.hw_supported_error_type)) {
    DRM_ERROR("GFX Subblock %s, hardware do not support type 0x%x\n", row.name, info->head.type);
    return -EPERM;
  }
  if (!(info->head.type & row.sw_supported_error_type)) {
    DRM_ERROR("GFX Subblock %s, driver do not support type 0x%x\n", row.name, info->head.type);
    return -EPERM;
  }
  return gfx9_ras_trigger(adev, info, row.ta_subblock, &gfx_v9_0_inject_warned);
}

// The 4 is the number of rows in gfx_v9_0_utc_groups. Adding a group means raising it here and in
// gfx_v9_0_reset_ras_error_count.
void gfx_v9_0_query_utc_edc_status(zeduve_device* adev, zeduve_ras_err_data* err_data) {
  gfx9_utc_walk(adev, gfx_v9_0_utc_groups, 4, err_data);
}

int gfx_v9_0_query_ras_error_count(zeduve_device* adev, zeduve_ras_err_data* err_data) {
  // On this path `err_data` is left as the caller passed it.
  if (!gfx_v9_ras_enabled(adev)) return -EINVAL;
  // Both walks below add to these totals, so they must start from zero or the counts of an earlier
  // query would be included again.
  err_data->ue_count = 0;
  err_data->ce_count = 0;
  // SEC counts go to ce_count and DED counts to ue_count. The two pointers have the same type, so
  // swapping them would compile and misreport silently.
  gfx9_edc_walk(adev, gfx_v9_0_edc_counter_regs, sizeof(gfx_v9_0_edc_counter_regs) / sizeof(gfx9_edc_counter),
                gfx_v9_0_ras_fields, sizeof(gfx_v9_0_ras_fields) / sizeof(gfx9_edc_field), gfx_v9_0_select_se_sh,
                &err_data->ce_count, &err_data->ue_count, false);
  gfx_v9_0_query_utc_edc_status(adev, err_data);
  return 0;
}

void gfx_v9_0_reset_ras_error_count(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev)) return;
  // Null totals choose the clearing mode and `false` makes it clear by reading. The field table is
  // passed but not consulted in this mode.
  gfx9_edc_walk(adev, gfx_v9_0_edc_counter_regs, sizeof(gfx_v9_0_edc_counter_regs) / sizeof(gfx9_edc_counter),
                gfx_v9_0_ras_fields, sizeof(gfx_v9_0_ras_fields) / sizeof(gfx9_edc_field), gfx_v9_0_select_se_sh,
                nullptr, nullptr, false);
  gfx9_utc_walk(adev, gfx_v9_0_utc_groups, 4, nullptr);
}

const zeduve_gfx_ras_funcs gfx_v9_0_ras_funcs = {
    .ras_late_init = zeduve_gfx_ras_late_init,
    .ras_fini = zeduve_gfx_ras_fini,
    .ras_error_inject = gfx_v9_0_ras_error_inject,
    .query_ras_error_count = gfx_v9_0_query_ras_error_count,
    .reset_ras_error_count = gfx_v9_0_reset_ras_error_count,
    .query_ras_error_status = nullptr,
    .reset_ras_error_status = nullptr,
    .enable_watchdog_timer = nullptr,
};

}  // namespace orv
