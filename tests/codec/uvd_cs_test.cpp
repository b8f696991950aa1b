// The checks of program-supplied UVD decode IBs: packet walk, relocation,
// buffer sizes, 256 MB segments, the message step with the handle table and
// the decode-size rules.
#include "tests/codec/uvd_fixture.h"

namespace {

using namespace ct;

// Every test builds an IB of register and value pairs, hands it to zeduve_uvd_cs_check through the
// fixture and looks at the return code, the log and the state left behind. The check changes its
// input: it writes GPU addresses into the IB and claims or frees slots in the device's handle
// table, so tests take a new Ib for each call and reset the table where an old handle would
// disturb the next case. Buffers are found by the virtual address in the IB, so each one has to be
// added to bufs first. A message has to come before the commands that depend on it.
constexpr u32 kData0 = 0x3BC4, kData1 = 0x3BC5, kCmd = 0x3BC3, kNop = 0x3BFF, kEngine = 0x3BC6;

// An IB under construction.
struct Ib {
  // A bare register number is a type-0 header with count 0, which means that one value follows.
  // The type sits in bits 30 and 31, and the count, one less than the number of values, starts at
  // bit 16.
  std::vector<u32> w;
  Ib& wr(u32 reg, u32 v) {
    w.push_back(reg);
    w.push_back(v);
    return *this;
  }
  // One command takes six dwords, so the low address of the first lands in w[1] and its high half
  // in w[3]; the second command has its low address in w[7]. The code is shifted left by one
  // because the command register carries it from bit 1 up.
  Ib& cmd(u64 addr, u32 code) { return wr(kData0, u32(addr)).wr(kData1, u32(addr >> 32)).wr(kCmd, code << 1); }
  // Padding goes in pairs, so the IB must hold an even number of dwords or the loop never meets a
  // multiple of 16. An empty IB stays empty.
  Ib& pad() {
    while (w.size() % 16) wr(kNop, 0);
    return *this;
  }
};


// Shared set-up for the checks: one instance, 40 handle slots and 32-bit addressing unless a test
// sets address_64_bit. A test adds its buffers, fills the message words and calls check, which
// runs as owner(1) by default.
struct UvdCs : ::testing::Test {
  OnMachine om;
  BareDevice dev{CHIP_DUVA};
  ProgBufs bufs;
  zeduve_uvd_inst inst[2] = {};
  UvdCs() {
    dev->uvd.inst = inst;
    dev->uvd.max_handles = 40;
    dev->uvd.num_uvd_inst = 1;
    inst[0].gpu_addr = 0x00100000;   // VCPU buffer in segment 0
  }
  // The instance array is a later member than dev and so is destroyed before it; clearing the
  // pointer keeps the device from holding a dangling one.
  ~UvdCs() override { dev->uvd.inst = nullptr; }
  // Message buffer: 1 page at VA 0x40000000 placed at GPU 0x00200000.
  ProgBuf& msg_buf(u64 va = 0x40000000, u64 gpu = 0x00200000, u64 pages = 1) { return bufs.add(va / 4096, pages, gpu); }
  // Word 1 is the message type, 0 for create, 1 for decode and 2 for destroy, and word 2 is the
  // handle. The offset is in bytes and has to be a multiple of 4.
  static void create_msg(ProgBuf& b, u32 handle, u32 at = 0) {
    u32* m = b.words.data() + at / 4;
    m[0] = 0xDE4;
    m[1] = 0;
    m[2] = handle;
  }
  // A decode message of codec `codec`, width x height, dpb size and pitch.
  static void decode_msg(ProgBuf& b, u32 handle, u32 codec, u32 w, u32 h, u32 dpb, u32 pitch = 0, u32 level = 51) {
    u32* m = b.words.data();
    m[0] = 0xDE4;
    m[1] = 1;
    m[2] = handle;
    m[4] = codec;
    m[6] = w;
    m[7] = h;
    m[9] = dpb;
    // A pitch of 0 stands for the width, so a message with a real zero pitch cannot be built
    // through this helper.
    m[28] = pitch ? pitch : w;
    m[57] = level;
  }
  int check(Ib& ib, drm_file* f = owner(1)) {
    return zeduve_uvd_cs_check(dev.get(), f, ib.w.data(), u32(ib.w.size()), &kUvdOps, &bufs);
  }
  // Passes a length that may differ from the words present, for testing the length rule alone.
  int check_n(Ib& ib, u32 n, drm_file* f = owner(1)) {
    return zeduve_uvd_cs_check(dev.get(), f, ib.w.data(), n, &kUvdOps, &bufs);
  }
};

TEST_F(UvdCs, create_ib_of_16_dwords_passes_and_is_relocated) {
  ProgBuf& m = msg_buf();
  create_msg(m, 0x77);
  Ib ib;
  ib.cmd(0x40000000, 0).pad();
  ASSERT_EQ(ib.w.size(), 16u);
  // The start value is one the test would not accept, so a check that never ran cannot look like a
  // pass. Tests that expect a failure start from 0 for the same reason.
  int r = 1;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, 0) << log;
  EXPECT_EQ(ib.w[1], 0x00200000u);   // DATA0 rewritten with the GPU offset
  EXPECT_EQ(ib.w[3], 0u);
  EXPECT_EQ(dev->uvd.handles[0], 0x77);
  EXPECT_EQ(dev->uvd.filp[0], owner(1));
  EXPECT_EQ(zeduve_uvd_used_handles(dev.get()), 1u);
  EXPECT_EQ(m.forced, 1);   // pass 1 placed it
  EXPECT_TRUE(m.vram_only);
}

