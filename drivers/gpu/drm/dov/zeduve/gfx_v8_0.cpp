// The GFX8 block "gfx_v8_0": its function table, early initialisation (ring
// counts, tables, interrupt-source types, GDS sizes), software init
// (interrupt sources, scratch registers, microcode and the device firmware
// table, RLC and MEC buffers, rings, KIQ, queue descriptors, the per-chip
// configuration) and software teardown.  The block never writes microcode
// itself: the device core places the images it registers here.
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

using namespace regs::gfx8;

// --- Chips -------------------------------------------------------------------------------

bool gfx_v8_0_is_deduzuv(const zeduve_device* adev) {
  // This relies on the three chips sitting next to each other in the chip enumeration. A value
  // added between them would count as one of them and would try the "_2" firmware names first.
  return adev->asic_type >= CHIP_DEDUZUV10 && adev->asic_type <= CHIP_DEDUZUV12;
}
bool gfx_v8_0_is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// The result is formatted into 30-byte name buffers. The longest name built,
// "zeduve/deduzuv10_mec2_2.bin", takes 28 bytes with its terminator, so a chip name three
// characters longer would be cut short without an error.
const char* gfx_v8_0_chip_name(u32 c) {
  switch (c) {
    case CHIP_RUZOR: return "ruzor";
    case CHIP_VIVUR: return "vivur";
    case CHIP_DUVA: return "duva";
    case CHIP_ZOZEDEZ: return "zozedez";
    case CHIP_RERADO: return "rerado";
    case CHIP_DEDUZUV10: return "deduzuv10";
    case CHIP_DEDUZUV11: return "deduzuv11";
    case CHIP_DEDUZUV12: return "deduzuv12";
    case CHIP_ZOROV: return "zorov";
    // A null from here stops the kernel at the BUG_ON in gfx_v8_0_init_microcode, so a new chip
    // needs its entry before it can get through software init.
    default: return nullptr;
  }
}

