// The security processor on a simulated SOC15 board: the block's software
// and hardware init against the PSP model (bootloader stages, ring, TMR,
// firmware loading), the back-ends' register traces, submission faults, the
// firmware parsers and the runtime database.
#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/firmware.h"
#include "sim/fixtures/firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/gpu/micro/psp_model.h"
#include "tests/soc15/soc15_fixture.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_blocks.h"

namespace psp_test {

using namespace orv;
namespace fx = sim::fixtures;

// Device ids for BoardConfig. They choose the board that boots, while Rig::device() separately
// chooses the chip that the scratch device claims to be; most chips are tested on the Zeda 20
// board.
constexpr uint16_t kZeda20 = 0x66A0;
constexpr uint16_t kZeda10 = 0x687F;
// Firmware names are relative to this directory, so write("zeduve/x_sos.bin", ...) is found under
// the name the driver asks for.
const std::string kDir = "/orvaleos/drivers/gpu/firmware/";

// One firmware-table entry with its file.
struct Entry {
  u32 id;
  fx::FwKind kind;
  u32 bytes = 1024;
};

// Drives the PSP block by hand on a scratch device beside the board's own. The order is: write the
// chip's files, then inside b.run() call device(), add() for each table entry, init(), and
// psp_hw_init(). device() wipes the firmware table and the PSP context, so entries added before it
// are lost, and init() must come after add() because it creates the firmware buffer from the
// table.
struct Rig {
  zt::Board b;
  std::vector<std::string> files;   // keeps the entries' bytes alive
  std::vector<firmware> fws;
  zeduve_device* a = nullptr;

  explicit Rig(uint16_t dev = kZeda20) : b(zt::BoardConfig{.device = dev}) {
    // The copy engines stay a test block: the catalogue holds only the
    // entries a test adds.
    zeduve_stub_only_types |= 1u << DOV_IP_BLOCK_TYPE_SDMA;
    // The table stores pointers to elements of fws, and those point into the strings in files.
    // Reserving keeps the elements in place as entries are added. The room is for 64 entries over
    // the life of the Rig, since device() does not empty the vectors; going past that would leave
    // dangling pointers.
    fws.reserve(64);
    files.reserve(64);
  }
  sim::PspModel& psp() { return *b.gpu->psp(); }
  void write(const std::string& path, const std::string& data) { b.machine->write_file(kDir + path, data); }
  void chip_files(u32 chip) {
    for (const auto& f : fx::psp_chip_files(chip)) b.machine->write_file(f.first, f.second);
  }
  // A scratch device of `chip` on the booted board, loading by the PSP.
  zeduve_device* device(u32 chip, bool apu = false) {
    a = st::scratch(zt::Board::adev(), chip, apu);
    // The register bases must match the chip family, or the PSP register writes would miss the
    // registers that the model watches.
    if (chip == CHIP_ZEDA10 || chip == CHIP_ZEDA12 || chip == CHIP_DADED || chip == CHIP_VAZEZI)
      zeda10_reg_base_init(a);
    else
      zeda20_reg_base_init(a);
    a->firmware = {};
    // A failed hardware init switches this to direct loading, which several tests check, so every
    // fresh device starts with PSP loading.
    a->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
    a->psp = {};
    a->gmc.reported_vram_size = b.gpu->vram_size();
    // The board's own boot started the SOS; this device starts from a cold PSP.
    psp().set_sos_running(false);
    psp().clear_trace();
    return a;
  }
  // Builds an image, keeps it alive and enters it in the table at its own id. The load order
  // therefore follows the table and not the order of the add() calls.
  void add(const Entry& e) {
    fx::FwFile f;
    f.kind = e.kind;
    f.payload_bytes = e.bytes;
    files.push_back(fx::firmware_file(f));
    fws.push_back(firmware{u32(files.back().size()), reinterpret_cast<const u8*>(files.back().data()), nullptr});
    zeduve_firmware_info& u = a->firmware.ucode[e.id];
    u.ucode_id = e.id;
    u.fw = &fws.back();
    // Each image takes whole 4 KB pages in the firmware buffer: the default 1024 bytes count as
    // (1024 + 4095) & ~4095 = 4096, so ten default entries need 40960 bytes.
    a->firmware.fw_size += (e.bytes + 4095) & ~4095u;
  }
  // Stops at the first failing step and returns its error. Hardware init is left to the test,
  // which usually clears the trace or arms a fault in between.
  int init() {
    int r = psp_early_init(a);
    if (!r) r = psp_sw_init(a);
    if (!r) r = zeduve_ucode_create_bo(a);
    return r;
  }
  // Matches at the start of the entry only. "w" selects register writes and "cmd " commands. A
  // prefix that ends in a number also takes longer ones, so "cmd 3" would match "cmd 33" too.
  std::vector<std::string> trace_matching(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& t : psp().trace())
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }
  // Counts over the board's whole log. Where boot or an earlier step may have logged the same
  // text, tests take the count first and expect it to grow by one.
  size_t lines(const std::string& part) const { return b.lines_with(part).size(); }
};

// One entry for each kind of engine image. MEC1 and MEC2 share a firmware type, which is why the
// expected trace holds "cmd 6 4" twice.
const std::vector<Entry> kTen = {
    {ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA}, {ZEDUVE_UCODE_ID_SDMA1, fx::FwKind::SDMA},
    {ZEDUVE_UCODE_ID_CP_CE, fx::FwKind::GFX},  {ZEDUVE_UCODE_ID_CP_PFP, fx::FwKind::GFX},
    {ZEDUVE_UCODE_ID_CP_ME, fx::FwKind::GFX},  {ZEDUVE_UCODE_ID_CP_MEC1, fx::FwKind::GFX},
    {ZEDUVE_UCODE_ID_CP_MEC2, fx::FwKind::GFX}, {ZEDUVE_UCODE_ID_RLC_G, fx::FwKind::RLC},
    {ZEDUVE_UCODE_ID_SMC, fx::FwKind::SMC},    {ZEDUVE_UCODE_ID_VCN, fx::FwKind::GFX},
};

}  // namespace psp_test

using namespace orv;
using namespace psp_test;

