// The DMUB-facing blocks on a running DMCUB model: the DCE register file
// and context of the block rig, with a started DMUB service wrapped for the
// Display Core on that context, and helpers that read the commands the
// firmware received and answer its GPINT state requests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "tests/dc/dce_clksrc_rig.h"
#include "tests/dc/dmub_rig.h"

namespace dcedmub {

namespace h = dmubrig::h;
using orv::u32;
using orv::u8;

inline u32 le32(const std::vector<uint8_t>& c, size_t at) {
  return c[at] | c[at + 1] << 8 | c[at + 2] << 16 | u32(c[at + 3]) << 24;
}
inline u32 le16(const std::vector<uint8_t>& c, size_t at) { return c[at] | c[at + 1] << 8; }

class DceDmubTest : public dceclk::DceBlockTest {
 protected:
  dmubrig::Rig rig{1};
  orv::dc core{};
  orv::dc_dmub_srv* handle = nullptr;
  size_t seen = 0;          // commands before the step under test
  int state_reads = 0;      // GPINT responses read
  // The firmware's raw answer to the n-th response read (from 0).
  std::function<u32(int)> answer = [](int) { return 0u; };

  void SetUp() override {
    DceBlockTest::SetUp();
    core.ctx = &ctx;
    ctx.dc = &core;
    machine.run_program([&] {
      ASSERT_EQ(rig.start(sim::fixtures::DmubFw{}, 0x010B0000), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
      handle = orv::dc_dmub_srv_create(&core, &rig.srv);
      ASSERT_NE(handle, nullptr);
    });
    ctx.dmub_srv = handle;
    rig.regs.on_read(4 * h::abs(h::scratch(7)), [this](uint32_t, uint32_t) { return answer(state_reads++); });
  }
  void TearDown() override {
    machine.run_program([&] { orv::dc_dmub_srv_destroy(&handle); });
  }

  // Commands the firmware received since the last call.
  std::vector<std::vector<uint8_t>> fresh() {
    const auto& all = rig.model->commands();
    std::vector<std::vector<uint8_t>> out(all.begin() + static_cast<long>(seen), all.end());
    seen = all.size();
    return out;
  }
  // GPINT requests of one command code, as "code param" texts.
  std::vector<std::string> gpints(u32 code) const {
    std::vector<std::string> out;
    const std::string prefix = "gpint " + std::to_string(code) + " ";
    for (const std::string& t : rig.model->trace())
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }
};

}  // namespace dcedmub
