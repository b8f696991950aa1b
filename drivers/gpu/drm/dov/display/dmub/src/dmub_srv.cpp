// The DMUB service: creation, the region layout and its placement, the
// metadata block, hardware start and reset, the inbox1 ring, start-up
// waits, GPINT, notifications and diagnostics.
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"

#include "drivers/gpu/drm/dov/display/dmub/src/dmub_dcn20.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

// Firmware address space of the windows.
constexpr u32 kCw0Base = 0x60000000;
// The bases from window 0 to window 6 leave 16 MB per number. Window 2 has no base of its own,
// since it is placed right behind window 0, so the instructions and data together must stay below
// this address.
constexpr u32 kCw1Base = 0x61000000;
constexpr u32 kCw3Base = 0x63000000;
constexpr u32 kCw4Base = 0x64000000;
constexpr u32 kCw5Base = 0x65000000;
constexpr u32 kCw6Base = 0x66000000;
// A second view of the trace buffer that window 5 also maps; outbox0 is described with addresses
// in this range.
constexpr u32 kRegion5Base = 0xA0000000;

// Works for any nonzero step, not just powers of two: align_up(1000, 256) is 1255 / 256 * 256 =
// 1024, and a multiple stays as it is.
constexpr u64 align_up(u64 v, u64 a) { return (v + a - 1) / a * a; }

// Copies the function set but points at the shared register table. The DCN 3.0 family shares one
// function set with a table per member. On an unknown generation it returns false and leaves the
// outputs untouched.
bool srv_hw_funcs_for(dmub_asic asic, dmub_srv_hw_funcs* funcs, const dmub_srv_common_regs** regs,
                      const dmub_srv_dcn31_regs** regs31) {
  switch (asic) {
    case DMUB_ASIC_DCN20: *funcs = dmub_dcn20_hw_funcs; *regs = &dmub_srv_dcn20_regs; return true;
    case DMUB_ASIC_DCN21: *funcs = dmub_dcn21_hw_funcs; *regs = &dmub_srv_dcn21_regs; return true;
    case DMUB_ASIC_DCN30: *funcs = dmub_dcn30_hw_funcs; *regs = &dmub_srv_dcn30_regs; return true;
    case DMUB_ASIC_DCN301: *funcs = dmub_dcn30_hw_funcs; *regs = &dmub_srv_dcn301_regs; return true;
    case DMUB_ASIC_DCN302: *funcs = dmub_dcn30_hw_funcs; *regs = &dmub_srv_dcn302_regs; return true;
    case DMUB_ASIC_DCN303: *funcs = dmub_dcn30_hw_funcs; *regs = &dmub_srv_dcn303_regs; return true;
    case DMUB_ASIC_DCN31: *funcs = dmub_dcn31_hw_funcs; *regs31 = &dmub_srv_dcn31_reg_table; return true;
    default: return false;
  }
}

// Bytes in use between a ring's read and write offsets.
u32 rb_used(const dmub_rb* rb) {
  // With a capacity of 8192, a read offset of 8128 and a write offset of 64, the wrapped case
  // gives 64 + 8192 - 8128 = 128 bytes.
  return rb->wrpt >= rb->rptr ? rb->wrpt - rb->rptr : rb->wrpt + rb->capacity - rb->rptr;
}

// One slot stays unused, because equal offsets already mean empty. The capacity must be at least
// one command, or the subtraction wraps.
bool rb_full(const dmub_rb* rb) { return rb_used(rb) >= rb->capacity - DMUB_RB_CMD_SIZE; }
bool rb_empty(const dmub_rb* rb) { return rb->rptr == rb->wrpt; }

