// The memory controller of the VI family (GMC 8): the single VM hub through
// the legacy VM registers, the MC sequencer firmware of Vivur and Deduzuv,
// the GART in context 0, process VMs in contexts 1-15, fault decoding from
// the context-1 fault registers, soft reset and MC clock gating.  The
// helpers of gmc_legacy.h serve GMC 7 and 6 as well.
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ih_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/firmware.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// The VM-fault stop setting of every memory-controller generation: 0 never,
// 1 after the first fault, 2 always.
constinit int zeduve_vm_fault_stop = 0;

// ---- Shared helpers --------------------------------------------------------------

int gmc_legacy_mc_image_parse(const firmware* fw, gmc_legacy_mc_image* out) {
  // The null test must come first because the header is read from fw->data right after. A nonzero
  // result of the header check means the file was rejected.
  if (!fw || zeduve_ucode_check_header(fw, ZEDUVE_UCODE_KIND_MC)) return -EINVAL;
  const auto* h = reinterpret_cast<const mc_firmware_header_v1_0*>(fw->data);
  // The cast above assumes the layout of major version 1, so a file with another major version is
  // refused before its MC fields are used.
  if (h->header.header_version_major != 1) return -EINVAL;
  // The header check saw both arrays inside the file; the pair array must
  // also hold whole pairs and the ucode whole words, or the upload would
  // read past what the file gives.
  if (h->io_debug_size_bytes % 8 || h->io_debug_array_offset_bytes % 4 || h->header.ucode_size_bytes % 4 ||
      h->header.ucode_array_offset_bytes % 4) {
    // One message covers both arrays. If both are misaligned, the io_debug field is the one named.
    DRM_ERROR("firmware header field %s points outside the file (%u bytes)\n",
              h->io_debug_size_bytes % 8 || h->io_debug_array_offset_bytes % 4 ? "io_debug_array_offset_bytes"
                                                                                 : "ucode_array_offset_bytes",
              fw->size);
    // On an error return the output record has not been written, so callers must test the result
    // before using it.
    return -EINVAL;
  }
  // The two pointers lead into the firmware buffer itself; nothing is copied. The record must not
  // be used after release_firmware on the image.
  out->io_debug = reinterpret_cast<const u32*>(fw->data + h->io_debug_array_offset_bytes);
  // A pair is two 32-bit words, so a size of 64 bytes gives 8 pairs. The remainder test above
  // guarantees that nothing is cut off here.
  out->io_debug_pairs = h->io_debug_size_bytes / 8;
  out->ucode = reinterpret_cast<const u32*>(fw->data + h->header.ucode_array_offset_bytes);
  out->ucode_words = h->header.ucode_size_bytes / 4;
  out->version = h->header.ucode_version;
  return 0;
}

// Fetches the image and checks it once, so that a bad file fails software init and not the later
// upload. After an error mc_fw is null, a state that both the teardown and the upload test for or
// accept.
int gmc_legacy_load_mc_fw(zeduve_device* adev, const char* chip, const char* who, const char* tail) {
  char name[40];
  snprintf(name, sizeof(name), "zeduve/%s_mc.bin", chip);
  int r = request_firmware(&adev->gmc.mc_fw, name, adev->dev);
  if (!r) {
    gmc_legacy_mc_image img;
    // The parse serves only as a check at this point. The local record is thrown away, and
    // gmc_legacy_mc_load_microcode parses the image again.
    r = gmc_legacy_mc_image_parse(adev->gmc.mc_fw, &img);
  }
  if (r) {
    dev_err(adev->dev, "zeduve: %s: Failed to load firmware \"%s\"\n", who, name);
    release_firmware(adev->gmc.mc_fw);
    // Clearing the pointer keeps gmc_legacy_sw_fini from releasing the same image a second time.
    adev->gmc.mc_fw = nullptr;
    dev_err(adev->dev, "%s\n", tail);
  }
  return r;
}

namespace {

// The two flags let the upload orders share this code: one order writes both parts in a single
// call, the other puts the reset between them.
void write_pairs_and(zeduve_device* adev, const gmc_legacy_mc_image& img, bool pairs, bool ucode) {
  if (pairs)
    for (u32 i = 0; i < img.io_debug_pairs; ++i) {
      // The index write selects where the following data write lands, so the two must stay
      // adjacent and in this order. Pair 0 is words 0 and 1, pair 1 is words 2 and 3. The ucode
      // below goes word by word into one single register instead, so its order matters too.
      WREG32(mmMC_SEQ_IO_DEBUG_INDEX, img.io_debug[2 * i]);
      WREG32(mmMC_SEQ_IO_DEBUG_DATA, img.io_debug[2 * i + 1]);
    }
  if (ucode)
    for (u32 i = 0; i < img.ucode_words; ++i) WREG32(mmMC_SEQ_SUP_PGM, img.ucode[i]);
}

// Ends the upload by resetting the sequencer, stepping it to active and then letting it run. The
// run bit comes last, after the complete program has been written.
void back_to_active(zeduve_device* adev) {
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_RESET);
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_ACTIVE_STEP);
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_RUN);
}

// Polls `reg` until `bit` is set, once per microsecond up to the time-out.
void wait_bit(zeduve_device* adev, u32 reg, u32 bit) {
  // A time-out just ends the wait without a result, so slow training does not turn the firmware
  // load into an error.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (RREG32(reg) & bit) return;
    udelay(1);
  }
}

}  // namespace

void gmc_legacy_upload_train_wakeup(zeduve_device* adev, const gmc_legacy_mc_image& img) {
  // A sequencer that is already running keeps its program. Writing to it would disturb live
  // memory, so the function returns before the first write.
  if (RREG32(mmMC_SEQ_SUP_CNTL) & MC_SEQ_SUP_CNTL_RUN) return;
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_RESET);
  // The program memory must be opened for writing before the ucode goes in; back_to_active closes
  // the sequence afterwards.
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_WRITABLE);
  write_pairs_and(adev, img, true, true);
  back_to_active(adev);
  // The two training bits are awaited one after the other, each with its own full time-out, so the
  // worst case is twice usec_timeout.
  wait_bit(adev, mmMC_SEQ_TRAIN_WAKEUP_CNTL, MC_SEQ_TRAIN_WAKEUP_D0);
  wait_bit(adev, mmMC_SEQ_TRAIN_WAKEUP_CNTL, MC_SEQ_TRAIN_WAKEUP_D1);
}

// A single read of the status register, without waiting. One busy bit of either group is enough to
// answer false.
bool gmc_legacy_is_idle(zeduve_device* adev) {
  return !(RREG32(mmSRBM_STATUS) & (SRBM_STATUS_VMC_BUSY | SRBM_STATUS_MC_BUSY_MASK));
}

