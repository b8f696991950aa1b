// The firmware catalogue: what the security-processor model accepted
// through LOAD_IP_FW, one entry per image, and the one interface between
// it and the microcontroller models that the security processor starts
// (the MP1 model starts once an SMC entry with a valid fixture tag is here).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

// Firmware types as LOAD_IP_FW carries them (word 10 of the command).
inline constexpr uint32_t kPspFwTypeSmc = 18;

struct FwCatalogueEntry {
  uint32_t fw_type;   // the PSP firmware type of the image
  uint32_t size;      // bytes loaded
  std::string tag;    // the image's first bytes up to the first NUL (at most kTagBytes)
};

class FwCatalogue {
 public:
  static constexpr size_t kTagBytes = 64;

  // The tag of an image as an entry keeps it.
  static std::string tag_of(const uint8_t* image, size_t size) {
    std::string t;
    for (size_t i = 0; i < size && i < kTagBytes && image[i]; i++) t.push_back(char(image[i]));
    return t;
  }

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
