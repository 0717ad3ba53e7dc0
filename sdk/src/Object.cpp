#include "kovra_api/Object.h"

#include <string>
#include <vector>

#include "ClassData.h"
#include "Internal.h"
#include "Registry.h"
#include "kovra60/LibraryClasses.h"
#include "kovra_api/Constants.h"

namespace kovra_api {

using internal::ClassInfo;
using internal::FieldInfo;
using internal::Shape;

namespace {

// --- Which value forms a field takes.

using ShapeMask = unsigned;
constexpr ShapeMask Bit(Shape shape) { return 1u << static_cast<unsigned>(shape); }
constexpr ShapeMask kAnyAttribute = Bit(Shape::kInt) | Bit(Shape::kInts) | Bit(Shape::kDouble) |
                                    Bit(Shape::kDoubles) | Bit(Shape::kText) | Bit(Shape::kVector) |
                                    Bit(Shape::kReference) | Bit(Shape::kReferences);

bool IsIdKind(const FieldDescriptor& field) {
  return field.GetKind() == kovraFieldIdRef || field.GetKind() == kovraFieldIdRefs;
}

// --- Log lines and messages.

void LogCall(const char* operation, const String& name) {
  internal::Log(std::string(operation) + "(" + internal::Narrow(name) + ")");
}

void LogCall(const char* operation, const String& name, const char* form) {
  internal::Log(std::string(operation) + "(" + internal::Narrow(name) + ", " + form + ")");
}

std::string Quoted(const String& text) { return "\"" + internal::Narrow(text) + "\""; }

std::string ClassName(const ClassInfo* cls) {
  return cls != nullptr ? std::string(cls->Name()) : std::string("an object without a class");
}

Result Failure(int code, const std::string& message) {
  return Result(code, String(message.c_str()));
}

Result Refused(const char* operation, const String& nameOrKey) {
  return Failure(kovraErrorRefused,
                 std::string(operation) + " of " + Quoted(nameOrKey) + " was refused");
}

Result NoClass(const String& nameOrKey) {
  return Failure(kovraErrorNoClass,
                 "an object without a registered class has no field " + Quoted(nameOrKey));
}

Result UnknownField(const ClassInfo& cls, const String& name) {
  return Failure(kovraErrorUnknownField, ClassName(&cls) + " has no field " + Quoted(name));
}

Result UnknownKey(const ClassInfo& cls, const String& key) {
  return Failure(kovraErrorUnknownField, ClassName(&cls) + " has no element " + Quoted(key));
}

Result WrongForm(const ClassInfo& cls, const String& name, const char* form) {
  return Failure(kovraErrorWrongForm, ClassName(&cls) + " field " + Quoted(name) +
                                          " does not take the " + form + " form");
}

Result NoValue(const ClassInfo& cls, const String& name) {
  return Failure(kovraErrorNoValue, ClassName(&cls) + " field " + Quoted(name) + " has no value");
}

bool Fails(const char* operation, const String& nameOrKey) {
  return internal::g_hooksArmed && internal::OperationFails(operation, nameOrKey);
}

// The field an attribute operation addresses, or null with the failure set.
const FieldInfo* Attribute(const ClassData& data, const char* operation, const String& name,
                           ShapeMask accepted, const char* form, Result& failure) {
  if (Fails(operation, name)) {
    failure = Refused(operation, name);
    return nullptr;
  }
  if (data.cls == nullptr) {
    failure = NoClass(name);
    return nullptr;
  }
  const FieldInfo* info = data.cls->FindField(internal::View(name));
  if (info == nullptr) {
    failure = UnknownField(*data.cls, name);
    return nullptr;
  }
  if ((accepted & Bit(info->shape)) == 0) {
    failure = WrongForm(*data.cls, name, form);
    return nullptr;
  }
  return info;
}

// The element field a key names, or null with the failure set.
const FieldInfo* Element(const ClassData& data, const char* operation, const String& key,
                         Result& failure) {
  if (Fails(operation, key)) {
    failure = Refused(operation, key);
    return nullptr;
  }
  if (data.cls == nullptr) {
    failure = NoClass(key);
    return nullptr;
  }
  const FieldInfo* info = data.cls->FindElement(internal::View(key));
  if (info == nullptr) failure = UnknownKey(*data.cls, key);
  return info;
}

// --- Out-arrays are replaced: emptied, then filled through their own virtual Append.

template <class T>
void Empty(Array<T>& values) {
  values.Clear();
}

void Empty(Array<Reference>& values) {
  while (values.GetCount() > 0) values.RemoveAt(values.GetCount() - 1);
}

template <class T>
void Replace(Array<T>& values, const std::vector<T>& items) {
  Empty(values);
  if (!items.empty()) values.Append(static_cast<int>(items.size()), items.data());
}

template <class T>
std::vector<T> Copy(const Array<T>& values) {
  std::vector<T> items;
  items.reserve(values.GetCount());
  for (int i = 0; i < values.GetCount(); ++i) items.push_back(values.GetAt(i));
  return items;
}

// --- References.

// A handle reference without a text of its own reads back with the id of its IdObject (the id it
// had when it was destroyed, for a target that is gone).
String TextOf(const Reference& reference) {
  const Object* target = ReferenceAccess::Target(reference);
  if (target == nullptr) return reference.GetString();
  const String& text = ReferenceAccess::Text(reference);
  if (!text.IsEmpty() && !ReferenceAccess::TextOfTarget(reference)) return text;
  const String* id = internal::StoredId(target);
  return id != nullptr ? *id : text;
}

// A live handle comes back with its target's id as the library's text; a handle whose target is
// gone comes back as the text it reads as, without an object.
Reference ReadBack(const Reference& stored) {
  if (ReferenceAccess::Target(stored) == nullptr) return Reference(TextOf(stored));
  Reference copy;
  ReferenceAccess::Assign(copy, TextOf(stored), ReferenceAccess::HandleOf(stored),
                          ReferenceAccess::Text(stored).IsEmpty());
  return copy;
}

// Whether an ID-reference field takes the target: an IdObject of the field's class (or of a class
// derived from it); without a class facet any IdObject.
bool TakesTarget(const FieldDescriptor& field, const Object* target) {
  if (dynamic_cast<const kovra60::IdObject*>(target) == nullptr) return false;
  const ClassInfo* cls = target->GetImplementation()->cls;
  if (!field.HasClass()) return true;
  return cls != nullptr && cls->IsOrDerivesFrom(internal::View(field.GetClass()));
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

// The references a write stores: checked against an ID-reference field (the first refused target
// sets the failure and nothing is stored), and without the texts the library gave their handles,
// so that each keeps following its object.
bool Storable(const ClassInfo& cls, const String& name, const FieldDescriptor& field,
              std::vector<Reference>& references, Result& failure) {
  const bool idKind = IsIdKind(field);
  for (Reference& reference : references) {
    const Object* target = ReferenceAccess::Target(reference);
    if (idKind && target != nullptr && !TakesTarget(field, target)) {
      failure = WrongTarget(cls, name, field, target);
      return false;
    }
    ReferenceAccess::DropTextOfTarget(reference);
  }
  return true;
}

Object* Root(const Object* object) {
  const Object* root = object;
  while (root->GetOwner() != nullptr) root = root->GetOwner();
  return const_cast<Object*>(root);
}

// Depth first in child order, the root itself first.
Object* FindById(Object* root, std::u16string_view id) {
  std::vector<Object*> pending{root};
  while (!pending.empty()) {
    Object* object = pending.back();
    pending.pop_back();
    const String* stored = internal::StoredId(object);
    if (stored != nullptr && internal::View(*stored) == id) return object;
    const auto& children = object->GetImplementation()->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(it->object);
  }
  return nullptr;
}

Object* Target(const Object& from, const Reference& reference, bool idKind,
               Configuration* configuration) {
  if (Object* object = ReferenceAccess::Target(reference)) return object;
  const String text = TextOf(reference);
  if (text.IsEmpty()) return nullptr;
  if (idKind) return FindById(Root(&from), internal::View(text));
  if (configuration != nullptr) {
    if (Object* object = configuration->Resolve(text)) return object;
  }
  const std::u16string_view uri = internal::View(text);
  if (uri.size() > 1 && uri[0] == u'#') return FindById(Root(&from), uri.substr(1));
  return nullptr;
}

// A resolved reference: the stored text (or the target's id) with a handle on the object found.
void AssignResolved(Reference& resolved, const Reference& stored, Object* object) {
  if (object != nullptr && object == ReferenceAccess::Target(stored)) {
    ReferenceAccess::Assign(resolved, TextOf(stored), ReferenceAccess::HandleOf(stored),
                            ReferenceAccess::Text(stored).IsEmpty());
  } else {
    ReferenceAccess::Assign(resolved, TextOf(stored), Handle(object), false);
  }
}

std::string Unresolved(const ClassInfo& cls, const String& name, const Reference& reference) {
  const String text = TextOf(reference);
  return ClassName(&cls) + " field " + Quoted(name) + ": cannot resolve " +
         (text.IsEmpty() ? std::string("an empty reference") : Quoted(text));
}

// --- Children.

// Whether an element field takes a child of the class: any class when the field names none, else
// one of the blank-separated qualified names it gives or a class derived from it.
bool Takes(const FieldDescriptor& field, const ClassInfo* childClass) {
  if (!field.HasClass()) return true;
  if (childClass == nullptr) return false;
  std::u16string_view names = internal::View(field.GetClass());
  while (!names.empty()) {
    const std::size_t blank = names.find(u' ');
    const std::u16string_view name = names.substr(0, blank);
    if (!name.empty() && childClass->IsOrDerivesFrom(name)) return true;
    if (blank == std::u16string_view::npos) break;
    names.remove_prefix(blank + 1);
  }
  return false;
}

void Detach(Object* child) {
  ClassData* data = child->GetImplementation();
  if (data->owner == nullptr) return;
  auto& siblings = data->owner->GetImplementation()->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->object == child) {
      siblings.erase(it);
      break;
    }
  }
  data->owner = nullptr;
}

// Each child is taken out of the list before it is destroyed: nothing is deleted twice.
void DestroyChildren(ClassData& data, const FieldDescriptor* field) {
  std::vector<Object*> doomed;
  auto& children = data.children;
  for (auto it = children.begin(); it != children.end();) {
    if (it->field == field) {
      doomed.push_back(it->object);
      it = children.erase(it);
    } else {
      ++it;
    }
  }
  for (Object* child : doomed) {
    child->GetImplementation()->owner = nullptr;
    delete child;
  }
}

// A single element field holds one child: the earlier one is destroyed.
void Attach(Object* owner, const FieldInfo& info, Object* child) {
  Detach(child);
  ClassData& data = *owner->GetImplementation();
  if (info.shape == Shape::kElement) DestroyChildren(data, info.field);
  data.children.push_back({child, info.field});
  child->GetImplementation()->owner = owner;
}

bool IsAncestorOf(const Object* ancestor, const Object* object) {
  for (const Object* link = object; link != nullptr; link = link->GetOwner()) {
    if (link == ancestor) return true;
  }
  return false;
}

// The checks both forms of SetOwner make before they look at element fields.
bool CheckAttachment(const Object* child, const Object* owner, const char* operation,
                     const String& key, Result& failure) {
  std::string message;
  if (internal::AttachmentsRefused(message)) {
    failure = Failure(kovraErrorRefused, message);
    return false;
  }
  if (Fails(operation, key)) {
    failure = Refused(operation, key);
    return false;
  }
  if (owner == nullptr || owner == child) {
    failure = Failure(kovraErrorBadArgument, "SetOwner needs an owner other than the object");
    return false;
  }
  if (IsAncestorOf(child, owner)) {
    failure = Failure(kovraErrorBadArgument, "SetOwner would make the object its own ancestor");
    return false;
  }
  if (owner->GetImplementation()->cls == nullptr) {
    failure = Failure(kovraErrorNoClass, "the owner has no registered class");
    return false;
  }
  return true;
}

}  // namespace

