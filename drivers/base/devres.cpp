// Managed device resources: per device, an ordered list of nodes released
// last-added first, with nested groups that are released or dropped as a
// unit.  Every list change runs under the device's resource lock; release
// functions run after it is dropped.
#include "include/kernel/bitmap.h"
#include "include/kernel/device.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Header in front of the data of a managed resource; callers hold a pointer to the data, and
// node_of and data_of convert between the two. The release pointer doubles as a type tag: lookups
// compare it before they hand the data to a match function. An entry linked to itself means the
// node is on no device list, a state that add_node and devres_free insist on.
struct devres_node {
  list_head entry;
  dr_release_t release;
  const char* name;  // for identification only
  size_t size;       // bytes of data
};

// The data follows the header at an 8-byte boundary.
constexpr size_t kHeader = (sizeof(devres_node) + 7) & ~size_t{7};

// Valid only for a pointer that data_of produced. With 8-byte pointers the header takes 16 + 8 + 8
// + 8 = 40 bytes; with 4-byte pointers it takes 8 + 4 + 4 + 4 = 20, rounded up to 24.
inline devres_node* node_of(void* data) { return reinterpret_cast<devres_node*>(static_cast<char*>(data) - kHeader); }
inline void* data_of(devres_node* node) { return reinterpret_cast<char*>(node) + kHeader; }

// Both marker functions do nothing when run. Their addresses are what distinguishes an opening or
// closing marker from a resource, so they must stay two distinct functions.
void group_open_release(device*, void*) {}
void group_close_release(device*, void*) {}

// Both markers live in one allocation with node[0] at its start, so a kfree of the opening node
// frees the whole group. A group is still open while node[1].entry is unlinked. The color field is
// scratch space for remove_nodes and means nothing between calls.
struct devres_group {
  devres_node node[2];  // the opening and the closing marker
  void* id;
  int color;
};

// Returns null for an ordinary resource, which is how remove_nodes sorts the two kinds apart.
devres_group* node_to_group(devres_node* node) {
  if (node->release == group_open_release) return container_of(node, devres_group, node[0]);
  if (node->release == group_close_release) return container_of(node, devres_group, node[1]);
  return nullptr;
}

inline devres_node* entry_node(list_head* e) { return container_of(e, devres_node, entry); }

// Nothing to do: the data shares the node's allocation, so freeing the node frees it too. The
// address also serves as the tag by which devm_kfree and devm_krealloc find such nodes.
void devm_kmalloc_release(device*, void*) {}

// The caller holds the resource lock. Adding at the tail is what lets the backward walks elsewhere
// meet the newest node first.
void add_node(device* dev, devres_node* node) {
  BUG_ON(!list_empty(&node->entry));
  list_add_tail(&node->entry, &dev->devres_head);
}

// The last-added node with that release function that matches.
devres_node* find_node(device* dev, dr_release_t release, dr_match_t match, void* match_data) {
  for (list_head* e = dev->devres_head.prev; e != &dev->devres_head; e = e->prev) {
    devres_node* node = entry_node(e);
    if (node->release != release) continue;
    // A null match accepts the first node with the right release function. The match function runs
    // under the resource lock, so it must not sleep or call back into functions that take that
    // lock.
    if (match && !match(dev, data_of(node), match_data)) continue;
    return node;
  }
  return nullptr;
}