TEST(PspBoot, zeda20_stages_ring_tmr_every_entry_and_asd_in_order) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    r.device(CHIP_ZEDA20);
    for (const Entry& e : kTen) r.add(e);
    ASSERT_EQ(r.init(), 0);
    // Drops everything logged while the software side was set up, so that the trace starts with
    // hardware init.
    r.psp().clear_trace();
    const int hw = psp_hw_init(r.a);
    ASSERT_EQ(hw, 0);
    EXPECT_EQ(r.psp().stages(), (std::vector<std::string>{"PSP-KDB", "PSP-SYSDRV", "PSP-SOS"}));
    const auto& t = r.psp().trace();
    const psp_ring& ring = r.a->psp.km_ring;
    char lo[32], hi[32];
    ::snprintf(lo, sizeof lo, "w69=0x%x", u32(ring.ring_mem_mc_addr));
    ::snprintf(hi, sizeof hi, "w70=0x%x", u32(ring.ring_mem_mc_addr >> 32));
    // The ring's address is known only at run time, so its low word is used to find the creation
    // sequence. Four writes must follow each other: address low, address high, size 0x1000 and the
    // create command, where ring type 2 shifted left by 16 gives 0x20000. The command comes last
    // because it makes the PSP read the other three.
    auto at = std::find(t.begin(), t.end(), std::string(lo));
    ASSERT_NE(at, t.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 4), (std::vector<std::string>{lo, hi, "w71=0x1000", "w64=0x20000"}));
    // Zeda 20 precedes Daded, so the SMU is loaded in table order.
    EXPECT_EQ(r.trace_matching("cmd "),
              (std::vector<std::string>{"cmd 5 0x400000", "cmd 6 9", "cmd 6 10", "cmd 6 3", "cmd 6 2", "cmd 6 1",
                                        "cmd 6 4", "cmd 6 4", "cmd 6 8", "cmd 6 18", "cmd 6 13", "cmd 4 PSP-ASD",
                                        "cmd 1 PSP-TA-RAS"}));
    // Builds the expected catalogue from the driver's own table: the type from psp_get_fw_type,
    // the size that init() computed and the tag of the image's kind. A wrong buffer offset would
    // show up as a wrong tag even if type and size were right.
    std::vector<sim::FwCatalogueEntry> want;
    for (u32 id : {ZEDUVE_UCODE_ID_SDMA0, ZEDUVE_UCODE_ID_SDMA1, ZEDUVE_UCODE_ID_CP_CE,
                   ZEDUVE_UCODE_ID_CP_PFP, ZEDUVE_UCODE_ID_CP_ME, ZEDUVE_UCODE_ID_CP_MEC1, ZEDUVE_UCODE_ID_CP_MEC2,
                   ZEDUVE_UCODE_ID_RLC_G, ZEDUVE_UCODE_ID_SMC, ZEDUVE_UCODE_ID_VCN}) {
      const zeduve_firmware_info& u = r.a->firmware.ucode[id];
      u32 type = 0;
      ASSERT_EQ(psp_get_fw_type(&u, &type), 0);
      // The order of these tests matters. Every id up to SDMA7 counts as SDMA, the SMC and RLC_G
      // are picked out by name, and whatever is left carries the GFX tag.
      const char* tag = fx::fw_kind_name(id == ZEDUVE_UCODE_ID_SMC ? fx::FwKind::SMC
                                         : id <= ZEDUVE_UCODE_ID_SDMA7 ? fx::FwKind::SDMA
                                         : id == ZEDUVE_UCODE_ID_RLC_G ? fx::FwKind::RLC
                                                                       : fx::FwKind::GFX);
      want.push_back({type, u.ucode_size, tag});
    }
    const std::vector<sim::FwCatalogueEntry>& got = r.psp().catalogue();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].fw_type, want[i].fw_type) << i;
      EXPECT_EQ(got[i].size, want[i].size) << i;
      EXPECT_EQ(got[i].tag, want[i].tag) << i;
    }
    // The address comes back in the response to the load command, so a non-zero value shows that
    // the response was copied into the table entry.
    EXPECT_NE(r.a->firmware.ucode[ZEDUVE_UCODE_ID_CP_CE].tmr_mc_addr_lo, 0u);
    for (const std::string& l : r.b.lines_with("*ERROR*"))
      if (!orv_test::is_allowed_error_line(l)) ADD_FAILURE() << l;
    EXPECT_EQ(r.lines("failed"), 0u);
    EXPECT_TRUE(r.psp().ring_live());
    // Hardware teardown ends the ring while its memory still exists; the software teardown comes
    // after it.
    EXPECT_EQ(psp_hw_fini(r.a), 0);
    EXPECT_FALSE(r.psp().ring_live());
    EXPECT_EQ(psp_sw_fini(r.a), 0);
  });
}

TEST(PspBoot, zeda10_routes_interrupts_before_the_ring_and_skips_stages_of_a_running_sos) {
  Rig r(kZeda10);
  r.chip_files(CHIP_ZEDA10);
  r.b.run([&] {
    r.device(CHIP_ZEDA10);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    // device() marks the PSP as cold, so a running SOS has to be set after it.
    r.psp().set_sos_running(true);
    r.psp().clear_trace();
    ASSERT_EQ(psp_hw_init(r.a), 0);
    const auto w = r.trace_matching("w");
    ASSERT_GE(w.size(), 10u);
    // Two interrupt clients with three writes each: the client in 69, its value in 70, then the
    // command in 64. The four ring writes follow at indexes 6 to 9, which is why at least ten
    // writes are required and the create command is looked for at index 9.
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 6),
              (std::vector<std::string>{"w69=0x3", "w70=0x15244b", "w64=0x80000", "w69=0x4", "w70=0x11216b",
                                        "w64=0x80000"}));
    EXPECT_EQ(w[9], "w64=0x20000");
    // Register 36 takes an image address and register 35 the bootloader command. No write to
    // either means that no boot stage was attempted.
    EXPECT_TRUE(r.trace_matching("w35").empty());
    EXPECT_TRUE(r.trace_matching("w36").empty());
    EXPECT_EQ(r.trace_matching("cmd "), (std::vector<std::string>{"cmd 5 0x400000", "cmd 6 9", "cmd 4 PSP-ASD"}));
  });
}

TEST(PspSubmit, silent_command_warns_twice_fails_and_keeps_the_tmr_address) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    r.device(CHIP_ZEDA20);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    // The model accepts the frame but does not answer it, so the driver runs into its timeout and
    // reports response status 0x0.
    r.psp().faults().silent_cmd = GFX_CMD_ID_LOAD_IP_FW;
    EXPECT_EQ(psp_hw_init(r.a), -EINVAL);
    EXPECT_EQ(r.lines("failed to load ucode SDMA0(0x0) "), 1u);
    EXPECT_EQ(r.lines("psp gfx command LOAD_IP_FW(0x6) failed and response status is (0x0)"), 1u);
    EXPECT_EQ(r.lines("PSP firmware loading failed"), 1u);
    // The entry was zeroed by device(), so 0 here means that the unanswered command's response was
    // not copied into it.
    EXPECT_EQ(r.a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].tmr_mc_addr_lo, 0u);
    // A failed hardware init also changes the load type, which tells the other blocks to load
    // their firmware themselves.
    EXPECT_EQ(r.a->firmware.load_type, u32{ZEDUVE_FW_LOAD_DIRECT});
  });
}

