// Fixed addresses of the OrvaleOS kernel address space.
//
// The kernel lives from the kernel base up; physical memory 0..8 MB is mapped
// one-to-one at the kernel base (the linear map); the OS keeps a 256-byte
// record per thread slot at a fixed place.  Only the host build with
// AddressSanitizer moves the kernel base (the sanitizer's shadow memory covers
// 0x7fff8000..0x8fff6fff on x86_64); everything below follows the base.
#pragma once

#include <stdint.h>

#ifndef ORV_KERNEL_BASE
#define ORV_KERNEL_BASE 0x80000000u
#endif

namespace orv::layout {

inline constexpr uint32_t kKernelBase = ORV_KERNEL_BASE;
inline constexpr uint32_t kLinearMapSize = 8u << 20;           // physical 0..8 MB
inline constexpr uint32_t kSlotRecordBase = kKernelBase + 0x90000u;
inline constexpr uint32_t kSlotRecordSize = 256;
inline constexpr uint32_t kSlotCount = 256;                    // slots 1..255 are valid
inline constexpr uint32_t kUserTop = kKernelBase;              // user memory lies below
inline constexpr uint32_t kPageSize = 4096;

// Slot number of a per-thread OS record address, 0 when it is not one.
constexpr uint32_t slot_of_record(uint32_t record) {
  if (record < kSlotRecordBase) return 0;
  uint32_t slot = (record - kSlotRecordBase) / kSlotRecordSize;
  return slot < kSlotCount ? slot : 0;
}

constexpr uint32_t record_of_slot(uint32_t slot) {
  return kSlotRecordBase + slot * kSlotRecordSize;
}

}  // namespace orv::layout
