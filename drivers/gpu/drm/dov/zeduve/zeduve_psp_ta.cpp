// The trusted applications: shared buffers, load, invoke and unload, the
// XGMI identity and topology commands, the RAS feature and injection
// commands with their status map, RAP and secure display.
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_securedisplay.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

namespace {

// One record per device, holding the shared buffers, mutexes and topology of its applications. A
// null psp marks a free slot, so claiming and freeing a record come down to writing that field,
// which is done under states_lock.
psp_ta_state states[PSP_TA_MAX_STATES];
DEFINE_SPINLOCK(states_lock);

// A null argument would match a free slot, which is why psp_ta_state_of turns null away before it
// searches.
psp_ta_state* find_state(psp_context* psp) {
  for (psp_ta_state& s : states)
    if (s.psp == psp) return &s;
  return nullptr;
}

// The shared buffers hold little-endian values. Reading byte by byte works at any alignment and on
// any host: 78 56 34 12 gives 0x12345678. Widening each byte to u32 before the shift keeps the top
// byte out of the sign bit of an int.
u32 get32(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }
u64 get64(const u8* p) { return u64{get32(p)} | u64{get32(p + 4)} << 32; }
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<u8>(v >> (8 * i));
}
void put64(u8* p, u64 v) {
  put32(p, static_cast<u32>(v));
  put32(p + 4, static_cast<u32>(v >> 32));
}

// An existing buffer is kept and reported as success. A repeated initialisation, or one after a
// failed load, can therefore call this again without leaking memory.
int shared_alloc(psp_context* psp, psp_ta_shared* s) {
  if (s->bo) return 0;
  void* cpu = nullptr;
  const int r = zeduve_bo_create_kernel(psp->adev, PSP_TA_SHARED_MEM_SIZE, PAGE_SIZE, ZEDUVE_GEM_DOMAIN_VRAM, &s->bo,
                                        &s->mc_addr, &cpu);
  s->buf = static_cast<u8*>(cpu);
  return r;
}

// Works on a buffer that was never allocated too. The null buf it leaves behind is what the XGMI,
// RAS and RAP paths test before they touch shared memory.
void shared_free(psp_ta_shared* s) {
  void* cpu = s->buf;
  if (s->bo) zeduve_bo_free_kernel(&s->bo, &s->mc_addr, &cpu);
  s->bo = nullptr;
  s->mc_addr = 0;
  s->buf = nullptr;
}

// LOAD_TA of an image with its shared buffer, under the PSP mutex.
int ta_load(psp_context* psp, const psp_fw_image* image, const psp_ta_shared* s, psp_ta_context* ctx) {
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  psp_copy_fw_to_private(psp, image->start_addr, image->size_bytes);
  cmd->cmd_id = GFX_CMD_ID_LOAD_TA;
  psp_cmd_word(cmd, 7) = static_cast<u32>(psp->fw_pri_mc_addr);
  psp_cmd_word(cmd, 8) = static_cast<u32>(psp->fw_pri_mc_addr >> 32);
  psp_cmd_word(cmd, 9) = image->size_bytes;
  psp_cmd_word(cmd, 10) = static_cast<u32>(s->mc_addr);
  psp_cmd_word(cmd, 11) = static_cast<u32>(s->mc_addr >> 32);
  psp_cmd_word(cmd, 12) = PSP_TA_SHARED_MEM_SIZE;
  const int r = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  // Later commands and the unload name the application by this session id. It is copied out before
  // the release, while the response still belongs to this command.
  if (!r) ctx->session_id = cmd->resp.session_id;
  psp_release_command(psp);
  return r;
}

// Ends the session on the processor and nothing else. The callers free the shared buffer
// afterwards, since the application may use it until the unload is through.
int ta_unload(psp_context* psp, u32 session_id) {
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_UNLOAD_TA;
  psp_cmd_word(cmd, 7) = session_id;
  const int r = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return r;
}

// Both fields count: a file may name an image of size 0, which leaves a start address but nothing
// to load.
bool has_image(const psp_fw_image& i) { return i.size_bytes && i.start_addr; }

// --- XGMI ---

