// Value fields: attributes, string elements, enumerated attributes, integer and double lists,
// double triples and vectors.

#include "frame/Members.h"

namespace kovra_frame {

namespace {

// Integer, boolean and double getters: 0 unless the library stores a value; its result is dropped.
template <class T>
T ReadNumber(const Object& object, Name name) {
  T value = 0;
  object.GetAttributeValue(Text(name), value);
  return value;
}

}  // namespace

int Has(const Object& object, Name name) {
  return object.HasField(Text(name), kovra_api::kovraLookupAttribute);
}

Result Unset(Object& object, Name name) { return object.ResetAttributeValue(Text(name)); }

String GetString(const Object& object, Name name) {
  // One named result, so that it is built in the caller's place and not copied on return.
  String value;
  if (object.GetAttributeValue(Text(name), value).HasError()) value = String::EmptyString();
  return value;
}

Result SetString(Object& object, Name name, const String& value) {
  return object.SetAttributeValue(Text(name), value);
}

int GetInt(const Object& object, Name name) { return ReadNumber<int>(object, name); }

Result SetInt(Object& object, Name name, int value) {
  return object.SetAttributeValue(Text(name), value);
}

double GetDouble(const Object& object, Name name) { return ReadNumber<double>(object, name); }

Result SetDouble(Object& object, Name name, double value) {
  return object.SetAttributeValue(Text(name), value);
}

Result GetIntList(const Object& object, Name name, Array<int>& values) {
  return object.GetAttributeValue(Text(name), values);
}

Result SetIntList(Object& object, Name name, const Array<int>& values) {
  return object.SetAttributeValue(Text(name), values);
}

Result GetDoubleList(const Object& object, Name name, Array<double>& values) {
  return object.GetAttributeValue(Text(name), values);
}

Result SetDoubleList(Object& object, Name name, const Array<double>& values) {
  return object.SetAttributeValue(Text(name), values);
}

// A triple goes through an array of the module's own; the caller's buffer holds three doubles,
// of which the getter fills as many as a good read supplies, at most three. A null buffer
// receives nothing and the read's result is returned all the same. A null source stores an
// empty list (the append takes nothing), not a reset.
Result GetTriple(const Object& object, Name name, double* values) {
  Array<double> read;
  Result result = object.GetAttributeValue(Text(name), read);
  if (result.Ok() && values != nullptr) {
    const int count = read.GetCount() < 3 ? read.GetCount() : 3;
    kovra_api::Allocator::copy(values, read.GetStorage(), count * sizeof(double));
  }
  return result;
}

Result SetTriple(Object& object, Name name, const double* values) {
  Array<double> written(3);
  written.Append(3, values);
  return object.SetAttributeValue(Text(name), written);
}

Result GetVector(const Object& object, Name name, kovra_api::Vector& value) {
  return object.GetAttributeValue(Text(name), value);
}

Result SetVector(Object& object, Name name, const kovra_api::Vector& value) {
  return object.SetAttributeValue(Text(name), value);
}

String GetEnumText(const Object& object, Name name) {
  String text;
  object.GetAttributeValue(Text(name), text);
  return text;
}

// The value's text is built once and moved into the library's store.
Result SetEnum(Object& object, Name name, const kovra_api::EnumBase& value) {
  return object.SetAttributeValue(Text(name), value.ToString());
}

}  // namespace kovra_frame