TEST(PspSubmit, refused_load_fails_hardware_init_and_prog_reg_id_3_sends_nothing) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    r.device(CHIP_ZEDA20);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    r.psp().faults().status_cmd = GFX_CMD_ID_LOAD_IP_FW;
    r.psp().faults().status = 0x17;
    // The refusal status differs from the silent case in the message only: 0x17 is printed instead
    // of 0x0, and both end in -EINVAL.
    EXPECT_EQ(psp_hw_init(r.a), -EINVAL);
    EXPECT_EQ(r.lines("response status is (0x17)"), 1u);
    EXPECT_EQ(r.lines("PSP firmware loading failed"), 1u);
    EXPECT_EQ(r.a->firmware.load_type, u32{ZEDUVE_FW_LOAD_DIRECT});
    r.psp().faults() = {};
    r.psp().clear_trace();
    // The register id is checked before a command is built, hence the empty trace. Id 1 then goes
    // out as command 11 with id and value, which also shows that the ring still works after the
    // failed init.
    EXPECT_EQ(psp_program_register(&r.a->psp, 3, 1), -EINVAL);
    EXPECT_TRUE(r.psp().trace().empty());
    EXPECT_EQ(psp_program_register(&r.a->psp, 1, 0x55), 0);
    EXPECT_EQ(r.trace_matching("cmd "), (std::vector<std::string>{"cmd 11 1 0x55"}));
  });
}

TEST(PspRuntimeDb, cookie_count_and_record_size_are_checked) {
  Rig r(kZeda20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    psp_runtime_boot_cfg_entry e = {};
    // Eight bytes, the size the entry type requires. The leading 02 00 00 00 is little-endian for
    // the bitmask 2.
    const std::vector<uint8_t> rec8 = {0x02, 0, 0, 0, 0, 0, 0, 0};
    r.psp().write_runtime_db({{5, rec8}});
    EXPECT_TRUE(psp_runtime_db_find_entry(a, 5, &e));
    EXPECT_EQ(e.boot_cfg_bitmask, 2u);
    // The right cookie with a count of 64 for a single record. The count has to be refused before
    // the directory is walked, or the search would read entries that do not exist.
    r.psp().write_runtime_db({{5, rec8}}, 0x0ED5, 64);
    EXPECT_FALSE(psp_runtime_db_find_entry(a, 5, &e));
    EXPECT_EQ(r.lines("zeduve: Invalid PSP runtime database entry count"), 1u);
    // One byte short of the record. Copying it anyway would leave part of the caller's structure
    // undefined.
    r.psp().write_runtime_db({{5, std::vector<uint8_t>(7, 0)}});
    EXPECT_FALSE(psp_runtime_db_find_entry(a, 5, &e));
    EXPECT_EQ(r.lines("zeduve: Invalid PSP runtime database entry size"), 1u);
    r.psp().write_runtime_db({}, 0x1234);
    // The same line may have been logged during the boot, so only the increase is checked.
    const size_t missing = r.lines("zeduve: PSP runtime database doesn't exist");
    EXPECT_FALSE(psp_runtime_db_find_entry(a, 5, &e));
    EXPECT_EQ(r.lines("zeduve: PSP runtime database doesn't exist"), missing + 1);
  });
}

// The database is the last megabyte of the VRAM the memory controller
// reports: with exactly one megabyte it starts at offset 0, with less there
// is none.
TEST(PspRuntimeDb, sits_in_the_last_megabyte_of_the_reported_vram) {
  Rig r(kZeda20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    psp_runtime_boot_cfg_entry e = {};
    r.psp().write_runtime_db({{5, {0x02, 0, 0, 0, 0, 0, 0, 0}}});
    std::vector<uint8_t> db(4096);
    // Copies the start of the database, enough for the header and its one record, from the last
    // megabyte to offset 0. It can then be found there once the reported size shrinks.
    ASSERT_TRUE(r.b.gpu->vram_file().read(r.b.gpu->vram_size() - (1u << 20), db.data(), db.size()));
    ASSERT_TRUE(r.b.gpu->vram_file().write(0, db.data(), db.size()));
    // The start is the reported size minus 1 MB, which is 0 here and still valid.
    a->gmc.reported_vram_size = 1u << 20;
    EXPECT_TRUE(psp_runtime_db_find_entry(a, 5, &e));
    EXPECT_EQ(e.boot_cfg_bitmask, 2u);
    // One page less would put the start below zero, so the lookup must give up before it computes
    // an address.
    a->gmc.reported_vram_size = (1u << 20) - 4096;
    const size_t missing = r.lines("zeduve: PSP runtime database doesn't exist");
    EXPECT_FALSE(psp_runtime_db_find_entry(a, 5, &e));
    EXPECT_EQ(r.lines("zeduve: PSP runtime database doesn't exist"), missing + 1);
  });
}

