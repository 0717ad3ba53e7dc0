// Reference fields: single ID and URI references and their lists. A list is read whole into a
// temporary array, edited there and written back whole.

#include <kovra_api/Constants.h>

#include "frame/Members.h"

namespace kovra_frame {

namespace {

typedef Array<kovra_api::Reference> References;

Result ReadList(const Object& object, Name name, References& list) {
  return object.GetAttributeValue(Text(name), list);
}

// The read for a member with no error channel: whether it succeeded; a refused block throws.
bool ReadListOrThrow(const Object& object, Name name, References& list) {
  const Result result = ReadList(object, name, list);
  if (!result.HasError()) return true;
  ThrowIfOutOfMemory(result);
  return false;
}

// The write-back of a member with no error channel: a refused block throws, any other failure
// leaves the list as it was stored.
void WriteList(Object& object, Name name, const References& list) {
  ThrowIfOutOfMemory(object.SetAttributeValue(Text(name), list));
}

// Appends to the caller's array, whose refused block throws (the array answers the count it had).
template <class T>
void AppendOrThrow(Array<T>& out, const T& item) {
  const int count = out.GetCount();
  if (out.Append(item) != count + 1) ThrowOutOfMemory();
}

bool InRange(const References& list, int index) { return index >= 0 && index < list.GetCount(); }

Object* TargetOf(References& list, int index) { return list[index].GetHandle().GetObject(); }

// An edit of one entry of an ID-reference list: refused (0) for a bad index or a failed read;
// otherwise the whole list is written back and the write's acceptance answered.
template <class Edit>
int EditIdAt(Object& object, Name name, int index, Edit edit) {
  if (index < 0) return 0;
  References list;
  if (ReadList(object, name, list).HasError() || index >= list.GetCount()) return 0;
  edit(list);
  return object.SetAttributeValue(Text(name), list).Ok();
}

// An edit of one entry of a URI list: a bad index (in the list as read, whatever the read
// answered) adds kovraErrorBadIndex to the read's result; otherwise the whole list is written back
// and the write's result answered.
template <class Edit>
Result EditURIAt(Object& object, Name name, int index, Edit edit) {
  References list;
  Result result = ReadList(object, name, list);
  if (!InRange(list, index)) {
    result.AddError(kovra_api::Error(kovra_api::kovraErrorBadIndex));
    return result;
  }
  edit(list);
  result = object.SetAttributeValue(Text(name), list);
  return result;
}

}  // namespace

// Single ID references.

String GetId(const Object& object, Name name) {
  kovra_api::Reference reference;
  ThrowIfOutOfMemory(object.GetAttributeValue(Text(name), reference));
  return reference.GetString();
}

int SetId(Object& object, Name name, const String& id) {
  return object.SetAttributeValue(Text(name), id).Ok();
}

int SetRef(Object& object, Name name, IdObject* target) {
  if (target == nullptr) {
    const Result result = object.ResetAttributeValue(Text(name));
    return result.Ok() || !OutOfMemory(result);
  }
  return object.SetAttributeValue(Text(name), kovra_api::Reference(Handle(target))).Ok();
}

void Remove(Object& object, Name name) {
  ThrowIfOutOfMemory(object.ResetAttributeValue(Text(name)));
}

IdObject* ResolveRef(Object& object, Name name, Configuration* configuration) {
  References resolved;
  const Result result = object.ResolveAttributeValue(Text(name), resolved, configuration);
  if (result.HasError()) {
    ThrowIfOutOfMemory(result);
    return nullptr;
  }
  if (resolved.GetCount() < 1) return nullptr;
  return static_cast<IdObject*>(TargetOf(resolved, 0));
}

// Lists of ID references: setters and adders answer 1 or 0, index errors throw (Get, Remove by
// index) or answer null or 0, and a read that failed edits nothing; the members with no error
// channel throw a refused block. A null object designates
// nothing: it is neither added, nor stored into an entry, nor matched against the entries (an
// entry holding only an id text has no object either, and must not be taken for it).

int AddId(Object& object, Name name, const String& id) {
  return object.AddAttributeValue(Text(name), kovra_api::Reference(id)).Ok();
}

int AddRef(Object& object, Name name, IdObject* target) {
  if (target == nullptr) return 0;
  return object.AddAttributeValue(Text(name), kovra_api::Reference(Handle(target))).Ok();
}

String GetIdAt(const Object& object, Name name, int index) {
  if (index < 0) throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  References list;
  if (!ReadListOrThrow(object, name, list)) return String::EmptyString();
  if (index >= list.GetCount()) throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  return list[index].GetString();
}

void GetIds(const Object& object, Name name, Array<String>& ids) {
  References list;
  ReadListOrThrow(object, name, list);
  for (int i = 0; i < list.GetCount(); ++i) AppendOrThrow(ids, list[i].GetString());
}

int NumberOfIds(const Object& object, Name name) {
  References list;
  if (!ReadListOrThrow(object, name, list)) return 0;
  return list.GetCount();
}

void RemoveId(Object& object, Name name, const String& id) {
  References list;
  if (!ReadListOrThrow(object, name, list)) return;
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list[i].GetString() == id) {
      list.RemoveAt(i);
      WriteList(object, name, list);
      return;
    }
  }
}

