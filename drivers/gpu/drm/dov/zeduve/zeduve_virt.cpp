// SR-IOV guest support: detection, exclusive access through the mailbox,
// the PF2VF/VF2PF exchange in the reserved VRAM area, the host's retired
// pages, the multimedia table and limits, and the VF error ring.
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"

#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

// A zero identifier word means neither bit is set; detection then treats a hypervisor-hosted CPU
// as pass-through.
constexpr u32 kIovIsVf = 1u << 0;
constexpr u32 kIovEnabled = 1u << 31;
constexpr u32 kMmioBlockedReg = 0xC040;
constexpr u32 kDefaultIntervalMs = 2000;
constexpr u32 kRetiredPageBytes = 4096;

// Assembles the value byte by byte, so unaligned offsets work and the result doesn't depend on
// host byte order: bytes 78 56 34 12 give 0x12345678.
u32 get32(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }
u64 get64(const u8* p) { return u64{get32(p)} | u64{get32(p + 4)} << 32; }
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<u8>(v >> (8 * i));
}

// Null when the device has no mailbox or its ops were cleared. Callers test both the table and the
// single hook before calling, so one path serves bare metal and guests.
const zeduve_virt_ops* ops_of(zeduve_device* adev) {
  const zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  return mb ? mb->ops : nullptr;
}

u32 checksum_key_of(zeduve_device* adev) {
  const zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  return mb ? mb->checksum_key : 0;
}

// The reserved VRAM area when it is mapped and holds both messages.
u8* exchange_area(zeduve_device* adev) {
  // Both messages must fit: 65 KB + 1 KB, so an area below 66 KB (67584 bytes) counts as absent
  // and the exchange isn't started from VRAM.
  if (!adev->mman.fw_vram_usage_va) return nullptr;
  if (adev->mman.fw_vram_usage_size < ZEDUVE_VIRT_VF2PF_OFFSET + ZEDUVE_VIRT_MSG_MAX) return nullptr;
  return static_cast<u8*>(adev->mman.fw_vram_usage_va);
}

}  // namespace

// The stored checksum lies inside the summed bytes, so its own bytes are taken out again. Example
// with key 0: the other bytes sum to 300, stored is 0x12C, its bytes add 0x2C + 0x01 = 45; 345 -
// 45 = 300 matches. Arithmetic wraps modulo 2^32.
u32 zeduve_virt_checksum(const u8* msg, u32 size, u32 key, u32 stored) {
  u32 sum = key;
  for (u32 i = 0; i < size; i++) sum += msg[i];
  for (int i = 0; i < 4; i++) sum -= (stored >> (8 * i)) & 0xFF;
  return sum;
}

// --- Detection and access ---

void zeduve_detect_virtualization(zeduve_device* adev) {
  // Stays 0 for chips not listed below, so they can end up only as pass-through or bare metal,
  // never as a virtual function.
  u32 reg = 0;
  switch (adev->asic_type) {
    case CHIP_VIVUR: case CHIP_DUVA: reg = RREG32_NO_KIQ(regs::vi_mmBIF_IOV_FUNC_IDENTIFIER); break;
    case CHIP_ZEDA10: case CHIP_ZEDA20: case CHIP_VOVUDARU: case CHIP_DERARERIZ:
    case CHIP_ZIZA10: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR:
      reg = RREG32_NO_KIQ(regs::soc15_mmRCC_IOV_FUNC_IDENTIFIER);
      break;
    default: break;
  }
  if (reg & kIovIsVf) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
  if (reg & kIovEnabled) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_ENABLE_IOV;
  if (!reg && cpu_has_feature(X86_FEATURE_HYPERVISOR)) adev->virt.caps |= ZEDUVE_PASSTHROUGH_MODE;
  // Everything below needs the VF bit set just above; bare metal and pass-through devices get no
  // mailbox ops here.
  if (!zeduve_sriov_vf(adev)) return;

  if (adev->asic_type == CHIP_ROROZE_ZARUZOR) adev->virt.caps |= ZEDUVE_VF_MODE_ROROZE;
  const zeduve_virt_ops* ops = xgpu_virt_ops_of_chip(adev->asic_type);
  // The VF capability bits stay set on this path, but without ops the request, release and reset
  // calls return 0 without contacting the host.
  if (!ops) {
    printk(KERN_ERR "zeduve: Unknown asic type: %d!\n", static_cast<int>(adev->asic_type));
    return;
  }
  zeduve_mailbox* mb = zeduve_mailbox_of(adev);
  if (!mb) return;
  // Must precede the switch: zeduve_virt_request_init_data looks the ops up through the mailbox
  // and would otherwise find none.
  mb->ops = ops;
  switch (adev->asic_type) {
    case CHIP_ZEDA10: case CHIP_ZEDA20: case CHIP_VOVUDARU: case CHIP_DERARERIZ: soc15_set_virt_ops(adev); break;
    case CHIP_ZIZA10: case CHIP_ZIZA12: case CHIP_ROROZE_ZARUZOR: zeduve_virt_request_init_data(adev); break;
    default: break;
  }
}

