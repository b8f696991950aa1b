// The firmware catalogue: what the security-processor model accepted
// through LOAD_IP_FW, one entry per image in load order, and the one
// interface between it and the microcontroller models that the security
// processor starts (the MP1 model starts once an SMC entry is here).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

// Firmware types as LOAD_IP_FW carries them (word 10 of the command).
inline constexpr uint32_t kPspFwTypeSmc = 18;

struct FwCatalogueEntry {
  uint32_t fw_type;   // the PSP firmware type of the image (18: SMU, 67: register list)
  uint32_t size;      // image bytes as the command gave them
  std::string tag;    // the image's model tag after "ORVGFX-MODEL-FW:" (e.g. "SMC")
  // The image as the security processor keeps it in its memory, its first
  // FwCatalogue::kKeptBytes at most: a microcontroller it starts runs from
  // this copy, not from the driver's buffer (which the next image reuses).
  std::vector<uint8_t> image = {};
};

class FwCatalogue {
 public:
  static constexpr size_t kTagBytes = 64;   // longest model tag an image carries
  static constexpr size_t kKeptBytes = 64 * 1024;

  void add(FwCatalogueEntry e) { entries_.push_back(std::move(e)); }
  void clear() { entries_.clear(); }   // the security processor was reset
  const std::vector<FwCatalogueEntry>& entries() const { return entries_; }
  // The latest entry of a type, or null.
  const FwCatalogueEntry* find(uint32_t fw_type) const {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].fw_type == fw_type) return &entries_[i];
    return nullptr;
  }

 private:
  std::vector<FwCatalogueEntry> entries_;
};

}  // namespace sim
