// The sync-file request records as they cross the file request interface
// (little-endian), shared with OrvaleOS programs.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace orv {

inline constexpr unsigned SYNC_IOC_MERGE = 0xc0303e03u;
inline constexpr unsigned SYNC_IOC_FILE_INFO = 0xc0383e04u;

struct sync_merge_data {
  char name[32];   // of the new sync file
  int32_t fd2;     // the second sync file
  int32_t fence;   // out: the new sync file
  uint32_t flags;  // must be 0
  uint32_t pad;    // must be 0
};

struct sync_fence_info {
  char obj_name[32];     // timeline name
  char driver_name[32];
  int32_t status;        // as the fence's status: 1, 0 or an error
  uint32_t flags;        // 0
  uint64_t timestamp_ns; // signal time, 0 while pending
};

struct sync_file_info {
  char name[32];
  int32_t status;            // 1 all signalled, 0 some pending, else the first error
  uint32_t flags;            // must be 0
  uint32_t num_fences;       // in: room in the array (0: count only); out: the count
  uint32_t pad;              // must be 0
  uint64_t sync_fence_info;  // the program's array of sync_fence_info
};

static_assert(sizeof(sync_merge_data) == 48);
static_assert(offsetof(sync_merge_data, fd2) == 32);
static_assert(offsetof(sync_merge_data, fence) == 36);
static_assert(offsetof(sync_merge_data, flags) == 40);
static_assert(offsetof(sync_merge_data, pad) == 44);
static_assert(sizeof(sync_fence_info) == 80);
static_assert(offsetof(sync_fence_info, driver_name) == 32);
static_assert(offsetof(sync_fence_info, status) == 64);
static_assert(offsetof(sync_fence_info, flags) == 68);
static_assert(offsetof(sync_fence_info, timestamp_ns) == 72);
static_assert(sizeof(sync_file_info) == 56);
static_assert(offsetof(sync_file_info, status) == 32);
static_assert(offsetof(sync_file_info, flags) == 36);
static_assert(offsetof(sync_file_info, num_fences) == 40);
static_assert(offsetof(sync_file_info, pad) == 44);
static_assert(offsetof(sync_file_info, sync_fence_info) == 48);

}  // namespace orv