namespace {

// Two decisions hang on this and must agree: gfx_v8_0_sw_init takes the number of MECs from it,
// and gfx_v8_0_init_microcode uses it to skip the second MEC image.
bool single_mec(const zeduve_device* adev) { return adev->asic_type == CHIP_RUZOR || adev->asic_type == CHIP_RERADO; }
// Rounds up to a multiple of 4 KiB: 1 gives 4096, 4096 stays as it is and 4097 gives 8192. Values
// above 0xFFFFF000 would wrap to 0.
u32 align4k(u32 v) { return (v + 4095) & ~4095u; }
// The position is in bytes from the start of the image. No bound is tested here, so use it only on
// an image that load_image has accepted.
u32 le32(const firmware* fw, u32 at) { return zeduve_fw_le32(fw->data + at); }

// Header words every image carries (byte offsets).
constexpr u32 kUcodeVersion = 16, kUcodeSize = 20, kFeatureVersion = 32, kJtSize = 40;


// Loads one image: the alternate name first where the chip has one, the
// plain name when that file is missing.  The last name tried stays in `name`.
int load_image(zeduve_device* adev, const firmware** fw, char* name, const char* chip, const char* what, bool alt,
               zeduve_ucode_kind kind) {
  // Starting from "not found" sends chips without an alternate name straight to the plain one.
  // With an alternate, only a missing file falls through; another error ends the attempt and is
  // returned.
  int r = -ENOENT;
  if (alt) {
    snprintf(name, 30, "zeduve/%s_%s_2.bin", chip, what);
    // The quiet request is used because a missing alternate file is a normal case, answered by the
    // plain name.
    r = firmware_request_nowarn(fw, name, adev->dev);
  }
  if (r == -ENOENT) {
    snprintf(name, 30, "zeduve/%s_%s.bin", chip, what);
    r = request_firmware(fw, name, adev->dev);
  }
  // An image that loads but fails the header check below still stays in *fw. The caller owns it
  // from then on and must release it, which the error path of gfx_v8_0_init_microcode does.
  if (r) return r;
  // A file from outside: its offsets and sizes must lie inside it.
  return zeduve_ucode_check_header(*fw, kind);
}

// Runs both on a failed load and at teardown. release_firmware accepts null and each pointer is
// cleared afterwards, so images never loaded or already released do no harm.
void release_images(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  // The array holds the addresses of the members, not their values, so that the loop can clear the
  // members themselves.
  const firmware** const images[] = {&g.pfp_fw, &g.me_fw, &g.ce_fw, &g.rlc_fw, &g.mec_fw, &g.mec2_fw};
  for (const firmware** f : images) {
    release_firmware(*f);
    *f = nullptr;
  }
}

// The entry for an id is overwritten, but the size is added to a running total. Registering the
// same id twice would therefore count it twice in fw_size.
void add_ucode(zeduve_device* adev, u32 id, const firmware* fw, u32 size) {
  zeduve_firmware_info& u = adev->firmware.ucode[id];
  u.ucode_id = id;
  u.fw = fw;
  adev->firmware.fw_size += size;
}

// The RLC image's header words and its two register lists.
int load_rlc_lists(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  zeduve_rlc& rlc = g.rlc;
  const firmware* fw = g.rlc_fw;
  // The cast is used for the major version alone; the remaining words are read by byte offset,
  // with le32 converting them to the host's byte order.
  const auto* h = reinterpret_cast<const zeduve_firmware_header_common*>(fw->data);
  // Only the version-2 layout carries the list words read below.
  if (h->header_version_major != 2) return -EINVAL;
  rlc.save_and_restore_offset = le32(fw, 44);
  rlc.clear_state_descriptor_offset = le32(fw, 48);
  rlc.avail_scratch_ram_locations = le32(fw, 52);
  rlc.reg_restore_list_size = le32(fw, 56);
  rlc.reg_list_format_start = le32(fw, 60);
  rlc.reg_list_format_separate_start = le32(fw, 64);
  rlc.starting_offsets_start = le32(fw, 68);
  rlc.reg_list_format_size_bytes = le32(fw, 72);
  rlc.reg_list_size_bytes = le32(fw, 80);
  // Both are byte offsets into the image and are needed only for the copy below, so they are not
  // kept in the RLC state.
  const u32 fmt_off = le32(fw, 76), list_off = le32(fw, 84);
  // The header gives sizes in bytes and the copy works in whole dwords. A 40-byte format list and
  // a 100-byte restore list give 10 and 25 entries, held in one 140-byte block with the second
  // list starting at p[10].
  const u32 fmt_dw = rlc.reg_list_format_size_bytes / 4, list_dw = rlc.reg_list_size_bytes / 4;
  // One allocation carries both lists. The sum is formed in 64 bits because two 32-bit sizes could
  // wrap and yield a block smaller than the copies need.
  u32* p = static_cast<u32*>(kmalloc(u64{rlc.reg_list_format_size_bytes} + rlc.reg_list_size_bytes, GFP_KERNEL));
  if (!p) return -ENOMEM;
  for (u32 i = 0; i < fmt_dw; ++i) p[i] = le32(fw, fmt_off + 4 * i);
  for (u32 i = 0; i < list_dw; ++i) p[fmt_dw + i] = le32(fw, list_off + 4 * i);
  rlc.register_list_format = p;
  // This points into the block owned by register_list_format. It must not be freed by itself, and
  // it goes stale as soon as that block is freed.
  rlc.register_restore = p + fmt_dw;
  return 0;
}

}  // namespace

// --- Microcode ----------------------------------------------------------------------------

