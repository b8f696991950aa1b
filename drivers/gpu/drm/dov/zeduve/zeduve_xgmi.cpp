// XGMI hives: the driver-wide hive list, joining and leaving a hive, the
// topology exchange with the security processor's XGMI application, hop
// and link counts, hive-relative addresses and the PCS link errors.
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"

namespace orv {

namespace {

// The driver-wide hive list and its mutex.
constinit list_head hive_list = {&hive_list, &hive_list};
// The mutex is held over both the search and the insertion of a new record, so two devices with
// the same hive id cannot both miss and create one each.
DEFINE_MUTEX(hive_list_lock);

constexpr int kPstateUnknown = 2;
constexpr int kHiReqCountInit = 4;

// Runs when the last kobject reference is dropped. The record must already be off hive_list by
// then, because the lookup walks that list without checking whether an entry is alive;
// zeduve_xgmi_remove_device unlinks it before giving up the list's reference.
void hive_release(kobject* kobj) {
  zeduve_hive_info* hive = container_of(kobj, zeduve_hive_info, kobj);
  mutex_destroy(&hive->hive_lock);
  kfree(hive);
}

constexpr kobj_type kHiveType = {.release = hive_release, .sysfs_ops = nullptr};

// Points into the security processor state itself, so writes through the result change the table
// that is later sent. Null means the device has no such state, and callers turn that into an error
// code.
psp_xgmi_topology_info* topology_of(zeduve_device* adev) {
  psp_ta_state* st = psp_ta_state_of(&adev->psp);
  return st ? &st->top_info : nullptr;
}

// Entries without a version are passed over before their type is read. Joining uses the answer to
// choose between ids from the security processor and fixed ones.
bool has_psp_block(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; i++)
    if (adev->ip_blocks[i].version && adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_PSP) return true;
  return false;
}

// The PCS status registers of each chip (indirect PCIe space).
constexpr u32 kZeda20Xgmi[] = {0x11AF0210, 0x11BF0210};
constexpr u32 kZeda20Wafl[] = {0x11CF0210, 0x11DF0210};
constexpr u32 kVovudaruXgmi[] = {0x11AF0210, 0x11BF0210, 0x11FF0210, 0x120F0210, 0x121F0210, 0x122F0210};
constexpr u32 kVovudaruWafl[] = {0x11CF0210, 0x11DF0210};
constexpr u32 kDerarerizXgmi[] = {0x11A01210, 0x11B01210, 0x11C01210, 0x11D01210, 0x11E01210, 0x11F01210,
                                  0x12001210, 0x12101210, 0x11A0020C, 0x11B0020C, 0x11C0020C, 0x11D0020C,
                                  0x11E0020C, 0x11F0020C, 0x1200020C, 0x1210020C};
constexpr u32 kDerarerizWafl[] = {0x12200210, 0x12300210};
// The first eight Derareriz registers are the ones a reset clears.
constexpr u32 kDerarerizResetXgmi = 8;

// The pointers lose the array lengths, so the counts must be kept equal to the tables above; a
// count that is too large would access registers past the table's end.
struct PcsRegs {
  const u32* xgmi;
  u32 xgmi_count;
  const u32* wafl;
  u32 wafl_count;
};

// On false the output is left unset, so a caller must not read it.
bool pcs_regs_of(u32 chip, PcsRegs* r) {
  switch (chip) {
    case CHIP_ZEDA20: *r = {kZeda20Xgmi, 2, kZeda20Wafl, 2}; return true;
    case CHIP_VOVUDARU: *r = {kVovudaruXgmi, 6, kVovudaruWafl, 2}; return true;
    case CHIP_DERARERIZ: *r = {kDerarerizXgmi, 16, kDerarerizWafl, 2}; return true;
    default: return false;
  }
}

// Holds a bit position, not a mask. Positions missing from the table, such as 2 to 4 and 14, are
// neither logged nor counted.
struct PcsField {
  u32 bit;
  const char* name;
};
constexpr PcsField kPcsFields[] = {
    {0, "DataLossErr"},          {1, "TrainingErr"},           {5, "CRCErr"},
    {6, "BERExceededErr"},       {7, "TxMetaDataErr"},         {8, "ReplayBufParityErr"},
    {9, "DataParityErr"},        {10, "ReplayFifoOverflowErr"}, {11, "ReplayFifoUnderflowErr"},
    {12, "ElasticFifoOverflowErr"}, {13, "DeskewErr"},         {15, "DataStartupLimitErr"},
    {16, "FCInitTimeoutErr"},    {17, "RecoveryTimeoutErr"},   {18, "ReadySerialTimeoutErr"},
    {19, "ReadySerialAttemptErr"}, {20, "RecoveryAttemptErr"}, {21, "RecoveryRelockAttemptErr"},
};

// The context pointer is tested first, so the feature mask only matters once a RAS context exists.
bool xgmi_ras_enabled(zeduve_device* adev) {
  return adev->ras_context && (adev->ras_features & (1u << ZEDUVE_RAS_BLOCK_XGMI_WAFL));
}

}  // namespace