// Reads every pending command back so that the CPU's writes have reached
// memory before the firmware is told about them.  The read offset came
// from the hardware: it is brought into the ring and onto a slot first,
// and at most one ring's worth of slots is visited.
void rb_flush_pending(const dmub_rb* rb) {
  // hw_init gives a ring capacity 0 when its buffer is too small; returning here avoids the modulo
  // by zero below.
  if (rb->capacity < DMUB_RB_CMD_SIZE) return;
  const u32 slots = rb->capacity / DMUB_RB_CMD_SIZE;
  // An offset of 200 becomes 192 with 64-byte slots, and 8200 in an 8192-byte ring becomes 0.
  u32 at = (rb->rptr % rb->capacity) / DMUB_RB_CMD_SIZE * DMUB_RB_CMD_SIZE;
  const u8* base = static_cast<const u8*>(rb->base_address);
  // The volatile accesses keep the compiler from dropping reads whose result is not needed.
  volatile u32 sink = 0;
  for (u32 n = 0; n < slots && at != rb->wrpt; ++n) {
    const volatile u32* p = reinterpret_cast<const volatile u32*>(base + at);
    for (u32 i = 0; i < DMUB_RB_CMD_SIZE / 4; ++i) sink = sink + p[i];
    at += DMUB_RB_CMD_SIZE;
    if (at >= rb->capacity) at = 0;
  }
  (void)sink;
}

// Resets the bookkeeping only; the ring's memory is not cleared. A capacity of 0 marks the ring as
// unusable.
void rb_init(dmub_rb* rb, dmub_srv* dmub, void* base, u32 capacity) {
  rb->base_address = base;
  rb->capacity = capacity;
  rb->rptr = 0;
  rb->wrpt = 0;
  rb->ctx = dmub;
  rb->dmub = dmub;
}

bool meta_in(const u8* blob, u32 size, u32 offset_from_end, const dmub_fw_meta_info** out) {
  // This check keeps the subtraction below from reaching in front of the blob.
  if (!blob || size < DMUB_FW_META_SIZE + offset_from_end) return false;
  const u8* at = blob + size - offset_from_end - DMUB_FW_META_SIZE;
  // The blob's size is the firmware file's word: a block it would place off
  // the record's alignment is no metadata block.
  if (reinterpret_cast<uintptr_t>(at) % alignof(dmub_fw_meta_info)) return false;
  // The result points into the blob, so it is valid no longer than the blob itself.
  const auto* m = reinterpret_cast<const dmub_fw_meta_info*>(at);
  if (m->magic_value != DMUB_FW_META_MAGIC) return false;
  *out = m;
  return true;
}

}  // namespace

// Starts from a blank service, so earlier state is lost. Each failure path blanks it again, which
// leaves sw_init false and makes the calls that check it refuse.
dmub_status dmub_srv_create(dmub_srv* dmub, const dmub_srv_create_params* params) {
  *dmub = dmub_srv{};
  dmub->funcs = params->funcs;
  dmub->user_ctx = params->user_ctx;
  dmub->asic = params->asic;
  dmub->fw_version = params->fw_version;
  dmub->is_virtual = params->is_virtual;
  if (!srv_hw_funcs_for(params->asic, &dmub->hw_funcs, &dmub->regs, &dmub->regs_dcn31)) {
    *dmub = dmub_srv{};
    return DMUB_STATUS_INVALID;
  }
  // The caller may replace three hooks, and a null entry keeps the generation's own one. This must
  // follow srv_hw_funcs_for, which overwrites the whole set.
  if (const dmub_srv_hw_funcs* o = params->hw_funcs) {
    if (o->emul_get_inbox1_rptr) dmub->hw_funcs.emul_get_inbox1_rptr = o->emul_get_inbox1_rptr;
    if (o->emul_set_inbox1_wptr) dmub->hw_funcs.emul_set_inbox1_wptr = o->emul_set_inbox1_wptr;
    if (o->is_supported) dmub->hw_funcs.is_supported = o->is_supported;
  }
  // These two hooks are mandatory because dmub_srv_cmd_execute and dmub_srv_wait_for_idle call
  // them without a null check.
  if (!dmub->hw_funcs.get_inbox1_rptr || !dmub->hw_funcs.set_inbox1_wptr) {
    *dmub = dmub_srv{};
    return DMUB_STATUS_INVALID;
  }
  dmub->sw_init = true;
  return DMUB_STATUS_OK;
}

// Forgets the service without touching the hardware, so a microcontroller that should stop needs
// dmub_srv_hw_reset first.
void dmub_srv_destroy(dmub_srv* dmub) { *dmub = dmub_srv{}; }

