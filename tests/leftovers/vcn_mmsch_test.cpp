// The multimedia scheduler's init tables of the VCN 2.5 and VCN 3.0 blocks
// on a virtual function, read back through the header records the driver
// writes them with: the header, each instance's command list walked record
// by record, and the mailbox handshake against a scheduler that answers
// late, with a partial word, or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_1.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_5.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "tests/codec/vcn25_fixture.h"
#include "tests/codec/vcn3_fixture.h"

namespace leftovers_mmsch {

using orv::u32;
using orv::u64;

// One command record of a list: its type, register and operands.
struct Record {
  // The top four bits of a record's first dword: 0 is a register write, 3 a read-modify-write and
  // 0xF the end.
  u32 type;
  // The low 28 bits of the same dword. Higher bits of a register offset do not fit, which is why
  // the VCN 3.0 test cuts its expected offsets the same way.
  u32 reg;
  // A write has one operand, its value, and a read-modify-write has two. There are fewer if the
  // end of the list cuts the record short.
  std::vector<u32> ops;
};

// Walks a list record by record; stops after the end record or at the
// first unknown type (kept as a record with no operands).
std::vector<Record> walk(const u32* t, u32 offset, u32 size) {
  std::vector<Record> out;
  // Offset and size count dwords from the start of the table, as the header's table_offset and
  // table_size do, so callers pass those fields unchanged.
  u32 pos = offset;
  while (pos < offset + size) {
    const u32 h = t[pos++];
    // For example, 0xF0000000 splits into type 0xF and register 0.
    Record r{h >> 28, h & 0x0FFFFFFF, {}};
    const u32 n = r.type == 0 ? 1 : r.type == 3 ? 2 : 0;
    // The second condition keeps the walk inside the list when its last record is incomplete.
    for (u32 k = 0; k < n && pos < offset + size; ++k) r.ops.push_back(t[pos++]);
    out.push_back(r);
    // The record is stored before this test, so the last element tells how the walk ended: type
    // 0xF for a proper end, another type for a record it could not read.
    if (r.type != 0 && r.type != 3) break;
  }
  return out;
}

// The value a list writes to a register (the first write of it).
u32 written(const std::vector<Record>& list, u32 reg) {
  for (const Record& r : list)
    if (r.type == 0 && r.reg == reg) return r.ops[0];
  // This marks the test as failed without stopping it. The filler returned next lets the caller's
  // comparison go on.
  ADD_FAILURE() << "register 0x" << std::hex << reg << " not written";
  return 0xDEADBEEF;
}

size_t count(const std::vector<Record>& list, u32 type) {
  size_t n = 0;
  // The comparison counts as 0 or 1.
  for (const Record& r : list) n += r.type == type;
  return n;
}

}  // namespace leftovers_mmsch

namespace lm = leftovers_mmsch;

// --- VCN 2.5 ------------------------------------------------------------------------------------