namespace internal {

const String* StoredId(const Object* object) {
  if (dynamic_cast<const kovra60::IdObject*>(object) == nullptr) return nullptr;
  const ClassData* data = object->GetImplementation();
  if (data->cls == nullptr) return nullptr;
  const FieldInfo* info = data->cls->FindField(u"id");
  if (info == nullptr) return nullptr;
  const auto* id = data->Find(info->field);
  const String* text = id != nullptr ? std::get_if<String>(id) : nullptr;
  return text != nullptr && !text->IsEmpty() ? text : nullptr;
}

}  // namespace internal

// --- Construction, binding, readers

Object::Object() : data_(new ClassData) {}

// Leaves the owner first, then destroys the children, each detached before it is deleted.
Object::~Object() {
  internal::ReleaseHandles(this);
  Detach(this);
  std::vector<ClassData::Child> children;
  children.swap(data_->children);
  for (const ClassData::Child& child : children) {
    child.object->GetImplementation()->owner = nullptr;
    delete child.object;
  }
  delete data_;
}

ClassData* Object::GetImplementation() const { return data_; }

int Object::InitData(short classId) {
  if (internal::Logging()) internal::Log("InitData(" + std::to_string(classId) + ")");
  data_->cls = internal::FindClassInfo(classId);
  return data_->cls != nullptr;
}

