// The DCN 2.0 front-end programming hands each programmed pipe's
// unbounded-request flag to a HUBP that has the DCN 3.1 slot, right after
// the request and deadline set-up; a HUBP without the slot gets nothing.
#include <gtest/gtest.h>

#include "tests/dc/dcn20_hwseq_fe_rig.h"

namespace dcn31fe {

using namespace dcn20hwss;   // NOLINT: the rig's doubles

inline void hubp_unbounded(hubp* h, bool enable) { rec(H(h) + ".unbounded(" + I(enable) + ")"); }
inline const hubp_funcs kHubp31Funcs = [] {
  hubp_funcs f = kHubpFuncs;
  f.set_unbounded_requesting = hubp_unbounded;
  return f;
}();

class Dcn31FrontEnd : public Rig {};

TEST_F(Dcn31FrontEnd, unbounded_flag_follows_the_request_setup) {
  for (bool flag : {true, false}) {
    SCOPED_TRACE(flag);
    hp[0].funcs = &kHubp31Funcs;
    d->current_state = cur.get();
    wire(cur.get(), 0, stream);
    pipe_ctx* n = wire(nu.get(), 0, stream);
    n->plane_state = &planes[0];
    n->unbounded_req = flag;
    run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
    const std::string log = joined();
    const std::string want = std::string("hubp0.setup;hubp0.unbounded(") + (flag ? "1" : "0") + ");";
    EXPECT_NE(log.find(want), std::string::npos) << log;

  }
  // The DCN 2.0 pipe has no slot: nothing is called.
  hp[0].funcs = &kHubpFuncs;
  wire(cur.get(), 0, stream)->plane_state = nullptr;
  pipe_ctx* n = wire(nu.get(), 0, stream);
  n->plane_state = &planes[0];
  n->unbounded_req = true;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(joined().find("unbounded"), std::string::npos);
}

}  // namespace dcn31fe
