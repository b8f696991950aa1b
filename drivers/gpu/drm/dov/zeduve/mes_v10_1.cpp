// The MES 10.1 scheduler block "mes_v10_1": the scheduler firmware that runs
// on CP micro engine 3, its queue, the 64-dword messages with their
// submit-and-poll protocol, the start-up handshake and the two queue
// messages.  The block is built but listed on no chip while the setting
// `zeduve.mes` keeps its default 0.
#include "drivers/gpu/drm/dov/zeduve/mes_v10_1.h"

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mes.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/atomic64.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

using namespace regs;

namespace {

// Loads the scheduler's code and data, starts the micro engine, gives it a queue and then talks to
// it in fixed-size messages. Software init reads the firmware file and creates the buffers and the
// ring. Hardware init starts the engine, fills the queue descriptor, copies it into registers and
// sends two handshake messages. A message is built on the stack by msg_begin, field writes and
// msg_fence, then submitted with a blocking wait. The state shared by these steps is adev->mes,
// whose ring carries the sequence number that ties a message to its wait.
constexpr u32 kMsgDwords = 64;
constexpr u32 kMqdSize = 2048;
constexpr u32 kEopBytes = 2048;
enum mes_opcode : u32 {
  MES_SCH_API_SET_HW_RSRC = 0,
  MES_SCH_API_ADD_QUEUE = 2,
  MES_SCH_API_REMOVE_QUEUE = 3,
  MES_SCH_API_QUERY_SCHEDULER_STATUS = 11,
};

bool direct_load(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_DIRECT; }
u32 le32(const firmware* fw, u32 off) { return zeduve_fw_le32(fw->data + off); }
u32 align4k(u32 v) { return (v + 4095u) & ~4095u; }
// Rounds the base-2 logarithm up: 0 and 1 give 0, 1000 and 1024 both give 10. The 64-bit shift
// keeps the comparison valid for values above 2^31, where k ends at 32.
u32 order_base_2(u32 n) {
  u32 k = 0;
  while (k < 32 && (1ull << k) < n) k++;
  return k;
}
// Clears before it sets, so a bit named in both masks ends up set. Bits in neither mask keep their
// value.
void rmw(zeduve_device* adev, gc10_reg r, u32 clear, u32 set) {
  const u32 v = gfx10_rr(adev, r);
  gfx10_wr(adev, r, (v & ~clear) | set);
}
// The instruction cache control sits at a different register on one chip, so load_microcode asks
// here instead of naming it.
gc10_reg ic_op_cntl(zeduve_device* adev) {
  return adev->asic_type == CHIP_ROROZE_ZARUZOR ? gc10_CP_MES_IC_OP_CNTL_nv2x : gc10_CP_MES_IC_OP_CNTL_nv1x;
}

// --- Ring operations ----------------------------------------------------------------------

u64 mes_v10_1_ring_get_rptr(zeduve_ring* ring) { return ring->adev->wb.wb[ring->rptr_offs]; }
// The write pointer is a 64-bit value in the write-back area and is read in one atomic access, so
// a half-updated value is not seen.
u64 mes_v10_1_ring_get_wptr(zeduve_ring* ring) {
  return atomic64_read_slot(&ring->adev->wb.wb[ring->wptr_offs]);
}
void mes_v10_1_ring_set_wptr(zeduve_ring* ring) {
  // The copy in memory is stored before the doorbell is written, since the queue descriptor also
  // gives the engine this slot's address to poll.
  atomic64_write_slot(&ring->adev->wb.wb[ring->wptr_offs], ring->wptr);
  zeduve_device_write_doorbell64(ring->adev, ring->doorbell_index, ring->wptr);
}

}  // namespace