TEST_F(UvdCs, ib_length_not_a_multiple_of_16_is_refused) {
  ProgBuf& m = msg_buf();
  create_msg(m, 0x77);
  Ib ib;
  ib.cmd(0x40000000, 0).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check_n(ib, 15); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, "UVD IB length (15) not 16 dwords aligned!")) << log;
  // The message itself is valid, so the empty slot shows that the length is refused before any
  // handle is claimed.
  EXPECT_EQ(dev->uvd.handles[0], 0);
}

TEST_F(UvdCs, malformed_packets_are_refused) {
  msg_buf();
  struct Case {
    std::vector<u32> words;
    const char* line;
  } cases[] = {
      // count 2 at the last dword: runs past the end
      {std::vector<u32>(15, 2u << 30), "Register command after end of CS!"},
      // count 0 at the last dword: its one value would be the first dword after the IB
      {std::vector<u32>(15, 2u << 30), "Register command after end of CS!"},
      {{0x1234, 0}, "Invalid reg 0x1234!"},
      {{(1u << 16) | kNop, 0, 0}, "Invalid reg 0x3C00!"},   // the second register of the run
      {{1u << 30}, "Unknown packet type 1 !"},
      {{3u << 30}, "Unknown packet type 3 !"},
  };
  // With 15 fillers in front, the header lands in the last dword, word 15. Count 2 asks for three
  // values and count 0 for one, and the IB has room for neither.
  cases[0].words.push_back((2u << 16) | kNop);
  cases[1].words.push_back(kNop);
  for (const Case& c : cases) {
    Ib ib;
    ib.w = c.words;
    while (ib.w.size() % 16) ib.w.push_back(2u << 30);   // type-2 fillers
    int r = 0;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, -EINVAL) << c.line;
    EXPECT_TRUE(has(log, c.line)) << log;
  }
}

TEST_F(UvdCs, fillers_engine_control_and_nops_alone_still_need_a_message) {
  Ib ib;
  // These registers are allowed but start no command. The fillers carry 0x1234, which would be
  // refused as a register in a type-0 header, so the walk must skip a type-2 dword without reading
  // its low bits.
  ib.wr(kEngine, 5).wr(kNop, 0);
  ib.w.push_back(2u << 30);
  while (ib.w.size() % 16) ib.w.push_back(0x80000000u | 0x1234);
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, "UVD-IBs need a msg command!")) << log;
}

TEST_F(UvdCs, buffer_before_message_fails_its_size_check_first) {
  bufs.add(0x50000, 16, 0x00400000);
  Ib ib;
  ib.cmd(0x50000000, 1).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  // Until a decode message sets the real minimum, the limit for this buffer is the largest
  // unsigned value, printed as -1. Even 65536 bytes fall short, and the size check runs before the
  // one for a missing message.
  EXPECT_TRUE(has(log, "buffer (1) to small (65536 / -1)!")) << log;
  EXPECT_FALSE(has(log, "Message needed"));
}

TEST_F(UvdCs, accepted_command_before_message_needs_the_message) {
  bufs.add(0x50000, 1, 0x00400000);
  Ib ib;
  // Code 0x100 passes its size check with a single page, so the missing message is the only thing
  // left to refuse.
  ib.cmd(0x50000000, 0x100).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, "Message needed before other commands are send!")) << log;
}

