// Register access of the device record: 32-bit and 8-bit register accesses
// by offset, the index/data pairs, VRAM through the memory window, doorbells,
// write-back slots, golden-register tables and the configuration reset.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/io.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

namespace orv {

namespace {
constexpr const char* kDeviceSource = "drivers/gpu/drm/dov/zeduve/zeduve_device";

// The offset is in bytes, so callers holding a dword register number multiply it by 4 first. No
// bounds are checked here; the range test belongs to the caller.
inline volatile u8* reg_addr(zeduve_device* adev, u32 byte_offset) {
  return static_cast<volatile u8*>(adev->rmmio) + byte_offset;
}
}  // namespace

// --- 32-bit and 8-bit registers -----------------------------------------------------

u32 zeduve_device_rreg(zeduve_device* adev, u32 reg, u32 acc_flags) {
  // With hardware access off, the read yields 0, which a caller cannot tell from a register that
  // really holds 0.
  if (adev->no_hw_access) return 0;
  // Widening before the multiply keeps the range test honest: reg 0x40000000 compares as
  // 0x100000000 instead of wrapping to 0 and passing as in range.
  const u64 byte = u64{reg} * 4;
  if (byte < adev->rmmio_size) {
    // The trylock comes last, so reset_sem is held only when the KIQ path is taken, and up_read
    // stays paired with it. If the semaphore cannot be taken at once, the access does not wait but
    // falls through to the direct register read.
    if (!(acc_flags & ZEDUVE_REGS_NO_KIQ) && zeduve_sriov_runtime(adev) && down_read_trylock(&adev->reset_sem)) {
      const u32 v = zeduve_kiq_rreg(adev, reg);
      up_read(&adev->reset_sem);
      return v;
    }
    return readl(reg_addr(adev, static_cast<u32>(byte)));
  }
  // Registers past the mapped aperture go through the per-device callback, which takes a byte
  // offset, whereas zeduve_kiq_rreg above takes the dword number.
  return adev->pcie_rreg(adev, static_cast<u32>(byte));
}

// Mirrors zeduve_device_rreg: KIQ under SR-IOV runtime when reset_sem is free, a direct store
// inside the aperture otherwise, and pcie_wreg beyond it. With no_hw_access set the value is
// silently dropped.
void zeduve_device_wreg(zeduve_device* adev, u32 reg, u32 v, u32 acc_flags) {
  if (adev->no_hw_access) return;
  const u64 byte = u64{reg} * 4;
  if (byte < adev->rmmio_size) {
    if (!(acc_flags & ZEDUVE_REGS_NO_KIQ) && zeduve_sriov_runtime(adev) && down_read_trylock(&adev->reset_sem)) {
      zeduve_kiq_wreg(adev, reg, v);
      up_read(&adev->reset_sem);
      return;
    }
    writel(v, reg_addr(adev, static_cast<u32>(byte)));
    return;
  }
  adev->pcie_wreg(adev, static_cast<u32>(byte), v);
}

// Here offset counts bytes, not dwords. There is no pcie fallback as in the 32-bit path, so an
// offset outside the aperture is treated as a driver bug.
u8 zeduve_device_read_reg8(zeduve_device* adev, u32 offset) {
  if (adev->no_hw_access) return 0;
  if (offset >= adev->rmmio_size) bug_at(kDeviceSource, __LINE__);
  return readb(reg_addr(adev, offset));
}

void zeduve_device_write_reg8(zeduve_device* adev, u32 offset, u8 value) {
  if (adev->no_hw_access) return;
  if (offset >= adev->rmmio_size) bug_at(kDeviceSource, __LINE__);
  writeb(value, reg_addr(adev, offset));
}

// No block of this system names a register the RLC guards, so every write
// goes straight to the aperture.
void zeduve_device_write_reg_mmio_rlc(zeduve_device* adev, u32 reg, u32 v) {
  if (adev->no_hw_access) return;
  // Unlike zeduve_device_wreg there is no KIQ branch, even under SR-IOV runtime; registers past
  // the aperture still go to pcie_wreg.
  if (u64{reg} * 4 < adev->rmmio_size) writel(v, reg_addr(adev, reg * 4));
  else adev->pcie_wreg(adev, reg * 4, v);
}

// --- Index/data pairs ------------------------------------------------------------------

u32 zeduve_device_indirect_rreg(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr_) {
  // Index and data form one shared window, so pcie_idx_lock must cover the whole
  // select-then-access sequence; otherwise another user could move the index in between and this
  // read would return a different register. pcie_index and pcie_data are dword numbers that must
  // lie inside the mapped aperture, while reg_addr_ is passed to the index register unchanged.
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  volatile u8* index = reg_addr(adev, pcie_index * 4);
  volatile u8* data = reg_addr(adev, pcie_data * 4);
  // Reading the index back pushes the posted write out to the device before the data register is
  // touched.
  writel(reg_addr_, index);
  (void)readl(index);
  const u32 v = readl(data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return v;
}

void zeduve_device_indirect_wreg(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr_, u32 reg_data) {
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  volatile u8* index = reg_addr(adev, pcie_index * 4);
  volatile u8* data = reg_addr(adev, pcie_data * 4);
  writel(reg_addr_, index);
  (void)readl(index);
  // The read back of data likewise forces the store to complete before the lock is dropped and
  // another caller can change the index.
  writel(reg_data, data);
  (void)readl(data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}

// Reads the low half at reg_addr_ and the high half at reg_addr_ + 4 under one lock hold, so no
// other indirect access gets between them. Halves of 0x89abcdef and 0x01234567 give
// 0x0123456789abcdef.
u64 zeduve_device_indirect_rreg64(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr_) {
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  volatile u8* index = reg_addr(adev, pcie_index * 4);
  volatile u8* data = reg_addr(adev, pcie_data * 4);
  writel(reg_addr_, index);
  (void)readl(index);
  u64 v = readl(data);
  writel(reg_addr_ + 4, index);
  (void)readl(index);
  v |= u64{readl(data)} << 32;
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return v;
}

void zeduve_device_indirect_wreg64(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr_,
                                   u64 reg_data) {
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  volatile u8* index = reg_addr(adev, pcie_index * 4);
  volatile u8* data = reg_addr(adev, pcie_data * 4);
  writel(reg_addr_, index);
  (void)readl(index);
  // The low half is written first, then the index moves on by 4 for the high half; the two stores
  // are separate, so the device sees them one after the other.
  writel(static_cast<u32>(reg_data), data);
  (void)readl(data);
  writel(reg_addr_ + 4, index);
  (void)readl(index);
  writel(static_cast<u32>(reg_data >> 32), data);
  (void)readl(data);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}

// --- VRAM through the memory window -----------------------------------------------------

void zeduve_device_vram_access_mmio(zeduve_device* adev, u64 pos, u32* buf, size_t size, bool write) {
  // Copies size bytes between buf and VRAM, one dword per step. If the device has been unplugged
  // it returns at once, leaving buf untouched on a read.
  int idx;
  if (!drm_dev_unplug_enter(adev_to_drm(adev), &idx)) return;
  // The window moves whole dwords, so both position and length must be multiples of 4.
  BUG_ON((pos & 3) || (size & 3));
  u32 flags;
  // The lock protects the index/data sequence and also last_mm_index, which must match what
  // MM_INDEX_HI holds. ZEDUVE_REGS_NO_KIQ keeps every access in the loop off the KIQ path while
  // the spinlock is held.
  spin_lock_irqsave(&adev->mmio_idx_lock, flags);
  for (const u64 last = pos + size; pos < last; pos += 4, ++buf) {
    const u32 low = static_cast<u32>(pos) | regs::MM_INDEX_VRAM;
    // Position bits from 31 upwards go to the high index. For pos 0x7ffffffc and size 8, the first
    // dword uses hi 0 and the second, at 0x80000000, uses hi 1.
    const u64 hi = pos >> 31;
    zeduve_device_wreg(adev, regs::mmMM_INDEX, low, ZEDUVE_REGS_NO_KIQ);
    // The high part rarely changes within a copy, so it is rewritten only when it differs from the
    // cached value.
    if (hi != adev->last_mm_index) {
      zeduve_device_wreg(adev, regs::mmMM_INDEX_HI, static_cast<u32>(hi), ZEDUVE_REGS_NO_KIQ);
      adev->last_mm_index = hi;
    }
    if (write) zeduve_device_wreg(adev, regs::mmMM_DATA, *buf, ZEDUVE_REGS_NO_KIQ);
    else *buf = zeduve_device_rreg(adev, regs::mmMM_DATA, ZEDUVE_REGS_NO_KIQ);
  }
  spin_unlock_irqrestore(&adev->mmio_idx_lock, flags);
  drm_dev_unplug_exit(idx);
}

// The CPU view of VRAM is never mapped in this 32-bit system.
size_t zeduve_device_aper_access(zeduve_device*, u64, void*, size_t, bool) { return 0; }

void zeduve_device_vram_access(zeduve_device* adev, u64 pos, u32* buf, size_t size, bool write) {
  // The aperture copy reports how many bytes it handled, and the window takes the rest. With a
  // count of 0 the whole request goes through the window; buf advances by count / 4 because it
  // points to dwords.
  const size_t count = zeduve_device_aper_access(adev, pos, buf, size, write);
  size -= count;
  if (size) zeduve_device_vram_access_mmio(adev, pos + count, buf + count / 4, size, write);
}

// --- Doorbells ------------------------------------------------------------------------------

u32 zeduve_device_read_doorbell(zeduve_device* adev, u32 index) {
  if (adev->no_hw_access) return 0;
  // An index out of range is logged and reads as 0, the same result as with hardware access off.
  if (index < adev->doorbell.num_doorbells) return readl(adev->doorbell.ptr + index);
  DRM_ERROR("reading beyond doorbell aperture: 0x%08x!\n", index);
  return 0;
}

void zeduve_device_write_doorbell(zeduve_device* adev, u32 index, u32 v) {
  if (adev->no_hw_access) return;
  if (index < adev->doorbell.num_doorbells) writel(v, adev->doorbell.ptr + index);
  else DRM_ERROR("writing beyond doorbell aperture: 0x%08x!\n", index);
}

// The index counts the same slots as in the 32-bit accessors, so neighbouring 64-bit doorbells are
// two indices apart.
u64 zeduve_device_read_doorbell64(zeduve_device* adev, u32 index) {
  if (adev->no_hw_access) return 0;
  if (index < adev->doorbell.num_doorbells) return readq(adev->doorbell.ptr + index);
  DRM_ERROR("reading beyond doorbell aperture: 0x%08x!\n", index);
  return 0;
}

// One 64-bit store covering slots index and index + 1.
void zeduve_device_write_doorbell64(zeduve_device* adev, u32 index, u64 v) {
  if (adev->no_hw_access) return;
  if (index < adev->doorbell.num_doorbells) writeq(v, adev->doorbell.ptr + index);
  else DRM_ERROR("writing beyond doorbell aperture: 0x%08x!\n", index);
}

// --- Write-back slots -------------------------------------------------------------------------

int zeduve_device_wb_init(zeduve_device* adev) {
  // An existing buffer makes a repeated call succeed without clearing slots already in use.
  if (adev->wb.wb_obj) return 0;
  void* cpu = nullptr;
  const int r = zeduve_bo_create_kernel(adev, ZEDUVE_MAX_WB * sizeof(u32) * 8, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_GTT,
                                        &adev->wb.wb_obj, &adev->wb.gpu_addr, &cpu);
  if (r) {
    printk(KERN_WARNING "zeduve: (%d) create WB bo failed\n", r);
    return r;
  }
  adev->wb.wb = static_cast<volatile u32*>(cpu);
  adev->wb.num_wb = ZEDUVE_MAX_WB;
  bitmap_zero(adev->wb.used, ZEDUVE_MAX_WB);
  memset(cpu, 0, ZEDUVE_MAX_WB * sizeof(u32) * 8);
  return 0;
}

void zeduve_device_wb_fini(zeduve_device* adev) {
  if (!adev->wb.wb_obj) return;
  void* cpu = const_cast<u32*>(adev->wb.wb);
  zeduve_bo_free_kernel(&adev->wb.wb_obj, &adev->wb.gpu_addr, &cpu);
  // With num_wb at 0, later allocations fail with -EINVAL and late frees are ignored, until
  // zeduve_device_wb_init runs again.
  adev->wb.wb = nullptr;
  adev->wb.num_wb = 0;
}

// Hands out a dword offset into the buffer, not a slot number: each slot spans 8 dwords, so slot 3
// is returned as 24. The search and the non-atomic set are separate steps, so callers must not run
// this concurrently with itself or with zeduve_device_wb_free.
int zeduve_device_wb_alloc(zeduve_device* adev, u32* wb) {
  const unsigned long slot = find_first_zero_bit(adev->wb.used, adev->wb.num_wb);
  if (slot >= adev->wb.num_wb) return -EINVAL;
  __set_bit(slot, adev->wb.used);
  *wb = static_cast<u32>(slot) * 8;
  return 0;
}

void zeduve_device_wb_free(zeduve_device* adev, u32 wb) {
  // Turns the dword offset back into its slot number, 24 becoming 3.
  wb >>= 3;
  if (wb < adev->wb.num_wb) __clear_bit(wb, adev->wb.used);
}

// --- Golden registers, configuration reset, small queries --------------------------------------

void zeduve_device_program_register_sequence(zeduve_device* adev, const u32* registers, u32 array_size) {
  // The table consists of triples of register, AND mask and OR mask. A length that is not a
  // multiple of 3 rejects the whole table before anything is written.
  if (array_size == 0 || array_size % 3) return;
  for (u32 i = 0; i < array_size; i += 3) {
    const u32 reg = registers[i];
    const u32 and_mask = registers[i + 1];
    const u32 or_mask = registers[i + 2];
    u32 tmp;
    // A full mask replaces every bit, so the register need not be read first.
    if (and_mask == 0xffffffffu) {
      tmp = or_mask;
    } else {
      tmp = zeduve_device_rreg(adev, reg, 0);
      // With a register value of 0x11223344, AND mask 0x0000ff00 and OR mask 0x00015500, clearing
      // leaves 0x11220044. Families above 140 then get 0x11225544, while the others also take the
      // stray bit outside the mask and get 0x11235544.
      tmp &= ~and_mask;
      tmp |= adev->family > 140 ? (or_mask & and_mask) : or_mask;   // SOC15 and NV mask the value
    }
    zeduve_device_wreg(adev, reg, tmp, 0);
  }
}

void zeduve_device_pci_config_reset(zeduve_device* adev) {
  (void)pci_write_config_dword(adev->pdev, regs::PCI_CONFIG_RESET_OFFSET, regs::PCI_CONFIG_RESET_VALUE);
}

int zeduve_device_resize_vram_bar(zeduve_device*) { return 0; }
bool zeduve_device_skip_hw_access(zeduve_device* adev) { return adev->no_hw_access; }
bool zeduve_device_supports_powershare(zeduve_device*) { return false; }

bool zeduve_device_has_switchable_graphics(drm_device* dev) { return drm_to_adev(dev)->flags & ZEDUVE_IS_PX; }
bool zeduve_device_can_power_off_bus(drm_device* dev) { return drm_to_adev(dev)->bus_power_resource; }
bool zeduve_device_has_baco(drm_device* dev) {
  zeduve_device* adev = drm_to_adev(dev);
  // A missing function table or callback counts as no support.
  return adev->asic_funcs && adev->asic_funcs->supports_baco && adev->asic_funcs->supports_baco(adev);
}

void zeduve_device_flush_hdp(zeduve_device* adev, zeduve_ring* ring) {
  if (adev->xgmi_connected_to_cpu) return;
  // A ring able to emit the flush takes priority, which places it in that ring's command stream.
  // Otherwise the ASIC callback is tried, then the HDP one, and with neither present nothing
  // happens.
  if (ring && ring->funcs && ring->funcs->emit_hdp_flush) {
    ring->funcs->emit_hdp_flush(ring);
    return;
  }
  if (adev->asic_funcs && adev->asic_funcs->flush_hdp) adev->asic_funcs->flush_hdp(adev, ring);
  else if (adev->hdp_funcs && adev->hdp_funcs->flush_hdp) adev->hdp_funcs->flush_hdp(adev, ring);
}

void zeduve_device_invalidate_hdp(zeduve_device* adev, zeduve_ring* ring) {
  if (adev->xgmi_connected_to_cpu) return;
  // Same fallback order as the flush, but with no ring-emitted variant; ring is merely passed on
  // to the callback.
  if (adev->asic_funcs && adev->asic_funcs->invalidate_hdp) adev->asic_funcs->invalidate_hdp(adev, ring);
  else if (adev->hdp_funcs && adev->hdp_funcs->invalidate_hdp) adev->hdp_funcs->invalidate_hdp(adev, ring);
}

// --- Placeholder accessors -----------------------------------------------------------------------

u32 zeduve_device_invalid_read(zeduve_device*, u32 reg) {
  // The register number is logged before bug_at so the report shows which access reached an
  // accessor that was never set up.
  DRM_ERROR("Invalid callback to read register 0x%04X\n", reg);
  bug_at(kDeviceSource, __LINE__);
}

void zeduve_device_invalid_write(zeduve_device*, u32 reg, u32 v) {
  DRM_ERROR("Invalid callback to write register 0x%04X with 0x%08X\n", reg, v);
  bug_at(kDeviceSource, __LINE__);
}

u64 zeduve_device_invalid_read64(zeduve_device*, u32 reg) {
  DRM_ERROR("Invalid callback to read 64 bit register 0x%04X\n", reg);
  bug_at(kDeviceSource, __LINE__);
}

void zeduve_device_invalid_write64(zeduve_device*, u32 reg, u64 v) {
  DRM_ERROR("Invalid callback to write 64 bit register 0x%04X with 0x%08llX\n", reg, static_cast<unsigned long long>(v));
  bug_at(kDeviceSource, __LINE__);
}

// The block comes first in the parameters but second in the message.
u32 zeduve_device_invalid_block_read(zeduve_device*, u32 block, u32 reg) {
  DRM_ERROR("Invalid callback to read register 0x%04X in block 0x%04X\n", reg, block);
  bug_at(kDeviceSource, __LINE__);
}

void zeduve_device_invalid_block_write(zeduve_device*, u32 block, u32 reg, u32 v) {
  DRM_ERROR("Invalid block callback to write register 0x%04X in block 0x%04X with 0x%08X\n", reg, block, v);
  bug_at(kDeviceSource, __LINE__);
}

}  // namespace orv
