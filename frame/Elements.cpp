// Child elements: repeated and single children filed under the owning class's element key. The
// members with no error channel throw a refused block; any other failure keeps their answer.

#include <kovra_api/Constants.h>

#include "frame/Members.h"

namespace kovra_frame {

// A refused block is thrown with its own code.
void AttachToOwner(Object& object, Object* owner) {
  if (owner == nullptr) return;
  Result result = object.SetOwner(owner);
  if (result.HasError()) {
    object.InitData(0);
    ThrowIfOutOfMemory(result);
    throw kovra_api::Exception(kovra_api::kovraErrorBadArgument, result.GetMessage());
  }
}

Result Attach(Object& object, Name key, Object* child) {
  if (child == nullptr) return Result(kovra_api::kovraErrorBadArgument);
  return child->SetOwner(&object, Text(key));
}

Object* AddChild(Object& object, const char* elementClass, Name key) {
  Object* child = nullptr;
  object.AddElement(String(elementClass), Text(key), child);
  return child;
}

Object* AddSingleChild(Object& object, const char* elementClass, Name key) {
  if (object.HasField(Text(key), kovra_api::kovraLookupElement) != 0) return nullptr;
  return AddChild(object, elementClass, key);
}

// A failed read leaves no child, so only then is its result looked at.
Object* GetChildAt(const Object& object, Name key, int index) {
  Object* child = nullptr;
  const String text = Text(key);
  const Result result = ReadChildren(object, text, [&](int count, Object* const* children) {
    if (index >= 0 && index < count) child = children[index];
  });
  if (child == nullptr) ThrowIfOutOfMemory(result, text);
  return child;
}

Object* GetSingleChild(const Object& object, Name key) { return GetChildAt(object, key, 0); }

int NumberOfChildren(const Object& object, Name key) {
  int number = 0;
  const String text = Text(key);
  const Result result =
      ReadChildren(object, text, [&](int count, Object* const*) { number = count; });
  if (number == 0) ThrowIfOutOfMemory(result, text);
  return number;
}

void DeleteChildAt(Object& object, Name key, int index) {
  Object* child = nullptr;
  bool found = false;
  const String text = Text(key);
  const Result result = ReadChildren(object, text, [&](int count, Object* const* children) {
    found = index >= 0 && index < count;
    if (found) child = children[index];
  });
  if (!found) {
    ThrowIfOutOfMemory(result, text);
    throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  }
  ThrowIfOutOfMemory(object.DeleteElement(child));
}

// One body behind every Delete<Elem>(<ElemClass>*): no key and no test; the library alone decides
// what deleting that object means.
void DeleteChild(Object& object, Object* child) { ThrowIfOutOfMemory(object.DeleteElement(child)); }

void DeleteChildren(Object& object, Name key) {
  const String text = Text(key);
  ThrowIfOutOfMemory(object.DeleteElementsByField(text), text);
}

}  // namespace kovra_frame
