// What the memory-controller blocks of the SI, CIK and VI families (GMC 6,
// 7 and 8) share: the legacy VM register set with one hub, the MC firmware
// file and its sequencer upload, GART programming, fault decoding with the
// compute fault record, idle and soft-reset handling and the PRT apertures.
// GMC 8 (gmc_v8_0.cpp) implements them; GMC 7 and 6 call them with their
// own parameters.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"

namespace orv {

extern const zeduve_ip_block_version gmc_v8_0_ip_block;   // 8.0
extern const zeduve_ip_block_version gmc_v8_1_ip_block;   // 8.1 (Deduzuv, ZedaM)
extern const zeduve_ip_block_version gmc_v8_5_ip_block;   // 8.5 (Duva)

// The VM-fault-stop setting: 0 never, 1 at the first fault, 2 always.
extern int zeduve_vm_fault_stop;
inline constexpr int ZEDUVE_VM_FAULT_STOP_FIRST = 1;
inline constexpr int ZEDUVE_VM_FAULT_STOP_ALWAYS = 2;

// The legacy client's fault sources.
inline constexpr u32 ZEDUVE_IRQ_SRC_VM_PAGE_INV_FAULT = 146;
inline constexpr u32 ZEDUVE_IRQ_SRC_VM_MEM_PROT_FAULT = 147;

// The compute driver's copy of the last VM fault.
struct zeduve_compute_fault_info {
  u64 page_addr;
  u32 vmid;
  u32 mc_id;
  u32 status;
  bool prot_valid;
  bool prot_read;
  bool prot_write;
  bool prot_exec;
};

// The I/O-debug pairs and ucode words of an MC firmware file, checked to lie
// inside the file (the pair array a whole number of pairs).  0, or -22 with
// the firmware-header message.
struct gmc_legacy_mc_image {
  const u32* io_debug;   // {index, data} pairs, little-endian
  u32 io_debug_pairs;
  const u32* ucode;
  u32 ucode_words;
  u32 version;
};
[[nodiscard]] int gmc_legacy_mc_image_parse(const firmware* fw, gmc_legacy_mc_image* out);
// Loads and validates "zeduve/<chip>_mc.bin" into gmc.mc_fw.  `who` names
// the block in the failure line ("mc", "cik_mc", "si_mc"); `tail` is the
// error line that follows it.
[[nodiscard]] int gmc_legacy_load_mc_fw(zeduve_device* adev, const char* chip, const char* who, const char* tail);
// The upload of GMC 6 and 7 and of Vivur: only with the sequencer stopped;
// reset, writable, pairs, ucode, back to active, then the two training bits.
void gmc_legacy_upload_train_wakeup(zeduve_device* adev, const gmc_legacy_mc_image& img);

// SRBM status bits 8-12 clear.
bool gmc_legacy_is_idle(zeduve_device* adev);
// Polls SRBM status until `mask` is clear; 0 or -110.
int gmc_legacy_wait_for_idle(zeduve_device* adev, u32 mask);
// Fault defaults of context 1 (`bits`: the seven or six fault bits).
void gmc_legacy_set_fault_enable_default(zeduve_device* adev, u32 bits, bool enable);
// The PRT control bits `cntl_bits` follow `enable`; apertures opened or closed.
void gmc_legacy_set_prt(zeduve_device* adev, bool enable, u32 cntl_bits);
void gmc_legacy_flush_gpu_tlb(zeduve_device* adev, u32 vmid, u32 vmhub, u32 flush_type);
u32 gmc_legacy_get_vbios_fb_size(zeduve_device* adev);
// Blackout and CPU access around a one-step soft reset, and the reset itself.
void gmc_legacy_mc_stop(zeduve_device* adev);
void gmc_legacy_mc_resume(zeduve_device* adev);
void gmc_legacy_srbm_pulse(zeduve_device* adev, u32 mask);

}  // namespace orv