TEST_F(UvdCs, unknown_command_code_and_unmapped_address_are_refused) {
  bufs.add(0x50000, 1, 0x00400000);
  {
    Ib ib;
    ib.cmd(0x50000000, 5).pad();
    int r = 0;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, -EINVAL);
    EXPECT_TRUE(has(log, "invalid UVD command 5!")) << log;
  }
  {
    Ib ib;
    ib.cmd(0x60000000, 0).pad();
    int r = 0;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, -EINVAL);
    EXPECT_TRUE(has(log, "Can't find BO for addr 0x60000000")) << log;
  }
}

TEST_F(UvdCs, message_must_be_64_byte_aligned) {
  ProgBuf& m = msg_buf();
  // The message is written at the same offset that the IB names, so its contents are valid and
  // only the alignment is wrong.
  create_msg(m, 9, 32);
  Ib ib;
  ib.cmd(0x40000000 + 32, 0).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, "UVD messages must be 64 byte aligned!")) << log;
}

TEST_F(UvdCs, message_too_close_to_the_end_of_its_mapping_is_refused) {
  // 2048 bytes from the address pass the size table, but the buffer the
  // mapping names is shorter than the words the checks read.
  ProgBuf& m = bufs.add(0x40000, 1, 0x00200000);
  m.words.resize(16);   // the buffer holds 64 bytes only
  Ib ib;
  ib.cmd(0x40000000, 0).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, "UVD message outside its buffer!")) << log;
}

TEST_F(UvdCs, kmap_failure_is_passed_through) {
  msg_buf();
  // The error of the mapping step must come back unchanged as -ENOMEM, not turned into the -EINVAL
  // used for bad IBs.
  bufs.kmap_error = -ENOMEM;
  Ib ib;
  ib.cmd(0x40000000, 0).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -ENOMEM);
  EXPECT_TRUE(has(log, "Failed mapping the UVD) message (-12)!")) << log;
}

TEST_F(UvdCs, segment_rules_without_64_bit_addressing) {
  // A segment is the address divided by 0x10000000, and the VCPU buffer lies in segment 0. The end
  // is exclusive: one page at 0x0FFFF000 ends at 0x10000000 and stays inside, while two pages end
  // at 0x10001000 and cross.
  struct Case {
    u64 gpu;
    u64 pages;
    bool addr64;
    int want;
    const char* line;
    u32 code = 3;
  } cases[] = {
      {0x10000000, 1, false, -EINVAL, "msg/fb buffer 10000000-10001000 out of 256MB segment!"},
      {0x0FFFF000, 1, false, 0, nullptr},   // ends exactly at the boundary
      {0x0FFFF000, 2, false, -EINVAL, "reloc FFFF000-10001000 crossing 256MB boundary!"},
      {0x10000000, 1, true, 0, nullptr},    // 64-bit engines have no segments
      {0x10000000, 1, false, 0, nullptr, 0x204},   // only message and fb buffers share the VCPU's segment
  };
  for (const Case& c : cases) {
    bufs.bufs.clear();
    ProgBuf& m = msg_buf();
    create_msg(m, 0x10);
    ProgBuf& fb = bufs.add(0x70000, c.pages, c.gpu);
    (void)fb;
    dev->uvd.address_64_bit = c.addr64;
    // Every round creates handle 0x10 again, so a slot left from the round before would make it
    // fail as already in use.
    for (auto& h : dev->uvd.handles) h = 0;
    Ib ib;
    ib.cmd(0x40000000, 0).cmd(0x70000000, c.code).pad();
    int r = 1;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, c.want) << std::hex << c.gpu;
    if (c.line) EXPECT_TRUE(has(log, c.line)) << log;
    // Entry 1 is the buffer added after the message. It is placed once even when the check then
    // fails, and not at all with 64-bit addressing.
    EXPECT_EQ(bufs.bufs[1].forced, c.addr64 ? 0 : 1);
  }
}

