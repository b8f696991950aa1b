// The MES 10.1 scheduler block (listed only with the MES setting on): software init with and
// without its file and with a file whose images lie outside it, the chips
// without a file, and a queue message of a type the firmware does not know.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/mes_v10_1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/gfx/gfx10_board.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace mes_v10_1_test {

using namespace orv;

const char* const kPath = "/orvaleos/drivers/gpu/firmware/zeduve/ziza10_mes.bin";

void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// A 1.0 file of 512 bytes: the code at 128 and the data at 256 (128 bytes
// each), the code's start address 0x1234_5678_9ABC.
std::string mes_file(std::vector<std::pair<uint32_t, uint32_t>> patch = {}) {
  std::string s(512, '\0');
  put32(s, 0, 512);
  put32(s, 4, 72);
  put32(s, 8, 1);           // 1.0
  put32(s, 16, 0x25);       // version
  put32(s, 20, 128);
  put32(s, 24, 128);
  put32(s, 36, 128);        // code size, offset
  put32(s, 40, 128);
  put32(s, 48, 128);        // data size, offset
  put32(s, 52, 256);
  put32(s, 56, 0x56789ABC);
  put32(s, 60, 0x1234);
  for (const auto& [at, v] : patch) put32(s, at, v);
  return s;
}

zt::BoardConfig board(uint16_t device = 0x731F) {
  zt::BoardConfig c;
  c.device = device;
  return c;
}

}  // namespace mes_v10_1_test

namespace mes10 = mes_v10_1_test;

// Without its file software init returns the file error and keeps no
// file; a file whose code or data range leaves it is refused.
TEST(Mes10, software_init_refuses_a_missing_file_and_images_outside_it) {
  struct Case {
    const char* name;
    std::string content;   // empty: no file
    int want;
  };
  const Case cases[] = {
      {"no_file", "", -2},
      {"code_past_the_end", mes10::mes_file({{40, 448}}), -22},
      {"data_size_wraps", mes10::mes_file({{48, 0xFFFFFF80}}), -22},
      {"data_offset_past_the_end", mes10::mes_file({{52, 513}}), -22},
      {"size_field_wrong", mes10::mes_file({{0, 1024}}), -22},
  };
  for (const Case& c : cases) {
    zt::Board b(mes10::board());
    if (c.content.empty()) b.machine->faults().missing_files.push_back(mes10::kPath);
    else b.machine->write_file(mes10::kPath, c.content);
    b.run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      EXPECT_EQ(orv::mes_v10_1_ip_block.funcs->sw_init(a), c.want) << c.name;
      EXPECT_EQ(a->mes.fw, nullptr) << c.name;
    });
  }
}

// A good file: software init reads the start address and makes the ring;
// a queue of type 3 is refused before any message is written.
TEST(Mes10, a_good_file_gives_the_ring_and_unknown_queue_types_are_refused) {
  zt::Board b(mes10::board());
  b.machine->write_file(mes10::kPath, mes10::mes_file());
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(orv::mes_v10_1_ip_block.funcs->sw_init(a), 0);
    EXPECT_EQ(a->mes.uc_start_addr, 0x123456789ABCull);
    EXPECT_NE(a->mes.ring.ring, nullptr);
    EXPECT_EQ(std::string(a->mes.ring.name).rfind("mes_", 0), 0u) << a->mes.ring.name;
    const uint64_t wptr = a->mes.ring.wptr;
    orv::mes_add_queue_input in{};
    in.queue_type = 3;
    EXPECT_EQ(a->mes.funcs->add_queue(&a->mes, &in), -22);
    EXPECT_EQ(a->mes.ring.wptr, wptr);
    EXPECT_EQ(orv::mes_v10_1_ip_block.funcs->sw_fini(a), 0);
  });
}