// The 64-bit pointer flag goes with the 64-bit write-pointer slot and doorbell used by the
// functions above.
constexpr zeduve_ring_funcs mes_v10_1_ring_funcs = {
    .type = ZEDUVE_RING_TYPE_MES,
    .align_mask = 1,
    .nop = 0,
    .support_64bit_ptrs = true,
    .no_user_fence = false,
    .vmhub = 0,
    .extra_dw = 0,
    .get_rptr = mes_v10_1_ring_get_rptr,
    .get_wptr = mes_v10_1_ring_get_wptr,
    .set_wptr = mes_v10_1_ring_set_wptr,
    .insert_nop = zeduve_ring_insert_nop,
};

// --- Messages ------------------------------------------------------------------------------------

int mes_v10_1_submit_pkt_and_poll_completion(zeduve_mes_ctx* mes, const u32* pkt) {
  zeduve_ring* ring = &mes->ring;
  zeduve_device* adev = mes->adev;
  // The array behind pkt must hold all 64 dwords, as the whole message is copied whatever its
  // opcode.
  if (zeduve_ring_alloc(ring, kMsgDwords)) return -ENOMEM;
  for (u32 i = 0; i < kMsgDwords; i++) zeduve_ring_write(ring, pkt[i]);
  zeduve_ring_commit(ring);
  // Takes the opcode back out of the header that msg_begin built, for the log lines only.
  const u32 opcode = (pkt[0] >> 4) & 0xFF;
  DRM_DEBUG("MES msg=%d was emitted\n", opcode);
  // Waits for the sequence number that msg_fence put into this message, so msg_fence must have run
  // just before. A positive result means the fence arrived; anything else is reported as a
  // timeout.
  if (zeduve_fence_wait_polling(ring, ring->fence_drv.sync_seq, s32(adev->usec_timeout)) > 0) return 0;
  DRM_ERROR("MES failed to response msg=%d\n", opcode);
  return -ETIMEDOUT;
}