void zeduve_virt_request_init_data(zeduve_device* adev) {
  const zeduve_virt_ops* ops = ops_of(adev);
  // The hook's return value is ignored; whether the host answered is read from init_data_ver
  // afterwards.
  if (ops && ops->req_init_data) (void)ops->req_init_data(adev);
  const zeduve_mailbox* mb = zeduve_mailbox_find(adev);
  if (mb && mb->init_data_ver > 0) printk(KERN_INFO "[drm] host supports REQ_INIT_DATA handshake\n");
  else printk(KERN_WARNING "[drm] host doesn't support REQ_INIT_DATA handshake\n");
}

// Starts exclusive access. Clearing the RUNTIME capability marks the period until
// zeduve_virt_release_full_gpu sets it again, so a successful request needs a matching release.
// With no hook it succeeds and changes nothing.
int zeduve_virt_request_full_gpu(zeduve_device* adev, bool init) {
  const zeduve_virt_ops* ops = ops_of(adev);
  if (!ops || !ops->req_full_gpu) return 0;
  const int r = ops->req_full_gpu(adev, init);
  if (r) {
    // Without the host's grant the registers may not be ours to use, so the device is flagged as
    // having no hardware access before the error goes back.
    adev->no_hw_access = true;
    return r;
  }
  adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_RUNTIME;
  return 0;
}

int zeduve_virt_release_full_gpu(zeduve_device* adev, bool init) {
  const zeduve_virt_ops* ops = ops_of(adev);
  if (!ops || !ops->rel_full_gpu) return 0;
  const int r = ops->rel_full_gpu(adev, init);
  // A failed release leaves RUNTIME clear, so the device still counts as being in exclusive
  // access.
  if (r) return r;
  adev->virt.caps |= ZEDUVE_SRIOV_CAPS_RUNTIME;
  return 0;
}

int zeduve_virt_reset_gpu(zeduve_device* adev) {
  const zeduve_virt_ops* ops = ops_of(adev);
  if (!ops || !ops->reset_gpu) return 0;
  const int r = ops->reset_gpu(adev);
  if (r) return r;
  // A successful reset leaves the VF in the same state as a granted request: RUNTIME clear until a
  // release.
  adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_RUNTIME;
  return 0;
}

int zeduve_virt_wait_reset(zeduve_device* adev) {
  const zeduve_virt_ops* ops = ops_of(adev);
  // Unlike the other wrappers, a missing hook is an error here: returning 0 would claim that a
  // wait for the reset had succeeded.
  if (!ops || !ops->wait_reset) return -EINVAL;
  return ops->wait_reset(adev);
}

void zeduve_virt_clear_ops(zeduve_device* adev) {
  // Only the ops pointer goes; the mailbox record stays. From here on request, release and reset
  // become no-ops returning 0, and zeduve_virt_wait_reset returns -EINVAL.
  if (zeduve_mailbox* mb = zeduve_mailbox_find(adev)) mb->ops = nullptr;
}

// A register read that comes back as all ones is taken as the sign that MMIO access is blocked.
bool zeduve_virt_mmio_blocked(zeduve_device* adev) { return RREG32_NO_KIQ(kMmioBlockedReg) == 0xFFFFFFFFu; }

