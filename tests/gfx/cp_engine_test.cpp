// The machine model's PM4 command processor on its own: a queue in system
// memory (GPU addresses are bus addresses before any aperture exists), the
// packets a ring, an IB and the KIQ carry, the register-programmed form of
// the graphics ring, the faults a test switches on, and an engine handed to
// a new machine by a warm start.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace cp_engine_test {

using namespace orv;

// The ring takes 0x1000 bytes, up to 0x00301000, so it stays clear of kMem and kIb. All three
// areas lie inside the 0x4000 bytes that run() clears from kRing on.
constexpr uint32_t kRing = 0x00300000;   // 1024 dwords of RAM in the linear map
constexpr uint32_t kMem = 0x00302000;    // fence and data dwords
constexpr uint32_t kIb = 0x00303000;
constexpr uint32_t kDoorbell = 0x10;
// SET_UCONFIG_REG carries its register as an offset from 0xC000, so this one goes into the packet
// as 0x40.
constexpr uint32_t kScratch = 0xC040;    // a uconfig register

// Fixture for one engine on one machine. A test body runs inside run(), queues dwords with put()
// and makes them visible with commit(). The ring record and params outlive a run() while the
// engine does not, so a test that calls run() more than once has to clear ring before each further
// call.
class Cp : public ::testing::Test {
 protected:
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> m;
  std::unique_ptr<sim::CpEngine> cp;
  // Its size is also the write pointer, counted in dwords from the start of the queue and never
  // wrapped.
  std::vector<uint32_t> ring;   // what the test queued
  // Read when run() builds the engine, so a test sets its fields before calling run().
  sim::CpEngine::Params params;

  // The fixture keeps its own reference to the GPU besides the one in the machine's configuration,
  // which lets the GPU survive the machine in the warm start test.
  void SetUp() override {
    sim::GpuConfig g;
    g.device_id = 0x687F;
    g.vram_bytes = 16u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.memory_mb = 16;
    c.pci.push_back(gpu);
    m = std::make_unique<orvtest::Machine>(c);
  }
  // Runs fn on the machine's kernel thread with an engine on a 1024-dword
  // ring at kRing, doorbell kDoorbell, read pointer written back to kMem.
  void run(orvtest::CallRef<void()> fn, sim::CpEngine::Identity id = {1, 0, 0}) {
    m->run_kernel([&] {
      // Clears the ring, the data dwords and the IB area together, so checks for 0 hold without a
      // store first and no packet of an earlier run is left behind.
      memset(m->phys(kRing, 0x4000), 0, 0x4000);
      cp = std::make_unique<sim::CpEngine>(*m, *gpu, params, id);
      cp->configure({.base = kRing, .size_dw = 1024, .rptr_addr = kMem, .doorbell = kDoorbell});
      fn();
      // The engine goes while still on the kernel thread with its machine alive. The next run()
      // gets a new one whose read pointer and counters start at 0.
      cp.reset();
    });
  }
  uint32_t* mem(uint32_t addr) { return reinterpret_cast<uint32_t*>(m->phys(addr, 4)); }
  // Only stores into ring memory; the engine learns of the dwords through commit(). The slot wraps
  // at 1024 while ring keeps growing, so dword 1024 lands in slot 0 and the write pointer becomes
  // 1025.
  void put(std::initializer_list<uint32_t> dws) {
    for (uint32_t d : dws) {
      *mem(kRing + 4 * (ring.size() % 1024)) = d;
      ring.push_back(d);
    }
  }
  // Rings the doorbell with the write pointer (one 64-bit store) and lets
  // `ticks` of virtual time pass.
  void commit(uint32_t ticks = 1) {
    // The doorbell index counts dwords, so index 0x10 is byte offset 0x40. The value is the total
    // queued so far, not the size of the last batch.
    gpu->doorbells().mmio_write(4 * kDoorbell, 8, ring.size());
    Delay(ticks);
  }
  // Takes 5 ring dwords: the header and 4 of payload, namely control, address low, address high
  // and data. The COND_EXEC test relies on this length.
  void write_mem(uint32_t addr, uint32_t dw) {
    put({PACKET3_DW(PACKET3_WRITE_DATA, 4), WR_CONFIRM | WRITE_DATA_DST_SEL(WRITE_DATA_DST_MEM), addr, 0, dw});
  }
};

