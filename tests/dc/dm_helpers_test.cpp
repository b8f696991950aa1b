// The display manager's GPU memory and hardware-state log services for the
// Display Core.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_machine.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace dmhelpers {

int list_length(orv::list_head* head) {
  int n = 0;
  for (orv::list_head* p = head->next; p != head; p = p->next) ++n;
  return n;
}

TEST(DmHelpersGpuMem, buffers_come_from_their_domain_and_free_by_cpu_address) {
  zt::Board board(zt::BoardConfig{.device = 0x731F});
  board.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << board.machine->board();
    orv::INIT_LIST_HEAD(&adev->dm.da_list);
    orv::dc_context ctx{};
    ctx.driver_context = adev;

    orv::u64 gart_addr = 0, vram_addr = 0, never = 0;
    void* gart = orv::dm_helpers_allocate_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, 8192, &gart_addr);
    void* vram = orv::dm_helpers_allocate_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_FRAME_BUFFER, 100, &vram_addr);
    ASSERT_NE(gart, nullptr);
    ASSERT_NE(vram, nullptr);
    EXPECT_EQ(gart_addr % 4096, 0u);
    EXPECT_EQ(vram_addr % 4096, 0u);
    EXPECT_TRUE(gart_addr >= adev->gmc.gart_start && gart_addr <= adev->gmc.gart_end) << std::hex << gart_addr;
    EXPECT_TRUE(vram_addr >= adev->gmc.vram_start && vram_addr <= adev->gmc.vram_end) << std::hex << vram_addr;
    EXPECT_EQ(list_length(&adev->dm.da_list), 2);

    // A failed allocation adds nothing and reports no address.
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(orv::dm_helpers_allocate_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, 4096, &never), nullptr);
    orv::slab_fail_at = 0;
    EXPECT_EQ(never, 0u);
    EXPECT_EQ(list_length(&adev->dm.da_list), 2);

    // An address that was never handed out changes nothing.
    int unrelated = 0;
    orv::dm_helpers_free_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, &unrelated);
    EXPECT_EQ(list_length(&adev->dm.da_list), 2);

    orv::dm_helpers_free_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, gart);
    EXPECT_EQ(list_length(&adev->dm.da_list), 1);
    orv::dm_helpers_free_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, gart);  // twice: already gone
    EXPECT_EQ(list_length(&adev->dm.da_list), 1);
    orv::dm_helpers_free_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_FRAME_BUFFER, vram);
    EXPECT_EQ(list_length(&adev->dm.da_list), 0);
  });
}

class DmDtnLog : public dctest::DcMachineTest {
 protected:
  orv::dc_context ctx{};
};

TEST_F(DmDtnLog, a_buffer_grows_to_exactly_what_each_line_needs) {
  orv::dc_log_buffer_ctx log{};
  std::string board = on_board([&] {
    orv::dm_dtn_log_begin(&ctx, &log);
    orv::dm_dtn_log_append_v(&ctx, &log, "pipe %d: %s\n", 3, "on");
    orv::dm_dtn_log_append_v(&ctx, &log, "%s", "");  // nothing to add
    orv::dm_dtn_log_end(&ctx, &log);
  });
  ASSERT_NE(log.buf, nullptr);
  EXPECT_EQ(std::string(log.buf, log.pos), "[dtn begin]\npipe 3: on\n[dtn end]\n");
  EXPECT_EQ(log.size, log.pos + 1);
  EXPECT_EQ(board.find("dtn"), std::string::npos) << board;
  machine.run_program([&] { orv::kfree(log.buf); });
}

TEST_F(DmDtnLog, without_a_buffer_lines_go_to_the_log) {
  std::string board = on_board([&] {
    orv::dm_dtn_log_begin(&ctx, nullptr);
    orv::dm_dtn_log_append_v(&ctx, nullptr, "hubp%d\n", 2);
    orv::dm_dtn_log_end(&ctx, nullptr);
  });
  EXPECT_NE(board.find("zeduve: [dtn begin]"), std::string::npos) << board;
  EXPECT_NE(board.find("zeduve: hubp2"), std::string::npos) << board;
  EXPECT_NE(board.find("zeduve: [dtn end]"), std::string::npos) << board;
}

