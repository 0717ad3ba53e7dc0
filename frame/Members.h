#pragma once

// The member families of the generated classes. Every typed member is one call to one of these
// helpers, with its field name or element key as a 16-bit literal; the helper builds the library's
// String from it for each library call and keeps nothing between calls. The helpers use only the
// library's documented interface.

#include <kovra60/LibraryClasses.h>
#include <kovra_api/Array.h>
#include <kovra_api/Constants.h>
#include <kovra_api/EnumBase.h>
#include <kovra_api/Object.h>
#include <kovra_api/Reference.h>
#include <kovra_api/Result.h>
#include <kovra_api/String.h>

#include "frame/Enumerations.h"
#include "frame/OutOfMemory.h"
#include "frame/Text.h"

// The module's own instantiations (frame/Arrays.cpp).
extern template class kovra_api::Array<kovra_api::Reference>;
extern template class kovra_api::Array<kovra_api::Object*>;
extern template class kovra_api::Array<double>;

namespace kovra_frame {

using kovra60::IdObject;
using kovra_api::Array;
using kovra_api::Configuration;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;

// Construction: attaches a new object to a non-null owner; on refusal clears the object's class
// data and throws an Exception of kovraErrorBadArgument with the library's message.
void AttachToOwner(Object& object, Object* owner);

// Value fields. Defined here, so that a generated member makes its library call itself rather
// than through one more call of the module.

// Integer, boolean and double getters: 0 unless the library stores a value; a refused block
// throws. A failed read leaves the 0, so only a 0 has its result looked at: reading a stored value
// costs one compare more than dropping the result.
template <class T>
inline T ReadNumber(const Object& object, Name name) {
  T value = 0;
  Result result = object.GetAttributeValue(Text(name), value);
  if (value == 0) ThrowIfOutOfMemory(result);
  return value;
}

inline int Has(const Object& object, Name name) {
  return object.HasField(Text(name), kovra_api::kovraLookupAttribute);
}

inline Result Unset(Object& object, Name name) { return object.ResetAttributeValue(Text(name)); }

inline String GetString(const Object& object, Name name) {
  // One named result, so that it is built in the caller's place and not copied on return.
  String value;
  Result result = object.GetAttributeValue(Text(name), value);
  if (result.HasError()) {
    ThrowIfOutOfMemory(result);
    value = String::EmptyString();
  }
  return value;
}

inline Result SetString(Object& object, Name name, const String& value) {
  return object.SetAttributeValue(Text(name), value);
}

inline int GetInt(const Object& object, Name name) { return ReadNumber<int>(object, name); }

inline Result SetInt(Object& object, Name name, int value) {
  return object.SetAttributeValue(Text(name), value);
}

inline double GetDouble(const Object& object, Name name) {
  return ReadNumber<double>(object, name);
}

inline Result SetDouble(Object& object, Name name, double value) {
  return object.SetAttributeValue(Text(name), value);
}

inline Result GetIntList(const Object& object, Name name, Array<int>& values) {
  return object.GetAttributeValue(Text(name), values);
}

inline Result SetIntList(Object& object, Name name, const Array<int>& values) {
  return object.SetAttributeValue(Text(name), values);
}

inline Result GetDoubleList(const Object& object, Name name, Array<double>& values) {
  return object.GetAttributeValue(Text(name), values);
}

inline Result SetDoubleList(Object& object, Name name, const Array<double>& values) {
  return object.SetAttributeValue(Text(name), values);
}

// A triple goes through an array of the module's own; the caller's buffer holds three doubles,
// of which the getter fills as many as a good read supplies, at most three. A null buffer
// receives nothing and the read's result is returned all the same. A null source stores an
// empty list (the append takes nothing), not a reset.
inline Result GetTriple(const Object& object, Name name, double* values) {
  Array<double> read;
  Result result = object.GetAttributeValue(Text(name), read);
  if (result.Ok() && values != nullptr) {
    const int count = read.GetCount() < 3 ? read.GetCount() : 3;
    kovra_api::Allocator::copy(values, read.GetStorage(), count * sizeof(double));
  }
  return result;
}

// The array answers the count it had when the allocator refuses its block: nothing is stored then.
inline Result SetTriple(Object& object, Name name, const double* values) {
  Array<double> written(3);
  if (written.Append(3, values) != 3 && values != nullptr) {
    return Result(kovra_api::kovraErrorOutOfMemory);
  }
  return object.SetAttributeValue(Text(name), written);
}

inline Result GetVector(const Object& object, Name name, kovra_api::Vector& value) {
  return object.GetAttributeValue(Text(name), value);
}

inline Result SetVector(Object& object, Name name, const kovra_api::Vector& value) {
  return object.SetAttributeValue(Text(name), value);
}

// No data (the enumeration's "unset") unless the library stores a text; a refused block throws.
inline String GetEnumText(const Object& object, Name name) {
  String text;
  ThrowIfOutOfMemory(object.GetAttributeValue(Text(name), text));
  return text;
}

// A value of the module's table is stored from the table's own string (texts: null for an
// enumeration of the library's); anything else as ToString() builds it, moved into the store.
inline Result SetEnum(Object& object, Name name, const kovra_api::EnumBase& value,
                      const EnumTexts* texts) {
  // Before the texts are built they hold no entries, and Find finds none.
  if (texts != nullptr) {
    if (const String* text = texts->Find(value.GetValue())) {
      return object.SetAttributeValue(Text(name), *text);
    }
  }
  return object.SetAttributeValue(Text(name), value.ToString());
}

template <class E>
E GetEnum(const Object& object, Name name) {
  return E(GetEnumText(object, name));
}

// Single ID references.
String GetId(const Object& object, Name name);
int SetId(Object& object, Name name, const String& id);
int SetRef(Object& object, Name name, IdObject* target);
void Remove(Object& object, Name name);
IdObject* ResolveRef(Object& object, Name name, Configuration* configuration);

// Lists of ID references.
int AddId(Object& object, Name name, const String& id);
int AddRef(Object& object, Name name, IdObject* target);
String GetIdAt(const Object& object, Name name, int index);
void GetIds(const Object& object, Name name, Array<String>& ids);
int NumberOfIds(const Object& object, Name name);
void RemoveId(Object& object, Name name, const String& id);
void RemoveIdAt(Object& object, Name name, int index);
void RemoveIdObject(Object& object, Name name, IdObject* target);
IdObject* ResolveRefAt(Object& object, Name name, int index, Configuration* configuration);
void ResolveRefs(Object& object, Name name, Array<IdObject*>& targets,
                 Configuration* configuration);
int SetIdAt(Object& object, Name name, int index, const String& id);
int SetRefAt(Object& object, Name name, int index, IdObject* target);

// Single URI references (their text members are GetString and SetString).
Result GetURI(const Object& object, Name name, Handle& handle);
Result SetURI(Object& object, Name name, const Handle& handle);
Result ResolveURI(Object& object, Name name, Handle& handle, Configuration* configuration);

// Lists of URI references.
Result AddURI(Object& object, Name name, const Handle& handle);
Result AddURIText(Object& object, Name name, const String& uri);
Result GetURIAt(const Object& object, Name name, int index, Handle& handle);
String GetURITextAt(const Object& object, Name name, int index);
Result SetURIAt(Object& object, Name name, int index, const Handle& handle);
Result SetURITextAt(Object& object, Name name, int index, const String& uri);
Result DeleteURIAt(Object& object, Name name, int index);
int NumberOfURIs(const Object& object, Name name);
Result ResolveURIAt(Object& object, Name name, int index, Handle& handle,
                    Configuration* configuration);

// Child elements, filed under an element key.
Result Attach(Object& object, Name key, Object* child);
Object* AddChild(Object& object, const char* elementClass, Name key);
Object* AddSingleChild(Object& object, const char* elementClass, Name key);
Object* GetChildAt(const Object& object, Name key, int index);
Object* GetSingleChild(const Object& object, Name key);
int NumberOfChildren(const Object& object, Name key);
void DeleteChildAt(Object& object, Name key, int index);
void DeleteChild(Object& object, Object* child);
void DeleteChildren(Object& object, Name key);
// The children filed under the key (the caller's Text of it, kept to tell a refused block by),
// handed to receive(count, children) in one call when the read succeeds; the children are valid
// only during that call, so no array is built for them.
template <class Receive>
Result ReadChildren(const Object& object, const String& key, Receive&& receive) {
  return object.GetElementsByField(
      key,
      [](void* context, int count, Object* const* children) {
        (*static_cast<Receive*>(context))(count, children);
      },
      &receive);
}

// Get<Elem>s: empties the caller's array, then appends all children with one call of the
// array's own Append. The children are handed over as the library's Object* entries: every
// generated class has its Object part at offset 0.
template <class E>
void GetChildren(const Object& object, Name key, Array<E*>& out) {
  out.Clear();
  bool appended = false;
  const String text = Text(key);
  const Result result = ReadChildren(object, text, [&](int count, Object* const* children) {
    appended = out.Append(count, reinterpret_cast<E* const*>(children)) == count;
  });
  if (!appended) {
    // A refused block throws: the array's after a good read, the library's or the key's. Any
    // other failed read appends nothing, through the same call.
    if (result.Ok()) ThrowOutOfMemory();
    ThrowIfOutOfMemory(result, text);
    out.Append(0, nullptr);
  }
}

}  // namespace kovra_frame