namespace {

// Starts a message: zeroed, the header of its opcode.
void msg_begin(u32* pkt, u32 opcode) {
  memset(pkt, 0, 4 * kMsgDwords);
  // Type 1 in the low bits, the opcode from bit 4 and the length in dwords from bit 12. For
  // ADD_QUEUE this is 1 | 0x20 | 0x40000 = 0x40021.
  pkt[0] = 1u | (opcode & 0xFF) << 4 | kMsgDwords << 12;
}
// Ends a message with its completion fence at dword `at`.
void msg_fence(zeduve_mes_ctx* mes, u32* pkt, u32 at) {
  zeduve_ring* ring = &mes->ring;
  const u64 addr = ring->fence_drv.gpu_addr;
  // The sequence number rises before it is stored, so the message asks for a value that the fence
  // location has not been given yet. The submit function then waits for this same value.
  ring->fence_drv.sync_seq++;
  pkt[at] = u32(addr);
  pkt[at + 1] = u32(addr >> 32);
  pkt[at + 2] = ring->fence_drv.sync_seq;
  pkt[at + 3] = 0;
}
// Stores the low half first, at a dword index that may be odd, as in add_queue with 19 and 21.
void put64(u32* pkt, u32 at, u64 v) {
  pkt[at] = u32(v);
  pkt[at + 1] = u32(v >> 32);
}

int add_queue(zeduve_mes_ctx* mes, mes_add_queue_input* in) {
  // The firmware knows three queue types; another would reach it unchecked.
  if (in->queue_type > 2) return -EINVAL;
  u32 pkt[kMsgDwords];
  msg_begin(pkt, MES_SCH_API_ADD_QUEUE);
  pkt[1] = in->process_id;
  // The page table address is sent relative to the start of VRAM, not as the absolute address held
  // in the input.
  put64(pkt, 2, in->page_table_base_addr - mes->adev->gmc.vram_start);
  put64(pkt, 4, in->process_va_start);
  put64(pkt, 6, in->process_va_end);
  put64(pkt, 8, in->process_quantum);
  put64(pkt, 10, in->process_context_addr);
  put64(pkt, 12, in->gang_quantum);
  put64(pkt, 14, in->gang_context_addr);
  pkt[16] = in->inprocess_gang_priority;
  pkt[17] = in->gang_global_priority_level;
  pkt[18] = in->doorbell_offset;
  put64(pkt, 19, in->mqd_addr);
  put64(pkt, 21, in->wptr_addr);
  pkt[23] = in->queue_type;
  // Only the lowest bit of the flag is passed on. Dwords 24 to 28 are not written and stay zero
  // from msg_begin; the fence then takes 30 to 33.
  pkt[29] = in->paging & 1;
  msg_fence(mes, pkt, 30);
  return mes_v10_1_submit_pkt_and_poll_completion(mes, pkt);
}

int remove_queue(zeduve_mes_ctx* mes, mes_remove_queue_input* in) {
  u32 pkt[kMsgDwords];
  msg_begin(pkt, MES_SCH_API_REMOVE_QUEUE);
  // The queue is named by its doorbell offset, the value add_queue sent in dword 18, together with
  // its gang context. Dword 4 stays zero and the fence takes 5 to 8.
  pkt[1] = in->doorbell_offset;
  put64(pkt, 2, in->gang_context_addr);
  msg_fence(mes, pkt, 5);
  return mes_v10_1_submit_pkt_and_poll_completion(mes, pkt);
}

// Serves both spare hooks: it reports success and sends nothing.
int spare_op(zeduve_mes_ctx*) { return 0; }

int mes_v10_1_set_hw_resources(zeduve_mes_ctx* mes) {
  u32 pkt[kMsgDwords];
  msg_begin(pkt, MES_SCH_API_SET_HW_RSRC);
  const u32* r = mes->hw_resources;
  // The first two resource words go out in swapped order.
  pkt[1] = r[1];
  pkt[2] = r[0];
  pkt[3] = mes->adev->gds_size;
  pkt[4] = 0;
  // Copies words 2 to 18 of the resource table into dwords 5 to 21, so the next free dword is 22,
  // where the two addresses follow.
  for (u32 i = 0; i < 17; i++) pkt[5 + i] = r[2 + i];
  put64(pkt, 22, mes->sch_ctx_gpu_addr);
  put64(pkt, 24, mes->query_status_fence_gpu_addr);
  msg_fence(mes, pkt, 26);
  return mes_v10_1_submit_pkt_and_poll_completion(mes, pkt);
}

int mes_v10_1_query_sched_status(zeduve_mes_ctx* mes) {
  u32 pkt[kMsgDwords];
  msg_begin(pkt, MES_SCH_API_QUERY_SCHEDULER_STATUS);
  // The message carries nothing but its fence; that the firmware answers it at all is the result.
  pkt[1] = 0;
  msg_fence(mes, pkt, 2);
  return mes_v10_1_submit_pkt_and_poll_completion(mes, pkt);
}

}  // namespace

constexpr zeduve_mes_funcs mes_v10_1_funcs = {
    .add_queue = add_queue,
    .remove_queue = remove_queue,
    .spare_op1 = spare_op,
    .spare_op2 = spare_op,
};

int mes_v10_1_add_queue(zeduve_mes_ctx* mes, mes_add_queue_input* input) { return add_queue(mes, input); }
int mes_v10_1_remove_queue(zeduve_mes_ctx* mes, mes_remove_queue_input* input) { return remove_queue(mes, input); }

// --- Start and halt ---------------------------------------------------------------------------------

