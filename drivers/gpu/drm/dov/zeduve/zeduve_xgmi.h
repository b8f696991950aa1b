// The XGMI hive record as the reset paths read it: the hive's devices,
// linked through their memory-controller XGMI record.  The hive set-up
// (joining, topology, the driver-wide list) is not in the tree yet; until
// it lands, a hive is built by whoever owns it.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"

namespace orv {

inline constexpr int ZEDUVE_MAX_HIVE_DEVICES = 64;

struct zeduve_hive_info {
  u64 hive_id;
  list_head device_list;   // zeduve_device::gmc.xgmi.head, in join order
  int number_devices;
  mutex hive_lock;
  int in_reset;
};

// Every device of a hive, in list order.
template <typename F>
void for_each_hive_device(zeduve_hive_info* hive, F f) {
  for (list_head* p = hive->device_list.next; p != &hive->device_list; p = p->next)
    f(container_of(p, zeduve_device, gmc.xgmi.head));
}

}  // namespace orv