Object* Object::GetOwner() const { return data_->owner; }

short Object::GetClassId() const {
  return data_->cls != nullptr ? data_->cls->descriptor->GetId() : kovraClassUnregistered;
}

const ClassDescriptor* Object::GetDescriptor() const {
  return data_->cls != nullptr ? data_->cls->descriptor : nullptr;
}

// --- Ownership

Result Object::SetOwner(Object* owner, const String& key) {
  if (internal::Logging()) LogCall("SetOwner", key);
  Result failure;
  if (!CheckAttachment(this, owner, "SetOwner", key, failure)) return failure;
  const ClassInfo& ownerClass = *owner->data_->cls;
  const FieldInfo* info = ownerClass.FindElement(internal::View(key));
  if (info == nullptr) return UnknownKey(ownerClass, key);
  if (!Takes(*info->field, data_->cls)) {
    return Failure(kovraErrorWrongForm, ClassName(&ownerClass) + " element " + Quoted(key) +
                                            " does not take " + ClassName(data_->cls));
  }
  Attach(owner, *info, this);
  return Result();
}

Result Object::SetOwner(Object* owner) {
  if (internal::Logging()) internal::Log("SetOwner()");
  Result failure;
  if (!CheckAttachment(this, owner, "SetOwner", internal::NoDataString(), failure)) {
    return failure;
  }
  const ClassInfo& ownerClass = *owner->data_->cls;
  for (const FieldInfo& info : ownerClass.ElementFields()) {
    if (info.field->HasClass() && Takes(*info.field, data_->cls)) {
      Attach(owner, info, this);
      return Result();
    }
  }
  return Failure(kovraErrorRefused, ClassName(&ownerClass) + " has no element field that takes " +
                                        ClassName(data_->cls));
}

