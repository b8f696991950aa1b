// The "sdma_v4_0" block: the SDMA engines of the SOC15 chips.  Each instance
// has its own register block (instances 0 and 1 in segment 0 of the SDMA0
// and SDMA1 rows, 2 to 7 in segment 1 of theirs), a gfx queue and, when the
// firmware is new enough, a page queue at the same registers + 0x60.
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_x_ras.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v5.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

constexpr u32 kMax = ZEDUVE_MAX_SDMA_INSTANCES;
// Interrupt client of instance i.
constexpr u32 kClient[kMax] = {8, 9, 1, 4, 5, 17, 19, 24};
// The SMU's block number of the SDMA engines.
constexpr u32 kSmuBlockSdma = 7;

zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
bool vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
bool is_apu(zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
u32 count(zeduve_device* adev) { return zeduve_sdma_count(adev); }

}  // namespace

u32 sdma_v4_0_reg(zeduve_device* adev, u32 inst, u32 off) {
  if (inst < 2) return soc15_reg(adev, SDMA0_HWIP + inst, 0, 0, off);
  if (inst < kMax) return soc15_reg(adev, SDMA0_HWIP + inst, 0, 1, off);
  return 0;
}

int sdma_v4_0_irq_id_to_seq(u32 client_id) {
  for (u32 i = 0; i < kMax; i++)
    if (client_id == kClient[i]) return static_cast<int>(i);
  return -EINVAL;
}