void mes_v10_1_enable(zeduve_device* adev, bool enable) {
  zeduve_mes_ctx& mes = adev->mes;
  if (enable) {
    // Bit 16 is raised while the start address and the data cache control are written. The last
    // write replaces the whole register and so drops the bit again.
    rmw(adev, gc10_CP_MES_CNTL, 0, 1u << 16);
    // The program counter takes a dword address, so the byte address is divided by four.
    gfx10_wr(adev, gc10_CP_MES_PRGRM_CNTR_START, u32(mes.uc_start_addr) >> 2);
    rmw(adev, gc10_CP_MES_DC_OP_CNTL, 1u << 3, 0);
    gfx10_wr(adev, gc10_CP_MES_CNTL, 0x04000000);
  } else {
    const u32 v = gfx10_rr(adev, gc10_CP_MES_CNTL);
    // Unlike the start path, this keeps the other bits of the register. It is used before loading
    // images as well as for the final halt.
    gfx10_wr(adev, gc10_CP_MES_CNTL, (v & ~0x04000000u) | 0x40010010u);
  }
}

namespace {

// Called when the data image fails to load and from hardware fini, the two places where directly
// loaded images are given up.
void mes_v10_1_free_ucode_buffers(zeduve_device* adev) {
  zeduve_mes_ctx& m = adev->mes;
  zeduve_bo_free_kernel(&m.data_obj, &m.data_gpu_addr, reinterpret_cast<void**>(&m.data_ptr));
  zeduve_bo_free_kernel(&m.fw_obj, &m.fw_gpu_addr, reinterpret_cast<void**>(&m.fw_ptr));
}

// Copies one image of the file (its range checked at software init).
int copy_image(zeduve_device* adev, u32 size_at, u32 off_at, int align, zeduve_bo** obj, u64* gpu, u32** ptr) {
  const firmware* fw = adev->mes.fw;
  // The arguments are byte offsets into the file header, at which the image's size and its offset
  // within the file are stored.
  const u32 size = le32(fw, size_at), off = le32(fw, off_at);
  void* p = nullptr;
  const int r = zeduve_bo_create_reserved(adev, size, align, ZEDUVE_GEM_DOMAIN_GTT, obj, gpu, &p);
  if (r) return r;
  *ptr = static_cast<u32*>(p);
  memcpy(p, fw->data + off, size);
  // The buffer object stays allocated while its CPU mapping ends here, so the caller's pointer is
  // reset below and cannot be used to reach the image later.
  zeduve_bo_kunmap(*obj);
  zeduve_bo_unreserve(*obj);
  *ptr = nullptr;
  return 0;
}

int load_microcode(zeduve_device* adev) {
  zeduve_mes_ctx& m = adev->mes;
  if (!m.fw) return -EINVAL;
  // The code image is aligned to 4 KB and the data image below to 64 KB. Both pairs of header
  // offsets are the ones images_in_file has checked.
  int r = copy_image(adev, 36, 40, 4096, &m.fw_obj, &m.fw_gpu_addr, &m.fw_ptr);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) failed to create mes fw bo\n", r);
    return r;
  }
  r = copy_image(adev, 48, 52, 0x10000, &m.data_obj, &m.data_gpu_addr, &m.data_ptr);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) failed to create mes data fw bo\n", r);
    // The code image already exists at this point and has to be given back with the failed data
    // image.
    mes_v10_1_free_ucode_buffers(adev);
    return r;
  }
  // The engine is halted before its code and data addresses change.
  mes_v10_1_enable(adev, false);
  gfx10_wr(adev, gc10_CP_MES_IC_BASE_CNTL, 0);
  // The register bank selection is shared by the whole device, so the mutex is held from the
  // selection until it is put back to zero. The selected engine, pipe and queue match the values
  // set in software init.
  mutex_lock(&adev->srbm_mutex);
  nv_grbm_select(adev, 3, 0, 0, 0);
  gfx10_wr(adev, gc10_CP_MES_PRGRM_CNTR_START, u32(m.uc_start_addr) >> 2);
  gfx10_wr(adev, gc10_CP_MES_IC_BASE_LO, u32(m.fw_gpu_addr));
  gfx10_wr(adev, gc10_CP_MES_IC_BASE_HI, u32(m.fw_gpu_addr >> 32));
  gfx10_wr(adev, gc10_CP_MES_MIBOUND_LO, 0x1FFFFF);
  gfx10_wr(adev, gc10_CP_MES_MDBASE_LO, u32(m.data_gpu_addr));
  gfx10_wr(adev, gc10_CP_MES_MDBASE_HI, u32(m.data_gpu_addr >> 32));
  gfx10_wr(adev, gc10_CP_MES_MDBOUND_LO, 0x3FFFF);
  const gc10_reg ic = ic_op_cntl(adev);
  // Two separate writes: the first sets bit 0 with bit 4 clear, the second adds bit 4. They follow
  // the base and bound registers because they act on the cache those describe.
  gfx10_wr(adev, ic, (gfx10_rr(adev, ic) & ~0x10u) | 1);
  gfx10_wr(adev, ic, gfx10_rr(adev, ic) | 0x10);
  nv_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  return 0;
}

