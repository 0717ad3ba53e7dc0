#pragma once

// What a class descriptor records; shared by the descriptor and the registry.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kovra_api/ClassDescriptor.h"
#include "kovra_api/String.h"

namespace kovra_api {

// A field's facts hold the field's descriptor, so a registered field takes one block. The facts
// are the library's own, not exported with the descriptors' members.
struct __attribute__((visibility("hidden"))) FieldDescriptor::Facts {
  Facts() : self(this) {}
  Facts(const Facts&) = delete;
  Facts& operator=(const Facts&) = delete;

  FieldDescriptor self;
  String name;
  int kind = 0;
  bool hasClass = false;
  std::unique_ptr<String> fieldClass;  // most fields have none: kept out of line
  bool hasAllowedValues = false;
  std::vector<String> allowedValues;
  bool hasLength = false;
  int length = 0;
  int required = 0;
  bool hasDefault = false;
  std::unique_ptr<String> defaultText;  // the same
  int deprecated = 0;
};

// The same for a class.
struct __attribute__((visibility("hidden"))) ClassDescriptor::Facts {
  using FieldList = std::vector<std::unique_ptr<FieldDescriptor::Facts>>;

  // The fields of a descriptor by name: open addressing over their indices, at most half full, so
  // that registering a class's fields takes a block per doubling rather than a node per field.
  class FieldIndex {
   public:
    // The index of the field of that name, or -1.
    int Find(std::u16string_view name, const FieldList& fields) const;
    // Files the field at index under its name, which no other field has.
    void Insert(int index, const FieldList& fields);

   private:
    std::vector<int> slots_;  // index + 1; 0 for an empty slot
    int count_ = 0;
  };

  short id = 0;
  bool hasVersion = false;
  String version;
  String name;
  String schemaName;
  String namespaceUri;
  String prefix;
  MakeFunction make = nullptr;
  String baseClass;
  String equivalenceClass;
  bool hasAbstract = false;
  int isAbstract = 0;
  int deprecated = 0;
  bool fromLinkNode = false;
  FieldList fields;  // in registration order
  FieldIndex byName;
  std::vector<std::string> problems;
  bool refused = false;  // a call of the initializer was refused a block: it did not complete

  // Whether a text lost its block to a refusing allocator, or a call was refused one: the class
  // is then refused.
  bool LostABlock() const;
  // The facts of a registered field, or null after noting the problem.
  FieldDescriptor::Facts* FacetTarget(const char* facet, const String& fieldName);
  // The same for a facet that is one number, after logging the call that gives it.
  FieldDescriptor::Facts* NumberFacetTarget(const char* facet, const String& fieldName, int number);
};

}  // namespace kovra_api