u8* xgmi_prepare(psp_ta_state* st, u32 command) {
  u8* b = st->xgmi.buf;
  memset(b, 0, TA_XGMI_CLEAR_BYTES);
  put32(b, command);
  return b;
}

// The command id travels twice, in the shared buffer and in the ring command, so callers pass the
// same value here and to xgmi_prepare.
int xgmi_invoke(psp_context* psp, u32 command) {
  return psp_ta_invoke_command(psp, command, psp->xgmi_context.session_id);
}

// Node record: id in bytes 0 to 7, hops in 8, sharing in 9 and the SDMA engine in 12 to 15. Bytes
// 10 and 11 are not written and keep the zero from xgmi_prepare.
void put_node(u8* at, const psp_xgmi_node_info& n, bool sharing_on) {
  put64(at, n.node_id);
  at[8] = n.num_hops;
  at[9] = sharing_on ? 1 : n.is_sharing_enabled;
  put32(at + 12, n.sdma_engine);
}

// Gives 0 when XGMI commands can be sent, and hands the record back through `st`. The lookup
// claims a record for a device that has none, but its buffer is null, so the answer is then
// -EINVAL.
int xgmi_ready(psp_context* psp, psp_ta_state** st) {
  *st = psp_ta_state_of(psp);
  return *st && (*st)->xgmi.buf ? 0 : -EINVAL;
}

// With extended data the peer's own record of this device gets the hop
// count (and a non-zero link count) this device was given.
void mirror_into_peer(psp_context* psp, const psp_xgmi_node_info& node) {
  zeduve_device* adev = psp->adev;
  zeduve_hive_info* hive = zeduve_get_xgmi_hive(adev);
  if (!hive) {
    printk(KERN_WARNING "zeduve: WARNING at %s:%d: no hive\n", __FILE__, __LINE__);
    return;
  }
  // Looks for the member that `node` describes, then for this device in that member's table. If
  // the peer is 2 hops away with 0 links, its entry for this device gets 2 hops and keeps its link
  // count.
  for_each_hive_device(hive, [&](zeduve_device* member) {
    if (member->gmc.xgmi.node_id != node.node_id) return;
    psp_ta_state* peer = psp_ta_state_of(&member->psp);
    if (!peer) return;
    psp_xgmi_topology_info& top = peer->top_info;
    const u32 n = top.num_nodes < TA_XGMI__MAX_CONNECTED_NODES ? top.num_nodes : TA_XGMI__MAX_CONNECTED_NODES;
    for (u32 i = 0; i < n; i++) {
      if (top.nodes[i].node_id != adev->gmc.xgmi.node_id) continue;
      top.nodes[i].num_hops = node.num_hops;
      if (node.num_links) top.nodes[i].num_links = node.num_links;
      break;
    }
  });
  // Balances the reference from zeduve_get_xgmi_hive. The work on the peers is done before it,
  // while the hive is still held.
  zeduve_put_xgmi_hive(hive);
}

// --- RAS ---

int ras_invoke(psp_context* psp, u32 command) {
  zeduve_device* adev = psp->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st || !st->ras.buf) return -EINVAL;
  const int r = psp_ta_invoke_command(psp, command, psp->ras_context.session_id);
  // Once a RAS interrupt has fired the device is in error handling, so the answer in the buffer is
  // not looked at and the submission result stands.
  if (zeduve_ras_intr_triggered()) return r;
  u8* b = st->ras.buf;
  // The version is tested before the submission result, because with another interface the
  // remaining offsets could not be relied on.
  if (get32(b + TA_RAS_IF_VERSION) != 0) {
    printk(KERN_WARNING "[drm] RAS: Unsupported Interface\n");
    return -EINVAL;
  }
  if (r) return r;
  if (b[TA_RAS_OUT_ECC_SWITCH_DISABLED]) {
    printk(KERN_WARNING "zeduve: ECC switch disabled\n");
    // The refusal is written into the status word and the function still returns 0. The caller
    // then gets -EINVAL when it passes that word to psp_ras_status_to_errno.
    put32(b + TA_RAS_STATUS, TA_RAS_STATUS__ERROR_RAS_NOT_AVAILABLE);
  } else if (b[TA_RAS_OUT_REG_ACCESS_BLOCKED]) {
    printk(KERN_WARNING "zeduve: RAS internal register access blocked\n");
  }
  return 0;
}