// The BSS blob decides when there is one: if it holds no valid block, the result is null and the
// instruction blob is not tried.
const dmub_fw_meta_info* dmub_get_fw_meta_info(const dmub_srv_region_params* params) {
  const dmub_fw_meta_info* m = nullptr;
  if (params->fw_bss_data && params->bss_data_size) {
    // Legacy placement: the block ends 36 bytes before the end of the BSS blob.
    return meta_in(params->fw_bss_data, params->bss_data_size, DMUB_FW_META_LEGACY_OFFSET, &m) ? m : nullptr;
  }
  // Without a BSS blob, the block is expected at the very end of the instruction blob.
  if (params->fw_inst_const && params->inst_const_size)
    return meta_in(params->fw_inst_const, params->inst_const_size, 0, &m) ? m : nullptr;
  return nullptr;
}

// Lays the windows out in one buffer in the order 0, 2, 1, 3, 4, 5, 6, 7, with each base rounded
// up to 256 bytes. For 1000 bytes of instructions and 500 of data, window 2 spans 1024 to 1524 and
// window 1 starts at 1536. The tops are exclusive.
dmub_status dmub_srv_calc_region_info(dmub_srv* dmub, const dmub_srv_region_params* params,
                                      dmub_srv_region_info* out) {
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  *out = dmub_srv_region_info{};
  out->num_regions = DMUB_WINDOW_TOTAL;
  dmub_region* r = out->regions;

  // These defaults stand when the firmware carries no metadata block.
  u32 trace_size = DMUB_TRACE_BUFFER_SIZE, state_size = DMUB_FW_STATE_SIZE;
  u32 meta_version = 0;
  if (const dmub_fw_meta_info* m = dmub_get_fw_meta_info(params)) {
    // The metadata is the firmware file's word: sizes the 32-bit layout
    // cannot hold, and a trace buffer too small for its header and one
    // slot, are refused before anything is laid out.
    if (m->trace_buffer_size > DMUB_META_SIZE_LIMIT || m->fw_region_size > DMUB_META_SIZE_LIMIT ||
        m->trace_buffer_size < 2 * DMUB_RB_CMD_SIZE) {
      *out = dmub_srv_region_info{};
      return DMUB_STATUS_INVALID;
    }
    trace_size = m->trace_buffer_size;
    state_size = m->fw_region_size;
    meta_version = m->fw_version;
  }

  // All arithmetic in 64 bits; a layout past 4 GB is refused.
  u64 top[DMUB_WINDOW_TOTAL] = {}, base[DMUB_WINDOW_TOTAL] = {};
  base[0] = 0;
  top[0] = params->inst_const_size;
  base[2] = align_up(top[0], 256);
  top[2] = base[2] + params->bss_data_size;
  base[1] = align_up(top[2], 256);
  top[1] = base[1] + DMUB_STACK_SIZE;
  base[3] = align_up(top[1], 256);
  top[3] = base[3] + params->vbios_size;
  u64 last_top;
  // A mailbox in its own buffer starts at 0 there and takes no room in the main one, so the trace
  // buffer follows the VBIOS directly.
  if (params->is_mailbox_in_inbox) {
    base[4] = 0;
    top[4] = DMUB_MAILBOX_SIZE;
    last_top = top[3];
  } else {
    base[4] = align_up(top[3], 256);
    top[4] = base[4] + DMUB_MAILBOX_SIZE;
    last_top = top[4];
  }
  base[5] = align_up(last_top, 256);
  // The size itself is rounded to 64 bytes as well, so a trace size of 100 yields a window of 128.
  top[5] = base[5] + align_up(trace_size, 64);
  base[6] = align_up(top[5], 256);
  top[6] = base[6] + align_up(state_size, 64);
  base[7] = align_up(top[6], 256);
  top[7] = base[7] + DMUB_SCRATCH_MEM_SIZE;
  const u64 fb_size = align_up(top[7], 4096);
  // Checked before the casts below, which would silently cut off the high bits.
  if (fb_size > 0xFFFFFFFFull) {
    *out = dmub_srv_region_info{};
    return DMUB_STATUS_INVALID;
  }
  for (u32 i = 0; i < DMUB_WINDOW_TOTAL; ++i) {
    r[i].base = static_cast<u32>(base[i]);
    r[i].top = static_cast<u32>(top[i]);
  }
  // A version given at creation wins over the metadata's. Setting it after the last refusal means
  // a failed call leaves the service unchanged.
  if (meta_version && !dmub->fw_version) dmub->fw_version = meta_version;
  out->fb_size = static_cast<u32>(fb_size);
  if (params->is_mailbox_in_inbox) out->inbox_size = static_cast<u32>(align_up(DMUB_MAILBOX_SIZE, 4096));
  return DMUB_STATUS_OK;
}

