// Device init: from a freshly allocated device record to a running GPU.  The
// family's IP blocks are listed and driven through early, software, hardware
// (two phases around firmware loading) and late init with clock and power
// gating; the video BIOS, write-back slots, fences and RAS come up between.
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/si.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pm_attr.h"

#include "include/drm/drm_cache.h"
#include "include/drm/drm_print.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/firmware.h"
#include "include/kernel/io.h"
#include "include/kernel/mm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "include/kernel/kstrtox.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_crtc_helper.h"
#include "include/drm/drm_probe_helper.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_csa.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

// Built-in settings.
constinit int zeduve_force_asic_type = -1;
constinit int zeduve_emu_mode = 0;
// The value sizes the per-entity fence slots, whose index is sequence & (jobs - 1), so it has to
// stay a power of two. With 32 slots, submissions 1 and 33 both land in slot 1. check_arguments
// corrects a bad value before any later init step uses it.
constinit int zeduve_sched_jobs = 32;
constinit int zeduve_sched_hw_submission = 2;
// In the size settings from here to the VM block size, -1 means not set. check_arguments puts an
// out-of-range value back to -1 and does not clamp it, so a typo falls back to the driver's own
// choice.
constinit int zeduve_gart_size = -1;
constinit int zeduve_gtt_size = -1;
constinit int zeduve_vm_fragment_size = -1;
constinit int zeduve_vm_size = -1;
constinit int zeduve_vm_block_size = -1;
constinit int zeduve_smu_memory_pool_size = 0;
constinit int zeduve_fw_load_type = -1;
// Zero in either capability mask means no override, and get_pcie_info then works the mask out from
// the card and the platform.
constinit u32 zeduve_pcie_gen_cap = 0;
constinit u32 zeduve_pcie_lane_cap = 0;
constinit int zeduve_mcbp = 0;
constinit int zeduve_mes = 0;
constinit const char* zeduve_lockup_timeout = "";
constinit const char* zeduve_virtual_display = nullptr;
constinit u32 zeduve_pp_feature_mask = 0xfff7bfffu;
// Bit i switches the block at position i of the device's block list, not a block type, so the same
// mask can hit different blocks on different chip families.
constinit u32 zeduve_ip_block_mask = 0xffffffffu;
constinit u32 zeduve_cg_mask = 0xffffffffu;
constinit u32 zeduve_pg_mask = 0xffffffffu;
// The value -1 lets the chip code choose the reset method. Device init also forces -1 for a moment
// around its own start-up reset and then puts the setting back.
constinit int zeduve_reset_method = -1;
constinit int zeduve_moverate = -1;
constinit int zeduve_test = 0;
constinit int zeduve_benchmarking = 0;
// Three states matter here: above 0 asks for display core, 0 refuses it, and -1 leaves it to the
// chip group in zeduve_device_asic_has_dc_support.
constinit int zeduve_dc = -1;