void zeduve_virt_init_settings(zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev)) return;
  // On the two chips named here the display settings stay untouched; other virtual functions get a
  // virtual display with at least one CRTC.
  if (adev->asic_type != CHIP_VOVUDARU && adev->asic_type != CHIP_DERARERIZ) {
    adev->enable_virtual_display = true;
    if (!adev->num_crtc) adev->num_crtc = 1;
    // The virtual display makes one output per CRTC of the mode-info count
    // (it has no early init of its own to count them): at least one.
    if (adev->mode_info.num_crtc < 1) adev->mode_info.num_crtc = static_cast<int>(adev->num_crtc);
  }
  // The driver record is shared and constant: the device's own feature
  // word drops atomic mode setting.
  adev->ddev.driver_features &= ~DRIVER_ATOMIC;
  // With no gating flags set, code that tests them leaves clock and power gating alone in a guest.
  adev->cg_flags = 0;
  adev->pg_flags = 0;
}

// --- The multimedia table ---

int zeduve_virt_alloc_mm_table(zeduve_device* adev) {
  // A nonzero GPU address means the table exists, so repeated calls are harmless;
  // zeduve_virt_free_mm_table uses the same field as its test and zeroes it.
  if (!zeduve_sriov_vf(adev) || adev->virt.mm_table_gpu_addr) return 0;
  const int r = zeduve_bo_create_kernel(adev, PAGE_SIZE, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &adev->virt.mm_table_bo,
                                        &adev->virt.mm_table_gpu_addr, &adev->virt.mm_table_cpu_addr);
  if (r) {
    printk(KERN_ERR "zeduve: failed to alloc mm table and error = %d.\n", r);
    return r;
  }
  // The table starts out zeroed, so no stale VRAM contents are read as entries.
  memset(adev->virt.mm_table_cpu_addr, 0, PAGE_SIZE);
  printk(KERN_INFO "[drm] MM table gpu addr = 0x%llx, cpu addr = %p.\n",
         static_cast<unsigned long long>(adev->virt.mm_table_gpu_addr), adev->virt.mm_table_cpu_addr);
  return 0;
}

void zeduve_virt_free_mm_table(zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev) || !adev->virt.mm_table_gpu_addr) return;
  zeduve_bo_free_kernel(&adev->virt.mm_table_bo, &adev->virt.mm_table_gpu_addr, &adev->virt.mm_table_cpu_addr);
  adev->virt.mm_table_gpu_addr = 0;
}

// --- PF2VF and VF2PF ---