TEST_F(DmDtnLog, a_buffer_that_cannot_grow_keeps_its_size_and_gets_a_cut_line) {
  orv::dc_log_buffer_ctx log{};
  machine.run_program([&] {
    log.buf = static_cast<char*>(orv::kzalloc(8, orv::GFP_KERNEL));
    log.size = 8;
    orv::dm_dtn_log_append_v(&ctx, &log, "%s", "abc");
    orv::slab_fail_at = orv::slab_allocations + 1;
    orv::dm_dtn_log_append_v(&ctx, &log, "%s", "defghijk");
    orv::slab_fail_at = 0;
  });
  EXPECT_EQ(log.size, 8u);
  EXPECT_EQ(log.pos, 7u);  // never past the buffer
  EXPECT_EQ(std::string(log.buf, log.pos), "abcdefg");
  // A full buffer that cannot grow takes nothing more.
  machine.run_program([&] {
    orv::slab_fail_at = orv::slab_allocations + 1;
    orv::dm_dtn_log_append_v(&ctx, &log, "%s", "x");
    orv::slab_fail_at = 0;
  });
  EXPECT_EQ(log.pos, 7u);
  // Without any buffer and no memory, the line is dropped.
  orv::dc_log_buffer_ctx empty{};
  machine.run_program([&] {
    orv::slab_fail_at = orv::slab_allocations + 1;
    orv::dm_dtn_log_append_v(&ctx, &empty, "%s", "lost");
    orv::slab_fail_at = 0;
    orv::kfree(log.buf);
  });
  EXPECT_EQ(empty.buf, nullptr);
  EXPECT_EQ(empty.pos, 0u);
}

}  // namespace dmhelpers

#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "sim/fixtures/edid.h"