// Looks the hive up by id and creates it on first use. The caller owns one reference on the result
// and gives it back with zeduve_put_xgmi_hive, unless it keeps it as the device's own, as joining
// does.
zeduve_hive_info* zeduve_get_xgmi_hive(zeduve_device* adev) {
  if (!adev->gmc.xgmi.hive_id) return nullptr;
  // A joined device has its record cached and holds a reference on it, so this path needs neither
  // the list nor its mutex.
  if (zeduve_hive_info* hive = adev->gmc.xgmi.hive) {
    kobject_get(&hive->kobj);
    return hive;
  }
  mutex_lock(&hive_list_lock);
  zeduve_hive_info* hive = nullptr;
  for (list_head* p = hive_list.next; p != &hive_list; p = p->next) {
    zeduve_hive_info* h = container_of(p, zeduve_hive_info, node);
    if (h->hive_id == adev->gmc.xgmi.hive_id) {
      hive = h;
      break;
    }
  }
  if (!hive) {
    hive = static_cast<zeduve_hive_info*>(kzalloc(sizeof(*hive), GFP_KERNEL));
    if (!hive) {
      printk(KERN_ERR "zeduve: XGMI: allocation failed\n");
      mutex_unlock(&hive_list_lock);
      return nullptr;
    }
    // The mutex must be ready before the kobject is set up, because a failed kobject_init_and_add
    // ends in hive_release, which destroys that mutex.
    mutex_init(&hive->hive_lock, "&hive->hive_lock");
    kobject* parent = adev->dev ? &adev->dev->kobj : nullptr;
    if (kobject_init_and_add(&hive->kobj, &kHiveType, parent, "%s", "xgmi_hive_info")) {
      printk(KERN_ERR "zeduve: XGMI: failed initializing kobject for xgmi hive\n");
      kobject_put(&hive->kobj);   // frees the record
      mutex_unlock(&hive_list_lock);
      return nullptr;
    }
    hive->hive_id = adev->gmc.xgmi.hive_id;
    INIT_LIST_HEAD(&hive->device_list);
    INIT_LIST_HEAD(&hive->node);
    zeduve_task_barrier_init(&hive->tb);
    hive->pstate = kPstateUnknown;
    hive->hi_req_gpu = nullptr;
    hive->hi_req_count = kHiReqCountInit;
    list_add_tail(&hive->node, &hive_list);   // the list's reference is the first one
  }
  // This reference is the caller's. A new record therefore leaves here with two, the list's and
  // the caller's, while a found one just gains one.
  kobject_get(&hive->kobj);
  mutex_unlock(&hive_list_lock);
  return hive;
}