int zeduve_virt_read_pf2vf_data(zeduve_device* adev) {
  // Runs at start-up and again from the periodic work, so it rewrites the settings in place. A
  // refused message returns before any field is changed and the previous values stay in force.
  const u8* msg = static_cast<const u8*>(adev->virt.pf2vf);
  if (!msg) return -EINVAL;
  const u32 size = get32(msg + PF2VF_SIZE);
  // The size comes from the host and sets how far the checksum loop reads; the bound keeps that
  // loop inside the 1 KB message.
  if (size > ZEDUVE_VIRT_MSG_MAX) {
    printk(KERN_ERR "zeduve: invalid pf2vf message size\n");
    return -EINVAL;
  }
  zeduve_virt* v = &adev->virt;
  switch (get32(msg + PF2VF_VERSION)) {
    case 1: {
      const u32 stored = get32(msg + PF2VF_V1_CHECKSUM);
      // Version 1 seeds the sum with the mailbox's checksum key, while version 2 uses key 0. Both
      // compare before taking any field over.
      if (zeduve_virt_checksum(msg, size, checksum_key_of(adev), stored) != stored) {
        printk(KERN_ERR "zeduve: invalid pf2vf message\n");
        return -EINVAL;
      }
      v->gim_feature = get32(msg + PF2VF_V1_FEATURE_FLAGS);
      break;
    }
    case 2: {
      const u32 stored = get32(msg + PF2VF_V2_CHECKSUM);
      if (zeduve_virt_checksum(msg, size, 0, stored) != stored) {
        printk(KERN_ERR "zeduve: invalid pf2vf message\n");
        return -EINVAL;
      }
      v->vf2pf_update_interval_ms = get32(msg + PF2VF_V2_UPDATE_INTERVAL);
      v->gim_feature = get32(msg + PF2VF_V2_FEATURE_FLAGS);
      v->reg_access = get32(msg + PF2VF_V2_REG_ACCESS);
      // Cleared first because the loop only raises values; otherwise a limit the host has lowered
      // since the last read would never take effect.
      v->decode_max_dimension_pixels = v->decode_max_frame_pixels = 0;
      v->encode_max_dimension_pixels = v->encode_max_frame_pixels = 0;
      v->is_mm_bw_enabled = false;
      for (u32 i = 0; i < 4; i++) {
        // Four 16-byte records, each holding decode dimension, decode frame pixels, encode
        // dimension and encode frame pixels. Each maximum is taken on its own, so the final pair
        // may come from different records: (1920, 5000000) and (4096, 3000000) give 4096 and
        // 5000000.
        const u8* rec = msg + PF2VF_V2_MM_BW + 16 * i;
        auto take_max = [](u32* field, u32 value) {
          if (value > *field) *field = value;
        };
        take_max(&v->decode_max_dimension_pixels, get32(rec));
        take_max(&v->decode_max_frame_pixels, get32(rec + 4));
        take_max(&v->encode_max_dimension_pixels, get32(rec + 8));
        take_max(&v->encode_max_frame_pixels, get32(rec + 12));
      }
      if (v->decode_max_dimension_pixels || v->encode_max_dimension_pixels) v->is_mm_bw_enabled = true;
      v->uniq_id = get64(msg + PF2VF_V2_UNIQ_ID);
      break;
    }
    default:
      printk(KERN_ERR "zeduve: invalid pf2vf version\n");
      return -EINVAL;
  }
  // Accepts 200 to 10000 ms and replaces anything else with 2000: 500 stays, 0 or 100 becomes
  // 2000. Version 1 carries no interval, so a first version 1 message gets the default here. After
  // success the interval is therefore never zero, which the work's start and stop logic relies on.
  if (v->vf2pf_update_interval_ms < 200 || v->vf2pf_update_interval_ms > 10000)
    v->vf2pf_update_interval_ms = kDefaultIntervalMs;
  return 0;
}

namespace {

// Rounds down to whole megabytes: 3.5 MB is reported as 3.
u32 mb_of(u64 bytes) { return static_cast<u32>(bytes >> 20); }

void put_ucode(u8* msg, u32 id, u32 version) {
  // Records are 5 bytes, one id byte and then the version, so versions land on unaligned offsets
  // and go through put32. Id 19 starts at 152 + 5 * 19 = 247, with its version at 248.
  u8* rec = msg + VF2PF_UCODE_INFO + VF2PF_UCODE_RECORD * id;
  rec[0] = static_cast<u8>(id);
  put32(rec + 1, version);
}

}  // namespace