TEST_F(UvdCs, create_of_a_handle_in_use_and_full_table) {
  ProgBuf& m = msg_buf();
  create_msg(m, 0x55);
  // Slot 0 is free and comes before the duplicate in slot 5, so this also checks that a refused
  // create leaves no new entry in an earlier slot.
  dev->uvd.handles[5] = 0x55;
  Ib ib;
  ib.cmd(0x40000000, 0).pad();
  int r = 0;
  std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, ")Handle 0x55 already in use!")) << log;
  EXPECT_EQ(dev->uvd.handles[0], 0);

  // None of these handles equals 0x56, so the create fails for lack of room with -ENOSPC and not
  // as a duplicate.
  for (u32 i = 0; i < 40; ++i) dev->uvd.handles[i] = 0x100 + i;
  create_msg(m, 0x56);
  Ib ib2;
  ib2.cmd(0x40000000, 0).pad();
  log = om.run([&] { r = check(ib2); });
  EXPECT_EQ(r, -ENOSPC);
  EXPECT_TRUE(has(log, "No more free UVD handles!")) << log;

  // Only the first max_handles slots count.
  for (auto& h : dev->uvd.handles) h = 0;
  dev->uvd.max_handles = 10;
  for (u32 i = 0; i < 10; ++i) dev->uvd.handles[i] = 0x100 + i;
  Ib ib3;
  ib3.cmd(0x40000000, 0).pad();
  log = om.run([&] { r = check(ib3); });
  EXPECT_EQ(r, -ENOSPC);
  EXPECT_EQ(dev->uvd.handles[10], 0);
}

TEST_F(UvdCs, handle_zero_and_unknown_message_types_are_refused) {
  ProgBuf& m = msg_buf();
  // Handle 0 must be refused because 0 marks a free slot in the table. The second case has a
  // usable handle, so only its type can be at fault.
  struct Case {
    u32 type, handle;
    const char* line;
  } cases[] = {{0, 0, "Invalid UVD handle!"}, {3, 7, "Illegal UVD message type (3)!"}};
  for (const Case& c : cases) {
    m.words[1] = c.type;
    m.words[2] = c.handle;
    Ib ib;
    ib.cmd(0x40000000, 0).pad();
    int r = 0;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, -EINVAL);
    EXPECT_TRUE(has(log, c.line)) << log;
  }
}

