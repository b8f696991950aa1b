// What the memory-controller blocks of the SI, CIK and VI families (GMC 6,
// 7 and 8) share: the legacy VM register set with one hub, the MC firmware
// file and its sequencer upload, GART programming, fault decoding with the
// compute fault record, idle and soft-reset handling and the PRT apertures.
// GMC 8 (gmc_v8_0.cpp) implements them; GMC 7 (gmc_v7_0.cpp) and 6
// (gmc_v6_0.cpp) call them with their generation where the blocks differ.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"

namespace orv {

extern const zeduve_ip_block_version gmc_v8_0_ip_block;   // 8.0
extern const zeduve_ip_block_version gmc_v8_1_ip_block;   // 8.1 (Deduzuv, ZedaM)
extern const zeduve_ip_block_version gmc_v8_5_ip_block;   // 8.5 (Duva)
extern const zeduve_ip_block_version gmc_v7_0_ip_block;   // 7.0 (the CIK chips)
extern const zeduve_ip_block_version gmc_v7_4_ip_block;   // 7.4 (Ruzor)
extern const zeduve_ip_block_version gmc_v6_0_ip_block;   // 6.0 (the SI chips)

// Which block runs the shared code.
enum class gmc_legacy_gen : u8 { v6 = 6, v7 = 7, v8 = 8 };

// Fault defaults and interrupt enables of context 1: seven faults on GMC 8,
// six (no execute fault) on GMC 7 and 6.  The SRBM status bits the idle
// wait polls: 8-13 on GMC 8, 8-12 before.
u32 gmc_legacy_fault_defaults(gmc_legacy_gen g);
u32 gmc_legacy_fault_intrs(gmc_legacy_gen g);
u32 gmc_legacy_idle_mask(gmc_legacy_gen g);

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
// Blackout and CPU access around a soft reset (`idle_mask`: the block's
// idle wait), and the reset pulse itself.
void gmc_legacy_mc_stop(zeduve_device* adev, u32 idle_mask);
void gmc_legacy_mc_resume(zeduve_device* adev);
void gmc_legacy_srbm_pulse(zeduve_device* adev, u32 mask);
// The reset bits SRBM status asks for: VMC busy, and MC busy on a dGPU.
u32 gmc_legacy_soft_reset_mask(zeduve_device* adev);
// The one-step soft reset of GMC 7 and 6: stop, pulse, resume.
int gmc_legacy_soft_reset(zeduve_device* adev);
// Bits 18 (medium grain) and 19 (light sleep) of the nine MC gating
// registers follow `gate` and the device's flags; written only on change.
void gmc_legacy_mc_clockgating(zeduve_device* adev, bool gate);

// VRAM type code from MC miscellaneous 0 bits 28-31 (`hbm`: code 6 known).
u32 gmc_legacy_vram_type(u32 misc0, bool hbm);

// Software init as all three blocks run it; the generation picks the
// messages, the memory sizing and whether a compute fault record exists.
struct gmc_legacy_sw_params {
  gmc_legacy_gen gen;
  u32 vram_type;
  int (*init_microcode)(zeduve_device* adev);   // loads gmc.mc_fw, or leaves it empty
  u64 default_gart_size;                         // when the GART-size setting is -1
};
[[nodiscard]] int gmc_legacy_sw_init(zeduve_device* adev, const gmc_legacy_sw_params& p);
int gmc_legacy_sw_fini(zeduve_device* adev);
// HDP surfaces, system aperture and closed AGP, with the idle waits.
void gmc_legacy_mc_program(zeduve_device* adev, gmc_legacy_gen gen);
// The sequencer upload from gmc.mc_fw (the Deduzuv order or the train
// wake-up order); -22 without an image.  The version is recorded either way.
[[nodiscard]] int gmc_legacy_mc_load_microcode(zeduve_device* adev, bool deduzuv_order);
[[nodiscard]] int gmc_legacy_gart_enable(zeduve_device* adev, gmc_legacy_gen gen);
int gmc_legacy_hw_fini(zeduve_device* adev, gmc_legacy_gen gen);
int gmc_legacy_late_init(zeduve_device* adev);

// GMC operations every generation shares.
int gmc_legacy_flush_gpu_tlb_pasid(zeduve_device* adev, u16 pasid, u32 flush_type, bool all_hub);
u64 gmc_legacy_emit_flush_gpu_tlb(zeduve_ring* ring, u32 vmid, u64 pd_addr);
void gmc_legacy_get_vm_pde(zeduve_device* adev, int level, u64* addr, u64* flags);

// The fault interrupt: enables of contexts 0 and 1, and the decoding.
int gmc_legacy_fault_irq_state(zeduve_device* adev, u32 bits, u32 state);
int gmc_legacy_process_interrupt(zeduve_device* adev, zeduve_iv_entry* entry, gmc_legacy_gen gen);

// The fault source's operations of one generation (each generation file
// installs them under its own names).
template <gmc_legacy_gen G>
struct gmc_legacy_fault_src {
  static int state(zeduve_device* adev, zeduve_irq_src*, u32, u32 s) {
    return gmc_legacy_fault_irq_state(adev, gmc_legacy_fault_intrs(G), s);
  }
  static int process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
    return gmc_legacy_process_interrupt(adev, entry, G);
  }
};
// Early init: the GMC operations, the one-type fault source and, when
// asked, the compute apertures (GMC 8 and 7).
void gmc_legacy_early_init(zeduve_device* adev, const zeduve_gmc_funcs* funcs, const zeduve_irq_src_funcs* fault,
                           bool compute_apertures);
// Resume: the block's hardware init, then every VMID reset.
int gmc_legacy_resume(zeduve_device* adev, int (*hw_init)(zeduve_device*));

}  // namespace orv
