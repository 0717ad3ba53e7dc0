// The randomized test's driver: the records, the random choices and the shadow's rules of
// references and children that every family shares.

#include <kovra_api/ClassDescriptor.h>
#include <kovra_api/Library.h>

#include <algorithm>
#include <unordered_set>

#include "tests/random/families.h"

namespace kovra_random {

// The kind of the field the class or one of its bases registered, or -1.
static int KindOf(const kovra_api::ClassDescriptor* descriptor, const char16_t* name) {
  // The walk starts at the object's own class and moves towards the root, so the nearest
  // registration of a name decides the kind.
  while (descriptor != nullptr) {
    if (const kovra_api::FieldDescriptor* field = descriptor->FindField(String(name))) {
      return field->GetKind();
    }
    // Ends the loop when no class is found under the base's name; the name then has no kind and -1
    // is returned.
    descriptor = kovra_api::Library::FindClass(descriptor->GetBaseClass());
  }
  return -1;
}

// Builds the tables that run parallel to catalogue_, so one class number and one field number
// index them all. The member initializers have already filled catalogue_. A missing element class
// ends the construction with a Failure.
Driver::Driver(std::uint64_t seed, bool dangling)
    : random_(seed), dangling_(dangling), catalogue_(MakeCatalogue()) {
  for (int c = 0; c < static_cast<int>(catalogue_.size()); ++c) {
    if (catalogue_[c].isId) idClasses_.push_back(c);
    const auto& fields = catalogue_[c].fields;
    shared_.emplace_back();
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
      // Finds the first field of the class with the same name; the search stops at f itself at the
      // latest. Names a, b, a give 0, 1, 0, so the first and third field share one FieldState.
      int first = 0;
      while (std::u16string(fields[first]->name) != fields[f]->name) ++first;
      shared_.back().push_back(first);
    }
    for (const FieldPtr& field : catalogue_[c].fields) {
      if (field->elementClass == nullptr) continue;
      for (int e = 0; e < static_cast<int>(catalogue_.size()); ++e) {
        // Compares by content, as name is a std::string. The result is the number that Adopt and
        // Standalone later take as the child's class.
        if (catalogue_[e].name == field->elementClass) field->elementIndex = e;
      }
      // Without this stop, the adaptors would later hand -1 to Adopt, which uses it as an index
      // into the catalogue.
      if (field->elementIndex < 0)
        Fail(std::string("no catalogue entry for ") + field->elementClass);
    }
  }
  for (const ClassEntry& entry : catalogue_) {
    // The descriptor is reached through an instance, so one is made per class and deleted once its
    // fields' kinds are read.
    Object* sample = entry.make();
    kinds_.emplace_back();
    lookups_.emplace_back();
    for (int f = 0; f < static_cast<int>(entry.fields.size()); ++f) {
      const int kind = KindOf(sample->GetDescriptor(), entry.fields[f]->name);
      kinds_.back().push_back(kind);
      // Lists keep other kinds and stay out of lookups_: Lookup sets a field to a single text and
      // resolves it as one reference.
      if (kind == kovra_api::kovraFieldIdRef || kind == kovra_api::kovraFieldUriRef) {
        lookups_.back().push_back(f);
      }
    }
    delete sample;
  }
}

Driver::~Driver() {
  // Frees the shadow's records but not the library objects behind them. DestroyAll deletes those
  // and leaves live_ empty.
  for (Record* record : live_) delete record;
}

void Driver::Fail(const std::string& message) { throw Failure{message}; }

int Driver::Index(int count) {
  // A count of 0 skips the first draw and gives an index outside the list. With a count of 4, 85
  // percent of the calls give 0 to 3; the rest give -1, 4, 5 to 7, or -2 down to -101.
  if (count > 0 && Chance(85)) return Below(count);
  switch (Below(4)) {
    case 0:
      return -1;
    case 1:
      return count;
    case 2:
      return count + 1 + Below(3);
    default:
      return -2 - Below(100);
  }
}

std::string Driver::Words() {
  static const char* const kWords[] = {"", "a", "alpha beta", "grüße", "日本", "x y z", "0"};
  // The bound 7 is the length of kWords and must change with it. The empty text and the non-ASCII
  // ones take the same path as the rest.
  if (Chance(50)) return kWords[Below(7)];
  return "text " + std::to_string(Below(1000));
}

