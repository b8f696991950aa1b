// Replies of the SR-IOV host and of the trusted applications, on the
// machine model: a booted ZEDA20 board whose PSP block (with RAS and secure
// display loaded, and a RAP image) was brought up once.  Each input is:
//   byte 0 % 3 = 0: mailbox.  Byte 1 % 3: VI, AI, NV.  Bytes 2-17: receive
//              words 0-2 and the control word put in place before the
//              receive interrupt; bytes 18-25: the checksum key and
//              init-data version the host answers; byte 26 % 5: the
//              operation (request init, release, request teardown, reset,
//              init data).
//              1: applications.  Byte 1 % 6: the command (node id,
//              topology, set topology, RAS enable, RAS injection, RAP);
//              byte 2: nodes asked; bytes 3-6: the nodes the topology
//              answers; bytes 7-22: RAS status, interface version, flags,
//              RAP status; bytes 23-24: where the rest lands in the shared
//              buffer, over the application's answer.
//              2: the host's PF2VF message.  Byte 1 bit 0: the harness
//              puts the right checksum in (version 1 and 2 places, key 0);
//              bytes 2-1025: the message at +64 KB of the reserved area;
//              the rest: what lies at +66 KB (a retired-page block).  The
//              exchange runs on the booted device with a 256 KB area.
// Nothing may crash, index past the 64-node topology or the 512 retired
// pages, read outside the area, or hang.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "fuzz/model_board.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/psp_model.h"
#include "sim/gpu/sriov_host_model.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;
zeduve_device* booted;
void* area;
constexpr u32 kAreaBytes = 256 * 1024;
const std::string rap_image = sim::fixtures::psp_image("TA-RAP", 256);

void set_up() {
  if (runtime_init("") || i2c_init() || drm_core_init() || drm_sched_fence_slab_init() || zeduve_init()) abort();
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  booted = drm_to_adev(static_cast<drm_device*>(pci_get_drvdata(p)));
  zeduve_bo* area_bo = nullptr;   // create_reserved makes a new buffer only for a null one
  if (zeduve_bo_create_kernel_at(booted, 16u << 20, kAreaBytes, ZEDUVE_GEM_DOMAIN_VRAM, &area_bo, &area)) abort();
  adev = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
  memcpy(static_cast<void*>(adev), booted, sizeof(*adev));
  memset(adev->reg_offset, 0, sizeof(adev->reg_offset));
  memset(adev->irq.client, 0, sizeof(adev->irq.client));
  zeda20_reg_base_init(adev);
  adev->firmware = {};
  adev->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
  adev->psp = {};
  adev->gmc.reported_vram_size = gpu->vram_size();
  if (psp_early_init(adev) || psp_sw_init(adev) || psp_hw_init(adev)) abort();
  psp_context* psp = &adev->psp;
  psp->ta_rap = {1, 1, u32(rap_image.size()), reinterpret_cast<const u8*>(rap_image.data())};
  gpu->psp()->ta_script().rap_status = 1;
  if (psp_rap_initialize(psp) || psp_xgmi_initialize(psp, false, true)) abort();
  adev->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF | ZEDUVE_SRIOV_CAPS_RUNTIME;
}

u32 word(const uint8_t* d, size_t size, size_t at) {
  u32 v = 0;
  for (size_t i = 0; i < 4 && at + i < size; i++) v |= u32(d[at + i]) << (8 * i);
  return v;
}

void mailbox(const uint8_t* d, size_t size) {
  using Gen = sim::SriovHostModel::Gen;
  const int g = d[1] % 3;
  static const u32 chips[] = {CHIP_VIVUR, CHIP_ZEDA20, CHIP_ZIZA10};
  adev->asic_type = chips[g];
  const u32 base = adev->reg_offset[NBIO_HWIP][0][2];
  sim::SriovHostModel& host = sim::SriovHostModel::attach(*gpu, g == 0 ? Gen::Vi : g == 1 ? Gen::Ai : Gen::Nv, base);
  zeduve_mailbox* mb = zeduve_mailbox_of(adev);
  if (g == 0) xgpu_vi_mailbox_set_irq_funcs(adev);
  else if (g == 1) xgpu_ai_mailbox_set_irq_funcs(adev);
  else xgpu_nv_mailbox_set_irq_funcs(adev);
  INIT_WORK(&mb->flr_work, [](work_struct*) {});
  const u32 rcv0 = g == 0 ? 0x14CC : g == 1 ? base + 0x13A : 0xE5A;
  const u32 ctrl = g == 0 ? 0x14D0 : g == 1 ? base + 0x13E : 0xE5E;
  gpu->regs().poke(4 * rcv0, word(d, size, 2));
  gpu->regs().poke(4 * (rcv0 + 1), word(d, size, 6));
  gpu->regs().poke(4 * (rcv0 + 2), word(d, size, 10));
  gpu->regs().poke(4 * ctrl, word(d, size, 14));
  int32_t saved = zeduve_gpu_recovery;
  zeduve_gpu_recovery = d[1] & 0x80 ? 0 : -1;
  (void)mb->rcv_irq.funcs->process(adev, &mb->rcv_irq, nullptr);
  zeduve_gpu_recovery = saved;
  (void)cancel_work_sync(&mb->flr_work);
  host.checksum_key = word(d, size, 18);
  host.init_data_ver = word(d, size, 22);
  const zeduve_virt_ops* ops = xgpu_virt_ops_of_chip(adev->asic_type);
  switch (size > 26 ? d[26] % 5 : 0) {
    case 0: (void)ops->req_full_gpu(adev, true); break;
    case 1: (void)ops->rel_full_gpu(adev, true); break;
    case 2: (void)ops->req_full_gpu(adev, false); break;
    case 3: (void)ops->reset_gpu(adev); break;
    default:
      if (ops->req_init_data) (void)ops->req_init_data(adev);
      break;
  }
}

