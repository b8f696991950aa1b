// Interrupt domains.  There are no virtual interrupt numbers here: creating a
// domain gives an inert object that holds no mappings (so callers that treat
// "no domain" as fatal still start), and every mapping answers "nothing".
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct irq_domain;
struct irq_domain_ops;
struct irq_chip;
struct irq_desc;
struct irq_data;
struct fwnode_handle;
using irq_hw_number_t = unsigned long;
using irq_flow_handler_t = void (*)(irq_desc* desc);

// What a domain's owner supplies: map attaches a chip to a new virtual number.
struct irq_domain_ops {
  int (*map)(irq_domain* d, unsigned virq, irq_hw_number_t hw);
};
struct irq_chip {
  const char* name;
  void (*irq_mask)(irq_data* data);
  void (*irq_unmask)(irq_data* data);
};

// An inert domain of `size` entries: it keeps the operations and data it was
// given and maps nothing.  Null only when its record cannot be allocated.
irq_domain* irq_domain_create_linear(fwnode_handle* node, unsigned size, const irq_domain_ops* ops, void* host_data);
// Frees a domain from irq_domain_create_linear; null is ignored.
void irq_domain_remove(irq_domain* domain);
inline void irq_dispose_mapping(unsigned) {}
inline void irq_set_chip_and_handler_name(unsigned, irq_chip*, irq_flow_handler_t, const char*) {}
inline void handle_simple_irq(irq_desc*) {}
inline unsigned irq_create_mapping(irq_domain*, irq_hw_number_t) { return 0; }
inline irq_desc* irq_resolve_mapping(irq_domain*, irq_hw_number_t, unsigned* irq) {
  if (irq) *irq = 0;
  return nullptr;
}
inline irq_data* irq_get_irq_data(unsigned) { return nullptr; }
inline int generic_handle_irq(unsigned) { return -EINVAL; }
inline int generic_handle_domain_irq(irq_domain*, irq_hw_number_t) { return -EINVAL; }
// Nothing to check or move without virtual interrupt numbers: both agree.
inline bool irq_domain_check_msi_remap() { return true; }
inline bool irq_can_set_affinity(unsigned) { return true; }

}  // namespace orv