// The chips without a scheduler file: refused with the error line.
TEST(Mes10, a_chip_without_a_file_is_refused) {
  zt::Board b(mes10::board(0x7340));
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_EQ(orv::mes_v10_1_ip_block.funcs->sw_init(a), -22);
  });
  EXPECT_EQ(b.lines_with("*ERROR* MES: no firmware for this chip").size(), 1u);
}

// The scheduler on a booted board (the MES setting on; its block is the
// last of the list): whether the PSP or the driver loads its images, the
// start-up handshake sends SET_HW_RESOURCES (no resource words, the GDS
// size, the two write-back slot addresses) and then the status query, each
// fence value one above the last, and the board comes up.  The queue
// messages then carry their fields where the firmware reads them.
TEST(Mes10, the_board_starts_the_scheduler_and_its_queue_messages_reach_it) {
  struct Case {
    const char* name;
    uint16_t device;
    int load_type;   // 0 direct, -1 the chip's default (the PSP)
  };
  for (const Case& c : {Case{"ziza10_psp", 0x731F, -1}, Case{"ziza10_direct", 0x731F, 0},
                        Case{"roroze_zaruzor_direct", 0x73A0, 0}}) {
    SCOPED_TRACE(c.name);
    const int mes = orv::zeduve_mes, load = orv::zeduve_fw_load_type;
    orv::zeduve_mes = 1;
    orv::zeduve_fw_load_type = c.load_type;
    gfx10_board::Board b({.device = c.device});
    const gfx10_board::Booted booted = b.boot();
    ASSERT_TRUE(booted.has("orvgfx: zeduve ready")) << booted.board;
    sim::Gc10Model::Mes& m = b.gc().mes();
    EXPECT_TRUE(m.running);
    EXPECT_TRUE(m.image_ok);
    EXPECT_EQ(m.error, "");
    ASSERT_EQ(m.messages.size(), 2u);
    const std::vector<uint32_t>& hw = m.messages[0].dw;
    EXPECT_EQ(m.messages[0].opcode, 0u);
    EXPECT_EQ(hw[0], 0x40001u);
    EXPECT_EQ(hw[3], 0x10000u);
    for (uint32_t k : {1u, 2u, 4u, 5u, 13u, 21u}) EXPECT_EQ(hw[k], 0u) << k;
    const uint64_t sch = uint64_t(hw[23]) << 32 | hw[22], query = uint64_t(hw[25]) << 32 | hw[24];
    EXPECT_NE(sch, 0u);
    EXPECT_NE(query, sch);
    EXPECT_EQ(m.messages[1].opcode, 11u);
    EXPECT_EQ(m.messages[1].dw[4], hw[28] + 1);
    EXPECT_TRUE(m.messages[0].answered && m.messages[1].answered);

    orv::mes_add_queue_input add{};
    add.process_id = 7;
    add.doorbell_offset = 0x300;
    add.mqd_addr = 0x1234500000ull;
    add.queue_type = 2;
    add.paging = 3;
    orv::mes_remove_queue_input rm{.doorbell_offset = 0x300, .gang_context_addr = 0xABC000ull};
    int add_r = 1, rm_r = 1;
    uint64_t vram_start = 0, sch_slot = 0, query_slot = 0;
    b.machine->run_kernel([&] {
      orv::zeduve_device* a = zt::Board::adev();
      vram_start = a->gmc.vram_start;
      sch_slot = a->mes.sch_ctx_gpu_addr;
      query_slot = a->mes.query_status_fence_gpu_addr;
      add.page_table_base_addr = vram_start + 0x40000;
      add_r = a->mes.funcs->add_queue(&a->mes, &add);
      rm_r = a->mes.funcs->remove_queue(&a->mes, &rm);
    });
    EXPECT_EQ(sch, sch_slot);
    EXPECT_EQ(query, query_slot);
    EXPECT_EQ(add_r, 0);
    EXPECT_EQ(rm_r, 0);
    ASSERT_EQ(m.messages.size(), 4u);
    const std::vector<uint32_t>& aq = m.messages[2].dw;
    EXPECT_EQ(m.messages[2].opcode, 2u);
    EXPECT_EQ(aq[1], 7u);
    EXPECT_EQ(aq[2], 0x40000u);   // the page table relative to VRAM
    EXPECT_EQ(aq[3], 0u);
    EXPECT_NE(vram_start >> 32, 0u);   // so that the high half shows it
    EXPECT_EQ(aq[18], 0x300u);
    EXPECT_EQ(aq[19], 0x34500000u);
    EXPECT_EQ(aq[20], 0x12u);
    EXPECT_EQ(aq[23], 2u);
    EXPECT_EQ(aq[29], 1u);        // the paging flag's bit 0 alone
    EXPECT_EQ(aq[32], m.messages[1].dw[4] + 1);
    const std::vector<uint32_t>& rq = m.messages[3].dw;
    EXPECT_EQ(m.messages[3].opcode, 3u);
    EXPECT_EQ(rq[1], 0x300u);
    EXPECT_EQ(rq[2], 0xABC000u);
    EXPECT_EQ(rq[7], aq[32] + 1);
    EXPECT_TRUE(m.messages[2].answered && m.messages[3].answered);
    orv::zeduve_mes = mes;
    orv::zeduve_fw_load_type = load;
  }
}