// --- Presence

int Object::HasField(const String& nameOrKey, int lookup) const {
  if (internal::Logging()) {
    internal::Log("HasField(" + internal::Narrow(nameOrKey) + ", " + std::to_string(lookup) + ")");
  }
  if (Fails("HasField", nameOrKey) || data_->cls == nullptr) return 0;
  if (lookup == kovraLookupAttribute) {
    const FieldInfo* info = data_->cls->FindField(internal::View(nameOrKey));
    return info != nullptr && (kAnyAttribute & Bit(info->shape)) != 0 &&
           data_->Find(info->field) != nullptr;
  }
  if (lookup == kovraLookupElement) {
    const FieldInfo* info = data_->cls->FindElement(internal::View(nameOrKey));
    if (info == nullptr) return 0;
    for (const ClassData::Child& child : data_->children) {
      if (child.field == info->field) return 1;
    }
  }
  return 0;
}

// --- Reading values. An absent value fails and leaves the out-parameter alone (a registered
// default is a fact of the class for documents, not a value of the object); absent lists read as
// empty lists.

Result Object::GetAttributeValue(const String& name, String& value) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "String");
  Result result;
  const FieldInfo* info = Attribute(*data_, "GetAttributeValue", name,
                                    Bit(Shape::kText) | Bit(Shape::kReference), "String", result);
  if (info == nullptr) return result;
  if (const ClassData::Value* stored = data_->Find(info->field)) {
    if (const String* text = std::get_if<String>(stored)) {
      value = *text;
    } else {
      value = TextOf(std::get<Reference>(*stored));
    }
    return result;
  }
  return NoValue(*data_->cls, name);
}

