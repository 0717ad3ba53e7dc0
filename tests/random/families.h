/*
 * Tests a class library by making random calls on its objects and keeping a simple shadow of what
 * they should hold. Driver owns the records and picks an operation; for a field it calls the
 * adaptor's Step, which calls the library, changes the shadow alike and ends in Check, which reads
 * the field back. Stored values live in a FieldState reached through Driver::State, children in
 * the owner's Record. A mismatch throws Failure through Expect. Whatever destroys an object must
 * be followed by Destroyed before the next check, because records hold plain pointers to objects
 * and to one another.
 */
#pragma once

// The randomized test's shadow model and its adaptors: one adaptor per member family, templated
// over the member-function pointers the catalogue hands it, each with the family's one shadow
// rule. The catalogue (written at build time from the descriptions) instantiates them per field.

#include <kovra60/LibraryClasses.h>
#include <kovra_api/Array.h>
#include <kovra_api/Constants.h>
#include <kovra_api/Object.h>
#include <kovra_api/Reference.h>
#include <kovra_api/Result.h>
#include <kovra_api/String.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/text.h"

namespace kovra_random {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;

struct Record;

// A stored reference: a text, or a handle on a record (whose id is read at read time).
struct Ref {
  // Read while target is null. Ref{"id3", nullptr} is a reference by text, and Ref{"", record} one
  // by handle, which reads as the id that record has at that moment.
  std::string text;
  // Does not own the record. Driver::Destroyed sets it to null and puts the last id into text when
  // the record goes.
  Record* target = nullptr;
};

// What the accepted calls stored in one field.
struct FieldState {
  // Off means that the other members are leftovers: removing a value clears this flag and may
  // leave the value in place. Readers must test it first.
  bool has = false;
  int i = 0;
  double d = 0;
  // Used by the triple and the vector family alike.
  double triple[3] = {0, 0, 0};
  // Holds a text field's value or an enumeration's text.
  std::string s;
  std::vector<int> ints;
  std::vector<double> doubles;
  Ref ref;
  std::vector<Ref> refs;
};

// One live object of the run and what the shadow knows of it.
struct Record {
  // The record does not own the object: deleting a Record leaves the object alone.
  Object* object = nullptr;
  // Index into the driver's catalogue, and so also into its tables per class.
  int cls = 0;
  Record* owner = nullptr;
  int ownerField = -1;  // the owner's field the record is filed under
  std::string id;       // the "id" of an IdObject, "" for none
  // As many entries as the class has fields. Reach them through Driver::State, which leads fields
  // with the same name to one entry.
  std::vector<FieldState> fields;
  std::vector<Record*> children;  // in the library's order, all keys
  int live = -1;                  // index in the driver's list
};

// Thrown by value and not derived from std::exception, so a handler has to name this type.
struct Failure {
  std::string message;
};

class Driver;

// One field of a class: the family's adaptor.
struct FieldOps {
  // Keeps the pointer and copies nothing, so the name's text must outlive the adaptor.
  explicit FieldOps(const char16_t* field) : name(field) {}
  virtual ~FieldOps() = default;
  // One random call of the field's members, checked against and folded into the shadow.
  virtual void Step(Driver& driver, Record& record, int field) = 0;
  // Every plain read of the field, checked against the shadow.
  virtual void Check(Driver& driver, Record& record, int field) = 0;
  // The driver compares these names by content: two adaptors of a class with the same name work on
  // one FieldState.
  const char16_t* name;
  const char* elementClass = nullptr;  // element families: the element class's C++ name
  int elementIndex = -1;               // its catalogue entry, set by the driver
};

// Shared, so copies of a ClassEntry refer to the same adaptor. That works because an adaptor keeps
// nothing about a single object; the record is passed in with each call.
typedef std::shared_ptr<FieldOps> FieldPtr;

struct ClassEntry {
  std::string name;
  // Gives a new object that the caller must take over, by adopting it or deleting it.
  std::function<Object*()> make;
  // Decides which records may be cast to IdObject, and which ones get an id when adopted.
  bool isId;
  std::vector<FieldPtr> fields;
};

// Makes the entry for class C. The cast to Object* happens where C is known, so the rest of the
// driver can handle all classes through one pointer type. Whether C has an id is settled at
// compile time from its bases.
template <class C>
ClassEntry Class(const char* name, std::vector<FieldPtr> fields) {
  return ClassEntry{name, [] { return static_cast<Object*>(new C); },
                    std::is_base_of<kovra60::IdObject, C>::value, std::move(fields)};
}

// The order of the entries gives the classes their numbers, and the order of an entry's fields
// gives the field numbers.
std::vector<ClassEntry> MakeCatalogue();

using test_support::Str;

// The run: random choices, the records, failure reports and the shadow's reference rules.
class Driver {
 public:
  // The seed fixes the sequence of random choices. With dangling on, objects may be destroyed
  // while handles still designate them; otherwise MayDestroy prevents that.
  Driver(std::uint64_t seed, bool dangling);
  ~Driver();

  // n random operations; throws Failure.
  void Run(long count, long& done);
  // The destructor does not do this: it frees the records alone.
  void DestroyAll();

  const std::vector<ClassEntry>& catalogue() const { return catalogue_; }

  // Random helpers.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(random_() % static_cast<unsigned>(n)); }
  // Below(100) gives 0 to 99, so 0 never holds and 100 always does. Each call uses up one draw, so
  // adding or moving one changes all later choices of the same seed.
  bool Chance(int percent) { return Below(100) < percent; }
  int Index(int count);  // mostly in range, sometimes just outside it
  std::string Words();
  std::string IdText();
  std::string UriText();
  double Real();
  Record* AnyRecord();
  Record* AnyIdRecord();  // null when none

  [[noreturn]] void Fail(const std::string& message);
  void Expect(bool ok, const std::string& message) {
    // Returns just when the condition holds, so the code after a call may rely on it, for instance
    // by using a pointer tested for null.
    if (!ok) Fail(message);
  }
  // Passes in one case: the call throws a library exception with the bad-index code. Another code
  // fails in the handler, and a call that returns normally reaches the Fail after the try block.
  template <class F>
  void ExpectBadIndex(F call, const std::string& what) {
    try {
      call();
    } catch (const kovra_api::Exception& e) {
      Expect(e.GetCode() == kovra_api::kovraErrorBadIndex,
             what + ": exception code is not kovraErrorBadIndex");
      return;
    }
    Fail(what + ": no exception for a bad index");
  }
  static bool HasCode(const Result& result, int code) {
    // A result may carry several errors, and one with the code is enough. A result without errors
    // gives false.
    for (int i = 0; i < result.GetErrorCount(); ++i) {
      if (result.GetErrorCode(i) == code) return true;
    }
    return false;
  }

