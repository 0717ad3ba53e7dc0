#pragma once

// Registration of the generated classes: each class's descriptor initializer and field
// registration are one call here with the class's row of facts.

#include <kovra_api/ClassDescriptor.h>
#include <kovra_api/Object.h>

namespace kovra_frame {

// The facets of a field, X(constant, key in a description's facet_order), in the order they are set
// unless the field's row names another order. The generator reads this list; it is the only one.
#define KOVRA_FRAME_FACETS(X)   \
  X(kFacetClass, "class")       \
  X(kFacetAllowed, "allowed")   \
  X(kFacetLength, "length")     \
  X(kFacetRequired, "required") \
  X(kFacetDefault, "default")   \
  X(kFacetDeprecated, "deprecated")

enum Facet {
#define KOVRA_FRAME_FACET_CONSTANT(constant, key) constant,
  KOVRA_FRAME_FACETS(KOVRA_FRAME_FACET_CONSTANT) kFacetEnd  // ends a facet order
#undef KOVRA_FRAME_FACET_CONSTANT
};

// The texts every descriptor of a schema receives, as 16-bit texts.
struct SchemaIdentity {
  const char16_t* version;
  const char16_t* uri;
  const char16_t* prefix;
};

// One field, as it is registered. Absent facets are null (texts) or -1 (numbers).
struct FieldRow {
  const char* name;
  int kind;           // the field-kind code, or 0 when kindId is given
  const int* kindId;  // the enumeration's field-kind id, read at registration
  const char* fieldClass;
  const char* const* allowed;  // null-terminated
  int length;
  int required;  // 0 or 1
  const char* defaultText;
  int defaultEntry;         // the default is this entry of allowed
  int deprecated;           // 0 or 1
  const Facet* facetOrder;  // ends with kFacetEnd; null: the order of KOVRA_FRAME_FACETS
};

struct ClassRow {
  const SchemaIdentity* schema;
  const char* name;
  const char* xmlType;
  kovra_api::MakeFunction make;
  const char* base;
  const char* equivalence;  // null: the library's shared empty string
  int isAbstract;           // -1: no SetIsAbstract
  int deprecated;           // 1: SetDeprecated(1) and no version
  const FieldRow* fields;
  int fieldCount;
};

// The descriptor initializer of a class: 0 for a null record (or a record without descriptor),
// otherwise copies the assigned id into classId, stores its address into the record, fills the
// descriptor and returns 1.
int Describe(void* record, const ClassRow& row, short& classId);

// The field registration of a class; a null descriptor registers nothing.
void RegisterFields(kovra_api::ClassDescriptor* descriptor, const FieldRow* fields, int count);

}  // namespace kovra_frame
