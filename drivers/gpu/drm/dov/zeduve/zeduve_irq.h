// The interrupt source registry and dispatch: the blocks of the whole driver
// register the (client id, source id) pairs of the vectors they handle, the
// dispatcher hands each decoded vector of an IH ring to its source, and the
// enable reference counts switch the sources' hardware on and off.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_ih_ring;
struct zeduve_irq_src;
struct irq_domain;

// Client ids of the 32-byte vector; source ids; the largest type count.
inline constexpr u32 ZEDUVE_IRQ_CLIENTID_MAX = 32;
inline constexpr u32 ZEDUVE_MAX_IRQ_SRC_ID = 256;
inline constexpr u32 ZEDUVE_IRQ_MAX_TYPES = 0x3FFFFFFF;
inline constexpr u32 ZEDUVE_IRQ_CLIENTID_LEGACY = 0;
inline constexpr u32 ZEDUVE_IRQ_CLIENTID_VMC = 18;
inline constexpr u32 ZEDUVE_IRQ_CLIENTID_BIF = 3;
inline constexpr u32 ZEDUVE_IRQ_CLIENTID_UTCL2 = 27;

// The names of the 32 client ids, in id order (fault messages print them).
extern const char* const zeduve_ih_clientid_name[ZEDUVE_IRQ_CLIENTID_MAX];

// One decoded vector, built on the dispatcher's stack.
struct zeduve_iv_entry {
  zeduve_ih_ring* ih;   // the ring it came from
  u32 client_id;
  u32 src_id;
  u32 ring_id;
  u32 vmid;
  u32 vmid_src;
  u64 timestamp;        // 48 significant bits
  u32 timestamp_src;
  u32 pasid;
  u32 pasid_src;
  u32 src_data[4];
  const volatile u32* iv_entry;   // the raw vector dwords in the ring
};

// A source's constant operations.
struct zeduve_irq_src_funcs {
  // Programs the hardware enable of one type (state 0 off, 1 on).  Called
  // only under the registry lock, interrupts masked; must not sleep.  May be
  // null: the source is dispatched to but never switched.
  int (*set)(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
  // Handles one vector; runs in interrupt context (ring 0) or on an "events"
  // worker (rings 1, 2, software ring); must not sleep.  <0 error, 0 not
  // consumed, >0 consumed.
  int (*process)(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
};

// One interrupt source, embedded in the state of the block that owns it.
struct zeduve_irq_src {
  u32 num_types;         // enable types; 0: nothing to switch
  int* enabled_types;    // one enable reference count per type, or null
  const zeduve_irq_src_funcs* funcs;
};

[[nodiscard]] int zeduve_irq_add(zeduve_device* adev, u32 client_id, u32 src_id, zeduve_irq_src* source);
// Takes a source out of every (client, source id) pair it was added under
// and frees the enable counters the core allocated for it, so its owner can
// add it again (a block brought up a second time on the same device).
void zeduve_irq_remove(zeduve_device* adev, zeduve_irq_src* source);
// zeduve_irq_get and zeduve_irq_put are declared in zeduve_ring.h.
bool zeduve_irq_enabled(zeduve_device* adev, zeduve_irq_src* src, u32 type);
int zeduve_irq_update(zeduve_device* adev, zeduve_irq_src* src, u32 type);
void zeduve_irq_disable_all(zeduve_device* adev);
// After a GPU reset: the hardware follows the counters again.
void zeduve_irq_reset_resume(zeduve_device* adev);

// The interrupt domain of legacy source ids (the CIK and VI IH blocks ask
// for one).  The port layer's domain is inert: nothing maps through it.
// add_domain: -19 with the DRM error "GPU irq add domain failed" when none
// is given.  create_mapping has no caller in this system.
[[nodiscard]] int zeduve_irq_add_domain(zeduve_device* adev);
void zeduve_irq_remove_domain(zeduve_device* adev);
unsigned zeduve_irq_create_mapping(zeduve_device* adev, unsigned src_id);
int zeduve_irqdomain_map(irq_domain* d, unsigned virq, unsigned long hw);

[[nodiscard]] int zeduve_irq_init(zeduve_device* adev);
void zeduve_irq_fini_hw(zeduve_device* adev);
void zeduve_irq_fini_sw(zeduve_device* adev);

// The handler installed on the line: 1 handled, 0 not ours.
int zeduve_irq_handler(int irq, void* arg);
// Decodes and dispatches the vector at the ring's read pointer.
void zeduve_irq_dispatch(zeduve_device* adev, zeduve_ih_ring* ih);
// Moves a vector (num_dw dwords) into the software ring and queues its work.
void zeduve_irq_delegate(zeduve_device* adev, zeduve_iv_entry* entry, unsigned int num_dw);

// The pre-filter the port layer asks before every run of the handler:
// ring 0 is enabled and holds unread vectors.
bool zeduve_irq_prefilter(zeduve_device* adev);

}  // namespace orv
