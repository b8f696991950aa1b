// The CP and RLC files of both generations are outside input: a file
// whose header points its payload or jump table outside it is refused at
// software init, naming the file, and the device does not come up.
#include <gtest/gtest.h>

#include <string>

#include "sim/fixtures/gfx67_firmware.h"
#include "tests/cik_si/cik_si_fixture.h"

namespace {

using sim::fixtures::Gfx67Engine;
using sim::fixtures::Gfx67FwFile;

struct BadFile {
  const char* name;
  uint16_t device;
  const char* file;   // under zeduve/
  Gfx67FwFile content;
  bool raw_empty;     // an empty file instead of `content`
  const char* gen;    // "gfx6" or "gfx7"
};

class BadFirmware : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFirmware, is_refused_at_software_init) {
  const BadFile& b = GetParam();
  cst::Rig rig({.device = b.device});
  const std::string path = std::string("/orvaleos/drivers/gpu/firmware/zeduve/") + b.file;
  rig.machine->write_file(path, b.raw_empty ? std::string() : sim::fixtures::gfx67_firmware_file(b.content));
  rig.run([&] { EXPECT_EQ(cst::Rig::adev(), nullptr); });
  const std::string named = std::string("zeduve: ") + b.gen + ": Failed to load firmware \"zeduve/" + b.file + "\"";
  EXPECT_EQ(rig.count(named), 1u) << rig.machine->board();
  EXPECT_EQ(rig.count("Failed to load gfx firmware!"), 1u);
  EXPECT_EQ(rig.count("sw_init of IP block <gfx_v"), 1u);
}

Gfx67FwFile patched(Gfx67Engine e, std::vector<std::pair<uint32_t, uint32_t>> p) {
  Gfx67FwFile f;
  f.engine = e;
  f.patch32 = std::move(p);
  return f;
}

// Header words: payload size at byte 20, payload offset at 24; a CP
// image's jump table offset and size (dwords into the payload) at 36, 40.
INSTANTIATE_TEST_SUITE_P(
    files, BadFirmware,
    ::testing::Values(
        BadFile{"cik_payload_past_the_end", cst::kZuvadiv, "zuvadiv_pfp.bin", patched(Gfx67Engine::PFP, {{24, 0x7FFFFFF0}}),
                false, "gfx7"},
        BadFile{"cik_payload_size_past_the_end", cst::kZuvadiv, "zuvadiv_me.bin", patched(Gfx67Engine::ME, {{20, 0x100000}}),
                false, "gfx7"},
        // Offset and size each fit, their sum wraps past 2^32.
        BadFile{"cik_jump_table_wrapping", cst::kZuvadiv, "zuvadiv_mec.bin",
                patched(Gfx67Engine::MEC, {{36, 0xFFFFFFF0}, {40, 0x20}}), false, "gfx7"},
        BadFile{"cik_jump_table_past_the_payload", cst::kZuvadiv, "zuvadiv_ce.bin",
                patched(Gfx67Engine::CE, {{36, 200}, {40, 100}}), false, "gfx7"},
        BadFile{"cik_rlc_payload_past_the_end", cst::kZuvadiv, "zuvadiv_rlc.bin", patched(Gfx67Engine::RLC, {{24, 0x10000}}),
                false, "gfx7"},
        // Razozo alone asks for the second MEC's file.
        BadFile{"razozo_empty_mec2", cst::kRazozo, "razozo_mec2.bin", {}, true, "gfx7"},
        BadFile{"si_payload_past_the_end", cst::kVezizu, "vezizu_pfp.bin", patched(Gfx67Engine::PFP, {{24, 0x7FFFFFF0}}),
                false, "gfx6"},
        BadFile{"si_rlc_size_past_the_end", cst::kVezizu, "vezizu_rlc.bin", patched(Gfx67Engine::RLC, {{20, 0x100000}}),
                false, "gfx6"},
        BadFile{"si_empty_ce", cst::kVezizu, "vezizu_ce.bin", {}, true, "gfx6"}),
    [](const auto& i) { return std::string(i.param.name); });

// A jump table that ends exactly at the payload's end is taken.
TEST(GoodFirmware, a_jump_table_up_to_the_payload_end_is_taken) {
  cst::Rig rig({.device = cst::kZuvadiv});
  Gfx67FwFile f = patched(Gfx67Engine::CE, {{36, 200}, {40, 56}});   // 1024-byte payload: 256 dwords
  rig.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/zuvadiv_ce.bin", sim::fixtures::gfx67_firmware_file(f));
  rig.run([&] { EXPECT_NE(cst::Rig::adev(), nullptr); });
  EXPECT_EQ(rig.count("Failed to load"), 0u);
}

}  // namespace