// The status is read before the first delay, so an idle controller returns at once. The mask
// decides which busy bits count, and it differs between GMC 8 and the older generations.
int gmc_legacy_wait_for_idle(zeduve_device* adev, u32 mask) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (!(RREG32(mmSRBM_STATUS) & mask)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Only the given bits of context 1 change. Callers pass the mask from gmc_legacy_fault_defaults,
// so that switching on and off touches the same set.
void gmc_legacy_set_fault_enable_default(zeduve_device* adev, u32 bits, bool enable) {
  const u32 v = RREG32(mmVM_CONTEXT1_CNTL);
  WREG32(mmVM_CONTEXT1_CNTL, enable ? v | bits : v & ~bits);
}
// GMC 8's own name of the fault-default switch (the shared one above).
constexpr auto gmc_v8_0_set_fault_enable_default = gmc_legacy_set_fault_enable_default;

void gmc_legacy_set_prt(zeduve_device* adev, bool enable, u32 cntl_bits) {
  // The flag limits the warning to the first enable on a device; disabling does not reset it.
  if (enable && !adev->gmc.prt_warned) {
    dev_warn(adev->dev, "zeduve: Disabling VM faults because of PRT request!\n");
    adev->gmc.prt_warned = true;
  }
  const u32 c = RREG32(mmVM_PRT_CNTL);
  WREG32(mmVM_PRT_CNTL, enable ? c | cntl_bits : c & ~cntl_bits);
  // Enabled, the range runs from page 512 to max_pfn - 512, leaving out 512 pages at the bottom;
  // with a max_pfn of 0x1000000 the high value is 0xFFFE00. Disabled, the low end 0x0FFFFFFF lies
  // above the high end 0, so the range is empty.
  const u32 low = enable ? 512 : 0x0FFFFFFF;
  const u32 high = enable ? static_cast<u32>(adev->vm_manager.max_pfn - 512) : 0;
  // The four apertures get identical bounds. Their low registers are consecutive, and so are their
  // high registers.
  for (u32 i = 0; i < 4; ++i) {
    WREG32(mmVM_PRT_APERTURE0_LOW_ADDR + i, low);
    WREG32(mmVM_PRT_APERTURE0_HIGH_ADDR + i, high);
  }
}

// The request register takes one bit per VMID, so VMID 3 writes 0x8. The last two arguments are
// ignored, and the function returns without reading the response.
void gmc_legacy_flush_gpu_tlb(zeduve_device* adev, u32 vmid, u32, u32) { WREG32(mmVM_INVALIDATE_REQUEST, 1u << vmid); }

u32 gmc_legacy_get_vbios_fb_size(zeduve_device* adev) {
  // While VGA mode is on, a fixed 9 MB is reported, since the viewport register is not used for
  // the size in that case.
  if (RREG32(mmD1VGA_CONTROL) & 1) return 9 * 1024 * 1024;
  const u32 v = RREG32(mmVIEWPORT_SIZE);
  // Both dimensions are 14 bits wide and a pixel takes 4 bytes: 1920 by 1080 gives 8294400 bytes.
  // Even the largest value, 16383 by 16383, stays below 2 GB and fits 32 bits.
  return (v & 0x3FFF) * ((v >> 16) & 0x3FFF) * 4;
}

// Returns the bits that send a faulting access to the default page. GMC 8 has its own mask; GMC 6
// and 7 share the other one.
u32 gmc_legacy_fault_defaults(gmc_legacy_gen g) {
  return g == gmc_legacy_gen::v8 ? VM_CONTEXT_CNTL_FAULT_DEFAULTS7 : VM_CONTEXT_CNTL_FAULT_DEFAULTS6;
}
u32 gmc_legacy_fault_intrs(gmc_legacy_gen g) {
  return g == gmc_legacy_gen::v8 ? VM_CONTEXT_CNTL_FAULT_INTRS7 : VM_CONTEXT_CNTL_FAULT_INTRS6;
}
u32 gmc_legacy_idle_mask(gmc_legacy_gen g) {
  return g == gmc_legacy_gen::v8 ? SRBM_STATUS_GMC_IDLE_MASK : SRBM_STATUS_GMC7_IDLE_MASK;
}

void gmc_legacy_mc_stop(zeduve_device* adev, u32 idle_mask) {
  (void)gmc_legacy_wait_for_idle(adev, idle_mask);
  const u32 b = RREG32(mmMC_SHARED_BLACKOUT_CNTL);
  // Field value 1 means the blackout is already on, and then both writes are skipped. Otherwise
  // access to the framebuffer is closed before the blackout starts, so that no new requests
  // arrive; a register value of 0x10 becomes 0x11.
  if ((b & 7) != 1) {
    WREG32(mmBIF_FB_EN, 0);
    WREG32(mmMC_SHARED_BLACKOUT_CNTL, (b & ~7u) | 1);
  }
  // The delay applies on both paths, giving requests under way time to drain before the caller
  // resets anything.
  udelay(100);
}

void gmc_legacy_mc_resume(zeduve_device* adev) {
  // The undoing runs in reverse order: the blackout is lifted first, and only then is framebuffer
  // access opened again.
  WREG32(mmMC_SHARED_BLACKOUT_CNTL, RREG32(mmMC_SHARED_BLACKOUT_CNTL) & ~7u);
  WREG32(mmBIF_FB_EN, 3);
}

// Raises the reset bits, holds them and lowers them again. Each write is followed by a read of the
// same register, which pushes the write out to the device so that the 50 microseconds really count
// from there.
void gmc_legacy_srbm_pulse(zeduve_device* adev, u32 mask) {
  u32 tmp = RREG32(mmSRBM_SOFT_RESET) | mask;
  dev_info(adev->dev, "zeduve: SRBM_SOFT_RESET=0x%08X\n", tmp);
  WREG32(mmSRBM_SOFT_RESET, tmp);
  (void)RREG32(mmSRBM_SOFT_RESET);
  udelay(50);
  // Only the requested bits are lowered; other bits that were set in the register before stay set.
  tmp &= ~mask;
  WREG32(mmSRBM_SOFT_RESET, tmp);
  (void)RREG32(mmSRBM_SOFT_RESET);
  udelay(50);
}

namespace {
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
// A time-out is only logged, and the caller carries on with its programming.
void wait_idle_warn(zeduve_device* adev, u32 mask, const char* msg) {
  if (gmc_legacy_wait_for_idle(adev, mask)) dev_warn(adev->dev, "%s", msg);
}
}  // namespace

u32 gmc_legacy_soft_reset_mask(zeduve_device* adev) {
  const u32 s = RREG32(mmSRBM_STATUS);
  u32 mask = 0;
  if (s & SRBM_STATUS_VMC_BUSY) mask |= SRBM_SOFT_RESET_VMC;
  // An APU shares its memory controller with the rest of the system, so that part is not reset
  // there. If it is the only busy part, the mask stays 0 and no reset takes place.
  if ((s & SRBM_STATUS_MC_BUSY_MASK) && !is_apu(adev)) mask |= SRBM_SOFT_RESET_MC;
  return mask;
}

// The one-step reset of GMC 6 and 7, which is why the older idle mask is fixed here. GMC 8 spreads
// the same sequence over its pre, reset and post hooks.
int gmc_legacy_soft_reset(zeduve_device* adev) {
  const u32 mask = gmc_legacy_soft_reset_mask(adev);
  if (!mask) return 0;
  gmc_legacy_mc_stop(adev, SRBM_STATUS_GMC7_IDLE_MASK);
  // gmc_legacy_mc_stop waited before the blackout; this second wait checks that the controller
  // came to rest after it.
  wait_idle_warn(adev, SRBM_STATUS_GMC7_IDLE_MASK, "zeduve: Wait for GMC idle timed out !\n");
  gmc_legacy_srbm_pulse(adev, mask);
  gmc_legacy_mc_resume(adev);
  udelay(50);
  return 0;
}

void gmc_legacy_mc_clockgating(zeduve_device* adev, bool gate) {
  // The nine registers carry the two gating bits at the same positions, 18 and 19, so one loop can
  // serve them.
  static constexpr u32 mc_cg_regs[] = {0x82E, 0x830, 0x82F, 0x91E, 0xCD4, 0x993, 0x992, 0x994, 0x570};
  auto apply = [&](u32 bit, bool on) {
    for (u32 reg : mc_cg_regs) {
      const u32 v = RREG32(reg), n = on ? v | bit : v & ~bit;
      // Registers that already have the wanted value are not written.
      if (n != v) WREG32(reg, n);
    }
  };
  // Both the request and the support flag are needed to set a bit. Ungating clears both bits
  // whatever the flags say.
  apply(1u << 18, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_MGCG));
  apply(1u << 19, gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_MC_LS));
}

u32 gmc_legacy_vram_type(u32 misc0, bool hbm) {
  // The memory type sits in the top four bits. 0x50000000 gives 5, 0xB0000000 gives 7, and
  // 0x60000000 gives 6 only if the caller allows HBM; unknown codes give 0.
  switch (misc0 >> 28) {
    case 1: case 2: case 3: case 4: case 5: return misc0 >> 28;
    case 6: return hbm ? 6 : 0;
    case 0xB: return 7;
    default: return 0;
  }
}

// ---- Memory controller programming --------------------------------------------------

