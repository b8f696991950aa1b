// Reads the vblank and flip events a DRM file holds, as a program does:
// one non-blocking read into a page of the program's memory, cut into
// whole 32-byte events.
#pragma once

#include <cstring>
#include <vector>

#include "include/drm/drm_file.h"

namespace orvtest {

inline std::vector<orv::drm_event_vblank> read_vblank_events(orv::drm_file* file, void* page) {
  std::vector<orv::drm_event_vblank> out;
  auto* buf = static_cast<orv::u8*>(page);
  file->nonblock = true;
  const long n = orv::drm_read(file, orv::user_ptr<void>(buf), 4096);
  for (long at = 0; at + 32 <= n; at += 32) {
    orv::drm_event_vblank e;
    memcpy(&e, buf + at, sizeof e);
    out.push_back(e);
  }
  return out;
}

}  // namespace orvtest