u8* ras_prepare(psp_ta_state* st, u32 command) {
  u8* b = st->ras.buf;
  memset(b, 0, TA_RAS_CLEAR_BYTES);
  put32(b, command);
  return b;
}

}  // namespace

// Finds the record of a device or claims a free one, so the first call creates it. Search and
// claim happen under one lock, which keeps two callers from taking the same slot. Null comes back
// for a null argument and when the table is full.
psp_ta_state* psp_ta_state_of(psp_context* psp) {
  if (!psp) return nullptr;
  unsigned long flags;
  spin_lock_irqsave(&states_lock, flags);
  psp_ta_state* st = find_state(psp);
  for (int i = 0; !st && i < PSP_TA_MAX_STATES; i++) {
    if (states[i].psp) continue;
    // Clearing first means a claimed record starts with null buffers, whatever the slot held
    // before.
    memset(&states[i], 0, sizeof(states[i]));
    states[i].psp = psp;
    st = &states[i];
  }
  spin_unlock_irqrestore(&states_lock, flags);
  if (!st) printk(KERN_ERR "zeduve: no trusted-application record left\n");
  return st;
}

// Belongs after the applications have been terminated: terminating a loaded one looks its record
// up, and after this call that would claim a fresh, empty one.
void psp_ta_state_release(psp_context* psp) {
  psp_ta_state* st = find_state(psp);
  if (!st) return;
  psp_ta_shared* const buffers[] = {&st->xgmi, &st->ras, &st->rap, &st->securedisplay};
  // The buffers go first, while the slot still carries this psp and nobody else can claim it. The
  // memset below is what makes it free again.
  for (psp_ta_shared* s : buffers) shared_free(s);
  unsigned long flags;
  spin_lock_irqsave(&states_lock, flags);
  memset(st, 0, sizeof(*st));
  spin_unlock_irqrestore(&states_lock, flags);
}

// The result covers the submission alone. An application reports its own outcome in its shared
// buffer, which the caller fills before this call and reads after it.
int psp_ta_invoke_command(psp_context* psp, u32 ta_cmd_id, u32 session_id) {
  psp_cmd_buffer* cmd = psp_acquire_command(psp);
  cmd->cmd_id = GFX_CMD_ID_INVOKE_CMD;
  psp_cmd_word(cmd, 7) = session_id;
  psp_cmd_word(cmd, 8) = ta_cmd_id;
  const int r = psp_submit_command(psp, nullptr, cmd, psp->fence_buf_mc_addr);
  psp_release_command(psp);
  return r;
}

// --- XGMI ---

int psp_xgmi_initialize(psp_context* psp, bool set_extended_data, bool load_ta) {
  if (!psp->ta_fw || !has_image(psp->ta_xgmi)) return -ENOENT;
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st) return -ENOMEM;
  if (load_ta) {
    // The buffer is allocated on first use. A second load keeps it and replaces the session id.
    if (!psp->xgmi_context.initialized) {
      const int r = shared_alloc(psp, &st->xgmi);
      if (r) return r;
    }
    const int r = ta_load(psp, &psp->ta_xgmi, &st->xgmi, &psp->xgmi_context);
    if (r) return r;
    psp->xgmi_context.initialized = true;
  }
  // Catches a call without load_ta for a device whose application was never loaded.
  if (!st->xgmi.buf) return -EINVAL;
  u8* b = xgmi_prepare(st, TA_COMMAND_XGMI__INITIALIZE);
  b[TA_XGMI_FLAG] = set_extended_data ? 1 : 0;
  return xgmi_invoke(psp, TA_COMMAND_XGMI__INITIALIZE);
}

int psp_xgmi_terminate(psp_context* psp) {
  if (!psp->xgmi_context.initialized) return 0;
  zeduve_device* adev = psp->adev;
  // On these chips the unload command is left out. The context is still marked as not initialised
  // and the buffer freed, as on the others.
  const bool keeps_session = adev->asic_type == CHIP_VOVUDARU ||
                             (adev->asic_type == CHIP_DERARERIZ && adev->gmc.xgmi.connected_to_cpu);
  if (!keeps_session) {
    const int r = ta_unload(psp, psp->xgmi_context.session_id);
    // A failed unload leaves the context and the buffer as they were, because the application may
    // still be running on them.
    if (r) return r;
  }
  psp->xgmi_context.initialized = false;
  if (psp_ta_state* st = psp_ta_state_of(psp)) shared_free(&st->xgmi);
  return 0;
}