Result Object::GetAttributeValue(const String& name, int& value) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "int");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kInt), "int", result);
  if (info == nullptr) return result;
  if (const ClassData::Value* stored = data_->Find(info->field)) {
    value = std::get<int>(*stored);
    return result;
  }
  return NoValue(*data_->cls, name);
}

Result Object::GetAttributeValue(const String& name, double& value) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "double");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kDouble), "double", result);
  if (info == nullptr) return result;
  if (const ClassData::Value* stored = data_->Find(info->field)) {
    value = std::get<double>(*stored);
    return result;
  }
  return NoValue(*data_->cls, name);
}

Result Object::GetAttributeValue(const String& name, Vector& value) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "Vector");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kVector), "Vector", result);
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  if (stored == nullptr) return NoValue(*data_->cls, name);
  value = std::get<Vector>(*stored);
  return result;
}

Result Object::GetAttributeValue(const String& name, Reference& value) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "Reference");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kReference), "Reference", result);
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  if (stored == nullptr) return NoValue(*data_->cls, name);
  value = ReadBack(std::get<Reference>(*stored));
  return result;
}

Result Object::GetAttributeValue(const String& name, Array<int>& values) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "int[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kInts), "int[]", result);
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  Replace(values, stored != nullptr ? std::get<std::vector<int>>(*stored) : std::vector<int>());
  return result;
}

Result Object::GetAttributeValue(const String& name, Array<double>& values) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "double[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kDoubles), "double[]", result);
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  Replace(values,
          stored != nullptr ? std::get<std::vector<double>>(*stored) : std::vector<double>());
  return result;
}

Result Object::GetAttributeValue(const String& name, Array<Reference>& values) const {
  if (internal::Logging()) LogCall("GetAttributeValue", name, "Reference[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "GetAttributeValue", name, Bit(Shape::kReferences), "Reference[]", result);
  if (info == nullptr) return result;
  std::vector<Reference> items;
  if (const ClassData::Value* stored = data_->Find(info->field)) {
    for (const Reference& reference : std::get<std::vector<Reference>>(*stored)) {
      items.push_back(ReadBack(reference));
    }
  }
  Replace(values, items);
  return result;
}

// --- Writing values. No check of required flags, allowed values or lengths.

Result Object::SetAttributeValue(const String& name, const String& value) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "String");
  Result result;
  const FieldInfo* info = Attribute(*data_, "SetAttributeValue", name,
                                    Bit(Shape::kText) | Bit(Shape::kReference), "String", result);
  if (info == nullptr) return result;
  // A reference field keeps the text as a text reference.
  if (info->shape == Shape::kReference) {
    data_->Store(info->field, Reference(value));
  } else {
    data_->Store(info->field, value);
  }
  return result;
}