TEST(Vcn25MmschTable, header_record_and_both_lists_as_the_scheduler_reads_them) {
  using namespace orv;
  using namespace orv::regs;
  // With direct loading the firmware image lies in the instance's own buffer; with PSP loading
  // window 0 points at the TMR image instead. That changes the address of window 0 and where the
  // other two windows start.
  for (const u32 load : {u32(ZEDUVE_FW_LOAD_DIRECT), u32(ZEDUVE_FW_LOAD_PSP)}) {
    vcn25t::Opts o;
    o.vf = true;
    o.load_type = load;
    vcn25t::DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      const bool psp = load == ZEDUVE_FW_LOAD_PSP;
      ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
      // TMR images above 4 GB, so the high halves are seen.
      for (u32 i = 0; i < 2; ++i) {
        // Both halves differ between the instances: instance 1 gets 0x13 and 0x7100. Mixing up the
        // instances or losing a high half therefore changes a checked value.
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN + i].tmr_mc_addr_lo = 0x7000 + 0x100 * i;
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN + i].tmr_mc_addr_hi = 0x12 + i;
      }
      // The table starts as 0xEE bytes, so a field expected to be 0, such as init_status, must
      // really have been written.
      std::memset(adev->virt.mm_table_cpu_addr, 0xEE, 4096);
      ASSERT_EQ(vcn_v2_5_sriov_start(adev), 0) << cb.log();
      const auto* h = static_cast<const mmsch_v1_1_init_header*>(adev->virt.mm_table_cpu_addr);
      const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
      EXPECT_EQ(h->version, 1u);
      // Sizes are in dwords. The header takes 2 + 2 x 3 = 8 and each list 40, so the total is 8 +
      // 2 x 40 = 88, and the same number goes to the context size register.
      EXPECT_EQ(h->total_size, 88u);
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_SIZE), 88u);
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_ADDR_HI), u32(adev->virt.mm_table_gpu_addr >> 32));
      const u32 fw = vcn_v2_5_fw_window(adev);
      for (u32 i = 0; i < 2; ++i) {
        const mmsch_vf_eng_init_header& e = h->eng[i];
        EXPECT_EQ(e.init_status, 0u) << i;
        EXPECT_EQ(e.table_offset, 8u + 40 * i) << i;
        EXPECT_EQ(e.table_size, 40u) << i;
        const std::vector<lm::Record> list = lm::walk(t, e.table_offset, e.table_size);
        EXPECT_EQ(lm::count(list, 3), 1u);
        // The 18 writes take 2 dwords each, the read-modify-write 3 and the end record 1: 36 + 3 +
        // 1 = 40, the table size above.
        EXPECT_EQ(lm::count(list, 0), 18u);
        ASSERT_EQ(list.size(), 20u) << i;
        EXPECT_EQ(list.back().type, 0xFu);
        // The end record sits in the last of the 40 dwords, so the size in the header covers the
        // list exactly.
        EXPECT_EQ(t[e.table_offset + 39], 0xF0000000u);
        // Busy bit set by read-modify-write on the instance's status.
        const u32 seg1 = vcn25t::DualBoard::reg(adev, i, 1, 0);
        EXPECT_EQ(list[0].reg, seg1 + vcn25_mmUVD_STATUS);
        // 4 is bit 2 and 0xFFFFFFFB is its complement, so the record concerns that single bit.
        EXPECT_EQ(list[0].ops, (std::vector<u32>{4, 0xFFFFFFFB}));
        zeduve_vcn_inst& in = adev->vcn.inst[i];
        const u64 a = in.gpu_addr;
        const u64 w0 = psp ? (u64(0x12 + i) << 32 | (0x7000 + 0x100 * i)) : a;
        // This is where window 1 starts within the instance's buffer. After a direct load it
        // follows the firmware, at fw; with PSP loading it starts at 0. In both cases window 2
        // comes 0x20000 bytes, the size of window 1, later.
        const u64 o = psp ? 0 : fw;
        struct Want {
          u32 off;
          u32 value;
        } want[] = {
            {vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, u32(w0)},
            {vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, u32(w0 >> 32)},
            {vcn25_mmUVD_VCPU_CACHE_OFFSET0, psp ? 0u : 0x20u},
            {vcn25_mmUVD_VCPU_CACHE_SIZE0, fw},
            {vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, u32(a + o)},
            {vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, u32((a + o) >> 32)},
            {vcn25_mmUVD_VCPU_CACHE_OFFSET1, 0},
            {vcn25_mmUVD_VCPU_CACHE_SIZE1, 0x20000},
            {vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, u32(a + o + 0x20000)},
            {vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, u32((a + o + 0x20000) >> 32)},
            {vcn25_mmUVD_VCPU_CACHE_OFFSET2, 0},
            {vcn25_mmUVD_VCPU_CACHE_SIZE2, 0x80000},
            {vcn25_mmUVD_RB_BASE_LO, u32(in.ring_enc(0)->gpu_addr)},
            {vcn25_mmUVD_RB_BASE_HI, u32(in.ring_enc(0)->gpu_addr >> 32)},
            {vcn25_mmUVD_RB_SIZE, in.ring_enc(0)->ring_size / 4},
            {vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, u32(in.ring_dec()->gpu_addr)},
            {vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, u32(in.ring_dec()->gpu_addr >> 32)},
            {vcn25_mmUVD_RBC_RB_CNTL, vcn_v2_5_rb_cntl(in.ring_dec()->ring_size)},
        };
        // The writes come in this order, one record each.
        for (u32 k = 0; k < 18; ++k) {
          // Record 0 is the read-modify-write, so write k is record k + 1. Comparing by position
          // checks the order as well as the values.
          EXPECT_EQ(list[1 + k].reg, seg1 + want[k].off) << "instance " << i << " write " << k;
          EXPECT_EQ(list[1 + k].ops[0], want[k].value) << "instance " << i << " write " << k;
        }
      }
    });
  }
}