int zeduve_virt_write_vf2pf_data(zeduve_device* adev) {
  u8* msg = static_cast<u8*>(adev->virt.vf2pf);
  if (!msg) return -EINVAL;
  // Besides dropping old contents, this zeroes the checksum field, which lets the final sum pass 0
  // as the stored value.
  memset(msg, 0, ZEDUVE_VIRT_MSG_MAX);
  put32(msg + VF2PF_SIZE, ZEDUVE_VIRT_MSG_MAX);
  put32(msg + VF2PF_VERSION, 3);
  // Four bytes include the terminating zero.
  memcpy(msg + VF2PF_DRIVER_VERSION, "N/A", 4);
  put32(msg + VF2PF_DRIVER_CERT, 0);
  put32(msg + VF2PF_OS_INFO, 0);
  put32(msg + VF2PF_FB_USAGE, mb_of(zeduve_vram_mgr_usage(&adev->mman.vram_mgr)));
  put32(msg + VF2PF_FB_VIS_USAGE, mb_of(zeduve_vram_mgr_vis_usage(&adev->mman.vram_mgr)));
  put32(msg + VF2PF_FB_VIS_SIZE, mb_of(adev->gmc.visible_vram_size));
  put32(msg + VF2PF_FB_SIZE, mb_of(adev->gmc.reported_vram_size));
  const zeduve_fw_versions& fw = adev->fw;
  // The position in this array is the record id sent to the host, so reordering entries or
  // inserting one in the middle would attach versions to the wrong firmware.
  const u32 versions[VF2PF_UCODE_COUNT] = {
      fw.vce.version,      fw.uvd.version,      fw.gmc.version,      fw.me.version,
      fw.pfp.version,      fw.ce.version,       fw.rlc.version,      fw.rlc_srlc.version,
      fw.rlc_srlg.version, fw.rlc_srls.version, fw.mec[0].version,   fw.mec[1].version,
      fw.sos.version,      fw.asd.version,      adev->psp.ta_ras.feature_version,
      adev->psp.ta_xgmi.feature_version,        fw.smc.version,      fw.sdma[0].version,
      fw.sdma[1].version,  fw.vcn.version,      fw.dmcu.version};
  for (u32 id = 0; id < VF2PF_UCODE_COUNT; id++) put_ucode(msg, id, versions[id]);
  // Has to be the last write, because the sum covers the whole 1 KB; a field changed afterwards
  // would make the message fail the check.
  put32(msg + VF2PF_CHECKSUM, zeduve_virt_checksum(msg, ZEDUVE_VIRT_MSG_MAX, 0, 0));
  return 0;
}

// --- Retired pages ---

