// Jobs per second through entity -> scheduler -> backend -> engine -> fence
// on a simulated machine, with 1, 4 and 16 entities feeding one scheduler.
// The engine is a model device that finishes each job 10 us of virtual time
// after the previous one and reports it by interrupt; the host time spent in
// its completion events is the model's share, the rest is the driver's.
#include <stdio.h>

#include <chrono>

#include "include/drm/gpu_scheduler.h"
#include "include/kernel/init.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"

using namespace orv;

namespace {

using clk = std::chrono::steady_clock;

constexpr u32 kLine = 11;
// A fence waits in the slot of its sequence number modulo 64, so fence 65 takes the slot fence 1
// had. The scheduler is set up for at most 16 jobs on the engine at once, which keeps two pending
// fences from meeting in one slot.
constexpr u32 kSlots = 64;
constexpr u64 kLatencyNs = 10'000;
constexpr int kJobs = 20'000;

sim::Machine* machine;
spinlock_t engine_lock;
u64 engine_context;
// The sequence numbers run on through all three measurements, which share one fence context.
// Resetting one counter alone would send engine_irq through slots that hold no fence.
u32 emitted, signalled_seq;
volatile u32 done_seq;
u64 busy_until;
dma_fence* slots[kSlots];
double model_ns;
int freed;

const char* engine_name(dma_fence*) { return "engine"; }
const dma_fence_ops engine_ops = {.use_64bit_seqno = false, .get_driver_name = engine_name,
                                  .get_timeline_name = engine_name};

// One interrupt can cover several completions: with signalled_seq at 5 and done_seq at 8, fences
// 6, 7 and 8 are signalled in order. If both are equal, nothing happens. The reference dropped
// here is the one run_job took for the slot.
irqreturn_t engine_irq(int, void*) {
  while (signalled_seq != done_seq) {
    const u32 seq = ++signalled_seq;
    dma_fence* f = slots[seq % kSlots];
    slots[seq % kSlots] = nullptr;
    dma_fence_signal(f);
    dma_fence_put(f);
  }
  return IRQ_HANDLED;
}

struct bench_job {
  drm_sched_job base;
};

dma_fence* no_dependency(drm_sched_job*, drm_sched_entity*) { return nullptr; }

// The fence leaves with two references: the initial one goes to the scheduler as the return value,
// the other belongs to the slot until engine_irq drops it.
dma_fence* run_job(drm_sched_job*) {
  auto* f = static_cast<dma_fence*>(kmalloc(sizeof(dma_fence), GFP_KERNEL));
  u32 seq;
  {
    // Interrupts stay masked so that number, fence and slot change together as seen by engine_irq.
    irq_masked masked;
    seq = ++emitted;
    dma_fence_init(f, &engine_ops, &engine_lock, engine_context, seq);
    slots[seq % kSlots] = dma_fence_get(f);
  }
  const u64 now = machine->now_ns();
  // A job starts when the one before it ends, or now if the engine is idle. At now = 50,000 a
  // busy_until of 55,000 moves to 65,000, while one of 20,000 moves to 60,000.
  busy_until = (busy_until > now ? busy_until : now) + kLatencyNs;
  machine->at_time(busy_until, [seq] {
    const auto t0 = clk::now();
    // Must precede the interrupt, since engine_irq reads done_seq to learn how far to signal.
    done_seq = seq;
    machine->raise_irq(kLine);
    model_ns += std::chrono::duration<double, std::nano>(clk::now() - t0).count();
  });
  return f;
}

drm_gpu_sched_stat timedout(drm_sched_job*) { return DRM_GPU_SCHED_STAT_NOMINAL; }

void free_job(drm_sched_job* job) {
  drm_sched_job_cleanup(job);
  kfree(container_of(job, bench_job, base));
  // Both waits in measure depend on this count: the one that bounds outstanding jobs and the one
  // for the last job.
  ++freed;
}

constexpr drm_sched_backend_ops ops = {
    .dependency = no_dependency, .run_job = run_job, .timedout_job = timedout, .free_job = free_job};

void measure(int entities) {
  static drm_gpu_scheduler sched;
  static drm_sched_entity ent[16];
  drm_gpu_scheduler* list[] = {&sched};
  if (drm_sched_init(&sched, &ops, 16, 0, 1000, nullptr, nullptr, "bench") != 0) return;
  for (int i = 0; i < entities; ++i)
    if (drm_sched_entity_init(&ent[i], DRM_SCHED_PRIORITY_NORMAL, list, 1, nullptr) != 0) return;
  freed = 0;
  model_ns = 0;
  const u64 switches0 = machine->context_switches(), calls0 = machine->service_calls();
  const auto t0 = clk::now();
  for (int n = 0; n < kJobs; ++n) {
    auto* job = static_cast<bench_job*>(kzalloc(sizeof(bench_job), GFP_KERNEL));
    // Jobs go round the entities in turn: with 4 entities, jobs 0, 4 and 8 all go to ent[0].
    drm_sched_entity* e = &ent[n % entities];
    if (drm_sched_job_init(&job->base, e, nullptr) != 0) return;
    drm_sched_entity_push_job(&job->base, e);
    // Keep at most 64 jobs outstanding, as a submitter bounded by its ring.
    while (n + 1 - freed > 64) schedule_timeout_uninterruptible(1);
  }
  while (freed < kJobs) schedule_timeout_uninterruptible(1);
  const double host_ns = std::chrono::duration<double, std::nano>(clk::now() - t0).count();
  const double switches = double(machine->context_switches() - switches0) / kJobs;
  const double calls = double(machine->service_calls() - calls0) / kJobs;
  // The entities feed the scheduler, so they are torn down before it.
  for (int i = 0; i < entities; ++i) drm_sched_entity_destroy(&ent[i]);
  drm_sched_fini(&sched);
  const double driver_ns = host_ns - model_ns;
  printf("%2d entities: %9.0f jobs/s; driver %8.1f ns/job, model %7.1f ns/job; %.2f thread switches, %.1f OS calls per job\n",
         entities, kJobs / (host_ns / 1e9), driver_ns / kJobs, model_ns / kJobs, switches, calls);
}

}  // namespace

int main() {
  sim::Machine m;
  machine = &m;
  m.run_program([] {
    if (runtime_init(nullptr) != 0 || drm_sched_fence_slab_init() != 0 ||
        request_irq(kLine, engine_irq, 0, "engine", nullptr) != 0) {
      printf("set-up failed\n");
      return;
    }
    engine_context = dma_fence_context_alloc(1);
    for (int entities : {1, 4, 16}) measure(entities);
  });
  return 0;
}
