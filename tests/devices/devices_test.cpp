// Firmware lookup over the simulated file system, the device model's
// reference life cycle, managed-resource release order with groups, the fixed
// answers of the stubbed kernel interfaces and memory-backed files.
#include <algorithm>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "include/kernel/backlight.h"
#include "include/kernel/bitmap.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/fs.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/mm.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

// Matches may overlap, because the search resumes one character after the last hit: "aa" is found
// twice in "aaa". The tests use it to count board messages exactly, so a message printed twice
// fails as surely as a missing one.
size_t count_of(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// Pages that are free or kept for good by what hands them out: the OS's page
// tables (a new range may need one) and the allocator's class pages (a class
// keeps every page it carved, so a record that needs a fresh class page
// leaves that page with the class, not leaked).
uint32_t pages_not_in_use(const sim::Machine& m) {
  // Both arrays are filled by one call, but only the page counts enter the sum. When a class
  // carves a new page, the free count drops by one and the class count rises by one, so the sum
  // stays put and moves only for pages that somebody really holds.
  uint32_t class_pages[KMALLOC_CLASSES], free_objects[KMALLOC_CLASSES];
  kmalloc_class_usage(class_pages, free_objects);
  uint32_t kept = 0;
  for (uint32_t n : class_pages) kept += n;
  return m.free_pages() + m.page_table_pages() + kept;
}

// Each test gets a machine of its own, and its kernel calls go inside run, which prepares the
// memory allocator first. Board text is checked after run has returned.
class Devices : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  void run(orvtest::CallRef<void()> fn) {
    // The allocator and the radix tree are set up before the test body, which allocates from its
    // first lines on. A failed ASSERT leaves only this lambda, so the body is skipped when
    // memory_init does not return 0.
    machine.run_program([&] {
      identify_boot_cpu();
      ASSERT_EQ(memory_init(), 0);
      radix_tree_init();
      fn();
    });
  }
  // The folder is a global that outlives the machine. Left set, it would make the next test's
  // lookups search that folder instead of the default ones.
  void TearDown() override { firmware_folder = nullptr; }
};

// --- Firmware ----------------------------------------------------------------

constexpr const char* kGpuFw = "/orvaleos/drivers/gpu/firmware";
// Second in the search order, after kGpuFw.
constexpr const char* kDrvFw = "/orvaleos/drivers/orvgfx/firmware";
// Searched last. The fixture tests put their own firmware here, since a single copy is found
// wherever it lies in the order.
constexpr const char* kSysFw = "/sys/drivers/firmware";

// One row of the lookup table: which folders hold the file, whether a folder option is set, and
// what the request must then give.
struct FirmwareCase {
  const char* what;
  std::vector<const char*> folders;  // folders holding "zeduve/x.bin", content = folder
  const char* option_f;              // nullptr: no f option
  // 0, or -2 (ENOENT) when no searched folder has the file.
  int result;
  // The folder whose copy must be the one loaded, null where the request fails.
  const char* found_in;
};

// Each file's content is the name of the folder it lies in, so the loaded bytes tell which folder
// won. The last two rows set the option while default folders hold the file too: the option's
// folder is used alone, and a miss there does not fall back to the defaults.
TEST(DevicesFirmware, firmware_is_searched_in_order_or_in_the_f_folder_alone) {
  const FirmwareCase cases[] = {
      {"first folder wins", {kGpuFw, kDrvFw, kSysFw}, nullptr, 0, kGpuFw},
      {"second before third", {kDrvFw, kSysFw}, nullptr, 0, kDrvFw},
      {"third after two misses", {kSysFw}, nullptr, 0, kSysFw},
      {"missing everywhere", {}, nullptr, -2, nullptr},
      {"f folder alone", {kGpuFw, "/my/fw"}, "/my/fw", 0, "/my/fw"},
      {"f folder lacks the file", {kGpuFw, kDrvFw, kSysFw}, "/my/fw", -2, nullptr},
  };
  // One machine for the table: each case asks for a file name of its own.
  orvtest::Machine m;
  // The row's index is part of the file name (x0.bin, x1.bin and so on). Without it a file written
  // for one row would be found by the rows that expect a miss.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    for (const char* folder : cases[i].folders)
      m.write_file(std::string(folder) + "/zeduve/x" + std::to_string(i) + ".bin", folder);
  // This test has its own machine rather than the fixture's, so it repeats the set-up that
  // Devices::run does.
  m.run_program([&] {
    identify_boot_cpu();
    ASSERT_EQ(memory_init(), 0);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
      const FirmwareCase& c = cases[i];
      SCOPED_TRACE(c.what);
      const std::string name = "zeduve/x" + std::to_string(i) + ".bin";
      firmware_folder = c.option_f;
      // A pointer that is neither null nor real: the null check after a failed request passes only
      // if request_firmware itself cleared it.
      const firmware* fw = reinterpret_cast<const firmware*>(1);
      EXPECT_EQ(request_firmware(&fw, name.c_str(), nullptr), c.result);
      if (c.found_in) {
        ASSERT_NE(fw, nullptr);
        // The length comes from fw->size, so a wrong size fails the comparison just as wrong bytes
        // do.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fw->data), fw->size), c.found_in);
      } else {
        EXPECT_EQ(fw, nullptr);
      }
      // Runs for the failed rows too, where fw is null and the release must do nothing.
      release_firmware(fw);
      firmware_folder = nullptr;
    }
  });
  // A failed lookup is reported exactly once however many folders were tried, and a successful one
  // is not reported even if earlier folders missed.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(count_of(m.board(), "orvdrm: firmware zeduve/x" + std::to_string(i) + ".bin not found\n"),
              cases[i].result ? 1u : 0u)
        << cases[i].what;
}