namespace {

// Reserves one retired VRAM page.  The single place a virtual function
// reserves the host's retired pages.
int reserve_retired_page(zeduve_device* adev, u64 page, zeduve_bo** bo) {
  const u64 vram = adev->gmc.reported_vram_size;
  // Dividing the VRAM size, rather than multiplying the page number, keeps a huge host value from
  // overflowing. With 8 GB there are 2097152 pages, so 2097151 is the last one accepted.
  if (page >= vram / kRetiredPageBytes) return -EINVAL;
  return zeduve_bo_create_kernel_at(adev, page * kRetiredPageBytes, kRetiredPageBytes, ZEDUVE_GEM_DOMAIN_VRAM, bo,
                                    nullptr);
}

int init_ras_err_handler_data(zeduve_device* adev) {
  auto* d = static_cast<zeduve_virt_ras_err_handler_data*>(kzalloc(sizeof(zeduve_virt_ras_err_handler_data),
                                                                   GFP_KERNEL));
  if (!d) return -ENOMEM;
  d->bps = static_cast<u64*>(kcalloc(ZEDUVE_VIRT_MAX_RETIRED_PAGES, sizeof(u64), GFP_KERNEL));
  d->bps_bo = static_cast<zeduve_bo**>(kcalloc(ZEDUVE_VIRT_MAX_RETIRED_PAGES, sizeof(zeduve_bo*), GFP_KERNEL));
  // Either array may have failed; kfree accepts null, so one path covers both cases. The record is
  // published in adev only once it is complete.
  if (!d->bps || !d->bps_bo) {
    kfree(d->bps);
    kfree(d->bps_bo);
    kfree(d);
    return -ENOMEM;
  }
  adev->virt.virt_eh_data = d;
  adev->virt.ras_init_done = true;
  return 0;
}

// Compares against the kept records, including those whose reservation failed, so an exchange that
// sees the same list again neither reserves a page twice nor retries a failed one.
bool kept(const zeduve_virt_ras_err_handler_data* d, u64 page) {
  for (u32 i = 0; i < d->count; i++)
    if (d->bps[i] == page) return true;
  return false;
}

// Appends the block's pages not yet kept and reserves each.  Records past
// the array's 512 are not kept; their number is logged when it changes.
void add_bad_pages(zeduve_device* adev, const u8* block, u32 pages) {
  zeduve_virt_ras_err_handler_data* d = adev->virt.virt_eh_data;
  u32 dropped = 0;
  for (u32 i = 0; i < pages; i++) {
    const u64 page = get64(block + 8 * i);
    if (kept(d, page)) continue;
    if (d->count == ZEDUVE_VIRT_MAX_RETIRED_PAGES) {
      dropped++;
      continue;
    }
    zeduve_bo* bo = nullptr;
    if (reserve_retired_page(adev, page, &bo)) {
      DRM_DEBUG("RAS WARN: reserve vram for retired page %llx fail\n", static_cast<unsigned long long>(page));
      bo = nullptr;
    } else {
      d->last_reserved++;
    }
    // The page is recorded even when reserving it failed, with a null buffer; bps and bps_bo stay
    // index for index in step, and count grows last.
    d->bps[d->count] = page;
    d->bps_bo[d->count] = bo;
    d->count++;
  }
  // The count is taken afresh for each block, so an unchanged surplus is logged once and a new
  // number is logged again.
  if (dropped != d->dropped) {
    d->dropped = dropped;
    if (dropped)
      printk(KERN_WARNING "zeduve: host lists %u more retired pages than the %u kept; they are not reserved\n",
             dropped, ZEDUVE_VIRT_MAX_RETIRED_PAGES);
  }
}

// The version 2 message's retired-page block, bounded to the reserved area.
void reserve_host_bad_pages(zeduve_device* adev, const u8* area) {
  const u8* msg = static_cast<const u8*>(adev->virt.pf2vf);
  // Only version 2 has the block fields; in another version these offsets would be read as
  // something else.
  if (get32(msg + PF2VF_VERSION) != 2) return;
  const u64 offset = u64{get32(msg + PF2VF_V2_BP_BLOCK_OFFSET_LOW)} |
                     u64{get32(msg + PF2VF_V2_BP_BLOCK_OFFSET_HIGH)} << 32;
  const u32 bytes = get32(msg + PF2VF_V2_BP_BLOCK_SIZE);
  if (!bytes) return;
  const u64 area_size = adev->mman.fw_vram_usage_size;
  // Written as a subtraction so that offset + bytes can't wrap. In an area of 0x20000 bytes,
  // offset 0x1F000 with 0x1000 bytes just fits, and 0x1008 bytes is refused.
  if (offset > area_size || bytes > area_size - offset) {
    printk(KERN_ERR "zeduve: retired-page block at 0x%llx (%u bytes) lies outside the reserved area\n",
           static_cast<unsigned long long>(offset), bytes);
    return;
  }
  // The bookkeeping is allocated on the first non-empty block and reused by later exchanges; if
  // allocation fails, no page is reserved this time.
  if (!adev->virt.ras_init_done && init_ras_err_handler_data(adev)) return;
  // The offset counts from the start of the reserved area, not of the message. Entries are 8
  // bytes, and a trailing partial entry is ignored by the division.
  add_bad_pages(adev, area + offset, bytes / 8);
}

}  // namespace

void zeduve_virt_release_ras_err_handler_data(zeduve_device* adev) {
  zeduve_virt_ras_err_handler_data* d = adev->virt.virt_eh_data;
  if (!d) return;
  // Walks from the newest record to the oldest and skips null buffers, which stand for failed
  // reservations. Clearing the pointer and the flag afterwards makes a second call a no-op and
  // lets a later exchange build the list anew.
  for (u32 i = d->count; i-- > 0;)
    if (d->bps_bo[i]) zeduve_bo_free_kernel(&d->bps_bo[i], nullptr, nullptr);
  kfree(d->bps);
  kfree(d->bps_bo);
  kfree(d);
  adev->virt.virt_eh_data = nullptr;
  adev->virt.ras_init_done = false;
}

// --- The data exchange ---

void zeduve_virt_exchange_data(zeduve_device* adev) {
  u8* area = exchange_area(adev);
  if (!area) return;
  // Both pointers are set before the calls that use them. The VF2PF message is written whatever
  // the read returned, whereas the periodic work writes only after a good read.
  adev->virt.pf2vf = area + ZEDUVE_VIRT_PF2VF_OFFSET;
  adev->virt.vf2pf = area + ZEDUVE_VIRT_VF2PF_OFFSET;
  const int r = zeduve_virt_read_pf2vf_data(adev);
  (void)zeduve_virt_write_vf2pf_data(adev);
  // Page numbers of a message that failed its checks are not trusted.
  if (!r) reserve_host_bad_pages(adev, area);
}

