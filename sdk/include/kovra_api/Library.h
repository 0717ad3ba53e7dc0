#pragma once

#include "kovra_api/ClassDescriptor.h"
#include "kovra_api/Export.h"
#include "kovra_api/Result.h"
#include "kovra_api/String.h"

namespace kovra_api {

class Object;

// The library's class registry.
//
// Threads: Initialize, and loading or unloading a module, run in one thread while no other thread
// uses the library. Once Initialize has returned, any number of threads may each create, use and
// destroy trees of objects of their own, without locks and without a write on the per-call path
// that another thread sees:
// - a tree of objects (a document) belongs to one thread at a time; handing it to another thread
//   takes a synchronisation (a join, a mutex) between the last use in the one and the first in
//   the other;
// - a Handle, a Reference and a Configuration entry designate only objects that the same thread
//   may use (a handle read in one thread while another destroys its object is a use after free);
// - resolving a reference (ResolveAttributeValue, a Resolve... member) changes its document: it
//   builds the document's index of ids and links handles. A document is used by one thread at a
//   time, reading included, unless every thread only reads it without resolving;
// - any number of threads may at once read the descriptors and the registry; read, copy, compare
//   and turn into strings (ToString) the enumeration objects and the shared value objects; and
//   read and narrow (operator const char*) the same const String;
// - the test hooks (testing.h) are used only while no other thread uses the library.
class KOVRA_API Library {
 public:
  // The first call registers the library's own classes; every call then runs the descriptor
  // initializers of the link nodes that have not run yet, in the order the nodes were built.
  // A class whose qualified name is already registered, or whose initializer fails, is refused;
  // the others are registered all the same. The result lists every refusal.
  static Result Initialize();

  static int GetClassCount();
  static const ClassDescriptor* GetClassAt(int index);  // in registration order
  static const ClassDescriptor* FindClass(const String& qualifiedName);
  static const ClassDescriptor* FindClass(short id);

  // A new object of the named class, built by the class's factory; null when no class has that
  // name or the factory yields nothing.
  static Object* CreateObject(const String& qualifiedName);
};

}  // namespace kovra_api