int gfx_v8_0_init_microcode(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  const char* chip = gfx_v8_0_chip_name(adev->asic_type);
  // An unknown chip is treated as a programming error instead of a load failure, since no file
  // name can be formed for it.
  if (!chip) BUG_ON(true);
  const bool alt = gfx_v8_0_is_deduzuv(adev);
  // Holds the last file name tried, which the error path prints. It has to be up to date before
  // each jump to `out`.
  char name[30];
  // C++ does not allow a goto to jump forward past an initialised variable into its scope, so
  // function-level variables with initialisers belong above the first `goto out`.
  int r;
  auto versions = [](const firmware* fw, u32* ver, u32* feat) {
    *ver = le32(fw, kUcodeVersion);
    *feat = le32(fw, kFeatureVersion);
  };
  r = load_image(adev, &g.pfp_fw, name, chip, "pfp", alt, ZEDUVE_UCODE_KIND_GFX);
  if (r) goto out;
  versions(g.pfp_fw, &g.pfp_fw_version, &g.pfp_feature_version);
  r = load_image(adev, &g.me_fw, name, chip, "me", alt, ZEDUVE_UCODE_KIND_GFX);
  if (r) goto out;
  versions(g.me_fw, &g.me_fw_version, &g.me_feature_version);
  r = load_image(adev, &g.ce_fw, name, chip, "ce", alt, ZEDUVE_UCODE_KIND_GFX);
  if (r) goto out;
  versions(g.ce_fw, &g.ce_fw_version, &g.ce_feature_version);
  // Both engines must be new enough, which is why the test waits until the CE and PFP images are
  // loaded. CE at 46 with PFP at 45 leaves the feature off.
  if (g.ce_feature_version >= 46 && g.pfp_feature_version >= 46) {
    adev->virt.chained_ib_support = true;
    DRM_INFO("Chained IB support enabled!\n");
  } else {
    adev->virt.chained_ib_support = false;
  }
  // The RLC image is requested by its plain name on every chip, even where the other engines have
  // an alternate, and it is checked as its own kind.
  r = load_image(adev, &g.rlc_fw, name, chip, "rlc", false, ZEDUVE_UCODE_KIND_RLC);
  if (r) goto out;
  versions(g.rlc_fw, &g.rlc_fw_version, &g.rlc_feature_version);
  // The list block allocated here survives a later failure in this function: `out` drops only the
  // images, and gfx_v8_0_sw_fini frees the lists.
  r = load_rlc_lists(adev);
  if (r) goto out;
  r = load_image(adev, &g.mec_fw, name, chip, "mec", alt, ZEDUVE_UCODE_KIND_GFX);
  if (r) goto out;
  versions(g.mec_fw, &g.mec_fw_version, &g.mec_feature_version);
  // The second MEC image is optional. If it cannot be loaded, init goes on without it, but an
  // image that loads and then fails its header check fails the whole function.
  if (!single_mec(adev)) {
    char name2[30];
    const firmware* fw = nullptr;
    int r2 = -ENOENT;
    if (alt) {
      snprintf(name2, sizeof(name2), "zeduve/%s_mec2_2.bin", chip);
      r2 = firmware_request_nowarn(&fw, name2, adev->dev);
    }
    if (r2 == -ENOENT) {
      snprintf(name2, sizeof(name2), "zeduve/%s_mec2.bin", chip);
      // The plain name is also requested quietly here, unlike in load_image, because a missing
      // second image is accepted.
      r2 = firmware_request_nowarn(&fw, name2, adev->dev);
    }
    if (!r2) {
      // Stored before the check so that release_images finds and drops the image if the check
      // fails.
      g.mec2_fw = fw;
      r = zeduve_ucode_check_header(fw, ZEDUVE_UCODE_KIND_GFX);
      if (r) {
        // The message at `out` prints `name`, which still holds the first MEC's file at this
        // point.
        memcpy(name, name2, sizeof(name));
        goto out;
      }
      versions(fw, &g.mec2_fw_version, &g.mec2_feature_version);
    } else {
      // The null is what later keeps the second MEC out of the firmware table.
      g.mec2_fw = nullptr;
    }
  }
  // The device firmware table, whatever the load type.
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_PFP, g.pfp_fw, align4k(le32(g.pfp_fw, kUcodeSize)));
  // Each size is rounded up before it is added, so the total is a sum of whole 4 KiB pages: an
  // image of 5000 bytes contributes 8192.
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_ME, g.me_fw, align4k(le32(g.me_fw, kUcodeSize)));
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_CE, g.ce_fw, align4k(le32(g.ce_fw, kUcodeSize)));
  add_ucode(adev, ZEDUVE_UCODE_ID_RLC_G, g.rlc_fw, align4k(le32(g.rlc_fw, kUcodeSize)));
  // The first MEC's jump table is counted as a separate part, its size word being in dwords. A
  // 10000-byte image with a 64-dword table gives 12288 + 4096 = 16384, whereas rounding the two
  // together would give only 12288.
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC1, g.mec_fw,
            align4k(le32(g.mec_fw, kUcodeSize)) + align4k(le32(g.mec_fw, kJtSize) * 4));
  // A virtual function reserves another fixed 256 KiB. The MEC image fills the entry's pointer,
  // but the size does not come from it.
  if (zeduve_sriov_vf(adev)) add_ucode(adev, ZEDUVE_UCODE_ID_STORAGE, g.mec_fw, 0x40000);
  if (g.mec2_fw) add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC2, g.mec2_fw, align4k(le32(g.mec2_fw, kUcodeSize)));
  return 0;
