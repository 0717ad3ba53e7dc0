#include "frame/Registration.h"

#include <kovra_api/LinkNode.h>
#include <kovra_api/String.h>

#include "frame/Text.h"

namespace kovra_frame {

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::String;

// The order of a row that names none: every facet, in the order of the list.
constexpr Facet kDefaultFacetOrder[] = {
#define KOVRA_FRAME_FACET_CONSTANT(constant, key) constant,
    KOVRA_FRAME_FACETS(KOVRA_FRAME_FACET_CONSTANT) kFacetEnd};
#undef KOVRA_FRAME_FACET_CONSTANT

// The field's name is built once for all its facets.
void RegisterFacet(ClassDescriptor& d, const FieldRow& f, const String& name, Facet facet) {
  switch (facet) {
    case kFacetClass:
      if (f.fieldClass != nullptr) d.SetFieldClass(name, String(f.fieldClass), 0);
      break;
    case kFacetAllowed:
      if (f.allowed != nullptr) d.SetFieldAllowedValues(name, f.allowed);
      break;
    case kFacetLength:
      if (f.length >= 0) d.SetFieldLength(name, f.length);
      break;
    case kFacetRequired:
      if (f.required) d.SetFieldRequired(name, 1);
      break;
    case kFacetDefault:
      if (f.defaultText != nullptr) d.SetFieldDefault(name, String(f.defaultText));
      if (f.defaultEntry >= 0) d.SetFieldDefault(name, String(f.allowed[f.defaultEntry]));
      break;
    case kFacetDeprecated:
      if (f.deprecated) d.SetFieldDeprecated(name, 1);
      break;
    case kFacetEnd:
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
  if (!row.deprecated) d->SetVersion(Text(row.schema->version));
  d->SetName(String(row.name));
  d->SetSchemaName(String(row.xmlType));
  d->SetNamespace(Text(row.schema->uri), Text(row.schema->prefix));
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
    for (const Facet* facet = f->facetOrder != nullptr ? f->facetOrder : kDefaultFacetOrder;
         *facet != kFacetEnd; ++facet) {
      RegisterFacet(*descriptor, *f, name, *facet);
    }
  }
}

}  // namespace kovra_frame