  // Shadow rules of references.
  std::string TextOf(const Ref& ref) const {
    // The id is read at the time of the call. If a handle's target is renamed from "id3" to "id9",
    // the reference reads "id9" without any change to the Ref.
    return ref.target != nullptr ? ref.target->id : ref.text;
  }
  // A URI is looked up in the configuration first, when the call was given one.
  Record* Resolve(Record& from, const Ref& ref, bool idKind,
                  const kovra_api::Configuration* configuration = nullptr) const;
  // The run's configuration, or null: what a URI member's resolution is given.
  kovra_api::Configuration* AnyConfiguration() { return Chance(50) ? &configuration_ : nullptr; }
  // Searches the whole tree under root and gives the first match in document order, or null.
  Record* FindById(Record* root, const std::string& id) const;
  Record* FindRecord(const Object* object) const;

  // Records.
  Record* Adopt(int cls, Object* object, Record* owner, int ownerField);
  // The library destroyed these records (a record and its descendants): the shadow follows.
  void Destroyed(Record* record);
  // Whether the record (and its descendants) may be destroyed: with the dangling switch off,
  // not while a handle designates any of them.
  bool MayDestroy(Record* record) const;
  // A standalone record of the class to hand to an Add/Set(E*): fresh, or an existing root.
  Record* Standalone(int cls, Record* parent);
  // Changes the shadow's links alone; the library's own move must have been made and accepted
  // before.
  void AttachShadow(Record* parent, int field, Record* child);
  // Children under one field, in order.
  std::vector<Record*> ChildrenOf(Record& parent, int field) const;
  std::string Where(const Record& record, int field) const;
  // The shadow of what a field's members store: fields whose members act on one field share it.
  FieldState& State(Record& record, int field) { return record.fields[shared_[record.cls][field]]; }

 private:
  void Create();
  void DeleteRoot();
  void Map();
  void Rename();
  void Grow();
  void Lookup();
  void CheckRecord(Record& record);

  std::mt19937_64 random_;
  // Turns MayDestroy into a plain yes.
  bool dangling_;
  // Must be declared before the tables below are used and stays unchanged in size, since records
  // keep class numbers into it.
  std::vector<ClassEntry> catalogue_;
  std::vector<int> idClasses_;
  // Per class and field, the number of the first field with the same name; State goes through it,
  // so what one adaptor stores the other one reads.
  std::vector<std::vector<int>> shared_;
  std::vector<std::vector<int>> kinds_;    // per class and field: the registered kind
  std::vector<std::vector<int>> lookups_;  // per class: its single ID and URI reference fields
  // In no useful order: removing a record moves the last one into its slot. Record::live must
  // match the position here.
  std::vector<Record*> live_;
  // Map changes this and mapped_ together; a change to one alone would make later URI checks
  // disagree.
  kovra_api::Configuration configuration_;
  std::map<std::string, Record*> mapped_;  // what configuration_ maps each URI to; null once gone
};

// --- Value families

// The value families share one rule: Set stores, Unset clears, and Has and Get read what is
// stored (or what an absent value reads as). The traits give the rest: the shadow's value, a
// random one, the absent reading, and how the setter and the getter are called.
template <class T, class Traits>
class Value : public FieldOps {
  // Three forms of one value: Stored is what the shadow compares, Param what the setter takes, and
  // Getter the type of the reading member, which depends on the class T.
  typedef typename Traits::Stored Stored;
  typedef typename Traits::template Getter<T> Getter;
  typedef Result (T::*Setter)(typename Traits::Param);

 public:
  // The exact pointer types pick the right overload when a class has several members of one name.
  Value(const char16_t* n, Getter get, int (T::*has)() const, Setter set, Result (T::*unset)())
      : FieldOps(n), get_(get), has_(has), set_(set), unset_(unset) {}
  void Step(Driver& d, Record& r, int f) override {
    // Valid because an adaptor is listed under the class it is made for; T must be the object's
    // class or a base of it.
    T& o = *static_cast<T*>(r.object);
    FieldState& s = d.State(r, f);
    // Unset is also called on a field that holds nothing and must succeed there too.
    if (d.Chance(60)) {
      const Stored value = Traits::Random(d);
      // The library goes first. If it refuses, Expect throws and the shadow stays as it was.
      d.Expect(Traits::Write(o, set_, value).Ok(), d.Where(r, f) + ": Set refused");
      s.has = true;
      Traits::Store(s, value);
    } else {
      d.Expect((o.*unset_)().Ok(), d.Where(r, f) + ": Unset refused");
      // The value stays in its slot as a leftover; Check looks at has before it loads one.
      s.has = false;
    }
    Check(d, r, f);
  }
  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const FieldState& s = d.State(r, f);
    // Compares an int with a bool, which becomes 0 or 1, so another nonzero answer from Has would
    // count as a mismatch.
    d.Expect((o.*has_)() == s.has, d.Where(r, f) + ": Has");
    // Passes has along because a vector's getter is expected to fail on an absent value, while the
    // other traits ignore the flag.
    const Stored read = Traits::Read(d, o, get_, s.has, d.Where(r, f));
    d.Expect(read == (s.has ? Traits::Load(s) : Traits::Absent()), d.Where(r, f) + ": Get");
  }

 private:
  Getter get_;
  int (T::*has_)() const;
  Setter set_;
  Result (T::*unset_)();
};

// Traits of a value passed and read as itself and kept in one member of the shadow.
template <class V, V FieldState::*Slot>
struct PlainValue {
  // A derived trait may declare these names again; Value looks them up in the derived one, so its
  // version is used.
  typedef V Stored;
  typedef V Param;
  template <class T>
  using Getter = V (T::*)() const;
  template <class T, class M>
  static Result Write(T& o, M set, const V& value) {
    return (o.*set)(value);
  }
  template <class T, class M>
  static V Read(Driver&, const T& o, M get, bool, const std::string&) {
    return (o.*get)();
  }
  // The absent reading is the type's zero value: 0, 0.0 or an empty text. It equals a stored zero,
  // and Has is what tells the two apart.
  static V Absent() { return V(); }
  // Slot is a pointer to a member of FieldState, fixed at compile time, so the int, double and
  // text traits share this code.
  static void Store(FieldState& s, const V& value) { s.*Slot = value; }
  static V Load(const FieldState& s) { return s.*Slot; }
};

struct IntValue : PlainValue<int, &FieldState::i> {
  static int Random(Driver& d) {
    // One time in five the value is 0, which reads like an absent one. Otherwise it lies between
    // -1000000 and 999999.
    return d.Chance(20) ? 0 : static_cast<int>(d.Below(2000000)) - 1000000;
  }
};

struct DoubleValue : PlainValue<double, &FieldState::d> {
  static double Random(Driver& d) { return d.Real(); }
};