TEST_F(Cp, consumes_to_the_write_pointer_and_writes_back_the_read_pointer) {
  run([&] {
    put({PM4_NOP_FILLER, PM4_NOP_FILLER});
    put({PACKET3_DW(PACKET3_NOP, 3), 1, 2, 3});   // a NOP skips its payload
    write_mem(kMem + 8, 0xDEADBEEF);
    commit();
    EXPECT_EQ(*mem(kMem + 8), 0xDEADBEEFu);
    EXPECT_EQ(cp->rptr(), ring.size());
    EXPECT_EQ(*mem(kMem), ring.size()) << "read pointer written back";
    // Only the two single-dword fillers count; the NOP with a payload does not. The read pointer
    // ends at 2 + 4 + 5 = 11.
    EXPECT_EQ(cp->fillers(), 2u);
    EXPECT_EQ(cp->error(), "");
    // Nothing past the write pointer runs.
    write_mem(kMem + 12, 7);
    // The packet is already in ring memory but the doorbell has not been rung for it, so passing
    // time alone must not run it.
    Delay(2);
    EXPECT_EQ(*mem(kMem + 12), 0u);
    commit();
    EXPECT_EQ(*mem(kMem + 12), 7u);
  });
}

TEST_F(Cp, fences_of_every_generation_write_their_value_and_raise_on_request) {
  // DATA_SEL(1) writes 32 bits and DATA_SEL(2) writes 64. In the first case the high data dword
  // 0x99 must therefore stay out of memory, and in the second 0x1 and 0x22 join to 0x100000022.
  // EVENT_WRITE_EOP keeps the select bits beside the high address, RELEASE_MEM in a dword of their
  // own.
  struct Case {
    const char* what;
    std::vector<uint32_t> pkt;
    uint64_t want;   // the 64 bits at kMem + 16 afterwards
    bool irq;
  } cases[] = {
      {"EOP 32-bit, no irq", {PACKET3_DW(PACKET3_EVENT_WRITE_EOP, 5), 0x514, kMem + 16, DATA_SEL(1), 0x11, 0x99}, 0x11, false},
      {"EOP 64-bit, irq", {PACKET3_DW(PACKET3_EVENT_WRITE_EOP, 5), 0x514, kMem + 16, DATA_SEL(2) | INT_SEL(2), 0x22, 0x1}, 0x100000022, true},
      {"RELEASE_MEM 6 dwords", {PACKET3_DW(PACKET3_RELEASE_MEM, 6), 0x30514, DATA_SEL(1) | INT_SEL(2), kMem + 16, 0, 0x33, 0}, 0x33, true},
      {"RELEASE_MEM 7 dwords", {PACKET3_DW(PACKET3_RELEASE_MEM, 7), 0x238514, DATA_SEL(2), kMem + 16, 0, 0x44, 0x5, 0}, 0x500000044, false},
  };
  for (const Case& c : cases) {
    // The new engine reads from slot 0, so the packet has to be queued there again and the write
    // pointer has to restart with it.
    ring.clear();
    run([&] {
      *mem(kMem + 16) = 0;
      *mem(kMem + 20) = 0;
      // put() takes an initializer list, which a vector cannot become, so the dwords go in one at
      // a time.
      for (uint32_t d : c.pkt) put({d});
      commit();
      uint64_t got;
      memcpy(&got, m->phys(kMem + 16, 8), 8);
      EXPECT_EQ(got, c.want) << c.what;
      EXPECT_EQ(cp->fences_written(), 1u) << c.what;
      EXPECT_EQ(cp->irqs_raised(), c.irq ? 1u : 0u) << c.what;
      EXPECT_EQ(cp->error(), "") << c.what;
    });
  }
}

