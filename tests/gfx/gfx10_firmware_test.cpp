// The GFX10 block's firmware on the board: the names it asks for, the
// optional second MEC file, and the files it refuses -- each refusal ends
// software init with the file's name, and no image reaches the security
// processor or the engines.
#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "tests/gfx/gfx10_board.h"

namespace gfx10_firmware_test {

using gfx10_board::Board;
using gfx10_board::Options;
using sim::fixtures::Gc10File;
using sim::fixtures::Gc10Image;

const std::string kDir = "/orvaleos/drivers/gpu/firmware/zeduve/";

std::string file(Gc10Image image, std::vector<std::pair<uint32_t, uint32_t>> patch, uint16_t rlc_minor = 1,
                 int delta = 0) {
  Gc10File f;
  f.image = image;
  f.rlc_minor = rlc_minor;
  f.patch32 = std::move(patch);
  f.file_delta = delta;
  return sim::fixtures::gfx10_firmware_file(f);
}

struct Refused {
  const char* name;
  const char* path;       // under zeduve/
  std::string content;
  int err;
};

}  // namespace gfx10_firmware_test

namespace g10fw = gfx10_firmware_test;

// Each broken file stops the block's software init with its name and the
// error; the board's device init fails with it.
TEST(Gfx10Firmware, a_broken_or_missing_file_ends_software_init_with_its_name) {
  using g10fw::file;
  using I = g10fw::Gc10Image;
  // RLC 2.1 fields: save-restore lists at 116/120 (size, offset), 132/136,
  // 148/152; 2.2 adds IRAM 156/160 and DRAM 164/168.  CP: jump table
  // offset 36, size 40 (dwords from the payload).
  const g10fw::Refused cases[] = {
      {"missing_pfp", "ziza10_pfp.bin", "", -2},
      {"missing_rlc", "ziza10_rlc.bin", "", -2},
      {"missing_mec", "ziza10_mec.bin", "", -2},
      {"cp_layout_2", "ziza10_me.bin", file(I::ME, {{8, 2}}), -22},
      {"cp_jump_table_past_the_payload", "ziza10_mec.bin", file(I::MEC, {{36, 250}, {40, 8}}), -22},
      {"rlc_layout_1", "ziza10_rlc.bin", file(I::RLC, {{8, 1}}, 0), -22},
      {"rlc_list_past_the_file", "ziza10_rlc.bin", file(I::RLC, {{136, 0x7FFFFFF0}}), -22},
      {"rlc_list_size_wraps", "ziza10_rlc.bin", file(I::RLC, {{148, 0xFFFFFFF0}}), -22},
      {"rlc_2_2_dram_past_the_file", "ziza10_rlc.bin", file(I::RLC, {{164, 0x100000}}, 2), -22},
      {"rlc_2_2_header_too_short", "ziza10_rlc.bin", file(I::RLC, {{4, 156}}, 2), -22},
      {"rlc_cut_inside_its_lists", "ziza10_rlc.bin", file(I::RLC, {}, 1, -800), -22},
  };
  for (const g10fw::Refused& c : cases) {
    g10fw::Options o;
    const std::string path = g10fw::kDir + c.path;
    if (c.content.empty()) o.skip.push_back(c.path);
    else o.replace[path] = c.content;
    g10fw::Board board(o);
    const gfx10_board::Booted b = board.boot();
    EXPECT_TRUE(b.has(std::string("zeduve: gfx10: Failed to load firmware \"zeduve/") + c.path + "\"")) << c.name;
    EXPECT_TRUE(b.has("*ERROR* Failed to load gfx firmware!")) << c.name;
    EXPECT_TRUE(b.has("*ERROR* sw_init of IP block <gfx_v10_0> failed " + std::to_string(c.err))) << c.name;
    EXPECT_FALSE(b.has("[drm] Initialized zeduve")) << c.name;
    EXPECT_EQ(board.gc().kiq(), nullptr) << c.name;
  }
}

// The second MEC file is optional: without it the board boots.
TEST(Gfx10Firmware, without_the_second_mec_file_the_board_boots) {
  g10fw::Board board(g10fw::Options{.skip = {"_mec2"}});
  const gfx10_board::Booted b = board.boot();
  EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
  EXPECT_FALSE(b.has("Failed to load firmware \"zeduve/ziza10_mec2")) << b.board;
  EXPECT_NE(board.gc().queue(1, 0, 0), nullptr);
}

// The names of a Ziza 14 board: its workstation files, unless it is device
// 0x7340 with a non-zero revision; the RLC file never has the suffix.
TEST(Gfx10Firmware, ziza14_asks_for_its_workstation_files_unless_device_7340_has_a_revision) {
  struct Case {
    uint16_t device;
    uint8_t revision;
    const char* pfp;
  };
  for (const Case c : {Case{0x7340, 0, "ziza14_pfp_wks.bin"}, Case{0x7341, 1, "ziza14_pfp_wks.bin"},
                       Case{0x7340, 1, "ziza14_pfp.bin"}}) {
    g10fw::Board board(g10fw::Options{.device = c.device, .revision = c.revision, .skip = {"_pfp"}});
    const gfx10_board::Booted b = board.boot();
    EXPECT_TRUE(b.has(std::string("Failed to load firmware \"zeduve/") + c.pfp + "\"")) << c.device << b.board;
  }
  g10fw::Board board(g10fw::Options{.device = 0x7340, .skip = {"_rlc"}});
  EXPECT_TRUE(board.boot().has("Failed to load firmware \"zeduve/ziza14_rlc.bin\""));
}

// The write-wait check of the first NV chips: files at the version limits
// pass without a warning; one version or feature below a limit warns once.
TEST(Gfx10Firmware, cp_files_at_the_version_limits_pass_and_one_below_warns) {
  struct Case {
    const char* name;
    uint32_t pfp, me, mec, feature;
    bool warns;
  };
  for (const Case c : {Case{"at_the_limits", 0x68, 0x46, 0x5B, 27, false}, Case{"pfp_below", 0x67, 0x46, 0x5B, 27, true},
                       Case{"me_below", 0x68, 0x45, 0x5B, 27, true}, Case{"mec_below", 0x68, 0x46, 0x5A, 27, true},
                       Case{"feature_below", 0x68, 0x46, 0x5B, 26, true}}) {
    g10fw::Options o;
    const std::pair<const char*, std::pair<g10fw::Gc10Image, uint32_t>> files[] = {
        {"ziza10_pfp.bin", {g10fw::Gc10Image::PFP, c.pfp}},
        {"ziza10_me.bin", {g10fw::Gc10Image::ME, c.me}},
        {"ziza10_mec.bin", {g10fw::Gc10Image::MEC, c.mec}}};
    for (const auto& [path, what] : files) {
      g10fw::Gc10File f;
      f.image = what.first;
      f.ucode_version = what.second;
      f.feature_version = c.feature;
      o.replace[g10fw::kDir + path] = sim::fixtures::gfx10_firmware_file(f);
    }
    orv::gfx10_fw_warning_printed = false;
    g10fw::Board board(o);
    const gfx10_board::Booted b = board.boot();
    EXPECT_EQ(b.has("CP firmware version too old, please update!"), c.warns) << c.name;
    EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << c.name;
  }
  orv::gfx10_fw_warning_printed = false;
}
