#include "frame/Registration.h"

#include <kovra_api/LinkNode.h>
#include <kovra_api/String.h>

namespace kovra_frame {

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::String;

String Wide(const char16_t* text) {
  return String(reinterpret_cast<const unsigned short*>(text), -1);
}

// The field's name is built once for all its facets.
void RegisterFacet(ClassDescriptor& d, const FieldRow& f, const String& name, char facet) {
  switch (facet) {
    case 'c':
      if (f.fieldClass != nullptr) d.SetFieldClass(name, String(f.fieldClass), 0);
      break;
    case 'a':
      if (f.allowed != nullptr) d.SetFieldAllowedValues(name, f.allowed);
      break;
    case 'l':
      if (f.length >= 0) d.SetFieldLength(name, f.length);
      break;
    case 'r':
      if (f.required) d.SetFieldRequired(name, 1);
      break;
    case 'd':
      if (f.defaultText != nullptr) d.SetFieldDefault(name, String(f.defaultText));
      if (f.defaultEntry >= 0) d.SetFieldDefault(name, String(f.allowed[f.defaultEntry]));
      break;
    case 'x':
      if (f.deprecated) d.SetFieldDeprecated(name, 1);
      break;
  }
}

}  // namespace

int Describe(void* record, const ClassRow& row, short& classId) {
  if (record == nullptr) return 0;
  kovra_api::LinkRecord& link = *static_cast<kovra_api::LinkRecord*>(record);
  ClassDescriptor* d = link.descriptor;
  if (d == nullptr) return 0;
  classId = d->GetClass();
  link.classId = &classId;
  if (!row.deprecated) d->SetVersion(Wide(row.schema->version));
  d->SetName(String(row.name));
  d->SetSchemaName(String(row.xmlType));
  d->SetNamespace(Wide(row.schema->uri), Wide(row.schema->prefix));
  d->SetMakeFunction(row.make);
  d->SetBaseClass(String(row.base));
  if (row.equivalence == nullptr) {
    d->SetEquivalenceClass(String::EmptyString());
  } else {
    d->SetEquivalenceClass(String(row.equivalence));
  }
  if (row.isAbstract >= 0) d->SetIsAbstract(row.isAbstract);
  if (row.deprecated) d->SetDeprecated(1);
  if (row.fieldCount > 0) RegisterFields(d, row.fields, row.fieldCount);
  return 1;
}

void RegisterFields(ClassDescriptor* descriptor, const FieldRow* fields, int count) {
  if (descriptor == nullptr) return;
  for (const FieldRow* f = fields; f != fields + count; ++f) {
    const String name(f->name);
    descriptor->RegisterField(name, f->kindId != nullptr ? *f->kindId : f->kind);
    for (const char* facet = f->facetOrder != nullptr ? f->facetOrder : "calrdx"; *facet; ++facet) {
      RegisterFacet(*descriptor, *f, name, *facet);
    }
  }
}

}  // namespace kovra_frame