TEST_F(Cp, memory_wait_holds_the_queue_until_the_value_arrives) {
  run([&] {
    *mem(kMem + 24) = 0;
    // The payload is control, address low and high, reference 5, mask 0xFF and poll interval 4.
    // Function 3 asks for equality, so the 0 in memory keeps the wait unmet.
    put({PACKET3_DW(PACKET3_WAIT_REG_MEM, 6), WAIT_REG_MEM_FUNCTION(3) | WAIT_REG_MEM_MEM_SPACE(1), kMem + 24, 0, 5,
         0xFF, 4});
    write_mem(kMem + 28, 1);
    commit(3);
    EXPECT_EQ(*mem(kMem + 28), 0u) << "the write behind the wait waits too";
    EXPECT_GT(cp->waits_unmet(), 0u);
    *mem(kMem + 24) = 0x105;   // masked with 0xFF: 5
    // No doorbell is rung after the value changes: the engine has to poll again by itself, since a
    // plain store to memory does not notify it.
    Delay(2);
    EXPECT_EQ(*mem(kMem + 28), 1u);
    EXPECT_EQ(cp->rptr(), ring.size());
  });
}

TEST_F(Cp, write_then_wait_writes_the_first_register_and_polls_the_second) {
  run([&] {
    // The second register follows the first a while after it was written,
    // as an acknowledge does.
    gpu->regs().on_write(4 * 0x1234, [&](uint32_t, uint32_t v, uint32_t) {
      // The answer comes 50 microseconds after the write, so the first poll finds it missing. v is
      // captured by value because the hook's parameter is gone by the time this runs.
      m->at_time(m->now_ns() + 50'000, [&, v] { gpu->regs().poke(4 * 0x1235, v | 0x100); });
    });
    // Operation 1 writes the reference 4 to 0x1234 and then polls 0x1235. The acknowledge reads 4
    // | 0x100 = 0x104, and the mask 0xF brings it back to 4.
    put({PACKET3_DW(PACKET3_WAIT_REG_MEM, 6), WAIT_REG_MEM_FUNCTION(3) | WAIT_REG_MEM_OPERATION(1), 0x1234, 0x1235,
         4, 0xF, 0x20});
    write_mem(kMem + 32, 9);
    commit();
    EXPECT_EQ(gpu->regs().peek(4 * 0x1234), 4u);
    EXPECT_EQ(*mem(kMem + 32), 9u);
    EXPECT_GT(cp->waits_unmet(), 0u) << "the acknowledge came later";
  });
}

TEST_F(Cp, register_writes_land_in_their_spaces) {
  // SET_CONFIG_REG offsets count from this base: 0x2000 + 0x1348 gives the 0x3348 checked below.
  params.config_base = 0x2000;
  run([&] {
    put({PACKET3_DW(PACKET3_SET_UCONFIG_REG, 2), kScratch - 0xC000, 0xDEADBEEF});
    put({PACKET3_DW(PACKET3_SET_CONTEXT_REG, 3), 0x28, 1, 2});
    put({PACKET3_DW(PACKET3_SET_SH_REG, 2), 0x10, 3});
    put({PACKET3_DW(PACKET3_SET_CONFIG_REG, 2), 0x1348, 4});
    put({PACKET3_DW(PACKET3_WRITE_DATA, 4), 0, 0x2040, 0, 5});                         // register destination
    // Both values go to 0x2041, so the later 7 remains and 0x2042 stays 0. Without the flag the
    // address would advance and 7 would land in 0x2042.
    put({PACKET3_DW(PACKET3_WRITE_DATA, 5), WR_ONE_ADDR, 0x2041, 0, 6, 7});             // one address, two values
    commit();
    const struct {
      uint32_t reg, value;
    } want[] = {{kScratch, 0xDEADBEEF}, {0xA028, 1}, {0xA029, 2}, {0x2C10, 3}, {0x3348, 4}, {0x2040, 5}, {0x2041, 7}, {0x2042, 0}};
    // Registers are named by dword index here, while peek() takes a byte offset, hence the factor
    // of 4.
    for (const auto& w : want) EXPECT_EQ(gpu->regs().peek(4 * w.reg), w.value) << std::hex << w.reg;
  });
}

TEST_F(Cp, copy_data_reads_a_register_or_the_clock_into_memory) {
  run([&] {
    // The value exists only in this read hook and is never stored in the register, so the copy
    // sees it only if it goes through the read path.
    gpu->regs().on_read(4 * 0x3000, [](uint32_t, uint32_t) { return 0xFEEDu; });
    put({PACKET3_DW(PACKET3_COPY_DATA, 5), COPY_DATA_SRC_SEL(0) | COPY_DATA_DST_SEL(5) | COPY_DATA_WR_CONFIRM, 0x3000, 0,
         kMem + 40, 0});
    // Source 9 is the clock, and COUNT_SEL makes the copy 64 bits wide, which is why 8 bytes are
    // read back.
    put({PACKET3_DW(PACKET3_COPY_DATA, 5), COPY_DATA_SRC_SEL(9) | COPY_DATA_DST_SEL(5) | COPY_DATA_COUNT_SEL, 0, 0,
         kMem + 48, 0});
    commit();
    EXPECT_EQ(*mem(kMem + 40), 0xFEEDu) << "read through the register's behaviour";
    uint64_t clock;
    memcpy(&clock, m->phys(kMem + 48, 8), 8);
    EXPECT_GT(clock, 0u);
  });
}

TEST_F(Cp, indirect_buffers_run_their_packets_and_constant_engine_ones_are_counted) {
  run([&] {
    // Five dwords of WRITE_DATA and one filler make the 6 given as the size in the packet that
    // points here.
    const uint32_t ib[] = {PACKET3_DW(PACKET3_WRITE_DATA, 4), WRITE_DATA_DST_SEL(5), kMem + 56, 0, 0xABCD, PM4_NOP_FILLER};
    memcpy(m->phys(kIb, sizeof(ib)), ib, sizeof(ib));
    put({PACKET3_DW(PACKET3_INDIRECT_BUFFER, 3), kIb, 0, 6 | INDIRECT_BUFFER_VALID});
    // Points at the same buffer, so memory cannot tell whether it ran; the two counters below do.
    put({PACKET3_DW(PACKET3_INDIRECT_BUFFER_CONST, 3), kIb, 0, 6});
    commit();
    EXPECT_EQ(*mem(kMem + 56), 0xABCDu);
    EXPECT_EQ(cp->ibs_run(), 1u);
    EXPECT_EQ(cp->ce_ibs(), 1u);
    EXPECT_EQ(cp->error(), "");
  });
}

TEST_F(Cp, bad_packets_stop_the_engine_with_an_error) {
  struct Case {
    const char* what;
    std::vector<uint32_t> pkt;
    bool type2;
  } cases[] = {
      {"unknown opcode", {PACKET3_DW(0xEE, 1), 0}, false},
      {"type-2 filler outside GFX6", {PACKET2}, false},
      {"IB in an IB", {PACKET3_DW(PACKET3_INDIRECT_BUFFER, 3), kIb, 0, 4}, false},
      {"short WRITE_DATA", {PACKET3_DW(PACKET3_WRITE_DATA, 2), 0, 0}, false},
      {"short EVENT_WRITE_EOP", {PACKET3_DW(PACKET3_EVENT_WRITE_EOP, 4), 0x514, kMem + 64, DATA_SEL(1), 1}, false},
      {"WRITE_DATA to an unknown destination", {PACKET3_DW(PACKET3_WRITE_DATA, 4), WRITE_DATA_DST_SEL(3), kMem + 64, 0, 1}, false},
      {"packet past its IB", {PACKET3_DW(PACKET3_INDIRECT_BUFFER, 3), kIb + 0x100, 0, 3}, false},
  };
  for (const Case& c : cases) {
    ring.clear();
    run([&] {
      // This IB holds a packet that points back at the IB itself, so following it would never end.
      // The engine has to refuse at the first nested level.
      const uint32_t nested[] = {PACKET3_DW(PACKET3_INDIRECT_BUFFER, 3), kIb, 0, 4};
      memcpy(m->phys(kIb, sizeof(nested)), nested, sizeof(nested));
      // An IB of 3 dwords whose packet needs 5.
      const uint32_t cut[] = {PACKET3_DW(PACKET3_WRITE_DATA, 4), WRITE_DATA_DST_SEL(5), kMem + 60, 0, 1};
      memcpy(m->phys(kIb + 0x100, sizeof(cut)), cut, sizeof(cut));
      for (uint32_t d : c.pkt) put({d});
      // A valid write behind each bad packet, aimed at the same dword as the cut IB. If either
      // ran, kMem + 60 would hold 1.
      write_mem(kMem + 60, 1);
      *mem(kMem + 60) = 0;
      commit();
      EXPECT_NE(cp->error(), "") << c.what;
      EXPECT_EQ(*mem(kMem + 60), 0u) << c.what << ": nothing after the bad packet ran";
    });
  }
  // GFX6 takes the type-2 filler.
  params.type2_filler = true;
  ring.clear();
  run([&] {
    put({PACKET2, PACKET2});
    write_mem(kMem + 60, 2);
    commit();
    EXPECT_EQ(cp->error(), "");
    EXPECT_EQ(*mem(kMem + 60), 2u);
  });
}

TEST_F(Cp, cond_exec_discards_the_following_dwords_when_the_condition_is_0) {
  run([&] {
    *mem(kMem + 64) = 0;
    *mem(kMem + 68) = 0;
    // The last dword is the number of dwords to skip, and 5 is exactly one write_mem(). With 4,
    // the data dword of the skipped packet would be parsed as a header.
    put({PACKET3_DW(PACKET3_COND_EXEC, 4), kMem + 64, 0, 0, 5});
    write_mem(kMem + 68, 1);   // 5 dwords: skipped
    write_mem(kMem + 72, 2);
    commit();
    EXPECT_EQ(*mem(kMem + 68), 0u);
    EXPECT_EQ(*mem(kMem + 72), 2u);
  });
}

TEST_F(Cp, kiq_packets_reach_the_queue_management_hooks) {
  run([&] {
    std::unique_ptr<sim::CpEngine> target;
    std::vector<sim::CpEngine::MapRequest> mapped;
    // Stands in for the owner of the queues: it records the request and builds a second engine
    // with the identity and doorbell the packet named. Its ring is kIb, away from the KIQ's own.
    cp->on_map = [&](const sim::CpEngine::MapRequest& r) {
      mapped.push_back(r);
      target = std::make_unique<sim::CpEngine>(*m, *gpu, params, sim::CpEngine::Identity{r.me, r.pipe, r.queue});
      target->configure({.base = kIb, .size_dw = 256, .rptr_addr = 0, .doorbell = r.doorbell});
      return true;
    };
    uint32_t pasid = 0, flush = 0;
    bool all = false;
    cp->on_invalidate_tlbs = [&](uint32_t p, uint32_t f, bool a) {
      pasid = p;
      flush = f;
      all = a;
    };
    // The two mask dwords join, low first: 0x2 above 0x01010101 gives 0x201010101.
    put({PACKET3_DW(PACKET3_SET_RESOURCES, 7), 0, 0x01010101, 0x2, 0, 0, 0, 0});
    // In 0x20066000, bits 29 and up give 1 queue, bit 18 selects me 2, bits 16 to 17 give pipe 2
    // and bits 13 to 15 give queue 3.
    put({PACKET3_DW(PACKET3_MAP_QUEUES, 6), 0x20066000, MAP_QUEUES_DOORBELL_OFFSET(0x20), 0x1000, 0, kMem + 80, 0});
    put({PACKET3_DW(PACKET3_UNMAP_QUEUES, 5), 3 | UNMAP_QUEUES_NUM_QUEUES(1), MAP_QUEUES_DOORBELL_OFFSET(0x20), kMem + 88, 0, 0x77});
    put({PACKET3_DW(PACKET3_QUERY_STATUS, 6), 0x80000000, MAP_QUEUES_DOORBELL_OFFSET(0x20), kMem + 96, 0, 0x12, 0x34});
    // In 0x40100031, bits 5 to 20 give the PASID 0x8001, bits 29 and up the flush type 2, and bit
    // 4 sets the flag for all hubs.
    put({PACKET3_DW(PACKET3_INVALIDATE_TLBS, 1), 0x40100031});
    commit();
    EXPECT_EQ(cp->error(), "");
    EXPECT_EQ(cp->set_resources_count(), 1u);
    EXPECT_EQ(cp->set_resources_mask(), 0x201010101ull);
    // An ASSERT, because the lines below index the element. It leaves only this lambda, so run()
    // still destroys the engine.
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0].me, 2u);
    EXPECT_EQ(mapped[0].pipe, 2u);
    EXPECT_EQ(mapped[0].queue, 3u);
    EXPECT_EQ(mapped[0].num_queues, 1u);
    EXPECT_EQ(mapped[0].doorbell, 0x20u);
    EXPECT_EQ(mapped[0].mqd_addr, 0x1000u);
    EXPECT_EQ(mapped[0].wptr_addr, kMem + 80);
    ASSERT_EQ(cp->unmaps().size(), 1u);
    EXPECT_EQ(cp->unmaps()[0].action, 3u);
    EXPECT_EQ(*mem(kMem + 88), 0x77u) << "preempt without unmap writes its fence";
    uint64_t q;
    memcpy(&q, m->phys(kMem + 96, 8), 8);
    EXPECT_EQ(q, 0x3400000012ull);
    EXPECT_EQ(pasid, 0x8001u);
    EXPECT_EQ(flush, 2u);
    EXPECT_TRUE(all);
    // The mapped queue runs from its own doorbell.
    ASSERT_NE(target, nullptr);
    const uint32_t w[] = {PACKET3_DW(PACKET3_WRITE_DATA, 4), WRITE_DATA_DST_SEL(5), kMem + 104, 0, 0x5150};
    memcpy(m->phys(kIb, sizeof(w)), w, sizeof(w));
    // The 5 dwords just stored are the whole queue, so the write pointer is 5. The earlier unmap
    // with action 3 left the queue in place, so its doorbell still works.
    gpu->doorbells().mmio_write(4 * 0x20, 8, 5);
    Delay(1);
    EXPECT_EQ(*mem(kMem + 104), 0x5150u);
    // me sits in bits 0 to 1, pipe in bits 2 to 3 and queue from bit 4: 2 + 8 + 48 = 58.
    EXPECT_EQ(target->identity().ring_id(), 2u | 2u << 2 | 3u << 4);
    target.reset();
  });
}