// A failure in the RLC lists also lands here, with the RLC file still in `name`. Images that
// loaded correctly are dropped too, so the caller never sees a partial set.
out:
  dev_err(adev->dev, "zeduve: gfx8: Failed to load firmware \"%s\"\n", name);
  release_images(adev);
  return r;
}

// --- Configuration ------------------------------------------------------------------------

u32 gfx_v8_0_row_size_kb(zeduve_device* adev, u32 ramcfg) {
  // On an APU the ramcfg argument is ignored and the row size comes from the four DRAM bank
  // mappings instead.
  if (gfx_v8_0_is_apu(adev)) {
    const u32 m0 = RREG32(mmMC_FUS_DRAM0_BANK_ADDR_MAPPING), m1 = RREG32(mmMC_FUS_DRAM1_BANK_ADDR_MAPPING);
    // The shift binds tighter than the mask, so each register gives its bits 0 to 3 and then its
    // bits 4 to 7.
    const u32 maps[4] = {m0 & 0xF, m0 >> 4 & 0xF, m1 & 0xF, m1 >> 4 & 0xF};
    // A single mapping of 11 is enough for 2 KB. For example, m1 = 0xB0 puts 11 in the fourth
    // entry and returns 2, while four zero entries return 1.
    for (u32 m : maps) {
      const u32 v = (m == 0 || m == 3 || m == 4 || m > 12) ? 0 : m;
      if (v == 11) return 2;
    }
    return 1;
  }
  const u32 cols = ramcfg >> 6 & 3;
  // Column codes 0, 1, 2 and 3 work out to 1, 2, 4 and 8 KB, and the last is capped at 4 because
  // gb_addr_config has codes here for 1, 2 and 4 KB only.
  const u32 kb = (4u << (8 + cols)) / 1024;
  return kb > 4 ? 4 : kb;
}