// The node and hive id queries differ in the command alone. *out is written just on success.
static int xgmi_get_id(psp_context* psp, u32 command, u64* out) {
  psp_ta_state* st;
  if (!out || xgmi_ready(psp, &st)) return -EINVAL;
  (void)xgmi_prepare(st, command);
  const int r = xgmi_invoke(psp, command);
  if (!r) *out = get64(st->xgmi.buf + TA_XGMI_OUT);
  return r;
}

int psp_xgmi_get_node_id(psp_context* psp, u64* node_id) {
  return xgmi_get_id(psp, TA_COMMAND_XGMI__GET_NODE_ID, node_id);
}
int psp_xgmi_get_hive_id(psp_context* psp, u64* hive_id) {
  return xgmi_get_id(psp, TA_COMMAND_XGMI__GET_HIVE_ID, hive_id);
}

// Asks the application for the hop counts between this device and the given nodes, and on one chip
// for the link counts in a second command. `topology` is both input and output: its nodes go out
// with the request and are updated from the answer.
int psp_xgmi_get_topology_info(psp_context* psp, int number_devices, psp_xgmi_topology_info* topology,
                               bool get_extended_data) {
  if (!topology || number_devices < 0 || u32(number_devices) > TA_XGMI__MAX_CONNECTED_NODES) return -EINVAL;
  psp_ta_state* st;
  if (xgmi_ready(psp, &st)) return -EINVAL;
  // Both commands need the full request, and each prepare clears the area, so the input is written
  // again for the second one. By then it includes the hop counts from the first answer.
  auto fill = [&](u32 command) {
    u8* b = xgmi_prepare(st, command);
    b[TA_XGMI_FLAG] = get_extended_data ? 1 : 0;
    put32(b + TA_XGMI_IN_NUM_NODES, u32(number_devices));
    for (int i = 0; i < number_devices; i++)
      put_node(b + TA_XGMI_IN_NODES + TA_XGMI_NODE_BYTES * i, topology->nodes[i], false);
  };
  fill(TA_COMMAND_XGMI__GET_TOPOLOGY_INFO);
  int r = xgmi_invoke(psp, TA_COMMAND_XGMI__GET_TOPOLOGY_INFO);
  if (r) return r;
  const u8* b = st->xgmi.buf;
  // The application's node count indexes the 64-node record.
  const u32 nodes = get32(b + TA_XGMI_OUT);
  if (nodes > TA_XGMI__MAX_CONNECTED_NODES) {
    printk(KERN_ERR "zeduve: XGMI topology of %u nodes refused\n", nodes);
    return -EINVAL;
  }
  topology->num_nodes = nodes;
  for (u32 i = 0; i < nodes; i++) {
    const u8* o = b + TA_XGMI_OUT_NODES + TA_XGMI_NODE_BYTES * i;
    psp_xgmi_node_info& n = topology->nodes[i];
    // A hop count of 0 means no news and keeps the known value. With extended data the id, sharing
    // flag and engine also stay as an earlier plain query set them.
    if (o[8]) n.num_hops = o[8];
    if (!get_extended_data) {
      n.node_id = get64(o);
      n.is_sharing_enabled = o[9];
      n.sdma_engine = get32(o + 12);
    }
  }
  zeduve_device* adev = psp->adev;
  // The link counts need this chip and an XGMI application newer than the given version. Otherwise
  // the query ends here and num_links stays as it was.
  if (adev->asic_type != CHIP_DERARERIZ || psp->ta_xgmi.feature_version <= XGMI_PEER_LINKS_AFTER_VERSION) return 0;
  fill(TA_COMMAND_XGMI__GET_PEER_LINKS);
  r = xgmi_invoke(psp, TA_COMMAND_XGMI__GET_PEER_LINKS);
  if (r) return r;
  for (u32 i = 0; i < topology->num_nodes; i++) {
    psp_xgmi_node_info& n = topology->nodes[i];
    const u8 links = b[TA_XGMI_OUT_NODES + TA_XGMI_NODE_BYTES * i + 8];
    // Extended data adds links to those already known, so it relies on a plain query having set
    // the count before: 2 links from the plain query and 1 more here make 3.
    n.num_links = get_extended_data ? static_cast<u8>(n.num_links + links) : links;
    if (get_extended_data && psp->xgmi_extended_data && n.num_hops) mirror_into_peer(psp, n);
  }
  return 0;
}