// A text is kept narrow, passed and read as a String.
struct TextValue : PlainValue<std::string, &FieldState::s> {
  // Replaces the base's types, since the library passes a String where the shadow keeps a
  // std::string. Store, Load and Absent still come from PlainValue.
  typedef const String& Param;
  template <class T>
  using Getter = String (T::*)() const;
  static std::string Random(Driver& d) { return d.Words(); }
  template <class T, class M>
  static Result Write(T& o, M set, const std::string& value) {
    // The temporary String lives until the setter returns, so a setter that wants to keep the text
    // has to take it over during the call.
    return (o.*set)(String(value.c_str()));
  }
  template <class T, class M>
  static std::string Read(Driver&, const T& o, M get, bool, const std::string&) {
    // Brings the text back to the narrow form, so the comparison in Value::Check is one of two
    // std::strings.
    return Str((o.*get)());
  }
};

// Integer and double lists: the same traits over the element type.
template <class V>
struct ListValue {
  // A vector for the shadow, as it can be copied and compared whole; Array appears just at the
  // calls.
  typedef std::vector<V> Stored;
  typedef const Array<V>& Param;
  template <class T>
  using Getter = Result (T::*)(Array<V>&) const;
  static Stored Random(Driver& d) {
    // The parentheses give a length of 0 to 5. An empty list is stored like any other, so Has must
    // then report a value although the list reads like an absent one.
    Stored values(d.Below(6));
    for (V& v : values) v = static_cast<V>(d.Real());
    return values;
  }
  template <class T, class M>
  static Result Write(T& o, M set, const Stored& values) {
    // Filled in order, so the comparison after reading back covers the order as well as the
    // values.
    Array<V> written;
    for (const V& v : values) written.Append(v);
    return (o.*set)(written);
  }
  template <class T, class M>
  static Stored Read(Driver& d, const T& o, M get, bool, const std::string& where) {
    Array<V> read;
    read.Append(static_cast<V>(7));  // the getter replaces what the caller's array held
    // Success is expected for an absent list too, with an empty array as the reading.
    d.Expect((o.*get)(read).Ok(), where + ": Get failed");
    Stored values;
    for (int i = 0; i < read.GetCount(); ++i) values.push_back(read[i]);
    return values;
  }
  static Stored Absent() { return Stored(); }
  // The element type picks the vector in the state, so the int and the double form need no traits
  // of their own.
  static void Store(FieldState& s, const Stored& values) { Slot(s) = values; }
  static Stored Load(const FieldState& s) { return Slot(s); }
  template <class S>
  static auto& Slot(S& s) {
    // Has to be decided at compile time: the two branches return different types, which an
    // ordinary if could not do in one function. S may be const, so Store gets a writable reference
    // and Load a read-only one.
    if constexpr (std::is_same<V, int>::value) {
      return s.ints;
    } else {
      return s.doubles;
    }
  }
};

// A triple and a vector keep their three components in the shadow's triple.
struct TripleValue {
  // An array object rather than a plain C array, so that it can be returned and compared with ==.
  typedef std::array<double, 3> Stored;
  typedef const double* Param;
  template <class T>
  using Getter = Result (T::*)(double*) const;
  static Stored Random(Driver& d) {
    Stored values;
    for (double& v : values) v = d.Real();
    return values;
  }
  template <class T, class M>
  static Result Write(T& o, M set, const Stored& values) {
    // Hands over the address of the first of three doubles; values outlives the call.
    return (o.*set)(values.data());
  }
  template <class T, class M>
  static Stored Read(Driver& d, const T& o, M get, bool, const std::string& where) {
    // Starts from the marks of Absent, so a getter that leaves the buffer alone gives exactly the
    // absent reading.
    Stored read = Absent();
    // Must report success even when nothing is stored, which is where this family differs from the
    // vector.
    d.Expect((o.*get)(read.data()).Ok(), where + ": Get failed");
    return read;
  }
  static Stored Absent() { return Stored{-7, -7, -7}; }  // an absent triple fills nothing
  static void Store(FieldState& s, const Stored& values) {
    // Copies all three components into the state's array, which has the same length.
    std::copy(values.begin(), values.end(), s.triple);
  }
  static Stored Load(const FieldState& s) { return Stored{s.triple[0], s.triple[1], s.triple[2]}; }
};

struct VectorValue {
  // Holds the same three numbers as a triple but travels as a Vector object, and its getter
  // reports an error when nothing is stored.
  typedef kovra_api::Vector Stored;
  typedef const kovra_api::Vector& Param;
  template <class T>
  using Getter = Result (T::*)(kovra_api::Vector&) const;
  // Draws three reals in the order of the components, by the triple's rule.
  static Stored Random(Driver& d) { return FromTriple(TripleValue::Random(d)); }
  template <class T, class M>
  static Result Write(T& o, M set, const Stored& value) {
    return (o.*set)(value);
  }
  template <class T, class M>
  static Stored Read(Driver& d, const T& o, M get, bool has, const std::string& where) {
    Stored read = Absent();  // an absent vector fails and leaves it alone
    // The two sides must be opposite: an error when the value is absent, none when it is there.
    d.Expect((o.*get)(read).HasError() == !has, where + ": Get's result");
    return read;
  }
  // Marks unlike the zeros of a fresh state, so a getter that overwrites the caller's vector
  // without a value shows up.
  static Stored Absent() { return Stored(-7, -7, -7); }
  static void Store(FieldState& s, const Stored& value) {
    // Goes through the triple's slot, so the vector (1, 2, 3) is kept as triple[0] to triple[2]
    // and FromTriple builds it again.
    TripleValue::Store(s, TripleValue::Stored{value.x, value.y, value.z});
  }
  static Stored Load(const FieldState& s) { return FromTriple(TripleValue::Load(s)); }
  static Stored FromTriple(const TripleValue::Stored& t) { return Stored(t[0], t[1], t[2]); }
};

// Each of these names fixes the traits and leaves the class open. Int<T>, for example, expects a
// getter int (T::*)() const and a setter Result (T::*)(int).
template <class T>
using Int = Value<T, IntValue>;
template <class T>
using Double = Value<T, DoubleValue>;
template <class T>
using Text = Value<T, TextValue>;
template <class T>
using IntList = Value<T, ListValue<int>>;
template <class T>
using DoubleList = Value<T, ListValue<double>>;
template <class T>
using DoubleTriple = Value<T, TripleValue>;
// Does not clash with the library's Vector, which is written with its namespace throughout and has
// no using-declaration here.
template <class T>
using Vector = Value<T, VectorValue>;

