// Mode-setting objects: looking an object up by id, looking a property up by
// id and reading an object's property value, with 10, 100 and 1000 objects
// of the kind; and the resources request (two calls, as a program makes
// them) on a device with 8 CRTCs and 32 connectors.  Reports nanoseconds per
// operation and how they grow with the number of objects: the id lookup is a
// tree walk of the id allocator (it grows with log N, plus the allocator
// mutex's two OS calls), the value read is a scan of the object's at most 24
// attached properties.
#include <stdio.h>

#include <chrono>
#include <vector>

#include "bench/bench_status.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_property.h"
#include "include/kernel/device.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"

namespace {

using namespace orv;
using clock_type = std::chrono::steady_clock;

double ns_since(clock_type::time_point t0, size_t ops) {
  return std::chrono::duration<double, std::nano>(clock_type::now() - t0).count() / static_cast<double>(ops);
}

// The DRM core turns mode-setting requests away from a driver without DRIVER_MODESET, so
// getresources depends on that flag.
constexpr drm_driver kDriver = {.name = "kmsbench", .desc = "bench", .date = "20261215",
                                .driver_features = DRIVER_GEM | DRIVER_MODESET};
// The destroy hooks here and below only detach the object from its device. They don't free its
// memory, which stays with the function that allocated it.
constexpr drm_crtc_funcs kCrtcFuncs = {.destroy = drm_crtc_cleanup};
constexpr drm_plane_funcs kPlaneFuncs = {.destroy = drm_plane_cleanup};
int fill_modes(drm_connector*, u32, u32) { return 0; }
constexpr drm_connector_funcs kConnectorFuncs = {.fill_modes = fill_modes, .destroy = drm_connector_cleanup};
constexpr u32 kFormats[] = {0x34325258};

device parent;

drm_device* new_device() {
  drm_device* dev = drm_dev_alloc(&kDriver, &parent);
  // The order of the two tests matters: an error pointer from the allocation must not reach
  // drm_mode_config_init.
  if (IS_ERR(dev) || drm_mode_config_init(dev)) return nullptr;
  return dev;
}

struct lookup_result {
  double find, prop_find, get_value;
};

// Builds a device with n properties and n blobs, times three loops over them and tears everything
// down again, so runs of different sizes don't add to each other's id tables. n must not be zero,
// as it is used as a divisor.
lookup_result lookups(size_t n) {
  drm_device* dev = new_device();
  std::vector<drm_property*> props;
  for (size_t i = 0; i < n; i++) {
    char name[32];
    ::snprintf(name, sizeof(name), "bench %zu", i);
    props.push_back(drm_property_create_range(dev, 0, name, 0, 1000));
  }
  std::vector<drm_property_blob*> blobs;
  for (size_t i = 0; i < n; i++) blobs.push_back(drm_property_create_blob(dev, 8, nullptr));
  // One CRTC with a full property set for the value reads.
  auto* crtc = static_cast<drm_crtc*>(kzalloc(sizeof(drm_crtc), GFP_KERNEL));
  auto* plane = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane), GFP_KERNEL));
  (void)drm_universal_plane_init(dev, plane, 1, &kPlaneFuncs, kFormats, 1, nullptr, DRM_PLANE_TYPE_PRIMARY,
                                 nullptr);
  (void)drm_crtc_init_with_planes(dev, crtc, plane, nullptr, &kCrtcFuncs, nullptr);
  // Fills the CRTC's property table. With fewer properties than slots the index wraps round: for n
  // = 10, i = 23 attaches props[3] again.
  for (int i = 0; i < DRM_OBJECT_MAX_PROPERTY; i++)
    drm_object_attach_property(&crtc->base, props[static_cast<size_t>(i) % n], static_cast<u64>(i));

  const size_t ops = 200'000;
  uint64_t s = 0x9E3779B97F4A7C15ull;
  // A xorshift generator with a fixed seed, so each run with the same n visits the same ids in the
  // same order. Its state carries on from one timed loop to the next, and its cost is part of all
  // three figures.
  auto pick = [&] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<size_t>(s % n);
  };
  lookup_result r{};
  auto t0 = clock_type::now();
  // The lookup takes a reference on the blob, which the put gives back, so this figure covers the
  // pair.
  for (size_t i = 0; i < ops; i++) {
    drm_mode_object* o = drm_mode_object_find(dev, nullptr, blobs[pick()]->base.id, DRM_MODE_OBJECT_BLOB);
    drm_mode_object_put(o);
  }
  r.find = ns_since(t0, ops);
  t0 = clock_type::now();
  // Properties are not reference counted as blobs are, so there is nothing to put back here.
  for (size_t i = 0; i < ops; i++)
    (void)drm_mode_object_find(dev, nullptr, props[pick()]->base.id, DRM_MODE_OBJECT_PROPERTY);
  r.prop_find = ns_since(t0, ops);
  t0 = clock_type::now();
  u64 sum = 0;
  // The slot picked depends on n as well: for n = 10 the pick is at most 9, so only the first ten
  // slots are read and the scans stay short. For 100 and 1000 all 24 slots come up.
  for (size_t i = 0; i < ops; i++) {
    u64 v = 0;
    (void)__drm_object_property_get_value(&crtc->base, crtc->properties.properties[pick() % 24], &v);
    sum += v;
  }
  r.get_value = ns_since(t0, ops);
  // Using the sum keeps the compiler from discarding the values read in the loop.
  if (sum == 1) printf(" ");
  for (drm_property_blob* b : blobs) drm_property_blob_put(b);
  // Dropping the last device reference cleans up the mode configuration, which calls the destroy
  // hooks of the CRTC and the plane. Their memory must therefore outlive this call and is freed
  // only afterwards.
  drm_dev_put(dev);
  kfree(crtc);
  kfree(plane);
  return r;
}