// Moves the resources of [first, end) to `todo`, and with them every group
// lying wholly in the range; markers of groups reaching outside stay.
int remove_nodes(device* dev, list_head* first, list_head* end, list_head* todo) {
  (void)dev;
  // Works in two passes. The first moves the plain resources out and resets the color of each
  // group met; the second counts how many markers of each group lie in the range. For "grp< A B
  // grp> C", releasing the group covers grp< up to C: A and B move first (count 2), then the group
  // reaches color 2 and follows them, and C stays.
  int count = 0;
  int groups = 0;
  for (list_head* cur = first; cur != end;) {
    devres_node* node = entry_node(cur);
    cur = cur->next;
    if (devres_group* grp = node_to_group(node)) {
      grp->color = 0;
      ++groups;
    } else {
      // The second pass starts at first again, so first must step forward when its own node leaves
      // the list.
      if (&node->entry == first) first = first->next;
      list_move_tail(&node->entry, todo);
      ++count;
    }
  }
  if (!groups) return count;
  for (list_head* cur = first; cur != end;) {
    devres_node* node = entry_node(cur);
    cur = cur->next;
    devres_group* grp = node_to_group(node);
    BUG_ON(!grp || list_empty(&grp->node[0].entry));
    ++grp->color;
    // An open group has no closing marker on the list, so it is treated as reaching to the end of
    // the range and gets both points from its opening marker alone.
    if (list_empty(&grp->node[1].entry)) ++grp->color;
    BUG_ON(grp->color <= 0 || grp->color > 2);
    if (grp->color == 2) {
      list_move_tail(&grp->node[0].entry, todo);
      list_del_init(&grp->node[1].entry);
    }
  }
  // Groups are not counted, only resources.
  return count;
}

// Walks from the tail so that the last-added resource is released first, and one that depends on
// an earlier one goes before it. Runs without the resource lock; the nodes are already off the
// device list, so lookups no longer find them.
void release_nodes(device* dev, list_head* todo) {
  for (list_head* e = todo->prev; e != todo;) {
    devres_node* node = entry_node(e);
    // Step on before the node is freed, because its link is gone afterwards.
    e = e->prev;
    node->release(dev, data_of(node));
    kfree(node);
  }
}