void zeduve_put_xgmi_hive(zeduve_hive_info* hive) {
  if (hive) kobject_put(&hive->kobj);
}

// Taking and dropping the reference leaves the count as it was. A null hive is fine, since the put
// ignores it.
int zeduve_xgmi_set_pstate(zeduve_device* adev, int) {
  zeduve_put_xgmi_hive(zeduve_get_xgmi_hive(adev));
  return 0;   // p-state switching is off
}

// The count sent is hive->number_devices, so joining has to raise it before calling this. A device
// without a topology table reports -ENOMEM through the same log line as a failed send.
int zeduve_xgmi_update_topology(zeduve_hive_info* hive, zeduve_device* adev) {
  psp_xgmi_topology_info* top = topology_of(adev);
  const int r = top ? psp_xgmi_set_topology_info(&adev->psp, hive->number_devices, top) : -ENOMEM;
  if (r)
    printk(KERN_ERR "zeduve: XGMI: Set topology failure on device %llx, hive %llx, ret %d\n",
           static_cast<unsigned long long>(adev->gmc.xgmi.node_id),
           static_cast<unsigned long long>(adev->gmc.xgmi.hive_id), r);
  return r;
}

namespace {

// Step 4 of joining: every listed device learns the new node and sends its
// topology, then each topology is fetched (and again with extended data).
int exchange_topology(zeduve_hive_info* hive, zeduve_device* adev) {
  // The list walk has no early exit, so the callbacks share r: after the first failure the
  // remaining calls return at once and that first error is what the caller gets.
  int r = 0;
  const int count = hive->number_devices;
  for_each_hive_device(hive, [&](zeduve_device* dev) {
    if (r) return;
    psp_xgmi_topology_info* top = topology_of(dev);
    if (!top) {
      r = -ENOMEM;
      return;
    }
    // The joining device has filled its own table already; the others get it appended. With a
    // count of 3 the new node goes to nodes[2] and num_nodes becomes 3. The range test keeps count
    // - 1 inside the hive limit.
    if (dev != adev && count >= 1 && count <= ZEDUVE_MAX_HIVE_DEVICES) {
      top->nodes[count - 1].node_id = adev->gmc.xgmi.node_id;
      top->num_nodes = static_cast<u32>(count);
    }
    r = zeduve_xgmi_update_topology(hive, dev);
  });
  if (r) return r;
  // Fetching is a separate pass after the sends, so no topology is read back before every listed
  // device has been told about the new node.
  auto fetch_all = [&](bool extended) {
    for_each_hive_device(hive, [&](zeduve_device* dev) {
      if (r) return;
      psp_xgmi_topology_info* top = topology_of(dev);
      r = top ? psp_xgmi_get_topology_info(&dev->psp, count, top, extended) : -ENOMEM;
      if (r)
        printk(KERN_ERR "zeduve: XGMI: Get topology %sfailure on device %llx, hive %llx, ret %d\n",
               extended ? "for extended data " : "", static_cast<unsigned long long>(dev->gmc.xgmi.node_id),
               static_cast<unsigned long long>(dev->gmc.xgmi.hive_id), r);
    });
  };
  // Moves the session of each listed device to the extended data partition, or back to the normal
  // one.
  auto reopen_all = [&](bool extended) {
    for_each_hive_device(hive, [&](zeduve_device* dev) {
      if (r) return;
      r = psp_xgmi_initialize(&dev->psp, extended, false);
      if (r)
        printk(KERN_ERR "zeduve: XGMI: Failed to initialize xgmi session for data partition %i\n",
               extended ? 1 : 0);
    });
  };
  fetch_all(false);
  // The joining device alone decides whether the extended pass runs for the whole hive.
  if (r || !adev->psp.xgmi_extended_data) return r;
  // The order matters: the sessions switch to the extended partition, the data is fetched there,
  // and then they return to the normal partition for later calls.
  reopen_all(true);
  if (!r) fetch_all(true);
  if (!r) reopen_all(false);
  return r;
}

}  // namespace