namespace {

constexpr const char* kDeviceSource = "drivers/gpu/drm/dov/zeduve/zeduve_device";
constexpr u32 kNumRingsFenceContexts = ZEDUVE_MAX_RINGS;
constexpr long kDefaultTimeout = 1000;          // ticks: 10 s
constexpr long kComputeTimeout = 6000;          // ticks: 60 s
constexpr u32 kGimFeatureOneVfPowerkit = 0x10;  // host feature: one-VF powerkit

// ip_early_init switches these block types off whatever the block mask says, so none of them gets
// past early init as a valid block.
bool is_video_type(dov_ip_block_type t) {
  return t == DOV_IP_BLOCK_TYPE_UVD || t == DOV_IP_BLOCK_TYPE_VCE || t == DOV_IP_BLOCK_TYPE_VCN ||
         t == DOV_IP_BLOCK_TYPE_JPEG;
}

const char* block_name(const zeduve_ip_block& b) { return b.version->funcs->name; }

// Gives the smallest power of two not below v: 5 becomes 8, 8 stays 8, 0 becomes 1. The argument
// must not exceed 2^31, because past that p shifts out to 0 and the loop does not end; the callers
// here pass positive ints, which fit.
u32 roundup_pow2(u32 v) {
  u32 p = 1;
  while (p < v) p <<= 1;
  return p;
}
bool is_pow2(u32 v) { return v && !(v & (v - 1)); }
// Rounds down, so 8 gives 3 and 100 gives 6. An input of 0 gives 0, the same as 1.
u32 ilog2_u32(u32 v) {
  u32 r = 0;
  while (v >>= 1) ++r;
  return r;
}

// The code tells the host which start-up step failed. Entries are queued here and passed on in one
// go by fail_vf_notice at the failed label of zeduve_device_init.
void record_vf_error(zeduve_device* adev, int code) { zeduve_vf_error_put(adev, static_cast<u16>(code), 0, 0); }

// Step 6: the built-in settings a user could set out of range.
void check_arguments(zeduve_device* adev) {
  // A setting below the minimum becomes 4, and another that is not a power of two is rounded up,
  // so 3 becomes 4 and 48 becomes 64. The minimum is tested first, which also keeps negative
  // numbers away from the unsigned cast below. The globals themselves are rewritten, so the
  // corrected values hold for every device.
  if (zeduve_sched_jobs < 4) {
    printk(KERN_WARNING "zeduve: sched jobs (%d) must be at least 4\n", zeduve_sched_jobs);
    zeduve_sched_jobs = 4;
  } else if (!is_pow2(static_cast<u32>(zeduve_sched_jobs))) {
    printk(KERN_WARNING "zeduve: sched jobs (%d) must be a power of 2\n", zeduve_sched_jobs);
    zeduve_sched_jobs = static_cast<int>(roundup_pow2(static_cast<u32>(zeduve_sched_jobs)));
  }
  if (zeduve_gart_size != -1 && zeduve_gart_size < 32) {
    printk(KERN_WARNING "zeduve: gart size (%d) too small\n", zeduve_gart_size);
    zeduve_gart_size = -1;
  }
  if (zeduve_gtt_size != -1 && zeduve_gtt_size < 32) {
    printk(KERN_WARNING "zeduve: gtt size (%d) too small\n", zeduve_gtt_size);
    zeduve_gtt_size = -1;
  }
  if (zeduve_vm_fragment_size != -1 && (zeduve_vm_fragment_size < 4 || zeduve_vm_fragment_size > 9)) {
    printk(KERN_WARNING "zeduve: valid range is between 4 and 9\n");
    zeduve_vm_fragment_size = -1;
  }
  if (zeduve_sched_hw_submission < 2) {
    printk(KERN_WARNING "zeduve: sched hw submission jobs (%d) must be at least 2\n", zeduve_sched_hw_submission);
    zeduve_sched_hw_submission = 2;
  } else if (!is_pow2(static_cast<u32>(zeduve_sched_hw_submission))) {
    printk(KERN_WARNING "zeduve: sched hw submission jobs (%d) must be a power of 2\n", zeduve_sched_hw_submission);
    zeduve_sched_hw_submission = static_cast<int>(roundup_pow2(static_cast<u32>(zeduve_sched_hw_submission)));
  }
  // The pool setting has no effect beyond this warning, since the buffer size is set to 0 in
  // either case.
  if (zeduve_smu_memory_pool_size) printk(KERN_WARNING "[drm] Not 64-bit OS, feature not supported\n");
  adev->pm.smu_prv_buffer_size = 0;
  if (zeduve_vm_size != -1 && zeduve_vm_size < 1) {
    printk(KERN_WARNING "zeduve: VM size (%d) too small, min is 1GB\n", zeduve_vm_size);
    zeduve_vm_size = -1;
  }
  if (zeduve_vm_block_size != -1 && zeduve_vm_block_size <= 8) {
    printk(KERN_WARNING "zeduve: VM page table size (%d) too small\n", zeduve_vm_block_size);
    zeduve_vm_block_size = -1;
  }
  // These calls come last because they fill in per-device choices, while the checks above worked
  // on the shared settings. The firmware load type chosen here is in place before the blocks'
  // early init runs.
  adev->firmware.load_type = zeduve_ucode_get_load_type(adev, zeduve_fw_load_type);
  zeduve_gmc_tmz_set(adev);
  zeduve_gmc_noretry_set(adev);
}

// Step 10: the PCIe speed and width capability masks.
void get_pcie_info(zeduve_device* adev) {
  // A nonzero setting replaces the whole mask and is not merged with what the hardware reports.
  // Each mask is handled on its own, so one can be forced while the other is still probed.
  if (zeduve_pcie_gen_cap) adev->pm.pcie_gen_mask = zeduve_pcie_gen_cap;
  if (zeduve_pcie_lane_cap) adev->pm.pcie_mlw_mask = zeduve_pcie_lane_cap;
  // A bus without an upstream bridge has no link to ask about, so fixed masks are used. They equal
  // what the probing below gives for unknown values: 0x7 | 0x30000 = 0x30007 for speed and
  // 0x2f0000 for width.
  if (!adev->pdev->bus->self) {   // on the root bus
    if (!adev->pm.pcie_gen_mask) adev->pm.pcie_gen_mask = 0x30007;
    if (!adev->pm.pcie_mlw_mask) adev->pm.pcie_mlw_mask = 0x2f0000;
    return;
  }
  if (adev->pm.pcie_gen_mask && adev->pm.pcie_mlw_mask) return;
  pci_bus_speed platform_speed = PCI_SPEED_UNKNOWN;
  u32 platform_width = PCIE_LNK_WIDTH_UNKNOWN;
  (void)pcie_bandwidth_available(adev->pdev, nullptr, &platform_speed, &platform_width);
  // The low half of the speed mask holds what the card can do and the high half what the platform
  // can do, one bit per speed step up to the highest. A 16 GT/s card in an 8 GT/s slot gets 0xf |
  // 0x70000 = 0x7000f. Unknown speeds are taken as 8 GT/s for the card and 5 GT/s for the
  // platform.
  if (!adev->pm.pcie_gen_mask) {
    const pci_bus_speed speed_cap = pcie_get_speed_cap(adev->pdev);
    u32 mask;
    switch (speed_cap) {
      case PCI_SPEED_UNKNOWN: case PCIE_SPEED_8_0GT: mask = 0x7; break;
      case PCIE_SPEED_32_0GT: mask = 0x1f; break;
      case PCIE_SPEED_16_0GT: mask = 0xf; break;
      case PCIE_SPEED_5_0GT: mask = 0x3; break;
      default: mask = 0x1; break;
    }
    switch (platform_speed) {
      case PCI_SPEED_UNKNOWN: case PCIE_SPEED_5_0GT: mask |= 0x30000; break;
      case PCIE_SPEED_32_0GT: mask |= 0x1f0000; break;
      case PCIE_SPEED_16_0GT: mask |= 0xf0000; break;
      case PCIE_SPEED_8_0GT: mask |= 0x70000; break;
      default: mask |= 0x10000; break;
    }
    adev->pm.pcie_gen_mask = mask;
  }
  if (!adev->pm.pcie_mlw_mask) {
    // The width mask is built from the platform side alone, with one more bit for each wider link:
    // x4 gives 0x70000 and x8 gives 0xf0000. A width outside the list leaves the mask at 0.
    switch (platform_width) {
      case 1: adev->pm.pcie_mlw_mask = 0x10000; break;
      case 2: adev->pm.pcie_mlw_mask = 0x30000; break;
      case 4: adev->pm.pcie_mlw_mask = 0x70000; break;
      case 8: adev->pm.pcie_mlw_mask = 0xf0000; break;
      case 12: adev->pm.pcie_mlw_mask = 0x1f0000; break;
      case 16: adev->pm.pcie_mlw_mask = 0x3f0000; break;
      case 32: adev->pm.pcie_mlw_mask = 0x7f0000; break;
      case PCIE_LNK_WIDTH_UNKNOWN: adev->pm.pcie_mlw_mask = 0x2f0000; break;
      default: break;
    }
  }
}

// Step 13: "lockup_timeout", up to four values in ms.
int get_job_timeout_settings(zeduve_device* adev) {
  // Defaults are written first so that an absent, short or partly zero list still leaves a usable
  // value in each field. Compute gets the longer limit, except on a virtual function whose host
  // does not offer the one-VF feature, where it shares the 10 s default.
  adev->gfx_timeout = adev->sdma_timeout = adev->video_timeout = kDefaultTimeout;
  if (zeduve_sriov_vf(adev))
    adev->compute_timeout = (adev->virt.gim_feature & kGimFeatureOneVfPowerkit) ? kComputeTimeout : kDefaultTimeout;
  else
    adev->compute_timeout = kComputeTimeout;
  if (!zeduve_lockup_timeout || !zeduve_lockup_timeout[0]) return 0;
  char buf[256];
  // strsep writes terminators into the text it splits, so the setting is parsed from a private
  // copy. Text beyond 255 characters is cut off.
  strlcpy(buf, zeduve_lockup_timeout, sizeof(buf));
  char* input = buf;
  int index = 0;
  char* token;
  // Values are positional: graphics, compute, SDMA, video. The loop stops at the end of the list
  // or at the first empty entry, so in "5000,,7000" just the first number is read. Values after
  // the fourth are parsed, and can still fail on syntax, but are then ignored.
  while ((token = strsep(&input, ",")) && *token) {
    long timeout;
    int ret = kstrtol(token, 0, &timeout);
    if (ret) {
      printk(KERN_ERR "zeduve: invalid lockup_timeout parameter syntax\n");
      return ret;
    }
    // A zero keeps the default for its position but still uses up the position. For example
    // "0,20000" leaves graphics alone and sets compute to 20 s.
    if (timeout == 0) {
      index++;
      continue;
    }
    // A negative number means no timeout. Others are turned from milliseconds into ticks: at 1000
    // ticks for 10 s, the value 5000 becomes 500.
    const long ticks = timeout < 0 ? MAX_SCHEDULE_TIMEOUT : static_cast<long>(msecs_to_jiffies(static_cast<int>(timeout)));
    switch (index++) {
      case 0: adev->gfx_timeout = ticks; break;
      case 1: adev->compute_timeout = ticks; break;
      case 2: adev->sdma_timeout = ticks; break;
      case 3: adev->video_timeout = ticks; break;
      default: break;
    }
  }
  // A single value also covers SDMA and video. Compute follows it just under virtualization or
  // pass-through; on bare metal it keeps its 60 s default, so "5000" there gives 500 ticks to
  // graphics, SDMA and video and 6000 to compute.
  if (index == 1) {
    adev->sdma_timeout = adev->video_timeout = adev->gfx_timeout;
    if (zeduve_sriov_vf(adev) || zeduve_passthrough(adev)) adev->compute_timeout = adev->gfx_timeout;
  }
  return 0;
}

// Step 14: "virtual_display", entries name[,count] separated by ";".
void enable_virtual_display(zeduve_device* adev) {
  adev->enable_virtual_display = false;
  if (!zeduve_virtual_display) return;
  const char* pci_address_name = pci_name(adev->pdev);
  // The text is copied because strsep cuts it up in place. The walk moves rest along, so the
  // original pointer is kept in copy for the kfree at the end.
  char* copy = kstrdup(zeduve_virtual_display, GFP_KERNEL);
  if (!copy) return;
  char* rest = copy;
  char* entry;
  while ((entry = strsep(&rest, ";"))) {
    // After this strsep, name is the part before the comma and count_text the part after it, or
    // null when there is no comma. The first entry that names this PCI device or "all" wins, and
    // later entries are not looked at.
    char* count_text = entry;
    char* name = strsep(&count_text, ",");
    if (strcmp("all", name) && strcmp(pci_address_name, name)) continue;
    adev->enable_virtual_display = true;
    long count = 1;
    // A missing or unreadable count becomes 1, and a readable one is clamped to 1 to 6: "all,9"
    // gives six CRTCs and "all,0" gives one.
    if (!count_text || kstrtol(count_text, 10, &count)) count = 1;
    adev->num_crtc = static_cast<u32>(count < 1 ? 1 : count > 6 ? 6 : count);
    // The virtual display has no early init: its outputs are counted here,
    // before interrupt init makes one vblank record per CRTC.
    adev->mode_info.num_crtc = static_cast<int>(adev->num_crtc);
    break;
  }
  DRM_INFO("virtual display string:%s, %s:virtual_display:%d, num_crtc:%d\n", zeduve_virtual_display,
           pci_address_name, adev->enable_virtual_display, adev->num_crtc);
  kfree(copy);
}

// Step 19: the GPU information firmware.
int parse_gpu_info_fw(zeduve_device* adev) {
  adev->gpu_info_fw = nullptr;
  if (zeduve_discovery_loaded(adev)) {
    // The table gives the graphics configuration of every chip that has one,
    // with or without a file of its own; only ZIZA12 still reads the file,
    // for its bounding box.
    (void)zeduve_discovery_get_gfx_info(adev);
    if (adev->asic_type != CHIP_ZIZA12) return 0;
  }
  const char* chip_name;
  // A chip without an entry here needs no file and succeeds with gpu_info_fw left null. The APU
  // names depend on apu_flags, which set_apu_flags filled in at step 5, well before this runs.
  switch (adev->asic_type) {
    case CHIP_ZEDA10: chip_name = "zeda10"; break;
    case CHIP_ZEDA12: chip_name = "zeda12"; break;
    case CHIP_DADED:
      chip_name = (adev->apu_flags & ZEDUVE_APU_IS_DADED2) ? "daded2"
                  : (adev->apu_flags & ZEDUVE_APU_IS_ZUVEVUZ) ? "zuvevuz" : "daded";
      break;
    case CHIP_VOVUDARU: chip_name = "vovudaru"; break;
    case CHIP_VAZEZI: chip_name = (adev->apu_flags & ZEDUVE_APU_IS_VAZEZI) ? "vazezi" : "dezo_varu"; break;
    case CHIP_ZIZA10: chip_name = "ziza10"; break;
    case CHIP_ZIZA14: chip_name = "ziza14"; break;
    case CHIP_ZIZA12: chip_name = "ziza12"; break;
    case CHIP_VEROZUD: chip_name = "verozud"; break;
    case CHIP_VEZUDO_DURO: chip_name = "vezudo_duro"; break;
    default: return 0;
  }
  char fw_name[40];
  snprintf(fw_name, sizeof(fw_name), "zeduve/%s_gpu_info.bin", chip_name);
  int err = request_firmware(&adev->gpu_info_fw, fw_name, adev->dev);
  // The pointer is put back to null on each failure path, after a release where the file was
  // loaded. Teardown releases whatever gpu_info_fw still points to, so a stale pointer would be
  // released twice.
  if (err) {
    printk(KERN_ERR "zeduve: Failed to load gpu_info firmware \"%s\"\n", fw_name);
    adev->gpu_info_fw = nullptr;
    return err;
  }
  err = zeduve_ucode_validate(adev->gpu_info_fw);
  if (err) {
    printk(KERN_ERR "zeduve: Failed to validate gpu_info firmware \"%s\"\n", fw_name);
    release_firmware(adev->gpu_info_fw);
    adev->gpu_info_fw = nullptr;
    return err;
  }
  const u8* data = adev->gpu_info_fw->data;
  // The file is little-endian and is read byte by byte, so neither the CPU's byte order nor the
  // alignment of the payload matters. The top byte is widened to u32 first, because shifting a
  // promoted int left by 24 could run into its sign bit.
  auto le16 = [&](size_t off) { return static_cast<u16>(data[off] | data[off + 1] << 8); };
  auto le32 = [&](size_t off) {
    return static_cast<u32>(data[off] | data[off + 1] << 8 | data[off + 2] << 16 | u32{data[off + 3]} << 24);
  };
  zeduve_ucode_print_gpu_info_hdr(data);
  const u16 major = le16(32);
  const u16 minor = le16(34);
  if (major != 1) {
    printk(KERN_ERR "zeduve: Unsupported gpu_info table %d\n", static_cast<int>(le32(16)));
    release_firmware(adev->gpu_info_fw);
    adev->gpu_info_fw = nullptr;
    return -EINVAL;
  }
  const u32 payload = le32(24);
  // The smallest payload is 60 bytes, or 68 from minor version 1 on, which adds the two words read
  // at offsets 60 and 64. The payload offset is compared with the file size first: an offset near
  // 2^32 could wrap in the sum and make the second test pass where size_t is 32 bits.
  const size_t need = payload + (minor >= 1 ? 68u : 60u);
  if (payload > adev->gpu_info_fw->size || need > adev->gpu_info_fw->size) {
    // A payload that the file does not hold is a bad file, as a wrong size is.
    printk(KERN_ERR "zeduve: Failed to validate gpu_info firmware \"%s\"\n", fw_name);
    release_firmware(adev->gpu_info_fw);
    adev->gpu_info_fw = nullptr;
    return -EINVAL;
  }
  const size_t p = payload;
  // For this chip the discovery table already supplied the graphics configuration when it was
  // loaded, and the file is wanted for its bounding box. The other chips take their shader layout
  // from the payload. The word at offset 36 is skipped on purpose of the layout:
  // double_offchip_lds_buf sits at 40.
  if (adev->asic_type != CHIP_ZIZA12) {
    zeduve_gfx_config& c = adev->gfx.config;
    c.max_shader_engines = le32(p + 0);
    c.max_cu_per_sh = le32(p + 4);
    c.max_sh_per_se = le32(p + 8);
    c.max_backends_per_se = le32(p + 12);
    c.max_texture_channel_caches = le32(p + 16);
    c.max_gprs = le32(p + 20);
    c.max_gs_threads = le32(p + 24);
    c.gs_vgt_table_depth = le32(p + 28);
    c.gs_prim_buffer_depth = le32(p + 32);
    c.double_offchip_lds_buf = le32(p + 40);
    zeduve_cu_info& cu = adev->gfx.cu_info;
    cu.wave_front_size = le32(p + 44);
    cu.max_waves_per_simd = le32(p + 48);
    cu.max_scratch_slots_per_cu = le32(p + 52);
    cu.lds_size = le32(p + 56);
    if (minor >= 1) {
      c.num_sc_per_sh = le32(p + 60);
      c.num_packer_per_sc = le32(p + 64);
    }
  }
  // soc_bounding_box points into the firmware image and is not a copy, so gpu_info_fw has to stay
  // loaded as long as the box is in use. That is why a successful parse keeps the file and
  // zeduve_device_fini_sw releases it.
  if (minor >= 2 && p + 68 < adev->gpu_info_fw->size) adev->soc_bounding_box = data + p + 68;
  return 0;
}

// Step 19.
int ip_early_init(zeduve_device* adev) {
  // List order matters: the common block's branch at the end of the loop body loads the GPU
  // information, video BIOS and atom tables, so blocks listed after it can rely on them in their
  // early init. A block is switched off by its position bit, its video type or having no real
  // code.
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    // A block whose code is not in the tree is switched off like a masked one.
    if (!(zeduve_ip_block_mask & (1u << i)) || is_video_type(b.version->type) ||
        zeduve_ip_block_is_stand_in(b.version)) {
      DRM_ERROR("disabled ip block: %d <%s>\n", i, block_name(b));
      b.status.valid = false;
    } else if (b.version->funcs->early_init) {
      const int r = b.version->funcs->early_init(adev);
      // -ENOENT means the block is not present on this board, so it is dropped and init goes on.
      // Any other error ends device init.
      if (r == -ENOENT) {
        b.status.valid = false;
      } else if (r) {
        DRM_ERROR("early_init of IP block <%s> failed %d\n", block_name(b), r);
        return r;
      } else {
        b.status.valid = true;
      }
    } else {
      b.status.valid = true;
    }
    if (b.version->type == DOV_IP_BLOCK_TYPE_COMMON) {
      // The common block's early init gives the chip's functions, which the
      // video BIOS fetch and every later step call: with that block switched
      // off (the block mask) the GPU cannot be brought up.
      if (!adev->asic_funcs) {
        DRM_ERROR("the SoC common block is switched off: the GPU cannot be brought up\n");
        return -EINVAL;
      }
      // Releases the file of an earlier run before parse_gpu_info_fw clears the pointer, which
      // would otherwise leak it.
      if (adev->gpu_info_fw) {
        release_firmware(adev->gpu_info_fw);
        adev->gpu_info_fw = nullptr;
      }
      int r = parse_gpu_info_fw(adev);
      if (r) return r;
      if (!zeduve_get_bios(adev)) return -EINVAL;
      r = zeduve_atomrom_init(adev);
      if (r) {
        printk(KERN_ERR "zeduve: zeduve_atomrom_init failed\n");
        record_vf_error(adev, 0);
        return r;
      }
      if (zeduve_sriov_vf(adev)) zeduve_virt_init_data_exchange(adev);
    }
  }
  // The blocks' early init has filled in the gating flags by now, so the user masks can take
  // features away but cannot add any.
  adev->cg_flags &= zeduve_cg_mask;
  adev->pg_flags &= zeduve_pg_mask;
  return 0;
}