// Differs from Value in having neither a Has nor an Unset member to call, so this adaptor's steps
// set a value and read it back.
template <class T, class E>
class Enum : public FieldOps {
 public:
  // The accepted texts come in as a list, from which Step draws most of its values. The getter
  // returns the enumeration object itself and the setter takes it by reference.
  Enum(const char16_t* n, std::vector<std::string> values, E (T::*get)() const,
       Result (T::*set)(const E&))
      : FieldOps(n), values_(std::move(values)), get_(get), set_(set) {}
  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    FieldState& s = d.State(r, f);
    // A value of the table, or a text that is none (kept as written).
    std::string text = d.Chance(85) && !values_.empty() ? values_[d.Below(values_.size())]
                       : d.Chance(50)                   ? std::string()
                                                        : "no " + d.Words();
    // In the 15 percent without a table value, half the texts are empty and half start with "no ",
    // such as "no alpha beta". An empty table leaves just these two kinds.
    const E value(text.c_str());
    d.Expect((o.*set_)(value).Ok(), d.Where(r, f) + ": Set refused");
    // Set even for an empty text, although Check then expects the same reading as for a field that
    // holds nothing.
    s.has = true;
    s.s = text;
    Check(d, r, f);
  }
  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const FieldState& s = d.State(r, f);
    // Nothing stored, or an empty text, reads as "unset".
    const std::string expected = s.has && !s.s.empty() ? s.s : std::string("unset");
    // The enumeration is compared through its text, so an unknown value must come back exactly as
    // it was written.
    d.Expect(Str((o.*get_)().ToString()) == expected, d.Where(r, f) + ": Get");
  }

 private:
  std::vector<std::string> values_;
  E (T::*get_)() const;
  Result (T::*set_)(const E&);
};

// --- References

template <class T>
class IdRef : public FieldOps {
 public:
  // These members answer with an int, 1 for accepted, where the URI family returns a Result. Has,
  // too, must be exactly 0 or 1.
  IdRef(const char16_t* n, String (T::*getId)() const, int (T::*setId)(const String&),
        int (T::*setRef)(kovra60::IdObject*), int (T::*has)() const, void (T::*remove)(),
        kovra60::IdObject* (T::*resolve)(kovra_api::Configuration*))
      : FieldOps(n),
        getId_(getId),
        setId_(setId),
        setRef_(setRef),
        has_(has),
        remove_(remove),
        resolve_(resolve) {}
  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    FieldState& s = d.State(r, f);
    const std::string where = d.Where(r, f);
    // The numbers 3 and 4 both fall to the default, so two steps in five resolve.
    switch (d.Below(5)) {
      case 0: {
        const std::string id = d.IdText();
        // An empty id is accepted as well: the reference then exists, reads as an empty text and
        // resolves to nothing.
        d.Expect((o.*setId_)(String(id.c_str())) == 1, where + ": SetId refused");
        s.has = true;
        s.ref = Ref{id, nullptr};
        break;
      }
      case 1: {
        // Drawn from the id classes because Target casts the object to IdObject. Null comes up by
        // choice, or when no such record was drawn.
        Record* target = d.Chance(10) ? nullptr : d.AnyIdRecord();
        d.Expect((o.*setRef_)(Target(target)) == 1, where + ": SetRef refused");
        s.has = target != nullptr;  // a null object removes the reference
        s.ref = Ref{std::string(), target};
        break;
      }
      case 2:
        (o.*remove_)();
        // The old Ref stays in the state, and has keeps it from being read.
        s.has = false;
        break;
      default: {
        // With no configuration the search covers the record's own document, unless the reference
        // holds a handle. Resolving changes nothing in the shadow, so the Check that follows also
        // shows whether the library left the stored reference as it was.
        Record* expected = s.has ? d.Resolve(r, s.ref, true) : nullptr;
        d.Expect(Same((o.*resolve_)(nullptr), expected), where + ": Resolve");
        break;
      }
    }
    Check(d, r, f);
  }
  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const FieldState& s = d.State(r, f);
    d.Expect((o.*has_)() == s.has, d.Where(r, f) + ": Has");
    // An absent reference reads as an empty text; one by handle reads as the present id of its
    // target, even after a rename.
    d.Expect(Str((o.*getId_)()) == (s.has ? d.TextOf(s.ref) : std::string()),
             d.Where(r, f) + ": GetId");
  }
  // The cast down is valid just for a record whose class has isId set, which AnyIdRecord ensures.
  static kovra60::IdObject* Target(Record* record) {
    return record != nullptr ? static_cast<kovra60::IdObject*>(record->object) : nullptr;
  }
  static bool Same(kovra60::IdObject* got, Record* expected) {
    // Compares both as Object*, so a difference in address between base and derived pointers
    // cannot matter. Two nulls are equal.
    return static_cast<Object*>(got) == (expected != nullptr ? expected->object : nullptr);
  }

 private:
  String (T::*getId_)() const;
  int (T::*setId_)(const String&);
  int (T::*setRef_)(kovra60::IdObject*);
  int (T::*has_)() const;
  void (T::*remove_)();
  kovra60::IdObject* (T::*resolve_)(kovra_api::Configuration*);
};

// Resolution of a whole list: the entries' records, and whether every one resolved.
inline std::vector<Record*> ResolveAll(Driver& d, Record& r, const std::vector<Ref>& refs,
                                       bool idKind, bool& all,
                                       const kovra_api::Configuration* configuration = nullptr) {
  // Keeps one entry per reference, null where it did not resolve, so the positions match the list.
  // With "id1" found and "id9" unknown the result is the record, then null, with all false. An
  // empty list leaves all true.
  std::vector<Record*> out;
  all = true;
  for (const Ref& ref : refs) {
    out.push_back(d.Resolve(r, ref, idKind, configuration));
    if (out.back() == nullptr) all = false;
  }
  return out;
}

// A list edit writes back the list as read: handles stay handles.
inline void WrittenBack(Driver& d, std::vector<Ref>& refs) {
  // An entry by text keeps its text, and one by handle gets the target's present id beside the
  // handle: Ref{"", record} becomes Ref{"id4", record} if that is the record's id. Later reads
  // still go to the target first.
  for (Ref& ref : refs) ref.text = d.TextOf(ref);
}

// The list an Add appends to: an absent list starts empty.
inline std::vector<Ref>& Appending(FieldState& s) {
  // Clears leftovers before the flag is set, so old entries do not return with the first new one.
  // Call it after the library has accepted the Add, since it marks the list as present.
  if (!s.has) s.refs.clear();
  s.has = true;
  return s.refs;
}

// The shadow check of a reference list, shared by its families: Has and NumberOf against the
// shadow, each entry (entry(index, ref) checks the family's readers of one entry), then an index
// just outside the list (outside(index) checks that the family's readers refuse it).
template <class Entry, class Outside>
void CheckList(Driver& d, const FieldState& s, int has, int number, const std::string& where,
               Entry entry, Outside outside) {
  // Leftover entries of an absent list count as none, so no entry is read and 0 already lies
  // outside.
  const int count = s.has ? static_cast<int>(s.refs.size()) : 0;
  d.Expect(has == s.has, where + ": Has");
  d.Expect(number == count, where + ": NumberOf");
  // The same index is used for the library and the shadow, which makes the order of the list part
  // of the check.
  for (int i = 0; i < count; ++i) entry(i, s.refs[i]);
  // Tries one of the two nearest bad indexes. For three entries that is -1 or 3, for an empty list
  // -1 or 0.
  outside(d.Chance(50) ? -1 : count);
}

