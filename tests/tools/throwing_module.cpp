// A module whose one class's descriptor initializer throws: the tool lists the refusal.

#include <kovra_api/LinkNode.h>

#include <stdexcept>

namespace {

int DescribeThrowing(void*) { throw std::runtime_error("no description today"); }

kovra_api::LinkNode g_node(&DescribeThrowing, 0);

}  // namespace
