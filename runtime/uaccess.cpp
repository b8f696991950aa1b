// Checked copies from and to the memory of the calling program, and the
// duplication helpers built on them.  A program's pointer is outside input:
// before a byte of its range is touched, every page of the range must be
// mapped present and user-accessible (and writable, when the driver writes)
// in the calling thread's address space, as the page table says.
//
// The check and the copy run with interrupts masked: on one processor no
// other thread of the program can then unmap a page between the two.
#include "include/kernel/uaccess.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {

constexpr uintptr_t kPage = layout::kPageSize;

// Allocation flags of the copies memdup_user makes: a normal allocation,
// carried with the program's-memory and no-warning bits.
constexpr gfp_t kUserCopyFlags = GFP_USER | __GFP_NOWARN;
static_assert(kUserCopyFlags == 0x102cc0);

// The page-table bits a page needs.
inline u32 needed_bits(bool write) {
  return os::kPagePresent | os::kPageUser | (write ? os::kPageWritable : 0u);
}

inline bool page_ok(uintptr_t page, u32 need) {
  return (GetPgAddr(reinterpret_cast<const void*>(page)) & need) == need;
}

// Pages of [a, a + n), n > 0, with the address test already passed.
bool pages_ok(uintptr_t a, size_t n, bool write) {
  const u32 need = needed_bits(write);
  const uintptr_t last = (a + n - 1) & ~(kPage - 1);
  for (uintptr_t page = a & ~(kPage - 1);; page += kPage) {
    if (!page_ok(page, need)) return false;
    if (page == last) return true;
  }
}

inline bool range_ok(uintptr_t a, size_t n, bool write) {
  if (n == 0) return true;
  return access_ok(reinterpret_cast<const volatile void*>(a), n) && pages_ok(a, n, write);
}

inline void* raw(uintptr_t a) { return reinterpret_cast<void*>(a); }

}  // namespace

int user_access_check(user_ptr<const void> p, size_t n, bool write) {
  irq_masked masked;
  return range_ok(p.addr(), n, write) ? 0 : -EFAULT;
}

int copy_from_user(void* to, user_ptr<const void> from, size_t n) {
  irq_masked masked;
  if (!range_ok(from.addr(), n, false)) return -EFAULT;
  if (n) memcpy(to, raw(from.addr()), n);
  return 0;
}

int copy_to_user(user_ptr<void> to, const void* from, size_t n) {
  irq_masked masked;
  if (!range_ok(to.addr(), n, true)) return -EFAULT;
  if (n) memcpy(raw(to.addr()), from, n);
  return 0;
}

int clear_user(user_ptr<void> to, size_t n) {
  irq_masked masked;
  if (!range_ok(to.addr(), n, true)) return -EFAULT;
  if (n) memset(raw(to.addr()), 0, n);
  return 0;
}

namespace {

// The scan behind strnlen_user, with interrupts masked by the caller: page by
// page, each page checked before its first byte is read.
long scan_user(uintptr_t a, size_t n) {
  if (n == 0) return 0;
  if (!access_ok(reinterpret_cast<const volatile void*>(a), 1)) return -EFAULT;
  // The scan never leaves user space: a string that runs into the kernel's
  // range is not the program's.
  const size_t room = layout::kUserTop - a;
  const size_t bound = n < room ? n : room;
  const u32 need = needed_bits(false);
  size_t done = 0;
  while (done < bound) {
    const uintptr_t at = a + done;
    if (!page_ok(at & ~(kPage - 1), need)) return -EFAULT;
    size_t chunk = kPage - (at & (kPage - 1));
    if (chunk > bound - done) chunk = bound - done;
    const size_t len = strnlen(static_cast<const char*>(raw(at)), chunk);
    if (len < chunk) return static_cast<long>(done + len);
    done += chunk;
  }
  // Stopped at the kernel base before n bytes: no terminator the program owns.
  return bound < n ? -EFAULT : static_cast<long>(n);
}

}  // namespace

long strnlen_user(user_ptr<const char> s, long n) {
  if (n < 0) return -EINVAL;
  irq_masked masked;
  return scan_user(s.addr(), static_cast<size_t>(n));
}

long strncpy_from_user(char* dst, user_ptr<const char> src, long count) {
  if (count < 0) return -EINVAL;
  irq_masked masked;
  const long len = scan_user(src.addr(), static_cast<size_t>(count));
  if (len < 0) return len;
  // The scan checked every page up to the terminator (or count bytes).
  const size_t bytes = static_cast<size_t>(len) + (len < count ? 1 : 0);
  if (bytes) memcpy(dst, raw(src.addr()), bytes);
  return len;
}

// ---------------------------------------------------------------------------
// Duplication helpers
// ---------------------------------------------------------------------------

namespace {

// memdup_user and memdup_user_nul share one warning for a negative length.
void warn_negative_length() { WARN_ONCE(true, "memdup_user: negative length\n"); }

// A length with its top bit set is negative to the caller.
inline bool negative_length(size_t len) { return len > 0x7fffffffu; }

void* dup_user(const void* src, size_t len, size_t extra, gfp_t flags) {
  if (negative_length(len)) {
    warn_negative_length();
    return ERR_PTR(-EFAULT);
  }
  const user_ptr<const void> from(reinterpret_cast<uintptr_t>(src));
  // Refuse a bad range before allocating, so a refused copy costs nothing.
  if (user_access_check(from, len, false)) return ERR_PTR(-EFAULT);
  char* p = static_cast<char*>(kmalloc(len + extra, flags));
  if (!p) return ERR_PTR(-ENOMEM);
  // ZERO_SIZE_PTR for a 0-byte copy: nothing to copy.
  if (len && copy_from_user(p, from, len)) {
    kfree(p);
    return ERR_PTR(-EFAULT);
  }
  if (extra) p[len] = 0;
  return p;
}

}  // namespace

void* memdup_user(const void* src, size_t len) { return dup_user(src, len, 0, kUserCopyFlags); }

void* vmemdup_user(const void* src, size_t len) { return memdup_user(src, len); }

void* memdup_user_nul(const void* src, size_t len) { return dup_user(src, len, 1, GFP_KERNEL); }

char* strndup_user(const char* s, long n) {
  if (n <= 0) return ERR_PTR<char>(-EINVAL);
  const long l = strnlen_user(user_ptr<const char>(reinterpret_cast<uintptr_t>(s)), n);
  if (l < 0) return ERR_PTR<char>(static_cast<int>(l));
  if (n < l + 1) return ERR_PTR<char>(-EINVAL);
  char* p = static_cast<char*>(memdup_user(s, static_cast<size_t>(l) + 1));
  if (IS_ERR(p)) return p;
  p[l] = 0;
  return p;
}

}  // namespace orv