namespace {

void vf2pf_work(work_struct* work) {
  // Goes from the embedded work to zeduve_virt and from there to the device, which holds only
  // while both are embedded members rather than pointers.
  zeduve_virt* v = container_of(to_delayed_work(work), zeduve_virt, vf2pf_work);
  zeduve_device* adev = container_of(v, zeduve_device, virt);
  if (!zeduve_virt_read_pf2vf_data(adev)) (void)zeduve_virt_write_vf2pf_data(adev);
  // Queues itself again even after a refused message, using the last valid interval, so the
  // exchange recovers once the host writes a good message. Stopping it takes the synchronous
  // cancel in zeduve_virt_fini_data_exchange.
  schedule_delayed_work(&v->vf2pf_work, msecs_to_jiffies(static_cast<int>(v->vf2pf_update_interval_ms)));
}

}  // namespace

void zeduve_virt_init_data_exchange(zeduve_device* adev) {
  zeduve_virt* v = &adev->virt;
  // A nonzero interval doubles as the sign of a running exchange. It is stopped before the
  // pointers and the work item are set up again, since reinitializing a queued work would corrupt
  // it.
  if (v->vf2pf_update_interval_ms) zeduve_virt_fini_data_exchange(adev);
  v->pf2vf = nullptr;
  v->vf2pf = nullptr;
  v->vf2pf_update_interval_ms = 0;
  if (exchange_area(adev)) {
    zeduve_virt_exchange_data(adev);
    // A first message that was refused leaves no interval: the work then
    // retries at the default one instead of queueing itself at once, again
    // and again.
    if (!v->vf2pf_update_interval_ms) v->vf2pf_update_interval_ms = kDefaultIntervalMs;
    INIT_DELAYED_WORK(&v->vf2pf_work, vf2pf_work);
    schedule_delayed_work(&v->vf2pf_work, msecs_to_jiffies(static_cast<int>(v->vf2pf_update_interval_ms)));
  } else if (adev->bios && adev->bios_size >= ZEDUVE_VIRT_PF2VF_OFFSET + ZEDUVE_VIRT_MSG_MAX) {
    // Without a usable VRAM area, the message is read from the BIOS image at the same 64 KB
    // offset. vf2pf stays null, so nothing is written back.
    v->pf2vf = adev->bios + ZEDUVE_VIRT_PF2VF_OFFSET;
    (void)zeduve_virt_read_pf2vf_data(adev);
    // The work never runs from the image: nothing to clean up for it.
    v->vf2pf_update_interval_ms = 0;
  }
}

void zeduve_virt_fini_data_exchange(zeduve_device* adev) {
  zeduve_virt* v = &adev->virt;
  if (!v->vf2pf_update_interval_ms) return;
  printk(KERN_INFO "[drm] clean up the vf2pf work item\n");
  // A message read outside the exchange's start sets the interval too; only
  // a started work is cancelled.
  if (v->vf2pf_work.work.func) (void)cancel_delayed_work_sync(&v->vf2pf_work);
  // Zeroed only after the cancel has returned, because the running work still reads the interval
  // to queue itself again.
  v->vf2pf_update_interval_ms = 0;
}

// --- Modes and limits ---

int zeduve_virt_vf_mode(zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev)) return 0;
  // Bit 0x10 of the host's feature word selects mode 1, one VF; without it mode 2 is reported,
  // also when no message has been read and the word is zero.
  return adev->virt.gim_feature & ZEDUVE_VIRT_HOST_FEATURE_ONE_VF_PP ? 1 : 2;
}