namespace {

u32 reg(zeduve_device* adev, u32 inst, u32 off) { return sdma_v4_0_reg(adev, inst, off); }
// A queue register: the gfx queue's offset, + 0x60 for the page queue.
u32 qreg(zeduve_device* adev, u32 inst, bool page, u32 off) {
  return reg(adev, inst, off + (page ? SDMA_PAGE_QUEUE_DELTA : 0));
}

zeduve_sdma_ucode_regs ucode_regs(zeduve_device* adev, u32 i) {
  return {reg(adev, i, sdma_mmUCODE_ADDR), reg(adev, i, sdma_mmUCODE_DATA)};
}

// Writes only when the value changes.
void wreg_changed(zeduve_device* adev, u32 r, u32 def, u32 v) {
  if (v != def) WREG32(r, v);
}

// --- Golden settings ---------------------------------------------------------------------------

#define ROW(ip, seg, off, andm, orv_) \
  soc15_reg_golden { (ip), 0, (seg), (off), (andm), (orv_) }
#define S0(off, a, o) ROW(SDMA0_HWIP, 0, off, a, o)
#define S1(off, a, o) ROW(SDMA1_HWIP, 0, off, a, o)
#define RLC_QUEUES(S)                                                                              \
  S(sdma_mmRLC_RB_WPTR_POLL_CNTL(0), 0xfffffff7, 0x00403000), S(sdma_mmRLC_IB_CNTL(0), 0x800f0111, 0x00000100), \
      S(sdma_mmRLC_RB_WPTR_POLL_CNTL(1), 0xfffffff7, 0x00403000), S(sdma_mmRLC_IB_CNTL(1), 0x800f0111, 0x00000100)
#define UTCL1_SET(S)                                                                               \
  S(sdma_mmUTCL1_CNTL, 0xe0000000, 0x00000000), S(sdma_mmUTCL1_WATERMK, 0xfc000000, 0x00000000),    \
      S(sdma_mmUTCL1_RD_XNACK0, 0xffffffff, 0x00000000), S(sdma_mmUTCL1_RD_XNACK1, 0xffffffff, 0x00000000), \
      S(sdma_mmUTCL1_WR_XNACK0, 0xffffffff, 0x00000000), S(sdma_mmUTCL1_WR_XNACK1, 0xffffffff, 0x00000000), \
      S(sdma_mmUTCL1_INV0, 0xffffffff, 0x00000000), S(sdma_mmUTCL1_INV1, 0xffffffff, 0x00000000),  \
      S(sdma_mmUTCL1_INV2, 0xffffffff, 0x00000000)

constexpr soc15_reg_golden golden_common[] = {
    S0(sdma_mmCHICKEN_BITS, 0xfe931f07, 0x02831d07),
    S0(sdma_mmCLK_CTRL, 0xff000ff0, 0x3f000100),
    S0(sdma_mmGFX_IB_CNTL, 0x800f0100, 0x00000100),
    S0(sdma_mmGFX_RB_WPTR_POLL_CNTL, 0x0000fff0, 0x00403000),
    S0(sdma_mmPAGE_IB_CNTL, 0x800f0100, 0x00000100),
    S0(sdma_mmPAGE_RB_WPTR_POLL_CNTL, 0x0000fff0, 0x00403000),
    S0(sdma_mmPOWER_CNTL, 0x003ff006, 0x0003c000),
    S0(sdma_mmRLC_IB_CNTL(0), 0x800f0100, 0x00000100),
    S0(sdma_mmRLC_RB_WPTR_POLL_CNTL(0), 0x0000fff0, 0x00403000),
    S0(sdma_mmRLC_IB_CNTL(1), 0x800f0100, 0x00000100),
    S0(sdma_mmRLC_RB_WPTR_POLL_CNTL(1), 0x0000fff0, 0x00403000),
    S0(sdma_mmUTCL1_PAGE, 0x000003ff, 0x000003c0),
    S1(sdma_mmCHICKEN_BITS, 0xfe931f07, 0x02831f07),
    S1(sdma_mmCLK_CTRL, 0xffffffff, 0x3f000100),
    S1(sdma_mmGFX_IB_CNTL, 0x800f0100, 0x00000100),
    S1(sdma_mmGFX_RB_WPTR_POLL_CNTL, 0x0000fff0, 0x00403000),
    S1(sdma_mmPAGE_IB_CNTL, 0x800f0100, 0x00000100),
    S1(sdma_mmPAGE_RB_WPTR_POLL_CNTL, 0x0000fff0, 0x00403000),
    S1(sdma_mmPOWER_CNTL, 0x003ff000, 0x0003c000),
    S1(sdma_mmRLC_IB_CNTL(0), 0x800f0100, 0x00000100),
    S1(sdma_mmRLC_RB_WPTR_POLL_CNTL(0), 0x0000fff0, 0x00403000),
    S1(sdma_mmRLC_IB_CNTL(1), 0x800f0100, 0x00000100),
    S1(sdma_mmRLC_RB_WPTR_POLL_CNTL(1), 0x0000fff0, 0x00403000),
    S1(sdma_mmUTCL1_PAGE, 0x000003ff, 0x000003c0),
    S1(sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001)};
static_assert(sizeof golden_common / sizeof golden_common[0] == 25);

constexpr soc15_reg_golden golden_zeda10[] = {
    S0(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00104002),
    S0(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00104002),
    S0(sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001),
    S1(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00104002),
    S1(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00104002),
    S0(sdma_mmUTCL1_CNTL, 0x00000100, 0x00000100),
    S1(sdma_mmUTCL1_CNTL, 0x00000100, 0x00000100)};
static_assert(sizeof golden_zeda10 / sizeof golden_zeda10[0] == 7);

constexpr soc15_reg_golden golden_zeda12[] = {
    S0(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00104001),
    S0(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00104001),
    S0(sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001),
    S1(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00104001),
    S1(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00104001),
    S0(sdma_mmUTCL1_CNTL, 0x00000100, 0x00000100),
    S1(sdma_mmUTCL1_CNTL, 0x00000100, 0x00000100)};
static_assert(sizeof golden_zeda12 / sizeof golden_zeda12[0] == 7);

constexpr soc15_reg_golden golden_zeda20_init[] = {S0(sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001)};
#define ZEDA20_LIST(S)                                                                             \
  S(sdma_mmCHICKEN_BITS, 0xfe931f07, 0x02831d07), S(sdma_mmCLK_CTRL, 0xffffffff, 0x3f000100),        \
      S(sdma_mmGB_ADDR_CONFIG, 0x0000773f, 0x00004002), S(sdma_mmGB_ADDR_CONFIG_READ, 0x0000773f, 0x00004002), \
      S(sdma_mmGFX_IB_CNTL, 0x800f0111, 0x00000100), S(sdma_mmGFX_RB_WPTR_POLL_CNTL, 0xfffffff7, 0x00403000), \
      S(sdma_mmPAGE_IB_CNTL, 0x800f0111, 0x00000100), S(sdma_mmPAGE_RB_WPTR_POLL_CNTL, 0xfffffff7, 0x00403000), \
      S(sdma_mmPOWER_CNTL, 0x003ff000, 0x0003c000), S(sdma_mmUTCL1_PAGE, 0x000003ff, 0x000003c0),  \
      S(sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001), RLC_QUEUES(S), UTCL1_SET(S),                    \
      S(sdma_mmRD_BURST_CNTL, 0x0000000f, 0x00000003), S(sdma_mmCHICKEN_BITS_2, 0x0000000f, 0x00000000), \
      S(sdma_mmPUB_DUMMY_REG3, 0xffffffff, 0x00000000)
constexpr soc15_reg_golden golden_zeda20_sdma0[] = {ZEDA20_LIST(S0)};
constexpr soc15_reg_golden golden_zeda20_sdma1[] = {ZEDA20_LIST(S1)};
static_assert(sizeof golden_zeda20_sdma0 / sizeof golden_zeda20_sdma0[0] == 27);
static_assert(sizeof golden_zeda20_sdma1 / sizeof golden_zeda20_sdma1[0] == 27);

constexpr soc15_reg_golden golden_daded[] = {
    S0(sdma_mmCHICKEN_BITS, 0xfe931f07, 0x02831f07),
    S0(sdma_mmCLK_CTRL, 0xffffffff, 0x3f000100),
    S0(sdma_mmGFX_IB_CNTL, 0x800f0111, 0x00000100),
    S0(sdma_mmGFX_RB_WPTR_POLL_CNTL, 0xfffffff7, 0x00403000),
    S0(sdma_mmPAGE_IB_CNTL, 0x800f0111, 0x00000100),
    S0(sdma_mmPAGE_RB_WPTR_POLL_CNTL, 0xfffffff7, 0x00403000),
    S0(sdma_mmPOWER_CNTL, 0xfc3fffff, 0x40000051),
    S0(sdma_mmRLC_IB_CNTL(0), 0x800f0111, 0x00000100),
    S0(sdma_mmRLC_RB_WPTR_POLL_CNTL(0), 0xfffffff7, 0x00403000),
    S0(sdma_mmRLC_IB_CNTL(1), 0x800f0111, 0x00000100),
    S0(sdma_mmUTCL1_PAGE, 0x000003ff, 0x000003c0)};
static_assert(sizeof golden_daded / sizeof golden_daded[0] == 11);
constexpr soc15_reg_golden golden_daded2[] = {S0(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00003001),
                                              S0(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00003001)};
constexpr soc15_reg_golden golden_daded1[] = {S0(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00000002),
                                              S0(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00000002)};

#define VOVU(ip, seg)                                                                              \
  ROW(ip, seg, sdma_mmCHICKEN_BITS, 0xfe931f07, 0x02831d07), ROW(ip, seg, sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00004003), \
      ROW(ip, seg, sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00004003),                             \
      ROW(ip, seg, sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001)
constexpr soc15_reg_golden golden_vovudaru[] = {VOVU(SDMA0_HWIP, 0), VOVU(SDMA1_HWIP, 0), VOVU(SDMA2_HWIP, 1),
                                                VOVU(SDMA3_HWIP, 1), VOVU(SDMA4_HWIP, 1), VOVU(SDMA5_HWIP, 1),
                                                VOVU(SDMA6_HWIP, 1), VOVU(SDMA7_HWIP, 1)};
static_assert(sizeof golden_vovudaru / sizeof golden_vovudaru[0] == 32);

constexpr soc15_reg_golden golden_vazezi[] = {
    S0(sdma_mmCHICKEN_BITS, 0xfe931f07, 0x02831f07),
    S0(sdma_mmCLK_CTRL, 0xffffffff, 0x3f000100),
    S0(sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00000003),
    S0(sdma_mmGB_ADDR_CONFIG_READ, 0x0018773f, 0x00000003),
    S0(sdma_mmGFX_IB_CNTL, 0x800f0111, 0x00000100),
    S0(sdma_mmGFX_RB_WPTR_POLL_CNTL, 0xfffffff7, 0x00403000),
    S0(sdma_mmPAGE_IB_CNTL, 0x800f0111, 0x00000100),
    S0(sdma_mmPAGE_RB_WPTR_POLL_CNTL, 0xfffffff7, 0x00403000),
    S0(sdma_mmRLC_RB_WPTR_POLL_CNTL(0), 0xfffffff7, 0x00403000),
    S0(sdma_mmUTCL1_PAGE, 0x000003ff, 0x000003c0)};
static_assert(sizeof golden_vazezi / sizeof golden_vazezi[0] == 10);

#define DERA(ip, seg)                                                                              \
  ROW(ip, seg, sdma_mmUTCL1_CNTL, 0xe0000000, 0x00000000), ROW(ip, seg, sdma_mmUTCL1_TIMEOUT, 0xffffffff, 0x00010001), \
      ROW(ip, seg, sdma_mmGB_ADDR_CONFIG, 0x0018773f, 0x00004003)
constexpr soc15_reg_golden golden_derareriz[] = {DERA(SDMA0_HWIP, 0), DERA(SDMA1_HWIP, 0), DERA(SDMA2_HWIP, 1),
                                                 DERA(SDMA3_HWIP, 1), DERA(SDMA4_HWIP, 1)};
static_assert(sizeof golden_derareriz / sizeof golden_derareriz[0] == 15);
#undef DERA
#undef VOVU
#undef ZEDA20_LIST
#undef UTCL1_SET
#undef RLC_QUEUES
#undef S1
#undef S0
#undef ROW

template <size_t N>
void apply(zeduve_device* adev, const soc15_reg_golden (&t)[N]) {
  soc15_program_register_sequence(adev, t, static_cast<u32>(N));
}

void init_golden_registers(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZEDA10:
      apply(adev, golden_common);
      apply(adev, golden_zeda10);
      break;
    case CHIP_ZEDA12:
      apply(adev, golden_common);
      apply(adev, golden_zeda12);
      break;
    case CHIP_ZEDA20:
      apply(adev, golden_zeda20_init);
      apply(adev, golden_zeda20_sdma0);
      apply(adev, golden_zeda20_sdma1);
      break;
    case CHIP_DADED:
      apply(adev, golden_daded);
      if (adev->apu_flags & ZEDUVE_APU_IS_DADED2) apply(adev, golden_daded2);
      else apply(adev, golden_daded1);
      break;
    case CHIP_VOVUDARU: apply(adev, golden_vovudaru); break;
    case CHIP_VAZEZI: apply(adev, golden_vazezi); break;
    case CHIP_DERARERIZ: apply(adev, golden_derareriz); break;
    default: break;
  }
}