template <class T>
class IdRefs : public FieldOps {
  // Shortens the member types below; the adaptor itself works with records and converts at the
  // calls.
  typedef kovra60::IdObject IdObject;

 public:
  // Many of these members differ in their parameters alone, so the spelled-out pointer types
  // decide which overload an argument names.
  IdRefs(const char16_t* n, int (T::*addId)(const String&), int (T::*addRef)(IdObject*),
         String (T::*getId)(int) const, void (T::*getIds)(Array<String>&) const,
         int (T::*has)() const, int (T::*number)() const, void (T::*removeId)(const String&),
         void (T::*removeAt)(int), void (T::*removeObject)(IdObject*), void (T::*removeAll)(),
         IdObject* (T::*resolveAt)(int, kovra_api::Configuration*),
         void (T::*resolveAll)(Array<IdObject*>&, kovra_api::Configuration*),
         int (T::*setIdAt)(int, const String&), int (T::*setRefAt)(int, IdObject*))
      : FieldOps(n),
        addId_(addId),
        addRef_(addRef),
        getId_(getId),
        getIds_(getIds),
        has_(has),
        number_(number),
        removeId_(removeId),
        removeAt_(removeAt),
        removeObject_(removeObject),
        removeAll_(removeAll),
        resolveAt_(resolveAt),
        resolveAll_(resolveAll),
        setIdAt_(setIdAt),
        setRefAt_(setRefAt) {}

  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    FieldState& s = d.State(r, f);
    // A reference into the state: edits below change the shadow directly, while count keeps the
    // length from before the call.
    std::vector<Ref>& refs = s.refs;
    const int count = s.has ? static_cast<int>(refs.size()) : 0;
    const std::string where = d.Where(r, f);
    switch (d.Below(10)) {
      case 0: {
        const std::string id = d.IdText();
        d.Expect((o.*addId_)(String(id.c_str())) == 1, where + ": AddId refused");
        Appending(s).push_back(Ref{id, nullptr});
        break;
      }
      case 1: {
        Record* target = d.Chance(10) ? nullptr : d.AnyIdRecord();
        const int accepted = (o.*addRef_)(IdRef<T>::Target(target));
        // Null is refused here and creates no list, whereas the single reference takes null as a
        // removal.
        d.Expect(accepted == (target != nullptr), where + ": AddRef");
        if (target != nullptr) Appending(s).push_back(Ref{std::string(), target});
        break;
      }
      case 2: {  // by id text: the first entry that reads so
        const std::string id =
            count > 0 && d.Chance(70) ? d.TextOf(refs[d.Below(count)]) : d.IdText();
        (o.*removeId_)(String(id.c_str()));
        for (int i = 0; i < count; ++i) {
          // Compares what the entry reads as, so an entry by handle can match through its target's
          // id. The loop stops right after the erase, because count no longer fits the shorter
          // list.
          if (d.TextOf(refs[i]) == id) {
            refs.erase(refs.begin() + i);
            WrittenBack(d, refs);
            break;
          }
        }
        break;
      }
      case 3: {
        const int index = d.Index(count);
        if (index < 0 || index >= count) {
          const std::string what = where + ": Remove(int)";
          // Copies the member pointer into the lambda instead of capturing this. The library must
          // throw for a bad index, and the list must be unchanged in the Check that follows.
          d.ExpectBadIndex([&o, m = removeAt_, index] { (o.*m)(index); }, what);
        } else {
          (o.*removeAt_)(index);
          refs.erase(refs.begin() + index);
          WrittenBack(d, refs);
        }
        break;
      }
      case 4: {  // by object: the first entry holding a handle on it
        // An entry by text has no target, so null may be passed, and then nothing may change.
        Record* target = count > 0 && d.Chance(60) ? refs[d.Below(count)].target : d.AnyIdRecord();
        (o.*removeObject_)(IdRef<T>::Target(target));
        for (int i = 0; target != nullptr && i < count; ++i) {
          // Matches handles alone: an entry that names the same object by its id stays in the
          // list.
          if (refs[i].target == target) {
            refs.erase(refs.begin() + i);
            WrittenBack(d, refs);
            break;
          }
        }
        break;
      }
      case 5:
        // Together with the draw of ten cases this empties a list in about 3 steps of 100, so
        // lists get time to grow.
        if (d.Chance(30)) {
          (o.*removeAll_)();
          s.has = false;
          refs.clear();
        }
        break;
      case 6: {
        const int index = d.Index(count);
        const std::string id = d.IdText();
        const bool in = index >= 0 && index < count;
        // A bad index is answered with 0 and not with an exception, unlike removal by index.
        d.Expect((o.*setIdAt_)(index, String(id.c_str())) == in, where + ": SetId(int)");
        if (in) {
          // Runs before the entry is replaced, so all entries take part as they were read and the
          // new one then goes in as given.
          WrittenBack(d, refs);
          refs[index] = Ref{id, nullptr};
        }
        break;
      }
      case 7: {
        const int index = d.Index(count);
        Record* target = d.Chance(10) ? nullptr : d.AnyIdRecord();
        // Acceptance needs both a valid index and an object; a null object leaves the entry as it
        // was.
        const bool in = index >= 0 && index < count && target != nullptr;
        d.Expect((o.*setRefAt_)(index, IdRef<T>::Target(target)) == in, where + ": SetRef(int)");
        if (in) {
          WrittenBack(d, refs);
          refs[index] = Ref{std::string(), target};
        }
        break;
      }
      case 8: {  // one entry: null for a bad index, or when any entry fails to resolve
        const int index = d.Index(count);
        bool all = false;
        const std::vector<Record*> targets = ResolveAll(d, r, refs, true, all);
        // One unresolved entry spoils the call for all indexes: if the second of three fails,
        // index 0 gives null as well.
        Record* expected = s.has && all && index >= 0 && index < count ? targets[index] : nullptr;
        d.Expect(IdRef<T>::Same((o.*resolveAt_)(index, nullptr), expected),
                 where + ": Resolve(int)");
        break;
      }
      default: {  // all entries, appended to what the caller's array holds
        Array<IdObject*> read;
        // One entry is there beforehand, so the library's results are expected from position 1 on.
        read.Append(nullptr);
        (o.*resolveAll_)(read, nullptr);
        bool all = false;
        const std::vector<Record*> targets =
            ResolveAll(d, r, s.has ? refs : std::vector<Ref>(), true, all);
        // Unresolved entries keep their place as null here. For two references, the second
        // unknown, the array holds three entries: the earlier null, the object and null.
        bool same = read.GetCount() == 1 + static_cast<int>(targets.size());
        for (int i = 0; same && i < static_cast<int>(targets.size()); ++i) {
          same = IdRef<T>::Same(read[i + 1], targets[i]);
        }
        d.Expect(same, where + ": Resolve(Array)");
        break;
      }
    }
    Check(d, r, f);
  }

  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const FieldState& s = d.State(r, f);
    const std::string where = d.Where(r, f);
    const int count = s.has ? static_cast<int>(s.refs.size()) : 0;
    Array<String> ids;
    ids.Append(String("kept"));  // the ids are appended
    (o.*getIds_)(ids);
    // One more than the list, for the text that was in the array before the call.
    d.Expect(ids.GetCount() == count + 1, where + ": GetIds count");
    const auto getId = getId_;  // a copy, as in UriRefs::Check
    auto entry = [&](int i, const Ref& ref) {
      if (i + 1 < ids.GetCount()) d.Expect(Str(ids[i + 1]) == d.TextOf(ref), where + ": GetIds");
      d.Expect(Str((o.*getId)(i)) == d.TextOf(ref), where + ": GetId(int)");
    };
    // Reading the text at a bad index must throw; this runs for an absent list too, with a count
    // of 0.
    auto outside = [&](int bad) {
      d.ExpectBadIndex([&o, getId, bad] { (o.*getId)(bad); }, where + ": GetId(int)");
    };
    CheckList(d, s, (o.*has_)(), (o.*number_)(), where, entry, outside);
  }

 private:
  int (T::*addId_)(const String&);
  int (T::*addRef_)(IdObject*);
  String (T::*getId_)(int) const;
  void (T::*getIds_)(Array<String>&) const;
  int (T::*has_)() const;
  int (T::*number_)() const;
  void (T::*removeId_)(const String&);
  void (T::*removeAt_)(int);
  void (T::*removeObject_)(IdObject*);
  void (T::*removeAll_)();
  IdObject* (T::*resolveAt_)(int, kovra_api::Configuration*);
  void (T::*resolveAll_)(Array<IdObject*>&, kovra_api::Configuration*);
  int (T::*setIdAt_)(int, const String&);
  int (T::*setRefAt_)(int, IdObject*);
};

