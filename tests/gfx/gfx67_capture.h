// A ring that only records what the GFX 6 and GFX 7 emitters write: a
// buffer of 512 dwords with room reserved for all of it, no device.
#pragma once

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace gfx67_test {

struct Capture {
  explicit Capture(const orv::zeduve_ring_funcs* funcs, orv::zeduve_device* adev = nullptr)
      : ring(std::make_unique<orv::zeduve_ring>()) {
    ring->funcs = funcs;
    ring->adev = adev;
    ring->ring = buf;
    ring->buf_mask = 511;
    ring->ptr_mask = 511;
    ring->count_dw = 512;
  }
  std::vector<uint32_t> words() const {
    return std::vector<uint32_t>(buf, buf + static_cast<size_t>(ring->wptr));
  }
  orv::zeduve_ring* operator->() { return ring.get(); }
  orv::zeduve_ring* get() { return ring.get(); }

  uint32_t buf[512] = {};
  std::unique_ptr<orv::zeduve_ring> ring;
};

inline orv::zeduve_ib ib_at(uint64_t addr, uint32_t length, uint32_t flags = 0) {
  orv::zeduve_ib ib{};
  ib.gpu_addr = addr;
  ib.length_dw = length;
  ib.flags = flags;
  return ib;
}

}  // namespace gfx67_test