std::string Driver::IdText() {
  // With just 40 different ids, records of one document often share one, which exercises the rule
  // that the first in document order is found. The empty text stands for no id.
  if (Chance(5)) return std::string();
  return "id" + std::to_string(Below(40));
}

std::string Driver::UriText() {
  // Two cases in six give a fragment such as "#id7" and one gives a name from the range Map also
  // uses, so both can resolve. The bare id of the default case has no "#" and is not a key Map
  // makes, so it stays unresolved.
  switch (Below(6)) {
    case 0:
    case 1:
      return "#" + IdText();
    case 2:
      return "urn:" + std::to_string(Below(50));
    case 3:
      return Chance(50) ? std::string() : std::string("#");
    default:
      return IdText();
  }
}

double Driver::Real() {
  static const double kSpecial[] = {0.0, -0.0, 1.0, -1.5, 1e300, -1e-300, 0.1};
  // The bound 7 is the length of kSpecial. Among the values, -0.0 and 0.0 compare equal, so a lost
  // sign goes unnoticed by the checks.
  if (Chance(30)) return kSpecial[Below(7)];
  // The shift leaves 53 bits, the precision of a double, and the division by 2 to the 53rd maps
  // them to 0 up to but not including 1. The result runs from -1000000 to just below 1000000: a
  // draw of 0 gives -1000000, the middle one gives 0.
  return (static_cast<double>(random_() >> 11) / 9007199254740992.0 - 0.5) * 2e6;
}

// Null when nothing is live. Callers that dereference the result at once depend on Run, which
// creates records until there are three.
Record* Driver::AnyRecord() { return live_.empty() ? nullptr : live_[Below(live_.size())]; }

Record* Driver::AnyIdRecord() {
  // Gives up after 20 draws, so null can also mean that the draws missed the few records with an
  // id class. Callers treat it like a null target or skip the operation.
  for (int attempt = 0; attempt < 20 && !live_.empty(); ++attempt) {
    Record* record = AnyRecord();
    if (catalogue_[record->cls].isId) return record;
  }
  return nullptr;
}

std::string Driver::Where(const Record& record, int field) const {
  std::string name;
  for (const char16_t* c = catalogue_[record.cls].fields[field]->name; *c; ++c) {
    // Failure messages are narrow text, so a character beyond ASCII shows as a question mark.
    name += static_cast<char>(*c < 128 ? *c : '?');
  }
  return catalogue_[record.cls].name + " field " + name;
}

static Record* RootOf(Record* record) {
  while (record->owner != nullptr) record = record->owner;
  // The loop ends because owner links form no cycle: Standalone refuses to hand out an ancestor of
  // the future parent.
  return record;
}

Record* Driver::FindById(Record* root, const std::string& id) const {
  // Walks the tree depth first with a stack of its own, parents before children. Where an id
  // repeats, the first record in that order is the answer.
  std::vector<Record*> pending{root};
  while (!pending.empty()) {
    Record* record = pending.back();
    pending.pop_back();
    // The empty test keeps records without an id from matching an empty search text.
    if (!record->id.empty() && record->id == id) return record;
    // Pushed last to first, so the first child is popped next. For a root with children A and B,
    // where A has a child C, the order is root, A, C, B; if C and B share an id, C is found.
    for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
      pending.push_back(*it);
    }
  }
  return nullptr;
}

Record* Driver::Resolve(Record& from, const Ref& ref, bool idKind,
                        const kovra_api::Configuration* configuration) const {
  // A handle wins over everything else: its target is the answer even in another document and
  // whatever its id is.
  if (ref.target != nullptr) return ref.target;
  if (ref.text.empty()) return nullptr;
  // An ID reference is looked up in its own document and leaves before the configuration is asked.
  if (idKind) return FindById(RootOf(&from), ref.text);
  if (configuration != nullptr) {
    const auto mapped = mapped_.find(ref.text);
    // A URI mapped to null, such as one whose object was destroyed, falls through, so "#id3" can
    // still be found in the document.
    if (mapped != mapped_.end() && mapped->second != nullptr) return mapped->second;
  }
  // The length test excludes a lone "#", which names no id. "#id3" searches for "id3"; a "urn:"
  // text that got this far resolves to nothing.
  if (ref.text.size() > 1 && ref.text[0] == '#') return FindById(RootOf(&from), ref.text.substr(1));
  return nullptr;
}