void gmc_legacy_mc_program(zeduve_device* adev, gmc_legacy_gen gen) {
  const u32 idle = gmc_legacy_idle_mask(gen);
  // Clears 32 surface entries that lie 6 registers apart, writing the first 5 registers of each.
  // The last entry covers offsets 186 to 190 from the base.
  for (u32 i = 0, j = 0; i < 32; ++i, j += 6)
    for (u32 k = 0; k < 5; ++k) WREG32(mmHDP_SURFACE0 + j + k, 0);
  WREG32(mmHDP_REG_COHERENCY_FLUSH_CNTL, 0);
  wait_idle_warn(adev, idle, "zeduve: Wait for MC idle timedout !\n");
  // Without display controllers the VGA registers are left alone.
  if (adev->num_crtc) {
    WREG32(mmVGA_HDP_CONTROL, RREG32(mmVGA_HDP_CONTROL) | (1u << 4));
    // GMC 6 keeps only bits 16-17 of the render control; later blocks
    // clear just those two.
    const u32 v = RREG32(mmVGA_RENDER_CONTROL);
    // For a value of 0x30011 the v6 branch writes 0x30000 and the other branch writes 0x11.
    WREG32(mmVGA_RENDER_CONTROL, gen == gmc_legacy_gen::v6 ? v & 0x30000u : v & ~0x30000u);
  }
  zeduve_gmc& g = adev->gmc;
  // The aperture registers take 4 KB page numbers, hence the shift by 12: a start of 0xF400000000
  // is written as 0xF400000.
  WREG32(mmMC_VM_SYSTEM_APERTURE_LOW_ADDR, static_cast<u32>(g.vram_start >> 12));
  WREG32(mmMC_VM_SYSTEM_APERTURE_HIGH_ADDR, static_cast<u32>(g.vram_end >> 12));
  WREG32(mmMC_VM_SYSTEM_APERTURE_DEFAULT_ADDR, static_cast<u32>(adev->vram_scratch_gpu_addr >> 12));
  if (gen == gmc_legacy_gen::v8 && zeduve_sriov_vf(adev)) {
    // Packs the VRAM range in 16 MB units, the end in the upper half and the start in the lower
    // half. A range of 0xF400000000 to 0xF5FFFFFFFF becomes 0xF5FFF400.
    WREG32(mmMC_VM_FB_LOCATION, static_cast<u32>(((g.vram_end >> 24) & 0xFFFF) << 16 | ((g.vram_start >> 24) & 0xFFFF)));
    WREG32(mmHDP_NONSURFACE_BASE, static_cast<u32>(g.vram_start >> 8));
    WREG32(mmHDP_NONSURFACE_INFO, 0x40000100);
    WREG32(mmHDP_NONSURFACE_SIZE, 0x3FFFFFFF);
  }
  WREG32(mmMC_VM_AGP_BASE, 0);
  WREG32(mmMC_VM_AGP_TOP, 0x0FFFFFFF);
  WREG32(mmMC_VM_AGP_BOT, 0x0FFFFFFF);
  wait_idle_warn(adev, idle, "zeduve: Wait for MC idle timedout !\n");
  // GMC 6 stops here, so the framebuffer enable and the HDP registers below are not written for
  // it.
  if (gen == gmc_legacy_gen::v6) return;
  WREG32(mmBIF_FB_EN, 3);
  WREG32(mmHDP_MISC_CNTL, RREG32(mmHDP_MISC_CNTL) & ~1u);
  WREG32(mmHDP_HOST_PATH_CNTL, RREG32(mmHDP_HOST_PATH_CNTL));
}

// The flag chooses between two upload orders that also wait for different training signals. Chips
// without an MC image must not get here, because a null image is an error and not a skip.
int gmc_legacy_mc_load_microcode(zeduve_device* adev, bool deduzuv_order) {
  if (!adev->gmc.mc_fw) return -EINVAL;
  gmc_legacy_mc_image img;
  // The parse is repeated because the record points into the image and was not kept by the loader.
  if (gmc_legacy_mc_image_parse(adev->gmc.mc_fw, &img)) return -EINVAL;
  zeduve_ucode_print_mc_hdr(adev->gmc.mc_fw->data);
  // The version is recorded before the upload, so it is also set when a running sequencer makes
  // the upload return early.
  adev->gmc.mc_fw_version = img.version;
  if (!deduzuv_order) {
    gmc_legacy_upload_train_wakeup(adev, img);
    return 0;
  }
  WREG32(mmMC_SEQ_MISC0, RREG32(mmMC_SEQ_MISC0) & ~MC_SEQ_MISC0_BIT6);
  // In this order the pairs are written before the sequencer is reset and opened, and only the
  // ucode goes in afterwards. Unlike the other path, it does not ask whether the sequencer is
  // already running.
  write_pairs_and(adev, img, true, false);
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_RESET);
  WREG32(mmMC_SEQ_SUP_CNTL, MC_SEQ_SUP_CNTL_WRITABLE);
  write_pairs_and(adev, img, false, true);
  back_to_active(adev);
  // Completion is read from the miscellaneous register here, not from the two wake-up bits.
  wait_bit(adev, mmMC_SEQ_MISC0, MC_SEQ_MISC0_TRAIN_DONE);
  return 0;
}

