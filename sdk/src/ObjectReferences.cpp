// Object's references: how they read back, which targets an ID-reference field takes, and how
// they are resolved.

#include "ObjectReferences.h"

#include <new>
#include <string_view>
#include <vector>

#include "Access.h"
#include "ClassData.h"
#include "IdIndex.h"
#include "ObjectCalls.h"
#include "kovra60/LibraryClasses.h"

namespace kovra_api {
namespace internal {

namespace {

const String* IdUnder(const ClassData& data, const FieldDescriptor* field) {
  const auto* id = field != nullptr ? data.Find(field) : nullptr;
  const String* text = id != nullptr ? std::get_if<String>(id) : nullptr;
  return text != nullptr && !text->IsEmpty() ? text : nullptr;
}

}  // namespace

const String* StoredId(const Object* object) {
  if (dynamic_cast<const kovra60::IdObject*>(object) == nullptr) return nullptr;
  const ClassData* data = object->GetImplementation();
  if (data->cls == nullptr) return nullptr;
  const FieldInfo* info = data->cls->FindField(u"id");
  return IdUnder(*data, info != nullptr ? info->field : nullptr);
}

// Every class derived from IdObject files its id under IdObject's own field, and the library's
// classes stay registered for good (IdObject is the first of them). The field is found in
// IdObject's descriptor, not its lookup tables, which may still have to be built: a destruction
// takes no block.
const String* KeptId(const Object* object) {
  if (dynamic_cast<const kovra60::IdObject*>(object) == nullptr) return nullptr;
  const auto& library = TheRegistry().library;
  if (library.empty()) return nullptr;
  const ClassDescriptor& idObject = *library.front()->descriptor;
  for (int i = 0; i < idObject.GetFieldCount(); ++i) {
    const FieldDescriptor& field = idObject.GetField(i);
    if (View(field.GetName()) == u"id") return IdUnder(*object->GetImplementation(), &field);
  }
  return nullptr;
}

namespace {

// The text a stored reference reads as, its target known.
String TextWith(const Reference& reference, const Object* target) {
  if (target == nullptr) return reference.GetString();
  const String& text = ReferenceAccess::Text(reference);
  if (!text.IsEmpty() && !ReferenceAccess::TextOfTarget(reference)) return text;
  const String* id = StoredId(target);
  return id != nullptr ? *id : text;
}

}  // namespace

String TextOf(const Reference& reference) {
  return TextWith(reference, ReferenceAccess::Target(reference));
}

// A live handle comes back with its target's id as the library's text; a handle whose target is
// gone comes back as the text it reads as, without an object.
Reference ReadBack(const Reference& stored) {
  const Object* target = ReferenceAccess::Target(stored);
  if (target == nullptr) return Reference(TextWith(stored, nullptr));
  Reference copy;
  ReferenceAccess::Assign(copy, TextWith(stored, target), ReferenceAccess::HandleOf(stored),
                          ReferenceAccess::Text(stored).IsEmpty());
  return copy;
}

namespace {

// Whether an ID-reference field takes the target: an IdObject of the field's class (or of a class
// derived from it); without a class facet any IdObject.
bool TakesTarget(const FieldDescriptor& field, const Object* target) {
  if (dynamic_cast<const kovra60::IdObject*>(target) == nullptr) return false;
  const ClassInfo* cls = target->GetImplementation()->cls;
  if (!field.HasClass()) return true;
  return cls != nullptr && cls->IsOrDerivesFrom(View(field.GetClass()));
}

Result WrongTarget(const ClassInfo& cls, const String& name, const FieldDescriptor& field,
                   const Object* target) {
  const ClassInfo* targetClass = target->GetImplementation()->cls;
  const std::string takes = field.HasClass() ? Quoted(field.GetClass()) : std::string("IdObject");
  const std::string given =
      dynamic_cast<const kovra60::IdObject*>(target) == nullptr && targetClass != nullptr
          ? ClassName(targetClass) + " (no IdObject)"
          : ClassName(targetClass);
  return Failure(kovraErrorWrongTarget, ClassName(&cls) + " field " + Quoted(name) +
                                            " takes objects of " + takes + ", not " + given);
}

}  // namespace

// Without the library's texts each stored handle keeps following its object.
bool Storable(const ClassInfo& cls, const String& name, const FieldDescriptor& field,
              std::vector<Reference>& references, Result& failure) {
  const bool idKind = IsIdKind(field);
  for (Reference& reference : references) {
    if (StringAccess::Lost(ReferenceAccess::Text(reference))) {
      failure = NoMemory(cls, name);
      return false;
    }
    const Object* target = ReferenceAccess::Target(reference);
    if (idKind && target != nullptr && !TakesTarget(field, target)) {
      failure = WrongTarget(cls, name, field, target);
      return false;
    }
    ReferenceAccess::DropTextOfTarget(reference);
  }
  return true;
}

namespace {

// --- Resolution

Object* Target(Object& from, const Reference& reference, bool idKind,
               Configuration* configuration) {
  if (Object* object = ReferenceAccess::Target(reference)) return object;
  const String text = TextOf(reference);
  if (text.IsEmpty()) return nullptr;
  if (idKind) return FindById(&from, View(text));
  if (configuration != nullptr) {
    if (Object* object = configuration->Resolve(text)) return object;
  }
  const std::u16string_view uri = View(text);
  if (uri.size() > 1 && uri[0] == u'#') {
    return FindById(&from, uri.substr(1));
  }
  return nullptr;
}

// A resolved reference: the stored text (or the target's id) with a handle on the object found.
void AssignResolved(Reference& resolved, const Reference& stored, Object* object) {
  if (object != nullptr && object == ReferenceAccess::Target(stored)) {
    ReferenceAccess::Assign(resolved, TextOf(stored), ReferenceAccess::HandleOf(stored),
                            ReferenceAccess::Text(stored).IsEmpty());
  } else {
    ReferenceAccess::Assign(resolved, TextOf(stored), ReferenceAccess::HandleOn(object), false);
  }
}

std::string Unresolved(const ClassInfo& cls, const String& name, const Reference& reference) {
  const String text = TextOf(reference);
  return ClassName(&cls) + " field " + Quoted(name) + ": cannot resolve " +
         (text.IsEmpty() ? std::string("an empty reference") : Quoted(text));
}

}  // namespace
}  // namespace internal

using internal::FieldInfo;
using internal::Shape;

Result Object::ResolveAttributeValue(const String& name, Reference& target,
                                     Configuration* configuration) {
  Result result;
  const FieldInfo* info = nullptr;
  try {
    if (internal::Logging()) internal::LogCall("ResolveAttributeValue", name, "Reference");
    info = internal::Attribute(*data_, "ResolveAttributeValue", name,
                               internal::Bit(Shape::kReference), "Reference", result);
  } catch (const std::bad_alloc&) {
    result = Result(kovraErrorOutOfMemory);
  }
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  if (stored == nullptr) return internal::NoValue(*data_->cls, name);
  try {  // a first resolution builds the index: without its blocks, the document has none
    // A configuration may be a host's, whose Resolve changes the stored values: it is given a copy.
    const Reference* reference = &std::get<Reference>(*stored);
    Reference copy;
    if (configuration != nullptr) {
      copy = *reference;
      if (StringAccess::Lost(ReferenceAccess::Text(copy))) {
        return internal::NoMemory(*data_->cls, name);
      }
      reference = &copy;
    }
    Object* object =
        internal::Target(*this, *reference, internal::IsIdKind(*info->field), configuration);
    if (object == nullptr) {
      return internal::Failure(kovraErrorUnresolved,
                               internal::Unresolved(*data_->cls, name, *reference));
    }
    Reference resolved;
    internal::AssignResolved(resolved, *reference, object);
    if (StringAccess::Lost(ReferenceAccess::Text(resolved))) {
      result = internal::NoMemory(*data_->cls, name);
    } else {
      target = std::move(resolved);
    }
  } catch (const std::bad_alloc&) {
    result = internal::NoMemory(*data_->cls, name);
  }
  return result;
}

// Every entry in order; an entry that cannot be resolved keeps its text without a handle and adds
// an error. A single reference gives a list of one.
Result Object::ResolveAttributeValue(const String& name, Array<Reference>& targets,
                                     Configuration* configuration) {
  Result result;
  const FieldInfo* info = nullptr;
  try {
    if (internal::Logging()) internal::LogCall("ResolveAttributeValue", name, "Reference[]");
    info = internal::Attribute(*data_, "ResolveAttributeValue", name,
                               internal::Bit(Shape::kReference) | internal::Bit(Shape::kReferences),
                               "Reference[]", result);
  } catch (const std::bad_alloc&) {
    result = Result(kovraErrorOutOfMemory);
  }
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  if (stored == nullptr) return internal::NoValue(*data_->cls, name);
  try {
    std::vector<const Reference*> entries;
    if (const Reference* single = std::get_if<Reference>(stored)) {
      entries.push_back(single);
    } else {
      for (const Reference& entry : std::get<std::vector<Reference>>(*stored)) {
        entries.push_back(&entry);
      }
    }
    // As in the single form, a host's Resolve is not left to change the entries being resolved.
    std::vector<Reference> copies;
    if (configuration != nullptr) {
      copies.reserve(entries.size());
      for (const Reference*& entry : entries) {
        entry = &copies.emplace_back(*entry);
        if (StringAccess::Lost(ReferenceAccess::Text(*entry))) {
          return internal::NoMemory(*data_->cls, name);
        }
      }
    }
    const bool idKind = internal::IsIdKind(*info->field);
    std::vector<Reference> resolved;
    for (const Reference* entry : entries) {
      Reference item;
      Object* object = internal::Target(*this, *entry, idKind, configuration);
      internal::AssignResolved(item, *entry, object);
      if (object == nullptr) {
        result.AddError(Error(kovraErrorUnresolved,
                              String(internal::Unresolved(*data_->cls, name, *entry).c_str())));
      }
      resolved.push_back(std::move(item));
    }
    if (!internal::Replace(targets, resolved)) result = internal::NoMemory(*data_->cls, name);
  } catch (const std::bad_alloc&) {
    result = internal::NoMemory(*data_->cls, name);
  }
  return result;
}

}  // namespace kovra_api
