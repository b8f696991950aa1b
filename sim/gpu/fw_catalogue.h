// The firmware catalogue: what the security processor model has accepted by
// LOAD_IP_FW, in load order.  Other microcontroller models (the SMU's MP1)
// read it before they start: a model stays silent until its image is here.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

struct FwCatalogueEntry {
  uint32_t ucode_type;   // the PSP firmware type of LOAD_IP_FW word 10 (18: SMU, 67: register list)
  uint32_t size;         // image bytes as the command gave them
  std::string tag;       // the image's model tag after "ORVGFX-MODEL-FW:" (e.g. "SMC")
};

using FwCatalogue = std::vector<FwCatalogueEntry>;

// The first entry of a type, or null.
inline const FwCatalogueEntry* fw_catalogue_find(const FwCatalogue& c, uint32_t ucode_type) {
  for (const FwCatalogueEntry& e : c)
    if (e.ucode_type == ucode_type) return &e;
  return nullptr;
}

}  // namespace sim
