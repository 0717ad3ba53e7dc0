// Child elements: repeated and single children filed under the owning class's element key.

#include <kovra_api/Constants.h>

#include "frame/Members.h"

namespace kovra_frame {

void AttachToOwner(Object& object, Object* owner) {
  if (owner == nullptr) return;
  Result result = object.SetOwner(owner);
  if (result.HasError()) {
    object.InitData(0);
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

void ReadChildren(const Object& object, Name key, Array<Object*>& children) {
  object.GetElementsByField(Text(key), children);
}

Object* GetChildAt(const Object& object, Name key, int index) {
  Array<Object*> children;
  ReadChildren(object, key, children);
  return index >= 0 && index < children.GetCount() ? children[index] : nullptr;
}

Object* GetSingleChild(const Object& object, Name key) {
  Array<Object*> children;
  ReadChildren(object, key, children);
  return children.GetCount() >= 1 ? children[0] : nullptr;
}

int NumberOfChildren(const Object& object, Name key) {
  Array<Object*> children;
  ReadChildren(object, key, children);
  return children.GetCount();
}

void DeleteChildAt(Object& object, Name key, int index) {
  Array<Object*> children;
  ReadChildren(object, key, children);
  if (index < 0 || index >= children.GetCount()) {
    throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  }
  object.DeleteElement(children[index]);
}

// One body behind every Delete<Elem>(<ElemClass>*): no key and no test; the library alone decides
// what deleting that object means.
void DeleteChild(Object& object, Object* child) { object.DeleteElement(child); }

void DeleteChildren(Object& object, Name key) { object.DeleteElementsByField(Text(key)); }

}  // namespace kovra_frame
