// A readable page followed by one that faults on any access: text placed at
// the very end of the first page shows a read past its end as a crash, in
// every build (the sanitizers are not needed to see it).
#pragma once

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

class guard_page {
 public:
  guard_page() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      ADD_FAILURE() << "no pages for the guard";
      return;
    }
    base_ = static_cast<char*>(p);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) ADD_FAILURE() << "guard page not protected";
  }
  ~guard_page() {
    if (base_) munmap(base_, 2 * page_);
  }
  guard_page(const guard_page&) = delete;
  guard_page& operator=(const guard_page&) = delete;

  // Copies text and its NUL so that the NUL is the last readable byte.
  const char* at_end(const char* text) {
    size_t n = strlen(text) + 1;
    char* dst = base_ + page_ - n;
    memcpy(dst, text, n);
    return dst;
  }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
};
