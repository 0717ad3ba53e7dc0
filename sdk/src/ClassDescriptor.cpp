/*
 * Collects what a class initializer says about its class and fields, and gives it back through
 * getters. Setters write their call to the log while it records, then store into one heap-held set
 * of facts. A field has to be registered before its facets are given, because a facet finds its
 * field by name, trying the newest field and then a hash index. An initializer's mistakes are kept
 * as problem texts, and refused memory as a mark or a lost text, so setters return normally and
 * the outcome can be judged afterwards.
 */
#include "kovra_api/ClassDescriptor.h"

#include <memory>
#include <new>
#include <string>

#include "Access.h"
#include "CallLog.h"
#include "DescriptorFacts.h"
#include "Registry.h"
#include "Text.h"
#include "kovra_api/Constants.h"
#include "kovra_api/Result.h"

namespace kovra_api {
namespace {

// The shared empty string is told apart from other texts in the log: a descriptor may be given it.
std::string LogText(const String& text) {
  // The comparison is by address, so an equal copy of the shared string is narrowed and logged
  // like other texts.
  return &text == &String::EmptyString() ? std::string("EmptyString") : internal::Narrow(text);
}

// Callers test Logging() first, so that no text is built while the log is off.
void LogCall(const char* call, const std::string& arguments) {
  internal::Log(std::string(call) + "(" + arguments + ")");
}

// The texts most fields lack are kept out of line, made when first given.
void Keep(std::unique_ptr<String>& kept, const String& text) {
  // A text given again overwrites the String already held, so a reference a getter handed out
  // earlier stays valid and reads the new text.
  if (kept != nullptr) {
    *kept = text;
  } else {
    kept.reset(new String(text));
  }
}

}  // namespace

// --- FieldIndex

namespace {

// Find and Insert must both probe from this hash. It stays in memory, so its width may follow
// std::size_t.
std::size_t HashOf(std::u16string_view name) {
  std::size_t hash = 2166136261u;
  for (const char16_t unit : name) hash = (hash ^ unit) * 16777619u;
  return hash;
}

}  // namespace

// Gives the field's position in fields, or -1. The index holds no names of its own: it reads them
// through fields, so it must be given the same list it was filled from.
int ClassDescriptor::Facts::FieldIndex::Find(std::u16string_view name,
                                             const FieldList& fields) const {
  // Without slots the mask below would wrap to all ones and the probe would read past the storage.
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  // Linear probing that wraps at the end: with 8 slots the mask is 7, so a hash of 15 starts at
  // slot 7 and goes on at slot 0. It ends because Insert keeps at least half of the slots empty.
  for (std::size_t at = HashOf(name) & mask;; at = (at + 1) & mask) {
    const int slot = slots_[at];
    if (slot == 0) return -1;
    if (internal::View(fields[slot - 1]->name) == name) return slot - 1;
  }
}

// Does not look for an equal name: RegisterField has done so before. The field must already be in
// fields, since its name is read from there.
void ClassDescriptor::Facts::FieldIndex::Insert(int index, const FieldList& fields) {
  // Keeps the table at most half full. The first field makes 8 slots, which take four fields; the
  // fifth gives 5 * 2 = 10 > 8 and doubles them to 16. Sizes stay powers of two, which the mask
  // relies on.
  if (static_cast<std::size_t>(count_ + 1) * 2 > slots_.size()) {
    // The larger table is made before anything changes, so a std::bad_alloc here leaves the index
    // as it was.
    std::vector<int> old(slots_.empty() ? 8 : slots_.size() * 2, 0);
    old.swap(slots_);
    // The calls below count the fields again. They cannot grow the table a second time, since the
    // old entries fill at most a quarter of it.
    count_ = 0;
    for (const int slot : old) {
      if (slot != 0) Insert(slot - 1, fields);
    }
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = HashOf(internal::View(fields[index]->name)) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  // Stored one higher because 0 marks an empty slot: field 0 is kept as 1.
  slots_[at] = index + 1;
  ++count_;
}

// --- FieldDescriptor

FieldDescriptor::FieldDescriptor(Facts* facts) : facts_(facts) {}

const String& FieldDescriptor::GetName() const { return facts_->name; }
int FieldDescriptor::GetKind() const { return facts_->kind; }
int FieldDescriptor::HasClass() const { return facts_->hasClass; }
const String& FieldDescriptor::GetClass() const {
  // The text is made only when a class is given, so the flag must be tested before the pointer is
  // followed.
  return facts_->hasClass ? *facts_->fieldClass : internal::NoDataString();
}
int FieldDescriptor::HasAllowedValues() const { return facts_->hasAllowedValues; }
int FieldDescriptor::GetAllowedValueCount() const {
  return static_cast<int>(facts_->allowedValues.size());
}
const String& FieldDescriptor::GetAllowedValue(int index) const {
  // Any index outside the list, negative ones included, reads as no data.
  if (index < 0 || index >= GetAllowedValueCount()) return internal::NoDataString();
  return facts_->allowedValues[index];
}
int FieldDescriptor::HasLength() const { return facts_->hasLength; }
int FieldDescriptor::GetLength() const { return facts_->length; }
int FieldDescriptor::IsRequired() const { return facts_->required; }
int FieldDescriptor::HasDefault() const { return facts_->hasDefault; }
const String& FieldDescriptor::GetDefault() const {
  return facts_->hasDefault ? *facts_->defaultText : internal::NoDataString();
}
int FieldDescriptor::IsDeprecated() const { return facts_->deprecated; }

// --- ClassDescriptor: what initializers call. A call refused a block marks the facts refused
// (the registration then refuses the class) rather than let std::bad_alloc out.

ClassDescriptor::ClassDescriptor(short id) : facts_(new Facts) { facts_->id = id; }

// Getters hand out references into the facts, the fields' included, so those must not be used
// after this.
ClassDescriptor::~ClassDescriptor() { delete facts_; }

// The reference lets the caller write the id as well as read it. Only logging can throw here and
// no fact is lost by it, so the facts are not marked refused.
short& ClassDescriptor::GetClass() try {
  if (internal::Logging()) internal::Log("GetClass()");
  return facts_->id;
} catch (const std::bad_alloc&) {
  return facts_->id;
}

void ClassDescriptor::SetVersion(const String& version) try {
  if (internal::Logging()) LogCall("SetVersion", LogText(version));
  // Kept apart from the text, so that GetVersion can tell a version that was given from one that
  // never was.
  facts_->hasVersion = true;
  facts_->version = version;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

void ClassDescriptor::SetName(const String& name) try {
  if (internal::Logging()) LogCall("SetName", LogText(name));
  facts_->name = name;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

void ClassDescriptor::SetSchemaName(const String& xmlType) try {
  if (internal::Logging()) LogCall("SetSchemaName", LogText(xmlType));
  facts_->schemaName = xmlType;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

int ClassDescriptor::SetNamespace(const String& uri, const String& prefix) try {
  if (internal::Logging()) LogCall("SetNamespace", LogText(uri) + ", " + LogText(prefix));
  facts_->namespaceUri = uri;
  facts_->prefix = prefix;
  // Tells that nothing was thrown. A text that lost its block in the copy is found later by
  // LostABlock.
  return 1;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
  return 0;
}

void ClassDescriptor::SetMakeFunction(MakeFunction make) try {
  if (internal::Logging()) internal::Log("SetMakeFunction()");
  // Storing the pointer takes no block, but a failure in the log comes before it: the make
  // function is then not stored and the class is marked refused.
  facts_->make = make;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

int ClassDescriptor::SetBaseClass(const String& base) try {
  if (internal::Logging()) LogCall("SetBaseClass", LogText(base));
  facts_->baseClass = base;
  return 1;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
  return 0;
}

int ClassDescriptor::SetEquivalenceClass(const String& equivalence) try {
  if (internal::Logging()) LogCall("SetEquivalenceClass", LogText(equivalence));
  facts_->equivalenceClass = equivalence;
  return 1;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
  return 0;
}

int ClassDescriptor::SetIsAbstract(int isAbstract) try {
  if (internal::Logging()) LogCall("SetIsAbstract", std::to_string(isAbstract));
  // Records that the flag was given at all: after SetIsAbstract(0), HasAbstract() is true and
  // IsAbstract() is 0.
  facts_->hasAbstract = true;
  facts_->isAbstract = isAbstract;
  return 1;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
  return 0;
}

void ClassDescriptor::SetDeprecated(int deprecated) try {
  if (internal::Logging()) LogCall("SetDeprecated", std::to_string(deprecated));
  facts_->deprecated = deprecated;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

// A second registration of a name is a problem and leaves the first as it was.
void ClassDescriptor::RegisterField(const String& name, int kind) try {
  if (internal::Logging()) LogCall("RegisterField", LogText(name) + ", " + std::to_string(kind));
  if (facts_->byName.Find(internal::View(name), facts_->fields) >= 0) {
    facts_->problems.push_back("field \"" + internal::Narrow(name) + "\" is registered twice");
    return;
  }
  auto facts = std::make_unique<FieldDescriptor::Facts>();
  facts->name = name;
  facts->kind = kind;
  if (facts_->fields.capacity() == 0) facts_->fields.reserve(8);  // most classes have fewer
  // The list holds pointers, so a field's descriptor keeps its address when later fields make the
  // list grow.
  facts_->fields.push_back(std::move(facts));
  // Comes after the push, because Insert reads the new field's name at this position.
  facts_->byName.Insert(static_cast<int>(facts_->fields.size()) - 1, facts_->fields);
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

// A null result means that the problem is already noted, so callers just return.
FieldDescriptor::Facts* ClassDescriptor::Facts::FacetTarget(const char* facet,
                                                            const String& fieldName) {
  // Initializers give a field's facets right after the field: the last one is tried first.
  const std::u16string_view name = internal::View(fieldName);
  // Names are unique in the list, so a match here is the same field the index would find.
  if (!fields.empty() && internal::View(fields.back()->name) == name) return fields.back().get();
  const int found = byName.Find(name, fields);
  if (found >= 0) return fields[found].get();
  problems.push_back(std::string(facet) + " for field \"" + internal::Narrow(fieldName) +
                     "\", which is not registered");
  return nullptr;
}

void ClassDescriptor::SetFieldClass(const String& name, const String& fieldClass, int flags) try {
  if (internal::Logging()) {
    LogCall("SetFieldClass",
            LogText(name) + ", " + LogText(fieldClass) + ", " + std::to_string(flags));
  }
  auto* field = facts_->FacetTarget("SetFieldClass", name);
  if (field == nullptr) return;
  Keep(field->fieldClass, fieldClass);
  // Set after Keep, so that the flag is never true while the text is still missing.
  field->hasClass = true;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

// The list lives only for the call: its texts are copied. A null list counts as an empty one.
void ClassDescriptor::SetFieldAllowedValues(const String& name, const char* const* values) try {
  if (internal::Logging()) {
    std::string joined;
    // The list ends at its null pointer. The texts "a" and "b" are logged as "a|b".
    for (const char* const* value = values; value != nullptr && *value != nullptr; ++value) {
      if (value != values) joined += '|';
      joined += *value;
    }
    LogCall("SetFieldAllowedValues", LogText(name) + ", " + joined);
  }
  auto* field = facts_->FacetTarget("SetFieldAllowedValues", name);
  if (field == nullptr) return;
  field->hasAllowedValues = true;
  // A second call replaces the values of the first rather than adding to them.
  field->allowedValues.clear();
  std::size_t count = 0;
  // Counted first so that the list takes its storage in one block.
  for (const char* const* value = values; value != nullptr && value[count] != nullptr;) ++count;
  field->allowedValues.reserve(count);
  for (std::size_t i = 0; i < count; ++i) field->allowedValues.emplace_back(values[i]);
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

// The facets that are one number: logged alike, then kept in the facts of the field.
FieldDescriptor::Facts* ClassDescriptor::Facts::NumberFacetTarget(const char* facet,
                                                                  const String& fieldName,
                                                                  int number) {
  // Logged before the lookup, so a call for an unregistered field shows in the log too.
  if (internal::Logging()) LogCall(facet, LogText(fieldName) + ", " + std::to_string(number));
  return FacetTarget(facet, fieldName);
}

void ClassDescriptor::SetFieldLength(const String& name, int length) try {
  auto* field = facts_->NumberFacetTarget("SetFieldLength", name, length);
  if (field == nullptr) return;
  // Lets a length given as 0 be told from none.
  field->hasLength = true;
  field->length = length;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

void ClassDescriptor::SetFieldRequired(const String& name, int required) try {
  auto* field = facts_->NumberFacetTarget("SetFieldRequired", name, required);
  if (field != nullptr) field->required = required;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

void ClassDescriptor::SetFieldDefault(const String& name, const String& text) try {
  if (internal::Logging()) LogCall("SetFieldDefault", LogText(name) + ", " + LogText(text));
  auto* field = facts_->FacetTarget("SetFieldDefault", name);
  if (field == nullptr) return;
  Keep(field->defaultText, text);
  field->hasDefault = true;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

void ClassDescriptor::SetFieldDeprecated(const String& name, int deprecated) try {
  auto* field = facts_->NumberFacetTarget("SetFieldDeprecated", name, deprecated);
  if (field != nullptr) field->deprecated = deprecated;
} catch (const std::bad_alloc&) {
  facts_->refused = true;
}

namespace {

bool Lost(const String& text) { return StringAccess::Lost(text); }
// A null pointer is a text that was never given, which is no loss.
bool Lost(const std::unique_ptr<String>& text) { return text != nullptr && Lost(*text); }

}  // namespace

// Refusals show in two ways: a std::bad_alloc caught by a setter sets the mark, while a String
// whose block was refused throws nothing and only reads as lost. Both have to be checked.
bool ClassDescriptor::Facts::LostABlock() const {
  if (refused) return true;
  // A text added to the facts of the class must be listed here too, or its loss goes unnoticed.
  for (const String* text :
       {&version, &name, &schemaName, &namespaceUri, &prefix, &baseClass, &equivalenceClass}) {
    if (Lost(*text)) return true;
  }
  for (const auto& field : fields) {
    if (Lost(field->name) || Lost(field->fieldClass) || Lost(field->defaultText)) return true;
    for (const String& value : field->allowedValues) {
      if (Lost(value)) return true;
    }
  }
  return false;
}

// --- ClassDescriptor: what the library reads back

short ClassDescriptor::GetId() const { return facts_->id; }
int ClassDescriptor::HasVersion() const { return facts_->hasVersion; }
const String& ClassDescriptor::GetVersion() const {
  return facts_->hasVersion ? facts_->version : internal::NoDataString();
}
const String& ClassDescriptor::GetName() const { return facts_->name; }
const String& ClassDescriptor::GetSchemaName() const { return facts_->schemaName; }
const String& ClassDescriptor::GetNamespaceURI() const { return facts_->namespaceUri; }
const String& ClassDescriptor::GetPrefix() const { return facts_->prefix; }

String ClassDescriptor::GetQualifiedName() const try {
  return internal::FromUtf16(internal::QualifiedName(*this));
} catch (const std::bad_alloc&) {
  // Unlike the setters, which mark the facts, this read reports refused memory to its caller by
  // throwing.
  throw Exception(kovraErrorOutOfMemory);
}

MakeFunction ClassDescriptor::GetMakeFunction() const { return facts_->make; }
const String& ClassDescriptor::GetBaseClass() const { return facts_->baseClass; }
const String& ClassDescriptor::GetEquivalenceClass() const { return facts_->equivalenceClass; }
int ClassDescriptor::HasAbstract() const { return facts_->hasAbstract; }
int ClassDescriptor::IsAbstract() const { return facts_->isAbstract; }
int ClassDescriptor::IsDeprecated() const { return facts_->deprecated; }
int ClassDescriptor::IsFromLinkNode() const { return facts_->fromLinkNode; }
int ClassDescriptor::GetFieldCount() const { return static_cast<int>(facts_->fields.size()); }

// An index outside the fields gives a field that reads as absent: no name, kind 0, no facets.
const FieldDescriptor& ClassDescriptor::GetField(int index) const {
  if (index < 0 || index >= GetFieldCount()) {
    // Made on first use, shared by all descriptors and never deleted, so the reference stays valid
    // even during static destruction.
    static const FieldDescriptor::Facts* const none = new FieldDescriptor::Facts;
    return none->self;
  }
  return facts_->fields[index]->self;
}

// Null when the class itself has no such field; base classes are not searched. The pointer lives
// as long as the descriptor.
const FieldDescriptor* ClassDescriptor::FindField(const String& name) const {
  const int found = facts_->byName.Find(internal::View(name), facts_->fields);
  return found >= 0 ? &facts_->fields[found]->self : nullptr;
}

String ClassDescriptor::GetProblems() const try {
  std::string joined;
  for (const std::string& problem : facts_->problems) {
    // Puts the separator between problems only: two of them read as "first; second".
    if (!joined.empty()) joined += "; ";
    joined += problem;
  }
  return String(joined.c_str());
} catch (const std::bad_alloc&) {
  throw Exception(kovraErrorOutOfMemory);
}

}  // namespace kovra_api
