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
  // A class is refused when its initializer fails or throws (the exception ends there), when it
  // registers a field kind that is none (Constants.h: the kind codes, and enumeration ids from
  // kovraFirstEnumFieldKind on), when its bases lead back to it, or when its qualified name is
  // registered already; the others are registered all the same. A refused class's id variable
  // reads kovraClassUnregistered. A node refused for its name runs again on a later call once
  // the class of that name has gone (the module that had it unloaded). The result lists every
  // refusal.
  //
  // An initializer may call Initialize (to have its base registered first): the class being
  // described keeps its id, and the nested call registers the nodes after it. Called from a
  // make function, Initialize answers an error and changes nothing.
  static Result Initialize();

  static int GetClassCount();
  static const ClassDescriptor* GetClassAt(int index);  // in registration order
  static const ClassDescriptor* FindClass(const String& qualifiedName);
  static const ClassDescriptor* FindClass(short id);

  // A new object of the named class, built by the class's factory; null when no class has that
  // name or the factory yields nothing, or something else than a new object (no owner, no
  // children) of that class or of one sharing its factory (an alias's): a new object of another
  // class is then destroyed, any other left where it is.
  static Object* CreateObject(const String& qualifiedName);
};

}  // namespace kovra_api
