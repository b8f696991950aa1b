// A virtual-function board: the GPU's virtualisation identifier reads "a
// virtual function" (bit 0), the mailbox host of the chip's generation
// answers the guest, and the host writes its PF2VF message (version 1 or 2,
// the latter with a block of retired page numbers) into the VF's reserved
// VRAM area at +64 KB, and reads back the guest's VF2PF message at +65 KB.
// The host has loaded the copy engines' firmware, and on the GFX 10 chips
// the RLC's.
// Faults: a wrong checksum, any size or version word, a block placed or
// sized anywhere.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/gpu/sriov_host_model.h"

namespace sim {

class Gpu;

class SriovVfBoard {
 public:
  struct Pf2vf {
    uint32_t version = 2;
    uint32_t size = 0;              // 0: the version's own (v1 44, v2 172 bytes)
    uint32_t feature_flags = 0;
    uint32_t interval_ms = 1000;    // v2
    uint64_t uniq_id = 0;           // v2
    uint32_t reg_access = 0;        // v2
    uint32_t mm_bw[4][4] = {};      // v2: decode dim, decode frame, encode dim, encode frame
    std::vector<uint64_t> retired_pages;   // v2
    uint64_t block_offset = 0;      // v2, from the area's start; 0: right after VF2PF
    int64_t block_bytes = -1;       // v2; -1: 8 bytes per retired page
    uint32_t key = 0;               // v1: the checksum key the host gave the guest
    bool bad_checksum = false;
  };
  static constexpr uint32_t kPf2vfOffset = 64 * 1024, kVf2pfOffset = 65 * 1024, kMsgBytes = 1024;
  static constexpr uint64_t kDefaultBlockOffset = 66 * 1024;

  // Makes the GPU a virtual function and attaches the mailbox host
  // (`base`: the AI generation's NBIO segment-2 base, dwords).  On an AI
  // or NV board whose hubs are not programmed yet, the host also sets up
  // the GFX hub's system aperture over the VF's VRAM, as a guest leaves it
  // alone.
  SriovVfBoard(Gpu& gpu, SriovHostModel::Gen gen, uint32_t base = 0);
  SriovHostModel& host() { return *host_; }

  // Writes the host's message into the area at VRAM offset `area`.  The
  // host also leaves one in the video BIOS copy at VRAM 0 (+64 KB), which a
  // guest reads before its memory manager runs: `area` 0.
  void write_pf2vf(uint64_t area, const Pf2vf& m);
  // The guest's VF2PF message, as the host reads it.
  std::vector<uint8_t> read_vf2pf(uint64_t area) const;
  // Byte sum of a message, the host's way of checking the guest's.
  static uint32_t byte_sum(const std::vector<uint8_t>& bytes);

 private:
  Gpu& gpu_;
  SriovHostModel* host_;
};

}  // namespace sim