// --- Write pointers (plain accesses) ------------------------------------------------------------

u64 ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u64 wptr;
  if (ring->use_doorbell) {
    const volatile u32* slot = &adev->wb.wb[ring->wptr_offs];
    wptr = slot[0] | static_cast<u64>(slot[1]) << 32;
    DRM_DEBUG("wptr/doorbell before shift == 0x%016llx\n", static_cast<unsigned long long>(wptr));
  } else {
    wptr = static_cast<u64>(RREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR_HI))) << 32;
    wptr |= RREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR));
    DRM_DEBUG("wptr before shift [%i] wptr == 0x%016llx\n", static_cast<int>(ring->me),
              static_cast<unsigned long long>(wptr));
  }
  return wptr >> 2;
}

void ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u64 bytes = ring->wptr << 2;
  DRM_DEBUG("Setting write pointer\n");
  if (ring->use_doorbell) {
    DRM_DEBUG("Using doorbell -- wptr_offs == 0x%08x lower_32_bits(ring->wptr << 2) == 0x%08x "
              "upper_32_bits(ring->wptr << 2) == 0x%08x\n",
              ring->wptr_offs, static_cast<u32>(bytes), static_cast<u32>(bytes >> 32));
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(bytes);
    adev->wb.wb[ring->wptr_offs + 1] = static_cast<u32>(bytes >> 32);
    DRM_DEBUG("calling WDOORBELL64(0x%08x, 0x%016llx)\n", ring->doorbell_index,
              static_cast<unsigned long long>(bytes));
    zeduve_device_write_doorbell64(adev, ring->doorbell_index, bytes);
  } else {
    DRM_DEBUG("Not using doorbell -- mmSDMA%i_GFX_RB_WPTR == 0x%08x mmSDMA%i_GFX_RB_WPTR_HI == 0x%08x\n",
              static_cast<int>(ring->me), static_cast<u32>(bytes), static_cast<int>(ring->me),
              static_cast<u32>(bytes >> 32));
    WREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR), static_cast<u32>(bytes));
    WREG32(reg(adev, ring->me, sdma_mmGFX_RB_WPTR_HI), static_cast<u32>(bytes >> 32));
  }
}

u64 page_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u64 wptr;
  if (ring->use_doorbell) {
    const volatile u32* slot = &adev->wb.wb[ring->wptr_offs];
    wptr = slot[0] | static_cast<u64>(slot[1]) << 32;
  } else {
    wptr = static_cast<u64>(RREG32(reg(adev, ring->me, sdma_mmPAGE_RB_WPTR_HI))) << 32;
    wptr |= RREG32(reg(adev, ring->me, sdma_mmPAGE_RB_WPTR));
  }
  return wptr >> 2;
}

