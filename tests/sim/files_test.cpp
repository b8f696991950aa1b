// The OS file system over a host folder: LoadFile and FS_Service.
#include <gtest/gtest.h>

#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {
// Drives LoadFile and FS_Service over a machine's files and checks the status, the sizes and the
// bytes left behind. fs packs its arguments into a request whose buffer and path are kernel heap
// copies, makes the call, frees both and returns the status, where 0 means success. The byte count
// of a write comes back through written. The last test lists paths in the machine's faults to make
// such calls fail.
int32_t fs(uint32_t sub, const char* path, uint64_t value, const std::string& data, uint32_t* written) {
  orv::os::fs_request r{};
  r.subfunction = sub;
  r.value_lo = uint32_t(value);
  r.value_hi = uint32_t(value >> 32);
  r.count = uint32_t(data.size());
  // One byte extra keeps the request non-zero when data is empty, as it is for the size changes.
  void* buf = KernelAlloc(uint32_t(data.size() + 1));
  memcpy(buf, data.data(), data.size());
  char* p = static_cast<char*>(KernelAlloc(256));
  strcpy(p, path);
  r.buffer = orv::os::os_addr(buf);
  r.path = orv::os::os_addr(p);
  int32_t s = FS_Service(&r, written);
  KernelFree(buf);
  KernelFree(p);
  return s;
}
}  // namespace

TEST(Files, fs_service_creates_writes_and_sets_size) {
  orvtest::Machine m;
  // Creating a file in a missing folder fails, as checked below, so this puts /var in place first.
  m.write_file("/var/placeholder", "");
  uint32_t n = 99;
  // Writing to or resizing a file that does not exist fails.
  EXPECT_NE(fs(orv::os::kFsWrite, "/var/log.txt", 0, "x", &n), 0);
  EXPECT_NE(fs(orv::os::kFsSetSize, "/var/log.txt", 0, "", &n), 0);
  EXPECT_EQ(fs(orv::os::kFsCreate, "/var/log.txt", 0, "", &n), 0);
  EXPECT_EQ(m.read_file("/var/log.txt"), "");
  EXPECT_EQ(fs(orv::os::kFsWrite, "/var/log.txt", 0, "hello ", &n), 0);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(fs(orv::os::kFsWrite, "/var/log.txt", 6, "world", &n), 0);
  EXPECT_EQ(m.read_file("/var/log.txt"), "hello world");
  // Offset 2 overwrites two bytes in place and keeps the length at 11, so a write does not
  // truncate.
  EXPECT_EQ(fs(orv::os::kFsWrite, "/var/log.txt", 2, "LL", &n), 0);
  EXPECT_EQ(m.read_file("/var/log.txt"), "heLLo world");
  EXPECT_EQ(fs(orv::os::kFsSetSize, "/var/log.txt", 0, "", &n), 0);
  EXPECT_EQ(m.read_file("/var/log.txt"), "");
  // Create truncates an existing file and writes what it is given.
  EXPECT_EQ(fs(orv::os::kFsCreate, "/var/log.txt", 0, "new", &n), 0);
  EXPECT_EQ(m.read_file("/var/log.txt"), "new");
  // A folder that does not exist, a path leaving the root, an unknown call.
  EXPECT_NE(fs(orv::os::kFsCreate, "/nowhere/x", 0, "", &n), 0);
  EXPECT_NE(fs(orv::os::kFsCreate, "/var/../../etc/x", 0, "", &n), 0);
  EXPECT_NE(fs(9, "/var/log.txt", 0, "", &n), 0);
}

TEST(Files, load_file_returns_a_heap_block_and_its_size) {
  orvtest::Machine m;
  m.write_file("/sys/drivers/firmware/zeduve/fw.bin", std::string("\x01\x02\x03", 3));
  uint32_t size = 0;
  auto* p = static_cast<uint8_t*>(LoadFile("/sys/drivers/firmware/zeduve/fw.bin", &size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(KernelFree(p), 1);
  EXPECT_EQ(LoadFile("/sys/drivers/firmware/missing.bin", &size), nullptr);
  // The failed load also cleared the 3 left by the one before, so a stale size cannot be taken for
  // a result.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(LoadFile("/sys/drivers/firmware", &size), nullptr);  // a folder
}

TEST(Files, missing_files_fault_hides_a_file) {
  orvtest::Machine m;
  m.write_file("/a/b.bin", "data");
  m.write_file("/a/log", "");
  m.faults().missing_files = {"/a/b.bin", "/a/log"};
  uint32_t size = 7, n = 0;
  EXPECT_EQ(LoadFile("/a/b.bin", &size), nullptr);
  EXPECT_NE(fs(orv::os::kFsSetSize, "/a/log", 0, "", &n), 0);
  EXPECT_NE(fs(orv::os::kFsCreate, "/a/log", 0, "", &n), 0);
  // The fault only hid the files; once it is lifted, b.bin loads with its four bytes.
  m.faults().missing_files.clear();
  void* p = LoadFile("/a/b.bin", &size);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(size, 4u);
}