// Gives access to the descriptor by dword index; the register setup below reads the same indices.
u32& m_at(void* mqd, u32 dw) { return static_cast<u32*>(mqd)[dw]; }

// The compute descriptor layout of the scheduler's queue: the dwords of the
// compute initialisation, not zeroed first, active, without priorities.
void mes_v10_1_mqd_init(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  void* m = ring->mqd_ptr;
  const u64 wb = adev->wb.gpu_addr;
  m_at(m, 0) = 0xC0310800;
  m_at(m, 11) = 1;
  m_at(m, 23) = m_at(m, 24) = m_at(m, 26) = m_at(m, 27) = 0xFFFFFFFF;
  m_at(m, 32) = 3;
  // The address is stored in 256-byte units, split into two dwords, hence the shifts by 8 and by 8
  // + 32.
  m_at(m, 165) = u32(ring->eop_gpu_addr >> 8);
  m_at(m, 166) = u32(ring->eop_gpu_addr >> 40);
  // The low six bits use the same form as the ring size below: 2048 bytes are 512 dwords, whose
  // logarithm is 9, and 9 - 1 = 8. A change of kEopBytes needs a matching change here.
  m_at(m, 167) = (gfx10_rr(adev, gc10_CP_HQD_EOP_CONTROL) & ~0x3Fu) | 8;
  // Starts from the current register but keeps only the masked bits. The dword index times four is
  // the byte offset, so index 0x16 is stored as 0x58.
  const u32 db = (gfx10_rr(adev, gc10_CP_HQD_PQ_DOORBELL_CONTROL) & 0x60000003u) |
                 ((ring->doorbell_index << 2) & 0x0FFFFFFCu) | 0x40000000u;
  m_at(m, 143) = db;
  ring->wptr = 0;
  m_at(m, 152) = 0;
  m_at(m, 138) = 0;
  m_at(m, 182) = 0;
  m_at(m, 183) = 0;
  m_at(m, 128) = u32(ring->mqd_gpu_addr) & 0xFFFFFFFCu;
  m_at(m, 129) = u32(ring->mqd_gpu_addr >> 32);
  m_at(m, 162) = gfx10_rr(adev, gc10_CP_MQD_CONTROL) & ~0xFu;
  const u64 base = ring->gpu_addr >> 8;
  m_at(m, 136) = u32(base);
  m_at(m, 137) = u32(base >> 32);
  const u32 q = ring->ring_size / 4;
  // The size field holds the logarithm of the dword count minus one: a 4096-byte ring has 1024
  // dwords and gives 10 - 1 = 9.
  const u32 b = q < 2 ? 0x3F : (order_base_2(q) - 1) & 0x3F;
  m_at(m, 145) = (gfx10_rr(adev, gc10_CP_HQD_PQ_CONTROL) & ~(0x3Fu | 0x3F00u | 0x30000000u)) | b | 0xC0000000u;
  // Write-back offsets count 32-bit slots, hence the factor 4. The write pointer's address is
  // masked to 8 bytes because that slot is accessed as 64 bits, the read pointer's only to 4.
  const u64 rptr = wb + 4ull * ring->rptr_offs, wptr = wb + 4ull * ring->wptr_offs;
  m_at(m, 139) = u32(rptr) & 0xFFFFFFFCu;
  m_at(m, 140) = u32(rptr >> 32) & 0xFFFF;
  m_at(m, 141) = u32(wptr) & 0xFFFFFFF8u;
  m_at(m, 142) = u32(wptr >> 32) & 0xFFFF;
  m_at(m, 143) = db;
  ring->wptr = 0;
  m_at(m, 138) = gfx10_rr(adev, gc10_CP_HQD_PQ_RPTR);
  m_at(m, 131) = 0;
  m_at(m, 132) = (gfx10_rr(adev, gc10_CP_HQD_PERSISTENT_STATE) & ~(0x3FFu << 8)) | 0x53u << 8;
  m_at(m, 149) = (gfx10_rr(adev, gc10_CP_HQD_IB_CONTROL) & ~(3u << 20)) | 3u << 20;
  // Marks the queue active in the descriptor; the register setup writes this value last.
  m_at(m, 130) = 1;
}