// Turns the relative layout into CPU and GPU addresses for each window; it allocates nothing, so
// the caller's buffers must match the region info.
dmub_status dmub_srv_calc_fb_info(dmub_srv* dmub, const dmub_srv_fb_params* params, dmub_srv_fb_info* out) {
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  *out = dmub_srv_fb_info{};
  const dmub_srv_region_info* info = params->region_info;
  // A region info that dmub_srv_calc_region_info refused has no regions and is stopped here.
  if (!info || info->num_regions != DMUB_WINDOW_TOTAL) return DMUB_STATUS_INVALID;
  for (u32 i = 0; i < DMUB_WINDOW_TOTAL; ++i) {
    const dmub_region& reg = info->regions[i];
    u8* cpu = static_cast<u8*>(params->cpu_fb_addr);
    u64 gpu = params->gpu_fb_addr;
    // The separate inbox addresses belong with a layout computed with is_mailbox_in_inbox, where
    // window 4 has base 0.
    if (i == DMUB_WINDOW_4_MAILBOX && params->cpu_inbox_addr) {
      cpu = static_cast<u8*>(params->cpu_inbox_addr);
      gpu = params->gpu_inbox_addr;
    }
    out->fb[i].cpu_addr = cpu + reg.base;
    out->fb[i].gpu_addr = gpu + reg.base;
    out->fb[i].size = reg.top - reg.base;
  }
  out->num_fb = DMUB_WINDOW_TOTAL;
  return DMUB_STATUS_OK;
}

// A generation without the hook reports no support and still returns OK, so the caller has to look
// at the flag as well as the status.
dmub_status dmub_srv_has_hw_support(dmub_srv* dmub, bool* is_supported) {
  *is_supported = false;
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  if (dmub->hw_funcs.is_supported) *is_supported = dmub->hw_funcs.is_supported(dmub);
  return DMUB_STATUS_OK;
}

dmub_status dmub_srv_is_hw_init(dmub_srv* dmub, bool* is_hw_init) {
  *is_hw_init = false;
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  // Before dmub_srv_hw_init the answer is no, given without asking the hardware.
  if (!dmub->hw_init) return DMUB_STATUS_OK;
  if (dmub->hw_funcs.is_hw_init) *is_hw_init = dmub->hw_funcs.is_hw_init(dmub);
  return DMUB_STATUS_OK;
}

