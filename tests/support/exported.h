#pragma once

// The module's exported member functions, reached by their linker names: for a member that its
// declaration keeps private (the copy operations), or one chosen at run time from what the
// classes register. A member function is called through a plain function pointer that takes the
// object first.

#include <dlfcn.h>

#include <new>
#include <string>

namespace test_support {

// The linker name of a member function of ns::cls. member is a name ("GetCount"), or the code of a
// special member ("C1": the complete-object constructor, "aS": operator=); parameters are the
// encoded parameter types ("v": none, "i": int, "d": double, "RKS0_": const cls&).
inline std::string MemberSymbol(const std::string& ns, const std::string& cls,
                                const std::string& member, const std::string& parameters,
                                bool isConst = false) {
  const bool special = member == "C1" || member == "aS";
  return std::string("_ZN") + (isConst ? "K" : "") + std::to_string(ns.size()) + ns +
         std::to_string(cls.size()) + cls +
         (special ? member : std::to_string(member.size()) + member) + "E" + parameters;
}

// The exported function of that name in the process, as F; null when nothing exports it.
template <class F>
F Exported(const std::string& symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, symbol.c_str()));
}

// A copy of original made by the exported copy constructor of ns::cls (private in its
// declaration), on storage from the class's own operator new as a new-expression takes it; null
// when the module exports no such constructor or no storage is left. Deleted as any object.
template <class T>
T* ExportedCopy(const std::string& ns, const std::string& cls, const T& original) {
  const auto construct = Exported<void (*)(T*, const T&)>(MemberSymbol(ns, cls, "C1", "RKS0_"));
  if (construct == nullptr) return nullptr;
  void* storage = T::operator new(sizeof(T));
  if (storage == nullptr) return nullptr;
  construct(static_cast<T*>(storage), original);
  return std::launder(static_cast<T*>(storage));
}

// What the exported copy assignment of ns::cls returns for target = original; null when the
// module exports none.
template <class T>
T* ExportedAssign(const std::string& ns, const std::string& cls, T& target, const T& original) {
  const auto assign = Exported<T& (*)(T*, const T&)>(MemberSymbol(ns, cls, "aS", "RKS0_"));
  return assign == nullptr ? nullptr : &assign(&target, original);
}

}  // namespace test_support