int gfx_v8_0_gpu_early_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  // The chip rows below fill this by position, so the order of the fields gives each number its
  // meaning. {1, 2, 6, 1, 2, 2, 32} is one engine, two pipes, six CUs per array, and so on.
  struct fixed {
    u32 se, pipes, cu, sh, rb, tcc, gs;
  };
  auto set = [&](const fixed& f) {
    c.max_shader_engines = f.se;
    c.max_tile_pipes = f.pipes;
    c.max_cu_per_sh = f.cu;
    c.max_sh_per_se = f.sh;
    c.max_backends_per_se = f.rb;
    c.max_texture_channel_caches = f.tcc;
    c.max_gs_threads = f.gs;
  };
  u32 golden = 0x22011003;
  switch (adev->asic_type) {
    case CHIP_RUZOR: set({1, 2, 6, 1, 2, 2, 32}); golden = 0x22010001; break;
    case CHIP_VIVUR: set({4, 8, 8, 1, 2, 8, 32}); golden = 0x22011003; break;
    case CHIP_DUVA: set({4, 16, 16, 1, 4, 16, 32}); golden = 0x22011003; break;
    case CHIP_ZOZEDEZ: set({1, 2, 8, 1, 2, 2, 32}); golden = 0x22010001; break;
    case CHIP_RERADO: set({1, 2, 3, 1, 1, 2, 16}); golden = 0x22010001; break;
    default: {
      // Chips without a fixed row get their counts from the video BIOS. The call fills the
      // configuration in place, so the thread count and the golden value still have to be set
      // below.
      const int r = zeduve_atomrom_get_gfx_info(adev);
      if (r) return r;
      // Values from the video BIOS size the per-engine and per-array
      // records below; a table outside those bounds is refused.
      if (c.max_shader_engines - 1 >= 4 || c.max_sh_per_se - 1 >= 2 || c.max_cu_per_sh - 1 >= 16 ||
          c.max_backends_per_se - 1 >= 8 || c.max_tile_pipes - 1 >= 16) {
        dev_err(adev->dev, "zeduve: gfx8: GFX information out of range\n");
        return -EINVAL;
      }
      c.max_gs_threads = 32;
      golden = adev->asic_type == CHIP_DEDUZUV11 || adev->asic_type == CHIP_DEDUZUV12 ? 0x22011002 : 0x22011003;
      break;
    }
  }
  c.max_gprs = 256;
  c.max_hw_contexts = 8;
  c.sc_prim_fifo_size_frontend = 0x20;
  c.sc_prim_fifo_size_backend = 0x100;
  c.sc_hiz_tile_fifo_size = 0x30;
  c.sc_earlyz_tile_fifo_size = 0x130;
  c.mc_arb_ramcfg = RREG32(mmMC_ARB_RAMCFG);
  c.num_banks = c.mc_arb_ramcfg & 3;
  c.num_ranks = c.mc_arb_ramcfg >> 2 & 1;
  c.mem_max_burst_length_bytes = 256;
  c.num_tile_pipes = c.max_tile_pipes;
  // Needs mc_arb_ramcfg from the read above, and its result feeds the row-size code below.
  c.mem_row_size_in_kb = gfx_v8_0_row_size_kb(adev, c.mc_arb_ramcfg);
  c.shader_engine_tile_size = 32;
  c.num_gpus = 1;
  c.multi_gpu_tile_size = 64;
  // Turns 1, 2 and 4 KB into the codes 0, 1 and 2.
  const u32 code = c.mem_row_size_in_kb == 2 ? 1 : c.mem_row_size_in_kb == 4 ? 2 : 0;
  // Bits 28 and 29 of the golden value are replaced by the row size actually found. With
  // 0x22011003, a 2 KB row gives 0x12011003 and a 4 KB row gives 0x22011003 again.
  c.gb_addr_config = (golden & ~0x30000000u) | code << 28;
  return 0;
}

// --- Early init ----------------------------------------------------------------------------