// Brings the microcontroller up: reset, instruction windows, the remaining windows, mailboxes,
// rings, boot options and then release. The window buffers must outlive the run, since the service
// keeps pointers into them.
dmub_status dmub_srv_hw_init(dmub_srv* dmub, const dmub_srv_hw_params* params) {
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  // All windows are checked before any state or register changes, so a refused call has no side
  // effects on the service.
  for (u32 i = 0; i < DMUB_WINDOW_TOTAL; ++i) {
    if (!params->fb[i]) {
      WARN_ONCE(true, "DMUB window %u missing at hardware start\n", i);
      return DMUB_STATUS_INVALID;
    }
  }
  dmub_fb* const* fb = params->fb;
  // Stored before the hooks run, because get_fb_base_offset reads both to translate window
  // addresses.
  dmub->fb_base = params->fb_base;
  dmub->fb_offset = params->fb_offset;
  dmub->psp_version = params->psp_version;
  dmub_srv_hw_funcs& hw = dmub->hw_funcs;
  if (hw.reset) hw.reset(dmub);

  dmub_window cw0{}, cw1{}, cw2{}, cw3{}, cw4{}, cw5{}, cw6{};
  dmub_region inbox1{}, outbox1{}, outbox0{};
  cw0.offset = fb[DMUB_WINDOW_0_INST_CONST]->gpu_addr;
  // Windows 0 and 1 use an inclusive top: 0x1000 bytes of instructions end at 0x60000FFF.
  cw0.region = {kCw0Base, kCw0Base + fb[DMUB_WINDOW_0_INST_CONST]->size - 1};
  cw1.offset = fb[DMUB_WINDOW_1_STACK]->gpu_addr;
  cw1.region = {kCw1Base, kCw1Base + fb[DMUB_WINDOW_1_STACK]->size - 1};
  // When the caller does not ask for the load, the flush and the backdoor_load call are both
  // skipped, and cw0 and cw1 go unused.
  if (params->load_inst_const && hw.backdoor_load) {
    // Only the instructions need flushing: the firmware reads them first.
    dmub_flush_buffer_mem(fb[DMUB_WINDOW_0_INST_CONST]);
    hw.backdoor_load(dmub, &cw0, &cw1);
  }

  // The data directly behind the instructions.
  cw2.offset = fb[DMUB_WINDOW_2_BSS_DATA]->gpu_addr;
  // The start moves with the instruction size: 0x8000 bytes of instructions put the data at
  // 0x60008000.
  cw2.region.base = kCw0Base + fb[DMUB_WINDOW_0_INST_CONST]->size;
  cw2.region.top = cw2.region.base + fb[DMUB_WINDOW_2_BSS_DATA]->size;
  cw3.offset = fb[DMUB_WINDOW_3_VBIOS]->gpu_addr;
  cw3.region = {kCw3Base, kCw3Base + fb[DMUB_WINDOW_3_VBIOS]->size};
  cw4.offset = fb[DMUB_WINDOW_4_MAILBOX]->gpu_addr;
  // This top is one past the end, unlike those of windows 0 and 1; program_region4 and
  // program_region5 subtract the 1 themselves.
  cw4.region = {kCw4Base, kCw4Base + fb[DMUB_WINDOW_4_MAILBOX]->size};
  // The mailbox window is split: the first DMUB_RB_SIZE bytes carry commands to the firmware, the
  // rest carries its messages back. The ring set-up below uses the same split for the CPU
  // addresses.
  inbox1 = {kCw4Base, kCw4Base + DMUB_RB_SIZE};
  outbox1 = {kCw4Base + DMUB_RB_SIZE, cw4.region.top};
  cw5.offset = fb[DMUB_WINDOW_5_TRACEBUFF]->gpu_addr;
  cw5.region = {kCw5Base, kCw5Base + fb[DMUB_WINDOW_5_TRACEBUFF]->size};
  // The ring starts behind the trace buffer's header, so its start is shifted by the same amount
  // as the CPU address given to outbox0_rb.
  outbox0 = {kRegion5Base + DMUB_OUTBOX0_HEADER_BYTES, kRegion5Base + fb[DMUB_WINDOW_5_TRACEBUFF]->size};
  cw6.offset = fb[DMUB_WINDOW_6_FW_STATE]->gpu_addr;
  cw6.region = {kCw6Base, kCw6Base + fb[DMUB_WINDOW_6_FW_STATE]->size};

  // The firmware state is kept as a bare pointer, while the scratch window's whole descriptor is
  // copied.
  dmub->fw_state = fb[DMUB_WINDOW_6_FW_STATE]->cpu_addr;
  dmub->scratch_mem_fb = *fb[DMUB_WINDOW_7_SCRATCH_MEM];

  if (hw.setup_windows) hw.setup_windows(dmub, &cw2, &cw3, &cw4, &cw5, &cw6);
  if (hw.setup_outbox0) hw.setup_outbox0(dmub, &outbox0);
  if (hw.setup_mailbox) hw.setup_mailbox(dmub, &inbox1);
  if (hw.setup_out_mailbox) hw.setup_out_mailbox(dmub, &outbox1);

  // The trace ring keeps 64 bytes of the window out of use; a window that
  // small has no ring at all.
  u8* mailbox = static_cast<u8*>(fb[DMUB_WINDOW_4_MAILBOX]->cpu_addr);
  const u32 trace_bytes = fb[DMUB_WINDOW_5_TRACEBUFF]->size;
  const u32 mailbox_bytes = fb[DMUB_WINDOW_4_MAILBOX]->size;
  // A mailbox too small for its ring yields capacity 0, which dmub_srv_cmd_queue refuses and
  // dmub_srv_stat_get_notification treats as no data.
  rb_init(&dmub->inbox1_rb, dmub, mailbox, mailbox_bytes >= DMUB_RB_SIZE ? DMUB_RB_SIZE : 0);
  rb_init(&dmub->outbox1_rb, dmub, mailbox + DMUB_RB_SIZE, mailbox_bytes >= 2 * DMUB_RB_SIZE ? DMUB_RB_SIZE : 0);
  rb_init(&dmub->outbox0_rb, dmub, static_cast<u8*>(fb[DMUB_WINDOW_5_TRACEBUFF]->cpu_addr) + DMUB_OUTBOX0_HEADER_BYTES,
          trace_bytes > DMUB_RB_CMD_SIZE ? trace_bytes - DMUB_RB_CMD_SIZE : 0);

  // Boot options come before the release, and the release is the last hardware step, so the
  // firmware starts with its windows and mailboxes set.
  if (hw.enable_dmub_boot_options) hw.enable_dmub_boot_options(dmub, params);
  if (hw.reset_release) hw.reset_release(dmub);
  // Set last, since it opens the command, wait and notification calls.
  dmub->hw_init = true;
  return DMUB_STATUS_OK;
}

