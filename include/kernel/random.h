// Random bytes for the driver: one 64-bit xorshift generator (shifts 13, 7,
// 17) seeded from the time-stamp counter.  Not cryptographic.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct notifier_block;

void get_random_bytes(void* buf, size_t len);
void prandom_bytes(void* buf, size_t len);
// Fills like get_random_bytes and returns len.
size_t get_random_bytes_arch(void* buf, size_t len);
// The generator is always ready: -114 (already).
int register_random_ready_notifier(notifier_block* nb);

// The generator itself: fills len bytes from *state, mixing each 8-byte
// block with counter() (the time-stamp counter in the driver).
void xorshift_fill(uint64_t* state, void* buf, size_t len, uint64_t (*counter)());

}  // namespace orv
