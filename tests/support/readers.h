#pragma once

// Small readers every suite of the module uses: registered names and element keys, results,
// exceptions, construction chains and descriptor calls, and a fixture that registers the classes
// and resets the library's hooks.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/call_log.h"

namespace test_support {

// The names of one namespace: Names(class) is a class's registered name, Key(owner, element) the
// element key of one of its element fields.
struct SchemaNames {
  std::string uri;

  std::string operator()(const std::string& name) const { return uri + ":" + name; }
  std::string Key(const std::string& owner, const std::string& element) const {
    return uri + ":" + owner + ":" + element;
  }
  const kovra_api::ClassDescriptor* Find(const std::string& name) const {
    return kovra_api::Library::FindClass(kovra_api::String((*this)(name).c_str()));
  }
  // What the library's factory builds for the class.
  kovra_api::Object* Create(const std::string& name) const {
    return kovra_api::Library::CreateObject(kovra_api::String((*this)(name).c_str()));
  }
};

inline const SchemaNames Core{kCore};
inline const SchemaNames Business{kBusiness};

inline std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

inline int Count(const Log& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// The codes of the errors a Result carries, in order.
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

// What a construction logs from its library base's constructor on (constructed: that
// constructor's entry, such as "AttribOwner()"): that constructor, the InitData calls of the
// module's classes and the attachment to an owner.
inline Log ChainAfter(const std::string& constructed, const Log& log) {
  Log chain;
  for (auto entry = std::find(log.begin(), log.end(), constructed); entry != log.end(); ++entry) {
    if (*entry == constructed || entry->rfind("InitData(", 0) == 0 ||
        entry->rfind("SetOwner(", 0) == 0) {
      chain.push_back(*entry);
    }
  }
  return chain;
}

// A stored reference list, read through the generic interface: the texts of its entries.
inline std::vector<std::string> StoredTexts(const kovra_api::Object& object, const char* name) {
  kovra_api::Array<kovra_api::Reference> list;
  object.GetAttributeValue(kovra_api::String(name), list);
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetCount(); ++i) texts.push_back(Str(list[i].GetString()));
  return texts;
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
  std::string problems;  // what the descriptor reports after the run
};

inline DescribeRun RunDescribe(const std::string& className, short& classId,
                               short descriptorId = 42) {
  kovra_api::DescribeFunction describe = DescribeOf(className);
  if (describe == nullptr) {
    ADD_FAILURE() << "no link node registered " << className;
    return {0, {}, {}};
  }
  ClassIdGuard guard(classId);
  kovra_api::ClassDescriptor descriptor(descriptorId);
  kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
  DescribeRun run;
  run.log = Logged([&] { run.result = describe(&record); });
  run.problems = Str(descriptor.GetProblems());
  return run;
}

// The calls a class's descriptor initializer makes on a fresh descriptor, after GetClass; the
// initializer must accept the descriptor and leave no problem on it.
inline Log DescriptorCalls(const std::string& className, short& classId) {
  DescribeRun run = RunDescribe(className, classId, 7);
  EXPECT_EQ(run.result, 1) << className;
  EXPECT_EQ(run.problems, "") << className;
  if (!run.log.empty() && run.log.front() == "GetClass()") run.log.erase(run.log.begin());
  return run.log;
}

// What a descriptor initializer tells its descriptor after GetClass: the class facts in order,
// then the calls that register the fields. An empty version gives no SetVersion (a deprecated
// alias has none).
inline Log DescriptorHeader(const std::string& version, const std::string& uri,
                            const std::string& prefix, const std::string& name,
                            const std::string& xmlType, const std::string& base,
                            const std::string& equivalence, const Log& fields = {}) {
  Log log;
  if (!version.empty()) log.push_back("SetVersion(" + version + ")");
  const Log facts = {"SetName(" + name + ")",
                     "SetSchemaName(" + xmlType + ")",
                     "SetNamespace(" + uri + ", " + prefix + ")",
                     "SetMakeFunction()",
                     "SetBaseClass(" + base + ")",
                     "SetEquivalenceClass(" + equivalence + ")"};
  log.insert(log.end(), facts.begin(), facts.end());
  log.insert(log.end(), fields.begin(), fields.end());
  return log;
}

// Every test that creates objects starts from registered classes and leaves no hook behind. The
// classes are registered in the constructor, so that objects held by derived fixtures are built
// bound to them.
class RegisteredTest : public ::testing::Test {
 protected:
  RegisteredTest() : registration_(kovra_api::Library::Initialize()) {}
  void TearDown() override {
    kovra_api::testing::ResetHooks();
    kovra_api::testing::StopCallLog();
  }

  // What this test's registration run reported (the process's first run under ctest).
  kovra_api::Result registration_;
};

}  // namespace test_support