namespace {

// Bus width, memory size, apertures and the GART size; then the layout.
int mc_init(zeduve_device* adev, gmc_legacy_gen gen, u64 default_gart) {
  zeduve_gmc& g = adev->gmc;
  // Maps the 4-bit field in bits 12 to 15 to a channel count: 3 gives 8 channels, 7 gives 12 and 8
  // gives 16. Codes 9 to 15 fall back to 1, so the index stays in range and the width is not 0.
  static constexpr u32 chans[16] = {1, 2, 4, 8, 3, 6, 10, 12, 16, 1, 1, 1, 1, 1, 1, 1};
  const u32 ramcfg_chans = chans[(RREG32(mmMC_SHARED_CHMAP) >> 12) & 0xF];
  if (gen == gmc_legacy_gen::v6) {
    // GMC 6 asks no video BIOS: 16-bit channels (bit 11) come before 64-bit ones (bit 8).
    const u32 ramcfg = RREG32(mmMC_ARB_RAMCFG);
    const u32 chan_size = ramcfg & (1u << 11) ? 16 : ramcfg & (1u << 8) ? 64 : 32;
    // With bit 8 set, bit 11 clear and a channel code of 3, this gives 64 * 8 = 512 bits.
    g.vram_bus_width = chan_size * ramcfg_chans;
  } else {
    // The video BIOS is asked first. An answer of 0 means it does not know, and the width is then
    // computed from the registers.
    g.vram_bus_width = zeduve_atomrom_get_vram_width(adev);
    if (!g.vram_bus_width) g.vram_bus_width = (RREG32(mmMC_ARB_RAMCFG) & (1u << 8) ? 64 : 32) * ramcfg_chans;
  }
  u32 size = RREG32(mmCONFIG_MEMSIZE);
  // The register counts megabytes, so a value in the upper half is suspicious. 0x20000800 is cut
  // to 0x800, which is 2 GB, but 0x10000 has an empty lower half and is kept as 64 GB instead of
  // becoming 0.
  if (gen == gmc_legacy_gen::v8 && (size & 0xFFFF0000u)) {
    DRM_INFO("Probable bad vram size: 0x%08x\n", size);
    if (size & 0xFFFF) size &= 0xFFFF;
  }
  // The value is widened to 64 bits before the shift; 0x2000 megabytes, or 8 GB, would not fit 32
  // bits.
  g.reported_vram_size = g.usable_vram_size = static_cast<u64>(size) << 20;
  // The resize may change the memory BAR, so it must come before the aperture is read from the PCI
  // resource. Its result is ignored, as a smaller aperture still works.
  if (!is_apu(adev)) (void)zeduve_device_resize_vram_bar(adev);
  pci_dev* p = adev->pdev;
  // Without a PCI device both the base and the size are 0. The resource end is inclusive, hence
  // the + 1 in the size.
  g.aper_base = p ? static_cast<u32>(p->resource[0].start) : 0;
  g.aper_size = p ? static_cast<u32>(p->resource[0].end - p->resource[0].start + 1) : 0;
  if (gen == gmc_legacy_gen::v6) g.visible_vram_size = g.aper_size;
  else g.visible_vram_size = g.aper_size < g.reported_vram_size ? g.aper_size : g.reported_vram_size;
  // -1 stands for "no choice made" and takes the default of the chip. Other values are megabytes:
  // 512 gives 536870912 bytes.
  g.gart_size = zeduve_gart_size == -1 ? default_gart : static_cast<u64>(zeduve_gart_size) << 20;
  g.gart_size += adev->pm.smu_prv_buffer_size;   // the power manager's private buffer
  const bool vf_base_zero = gen == gmc_legacy_gen::v8 && zeduve_sriov_vf(adev);
  // The low 16 bits hold the start in 16 MB units, so 0xF400 gives 0xF400000000. A GMC 8 virtual
  // function starts at 0, and gmc_legacy_mc_program later writes the location register from the
  // layout made here.
  const u64 base = vf_base_zero ? 0 : static_cast<u64>(RREG32(mmMC_VM_FB_LOCATION) & 0xFFFF) << 24;
  // VRAM is placed first, and the GART is then placed using the same record.
  zeduve_gmc_place_vram(adev, &g, base);
  zeduve_gmc_place_gart(adev, &g);
  return 0;
}

// The steps build on each other, and an error returns at once without cleaning up. The wrapper
// gmc_legacy_sw_init does that for whatever was made so far.
int sw_init_steps(zeduve_device* adev, const gmc_legacy_sw_params& p) {
  zeduve_gmc& g = adev->gmc;
  g.vram_type = p.vram_type;
  // Two interrupt sources share the one vm_fault record, so the same handler serves both and tells
  // them apart only by the source id it logs.
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, ZEDUVE_IRQ_SRC_VM_PAGE_INV_FAULT, &g.vm_fault);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, ZEDUVE_IRQ_SRC_VM_MEM_PROT_FAULT, &g.vm_fault);
  if (r) return r;
  // A 64 GB VM space of one level with fragment size 9 over 40 address bits.
  zeduve_vm_manager& vm = adev->vm_manager;
  zeduve_vm_adjust_size(adev, 64, 9, 1, 40);
  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_40;
  // The DMA mask is 0xFFFFFFFFFF, matching the 40 address bits given to the VM manager above.
  r = dma_set_mask_and_coherent(adev->dev, (1ull << 40) - 1);
  if (r) {
    printk(KERN_WARNING "%s\n", p.gen == gmc_legacy_gen::v6 ? "zeduve: No suitable DMA available."
                                                             : "zeduve: No suitable DMA available");
    return r;
  }
  r = p.init_microcode(adev);
  if (r) return r;
  r = mc_init(adev, p.gen, p.default_gart_size);
  if (r) return r;
  // This needs the memory sizes from mc_init and must precede the buffer manager, so that the boot
  // framebuffer is accounted for before memory is handed out.
  zeduve_gmc_reserve_vbios_fb(adev);
  r = zeduve_bo_init(adev);
  if (r) return r;
  if (adev->gart.bo) {
    printk(KERN_WARNING "%s\n", p.gen == gmc_legacy_gen::v6 ? "zeduve: gmc_v6_0 PCIE GART already initialized"
                                                             : "ZUVU6 PCIE GART already initialized");
  } else {
    r = zeduve_gart_init(adev);
    if (r) return r;
    // An entry takes 8 bytes: a 1 GB GART of 4 KB pages has 262144 entries and a table of 2 MB.
    // The size and the flags are set before the table is allocated.
    adev->gart.table_size = adev->gart.num_gpu_pages * 8;
    // Only GMC 8 maps GART pages executable.
    adev->gart.gart_pte_flags = p.gen == gmc_legacy_gen::v8 ? ZEDUVE_PTE_EXECUTABLE : 0;
    r = zeduve_gart_table_vram_alloc(adev);
    if (r) return r;
  }
  // VMIDs from 8 up belong to compute. The fault handler uses this limit to decide which faults it
  // records.
  vm.first_kcd_vmid = 8;
  zeduve_vm_manager_init(adev);
  // On an APU the register gives the offset of VRAM in 4 MB units, so a value of 0x10 means 64 MB.
  vm.vram_base_offset = is_apu(adev) ? static_cast<u64>(RREG32(mmMC_VM_FB_OFFSET)) << 22 : 0;
  if (p.gen == gmc_legacy_gen::v6) return 0;   // GMC 6 keeps no compute fault record
  g.compute_fault_info = kzalloc(sizeof(zeduve_compute_fault_info), GFP_KERNEL);
  if (!g.compute_fault_info) return -ENOMEM;
  // 0 marks the record as free; the fault handler fills it only in that state.
  g.compute_fault_pending = 0;
  return 0;
}

}  // namespace

// A software init that fails takes down what it made (the memory
// controller's firmware, the buffer managers, the GART table): the device's
// teardown passes a block whose init failed.
int gmc_legacy_sw_init(zeduve_device* adev, const gmc_legacy_sw_params& p) {
  const int r = sw_init_steps(adev, p);
  // The teardown's own result is dropped, so that the caller sees the error that stopped the init.
  if (r) (void)gmc_legacy_sw_fini(adev);
  return r;
}

// Runs after a complete init as well as after one that stopped halfway, so its calls have to cope
// with parts that were not made. The GART table goes before the buffer manager that holds it.
int gmc_legacy_sw_fini(zeduve_device* adev) {
  zeduve_vm_manager_fini(adev);
  kfree(adev->gmc.compute_fault_info);
  // The fault handler tests this pointer, so clearing it keeps a late fault from writing into
  // freed memory.
  adev->gmc.compute_fault_info = nullptr;
  zeduve_gart_table_vram_free(adev);
  zeduve_bo_fini(adev);
  release_firmware(adev->gmc.mc_fw);
  adev->gmc.mc_fw = nullptr;
  return 0;
}

// ---- GART -----------------------------------------------------------------------------

namespace {

// Context 0 translates the GART; contexts 1-15 start on the GART table
// until a VM is bound.
void program_contexts(zeduve_device* adev, u64 table) {
  const zeduve_gmc& g = adev->gmc;
  // The context registers take 4 KB page numbers, hence the shifts by 12. The caller sets the
  // enable bit only after this function has filled in the range and the table.
  WREG32(mmVM_CONTEXT0_PAGE_TABLE_START_ADDR, static_cast<u32>(g.gart_start >> 12));
  WREG32(mmVM_CONTEXT0_PAGE_TABLE_END_ADDR, static_cast<u32>(g.gart_end >> 12));
  WREG32(mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR, static_cast<u32>(table >> 12));
  WREG32(mmVM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR, static_cast<u32>(adev->dummy_page_addr >> 12));
  WREG32(mmVM_CONTEXT0_CNTL2, 0);
}
void program_context1(zeduve_device* adev, u64 table) {
  WREG32(mmVM_L2_CONTEXT1_IDENTITY_APERTURE_LOW_ADDR, 0);
  WREG32(mmVM_L2_CONTEXT1_IDENTITY_APERTURE_HIGH_ADDR, 0);
  WREG32(mmVM_L2_CONTEXT_IDENTITY_PHYSICAL_OFFSET, 0);
  WREG32(mmVM_CONTEXT1_PAGE_TABLE_START_ADDR, 0);
  // The end is the last valid page, not the first one beyond it.
  WREG32(mmVM_CONTEXT1_PAGE_TABLE_END_ADDR, static_cast<u32>(adev->vm_manager.max_pfn - 1));
  for (u32 i = 1; i < 16; ++i) {
    // The base registers lie in two blocks, one for contexts 0 to 7 and one for 8 to 15. Context 9
    // is therefore the second block plus 1. gmc_legacy_emit_flush_gpu_tlb makes the same split
    // when it binds a VM.
    const u32 reg = i < 8 ? mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR + i : mmVM_CONTEXT8_PAGE_TABLE_BASE_ADDR + i - 8;
    WREG32(reg, static_cast<u32>(table >> 12));
  }
  WREG32(mmVM_CONTEXT1_PROTECTION_FAULT_DEFAULT_ADDR, static_cast<u32>(adev->dummy_page_addr >> 12));
  WREG32(mmVM_CONTEXT1_CNTL2, 4);
}

}  // namespace