Result Object::SetAttributeValue(const String& name, int value) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "int");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kInt), "int", result);
  if (info != nullptr) data_->Store(info->field, value);
  return result;
}

Result Object::SetAttributeValue(const String& name, double value) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "double");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kDouble), "double", result);
  if (info != nullptr) data_->Store(info->field, value);
  return result;
}

Result Object::SetAttributeValue(const String& name, const Vector& value) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "Vector");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kVector), "Vector", result);
  if (info != nullptr) data_->Store(info->field, value);
  return result;
}

Result Object::SetAttributeValue(const String& name, const Reference& value) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "Reference");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kReference), "Reference", result);
  if (info == nullptr) return result;
  std::vector<Reference> stored{value};
  if (Storable(*data_->cls, name, *info->field, stored, result)) {
    data_->Store(info->field, std::move(stored.front()));
  }
  return result;
}

Result Object::SetAttributeValue(const String& name, const Array<int>& values) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "int[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kInts), "int[]", result);
  if (info != nullptr) data_->Store(info->field, Copy(values));
  return result;
}

Result Object::SetAttributeValue(const String& name, const Array<double>& values) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "double[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kDoubles), "double[]", result);
  if (info != nullptr) data_->Store(info->field, Copy(values));
  return result;
}

Result Object::SetAttributeValue(const String& name, const Array<Reference>& values) {
  if (internal::Logging()) LogCall("SetAttributeValue", name, "Reference[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "SetAttributeValue", name, Bit(Shape::kReferences), "Reference[]", result);
  if (info == nullptr) return result;
  std::vector<Reference> stored = Copy(values);
  if (Storable(*data_->cls, name, *info->field, stored, result)) {
    data_->Store(info->field, std::move(stored));
  }
  return result;
}

// Resetting an absent value has nothing to do and succeeds.
Result Object::ResetAttributeValue(const String& name) {
  if (internal::Logging()) LogCall("ResetAttributeValue", name);
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "ResetAttributeValue", name, kAnyAttribute, "attribute", result);
  if (info != nullptr) data_->Erase(info->field);
  return result;
}

Result Object::AddAttributeValue(const String& name, const Reference& value) {
  if (internal::Logging()) LogCall("AddAttributeValue", name);
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "AddAttributeValue", name, Bit(Shape::kReferences), "Reference", result);
  if (info == nullptr) return result;
  std::vector<Reference> added{value};
  if (!Storable(*data_->cls, name, *info->field, added, result)) return result;
  if (ClassData::Value* stored = data_->Find(info->field)) {
    std::get<std::vector<Reference>>(*stored).push_back(std::move(added.front()));
  } else {
    data_->Store(info->field, std::move(added));
  }
  return result;
}

// --- Resolution

Result Object::ResolveAttributeValue(const String& name, Reference& target,
                                     Configuration* configuration) {
  if (internal::Logging()) LogCall("ResolveAttributeValue", name, "Reference");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "ResolveAttributeValue", name, Bit(Shape::kReference), "Reference", result);
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  if (stored == nullptr) return NoValue(*data_->cls, name);
  const Reference& reference = std::get<Reference>(*stored);
  Object* object = Target(*this, reference, IsIdKind(*info->field), configuration);
  if (object == nullptr) {
    return Failure(kovraErrorUnresolved, Unresolved(*data_->cls, name, reference));
  }
  Reference resolved;
  AssignResolved(resolved, reference, object);
  target = resolved;
  return result;
}

