// Access to the memory of OrvaleOS programs.  Programs and the kernel share
// one address space; a program's memory lies below the kernel base, page 0 is
// never a program's, and a program may pass any address at all.
//
// A program's address is held in a `user_ptr`, which cannot be dereferenced:
// its bytes reach the driver only through the checked copies below.  Each of
// them first checks the whole range (it lies below the kernel base without
// wrapping, and every page of it is mapped present and user-accessible in the
// calling thread's address space, writable too when the driver writes), and
// only then touches it; a range that fails is not touched at all and the call
// returns -14.
#pragma once

#include <type_traits>

#include "include/kernel/types.h"
#include "runtime/os/layout.h"

namespace orv {

// True when [p, p + n) lies wholly in user space without wrapping.  This is
// the address test only; the checked copies also test the pages.
inline bool access_ok(const volatile void* p, size_t n) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (n == 0) return true;
  if (a < layout::kPageSize || a >= layout::kUserTop) return false;
  return n <= layout::kUserTop - a;
}

// An address in a calling program's memory.  T says what the program keeps
// there; the wrapper only carries the address.
template <typename T>
class user_ptr {
 public:
  constexpr user_ptr() = default;
  constexpr explicit user_ptr(uintptr_t addr) : addr_(addr) {}
  explicit user_ptr(T* p) : addr_(reinterpret_cast<uintptr_t>(p)) {}
  // A more specific pointer converts to a const or void one.
  template <typename U>
    requires(!std::is_same_v<U, T> && (std::is_same_v<T, const void> ||
                                       (std::is_same_v<T, void> && !std::is_const_v<U>) ||
                                       std::is_same_v<T, const U>))
  constexpr user_ptr(user_ptr<U> other) : addr_(other.addr()) {}

  constexpr uintptr_t addr() const { return addr_; }
  constexpr bool is_null() const { return addr_ == 0; }
  // Address arithmetic in bytes; the result is checked again when used.
  constexpr user_ptr offset(uintptr_t bytes) const { return user_ptr(addr_ + bytes); }
  // The raw address, for logging and the address test only.
  const volatile void* raw() const { return reinterpret_cast<const volatile void*>(addr_); }

 private:
  uintptr_t addr_ = 0;
};

// A program's address as it arrives in a request field.
template <typename T = void>
inline user_ptr<T> u64_to_user_ptr(u64 value) {
  // Above 4 GB nothing is a program's: such a value keeps failing the checks.
  return user_ptr<T>(value > 0xFFFFFFFFu ? ~uintptr_t{0} : static_cast<uintptr_t>(value));
}

// 0 when [p, p + n) may be read (write: written) on the calling program's
// behalf, -14 otherwise.  n of 0 is always fine.
[[nodiscard]] int user_access_check(user_ptr<const void> p, size_t n, bool write);

// Copies n bytes from the program to `to`: 0, or -14 with nothing copied.
[[nodiscard]] int copy_from_user(void* to, user_ptr<const void> from, size_t n);
// Copies n bytes from `from` to the program: 0, or -14 with nothing written.
[[nodiscard]] int copy_to_user(user_ptr<void> to, const void* from, size_t n);
// Writes n zero bytes to the program: 0, or -14 with nothing written.
[[nodiscard]] int clear_user(user_ptr<void> to, size_t n);
// Length of the program's string at s, reading at most n bytes: the count of
// bytes before the terminator, n when none is within n bytes, or -14 when a
// byte it would have to read is not readable (nothing past the first
// unreadable page is touched).
[[nodiscard]] long strnlen_user(user_ptr<const char> s, long n);
// Copies the program's string at src into dst (room for count bytes): the
// length copied without the terminator (dst then ends with one), count when
// no terminator is within count bytes (dst holds count bytes and no
// terminator), -14 when unreadable (dst untouched), -22 for a count below 0.
[[nodiscard]] long strncpy_from_user(char* dst, user_ptr<const char> src, long count);

}  // namespace orv
