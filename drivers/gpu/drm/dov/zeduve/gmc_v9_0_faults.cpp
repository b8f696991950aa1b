// GMC 9 fault reports: the VM-fault interrupt (address, retry filter, the
// printed block with the client names of each hub), the VM-fault and ECC
// interrupt states.
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"
#include "include/kernel/printk.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"

namespace orv {

using namespace regs;

namespace {

struct client_row {
  u16 id;
  const char* read;
  const char* write;
};
struct client_table {
  const client_row* rows;
  u32 count;
  u32 size;   // ids below it are in the table
};

#define B(i, n) {i, n, n}
constexpr client_row kZeda10[] = {
    B(0, "MP0"), B(1, "UVD"), B(2, "UVDU"), {3, "HDP", "DBGU0"}, {4, nullptr, "HDP"}, {5, nullptr, "XDP"},
    {13, "UTCL2", nullptr}, B(14, "OSS"), {15, "SDMA1", "SDMA0"}, B(32, "VCE0"), B(33, "VCE0U"), B(34, "XDMA"),
    B(35, "DCE"), {36, "MP1", "DCEDWB"}, {37, nullptr, "MP1"}, {38, nullptr, "DBGU1"}, {46, "SDMA0", "SDMA1"}};
constexpr client_row kZeda12[] = {
    B(0, "MP0"), B(1, "VCE0"), B(2, "VCE0U"), {3, "HDP", "DBGU0"}, {4, nullptr, "HDP"}, {5, nullptr, "XDP"},
    {13, "UTCL2", nullptr}, B(14, "OSS"), {15, "SDMA1", "SDMA0"}, B(32, "DCE"), {33, "XDMA", "DCEDWB"},
    {34, "UVD", "XDMA"}, {35, "UVDU", "UVD"}, {36, "MP1", "UVDU"}, {37, nullptr, "MP1"}, {38, nullptr, "DBGU1"},
    {47, "SDMA0", "SDMA1"}};
constexpr client_row kZeda20[] = {
    B(0, "XDMA"), B(1, "DCE"), {2, "VCE0", "DCEDWB"}, {3, "VCE0U", "VCE0"}, {4, "UVD", "VCE0U"},
    {5, "UVD1U", "UVD1"}, {6, nullptr, "UVD1U"}, {7, nullptr, "DBGU0"}, {8, nullptr, "XDP"}, B(13, "OSS"),
    B(14, "HDP"), B(15, "SDMA0"), B(32, "UVD"), B(33, "UVDU"), {34, "MP1", "DBGU1"}, {35, "MP0", "MP1"},
    {36, nullptr, "MP0"}, {44, "UTCL2", nullptr}, B(46, "SDMA1")};
constexpr client_row kDaded[] = {
    B(0, "MP1"), B(1, "MP0"), B(2, "VCN"), B(3, "VCNU"), B(4, "HDP"), {5, "DCE", "XDP"}, {6, nullptr, "DBGU0"},
    {7, nullptr, "DCE"}, {8, nullptr, "DCEDWB0"}, {9, nullptr, "DCEDWB1"}, {13, "UTCL2", nullptr},
    {19, "TLS", nullptr}, B(26, "OSS"), B(27, "SDMA0")};
constexpr client_row kVazezi[] = {
    B(0, "MP1"), B(1, "MP0"), B(2, "HDP"), {3, nullptr, "XDP"}, {4, "DCEDMC", nullptr}, {5, "DCEVGA", nullptr},
    {6, nullptr, "DBGU0"}, {7, nullptr, "DCEDMC"}, {8, nullptr, "DCEVGA"}, {9, nullptr, "DCEDWB"},
    {13, "UTCL2", nullptr}, {19, "TLS", nullptr}, B(26, "OSS"), B(27, "SDMA0"), B(28, "VCN"), B(29, "VCNU"),
    B(30, "JPEG")};
constexpr client_row kVovudaru[] = {
    B(0, "DBGU1"), B(1, "XDP"), B(2, "MP1"), B(14, "HDP"), B(171, "JPEG"), B(172, "VCN"), B(173, "VCNU"),
    B(203, "JPEG1"), B(204, "VCN1"), B(205, "VCN1U"), B(256, "SDMA0"), B(257, "SDMA1"), B(258, "SDMA2"),
    B(259, "SDMA3"), B(260, "SDMA4"), B(261, "SDMA5"), B(262, "SDMA6"), B(263, "SDMA7"), B(384, "OSS")};
constexpr client_row kDerareriz[] = {
    B(2, "MP1"), B(3, "MP0"), B(33, "DBGU_IO0"), B(34, "DBGU_IO2"), B(36, "MPIO"), B(107, "JPEG0"),
    B(108, "VCN0"), B(109, "VCNU0"), B(139, "JPEG1"), B(140, "VCN1"), B(141, "VCNU1"), B(161, "XDP"),
    B(174, "HDP"), B(256, "SDMA0"), B(257, "SDMA1"), B(258, "SDMA2"), B(259, "SDMA3"), B(260, "SDMA4"),
    B(384, "OSS")};
#undef B

template <size_t N>
constexpr client_table table(const client_row (&r)[N], u32 size) { return {r, N, size}; }

client_table mmhub_table(u32 asic) {
  switch (asic) {
    case CHIP_ZEDA10: return table(kZeda10, 47);
    case CHIP_ZEDA12: return table(kZeda12, 48);
    case CHIP_ZEDA20: return table(kZeda20, 47);
    case CHIP_DADED: return table(kDaded, 28);
    case CHIP_VAZEZI: return table(kVazezi, 31);
    case CHIP_VOVUDARU: return table(kVovudaru, 385);
    case CHIP_DERARERIZ: return table(kDerareriz, 385);
    default: return {nullptr, 0, 0};
  }
}

constexpr const char* kGfxClients[13] = {"CB",  "DB",  "IA",          "WD",          "CPF", "CPC", "CPG",
                                         "RLC", "TCP", "SQC (inst)", "SQC (data)", "SQG", "PA"};

const char* hub_name(u32 hub) { return hub == ZEDUVE_MMHUB_0 ? "mmhub0" : hub == ZEDUVE_MMHUB_1 ? "mmhub1" : "gfxhub0"; }

}  // namespace

const char* gmc_v9_0_mmhub_client_name(u32 asic_type, u32 cid, u32 rw) {
  const client_table t = mmhub_table(asic_type);
  if (cid >= t.size) return "unknown";
  for (u32 i = 0; i < t.count; ++i)
    if (t.rows[i].id == cid) {
      const char* n = rw ? t.rows[i].write : t.rows[i].read;
      return n ? n : "unknown";
    }
  return "unknown";
}

int gmc_v9_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  const u64 addr = static_cast<u64>(entry->src_data[0]) << 12 | static_cast<u64>(entry->src_data[1] & 0xF) << 44;
  const bool retry = entry->src_data[1] & 0x80;
  if (retry) {
    if (entry->ih != &adev->irq.ih_soft) {
      if (zeduve_gmc_fault_seen(adev, addr, static_cast<u16>(entry->pasid), entry->timestamp)) return 1;
      if (entry->ih == &adev->irq.ih) {
        zeduve_irq_delegate(adev, entry, 8);
        return 1;
      }
    }
    if (zeduve_vm_handle_fault(adev, entry->pasid, addr)) return 1;
  }
  u32 hub_index;
  if (entry->client_id == ZEDUVE_IRQ_CLIENTID_VMC) hub_index = ZEDUVE_MMHUB_0;
  else if (entry->client_id == ZEDUVE_IRQ_CLIENTID_VMC1) hub_index = ZEDUVE_MMHUB_1;
  else hub_index = ZEDUVE_GFXHUB_0;
  const zeduve_vmhub* hub = &adev->vmhub[hub_index];

