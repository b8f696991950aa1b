// Basic types, error numbers and error pointers shared by all driver code.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Error numbers (returned negated).  Macros, as in the host's <errno.h>, whose
// values they equal, so host test code may include both.
#ifndef EPERM
#define EPERM 1
#endif
#ifndef ENOENT
#define ENOENT 2
#endif
#ifndef ESRCH
#define ESRCH 3
#endif
#ifndef EINTR
#define EINTR 4
#endif
#ifndef EIO
#define EIO 5
#endif
#ifndef ENXIO
#define ENXIO 6
#endif
#ifndef E2BIG
#define E2BIG 7
#endif
#ifndef ENOEXEC
#define ENOEXEC 8
#endif
#ifndef EBADF
#define EBADF 9
#endif
#ifndef ECHILD
#define ECHILD 10
#endif
#ifndef EAGAIN
#define EAGAIN 11
#endif
#ifndef ENOMEM
#define ENOMEM 12
#endif
#ifndef EACCES
#define EACCES 13
#endif
#ifndef EFAULT
// Negated, this is the -14 that the checked copies of uaccess.h return for a range the program may
// not use.
#define EFAULT 14
#endif
#ifndef EBUSY
#define EBUSY 16
#endif
#ifndef EEXIST
#define EEXIST 17
#endif
#ifndef EXDEV
#define EXDEV 18
#endif
#ifndef ENODEV
#define ENODEV 19
#endif
#ifndef ENOTDIR
#define ENOTDIR 20
#endif
#ifndef EISDIR
#define EISDIR 21
#endif
#ifndef EINVAL
#define EINVAL 22
#endif
#ifndef ENFILE
#define ENFILE 23
#endif
#ifndef EMFILE
#define EMFILE 24
#endif
#ifndef ENOTTY
#define ENOTTY 25
#endif
#ifndef EFBIG
#define EFBIG 27
#endif
#ifndef ENOSPC
#define ENOSPC 28
#endif
#ifndef ESPIPE
#define ESPIPE 29
#endif
#ifndef EROFS
#define EROFS 30
#endif
#ifndef EMLINK
#define EMLINK 31
#endif
#ifndef EPIPE
#define EPIPE 32
#endif
#ifndef EDOM
#define EDOM 33
#endif
#ifndef ERANGE
#define ERANGE 34
#endif
#ifndef EDEADLK
#define EDEADLK 35
#endif
#ifndef ENAMETOOLONG
#define ENAMETOOLONG 36
#endif
#ifndef ENOLCK
#define ENOLCK 37
#endif
#ifndef ENOSYS
#define ENOSYS 38
#endif
#ifndef ENOTEMPTY
#define ENOTEMPTY 39
#endif
#ifndef ELOOP
#define ELOOP 40
#endif
#ifndef ENOMSG
#define ENOMSG 42
#endif
#ifndef EIDRM
#define EIDRM 43
#endif
#ifndef ENODATA
#define ENODATA 61
#endif
#ifndef ETIME
#define ETIME 62
#endif
#ifndef ENOLINK
#define ENOLINK 67
#endif
#ifndef EPROTO
#define EPROTO 71
#endif
#ifndef EBADMSG
#define EBADMSG 74
#endif
#ifndef EOVERFLOW
#define EOVERFLOW 75
#endif
#ifndef EILSEQ
#define EILSEQ 84
#endif
#ifndef EUSERS
#define EUSERS 87
#endif
#ifndef ENOTSOCK
#define ENOTSOCK 88
#endif
#ifndef EMSGSIZE
#define EMSGSIZE 90
#endif
#ifndef EPROTONOSUPPORT
#define EPROTONOSUPPORT 93
#endif
#ifndef EOPNOTSUPP
#define EOPNOTSUPP 95
#endif
#ifndef EADDRINUSE
#define EADDRINUSE 98
#endif
#ifndef EADDRNOTAVAIL
#define EADDRNOTAVAIL 99
#endif
#ifndef ENETDOWN
#define ENETDOWN 100
#endif
#ifndef ENETUNREACH
#define ENETUNREACH 101
#endif
#ifndef ECONNABORTED
#define ECONNABORTED 103
#endif
#ifndef ECONNRESET
#define ECONNRESET 104
#endif
#ifndef ENOBUFS
#define ENOBUFS 105
#endif
#ifndef EISCONN
#define EISCONN 106
#endif
#ifndef ENOTCONN
#define ENOTCONN 107
#endif
#ifndef ESHUTDOWN
#define ESHUTDOWN 108
#endif
#ifndef ETIMEDOUT
#define ETIMEDOUT 110
#endif
#ifndef ECONNREFUSED
#define ECONNREFUSED 111
#endif
#ifndef EHOSTDOWN
#define EHOSTDOWN 112
#endif
#ifndef EHOSTUNREACH
#define EHOSTUNREACH 113
#endif
#ifndef EALREADY
#define EALREADY 114
#endif
#ifndef EINPROGRESS
#define EINPROGRESS 115
#endif
#ifndef ESTALE
#define ESTALE 116
#endif
#ifndef EREMOTEIO
#define EREMOTEIO 121
#endif
#ifndef EDQUOT
#define EDQUOT 122
#endif
#ifndef ECANCELED
#define ECANCELED 125
#endif
#ifndef ENOKEY
#define ENOKEY 126
#endif
#ifndef EKEYEXPIRED
#define EKEYEXPIRED 127
#endif
#ifndef EKEYREVOKED
#define EKEYREVOKED 128
#endif
#ifndef EKEYREJECTED
#define EKEYREJECTED 129
#endif
#ifndef EOWNERDEAD
#define EOWNERDEAD 130
#endif
#ifndef ENOTRECOVERABLE
#define ENOTRECOVERABLE 131
#endif
#ifndef ERFKILL
#define ERFKILL 132
#endif
#ifndef EHWPOISON
#define EHWPOISON 133
#endif
#ifndef ERESTARTSYS
// The numbers from 512 up still lie within MAX_ERRNO, so error pointers can carry them too.
#define ERESTARTSYS 512
#endif
#ifndef ERESTARTNOINTR
#define ERESTARTNOINTR 513
#endif
#ifndef ENOIOCTLCMD
#define ENOIOCTLCMD 515
#endif
#ifndef ENOTSUPP
// A different number from EOPNOTSUPP (95), so a test for one does not catch the other.
#define ENOTSUPP 524
#endif
#ifndef ETOOSMALL
#define ETOOSMALL 525
#endif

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
using ssize_t = intptr_t;
using loff_t = int64_t;


