// Vertical blanking: one record per CRTC that turns the display engine's
// blanking periods into a rising 64-bit count with a timestamp for each
// counted period, the references that keep the vblank interrupt on, the
// events a file waits for, and the requests that reach them.
#pragma once

#include "include/drm/drm_file.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_crtc;
struct drm_device;

// Event types a file's reader sees.
inline constexpr u32 DRM_EVENT_VBLANK = 0x01;
inline constexpr u32 DRM_EVENT_FLIP_COMPLETE = 0x02;
inline constexpr u32 DRM_EVENT_CRTC_SEQUENCE = 0x03;

// Vblank and flip-complete record, as read from a DRM file.
struct drm_event_vblank {
  drm_event base;
  u64 user_data;
  u32 tv_sec;
  u32 tv_usec;
  u32 sequence;
  u32 crtc_id;  // 0 if unknown
};
static_assert(sizeof(drm_event_vblank) == 32);
static_assert(__builtin_offsetof(drm_event_vblank, user_data) == 8);
static_assert(__builtin_offsetof(drm_event_vblank, tv_sec) == 16);
static_assert(__builtin_offsetof(drm_event_vblank, sequence) == 24);
static_assert(__builtin_offsetof(drm_event_vblank, crtc_id) == 28);

// CRTC-sequence record.
struct drm_event_crtc_sequence {
  drm_event base;
  u64 user_data;
  s64 time_ns;
  u64 sequence;
};
static_assert(sizeof(drm_event_crtc_sequence) == 32);
static_assert(__builtin_offsetof(drm_event_crtc_sequence, time_ns) == 16);
static_assert(__builtin_offsetof(drm_event_crtc_sequence, sequence) == 24);

// Starts with the generic pending event, so freeing it frees the record.
// While armed, base.link is its link in the device's vblank_event_list.
struct drm_pending_vblank_event {
  drm_pending_event base;
  unsigned int pipe;
  u64 sequence;  // vblank count at which the event is due
  union {
    drm_event base;
    drm_event_vblank vbl;
    drm_event_crtc_sequence seq;
  } event;
};

// The count and time of one CRTC's vblanks.
struct drm_vblank_crtc {
  drm_device* dev;
  wait_queue_head queue;     // woken at every handled vblank and at turn-off
  timer_list disable_timer;  // delayed turn-off after the last reference
  u32 seq_sequence;          // odd while count and time are being written
  spinlock_t seq_lock;
  u64 count;                 // cooked count; written only by the store
  s64 time;                  // ns of the vblank count last counted; 0: invalid
  u32 refcount;              // vblank references
  u32 last;                  // hardware counter value that matches count
  u32 max_vblank_count;      // counter mask of this CRTC; 0: the device's
  u32 inmodeset;             // bit 0: off or in a mode set (private reference); bit 1: pre-modeset reference
  unsigned int pipe;
  int framedur_ns;           // frame (field when interlaced) duration; 0: unknown
  int linedur_ns;
  drm_display_mode hwmode;   // the mode the durations come from; crtc_clock 0: none
  bool enabled;              // the interrupt is on and the count live
  kthread_worker* worker;    // runs this CRTC's vblank work ("card%d-crtc%d")
  list_head pending_work;    // scheduled vblank work, in scheduling order
  wait_queue_head work_wait_queue;
};

// Built-in settings: the turn-off delay after the last reference (ms; 0
// keeps the interrupt on, negative turns it off at once) and the precision
// asked of timestamp hooks (µs).
extern constinit int drm_vblank_offdelay;
extern constinit unsigned int drm_timestamp_precision;

// Whether the count has reached target: (seq - target) as an unsigned 64-bit
// difference is at most 2^23.
inline bool drm_vblank_passed(u64 seq, u64 target) { return seq - target <= (1ull << 23); }

// --- counts, timestamps and events ---
[[nodiscard]] int drm_vblank_init(drm_device* dev, unsigned int num_crtcs);
bool drm_dev_has_vblank(const drm_device* dev);
drm_vblank_crtc* drm_crtc_vblank_crtc(drm_crtc* crtc);
u64 drm_vblank_count(drm_device* dev, unsigned int pipe);
u64 drm_crtc_vblank_count(drm_crtc* crtc);
u64 drm_vblank_count_and_time(drm_device* dev, unsigned int pipe, s64* vblanktime);
u64 drm_crtc_vblank_count_and_time(drm_crtc* crtc, s64* vblanktime);
u64 drm_crtc_accurate_vblank_count(drm_crtc* crtc);
wait_queue_head* drm_crtc_vblank_waitqueue(drm_crtc* crtc);
void drm_calc_timestamping_constants(drm_crtc* crtc, const drm_display_mode* mode);
// Fits the get_vblank_timestamp slot: the time from the helper table's
// scan-out position query.
bool drm_crtc_vblank_helper_get_vblank_timestamp(drm_crtc* crtc, int* max_error, s64* vblank_time,
                                                 bool in_vblank_irq);