  zeduve_task_info task = {};
  zeduve_vm_get_task_info(adev, entry->pasid, &task);
  printk(KERN_ERR "zeduve: [%s] %s page fault (src_id:%u ring:%u vmid:%u pasid:%u, for process %s pid %d thread %s pid %d)\n",
         hub_name(hub_index), retry ? "retry" : "no-retry", entry->src_id, entry->ring_id, entry->vmid, entry->pasid,
         task.process_name, task.tgid, task.task_name, task.pid);
  const u32 client = entry->client_id < ZEDUVE_IRQ_CLIENTID_MAX ? entry->client_id : 0;
  printk(KERN_ERR "zeduve:   in page starting at address 0x%016llx from IH client 0x%x (%s)\n",
         static_cast<unsigned long long>(addr), entry->client_id, zeduve_ih_clientid_name[client]);

  if (zeduve_sriov_vf(adev)) return 0;
  // The GFX hub of the older chips latches the status on a first read.
  if (entry->vmid_src == 0 && hub_index == ZEDUVE_GFXHUB_0 && adev->asic_type < CHIP_DERARERIZ)
    (void)RREG32(hub->l2_fault_status);
  const u32 status = RREG32(hub->l2_fault_status);
  WREG32(hub->l2_fault_cntl, RREG32(hub->l2_fault_cntl) | 1u);
  printk(KERN_ERR "zeduve: VM_L2_PROTECTION_FAULT_STATUS:0x%08X\n", status);