// Keeps sw_init and the function set, so dmub_srv_hw_init can start the hardware again; that call
// also empties the rings. Until then the queue refuses commands.
dmub_status dmub_srv_hw_reset(dmub_srv* dmub) {
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  if (dmub->hw_funcs.reset) dmub->hw_funcs.reset(dmub);
  dmub->hw_init = false;
  return DMUB_STATUS_OK;
}

// Copies the command into the ring and advances the service's own write offset. The hardware is
// not told until dmub_srv_cmd_execute, so several commands can be queued and sent together.
dmub_status dmub_srv_cmd_queue(dmub_srv* dmub, const dmub_rb_cmd* cmd) {
  if (!dmub->hw_init) return DMUB_STATUS_INVALID;
  dmub_rb* rb = &dmub->inbox1_rb;
  // Two slots are the least that can hold a command, as one stays free. The check also keeps the
  // subtraction in rb_full from wrapping.
  if (rb->capacity < 2 * DMUB_RB_CMD_SIZE) return DMUB_STATUS_INVALID;
  // The read offset used here is refreshed by dmub_srv_wait_for_idle, so a full ring stays full
  // for the service until a wait picks up the firmware's progress.
  if (rb_full(rb)) return DMUB_STATUS_QUEUE_FULL;
  memcpy(static_cast<u8*>(rb->base_address) + rb->wrpt, cmd, DMUB_RB_CMD_SIZE);
  rb->wrpt += DMUB_RB_CMD_SIZE;
  if (rb->wrpt >= rb->capacity) rb->wrpt %= rb->capacity;
  return DMUB_STATUS_OK;
}

dmub_status dmub_srv_cmd_execute(dmub_srv* dmub) {
  if (!dmub->hw_init) return DMUB_STATUS_INVALID;
  // The flush has to come before the write offset is published, or the firmware could fetch a slot
  // whose bytes have not arrived.
  rb_flush_pending(&dmub->inbox1_rb);
  dmub->hw_funcs.set_inbox1_wptr(dmub, dmub->inbox1_rb.wrpt);
  return DMUB_STATUS_OK;
}

// Polls about once per microsecond until the firmware has consumed everything queued. The offset
// it stores also frees slots for dmub_srv_cmd_queue.
dmub_status dmub_srv_wait_for_idle(dmub_srv* dmub, u32 timeout_us) {
  if (!dmub->hw_init) return DMUB_STATUS_INVALID;
  // A timeout of 0 still reads once. The 64-bit counter lets the loop end even for a timeout of
  // 0xFFFFFFFF, where a 32-bit one would wrap.
  for (u64 i = 0; i <= timeout_us; ++i) {
    dmub->inbox1_rb.rptr = dmub->hw_funcs.get_inbox1_rptr(dmub);
    if (dmub->inbox1_rb.rptr == dmub->inbox1_rb.wrpt) return DMUB_STATUS_OK;
    udelay(1);
  }
  poll_bound_reached("dmub_srv_wait_for_idle");
  return DMUB_STATUS_TIMEOUT;
}

