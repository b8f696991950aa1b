// The CIK family (chip types ZUVADIV to ZODUDEV): the IP-block lists, the
// common block "cik_common", the SoC operations and the PCIe link-speed
// raise, which the SI family reuses with its own link registers.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Fills the IP-block list: 0, or -22 for a chip type outside the family.
[[nodiscard]] int cik_set_ip_blocks(zeduve_device* adev);
extern const zeduve_ip_block_version cik_common_ip_block;
extern const zeduve_asic_funcs cik_asic_funcs;

// Bank select of the GFX and SDMA queues (register 0x391).
void cik_srbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid);

// The golden-register tables of a chip, in the order they are applied:
// {dword offset, AND mask, OR value} triples.  Fills up to `max` tables and
// gives their count (0 outside the family).  The machine model reads them to
// name the registers they touch.
struct golden_table_ref {
  const u32* words;
  u32 triples;
};
u32 cik_golden_tables(u32 chip, golden_table_ref* out, u32 max);
u32 si_golden_tables(u32 chip, golden_table_ref* out, u32 max);

// --- The PCIe link-speed raise ---------------------------------------------------------
// Where a family keeps its link registers: the speed control, width control
// and link control 4 registers in one indirect space, the link status 1 in
// the PCIE space.  CIK sleeps between equalization passes; SI busy-waits.
struct cik_pcie_link {
  u32 (*rreg)(zeduve_device* adev, u32 reg);
  void (*wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 speed_cntl, width_cntl, cntl4;
  u32 status1;
  bool busy_wait;
};
extern const cik_pcie_link cik_link_regs;
// Raises the link to gen 3 or gen 2 as the link-speed support mask allows;
// does nothing on an APU, on the root bus, or with the gen 2 setting 0.
// Sleeps (or busy-waits) up to a second; runs on the start-up thread.
void cik_pcie_gen3_enable(zeduve_device* adev, const cik_pcie_link& link);

// --- Pieces SI shares -------------------------------------------------------------------
// One entry of a register-read table: the offset and whether it is cached
// per shader engine and array.
struct cik_allowed_reg {
  u32 reg;
  bool indexed;
};
// The register-read service over a table: -22 for an offset outside it (or a
// shader engine or array index past the cache); cached values for the
// memory-arbiter, address and tile registers.
int cik_read_register_table(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value,
                            const cik_allowed_reg* table, u32 count);
// The PCI-configuration reset and the wait for the memory-size register: 0,
// or -22 when it still reads all ones after the time-out.  The caller marks
// the engine hung around it.
int cik_pci_config_reset_wait(zeduve_device* adev);
// Writes 1 to the HDP flush (0x1520) or invalidate (0xBCC) register, or
// emits the write on the ring when the ring can.
void cik_flush_hdp(zeduve_device* adev, zeduve_ring* ring);
void cik_invalidate_hdp(zeduve_device* adev, zeduve_ring* ring);
u32 cik_get_config_memsize(zeduve_device* adev);
// Samples the PCIe transmit counters for one second (counter registers in
// the PCIE space; control, select, count 0, count 1).
void cik_sample_pcie_usage(zeduve_device* adev, u32 cntl, u32 sel, u32 c0, u32 c1, u64* count0, u64* count1);
// An index/data pair with interrupts masked around the two accesses.
u32 cik_pair_read(zeduve_device* adev, spinlock_t* lock, u32 index, u32 data, u32 reg);
void cik_pair_write(zeduve_device* adev, spinlock_t* lock, u32 index, u32 data, u32 reg, u32 v);
// The UVD context pair (9-bit address), the same on both families.
u32 cik_uvd_ctx_rreg(zeduve_device* adev, u32 reg);
void cik_uvd_ctx_wreg(zeduve_device* adev, u32 reg, u32 v);
// Reads (length + 3) / 4 dwords from a ROM data register into the buffer;
// the last dword stores only the bytes that remain, so a length that is not
// a multiple of 4 never writes past the buffer.
void cik_read_rom_dwords(zeduve_device* adev, u32 data_reg, u8* bios, u32 length_bytes);
// Whether the bridge above the GPU has clock power management in its link
// capabilities (false on the root bus).
bool cik_bridge_has_clock_pm(zeduve_device* adev);
// Read-modify-write of an indirect register: clear then set, written only
// when the value changes.
void cik_rmw(zeduve_device* adev, u32 (*rreg)(zeduve_device*, u32), void (*wreg)(zeduve_device*, u32, u32), u32 reg,
             u32 clear, u32 set);

}  // namespace orv