TEST(PspFiles, sos_and_toc_layouts_and_their_bounds) {
  struct Case {
    const char* what;
    std::string sos;
    int want;
    const char* line;
  };
  // Makes a version 2 file with n images of 64 bytes: the first of type0, the rest SOS. With n set
  // to 12 or 13 it stands on either side of the limit, and type0 = 0 gives an image of an unknown
  // type.
  auto packed = [](int n, uint32_t type0 = 2) {
    fx::PspSosFile f;
    f.major = 2;
    for (int i = 0; i < n; ++i) f.packed.push_back({i ? 1u : type0, i ? "SOS" : "SYSDRV", 64});
    return f;
  };
  fx::PspSosFile short_file, long_file, past, big;
  // The size in the header must match the file exactly, so one byte either way is refused.
  short_file.file_delta = -1;
  long_file.file_delta = 1;
  past.minor = 1;
  past.kdb_bytes = 64;
  // Overwrites the 32-bit field at byte 60 with 0x100000, an offset of 1 MB in a file far smaller
  // than that, so the KDB falls outside it.
  past.patch32 = {{60, 0x100000}};
  // 64 bytes more than the 1 MB private buffer through which the boot stages are handed over.
  big.sos_bytes = (1u << 20) + 64;
  // The position of a case is part of its file name: "past the file" is number 5 and its expected
  // line names c5_sos.bin. A case inserted before it changes that number.
  const std::vector<Case> cases = {
      {"12 packed", fx::psp_sos_file(packed(12)), 0, nullptr},
      {"13 packed", fx::psp_sos_file(packed(13)), -EINVAL, "zeduve: packed SOS count exceeds maximum limit"},
      {"type 0", fx::psp_sos_file(packed(2, 0)), 0, "zeduve: Unsupported PSP FW type: 0"},
      {"one byte short", fx::psp_sos_file(short_file), -EINVAL, "zeduve: failed to init sos firmware"},
      {"one byte long", fx::psp_sos_file(long_file), -EINVAL, "zeduve: failed to init sos firmware"},
      {"past the file", fx::psp_sos_file(past), -EINVAL, "zeduve/c5_sos.bin: KDB lies outside"},
      {"over 1 MB", fx::psp_sos_file(big), -EINVAL, "SOS does not fit the 1 MB private buffer"},
  };
  // One board per process: every case reads a file of its own name.
  Rig r(kZeda20);
  for (size_t i = 0; i < cases.size(); ++i) r.write("zeduve/c" + std::to_string(i) + "_sos.bin", cases[i].sos);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // Starts each case with an empty context, so that sos_fw can only come from the file just
      // read. The back pointer is set by hand because psp_early_init is not run here.
      a->psp = {};
      a->psp.adev = a;
      const size_t before = c.line ? r.lines(c.line) : 0;
      EXPECT_EQ(psp_read_sos_firmware(&a->psp, ("c" + std::to_string(i)).c_str()), c.want) << c.what;
      if (c.line) EXPECT_EQ(r.lines(c.line), before + 1) << c.what;
      // A file that fails its checks must not stay attached to the context; the unknown type is
      // only logged and its file is kept.
      EXPECT_EQ(a->psp.sos_fw != nullptr, c.want == 0) << c.what;
    }
  });
}

TEST(PspFiles, toc_of_20_mb_gives_a_20_mb_tmr_and_daded2_wins_the_name) {
  Rig r(kZeda20);
  r.chip_files(CHIP_DADED);
  fx::PspSimpleFile toc;
  // 20 MB, clearly different from the 0x400000 (4 MB) that the chips without such a file ask for
  // in other tests.
  toc.tmr_bytes = 20u << 20;
  r.write("zeduve/verozud_toc.bin", fx::psp_toc_file(toc));
  r.write("zeduve/verozud_asd.bin", fx::psp_asd_file());
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_VEROZUD);
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(psp_hw_init(a), 0);
    EXPECT_EQ(r.psp().tmr_size(), 20u << 20);
    EXPECT_EQ(r.trace_matching("cmd 32").size(), 1u);
    zeduve_device* d = r.device(CHIP_DADED, true);
    // Both flags are set at once, so the test shows which name is preferred: the ASD is found and
    // no failure to load the daded2 file is logged.
    d->apu_flags = 2 | 4;
    d->psp.adev = d;
    ASSERT_EQ(psp_early_init(d), 0);
    EXPECT_EQ(d->psp.funcs->init_microcode(&d->psp), 0);
    EXPECT_EQ(r.lines("zeduve/daded2_asd.bin"), 0u);
    EXPECT_NE(d->psp.asd_fw, nullptr);
    r.psp().clear_trace();
    // Refused before any register is touched, as the empty trace shows.
    EXPECT_EQ(psp_reset_gpu_mode1(d), -EINVAL);
    EXPECT_EQ(r.lines("psp mode 1 reset not supported now! "), 1u);
    EXPECT_TRUE(r.psp().trace().empty());
  });
}

TEST(PspLoad, ziza10_autoload_skips_jump_tables_and_starts_rlc_right_after_rlc_g) {
  Rig r(kZeda20);
  fx::PspSosFile s;
  r.write("zeduve/ziza10_sos.bin", fx::psp_sos_file(s));
  r.write("zeduve/ziza10_asd.bin", fx::psp_asd_file());
  r.b.run([&] {
    r.device(CHIP_ZIZA10);
    // Two of the six entries are jump tables. They are present in the table but no command appears
    // for them, because with autoload they are passed over.
    for (const Entry& e : std::vector<Entry>{{ZEDUVE_UCODE_ID_CP_MEC1, fx::FwKind::GFX},
                                             {ZEDUVE_UCODE_ID_CP_MEC1_JT, fx::FwKind::GFX},
                                             {ZEDUVE_UCODE_ID_CP_MEC2_JT, fx::FwKind::GFX},
                                             {ZEDUVE_UCODE_ID_RLC_G, fx::FwKind::RLC},
                                             {ZEDUVE_UCODE_ID_SMC, fx::FwKind::SMC},
                                             {ZEDUVE_UCODE_ID_VCN, fx::FwKind::GFX}})
      r.add(e);
    ASSERT_EQ(r.init(), 0);
    // This chip's TA file is not written, and its absence is logged without failing init(). No
    // application load appears in the trace below either.
    EXPECT_EQ(r.lines("zeduve: psp v11.0: Failed to load firmware \"zeduve/ziza10_ta.bin\""), 1u);
    r.psp().clear_trace();
    ASSERT_EQ(psp_hw_init(r.a), 0);
    // PMFW-centralized management (bare metal, not an APU, after Daded): the
    // SMU goes before the TMR set-up and not again in the table.
    EXPECT_EQ(r.trace_matching("cmd "), (std::vector<std::string>{"cmd 6 18", "cmd 5 0x400000", "cmd 6 4", "cmd 6 8",
                                                                   "cmd 33", "cmd 6 13", "cmd 4 PSP-ASD"}));
  });
}

