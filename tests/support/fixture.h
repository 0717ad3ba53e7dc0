#pragma once

// What the frame tests share, on the families description (tests/frame/families.toml): a fixture
// that registers the classes and resets the library's hooks, and small readers for call logs,
// results, stored lists and the link nodes.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/call_log.h"

namespace frame_test {

namespace kt = kovra_api::testing;

using test_support::DescribeOf;
using test_support::kCore;
using test_support::Log;
using test_support::Logged;
using test_support::Only;
using test_support::Str;

inline const std::string kFamilies = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAFamiliesTest";

// The registered name of a class of the families description, and the element key of one of
// its element fields.
inline std::string Families(const std::string& name) { return kFamilies + ":" + name; }
inline std::string FamiliesKey(const std::string& owner, const std::string& element) {
  return kFamilies + ":" + owner + ":" + element;
}

inline std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

// Every test that creates objects starts from registered classes and leaves no hook behind. The
// classes are registered in the constructor, so that objects held by derived fixtures are built
// bound to them.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : registration_(kovra_api::Library::Initialize()) {}
  void TearDown() override {
    kt::ResetHooks();
    kt::StopCallLog();
  }

  // What this test's registration run reported (the process's first run under ctest).
  kovra_api::Result registration_;
};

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

inline int Count(const Log& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

inline std::vector<int> Codes(const kovra_api::Result& result) {
  std::vector<int> codes;
  for (int i = 0; i < result.GetErrorCount(); ++i) codes.push_back(result.GetErrorCode(i));
  return codes;
}

// The code of the kovra_api::Exception the callable throws; 0 when it throws none.
template <class F>
int ThrownCode(F&& call) {
  try {
    call();
  } catch (const kovra_api::Exception& exception) {
    return exception.GetCode();
  }
  return 0;
}

// A stored reference list, read through the generic interface: the texts, and the objects of the
// entries that hold handles.
inline std::vector<std::string> StoredTexts(const kovra_api::Object& object, const char* name) {
  kovra_api::Array<kovra_api::Reference> list;
  object.GetAttributeValue(kovra_api::String(name), list);
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetCount(); ++i) texts.push_back(Str(list[i].GetString()));
  return texts;
}

inline std::vector<kovra_api::Object*> StoredTargets(const kovra_api::Object& object,
                                                     const char* name) {
  kovra_api::Array<kovra_api::Reference> list;
  object.GetAttributeValue(kovra_api::String(name), list);
  std::vector<kovra_api::Object*> targets;
  for (int i = 0; i < list.GetCount(); ++i) targets.push_back(list[i].GetHandle().GetObject());
  return targets;
}

inline std::vector<double> StoredDoubles(const kovra_api::Object& object, const char* name) {
  kovra_api::Array<double> list;
  object.GetAttributeValue(kovra_api::String(name), list);
  return std::vector<double>(list.GetStorage(), list.GetStorage() + list.GetCount());
}

// Live library strings and references: a member that throws must release its temporaries.
struct LiveCounts {
  int strings;
  int references;
  bool operator==(const LiveCounts& other) const {
    return strings == other.strings && references == other.references;
  }
};

inline LiveCounts Live() { return {kt::LiveStrings(), kt::LiveReferences()}; }

inline void PrintTo(const LiveCounts& counts, std::ostream* os) {
  *os << "{strings " << counts.strings << ", references " << counts.references << "}";
}

// Keeps a class id variable as it was: descriptor initializers run by a test overwrite it.
class ClassIdGuard {
 public:
  explicit ClassIdGuard(short& id) : id_(id), saved_(id) {}
  ~ClassIdGuard() { id_ = saved_; }
  ClassIdGuard(const ClassIdGuard&) = delete;
  ClassIdGuard& operator=(const ClassIdGuard&) = delete;

 private:
  short& id_;
  short saved_;
};

// Runs a class's descriptor initializer on a descriptor of its own and logs the calls; the class's
// id variable is restored afterwards.
struct DescribeRun {
  int result;
  Log log;
};

inline DescribeRun RunDescribe(const std::string& className, short& classId,
                               short descriptorId = 42) {
  kovra_api::DescribeFunction describe = DescribeOf(className);
  if (describe == nullptr) {
    ADD_FAILURE() << "no link node registered " << className;
    return {0, {}};
  }
  ClassIdGuard guard(classId);
  kovra_api::ClassDescriptor descriptor(descriptorId);
  kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
  DescribeRun run;
  run.log = Logged([&] { run.result = describe(&record); });
  return run;
}

}  // namespace frame_test