// An answer counts when both bits of 0x10000002 are set. Ten reads are tested; if none succeeds,
// one more read supplies the value for the error line. Success at once therefore costs 1 read and
// a failure 11.
TEST(Vcn25MmschMailbox, answer_words_and_late_answers) {
  using namespace orv;
  using namespace orv::regs;
  struct Case {
    u32 answer;
    u32 answer_read;   // 0: at once
    int rc;
    u32 reads;
    const char* line;   // the error line, or null
  } cases[] = {
      {0x10000002, 0, 0, 1, nullptr},
      {0x1000000F, 0, 0, 1, nullptr},   // further bits do not matter
      {0x10000000, 0, -EBUSY, 11, "zeduve: failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 10000000"},
      {0x00000002, 0, -EBUSY, 11, "zeduve: failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 2"},
      {0x10000002, 10, 0, 10, nullptr},   // the tenth read is still tested
      // The eleventh read sees the answer, but it is only reported.
      {0x10000002, 11, -EBUSY, 11, "zeduve: failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 10000002"},
  };
  for (const Case& c : cases) {
    vcn25t::Opts o;
    o.vf = true;
    vcn25t::DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
      cb.model->fault().mmsch_answer = c.answer;
      cb.model->fault().mmsch_answer_read = c.answer_read;
      // The register starts with all bits set so that cleared ones show: the expected 0xFFFFFFE0
      // has lost the low five bits and kept the rest.
      cb.poke(adev, 0, 0, vcn25_mmMMSCH_VF_VMID, 0xFFFFFFFF);
      mmsch_v1_1_init_header h{};
      // 0x58 is 88, and it must arrive in the context size register. The address register is
      // expected to hold the GPU address of the shared table, not anything derived from this local
      // header.
      h.total_size = 0x58;
      // The model's counter keeps running, so the test compares the difference across the one
      // call.
      const u32 reads = cb.model->mailbox_reads();
      EXPECT_EQ(vcn_v2_5_mmsch_start(adev, &h), c.rc) << std::hex << c.answer << " " << c.answer_read;
      EXPECT_EQ(cb.model->mailbox_reads() - reads, c.reads) << std::hex << c.answer << " " << c.answer_read;
      // The setup registers and the host mailbox are written before the wait, so these checks hold
      // for the failing cases as well.
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_SIZE), 0x58u);
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_ADDR_LO), u32(adev->virt.mm_table_gpu_addr));
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_VMID), 0xFFFFFFE0u);
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_MAILBOX_HOST), 0x10000001u);
      if (c.line) {
        const auto got = cb.board.lines_with("failed to init MMSCH");
        // There is one line for the whole failed handshake, not one for each read.
        ASSERT_EQ(got.size(), 1u) << cb.log();
        EXPECT_NE(got[0].find(c.line), std::string::npos) << got[0];
      } else {
        EXPECT_EQ(cb.lines("failed to init MMSCH"), 0u) << cb.log();
      }
    });
  }
}

TEST(Vcn25MmschMailbox, no_header_touches_no_register) {
  using namespace orv;
  vcn25t::Opts o;
  o.vf = true;
  vcn25t::DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    // The baseline is taken after init, so register writes made there do not count.
    const u64 writes = cb.board.gpu->register_writes();
    // A null header is refused before the first register write, and the scheduler is not started.
    EXPECT_EQ(vcn_v2_5_mmsch_start(adev, nullptr), -EINVAL);
    EXPECT_EQ(cb.board.gpu->register_writes(), writes);
    EXPECT_EQ(cb.model->mmsch_starts(), 0u);
  });
}

// --- VCN 3.0 ------------------------------------------------------------------------------------