TEST_F(Cp, the_interrupt_trigger_register_raises_the_generic_source) {
  params.int_trigger_reg = 0x10B5;
  run([&] {
    put({PACKET3_DW(PACKET3_WRITE_DATA, 4), WR_CONFIRM, 0x10B5, 0, 0x20000000});
    put({PACKET3_DW(PACKET3_WRITE_DATA, 4), WR_CONFIRM, 0x10B5, 0, 0x1});   // another bit: nothing
    commit();
    EXPECT_EQ(cp->irqs_raised(), 1u);
  });
}

TEST_F(Cp, an_engine_removed_with_work_pending_runs_nothing_later) {
  run([&] {
    write_mem(kMem + 128, 1);
    gpu->doorbells().mmio_write(4 * kDoorbell, 8, ring.size());
    // The doorbell has been rung but no time has passed, so the run is still pending. Were it to
    // outlive the engine, the Delay below would call into a destroyed object.
    cp.reset();   // its run was scheduled
    Delay(2);
    EXPECT_EQ(*mem(kMem + 128), 0u);
  });
}

// A warm start hands the GPU, its engines with it, to a new machine whose
// clock starts again.  The old machine went down with a run of the engine
// still scheduled after three seconds of work: on the new machine the first
// doorbell runs the queue within its latency, on the new clock.
TEST_F(Cp, a_warm_start_runs_the_new_machines_work_on_its_own_clock) {
  const sim::CpEngine::Ring queue{.base = kRing, .size_dw = 1024, .rptr_addr = kMem, .doorbell = kDoorbell};
  // run() is not used here because it destroys the engine at its end, and this one has to outlive
  // its machine.
  m->run_kernel([&] {
    memset(m->phys(kRing, 0x4000), 0, 0x4000);
    cp = std::make_unique<sim::CpEngine>(*m, *gpu, params, sim::CpEngine::Identity{1, 0, 0});
    cp->configure(queue);
    write_mem(kMem + 64, 1);
    // 300 ticks bring the clock to 3 seconds or more, far beyond anything the new machine reaches
    // in this test.
    commit(300);
    EXPECT_EQ(*mem(kMem + 64), 1u);
    write_mem(kMem + 68, 2);
    gpu->doorbells().mmio_write(4 * kDoorbell, 8, ring.size());   // its run never comes
  });
  const uint64_t old_clock = m->now_ns();
  ASSERT_GE(old_clock, 3'000'000'000u);
  m.reset();
  sim::MachineConfig c;
  c.memory_mb = 16;
  c.pci.push_back(gpu);
  m = std::make_unique<orvtest::Machine>(c);
  ring.clear();
  m->run_kernel([&] {
    EXPECT_LT(m->now_ns(), old_clock / 2);
    memset(m->phys(kRing, 0x4000), 0, 0x4000);
    // The new machine has its own memory and the record was cleared, so the queue is configured
    // again to start from read pointer 0.
    cp->configure(queue);
    write_mem(kMem + 72, 3);
    // A single tick is the bound: an engine still holding a due time from the old clock would not
    // run for seconds.
    commit();
    EXPECT_EQ(*mem(kMem + 72), 3u) << "ran at " << m->now_ns() << " ns";
    EXPECT_EQ(cp->rptr(), ring.size());
    EXPECT_EQ(cp->error(), "");
    cp.reset();
  });
}

TEST_F(Cp, faults_stall_hang_lose_the_interrupt_or_bend_the_fence) {
  run([&] {
    cp->fault().stall = true;
    put({PACKET3_DW(PACKET3_RELEASE_MEM, 7), 0, DATA_SEL(1) | INT_SEL(2), kMem + 112, 0, 10, 0, 0});
    commit();
    EXPECT_EQ(cp->rptr(), 0u);
    cp->fault().lose_irq = true;
    cp->fault().wrong_fence = true;
    // No new doorbell is rung; kick() alone gets the stalled queue moving. The fence then holds 9,
    // one less than the 10 in the packet, and the requested interrupt is not raised.
    cp->kick();
    Delay(1);
    EXPECT_EQ(*mem(kMem + 112), 9u);
    EXPECT_EQ(cp->irqs_raised(), 0u);
    // Drops the earlier faults so that the hang alone accounts for the missing write.
    cp->fault() = {};
    cp->fault().hang = true;
    write_mem(kMem + 116, 3);
    commit();
    EXPECT_EQ(*mem(kMem + 116), 0u);
    // Configuring the queue again ends the hang; the ring starts over empty.
    cp->configure({.base = kRing, .size_dw = 1024, .rptr_addr = kMem, .doorbell = kDoorbell});
    EXPECT_FALSE(cp->fault().hang);
    EXPECT_EQ(cp->rptr(), 0u);
    // run() configured the queue once and the call above did so again, which makes 2.
    EXPECT_EQ(cp->queue_resets(), 2u);
  });
}

TEST_F(Cp, register_programmed_ring_resets_on_base_and_runs_on_the_write_pointer) {
  run([&] {
    // run() has already set up a doorbell queue; it is taken down before the registers describe
    // the ring.
    cp->deactivate();
    sim::CpEngine::Regs r;
    r.base_lo = 0x1041;
    r.base_hi = 0x1042;
    r.cntl = 0x1043;
    r.rptr = 0x1047;
    r.wptr_lo = 0x1054;
    r.wptr_hi = 0x1055;
    r.rptr_addr_lo = 0x1044;
    r.rptr_addr_hi = 0x1045;
    // A control value of 8 gives 8 + 1 = 9, so 2^9 = 512 dwords. put() still wraps at 1024, which
    // is harmless only while a test queues fewer than 512.
    r.size_log2 = [](uint32_t cntl) { return (cntl & 0x3F) + 1; };   // 8-byte units
    cp->attach_regs(r);
    write_mem(kMem + 120, 0x600D);
    auto w = [&](uint32_t reg, uint32_t v) { gpu->regs().mmio_write(4 * reg, 4, v); };
    w(r.cntl, 8);   // 2^9 dwords
    w(r.rptr_addr_lo, kMem + 124);
    w(r.rptr_addr_hi, 0);
    w(r.base_hi, 0);
    // The base register counts 256-byte units, so 0x00300000 is written as 0x3000. It comes after
    // the size, the read pointer address and the high half, so the ring is set up with those in
    // place.
    w(r.base_lo, kRing >> 8);
    EXPECT_EQ(cp->ring().size_dw, 512u);
    EXPECT_EQ(cp->ring().base, kRing);
    w(r.wptr_hi, 0);
    // The low half goes last, once the high half is in place. It holds 5, the dwords of the one
    // queued packet.
    w(r.wptr_lo, static_cast<uint32_t>(ring.size()));
    Delay(1);
    EXPECT_EQ(*mem(kMem + 120), 0x600Du);
    EXPECT_EQ(*mem(kMem + 124), ring.size());
    EXPECT_EQ(gpu->regs().mmio_read(4 * r.rptr, 4), ring.size());
  });
}

}  // namespace cp_engine_test