// Sends one command and overwrites cmd with the reply; on any failure cmd keeps its contents. No
// other command may be queued in between, since the reply is taken from the last slot consumed. A
// timeout does not withdraw the command from the ring.
dmub_status dmub_srv_cmd_with_reply_data(dmub_srv* dmub, dmub_rb_cmd* cmd) {
  dmub_status status = dmub_srv_cmd_queue(dmub, cmd);
  if (status != DMUB_STATUS_OK) return status;
  status = dmub_srv_cmd_execute(dmub);
  if (status != DMUB_STATUS_OK) return status;
  status = dmub_srv_wait_for_idle(dmub, 100000);
  if (status != DMUB_STATUS_OK) return status;
  // The firmware answers in the command's own slot, the one just behind
  // the read offset.
  const dmub_rb* rb = &dmub->inbox1_rb;
  // A read offset of 0 means the last slot was at the end of the ring: with 8192 bytes and 64-byte
  // slots, the reply is at 8128.
  const u32 at = rb->rptr == 0 ? rb->capacity - DMUB_RB_CMD_SIZE : rb->rptr - DMUB_RB_CMD_SIZE;
  memcpy(cmd, static_cast<const u8*>(rb->base_address) + at, DMUB_RB_CMD_SIZE);
  return DMUB_STATUS_OK;
}

dmub_status dmub_srv_wait_for_auto_load(dmub_srv* dmub, u32 timeout_us) {
  if (!dmub->hw_init) return DMUB_STATUS_INVALID;
  // Both bits must be set in the same reading; either one alone keeps the loop waiting.
  constexpr u32 both = DMUB_FW_BOOT_DAL_FW | DMUB_FW_BOOT_MAILBOX_RDY;
  // The status is checked every 100 microseconds, so a timeout of 250 gives checks at 0, 100 and
  // 200. Without a status hook the value stays 0 and the wait runs into its timeout.
  for (u64 waited = 0; waited <= timeout_us; waited += 100) {
    const u32 status = dmub->hw_funcs.get_fw_status ? dmub->hw_funcs.get_fw_status(dmub) : 0;
    if ((status & both) == both) return DMUB_STATUS_OK;
    udelay(100);
  }
  poll_bound_reached("dmub_srv_wait_for_auto_load");
  return DMUB_STATUS_TIMEOUT;
}

dmub_status dmub_srv_wait_for_phy_init(dmub_srv* dmub, u32 timeout_us) {
  if (!dmub->hw_init) return DMUB_STATUS_INVALID;
  // A generation without this hook has nothing to wait for and succeeds at once, unlike the
  // auto-load wait.
  if (!dmub->hw_funcs.is_phy_init) return DMUB_STATUS_OK;
  for (u64 waited = 0; waited <= timeout_us; waited += 10) {
    if (dmub->hw_funcs.is_phy_init(dmub)) return DMUB_STATUS_OK;
    udelay(10);
  }
  poll_bound_reached("dmub_srv_wait_for_phy_init");
  return DMUB_STATUS_TIMEOUT;
}

// Needs sw_init but not hw_init, as it goes through the GPINT hooks and not the ring.
dmub_status dmub_srv_send_gpint_command(dmub_srv* dmub, u32 command_code, u16 param, u32 timeout_us) {
  if (!dmub->sw_init || !dmub->hw_funcs.set_gpint || !dmub->hw_funcs.is_gpint_acked) return DMUB_STATUS_INVALID;
  const u32 reg = dmub_gpint_word(command_code, param);
  dmub->hw_funcs.set_gpint(dmub, reg);
  // The delay precedes each check, so a timeout of 0 sends the command and reports a timeout
  // without looking for the acknowledgement.
  for (u32 i = 0; i < timeout_us; ++i) {
    udelay(1);
    if (dmub->hw_funcs.is_gpint_acked(dmub, reg)) return DMUB_STATUS_OK;
  }
  poll_bound_reached("dmub_srv_send_gpint_command");
  return DMUB_STATUS_TIMEOUT;
}