TEST(PspLoad, roroze_zaruzor_loads_one_sdma_image) {
  Rig r(kZeda20);
  r.write("zeduve/roroze_zaruzor_sos.bin", fx::psp_sos_file({}));
  // The ASD travels inside the TA file as its first record, and no ASD file is written for this
  // chip. Its size of 256 checked below therefore proves that the combined file was taken apart.
  r.write("zeduve/roroze_zaruzor_ta.bin", fx::psp_ta_file_v2({{1, "ASD", 256}, {3, "TA-RAS", 256}}));
  r.b.run([&] {
    r.device(CHIP_ROROZE_ZARUZOR);
    // Five SDMA entries are filled but only two load commands go out, of types 9 and 54; the
    // entries between them are left out.
    for (u32 id = ZEDUVE_UCODE_ID_SDMA0; id <= ZEDUVE_UCODE_ID_SDMA4; ++id) r.add({id, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(r.a->psp.asd.size_bytes, 256u);
    r.psp().clear_trace();
    ASSERT_EQ(psp_hw_init(r.a), 0);
    EXPECT_EQ(r.trace_matching("cmd 6"), (std::vector<std::string>{"cmd 6 9", "cmd 6 54"}));
  });
}

TEST(PspLoad, size_zero_is_passed_over_storage_falls_back_and_resume_skips_the_rl) {
  Rig r(kZeda20);
  fx::PspSosFile s;
  s.minor = 3;
  // The RL image comes from the SOS file and not from the table. It shows up as type 67 after the
  // table's own entries.
  s.rl_bytes = 128;
  r.write("zeduve/zeda20_sos.bin", fx::psp_sos_file(s));
  r.write("zeduve/zeda20_asd.bin", fx::psp_asd_file());
  r.b.run([&] {
    r.device(CHIP_ZEDA20);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    r.add({ZEDUVE_UCODE_ID_CP_CE, fx::FwKind::GFX});
    ASSERT_EQ(r.init(), 0);
    r.psp().clear_trace();
    ASSERT_EQ(psp_hw_init(r.a), 0);
    EXPECT_EQ(r.trace_matching("cmd 6"), (std::vector<std::string>{"cmd 6 9", "cmd 6 3", "cmd 6 67"}));
    // An entry with an image but size 0 is skipped without an error. Calling the table loader
    // directly also shows that the RL load is not part of it, since type 67 is absent.
    r.a->firmware.ucode[ZEDUVE_UCODE_ID_CP_CE].ucode_size = 0;
    r.psp().clear_trace();
    ASSERT_EQ(psp_load_non_psp_firmware(&r.a->psp), 0);
    EXPECT_EQ(r.trace_matching("cmd 6"), (std::vector<std::string>{"cmd 6 9"}));
    // The size goes back before suspend, so that resume has the complete table to load.
    r.a->firmware.ucode[ZEDUVE_UCODE_ID_CP_CE].ucode_size = 1024;
    ASSERT_EQ(psp_suspend(r.a), 0);
    r.psp().clear_trace();
    ASSERT_EQ(psp_resume(r.a), 0);
    // Resume loads the table again but not the RL, so type 67 is missing compared with the first
    // hardware init.
    EXPECT_EQ(r.trace_matching("cmd 6"), (std::vector<std::string>{"cmd 6 9", "cmd 6 3"}));
    EXPECT_EQ(r.lines("PSP is resuming..."), 1u);

    // A "STORAGE" entry with an image stops the list; hardware init falls back.
    ASSERT_EQ(psp_suspend(r.a), 0);
    ASSERT_EQ(psp_hw_fini(r.a), 0);
    // Filled by hand, since add() would need a file kind for it. Both an image and a size are
    // required, because an entry of size 0 would be passed over before its type is looked at.
    zeduve_firmware_info& st = r.a->firmware.ucode[ZEDUVE_UCODE_ID_STORAGE];
    st.ucode_id = ZEDUVE_UCODE_ID_STORAGE;
    st.fw = r.a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw;
    st.ucode_size = 4096;
    r.psp().clear_trace();
    EXPECT_EQ(psp_hw_init(r.a), -EINVAL);
    EXPECT_EQ(r.lines("Unknown firmware type"), 1u);
    EXPECT_EQ(r.lines("PSP firmware loading failed"), 1u);
    // The entries ahead of the unknown one were already sent when the list stopped, and the RL
    // load that would follow was not reached.
    EXPECT_EQ(r.trace_matching("cmd 6"), (std::vector<std::string>{"cmd 6 9", "cmd 6 3"}));
    EXPECT_EQ(r.a->firmware.load_type, u32{ZEDUVE_FW_LOAD_DIRECT});
  });
}

TEST(PspBackends, frame_selection_fence_on_first_read_and_vf_write_pointer) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(psp_hw_init(a), 0);
    psp_context* p = &a->psp;
    const u32 wptr_reg = psp_mp0_reg(p, regs::mp0_mmMP0_SMN_C2PMSG_67);
    // The pointer counts 32-bit words and a frame takes 16 of them, so the 4096-byte ring holds 64
    // frames. 1008 / 16 = 63 is the last frame, after which the pointer wraps to 0. 1024 is the
    // ring's full size and means frame 0 again.
    const struct {
      u32 wptr, frame, next;
    } cases[] = {{1024, 0, 16}, {1008, 63, 0}, {0, 0, 16}};
    for (const auto& c : cases) {
      zeduve_device_wreg(a, wptr_reg, c.wptr, 0);
      // Clears the ring so that the fence value found below must come from this round's frame.
      memset(p->km_ring.ring_mem, 0, 4096);
      ASSERT_EQ(psp_ring_write_frame(p, 0x1234500000ull, 0x6789A000ull, 77), 0) << c.wptr;
      EXPECT_EQ(p->km_ring.ring_mem[c.frame].fence_value, 77u) << c.wptr;
      EXPECT_EQ(p->km_ring.ring_mem[c.frame].cmd_buf_addr_hi, 0x12u) << c.wptr;
      EXPECT_EQ(zeduve_device_rreg(a, wptr_reg, 0), c.next) << c.wptr;
    }
    // 1032 is not a multiple of the ring size, and 1032 / 16 = 64 lies one frame past the end.
    // Writing there would run over the ring's memory.
    zeduve_device_wreg(a, wptr_reg, 1032, 0);
    EXPECT_EQ(psp_ring_write_frame(p, 0, 0, 1), -EINVAL);
    EXPECT_EQ(r.lines("write_frame is pointing to address out of bounds"), 1u);
    // A command whose fence is there at the first read does not sleep.
    zeduve_device_wreg(a, wptr_reg, 0, 0);
    const u64 t0 = r.b.machine->now_ns();
    psp_cmd_buffer* cmd = psp_acquire_command(p);
    cmd->cmd_id = GFX_CMD_ID_AUTOLOAD_RLC;
    EXPECT_EQ(psp_submit_command(p, nullptr, cmd, p->fence_buf_mc_addr), 0);
    psp_release_command(p);
    // The model answers at once, so submitting must take less than 60 microseconds of simulated
    // time. A sleep before the first look at the fence would exceed that.
    EXPECT_LT(r.b.machine->now_ns() - t0, 60000u);

    // 11.0.8 and 13.0 virtual functions read the pointer back from register 102.
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    // The software copy (5) and register 102 (48) are given different values, so each result shows
    // which source the back-end read: 13.0 takes the register and 11.0 its own copy.
    a->psp.km_ring.ring_wptr = 5;
    zeduve_device_wreg(a, psp_mp0_reg(p, regs::mp0_mmMP0_SMN_C2PMSG_102), 48, 0);
    EXPECT_EQ(psp_v13_0_funcs.ring_get_wptr(p), 48u);
    EXPECT_EQ(psp_v11_0_funcs.ring_get_wptr(p), 5u);
    a->virt.caps = 0;
  });
}