// Every entry in order; an entry that cannot be resolved keeps its text without a handle and adds
// an error. A single reference gives a list of one.
Result Object::ResolveAttributeValue(const String& name, Array<Reference>& targets,
                                     Configuration* configuration) {
  if (internal::Logging()) LogCall("ResolveAttributeValue", name, "Reference[]");
  Result result;
  const FieldInfo* info =
      Attribute(*data_, "ResolveAttributeValue", name,
                Bit(Shape::kReference) | Bit(Shape::kReferences), "Reference[]", result);
  if (info == nullptr) return result;
  const ClassData::Value* stored = data_->Find(info->field);
  if (stored == nullptr) return NoValue(*data_->cls, name);
  std::vector<const Reference*> entries;
  if (const Reference* single = std::get_if<Reference>(stored)) {
    entries.push_back(single);
  } else {
    for (const Reference& entry : std::get<std::vector<Reference>>(*stored)) {
      entries.push_back(&entry);
    }
  }
  const bool idKind = IsIdKind(*info->field);
  std::vector<Reference> resolved;
  for (const Reference* entry : entries) {
    Reference item;
    Object* object = Target(*this, *entry, idKind, configuration);
    AssignResolved(item, *entry, object);
    if (object == nullptr) {
      result.AddError(
          Error(kovraErrorUnresolved, String(Unresolved(*data_->cls, name, *entry).c_str())));
    }
    resolved.push_back(item);
  }
  Replace(targets, resolved);
  return result;
}

// --- Children

Result Object::AddElement(const String& elementClass, const String& key, Object*& out) {
  if (internal::Logging()) {
    internal::Log("AddElement(" + internal::Narrow(elementClass) + ", " + internal::Narrow(key) +
                  ")");
  }
  Result result;
  const FieldInfo* info = Element(*data_, "AddElement", key, result);
  if (info == nullptr) return result;
  const ClassInfo* childClass = internal::FindClassInfo(internal::View(elementClass));
  if (childClass == nullptr) {
    return Failure(kovraErrorUnknownClass, "no class is registered as " + Quoted(elementClass));
  }
  if (!Takes(*info->field, childClass)) {
    return Failure(kovraErrorWrongForm, ClassName(data_->cls) + " element " + Quoted(key) +
                                            " does not take " + ClassName(childClass));
  }
  const MakeFunction make = childClass->descriptor->GetMakeFunction();
  Object* child = make != nullptr ? make() : nullptr;
  if (child == nullptr) {
    return Failure(kovraErrorOutOfMemory,
                   "the make function of " + ClassName(childClass) + " gave no object");
  }
  Attach(this, *info, child);
  out = child;
  return result;
}

Result Object::GetElementsByField(const String& key, Array<Object*>& children) const {
  if (internal::Logging()) LogCall("GetElementsByField", key);
  Result result;
  const FieldInfo* info = Element(*data_, "GetElementsByField", key, result);
  if (info == nullptr) return result;
  std::vector<Object*> filed;
  for (const ClassData::Child& child : data_->children) {
    if (child.field == info->field) filed.push_back(child.object);
  }
  Replace(children, filed);
  return result;
}

Result Object::DeleteElement(Object* child) {
  if (internal::Logging()) internal::Log("DeleteElement()");
  if (Fails("DeleteElement", internal::NoDataString())) {
    return Refused("DeleteElement", internal::NoDataString());
  }
  if (child != nullptr) {
    for (const ClassData::Child& entry : data_->children) {
      if (entry.object != child) continue;
      Detach(child);
      delete child;
      return Result();
    }
  }
  return Failure(kovraErrorBadArgument,
                 "DeleteElement: the object is not a child of " + ClassName(data_->cls));
}

Result Object::DeleteElementsByField(const String& key) {
  if (internal::Logging()) LogCall("DeleteElementsByField", key);
  Result result;
  const FieldInfo* info = Element(*data_, "DeleteElementsByField", key, result);
  if (info != nullptr) DestroyChildren(*data_, info->field);
  return result;
}

}  // namespace kovra_api