namespace dmhelpers {

using sim::fixtures::Bytes;

// A monitor with a name, an HDMI block, two audio descriptors and a
// speaker allocation.
Bytes audio_monitor_edid() {
  sim::fixtures::BaseBlock b;
  b.manufacturer = "ORV";
  b.product = 0x1234;
  b.serial = 0xA1B2C3D4;
  b.week = 12;
  b.year = 33;
  b.name = "ORV AUDIO 27";
  Bytes lpcm = {0x20 | 6, (1 << 3) | 1, 0x07, 0x07,   // LPCM, 2 channels, 32-48 kHz, 16-24 bit
                (2 << 3) | 5, 0x06, 0x50};             // AC-3, 6 channels, 44.1-48 kHz, 640 kbit/s
  Bytes speakers = {0x80 | 3, 0x0F, 0x00, 0x00};
  Bytes cta = sim::fixtures::cta_block({lpcm, speakers, sim::fixtures::cta_hdmi_vsdb(0x1000, 60)});
  Bytes e = sim::fixtures::join(sim::fixtures::base_block(b), {cta});
  sim::fixtures::fix_checksums(e);
  return e;
}

std::unique_ptr<orv::dc_edid> dc_edid_of(const Bytes& bytes, size_t length = 0) {
  auto e = std::make_unique<orv::dc_edid>();
  memcpy(e->raw_edid, bytes.data(), bytes.size());
  e->length = static_cast<orv::u32>(length ? length : bytes.size());
  return e;
}

class DmEdidCaps : public dctest::DcMachineTest {
 protected:
  orv::dc_edid_caps caps{};
  orv::dc_edid_status parse(const orv::dc_edid* e) {
    orv::dc_edid_status s = orv::EDID_BAD_INPUT;
    machine.run_program([&] { s = orv::dm_helpers_parse_edid_caps(nullptr, e, &caps); });
    return s;
  }
};

TEST_F(DmEdidCaps, a_monitor_with_audio_gives_every_capability) {
  auto e = dc_edid_of(audio_monitor_edid());
  EXPECT_EQ(parse(e.get()), orv::EDID_OK);
  EXPECT_EQ(caps.manufacturer_id, e->raw_edid[8] | e->raw_edid[9] << 8);
  EXPECT_EQ(caps.product_id, 0x1234);
  EXPECT_EQ(caps.serial_number, 0xA1B2C3D4u);
  EXPECT_EQ(caps.manufacture_week, 12);
  EXPECT_EQ(caps.manufacture_year, 33);
  EXPECT_STREQ(reinterpret_cast<const char*>(caps.display_name), "ORV AUDIO 27");
  EXPECT_TRUE(caps.edid_hdmi);
  ASSERT_EQ(caps.audio_mode_count, 2u);
  EXPECT_EQ(caps.audio_modes[0].format_code, 1);
  EXPECT_EQ(caps.audio_modes[0].channel_count, 2);
  EXPECT_EQ(caps.audio_modes[0].sample_rate, 0x07);
  EXPECT_EQ(caps.audio_modes[0].sample_size, 0x07);
  EXPECT_EQ(caps.audio_modes[1].format_code, 2);
  EXPECT_EQ(caps.audio_modes[1].channel_count, 6);
  EXPECT_EQ(caps.speaker_flags, 0x0F);
}

TEST_F(DmEdidCaps, bad_or_short_edids_are_reported_but_still_read) {
  // A wrong checksum in the extension.
  Bytes bad = audio_monitor_edid();
  bad[200] ^= 0x40;
  auto e = dc_edid_of(bad);
  EXPECT_EQ(parse(e.get()), orv::EDID_BAD_CHECKSUM);
  EXPECT_EQ(caps.product_id, 0x1234);

  // A damaged header (which a repairing reader would quietly fix).
  Bytes header = audio_monitor_edid();
  header[1] = 0x00;
  auto h = dc_edid_of(header);
  EXPECT_EQ(parse(h.get()), orv::EDID_BAD_CHECKSUM);
  EXPECT_EQ(h->raw_edid[1], 0x00);  // the sink's copy is not touched

  // Claims an extension it does not carry: only the base block is read.
  Bytes full = audio_monitor_edid();
  auto short_edid = dc_edid_of(full, 128);
  memset(short_edid->raw_edid + 128, 0xFF, 128);  // whatever lies beyond is not looked at
  EXPECT_EQ(parse(short_edid.get()), orv::EDID_BAD_CHECKSUM);
  EXPECT_STREQ(reinterpret_cast<const char*>(caps.display_name), "ORV AUDIO 27");
  EXPECT_EQ(caps.audio_mode_count, 0u);
  EXPECT_EQ(caps.speaker_flags, 5);  // no speaker block: the default
  EXPECT_FALSE(caps.edid_hdmi);

  auto tiny = dc_edid_of(full, 64);
  EXPECT_EQ(parse(tiny.get()), orv::EDID_BAD_CHECKSUM);
  machine.run_program([&] { EXPECT_EQ(orv::dm_helpers_parse_edid_caps(nullptr, nullptr, &caps), orv::EDID_BAD_INPUT); });
  machine.run_program([&] { EXPECT_EQ(orv::dm_helpers_parse_edid_caps(nullptr, e.get(), nullptr), orv::EDID_BAD_INPUT); });
}

TEST_F(DmEdidCaps, a_panel_without_audio_has_the_default_speakers) {
  auto e = dc_edid_of(sim::fixtures::edid_laptop_panel());
  EXPECT_EQ(parse(e.get()), orv::EDID_OK);
  EXPECT_EQ(caps.audio_mode_count, 0u);
  EXPECT_EQ(caps.speaker_flags, 5);
}

}  // namespace dmhelpers