  const u32 cid = (status >> 9) & 0x1FF, rw = (status >> 18) & 1;
  const char* name = hub_index == ZEDUVE_GFXHUB_0 ? (cid < 13 ? kGfxClients[cid] : "unknown")
                                                   : gmc_v9_0_mmhub_client_name(adev->asic_type, cid, rw);
  printk(KERN_ERR "zeduve: \t Faulty UTCL2 client ID: %s (0x%x)\n", name, cid);
  printk(KERN_ERR "zeduve: \t MORE_FAULTS: 0x%lx\n", static_cast<unsigned long>(status & 1));
  printk(KERN_ERR "zeduve: \t WALKER_ERROR: 0x%lx\n", static_cast<unsigned long>((status >> 1) & 7));
  printk(KERN_ERR "zeduve: \t PERMISSION_FAULTS: 0x%lx\n", static_cast<unsigned long>((status >> 4) & 0xF));
  printk(KERN_ERR "zeduve: \t MAPPING_ERROR: 0x%lx\n", static_cast<unsigned long>((status >> 8) & 1));
  printk(KERN_ERR "zeduve: \t RW: 0x%x\n", rw);
  return 0;
}

int gmc_v9_0_vm_fault_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (state > 1) return 0;
  for (u32 j = 0; j < adev->vmhub_count; ++j) {
    const zeduve_vmhub* hub = &adev->vmhub[j];
    for (u32 i = 0; i < VMHUB_CONTEXTS; ++i) {
      const u32 reg = hub->ctx0_cntl + i * hub->ctx_stride;
      u32 v = RREG32(reg);
      v = state ? v | VM_CTX_CNTL_FAULT_INTERRUPTS : v & ~VM_CTX_CNTL_FAULT_INTERRUPTS;
      WREG32(reg, v);
    }
  }
  return 0;
}

int gmc_v9_0_ecc_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32, u32 state) {
  if (adev->asic_type != CHIP_ZEDA10 && adev->asic_type != CHIP_ZEDA12) return 0;
  if (state > 1) return 0;
  static constexpr u32 kBases[] = {umc_mmECC_CTRL0, umc_mmECC_CTRL_MASK0};
  for (u32 base : kBases)
    for (u32 u = 0; u < 8; ++u)
      for (u32 c = 0; c < 4; ++c) {
        const u32 reg = base + u * UMC_INSTANCE_STRIDE + c * UMC_CHANNEL_STRIDE;
        u32 v = RREG32(reg);
        v = state ? v | 0x7Fu : v & ~0x7Fu;
        WREG32(reg, v);
      }
  return 0;
}

}  // namespace orv