TEST(PspBackends, vazezi_routes_at_ring_init_only_and_usbc_pd_error_is_reported) {
  Rig r(kZeda20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    psp_context* p = &a->psp;
    // psp_early_init is not run, so the back pointer that the register helpers need is set here.
    p->adev = a;
    r.psp().set_sos_running(true);
    r.psp().clear_trace();
    ASSERT_EQ(psp_v12_0_funcs.ring_init(p, 2), 0);
    EXPECT_EQ(r.trace_matching("w"), (std::vector<std::string>{"w69=0x3", "w70=0x15244b", "w64=0x80000", "w69=0x4",
                                                              "w70=0x11216b", "w64=0x80000"}));
    r.psp().clear_trace();
    ASSERT_EQ(psp_v12_0_funcs.ring_create(p, 2), 0);
    // Filtering on register 64 would also catch the interrupt command 0x80000. Seeing only 0x20000
    // shows that creating the ring does not repeat the routing.
    EXPECT_EQ(r.trace_matching("w64"), (std::vector<std::string>{"w64=0x20000"}));
    r.psp().faults().usbc_status = 3;
    // The status in the low 16 bits of register 35 turns into -EIO, and its value 3 is printed as
    // 0x0003.
    EXPECT_EQ(psp_v11_0_funcs.load_usbc_pd_fw(p, 0x300000), -EIO);
    EXPECT_EQ(r.lines("Address load failed - MP0_SMN_C2PMSG_35.Bits [15:0] = 0x0003"), 1u);
    r.psp().faults().usbc_status = 0;
    r.psp().faults().never_ready = true;
    // The descriptor claims 64 bytes over a much shorter literal and the private buffer is null.
    // The wait for the bootloader must therefore time out before the image is copied.
    const psp_fw_image img = {1, 1, 64, reinterpret_cast<const u8*>("x")};
    r.psp().set_sos_running(false);
    p->fw_pri_buf = nullptr;
    EXPECT_EQ(psp_bootloader_load_stage(p, &img, PSP_BL__LOAD_SYSDRV, {false, 2, true}), -ETIME);
  });
}

TEST(PspBackends, daded_needs_no_stages_and_derareriz_loads_all_six_with_the_exact_wait) {
  Rig r(kZeda20);
  r.chip_files(CHIP_DADED);
  r.chip_files(CHIP_DERARERIZ);
  // The packed SOS layout with all six images (the board's own file is a
  // version-1.3 one).
  fx::PspSosFile packed;
  packed.major = 2;
  // The file lists SYSDRV before KDB, yet KDB is loaded first. The order of the boot stages is
  // fixed by the driver and does not follow the file.
  packed.packed = {{2, "SYSDRV", 256}, {3, "KDB", 256}, {7, "SOCDRV", 256}, {8, "INTFDRV", 256},
                   {9, "DBGDRV", 256}, {1, "SOS", 512}};
  r.write("zeduve/derareriz_sos.bin", fx::psp_sos_file(packed));
  r.b.run([&] {
    r.device(CHIP_DADED, true);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    r.psp().set_sos_running(true);   // the platform boots the SOS of an APU
    r.psp().clear_trace();
    ASSERT_EQ(psp_hw_init(r.a), 0);
    // No interrupt routing on this chip: the ring's address is in writes 0 and 1, its size in
    // write 2 and the create command in write 3, where Zeda 10 has six writes before them.
    const auto w = r.trace_matching("w");
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[2], "w71=0x1000");
    EXPECT_EQ(w[3], "w64=0x20000");
    EXPECT_TRUE(r.trace_matching("w35").empty());
    EXPECT_EQ(r.trace_matching("cmd "), (std::vector<std::string>{"cmd 5 0x400000", "cmd 6 9", "cmd 4 PSP-ASD",
                                                                   "cmd 1 PSP-TA-SECUREDIS", "cmd 3 TA-SECUREDIS 1"}));
    // Ends the first device's ring before the second device takes over the same PSP model.
    ASSERT_EQ(psp_hw_fini(r.a), 0);

    r.device(CHIP_DERARERIZ);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    r.psp().set_sos_running(false);
    r.psp().clear_trace();
    ASSERT_EQ(psp_hw_init(r.a), 0);
    EXPECT_EQ(r.psp().stages(), (std::vector<std::string>{"PSP-KDB", "PSP-SYSDRV", "PSP-SOCDRV", "PSP-INTFDRV",
                                                          "PSP-DBGDRV", "PSP-SOS"}));
    // One bootloader command per stage, in the same order as the stages above: 0x80000 goes with
    // KDB, 0x10000 with SYSDRV and 0x20000 with the SOS.
    EXPECT_EQ(r.trace_matching("w35"), (std::vector<std::string>{"w35=0x80000", "w35=0x10000", "w35=0xb0000",
                                                                "w35=0xc0000", "w35=0xd0000", "w35=0x20000"}));
    EXPECT_EQ(r.trace_matching("cmd 5"), (std::vector<std::string>{"cmd 5 0x800000"}));
    // A bootloader that sets more bits than bit 31 is not ready for 13.0.
    r.psp().set_ready_value(0x80000001u);
    r.psp().set_sos_running(false);
    const psp_fw_image img = r.a->psp.kdb;
    EXPECT_EQ(r.a->psp.funcs->bootloader_load_kdb(&r.a->psp), -ETIME);
    (void)img;
  });
}

