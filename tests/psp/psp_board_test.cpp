// The security processor as a user's board brings it up: Zeda 20 and Zeda
// 10 boards boot with the "psp" block live, the graphics stand-in asking
// for firmware images at its software init as the graphics engines will,
// and the PSP model answering the bootloader, the ring and the loads.
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/firmware.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/psp_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_blocks.h"

namespace psp_board {

using namespace orv;
namespace fx = sim::fixtures;

struct Image {
  u32 id;
  fx::FwKind kind;
  u32 bytes;
};

// The images the graphics stand-in asks for, and their bytes.
std::vector<Image> images;
std::vector<std::string> bytes;
std::vector<firmware> files;

int ask_for_images(zeduve_device* adev, int, const char* name, zeduve_stub_hook hook, u32) {
  if (hook != ZEDUVE_HOOK_SW_INIT || std::string(name) != "gfx_v9_0") return 0;
  bytes.reserve(images.size());
  files.reserve(images.size());
  for (const Image& im : images) {
    fx::FwFile f;
    f.kind = im.kind;
    f.payload_bytes = im.bytes;
    bytes.push_back(fx::firmware_file(f));
    files.push_back(firmware{u32(bytes.back().size()), reinterpret_cast<const u8*>(bytes.back().data()), nullptr});
    zeduve_firmware_info& u = adev->firmware.ucode[im.id];
    u.ucode_id = im.id;
    u.fw = &files.back();
    adev->firmware.fw_size += (im.bytes + 4095) & ~4095u;
  }
  return 0;
}

struct BootedBoard {
  zt::Board b;
  explicit BootedBoard(uint16_t device, std::vector<Image> want) : b(zt::BoardConfig{.device = device}) {
    images = std::move(want);
    // The graphics stand-in asks for the SDMA image itself: the copy
    // engines stay a test block, so the load order is the stand-in's.
    zeduve_stub_only_types |= 1u << DOV_IP_BLOCK_TYPE_SDMA;
    // Tests run several to a process: no earlier board's files stay listed.
    bytes.clear();
    files.clear();
    zeduve_stub_block_hook = ask_for_images;
  }
  sim::PspModel& psp() { return *b.gpu->psp(); }
  std::vector<std::string> trace(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& t : psp().trace())
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }
  // The live "psp" block finished hardware init; nothing reported an error.
  void expect_clean_boot() {
    zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr);
    zeduve_ip_block* blk = zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_PSP);
    ASSERT_NE(blk, nullptr);
    EXPECT_STREQ(blk->version->funcs->name, "psp");
    EXPECT_FALSE(zeduve_ip_block_is_stand_in(blk->version));
    EXPECT_TRUE(blk->status.hw);
    EXPECT_EQ(a->firmware.load_type, u32{ZEDUVE_FW_LOAD_PSP});
    for (const std::string& l : b.lines_with("*ERROR*"))
      if (!orv_test::is_allowed_error_line(l)) ADD_FAILURE() << l;
    for (const std::string& l : b.lines_with("failed")) ADD_FAILURE() << l;
    EXPECT_TRUE(psp().ring_live());
  }
  // The catalogue holds exactly the images the device loaded, in load order.
  void expect_catalogue(const std::vector<u32>& order) {
    zeduve_device* a = zt::Board::adev();
    const std::vector<sim::FwCatalogueEntry>& got = psp().catalogue();
    ASSERT_EQ(got.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      const zeduve_firmware_info& u = a->firmware.ucode[order[i]];
      u32 type = 0;
      ASSERT_EQ(psp_get_fw_type(&u, &type), 0);
      fx::FwKind kind = fx::FwKind::GFX;
      for (const Image& im : images)
        if (im.id == order[i]) kind = im.kind;
      EXPECT_EQ(got[i].fw_type, type) << i;
      EXPECT_EQ(got[i].size, u.ucode_size) << i;
      EXPECT_EQ(got[i].tag, fx::fw_kind_name(kind)) << i;
      EXPECT_NE(u.tmr_mc_addr_lo | u.tmr_mc_addr_hi, 0u) << i;
    }
  }
};

