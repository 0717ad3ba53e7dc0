#pragma once

#include <cstddef>

#include "kovra_api/Export.h"

namespace kovra_api {

// The library's memory services. Objects of the object model get their storage from the
// class-specific operator new (which yields null when no memory is left: a new-expression then
// runs no constructor); arrays and strings use allocate/deallocate. All of it is served by the
// process's global operator new and operator new[] and given back to the matching global operator
// delete, so deallocate also takes storage that came from the global operator new.
class KOVRA_API Allocator {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;
  static void operator delete[](void* pointer) noexcept;

  static void* allocate(std::size_t bytes);
  static void deallocate(void* pointer);
  static void set(void* destination, int byte, std::size_t bytes);
  static void copy(void* destination, const void* source, std::size_t bytes);
  static int compare(const void* first, const void* second, std::size_t bytes);  // 0: equal
  static void move(void* destination, const void* source, std::size_t bytes);  // ranges may overlap
};

}  // namespace kovra_api