// Obtains the ids, finds or creates the hive, links the device under the hive lock and exchanges
// topologies. The cached hive pointer is set only after all of that has worked, so a failed join
// leaves it untouched.
int zeduve_xgmi_add_device(zeduve_device* adev) {
  if (!adev->gmc.xgmi.supported) return 0;
  const bool use_psp = !adev->gmc.xgmi.pending_reset && has_psp_block(adev);
  int r;
  if (use_psp) {
    r = psp_xgmi_initialize(&adev->psp, false, true);
    if (r) {
      printk(KERN_ERR "zeduve: XGMI: Failed to initialize xgmi session\n");
      return r;
    }
    r = psp_xgmi_get_hive_id(&adev->psp, &adev->gmc.xgmi.hive_id);
    if (r) {
      printk(KERN_ERR "zeduve: XGMI: Failed to get hive id\n");
      return r;
    }
    r = psp_xgmi_get_node_id(&adev->psp, &adev->gmc.xgmi.node_id);
    if (r) {
      printk(KERN_ERR "zeduve: XGMI: Failed to get node id\n");
      return r;
    }
  } else {
    // Without the security processor, or with a reset pending, devices share hive id 16. It is
    // nonzero, so the lookup does not take it for "no hive". A node index of 3 gives node id 19.
    adev->gmc.xgmi.hive_id = 16;
    adev->gmc.xgmi.node_id = adev->gmc.xgmi.node_index + 16;
  }

  // The reference taken here becomes the device's own on success and is dropped on failure.
  zeduve_hive_info* hive = zeduve_get_xgmi_hive(adev);
  if (!hive) {
    printk(KERN_ERR "zeduve: XGMI: node 0x%llx, can not match hive 0x%llx in the hive list.\n",
           static_cast<unsigned long long>(adev->gmc.xgmi.node_id),
           static_cast<unsigned long long>(adev->gmc.xgmi.hive_id));
    return -EINVAL;
  }

  mutex_lock(&hive->hive_lock);
  psp_xgmi_topology_info* top = topology_of(adev);
  // The limit is tested before linking: with 64 devices listed, the next one gets -EINVAL and the
  // list stays as it was.
  if (!top || hive->number_devices >= ZEDUVE_MAX_HIVE_DEVICES) {
    r = top ? -EINVAL : -ENOMEM;
  } else {
    r = 0;
    // Linking comes before the table is filled, so the walk below includes this device, as the
    // last entry.
    list_add_tail(&adev->gmc.xgmi.head, &hive->device_list);
    int count = 0;
    for_each_hive_device(hive, [&](zeduve_device* dev) { top->nodes[count++].node_id = dev->gmc.xgmi.node_id; });
    top->num_nodes = static_cast<u32>(count);
    {
      irq_masked masked;
      hive->number_devices = count;
    }
    // The barrier's task count follows the device list: one task is added per join, and taken off
    // again on a failed join or on leaving.
    zeduve_task_barrier_add_task(&hive->tb);
    if (use_psp) r = exchange_topology(hive, adev);
    // The attribute nodes "xgmi_device_id" and "xgmi_error" and the link
    // "node%d": this system makes no file nodes for them.
    if (r) {
      // A device that could not join does not stay on the hive's list,
      // where the reset paths would still find it.
      list_del_init(&adev->gmc.xgmi.head);
      irq_masked masked;
      hive->number_devices--;
      zeduve_task_barrier_rem_task(&hive->tb);
    }
  }
  mutex_unlock(&hive->hive_lock);

  if (!r) {
    adev->gmc.xgmi.hive = hive;
    printk(KERN_INFO "zeduve: XGMI: Add node %d, hive 0x%llx.\n", static_cast<int>(adev->gmc.xgmi.node_index),
           static_cast<unsigned long long>(adev->gmc.xgmi.hive_id));
  } else {
    zeduve_put_xgmi_hive(hive);
    printk(KERN_ERR "zeduve: XGMI: Failed to add node %d, hive 0x%llx ret: %d\n",
           static_cast<int>(adev->gmc.xgmi.node_index), static_cast<unsigned long long>(adev->gmc.xgmi.hive_id), r);
  }
  return r;
}