void page_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u64 bytes = ring->wptr << 2;
  if (ring->use_doorbell) {
    adev->wb.wb[ring->wptr_offs] = static_cast<u32>(bytes);
    adev->wb.wb[ring->wptr_offs + 1] = static_cast<u32>(bytes >> 32);
    zeduve_device_write_doorbell64(adev, ring->doorbell_index, bytes);
  } else {
    WREG32(reg(adev, ring->me, sdma_mmPAGE_RB_WPTR), static_cast<u32>(bytes));
    WREG32(reg(adev, ring->me, sdma_mmPAGE_RB_WPTR_HI), static_cast<u32>(bytes >> 32));
  }
}

// --- Emitters of this generation -----------------------------------------------------------------

void emit_ib(zeduve_ring* r, zeduve_job* j, zeduve_ib* ib, u32 f) { zeduve_sdma_emit_ib(sdma_gen::v4, r, j, ib, f); }
void emit_fence(zeduve_ring* r, u64 a, u64 s, u32 f) { zeduve_sdma_emit_fence(sdma_gen::v4, r, a, s, f); }
void emit_pipeline_sync(zeduve_ring* r) { zeduve_sdma_emit_pipeline_sync(sdma_gen::v4, r); }
// The NBIO's SDMA 0 flush bit shifted by the instance number.
void emit_hdp_flush(zeduve_ring* ring) {
  zeduve_sdma_emit_hdp_flush_bit(ring, ring->adev->nbio.hdp_flush_reg->ref_and_mask_sdma0 << ring->me);
}
int test_ring(zeduve_ring* r) { return zeduve_sdma_test_ring(sdma_gen::v4, r); }
int test_ib(zeduve_ring* r, long t) { return zeduve_sdma_test_ib(sdma_gen::v4, r, t); }

constexpr zeduve_ring_funcs make_funcs(u32 hub, bool page) {
  zeduve_ring_funcs f{};
  f.type = ZEDUVE_RING_TYPE_SDMA;
  f.align_mask = 0xf;
  f.nop = sdma_pkt::header(sdma_pkt::SDMA_OP_NOP);
  f.support_64bit_ptrs = true;
  f.no_user_fence = false;
  f.vmhub = hub;
  f.extra_dw = 0;
  f.get_rptr = zeduve_sdma_ring_get_rptr;
  f.get_wptr = page ? page_get_wptr : ring_get_wptr;
  f.set_wptr = page ? page_set_wptr : ring_set_wptr;
  // HDP flush 6, pipeline sync 6 (+ 3 for the end of the pipe), the VM
  // flush (up to 6 writes and waits of 3 and 6 dwords) and 2 fences of 10.
  f.emit_frame_size = 81;
  f.emit_ib_size = 7 + 6;
  f.emit_ib = emit_ib;
  f.emit_fence = emit_fence;
  f.emit_pipeline_sync = emit_pipeline_sync;
  f.emit_vm_flush = zeduve_sdma_ring_emit_vm_flush;
  f.emit_hdp_flush = emit_hdp_flush;
  f.test_ring = test_ring;
  f.test_ib = test_ib;
  f.insert_nop = zeduve_sdma_ring_insert_nop;
  f.pad_ib = zeduve_sdma_ring_pad_ib;
  f.emit_wreg = zeduve_sdma_ring_emit_wreg;
  f.emit_reg_wait = zeduve_sdma_ring_emit_reg_wait;
  f.emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper;
  return f;
}

}  // namespace

constinit const zeduve_ring_funcs sdma_v4_0_ring_funcs = make_funcs(ZEDUVE_MMHUB_0, false);
constinit const zeduve_ring_funcs sdma_v4_0_ring_funcs_2nd_mmhub = make_funcs(ZEDUVE_MMHUB_1, false);
constinit const zeduve_ring_funcs sdma_v4_0_page_ring_funcs = make_funcs(ZEDUVE_MMHUB_0, true);
constinit const zeduve_ring_funcs sdma_v4_0_page_ring_funcs_2nd_mmhub = make_funcs(ZEDUVE_MMHUB_1, true);

namespace {

// --- Interrupt sources -------------------------------------------------------------------------

int trap_set(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  const u32 r = reg(adev, type, sdma_mmCNTL);
  if (!r) return 0;
  const u32 v = RREG32(r);
  WREG32(r, state == 1 ? v | SDMA_CNTL_TRAP_ENABLE : v & ~SDMA_CNTL_TRAP_ENABLE);
  return 0;
}

int trap_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  DRM_DEBUG("IH: SDMA trap\n");
  const int inst = sdma_v4_0_irq_id_to_seq(e->client_id);
  if (inst < 0) return -EINVAL;
  zeduve_sdma_instance* in = &sd(adev)->instance[inst];
  const bool z20 = adev->asic_type == CHIP_ZEDA20;
  switch (e->ring_id) {
    case 0: zeduve_fence_process(&in->ring); break;
    case 1:
      if (z20) zeduve_fence_process(&in->page);
      break;
    case 3:
      if (!z20) zeduve_fence_process(&in->page);
      break;
    default: break;
  }
  return 0;
}

int ecc_set(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  const u32 r = reg(adev, type, sdma_mmEDC_CONFIG);
  if (!r) return 0;
  const u32 v = RREG32(r);
  WREG32(r, state == 1 ? v | SDMA_EDC_CONFIG_ECC_INT_ENABLE : v & ~SDMA_EDC_CONFIG_ECC_INT_ENABLE);
  return 0;
}

int fault_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  const int inst = sdma_v4_0_irq_id_to_seq(e->client_id);
  if (inst < 0 || static_cast<u32>(inst) >= adev->sdma.num_instances)
    dev_err(adev->dev, "zeduve: sdma instance invalid %d\n", inst);
  return 0;
}

int illegal_process(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* e) {
  DRM_ERROR("Illegal instruction in SDMA command stream\n");
  const int inst = sdma_v4_0_irq_id_to_seq(e->client_id);
  if (inst >= 0 && e->ring_id == 0) drm_sched_fault(&sd(adev)->instance[inst].ring.sched);
  return 0;
}