// With an id, finds the last-opened group carrying it, open or closed. With a null id, finds the
// last-opened group that has not been closed yet. The caller holds the resource lock.
devres_group* find_group(device* dev, void* id) {
  for (list_head* e = dev->devres_head.prev; e != &dev->devres_head; e = e->prev) {
    devres_node* node = entry_node(e);
    if (node->release != group_open_release) continue;
    devres_group* grp = container_of(node, devres_group, node[0]);
    if (id) {
      if (grp->id == id) return grp;
    } else if (list_empty(&grp->node[1].entry)) {
      return grp;
    }
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Core
// ---------------------------------------------------------------------------
void* devres_alloc_node(dr_release_t release, size_t size, gfp_t gfp, int, const char* name) {
  // Keeps kHeader + size within 32 bits, so the sum cannot wrap where size_t is 32 bits wide. With
  // a 24-byte header the largest accepted size is 0xffffffe7.
  if (size > 0xffffffffu - kHeader) return nullptr;
  auto* node = static_cast<devres_node*>(kmalloc_track_caller(kHeader + size, gfp | __GFP_ZERO));
  if (!node) return nullptr;
  // The node starts off any list; the caller must either devres_add the returned data or give it
  // back through devres_free.
  INIT_LIST_HEAD(&node->entry);
  node->release = release;
  node->name = name;
  node->size = size;
  return data_of(node);
}

// Frees the memory without running the release function. A node still on a device list stops the
// kernel here, because freeing it would leave the list pointing at freed memory.
void devres_free(void* res) {
  if (!res) return;
  devres_node* node = node_of(res);
  BUG_ON(!list_empty(&node->entry));
  kfree(node);
}

void devres_add(device* dev, void* res) {
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  add_node(dev, node_of(res));
  spin_unlock_irqrestore(&dev->devres_lock, flags);
}

// The resource stays on the list and the lock is dropped before returning, so the caller must make
// sure that nobody releases it while the pointer is in use.
void* devres_find(device* dev, dr_release_t release, dr_match_t match, void* match_data) {
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_node* node = find_node(dev, release, match, match_data);
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  return node ? data_of(node) : nullptr;
}

// Lookup and insertion happen under one hold of the lock, so two callers racing to add the same
// resource end up sharing one. new_res is consumed either way: it is added, or freed when a match
// exists, so only the returned pointer may be used afterwards.
void* devres_get(device* dev, void* new_res, dr_match_t match, void* match_data) {
  devres_node* new_node = node_of(new_res);
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_node* node = find_node(dev, new_node->release, match, match_data);
  if (!node) {
    add_node(dev, new_node);
    node = new_node;
    new_node = nullptr;
  }
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  if (new_node) devres_free(new_res);
  return data_of(node);
}

// Takes the node off the list without releasing it and passes ownership to the caller, who
// finishes with devres_free. Unlinking with list_del_init leaves the entry in the state
// devres_free checks for.
void* devres_remove(device* dev, dr_release_t release, dr_match_t match, void* match_data) {
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_node* node = find_node(dev, release, match, match_data);
  if (node) list_del_init(&node->entry);
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  return node ? data_of(node) : nullptr;
}

// Drops the record without running its release function, for resources whose underlying object the
// caller keeps or has already disposed of.
int devres_destroy(device* dev, dr_release_t release, dr_match_t match, void* match_data) {
  void* res = devres_remove(dev, release, match, match_data);
  if (!res) return -ENOENT;
  devres_free(res);
  return 0;
}

// Unlike devres_destroy, this runs the release function, and does so after devres_remove has
// dropped the lock.
int devres_release(device* dev, dr_release_t release, dr_match_t match, void* match_data) {
  void* res = devres_remove(dev, release, match, match_data);
  if (!res) return -ENOENT;
  release(dev, res);
  devres_free(res);
  return 0;
}

void devres_for_each_res(device* dev, dr_release_t release, dr_match_t match, void* match_data,
                         void (*fn)(device*, void*, void*), void* data) {
  if (!fn) return;
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  // Visits the newest resource first. fn runs with the resource lock held and interrupts off, so
  // it must neither sleep nor call devres functions that take the lock.
  for (list_head* e = dev->devres_head.prev; e != &dev->devres_head;) {
    devres_node* node = entry_node(e);
    e = e->prev;
    if (node->release != release) continue;
    if (match && !match(dev, data_of(node), match_data)) continue;
    fn(dev, data_of(node), data);
  }
  spin_unlock_irqrestore(&dev->devres_lock, flags);
}

int devres_release_all(device* dev) {
  // A null next pointer means the list head was never initialised, which differs from an empty
  // list.
  if (WARN_ON(!dev->devres_head.next)) return -ENODEV;
  if (list_empty(&dev->devres_head)) return 0;
  LIST_HEAD(todo);
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  // The range is the whole list, so every group lies inside it and goes too, whether it was closed
  // or not.
  const int count = remove_nodes(dev, dev->devres_head.next, &dev->devres_head, &todo);
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  release_nodes(dev, &todo);
  return count;
}

// ---------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------
void* devres_open_group(device* dev, void* id, gfp_t gfp) {
  auto* grp = static_cast<devres_group*>(kmalloc(sizeof(devres_group), gfp));
  if (!grp) return nullptr;
  grp->node[0] = {.entry = {}, .release = group_open_release, .name = "grp<", .size = 0};
  grp->node[1] = {.entry = {}, .release = group_close_release, .name = "grp>", .size = 0};
  INIT_LIST_HEAD(&grp->node[0].entry);
  INIT_LIST_HEAD(&grp->node[1].entry);
  // Without a caller's id the group's own address serves as one, which no other live group can
  // share.
  grp->id = id ? id : grp;
  grp->color = 0;
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  add_node(dev, &grp->node[0]);
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  return grp->id;
}

void devres_close_group(device* dev, void* id) {
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_group* grp = find_group(dev, id);
  // Closing an already closed group changes nothing; adding its marker twice would trip the check
  // in add_node.
  if (grp && list_empty(&grp->node[1].entry)) add_node(dev, &grp->node[1]);
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  WARN_ON(!grp);
}

// Forgets the grouping but keeps the resources: just the two markers leave the list, and the
// resources between them remain managed by the device.
void devres_remove_group(device* dev, void* id) {
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_group* grp = find_group(dev, id);
  if (grp) {
    list_del_init(&grp->node[0].entry);
    list_del_init(&grp->node[1].entry);
  }
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  if (!WARN_ON(!grp)) kfree(grp);
}

int devres_release_group(device* dev, void* id) {
  LIST_HEAD(todo);
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_group* grp = find_group(dev, id);
  int count = 0;
  if (grp) {
    list_head* first = &grp->node[0].entry;
    // A closed group ends just after its closing marker. An open one extends to the list head, so
    // everything added since it was opened is released with it.
    list_head* end = list_empty(&grp->node[1].entry) ? &dev->devres_head : grp->node[1].entry.next;
    count = remove_nodes(dev, first, end, &todo);
  }
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  if (WARN_ON(!grp)) return 0;
  release_nodes(dev, &todo);
  return count;
}

// ---------------------------------------------------------------------------
// Managed allocations
// ---------------------------------------------------------------------------
void* devm_kmalloc(device* dev, size_t size, gfp_t gfp) {
  // No node is recorded for a zero size; devm_kfree and devm_krealloc recognise this marker
  // pointer and do not look it up.
  if (!size) return ZERO_SIZE_PTR;
  if (size > 0xffffffffu - kHeader) return nullptr;
  auto* node = static_cast<devres_node*>(kmalloc_track_caller(kHeader + size, gfp));
  if (!node) return nullptr;
  // Only the header is cleared; the data holds whatever the allocator left unless gfp contains
  // __GFP_ZERO.
  memset(node, 0, kHeader);
  INIT_LIST_HEAD(&node->entry);
  node->release = devm_kmalloc_release;
  node->name = "devm_kzalloc_release";
  node->size = size;
  void* data = data_of(node);
  devres_add(dev, data);
  return data;
}

void* devm_kzalloc(device* dev, size_t size, gfp_t gfp) { return devm_kmalloc(dev, size, gfp | __GFP_ZERO); }

void* devm_kmalloc_array(device* dev, size_t n, size_t size, gfp_t gfp) {
  size_t bytes;
  // Catches a product that would wrap into a small allocation: with a 32-bit size_t, 0x40000001
  // elements of 4 bytes would come out as 4 bytes.
  if (__builtin_mul_overflow(n, size, &bytes)) return nullptr;
  return devm_kmalloc(dev, bytes, gfp);
}

void* devm_kcalloc(device* dev, size_t n, size_t size, gfp_t gfp) {
  return devm_kmalloc_array(dev, n, size, gfp | __GFP_ZERO);
}

namespace {
int devm_kmalloc_match(device*, void* res, void* data) { return res == data; }
}  // namespace

// The pointer must be exactly what the managed allocators returned for this same device; anything
// else finds no node and warns.
void devm_kfree(device* dev, const void* p) {
  if (ZERO_OR_NULL_PTR(p)) return;
  const int rc = devres_destroy(dev, devm_kmalloc_release, devm_kmalloc_match, const_cast<void*>(p));
  WARN_ON(rc);
}

void* devm_krealloc(device* dev, void* ptr, size_t new_size, gfp_t gfp) {
  if (!new_size) {
    devm_kfree(dev, ptr);
    return ZERO_SIZE_PTR;
  }
  if (ZERO_OR_NULL_PTR(ptr)) return devm_kmalloc(dev, new_size, gfp);
  if (new_size > 0xffffffffu - kHeader) return nullptr;
  devres_node* old = node_of(ptr);
  const size_t usable = ksize(old);
  if (WARN(usable == 0, "Pointer doesn't point to dynamically allocated memory.")) return nullptr;
  // The block may be larger than was asked for, so growth can fit in place. With 64 usable bytes
  // and a 40-byte header, 24 data bytes still fit, while 25 need a new block. Shrinking also ends
  // here and keeps the pointer.
  if (usable >= kHeader + new_size) return ptr;
  // Allocated before the spinlock is taken, since gfp may allow sleeping. If this fails, the old
  // block remains valid and managed.
  auto* node = static_cast<devres_node*>(kmalloc_track_caller(kHeader + new_size, gfp));
  if (!node) return nullptr;
  memset(node, 0, kHeader);
  INIT_LIST_HEAD(&node->entry);
  node->release = devm_kmalloc_release;
  node->name = "devm_krealloc_release";
  node->size = new_size;
  unsigned long flags;
  spin_lock_irqsave(&dev->devres_lock, flags);
  devres_node* found = find_node(dev, devm_kmalloc_release, devm_kmalloc_match, ptr);
  if (!found) {
    spin_unlock_irqrestore(&dev->devres_lock, flags);
    kfree(node);
    WARN(1, "Memory chunk not managed or managed by a different device.");
    return nullptr;
  }
  // The new node takes the old one's place in the list, so the release order relative to other
  // resources and groups is unchanged.
  list_replace(&old->entry, &node->entry);
  INIT_LIST_HEAD(&old->entry);
  spin_unlock_irqrestore(&dev->devres_lock, flags);
  // Copies all the old data space. It is smaller than new_size, because the in-place case has
  // already returned.
  memcpy(data_of(node), ptr, usable - kHeader);
  kfree(old);
  return data_of(node);
}

char* devm_kstrdup(device* dev, const char* s, gfp_t gfp) {
  if (!s) return nullptr;
  const size_t n = strlen(s) + 1;
  auto* buf = static_cast<char*>(devm_kmalloc(dev, n, gfp));
  if (buf) memcpy(buf, s, n);
  return buf;
}

// The runtime has no read-only data range to recognise, so this always copies.
const char* devm_kstrdup_const(device* dev, const char* s, gfp_t gfp) { return devm_kstrdup(dev, s, gfp); }

void* devm_kmemdup(device* dev, const void* src, size_t len, gfp_t gfp) {
  void* p = devm_kmalloc(dev, len, gfp);
  // A zero len yields the non-null ZERO_SIZE_PTR, which must not be written to.
  if (p && len) memcpy(p, src, len);
  return p;
}

char* devm_kvasprintf(device* dev, gfp_t gfp, const char* fmt, va_list ap) {
  // The arguments are walked twice, once to measure and once to write, and a va_list cannot be
  // reused after vsnprintf has consumed it. For "id%d" with 7 the first pass gives 3, so 4 bytes
  // are allocated.
  va_list copy;
  va_copy(copy, ap);
  const int len = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (len < 0) return nullptr;
  auto* p = static_cast<char*>(devm_kmalloc(dev, size_t(len) + 1, gfp));
  if (!p) return nullptr;
  vsnprintf(p, size_t(len) + 1, fmt, ap);
  return p;
}

char* devm_kasprintf(device* dev, gfp_t gfp, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* p = devm_kvasprintf(dev, gfp, fmt, ap);
  va_end(ap);
  return p;
}

namespace {
struct action_devres {
  void* data;
  void (*action)(void*);
};

void devm_action_release(device*, void* res) {
  auto* a = static_cast<action_devres*>(res);
  a->action(a->data);
}

// Function and data must both agree, so one function can be registered for several objects. With
// identical pairs, the last-added one is found.
int devm_action_match(device*, void* res, void* p) {
  auto* a = static_cast<action_devres*>(res);
  auto* target = static_cast<action_devres*>(p);
  return a->action == target->action && a->data == target->data;
}
}  // namespace

// On failure the action is neither recorded nor run, so the caller still has to clean up data
// itself.
int devm_add_action(device* dev, void (*action)(void*), void* data) {
  auto* a = static_cast<action_devres*>(
      devres_alloc_node(devm_action_release, sizeof(action_devres), GFP_KERNEL, -1, "devm_action_release"));
  if (!a) return -ENOMEM;
  a->data = data;
  a->action = action;
  devres_add(dev, a);
  return 0;
}

// Cancels the action without running it; devm_release_action runs it now instead. Both warn if the
// pair was never registered.
void devm_remove_action(device* dev, void (*action)(void*), void* data) {
  action_devres target = {data, action};
  WARN_ON(devres_destroy(dev, devm_action_release, devm_action_match, &target));
}

void devm_release_action(device* dev, void (*action)(void*), void* data) {
  action_devres target = {data, action};
  WARN_ON(devres_release(dev, devm_action_release, devm_action_match, &target));
}

namespace {
// The order is stored because free_pages needs it and devm_free_pages is given just the address.
struct pages_devres {
  unsigned long addr;
  unsigned int order;
};

void devm_pages_release(device*, void* res) {
  auto* p = static_cast<pages_devres*>(res);
  free_pages(p->addr, p->order);
}

int devm_pages_match(device*, void* res, void* p) {
  return static_cast<pages_devres*>(res)->addr == static_cast<pages_devres*>(p)->addr;
}

struct percpu_devres {
  void* area;
};

void devm_percpu_release(device*, void* res) { kfree(static_cast<percpu_devres*>(res)->area); }

int devm_percpu_match(device*, void* res, void* p) { return static_cast<percpu_devres*>(res)->area == p; }
}  // namespace

unsigned long devm_get_free_pages(device* dev, gfp_t gfp, unsigned int order) {
  const unsigned long addr = __get_free_pages(gfp, order);
  if (!addr) return 0;
  auto* p = static_cast<pages_devres*>(
      devres_alloc_node(devm_pages_release, sizeof(pages_devres), GFP_KERNEL, -1, "devm_pages_release"));
  // Without a record nothing would free the pages later, so they are returned at once.
  if (!p) {
    free_pages(addr, order);
    return 0;
  }
  p->addr = addr;
  p->order = order;
  devres_add(dev, p);
  return addr;
}

void devm_free_pages(device* dev, unsigned long addr) {
  // Matching looks at the address alone, so the 0 here is unused; the real order comes from the
  // stored record.
  pages_devres target = {addr, 0};
  WARN_ON(devres_release(dev, devm_pages_release, devm_pages_match, &target));
}

// Allocates a single zeroed area and ignores the last argument. The area is separate from its
// record, so devm_percpu_release frees it and release_nodes or devres_free frees the record.
void* __devm_alloc_percpu(device* dev, size_t size, size_t) {
  void* area = kzalloc(size, GFP_KERNEL);
  if (!area) return nullptr;
  auto* p = static_cast<percpu_devres*>(
      devres_alloc_node(devm_percpu_release, sizeof(percpu_devres), GFP_KERNEL, -1, "devm_percpu_release"));
  if (!p) {
    kfree(area);
    return nullptr;
  }
  p->area = area;
  devres_add(dev, p);
  return area;
}

void devm_free_percpu(device* dev, void* pdata) {
  WARN_ON(devres_release(dev, devm_percpu_release, devm_percpu_match, pdata));
}

// ---------------------------------------------------------------------------
// Managed bitmaps
// ---------------------------------------------------------------------------
namespace {
void devm_bitmap_free(void* data) { bitmap_free(static_cast<unsigned long*>(data)); }
}  // namespace

unsigned long* devm_bitmap_alloc(device* dev, unsigned int nbits, gfp_t flags) {
  unsigned long* bitmap = bitmap_alloc(nbits, flags);
  if (!bitmap) return nullptr;
  // Nothing is freed on this failure path, since devm_add_action_or_reset runs the action itself
  // when it cannot register it.
  if (devm_add_action_or_reset(dev, devm_bitmap_free, bitmap)) return nullptr;
  return bitmap;
}

unsigned long* devm_bitmap_zalloc(device* dev, unsigned int nbits, gfp_t flags) {
  return devm_bitmap_alloc(dev, nbits, flags | __GFP_ZERO);
}

}  // namespace orv