int gmc_legacy_gart_enable(zeduve_device* adev, gmc_legacy_gen gen) {
  // The table is made by software init, so that must have succeeded before.
  if (!adev->gart.bo) {
    dev_err(adev->dev, "zeduve: No VRAM object for PCIE GART.\n");
    return -EINVAL;
  }
  // The table is pinned before its address is taken, because the hardware keeps using that address
  // until gmc_legacy_hw_fini unpins it.
  int r = zeduve_gart_table_vram_pin(adev);
  if (r) return r;
  const u64 table = zeduve_bo_gpu_offset(adev->gart.bo);
  const zeduve_vm_manager& vm = adev->vm_manager;
  const u32 frag = vm.fragment_size & 0x1F;
  // The field stores the block size less 9 in four bits, so a block size of 9 is written as 0.
  const u32 block = ((vm.block_size - 9) & 0xF) << VM_CONTEXT_CNTL_BLOCK_SIZE_SHIFT;
  const u32 defaults = gmc_legacy_fault_defaults(gen);

  if (gen == gmc_legacy_gen::v6) {
    // GMC 6 writes every register whole.
    WREG32(mmMC_VM_MX_L1_TLB_CNTL, 0x55B);
    WREG32(mmVM_L2_CNTL, 0xB8603);
    WREG32(mmVM_L2_CNTL2, 3);
    // The fragment size goes into two fields, at bit 0 and bit 15. A size of 9 gives 0x148009
    // together with bit 20.
    WREG32(mmVM_L2_CNTL3, frag | frag << 15 | 1u << 20);
    program_contexts(adev, table);
    WREG32(mmVM_CONTEXT0_CNTL, VM_CONTEXT_CNTL_ENABLE | VM_CONTEXT_CNTL_RANGE_FAULT_DEFAULT);
    program_context1(adev, table);
    // Context 1 is enabled only now that its range and tables are set. A depth of 1 means one
    // directory level, matching the one-level VM space of software init.
    WREG32(mmVM_CONTEXT1_CNTL, block | VM_CONTEXT_CNTL_ENABLE | 1u << VM_CONTEXT_CNTL_DEPTH_SHIFT);
  } else {
    WREG32(mmMC_VM_MX_L1_TLB_CNTL, (RREG32(mmMC_VM_MX_L1_TLB_CNTL) & ~(1u << 5)) | 0x5B);
    // Bits 19 and 20 are cleared first because the constant sets only bit 19; a bit 20 left over
    // from before would otherwise survive the OR.
    WREG32(mmVM_L2_CNTL, (RREG32(mmVM_L2_CNTL) & ~(3u << 19)) | 0xB8E03);
    WREG32(mmVM_L2_CNTL2, gen == gmc_legacy_gen::v8 ? RREG32(mmVM_L2_CNTL2) | 3 : 3);
    // Both fragment fields are cleared before the new size is ORed in, or bits of an older size
    // would mix with it.
    WREG32(mmVM_L2_CNTL3, (RREG32(mmVM_L2_CNTL3) & ~(0x3Fu | 0x1Fu << 15)) | frag | frag << 15 | 1u << 20);
    if (gen == gmc_legacy_gen::v8) WREG32(mmVM_L2_CNTL4, RREG32(mmVM_L2_CNTL4) & ~0x3FFC0u);
    program_contexts(adev, table);
    // Clearing the depth field makes context 0 a flat table: the GART has no directory level.
    WREG32(mmVM_CONTEXT0_CNTL, (RREG32(mmVM_CONTEXT0_CNTL) & ~(3u << VM_CONTEXT_CNTL_DEPTH_SHIFT)) |
                                   VM_CONTEXT_CNTL_ENABLE | VM_CONTEXT_CNTL_RANGE_FAULT_DEFAULT);
    program_context1(adev, table);
    u32 c1 = RREG32(mmVM_CONTEXT1_CNTL) & ~(3u << VM_CONTEXT_CNTL_DEPTH_SHIFT) &
             ~(0xFu << VM_CONTEXT_CNTL_BLOCK_SIZE_SHIFT);
    c1 |= VM_CONTEXT_CNTL_ENABLE | 1u << VM_CONTEXT_CNTL_DEPTH_SHIFT | block;
    // GMC 8 sets its fault defaults here; GMC 7 leaves them to the fault-default switch below.
    if (gen == gmc_legacy_gen::v8) c1 |= defaults;
    WREG32(mmVM_CONTEXT1_CNTL, c1);
  }
  if (gen == gmc_legacy_gen::v8) {
    // The outcome is the same for the three generations: the fault defaults are on unless faults
    // stop always. GMC 8 only has to switch them off, since the write above has just set them.
    if (zeduve_vm_fault_stop == ZEDUVE_VM_FAULT_STOP_ALWAYS) gmc_v8_0_set_fault_enable_default(adev, defaults, false);
  } else {
    gmc_legacy_set_fault_enable_default(adev, defaults, zeduve_vm_fault_stop != ZEDUVE_VM_FAULT_STOP_ALWAYS);
  }
  // Razozo's VM bypass goes off before the first invalidation.
  if (gen == gmc_legacy_gen::v7 && adev->asic_type == CHIP_RAZOZO)
    WREG32(mmCHUB_CONTROL, RREG32(mmCHUB_CONTROL) & ~1u);
  // Entries cached for VMID 0 may come from an older table, so they are dropped once the new one
  // is in place.
  gmc_legacy_flush_gpu_tlb(adev, 0, 0, 0);
  if (gen == gmc_legacy_gen::v6)
    dev_info(adev->dev, "zeduve: PCIE GART of %uM enabled (table at 0x%016llX).\n",
             static_cast<unsigned>(adev->gmc.gart_size >> 20), static_cast<unsigned long long>(table));
  else
    DRM_INFO("PCIE GART of %uM enabled (table at 0x%016llX).\n", static_cast<unsigned>(adev->gmc.gart_size >> 20),
             static_cast<unsigned long long>(table));
  // Set last, after the registers and the flush, so that nobody uses the GART before it
  // translates.
  adev->gart.ready = true;
  return 0;
}

// Switches translation off and gives up the table. The order matters: contexts are disabled and
// the caches shut down before the unpin.
int gmc_legacy_hw_fini(zeduve_device* adev, gmc_legacy_gen gen) {
  // Late init took the reference unless faults stop always.
  if (zeduve_vm_fault_stop != ZEDUVE_VM_FAULT_STOP_ALWAYS) (void)zeduve_irq_put(adev, &adev->gmc.vm_fault, 0);
  WREG32(mmVM_CONTEXT0_CNTL, 0);
  WREG32(mmVM_CONTEXT1_CNTL, 0);
  if (gen == gmc_legacy_gen::v6) {
    WREG32(mmMC_VM_MX_L1_TLB_CNTL, 0x18);
    WREG32(mmVM_L2_CNTL, 0xB8600);
    WREG32(mmVM_L2_CNTL2, 0);
    WREG32(mmVM_L2_CNTL3, 0x100000);
  } else {
    WREG32(mmMC_VM_MX_L1_TLB_CNTL, RREG32(mmMC_VM_MX_L1_TLB_CNTL) & ~((1u << 0) | (1u << 1) | (1u << 6)));
    WREG32(mmVM_L2_CNTL, RREG32(mmVM_L2_CNTL) & ~1u);
    WREG32(mmVM_L2_CNTL2, 0);
  }
  // Only now may the table move or go away, since no enabled context walks it any more.
  zeduve_gart_table_vram_unpin(adev);
  // The GART is ready only between hardware init and fini: later unbinds
  // must not reach registers that may already be unmapped.
  adev->gart.ready = false;
  return 0;
}

