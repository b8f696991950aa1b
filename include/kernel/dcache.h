// Directory entries, as far as the formatter prints their names.  The root
// entry is its own parent.
#pragma once

namespace orv {

struct dentry {
  dentry* d_parent;
  const char* d_name;
};

}  // namespace orv
