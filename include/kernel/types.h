// Basic types, error numbers and error pointers shared by all driver code.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace orv {

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using s8 = int8_t;
using s16 = int16_t;
using s32 = int32_t;
using s64 = int64_t;
using gfp_t = uint32_t;
using phys_addr_t = uint32_t;
using dma_addr_t = uint32_t;
using resource_size_t = uint32_t;

// Error numbers (returned negated).
enum : int {
  EPERM = 1, ENOENT = 2, ESRCH = 3, EINTR = 4, EIO = 5, ENXIO = 6, E2BIG = 7,
  ENOEXEC = 8, EBADF = 9, ECHILD = 10, EAGAIN = 11, ENOMEM = 12, EACCES = 13,
  EFAULT = 14, EBUSY = 16, EEXIST = 17, EXDEV = 18, ENODEV = 19, ENOTDIR = 20,
  EISDIR = 21, EINVAL = 22, ENFILE = 23, EMFILE = 24, ENOTTY = 25, EFBIG = 27,
  ENOSPC = 28, ESPIPE = 29, EROFS = 30, EMLINK = 31, EPIPE = 32, EDOM = 33,
  ERANGE = 34, EDEADLK = 35, ENAMETOOLONG = 36, ENOLCK = 37, ENOSYS = 38,
  ENOTEMPTY = 39, ELOOP = 40, ENOMSG = 42, EIDRM = 43, ENODATA = 61, ETIME = 62,
  ENOLINK = 67, EPROTO = 71, EBADMSG = 74, EOVERFLOW = 75, EILSEQ = 84,
  EUSERS = 87, ENOTSOCK = 88, EMSGSIZE = 90, EPROTONOSUPPORT = 93,
  EOPNOTSUPP = 95, EADDRINUSE = 98, EADDRNOTAVAIL = 99, ENETDOWN = 100,
  ENETUNREACH = 101, ECONNABORTED = 103, ECONNRESET = 104, ENOBUFS = 105,
  EISCONN = 106, ENOTCONN = 107, ESHUTDOWN = 108, ETIMEDOUT = 110,
  ECONNREFUSED = 111, EHOSTDOWN = 112, EHOSTUNREACH = 113, EALREADY = 114,
  EINPROGRESS = 115, ESTALE = 116, EDQUOT = 122, ECANCELED = 125,
  ENOKEY = 126, EKEYEXPIRED = 127, EKEYREVOKED = 128, EKEYREJECTED = 129,
  EOWNERDEAD = 130, ENOTRECOVERABLE = 131, ERFKILL = 132, EHWPOISON = 133,
  ERESTARTSYS = 512, ERESTARTNOINTR = 513, ENOIOCTLCMD = 515,
  ENOTSUPP = 524, ETOOSMALL = 525,
};

inline constexpr uintptr_t MAX_ERRNO = 4095;

// Error pointers: a negative error number in the top 4095 values.
template <typename T = void>
inline T* ERR_PTR(long error) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(error));
}
inline long PTR_ERR(const volatile void* p) {
  return static_cast<long>(reinterpret_cast<intptr_t>(p));
}
inline bool IS_ERR(const volatile void* p) {
  return reinterpret_cast<uintptr_t>(p) >= static_cast<uintptr_t>(-MAX_ERRNO);
}
inline bool IS_ERR_OR_NULL(const volatile void* p) { return !p || IS_ERR(p); }
inline int PTR_ERR_OR_ZERO(const volatile void* p) { return IS_ERR(p) ? static_cast<int>(PTR_ERR(p)) : 0; }

// The marker a zero-size allocation returns; freeing it does nothing.
inline void* const ZERO_SIZE_PTR = reinterpret_cast<void*>(16);
inline bool ZERO_OR_NULL_PTR(const volatile void* p) { return reinterpret_cast<uintptr_t>(p) <= 16; }

template <typename T, typename M>
inline T* container_of_impl(M* member, size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(member) - offset);
}
#define container_of(ptr, type, member) \
  (::orv::container_of_impl<type>((ptr), offsetof(type, member)))

#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

}  // namespace orv
