// A printer that collects what is printed into a string, for tests.
#pragma once

#include <string>

#include "include/drm/drm_print.h"

namespace drmtest {

struct capture {
  std::string text;
  orv::drm_printer printer{.printfn = output, .puts = nullptr, .arg = this, .prefix = nullptr};

  static void output(orv::drm_printer* p, orv::va_format* vaf) {
    char buf[1024];
    orv::snprintf(buf, sizeof(buf), "%pV", vaf);
    static_cast<capture*>(p->arg)->text += buf;
  }
};

}  // namespace drmtest