// Both variants return the same error as request_firmware and differ only in leaving the board
// free of the "not found" line.
TEST_F(Devices, quiet_requests_give_minus_two_without_the_message) {
  run([] {
    const firmware* fw = nullptr;
    EXPECT_EQ(request_firmware_direct(&fw, "none.bin", nullptr), -2);
    EXPECT_EQ(firmware_request_nowarn(&fw, "none.bin", nullptr), -2);
    EXPECT_EQ(fw, nullptr);
    release_firmware(nullptr);
  });
  EXPECT_EQ(count_of(machine.board(), "not found"), 0u);
}

TEST_F(Devices, firmware_data_goes_back_to_the_os_on_release) {
  // Three whole pages of data, enough for the load to show up in the machine's free page count.
  machine.write_file(std::string(kSysFw) + "/big.bin", std::string(3 * 4096, 'z'));
  run([&] {
    const firmware* fw = nullptr;
    ASSERT_EQ(request_firmware(&fw, "big.bin", nullptr), 0);
    // This first round takes whatever the allocator and the page tables keep for good. Only then
    // is the free count a baseline that the second round must return to exactly.
    release_firmware(fw);
    const uint32_t before = machine.free_pages();
    ASSERT_EQ(request_firmware(&fw, "big.bin", nullptr), 0);
    EXPECT_LT(machine.free_pages(), before);
    release_firmware(fw);
    EXPECT_EQ(machine.free_pages(), before);
  });
}

// --- Objects and devices ------------------------------------------------------

std::vector<std::string>* g_log;
// Reads the name while the device is being released, so the name has to outlive the call of the
// release function.
void log_release(device* dev) { g_log->push_back(std::string("release ") + dev_name(dev)); }
// The data pointer is the text to log. The tests pass string literals, which stay valid however
// late the action runs.
void log_action(void* data) { g_log->push_back(static_cast<const char*>(data)); }

TEST_F(Devices, last_put_releases_resources_then_the_device_then_its_parent) {
  // Release functions write here through g_log, so the log must outlive each device that may still
  // be released.
  std::vector<std::string> log;
  g_log = &log;
  run([&] {
    device parent{}, child{};
    device_initialize(&parent);
    // The two devices are named in the two possible ways: the parent by dev_set_name, the child by
    // init_name, which device_add turns into the real name and then clears.
    ASSERT_EQ(dev_set_name(&parent, "parent"), 0);
    parent.release = log_release;
    ASSERT_EQ(device_add(&parent), 0);
    device_initialize(&child);
    child.init_name = "child";
    child.parent = &parent;
    child.release = log_release;
    ASSERT_EQ(device_add(&child), 0);
    EXPECT_STREQ(dev_name(&child), "child");
    EXPECT_EQ(child.init_name, nullptr);
    // One reference from device_initialize and one taken by the child when it was added.
    EXPECT_EQ(kref_read(&parent.kobj.kref), 2u);
    ASSERT_EQ(devm_add_action(&child, log_action, (void*)"first"), 0);
    ASSERT_EQ(devm_add_action(&child, log_action, (void*)"second"), 0);
    put_device(&parent);  // only the child's reference is left
    EXPECT_TRUE(log.empty());
    put_device(&child);
    // The child's last put starts the whole chain: its managed actions run newest first, then its
    // own release function, and only then is the reference on the parent dropped, which was the
    // parent's last.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "release child", "release parent"}));
  });
  EXPECT_EQ(count_of(machine.board(), "WARNING"), 0u) << machine.board();
}

