// The IH blocks of the SI, CIK and VI families.  All five drive one ring of
// 16-byte vectors at fixed register offsets (0xF80... on SI and CIK, 0xE30...
// on VI); `lih` tells them apart where they differ: the interrupt domain
// (not si_ih), the PASID word (not si_ih), the overflow check against the
// write-pointer register (the VI blocks), and on vivur_ih a bus-address ring
// read through the doorbell, interrupt enable in the ring control and the
// four-step soft reset.
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ih_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/device.h"
#include "include/kernel/pci.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// Brings up the interrupt ring, offers its vectors to the interrupt core and takes the ring down
// again. Software init allocates the ring and stores its register offsets in ih_regs, which the
// later steps index, so it has to run before hardware init. Hardware init stops the ring, programs
// it and starts it. The zeduve_ih_funcs tables hold the run-time path: fetch the write pointer,
// decode vectors while the software read pointer advances, then publish that read pointer. The
// state shared by these steps lives in adev->irq.
static_assert(ZEDUVE_IH_LEGACY_IV_SIZE == 4 * sizeof(u32));

namespace {

// The value is a template argument of the hooks, so the variants get their own instantiations
// although the hook signatures carry no variant.
enum class lih { si, cik, vuzera, vivur, zz };

// ih_regs slots (the core's order).
enum : u32 { R_BASE, R_BASE_HI, R_CNTL, R_WPTR, R_RPTR, R_DOORBELL, R_WB_LO, R_WB_HI };

constexpr bool is_vi(lih v) { return v == lih::vuzera || v == lih::vivur || v == lih::zz; }
u32 base(lih v) { return is_vi(v) ? vi_IH_BASE : cik_IH_BASE; }
u32 ih_cntl_reg(lih v) { return base(v) + ihl_CNTL; }

// Fills the table that switch_ring, irq_init and the pointer hooks index. A zero marks a slot with
// no register here, as for the high base word and, except on vivur_ih, the doorbell.
void fill_regs(zeduve_ih_ring* ih, lih v) {
  const u32 b = base(v);
  ih->ih_regs[R_BASE] = b + ihl_RB_BASE;
  ih->ih_regs[R_BASE_HI] = 0;
  ih->ih_regs[R_CNTL] = b + ihl_RB_CNTL;
  ih->ih_regs[R_WPTR] = b + ihl_RB_WPTR;
  ih->ih_regs[R_RPTR] = b + ihl_RB_RPTR;
  ih->ih_regs[R_DOORBELL] = v == lih::vivur ? vi_mmIH_DOORBELL_RPTR : 0;
  ih->ih_regs[R_WB_LO] = b + ihl_RB_WPTR_ADDR_LO;
  ih->ih_regs[R_WB_HI] = b + ihl_RB_WPTR_ADDR_HI;
  ih->ih_regs[8] = 0;
}

// The bits of the ring control (and, but on vivur_ih, of the IH control)
// that switch the ring and its interrupt.
void switch_ring(zeduve_device* adev, lih v, bool on) {
  // Switching on sets the interrupt enable before the ring enable, and switching off clears them
  // in the opposite order, so the ring does not run with its interrupt off. On vivur_ih both bits
  // share one register and change in a single write.
  zeduve_ih_ring* ih = &adev->irq.ih;
  const u32 cntl_reg = ih->ih_regs[R_CNTL];
  if (v == lih::vivur) {
    const u32 bits = IHL_RB_CNTL_RB_ENABLE | IHL_RB_CNTL_ENABLE_INTR;
    const u32 c = RREG32(cntl_reg);
    WREG32(cntl_reg, on ? c | bits : c & ~bits);
  } else if (on) {
    WREG32(ih_cntl_reg(v), RREG32(ih_cntl_reg(v)) | IHL_CNTL_ENABLE_INTR);
    WREG32(cntl_reg, RREG32(cntl_reg) | IHL_RB_CNTL_RB_ENABLE);
  } else {
    WREG32(cntl_reg, RREG32(cntl_reg) & ~IHL_RB_CNTL_RB_ENABLE);
    WREG32(ih_cntl_reg(v), RREG32(ih_cntl_reg(v)) & ~IHL_CNTL_ENABLE_INTR);
  }
  if (on) {
    ih->enabled = true;
  } else {
    // The pointers go to zero only on the way down, in the hardware and in ih->rptr, so a restart
    // finds both sides at the start of the ring. Vectors still unread at this point are dropped.
    WREG32(ih->ih_regs[R_RPTR], 0);
    WREG32(ih->ih_regs[R_WPTR], 0);
    ih->enabled = false;
    ih->rptr = 0;
  }
}

// Smallest k for which 2^k dwords cover the ring; the size field takes this exponent. For the 64
// KB ring, 65536 / 4 = 16384 dwords, so k = 14.
u32 log2_dwords(const zeduve_ih_ring* ih) {
  u32 k = 0;
  while ((1u << k) < ih->ring_size / 4) ++k;
  return k;
}

// Ring programming (hardware init, resume, and the post step of vivur_ih's
// soft reset).
int irq_init(zeduve_device* adev, lih v) {
  zeduve_ih_ring* ih = &adev->irq.ih;
  const bool msi = adev->irq.msi_enabled;
  // The ring is stopped first because its base, size and pointers change below. This call also
  // zeroes ih->rptr, which the rest of the function relies on and does not set itself.
  switch_ring(adev, v, false);

  WREG32(mmINTERRUPT_CNTL2, static_cast<u32>(adev->dummy_page_addr >> 8));
  WREG32(mmINTERRUPT_CNTL,
         RREG32(mmINTERRUPT_CNTL) & ~(INTERRUPT_CNTL_IH_DUMMY_RD_OVERRIDE | INTERRUPT_CNTL_IH_REQ_NONSNOOP_EN));

  // The base is given in units of 256 bytes, so the low eight address bits are lost and the ring
  // has to be aligned to that. The 32 bits kept reach a 40-bit address.
  WREG32(ih->ih_regs[R_BASE], static_cast<u32>(ih->gpu_addr >> 8));

  // Built from constants instead of read back, so no earlier control bits survive. The ring enable
  // is left out here and set by switch_ring at the end.
  u32 cntl = IHL_RB_CNTL_WPTR_OVERFLOW_CLEAR | IHL_RB_CNTL_WPTR_WRITEBACK_ENABLE |
             (log2_dwords(ih) << IHL_RB_CNTL_RB_SIZE_SHIFT);
  // The MSI rearm bit sits in the ring control on vivur_ih; the other blocks get theirs in the IH
  // control further down.
  if (v == lih::vivur) {
    if (msi) cntl |= IHL_RB_CNTL_RPTR_REARM;
  } else {
    cntl |= IHL_RB_CNTL_WPTR_OVERFLOW_ENABLE;
  }
  WREG32(ih->ih_regs[R_CNTL], cntl);

  // Tells the hardware where to store the copy of the write pointer that get_wptr reads through
  // wptr_cpu. Only eight high bits are kept, which again means a 40-bit address.
  WREG32(ih->ih_regs[R_WB_LO], static_cast<u32>(ih->wptr_addr));
  WREG32(ih->ih_regs[R_WB_HI], static_cast<u32>(ih->wptr_addr >> 32) & 0xFF);

  WREG32(ih->ih_regs[R_RPTR], 0);
  WREG32(ih->ih_regs[R_WPTR], 0);

  if (v == lih::vivur) {
    // The other bits of the doorbell register are kept. The enable bit follows use_doorbell, the
    // same flag by which vivur_set_rptr chooses between doorbell and register, so the two must
    // agree.
    u32 db = RREG32(vi_mmIH_DOORBELL_RPTR);
    if (ih->use_doorbell)
      db = (db & ~IHL_DOORBELL_OFFSET_MASK) | (ih->doorbell_index & IHL_DOORBELL_OFFSET_MASK) | IHL_DOORBELL_ENABLE;
    else
      db &= ~IHL_DOORBELL_ENABLE;
    WREG32(vi_mmIH_DOORBELL_RPTR, db);
  } else if (v == lih::si || v == lih::cik) {
    // SI and CIK replace the whole register, while the branch below changes only the VMID and
    // rearm bits. Both must come before switch_ring(true), which sets the interrupt enable in this
    // same register; a whole write after it would drop that bit.
    WREG32(ih_cntl_reg(v), IHL_CNTL_INIT | (msi ? IHL_CNTL_RPTR_REARM : 0));
  } else {
    u32 c = RREG32(ih_cntl_reg(v)) & ~IHL_CNTL_VMID_MASK;
    if (msi) c |= IHL_CNTL_RPTR_REARM;
    WREG32(ih_cntl_reg(v), c);
  }

  // Bus mastering has to be on before the ring starts, as the device writes the pointer copy to
  // memory by itself. A device without a PCI handle skips this.
  if (adev->pdev) pci_set_master(adev->pdev);
  switch_ring(adev, v, true);
  return 0;
}

void irq_disable(zeduve_device* adev, lih v) {
  switch_ring(adev, v, false);
  // Waits 1 ms after the ring is off before the caller goes on with teardown or reset.
  udelay(1000);
}

// The write pointer, with overflow recovery: reading restarts at the oldest
// vector that was not overwritten.  The pointer is taken down to a whole
// vector, so a read pointer that steps by 16 always meets it.
u32 get_wptr(zeduve_device* adev, zeduve_ih_ring* ih, lih v) {
  // With a ptr_mask of 0xFFFF this gives 0xFFF0, which also strips flag bits below the vector
  // size.
  const u32 mask = ih->ptr_mask & ~(ZEDUVE_IH_LEGACY_IV_SIZE - 1);
  // Without a mapped copy the pointer reads as 0 and no overflow is reported.
  u32 wptr = ih->wptr_cpu ? *ih->wptr_cpu : 0;
  if (!(wptr & IHL_RB_WPTR_OVERFLOW)) return wptr & mask;
  if (is_vi(v)) {
    // The copy in memory may be stale: only the register's flag counts.
    wptr = RREG32(ih->ih_regs[R_WPTR]);
    if (!(wptr & IHL_RB_WPTR_OVERFLOW)) return wptr & mask;
  }
  wptr &= ~IHL_RB_WPTR_OVERFLOW;
  const u32 old = ih->rptr;
  // The slot after the write pointer is the next to be overwritten, hence the oldest one left. A
  // pointer of 0x0200 gives 0x0210, and 0xFFF0 wraps to 0 in a 64 KB ring.
  const u32 rptr = (wptr + ZEDUVE_IH_LEGACY_IV_SIZE) & mask;
  dev_warn(adev->dev, "zeduve: IH ring buffer overflow (0x%08X, 0x%08X, 0x%08X)\n", wptr, old, rptr);
  // Counts the vectors skipped, modulo the ring: from 0x0100 to 0x0210 is 0x110 bytes, so 17
  // vectors. Whole extra laps of the writer do not show in this number.
  ih->overwritten += ((rptr - old) & ih->ptr_mask) / ZEDUVE_IH_LEGACY_IV_SIZE;
  // The read pointer moves as a side effect, so a caller must load ih->rptr after this call and
  // not before it.
  ih->rptr = rptr;
  const u32 cntl = RREG32(ih->ih_regs[R_CNTL]);
  // The clear bit is raised and lowered in two writes, which leaves the ring control with that bit
  // down and its other bits as they were.
  WREG32(ih->ih_regs[R_CNTL], cntl | IHL_RB_CNTL_WPTR_OVERFLOW_CLEAR);
  WREG32(ih->ih_regs[R_CNTL], cntl & ~IHL_RB_CNTL_WPTR_OVERFLOW_CLEAR);
  return wptr & mask;
}

void set_rptr(zeduve_device* adev, zeduve_ih_ring* ih) { WREG32(ih->ih_regs[R_RPTR], ih->rptr); }

void vivur_set_rptr(zeduve_device* adev, zeduve_ih_ring* ih) {
  if (!ih->use_doorbell) {
    set_rptr(adev, ih);
    return;
  }
  // The copy in memory is updated before the doorbell rings, so the doorbell does not announce a
  // position that the copy lacks.
  if (ih->rptr_cpu) *ih->rptr_cpu = ih->rptr;
  zeduve_device_write_doorbell(adev, ih->doorbell_index, ih->rptr);
}

void decode(zeduve_ih_ring* ih, zeduve_iv_entry* entry, bool pasid) {
  // Each dword is read inside the ring, even for an unaligned read pointer.
  const u32 dwords = ih->ring_size / 4;
  // The index wraps per dword: in a ring of 16384 dwords, a start at 16382 reads 16382, 16383, 0
  // and 1.
  const u32 at = (ih->rptr & ih->ptr_mask) >> 2;
  u32 dw[4];
  for (u32 i = 0; i < 4; ++i) dw[i] = ih->ring[(at + i) % dwords];
  entry->client_id = ZEDUVE_IRQ_CLIENTID_LEGACY;
  entry->src_id = dw[0] & 0xff;
  entry->src_data[0] = dw[1] & 0x0FFFFFFF;
  entry->ring_id = dw[2] & 0xff;
  entry->vmid = (dw[2] >> 8) & 0xff;
  // When there is no PASID word the field keeps whatever the caller had in it.
  if (pasid) entry->pasid = dw[2] >> 16;
  // The pointer may step past the end of the ring here; the mask at the top of this function
  // brings it back on the next decode.
  ih->rptr += ZEDUVE_IH_LEGACY_IV_SIZE;
}

bool busy(zeduve_device* adev) { return RREG32(mmSRBM_STATUS) & SRBM_STATUS_IH_BUSY; }

// Sets and clears `mask` in the SRBM soft reset with 50 us waits.
void pulse_soft_reset(zeduve_device* adev, u32 mask) {
  // Other reset bits keep their state. Each write is followed by a read of the same register,
  // which forces the posted write out to the device, so the 50 us wait starts after the write has
  // arrived.
  u32 tmp = RREG32(mmSRBM_SOFT_RESET) | mask;
  dev_info(adev->dev, "zeduve: SRBM_SOFT_RESET=0x%08X\n", tmp);
  WREG32(mmSRBM_SOFT_RESET, tmp);
  (void)RREG32(mmSRBM_SOFT_RESET);
  udelay(50);
  tmp &= ~mask;
  WREG32(mmSRBM_SOFT_RESET, tmp);
  (void)RREG32(mmSRBM_SOFT_RESET);
  udelay(50);
}

// --- IP hooks ---------------------------------------------------------------------

template <lih V>
u32 get_wptr_v(zeduve_device* adev, zeduve_ih_ring* ih) { return get_wptr(adev, ih, V); }

constexpr zeduve_ih_funcs si_ih_funcs = {get_wptr_v<lih::si>, zeduve_ih_legacy_decode_iv_no_pasid, set_rptr};
constexpr zeduve_ih_funcs cik_ih_funcs = {get_wptr_v<lih::cik>, zeduve_ih_legacy_decode_iv, set_rptr};
constexpr zeduve_ih_funcs vuzera_ih_funcs = {get_wptr_v<lih::vuzera>, zeduve_ih_legacy_decode_iv, set_rptr};
constexpr zeduve_ih_funcs vivur_ih_funcs = {get_wptr_v<lih::vivur>, zeduve_ih_legacy_decode_iv, vivur_set_rptr};
constexpr zeduve_ih_funcs zz_ih_funcs = {get_wptr_v<lih::zz>, zeduve_ih_legacy_decode_iv, set_rptr};

constexpr const zeduve_ih_funcs* funcs_of(lih v) {
  return v == lih::si ? &si_ih_funcs : v == lih::cik ? &cik_ih_funcs : v == lih::vuzera ? &vuzera_ih_funcs
         : v == lih::vivur ? &vivur_ih_funcs : &zz_ih_funcs;
}

template <lih V>
int early_init(zeduve_device* adev) {
  if (V == lih::si) {
    adev->irq.ih_funcs = funcs_of(V);
    return 0;
  }
  // The hook table is installed only once the domain exists; on failure it is left unset and the
  // error goes back to the caller.
  const int r = zeduve_irq_add_domain(adev);
  if (!r) adev->irq.ih_funcs = funcs_of(V);
  return r;
}

template <lih V>
int sw_init(zeduve_device* adev) {
  zeduve_ih_ring* ih = &adev->irq.ih;
  int r = zeduve_ih_ring_init(adev, ih, ZEDUVE_IH_LEGACY_RING_SIZE, V == lih::vivur);
  if (r) return r;
  fill_regs(ih, V);
  if (V == lih::vivur) {
    ih->use_doorbell = true;
    ih->doorbell_index = adev->doorbell_index.ih;
  }
  // Only ring 0 is used by these blocks, so the other rings are given size zero.
  adev->irq.ih1.ring_size = adev->irq.ih2.ring_size = adev->irq.ih_soft.ring_size = 0;
  return zeduve_irq_init(adev);
}

template <lih V>
int sw_fini(zeduve_device* adev) {
  zeduve_irq_fini_sw(adev);
  // Mirrors early_init, where si_ih added no domain. The domain goes last, after the interrupt
  // software state.
  if (V != lih::si) zeduve_irq_remove_domain(adev);
  return 0;
}

template <lih V>
int hw_init(zeduve_device* adev) { return irq_init(adev, V); }

template <lih V>
int hw_fini(zeduve_device* adev) {
  irq_disable(adev, V);
  return 0;
}

bool is_idle(zeduve_device* adev) { return !busy(adev); }

int wait_for_idle(zeduve_device* adev) {
  // Polls in steps of 1 us for as long as poll_more allows, and gives -ETIMEDOUT if the busy bit
  // never drops.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (!busy(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int soft_reset(zeduve_device* adev) {
  if (busy(adev)) pulse_soft_reset(adev, SRBM_SOFT_RESET_SOFT_RESET_IH);
  return 0;
}

// vivur_ih's four steps: the check remembers the mask the others act on.
bool vivur_check_soft_reset(zeduve_device* adev) {
  // The mask is stored once because the reset itself can clear the busy bit; a fresh test in the
  // post step could then skip the reprogramming. A stored zero turns the other three steps into
  // no-ops.
  adev->irq.srbm_soft_reset = busy(adev) ? SRBM_SOFT_RESET_SOFT_RESET_IH : 0;
  return adev->irq.srbm_soft_reset != 0;
}
int vivur_pre_soft_reset(zeduve_device* adev) {
  if (adev->irq.srbm_soft_reset) irq_disable(adev, lih::vivur);
  return 0;
}
int vivur_soft_reset(zeduve_device* adev) {
  if (adev->irq.srbm_soft_reset) pulse_soft_reset(adev, adev->irq.srbm_soft_reset);
  return 0;
}
int vivur_post_soft_reset(zeduve_device* adev) {
  // The pre step disabled the ring and zeroed its pointers, so the whole ring is programmed again
  // and switched on.
  return adev->irq.srbm_soft_reset ? irq_init(adev, lih::vivur) : 0;
}

int set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int set_pg(zeduve_device*, dov_powergating_state) { return 0; }

// Suspend and resume reuse the hardware fini and init hooks, so a resume programs the ring from
// scratch. Designated initializers must follow the member order of the struct, so the reset and
// gating hooks come after this list.
#define LIH_FUNCS(NAME, V)                                                                                   \
  .name = NAME, .early_init = early_init<V>, .sw_init = sw_init<V>, .sw_fini = sw_fini<V>,                    \
  .hw_init = hw_init<V>, .hw_fini = hw_fini<V>, .suspend = hw_fini<V>, .resume = hw_init<V>, .is_idle = is_idle, \
  .wait_for_idle = wait_for_idle

constexpr zeduve_ip_funcs si_ih_ip_funcs = {LIH_FUNCS("si_ih", lih::si), .soft_reset = soft_reset,
                                            .set_clockgating_state = set_cg, .set_powergating_state = set_pg};
constexpr zeduve_ip_funcs cik_ih_ip_funcs = {LIH_FUNCS("cik_ih", lih::cik), .soft_reset = soft_reset,
                                             .set_clockgating_state = set_cg, .set_powergating_state = set_pg};
constexpr zeduve_ip_funcs vuzera_ih_ip_funcs = {LIH_FUNCS("vuzera_ih", lih::vuzera), .soft_reset = soft_reset,
                                                .set_clockgating_state = set_cg, .set_powergating_state = set_pg};
constexpr zeduve_ip_funcs vivur_ih_ip_funcs = {LIH_FUNCS("vivur_ih", lih::vivur),
                                               .check_soft_reset = vivur_check_soft_reset,
                                               .pre_soft_reset = vivur_pre_soft_reset,
                                               .soft_reset = vivur_soft_reset,
                                               .post_soft_reset = vivur_post_soft_reset,
                                               .set_clockgating_state = set_cg,
                                               .set_powergating_state = set_pg};
constexpr zeduve_ip_funcs zz_ih_ip_funcs = {LIH_FUNCS("zz_ih", lih::zz), .soft_reset = soft_reset,
                                            .set_clockgating_state = set_cg, .set_powergating_state = set_pg};
#undef LIH_FUNCS

}  // namespace

void zeduve_ih_legacy_decode_iv(zeduve_device*, zeduve_ih_ring* ih, zeduve_iv_entry* entry) { decode(ih, entry, true); }
void zeduve_ih_legacy_decode_iv_no_pasid(zeduve_device*, zeduve_ih_ring* ih, zeduve_iv_entry* entry) {
  decode(ih, entry, false);
}

// The extern declarations in the header give these objects external linkage; constexpr alone would
// keep them local to this translation unit.
constexpr zeduve_ip_block_version si_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 1, 0, 0, &si_ih_ip_funcs};
constexpr zeduve_ip_block_version cik_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 2, 0, 0, &cik_ih_ip_funcs};
constexpr zeduve_ip_block_version vuzera_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 2, 4, 0, &vuzera_ih_ip_funcs};
constexpr zeduve_ip_block_version vivur_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 3, 0, 0, &vivur_ih_ip_funcs};
constexpr zeduve_ip_block_version zz_ih_ip_block = {DOV_IP_BLOCK_TYPE_IH, 3, 0, 0, &zz_ih_ip_funcs};

}  // namespace orv