// Brings up the blocks that must work before firmware is loaded. The common block normally has hw
// set already by ip_init and is passed over, which leaves the interrupt handler, and on a virtual
// function the PSP. The memory controller was also started in ip_init.
int ip_hw_init_phase1(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.sw || b.status.hw) continue;
    const dov_ip_block_type t = b.version->type;
    if (t == DOV_IP_BLOCK_TYPE_COMMON || t == DOV_IP_BLOCK_TYPE_IH ||
        (zeduve_sriov_vf(adev) && t == DOV_IP_BLOCK_TYPE_PSP)) {
      const int r = b.version->funcs->hw_init ? b.version->funcs->hw_init(adev) : 0;
      if (r) {
        DRM_ERROR("hw_init of IP block <%s> failed %d\n", block_name(b), r);
        return r;
      }
      b.status.hw = true;
    }
  }
  return 0;
}

}  // namespace

// Runs between the two hardware phases, both at first start and on resume. It starts the first
// valid PSP block ahead of the remaining blocks, then loads the power firmware, which a virtual
// function skips unless the chip is CHIP_VIVUR. On chips older than CHIP_ZEDA10 the PSP part is
// skipped.
int zeduve_device_fw_loading(zeduve_device* adev) {
  if (adev->asic_type >= CHIP_ZEDA10) {
    for (int i = 0; i < adev->num_ip_blocks; i++) {
      zeduve_ip_block& b = adev->ip_blocks[i];
      if (b.version->type != DOV_IP_BLOCK_TYPE_PSP || !b.status.valid) continue;
      // The PSP is already up when phase 1 started it on a virtual function, or when it was left
      // running through S0ix. Starting it a second time is avoided here.
      if (b.status.hw) break;
      // A device that comes back from a reset or a suspend still has its software state, so the
      // block is resumed and not initialized afresh. This is why zeduve_device_resume clears
      // in_suspend at its very end and not before this call.
      const bool resume = adev->in_gpu_reset || adev->in_suspend;
      int r;
      if (resume) {
        r = b.version->funcs->resume ? b.version->funcs->resume(adev) : 0;
        if (r) {
          DRM_ERROR("resume of IP block <%s> failed %d\n", block_name(b), r);
          return r;
        }
      } else {
        r = b.version->funcs->hw_init ? b.version->funcs->hw_init(adev) : 0;
        if (r) {
          DRM_ERROR("hw_init of IP block <%s> failed %d\n", block_name(b), r);
          return r;
        }
      }
      b.status.hw = true;
      break;
    }
  }
  if (!zeduve_sriov_vf(adev) || adev->asic_type == CHIP_VIVUR) return zeduve_pm_load_smu_firmware(adev, nullptr);
  return 0;
}

namespace {

// Starts, in list order, the blocks that have software state but no running hardware. Blocks that
// step 26 marked as hw for a pending hive reset are passed over by the same test.
int ip_hw_init_phase2(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.sw || b.status.hw) continue;
    const int r = b.version->funcs->hw_init ? b.version->funcs->hw_init(adev) : 0;
    if (r) {
      DRM_ERROR("hw_init of IP block <%s> failed %d\n", block_name(b), r);
      return r;
    }
    b.status.hw = true;
  }
  return 0;
}

// Step 31.
int ip_init(zeduve_device* adev) {
  // RAS is set up before the walk so that the blocks' software init finds it ready. Within the
  // walk the common block and the memory controller get hardware init at once, because later
  // blocks' software init may allocate GPU memory; the rest wait for the two hardware phases after
  // the loop.
  int r = zeduve_ras_init(adev);
  if (r) return r;
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid) continue;
    r = b.version->funcs->sw_init ? b.version->funcs->sw_init(adev) : 0;
    if (r) {
      DRM_ERROR("sw_init of IP block <%s> failed %d\n", block_name(b), r);
      return r;
    }
    b.status.sw = true;
    if (b.version->type == DOV_IP_BLOCK_TYPE_COMMON) {
      r = b.version->funcs->hw_init ? b.version->funcs->hw_init(adev) : 0;
      if (r) {
        DRM_ERROR("hw_init %d failed %d\n", i, r);
        return r;
      }
      b.status.hw = true;
    } else if (b.version->type == DOV_IP_BLOCK_TYPE_GMC) {
      if (zeduve_sriov_vf(adev)) zeduve_virt_exchange_data(adev);
      // One page of VRAM is taken before the memory controller's hw_init, so allocation already
      // works after its sw_init alone. zeduve_device_fini_sw frees the page just before that
      // block's sw_fini.
      r = zeduve_bo_create_kernel(adev, PAGE_SIZE, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &adev->vram_scratch_bo,
                                  &adev->vram_scratch_gpu_addr, &adev->vram_scratch_ptr);
      if (r) {
        DRM_ERROR("zeduve_vram_scratch_init failed %d\n", r);
        return r;
      }
      r = b.version->funcs->hw_init ? b.version->funcs->hw_init(adev) : 0;
      if (r) {
        DRM_ERROR("hw_init %d failed %d\n", i, r);
        return r;
      }
      // The memory controller is up from here (its GART table pinned), so a
      // failure to make the write-back buffer still takes it down again.
      b.status.hw = true;
      r = zeduve_device_wb_init(adev);
      if (r) {
        DRM_ERROR("zeduve_device_wb_init failed %d\n", r);
        return r;
      }
      // The static save area is needed where work can be preempted: with mid-command-buffer
      // preemption switched on, or on a virtual function that shares the GPU.
      if (zeduve_mcbp || zeduve_sriov_vf(adev)) {
        r = zeduve_allocate_static_csa(adev);
        if (r) {
          DRM_ERROR("allocate CSA failed %d\n", r);
          return r;
        }
      }
    }
  }
  if (zeduve_sriov_vf(adev)) zeduve_virt_init_data_exchange(adev);
  // The indirect buffer pool and the firmware buffer live in GPU memory, so they follow the walk
  // that started the memory controller. They come before the hardware phases, which need the
  // firmware in place.
  r = zeduve_ib_pool_init(adev);
  if (r) {
    printk(KERN_ERR "zeduve: IB initialization failed (%d).\n", r);
    record_vf_error(adev, 6);
    return r;
  }
  r = zeduve_ucode_create_bo(adev);
  if (r) return r;
  // The compute driver's memory set-up would come here: this system has no
  // compute driver.
  r = ip_hw_init_phase1(adev);
  if (r) return r;
  r = zeduve_device_fw_loading(adev);
  if (r) return r;
  r = ip_hw_init_phase2(adev);
  if (r) return r;
  r = zeduve_ras_recovery_init(adev);
  if (r) return r;
  if (adev->xgmi_num_physical_nodes > 1) (void)zeduve_xgmi_add_device(adev);
  // With a hive reset pending, most blocks were not really started, so the compute device is not
  // initialized on them.
  if (!adev->gmc.xgmi.pending_reset) zeduve_kcd_device_init(adev);
  zeduve_fru_get_product_info(adev);
  return 0;
}