// Unregistering drops the parent's reference once, not again at release.
TEST_F(Devices, unregistering_a_child_drops_its_parent_once) {
  std::vector<std::string> log;
  g_log = &log;
  run([&] {
    device parent{}, child{};
    device_initialize(&parent);
    parent.init_name = "parent";
    parent.release = log_release;
    device_add(&parent);
    device_initialize(&child);
    child.parent = &parent;
    child.release = log_release;
    device_add(&child);
    EXPECT_EQ(kref_read(&parent.kobj.kref), 2u);
    // The child has just its initial reference, so unregistering also releases it: the log holds
    // one entry and the parent is back from 2 references to 1. A second drop at release would have
    // taken the parent along, and the log would already hold two.
    device_unregister(&child);
    EXPECT_EQ(kref_read(&parent.kobj.kref), 1u);
    EXPECT_EQ(log.size(), 1u);
    put_device(&parent);
    EXPECT_EQ(log.size(), 2u);
  });
  EXPECT_EQ(count_of(machine.board(), "WARNING"), 0u) << machine.board();
}

TEST_F(Devices, unnamed_device_is_named_after_its_address_and_put_below_zero_releases_nothing) {
  std::vector<std::string> log;
  g_log = &log;
  run([&] {
    device dev{};
    dev.release = log_release;
    ASSERT_EQ(device_register(&dev), 0);
    char want[40];
    // The expected name is built with the kernel's own snprintf, since the standard library may
    // print %p in another form.
    orv::snprintf(want, sizeof(want), "dev%p", static_cast<void*>(&dev));
    EXPECT_STREQ(dev_name(&dev), want);
    EXPECT_STREQ(dev_driver_string(&dev), "");
    put_device(&dev);
    EXPECT_EQ(log.size(), 1u);
    kobject k{};
    kobject_init(&k, nullptr);
    // This put takes the count from 1 to 0. The object has no type, so there is no release
    // function to call.
    kobject_put(&k);
    kobject_put(&k);  // below zero: reported, nothing released
    EXPECT_EQ(get_device(nullptr), nullptr);
    kobject* dyn = kobject_create_and_add("dyn", nullptr);
    ASSERT_NE(dyn, nullptr);
    EXPECT_STREQ(dyn->name, "dyn");
    kobject_put(dyn);
  });
  EXPECT_EQ(log.size(), 1u);
  // The put below zero shows up on the board as a refcount_t message.
  EXPECT_GE(count_of(machine.board(), "refcount_t"), 1u) << machine.board();
}

// Naming and adding a kernel object: the name is formatted (a new name
// replaces the old), adding takes a reference on the parent that the
// child's release gives back, and the object counts as added.
TEST_F(Devices, an_added_object_is_named_and_holds_its_parent) {
  run([&] {
    kobject* parent = kobject_create_and_add("parent", nullptr);
    ASSERT_NE(parent, nullptr);
    // Read rather than assumed, so the checks below test only the change that adding and releasing
    // the child makes.
    const unsigned before = kref_read(&parent->kref);
    kobject child_obj{};   // no type: its release frees only the name
    kobject* child = &child_obj;
    kobject_init(child, nullptr);
    ASSERT_EQ(kobject_set_name(child, "first-%d", 1), 0);
    EXPECT_STREQ(child->name, "first-1");
    // The name is formatted from the arguments, giving "card2-DP" in place of "first-1".
    ASSERT_EQ(kobject_add(child, parent, "card%u-%s", 2u, "DP"), 0);
    EXPECT_STREQ(child->name, "card2-DP");
    EXPECT_EQ(child->parent, parent);
    EXPECT_TRUE(child->state & KOBJ_STATE_ADDED);
    EXPECT_EQ(kref_read(&parent->kref), before + 1);
    kobject* plain = kobject_create_and_add("plain", nullptr);
    ASSERT_EQ(kobject_add(plain, nullptr, nullptr), 0);   // no name given: the old one stays
    EXPECT_STREQ(plain->name, "plain");
    kobject_put(plain);
    // Gives back the parent's reference as well. The parent is still held by its creator, so its
    // count can be read on the next line.
    kobject_put(child);
    EXPECT_EQ(kref_read(&parent->kref), before);
    kobject_put(parent);
  });
  EXPECT_EQ(count_of(machine.board(), "refcount_t"), 0u) << machine.board();
}

// --- Managed resources --------------------------------------------------------