void gmc_legacy_early_init(zeduve_device* adev, const zeduve_gmc_funcs* funcs, const zeduve_irq_src_funcs* fault,
                           bool compute_apertures) {
  adev->gmc.funcs = funcs;
  // The single type is number 0, the one that late init and hardware fini pass when they take and
  // drop the reference.
  adev->gmc.vm_fault.num_types = 1;
  adev->gmc.vm_fault.funcs = fault;
  if (!compute_apertures) return;
  adev->gmc.shared_aper_start = 0x2000000000000000ull;
  // The ends are inclusive and both ranges span 4 GB. The shared one ends at 0x20000000FFFFFFFF,
  // directly below the start of the private one.
  adev->gmc.shared_aper_end = adev->gmc.shared_aper_start + 0xFFFFFFFFull;
  adev->gmc.private_aper_start = 0x2000000100000000ull;
  adev->gmc.private_aper_end = adev->gmc.private_aper_start + 0xFFFFFFFFull;
}

// The generation passes its own hardware init, so the shared code needs no generation argument.
// The VMIDs are reset afterwards because what was bound to them before the suspend no longer
// holds.
int gmc_legacy_resume(zeduve_device* adev, int (*hw_init)(zeduve_device*)) {
  const int r = hw_init(adev);
  if (r) return r;
  zeduve_vmid_reset_all(adev);
  return 0;
}

int gmc_legacy_late_init(zeduve_device* adev) {
  // gmc_legacy_hw_fini makes the same test before it drops the reference, so the setting must not
  // change between the two or the count would go out of balance.
  if (zeduve_vm_fault_stop == ZEDUVE_VM_FAULT_STOP_ALWAYS) return 0;
  return zeduve_irq_get(adev, &adev->gmc.vm_fault, 0);
}

// ---- GMC operations ---------------------------------------------------------------

int gmc_legacy_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32, bool) {
  // During a GPU reset the registers are not touched, and the caller is told with -EIO.
  if (adev->in_gpu_reset) return -EIO;
  // The search starts at 1 because VMID 0 belongs to the GART and not to a process.
  for (u32 vmid = 1; vmid < 16; ++vmid) {
    const u32 m = RREG32(mmATC_VMID0_PASID_MAPPING + vmid);
    // Bit 31 marks a valid mapping and the low 16 bits hold the PASID, so 0x80000005 matches PASID
    // 5. The search ends at the first match; a PASID without a VMID has nothing to flush and
    // returns 0.
    if ((m & 0x80000000u) && (m & 0xFFFF) == pasid) {
      WREG32(mmVM_INVALIDATE_REQUEST, 1u << vmid);
      (void)RREG32(mmVM_INVALIDATE_RESPONSE);
      break;
    }
  }
  return 0;
}

u64 gmc_legacy_emit_flush_gpu_tlb(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  // The same two register blocks as in program_context1: VMID 9 uses the second block plus 1.
  const u32 reg = vmid < 8 ? mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR + vmid : mmVM_CONTEXT8_PAGE_TABLE_BASE_ADDR + vmid - 8;
  // The new directory address must be in the ring before the invalidation. In the opposite order
  // the hardware could refill its cache from the old directory.
  ring->funcs->emit_wreg(ring, reg, static_cast<u32>(pd_addr >> 12));
  ring->funcs->emit_wreg(ring, mmVM_INVALIDATE_REQUEST, 1u << vmid);
  return pd_addr;
}

// Changes neither the address nor the flags; it only insists on a 4 KB aligned address below 2^40.
// 0x1234567000 passes, while 0x1234567001 stops the kernel.
void gmc_legacy_get_vm_pde(zeduve_device*, int, u64* addr, u64*) { BUG_ON(*addr & 0xFFFFFF0000000FFFull); }

// ---- Faults -------------------------------------------------------------------------

int gmc_legacy_fault_irq_state(zeduve_device* adev, u32 bits, u32 state) {
  static constexpr u32 cntl_regs[] = {mmVM_CONTEXT0_CNTL, mmVM_CONTEXT1_CNTL};
  // The interrupt bits are switched in both context registers, since context 1 stands for the
  // process VMs and context 0 for the GART. A state other than 0 or 1 changes nothing.
  for (u32 reg : cntl_regs) {
    const u32 v = RREG32(reg);
    if (state == 0) WREG32(reg, v & ~bits);
    else if (state == 1) WREG32(reg, v | bits);
  }
  return 0;
}

int gmc_legacy_process_interrupt(zeduve_device* adev, zeduve_iv_entry* entry, gmc_legacy_gen gen) {
  const int src = static_cast<int>(entry->src_id);
  // A virtual function cannot read the fault registers, so only the contents of the interrupt
  // entry are logged.
  if (gen == gmc_legacy_gen::v8 && zeduve_sriov_vf(adev)) {
    dev_err(adev->dev, "zeduve: GPU fault detected: %d 0x%08x\n", src, entry->src_data[0]);
    dev_err(adev->dev, "zeduve:  Can't decode VM fault info here on SRIOV VF\n");
    return 0;
  }
  const u32 addr = RREG32(mmVM_CONTEXT1_PROTECTION_FAULT_ADDR);
  const u32 status = RREG32(mmVM_CONTEXT1_PROTECTION_FAULT_STATUS);
  // GMC 6 has no memory-client register.
  const u32 mc_client = gen == gmc_legacy_gen::v6 ? 0 : RREG32(mmVM_CONTEXT1_PROTECTION_FAULT_MCCLIENT);
  // This resets the latched fault, so the address and status have to be read before it.
  WREG32(mmVM_CONTEXT1_CNTL2, RREG32(mmVM_CONTEXT1_CNTL2) | 1);
  // Both being 0 means that nothing was latched, for example because an earlier interrupt already
  // took the fault.
  if (!addr && !status) return 0;
  if (zeduve_vm_fault_stop == ZEDUVE_VM_FAULT_STOP_FIRST)
    gmc_legacy_set_fault_enable_default(adev, gmc_legacy_fault_defaults(gen), false);
  // A status of 0x13045010 decodes as VMID 9 from bits 25 to 28, a write from bit 24, client 0x45
  // from bit 12 up and protection bits 0x10.
  const u32 vmid = (status >> 25) & 0xF;
  const char* rw = status & (1u << 24) ? "write" : "read";
  if (gen == gmc_legacy_gen::v8)
    dev_err(adev->dev, "zeduve: GPU fault detected: %d 0x%08x for process %s pid %d thread %s pid %d\n", src,
            entry->src_data[0], "", 0, "", 0);
  else
    dev_err(adev->dev, "zeduve: GPU fault detected: %d 0x%08x\n", src, entry->src_data[0]);
  dev_err(adev->dev, "zeduve:   VM_CONTEXT1_PROTECTION_FAULT_ADDR   0x%08X\n", addr);
  dev_err(adev->dev, "zeduve:   VM_CONTEXT1_PROTECTION_FAULT_STATUS 0x%08X\n", status);
  // GMC 6 has an 8-bit client id and prints an empty client name. It returns here, so nothing is
  // recorded for compute.
  if (gen == gmc_legacy_gen::v6) {
    dev_err(adev->dev, "zeduve: VM fault (0x%02x, vmid %d) at page %u, %s from '%s' (0x%08x) (%d)\n", status & 0xFF,
            static_cast<int>(vmid), addr, rw, "", 0u, static_cast<int>((status >> 12) & 0xFF));
    return 0;
  }
  const u32 mc_id = (status >> 12) & 0x1FF;
  // The register holds the client's name as four characters, highest byte first: 0x43420000 reads
  // "CB". The fifth byte ends the string.
  const char client[5] = {static_cast<char>(mc_client >> 24), static_cast<char>(mc_client >> 16),
                          static_cast<char>(mc_client >> 8), static_cast<char>(mc_client), 0};
  dev_err(adev->dev, "zeduve: VM fault (0x%02x, vmid %d, pasid %d) at page %u, %s from '%s' (0x%08x) (%d)\n",
          status & 0xFF, static_cast<int>(vmid), static_cast<int>(entry->pasid), addr, rw, client, mc_client,
          static_cast<int>(mc_id));
  auto* info = static_cast<zeduve_compute_fault_info*>(adev->gmc.compute_fault_info);
  // Only faults of compute VMIDs are kept, and only while the record is free. The first fault thus
  // stays until the flag is cleared; later ones are just logged.
  if (info && vmid >= adev->vm_manager.first_kcd_vmid && !adev->gmc.compute_fault_pending) {
    info->page_addr = addr;
    info->vmid = vmid;
    info->mc_id = mc_id;
    info->status = status;
    info->prot_valid = status & 0x7;
    info->prot_read = status & 0x8;
    info->prot_write = status & 0x10;
    info->prot_exec = status & 0x20;
    // The flag is stored last and with release order, so a reader that loads it with acquire order
    // and sees 1 also sees the fields written above.
    __atomic_store_n(&adev->gmc.compute_fault_pending, 1, __ATOMIC_RELEASE);
  }
  return 0;
}

