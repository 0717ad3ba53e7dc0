#pragma once

// What a class descriptor records; shared by the descriptor and the registry.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kovra_api/ClassDescriptor.h"
#include "kovra_api/String.h"

namespace kovra_api {

struct FieldDescriptor::Facts {
  String name;
  int kind = 0;
  bool hasClass = false;
  String fieldClass;
  bool hasAllowedValues = false;
  std::vector<String> allowedValues;
  bool hasLength = false;
  int length = 0;
  int required = 0;
  bool hasDefault = false;
  String defaultText;
  int deprecated = 0;
};

struct ClassDescriptor::Facts {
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
  std::vector<std::unique_ptr<FieldDescriptor::Facts>> fieldFacts;
  std::vector<std::unique_ptr<FieldDescriptor>> fields;  // in registration order
  std::unordered_map<std::u16string_view, int> byName;   // views of the fields' own names
  std::vector<std::string> problems;

  // The facts of a registered field, or null after noting the problem.
  FieldDescriptor::Facts* FacetTarget(const char* facet, const String& fieldName);
};

}  // namespace kovra_api