// A null record gives a handle on nothing, which is what the checks expect where a reference has
// no object.
inline Handle HandleOn(Record* record) {
  return Handle(record != nullptr ? record->object : nullptr);
}

template <class T>
class UriRef : public FieldOps {
  typedef kovra_api::Configuration Configuration;

 public:
  // Get and Set come in two forms, by handle and by text, and both work on one stored reference.
  UriRef(const char16_t* n, Result (T::*getHandle)(Handle&) const, String (T::*getText)() const,
         Result (T::*setHandle)(const Handle&), Result (T::*setText)(const String&),
         int (T::*has)() const, Result (T::*resolve)(Handle&, Configuration*),
         Result (T::*remove)())
      : FieldOps(n),
        getHandle_(getHandle),
        getText_(getText),
        setHandle_(setHandle),
        setText_(setText),
        has_(has),
        resolve_(resolve),
        remove_(remove) {}
  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    FieldState& s = d.State(r, f);
    const std::string where = d.Where(r, f);
    switch (d.Below(4)) {
      case 0: {
        const std::string uri = d.UriText();
        // The text may be empty or a lone "#": storing does not depend on whether the reference
        // can resolve.
        d.Expect((o.*setText_)(String(uri.c_str())).Ok(), where + ": Set(String) refused");
        s.has = true;
        s.ref = Ref{uri, nullptr};
        break;
      }
      case 1: {
        // Any record will do, with or without an id, unlike the targets of ID references.
        Record* target = d.Chance(10) ? nullptr : d.AnyRecord();
        d.Expect((o.*setHandle_)(HandleOn(target)).Ok(), where + ": Set(Handle) refused");
        // A null handle is stored as a reference to nothing: Has reports it and the text is empty.
        // An IdRef would be removed instead.
        s.has = true;
        s.ref = Ref{std::string(), target};
        break;
      }
      case 2:
        d.Expect((o.*remove_)().Ok(), where + ": Delete refused");
        s.has = false;
        break;
      default: {
        // Starts on the record's own object, so the comparison shows that the call wrote the
        // handle. After a failed resolution it must be empty.
        Handle handle(r.object);
        // Drawn once and given to both the library and the shadow, since a mapped URI can lead to
        // another object than the document would.
        Configuration* configuration = d.AnyConfiguration();
        const Result result = (o.*resolve_)(handle, configuration);
        Record* expected = s.has ? d.Resolve(r, s.ref, false, configuration) : nullptr;
        d.Expect(result.HasError() == (expected == nullptr), where + ": Resolve's result");
        d.Expect(handle == HandleOn(expected), where + ": Resolve");
        break;
      }
    }
    Check(d, r, f);
  }
  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const FieldState& s = d.State(r, f);
    const std::string where = d.Where(r, f);
    d.Expect((o.*has_)() == s.has, where + ": Has");
    d.Expect(Str((o.*getText_)()) == (s.has ? d.TextOf(s.ref) : std::string()), where + ": Get()");
    Handle handle(r.object);
    // Reading succeeds whenever a reference is stored. One by text gives an empty handle, and so
    // does an absent one, but with an error.
    d.Expect((o.*getHandle_)(handle).HasError() == !s.has, where + ": Get(Handle)'s result");
    d.Expect(handle == HandleOn(s.has ? s.ref.target : nullptr), where + ": Get(Handle)");
  }

 private:
  Result (T::*getHandle_)(Handle&) const;
  String (T::*getText_)() const;
  Result (T::*setHandle_)(const Handle&);
  Result (T::*setText_)(const String&);
  int (T::*has_)() const;
  Result (T::*resolve_)(Handle&, Configuration*);
  Result (T::*remove_)();
};

template <class T>
class UriRefs : public FieldOps {
  typedef kovra_api::Configuration Configuration;

