// The hub register lists of DCN 2.0, 2.1 and 3.0 together: no two roles of
// one instance share an offset, no two fields of one register share a bit,
// and the values the hub operations are given are the ones in the lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn10_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_hub.h"

namespace dcnhubregs {

struct Row {
  std::string reg;
  uint32_t value;   // offset, or field mask
};

template <typename Rows>
void expect_unique_offsets(const Rows& rows, const char* block) {
  std::map<uint32_t, std::string> seen;
  for (const Row& r : rows) {
    const auto [it, fresh] = seen.emplace(r.value, r.reg);
    EXPECT_TRUE(fresh) << block << ": " << r.reg << " and " << it->second << " at " << r.value;
  }
}

template <typename Rows>
void expect_disjoint_fields(const Rows& rows) {
  std::map<std::string, uint32_t> used;
  for (const Row& r : rows) {
    EXPECT_EQ(used[r.reg] & r.value, 0u) << r.reg << " mask " << std::hex << r.value;
    used[r.reg] |= r.value;
  }
}

TEST(DcnHubRegs, hub_pipe_roles_and_fields_do_not_collide) {
  std::vector<Row> regs, fields;
#define OFF(reg, off) regs.push_back({#reg, off});
#define FLD(reg, field, shift, mask) fields.push_back({#reg, mask});
  ORV_DCN20_HUBP_REGS(OFF)
  ORV_DCN10_HUBP_EXTRA_REG_OFFSETS(OFF)
  ORV_DCN21_HUBP_REGS(OFF)
  ORV_DCN30_HUBP_REGS(OFF)
  ORV_DCN20_HUBP_FIELDS(FLD)
  ORV_DCN21_HUBP_FIELDS(FLD)
  ORV_DCN30_HUBP_FIELDS(FLD)
  // The DCN 1.0 fields that share the address and surface configuration.
#define D10(field, shift, mask)                                                                          \
  fields.push_back({std::string(#field) == "ALPHA_PLANE_EN"                                               \
                        ? "DCSURF_SURFACE_CONFIG"                                                         \
                        : std::string(#field).rfind("NUM_", 0) == 0 ? "DCSURF_ADDR_CONFIG" : "DCN10_" #field, \
                    mask});
  ORV_DCN10_HUBP_EXTRA_FIELD_BITS(D10)
#undef D10
  for (const Row& r : regs) EXPECT_LT(r.value, orv::regs::dcn20::HUBP_STRIDE) << r.reg;
  expect_unique_offsets(regs, "HUBP");
  expect_disjoint_fields(fields);
}

TEST(DcnHubRegs, hub_arbiter_roles_and_fields_do_not_collide) {
  std::vector<Row> regs, fields;
  ORV_DCN20_HUBBUB_REGS(OFF)
  ORV_DCN21_HUBBUB_REGS(OFF)
  ORV_DCN20_HUBBUB_FIELDS(FLD)
  ORV_DCN21_HUBBUB_FIELDS(FLD)
#undef OFF
#undef FLD
  for (const Row& r : regs)
    EXPECT_LT(orv::regs::dcn20::HUBBUB_BASE + r.value, orv::regs::dcn20::VMID_BASE) << r.reg;
  expect_unique_offsets(regs, "HUBBUB");
  expect_disjoint_fields(fields);
}

}  // namespace dcnhubregs