TEST_F(UvdCs, destroy_frees_the_slot_and_an_unknown_handle_is_no_error) {
  ProgBuf& m = msg_buf();
  dev->uvd.handles[3] = 0x44;
  // The check below runs as owner(1) while the slot belongs to owner(2), and the slot is still
  // freed: destroy goes by the handle alone, unlike decode.
  dev->uvd.filp[3] = owner(2);
  m.words[1] = 2;
  m.words[2] = 0x44;
  Ib ib;
  ib.cmd(0x40000000, 0).pad();
  int r = 1;
  om.run([&] { r = check(ib); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(dev->uvd.handles[3], 0);
  m.words[2] = 0x45;
  Ib ib2;
  ib2.cmd(0x40000000, 0).pad();
  om.run([&] { r = check(ib2); });
  EXPECT_EQ(r, 0);
}

TEST_F(UvdCs, decode_needs_the_owning_file_and_a_known_handle) {
  ProgBuf& m = msg_buf();
  decode_msg(m, 0x21, 8, 1920, 1088, 0);
  dev->uvd.handles[4] = 0x21;
  dev->uvd.filp[4] = owner(2);
  // Decode only looks a handle up and never claims a slot. A known handle with the wrong file
  // gives -EINVAL and an unknown one -ENOENT, so callers can tell the two apart.
  struct Case {
    drm_file* f;
    u32 handle;
    int want;
    const char* line;
  } cases[] = {
      {owner(2), 0x21, 0, nullptr},
      {owner(1), 0x21, -EINVAL, "UVD handle collision detected!"},
      {owner(2), 0x22, -ENOENT, "Invalid UVD handle 0x22!"},
  };
  for (const Case& c : cases) {
    m.words[2] = c.handle;
    Ib ib;
    ib.cmd(0x40000000, 0).pad();
    int r = 1;
    const std::string log = om.run([&] { r = check(ib, c.f); });
    EXPECT_EQ(r, c.want) << log;
    if (c.line) EXPECT_TRUE(has(log, c.line)) << log;
  }
  // The width comes from the one accepted message, the first case; the two refused ones leave it
  // alone.
  EXPECT_EQ(dev->uvd.decode_image_width, 1920u);
}

// The decode-size step, through a decode message followed by the buffers it
// bounds.
struct UvdDecode : UvdCs {
  UvdDecode() {
    dev->uvd.handles[0] = 0x31;
    dev->uvd.filp[0] = owner(1);
  }
  int decode(u32 codec, u32 w, u32 h, u32 dpb, std::string* log, u32 pitch = 0, u32 level = 51, u32 w59 = 0) {
    // Dropping the old buffers leaves just one at the message address, so a lookup cannot find the
    // message of an earlier call.
    bufs.bufs.clear();
    ProgBuf& m = msg_buf();
    decode_msg(m, 0x31, codec, w, h, dpb, pitch, level);
    m.words[59] = w59;
    Ib ib;
    ib.cmd(0x40000000, 0).pad();
    int r = 1;
    *log = om.run([&] { r = check(ib); });
    return r;
  }
};

TEST_F(UvdDecode, dimension_limits_and_the_one_time_warning) {
  struct Case {
    u32 w, h;
    bool ok;
  } cases[] = {{4096, 16, true}, {16, 4096, true}, {4097, 16, false}, {15, 16, false}, {16, 15, false}, {16, 4097, false}};
  int warnings = 0;
  for (const Case& c : cases) {
    std::string log;
    // The pitch follows the width, so a refusal comes from the dimensions, whose limits are 16 and
    // 4096 inclusive in both directions.
    const int r = decode(8, c.w, c.h, 0, &log, c.w);
    EXPECT_EQ(r, c.ok ? 0 : -EINVAL) << c.w << "x" << c.h << log;
    if (has(log, "Invalid UVD decoding dimensions")) ++warnings;
  }
  // Once per system run: the other failures of this run stay silent.
  EXPECT_LE(warnings, 1);
}

TEST_F(UvdDecode, minimum_dpb_per_codec) {
  // 1920 x 1088: wmb 120, hmb 68, fs 8160, image 3133440.
  const u32 image = 3133440, fs = 8160;
  struct Case {
    u32 codec, level;
    u32 min_dpb;
  } cases[] = {
      {0, 51, image * 17 + fs * 17 * 192 + fs * 32},   // 184320 / 8160 + 1 = 23, limited to 17
      {0, 30, image * 1 + fs * 1 * 192 + fs * 32},     // 8100 / 8160 + 1 = 1
      {0, 42, image * 5 + fs * 5 * 192 + fs * 32},     // 34816 / 8160 + 1 = 5
      {1, 0, image * 3 + fs * 128 + 120 * 64 + 120 * 128 + ((120 * 112 + 63) & ~63u)},
      {3, 0, image * 3},
      {4, 0, image * 3 + fs * 64 + fs * 32},
      {7, 51, image * 17 + fs * 17 * 192 + fs * 32},   // without the context buffer
      {8, 0, 0},
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(decode(c.codec, 1920, 1088, c.min_dpb, &log, 0, c.level), 0) << c.codec << log;
    // The limit is inclusive, so one byte less must fail. Codec 8 has a minimum of 0 and is left
    // out, as 0 - 1 would wrap to the largest unsigned value.
    if (c.min_dpb) {
      EXPECT_EQ(decode(c.codec, 1920, 1088, c.min_dpb - 1, &log, 0, c.level), -EINVAL) << c.codec;
      char want[96];
      ::snprintf(want, sizeof want, "Invalid dpb_size in UVD message (%d / %d)!", int(c.min_dpb - 1), int(c.min_dpb));
      EXPECT_TRUE(has(log, want)) << log;
    }
  }
  // With the context buffer codec 7 keeps only the pictures in the DPB.
  dev->uvd.use_ctx_buf = true;
  std::string log;
  // These 53268480 bytes would fail without the flag, where the same message needs 80163840.
  EXPECT_EQ(decode(7, 1920, 1088, image * 17, &log), 0) << log;
}

TEST_F(UvdDecode, codec_16_reference_limit_and_unknown_codec) {
  std::string log;
  // The picture count is word 59 plus 2, so 15 gives the allowed 17 and 16 gives one too many. The
  // huge DPB size keeps the size rule from failing first, provided it is compared as unsigned.
  EXPECT_EQ(decode(16, 64, 64, 0xFFFFFFF0u, &log, 0, 0, 15), 0) << log;   // 17 pictures
  EXPECT_EQ(decode(16, 64, 64, 0xFFFFFFF0u, &log, 0, 0, 16), -EINVAL);
  EXPECT_EQ(log.find("*ERROR*"), std::string::npos) << log;                // silent
  EXPECT_EQ(decode(9, 64, 64, 0, &log), -EINVAL);
  EXPECT_TRUE(has(log, "UVD codec not handled 9!")) << log;
}

TEST_F(UvdDecode, pitch_limits) {
  // The pitch may not be below the width of 1920 or above 4096, and both bounds are allowed
  // values.
  struct Case {
    u32 pitch;
    bool ok;
  } cases[] = {{1920, true}, {1919, false}, {4096, true}, {4097, false}};
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(decode(8, 1920, 1088, 0, &log, c.pitch), c.ok ? 0 : -EINVAL) << c.pitch;
    if (!c.ok) EXPECT_TRUE(has(log, "Invalid UVD decoding target pitch!")) << log;
  }
}

TEST_F(UvdDecode, decode_message_sets_the_sizes_of_later_buffers) {
  // codec 8, 64 x 64, pitch 64: target = 64 * 64 * 3 / 2 = 6144 bytes; dpb 8192.
  bufs.bufs.clear();
  ProgBuf& m = msg_buf();
  decode_msg(m, 0x31, 8, 64, 64, 8192);
  bufs.add(0x50000, 2, 0x00400000);   // 8192 bytes: dpb fits
  bufs.add(0x51000, 1, 0x00500000);   // 4096 bytes: too small for the target
  Ib ib;
  ib.cmd(0x40000000, 0).cmd(0x50000000, 1).cmd(0x51000000, 2).pad();
  int r = 0;
  const std::string log = om.run([&] { r = check(ib); });
  EXPECT_EQ(r, -EINVAL);
  EXPECT_TRUE(has(log, "buffer (2) to small (4096 / 6144)!")) << log;
  // Commands are handled in order, so a refused IB may already be partly rewritten and must not be
  // submitted or checked again.
  EXPECT_EQ(ib.w[7], 0x00400000u);   // the dpb was relocated before the target failed
}

TEST_F(UvdDecode, context_buffer_is_bounded_by_the_codec_16_context_size) {
  bufs.bufs.clear();
  ProgBuf& m = msg_buf();
  decode_msg(m, 0x31, 16, 64, 64, 0x100000);
  m.words[59] = 0;   // 2 pictures
  // ((64 + 255) / 16) * ((64 + 255) / 16) * 16 * 2 + 53248 = 19 * 19 * 32 + 53248 = 64800
  bufs.add(0x50000, 15, 0x00400000);   // 61440 bytes: too small
  bufs.add(0x60000, 16, 0x00500000);   // 65536 bytes: enough from up to 736 bytes in
  // The size counts from the address to the end of the mapping, not over the whole buffer: 65536 -
  // 736 leaves exactly 64800 bytes, and 4 bytes further in leaves 64796.
  struct Row {
    u64 addr;
    int want;
    const char* line;
  };
  const Row rows[] = {{0x50000000, -EINVAL, "buffer (518) to small (61440 / 64800)!"},
                      {0x60000000 + 736, 0, nullptr},
                      {0x60000000 + 740, -EINVAL, "buffer (518) to small (64796 / 64800)!"}};
  for (const Row& row : rows) {
    for (auto& h : dev->uvd.handles) h = 0;
    dev->uvd.handles[0] = 0x31;
    dev->uvd.filp[0] = owner(1);
    Ib ib;
    ib.cmd(0x40000000, 0).cmd(row.addr, 0x206).pad();
    int r = 1;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, row.want) << std::hex << row.addr << log;
    if (row.line) EXPECT_TRUE(has(log, row.line)) << log;
  }
}

}  // namespace

namespace {

using namespace ct;

TEST_F(UvdCs, unknown_packet_after_a_valid_message_is_refused) {
  ProgBuf& m = msg_buf();
  create_msg(m, 0x21);
  for (u32 type : {1u, 3u}) {
    // A handle 0x21 left from the first round would make the second fail as a duplicate create
    // instead of on its packet type.
    for (auto& h : dev->uvd.handles) h = 0;
    Ib ib;
    ib.cmd(0x40000000, 0);
    // The bad packet is word 6, right after the complete message, so a valid message does not end
    // the walk early.
    ib.w.push_back(type << 30);
    while (ib.w.size() % 16) ib.w.push_back(2u << 30);
    int r = 0;
    const std::string log = om.run([&] { r = check(ib); });
    EXPECT_EQ(r, -EINVAL) << type;
    EXPECT_TRUE(has(log, "Unknown packet type " + std::to_string(type) + " !")) << log;
  }
}

}  // namespace