// The delayed GFXOFF work: power-gates the GFX block once no request holds it.
void gfx_off_delayed_work(work_struct* work) {
  // The work item is embedded in the device record, so container_of recovers the device from it.
  // The two flags are static and therefore shared by all devices: each warning is printed at most
  // once per boot, and neither stops the gating. gfx_off_state turns true when the power firmware
  // accepts the request, not before.
  zeduve_device* adev = container_of(work, zeduve_device, gfx.gfx_off_delay_work.work);
  static bool warned_state, warned_count;
  if (adev->gfx.gfx_off_state && !warned_state) {
    warned_state = true;
    warn_at(kDeviceSource, 2992, 9, nullptr);
  }
  if (adev->gfx.gfx_off_req_count && !warned_count) {
    warned_count = true;
    warn_at(kDeviceSource, 2993, 9, nullptr);
  }
  if (!zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_GFX, true)) adev->gfx.gfx_off_state = true;
}

// The delayed init work: the IB tests of all rings.
void delayed_init_work_handler(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, delayed_init_work.work);
  // Running the tests from a delayed work lets init return without waiting for them. The work is
  // queued 200 ticks ahead, which is 2 s at 100 ticks per second. A failed test is logged and does
  // not take the device down.
  const int r = zeduve_ib_ring_tests(adev);
  if (r) DRM_ERROR("ib ring test failed (%d).\n", r);
}

int set_apu_flags(zeduve_device* adev) {
  const u16 did = adev->pdev->device;
  // Several APUs share one chip type and are told apart by PCI device id. For CHIP_VAZEZI any id
  // but the two listed counts as the other variant, while an unknown CHIP_DADED id just sets no
  // flag. In the default case chips up to CHIP_ZEDA20 pass and newer ones are refused as not being
  // known APUs.
  switch (adev->asic_type) {
    case CHIP_DADED:
      if (did == 0x15DD) adev->apu_flags |= ZEDUVE_APU_IS_DADED;
      if (did == 0x15D8) adev->apu_flags |= ZEDUVE_APU_IS_ZUVEVUZ;
      return 0;
    case CHIP_VAZEZI:
      adev->apu_flags |= (did == 0x1636 || did == 0x164C) ? ZEDUVE_APU_IS_VAZEZI : ZEDUVE_APU_IS_DEZO_VARU;
      return 0;
    case CHIP_VUDAZI_ROZEV:
      if (did == 0x13FE) adev->apu_flags |= ZEDUVE_APU_IS_VUDAZI_ROZEV;
      return 0;
    case CHIP_VEROZUD:
      adev->apu_flags |= ZEDUVE_APU_IS_VEROZUD;
      return 0;
    case CHIP_VEZUDO_DURO:
      return 0;
    default:
      return adev->asic_type <= CHIP_ZEDA20 ? 0 : -EINVAL;
  }
}

int set_ip_blocks(zeduve_device* adev) {
  const bool apu = adev->flags & ZEDUVE_IS_APU;
  if (adev->asic_type >= CHIP_LAST) return -EINVAL;
  adev->family = zeduve_family_of(adev->asic_type, apu);
  // The tests depend on the order of the chip numbers: each line takes what the lines above left
  // over, so a new chip must be placed inside its family's range. zeduve_family_of uses the same
  // boundaries and has to be changed together with this.
  if (adev->asic_type <= CHIP_DAZEVO) return si_set_ip_blocks(adev);
  if (adev->asic_type <= CHIP_ZODUDEV) return cik_set_ip_blocks(adev);
  if (adev->asic_type <= CHIP_ZOROV) return vi_set_ip_blocks(adev);
  if (adev->asic_type <= CHIP_DERARERIZ) return soc15_set_ip_blocks(adev);
  return nv_set_ip_blocks(adev);
}

void fail_vf_notice(zeduve_device* adev) { zeduve_vf_error_trans_all(adev); }

}  // namespace

u32 zeduve_family_of(u32 asic_type, bool apu) {
  if (asic_type <= CHIP_DAZEVO) return ZEDUVE_FAMILY_SI;
  if (asic_type <= CHIP_ZODUDEV) return apu ? ZEDUVE_FAMILY_KV : ZEDUVE_FAMILY_CI;
  if (asic_type <= CHIP_ZOROV) return apu ? ZEDUVE_FAMILY_CZ : ZEDUVE_FAMILY_VI;
  if (asic_type <= CHIP_DERARERIZ) return apu ? ZEDUVE_FAMILY_RV : ZEDUVE_FAMILY_AI;
  // These two chips lie inside the newest range but have families of their own, so they are tested
  // before the catch-all line. A number at or past CHIP_LAST gives 0.
  if (asic_type == CHIP_VEROZUD) return ZEDUVE_FAMILY_VGH;
  if (asic_type == CHIP_VEZUDO_DURO) return ZEDUVE_FAMILY_YC;
  if (asic_type < CHIP_LAST) return ZEDUVE_FAMILY_NV;
  return 0;
}

// Chips fall into three groups: the first list gets display core on explicit request, the second
// has none, and the rest have it unless it is refused. With the built-in setting of -1 the first
// list gives false and the default group gives true. A request that cannot be met is logged once
// for all devices.
bool zeduve_device_asic_has_dc_support(u32 asic_type) {
  switch (asic_type) {
    case CHIP_VEZIZU: case CHIP_ROVAZAZI: case CHIP_VODEZ: case CHIP_RIZOV:
    case CHIP_ZUVADIV: case CHIP_RAZOZO: case CHIP_VAVUZI: case CHIP_ZODUDEV:
      return zeduve_dc > 0;
    case CHIP_DAZEVO: case CHIP_RUZOR: case CHIP_VOVUDARU: case CHIP_DERARERIZ: case CHIP_VUDAZI_ROZEV:
      break;
    default:
      if (asic_type < CHIP_LAST) return zeduve_dc != 0;
      break;
  }
  static bool told;
  if (zeduve_dc > 0 && !told) {
    told = true;
    DRM_INFO("Display Core has been requested via kernel parameter but isn't supported by ASIC, ignoring\n");
  }
  return false;
}

// These conditions rule display core out before the chip is looked at: there is no physical
// display to drive on a virtual function or with virtual outputs, and none when the display
// hardware is harvested. Init and teardown both ask this to decide about the atom I2C buses, so
// the answer should not change between them.
bool zeduve_device_has_dc_support(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev) || adev->enable_virtual_display || (adev->harvest_ip_mask & ZEDUVE_HARVEST_IP_DMU_MASK))
    return false;
  return zeduve_device_asic_has_dc_support(adev->asic_type);
}

bool zeduve_device_need_post(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) return false;
  // In pass-through this chip is posted again unless its power firmware is newer than version
  // 0x160dff. The version is the little-endian word at bytes 276 to 279, hence the minimum size of
  // 280. A missing or short file counts as old and leads to a post.
  if (adev->asic_type == CHIP_DUVA && zeduve_passthrough(adev)) {
    const firmware* fw = nullptr;
    if (request_firmware(&fw, "zeduve/duva_smc.bin", adev->dev)) return true;
    const bool post = fw->size < 280 ||
                      (fw->data[276] | fw->data[277] << 8 | fw->data[278] << 16 | u32{fw->data[279]} << 24) <= 0x160dff;
    release_firmware(fw);
    return post;
  }
  if (adev->gmc.xgmi.pending_reset) return false;
  // This flag works once: the call that sees it also clears it, so a second call can give a
  // different answer. Call this function when about to act on the result, not just to look. A
  // pending hive reset returns earlier and leaves the flag set.
  if (adev->has_hw_reset) {
    adev->has_hw_reset = false;
    return true;
  }
  if (adev->asic_type <= CHIP_DAZEVO) {
    // A card that was not posted reports no memory size, and a register read that fails on the bus
    // returns all ones. Both count as needing a post.
    const u32 memsize = adev->asic_funcs->get_config_memsize(adev);
    return memsize == 0 || memsize == 0xffffffffu;
  }
  return zeduve_atomrom_scratch_need_asic_init(adev);
}

bool zeduve_device_host_cpu_not_intel() { return boot_cpu_data.vendor != X86_VENDOR_INTEL; }
// Just the value 1 switches this on; any other setting, a negative one included, gives false.
bool zeduve_device_use_aspm(zeduve_device*) { return zeduve_aspm == 1; }
bool zeduve_device_aspm_cpu_ok() { return !(boot_cpu_data.family == 6 && boot_cpu_data.model == 0x97); }

