// Socket address records, as the address printing of the formatter reads them.
// Multi-byte fields marked "network order" are big-endian.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr u16 AF_INET = 2;
inline constexpr u16 AF_INET6 = 10;

struct sockaddr {
  u16 sa_family;
  u8 sa_data[14];
};

struct sockaddr_in {
  u16 sin_family;
  u16 sin_port;     // network order
  u8 sin_addr[4];
  u8 sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16);

struct sockaddr_in6 {
  u16 sin6_family;
  u16 sin6_port;       // network order
  u32 sin6_flowinfo;   // network order
  u8 sin6_addr[16];
  u32 sin6_scope_id;
};
static_assert(sizeof(sockaddr_in6) == 28);
static_assert(offsetof(sockaddr_in6, sin6_addr) == 8);

inline constexpr u16 ntohs(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }
inline constexpr u32 ntohl(u32 v) { return __builtin_bswap32(v); }
inline constexpr u16 htons(u16 v) { return ntohs(v); }
inline constexpr u32 htonl(u32 v) { return ntohl(v); }

}  // namespace orv