void applications(const uint8_t* d, size_t size) {
  psp_context* psp = &adev->psp;
  sim::PspModel::TaScript& s = gpu->psp()->ta_script();
  s.topology_nodes = int32_t(word(d, size, 3));
  s.ras_status = word(d, size, 7);
  s.ras_if_version = d[11 % size] & 1 ? word(d, size, 11) : 0;
  s.ras_ecc_switch_disabled = size > 15 ? d[15] & 1 : 0;
  s.ras_reg_access_blocked = size > 15 ? d[15] & 2 : 0;
  s.rap_status = word(d, size, 19);
  s.reply_at = size > 24 ? (u32(d[23]) | u32(d[24]) << 8) % 0x4000 : 0;
  s.reply.assign(size > 25 ? d + 25 : d, d + size);
  psp_xgmi_topology_info top{};
  const int asked = size > 2 ? d[2] % 66 : 0;
  top.num_nodes = u32(asked);
  u64 id;
  u8 record[TA_RAS_FEATURES_BYTES] = {};
  u32 status;
  switch (d[1] % 6) {
    case 0: (void)psp_xgmi_get_node_id(psp, &id); break;
    case 1:
      // A refused request leaves the record as it was (the count asked);
      // an answered one never holds more nodes than the record has room for.
      if (psp_xgmi_get_topology_info(psp, asked, &top, d[1] & 0x40) == 0 &&
          top.num_nodes > TA_XGMI__MAX_CONNECTED_NODES)
        abort();
      break;
    case 2: (void)psp_xgmi_set_topology_info(psp, asked, &top); break;
    case 3: (void)psp_ras_enable_features(psp, record, d[1] & 0x40); break;
    case 4: (void)psp_ras_trigger_error(psp, record); break;
    default: (void)psp_rap_invoke(psp, 2, &status); break;
  }
  s.reply.clear();
}

// The booted device as a virtual function for one exchange.
void pf2vf(const uint8_t* d, size_t size) {
  u8* a = static_cast<u8*>(area);
  memset(a, 0, kAreaBytes);
  const size_t msg = size - 2 < ZEDUVE_VIRT_MSG_MAX ? size - 2 : ZEDUVE_VIRT_MSG_MAX;
  u8* m = a + ZEDUVE_VIRT_PF2VF_OFFSET;
  memcpy(m, d + 2, msg);
  const size_t rest = size - 2 - msg;
  const size_t room = kAreaBytes - 66 * 1024;
  memcpy(a + 66 * 1024, d + 2 + msg, rest < room ? rest : room);
  if (d[1] & 1) {
    const u32 version = word(m, 8, 4);
    const u32 at = version == 1 ? PF2VF_V1_CHECKSUM : PF2VF_V2_CHECKSUM;
    memset(m + at, 0, 4);
    const u32 n = word(m, 4, 0) < ZEDUVE_VIRT_MSG_MAX ? word(m, 4, 0) : ZEDUVE_VIRT_MSG_MAX;
    const u32 sum = zeduve_virt_checksum(m, n, 0, 0);
    for (int i = 0; i < 4; i++) m[at + i] = u8(sum >> (8 * i));
  }
  const u32 caps = booted->virt.caps;
  booted->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
  booted->mman.fw_vram_usage_va = area;
  booted->mman.fw_vram_usage_size = kAreaBytes;
  zeduve_virt_exchange_data(booted);
  if (booted->virt.virt_eh_data && booted->virt.virt_eh_data->count > ZEDUVE_VIRT_MAX_RETIRED_PAGES) abort();
  zeduve_virt_release_ras_err_handler_data(booted);
  booted->mman.fw_vram_usage_va = nullptr;
  booted->mman.fw_vram_usage_size = 0;
  booted->virt.pf2vf = booted->virt.vf2pf = nullptr;
  booted->virt.vf2pf_update_interval_ms = 0;
  booted->virt.caps = caps;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x66A0, "zeda20", &gpu, true);   // ZEDA20
  machine->run_kernel(set_up);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  machine->run_kernel([&] {
    if (data[0] % 3 == 0) mailbox(data, size);
    else if (data[0] % 3 == 1) applications(data, size);
    else pf2vf(data, size);
  });
  return 0;
}
