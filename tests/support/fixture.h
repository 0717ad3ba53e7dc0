#pragma once

// What the frame tests share, on the families description (tests/frame/families.toml): its names,
// the registration fixture, and readers for object calls and stored lists.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/live_counts.h"
#include "support/readers.h"

namespace frame_test {

namespace kt = kovra_api::testing;

using namespace test_support;

inline const std::string kFamilies = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAFamiliesTest";

// The registered names and element keys of the families description.
inline const SchemaNames Families{kFamilies};

// The frame's tests start from registered classes and leave no hook behind.
using FrameTest = RegisteredTest;

// The object operations of a log, without the constructions and destructions of library bases
// that creating or deleting children brings along.
inline Log ObjectCalls(const Log& log) {
  return Only(log, {"SetOwner", "HasField(", "GetAttributeValue(", "SetAttributeValue(",
                    "ResetAttributeValue(", "AddAttributeValue(", "ResolveAttributeValue(",
                    "AddElement(", "GetElementsByField(", "DeleteElement"});
}

// The entries after the first one equal to marker (all of them when there is none).
inline Log After(const Log& log, const std::string& marker) {
  auto found = std::find(log.begin(), log.end(), marker);
  if (found == log.end()) return log;
  return Log(found + 1, log.end());
}

// The objects of a stored reference list's entries that hold handles.
inline std::vector<kovra_api::Object*> StoredTargets(const kovra_api::Object& object,
                                                     const char* name) {
  kovra_api::Array<kovra_api::Reference> list;
  object.GetAttributeValue(kovra_api::String(name), list);
  std::vector<kovra_api::Object*> targets;
  for (int i = 0; i < list.GetCount(); ++i) targets.push_back(list[i].GetHandle().GetObject());
  return targets;
}

// The doubles stored under a field.
inline std::vector<double> StoredDoubles(const kovra_api::Object& object, const char* name) {
  kovra_api::Array<double> list;
  object.GetAttributeValue(kovra_api::String(name), list);
  return std::vector<double>(list.GetStorage(), list.GetStorage() + list.GetCount());
}

}  // namespace frame_test