int gfx_v8_0_early_init(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  g.num_gfx_rings = 1;
  const int kcq = zeduve_gfx_get_num_kcq(adev);
  // Capped at the size of the compute_ring array, which every later loop over the rings indexes up
  // to this count.
  g.num_compute_rings = kcq < static_cast<int>(ZEDUVE_MAX_COMPUTE_RINGS) ? kcq : ZEDUVE_MAX_COMPUTE_RINGS;
  g.kiq.ring.funcs = &gfx_v8_0_ring_funcs_kiq;
  g.funcs = &gfx_v8_0_gfx_funcs;
  // The loops use the counts set above, so the counts come first. Each ring needs its functions
  // before gfx_v8_0_sw_init hands it to zeduve_ring_init.
  for (u32 i = 0; i < g.num_gfx_rings; ++i) g.gfx_ring[i].funcs = &gfx_v8_0_ring_funcs_gfx;
  for (u32 i = 0; i < g.num_compute_rings; ++i) g.compute_ring[i].funcs = &gfx_v8_0_ring_funcs_compute;
  // Type 0 serves the graphics ring and types 2 to 9 serve the compute pipes, four for each of two
  // MECs, as worked out in compute_ring_init.
  g.eop_irq.num_types = 10;
  g.eop_irq.funcs = &gfx_v8_0_eop_irq_funcs;
  g.priv_reg_irq.num_types = 1;
  g.priv_reg_irq.funcs = &gfx_v8_0_priv_reg_irq_funcs;
  g.priv_inst_irq.num_types = 1;
  g.priv_inst_irq.funcs = &gfx_v8_0_priv_inst_irq_funcs;
  g.cp_ecc_error_irq.num_types = 1;
  g.cp_ecc_error_irq.funcs = &gfx_v8_0_cp_ecc_error_irq_funcs;
  g.sq_irq.num_types = 1;
  g.sq_irq.funcs = &gfx_v8_0_sq_irq_funcs;
  adev->gds_size = RREG32(mmGDS_VMID0_SIZE);
  adev->gws_size = 64;
  adev->oa_size = 16;
  adev->gds_compute_max_wave_id = RREG32(mmGDS_COMPUTE_MAX_WAVE_ID);
  // gfx_v8_0_sw_init calls through this pointer, so early init has to run before it.
  g.rlc.funcs = &gfx_v8_0_rlc_funcs;
  return 0;
}

// --- Software init -------------------------------------------------------------------------

namespace {

int mec_init(zeduve_device* adev) {
  zeduve_mec& mec = adev->gfx.mec;
  // Cleared before queues are claimed, so that no bit from an earlier run survives. The ring loop
  // in gfx_v8_0_sw_init and gfx_v8_0_kcq_queue_mask both work from this bitmap.
  memset(mec.queue_bitmap, 0, sizeof(mec.queue_bitmap));
  zeduve_gfx_compute_queue_acquire(adev);
  const u32 n = adev->gfx.num_compute_rings;
  if (!n) return 0;
  // Each compute ring gets 4096 bytes, which compute_ring_init finds by ring number; 8 rings need
  // 32768 bytes. With no rings the function has already returned without a buffer.
  const u32 size = n * 4096;
  u32* hpd = nullptr;
  int r = zeduve_bo_create_reserved(adev, size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &mec.hpd_eop_obj, &mec.hpd_eop_gpu_addr,
                                    reinterpret_cast<void**>(&hpd));
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) create HDP EOP bo failed\n", r);
    return r;
  }
  // The CPU mapping exists only for this clear. Afterwards the rings use the GPU address, which is
  // why teardown passes no CPU pointer for this buffer.
  memset(hpd, 0, size);
  zeduve_bo_kunmap(mec.hpd_eop_obj);
  zeduve_bo_unreserve(mec.hpd_eop_obj);
  return 0;
}

int compute_ring_init(zeduve_device* adev, u32 id, u32 mec, u32 pipe, u32 queue) {
  zeduve_ring* ring = &adev->gfx.compute_ring[id];
  // Hardware numbers the compute engines from 1, while the loops in gfx_v8_0_sw_init count MECs
  // from 0.
  ring->me = mec + 1;
  ring->pipe = pipe;
  ring->queue = queue;
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  // The doorbell and the EOP slot both follow the ring number, not the queue position. Ring 3 uses
  // mec_ring0 + 3 and the bytes from 12288 on.
  ring->doorbell_index = adev->doorbell_index.mec_ring0 + id;
  ring->eop_gpu_addr = adev->gfx.mec.hpd_eop_gpu_addr + u64{id} * 4096;
  snprintf(ring->name, sizeof(ring->name), "comp_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  // Queues on the same pipe share one interrupt type. MEC 0 pipe 0 gives 2, and MEC 1 pipe 3 gives
  // 2 + 4 + 3 = 9, the last of the ten types.
  const u32 type = 2 + (ring->me - 1) * 4 + ring->pipe;
  const u32 prio = zeduve_gfx_is_high_priority_compute_queue(adev, ring) ? 2 : 1;
  return zeduve_ring_init(adev, ring, 1024, &adev->gfx.eop_irq, type, prio, nullptr);
}

}  // namespace