void mes_v10_1_queue_init_register(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32* m = static_cast<const u32*>(ring->mqd_ptr);
  // Copies the descriptor into the queue's registers by hand, so mes_v10_1_mqd_init must have
  // filled it first. The selection and the mutex are paired as in load_microcode.
  mutex_lock(&adev->srbm_mutex);
  nv_grbm_select(adev, 3, 0, 0, 0);
  rmw(adev, gc10_CP_HQD_VMID, 0xF, 0);
  // Bit 30 is dropped here and returns with m[143], so the doorbell control gets its final value
  // only after the ring's base, size and pointer addresses are in place.
  rmw(adev, gc10_CP_HQD_PQ_DOORBELL_CONTROL, 1u << 30, 0);
  gfx10_wr(adev, gc10_CP_MQD_BASE_ADDR, m[128]);
  gfx10_wr(adev, gc10_CP_MQD_BASE_ADDR_HI, m[129]);
  rmw(adev, gc10_CP_MQD_CONTROL, 0xF, 0);
  gfx10_wr(adev, gc10_CP_HQD_PQ_BASE, m[136]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_BASE_HI, m[137]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_RPTR_REPORT_ADDR, m[139]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_RPTR_REPORT_ADDR_HI, m[140]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_CONTROL, m[145]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_POLL_ADDR, m[141]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_POLL_ADDR_HI, m[142]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_DOORBELL_CONTROL, m[143]);
  gfx10_wr(adev, gc10_CP_HQD_PERSISTENT_STATE, m[132]);
  // Activation comes after the other queue registers, so the engine does not start on a
  // half-described queue.
  gfx10_wr(adev, gc10_CP_HQD_ACTIVE, m[130]);
  nv_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
}

// --- IP operations -------------------------------------------------------------------------------

const char* fw_prefix(u32 chip) {
  switch (chip) {
    case CHIP_ZIZA10: return "ziza10";
    case CHIP_ROROZE_ZARUZOR: return "roroze_zaruzor";
    default: return nullptr;
  }
}

// The image ranges of a version 1.0 header, inside the file.
bool images_in_file(const firmware* fw) {
  // The last header field read from the file is the dword at byte 60, so 72 bytes cover all the
  // reads made here and in software init.
  if (fw->size < 72) return false;
  auto in = [&](u32 size_at, u32 off_at) {
    const u64 size = le32(fw, size_at), off = le32(fw, off_at);
    // The offset is tested first so that the subtraction cannot wrap. In a 100-byte file, offset
    // 80 with size 30 fails because only 20 bytes remain.
    return off <= fw->size && size <= fw->size - off;
  };
  return in(36, 40) && in(48, 52);
}