TEST(PspSubmit, statuses_a_vf_accepts_and_commands_whose_callers_read_their_status) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(psp_hw_init(a), 0);
    psp_context* p = &a->psp;
    // A refused PROG_REG is logged; its caller reads its own status.
    r.psp().faults().status_cmd = GFX_CMD_ID_PROG_REG;
    r.psp().faults().status = 0x21;
    // The submission fails inside, but the function returns 0 all the same. The log line is the
    // only sign of the refused write.
    EXPECT_EQ(psp_program_register(p, 2, 7), 0);
    EXPECT_EQ(r.lines("psp gfx command PROG_REG(0xB) failed and response status is (0x21)"), 1u);
    // A refused SETUP_VMR is a refused load.
    zeduve_firmware_info u = {};
    u.ucode_id = ZEDUVE_UCODE_ID_SDMA0;
    // Both are sent without a firmware entry, which shows that a refusal of these commands is an
    // error by itself. Acquire and release must stay paired around each submission, since the
    // command buffer is shared.
    for (u32 id : {u32{GFX_CMD_ID_SETUP_VMR}, u32{GFX_CMD_ID_SETUP_TMR}}) {
      r.psp().faults().status_cmd = id;
      psp_cmd_buffer* cmd = psp_acquire_command(p);
      cmd->cmd_id = id;
      EXPECT_EQ(psp_submit_command(p, nullptr, cmd, p->fence_buf_mc_addr), -EINVAL) << id;
      psp_release_command(p);
    }
    // A virtual function takes "not supported" and "unknown command" silently.
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    // A virtual function takes the write pointer from ring_wptr and not from the register. The
    // copy has to be brought up to where the earlier submissions left the register, or the next
    // frame would land in the wrong slot.
    a->psp.km_ring.ring_wptr = zeduve_device_rreg(a, psp_mp0_reg(p, regs::mp0_mmMP0_SMN_C2PMSG_67), 0);
    for (u32 st : {TEE_ERROR_NOT_SUPPORTED, PSP_ERR_UNKNOWN_COMMAND}) {
      r.psp().faults().status_cmd = GFX_CMD_ID_LOAD_IP_FW;
      r.psp().faults().status = st;
      const size_t before = r.lines("failed and response status");
      psp_cmd_buffer* cmd = psp_acquire_command(p);
      cmd->cmd_id = GFX_CMD_ID_LOAD_IP_FW;
      // Passes a firmware entry so that the submission is treated as a firmware load, which is an
      // error on bare metal when refused. Here it returns 0 and the count of failure lines stays
      // the same.
      EXPECT_EQ(psp_submit_command(p, &u, cmd, p->fence_buf_mc_addr), 0) << st;
      psp_release_command(p);
      EXPECT_EQ(r.lines("failed and response status"), before) << st;
    }
    a->virt.caps = 0;
    // No back-end, or one without the slot: nothing to reset.
    a->psp.funcs = &psp_v11_0_8_funcs;
    EXPECT_EQ(psp_reset_gpu_mode1(a), 0);
    a->psp.funcs = nullptr;
    EXPECT_EQ(psp_reset_gpu_mode1(a), 0);
  });
}

TEST(PspFaults, each_model_fault_gives_its_message_and_falls_back_to_direct_loading) {
  // arm is a plain function pointer, so the lambdas in the table cannot capture anything. Each
  // entry in lines must be logged exactly once more by its round.
  struct Row {
    const char* what;
    void (*arm)(sim::PspModel::Faults&);
    bool untagged_image;
    std::vector<const char*> lines;
  };
  const std::vector<Row> rows = {
      {"bootloader never ready", [](sim::PspModel::Faults& f) { f.never_ready = true; }, false,
       {"PSP load kdb failed!"}},
      {"SETUP_TMR never answers", [](sim::PspModel::Faults& f) { f.silent_cmd = GFX_CMD_ID_SETUP_TMR; }, false,
       {"psp gfx command SETUP_TMR(0x5) failed and response status is (0x0)", "PSP load tmr failed!"}},
      {"LOAD_ASD refused",
       [](sim::PspModel::Faults& f) {
         f.status_cmd = GFX_CMD_ID_LOAD_ASD;
         f.status = 0x9;
       },
       false, {"psp gfx command LOAD_ASD(0x4) failed and response status is (0x9)", "PSP load asd failed!"}},
      {"image without its tag", [](sim::PspModel::Faults&) {}, true,
       {"failed to load ucode SDMA0(0x0) ", "psp gfx command LOAD_IP_FW(0x6) failed and response status is (0xA)"}},
  };
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    r.device(CHIP_ZEDA20);
    r.add({ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA});
    ASSERT_EQ(r.init(), 0);
    // The same image with the first bytes of its tag cleared.
    std::string untagged = r.files.back();
    // Bytes 24 and 25 of the header are read as a little-endian offset to the payload, so 0x00 and
    // 0x01 would mean 256. Clearing the first payload byte spoils the tag and leaves the header
    // valid. No fault is armed for that row: the status 0xA comes from the model's own look at the
    // image.
    const u32 array = u32(u8(untagged[24])) | u32(u8(untagged[25])) << 8;
    untagged[array] = 0;
    const firmware untagged_fw{u32(untagged.size()), reinterpret_cast<const u8*>(untagged.data()), nullptr};
    const firmware* tagged_fw = r.a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw;
    for (const Row& row : rows) {
      r.psp().faults() = {};
      row.arm(r.psp().faults());
      // A successful SOS start in one round would make the next skip the boot stages, so each
      // round begins with a cold PSP.
      r.psp().set_sos_running(false);
      r.a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw = row.untagged_image ? &untagged_fw : tagged_fw;
      // The round before ended in direct loading; without this the PSP would not be asked to load
      // anything.
      r.a->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
      std::vector<size_t> before;
      for (const char* l : row.lines) before.push_back(r.lines(l));
      const size_t fell_back = r.lines("PSP firmware loading failed");
      EXPECT_EQ(psp_hw_init(r.a), -EINVAL) << row.what;
      for (size_t i = 0; i < row.lines.size(); ++i) EXPECT_EQ(r.lines(row.lines[i]), before[i] + 1) << row.what;
      EXPECT_EQ(r.lines("PSP firmware loading failed"), fell_back + 1) << row.what;
      EXPECT_EQ(r.a->firmware.load_type, u32{ZEDUVE_FW_LOAD_DIRECT}) << row.what;
      // Disarmed before teardown, so that the commands sent by psp_hw_fini are answered and the
      // next round finds a closed ring.
      r.psp().faults() = {};
      EXPECT_EQ(psp_hw_fini(r.a), 0) << row.what;
    }
  });
}