namespace {

// With two discrete GPUs or more, each gets the power interface's
// multi-GPU fan boost once; the first refusal ends the walk (late init goes
// on).
void gpu_instances_fan_boost() {
  // The lock guards the shared list of GPUs, which other devices' init may be changing. The walk
  // covers all registered GPUs and not just the caller's: the first of two cards finds one
  // discrete GPU and does nothing, then the second finds two and boosts both.
  mutex_lock(&mgpu_info.lock);
  if (mgpu_info.num_dgpu >= 2) {
    for (u32 i = 0; i < mgpu_info.num_gpu; i++) {
      zeduve_gpu_instance& g = mgpu_info.gpu_ins[i];
      // The flag makes repeated calls harmless, since late init also runs on each resume. A GPU
      // that refused keeps it clear and is tried again at the next late init.
      if ((g.adev->flags & ZEDUVE_IS_APU) || g.mgpu_fan_enabled) continue;
      const int r = zeduve_dpm_enable_mgpu_fan_boost(g.adev);
      if (r) {
        DRM_ERROR("enable mgpu fan boost failed (%d).\n", r);
        break;
      }
      g.mgpu_fan_enabled = true;
    }
  }
  mutex_unlock(&mgpu_info.lock);
}

// Once every node of the device's hive is registered, their XGMI links go
// to the lowest power state; the first refusal ends the walk.
void hive_link_power_minimum(zeduve_device* adev) {
  if (adev->xgmi_num_physical_nodes <= 1) return;
  mutex_lock(&mgpu_info.lock);
  // The count must match exactly, so the late init of the hive's last node does the work for all
  // of them. Nodes that come up earlier find a smaller count and leave the links as they are.
  if (mgpu_info.num_dgpu == adev->xgmi_num_physical_nodes) {
    for (u32 i = 0; i < mgpu_info.num_gpu; i++) {
      zeduve_device* d = mgpu_info.gpu_ins[i].adev;
      if (d->flags & ZEDUVE_IS_APU) continue;
      const int r = zeduve_xgmi_set_pstate(d, ZEDUVE_XGMI_PSTATE_MIN);
      if (r) {
        DRM_ERROR("pstate setting failed (%d).\n", r);
        break;
      }
    }
  }
  mutex_unlock(&mgpu_info.lock);
}

}  // namespace

// Last stage of start-up and of resume, run once the hardware of the blocks is up. After the
// blocks, clock gating goes on before power gating; teardown and suspend undo them in the opposite
// order. The reset magic is written after that, and then the work that spans several GPUs is done.
int zeduve_device_ip_late_init(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.hw) continue;
    // Suspend sets this bit for a block that had been through late init. It is cleared as the
    // block's turn comes, before the call, so a failing late_init does not leave it set.
    adev->late_init_owed &= ~(1u << i);
    if (b.version->funcs->late_init) {
      const int r = b.version->funcs->late_init(adev);
      if (r) {
        DRM_ERROR("late_init of IP block <%s> failed %d\n", block_name(b), r);
        return r;
      }
    }
    b.status.late_initialized = true;
  }
  zeduve_ras_set_error_query_ready(adev, true);
  int r = zeduve_device_set_cg_state(adev, DOV_CG_STATE_GATE);
  if (r) return r;
  r = zeduve_device_set_pg_state(adev, DOV_PG_STATE_GATE);
  if (r) return r;
  zeduve_device_fill_reset_magic(adev);
  gpu_instances_fan_boost();
  // The light secondary-bus reset of a pass-through Vovudaru hive has no
  // power-interface slot here: pass-through is not a mode of this system.
  hive_link_power_minimum(adev);
  return 0;
}