int mes_v10_1_sw_init(zeduve_device* adev) {
  zeduve_mes_ctx& m = adev->mes;
  m.adev = adev;
  m.funcs = &mes_v10_1_funcs;
  const char* prefix = fw_prefix(adev->asic_type);
  if (!prefix) {
    DRM_ERROR("MES: no firmware for this chip\n");
    return -EINVAL;
  }
  // The longer name, zeduve/roroze_zaruzor_mes.bin, has 29 characters and fills this buffer
  // exactly with its terminator. A longer prefix would be cut off, so the buffer must grow with
  // it.
  char name[30];
  snprintf(name, sizeof(name), "zeduve/%s_mes.bin", prefix);
  int r = request_firmware(&m.fw, name, adev->dev);
  if (r) {
    m.fw = nullptr;
    return r;
  }
  r = zeduve_ucode_validate(m.fw);
  // The general check runs first, then the ranges, since copy_image later trusts the sizes and
  // offsets without looking at them again. On either failure the file is released and the pointer
  // cleared, which load_microcode tests for.
  if (!r && !images_in_file(m.fw)) r = -EINVAL;
  if (r) {
    release_firmware(m.fw);
    m.fw = nullptr;
    return r;
  }
  // The 64-bit start address is stored as two dwords, low half first.
  m.uc_start_addr = u64{le32(m.fw, 56)} | u64{le32(m.fw, 60)} << 32;
  // With PSP loading the two images are only registered and their sizes, rounded up to 4 KB, added
  // to the total: 5000 bytes count as 8192. With direct loading, hardware init copies them
  // instead.
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
    zeduve_firmware_info& code = adev->firmware.ucode[ZEDUVE_UCODE_ID_CP_MES];
    code.ucode_id = ZEDUVE_UCODE_ID_CP_MES;
    code.fw = m.fw;
    adev->firmware.fw_size += align4k(le32(m.fw, 36));
    zeduve_firmware_info& data = adev->firmware.ucode[ZEDUVE_UCODE_ID_CP_MES_DATA];
    data.ucode_id = ZEDUVE_UCODE_ID_CP_MES_DATA;
    data.fw = m.fw;
    adev->firmware.fw_size += align4k(le32(m.fw, 48));
  }
  void* eop = nullptr;
  r = zeduve_bo_create_reserved(adev, kEopBytes, 4096, ZEDUVE_GEM_DOMAIN_GTT, &m.eop_obj, &m.eop_gpu_addr, &eop);
  if (r) {
    printk(KERN_WARNING "zeduve: (%d) create EOP bo failed\n", r);
    return r;
  }
  // The buffer is cleared over its real size, which can exceed the requested 2048 bytes, and then
  // unmapped; from here on only its GPU address is used.
  memset(eop, 0, zeduve_bo_size(m.eop_obj));
  zeduve_bo_kunmap(m.eop_obj);
  zeduve_bo_unreserve(m.eop_obj);
  zeduve_ring* ring = &m.ring;
  // An existing descriptor buffer is kept, so it is not allocated a second time over the old one.
  if (!ring->mqd_obj) {
    r = zeduve_bo_create_kernel(adev, kMqdSize, 4096, ZEDUVE_GEM_DOMAIN_GTT, &ring->mqd_obj, &ring->mqd_gpu_addr,
                                &ring->mqd_ptr);
    if (r) {
      printk(KERN_WARNING "zeduve: failed to create ring mqd bo (%d)", r);
      return r;
    }
  }
  ring->funcs = &mes_v10_1_ring_funcs;
  ring->me = 3;
  ring->pipe = 0;
  ring->queue = 0;
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  // The assigned index counts 64-bit doorbells while the ring wants 32-bit ones, so it is doubled:
  // 0x0B becomes 0x16.
  ring->doorbell_index = adev->doorbell_index.mes_ring << 1;
  // Has to be set before hardware init, where mes_v10_1_mqd_init reads it from the ring.
  ring->eop_gpu_addr = m.eop_gpu_addr;
  ring->no_scheduler = true;
  snprintf(ring->name, sizeof(ring->name), "mes_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  r = zeduve_ring_init(adev, ring, 1024, nullptr, 0, 1, nullptr);
  if (r) return r;
  r = zeduve_device_wb_alloc(adev, &m.sch_ctx_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) mes sch_ctx_offs wb alloc failed\n", r);
    return r;
  }
  // The slot index becomes a GPU address at 4 bytes per slot. This address and the next one are
  // passed to the firmware by mes_v10_1_set_hw_resources.
  m.sch_ctx_gpu_addr = adev->wb.gpu_addr + 4ull * m.sch_ctx_offs;
  r = zeduve_device_wb_alloc(adev, &m.query_status_fence_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) query_status_fence_offs wb alloc failed\n", r);
    return r;
  }
  m.query_status_fence_gpu_addr = adev->wb.gpu_addr + 4ull * m.query_status_fence_offs;
  return 0;
}