TEST_F(Devices, resources_go_last_added_first_with_nested_groups) {
  std::vector<std::string> log;
  g_log = &log;
  run([&] {
    device dev{};
    device_initialize(&dev);
    dev_set_name(&dev, "d");
    // The return value is the number of resources released, 0 for a device that has none.
    EXPECT_EQ(devres_release_all(&dev), 0);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"a"), 0);
    // With no id given, the group gets one of its own, which is the returned value.
    void* outer = devres_open_group(&dev, nullptr, GFP_KERNEL);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"b"), 0);
    // An id chosen by the caller comes back unchanged. Any distinct address will do, here that of
    // the log.
    void* inner = devres_open_group(&dev, (void*)&log, GFP_KERNEL);
    EXPECT_EQ(inner, (void*)&log);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"c"), 0);
    devres_close_group(&dev, inner);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"d"), 0);
    // Releasing the closed inner group touches only what lies between its markers.
    void* g2 = devres_open_group(&dev, nullptr, GFP_KERNEL);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"e"), 0);
    devres_close_group(&dev, g2);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"f"), 0);
    // The list is now a, outer opened, b, inner group with c, d, group g2 with e, f. Only e lies
    // inside g2, and the group's markers are not counted, hence 1.
    EXPECT_EQ(devres_release_group(&dev, g2), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"e"}));
    log.clear();
    // The open outer group takes everything since it was opened, inner group included.
    EXPECT_EQ(devres_release_group(&dev, nullptr), 4);
    // A null id picks the group that is still open, the outer one. It reaches from its opening to
    // the newest resource, so f goes although it was added after g2 was released, while a, older
    // than the group, stays.
    EXPECT_EQ(log, (std::vector<std::string>{"f", "d", "c", "b"}));
    log.clear();
    void* blocks[3];
    for (void*& b : blocks) b = devm_kmalloc(&dev, 40, GFP_KERNEL);
    EXPECT_EQ(devres_find(&dev, nullptr, nullptr, nullptr), nullptr);
    // The three blocks and action a, which is the only one of them that logs.
    EXPECT_EQ(devres_release_all(&dev), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(devres_release_all(&dev), 0);
  });
  EXPECT_EQ(count_of(machine.board(), "WARNING"), 0u) << machine.board();
}

TEST_F(Devices, managed_blocks_resize_in_place_and_free_every_page) {
  std::vector<std::string> log;
  g_log = &log;
  run([&] {
    device dev{};
    device_initialize(&dev);
    auto* a = static_cast<char*>(devm_kmalloc(&dev, 100, GFP_KERNEL));
    memset(a, 'x', 100);
    EXPECT_EQ(devm_add_action(&dev, log_action, (void*)"after a"), 0);
    // Shrinking leaves the block where it is.
    EXPECT_EQ(devm_krealloc(&dev, a, 50, GFP_KERNEL), a);
    // Growing past the block's size moves it, and a must not be used afterwards. The original 100
    // bytes are carried over, not just the 50 last asked for.
    auto* b = static_cast<char*>(devm_krealloc(&dev, a, 3000, GFP_KERNEL));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(std::string(b, 100), std::string(100, 'x'));
    // A request for zero bytes gives a marker, not memory. It adds nothing to the device's list,
    // and freeing it is accepted without a warning.
    EXPECT_EQ(devm_kmalloc(&dev, 0, GFP_KERNEL), ZERO_SIZE_PTR);
    devm_kfree(&dev, ZERO_SIZE_PTR);
    const uint32_t before = pages_not_in_use(machine);
    unsigned long pages = devm_get_free_pages(&dev, GFP_KERNEL, 2);
    ASSERT_NE(pages, 0u);
    // Order 2 means 2^2 = 4 pages. The record that tracks them may need a fresh class page, which
    // this count does not see.
    EXPECT_EQ(pages_not_in_use(machine), before - 4);
    // 70000 bits are 8750 bytes, so the bitmap spans more than two pages.
    unsigned long* bits = devm_bitmap_zalloc(&dev, 70000, GFP_KERNEL);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[1000], 0u);
    EXPECT_NE(__devm_alloc_percpu(&dev, 64, 8), nullptr);
    // b took a's place: it goes after the action added later.
    EXPECT_EQ(devres_release_all(&dev), 5);
    // The five released are b, the action, the pages, the bitmap and the per-CPU block.
    EXPECT_EQ(log, (std::vector<std::string>{"after a"}));
    EXPECT_EQ(pages_not_in_use(machine), before);
    device other{};
    device_initialize(&other);
    void* mine = devm_kmalloc(&dev, 8, GFP_KERNEL);
    devm_kfree(&other, mine);  // not other's: a warning, nothing freed
    devm_kfree(&dev, mine);
    // Zeroed but never initialised, so it has no valid resource list: the release refuses with -19
    // (ENODEV) and a warning.
    device raw{};
    EXPECT_EQ(devres_release_all(&raw), -19);
  });
  // One warning for freeing through the wrong device and one for the uninitialised device.
  EXPECT_EQ(count_of(machine.board(), "WARNING"), 2u) << machine.board();
}

