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

// Walks from the node after the head until it is back at the head. The head itself is not counted,
// so an empty initialised list gives 0, and a list that is not circular would never end the loop.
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
    // The counts below start from this empty list. Without a valid head, neither the helpers nor
    // list_length could walk it.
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
    // The fail mark is one past the number of slab allocations made so far, so the next one fails.
    // It is cleared straight afterwards so that later allocations work.
    EXPECT_EQ(orv::dm_helpers_allocate_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, 4096, &never), nullptr);
    orv::slab_fail_at = 0;
    EXPECT_EQ(never, 0u);
    EXPECT_EQ(list_length(&adev->dm.da_list), 2);

    // An address that was never handed out changes nothing.
    int unrelated = 0;
    orv::dm_helpers_free_gpu_mem(&ctx, orv::DC_MEM_ALLOC_TYPE_GART, &unrelated);
    EXPECT_EQ(list_length(&adev->dm.da_list), 2);

    // The list length goes 2, 1, 1, 0: the second free of the same address finds no entry and
    // leaves the other buffer alone.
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
  // The three lines take 12 + 11 + 10 = 33 characters, so the size must be 34: the text and one
  // byte for the terminator.
  EXPECT_EQ(log.size, log.pos + 1);
  // Lines that went into the buffer must not also appear in the board's log.
  EXPECT_EQ(board.find("dtn"), std::string::npos) << board;
  // The helpers allocate the buffer but the caller frees it, inside a machine program as for the
  // other slab calls here.
  machine.run_program([&] { orv::kfree(log.buf); });
}

TEST_F(DmDtnLog, without_a_buffer_lines_go_to_the_log) {
  std::string board = on_board([&] {
    orv::dm_dtn_log_begin(&ctx, nullptr);
    orv::dm_dtn_log_append_v(&ctx, nullptr, "hubp%d\n", 2);
    orv::dm_dtn_log_end(&ctx, nullptr);
  });
  // With a null buffer each line is looked for in the board's log, behind the driver's prefix.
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
    // Holding "abc" and eight more characters would need 3 + 8 + 1 = 12 bytes. Growth is refused,
    // so of the 5 bytes left one goes to the terminator and four take "defg", which puts pos at 7.
    orv::dm_dtn_log_append_v(&ctx, &log, "%s", "defghijk");
    orv::slab_fail_at = 0;
  });
  EXPECT_EQ(log.size, 8u);
  EXPECT_EQ(log.pos, 7u);  // never past the buffer
  EXPECT_EQ(std::string(log.buf, log.pos), "abcdefg");
  // A full buffer that cannot grow takes nothing more.
  machine.run_program([&] {
    orv::slab_fail_at = orv::slab_allocations + 1;
    // With pos 7 and size 8 the last byte belongs to the terminator, so even one character has no
    // room.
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
    // The 8-byte buffer was never replaced, since both attempts to grow it failed, and it is freed
    // here by its owner, the test.
    orv::kfree(log.buf);
  });
  EXPECT_EQ(empty.buf, nullptr);
  EXPECT_EQ(empty.pos, 0u);
}

}  // namespace dmhelpers