// Sends the topology back to the application with sharing turned on for every node. The flag is
// set in the message alone and `topology` is not changed.
int psp_xgmi_set_topology_info(psp_context* psp, int number_devices, psp_xgmi_topology_info* topology) {
  if (!topology || number_devices < 0 || u32(number_devices) > TA_XGMI__MAX_CONNECTED_NODES) return -EINVAL;
  psp_ta_state* st;
  if (xgmi_ready(psp, &st)) return -EINVAL;
  u8* b = xgmi_prepare(st, TA_COMMAND_XGMI__SET_TOPOLOGY_INFO);
  put32(b + TA_XGMI_IN_NUM_NODES, u32(number_devices));
  for (int i = 0; i < number_devices; i++)
    put_node(b + TA_XGMI_IN_NODES + TA_XGMI_NODE_BYTES * i, topology->nodes[i], true);
  return xgmi_invoke(psp, TA_COMMAND_XGMI__SET_TOPOLOGY_INFO);
}

// --- RAS ---

int psp_ras_status_to_errno(u32 status) {
  switch (status) {
    case TA_RAS_STATUS__SUCCESS: return 0;
    case TA_RAS_STATUS__RESET_NEEDED: return -EAGAIN;
    case TA_RAS_STATUS__ERROR_RAS_NOT_AVAILABLE:
      printk(KERN_WARNING "zeduve: RAS WARN: ras function unavailable\n");
      return -EINVAL;
    case TA_RAS_STATUS__ERROR_ASD_READ_WRITE:
      printk(KERN_WARNING "zeduve: RAS WARN: asd read or write failed\n");
      return -EINVAL;
    default:
      printk(KERN_ERR "zeduve: RAS ERROR: ras function failed ret 0x%X\n", static_cast<u32>(-EINVAL));
      return -EINVAL;
  }
}

// Loads the RAS application. There is no separate initialise command: the flags are placed in the
// shared buffer before the load, and the status is read from it afterwards.
int psp_ras_initialize(psp_context* psp) {
  zeduve_device* adev = psp->adev;
  if (zeduve_sriov_vf(adev)) return 0;
  if (!has_image(psp->ta_ras)) {
    printk(KERN_INFO "zeduve: RAS: optional ras ta ucode is not available\n");
    return 0;
  }
  // Done before the load, and its outcome does not matter here, since a changed setting takes
  // effect at the next boot.
  psp_boot_config_exchange(psp);
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st) return -ENOMEM;
  if (!psp->ras_context.initialized) {
    const int r = shared_alloc(psp, &st->ras);
    if (r) return r;
  }
  u8* b = st->ras.buf;
  memset(b, 0, TA_RAS_CLEAR_BYTES);
  if (adev->gmc.xgmi.connected_to_cpu) b[TA_RAS_IN] = 1;   // poison mode
  else b[TA_RAS_IN + 1] = 1;                               // discrete-GPU mode
  const int r = ta_load(psp, &psp->ta_ras, &st->ras, &psp->ras_context);
  u32 status = 0;
  if (!r) {
    status = get32(b + TA_RAS_STATUS);
    // The load can succeed while the application reports a problem. In that case the function
    // returns 0 and does not mark the context, so ras_context.initialized, not the return value,
    // tells whether RAS can be used.
    if (!status) psp->ras_context.initialized = true;
    else printk(KERN_WARNING "zeduve: RAS Init Status: 0x%X\n", status);
  }
  if (r || status) zeduve_ras_fini(adev);
  return r;
}