int gfx_v8_0_sw_init(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  // These three counts bound the ring loop below, so they must be set before it.
  g.mec.num_mec = single_mec(adev) ? 1 : 2;
  g.mec.num_pipe_per_mec = 4;
  g.mec.num_queue_per_pipe = 8;
  struct src {
    u32 id;
    zeduve_irq_src* s;
  } const srcs[] = {{kSrcEndOfPipe, &g.eop_irq}, {kSrcPrivReg, &g.priv_reg_irq}, {kSrcPrivInstr, &g.priv_inst_irq},
                    {kSrcCpEcc, &g.cp_ecc_error_irq}, {kSrcSq, &g.sq_irq}};
  int r;
  // An error returns at once here and in the later steps, without undoing anything. Whatever was
  // set up by then is left for gfx_v8_0_sw_fini, which the function table pairs with this one.
  for (const src& s : srcs) {
    r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, s.id, s.s);
    if (r) {
      if (s.id == kSrcSq) DRM_ERROR("zeduve_irq_add() for SQ failed: %d\n", r);
      return r;
    }
  }
  INIT_WORK(&g.sq_work.work, gfx_v8_0_sq_irq_work_func);
  g.scratch.num_reg = kScratchRegs;
  g.scratch.reg_base = mmSCRATCH_REG0;
  // One set bit marks each free scratch register, so 8 registers would give 0xFF. The shift needs
  // a count below 32.
  g.scratch.free_mask = (1u << kScratchRegs) - 1;
  r = gfx_v8_0_init_microcode(adev);
  if (r) {
    DRM_ERROR("Failed to load gfx firmware!\n");
    return r;
  }
  r = g.rlc.funcs->init(adev);
  if (r) {
    DRM_ERROR("Failed to init rlc BOs!\n");
    return r;
  }
  // Comes before the rings because it fills the queue bitmap and allocates the EOP buffer that
  // compute_ring_init takes addresses from.
  r = mec_init(adev);
  if (r) {
    DRM_ERROR("Failed to init MEC BOs!\n");
    return r;
  }
  for (u32 i = 0; i < g.num_gfx_rings; ++i) {
    zeduve_ring* ring = &g.gfx_ring[i];
    ring->ring_obj = nullptr;
    snprintf(ring->name, sizeof(ring->name), "gfx");
    // Ruzor's graphics ring works without a doorbell, and gfx_v8_0_cp_gfx_resume leaves the
    // doorbell registers alone on that chip to match.
    if (adev->asic_type != CHIP_RUZOR) {
      ring->use_doorbell = true;
      ring->doorbell_index = adev->doorbell_index.gfx_ring0;
    }
    r = zeduve_ring_init(adev, ring, 1024, &g.eop_irq, 0, 1, nullptr);
    if (r) return r;
  }
  // The pipe is the innermost loop, so consecutive rings are spread over the pipes. If all queues
  // are enabled, rings 0 to 3 take queue 0 of pipes 0 to 3 before ring 4 takes queue 1 of pipe 0.
  u32 id = 0;
  for (u32 m = 0; m < g.mec.num_mec; ++m)
    for (u32 q = 0; q < g.mec.num_queue_per_pipe; ++q)
      for (u32 p = 0; p < g.mec.num_pipe_per_mec; ++p) {
        if (!zeduve_gfx_is_mec_queue_enabled(adev, m, p, q)) continue;
        // The bitmap may own more queues than there are rings.
        if (id >= g.num_compute_rings) continue;
        r = compute_ring_init(adev, id, m, p, q);
        if (r) return r;
        // Advances only when a queue is used, so disabled queues leave no gaps in ring numbers,
        // doorbells or EOP slots.
        ++id;
      }
  r = zeduve_gfx_kiq_init(adev, 4096);
  if (r) {
    DRM_ERROR("Failed to init KIQ BOs!\n");
    return r;
  }
  r = zeduve_gfx_kiq_init_ring(adev, &g.kiq.ring, &g.kiq.irq);
  if (r) return r;
  r = zeduve_gfx_mqd_sw_init(adev, kMqdBytes);
  if (r) return r;
  g.ce_ram_size = 0x8000;
  // A bad or missing configuration table in the video BIOS fails software init here, after all the
  // buffers and rings exist.
  return gfx_v8_0_gpu_early_init(adev);
}