void zeduve_virt_update_sriov_video_codec(zeduve_device* adev, zeduve_video_codec_info* encode, u32 encode_count,
                                          zeduve_video_codec_info* decode, u32 decode_count) {
  const zeduve_virt* v = &adev->virt;
  if (!v->is_mm_bw_enabled) return;
  // Overwrites the entries in place and accepts a null array. The height follows from the pixel
  // limit: 9437184 pixels at width 4096 give 2304. A zero width yields height 0 instead of a
  // division by zero.
  auto limit = [](zeduve_video_codec_info* c, u32 n, u32 width, u32 pixels) {
    for (u32 i = 0; c && i < n; i++) {
      c[i].max_width = width;
      c[i].max_pixels_per_frame = pixels;
      c[i].max_height = width ? pixels / width : 0;
    }
  };
  limit(encode, encode_count, v->encode_max_dimension_pixels, v->encode_max_frame_pixels);
  limit(decode, decode_count, v->decode_max_dimension_pixels, v->decode_max_frame_pixels);
}

// --- The VF error ring ---

void zeduve_vf_error_put(zeduve_device* adev, u16 sub_error_code, u16 error_flags, u64 error_data) {
  if (!zeduve_sriov_vf(adev)) return;
  zeduve_vf_error_buffer* e = &adev->virt.vf_errors;
  mutex_lock(&adev->vf_errors_lock);
  // write_count keeps growing and only the index wraps, so a full ring overwrites its oldest entry
  // and the reader can tell how many it missed.
  const u32 index = static_cast<u32>(e->write_count) % ZEDUVE_VF_ERROR_ENTRY_SIZE;
  // Keeps the low 12 bits of the sub-code under the base: 0x1234 becomes 0x3234.
  e->code[index] = static_cast<u16>(ZEDUVE_VF_ERROR_BASE | (sub_error_code & 0xFFF));
  e->flags[index] = error_flags;
  e->data[index] = error_data;
  e->write_count++;
  mutex_unlock(&adev->vf_errors_lock);
}

void zeduve_vf_error_trans_all(zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev)) return;
  const zeduve_virt_ops* ops = ops_of(adev);
  if (!ops || !ops->trans_msg) return;
  constexpr u32 kIdhLogVfError = 200;
  zeduve_vf_error_buffer* e = &adev->virt.vf_errors;
  mutex_lock(&adev->vf_errors_lock);
  // If more entries were written than the ring holds, the oldest are gone; reading resumes at the
  // oldest one left. With a 16-entry ring, 20 writes and 0 reads, it starts at 4.
  if (e->write_count - e->read_count > ZEDUVE_VF_ERROR_ENTRY_SIZE)
    e->read_count = e->write_count - ZEDUVE_VF_ERROR_ENTRY_SIZE;
  while (e->read_count < e->write_count) {
    const u32 index = static_cast<u32>(e->read_count) % ZEDUVE_VF_ERROR_ENTRY_SIZE;
    // Code in the high half, flags in the low half: code 0x3005 with flags 2 gives 0x30050002. The
    // 64-bit data follows as low word, then high word.
    const u32 data1 = u32{e->code[index]} << 16 | e->flags[index];
    const u64 data = e->data[index];
    // Sent with the lock held, so no writer can overwrite an entry between reading it and
    // advancing read_count.
    ops->trans_msg(adev, kIdhLogVfError, data1, static_cast<u32>(data), static_cast<u32>(data >> 32));
    e->read_count++;
  }
  mutex_unlock(&adev->vf_errors_lock);
}

// --- Debug access ---

int zeduve_virt_enable_access_debugfs(zeduve_device* adev) {
  if (!zeduve_sriov_vf(adev)) return 0;
  // Refused with -1 during a GPU reset or when the host hasn't granted debug access; bare metal
  // returned 0 above.
  if (adev->in_gpu_reset || !adev->virt.access_debugfs) return -1;
  // Clears only the local RUNTIME bit, without asking the host for exclusive access;
  // zeduve_virt_disable_access_debugfs sets it again, so the two belong in pairs.
  adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_RUNTIME;
  return 0;
}

void zeduve_virt_disable_access_debugfs(zeduve_device* adev) {
  if (zeduve_sriov_vf(adev)) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_RUNTIME;
}

// Whether the host reported, after a reset it made, that the VF's VRAM was
// lost: the host's feature word carries it, but the PF2VF message as the
// host writes it defines only the one-VF power-management flag (bit 4), so
// VRAM counts as kept across a host reset.
bool zeduve_virt_host_reports_vram_lost(zeduve_device*) { return false; }

}  // namespace orv