Record* Driver::FindRecord(const Object* object) const {
  for (Record* record : live_) {
    if (record->object == object) return record;
  }
  return nullptr;
}

// Takes an object that exists already into the shadow. With an owner, the library has attached the
// object before the call and just the shadow's links are made here.
Record* Driver::Adopt(int cls, Object* object, Record* owner, int ownerField) {
  Expect(object != nullptr, "no object of " + catalogue_[cls].name);
  Record* record = new Record;
  record->object = object;
  record->cls = cls;
  record->fields.resize(catalogue_[cls].fields.size());
  // Must be read before the push, when the size equals the slot the record is about to get.
  // Destroyed uses this slot to take the record out.
  record->live = static_cast<int>(live_.size());
  live_.push_back(record);
  if (owner != nullptr) AttachShadow(owner, ownerField, record);
  if (catalogue_[cls].isId && Chance(80)) {
    record->id = IdText();
    const Result result = object->SetAttributeValue(u"id", String(record->id.c_str()));
    Expect(result.Ok(), catalogue_[cls].name + ": the id was refused");
  }
  return record;
}

// A child that had an owner leaves it, as the library moves it.
void Driver::AttachShadow(Record* parent, int field, Record* child) {
  // The old link is cut first, so a record sits in one children list at a time.
  if (child->owner != nullptr) {
    auto& siblings = child->owner->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), child));
  }
  child->owner = parent;
  child->ownerField = field;
  // Goes to the end, behind the children of other fields too. ChildrenOf filters this one list, so
  // the order within a field is the order of attachment.
  parent->children.push_back(child);
}

std::vector<Record*> Driver::ChildrenOf(Record& parent, int field) const {
  std::vector<Record*> out;
  for (Record* child : parent.children) {
    if (child->ownerField == field) out.push_back(child);
  }
  return out;
}

static bool IsAncestorOf(const Record* ancestor, const Record* record) {
  // Starts at the record itself, so a record counts as its own ancestor. Standalone thereby also
  // refuses to hand a parent to itself.
  for (; record != nullptr; record = record->owner) {
    if (record == ancestor) return true;
  }
  return false;
}

// At times an existing record of the class: a root, or a child elsewhere (in this document or
// another), which the library moves with its subtree and ids. Never the parent's ancestor, nor its
// descendant (which a replaced single child could take with it).
Record* Driver::Standalone(int cls, Record* parent) {
  if (Chance(30)) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      Record* candidate = AnyRecord();
      if (candidate->cls == cls && (candidate->owner == nullptr || Chance(60)) &&
          !IsAncestorOf(candidate, parent) && !IsAncestorOf(parent, candidate)) {
        return candidate;
      }
    }
  }
  // A fresh object is adopted as a root at once; the caller files it under the parent once the
  // library has accepted it.
  return Adopt(cls, catalogue_[cls].make(), nullptr, -1);
}

static void Subtree(Record* record, std::vector<Record*>& out) {
  out.push_back(record);
  for (Record* child : record->children) Subtree(child, out);
}

bool Driver::MayDestroy(Record* record) const {
  if (dangling_) return true;
  // With dangling_ off, looks for a stored handle from outside the doomed subtree. Handles within
  // it do not count, as they go too. Entries of the configuration do not hold a record back
  // either, because Destroyed sets them to null.
  std::vector<Record*> doomed;
  Subtree(record, doomed);
  std::unordered_set<Record*> set(doomed.begin(), doomed.end());
  for (Record* other : live_) {
    if (set.count(other) != 0) continue;
    for (const FieldState& field : other->fields) {
      // A removed reference may still show its old target in the state; has tells that it no
      // longer counts.
      if (!field.has) continue;
      if (set.count(field.ref.target) != 0) return false;
      for (const Ref& ref : field.refs) {
        if (set.count(ref.target) != 0) return false;
      }
    }
  }
  return true;
}