const std::vector<Image> kZeda20Images = {
    {ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA, 1024}, {ZEDUVE_UCODE_ID_SDMA1, fx::FwKind::SDMA, 1024},
    {ZEDUVE_UCODE_ID_CP_CE, fx::FwKind::GFX, 2048},  {ZEDUVE_UCODE_ID_CP_PFP, fx::FwKind::GFX, 1024},
    {ZEDUVE_UCODE_ID_CP_ME, fx::FwKind::GFX, 1024},  {ZEDUVE_UCODE_ID_CP_MEC1, fx::FwKind::GFX, 4096},
    {ZEDUVE_UCODE_ID_RLC_G, fx::FwKind::RLC, 1024},  {ZEDUVE_UCODE_ID_SMC, fx::FwKind::SMC, 1024},
    {ZEDUVE_UCODE_ID_VCN, fx::FwKind::GFX, 1024},
};

const std::vector<Image> kZeda10Images = {
    {ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA, 1024},
    {ZEDUVE_UCODE_ID_CP_CE, fx::FwKind::GFX, 1024},
    {ZEDUVE_UCODE_ID_RLC_G, fx::FwKind::RLC, 1024},
    {ZEDUVE_UCODE_ID_SMC, fx::FwKind::SMC, 1024},
};

}  // namespace psp_board

using namespace orv;
using namespace psp_board;

TEST(PspBoard, zeda20_boots_the_sos_sets_up_the_tmr_and_loads_every_image) {
  BootedBoard bb(0x66A0, kZeda20Images);
  bb.b.run([&] {
    bb.expect_clean_boot();
    EXPECT_EQ(bb.psp().stages(), (std::vector<std::string>{"PSP-KDB", "PSP-SYSDRV", "PSP-SOS"}));
    EXPECT_EQ(bb.trace("w35"), (std::vector<std::string>{"w35=0x80000", "w35=0x10000", "w35=0x20000"}));
    // Ring creation: address, size 4096, then the create command.
    const auto w = bb.trace("w");
    size_t ring = 0;
    while (ring < w.size() && w[ring] != "w64=0x20000") ++ring;
    ASSERT_GE(ring, 3u);
    EXPECT_EQ(w[ring - 1], "w71=0x1000");
    EXPECT_EQ(w[ring - 3].rfind("w69=", 0), 0u);
    // The TMR, then the table in order (the SMC among it: Zeda 20 comes
    // before the chips whose power firmware manages the C-states), then the
    // ASD, then the RAS application of the TA file.
    EXPECT_EQ(bb.trace("cmd "), (std::vector<std::string>{"cmd 5 0x400000", "cmd 6 9", "cmd 6 10", "cmd 6 3",
                                                          "cmd 6 2", "cmd 6 1", "cmd 6 4", "cmd 6 8", "cmd 6 18",
                                                          "cmd 6 13", "cmd 4 PSP-ASD", "cmd 1 PSP-TA-RAS"}));
    bb.expect_catalogue({ZEDUVE_UCODE_ID_SDMA0, ZEDUVE_UCODE_ID_SDMA1, ZEDUVE_UCODE_ID_CP_CE, ZEDUVE_UCODE_ID_CP_PFP,
                         ZEDUVE_UCODE_ID_CP_ME, ZEDUVE_UCODE_ID_CP_MEC1, ZEDUVE_UCODE_ID_RLC_G, ZEDUVE_UCODE_ID_SMC,
                         ZEDUVE_UCODE_ID_VCN});
    EXPECT_EQ(bb.psp().tmr_address() % (4u << 20), 0u);
    EXPECT_EQ(bb.b.lines_with("reserve 0x400000 from 0x").size(), 1u);
  });
}

TEST(PspBoard, zeda10_cold_boot_loads_its_two_stages_and_the_smc_in_table_order) {
  BootedBoard bb(0x687F, kZeda10Images);
  bb.b.run([&] {
    bb.expect_clean_boot();
    EXPECT_EQ(bb.psp().stages(), (std::vector<std::string>{"PSP-SYSDRV", "PSP-SOS"}));
    const auto w = bb.trace("w");
    // The two interrupt-routing requests come before the ring command.
    size_t route = 0;
    while (route < w.size() && w[route] != "w69=0x3") ++route;
    ASSERT_LE(route + 10, w.size());
    EXPECT_EQ(std::vector<std::string>(w.begin() + long(route), w.begin() + long(route) + 6),
              (std::vector<std::string>{"w69=0x3", "w70=0x15244b", "w64=0x80000", "w69=0x4", "w70=0x11216b",
                                        "w64=0x80000"}));
    EXPECT_EQ(w[route + 9], "w64=0x20000");
    EXPECT_EQ(bb.trace("cmd "), (std::vector<std::string>{"cmd 5 0x400000", "cmd 6 9", "cmd 6 3", "cmd 6 8",
                                                          "cmd 6 18", "cmd 4 PSP-ASD"}));
    bb.expect_catalogue({ZEDUVE_UCODE_ID_SDMA0, ZEDUVE_UCODE_ID_CP_CE, ZEDUVE_UCODE_ID_RLC_G, ZEDUVE_UCODE_ID_SMC});
  });
}