TEST(Vcn3MmschTable, header_record_lists_and_a_harvested_instance) {
  using namespace orv;
  using namespace orv::regs;
  struct Case {
    // Bit i removes instance i: mask 2 drops the second instance and mask 1 the first.
    u32 harvest;
    // In dwords: 8 for the header plus 40 for each list present, so 88 with two lists and 48 with
    // one.
    u32 total;
    bool first, second;   // which instances have a list
  } cases[] = {{0, 88, true, true}, {2, 48, true, false}, {1, 48, false, true}};
  for (const Case& c : cases) {
    vcn3t::Opts o;
    o.vf = true;
    vcn3t::Board3 cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn3t::Board3::init(adev), 0);
      ASSERT_EQ(adev->vcn.num_enc_rings, 1u);
      // A virtual function reads no fuses; the start honours the mask
      // whatever set it.
      adev->vcn.harvest_config = c.harvest;
      // The fill comes right before the start. The header entry of a harvested instance has to
      // read 0 afterwards, so the start must clear it and not merely skip it.
      std::memset(adev->virt.mm_table_cpu_addr, 0xEE, 4096);
      ASSERT_EQ(vcn_v3_0_start_sriov(adev), 0) << cb.board.machine->board();
      const auto* h = static_cast<const mmsch_v3_0_init_header*>(adev->virt.mm_table_cpu_addr);
      const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
      EXPECT_EQ(h->version, 0x30000u);
      EXPECT_EQ(h->total_size, c.total) << c.harvest;
      EXPECT_EQ(cb.model->mmsch_size(), c.total);
      const bool has[2] = {c.first, c.second};
      u32 next = 8;   // lists follow one another from dword 8 on
      for (u32 i = 0; i < 2; ++i) {
        const mmsch_v3_0_table_info& e = h->inst[i];
        // A harvested instance does not advance next. With mask 1 the second instance's list
        // therefore begins at dword 8, where the first one's would have been.
        if (!has[i]) {
          EXPECT_EQ(e.init_status, 0u);
          EXPECT_EQ(e.table_offset, 0u);
          EXPECT_EQ(e.table_size, 0u);
          continue;
        }
        EXPECT_EQ(e.init_status, 0u);
        EXPECT_EQ(e.table_offset, next) << c.harvest << "/" << i;
        // The sum is 40 dwords: 18 writes of 2, one read-modify-write of 3 and the end record.
        EXPECT_EQ(e.table_size, 27u + 6 + 7) << i;
        next += e.table_size;
        const std::vector<lm::Record> list = lm::walk(t, e.table_offset, e.table_size);
        EXPECT_EQ(lm::count(list, 3), 1u);
        EXPECT_EQ(lm::count(list, 0), 15u + 3);
        ASSERT_EQ(list.size(), 20u);
        EXPECT_EQ(list.back().type, 0xFu);
        EXPECT_EQ(t[e.table_offset + e.table_size - 1], 0xF0000000u);
        // Every register is the instance's own, modulo 2^28.
        const u32 status = vcn3t::Board3::reg(adev, i, vcn3_mmUVD_STATUS) & 0x0FFFFFFF;
        EXPECT_EQ(list[0].reg, status);
        EXPECT_EQ(list[0].ops, (std::vector<u32>{4, 0xFFFFFFFB}));
        zeduve_vcn_inst& in = adev->vcn.inst[i];
        // The offset is cut to 28 bits like the register field of a record; otherwise an offset
        // with higher bits set could not match.
        auto r = [&](u32 off) { return vcn3t::Board3::reg(adev, i, off) & 0x0FFFFFFF; };
        // These values are looked up by register and not by position, so apart from the first and
        // last records this test does not fix the order of the list.
        EXPECT_EQ(lm::written(list, r(vcn3_mmUVD_VCPU_CACHE_SIZE1)), 0x20000u);
        EXPECT_EQ(lm::written(list, r(vcn3_mmUVD_VCPU_CACHE_SIZE2)), 0x80000u);
        EXPECT_EQ(lm::written(list, r(vcn3_mmUVD_RB_SIZE)), in.ring_enc(0)->ring_size / 4);
        EXPECT_EQ(lm::written(list, r(vcn3_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW)), u32(in.ring_dec()->gpu_addr));
        EXPECT_EQ(lm::written(list, r(vcn3_mmUVD_RBC_RB_CNTL)), vcn_v3_0_rb_cntl(in.ring_dec()->ring_size));
      }
      // By now next has grown by the size of each list found, so the total must equal the end of
      // the last list, with no gap.
      EXPECT_EQ(next, c.total);
    });
  }
}