// The engine starts where CP_MES_PRGRM_CNTR_START points, in dwords from
// its image's start, whoever loaded the image: the file's start address
// (a byte address, its low word) must land on the firmware's entry.
// Anywhere else the scheduler answers nothing and start-up fails.
TEST(Mes10, the_scheduler_runs_only_from_the_entry_its_file_names) {
  namespace fx = sim::fixtures;
  struct Case {
    const char* name;
    uint32_t start_lo, start_hi;
    bool runs;
  };
  const Case cases[] = {
      {"the_entry", fx::kFwMesEntryOffset, 0, true},
      {"the_entry_with_a_high_word", fx::kFwMesEntryOffset, 0x1234, true},
      {"the_next_instruction", fx::kFwMesEntryOffset + 4, 0, false},
      {"the_image_start", 0, 0, false},
  };
  for (int load : {-1, 0}) {   // the PSP, the driver
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (load ? " psp" : " direct"));
      const int mes = orv::zeduve_mes, old_load = orv::zeduve_fw_load_type;
      orv::zeduve_mes = 1;
      orv::zeduve_fw_load_type = load;
      const std::string file = fx::firmware_file(
          {.kind = fx::FwKind::MES, .payload_bytes = 1024, .patch32 = {{56, c.start_lo}, {60, c.start_hi}}});
      gfx10_board::Board b({.replace = {{mes10::kPath, file}}});
      const gfx10_board::Booted booted = b.boot();
      const sim::Gc10Model::Mes& m = b.gc().mes();
      EXPECT_EQ(m.start_pc, c.start_lo / 4);
      EXPECT_EQ(booted.has("orvgfx: zeduve ready"), c.runs) << booted.board;
      EXPECT_EQ(booted.has("MES failed to response msg=0"), !c.runs) << booted.board;
      EXPECT_EQ(m.error.empty(), c.runs) << m.error;
      EXPECT_EQ(m.messages.size(), c.runs ? 2u : 0u);   // nothing taken from its ring
      for (const auto& msg : m.messages) EXPECT_EQ(msg.answered, c.runs);
      orv::zeduve_mes = mes;
      orv::zeduve_fw_load_type = old_load;
    }
  }
}