TEST(PspBoard, zeda10_with_a_running_sos_and_smu_writes_no_bootloader_register_and_skips_the_smc) {
  BootedBoard bb(0x687F, kZeda10Images);
  bb.psp().set_sos_running(true);
  // The SMU runs its own image: the firmware model answers its flags
  // register's running bit from its own state, so it is started here.
  bb.b.gpu->mp1()->start();
  bb.b.run([&] {
    bb.expect_clean_boot();
    EXPECT_TRUE(bb.psp().stages().empty());
    EXPECT_TRUE(bb.trace("w35").empty());
    EXPECT_TRUE(bb.trace("w36").empty());
    EXPECT_EQ(bb.trace("cmd "),
              (std::vector<std::string>{"cmd 5 0x400000", "cmd 6 9", "cmd 6 3", "cmd 6 8", "cmd 4 PSP-ASD"}));
    bb.expect_catalogue({ZEDUVE_UCODE_ID_SDMA0, ZEDUVE_UCODE_ID_CP_CE, ZEDUVE_UCODE_ID_RLC_G});
  });
}

TEST(PspBoard, a_refused_load_is_reported_and_fails_the_device_s_firmware_loading) {
  BootedBoard bb(0x66A0, kZeda20Images);
  bb.psp().faults().status_cmd = GFX_CMD_ID_LOAD_IP_FW;
  bb.psp().faults().status = 0x12;
  bb.b.run([&] {
    EXPECT_EQ(bb.b.lines_with("failed to load ucode SDMA0(0x0) ").size(), 1u);
    EXPECT_EQ(bb.b.lines_with("psp gfx command LOAD_IP_FW(0x6) failed and response status is (0x12)").size(), 1u);
    EXPECT_EQ(bb.b.lines_with("PSP firmware loading failed").size(), 1u);
    EXPECT_EQ(bb.b.lines_with("hw_init of IP block <psp> failed -22").size(), 1u);
    // The one refused image is all the PSP was asked to load.
    EXPECT_EQ(bb.trace("cmd 6"), (std::vector<std::string>{"cmd 6 9"}));
    EXPECT_TRUE(bb.psp().catalogue().empty());
  });
}