// ---- GMC 8 ------------------------------------------------------------------------

namespace {

constexpr gmc_legacy_gen kGen = gmc_legacy_gen::v8;

bool duva_like(u32 c) { return c == CHIP_DUVA || c == CHIP_ZOROV; }
// Duva and Zorov have this register at another address; reading the common one would give them a
// wrong memory type.
u32 misc0_reg(zeduve_device* adev) { return duva_like(adev->asic_type) ? mmMC_SEQ_MISC0_DUVA : mmMC_SEQ_MISC0; }
// The range test needs the three Deduzuv chips to stay next to each other in the chip enumeration.
// A chip accepted here must get an image from init_microcode, or hardware init fails.
bool loads_mc_fw(u32 c) { return c == CHIP_VIVUR || (c >= CHIP_DEDUZUV10 && c <= CHIP_DEDUZUV12); }
bool is_deduzuv(u32 c) { return c >= CHIP_DEDUZUV10 && c <= CHIP_DEDUZUV12; }

// Golden settings per chip, {register, AND mask, OR value}.
#define PRT_APERTURES_OPEN                                                                    \
  0x52C, 0x0FFFFFFF, 0x0FFFFFFF, 0x52D, 0x0FFFFFFF, 0x0FFFFFFF, 0x52E, 0x0FFFFFFF, 0x0FFFFFFF, \
      0x52F, 0x0FFFFFFF, 0x0FFFFFFF
// The macro adds four whole triples, so a list stays a multiple of three words with or without it.
constexpr u32 golden_vivur[] = {0x82A, 0xFFFFFFFF, 0x104, 0x9E1, 0x3, 0x0, 0x848, 0x7F, 0x28,
                                0x875, 0x7FB6, 0x991, PRT_APERTURES_OPEN};
constexpr u32 golden_duva[] = {0x82A, 0xFFFFFFFF, 0x104, PRT_APERTURES_OPEN};
constexpr u32 golden_zozedez[] = {0x82A, 0xFFFFFFFF, 0x104};
constexpr u32 golden_rerado[] = {0xCD4, 0xFFFFFFFF, 0xC0200, 0x82A, 0xFFFFFFFF, 0x104,
                                 0x860, 0x6, 0x4, 0x807, 0xF00000, 0x600000};
constexpr u32 golden_deduzuv10[] = {0x9E1, 0x3, 0x0, PRT_APERTURES_OPEN};
constexpr u32 golden_deduzuv11[] = {PRT_APERTURES_OPEN};
#undef PRT_APERTURES_OPEN

void init_golden_registers(zeduve_device* adev) {
  // The count is in 32-bit words, not in triples.
  auto apply = [&](const u32* t, u32 n) { zeduve_device_program_register_sequence(adev, t, n); };
  switch (adev->asic_type) {
    case CHIP_VIVUR: apply(golden_vivur, sizeof(golden_vivur) / 4); break;
    case CHIP_DUVA: apply(golden_duva, sizeof(golden_duva) / 4); break;
    case CHIP_ZOZEDEZ: apply(golden_zozedez, sizeof(golden_zozedez) / 4); break;
    case CHIP_RERADO: apply(golden_rerado, sizeof(golden_rerado) / 4); break;
    case CHIP_DEDUZUV10: apply(golden_deduzuv10, sizeof(golden_deduzuv10) / 4); break;
    // These three chips share one list, which holds nothing but the PRT aperture entries.
    case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: case CHIP_ZOROV:
      apply(golden_deduzuv11, sizeof(golden_deduzuv11) / 4);
      break;
    default: break;
  }
}

const char* mc_fw_chip(zeduve_device* adev) {
  // Without a PCI device both ids are 0, which matches none of the special boards, so the plain
  // file names are used.
  const u16 dev = adev->pdev ? adev->pdev->device : 0;
  const u8 rev = adev->pdev ? adev->pdev->revision : 0;
  switch (adev->asic_type) {
    case CHIP_VIVUR: return "vivur";
    case CHIP_DEDUZUV10: return dev == 0x67DF && (rev == 0xE1 || rev == 0xF7) ? "deduzuv10_k" : "deduzuv10";
    case CHIP_DEDUZUV11:
      if ((dev == 0x67EF && (rev == 0xE0 || rev == 0xE2 || rev == 0xE5)) ||
          (dev == 0x67FF && (rev == 0xCF || rev == 0xEF || rev == 0xFF)))
        return "deduzuv11_k";
      return "deduzuv11";
    case CHIP_DEDUZUV12: {
      if ((dev == 0x6987 && (rev == 0xC0 || rev == 0xC1 || rev == 0xC3 || rev == 0xC7)) ||
          (dev == 0x6981 && (rev == 0x00 || rev == 0x01 || rev == 0x10)))
        return "deduzuv12_k";
      // The index write selects what the data register returns, so it must come directly before
      // the read. This access happens only for a Deduzuv12 that is not one of the "_k" boards.
      WREG32(mmMC_SEQ_IO_DEBUG_INDEX, MC_SEQ_IO_DEBUG_MEM_TYPE);
      return RREG32(mmMC_SEQ_IO_DEBUG_DATA) == 0x05B4DC40 ? "deduzuv12_32" : "deduzuv12";
    }
    default: return nullptr;
  }
}

int init_microcode(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  // These chips run without an MC image and leave mc_fw null; loads_mc_fw keeps hardware init from
  // uploading one. Other chips without a name stop in BUG().
  if (c == CHIP_DUVA || c == CHIP_ZOZEDEZ || c == CHIP_RERADO || c == CHIP_ZOROV) return 0;
  const char* chip = mc_fw_chip(adev);
  if (!chip) BUG();
  return gmc_legacy_load_mc_fw(adev, chip, "mc", "Failed to load mc firmware!");
}

// A missing image is reported here and again by hardware init.
int mc_load_microcode(zeduve_device* adev) {
  if (!adev->gmc.mc_fw) DRM_ERROR("Failed to load MC firmware!\n");
  // The Deduzuv chips take the order that writes the pairs before the reset; Vivur takes the
  // common one.
  return gmc_legacy_mc_load_microcode(adev, is_deduzuv(adev->asic_type));
}

// ---- GMC operations ---------------------------------------------------------------

void gmc_v8_0_emit_pasid_mapping(zeduve_ring* ring, u32 vmid, u32 pasid) {
  // Same layout as on GMC 7, one register per VMID, but with a different base register.
  ring->funcs->emit_wreg(ring, mmIH_VMID_0_LUT + vmid, pasid);
}

void gmc_v8_0_set_prt(zeduve_device* adev, bool enable) { gmc_legacy_set_prt(adev, enable, 0x7F); }

// The mapping record carries no flags in this system: the executable bit is
// kept as the caller computed it from the mapping; PRT is cleared.
void gmc_v8_0_get_vm_pte(zeduve_device*, zeduve_bo_va_mapping*, u64* flags) { *flags &= ~ZEDUVE_PTE_PRT; }

constexpr auto gmc_v8_0_flush_gpu_tlb = gmc_legacy_flush_gpu_tlb;
constexpr auto gmc_v8_0_flush_gpu_tlb_pasid = gmc_legacy_flush_gpu_tlb_pasid;
constexpr auto gmc_v8_0_emit_flush_gpu_tlb = gmc_legacy_emit_flush_gpu_tlb;
constexpr auto gmc_v8_0_get_vm_pde = gmc_legacy_get_vm_pde;
constexpr auto gmc_v8_0_get_vbios_fb_size = gmc_legacy_get_vbios_fb_size;

constexpr zeduve_gmc_funcs gmc_v8_0_gmc_funcs = {
    .flush_gpu_tlb = gmc_v8_0_flush_gpu_tlb,
    .flush_gpu_tlb_pasid = gmc_v8_0_flush_gpu_tlb_pasid,
    .emit_flush_gpu_tlb = gmc_v8_0_emit_flush_gpu_tlb,
    .emit_pasid_mapping = gmc_v8_0_emit_pasid_mapping,
    .set_prt = gmc_v8_0_set_prt,
    .map_mtype = nullptr,
    .get_vm_pde = gmc_v8_0_get_vm_pde,
    .get_vm_pte = gmc_v8_0_get_vm_pte,
    .get_vbios_fb_size = gmc_v8_0_get_vbios_fb_size,
};

constexpr auto gmc_v8_0_vm_fault_interrupt_state = gmc_legacy_fault_src<kGen>::state;
constexpr auto gmc_v8_0_process_interrupt = gmc_legacy_fault_src<kGen>::process;
constexpr zeduve_irq_src_funcs gmc_v8_0_irq_funcs = {
    .set = gmc_v8_0_vm_fault_interrupt_state,
    .process = gmc_v8_0_process_interrupt,
};
constexpr const zeduve_irq_src_funcs* vm_fault_funcs = &gmc_v8_0_irq_funcs;

// ---- IP hooks --------------------------------------------------------------------------

int gmc_v8_0_early_init(zeduve_device* adev) {
  gmc_legacy_early_init(adev, &gmc_v8_0_gmc_funcs, vm_fault_funcs, true);
  return 0;
}

int gmc_v8_0_sw_init(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  gmc_legacy_sw_params p;
  p.gen = kGen;
  // The register differs by chip, so it goes through misc0_reg. An APU skips the read and reports
  // 0.
  p.vram_type = adev->flags & ZEDUVE_IS_APU ? 0 : gmc_legacy_vram_type(RREG32(misc0_reg(adev)), true);
  p.init_microcode = init_microcode;
  // 1 GB for the four named chips and 256 MB for the rest, used only when the zeduve_gart_size
  // setting is -1.
  p.default_gart_size =
      (c == CHIP_VIVUR || c == CHIP_DUVA || c == CHIP_ZOZEDEZ || c == CHIP_RERADO) ? 1024ull << 20 : 256ull << 20;
  return gmc_legacy_sw_init(adev, p);
}

int gmc_v8_0_hw_init(zeduve_device* adev) {
  init_golden_registers(adev);
  gmc_legacy_mc_program(adev, kGen);
  // With the SR-IOV video BIOS capability the upload is skipped, although software init has
  // fetched the image.
  if (loads_mc_fw(adev->asic_type) && !(adev->virt.caps & ZEDUVE_SRIOV_CAPS_SRIOV_VBIOS)) {
    const int r = mc_load_microcode(adev);
    if (r) {
      DRM_ERROR("Failed to load MC firmware!\n");
      return r;
    }
  }
  return gmc_legacy_gart_enable(adev, kGen);
}

int gmc_v8_0_hw_fini(zeduve_device* adev) { return gmc_legacy_hw_fini(adev, kGen); }
constexpr auto gmc_v8_0_suspend = gmc_v8_0_hw_fini;
int gmc_v8_0_resume(zeduve_device* adev) { return gmc_legacy_resume(adev, gmc_v8_0_hw_init); }

bool gmc_v8_0_is_idle(zeduve_device* adev) { return gmc_legacy_is_idle(adev); }
// GMC 8 waits on its own idle mask, the one gmc_legacy_idle_mask returns for v8.
int gmc_v8_0_wait_for_idle(zeduve_device* adev) { return gmc_legacy_wait_for_idle(adev, SRBM_STATUS_GMC_IDLE_MASK); }

bool gmc_v8_0_check_soft_reset(zeduve_device* adev) {
  // The mask is saved because the three hooks below act on it. Reading the status again later
  // could give another answer once the controller is stopped, and the stop and resume would no
  // longer pair up.
  adev->gmc.soft_reset_mask = gmc_legacy_soft_reset_mask(adev);
  return adev->gmc.soft_reset_mask != 0;
}
int gmc_v8_0_pre_soft_reset(zeduve_device* adev) {
  if (!adev->gmc.soft_reset_mask) return 0;
  // The stop happens only if a reset is coming; gmc_v8_0_post_soft_reset undoes it under the same
  // condition.
  gmc_legacy_mc_stop(adev, SRBM_STATUS_GMC_IDLE_MASK);
  if (gmc_legacy_wait_for_idle(adev, SRBM_STATUS_GMC_IDLE_MASK))
    dev_warn(adev->dev, "zeduve: Wait for GMC idle timed out !\n");
  return 0;
}
int gmc_v8_0_soft_reset(zeduve_device* adev) {
  // The pulse relies on the pre hook having stopped memory traffic before it.
  if (adev->gmc.soft_reset_mask) gmc_legacy_srbm_pulse(adev, adev->gmc.soft_reset_mask);
  return 0;
}
int gmc_v8_0_post_soft_reset(zeduve_device* adev) {
  if (adev->gmc.soft_reset_mask) gmc_legacy_mc_resume(adev);
  return 0;
}

int gmc_v8_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  // Only Duva outside a virtual function is gated here; other cases report success without a
  // register access.
  if (zeduve_sriov_vf(adev) || adev->asic_type != CHIP_DUVA) return 0;
  gmc_legacy_mc_clockgating(adev, state == DOV_CG_STATE_GATE);
  return 0;
}
int gmc_v8_0_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }
void gmc_v8_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  const u32 v = RREG32(mmMC_HUB_MISC_HUB_CG);
  // Bits 18 and 19 are the ones that gmc_legacy_mc_clockgating sets, so this reports the real
  // state of the hardware. The flags are ORed in, next to whatever other blocks have reported.
  if (v & (1u << 18)) *flags |= ZEDUVE_CG_SUPPORT_MC_MGCG;
  if (v & (1u << 19)) *flags |= ZEDUVE_CG_SUPPORT_MC_LS;
}