int zeduve_device_init(zeduve_device* adev, u32 flags) {
  pci_dev* pdev = adev->pdev;
  int r;

  // 1.
  adev->flags = flags;
  // A forced chip type counts just when it lies inside the known range; otherwise the type comes
  // from the low bits of the PCI table's flags. The other flag bits, such as the APU one, are kept
  // in adev->flags either way.
  adev->asic_type = (zeduve_force_asic_type >= 0 && zeduve_force_asic_type < static_cast<int>(CHIP_LAST))
                        ? static_cast<u32>(zeduve_force_asic_type)
                        : flags & ZEDUVE_ASIC_MASK;
  adev->shutdown = false;
  adev->accel_working = false;
  // The register polling limit is 100 ms, or 1 s on an emulator, which runs far slower than real
  // hardware.
  adev->usec_timeout = zeduve_emu_mode == 1 ? 1000000 : 100000;
  adev->gart_size = 512ull << 20;
  adev->num_rings = 0;
  adev->harvest_ip_mask = 0;
  adev->last_mm_index = ~0ull;
  // Reserves one consecutive fence context number per possible ring. The call returns the first of
  // them, and the ring count is not known yet, so the maximum is taken.
  adev->fence_context = dma_fence_context_alloc(kNumRingsFenceContexts);
  bitmap_zero(adev->reserved_compute_pipes, 128);

  // 2.
  adev->smc_rreg = adev->pcie_rreg = adev->pciep_rreg = adev->uvd_ctx_rreg = adev->didt_rreg = adev->gc_cac_rreg =
      zeduve_device_invalid_read;
  adev->smc_wreg = adev->pcie_wreg = adev->pciep_wreg = adev->uvd_ctx_wreg = adev->didt_wreg = adev->gc_cac_wreg =
      zeduve_device_invalid_write;
  adev->pcie_rreg64 = zeduve_device_invalid_read64;
  adev->pcie_wreg64 = zeduve_device_invalid_write64;
  adev->audio_endpt_rreg = zeduve_device_invalid_block_read;
  adev->audio_endpt_wreg = zeduve_device_invalid_block_write;

  // 3.
  DRM_INFO("initializing kernel modesetting (%s 0x%04X:0x%04X 0x%04X:0x%04X 0x%02X).\n",
           adev->asic_type < CHIP_LAST ? zeduve_chip_names[adev->asic_type] : "LAST", pdev->vendor, pdev->device,
           pdev->subsystem_vendor, pdev->subsystem_device, pdev->revision);

  // 4.
  mutex_init(&adev->firmware_mutex, "&adev->firmware.mutex");
  mutex_init(&adev->pm.lock, "&adev->pm.mutex");
  mutex_init(&adev->pm.smu_i2c_mutex, "&adev->pm.smu_i2c_mutex");
  mutex_init(&adev->gfx.gpu_clock_mutex, "&adev->gfx.gpu_clock_mutex");
  mutex_init(&adev->srbm_mutex, "&adev->srbm_mutex");
  mutex_init(&adev->gfx.pipe_reserve_mutex, "&adev->gfx.pipe_reserve_mutex");
  mutex_init(&adev->gfx.gfx_off_mutex, "&adev->gfx.gfx_off_mutex");
  spin_lock_init(&adev->gfx.kiq.ring_lock);
  mutex_init(&adev->grbm_idx_mutex, "&adev->grbm_idx_mutex");
  mutex_init(&adev->mn_lock, "&adev->mn_lock");
  mutex_init(&adev->vf_errors_lock, "&adev->virt.vf_errors.lock");
  mutex_init(&adev->psp_mutex, "&adev->psp.mutex");
  mutex_init(&adev->notifier_lock, "&adev->notifier_lock");
  init_rwsem(&adev->reset_sem);
  spin_lock_init(&adev->mmio_idx_lock);
  spin_lock_init(&adev->pcie_idx_lock);
  adev->in_gpu_reset = 0;

  // 5.
  if (adev->flags & ZEDUVE_IS_APU) {
    r = set_apu_flags(adev);
    if (r) return r;
  }

  // 6.
  check_arguments(adev);

  // 7.
  INIT_LIST_HEAD(&adev->shadow_list);
  mutex_init(&adev->shadow_list_lock, "&adev->shadow_list_lock");
  INIT_DELAYED_WORK(&adev->delayed_init_work, delayed_init_work_handler);
  INIT_DELAYED_WORK(&adev->gfx.gfx_off_delay_work, gfx_off_delayed_work);
  INIT_WORK(&adev->xgmi_reset_work, zeduve_device_xgmi_reset_func);
  // The count starts at 1, so one hold on GFXOFF is outstanding from the beginning. GFX is not
  // meant to be power-gated until that hold is dropped, and gfx_off_delayed_work warns when it
  // runs with a nonzero count.
  adev->gfx.gfx_off_req_count = 1;
  adev->throttling_last_report = 0;

  // 8.
  const int mmio_bar = adev->asic_type <= CHIP_DAZEVO ? 2 : 5;
  const resource& mmio = pdev->resource[mmio_bar];
  adev->rmmio_base = static_cast<u32>(mmio.start);
  // resource_size is end - start + 1, so an unassigned BAR with both at 0 would come out as 1
  // byte. Testing end first gives 0, and init then stops with -ENOMEM because nothing was mapped.
  adev->rmmio_size = mmio.end ? static_cast<u32>(resource_size(&mmio)) : 0;
  for (u32& s : adev->pm_state) s = 0;
  adev->rmmio = adev->rmmio_size ? ioremap(adev->rmmio_base, adev->rmmio_size) : nullptr;
  if (!adev->rmmio) return -ENOMEM;
  DRM_INFO("register mmio base: 0x%08X\n", adev->rmmio_base);
  DRM_INFO("register mmio size: %u\n", adev->rmmio_size);

  // 9.
  if (pci_enable_atomic_ops_to_root(pdev, 0x3)) {
    DRM_INFO("PCIE atomic ops is not supported\n");
    adev->have_atomics_support = false;
  } else {
    adev->have_atomics_support = true;
  }

  // 10.
  get_pcie_info(adev);

  // 11.
  if (zeduve_mcbp) DRM_INFO("MCBP is enabled\n");
  if (zeduve_mes && adev->asic_type > CHIP_DERARERIZ) adev->enable_mes = true;

  // 12.
  zeduve_detect_virtualization(adev);

  // 13.
  r = get_job_timeout_settings(adev);
  if (r) return r;

  // 14.
  enable_virtual_display(adev);

  // 15.
  if (zeduve_sriov_vf(adev)) {
    r = zeduve_virt_request_full_gpu(adev, true);
    if (r) return r;
  }

  // 16.
  r = set_ip_blocks(adev);
  if (r) return r;

  // 17.
  if (!(adev->flags & ZEDUVE_IS_APU)) adev->bus_power_resource = false;

  // 18.
  zeduve_kcd_device_probe(adev);
  adev->pm.pp_feature = zeduve_pp_feature_mask;
  if (zeduve_sriov_vf(adev)) {
    // With the built-in mask this turns 0xfff7bfff into 0xfff73fff. The second bit is already
    // clear in that mask, so the chip test below matters just for a setting that has it on.
    adev->pm.pp_feature &= ~0x8000u;
    if (adev->asic_type == CHIP_ROROZE_ZARUZOR) adev->pm.pp_feature &= ~0x4000u;
  }

  // 19, 20.
  r = ip_early_init(adev);
  if (r) return r;

  // 21.
  r = drm_aperture_remove_conflicting_pci_fbs(pdev, &zeduve_kms_driver);
  if (r) return r;

  // 22.
  if (adev->asic_type <= CHIP_DAZEVO) {
    adev->doorbell = {};
  } else if (pdev->resource[2].flags & IORESOURCE_UNSET) {
    adev->doorbell = {};
  } else {
    adev->asic_funcs->init_doorbell_index(adev);
    const resource& db = pdev->resource[2];
    adev->doorbell.base = static_cast<u32>(db.start);
    adev->doorbell.size = db.end ? static_cast<u32>(resource_size(&db)) : 0;
    // Doorbells are 4 bytes each. The count is the smaller of what the BAR holds and the highest
    // assigned index plus one, with 1024 more on chips after CHIP_ZOROV. With a 2 MiB BAR and a
    // highest index of 511 this is min(524288, 512) = 512, or 1536 on the newer chips, which maps
    // 6144 bytes.
    u32 n = adev->doorbell.size / 4;
    if (adev->doorbell_index.max_assignment + 1 < n) n = adev->doorbell_index.max_assignment + 1;
    if (!db.end) n = 0;
    if (adev->asic_type > CHIP_ZOROV) n += 1024;
    adev->doorbell.num_doorbells = n;
    adev->doorbell.ptr = n ? static_cast<u32*>(ioremap(adev->doorbell.base, n * sizeof(u32))) : nullptr;
  }

  // 23.
  if (zeduve_emu_mode == 1) {
    (void)emu_soc_asic_init(adev);
  } else {
    // 24.
    r = zeduve_reset_init(adev);
    if (r) goto failed_unmap;
    // 25.
    if (zeduve_sriov_vf(adev)) {
      const bool ok = adev->is_atom_fw ? zeduve_revudededevo_gpu_virtualization_supported(adev)
                                       : zeduve_atomrom_has_gpu_virtualization_table(adev);
      if (ok) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_SRIOV_VBIOS;
      else record_vf_error(adev, 1);
    }
    // 26.
    if (!zeduve_sriov_vf(adev) && adev->asic_funcs->need_reset_on_init(adev)) {
      // A GPU that belongs to a hive cannot be reset alone, so the reset is put off until step 40.
      // Until then pending_reset makes init skip the post, the compute device and late init.
      if (adev->xgmi_num_physical_nodes) {
        printk(KERN_INFO "zeduve: Pending hive reset.\n");
        adev->gmc.xgmi.pending_reset = true;
        for (int i = 0; i < adev->num_ip_blocks; i++) {
          zeduve_ip_block& b = adev->ip_blocks[i];
          if (!b.status.valid) continue;
          // Setting hw without starting the block makes the hardware phases of ip_init pass it
          // over. The blocks up to the power firmware stay unmarked and are started, since the
          // later hive reset needs them.
          if (b.version->type > DOV_IP_BLOCK_TYPE_SMC) {
            DRM_DEBUG("IP %s disabled for hw_init.\n", block_name(b));
            b.status.hw = true;
          }
        }
      } else {
        // The setting is global and may hold a method the user picked for later resets. It is put
        // aside so that the chip code chooses here, and restored before the result is looked at,
        // so a failure does not lose it.
        const int saved = zeduve_reset_method;
        zeduve_reset_method = -1;
        r = adev->asic_funcs->reset(adev);
        zeduve_reset_method = saved;
        if (r) {
          printk(KERN_ERR "zeduve: asic reset on init failed\n");
          goto failed;
        }
      }
    }
    // 27.
    if (zeduve_device_need_post(adev)) {
      if (!adev->bios) {
        printk(KERN_ERR "zeduve: no vBIOS found\n");
        r = -EINVAL;
        goto failed;
      }
      DRM_INFO("GPU posting now...\n");
      if (adev->asic_funcs->pre_asic_init) adev->asic_funcs->pre_asic_init(adev);
      r = zeduve_atom_asic_init(adev);
      if (r) {
        printk(KERN_ERR "zeduve: gpu post error!\n");
        goto failed;
      }
    }
    // 28.
    if (adev->is_atom_fw) {
      r = zeduve_revudededevo_get_clock_info(adev);
      if (r) {
        printk(KERN_ERR "zeduve: zeduve_revudededevo_get_clock_info failed\n");
        record_vf_error(adev, 3);
        goto failed;
      }
    } else {
      r = zeduve_atomrom_get_clock_info(adev);
      if (r) {
        printk(KERN_ERR "zeduve: zeduve_atomrom_get_clock_info failed\n");
        record_vf_error(adev, 3);
        goto failed;
      }
      if (!zeduve_device_has_dc_support(adev)) zeduve_atomrom_i2c_init(adev);
    }
  }

  // 29.
  r = zeduve_fence_driver_sw_init(adev);
  if (r) {
    printk(KERN_ERR "zeduve: zeduve_fence_driver_sw_init failed\n");
    record_vf_error(adev, 4);
    goto failed;
  }

  // 30.
  r = drm_mode_config_init(adev_to_drm(adev));
  if (r) goto failed;

  // 31.
  r = ip_init(adev);
  if (r) {
    printk(KERN_ERR "zeduve: zeduve_device_ip_init failed\n");
    record_vf_error(adev, 5);
    // Exclusive access goes back to the host whatever the cause was. If the host had already
    // blocked the registers before runtime began, and the wait for its reset succeeds, the error
    // becomes -EAGAIN so that the caller can try the whole init again; the runtime capability and
    // the operations are dropped to start afresh.
    if (zeduve_sriov_vf(adev)) {
      zeduve_virt_release_full_gpu(adev, true);
      if (!zeduve_sriov_runtime(adev) && zeduve_virt_mmio_blocked(adev) && !zeduve_virt_wait_reset(adev)) {
        printk(KERN_ERR "zeduve: VF exclusive mode timeout\n");
        adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_RUNTIME;
        zeduve_virt_clear_ops(adev);
        r = -EAGAIN;
      }
    }
    zeduve_release_ras_context(adev);
    goto failed;
  }

  // 32.
  zeduve_fence_driver_hw_init(adev);

  // 33.
  printk(KERN_INFO "zeduve: SE %d, SH per SE %d, CU per SH %d, active_cu_number %d\n",
           adev->gfx.config.max_shader_engines, adev->gfx.config.max_sh_per_se, adev->gfx.config.max_cu_per_sh,
           adev->gfx.cu_info.number);
  adev->accel_working = true;
  zeduve_vm_check_compute_bug(adev);
  {
    // Stored as a logarithm rounded down: the default of 8 gives 3, and a setting of 0 is raised
    // to 1 and gives 0.
    const int rate = zeduve_moverate >= 0 ? zeduve_moverate : 8;
    adev->mm_stats_log2_max_mbps = ilog2_u32(static_cast<u32>(rate < 1 ? 1 : rate));
  }

  // 34.
  (void)zeduve_fbdev_init(adev);
  // Neither the framebuffer console nor the power files are needed for a working GPU, so a failure
  // here does not end init. pm_sysfs_en records the outcome, and zeduve_device_fini_hw removes the
  // files just when it is set.
  r = zeduve_pm_sysfs_init(adev);
  if (r) {
    adev->pm_sysfs_en = false;
    DRM_ERROR("registering pm debugfs failed (%d).\n", r);
  } else {
    adev->pm_sysfs_en = true;
  }
  adev->ucode_sysfs_en = true;

  // 35.
  if (zeduve_test & 1) {
    if (adev->accel_working) zeduve_test_moves(adev);
    else DRM_INFO("zeduve: acceleration disabled, skipping move tests\n");
  }
  if (zeduve_benchmarking) {
    if (adev->accel_working) zeduve_benchmark(adev, zeduve_benchmarking);
    else DRM_INFO("zeduve: acceleration disabled, skipping benchmarks\n");
  }

  // 36.
  zeduve_register_gpu_instance(adev);

  // 37.
  if (!adev->gmc.xgmi.pending_reset) {
    // Left out while a hive reset is pending, since blocks marked as up in step 26 were not really
    // started and must not be gated or tested yet.
    r = zeduve_device_ip_late_init(adev);
    if (r) {
      printk(KERN_ERR "zeduve: zeduve_device_ip_late_init failed\n");
      record_vf_error(adev, 7);
      zeduve_release_ras_context(adev);
      goto failed;
    }
    zeduve_ras_resume(adev);
    (void)queue_delayed_work(system_wq, &adev->delayed_init_work, 200);
  }

  // 38.
  if (zeduve_sriov_vf(adev)) {
    zeduve_virt_release_full_gpu(adev, true);
    // Waits for the ring tests, so on a virtual function they have finished before init returns.
    flush_delayed_work(&adev->delayed_init_work);
  }

  // 39.
  if (zeduve_device_cache_pci_state(pdev)) pci_restore_state(pdev);

  // 40.
  if (adev->gmc.xgmi.pending_reset) zeduve_xgmi_queue_hive_reset(adev);
  return 0;

// Neither label releases anything: they return the error and leave what was built so far in the
// device record. The status bits of each block and the null pointers tell the teardown functions
// how far init got. The failed label also sends the queued error codes to the host.
failed:
  fail_vf_notice(adev);
  return r;

failed_unmap:
  return r;
}