void Driver::Destroyed(Record* record) {
  // Just the top record is unlinked from its owner. The descendants' links can stay, since their
  // records are all deleted below.
  if (record->owner != nullptr) {
    auto& siblings = record->owner->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), record));
  }
  std::vector<Record*> doomed;
  Subtree(record, doomed);
  for (Record* gone : doomed) {
    // Removes in constant time by moving the last record into the gap. From A, B, C, D, taking out
    // B gives A, D, C with D's slot set to 1. If the record is itself the last, the assignments
    // change nothing and the pop removes it.
    Record* last = live_.back();
    live_[gone->live] = last;
    last->live = gone->live;
    live_.pop_back();
  }
  // A reference whose object is gone holds no object and, as its text, the id the object had.
  std::unordered_set<Record*> set(doomed.begin(), doomed.end());
  auto forget = [&](Ref& ref) {
    if (ref.target != nullptr && set.count(ref.target) != 0) {
      // Copies the id while the doomed record still exists; this is why the records are deleted at
      // the very end.
      ref.text = ref.target->id;
      ref.target = nullptr;
    }
  };
  // Fields with has off are updated as well, so no state keeps a pointer to a deleted record.
  for (Record* other : live_) {
    for (FieldState& field : other->fields) {
      forget(field.ref);
      for (Ref& ref : field.refs) forget(ref);
    }
  }
  // The configuration's entries follow their objects: a destroyed one maps to nothing.
  for (auto& entry : mapped_) {
    if (set.count(entry.second) != 0) entry.second = nullptr;
  }
  for (Record* gone : doomed) delete gone;
}

void Driver::Create() {
  const int cls = Below(catalogue_.size());
  Adopt(cls, catalogue_[cls].make(), nullptr, -1);
}

// Destroys a record with a plain delete: a root, or a child, which leaves its owner first.
void Driver::DeleteRoot() {
  Record* record = AnyRecord();
  if (Chance(70)) record = RootOf(record);
  if (!MayDestroy(record)) return;
  // The object goes first because Destroyed deletes the record that holds the pointer to it.
  delete record->object;
  Destroyed(record);
}

// Maps a URI (the last object given for it holds) and at times destroys that object at once:
// resolving through the configuration then finds no object.
void Driver::Map() {
  // Draws from the same names as UriText, so stored URIs and mapped ones meet. A later call for
  // the same URI overwrites the earlier entry on both sides.
  const std::string uri = Chance(50) ? "urn:" + std::to_string(Below(50)) : "#" + IdText();
  Record* target = Chance(10) ? nullptr : AnyRecord();
  configuration_.Add(String(uri.c_str()), target != nullptr ? target->object : nullptr);
  mapped_[uri] = target;
  if (target == nullptr || !Chance(30) || !MayDestroy(target)) return;
  delete target->object;
  Destroyed(target);
  Expect(configuration_.Resolve(String(uri.c_str())) == nullptr,
         "the configuration still maps " + uri + " to an object after it was destroyed");
}

// Sets, changes or resets the id of an IdObject, which the documents' indexes follow; at times to
// an id its document holds already, which then repeats.
void Driver::Rename() {
  Record* record = AnyIdRecord();
  if (record == nullptr) return;
  Result result;
  if (Chance(20)) {
    record->id.clear();
    result = record->object->ResetAttributeValue(u"id");
  } else {
    std::vector<Record*> document;
    Subtree(RootOf(record), document);
    // The document holds at least the record itself, so there is something to draw. If that record
    // is drawn, its own id may be set a second time.
    const Record* other = document[Below(document.size())];
    record->id = !other->id.empty() && Chance(60) ? other->id : IdText();
    result = record->object->SetAttributeValue(u"id", String(record->id.c_str()));
  }
  Expect(result.Ok(), catalogue_[record->cls].name + ": the id change was refused");
}

// Steps an element field: documents grow, and records move within and between them.
void Driver::Grow() {
  Record& record = *AnyRecord();
  const auto& fields = catalogue_[record.cls].fields;
  std::vector<int> elements;
  for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
    if (fields[f]->elementClass != nullptr) elements.push_back(f);
  }
  if (elements.empty()) return;
  const int f = elements[Below(elements.size())];
  fields[f]->Step(*this, record, f);
}

