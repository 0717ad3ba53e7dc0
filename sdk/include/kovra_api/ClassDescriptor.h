#pragma once

#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra_api {

class Object;
class ClassDescriptor;

typedef Object* (*MakeFunction)();

// What a class descriptor was told about one field. Facts never given read as absent (Has...
// returns 0).
class KOVRA_API FieldDescriptor {
 public:
  const String& GetName() const;
  int GetKind() const;
  int HasClass() const;
  const String& GetClass() const;
  int HasAllowedValues() const;
  int GetAllowedValueCount() const;
  const String& GetAllowedValue(int index) const;
  int HasLength() const;
  int GetLength() const;
  int IsRequired() const;
  int HasDefault() const;
  const String& GetDefault() const;
  int IsDeprecated() const;

 private:
  friend class ClassDescriptor;
  struct Facts;
  explicit FieldDescriptor(Facts* facts);
  Facts* facts_;
};

// The library's record of one class: filled by the class's descriptor initializer, then read by
// the library to build, check and serialise objects of the class.
class KOVRA_API ClassDescriptor {
 public:
  explicit ClassDescriptor(short id);
  ClassDescriptor(const ClassDescriptor&) = delete;
  ClassDescriptor& operator=(const ClassDescriptor&) = delete;
  ~ClassDescriptor();

  // What descriptor initializers call.
  short& GetClass();
  void SetVersion(const String& version);
  void SetName(const String& name);
  void SetSchemaName(const String& xmlType);
  int SetNamespace(const String& uri, const String& prefix);
  void SetMakeFunction(MakeFunction make);
  int SetBaseClass(const String& base);
  int SetEquivalenceClass(const String& equivalence);
  int SetIsAbstract(int isAbstract);
  void SetDeprecated(int deprecated);
  void RegisterField(const String& name, int kind);
  void SetFieldClass(const String& name, const String& fieldClass, int flags);
  void SetFieldAllowedValues(const String& name,
                             const char* const* values);  // null-terminated; copied
  void SetFieldLength(const String& name, int length);
  void SetFieldRequired(const String& name, int required);
  void SetFieldDefault(const String& name, const String& text);
  void SetFieldDeprecated(const String& name, int deprecated);

  // What the library and its tools read back.
  short GetId() const;
  int HasVersion() const;
  const String& GetVersion() const;
  const String& GetName() const;
  const String& GetSchemaName() const;
  const String& GetNamespaceURI() const;
  const String& GetPrefix() const;
  String GetQualifiedName() const;  // namespace URI, ':', name
  MakeFunction GetMakeFunction() const;
  const String& GetBaseClass() const;
  const String& GetEquivalenceClass() const;
  int HasAbstract() const;
  int IsAbstract() const;
  int IsDeprecated() const;
  int IsFromLinkNode() const;
  int GetFieldCount() const;
  // Outside 0..count-1: a field that reads as absent (no name, kind 0, no facets).
  const FieldDescriptor& GetField(int index) const;
  const FieldDescriptor* FindField(const String& name) const;  // null: not registered here
  // Problems the descriptor met while it was filled (a facet for a field never registered,
  // a field registered twice), joined with "; "; empty when there were none.
  String GetProblems() const;

 private:
  friend class Library;
  struct Facts;
  Facts* facts_;
};

}  // namespace kovra_api