constexpr zeduve_irq_src_funcs trap_funcs = {.set = trap_set, .process = trap_process};
constexpr zeduve_irq_src_funcs ecc_funcs = {.set = ecc_set, .process = zeduve_sdma_process_ecc_irq};
constexpr zeduve_irq_src_funcs fault_funcs = {.set = nullptr, .process = fault_process};
constexpr zeduve_irq_src_funcs illegal_funcs = {.set = nullptr, .process = illegal_process};

// --- Engine control ---------------------------------------------------------------------------

// Clears (or sets) ring and IB enable of every gfx or page queue.
void queues_enable(zeduve_device* adev, bool page, bool on) {
  zeduve_sdma* s = sd(adev);
  bool bf_off = false;
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring* ring = page ? &s->instance[i].page : &s->instance[i].ring;
    if (!bf_off && adev->mman.buffer_funcs_ring == ring) {
      zeduve_ttm_set_buffer_funcs_status(adev, false);
      bf_off = true;
    }
    const u32 rb = qreg(adev, i, page, sdma_mmGFX_RB_CNTL), ib = qreg(adev, i, page, sdma_mmGFX_IB_CNTL);
    const u32 rv = RREG32(rb), iv = RREG32(ib);
    WREG32(rb, on ? rv | SDMA_RB_CNTL_RB_ENABLE : rv & ~SDMA_RB_CNTL_RB_ENABLE);
    WREG32(ib, on ? iv | SDMA_IB_CNTL_IB_ENABLE : iv & ~SDMA_IB_CNTL_IB_ENABLE);
  }
}

void gfx_enable(zeduve_device* adev, bool on) { queues_enable(adev, false, on); }

void enable(zeduve_device* adev, bool on) {
  if (!on) {
    gfx_enable(adev, false);
    if (sd(adev)->has_page_queue) queues_enable(adev, true, false);
  }
  for (u32 i = 0; i < count(adev); i++) {
    const u32 r = reg(adev, i, sdma_mmF32_CNTL);
    const u32 v = RREG32(r);
    WREG32(r, on ? v & ~SDMA_F32_CNTL_HALT : v | SDMA_F32_CNTL_HALT);
  }
}

void ctx_switch_enable(zeduve_device* adev, bool on) {
  bool clamped = false;
  const u32 setting = zeduve_sdma_phase_quantum_setting;
  const u32 q = zeduve_sdma_phase_quantum(setting, &clamped);
  WARN_ONCE(clamped, "clamping sdma_phase_quantum to %uK clock cycles\n", 0xffffu << 15 >> 10);
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 r = reg(adev, i, sdma_mmCNTL);
    u32 cntl = RREG32(r);
    cntl = on ? cntl | SDMA_CNTL_AUTO_CTXSW_ENABLE : cntl & ~SDMA_CNTL_AUTO_CTXSW_ENABLE;
    if (on && setting) {
      WREG32(reg(adev, i, sdma_mmPHASE0_QUANTUM), q);
      WREG32(reg(adev, i, sdma_mmPHASE1_QUANTUM), q);
      WREG32(reg(adev, i, sdma_mmPHASE2_QUANTUM), q);
    }
    WREG32(r, cntl);
    if (adev->asic_type == CHIP_VOVUDARU && s->instance[i].fw_version >= 14)
      WREG32(reg(adev, i, sdma_mmPUB_DUMMY_REG2), on ? 1 : 0);
    WREG32(reg(adev, i, sdma_mmUTCL1_TIMEOUT), 0x00800080);
  }
}

void queue_resume(zeduve_device* adev, u32 i, bool page) {
  zeduve_sdma* s = sd(adev);
  zeduve_ring* ring = page ? &s->instance[i].page : &s->instance[i].ring;
  auto R = [&](u32 off) { return qreg(adev, i, page, off); };
  u32 rb_cntl = RREG32(R(sdma_mmGFX_RB_CNTL));
  rb_cntl = (rb_cntl & ~SDMA_RB_CNTL_RB_SIZE_MASK) | zeduve_sdma_rb_size_log2(ring) << SDMA_RB_CNTL_RB_SIZE_SHIFT;
  WREG32(R(sdma_mmGFX_RB_CNTL), rb_cntl);
  WREG32(R(sdma_mmGFX_RB_RPTR), 0);
  WREG32(R(sdma_mmGFX_RB_RPTR_HI), 0);
  WREG32(R(sdma_mmGFX_RB_WPTR), 0);
  WREG32(R(sdma_mmGFX_RB_WPTR_HI), 0);
  const u64 rptr_gpu = adev->wb.gpu_addr + ring->rptr_offs * 4ull;
  WREG32(R(sdma_mmGFX_RB_RPTR_ADDR_HI), static_cast<u32>(rptr_gpu >> 32));
  WREG32(R(sdma_mmGFX_RB_RPTR_ADDR_LO), static_cast<u32>(rptr_gpu) & ~3u);
  WREG32(R(sdma_mmGFX_RB_BASE), static_cast<u32>(ring->gpu_addr >> 8));
  WREG32(R(sdma_mmGFX_RB_BASE_HI), static_cast<u32>(ring->gpu_addr >> 40));
  ring->wptr = 0;
  WREG32(R(sdma_mmGFX_MINOR_PTR_UPDATE), 1);
  u32 doorbell = RREG32(R(sdma_mmGFX_DOORBELL));
  u32 doorbell_offset = RREG32(R(sdma_mmGFX_DOORBELL_OFFSET));
  doorbell = ring->use_doorbell ? doorbell | SDMA_DOORBELL_ENABLE : doorbell & ~SDMA_DOORBELL_ENABLE;
  doorbell_offset = (doorbell_offset & ~SDMA_DOORBELL_OFFSET_MASK) |
                    ((ring->doorbell_index << SDMA_DOORBELL_OFFSET_SHIFT) & SDMA_DOORBELL_OFFSET_MASK);
  WREG32(R(sdma_mmGFX_DOORBELL), doorbell);
  WREG32(R(sdma_mmGFX_DOORBELL_OFFSET), doorbell_offset);
  ring->funcs->set_wptr(ring);
  WREG32(R(sdma_mmGFX_MINOR_PTR_UPDATE), 0);
  const u64 wptr_gpu = adev->wb.gpu_addr + ring->wptr_offs * 4ull;
  WREG32(R(sdma_mmGFX_RB_WPTR_POLL_ADDR_LO), static_cast<u32>(wptr_gpu));
  WREG32(R(sdma_mmGFX_RB_WPTR_POLL_ADDR_HI), static_cast<u32>(wptr_gpu >> 32));
  const u32 poll = RREG32(R(sdma_mmGFX_RB_WPTR_POLL_CNTL));
  WREG32(R(sdma_mmGFX_RB_WPTR_POLL_CNTL), vf(adev) ? poll | SDMA_WPTR_POLL_ENABLE : poll & ~SDMA_WPTR_POLL_ENABLE);
  WREG32(R(sdma_mmGFX_RB_CNTL), rb_cntl | SDMA_RB_CNTL_RB_ENABLE | SDMA_RB_CNTL_RPTR_WRITEBACK_ENABLE);
  WREG32(R(sdma_mmGFX_IB_CNTL), RREG32(R(sdma_mmGFX_IB_CNTL)) | SDMA_IB_CNTL_IB_ENABLE);
  ring->sched.ready = true;
}

