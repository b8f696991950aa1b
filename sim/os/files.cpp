// The OS file system: a host folder stands for "/".  LoadFile reads a whole
// file into a KernelAlloc block; FS_Service creates, writes and resizes files.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/os/kernel.h"

namespace sim {

namespace {
// FS_Service status codes.
constexpr int32_t kFsOk = 0;
constexpr int32_t kFsUnsupported = 2;
constexpr int32_t kFsNotFound = 5;
constexpr int32_t kFsAccessDenied = 10;
constexpr int32_t kFsDeviceError = 11;

// Returns what remove() returns, so the first entry that cannot be removed ends the nftw walk.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
}  // namespace

void Kernel::files_init() {
  // Only a folder made here is marked as owned, so files_fini never deletes one named in the
  // configuration.
  files_root = config.files_root;
  if (files_root.empty()) {
    char tmpl[] = "/tmp/orvsim-files-XXXXXX";
    if (!mkdtemp(tmpl)) fatal("cannot create a folder for the simulated file system");
    files_root = tmpl;
    files_root_owned = true;
  }
  while (files_root.size() > 1 && files_root.back() == '/') files_root.pop_back();
}

void Kernel::files_fini() {
  // FTW_DEPTH visits a folder's contents before the folder, which remove() needs to find empty;
  // FTW_PHYS removes symbolic links themselves instead of following them.
  if (files_root_owned) nftw(files_root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// An OS path is absolute and has no "." or ".." parts, so it stays inside the root.
bool Kernel::os_path_ok(const std::string& p) const {
  // Checks whole parts between slashes: "/a/../b" fails at its second part, while "/a..b" passes.
  // Empty parts, as in "//a" or after a trailing slash, are accepted.
  if (p.empty() || p[0] != '/') return false;
  size_t i = 1;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (part == "." || part == "..") return false;
    i = j + 1;
  }
  return true;
}

bool Kernel::path_missing(const std::string& p) const {
  for (const std::string& m : faults.missing_files)
    if (m == p) return true;
  return false;
}

std::string Kernel::host_path(const std::string& p) const { return files_root + p; }

}  // namespace sim

using namespace sim;

extern "C" {

void* LoadFile(const char* path, uint32_t* size) {
  Kernel& k = service();
  // Cleared before any check, so each failing return leaves a size of 0.
  if (size) *size = 0;
  if (!path) return nullptr;
  std::string os_path(path);
  if (!k.os_path_ok(os_path) || k.path_missing(os_path)) return nullptr;
  int fd = open(k.host_path(os_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // The 1 GiB limit also keeps the size within the 32 bits it is narrowed to below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x40000000) {
    close(fd);
    return nullptr;
  }
  uint32_t n = uint32_t(st.st_size);
  // kalloc(0) returns null, so an empty file gets a one-byte block and stays distinct from a
  // failure.
  void* block = k.kalloc(n ? n : 1);
  if (!block) {
    close(fd);
    return nullptr;
  }
  uint32_t got = 0;
  // read() may deliver less than asked, so it repeats; an error or an early end of file leaves got
  // below n, and the block is freed.
  while (got < n) {
    ssize_t r = read(fd, static_cast<char*>(block) + got, n - got);
    if (r <= 0) break;
    got += uint32_t(r);
  }
  close(fd);
  if (got != n) {
    k.kfree(block);
    return nullptr;
  }
  if (size) *size = n;
  // The caller owns the block (it frees it with KernelFree); not a countable
  // allocation, so it has no index.
  k.held_blocks[addr32(block)] = -1;
  return block;
}

int32_t FS_Service(orv::os::fs_request* req, uint32_t* result) {
  Kernel& k = service();
  if (result) *result = 0;
  if (!req) return kFsDeviceError;
  // A non-zero path_flag is itself the first character of a path stored inside the request; zero
  // means the path is reached through a pointer.
  const char* path = req->path_flag ? reinterpret_cast<const char*>(&req->path_flag)
                                    : ptr32<const char>(req->path);
  if (!path) return kFsNotFound;
  std::string os_path(path);
  if (!k.os_path_ok(os_path)) return kFsAccessDenied;
  std::string host = k.host_path(os_path);
  uint64_t value = uint64_t(req->value_hi) << 32 | req->value_lo;
  bool missing = k.path_missing(os_path);
  int fd = -1;
  switch (req->subfunction) {
    case orv::os::kFsCreate:
      if (missing) return kFsAccessDenied;
      fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // A new file is filled from its start, whatever offset the request carried.
      value = 0;
      break;
    case orv::os::kFsWrite:
    case orv::os::kFsSetSize:
      if (missing) return kFsNotFound;
      fd = open(host.c_str(), O_WRONLY | O_CLOEXEC);
      break;
    default: return kFsUnsupported;
  }
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kFsNotFound : kFsAccessDenied;
  int32_t status = kFsOk;
  if (req->subfunction == orv::os::kFsSetSize) {
    if (ftruncate(fd, off_t(value)) != 0) status = kFsDeviceError;
  } else if (req->count) {
    const char* data = ptr32<const char>(req->buffer);
    uint32_t done = 0;
    while (done < req->count) {
      // Each pass resumes after the bytes already written: with value 4096 and 100 bytes done, the
      // next write starts at 4196.
      ssize_t w = pwrite(fd, data + done, req->count - done, off_t(value + done));
      if (w <= 0) {
        status = kFsDeviceError;
        break;
      }
      done += uint32_t(w);
    }
    // Set on a device error too, so the caller learns how many bytes were written before it.
    if (result) *result = done;
  }
  close(fd);
  return status;
}

}  // extern "C"