constexpr auto gmc_v8_0_late_init = gmc_legacy_late_init;
constexpr auto gmc_v8_0_sw_fini = gmc_legacy_sw_fini;

constexpr zeduve_ip_funcs gmc_v8_0_ip_funcs = {
    .name = "gmc_v8_0",
    .early_init = gmc_v8_0_early_init,
    .late_init = gmc_v8_0_late_init,
    .sw_init = gmc_v8_0_sw_init,
    .sw_fini = gmc_v8_0_sw_fini,
    .hw_init = gmc_v8_0_hw_init,
    .hw_fini = gmc_v8_0_hw_fini,
    .suspend = gmc_v8_0_suspend,
    .resume = gmc_v8_0_resume,
    .is_idle = gmc_v8_0_is_idle,
    .wait_for_idle = gmc_v8_0_wait_for_idle,
    .check_soft_reset = gmc_v8_0_check_soft_reset,
    .pre_soft_reset = gmc_v8_0_pre_soft_reset,
    .soft_reset = gmc_v8_0_soft_reset,
    .post_soft_reset = gmc_v8_0_post_soft_reset,
    .set_clockgating_state = gmc_v8_0_set_clockgating_state,
    .set_powergating_state = gmc_v8_0_set_powergating_state,
    .get_clockgating_state = gmc_v8_0_get_clockgating_state,
};

}  // namespace

constexpr zeduve_ip_block_version gmc_v8_0_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 8, 0, 0, &gmc_v8_0_ip_funcs};
// The three versions share one hook table; the hooks tell the chips apart by asic_type, not by
// this number.
constexpr zeduve_ip_block_version gmc_v8_1_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 8, 1, 0, &gmc_v8_0_ip_funcs};
constexpr zeduve_ip_block_version gmc_v8_5_ip_block = {DOV_IP_BLOCK_TYPE_GMC, 8, 5, 0, &gmc_v8_0_ip_funcs};

}  // namespace orv
