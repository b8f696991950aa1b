// The RLC helpers shared by the GFX generations: the safe-mode bracket
// around gating changes, the save-restore, clear-state and CP jump-table
// buffers, the resume used by a mode-2 reset and the RLC-gated register
// access of a virtual function.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/string.h"

namespace orv {

// --- safe mode ----------------------------------------------------------------------------------

namespace {
// A missing function table or a missing is_rlc_enabled callback counts as not running. A true
// result therefore also proves that rlc.funcs is not null, which both safe-mode functions rely on
// when they look up their callbacks.
bool rlc_running(zeduve_device* adev) {
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  return f && f->is_rlc_enabled && f->is_rlc_enabled(adev);
}
}  // namespace

// The bracket does not nest: in_safe_mode is a flag, not a count. A second enter returns at once,
// and the first exit leaves safe mode for every caller.
void zeduve_gfx_rlc_enter_safe_mode(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  if (rlc.in_safe_mode || !rlc_running(adev)) return;
  if ((adev->cg_flags & ZEDUVE_GFX_SAFE_MODE_CG_MASK) && rlc.funcs->set_safe_mode) {
    rlc.funcs->set_safe_mode(adev);
    // Set only once the callback has run, so an enter that did nothing, for want of a gating flag
    // or a callback, makes the matching exit do nothing too.
    rlc.in_safe_mode = true;
  }
}

void zeduve_gfx_rlc_exit_safe_mode(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  if (!rlc.in_safe_mode || !rlc_running(adev)) return;
  if ((adev->cg_flags & ZEDUVE_GFX_SAFE_MODE_CG_MASK) && rlc.funcs->unset_safe_mode) {
    rlc.funcs->unset_safe_mode(adev);
    rlc.in_safe_mode = false;
  }
}

// --- buffers ----------------------------------------------------------------------------------------

int zeduve_gfx_rlc_init_sr(zeduve_device* adev, u32 dws) {
  // dws is a count of dwords; it is widened before the multiplication so that the byte size is not
  // computed in 32 bits.
  zeduve_rlc& rlc = adev->gfx.rlc;
  void* ptr = nullptr;
  const int r = zeduve_bo_create_reserved(adev, static_cast<unsigned long>(dws) * 4, 4096, ZEDUVE_GEM_DOMAIN_VRAM,
                                          &rlc.save_restore_obj, &rlc.save_restore_gpu_addr, &ptr);
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) create RLC sr bo failed\n", r);
    // Releases all three RLC buffers, not just the one that failed, so buffers set up by earlier
    // init calls are gone as well.
    zeduve_gfx_rlc_fini(adev);
    return r;
  }
  rlc.sr_ptr = static_cast<volatile u32*>(ptr);
  // The list never runs past the buffer it is copied into.
  const u32 n = rlc.reg_list_size < dws ? rlc.reg_list_size : dws;
  // With dws 256 and a list of 300 entries, 256 are copied. A null list copies nothing, whatever
  // its size says.
  for (u32 i = 0; i < n && rlc.reg_list; i++) rlc.sr_ptr[i] = rlc.reg_list[i];
  zeduve_bo_kunmap(rlc.save_restore_obj);
  zeduve_bo_unreserve(rlc.save_restore_obj);
  // The mapping ended above, so the pointer is cleared to keep zeduve_gfx_rlc_fini from handing on
  // a stale address.
  rlc.sr_ptr = nullptr;
  return 0;
}

int zeduve_gfx_rlc_init_csb(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  // Counted in dwords, hence the factor of 4 below; 0 when the generation has no get_csb_size.
  rlc.clear_state_size = rlc.funcs && rlc.funcs->get_csb_size ? rlc.funcs->get_csb_size(adev) : 0;
  void* ptr = nullptr;
  const int r = zeduve_bo_create_kernel(adev, static_cast<unsigned long>(rlc.clear_state_size) * 4, 4096,
                                        ZEDUVE_GEM_DOMAIN_VRAM, &rlc.clear_state_obj, &rlc.clear_state_gpu_addr, &ptr);
  if (r) {
    dev_err(adev->dev, "zeduve: (%d) failed to create rlc csb bo\n", r);
    zeduve_gfx_rlc_fini(adev);
    return r;
  }
  // Unlike the other two buffers, this one stays mapped after init, until zeduve_gfx_rlc_fini.
  // Nothing is written to it here.
  rlc.cs_ptr = static_cast<volatile u32*>(ptr);
  return 0;
}