// --- Teardown -------------------------------------------------------------------------------------
// Errors of blocks during teardown are logged at debug level and the walk
// goes on: a block that cannot stop cleanly must not keep the others up.

void zeduve_device_fini_hw(zeduve_device* adev) {
  printk(KERN_INFO "zeduve: zeduve: finishing device.\n");
  // A device whose init stopped before step 7 has no handler set, and flushing such a work item
  // would act on one that was not set up. The flush comes before shutdown is set, so a test
  // already queued still finds a live device.
  if (adev->delayed_init_work.work.func) flush_delayed_work(&adev->delayed_init_work);
  // A hive reset still pending would run on a device that is going away.
  if (adev->gmc.xgmi.pending_reset) zeduve_xgmi_cancel_hive_reset();
  adev->shutdown = true;
  if (zeduve_sriov_vf(adev)) {
    (void)zeduve_virt_request_full_gpu(adev, false);
    zeduve_virt_fini_data_exchange(adev);
  }
  // Interrupts are disabled before the display, fences and blocks are stopped, so no handler runs
  // on state that is being taken apart. The handler itself is removed a little further down, once
  // the fence driver is finished with it.
  zeduve_irq_disable_all(adev);
  if (adev->mode_config_initialized) {
    if (drm_drv_uses_atomic_modeset(adev_to_drm(adev))) drm_atomic_helper_shutdown(adev_to_drm(adev));
    else (void)drm_crtc_helper_force_disable_all(adev_to_drm(adev));
  }
  zeduve_fence_driver_hw_fini(adev);
  if (adev->pm_sysfs_en) zeduve_pm_sysfs_fini(adev);
  adev->pm_sysfs_en = false;
  adev->ucode_sysfs_en = false;
  zeduve_fbdev_fini(adev);
  zeduve_irq_fini_hw(adev);

  // Early IP teardown.
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    // This walk looks at no status bits, so early_fini has to cope with a block that was not
    // started. It runs before gating is lifted and before any hw_fini.
    const zeduve_ip_funcs* f = adev->ip_blocks[i].version->funcs;
    if (!f->early_fini) continue;
    const int r = f->early_fini(adev);
    if (r) DRM_DEBUG("early_fini of IP block <%s> failed %d\n", f->name, r);
  }
  zeduve_kcd_suspend(adev, false);
  (void)zeduve_device_set_pg_state(adev, DOV_PG_STATE_UNGATE);
  (void)zeduve_device_set_cg_state(adev, DOV_CG_STATE_UNGATE);
  // The power firmware goes first: the other blocks' teardown must not
  // race its power management.
  // A block that a failed reset left suspended counts as still up here.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = adev->num_ip_blocks - 1; i >= 0; i--) {
      zeduve_ip_block& b = adev->ip_blocks[i];
      const bool up = b.status.hw || (b.status.valid && (adev->reset_suspended & (1u << i)));
      // The comparison skips a block when the pass and the type do not match: pass 0 lets just the
      // SMC block through and pass 1 the others. Both passes go from last to first, so a block
      // stops before those ahead of it that it may depend on.
      if (!up || (pass == 0) != (b.version->type == DOV_IP_BLOCK_TYPE_SMC)) continue;
      const int r = b.version->funcs->hw_fini ? b.version->funcs->hw_fini(adev) : 0;
      if (r) DRM_DEBUG("hw_fini of IP block <%s> failed %d\n", block_name(b), r);
      b.status.hw = false;
      adev->reset_suspended &= ~(1u << i);
      if (pass == 0) break;   // the first SMC block still up
    }
  }
  if (zeduve_sriov_vf(adev) && zeduve_virt_release_full_gpu(adev, false))
    DRM_ERROR("failed to release exclusive mode on fini\n");

  zeduve_gart_dummy_page_fini(adev);

  // Unmap.
  if (adev->doorbell.ptr) iounmap(adev->doorbell.ptr);
  // The pointers are cleared so that a repeated teardown does not unmap twice. From here on no
  // register or doorbell can be reached, which leaves zeduve_device_fini_sw with memory and
  // software state.
  adev->doorbell.ptr = nullptr;
  if (adev->rmmio) iounmap(adev->rmmio);
  adev->rmmio = nullptr;
}

// Undoes the software half of init, walking the blocks from last to first. It has to work for a
// device whose init stopped part-way, so each step goes by a status bit or a pointer. GPU buffers
// go before the memory controller's software state, and the BIOS and discovery data go last.
void zeduve_device_fini_sw(zeduve_device* adev) {
  // IP teardown.
  zeduve_ras_pre_fini(adev);
  if (adev->xgmi_num_physical_nodes > 1) zeduve_xgmi_remove_device(adev);
  zeduve_kcd_device_fini_sw(adev);
  for (int i = adev->num_ip_blocks - 1; i >= 0; i--) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.sw) continue;
    if (b.version->type == DOV_IP_BLOCK_TYPE_GMC) {
      // These buffers were made in ip_init after the memory controller came up and live in memory
      // it manages, so they must be freed before its sw_fini below. The blocks listed after it are
      // finished by this point and no longer use them.
      zeduve_ucode_free_bo(adev);
      zeduve_free_static_csa(adev);
      // Called once more near the end of this function, so it has to accept an area that is
      // already gone.
      zeduve_device_wb_fini(adev);
      zeduve_bo_free_kernel(&adev->vram_scratch_bo, &adev->vram_scratch_gpu_addr, &adev->vram_scratch_ptr);
      zeduve_ib_pool_fini(adev);
    }
    const int r = b.version->funcs->sw_fini ? b.version->funcs->sw_fini(adev) : 0;
    if (r) DRM_DEBUG("sw_fini of IP block <%s> failed %d\n", block_name(b), r);
    b.status.sw = false;
    // Clearing valid here is what lets the next loop pick out blocks that passed early init but
    // had no software init.
    b.status.valid = false;
  }
  // A copy-engine block whose early init ran but whose software init never
  // did (a start-up that failed between the two) still holds the images its
  // early init loaded.
  for (int i = adev->num_ip_blocks - 1; i >= 0; i--) {
    const zeduve_ip_block& b = adev->ip_blocks[i];
    if (b.status.valid && b.version->type == DOV_IP_BLOCK_TYPE_SDMA) zeduve_sdma_release_fw(adev, false);
  }
  for (int i = adev->num_ip_blocks - 1; i >= 0; i--) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    // late_fini runs after the sw_fini of all blocks, so it must not count on software state that
    // sw_fini released.
    if (!b.status.late_initialized) continue;
    if (b.version->funcs->late_fini) b.version->funcs->late_fini(adev);
    b.status.late_initialized = false;
  }
  // The write-back area goes with the memory controller's block; a block
  // that made it without one (an interrupt ring on a board whose memory
  // controller is not live) leaves it to here.
  zeduve_device_wb_fini(adev);
  zeduve_ras_fini(adev);

  zeduve_fence_driver_sw_fini(adev);

  if (adev->gpu_info_fw) release_firmware(adev->gpu_info_fw);
  adev->gpu_info_fw = nullptr;
  adev->accel_working = false;
  (void)zeduve_reset_fini(adev);

  // The two conditions mirror step 28 and the emulator branch of step 23, which skipped the
  // matching set-up. The BIOS image is freed after the atom parser, which reads its tables from
  // it.
  if (!zeduve_device_has_dc_support(adev)) zeduve_atomrom_i2c_fini(adev);
  if (zeduve_emu_mode != 1) zeduve_atomrom_fini(adev);
  kfree(adev->bios);
  adev->bios = nullptr;

  zeduve_discovery_fini(adev);
  kfree(adev->pci_state);
  adev->pci_state = nullptr;
}

// --- Suspend and resume ---------------------------------------------------------------------------
// OrvaleOS calls no power-management callback, so on the target suspend
// and resume run only inside a GPU reset; the device's power table
// (suspend, suspend_noirq, resume) reaches them too, as a machine that
// sleeps would call it.

namespace {

void evict_resources(zeduve_device* adev) {
  // The memory an APU uses as VRAM is part of system RAM, which keeps its contents through these
  // sleep states, so nothing has to be moved out. A failed eviction is a warning here and suspend
  // goes on.
  if ((adev->flags & ZEDUVE_IS_APU) && (adev->in_s3 || adev->in_s0ix)) return;
  if (zeduve_bo_evict_vram(adev)) DRM_WARN("evicting device resources failed\n");
}

}  // namespace

// Stops the display before anything else, while the blocks it depends on still run. Gating is
// lifted first, power before clocks, so that no block is suspended while it is switched off. An
// error ends the walk and leaves the display block marked as up.
int zeduve_device_ip_suspend_phase1(zeduve_device* adev) {
  (void)zeduve_device_set_pg_state(adev, DOV_PG_STATE_UNGATE);
  (void)zeduve_device_set_cg_state(adev, DOV_CG_STATE_UNGATE);
  for (int i = adev->num_ip_blocks - 1; i >= 0; i--) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || b.version->type != DOV_IP_BLOCK_TYPE_DCE) continue;
    // While a hive reset is pending the display block never started: like
    // the other blocks phase 2 passes over then, it only loses hw.
    if (adev->gmc.xgmi.pending_reset) {
      b.status.hw = false;
      continue;
    }
    const int r = b.version->funcs->suspend ? b.version->funcs->suspend(adev) : 0;
    if (r) {
      DRM_ERROR("suspend of IP block <%s> failed %d\n", block_name(b), r);
      return r;
    }
    // Two notes are kept per block, by list position. late_init_owed records that late init has to
    // run again after resume. reset_suspended marks a block stopped inside a GPU reset: if the
    // reset fails, hw stays false, and zeduve_device_fini_hw still calls its hw_fini on account of
    // this bit. An ordinary suspend clears the bit.
    if (b.status.late_initialized) adev->late_init_owed |= 1u << i;
    if (adev->in_gpu_reset) adev->reset_suspended |= 1u << i;
    else adev->reset_suspended &= ~(1u << i);
    b.status.hw = false;
  }
  return 0;
}