// The booted Ziza 10 keeps "psp" as a test block; the block runs here on a
// copy of its record (its register bases from the discovery table) against
// the board's PSP model and the chip's files, then serves the boot
// configuration and the USB-C PD firmware's version and load.
TEST(PspBoard, ziza10_files_and_model_take_the_block_through_autoload) {
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  zeduve_stub_only_types |= 1u << DOV_IP_BLOCK_TYPE_PSP;
  b.run([&] {
    zeduve_device* booted = zt::Board::adev();
    ASSERT_NE(booted, nullptr);
    ASSERT_EQ(booted->asic_type, u32{CHIP_ZIZA10});
    auto* a = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
    memcpy(static_cast<void*>(a), booted, sizeof(*a));
    a->firmware = {};
    a->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
    a->psp = {};
    a->gmc.reported_vram_size = b.gpu->vram_size();
    images = {{ZEDUVE_UCODE_ID_CP_MEC1, fx::FwKind::GFX, 1024},
              {ZEDUVE_UCODE_ID_CP_MEC1_JT, fx::FwKind::GFX, 1024},
              {ZEDUVE_UCODE_ID_RLC_G, fx::FwKind::RLC, 1024},
              {ZEDUVE_UCODE_ID_SMC, fx::FwKind::SMC, 1024},
              {ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA, 1024}};
    ASSERT_EQ(ask_for_images(a, 0, "gfx_v9_0", ZEDUVE_HOOK_SW_INIT, 0), 0);
    sim::PspModel& m = *b.gpu->psp();
    ASSERT_EQ(psp_early_init(a), 0);
    ASSERT_EQ(psp_sw_init(a), 0);
    ASSERT_EQ(zeduve_ucode_create_bo(a), 0);
    EXPECT_EQ(b.lines_with("zeduve: psp v11.0: Failed to load firmware \"zeduve/ziza10_ta.bin\"").size(), 1u);
    m.clear_trace();
    ASSERT_EQ(psp_hw_init(a), 0);
    EXPECT_EQ(m.stages(), (std::vector<std::string>{"PSP-KDB", "PSP-SYSDRV", "PSP-SOS"}));
    std::vector<std::string> cmds;
    for (const std::string& t : m.trace())
      if (t.rfind("cmd ", 0) == 0) cmds.push_back(t);
    // The TOC asks an 8 MB TMR; the SMU goes first (autoload), the jump
    // table is left to the RLC, whose autoload starts right after RLC_G.
    EXPECT_EQ(cmds, (std::vector<std::string>{"cmd 32", "cmd 6 18", "cmd 5 0x800000", "cmd 6 9", "cmd 6 4",
                                              "cmd 6 8", "cmd 33", "cmd 4 PSP-ASD"}));
    EXPECT_EQ(m.tmr_size(), 8u << 20);
    EXPECT_EQ(m.catalogue().size(), 4u);
    for (const std::string& l : b.lines_with("*ERROR*"))
      if (!orv_test::is_allowed_error_line(l)) ADD_FAILURE() << l;

    // The boot configuration goes out as BOOT_CFG set and comes back by get.
    m.clear_trace();
    ASSERT_EQ(psp_boot_config_set(a, 0x5A), 0);
    EXPECT_EQ(m.boot_cfg(), 0x5Au);
    u32 cfg = 0;
    ASSERT_EQ(psp_boot_config_get(a, &cfg), 0);
    EXPECT_EQ(cfg, 0x5Au);
    std::vector<std::string> boot_cmds;
    for (const std::string& t : m.trace())
      if (t.rfind("cmd ", 0) == 0) boot_cmds.push_back(t);
    EXPECT_EQ(boot_cmds, (std::vector<std::string>{"cmd 34 1", "cmd 34 2"}));   // set, then get

    // The USB-C PD firmware: its version through the bootloader registers
    // once the block is late-initialised; a load from a named file.
    zeduve_ip_block* blk = zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_PSP);
    ASSERT_NE(blk, nullptr);
    const bool late = blk->status.late_initialized;
    blk->status.late_initialized = false;
    u32 version = 0;
    EXPECT_EQ(psp_usbc_pd_fw_read(a, &version), -EBUSY);
    EXPECT_EQ(b.lines_with("[drm] PSP block is not ready yet.").size(), 1u);
    blk->status.late_initialized = true;
    m.clear_trace();
    ASSERT_EQ(psp_usbc_pd_fw_read(a, &version), 0);
    EXPECT_EQ(version, 0x00010002u);
    EXPECT_EQ(m.trace(), (std::vector<std::string>{"w35=0x2000000"}));
    b.machine->write_file("/orvaleos/drivers/gpu/firmware/zeduve/pd.bin", std::string(3000, 'p'));
    m.clear_trace();
    EXPECT_EQ(psp_usbc_pd_fw_write(a, "pd.bin", 7), 7);
    ASSERT_EQ(m.trace().size(), 2u);
    EXPECT_EQ(m.trace()[0].rfind("w36=0x", 0), 0u) << "the buffer's address in megabytes";
    EXPECT_EQ(m.trace()[1], "w35=0x4800000");
    m.faults().usbc_status = 0x12;
    EXPECT_EQ(psp_usbc_pd_fw_write(a, "pd.bin", 7), -EIO);
    EXPECT_EQ(b.lines_with("Address load failed - MP0_SMN_C2PMSG_35.Bits [15:0] = 0x0012").size(), 1u);
    m.faults().usbc_status = 0;
    EXPECT_LT(psp_usbc_pd_fw_write(a, "absent.bin", 7), 0);
    EXPECT_EQ(b.lines_with("Failed to load USBC PD FW, err = ").size(), 2u);
    blk->status.late_initialized = late;
    EXPECT_EQ(psp_hw_fini(a), 0);
    EXPECT_EQ(psp_sw_fini(a), 0);
    zeduve_ucode_free_bo(a);
    kfree(a);
  });
}
