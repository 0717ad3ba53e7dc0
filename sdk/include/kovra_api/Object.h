#pragma once

#include "kovra_api/Allocator.h"
#include "kovra_api/Array.h"
#include "kovra_api/Export.h"
#include "kovra_api/Reference.h"
#include "kovra_api/Result.h"
#include "kovra_api/String.h"

namespace kovra_api {

class ClassData;
class ClassDescriptor;

// An element of a document. Every class of the object model derives from it. Its values live in
// generic field storage, addressed by the field names the object's class (or a base class)
// registered; its children are owned by it and filed under element keys.
//
// The library is strict: an operation on a field or key that the class does not register, or with
// a value form that does not fit the field's kind, fails with a Result that names the class and the
// field, and changes nothing.
//
// Destroying an object destroys its subtree, each object before its children and each child's
// subtree before the next child, across keys in the order of attachment. The storage and the data
// of an object outlive the destruction of its subtree, so that a destructor may read the objects
// above it. Objects take their storage from Allocator's operator new and give it back to
// Allocator's operator delete: a class of the object model declares neither.
//
// While a destruction runs, the children it has taken out and not yet destroyed are queued: they
// read as having no owner, SetOwner refuses them (kovraErrorRefused), and a destructor that
// deletes one destroys it there and then, which takes it out of the queue. An object whose
// destruction has begun (its destructor here has started) refuses new children (SetOwner onto
// it and AddElement answer kovraErrorRefused), a handle made on it reads as null from the start,
// and a resolution in its document finds no id: nothing is left behind it.
//
// A host class may override the destructor only. GetImplementation is virtual for the library's
// own use and must not be overridden: the library calls it on every object it touches.
class KOVRA_API Object : public Allocator {
 protected:
  Object();

 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();  // destroys the children and leaves the owner
  virtual ClassData* GetImplementation() const;

  // Binds the object to the registered class of that id; 0 (or an id that is not registered)
  // leaves it without a class. Returns 1 when a class was bound.
  int InitData(short classId);

  // Attaches this object as a child of owner: under the owner's element field that takes this
  // object's class (without a key), or under the given element key.
  Result SetOwner(Object* owner);
  Result SetOwner(Object* owner, const String& key);

  // kovraLookupAttribute: 1 when a value is stored under the field name;
  // kovraLookupElement: 1 when a child is filed under the element key. 0 otherwise.
  int HasField(const String& nameOrKey, int lookup) const;

  Result GetAttributeValue(const String& name, String& value) const;
  Result GetAttributeValue(const String& name, int& value) const;
  Result GetAttributeValue(const String& name, double& value) const;
  Result GetAttributeValue(const String& name, Vector& value) const;
  Result GetAttributeValue(const String& name, Reference& value) const;
  // The list forms replace the contents, handing the stored list itself to the array's Append:
  // an override of Append must not change this object's values.
  Result GetAttributeValue(const String& name, Array<int>& values) const;
  Result GetAttributeValue(const String& name, Array<double>& values) const;
  Result GetAttributeValue(const String& name, Array<Reference>& values) const;

  Result SetAttributeValue(const String& name, const String& value);
  Result SetAttributeValue(const String& name, String&& value);  // the same; the text is moved in
  Result SetAttributeValue(const String& name, int value);
  Result SetAttributeValue(const String& name, double value);
  Result SetAttributeValue(const String& name, const Vector& value);
  Result SetAttributeValue(const String& name, const Reference& value);
  Result SetAttributeValue(const String& name, const Array<int>& values);
  Result SetAttributeValue(const String& name, const Array<double>& values);
  Result SetAttributeValue(const String& name, const Array<Reference>& values);

  Result ResetAttributeValue(const String& name);
  Result AddAttributeValue(const String& name,
                           const Reference& value);  // appends to a reference list

  // Resolves the stored reference(s): ID texts by the "id" of the IdObjects of this object's
  // document, URI texts through the configuration, handles to their own objects. The out-parameters
  // receive references holding handles. A configuration's Resolve is given copies: it may change
  // this object's values, and what is being resolved stays as it was when the call began.
  Result ResolveAttributeValue(const String& name, Reference& target, Configuration* configuration);
  Result ResolveAttributeValue(const String& name, Array<Reference>& targets,
                               Configuration* configuration);

  // Creates a child of the registered class elementClass under the key; out receives it. What the
  // class's make function gives is attached only if it is a new object (no owner, no children,
  // no destruction begun) of that class or of another class the key takes; otherwise the call
  // answers kovraErrorRefused, destroying a new object of a class that does not fit and leaving
  // any other where it is.
  Result AddElement(const String& elementClass, const String& key, Object*& out);
  // Replaces the contents. The array's Append (a subclass's override included) is given the
  // children there were when the call began, in storage that stays as it was whatever Append
  // adds or deletes under the key, as the receiver form below.
  Result GetElementsByField(const String& key, Array<Object*>& children) const;
  // The same call, logged and refused alike, with the children handed to receive in one call
  // (count 0 and null children when there are none) instead of into an array; receive is not
  // called when the call fails. The children given are valid during that call only, and stay
  // those there were when it began, whatever receive adds or deletes under the key: a stable
  // copy, in which a child that receive deleted is still listed (and must not be used). receive
  // may destroy this object: the children given stay readable to the end of the call.
  typedef void (*ElementReceiver)(void* context, int count, Object* const* children);
  Result GetElementsByField(const String& key, ElementReceiver receive, void* context) const;
  Result DeleteElement(Object* child);  // a child of this object, under any key
  Result DeleteElementsByField(const String& key);

  // Readers.
  Object* GetOwner() const;
  short GetClassId() const;                      // kovraClassUnregistered when unbound
  const ClassDescriptor* GetDescriptor() const;  // null when unbound

 private:
  ClassData* data_;
};

}  // namespace kovra_api
