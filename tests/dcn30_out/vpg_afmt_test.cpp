#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_afmt.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_vpg.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

TEST_F(Dcn30OutTest, placeholder_builds) { SUCCEED(); }

}  // namespace
}  // namespace dcn30out