// Sends the event now with the current count and time; event_lock held.
void drm_crtc_send_vblank_event(drm_crtc* crtc, drm_pending_vblank_event* e);
// Queues the event for the next vblank; event_lock and a vblank reference
// held, which passes to the event.
void drm_crtc_arm_vblank_event(drm_crtc* crtc, drm_pending_vblank_event* e);
// The vblank interrupt entry: false when vblank is off for the CRTC.
bool drm_handle_vblank(drm_device* dev, unsigned int pipe);
bool drm_crtc_handle_vblank(drm_crtc* crtc);
void drm_crtc_vblank_restore(drm_crtc* crtc);

// Internal to the vblank code and its requests.
u32 drm_vblank_get_hw_counter(drm_device* dev, unsigned int pipe);
void drm_vblank_update_count(drm_device* dev, unsigned int pipe, bool in_vblank_irq);
void drm_vblank_reset_timestamp(drm_device* dev, unsigned int pipe);
void drm_vblank_send_event(drm_device* dev, drm_pending_vblank_event* e, u64 seq, s64 now);

// --- references, on and off ---
[[nodiscard]] int drm_vblank_get(drm_device* dev, unsigned int pipe);
[[nodiscard]] int drm_crtc_vblank_get(drm_crtc* crtc);
void drm_vblank_put(drm_device* dev, unsigned int pipe);
void drm_crtc_vblank_put(drm_crtc* crtc);
int drm_vblank_enable(drm_device* dev, unsigned int pipe);  // vbl_lock held
void drm_vblank_disable_and_save(drm_device* dev, unsigned int pipe);  // vbl_lock held
void drm_vblank_disable_timer_fn(timer_list* timer);
void drm_wait_one_vblank(drm_device* dev, unsigned int pipe);
void drm_crtc_wait_one_vblank(drm_crtc* crtc);
void drm_crtc_vblank_off(drm_crtc* crtc);
void drm_crtc_vblank_on(drm_crtc* crtc);
void drm_crtc_vblank_reset(drm_crtc* crtc);
void drm_crtc_set_max_vblank_count(drm_crtc* crtc, u32 max_vblank_count);

// --- requests ---

inline constexpr u32 DRM_VBLANK_ABSOLUTE = 0x0;
inline constexpr u32 DRM_VBLANK_RELATIVE = 0x1;
inline constexpr u32 DRM_VBLANK_HIGH_CRTC_MASK = 0x3e;
inline constexpr u32 DRM_VBLANK_HIGH_CRTC_SHIFT = 1;
inline constexpr u32 DRM_VBLANK_EVENT = 0x4000000;
inline constexpr u32 DRM_VBLANK_FLIP = 0x8000000;
inline constexpr u32 DRM_VBLANK_NEXTONMISS = 0x10000000;
inline constexpr u32 DRM_VBLANK_SECONDARY = 0x20000000;
inline constexpr u32 DRM_VBLANK_SIGNAL = 0x40000000;
inline constexpr u32 DRM_VBLANK_TYPES_MASK = DRM_VBLANK_ABSOLUTE | DRM_VBLANK_RELATIVE;
inline constexpr u32 DRM_VBLANK_FLAGS_MASK =
    DRM_VBLANK_EVENT | DRM_VBLANK_SIGNAL | DRM_VBLANK_SECONDARY | DRM_VBLANK_NEXTONMISS;
inline constexpr u32 DRM_VBLANK_SUPPORTED = 0x7400003f;
static_assert((DRM_VBLANK_TYPES_MASK | DRM_VBLANK_FLAGS_MASK | DRM_VBLANK_HIGH_CRTC_MASK) == DRM_VBLANK_SUPPORTED);

// WAIT_VBLANK: request and reply share the 16 bytes.
struct drm_wait_vblank_request {
  u32 type;
  u32 sequence;
  u32 signal;
  u32 unused;
};
struct drm_wait_vblank_reply {
  u32 type;
  u32 sequence;
  s32 tval_sec;
  s32 tval_usec;
};
union drm_wait_vblank {
  drm_wait_vblank_request request;
  drm_wait_vblank_reply reply;
};
static_assert(sizeof(drm_wait_vblank) == 16);

inline constexpr u32 DRM_CRTC_SEQUENCE_RELATIVE = 0x1;
inline constexpr u32 DRM_CRTC_SEQUENCE_NEXT_ON_MISS = 0x2;

struct drm_crtc_get_sequence {
  u32 crtc_id;
  u32 active;
  u64 sequence;
  s64 sequence_ns;
};
static_assert(sizeof(drm_crtc_get_sequence) == 24);
static_assert(__builtin_offsetof(drm_crtc_get_sequence, sequence_ns) == 16);

struct drm_crtc_queue_sequence {
  u32 crtc_id;
  u32 flags;
  u64 sequence;
  u64 user_data;
};
static_assert(sizeof(drm_crtc_queue_sequence) == 24);
static_assert(__builtin_offsetof(drm_crtc_queue_sequence, user_data) == 16);

inline constexpr u32 DRM_PRE_MODESET = 1;
inline constexpr u32 DRM_POST_MODESET = 2;
struct drm_modeset_ctl {
  u32 crtc;
  u32 cmd;
};
static_assert(sizeof(drm_modeset_ctl) == 8);

int drm_wait_vblank_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_crtc_get_sequence_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_crtc_queue_sequence_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_modeset_ctl_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
