// The host build's orvsim, beside the running test program (the tests that
// run it are built in the same folder); empty when the program's own path
// cannot be read.
#pragma once

#include <unistd.h>

#include <string>

namespace orvtest {

inline std::string orvsim_path() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "orvsim";
}

}  // namespace orvtest