// The power-gating update of Daded and Vazezi: context-empty interrupt on or off.
void set_pg(zeduve_device* adev, bool enable) {
  const bool on = enable && (adev->pg_flags & ZEDUVE_PG_SUPPORT_SDMA);
  const u32 cn = reg(adev, 0, sdma_mmCNTL);
  const u32 def = RREG32(cn);
  wreg_changed(adev, cn, def, on ? def | SDMA_CNTL_CTXEMPTY_INT_ENABLE : def & ~SDMA_CNTL_CTXEMPTY_INT_ENABLE);
}

int start(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  if (vf(adev)) {
    ctx_switch_enable(adev, false);
    enable(adev, false);
  } else {
    if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP) {
      enable(adev, false);
      const int r = zeduve_sdma_load_microcode(adev, count(adev), ucode_regs);
      if (r) return r;
    }
    enable(adev, true);
    ctx_switch_enable(adev, true);
  }
  for (u32 i = 0; i < count(adev); i++) {
    WREG32(reg(adev, i, sdma_mmSEM_WAIT_FAIL_TIMER_CNTL), 0);
    queue_resume(adev, i, false);
    if (s->has_page_queue) queue_resume(adev, i, true);
    const u32 c = reg(adev, i, sdma_mmCNTL);
    WREG32(c, RREG32(c) | SDMA_CNTL_UTC_L1_ENABLE);
    if (!vf(adev)) {
      const u32 f = reg(adev, i, sdma_mmF32_CNTL);
      WREG32(f, RREG32(f) & ~SDMA_F32_CNTL_HALT);
    }
  }
  if (vf(adev)) {
    ctx_switch_enable(adev, true);
    enable(adev, true);
  } else if ((adev->asic_type == CHIP_DADED || adev->asic_type == CHIP_VAZEZI) &&
             (adev->pg_flags & ZEDUVE_PG_SUPPORT_SDMA)) {
    const u32 pc = reg(adev, 0, sdma_mmPOWER_CNTL), cn = reg(adev, 0, sdma_mmCNTL);
    u32 def = RREG32(pc);
    wreg_changed(adev, pc, def, def | SDMA_POWER_CNTL_PG_EN);
    def = RREG32(cn);
    wreg_changed(adev, cn, def, def | SDMA_CNTL_CTXEMPTY_INT_ENABLE);
    def = RREG32(pc);
    wreg_changed(adev, pc, def, (def & 0x03ffff07u) | 0x40000050u);
    set_pg(adev, true);
  }
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    int r = zeduve_ring_test_helper(ring);
    if (r) return r;
    if (s->has_page_queue) {
      zeduve_ring* page = &s->instance[i].page;
      r = zeduve_ring_test_helper(page);
      if (r) return r;
      if (adev->mman.buffer_funcs_ring == page) zeduve_ttm_set_buffer_funcs_status(adev, true);
    }
    if (adev->mman.buffer_funcs_ring == ring) zeduve_ttm_set_buffer_funcs_status(adev, true);
  }
  return 0;
}

// --- IP block hooks ------------------------------------------------------------------------------

const char* chip_name(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZEDA10: return "zeda10";
    case CHIP_ZEDA12: return "zeda12";
    case CHIP_ZEDA20: return "zeda20";
    case CHIP_DADED:
      if (adev->apu_flags & ZEDUVE_APU_IS_DADED2) return "daded2";
      if (adev->apu_flags & ZEDUVE_APU_IS_ZUVEVUZ) return "zuvevuz";
      return "daded";
    case CHIP_VOVUDARU: return "vovudaru";
    case CHIP_VAZEZI: return (adev->apu_flags & ZEDUVE_APU_IS_VAZEZI) ? "vazezi" : "dezo_varu";
    case CHIP_DERARERIZ: return "derareriz";
    default: return nullptr;
  }
}

bool shares_image(zeduve_device* adev) {
  return adev->asic_type == CHIP_VOVUDARU || adev->asic_type == CHIP_DERARERIZ;
}

int load_fw(zeduve_device* adev, u32 i, const char* name) {
  zeduve_sdma* s = sd(adev);
  int err = request_firmware(&s->instance[i].fw, name, adev->dev);
  if (!err) err = zeduve_ucode_validate(s->instance[i].fw);
  if (!err && !zeduve_sdma_fw_header(s->instance[i].fw)) err = -EINVAL;
  if (!err) zeduve_sdma_init_instance_fw(adev, i);
  return err;
}