// Suspends the blocks other than the display, from last to first. Unlike in phase 1, a block that
// fails is logged and the walk goes on, so the remaining blocks are still stopped. The one error
// that ends it is the power firmware refusing its mp1 state.
int zeduve_device_ip_suspend_phase2(zeduve_device* adev) {
  if (adev->in_s0ix) zeduve_gfx_state_change_set(adev, ZEDUVE_GFX_STATE_S0IX_ENTRY);
  for (int i = adev->num_ip_blocks - 1; i >= 0; i--) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid) continue;
    const dov_ip_block_type t = b.version->type;
    if (t == DOV_IP_BLOCK_TYPE_DCE) continue;
    // After a fatal RAS interrupt the PSP is not asked to suspend; the block is just marked as
    // down, so the recovery starts it again.
    if (t == DOV_IP_BLOCK_TYPE_PSP && zeduve_ras_intr_triggered()) {
      b.status.hw = false;
      continue;
    }
    if (adev->gmc.xgmi.pending_reset && t != DOV_IP_BLOCK_TYPE_COMMON && t != DOV_IP_BLOCK_TYPE_GMC &&
        t != DOV_IP_BLOCK_TYPE_IH && t != DOV_IP_BLOCK_TYPE_SMC) {
      b.status.hw = false;
      continue;
    }
    // In S0ix these two blocks stay powered. Their hw bit remains set, and that bit makes the
    // resume phases and zeduve_device_fw_loading pass them over.
    if (adev->in_s0ix && (t == DOV_IP_BLOCK_TYPE_PSP || t == DOV_IP_BLOCK_TYPE_GFX)) continue;
    if (b.status.late_initialized) adev->late_init_owed |= 1u << i;
    if (adev->in_gpu_reset) adev->reset_suspended |= 1u << i;
    else adev->reset_suspended &= ~(1u << i);
    const int r = b.version->funcs->suspend ? b.version->funcs->suspend(adev) : 0;
    if (r) DRM_ERROR("suspend of IP block <%s> failed %d\n", block_name(b), r);
    b.status.hw = false;
    if (t == DOV_IP_BLOCK_TYPE_SMC && !zeduve_sriov_vf(adev)) {
      // Sent right after the SMC block's suspend, to leave the firmware in the state that the
      // coming reset or unload expects. A virtual function does not own the power firmware and
      // skips this.
      const int m = zeduve_dpm_set_mp1_state(adev, adev->mp1_state);
      if (m) {
        DRM_ERROR("SMC failed to set mp1 state %d, %d\n", adev->mp1_state, m);
        return m;
      }
    }
  }
  return 0;
}

int zeduve_device_ip_suspend(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) {
    zeduve_virt_fini_data_exchange(adev);
    (void)zeduve_virt_request_full_gpu(adev, false);
  }
  // Phase 2 is skipped when the display could not be stopped. The exclusive access taken for a
  // virtual function is given back in both cases.
  int r = zeduve_device_ip_suspend_phase1(adev);
  if (!r) r = zeduve_device_ip_suspend_phase2(adev);
  if (zeduve_sriov_vf(adev)) zeduve_virt_release_full_gpu(adev, false);
  return r;
}

// First part of resume, in list order: the common block, memory controller and interrupt handler,
// plus the PSP on a virtual function. zeduve_device_fw_loading and phase 2 must follow, in that
// order. Blocks with hw still set were not suspended and are left alone.
int zeduve_device_ip_resume_phase1(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    if (!b.status.valid || b.status.hw) continue;
    const dov_ip_block_type t = b.version->type;
    if (t == DOV_IP_BLOCK_TYPE_COMMON || t == DOV_IP_BLOCK_TYPE_GMC || t == DOV_IP_BLOCK_TYPE_IH ||
        (t == DOV_IP_BLOCK_TYPE_PSP && zeduve_sriov_vf(adev))) {
      const int r = b.version->funcs->resume ? b.version->funcs->resume(adev) : 0;
      if (r) {
        DRM_ERROR("resume of IP block <%s> failed %d\n", block_name(b), r);
        return r;
      }
      b.status.hw = true;
      adev->reset_suspended &= ~(1u << i);
    }
  }
  return 0;
}

int zeduve_device_ip_resume_phase2(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; i++) {
    zeduve_ip_block& b = adev->ip_blocks[i];
    const dov_ip_block_type t = b.version->type;
    // The comparison relies on the phase 1 types having the lowest numbers, up to the interrupt
    // handler. The PSP is left out because zeduve_device_fw_loading has resumed it between the
    // phases.
    if (!b.status.valid || b.status.hw || t <= DOV_IP_BLOCK_TYPE_IH || t == DOV_IP_BLOCK_TYPE_PSP) continue;
    const int r = b.version->funcs->resume ? b.version->funcs->resume(adev) : 0;
    if (r) {
      DRM_ERROR("resume of IP block <%s> failed %d\n", block_name(b), r);
      return r;
    }
    b.status.hw = true;
    adev->reset_suspended &= ~(1u << i);
    if (adev->in_s0ix && t == DOV_IP_BLOCK_TYPE_SMC) {
      // Takes a hold on GFXOFF so that GFX stays powered while the remaining blocks are set up
      // again. zeduve_device_resume drops the hold with the matching call once the ring tests are
      // done.
      zeduve_gfx_off_ctrl(adev, false);
      DRM_DEBUG("will disable gfxoff for re-initializing other blocks\n");
    }
  }
  return 0;
}

// Order matters here: polling, console and pending tests stop first, then the display, then
// compute, and buffers are moved out of VRAM before the engines go down. The one error it can
// return is the host refusing full access.
int zeduve_device_suspend(drm_device* dev, bool fbcon) {
  zeduve_device* adev = drm_to_adev(dev);
  if (dev->switch_power_state == ZEDUVE_SWITCH_POWER_OFF) return 0;
  // Stays set until the end of zeduve_device_resume, where it makes zeduve_device_fw_loading
  // resume the PSP and not initialize it afresh.
  adev->in_suspend = true;
  if (zeduve_sriov_vf(adev)) {
    zeduve_virt_fini_data_exchange(adev);
    const int r = zeduve_virt_request_full_gpu(adev, false);
    if (r) return r;
  }
  if (dev->mode_config.poll_enabled) drm_probe_helper_poll_disable(dev);
  if (fbcon) zeduve_fbdev_set_suspend(adev, true);
  if (adev->delayed_init_work.work.func) (void)cancel_delayed_work_sync(&adev->delayed_init_work);
  zeduve_ras_suspend(adev);
  (void)zeduve_device_ip_suspend_phase1(adev);
  if (!adev->in_s0ix) zeduve_kcd_suspend(adev, adev->in_runpm);
  // This first eviction runs while fences and the phase 2 blocks still work. The second one, after
  // phase 2, picks up what is still in VRAM once those blocks are suspended.
  evict_resources(adev);
  zeduve_fence_driver_hw_fini(adev);
  (void)zeduve_device_ip_suspend_phase2(adev);
  evict_resources(adev);
  if (zeduve_sriov_vf(adev)) zeduve_virt_release_full_gpu(adev, false);
  return 0;
}

int zeduve_device_resume(drm_device* dev, bool fbcon) {
  zeduve_device* adev = drm_to_adev(dev);
  if (zeduve_sriov_vf(adev)) {
    const int r = zeduve_virt_request_full_gpu(adev, true);
    if (r) return r;
  }
  if (dev->switch_power_state == ZEDUVE_SWITCH_POWER_OFF) return 0;
  if (adev->in_s0ix) zeduve_gfx_state_change_set(adev, ZEDUVE_GFX_STATE_S0IX_EXIT);
  // Sleep may have cut the card's power, in which case the BIOS init tables have to run again
  // before any block is resumed. An error from them is logged, and the block resume below then
  // shows whether the card works.
  if (zeduve_device_need_post(adev)) {
    if (adev->asic_funcs->pre_asic_init) adev->asic_funcs->pre_asic_init(adev);
    if (zeduve_atom_asic_init(adev)) printk(KERN_ERR "zeduve: zeduve asic init failed\n");
  }
  int r = zeduve_kcd_resume_iommu(adev);
  // Each stage runs just when the ones before it succeeded, and r keeps the first error. Firmware
  // loading has to sit between the phases: phase 1 gives it memory and interrupts, and phase 2
  // blocks need the firmware.
  if (!r) r = zeduve_device_ip_resume_phase1(adev);
  if (!r) r = zeduve_device_fw_loading(adev);
  if (!r) r = zeduve_device_ip_resume_phase2(adev);
  // Done before r is looked at, so that the host gets the GPU back even when the resume failed.
  if (zeduve_sriov_vf(adev)) {
    zeduve_virt_init_data_exchange(adev);
    zeduve_virt_release_full_gpu(adev, true);
  }
  if (r) {
    printk(KERN_ERR "zeduve: zeduve_device_ip_resume failed (%d).\n", r);
    return r;
  }
  zeduve_fence_driver_hw_init(adev);
  r = zeduve_device_ip_late_init(adev);
  if (r) return r;
  (void)queue_delayed_work(system_wq, &adev->delayed_init_work, 200);
  if (!adev->in_s0ix) {
    r = zeduve_kcd_resume(adev, adev->in_runpm);
    if (r) return r;
  }
  // Waits for the ring tests queued above. They submit work to the GPU, so they have to finish
  // before GFXOFF is allowed again and the console starts drawing.
  flush_delayed_work(&adev->delayed_init_work);
  if (adev->in_s0ix) {
    zeduve_gfx_off_ctrl(adev, true);
    DRM_DEBUG("will enable gfxoff for the mission mode\n");
  }
  if (fbcon) zeduve_fbdev_set_suspend(adev, false);
  if (dev->mode_config.poll_enabled) drm_probe_helper_poll_enable(dev);
  zeduve_ras_resume(adev);
  // Monitors may have been changed during sleep. With display core a hotplug event is sent
  // outright, while the older path checks the connectors itself first.
  if (zeduve_device_has_dc_support(adev)) drm_probe_helper_hotplug_event(dev);
  else (void)drm_probe_helper_hpd_irq_event(dev);
  adev->in_suspend = false;
  return 0;
}

}  // namespace orv