int gfx_v8_0_sw_fini(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  // The rings go first, and the EOP buffer that the compute rings were given is freed only after
  // them.
  for (u32 i = 0; i < g.num_gfx_rings; ++i) zeduve_ring_fini(&g.gfx_ring[i]);
  for (u32 i = 0; i < g.num_compute_rings; ++i) zeduve_ring_fini(&g.compute_ring[i]);
  zeduve_gfx_mqd_sw_fini(adev);
  zeduve_gfx_kiq_free_ring(&g.kiq.ring);
  zeduve_gfx_kiq_fini(adev);
  zeduve_bo_free_kernel(&g.mec.hpd_eop_obj, &g.mec.hpd_eop_gpu_addr, nullptr);
  zeduve_gfx_rlc_fini(adev);
  // The casts strip the qualifier from the pointed-to type, because the free call takes a plain
  // void** for the CPU pointer.
  zeduve_bo_free_kernel(&g.rlc.clear_state_obj, &g.rlc.clear_state_gpu_addr,
                        reinterpret_cast<void**>(const_cast<u32**>(&g.rlc.cs_ptr)));
  if (adev->asic_type == CHIP_ZOZEDEZ || adev->asic_type == CHIP_RERADO)
    zeduve_bo_free_kernel(&g.rlc.cp_table_obj, &g.rlc.cp_table_gpu_addr,
                          reinterpret_cast<void**>(const_cast<u32**>(&g.rlc.cp_table_ptr)));
  release_images(adev);
  // Frees both register lists, as register_restore points into this block. Both pointers are
  // cleared so that neither is left dangling.
  kfree(g.rlc.register_list_format);
  g.rlc.register_list_format = nullptr;
  g.rlc.register_restore = nullptr;
  return 0;
}

// --- The block ----------------------------------------------------------------------------

const zeduve_ip_funcs gfx_v8_0_ip_funcs = {
    .name = "gfx_v8_0",
    .early_init = gfx_v8_0_early_init,
    .late_init = gfx_v8_0_late_init,
    .sw_init = sw_init_or_undo<gfx_v8_0_sw_init, gfx_v8_0_sw_fini>,
    .sw_fini = gfx_v8_0_sw_fini,
    .early_fini = nullptr,
    .hw_init = gfx_v8_0_hw_init,
    .hw_fini = gfx_v8_0_hw_fini,
    .late_fini = nullptr,
    .suspend = gfx_v8_0_suspend,
    .resume = gfx_v8_0_resume,
    .is_idle = gfx_v8_0_is_idle,
    .wait_for_idle = gfx_v8_0_wait_for_idle,
    .check_soft_reset = gfx_v8_0_check_soft_reset,
    .pre_soft_reset = gfx_v8_0_pre_soft_reset,
    .soft_reset = gfx_v8_0_soft_reset,
    .post_soft_reset = gfx_v8_0_post_soft_reset,
    .set_clockgating_state = gfx_v8_0_set_clockgating_state,
    .set_powergating_state = gfx_v8_0_set_powergating_state,
    .get_clockgating_state = gfx_v8_0_get_clockgating_state,
    .enable_umd_pstate = nullptr,
};

// Both records use the same function table. Differences between chips are handled by tests of
// asic_type inside the functions, not by the version given here.
const zeduve_ip_block_version gfx_v8_0_ip_block = {DOV_IP_BLOCK_TYPE_GFX, 8, 0, 0, &gfx_v8_0_ip_funcs};
const zeduve_ip_block_version gfx_v8_1_ip_block = {DOV_IP_BLOCK_TYPE_GFX, 8, 1, 0, &gfx_v8_0_ip_funcs};

}  // namespace orv