int zeduve_xgmi_remove_device(zeduve_device* adev) {
  zeduve_hive_info* hive = adev->gmc.xgmi.hive;
  if (!adev->gmc.xgmi.supported || !hive) return -EINVAL;
  mutex_lock(&hive->hive_lock);
  zeduve_task_barrier_rem_task(&hive->tb);
  // The hive can outlive this device, so it must not keep a pointer to it.
  if (hive->hi_req_gpu == adev) hive->hi_req_gpu = nullptr;
  list_del_init(&adev->gmc.xgmi.head);
  mutex_unlock(&hive->hive_lock);
  // Only the device's reference goes here. The list still holds one, which keeps the record valid
  // for the count below.
  zeduve_put_xgmi_hive(hive);
  adev->gmc.xgmi.hive = nullptr;
  bool last;
  {
    irq_masked masked;
    last = --hive->number_devices == 0;
  }
  if (last) {
    // The record is unlinked under the list mutex before the list's reference is dropped; the
    // other way round, a lookup could reach a freed record.
    mutex_lock(&hive_list_lock);
    list_del_init(&hive->node);
    mutex_unlock(&hive_list_lock);
    zeduve_put_xgmi_hive(hive);   // the list's reference
  }
  return 0;
}

namespace {

// Finds the peer by node id in this device's own table. The stored node count is capped at the
// table size before the walk. For hops only the low three bits count, so a stored 0x0A yields 2;
// links are returned whole.
int topology_search(zeduve_device* adev, zeduve_device* peer, bool links) {
  const psp_xgmi_topology_info* top = topology_of(adev);
  if (!top) return -EINVAL;
  const u32 n = top->num_nodes < TA_XGMI__MAX_CONNECTED_NODES ? top->num_nodes : TA_XGMI__MAX_CONNECTED_NODES;
  for (u32 i = 0; i < n; i++)
    if (top->nodes[i].node_id == peer->gmc.xgmi.node_id)
      return links ? top->nodes[i].num_links : top->nodes[i].num_hops & 7;
  return -EINVAL;
}

}  // namespace

int zeduve_xgmi_get_hops_count(zeduve_device* adev, zeduve_device* peer) { return topology_search(adev, peer, false); }
int zeduve_xgmi_get_num_links(zeduve_device* adev, zeduve_device* peer) { return topology_search(adev, peer, true); }

u64 zeduve_xgmi_get_relative_phy_addr(zeduve_device* adev, u64 addr) {
  // The index is widened to 64 bits before the multiplication. With index 2 and a segment of
  // 0x400000000, address 0x1000 becomes 0x800001000.
  return addr + u64{adev->gmc.xgmi.node_index} * adev->gmc.xgmi.segment_size;
}

// The wafl flag changes only the log prefix. A value of 0x23 has bits 0, 1 and 5 set and returns
// 3; 0x7 returns 2, because bit 2 has no table entry.
u32 zeduve_xgmi_pcs_error_count(u32 value, bool wafl) {
  u32 count = 0;
  for (const PcsField& f : kPcsFields) {
    if (!(value & (1u << f.bit))) continue;
    printk(KERN_INFO "zeduve: %s%s detected\n", wafl ? "WAFL PCS " : "XGMI PCS ", f.name);
    count++;
  }
  return count;
}

