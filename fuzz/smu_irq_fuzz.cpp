// The SMU 11 and SMU 13 interrupt processing: random interrupt entries (any
// client, source and context word) go to the SMU 11 process operation of a
// Ziza 10 record and to the SMU 13 one, as the dispatcher hands them over.  Nothing may crash or hang;
// each entry returns 0; the AC/DC and throttling work it queues runs
// afterwards.
//
// Input: entries of 6 bytes: client, source, then the 32-bit context word.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "fuzz/input_worker.h"
#include "fuzz/model_board.h"
#include "fuzz/model_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/workqueue.h"
#include "sim/machine.h"

using namespace orv;

namespace {

std::shared_ptr<sim::Gpu> gpu;
sim::Machine* machine;
zeduve_device* adev;

void run_input(const uint8_t* data, size_t size) {
  smu_context* smu = &adev->smu;
  for (size_t at = 0; at + 6 <= size; at += 6) {
    zeduve_iv_entry e{};
    e.client_id = data[at] % ZEDUVE_IRQ_CLIENTID_MAX;
    e.src_id = data[at + 1];
    memcpy(&e.src_data[0], data + at + 2, 4);
    if (smu_v11_0_irq_process(adev, &smu->irq_source, &e) != 0) abort();
    if (smu_v13_0_irq_process(adev, &smu->irq_source, &e) != 0) abort();
  }
  flush_work(&smu->interrupt_work);
  flush_work(&smu->throttling_logging_work);
}

void set_up() {
  adev = fuzzwork::start_driver();
  adev->asic_type = CHIP_ZIZA10;
  adev->usec_timeout = 50;
  smu_context* smu = &adev->smu;
  *smu = {};
  if (smu_early_init(adev)) abort();
  // What software init sets up for the interrupt path: the locks, the two
  // work items and the source.
  mutex_init(&smu->message_lock, "&smu->message_lock");
  mutex_init(&smu->smu_feature.lock, "&smu->smu_feature.mutex");
  INIT_WORK(&smu->interrupt_work, [](work_struct* w) {
    smu_context* s = container_of(w, smu_context, interrupt_work);
    mutex_lock(&s->lock);
    smu_v11_0_interrupt_work(s);
    mutex_unlock(&s->lock);
  });
  INIT_WORK(&smu->throttling_logging_work, [](work_struct*) {});
  smu->throttling_logging_on = true;
  smu->throttling_logging_rs = RATELIMIT_STATE_INIT(100, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine = &fuzzwork::model_board(0x687F, "zeda10", &gpu, true);
  machine->run_kernel(set_up);
  fuzzwork::start(*machine, run_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzwork::hand_over(*machine, data, size);
  return 0;
}