 public:
  // Errors come back in a Result here, except from the text getter, which returns a String and has
  // to throw for a bad index.
  UriRefs(const char16_t* n, Result (T::*addHandle)(const Handle&),
          Result (T::*addText)(const String&), Result (T::*getHandle)(int, Handle&) const,
          String (T::*getText)(int) const, Result (T::*setHandle)(int, const Handle&),
          Result (T::*setText)(int, const String&), Result (T::*deleteAt)(int),
          Result (T::*deleteAll)(), int (T::*has)() const, int (T::*number)() const,
          Result (T::*resolve)(int, Handle&, Configuration*))
      : FieldOps(n),
        addHandle_(addHandle),
        addText_(addText),
        getHandle_(getHandle),
        getText_(getText),
        setHandle_(setHandle),
        setText_(setText),
        deleteAt_(deleteAt),
        deleteAll_(deleteAll),
        has_(has),
        number_(number),
        resolve_(resolve) {}

  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    FieldState& s = d.State(r, f);
    std::vector<Ref>& refs = s.refs;
    const int count = s.has ? static_cast<int>(refs.size()) : 0;
    const std::string where = d.Where(r, f);
    // Drawn before the case is chosen, so steps that need no index use up the draws as well.
    const int index = d.Index(count);
    const bool in = index >= 0 && index < count;
    switch (d.Below(7)) {
      case 0: {
        const std::string uri = d.UriText();
        d.Expect((o.*addText_)(String(uri.c_str())).Ok(), where + ": Add(String) refused");
        Appending(s).push_back(Ref{uri, nullptr});
        break;
      }
      case 1: {
        Record* target = d.Chance(10) ? nullptr : d.AnyRecord();
        // A null handle is accepted and adds an entry that refers to nothing, whereas IdRefs
        // refuses a null object.
        d.Expect((o.*addHandle_)(HandleOn(target)).Ok(), where + ": Add(Handle) refused");
        Appending(s).push_back(Ref{std::string(), target});
        break;
      }
      case 2: {
        const std::string uri = d.UriText();
        // An index outside the list must give the bad-index code and leave the entries alone,
        // which the final Check confirms.
        Expect16(d, (o.*setText_)(index, String(uri.c_str())), in, where + ": Set(int, String)");
        if (in) {
          // Brings the other entries up to date before the chosen one is replaced by a plain text.
          WrittenBack(d, refs);
          refs[index] = Ref{uri, nullptr};
        }
        break;
      }
      case 3: {
        Record* target = d.Chance(10) ? nullptr : d.AnyRecord();
        Expect16(d, (o.*setHandle_)(index, HandleOn(target)), in, where + ": Set(int, Handle)");
        if (in) {
          WrittenBack(d, refs);
          refs[index] = Ref{std::string(), target};
        }
        break;
      }
      case 4:
        // Deleting by index reports a bad index in its Result, where the ID family throws.
        Expect16(d, (o.*deleteAt_)(index), in, where + ": Delete(int)");
        if (in) {
          refs.erase(refs.begin() + index);
          WrittenBack(d, refs);
        }
        break;
      case 5:
        if (d.Chance(30)) {
          // Must succeed on a list that is already absent.
          d.Expect((o.*deleteAll_)().Ok(), where + ": Delete refused");
          s.has = false;
          refs.clear();
        }
        break;
      default: {  // an entry: the handle is left alone unless every entry resolves
        Handle handle(r.object);
        Configuration* configuration = d.AnyConfiguration();
        const Result result = (o.*resolve_)(index, handle, configuration);
        bool all = false;
        const std::vector<Record*> targets = ResolveAll(d, r, refs, false, all, configuration);
        // An absent list or an unresolved entry decides before the index does: then any error will
        // do. Just when all entries resolve is the bad-index code required for an index outside
        // the list.
        if (!s.has || !all) {
          d.Expect(result.HasError(), where + ": Resolve(int) succeeded");
          d.Expect(handle == Handle(r.object), where + ": Resolve(int) changed the handle");
        } else {
          Expect16(d, result, in, where + ": Resolve(int)");
          // With a bad index the handle must still be on the object it started with.
          d.Expect(handle == (in ? HandleOn(targets[index]) : Handle(r.object)),
                   where + ": Resolve(int)");
        }
        break;
      }
    }
    Check(d, r, f);
  }

  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const FieldState& s = d.State(r, f);
    const std::string where = d.Where(r, f);
    // Copies of the member pointers: reached through the lambdas' this, g++'s sanitizer build warns
    // that the results of their calls may be used uninitialized.
    const auto getText = getText_;
    const auto getHandle = getHandle_;
    auto entry = [&](int i, const Ref& ref) {
      d.Expect(Str((o.*getText)(i)) == d.TextOf(ref), where + ": Get(int)");
      Handle handle(r.object);
      // Succeeds for an entry by text as well, with an empty handle, because reading does not
      // resolve.
      d.Expect((o.*getHandle)(i, handle).Ok(), where + ": Get(int, Handle) failed");
      d.Expect(handle == HandleOn(ref.target), where + ": Get(int, Handle)");
    };
    auto outside = [&](int bad) {
      d.ExpectBadIndex([&o, getText, bad] { (o.*getText)(bad); }, where + ": Get(int)");
      Handle handle(r.object);
      // The two readers refuse differently: the text form throws, this one returns the error and
      // leaves the handle on its object.
      Expect16(d, (o.*getHandle)(bad, handle), false, where + ": Get(int, Handle)");
      d.Expect(handle == Handle(r.object), where + ": Get(int, Handle) changed the handle");
    };
    CheckList(d, s, (o.*has_)(), (o.*number_)(), where, entry, outside);
  }

 private:
  // In range: the call succeeded; else it answers kovraErrorBadIndex.
  static void Expect16(Driver& d, const Result& result, bool in, const std::string& what) {
    if (in) {
      d.Expect(result.Ok(), what + " failed");
    } else {
      d.Expect(Driver::HasCode(result, kovra_api::kovraErrorBadIndex),
               what + ": no kovraErrorBadIndex");
    }
  }
  Result (T::*addHandle_)(const Handle&);
  Result (T::*addText_)(const String&);
  Result (T::*getHandle_)(int, Handle&) const;
  String (T::*getText_)(int) const;
  Result (T::*setHandle_)(int, const Handle&);
  Result (T::*setText_)(int, const String&);
  Result (T::*deleteAt_)(int);
  Result (T::*deleteAll_)();
  int (T::*has_)() const;
  int (T::*number_)() const;
  Result (T::*resolve_)(int, Handle&, Configuration*);
};

// --- Children

template <class T, class E>
class Element : public FieldOps {
 public:
  // Here the field's state lies in the tree: the child is the record filed under this field in the
  // owner's children list.
  Element(const char16_t* n, const char* element, E* (T::*add)(), Result (T::*set)(E*),
          E* (T::*get)() const, void (T::*remove)())
      : FieldOps(n), add_(add), set_(set), get_(get), remove_(remove) {
    // The driver's constructor looks this name up and fills elementIndex, so no Step may run
    // before that.
    elementClass = element;
  }
  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    const std::string where = d.Where(r, f);
    const std::vector<Record*> current = d.ChildrenOf(r, f);
    // Add and Set leave at most one child under the field, so the first entry is the whole
    // content.
    Record* old = current.empty() ? nullptr : current[0];
    switch (d.Below(3)) {
      case 0: {  // Add makes a child only where there is none
        E* child = (o.*add_)();
        d.Expect((child != nullptr) == (old == nullptr), where + ": Add");
        // The library has already made the object and attached it, so Adopt gets the owner and
        // field and files it at once.
        if (child != nullptr) d.Adopt(elementIndex, child, &r, f);
        break;
      }
      case 1: {  // Set replaces (and destroys) the earlier child
        // Asked before the call, because a successful Set destroys the old child with its subtree.
        if (old != nullptr && !d.MayDestroy(old)) break;
        if (d.Chance(5)) {
          // A refused null must leave the earlier child in place, which the Check after the switch
          // confirms.
          d.Expect((o.*set_)(nullptr).HasError(), where + ": Set(null) accepted");
          break;
        }
        // The child may come from another place in the same or another document. It cannot come
        // from the subtree of the old child, which the Set is about to destroy.
        Record* child = d.Standalone(elementIndex, &r);
        const Result result = (o.*set_)(static_cast<E*>(child->object));
        d.Expect(result.Ok(), where + ": Set refused: " + Str(result.GetMessage()));
        // The old record goes before the new one is filed, so ChildrenOf finds a single child
        // under the field.
        if (old != nullptr) d.Destroyed(old);
        d.AttachShadow(&r, f, child);
        break;
      }
      default:
        // Gives up the step if a handle from outside still designates something in the subtree;
        // the Check below runs all the same.
        if (old != nullptr && !d.MayDestroy(old)) break;
        (o.*remove_)();
        if (old != nullptr) d.Destroyed(old);
        break;
    }
    Check(d, r, f);
  }
  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const std::vector<Record*> current = d.ChildrenOf(r, f);
    // Reads the children again rather than taking a list from Step, whose old record may be
    // deleted by now.
    Object* expected = current.empty() ? nullptr : current[0]->object;
    d.Expect(static_cast<Object*>((o.*get_)()) == expected, d.Where(r, f) + ": Get");
  }

 private:
  E* (T::*add_)();
  Result (T::*set_)(E*);
  E* (T::*get_)() const;
  void (T::*remove_)();
};

