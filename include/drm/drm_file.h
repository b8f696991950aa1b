// DRM files (one per opener), their events, masters and the request
// dispatcher with its core request table.
#pragma once

#include "include/drm/drm_device.h"
#include "include/kernel/rbtree.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/wait.h"

namespace orv {

struct completion;
struct file;
struct dma_fence;

struct drm_master {
  kref refcount;
  drm_device* dev;
  char* unique;
  int unique_len;
  idr magic_map;
  void* driver_priv;
  // Leases, guarded by the mode configuration's idr_mutex.
  drm_master* lessor;     // the master this one was leased from (a reference); none for an owner
  int lessee_id;          // id in the owner's lessee_idr, from 1; 0 for an owner
  list_head lessee_list;  // link in the lessor's lessees
  list_head lessees;      // this master's lessees, in creation order
  idr leases;             // the leased object ids (entries are one shared marker)
  idr lessee_idr;         // on an owner: lessee ids to lessee masters of the whole tree
};

struct drm_event {
  u32 type;
  u32 length;  // whole event, header included
};
static_assert(sizeof(drm_event) == 8);

struct drm_pending_event {
  ::orv::completion* completion;
  void (*completion_release)(::orv::completion* c);
  drm_event* event;
  dma_fence* fence;
  drm_file* file_priv;
  list_head link;
  list_head pending_link;
};

// A file's cache of shared buffers: one handle per buffer and back.
struct drm_prime_file_private {
  ::orv::mutex lock;  // guards both trees
  rb_root dmabufs;    // members by buffer address
  rb_root handles;    // the same members by handle
};

struct drm_file {
  bool authenticated;
  bool stereo_allowed;
  bool universal_planes;
  bool atomic;
  bool aspect_ratio_allowed;
  bool writeback_connectors;
  bool was_master;
  bool is_master;
  // Set only for the files of in-kernel clients: the one privileged caller
  // (OrvaleOS passes no caller identity; programs are never privileged).
  bool kernel_client;
  spinlock_t master_lookup_lock;
  drm_master* master;
  u32 pid;
  u32 magic;
  list_head lhead;
  drm_minor* minor;
  idr object_idr;
  spinlock_t table_lock;
  idr syncobj_idr;
  spinlock_t syncobj_table_lock;  // guards syncobj_idr
  void* filp;
  void* driver_priv;
  list_head fbs;
  mutex fbs_lock;
  list_head blobs;
  wait_queue_head event_wait;
  list_head pending_event_list;
  list_head event_list;
  int event_space;
  mutex event_read_lock;
  drm_prime_file_private prime;
  bool nonblock;  // reads answer -11 instead of waiting (the file's O_NONBLOCK)
  // Memory the file's handles hold (buffers, buffer lists, sync objects,
  // contexts), charged against drm_file_budget(); changed in masked sections.
  u64 charged;
};

inline bool drm_is_primary_client(const drm_file* f) { return f->minor->type == DRM_MINOR_PRIMARY; }
inline bool drm_is_render_client(const drm_file* f) { return f->minor->type == DRM_MINOR_RENDER; }
// The privilege test of the root-only rows, SET_MASTER and DROP_MASTER.
inline bool drm_file_is_privileged(const drm_file* f) { return f->kernel_client; }

// Files.
drm_file* drm_file_alloc(drm_minor* minor);
void drm_file_free(drm_file* file);
void drm_lastclose(drm_device* dev);
// Device-node style open and release of a file on a minor (the file list and
// open count); the system has no OS file objects, so a DRM file stands for both.
// The device node's open flag that asks for exclusive use: refused (-16).
inline constexpr u32 DRM_OPEN_EXCLUSIVE = 0x80;
// Open and release of a minor, the device node's file operations.
drm_file* drm_open(unsigned int minor_id, u32 open_flags);
int drm_release(drm_file* file);
// As drm_release, taking the global mutex only around the last close.
int drm_release_noglobal(drm_file* file);
// drm_open without flags, and drm_release: the in-kernel callers' names.
drm_file* drm_open_minor(unsigned int minor_id);
int drm_release_file(drm_file* file);
// An OS file around a new DRM file of the minor, for an in-kernel user; an
// error pointer when either cannot be made (the port layer has no
// anonymous files: always -38).
file* mock_drm_getfile(drm_minor* minor, unsigned int flags);
// Where a new mapping of the file goes, as the calling task's address space
// chooses; -12 for a task without one (every task of this system).
unsigned long drm_get_unmapped_area(file* f, unsigned long addr, unsigned long len, unsigned long pgoff,
                                    unsigned long flags);
// Reads whole events into the program's buffer: bytes copied, or -11, -14.
long drm_read(drm_file* file, user_ptr<void> buffer, size_t count);
unsigned int drm_poll(drm_file* file);

// Memory budget of a program's file.  The setting in MB (0: the default,
// half the machine's memory); whatever it says, a file never gets more than
// the memory less the reserve the OS keeps (an eighth, at least 8 MB).
extern constinit u32 drm_file_budget_mb;
inline constexpr u64 kDrmFileHandleCost = 1024;  // a buffer handle's own records
[[nodiscard]] u64 drm_file_budget();
// Charges bytes to the file: 0, or -12 when that would pass its budget (an
// in-kernel client's file is counted but never refused).
[[nodiscard]] int drm_file_charge(drm_file* file, u64 bytes);
void drm_file_uncharge(drm_file* file, u64 bytes);

// Events.
[[nodiscard]] int drm_event_reserve_init_locked(drm_device* dev, drm_file* file, drm_pending_event* p, drm_event* e);
[[nodiscard]] int drm_event_reserve_init(drm_device* dev, drm_file* file, drm_pending_event* p, drm_event* e);
void drm_event_cancel_free(drm_device* dev, drm_pending_event* p);
void drm_send_event_locked(drm_device* dev, drm_pending_event* p);
void drm_send_event_timestamp_locked(drm_device* dev, drm_pending_event* p, s64 timestamp);
void drm_send_event(drm_device* dev, drm_pending_event* p);

// Masters.
drm_master* drm_master_create(drm_device* dev);
drm_master* drm_master_get(drm_master* master);
drm_master* drm_file_get_master(drm_file* file);
void drm_master_put(drm_master** master);
bool drm_is_current_master(drm_file* file);
[[nodiscard]] int drm_master_open(drm_file* file);
void drm_master_release(drm_file* file);
[[nodiscard]] bool drm_master_internal_acquire(drm_device* dev);
void drm_master_internal_release(drm_device* dev);
int drm_pci_set_busid(drm_device* dev, drm_master* master);

// The request dispatcher.
using drm_ioctl_t = int (*)(drm_device* dev, void* data, drm_file* file);

enum drm_ioctl_flags : u32 {
  DRM_AUTH = 0x1,
  DRM_MASTER = 0x2,
  DRM_ROOT_ONLY = 0x4,
  DRM_UNLOCKED = 0x10,
  DRM_RENDER_ALLOW = 0x20,
};

struct drm_ioctl_desc {
  u32 cmd;
  u32 flags;
  drm_ioctl_t func;
  const char* name;
};

// Command-word fields.
inline constexpr u32 DRM_IOCTL_BASE = 0x64;
inline constexpr u32 DRM_IOC_IN = 0x40000000u;
inline constexpr u32 DRM_IOC_OUT = 0x80000000u;
inline constexpr u32 drm_ioc_nr(u32 cmd) { return cmd & 0xff; }
inline constexpr u32 drm_ioc_type(u32 cmd) { return (cmd >> 8) & 0xff; }
inline constexpr u32 drm_ioc_size(u32 cmd) { return (cmd >> 16) & 0x3fff; }
inline constexpr u32 drm_ioc(u32 dir, u32 nr, u32 size) { return dir | (size << 16) | (DRM_IOCTL_BASE << 8) | nr; }

inline constexpr unsigned int DRM_COMMAND_BASE = 0x40;
inline constexpr unsigned int DRM_COMMAND_END = 0xA0;
inline constexpr unsigned int DRM_CORE_IOCTL_COUNT = 207;

extern const drm_ioctl_desc drm_ioctls[DRM_CORE_IOCTL_COUNT];

// Decodes cmd and runs the row's handler on a kernel copy of the program's
// record at arg.
long drm_ioctl_entry(drm_file* file, u32 cmd, user_ptr<void> arg);
long drm_ioctl_kernel(drm_file* file, drm_ioctl_t func, void* kdata, u32 flags);
bool drm_ioctl_flags(unsigned int nr, unsigned int* flags);

int drm_ioctl_noop(drm_device* dev, void* data, drm_file* file);
int drm_ioctl_invalid(drm_device* dev, void* data, drm_file* file);

// Core request handlers.
int drm_version(drm_device* dev, void* data, drm_file* file);
int drm_getunique(drm_device* dev, void* data, drm_file* file);
int drm_getclient(drm_device* dev, void* data, drm_file* file);
int drm_getstats(drm_device* dev, void* data, drm_file* file);
int drm_setversion(drm_device* dev, void* data, drm_file* file);
int drm_getcap(drm_device* dev, void* data, drm_file* file);
int drm_setclientcap(drm_device* dev, void* data, drm_file* file);
int drm_getmagic(drm_device* dev, void* data, drm_file* file);
int drm_authmagic(drm_device* dev, void* data, drm_file* file);
int drm_setmaster_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_dropmaster_ioctl(drm_device* dev, void* data, drm_file* file);

// Argument records.
struct drm_version_rec {
  s32 version_major, version_minor, version_patchlevel;
  u32 name_len, name;
  u32 date_len, date;
  u32 desc_len, desc;
};
static_assert(sizeof(drm_version_rec) == 36);
struct drm_unique_rec {
  u32 unique_len;
  u32 unique;
};
struct drm_client_rec {
  s32 idx, auth;
  u32 pid, uid, magic, iocs;
};
static_assert(sizeof(drm_client_rec) == 24);
struct drm_stats_rec {
  u32 count;
  struct {
    u32 value, type;
  } data[15];
};
static_assert(sizeof(drm_stats_rec) == 124);
struct drm_set_version_rec {
  s32 drm_di_major, drm_di_minor, drm_dd_major, drm_dd_minor;
};
struct drm_get_cap_rec {
  u64 capability;
  u64 value;
};
static_assert(sizeof(drm_get_cap_rec) == 16);
struct drm_auth_rec {
  u32 magic;
};

}  // namespace orv