// Reads the value without waiting, so the caller should first see dmub_srv_send_gpint_command
// return OK.
dmub_status dmub_srv_get_gpint_response(dmub_srv* dmub, u32* response) {
  *response = 0;
  if (!dmub->sw_init || !dmub->hw_funcs.get_gpint_response) return DMUB_STATUS_INVALID;
  *response = dmub->hw_funcs.get_gpint_response(dmub);
  return DMUB_STATUS_OK;
}

dmub_status dmub_srv_get_gpint_dataout(dmub_srv* dmub, u32* dataout) {
  *dataout = 0;
  // The data-out hook is optional; without it the caller gets 0 and an invalid status.
  if (!dmub->sw_init || !dmub->hw_funcs.get_gpint_dataout) return DMUB_STATUS_INVALID;
  *dataout = dmub->hw_funcs.get_gpint_dataout(dmub);
  return DMUB_STATUS_OK;
}

dmub_status dmub_srv_get_fw_boot_status(dmub_srv* dmub, u32* status) {
  *status = 0;
  if (!dmub->sw_init) return DMUB_STATUS_INVALID;
  // Without the hook the status stays 0 and the call still returns OK, so 0 does not prove that
  // the firmware reported nothing.
  if (dmub->hw_funcs.get_fw_status) *status = dmub->hw_funcs.get_fw_status(dmub);
  return DMUB_STATUS_OK;
}

// Takes at most one entry from outbox1 per call. The caller repeats the call while
// pending_notification is true.
dmub_status dmub_srv_stat_get_notification(dmub_srv* dmub, dmub_notification* notify) {
  notify->type = DMUB_NOTIFICATION_NO_DATA;
  notify->pending_notification = false;
  if (!dmub->hw_init) return DMUB_STATUS_INVALID;
  dmub_rb* rb = &dmub->outbox1_rb;
  if (rb->capacity < DMUB_OUTBOX1_ENTRY_SIZE || !dmub->hw_funcs.get_outbox1_wptr) return DMUB_STATUS_OK;
  // The firmware owns this ring's write offset and the service owns the read offset, the reverse
  // of inbox1.
  rb->wrpt = dmub->hw_funcs.get_outbox1_wptr(dmub);
  if (rb_empty(rb)) return DMUB_STATUS_OK;
  // The read offset is ours and always on a slot inside the ring.
  dmub_rb_out_cmd entry;
  memcpy(&entry, static_cast<const u8*>(rb->base_address) + rb->rptr, DMUB_OUTBOX1_ENTRY_SIZE);
  // An entry of another kind leaves the type at no data but is still consumed below, so it cannot
  // block the ring.
  if (entry.raw[0] == DMUB_OUT_CMD__DP_AUX_REPLY) {
    notify->type = DMUB_NOTIFICATION_AUX_REPLY;
    notify->link_index = entry.dp_aux_reply.instance;
    notify->result = entry.dp_aux_reply.result;
    notify->aux_reply = entry.dp_aux_reply.reply;
  }
  // The slot is given back only after the entry has been copied out, because the firmware may
  // reuse it once the new read offset is written.
  rb->rptr += DMUB_OUTBOX1_ENTRY_SIZE;
  if (rb->rptr >= rb->capacity) rb->rptr %= rb->capacity;
  if (dmub->hw_funcs.set_outbox1_rptr) dmub->hw_funcs.set_outbox1_rptr(dmub, rb->rptr);
  notify->pending_notification = !rb_empty(rb);
  return DMUB_STATUS_OK;
}

// Does not require hw_init, so it can also report on hardware that failed to start. After
// dmub_srv_destroy the hook is null and the result is false, with diag_data untouched.
bool dmub_srv_get_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* diag_data) {
  if (!dmub || !diag_data || !dmub->hw_funcs.get_diagnostic_data) return false;
  dmub->hw_funcs.get_diagnostic_data(dmub, diag_data);
  return true;
}

}  // namespace orv