int psp_ras_terminate(psp_context* psp) {
  if (zeduve_sriov_vf(psp->adev) || !psp->ras_context.initialized) return 0;
  const int r = ta_unload(psp, psp->ras_context.session_id);
  // The buffer is freed only once the unload has succeeded. After a failure the state is kept and
  // the call can be repeated.
  if (!r) {
    psp->ras_context.initialized = false;
    if (psp_ta_state* st = psp_ta_state_of(psp)) shared_free(&st->ras);
  }
  return r;
}

// Turns RAS features on or off for the block described by `features`, which has to hold at least
// TA_RAS_FEATURES_BYTES. Any submission error becomes -EINVAL; otherwise the application's status
// decides.
int psp_ras_enable_features(psp_context* psp, const void* features, bool enable) {
  if (!psp->ras_context.initialized || !features) return -EINVAL;
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st || !st->ras.buf) return -EINVAL;
  const u32 command = enable ? TA_RAS_COMMAND__ENABLE_FEATURES : TA_RAS_COMMAND__DISABLE_FEATURES;
  u8* b = ras_prepare(st, command);
  memcpy(b + TA_RAS_IN, features, TA_RAS_FEATURES_BYTES);
  if (ras_invoke(psp, command)) return -EINVAL;
  return psp_ras_status_to_errno(get32(b + TA_RAS_STATUS));
}

// Asks the application to inject an error. `injection` has to hold at least TA_RAS_INJECT_BYTES,
// as it is copied without a length check.
int psp_ras_trigger_error(psp_context* psp, const void* injection) {
  if (!psp->ras_context.initialized || !injection) return -EINVAL;
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st || !st->ras.buf) return -EINVAL;
  u8* b = ras_prepare(st, TA_RAS_COMMAND__TRIGGER_ERROR);
  memcpy(b + TA_RAS_IN, injection, TA_RAS_INJECT_BYTES);
  const int r = ras_invoke(psp, TA_RAS_COMMAND__TRIGGER_ERROR);
  // An uncorrectable error raised by the injection is what was asked for.
  if (zeduve_ras_intr_triggered()) return 0;
  if (r) return -EINVAL;
  return psp_ras_status_to_errno(get32(b + TA_RAS_STATUS));
}

// --- RAP ---

int psp_rap_invoke(psp_context* psp, u32 ta_cmd_id, u32* status) {
  if (ta_cmd_id != TA_CMD_RAP__INITIALIZE && ta_cmd_id != TA_CMD_RAP__VALIDATE_L0) return -EINVAL;
  if (!psp->rap_context.initialized) return 0;
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st || !st->rap.buf) return -EINVAL;
  // Held from the clearing of the buffer until the status is read, because a second caller would
  // overwrite the command or the answer in between.
  mutex_lock(&st->rap_mutex);
  u8* b = st->rap.buf;
  memset(b, 0, TA_RAP_CLEAR_BYTES);
  put32(b, ta_cmd_id);
  put32(b + 4, 1);
  const int r = psp_ta_invoke_command(psp, ta_cmd_id, psp->rap_context.session_id);
  if (!r && status) *status = get32(b + TA_RAP_STATUS);
  mutex_unlock(&st->rap_mutex);
  return r;
}

int psp_rap_initialize(psp_context* psp) {
  if (zeduve_sriov_vf(psp->adev)) return 0;
  if (!has_image(psp->ta_rap)) {
    printk(KERN_INFO "zeduve: RAP: optional rap ta ucode is not available\n");
    return 0;
  }
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st) return -ENOMEM;
  if (!psp->rap_context.initialized) {
    const int r = shared_alloc(psp, &st->rap);
    if (r) return r;
  }
  int r = ta_load(psp, &psp->ta_rap, &st->rap, &psp->rap_context);
  if (r) return r;
  // The flag and the mutex both have to be ready before the call below: psp_rap_invoke returns 0
  // without sending anything when the flag is unset, and it takes the mutex.
  psp->rap_context.initialized = true;
  mutex_init(&st->rap_mutex, "&psp->rap_context.mutex");
  u32 status = TA_RAP_STATUS__SUCCESS;
  r = psp_rap_invoke(psp, TA_CMD_RAP__INITIALIZE, &status);
  if (!r && status == TA_RAP_STATUS__SUCCESS) return 0;
  (void)ta_unload(psp, psp->rap_context.session_id);
  shared_free(&st->rap);
  psp->rap_context.initialized = false;
  printk(KERN_WARNING "zeduve: RAP TA initialize fail (%d) status %d.\n", r, static_cast<int>(status));
  return r;
}