// The whole word must equal 0x10000002 here, unlike VCN 2.5, where further bits are ignored.
// Polling ends at the first match or after 100 reads.
TEST(Vcn3MmschMailbox, only_the_exact_answer_within_a_hundred_reads_counts) {
  using namespace orv;
  using namespace orv::regs;
  struct Case {
    u32 answer;
    u32 answer_read;
    int rc;
    // A timeout takes 100 polls and no extra read for the message. An answer due at read 101 is
    // therefore reported as 0x00000000, the last value polled.
    u32 polls;
    const char* readback;
  } cases[] = {
      {0x10000002, 0, 0, 1, nullptr},
      {0x10000003, 0, -EBUSY, 100, "readback=0x10000003"},   // a further bit is no answer
      {0x10000002, 100, 0, 100, nullptr},
      {0x10000002, 101, -EBUSY, 100, "readback=0x00000000"},
  };
  for (const Case& c : cases) {
    vcn3t::Opts o;
    o.vf = true;
    vcn3t::Board3 cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn3t::Board3::init(adev), 0);
      zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
      // This is a marker value. A successful start leaves 0 here when the decode ring is in use,
      // while a timeout has to leave 0x55 alone.
      dec->wptr_old = 0x55;
      cb.model->fault().mmsch_answer = c.answer;
      cb.model->fault().mmsch_answer_read = c.answer_read;
      EXPECT_EQ(vcn_v3_0_start_sriov(adev), c.rc) << std::hex << c.answer << " " << std::dec << c.answer_read;
      EXPECT_EQ(cb.model->mmsch_polls(), c.polls) << std::hex << c.answer << " " << std::dec << c.answer_read;
      if (c.readback) {
        // The whole message is matched, with the expected word and the value last read back, and
        // it must appear once.
        EXPECT_EQ(cb.lines(std::string("failed to init MMSCH. TIME-OUT after 1000 usec waiting for "
                                       "mmMMSCH_VF_MAILBOX_RESP (expected=0x10000002, ") +
                           c.readback + ")"),
                  1u)
            << cb.board.machine->board();
        // No ring is committed after a silent scheduler.
        EXPECT_EQ(dec->wptr_old, 0x55u);
      } else {
        EXPECT_EQ(cb.lines("failed to init MMSCH"), 0u);
        // If the decode queue is disabled the ring need not have been started, so 0 is expected
        // only when it is enabled.
        if (!zeduve_vcn_is_disabled_vcn(adev, VCN_DECODE_RING, 0)) EXPECT_EQ(dec->wptr_old, 0u);
      }
    });
  }
}

// --- VCN 2.5: fewer instances or encode rings than the chip has ------------------------------------

TEST(Vcn25MmschTable, one_instance_gives_one_list_and_the_size_of_one) {
  using namespace orv;
  using namespace orv::regs;
  vcn25t::Opts o;
  o.vf = true;
  vcn25t::DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    // The count is lowered after software init. The second instance is thus already set up, and
    // the start has to leave it out because of the count.
    adev->vcn.num_vcn_inst = 1;
    // The fill is zero here and not 0xEE, because dwords nobody writes are compared with 0 below.
    std::memset(adev->virt.mm_table_cpu_addr, 0, 4096);
    ASSERT_EQ(vcn_v2_5_sriov_start(adev), 0) << cb.log();
    const auto* h = static_cast<const mmsch_v1_1_init_header*>(adev->virt.mm_table_cpu_addr);
    // One list: 8 header dwords + 40 = 48. The size register must say the same, or the scheduler
    // would be told of a list that is not there.
    EXPECT_EQ(h->total_size, 48u);
    EXPECT_EQ(h->eng[0].table_offset, 8u);
    EXPECT_EQ(h->eng[0].table_size, 40u);
    EXPECT_EQ(h->eng[1].table_size, 0u);
    EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_SIZE), 48u);
    // Nothing is written behind the one list.
    const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
    // Dwords 48 to 87 are where the second instance's list would lie.
    for (u32 k = 48; k < 88; ++k) EXPECT_EQ(t[k], 0u) << k;
  });
}