template <class T, class E>
class Elements : public FieldOps {
 public:
  // Covers a field with any number of children. Add has two forms: one makes the child itself, the
  // other takes one that exists.
  Elements(const char16_t* n, const char* element, Result (T::*attach)(E*), E* (T::*add)(),
           E* (T::*get)(int) const, void (T::*getAll)(Array<E*>&) const, int (T::*number)() const,
           void (T::*removeAt)(int), void (T::*removeChild)(E*), void (T::*removeAll)())
      : FieldOps(n),
        attach_(attach),
        add_(add),
        get_(get),
        getAll_(getAll),
        number_(number),
        removeAt_(removeAt),
        removeChild_(removeChild),
        removeAll_(removeAll) {
    elementClass = element;
  }
  void Step(Driver& d, Record& r, int f) override {
    T& o = *static_cast<T*>(r.object);
    const std::string where = d.Where(r, f);
    // Taken before the call and used to find the record for an index. After a removal it may hold
    // deleted records, so Check builds its own list.
    const std::vector<Record*> current = d.ChildrenOf(r, f);
    const int count = static_cast<int>(current.size());
    switch (d.Below(6)) {
      case 0: {
        E* child = (o.*add_)();
        d.Expect(child != nullptr, where + ": Add() gave no child");
        d.Adopt(elementIndex, child, &r, f);
        break;
      }
      case 1: {
        if (d.Chance(5)) {
          d.Expect((o.*attach_)(nullptr).HasError(), where + ": Add(null) accepted");
          break;
        }
        // May be a child of another owner, which the library then moves together with its subtree;
        // AttachShadow makes the same move once the call has succeeded.
        Record* child = d.Standalone(elementIndex, &r);
        const Result result = (o.*attach_)(static_cast<E*>(child->object));
        d.Expect(result.Ok(), where + ": Add(E*) refused: " + Str(result.GetMessage()));
        d.AttachShadow(&r, f, child);
        break;
      }
      case 2: {
        const int index = d.Index(count);
        if (index < 0 || index >= count) {
          const std::string what = where + ": Delete(int)";
          // A bad index must throw. A valid one whose child may not be destroyed leads to no call
          // at all.
          d.ExpectBadIndex([&o, m = removeAt_, index] { (o.*m)(index); }, what);
        } else if (d.MayDestroy(current[index])) {
          (o.*removeAt_)(index);
          d.Destroyed(current[index]);
        }
        break;
      }
      case 3: {  // any child of the object goes, whatever its key; anything else stays
        Record* child = count > 0 && d.Chance(70) ? current[d.Below(count)] : nullptr;
        if (child == nullptr && d.Chance(50)) child = d.AnyRecord();
        // Just a record of exactly this element class may be cast to E; any other draw becomes a
        // call with null.
        if (child != nullptr && d.catalogue()[child->cls].name != elementClass) child = nullptr;
        // Ownership alone decides, not the field: a child filed under another field of the same
        // object is removed and destroyed too.
        if (child != nullptr && child->owner == &r) {
          if (!d.MayDestroy(child)) break;
          (o.*removeChild_)(static_cast<E*>(child->object));
          d.Destroyed(child);
        } else {
          (o.*removeChild_)(child != nullptr ? static_cast<E*>(child->object) : nullptr);
        }
        break;
      }
      case 4: {
        // Leaves about one step in thirty to remove all children.
        if (!d.Chance(20)) break;
        for (Record* child : current) {
          // Each child is asked for on its own, so a handle from one sibling to another also holds
          // the call back, although both would go.
          if (!d.MayDestroy(child)) return Check(d, r, f);
        }
        (o.*removeAll_)();
        // Siblings are not part of one another's subtrees, so each record is still alive when its
        // turn comes.
        for (Record* child : current) d.Destroyed(child);
        break;
      }
      default: {
        const int index = d.Index(count);
        // Reading at a bad index gives null here and no exception.
        Object* expected = index >= 0 && index < count ? current[index]->object : nullptr;
        d.Expect(static_cast<Object*>((o.*get_)(index)) == expected, where + ": Get(int)");
        break;
      }
    }
    Check(d, r, f);
  }
  void Check(Driver& d, Record& r, int f) override {
    const T& o = *static_cast<T*>(r.object);
    const std::string where = d.Where(r, f);
    const std::vector<Record*> current = d.ChildrenOf(r, f);
    // The library must count the children of this field alone, as ChildrenOf does, even when the
    // object has children under other fields.
    d.Expect((o.*number_)() == static_cast<int>(current.size()), where + ": NumberOf");
    Array<E*> all;
    all.Append(nullptr);  // the getter empties the caller's array first
    (o.*getAll_)(all);
    // The test in the loop condition stops at the first difference and keeps the index within both
    // lists.
    bool same = all.GetCount() == static_cast<int>(current.size());
    for (int i = 0; same && i < all.GetCount(); ++i) {
      // Both readers, the whole array and the single index, must name the same object at the same
      // position.
      same = static_cast<Object*>(all[i]) == current[i]->object &&
             static_cast<Object*>((o.*get_)(i)) == current[i]->object;
    }
    d.Expect(same, where + ": Get(Array)");
  }

 private:
  Result (T::*attach_)(E*);
  E* (T::*add_)();
  E* (T::*get_)(int) const;
  void (T::*getAll_)(Array<E*>&) const;
  int (T::*number_)() const;
  void (T::*removeAt_)(int);
  void (T::*removeChild_)(E*);
  void (T::*removeAll_)();
};

}  // namespace kovra_random