// Typed resources found by their release function and a match: a get that
// finds one frees the newcomer, a release runs the function once, the walk
// goes newest first, and dropping a group's markers keeps its resources.
std::vector<int>* g_released = nullptr;
// Records the value, so released shows which resources went, in what order and how often.
void release_int(device*, void* res) { g_released->push_back(*static_cast<int*>(res)); }
// Does nothing itself. It is a second release function, by which lookups must tell apart resources
// that hold equal values.
void release_other(device*, void*) {}
// Nonzero means a match, as the devres searches expect.
int match_value(device*, void* res, void* want) { return *static_cast<int*>(res) == *static_cast<int*>(want); }
// The result belongs to no device until devres_add or devres_get puts it on a list. It is null
// when the allocation fails.
void* new_int(dr_release_t release, int v) {
  auto* p = static_cast<int*>(devres_alloc(release, sizeof(int), GFP_KERNEL));
  if (p) *p = v;
  return p;
}

TEST_F(Devices, typed_resources_are_got_once_released_by_match_and_walked_newest_first) {
  std::vector<int> released;
  g_released = &released;
  run([&] {
    device dev{};
    device_initialize(&dev);
    const uint32_t before = pages_not_in_use(machine);
    // Every block given back: the allocator's classes end as they began
    // (a first round on another device carves the class pages they need).
    device warm{};
    device_initialize(&warm);
    for (int i = 0; i < 8; ++i) devres_add(&warm, new_int(release_other, i));
    // The inner call runs first, so a group is opened and closed at once. This lets the classes
    // that hold group markers carve their pages too.
    devres_close_group(&warm, devres_open_group(&warm, nullptr, GFP_KERNEL));
    EXPECT_EQ(devres_release_all(&warm), 8);
    uint32_t pages0[KMALLOC_CLASSES], free0[KMALLOC_CLASSES], pages1[KMALLOC_CLASSES], free1[KMALLOC_CLASSES];
    // The baseline is taken after the warm-up, so from here on a class that ends with fewer free
    // objects means a block was lost.
    kmalloc_class_usage(pages0, free0);
    for (int v : {1, 2, 3}) devres_add(&dev, new_int(release_int, v));
    // The same value as one of the release_int resources, under the other release function. The
    // searches below must not mix the two up.
    devres_add(&dev, new_int(release_other, 2));
    // Get: an existing match is answered and the new one given back.
    int two = 2, nine = 9;
    // The value 20 plays no part in the search, which looks for 2. Since a 2 exists, devres_get
    // frees this block, and fresh must not be used again. Its release function does not run, as
    // released later holds no 20.
    void* fresh = new_int(release_int, 20);
    EXPECT_EQ(*static_cast<int*>(devres_get(&dev, fresh, match_value, &two)), 2);
    // Nothing matches 9, so this block itself joins the list and is returned.
    void* kept = new_int(release_int, 9);
    EXPECT_EQ(devres_get(&dev, kept, match_value, &nine), kept);
    // The walk: newest first, only this release function, only matches.
    std::vector<int> seen;
    // The unary plus turns the lambda into a plain function pointer. It can therefore capture
    // nothing, and the vector travels through the last argument.
    auto note = +[](device*, void* res, void* out) { static_cast<std::vector<int>*>(out)->push_back(*static_cast<int*>(res)); };
    devres_for_each_res(&dev, release_int, nullptr, nullptr, note, &seen);
    EXPECT_EQ(seen, (std::vector<int>{9, 3, 2, 1}));
    seen.clear();
    devres_for_each_res(&dev, release_other, nullptr, nullptr, note, &seen);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    seen.clear();
    devres_for_each_res(&dev, release_int, match_value, &two, note, &seen);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    devres_for_each_res(&dev, release_int, nullptr, nullptr, nullptr, nullptr);   // no function: nothing
    // Release: the function runs once, the resource leaves the list.
    EXPECT_EQ(devres_release(&dev, release_int, match_value, &two), 0);
    EXPECT_EQ(released, (std::vector<int>{2}));
    // The only match is gone, so a second release finds nothing and does not run the function
    // again.
    EXPECT_EQ(devres_release(&dev, release_int, match_value, &two), -ENOENT);
    EXPECT_EQ(released, (std::vector<int>{2}));
    // The equal value under release_other was left alone by the release above.
    EXPECT_EQ(devres_find(&dev, release_other, match_value, &two) != nullptr, true);
    // A removed group keeps its resources: they go with the rest.
    void* grp = devres_open_group(&dev, nullptr, GFP_KERNEL);
    devres_add(&dev, new_int(release_int, 7));
    devres_close_group(&dev, grp);
    devres_remove_group(&dev, grp);
    EXPECT_EQ(devres_release_group(&dev, grp), 0);   // no longer a group: a warning
    released.clear();
    EXPECT_EQ(devres_release_all(&dev), 5);
    // Newest first: 7 from the dissolved group, then 9, 3 and 1. The fifth resource is
    // release_other's 2, which records nothing.
    EXPECT_EQ(released, (std::vector<int>{7, 9, 3, 1}));
    EXPECT_EQ(pages_not_in_use(machine), before);
    kmalloc_class_usage(pages1, free1);
    // Equal page and free-object counts prove that each block went back, including the one
    // devres_get freed and the group's markers.
    EXPECT_TRUE(std::equal(pages0, pages0 + KMALLOC_CLASSES, pages1));
    EXPECT_TRUE(std::equal(free0, free0 + KMALLOC_CLASSES, free1)) << "a block was not given back";
  });
  EXPECT_EQ(count_of(machine.board(), "WARNING"), 1u) << machine.board();
}

