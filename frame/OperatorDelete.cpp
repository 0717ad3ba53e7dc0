// The module's global operator delete: storage without a class-specific deallocation function
// (enumeration objects, arrays, objects deleted with a global-scope delete) goes back through the
// library's allocator. The version script keeps it inside the module.

#include <kovra_api/Allocator.h>

#include <cstddef>

void operator delete(void* pointer) noexcept { kovra_api::Allocator::deallocate(pointer); }

void operator delete(void* pointer, std::size_t) noexcept { ::operator delete(pointer); }
