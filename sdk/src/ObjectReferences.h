#pragma once

// How Object reads, checks and stores references (ObjectReferences.cpp, which also resolves them).

#include <vector>

#include "Registry.h"
#include "kovra_api/Object.h"
#include "kovra_api/Reference.h"
#include "kovra_api/Result.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

// The "id" stored in an IdObject, or null when it has none (or an empty one): what ID references
// are matched against.
const String* StoredId(const Object* object);

// The same, found without the object's class, for what a handle keeps of an object that is being
// destroyed: a host may destroy a module's object after the module's static objects took its
// class away (at exit, the module still mapped).
const String* KeptId(const Object* object);

// The text a stored reference reads as: its own, or for a handle without one the id of its
// IdObject (the id it had when it was destroyed, for a target that is gone).
String TextOf(const Reference& reference);

// A stored reference as a reader receives it.
Reference ReadBack(const Reference& stored);

// Readies references for storing in the field: checked against an ID-reference field and for
// texts that lost their blocks (the first refused one sets the failure and false is returned), and
// without the texts the library gave their handles.
bool Storable(const ClassInfo& cls, const String& name, const FieldDescriptor& field,
              std::vector<Reference>& references, Result& failure);

}  // namespace internal
}  // namespace kovra_api
