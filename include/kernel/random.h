// The driver's random services: a 64-bit xorshift generator seeded from the
// time-stamp counter (not cryptographic).
#pragma once

#include "include/kernel/types.h"

namespace orv {

void get_random_bytes(void* buf, size_t len);
void prandom_bytes(void* buf, size_t len);
int get_random_bytes_arch(void* buf, size_t len);  // returns len

}  // namespace orv
