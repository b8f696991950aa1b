// The MES 10.1 scheduler block (on no chip list): software init with and
// without its file and with a file whose images lie outside it, the chips
// without a file, and a queue message of a type the firmware does not know.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/mes_v10_1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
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
    if (!c.content.empty()) b.machine->write_file(mes10::kPath, c.content);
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