int init_microcode(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const char* chip = chip_name(adev);
  if (!chip) BUG();
  char name[30];
  snprintf(name, sizeof name, "zeduve/%s_sdma.bin", chip);
  int err = load_fw(adev, 0, name);
  for (u32 i = 1; !err && i < count(adev); i++) {
    if (shares_image(adev)) {
      zeduve_sdma_instance& d = s->instance[i];
      d.fw = s->instance[0].fw;
      d.fw_version = s->instance[0].fw_version;
      d.feature_version = s->instance[0].feature_version;
      d.burst_nop = s->instance[0].burst_nop;
      continue;
    }
    snprintf(name, sizeof name, "zeduve/%s_sdma%d.bin", chip, static_cast<int>(i));
    err = load_fw(adev, i, name);
  }
  if (!err) {
    zeduve_sdma_register_psp_fw(adev, count(adev));
    return 0;
  }
  DRM_ERROR("sdma_v4_0: Failed to load firmware \"%s\"\n", name);
  zeduve_sdma_release_fw(adev, shares_image(adev));
  memset(s->instance, 0, sizeof s->instance);
  DRM_ERROR("Failed to load sdma firmware!\n");
  return err;
}

int early_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const u32 c = adev->asic_type;
  if (is_apu(adev)) adev->sdma.num_instances = 1;
  else if (c == CHIP_VOVUDARU) adev->sdma.num_instances = 8;
  else if (c == CHIP_DERARERIZ) adev->sdma.num_instances = 5;
  else adev->sdma.num_instances = 2;
  const int r = init_microcode(adev);
  if (r) return r;
  const u32 v0 = s->instance[0].fw_version;
  if (c == CHIP_ZEDA10 && vf(adev)) s->has_page_queue = false;
  else if ((c == CHIP_ZEDA10 && v0 >= 430) || (c == CHIP_ZEDA20 && v0 >= 123)) s->has_page_queue = true;
  for (u32 i = 0; i < count(adev); i++) {
    const bool hub1 = c == CHIP_VOVUDARU && i >= 5;
    s->instance[i].ring.funcs = hub1 ? &sdma_v4_0_ring_funcs_2nd_mmhub : &sdma_v4_0_ring_funcs;
    s->instance[i].ring.me = i;
    if (s->has_page_queue) {
      s->instance[i].page.funcs = hub1 ? &sdma_v4_0_page_ring_funcs_2nd_mmhub : &sdma_v4_0_page_ring_funcs;
      s->instance[i].page.me = i;
    }
  }
  adev->mman.buffer_funcs = &zeduve_sdma_buffer_funcs;
  adev->mman.buffer_funcs_ring = s->has_page_queue ? &s->instance[0].page : &s->instance[0].ring;
  adev->vm_manager.vm_pte_funcs = &zeduve_sdma_vm_pte_funcs;
  for (u32 i = 0; i < count(adev); i++)
    adev->vm_manager.vm_pte_scheds[i] = s->has_page_queue ? &s->instance[i].page.sched : &s->instance[i].ring.sched;
  adev->vm_manager.vm_pte_num_scheds = count(adev);
  const u32 n = count(adev);
  s->trap_irq.num_types = n;
  s->ecc_irq.num_types = n;
  const bool faults_typed = n == 5 || n == 8;
  zeduve_irq_src* const faults[] = {&s->vm_hole_irq, &s->doorbell_invalid_irq, &s->pool_timeout_irq, &s->srbm_write_irq};
  for (zeduve_irq_src* f : faults) {
    if (faults_typed) f->num_types = n;
    f->funcs = &fault_funcs;
  }
  s->trap_irq.funcs = &trap_funcs;
  s->ecc_irq.funcs = &ecc_funcs;
  s->illegal_inst_irq.funcs = &illegal_funcs;
  if (c == CHIP_ZEDA20 || c == CHIP_VOVUDARU) s->funcs = &sdma_v4_0_ras_funcs;
  else if (c == CHIP_DERARERIZ) s->funcs = &sdma_v4_4_ras_funcs;
  else s->funcs = nullptr;
  return 0;
}

int late_init(zeduve_device* adev) {
  const u16 did = adev->pdev ? adev->pdev->device : 0;
  if ((adev->asic_type == CHIP_ZEDA10 && did == 0x6860) || (adev->asic_type == CHIP_ZEDA20 && did == 0x66a1))
    for (u32 i = 0; i < count(adev); i++) {
      const u32 r = reg(adev, i, sdma_mmULV_CNTL);
      WREG32(r, RREG32(r) & ~0x1fu);
    }
  const zeduve_sdma_ras_funcs* f = sd(adev)->funcs;
  if (!f) return 0;
  if (!zeduve_ras_edc_harvest_persistent(adev) && f->reset_ras_error_count) f->reset_ras_error_count(adev);
  if (!f->ras_late_init) return 0;
  ras_ih_info ih = {};
  ih.cb = sdma_v4_0_process_ras_data_cb;
  return f->ras_late_init(adev, &ih);
}