// Returns the time for one pair of requests, not for a single one: ops counts passes of the loop,
// and each pass makes two calls.
double getresources(sim::Machine& m) {
  drm_device* dev = new_device();
  dev->mode_config.max_width = dev->mode_config.max_height = 8192;
  auto* crtcs = static_cast<drm_crtc*>(kzalloc(sizeof(drm_crtc) * 8, GFP_KERNEL));
  auto* planes = static_cast<drm_plane*>(kzalloc(sizeof(drm_plane) * 8, GFP_KERNEL));
  auto* connectors = static_cast<drm_connector*>(kzalloc(sizeof(drm_connector) * 32, GFP_KERNEL));
  // Plane i can be used on CRTC i alone: the mask for i = 3 is 8. This relies on the CRTCs being
  // created in the same order, as the bit stands for a CRTC's index.
  for (int i = 0; i < 8; i++) {
    (void)drm_universal_plane_init(dev, &planes[i], 1u << i, &kPlaneFuncs, kFormats, 1, nullptr,
                                   DRM_PLANE_TYPE_PRIMARY, nullptr);
    (void)drm_crtc_init_with_planes(dev, &crtcs[i], &planes[i], nullptr, &kCrtcFuncs, nullptr);
  }
  for (int i = 0; i < 32; i++) (void)drm_connector_init(dev, &connectors[i], &kConnectorFuncs, DRM_MODE_CONNECTOR_DisplayPort);
  (void)drm_dev_register(dev, 0);
  // Minor 0 is this device's because lookups has put back each of its own devices by the time
  // getresources runs.
  drm_file* file = drm_open_minor(0);
  // The request copies its record and id lists through user pointers, so both buffers come from
  // the machine's user memory.
  auto* rec = static_cast<drm_mode_card_res*>(m.user_alloc(4096));
  auto* ids = static_cast<u32*>(m.user_alloc(4096));
  const u32 cmd = drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, 0xA0, sizeof(drm_mode_card_res));
  const size_t ops = 20'000;
  auto t0 = clock_type::now();
  for (size_t i = 0; i < ops; i++) {
    *rec = {};
    (void)drm_ioctl_entry(file, cmd, user_ptr<void>(rec));  // the counts
    // The counts from the first call stay in the record and now tell the kernel how much room each
    // list has. The CRTC ids fill ids[0] to ids[7] and the connector ids ids[8] to ids[39].
    rec->crtc_id_ptr = reinterpret_cast<uintptr_t>(ids);
    rec->connector_id_ptr = reinterpret_cast<uintptr_t>(ids + 8);
    // No buffers are given for these two lists, so their counts must be zero to keep the kernel
    // from writing to a null pointer.
    rec->count_fbs = rec->count_encoders = 0;
    (void)drm_ioctl_entry(file, cmd, user_ptr<void>(rec));  // the ids
  }
  const double ns = ns_since(t0, ops);
  // Checks the answer of the last pass only, outside the timed part. ids[8] must hold the first
  // connector's id, as the connector list starts there.
  if (rec->count_crtcs != 8 || rec->count_connectors != 32 || ids[8] != connectors[0].base.id)
    printf("  (unexpected answer: %u CRTCs, %u connectors)\n", rec->count_crtcs, rec->count_connectors);
  // The file is closed before its device goes, and the object arrays are freed last because the
  // device's cleanup still reads them.
  drm_release_file(file);
  drm_dev_unregister(dev);
  drm_dev_put(dev);
  kfree(crtcs);
  kfree(planes);
  kfree(connectors);
  return ns;
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([&] {
    if (runtime_init(nullptr) != 0 || drm_core_init() != 0) {
      bench::failed = true;
      printf("runtime set-up failed\n");
      return;
    }
    // new_device hands this parent to each DRM device, so it has to be initialised before the
    // first lookups call.
    device_initialize(&parent);
    parent.init_name = "0000:01:00.0";
    printf("mode objects, ns per operation (find = lookup by id with reference, prop = property by id,\n"
           "value = stored value of one of 24 attached properties)\n");
    printf("%8s %10s %10s %10s\n", "objects", "find", "prop", "value");
    (void)lookups(10);  // warm-up: the first device's allocations and caches
    lookup_result first{};
    for (size_t n : {size_t{10}, size_t{100}, size_t{1000}}) {
      const lookup_result r = lookups(n);
      // The run with 10 objects is the base of the growth factors, so it must come first in the
      // list; its own row shows x1.00.
      if (n == 10) first = r;
      printf("%8zu %10.1f %10.1f %10.1f   (find x%.2f, prop x%.2f of 10)\n", n, r.find, r.prop_find, r.get_value,
             r.find / first.find, r.prop_find / first.prop_find);
    }
    printf("\nGETRESOURCES, 8 CRTCs and 32 connectors, both calls: %.0f ns\n", getresources(machine));
    bench::completed = true;
  });
  return bench::exit_code();
}