// Managed strings: copies that live until the device releases them.
TEST_F(Devices, managed_strings_are_copies_released_with_the_device) {
  run([&] {
    device dev{};
    device_initialize(&dev);
    char src[] = "gpu0";
    char* dup = devm_kstrdup(&dev, src, GFP_KERNEL);
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, src);
    // Changing the source after the copy shows that the two share no memory.
    src[0] = 'x';
    EXPECT_STREQ(dup, "gpu0");
    // A null source gives null and adds no resource, which is why the total below is 4.
    EXPECT_EQ(devm_kstrdup(&dev, nullptr, GFP_KERNEL), nullptr);
    char* f = devm_kasprintf(&dev, GFP_KERNEL, "%s-%04x:%d", "card", 0x1a2, -3);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f, "card-01a2:-3");
    // With its brackets the formatted text is 302 characters long, and it must come back uncut.
    const std::string wide(300, 'w');
    char* big = devm_kasprintf(&dev, GFP_KERNEL, "<%s>", wide.c_str());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(std::string(big), "<" + wide + ">");
    char* empty = devm_kasprintf(&dev, GFP_KERNEL, "%s", "");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(devres_release_all(&dev), 4);
  });
}

// --- Stubs --------------------------------------------------------------------

TEST_F(Devices, stubbed_interfaces_give_their_fixed_answers) {
  run([] {
    // The negative answers in this test are Linux error numbers: -24 EMFILE, -38 ENOSYS, -19
    // ENODEV and -29 ESPIPE.
    EXPECT_EQ(get_unused_fd_flags(0), -24);
    EXPECT_EQ(PTR_ERR(anon_inode_getfile("x", nullptr, nullptr, 0)), -38);
    EXPECT_EQ(PTR_ERR(alloc_file_pseudo(nullptr, nullptr, "dmabuf", 0, nullptr)), -38);
    EXPECT_EQ(PTR_ERR(kern_mount(nullptr)), -38);
    EXPECT_EQ(fget(3), nullptr);
    EXPECT_EQ(fdget(3).f, nullptr);
    EXPECT_EQ(PTR_ERR(hwmon_device_register_with_info(nullptr, "zeduve", nullptr, nullptr, nullptr)), -19);
    EXPECT_EQ(drm_get_panel_orientation_quirk(1920, 1080), -1);
    EXPECT_EQ(vmf_insert_pfn_prot(nullptr, 0, 0, 0), 2);
    EXPECT_EQ(vm_get_page_prot(0), 7u);
    EXPECT_EQ(no_llseek(nullptr, 5, 0), -29);
    file f{};
    f.f_pos = 77;
    // The requested offset 5 is ignored and the current position is returned.
    EXPECT_EQ(noop_llseek(&f, 5, 0), 77);
    EXPECT_EQ(device_create_file(nullptr, nullptr), 0);
    EXPECT_EQ(bus_find_device(nullptr, nullptr, nullptr, nullptr), nullptr);
    // Rounds up to a multiple of 100: 200 already is one and stays, 201 becomes 300.
    EXPECT_EQ(round_jiffies(200), 200u);
    EXPECT_EQ(round_jiffies(201), 300u);
    int runs = 0;
    // Bit 0 selects the first CPU, where the function runs. The second call's mask, 2, selects
    // only the next CPU, and there it does not run, so the counter stays at 1.
    unsigned long mask = 1;
    on_each_cpu_cond_mask(nullptr, [](void* p) { ++*static_cast<int*>(p); }, &runs, true, &mask);
    mask = 2;
    on_each_cpu_cond_mask(nullptr, [](void* p) { ++*static_cast<int*>(p); }, &runs, true, &mask);
    EXPECT_EQ(runs, 1);
    device_class* cls = class_create(nullptr, "drm");
    ASSERT_FALSE(IS_ERR(cls));
    EXPECT_STREQ(cls->name, "drm");
    class_destroy(cls);
    // An error pointer is accepted and ignored, so a caller can hand over the result of a failed
    // class_create.
    class_destroy(ERR_PTR<device_class>(-12));
  });
}

