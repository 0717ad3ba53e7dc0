#pragma once

// The schemas' base URI: every schema namespace URI is this text followed by the schema's path.
#define KOVRA_SCHEMAS_BASE_URI "http://www.kovra.example"

// The namespace URI of the library's own classes (and of the schemas that share it).
#define KOVRA_BASE_NAMESPACE_URI KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRASchema"

namespace kovra_api {

// Field kinds given to ClassDescriptor::RegisterField, X(constant, code): the one list of them,
// which the generator and the registry tool read too. An enumerated attribute is registered with
// its enumeration's field-kind id (EnumBase::Init) instead.
#define KOVRA_FIELD_KINDS(X)     \
  X(kovraFieldBool, 1)           \
  X(kovraFieldInt, 2)            \
  X(kovraFieldDouble, 3)         \
  X(kovraFieldString, 4)         \
  X(kovraFieldIdRef, 5)          \
  X(kovraFieldIdRefs, 6)         \
  X(kovraFieldElement, 7)        \
  X(kovraFieldElements, 8)       \
  X(kovraFieldUriRef, 9)         \
  X(kovraFieldUriRefs, 10)       \
  X(kovraFieldStringElement, 13) \
  X(kovraFieldVector, 20)

enum FieldKind {
#define KOVRA_FIELD_KIND_CONSTANT(constant, code) constant = code,
  KOVRA_FIELD_KINDS(KOVRA_FIELD_KIND_CONSTANT)
#undef KOVRA_FIELD_KIND_CONSTANT
};

// Error codes carried by Error, Result and Exception.
enum ErrorCode {
  kovraErrorBadArgument = 2,
  kovraErrorBadIndex = 16,
  // The library's own codes.
  kovraErrorNoValue = 32,       // the field holds no value
  kovraErrorUnknownField = 33,  // the object's class does not register the field or element key
  kovraErrorWrongForm = 34,     // the value form does not fit the field's kind
  kovraErrorNoClass = 35,       // the object has no registered class
  kovraErrorRefused = 36,       // the library refused an attachment
  kovraErrorUnresolved = 37,    // a reference could not be resolved
  kovraErrorUnknownClass = 38,  // no class is registered under the name
  kovraErrorDuplicateClass = 39,
  kovraErrorBadRegistration = 40,
  kovraErrorOutOfMemory = 41,
  kovraErrorWrongTarget = 42,  // an ID-reference field does not take an object of that class
};

// The second argument of Object::HasField.
enum Lookup {
  kovraLookupAttribute = 2,  // a field name: is a value stored?
  kovraLookupElement = 4,    // an element key: is a child filed under it?
};

// Class id of a class whose descriptor initializer has not run yet.
const short kovraClassUnregistered = -999;

// The first field-kind id of an enumeration: the library's own enumerations take the ids from here
// on (kovra60/Enumerations.h), EnumBase::Init the ones after theirs.
const int kovraFirstEnumFieldKind = 100;

}  // namespace kovra_api