TEST(Vcn25DpgPause, only_the_encode_rings_the_instance_has_are_reprogrammed) {
  using namespace orv;
  using namespace orv::regs;
  vcn25t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG;
  vcn25t::DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    // The block is ungated before the pause request, and the markers are set after that, so this
    // step cannot overwrite them.
    ASSERT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    // Lowered after init, so the second ring is already set up and the count alone keeps the pause
    // from programming it.
    adev->vcn.num_enc_rings = 1;
    // 0x77 marks the second ring's registers. They must still hold it after the pause.
    cb.vpoke(adev, 0, vcn25_mmUVD_RB_SIZE2, 0x77);
    cb.vpoke(adev, 0, vcn25_mmUVD_RB_BASE_LO2, 0x77);
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    EXPECT_EQ(vcn_v2_5_pause_dpg_mode(adev, 0, &st), 0);
    zeduve_ring* e0 = adev->vcn.inst[0].ring_enc(0);
    // These two checks show that the pause did reprogram ring 0. Without them the markers would
    // also survive a pause that did nothing. The size register counts dwords, hence the division
    // by 4.
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RB_SIZE), e0->ring_size / 4);
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RB_BASE_LO), u32(e0->gpu_addr));
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RB_SIZE2), 0x77u);
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RB_BASE_LO2), 0x77u);
  });
}

// --- VCN 3.0: fewer instances or encode rings than the chip has ------------------------------------

TEST(Vcn3MmschTable, one_instance_gives_one_list_and_the_size_of_one) {
  using namespace orv;
  using namespace orv::regs;
  vcn3t::Opts o;
  o.vf = true;
  vcn3t::Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn3t::Board3::init(adev), 0);
    // As for VCN 2.5, the count is lowered after init, and the start has to go by it.
    adev->vcn.num_vcn_inst = 1;
    // Zeros make untouched dwords easy to check, both in the second header entry and behind the
    // first list.
    std::memset(adev->virt.mm_table_cpu_addr, 0, 4096);
    ASSERT_EQ(vcn_v3_0_start_sriov(adev), 0) << cb.board.machine->board();
    const auto* h = static_cast<const mmsch_v3_0_init_header*>(adev->virt.mm_table_cpu_addr);
    EXPECT_EQ(h->total_size, 48u);
    EXPECT_EQ(h->inst[0].table_offset, 8u);
    EXPECT_EQ(h->inst[1].table_size, 0u);
    // The size the scheduler model received must agree with the header's total.
    EXPECT_EQ(cb.model->mmsch_size(), 48u);
    const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
    // The range starts right behind the one list, at 8 + 40 = 48, and covers the 40 dwords of an
    // absent second list.
    for (u32 k = 48; k < 88; ++k) EXPECT_EQ(t[k], 0u) << k;
  });
}

TEST(Vcn3DpgPause, only_the_encode_rings_the_instance_has_are_reprogrammed) {
  using namespace orv;
  using namespace orv::regs;
  vcn3t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  vcn3t::Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn3t::Board3::init(adev), 0);
    ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    // From here on the instance counts as having one encode ring, although init ran with the count
    // it found.
    adev->vcn.num_enc_rings = 1;
    // Markers in the second ring's registers, written after ungating so that the pause is the one
    // step that could change them.
    cb.poke(adev, 0, vcn3_mmUVD_RB_SIZE2, 0x77);
    cb.poke(adev, 0, vcn3_mmUVD_RB_BASE_LO2, 0x77);
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    EXPECT_EQ(vcn_v3_0_pause_dpg_mode(adev, 0, &st), 0);
    zeduve_ring* e0 = adev->vcn.inst[0].ring_enc(0);
    // Ring 0 shows that the pause reached the ring setup; the two markers then show that it
    // stopped after that ring.
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_SIZE), e0->ring_size / 4);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_SIZE2), 0x77u);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_BASE_LO2), 0x77u);
  });
}
