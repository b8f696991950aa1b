// GPUs linked by XGMI into one hive, as their board firmware leaves them:
// each GFX hub reports the node's place (XGMI_REGION_CNTL: the node index
// in bits 0-2 and the hive's highest region in bits 4-6; XGMI_REGION_SIZE:
// the segment in 16 MB units), both hubs' framebuffer location spans the
// whole hive, the node's own VRAM lies at node index x segment in it, and
// the XGMI trusted application of each GPU answers the hive id, the node's
// id and the hops and links towards every member.
#pragma once

#include <stdint.h>

#include <vector>

namespace sim {

class Gpu;

struct XgmiHive {
  uint64_t hive_id = 0x48495645;
  uint32_t segment_mb = 1024;   // each node's span; at least its VRAM
  struct Member {
    Gpu* gpu;
    uint64_t node_id;
  };
  std::vector<Member> members;   // in node-index order
  // hops[i][j] and links[i][j]: what member i's application answers for
  // member j (the diagonal is the node itself).
  std::vector<std::vector<uint8_t>> hops, links;
};

// Programs every member's registers and application script.
void join_xgmi_hive(const XgmiHive& hive);

}  // namespace sim