void RemoveIdAt(Object& object, Name name, int index) {
  if (index < 0) throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  References list;
  if (!ReadListOrThrow(object, name, list)) return;
  if (index >= list.GetCount()) throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  list.RemoveAt(index);
  WriteList(object, name, list);
}

void RemoveIdObject(Object& object, Name name, IdObject* target) {
  if (target == nullptr) return;
  References list;
  if (!ReadListOrThrow(object, name, list)) return;
  for (int i = 0; i < list.GetCount(); ++i) {
    if (TargetOf(list, i) == target) {
      list.RemoveAt(i);
      WriteList(object, name, list);
      return;
    }
  }
}

IdObject* ResolveRefAt(Object& object, Name name, int index, Configuration* configuration) {
  if (index < 0) return nullptr;
  References resolved;
  const Result result = object.ResolveAttributeValue(Text(name), resolved, configuration);
  if (result.HasError()) {
    ThrowIfOutOfMemory(result);
    return nullptr;
  }
  if (index >= resolved.GetCount()) return nullptr;
  return static_cast<IdObject*>(TargetOf(resolved, index));
}

void ResolveRefs(Object& object, Name name, Array<IdObject*>& targets,
                 Configuration* configuration) {
  References resolved;
  ThrowIfOutOfMemory(object.ResolveAttributeValue(Text(name), resolved, configuration));
  for (int i = 0; i < resolved.GetCount(); ++i) {
    AppendOrThrow(targets, static_cast<IdObject*>(TargetOf(resolved, i)));
  }
}

int SetIdAt(Object& object, Name name, int index, const String& id) {
  return EditIdAt(object, name, index, [&](References& list) { list[index].SetString(id); });
}

int SetRefAt(Object& object, Name name, int index, IdObject* target) {
  if (target == nullptr) return 0;
  return EditIdAt(object, name, index,
                  [&](References& list) { list[index] = kovra_api::Reference(Handle(target)); });
}

// Single URI references: the caller's handle is assigned whatever the library answers.

Result GetURI(const Object& object, Name name, Handle& handle) {
  kovra_api::Reference reference;
  Result result = object.GetAttributeValue(Text(name), reference);
  handle = reference.GetHandle();
  return result;
}

Result SetURI(Object& object, Name name, const Handle& handle) {
  return object.SetAttributeValue(Text(name), kovra_api::Reference(handle));
}

Result ResolveURI(Object& object, Name name, Handle& handle, Configuration* configuration) {
  kovra_api::Reference reference;
  Result result = object.ResolveAttributeValue(Text(name), reference, configuration);
  handle = reference.GetHandle();
  return result;
}

// Lists of URI references: a bad index adds kovraErrorBadIndex to the read's result (the text
// getter throws it, and a refused block); an edit answers the write-back's result.

Result AddURI(Object& object, Name name, const Handle& handle) {
  return object.AddAttributeValue(Text(name), kovra_api::Reference(handle));
}

Result AddURIText(Object& object, Name name, const String& uri) {
  return object.AddAttributeValue(Text(name), kovra_api::Reference(uri));
}

Result GetURIAt(const Object& object, Name name, int index, Handle& handle) {
  References list;
  Result result = ReadList(object, name, list);
  if (InRange(list, index)) {
    handle = list[index].GetHandle();
  } else {
    result.AddError(kovra_api::Error(kovra_api::kovraErrorBadIndex));
  }
  return result;
}

String GetURITextAt(const Object& object, Name name, int index) {
  if (index < 0) throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  References list;
  ReadListOrThrow(object, name, list);
  if (index >= list.GetCount()) throw kovra_api::Exception(kovra_api::kovraErrorBadIndex);
  return list[index].GetString();
}

Result SetURIAt(Object& object, Name name, int index, const Handle& handle) {
  return EditURIAt(object, name, index,
                   [&](References& list) { list[index] = kovra_api::Reference(handle); });
}

Result SetURITextAt(Object& object, Name name, int index, const String& uri) {
  return EditURIAt(object, name, index, [&](References& list) { list[index].SetString(uri); });
}

Result DeleteURIAt(Object& object, Name name, int index) {
  return EditURIAt(object, name, index, [&](References& list) { list.RemoveAt(index); });
}

int NumberOfURIs(const Object& object, Name name) {
  References list;
  ReadListOrThrow(object, name, list);
  return list.GetCount();
}

Result ResolveURIAt(Object& object, Name name, int index, Handle& handle,
                    Configuration* configuration) {
  References resolved;
  Result result = object.ResolveAttributeValue(Text(name), resolved, configuration);
  if (result.HasError()) return result;
  if (InRange(resolved, index)) {
    handle = resolved[index].GetHandle();
  } else {
    result.AddError(kovra_api::Error(kovra_api::kovraErrorBadIndex));
  }
  return result;
}

}  // namespace kovra_frame