// Does nothing on a chip without a register table, so callers need not test the chip first.
void zeduve_xgmi_reset_ras_error_count(zeduve_device* adev) {
  PcsRegs regs;
  if (!pcs_regs_of(adev->asic_type, &regs)) return;
  const u32 xgmi = adev->asic_type == CHIP_DERARERIZ ? kDerarerizResetXgmi : regs.xgmi_count;
  auto clear = [&](u32 reg) {
    WREG32_PCIE(reg, 0xFFFFFFFFu);
    WREG32_PCIE(reg, 0);
  };
  for (u32 i = 0; i < xgmi; i++) clear(regs.xgmi[i]);
  for (u32 i = 0; i < regs.wafl_count; i++) clear(regs.wafl[i]);
}

// Adds to *ue_count instead of overwriting it, so the caller must have initialised the value and
// can sum several sources. A chip without a register table gives a warning, adds zero and still
// returns 0.
int zeduve_xgmi_query_ras_error_count(zeduve_device* adev, unsigned long* ue_count, unsigned long* ce_count) {
  if (!xgmi_ras_enabled(adev)) return -EINVAL;
  PcsRegs regs;
  u32 ue = 0;
  if (pcs_regs_of(adev->asic_type, &regs)) {
    for (u32 i = 0; i < regs.xgmi_count; i++)
      if (const u32 v = RREG32_PCIE(regs.xgmi[i])) ue += zeduve_xgmi_pcs_error_count(v, false);
    for (u32 i = 0; i < regs.wafl_count; i++)
      if (const u32 v = RREG32_PCIE(regs.wafl[i])) ue += zeduve_xgmi_pcs_error_count(v, true);
  } else {
    printk(KERN_WARNING "zeduve: XGMI RAS error query not supported\n");
  }
  // Clearing has to wait until both loops are done, since it wipes the bits they count.
  zeduve_xgmi_reset_ras_error_count(adev);
  if (ue_count) *ue_count += ue;
  (void)ce_count;   // the links report no correctable errors
  return 0;
}

// ---- RAS table --------------------------------------------------------------------

namespace {

// Late init and fini must go through the same slot: the family helper gets its address, not its
// value.
zeduve_ras_block_if** xgmi_ras_slot(zeduve_device* adev) {
  return reinterpret_cast<zeduve_ras_block_if**>(&adev->gmc.xgmi.ras_if);
}

int xgmi_ras_query(zeduve_device* adev, ras_error_counts* err) {
  return zeduve_xgmi_query_ras_error_count(adev, &err->ue_count, &err->ce_count);
}

}  // namespace

int zeduve_xgmi_ras_late_init(zeduve_device* adev) {
  if (!adev->gmc.xgmi.supported || adev->xgmi_num_physical_nodes == 0) return 0;
  // Errors latched before this point are cleared first, so they do not show up in the first query.
  zeduve_xgmi_reset_ras_error_count(adev);
  bool on;
  return zeduve_ras_late_init_family(adev, xgmi_ras_slot(adev), ZEDUVE_RAS_BLOCK__XGMI_WAFL, "xgmi_wafl_err_count",
                                     nullptr, &on);
}

// Checks the RAS state and the enabled bit itself, so calling it for a device whose block was not
// enabled has no effect.
void zeduve_xgmi_ras_fini(zeduve_device* adev) {
  if (!adev->ras || !(adev->ras_enabled & (1u << ZEDUVE_RAS_BLOCK__XGMI_WAFL))) return;
  zeduve_ras_late_fini_family(adev, xgmi_ras_slot(adev));
}

// The header's extern declaration gives this constexpr object external linkage; without it the
// table would be local to this translation unit.
constexpr zeduve_xgmi_ras_funcs zeduve_xgmi_ras_table = {
    .ras_late_init = zeduve_xgmi_ras_late_init,
    .ras_fini = zeduve_xgmi_ras_fini,
    .query_ras_error_count = xgmi_ras_query,
    .reset_ras_error_count = zeduve_xgmi_reset_ras_error_count,
};

}  // namespace orv