TEST(PspLoad, a_virtual_function_skips_the_host_s_images_and_a_refused_rlc_autoload_fails_the_load) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    for (const Entry& e : std::vector<Entry>{{ZEDUVE_UCODE_ID_SDMA0, fx::FwKind::SDMA},
                                             {ZEDUVE_UCODE_ID_CP_CE, fx::FwKind::GFX},
                                             {ZEDUVE_UCODE_ID_CP_MEC2, fx::FwKind::GFX},
                                             {ZEDUVE_UCODE_ID_RLC_G, fx::FwKind::RLC},
                                             {ZEDUVE_UCODE_ID_SMC, fx::FwKind::SMC}})
      r.add(e);
    ASSERT_EQ(r.init(), 0);
    // Runs on bare metal first, so the ring and the TMR exist before the device is turned into a
    // virtual function.
    ASSERT_EQ(psp_hw_init(a), 0);
    psp_context* p = &a->psp;
    // A virtual function leaves SDMA, RLC_G and the SMC to the host.
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    a->psp.km_ring.ring_wptr = zeduve_device_rreg(a, psp_mp0_reg(p, regs::mp0_mmMP0_SMN_C2PMSG_67), 0);
    r.psp().clear_trace();
    ASSERT_EQ(psp_load_non_psp_firmware(p), 0);
    // Of the five entries only CP_CE (type 3) and CP_MEC2 (type 4) are sent.
    EXPECT_EQ(r.trace_matching("cmd "), (std::vector<std::string>{"cmd 6 3", "cmd 6 4"}));
    // With autoload the RLC starts after CP_MEC2 there; a refusal ends the load.
    p->autoload_supported = true;
    p->pmfw_centralized_cstate_management = true;
    r.psp().faults().status_cmd = GFX_CMD_ID_AUTOLOAD_RLC;
    r.psp().faults().status = 0x5;
    r.psp().clear_trace();
    EXPECT_EQ(psp_load_non_psp_firmware(p), -EINVAL);
    EXPECT_EQ(r.trace_matching("cmd "), (std::vector<std::string>{"cmd 6 3", "cmd 6 4", "cmd 33"}));
    EXPECT_EQ(r.lines("Failed to start rlc autoload"), 1u);
    a->virt.caps = 0;
  });
}

TEST(PspTraining, a_valid_host_copy_matching_the_vram_header_is_restored_and_only_the_short_message_sent) {
  struct Case {
    const char* what;
    u32 cache_word3;   // the host copy's fourth word (the VRAM header's is 0x77)
    bool saved;        // the host copy is refreshed from VRAM first
  };
  const Case cases[] = {{"matching copy", 0x77, false}, {"out-of-date copy", 0x66, true}};
  Rig r(kZeda20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    ASSERT_EQ(psp_early_init(a), 0);
    psp_context* p = &a->psp;
    // 48 MB holds the training data found in VRAM and 50 MB is where the restored copy goes. They
    // are far apart, so the 64 bytes of each can be checked separately.
    constexpr u64 kP2c = 48ull << 20, kC2p = 50ull << 20;
    u32 cache[16] = {};
    psp_mem_train_ctx& t = p->mem_train_ctx;
    t = {};
    t.train_data_size = sizeof(cache);
    t.sys_cache = cache;
    t.p2c_train_data_offset = kP2c;
    t.c2p_train_data_offset = kC2p;
    // Training runs only on a context that is marked as set up, so the mark is set by hand
    // together with the buffer and the offsets.
    t.init = PSP_MEM_TRAIN_INIT_SUCCESS;
    for (const Case& c : cases) {
      // The VRAM copy and the host copy differ in word 4 (0xAB against 0xCD), which is how the
      // result shows whose data was restored.
      const u32 vram_hdr[16] = {PSP_TRAIN_SIGNATURE, 1, 2, 0x77, 0xAB};
      r.b.gpu->vram_file().write(kP2c, vram_hdr, sizeof(vram_hdr));
      // Clears the target, so that the values found afterwards come from this case and not from
      // the one before.
      r.b.gpu->vram_file().write(kC2p, std::vector<u8>(64, 0).data(), 64);
      memset(cache, 0, sizeof(cache));
      cache[0] = PSP_TRAIN_SIGNATURE;
      cache[3] = c.cache_word3;
      cache[4] = 0xCD;
      r.psp().clear_trace();
      ASSERT_EQ(psp_memory_training(p, PSP_MEM_TRAIN_RESUME), 0) << c.what;
      char w36[32];
      ::snprintf(w36, sizeof w36, "w36=0x%x", u32(kC2p >> 20));
      EXPECT_EQ(r.trace_matching("w"), (std::vector<std::string>{w36, "w35=0x200000"})) << c.what;
      // The restored copy is in VRAM: VRAM's own data when it was saved first.
      EXPECT_EQ(r.b.gpu->vram_file().read32(kC2p + 16), c.saved ? 0xABu : 0xCDu) << c.what;
      EXPECT_EQ(r.b.gpu->vram_file().read32(kC2p + 12), c.saved ? 0x77u : c.cache_word3) << c.what;
    }
    // The buffer is a local array, so the context must let go of it before the lambda returns.
    t.sys_cache = nullptr;
    t.init = 0;
  });
}

// The attestation database address: one GET_FW_ATTESTATION command whose
// two output words are the address (high word second).  No output record
// is refused before any command; a refused command gives its error and
// leaves the output as it was; a virtual function answers 0 without asking.
TEST(PspSubmit, the_attestation_database_address_comes_from_the_commands_output_words) {
  Rig r(kZeda20);
  r.chip_files(CHIP_ZEDA20);
  r.b.run([&] {
    zeduve_device* a = r.device(CHIP_ZEDA20);
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(psp_hw_init(a), 0);
    psp_context* p = &a->psp;
    // The two halves differ (0x123 high, 0x45678000 low), so swapped output words would be
    // noticed.
    r.psp().attestation_db = 0x0000012345678000ull;
    struct Case {
      const char* name;
      bool out, vf, refused;
      int ret;
      u64 value;
      std::vector<std::string> cmds;
    } cases[] = {
        {"answered", true, false, false, 0, 0x0000012345678000ull, {"cmd 15"}},
        {"no_output", false, false, false, -22, 0x77, {}},
        {"refused", true, false, true, -22, 0x77, {"cmd 15"}},
        {"virtual_function", true, true, false, 0, 0x77, {}},
    };
    for (const Case& c : cases) {
      r.psp().clear_trace();
      r.psp().faults() = {};
      if (c.refused) {
        r.psp().faults().status_cmd = GFX_CMD_ID_GET_FW_ATTESTATION;
        r.psp().faults().status = 0x5;
      }
      // Set only around the call, because the other cases and the teardown need a bare-metal
      // device.
      a->virt.caps = c.vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
      // 0x77 is a marker: where no address may be written, it must still be there afterwards.
      u64 v = 0x77;
      EXPECT_EQ(psp_get_attestation_db_address(p, c.out ? &v : nullptr), c.ret) << c.name;
      a->virt.caps = 0;
      EXPECT_EQ(v, c.value) << c.name;
      EXPECT_EQ(r.trace_matching("cmd "), c.cmds) << c.name;
    }
    r.psp().faults() = {};
  });
  // Only the refused case may log this, so one line over the whole test also shows that the other
  // three were quiet.
  EXPECT_EQ(r.lines("psp gfx command GET_FW_ATTESTATION(0xF) failed and response status is (0x5)"), 1u);
}