int mes_v10_1_sw_fini(zeduve_device* adev) {
  zeduve_mes_ctx& m = adev->mes;
  zeduve_device_wb_free(adev, m.sch_ctx_offs);
  zeduve_device_wb_free(adev, m.query_status_fence_offs);
  zeduve_bo_free_kernel(&m.ring.mqd_obj, &m.ring.mqd_gpu_addr, &m.ring.mqd_ptr);
  // There is no CPU pointer to clear, as the mapping ended in software init.
  zeduve_bo_free_kernel(&m.eop_obj, &m.eop_gpu_addr, nullptr);
  release_firmware(m.fw);
  m.fw = nullptr;
  return 0;
}

int mes_v10_1_hw_fini(zeduve_device* adev) {
  mes_v10_1_enable(adev, false);
  // Only the direct path created these buffers, and they are released after the engine has been
  // halted.
  if (direct_load(adev)) mes_v10_1_free_ucode_buffers(adev);
  return 0;
}

int mes_v10_1_hw_init(zeduve_device* adev) {
  zeduve_mes_ctx& m = adev->mes;
  // The images must be in place before the engine starts; with another load type this step is left
  // out.
  if (direct_load(adev)) {
    const int r = load_microcode(adev);
    if (r) {
      DRM_ERROR("failed to MES fw, r=%d\n", r);
      return r;
    }
  }
  // The engine runs before its queue is set up, and the queue must be active before the first
  // message, since that goes through the ring.
  mes_v10_1_enable(adev, true);
  mes_v10_1_mqd_init(&m.ring);
  mes_v10_1_queue_init_register(&m.ring);
  // The resource message comes first and the status query only follows if it was answered. The
  // query then shows that the scheduler still responds.
  int r = mes_v10_1_set_hw_resources(&m);
  if (!r) {
    r = mes_v10_1_query_sched_status(&m);
    if (r) DRM_ERROR("MES is busy\n");
  }
  if (!r) return 0;
  // A failed handshake halts the engine and frees directly loaded images, while the first error
  // code is the one returned.
  mes_v10_1_hw_fini(adev);
  return r;
}

// Suspend and resume report success and leave the engine and its queue untouched.
int mes_v10_1_suspend(zeduve_device*) { return 0; }
int mes_v10_1_resume(zeduve_device*) { return 0; }

}  // namespace

constexpr zeduve_ip_funcs mes_v10_1_ip_funcs = {
    .name = "mes_v10_1",
    .early_init = nullptr,
    .late_init = nullptr,
    .sw_init = mes_v10_1_sw_init,
    .sw_fini = mes_v10_1_sw_fini,
    .early_fini = nullptr,
    .hw_init = mes_v10_1_hw_init,
    .hw_fini = mes_v10_1_hw_fini,
    .late_fini = nullptr,
    .suspend = mes_v10_1_suspend,
    .resume = mes_v10_1_resume,
};

constexpr zeduve_ip_block_version mes_v10_1_ip_block = {DOV_IP_BLOCK_TYPE_MES, 10, 1, 0, &mes_v10_1_ip_funcs};

}  // namespace orv