int sw_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const u32 n = count(adev);
  for (u32 i = 0; i < n; i++) {
    const int r = zeduve_irq_add(adev, kClient[i], ZEDUVE_SDMA_SRCID_TRAP, &s->trap_irq);
    if (r) return r;
  }
  for (u32 i = 0; i < n; i++) {
    const int r = zeduve_irq_add(adev, kClient[i], ZEDUVE_SDMA_SRCID_SRAM_ECC, &s->ecc_irq);
    if (r) return r;
  }
  for (u32 i = 0; i < n; i++) {
    const struct {
      u32 id;
      zeduve_irq_src* src;
    } faults[] = {{ZEDUVE_SDMA_SRCID_VM_HOLE, &s->vm_hole_irq},
                  {ZEDUVE_SDMA_SRCID_DOORBELL_INVALID, &s->doorbell_invalid_irq},
                  {ZEDUVE_SDMA_SRCID_POOL_TIMEOUT, &s->pool_timeout_irq},
                  {ZEDUVE_SDMA_SRCID_SRBM_WRITE, &s->srbm_write_irq}};
    for (const auto& f : faults) {
      const int r = zeduve_irq_add(adev, kClient[i], f.id, f.src);
      if (r) return r;
    }
  }
  for (u32 i = 0; i < n; i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    ring->ring_obj = nullptr;
    ring->use_doorbell = true;
    DRM_DEBUG("SDMA %d use_doorbell being set to: [%s]\n", static_cast<int>(i), "true");
    ring->doorbell_index = adev->doorbell_index.sdma_engine[i] << 1;
    snprintf(ring->name, sizeof ring->name, "sdma%d", static_cast<int>(i));
    int r = zeduve_ring_init(adev, ring, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
    if (r) return r;
    if (s->has_page_queue) {
      zeduve_ring* page = &s->instance[i].page;
      page->ring_obj = nullptr;
      page->use_doorbell = true;
      page->doorbell_index = (adev->doorbell_index.sdma_engine[i] << 1) + 0x400;
      snprintf(page->name, sizeof page->name, "page%d", static_cast<int>(i));
      r = zeduve_ring_init(adev, page, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
      if (r) return r;
    }
  }
  return 0;
}

int sw_fini(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  if (s->funcs && s->funcs->ras_fini) s->funcs->ras_fini(adev);
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring_fini(&s->instance[i].ring);
    if (s->has_page_queue) zeduve_ring_fini(&s->instance[i].page);
  }
  zeduve_sdma_release_fw(adev, shares_image(adev));
  memset(s->instance, 0, sizeof s->instance);
  return 0;
}

int hw_init(zeduve_device* adev) {
  if (is_apu(adev)) zeduve_dpm_set_powergating_by_smu(adev, kSmuBlockSdma, false);
  if (!vf(adev)) init_golden_registers(adev);
  return start(adev);
}

int hw_fini(zeduve_device* adev) {
  if (vf(adev)) return 0;
  zeduve_sdma* s = sd(adev);
  if (s->ras_if && adev->ras_enabled & (1u << ZEDUVE_RAS_BLOCK__SDMA))
    for (u32 i = 0; i < count(adev); i++) zeduve_irq_put(adev, &s->ecc_irq, i);
  ctx_switch_enable(adev, false);
  enable(adev, false);
  if (is_apu(adev)) zeduve_dpm_set_powergating_by_smu(adev, kSmuBlockSdma, true);
  return 0;
}

int suspend(zeduve_device* adev) {
  if (adev->in_s0ix) {
    gfx_enable(adev, false);
    return 0;
  }
  return hw_fini(adev);
}

int resume(zeduve_device* adev) {
  if (adev->in_s0ix) {
    enable(adev, true);
    gfx_enable(adev, true);
    zeduve_ttm_set_buffer_funcs_status(adev, true);
    return 0;
  }
  return hw_init(adev);
}

bool is_idle(zeduve_device* adev) {
  for (u32 i = 0; i < count(adev); i++)
    if (!(RREG32(reg(adev, i, sdma_mmSTATUS_REG)) & SDMA_STATUS_IDLE)) return false;
  return true;
}

int wait_for_idle(zeduve_device* adev) {
  for (u32 t = 0; poll_more(t, adev->usec_timeout, __func__); t++) {
    if (is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

int soft_reset(zeduve_device*) { return 0; }

int set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (vf(adev)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  const bool mgcg = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_MGCG);
  const bool ls = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_LS);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 clk = reg(adev, i, sdma_mmCLK_CTRL);
    const u32 def = RREG32(clk);
    wreg_changed(adev, clk, def,
                 mgcg ? def & ~SDMA_CLK_CTRL_SOFT_OVERRIDES_V4 : def | SDMA_CLK_CTRL_SOFT_OVERRIDES_V4);
  }
  const u32 pc = reg(adev, 0, sdma_mmPOWER_CNTL);
  const u32 def = RREG32(pc);
  wreg_changed(adev, pc, def, ls ? def | SDMA_POWER_CNTL_MEM_LS : def & ~SDMA_POWER_CNTL_MEM_LS);
  return 0;
}

int set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  if (adev->asic_type != CHIP_DADED && adev->asic_type != CHIP_VAZEZI) return 0;
  set_pg(adev, state == DOV_PG_STATE_GATE);
  return 0;
}

void get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (vf(adev)) *flags = 0;
  if (!(RREG32(reg(adev, 0, sdma_mmCLK_CTRL)) & SDMA_CLK_CTRL_SOFT_OVERRIDE0)) *flags |= ZEDUVE_CG_SUPPORT_SDMA_MGCG;
  if (RREG32(reg(adev, 0, sdma_mmPOWER_CNTL)) & SDMA_POWER_CNTL_MEM_LS) *flags |= ZEDUVE_CG_SUPPORT_SDMA_LS;
}

constexpr zeduve_ip_funcs sdma_v4_0_ip_funcs = {
    .name = "sdma_v4_0",
    .early_init = early_init,
    .late_init = late_init,
    .sw_init = sw_init_or_undo<sw_init, sw_fini>,
    .sw_fini = sw_fini,
    .early_fini = nullptr,
    .hw_init = hw_init,
    .hw_fini = hw_fini,
    .late_fini = nullptr,
    .suspend = suspend,
    .resume = resume,
    .is_idle = is_idle,
    .wait_for_idle = wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = set_clockgating_state,
    .set_powergating_state = set_powergating_state,
    .get_clockgating_state = get_clockgating_state,
    .enable_umd_pstate = nullptr,
};

}  // namespace

constinit const zeduve_ip_block_version sdma_v4_0_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 4, .minor = 0, .rev = 0, .funcs = &sdma_v4_0_ip_funcs};

void sdma_v4_0_enable(zeduve_device* adev, bool on) { enable(adev, on); }
void sdma_v4_0_ctx_switch_enable(zeduve_device* adev, bool on) { ctx_switch_enable(adev, on); }

}  // namespace orv
