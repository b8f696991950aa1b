// XGMI hives: GPUs linked by XGMI share one hive record per hive id for the
// whole driver.  Each device joins its hive at device init (hive and node
// id from the security processor's XGMI application), tells the
// application the hive's topology, answers hop and link counts towards a
// peer, and reads its XGMI and WAFL link error counters.  The reset paths
// walk a hive's device list, linked through the memory-controller XGMI
// record.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_task_barrier.h"
#include "include/kernel/device.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"

namespace orv {

inline constexpr int ZEDUVE_MAX_HIVE_DEVICES = 64;

struct zeduve_hive_info {
  u64 hive_id;
  list_head device_list;   // zeduve_device::gmc.xgmi.head, in join order
  int number_devices;      // changed with interrupts masked
  mutex hive_lock;
  int in_reset;
  // The driver-wide record's own parts: its object (named "xgmi_hive_info",
  // the last reference frees the record), its link in the driver's hive
  // list, the task barrier the reset works of its devices meet at (one
  // task per device on the list), and the p-state bookkeeping.
  kobject kobj;
  list_head node;
  zeduve_task_barrier tb;
  int pstate;                      // 2: unknown
  zeduve_device* hi_req_gpu;       // the device that asked for the high p-state
  int hi_req_count;
};

// Every device of a hive, in list order.
template <typename F>
void for_each_hive_device(zeduve_hive_info* hive, F f) {
  for (list_head* p = hive->device_list.next; p != &hive->device_list; p = p->next)
    f(container_of(p, zeduve_device, gmc.xgmi.head));
}

// The hive of the device with one reference taken, or null (no hive id,
// or no record could be made).  Process context; may sleep.
zeduve_hive_info* zeduve_get_xgmi_hive(zeduve_device* adev);
// Drops a reference (null is ignored); the last frees the record.
void zeduve_put_xgmi_hive(zeduve_hive_info* hive);

// Joins and leaves the device's hive (0 for a device without XGMI).
[[nodiscard]] int zeduve_xgmi_add_device(zeduve_device* adev);
int zeduve_xgmi_remove_device(zeduve_device* adev);
// Sends the device's topology with the hive's device count.
int zeduve_xgmi_update_topology(zeduve_hive_info* hive, zeduve_device* adev);
// The XGMI link's lowest power state, as late init sets it across a hive.
inline constexpr int ZEDUVE_XGMI_PSTATE_MIN = 0;
int zeduve_xgmi_set_pstate(zeduve_device* adev, int pstate);
// Hops and links from the device towards a peer of its topology; -22 when
// the peer is not in it.
int zeduve_xgmi_get_hops_count(zeduve_device* adev, zeduve_device* peer);
int zeduve_xgmi_get_num_links(zeduve_device* adev, zeduve_device* peer);
u64 zeduve_xgmi_get_relative_phy_addr(zeduve_device* adev, u64 addr);

// The XGMI and WAFL link errors: each set field of a PCS status register
// counts one uncorrectable error ("XGMI PCS DataLossErr", ...).  The query
// needs the RAS block of XGMI enabled (-22 otherwise) and clears the
// registers after reading them.
inline constexpr u32 ZEDUVE_RAS_BLOCK_XGMI_WAFL = 7;
int zeduve_xgmi_query_ras_error_count(zeduve_device* adev, unsigned long* ue_count, unsigned long* ce_count);
void zeduve_xgmi_reset_ras_error_count(zeduve_device* adev);
// The set fields of one status word: each named field adds its bit's value
// and is logged as "zeduve: <prefix><name> detected"; returns the count.
u32 zeduve_xgmi_pcs_error_count(u32 value, bool wafl);
// The XGMI block's RAS start and stop (block 7, "xgmi_wafl_err_count"): the
// memory controller's RAS list calls them.  Late init is 0 without XGMI or
// physical nodes; fini runs when the RAS state has block 7 enabled.
int zeduve_xgmi_ras_late_init(zeduve_device* adev);
void zeduve_xgmi_ras_fini(zeduve_device* adev);
// The table the memory controller installs in `adev->gmc.xgmi.ras`.
extern const struct zeduve_xgmi_ras_funcs zeduve_xgmi_ras_table;

}  // namespace orv