// Unsigned and pointer-sized, so that negating it wraps to the lowest error address, 0xFFFFF001
// with 32-bit pointers. A larger error number would give a pointer that IS_ERR takes for an
// ordinary one.
inline constexpr uintptr_t MAX_ERRNO = 4095;

// Error pointers: a negative error number in the top 4095 values.
template <typename T = void>
inline T* ERR_PTR(long error) {
  // The cast through intptr_t keeps the sign at pointer width: -12 becomes 0xFFFFFFF4 with 32-bit
  // pointers. The number must already be negated, since 12 would give the low address 12, which
  // IS_ERR does not recognise, and 0 gives null.
  return reinterpret_cast<T*>(static_cast<intptr_t>(error));
}
// Makes no check of its own: for an ordinary pointer the result is just its address as a number,
// so ask IS_ERR first.
inline long PTR_ERR(const volatile void* p) {
  return static_cast<long>(reinterpret_cast<intptr_t>(p));
}
// One unsigned comparison covers the whole error range. Null is not an error here, and an error
// pointer is not null, so neither test stands in for the other.
inline bool IS_ERR(const volatile void* p) {
  return reinterpret_cast<uintptr_t>(p) >= static_cast<uintptr_t>(-MAX_ERRNO);
}
// When this is true because of null, PTR_ERR gives 0, which reads as success; such a caller has to
// choose an error number itself.
inline bool IS_ERR_OR_NULL(const volatile void* p) { return !p || IS_ERR(p); }
inline int PTR_ERR_OR_ZERO(const volatile void* p) { return IS_ERR(p) ? static_cast<int>(PTR_ERR(p)) : 0; }

// The marker a zero-size allocation returns; freeing it does nothing.
inline void* const ZERO_SIZE_PTR = reinterpret_cast<void*>(16);
// True for every address from 0 to 16, not just the two named values. Error pointers lie far above
// and give false.
inline bool ZERO_OR_NULL_PTR(const volatile void* p) { return reinterpret_cast<uintptr_t>(p) <= 16; }

// Steps back in bytes through char*, as subtracting from an M* would scale the offset by the
// member's size: a member at offset 8 seen at 0x1008 gives 0x1000. Null is not handled apart, so
// it yields null only for a member at offset 0.
template <typename T, typename M>
inline T* container_of_impl(M* member, size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(member) - offset);
}
// Nothing checks that ptr really points to the named member; a pointer to another field compiles
// and gives a wrong object.
#define container_of(ptr, type, member) \
  (::orv::container_of_impl<type>((ptr), offsetof(type, member)))

// Needs a true array. An array parameter is a pointer, so for u32 elements and 4-byte pointers
// this would give 1 whatever the length.
#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

}  // namespace orv
