// Leases: subsets of a device's CRTCs, connectors and planes handed from the
// owner master to lessee masters, the held test every mode-object lookup
// makes, and the four lease requests.
#pragma once

#include "include/drm/drm_file.h"

namespace orv {

struct drm_mode_create_lease {
  u64 object_ids;  // u32 object ids
  u32 object_count;
  u32 flags;       // close-on-exec 0x80000 and non-blocking 0x800
  u32 lessee_id;   // out
  u32 fd;          // out
};
static_assert(sizeof(drm_mode_create_lease) == 24);
struct drm_mode_list_lessees {
  u32 count_lessees;  // in: room; out: number of lessees
  u32 pad;
  u64 lessees_ptr;    // u32 ids
};
static_assert(sizeof(drm_mode_list_lessees) == 16);
struct drm_mode_get_lease {
  u32 count_objects;  // in: room; out: number of objects
  u32 pad;
  u64 objects_ptr;    // u32 ids
};
static_assert(sizeof(drm_mode_get_lease) == 16);
struct drm_mode_revoke_lease {
  u32 lessee_id;
};
static_assert(sizeof(drm_mode_revoke_lease) == 4);

// The top of the master's lessor chain.
drm_master* drm_lease_owner(drm_master* master);
// Whether the file may use object id: idr_mutex held by the caller / taken here.
bool _drm_lease_held(drm_file* file, int id);
bool drm_lease_held(drm_file* file, int id);
// The CRTC mask as the file sees it: held CRTCs renumbered densely.
u32 drm_lease_filter_crtcs(drm_file* file, u32 crtcs_in);
// The lease bookkeeping of a new master, and its teardown at the last put.
void drm_lease_init(drm_master* master);
void drm_lease_destroy(drm_master* master);
// Makes a lessee of lessor holding the ids of leases (the table is
// emptied), or -12, -2 (not an object), -16 (held by another lessee).
drm_master* drm_lease_create(drm_master* lessor, idr* leases);
// Empties the leases of master and of every master below it.
void drm_lease_revoke(drm_master* master);

int drm_mode_create_lease_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_list_lessees_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_get_lease_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_revoke_lease_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