TEST_F(Devices, backlight_lives_until_its_device_goes) {
  run([] {
    backlight_device* bd = backlight_device_register("bl0", nullptr, (void*)0x1234, nullptr, nullptr);
    ASSERT_FALSE(IS_ERR(bd));
    // Registered without properties, the device starts with them zeroed.
    EXPECT_EQ(bd->props.max_brightness, 0);
    EXPECT_STREQ(dev_name(&bd->dev), "bl0");
    EXPECT_EQ(bl_get_data(bd), (void*)0x1234);
    backlight_device_unregister(ERR_PTR<backlight_device>(-12));
    device owner{};
    device_initialize(&owner);
    backlight_properties props{};
    props.max_brightness = 255;
    backlight_device* managed = devm_backlight_device_register(&owner, "bl1", nullptr, nullptr, nullptr, &props);
    ASSERT_FALSE(IS_ERR(managed));
    EXPECT_EQ(managed->props.max_brightness, 255);
    // The managed backlight is a single resource of its owner and goes with it. bd has no owner
    // and is unregistered by hand.
    EXPECT_EQ(devres_release_all(&owner), 1);
    backlight_device_unregister(bd);
  });
}

// --- Memory-backed files -------------------------------------------------------

TEST_F(Devices, memory_backed_file_keeps_every_byte_and_leaks_no_page) {
  run([&] {
    // A first round takes what stays for good (page records, XArray nodes' class pages).
    file* warm = shmem_file_setup("", 0x10000, 0);
    // 0x10000 bytes are 16 pages. Each read brings a page into the file and takes a reference,
    // which is put at once.
    for (unsigned long i = 0; i < 16; ++i) put_page(shmem_read_mapping_page(warm->f_mapping, i));
    fput(warm);
    const uint32_t before = pages_not_in_use(machine);
    file* f = shmem_file_setup("", 0x10000, 0);
    ASSERT_FALSE(IS_ERR(f));
    address_space* mapping = f->f_mapping;
    page* p3 = shmem_read_mapping_page(mapping, 3);
    ASSERT_FALSE(IS_ERR(p3));
    auto* v = static_cast<unsigned char*>(kmap(p3));
    bool zero = true;
    for (int i = 0; i < 4096; ++i) zero &= v[i] == 0;
    EXPECT_TRUE(zero);
    kunmap(p3);
    // One reference is the page cache's, the other ours. Reading the same index again returns the
    // same page and adds a third, so two puts follow.
    EXPECT_EQ(p3->refcount, 2);
    EXPECT_EQ(shmem_read_mapping_page(mapping, 3), p3);
    EXPECT_EQ(p3->refcount, 3);
    put_page(p3);
    put_page(p3);
    // Write a pattern over 16 pages through write begin/end.
    for (unsigned long i = 0; i < 16; ++i) {
      page* pg = nullptr;
      void* priv = nullptr;
      ASSERT_EQ(shmem_write_begin(f, mapping, i * 4096, 4096, 0, &pg, &priv), 0);
      auto* d = static_cast<unsigned char*>(kmap(pg));
      // The factor 31 starts each of the 16 pages at a different byte value, so a page stored
      // under the wrong index is noticed as well as a damaged one.
      for (int b = 0; b < 4096; ++b) d[b] = static_cast<unsigned char>(i * 31 + b);
      kunmap(pg);
      EXPECT_EQ(shmem_write_end(f, mapping, i * 4096, 4096, 4096, pg, priv), 4096);
    }
    EXPECT_EQ(mapping->nrpages, 16u);
    page* pg = nullptr;
    void* priv = nullptr;
    // 8190 is 4094 bytes into page 1, and the write ends at 8290, inside the file, so the size
    // must not change. No byte is written through the page here, which keeps the pattern intact
    // for the check below.
    ASSERT_EQ(shmem_write_begin(f, mapping, 8190, 100, 0, &pg, &priv), 0);
    shmem_write_end(f, mapping, 8190, 100, 100, pg, priv);
    EXPECT_EQ(f->f_inode->i_size, 0x10000);
    // Clearing the dirty mark reports whether it was set: true after the write, false the second
    // time.
    EXPECT_TRUE(clear_page_dirty_for_io(pg));
    EXPECT_FALSE(clear_page_dirty_for_io(pg));
    size_t wrong = 0;
    for (unsigned long i = 0; i < 16; ++i) {
      // With no flags this only looks a page up and takes a reference. It does not create a
      // missing page, as index 40 shows further down.
      page* r = pagecache_get_page(mapping, i, 0, 0);
      ASSERT_NE(r, nullptr);
      auto* d = static_cast<unsigned char*>(kmap(r));
      for (int b = 0; b < 4096; ++b) wrong += d[b] != static_cast<unsigned char>(i * 31 + b);
      kunmap(r);
      put_page(r);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(pagecache_get_page(mapping, 40, 0, 0), nullptr);
    // The end is the last byte of the range, so 0 to 4094 misses byte 4095 and page 0 is not
    // wholly covered.
    shmem_truncate_range(f->f_inode, 0, 4094);  // no whole page
    EXPECT_EQ(mapping->nrpages, 16u);
    // An end of -1 reaches to the end of the file. The start lies inside page 0, so pages 1 to 15
    // are dropped.
    shmem_truncate_range(f->f_inode, 100, -1);  // keeps page 0 only
    EXPECT_EQ(mapping->nrpages, 1u);
    page* kept = pagecache_get_page(mapping, 0, 0, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->refcount, 2);  // the page cache's and ours
    put_page(kept);
    fput(f);
    EXPECT_EQ(pages_not_in_use(machine), before);
  });
}

TEST_F(Devices, growing_write_sets_the_size_and_pinned_fs_counts) {
  run([] {
    file* f = shmem_file_setup("", 0, 0);
    page* pg = nullptr;
    void* priv = nullptr;
    ASSERT_EQ(shmem_write_begin(f, f->f_mapping, 8190, 100, 0, &pg, &priv), 0);
    shmem_write_end(f, f->f_mapping, 8190, 100, 100, pg, priv);
    // The file began empty, so the write's end gives the size: 8190 + 100 = 8290.
    EXPECT_EQ(f->f_inode->i_size, 8290);
    EXPECT_TRUE(pg->flags & PG_dirty);
    fput(f);
    vfsmount* mnt = nullptr;
    int count = 0;
    // The first pin sets mnt, the second returns the same mount and only raises the count.
    ASSERT_EQ(simple_pin_fs(nullptr, &mnt, &count), 0);
    vfsmount* first = mnt;
    ASSERT_EQ(simple_pin_fs(nullptr, &mnt, &count), 0);
    EXPECT_EQ(mnt, first);
    EXPECT_EQ(count, 2);
    // The count falls from 2 to 1 and the mount stays. The release after it brings the count to 0
    // and clears the pointer.
    simple_release_fs(&mnt, &count);
    EXPECT_EQ(mnt, first);
    simple_release_fs(&mnt, &count);
    EXPECT_EQ(mnt, nullptr);
  });
}

// --- Scenario ------------------------------------------------------------------

TEST(DevicesScenario, boot_with_f_option_loads_firmware_from_that_folder_only) {
  orvtest::Machine m;
  m.write_file("/custom/fw/zeduve/a.bin", "custom");
  m.write_file(std::string(kGpuFw) + "/zeduve/b.bin", "default");
  // The folder follows -f without a space. The second option begins with the same two characters
  // and must not be taken for another folder.
  m.boot("-f/custom/fw -force");
  m.run_program([] {
    const firmware* fw = nullptr;
    ASSERT_EQ(request_firmware(&fw, "zeduve/a.bin", nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fw->data), fw->size), "custom");
    release_firmware(fw);
    // b.bin exists, but only in a default folder, which is not searched while the option is set.
    EXPECT_EQ(request_firmware(&fw, "zeduve/b.bin", nullptr), -2);
  });
  EXPECT_EQ(count_of(m.board(), "orvdrm: firmware zeduve/b.bin not found\n"), 1u) << m.board();
  // This test has no fixture to reset the global that the boot option set.
  firmware_folder = nullptr;
}

}  // namespace