// Resolves a reference by an id its document holds (or by any id) through the library's calls:
// an ID reference by its text, a URI reference by its fragment, after the tree and the ids
// changed, where ids repeat: where an index could go wrong. Records in documents of more than one
// object first.
void Driver::Lookup() {
  Record* record = nullptr;
  for (int attempt = 0; attempt < 30; ++attempt) {
    Record* candidate = AnyRecord();
    if (lookups_[candidate->cls].empty()) continue;
    // Kept even if its document has a single object, so the last fitting candidate is used when no
    // better one turns up.
    record = candidate;
    if (RootOf(record)->children.size() > 0) break;
  }
  if (record == nullptr) return;
  const std::vector<int>& fields = lookups_[record->cls];
  const int f = fields[Below(fields.size())];
  std::vector<Record*> document;
  Subtree(RootOf(record), document);
  document.erase(std::remove_if(document.begin(), document.end(),
                                [](const Record* member) { return member->id.empty(); }),
                 document.end());
  std::string id =
      !document.empty() && Chance(80) ? document[Below(document.size())]->id : IdText();
  for (int attempt = 0; attempt < 5 && document.size() > 1; ++attempt) {  // one that repeats
    const std::string& other = document[Below(document.size())]->id;
    // More than one match means the id repeats, and the result then depends on which record comes
    // first in the document.
    if (std::count_if(document.begin(), document.end(),
                      [&other](const Record* member) { return member->id == other; }) > 1) {
      id = other;
      break;
    }
  }
  const char16_t* name = catalogue_[record->cls].fields[f]->name;
  const bool idKind = kinds_[record->cls][f] == kovra_api::kovraFieldIdRef;
  const std::string text = idKind ? id : "#" + id;
  const std::string where = Where(*record, f) + " resolving " + text;
  Expect(record->object->SetAttributeValue(name, String(text.c_str())).Ok(), where + ": set");
  // The shadow takes the text before Resolve is asked, since Resolve reads it from state.ref. For
  // the id "id7" an ID field holds "id7" and a URI field "#id7", and both lead to the same record.
  FieldState& state = State(*record, f);
  state.has = true;
  state.ref = Ref{text, nullptr};
  kovra_api::Reference target;
  // No configuration is passed here or to Resolve below, so mapped URIs play no part and the
  // document alone decides.
  const Result result = record->object->ResolveAttributeValue(name, target, nullptr);
  const Record* expected = Resolve(*record, state.ref, idKind);
  Expect(result.Ok() == (expected != nullptr), where + ": found or not");
  Expect(expected == nullptr || target.GetHandle().GetObject() == expected->object,
         where + ": another object");
}

void Driver::CheckRecord(Record& record) {
  const auto& fields = catalogue_[record.cls].fields;
  for (int f = 0; f < static_cast<int>(fields.size()); ++f) fields[f]->Check(*this, record, f);
}

// The count goes out through a reference, so the caller still knows how many operations were
// finished when a Failure leaves the loop.
void Driver::Run(long count, long& done) {
  for (done = 0; done < count; ++done) {
    // The tests run in order, so a later percentage applies to what the earlier ones left over.
    // Below three records the first branch is certain, which is what lets the other operations
    // dereference AnyRecord.
    if (live_.size() < 3 || Chance(2)) {
      Create();
    } else if (live_.size() > 300 || Chance(1)) {
      DeleteRoot();
    } else if (Chance(1)) {
      Map();
    } else if (Chance(2)) {
      Rename();
    } else if (Chance(8)) {
      Grow();
    } else if (Chance(8)) {
      Lookup();
    } else if (Chance(2)) {
      CheckRecord(*AnyRecord());
    } else {
      Record& record = *AnyRecord();
      const auto& fields = catalogue_[record.cls].fields;
      if (fields.empty()) {
        CheckRecord(record);
      } else {
        const int f = Below(fields.size());
        fields[f]->Step(*this, record, f);
      }
    }
  }
  // Reads all fields of all records once more, which also covers changes that reached a record
  // through an operation on another one.
  for (Record* record : live_) CheckRecord(*record);
}

void Driver::DestroyAll() {
  while (!live_.empty()) {
    // Deletes whole trees, starting from whichever one holds the last record. MayDestroy is not
    // asked, so references from trees still standing lose their targets and Destroyed updates
    // them.
    Record* root = RootOf(live_.back());
    delete root->object;
    Destroyed(root);
  }
}

}  // namespace kovra_random