// A scheduler that does not answer: the message that waited in vain is
// named, the status query adds that the scheduler is busy, and the block
// halts the engine again and fails the board's start-up.
TEST(Mes10, an_unanswered_handshake_halts_the_engine_and_fails_start_up) {
  struct Case {
    int answers;
    const char* timeout_line;
    bool busy_line;
  };
  for (const Case& c : {Case{0, "MES failed to response msg=0", false}, Case{1, "MES failed to response msg=11", true}}) {
    SCOPED_TRACE(c.timeout_line);
    const int mes = orv::zeduve_mes, load = orv::zeduve_fw_load_type;
    orv::zeduve_mes = 1;
    orv::zeduve_fw_load_type = 0;
    gfx10_board::Board b;
    b.gc().mes().answer_limit = c.answers;
    const gfx10_board::Booted booted = b.boot();
    EXPECT_TRUE(booted.has(c.timeout_line)) << booted.board;
    EXPECT_EQ(booted.has("MES is busy"), c.busy_line) << booted.board;
    EXPECT_FALSE(booted.has("orvgfx: zeduve ready")) << booted.board;
    EXPECT_FALSE(b.gc().mes().running);
    orv::zeduve_mes = mes;
    orv::zeduve_fw_load_type = load;
  }
}

// The scheduler takes work only in the order its start-up gives:
// SET_HW_RESOURCES first.  Halted and started again, it forgets its
// resources: a queue message before them is never answered, and the same
// message after them is.
TEST(Mes10, a_started_scheduler_answers_nothing_before_its_resources) {
  const int mes = orv::zeduve_mes, load = orv::zeduve_fw_load_type;
  orv::zeduve_mes = 1;
  orv::zeduve_fw_load_type = 0;
  gfx10_board::Board b;
  const gfx10_board::Booted booted = b.boot();
  ASSERT_TRUE(booted.has("orvgfx: zeduve ready")) << booted.board;
  sim::Gc10Model::Mes& m = b.gc().mes();
  ASSERT_EQ(m.messages.size(), 2u);
  orv::mes_add_queue_input add{};
  add.queue_type = 1;
  int before = 1, resources = 1, after = 1;
  b.machine->run_kernel([&] {
    orv::zeduve_device* a = zt::Board::adev();
    orv::mes_v10_1_enable(a, false);
    orv::mes_v10_1_enable(a, true);
    add.page_table_base_addr = a->gmc.vram_start;
    before = a->mes.funcs->add_queue(&a->mes, &add);
    // SET_HW_RESOURCES as start-up builds it.
    uint32_t pkt[64] = {1u | 0u << 4 | 64u << 12};
    pkt[3] = a->gds_size;
    pkt[22] = uint32_t(a->mes.sch_ctx_gpu_addr), pkt[23] = uint32_t(a->mes.sch_ctx_gpu_addr >> 32);
    pkt[24] = uint32_t(a->mes.query_status_fence_gpu_addr), pkt[25] = uint32_t(a->mes.query_status_fence_gpu_addr >> 32);
    orv::zeduve_ring* ring = &a->mes.ring;
    pkt[26] = uint32_t(ring->fence_drv.gpu_addr), pkt[27] = uint32_t(ring->fence_drv.gpu_addr >> 32);
    pkt[28] = ++ring->fence_drv.sync_seq;
    resources = orv::mes_v10_1_submit_pkt_and_poll_completion(&a->mes, pkt);
    after = a->mes.funcs->add_queue(&a->mes, &add);
  });
  EXPECT_EQ(before, -ETIMEDOUT);
  EXPECT_EQ(resources, 0);
  EXPECT_EQ(after, 0);
  ASSERT_EQ(m.messages.size(), 5u);
  EXPECT_EQ(m.messages[2].opcode, 2u);
  EXPECT_FALSE(m.messages[2].answered);
  EXPECT_EQ(m.messages[3].opcode, 0u);
  EXPECT_TRUE(m.messages[3].answered);
  EXPECT_EQ(m.messages[4].opcode, 2u);
  EXPECT_TRUE(m.messages[4].answered);
  EXPECT_NE(b.machine->board().find("MES failed to response msg=2"), std::string::npos);
  orv::zeduve_mes = mes;
  orv::zeduve_fw_load_type = load;
}