int zeduve_gfx_rlc_init_cpt(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  void* ptr = nullptr;
  const int r = zeduve_bo_create_reserved(adev, rlc.cp_table_size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &rlc.cp_table_obj,
                                          &rlc.cp_table_gpu_addr, &ptr);
  if (r) {
    dev_err(adev->dev, "zeduve: (%d) failed to create cp table bo\n", r);
    zeduve_gfx_rlc_fini(adev);
    return r;
  }
  rlc.cp_table_ptr = static_cast<volatile u32*>(ptr);
  // Has to run before the unmap, since it writes through cp_table_ptr and returns without copying
  // when that is null.
  zeduve_gfx_rlc_setup_cp_table(adev);
  zeduve_bo_kunmap(rlc.cp_table_obj);
  zeduve_bo_unreserve(rlc.cp_table_obj);
  rlc.cp_table_ptr = nullptr;
  return 0;
}

void zeduve_gfx_rlc_setup_cp_table(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  zeduve_rlc& rlc = gfx.rlc;
  if (!rlc.cp_table_ptr || !rlc.funcs || !rlc.funcs->get_cp_table_num) return;
  // The order here fixes the order of the tables in the buffer; get_cp_table_num says how many of
  // these engines, from the front, take part.
  const firmware* const engines[] = {gfx.ce_fw, gfx.pfp_fw, gfx.me_fw, gfx.mec_fw, gfx.mec2_fw};
  const int n = rlc.funcs->get_cp_table_num(adev);
  const u32 room = rlc.cp_table_size / 4;
  u32 at = 0;
  for (int me = 0; me < n && me < 5; me++) {
    const firmware* fw = engines[me];
    // The header words come from the firmware file: a jump table that does
    // not lie inside the file, or that would run past the table buffer, is
    // not copied.
    if (!fw || !fw->data || fw->size < sizeof(gfx_firmware_header_v1_0)) continue;
    gfx_firmware_header_v1_0 hdr;
    memcpy(&hdr, fw->data, sizeof(hdr));
    // ucode_array_offset_bytes is in bytes, jt_offset and jt_size in dwords. With an array offset
    // of 256, a jt_offset of 1000 and a jt_size of 64, the table starts at byte 4256 and the file
    // needs at least 4512 bytes. The 64-bit sums keep large header values from wrapping past the
    // check below.
    const u64 start = u64{hdr.header.ucode_array_offset_bytes} + u64{hdr.jt_offset} * 4;
    const u64 bytes = u64{hdr.jt_size} * 4;
    if (start + bytes > fw->size || u64{at} + hdr.jt_size > room) continue;
    for (u32 i = 0; i < hdr.jt_size; i++) {
      u32 w;
      memcpy(&w, fw->data + start + 4ull * i, 4);
      rlc.cp_table_ptr[at + i] = w;
    }
    // Advances only after a copy, so the copied tables lie back to back and a skipped engine
    // leaves no gap.
    at += hdr.jt_size;
  }
}

void zeduve_gfx_rlc_fini(zeduve_device* adev) {
  zeduve_rlc& rlc = adev->gfx.rlc;
  void* p;
  if (rlc.save_restore_obj) {
    // The free call takes the address of a plain void pointer, so the volatile pointer goes
    // through a local and the member is cleared separately.
    p = const_cast<u32*>(rlc.sr_ptr);
    zeduve_bo_free_kernel(&rlc.save_restore_obj, &rlc.save_restore_gpu_addr, &p);
    rlc.sr_ptr = nullptr;
  }
  p = const_cast<u32*>(rlc.cs_ptr);
  zeduve_bo_free_kernel(&rlc.clear_state_obj, &rlc.clear_state_gpu_addr, &p);
  rlc.cs_ptr = nullptr;
  p = const_cast<u32*>(rlc.cp_table_ptr);
  zeduve_bo_free_kernel(&rlc.cp_table_obj, &rlc.cp_table_gpu_addr, &p);
  rlc.cp_table_ptr = nullptr;
}

// --- resume and the RLC-gated access ------------------------------------------------------------

int zeduve_gfx_rlc_resume(zeduve_device* adev) {
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  // A generation without a resume callback reports success.
  return f && f->resume ? f->resume(adev) : 0;
}

bool zeduve_rlc_vf_rreg(zeduve_device* adev, u32 reg, u32 flag, u32 hwip, u32* v) {
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  // On false, *v is left untouched and no access was made. True means only that the callback ran.
  if (!f || !f->sriov_rreg) return false;
  *v = f->sriov_rreg(adev, reg, flag, hwip);
  return true;
}

bool zeduve_rlc_vf_wreg(zeduve_device* adev, u32 reg, u32 v, u32 flag, u32 hwip) {
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  // As for the read, false means that nothing was written.
  if (!f || !f->sriov_wreg) return false;
  f->sriov_wreg(adev, reg, v, flag, hwip);
  return true;
}

}  // namespace orv