// Drops the context and the buffer even when the unload fails, and passes the error on. The RAS
// and secure display counterparts keep theirs in that case.
int psp_rap_unload(psp_context* psp) {
  if (!psp->rap_context.initialized) return 0;
  const int r = ta_unload(psp, psp->rap_context.session_id);
  psp->rap_context.initialized = false;
  if (psp_ta_state* st = psp_ta_state_of(psp)) shared_free(&st->rap);
  return r;
}

// --- Secure display ---

int psp_securedisplay_invoke(psp_context* psp, u32 ta_cmd_id) {
  if (!psp->securedisplay_context.initialized) return -EINVAL;
  if (ta_cmd_id != TA_SECUREDISPLAY_COMMAND__QUERY_TA && ta_cmd_id != TA_SECUREDISPLAY_COMMAND__SEND_ROI_CRC)
    return -EINVAL;
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st) return -EINVAL;
  mutex_lock(&st->securedisplay_mutex);
  const int r = psp_ta_invoke_command(psp, ta_cmd_id, psp->securedisplay_context.session_id);
  mutex_unlock(&st->securedisplay_mutex);
  return r;
}

// Loads the application and queries it once to see that it answers. A virtual function or a
// missing image counts as success without an application.
int psp_securedisplay_initialize(psp_context* psp) {
  if (zeduve_sriov_vf(psp->adev)) return 0;
  if (!has_image(psp->ta_securedisplay)) {
    printk(KERN_INFO "zeduve: SECUREDISPLAY: securedisplay ta ucode is not available\n");
    return 0;
  }
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st) return -ENOMEM;
  if (!psp->securedisplay_context.initialized) {
    const int r = shared_alloc(psp, &st->securedisplay);
    if (r) return r;
  }
  int r = ta_load(psp, &psp->ta_securedisplay, &st->securedisplay, &psp->securedisplay_context);
  if (r) return r;
  // Set before the query because psp_securedisplay_invoke refuses to work without it; the failure
  // path below takes it back.
  psp->securedisplay_context.initialized = true;
  mutex_init(&st->securedisplay_mutex, "&psp->securedisplay_context.mutex");
  u8* b = st->securedisplay.buf;
  securedisplay_cmd* cmd;
  psp_prep_securedisplay_cmd_buf(psp, &cmd, TA_SECUREDISPLAY_COMMAND__QUERY_TA);
  r = psp_securedisplay_invoke(psp, TA_SECUREDISPLAY_COMMAND__QUERY_TA);
  // A query that cannot be delivered undoes the load: session, buffer and flag, in that order.
  if (r) {
    (void)psp_securedisplay_unload(psp);
    shared_free(&st->securedisplay);
    psp->securedisplay_context.initialized = false;
    printk(KERN_ERR "zeduve: SECUREDISPLAY TA initialize fail.\n");
    return -EINVAL;
  }
  const u32 status = get32(b + TA_SECUREDISPLAY_STATUS);
  // A query that was delivered but answered with an error is just logged. The application stays
  // loaded and the function returns 0.
  if (status) {
    psp_securedisplay_parse_resp_status(psp, status);
    printk(KERN_ERR "zeduve: SECUREDISPLAY: query securedisplay TA failed. ret 0x%x\n",
           get32(b + TA_SECUREDISPLAY_QUERY_RET));
  }
  return 0;
}

// Sends the unload and changes no state, so the caller clears the flag and frees the buffer. It is
// meant for a loaded application, as the session id is used unchecked.
int psp_securedisplay_unload(psp_context* psp) { return ta_unload(psp, psp->securedisplay_context.session_id); }

int psp_securedisplay_terminate(psp_context* psp) {
  if (!psp->securedisplay_context.initialized) return 0;
  const int r = psp_securedisplay_unload(psp);
  // As with RAS, the flag and the buffer are given up only after a successful unload, so a failed
  // one can be tried again.
  if (!r) {
    psp->securedisplay_context.initialized = false;
    if (psp_ta_state* st = psp_ta_state_of(psp)) shared_free(&st->securedisplay);
  }
  return r;
}

}  // namespace orv
