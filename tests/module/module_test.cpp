// The module as an application meets it: loaded with dlopen, registered with the library, used
// through the generic object interface and unloaded again. The test program does not link the
// module; it reaches the module's data only through dlsym, under the names the module exports.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kovra60/Enumerations.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "module_facts.h"
#include "support/text.h"

namespace {

namespace kt = kovra_api::testing;

using kovra_api::Library;
using kovra_api::Object;
using kovra_api::String;
using test_support::Str;
using Log = std::vector<std::string>;

using module_facts::Enumeration;
using module_facts::Schema;

// What each schema builds at load time, in the order it builds it, as the generator wrote it.
const std::vector<Schema>& kSchemas = module_facts::kSchemas;

const std::string kCore = KOVRA_BASE_NAMESPACE_URI;

std::string Qualified(const Schema& schema, const std::string& name) {
  return schema.uri + ":" + name;
}

// The linker name of a variable at namespace scope.
std::string Mangled(const std::string& ns, const std::string& name) {
  return "_ZN" + std::to_string(ns.size()) + ns + std::to_string(name.size()) + name + "E";
}

int ClassCount() {
  int count = 0;
  for (const Schema& schema : kSchemas) count += static_cast<int>(schema.links.size());
  return count;
}

const kovra_api::ClassDescriptor* Find(const std::string& qualifiedName) {
  return Library::FindClass(String(qualifiedName.c_str()));
}

// The module, loaded for the lifetime of the object unless it is closed before. Every test leaves
// the module unloaded, so that the next load in the same process runs its start-up again.
class LoadedModule {
 public:
  LoadedModule() : handle_(dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) error_ = dlerror();
  }
  ~LoadedModule() { Close(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

  int Close() {
    if (handle_ == nullptr) return 0;
    const int status = dlclose(handle_);
    handle_ = nullptr;
    return status;
  }

  void* Symbol(const std::string& name) const {
    void* address = handle_ != nullptr ? dlsym(handle_, name.c_str()) : nullptr;
    if (address == nullptr) ADD_FAILURE() << "the module exports no " << name;
    return address;
  }

  template <class T>
  T* Variable(const std::string& ns, const std::string& name) const {
    return static_cast<T*>(Symbol(Mangled(ns, name)));
  }

 private:
  void* handle_;
  std::string error_;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's own classes and shared strings exist before the first load, so that what a
    // round leaves behind can be counted against a settled library.
    Library::Initialize();
    String::EmptyString();
  }
  void TearDown() override {
    kt::ResetHooks();
    kt::StopCallLog();
  }
};

// One field of each core class, set and read back through the generic interface.
struct CoreUse {
  const char* cls;
  const char* field;  // a field name, or the element name of a child
  enum { kText, kInt, kDouble, kChild } form;
  const char* text;  // kText: the value; kChild: the child's class
};

const CoreUse kCoreUses[] = {
    {"GUID", "value", CoreUse::kText, "0f3c-guid"},
    {"GUIDTable", "GUID", CoreUse::kChild, "GUID"},
    {"MassConstraints", "maximum", CoreUse::kDouble, nullptr},
    {"MonikerContext", "contextRef", CoreUse::kText, "#context-1"},
    {"MonikerDataRef", "entityId", CoreUse::kInt, nullptr},
    {"MonikerGUIDRef", "guidRef", CoreUse::kText, "guid-7"},
    {"MonikerPath", "path", CoreUse::kText, "body/face[3]"},
    {"MonikerRef", "type", CoreUse::kText, "edge"},
    {"MonikerRefSet", "MonikerGUID", CoreUse::kChild, "MonikerGUIDRef"},
    {"PartConstraints", "Mass", CoreUse::kChild, "MassConstraints"},
    {"RepresentationData", "partNumber", CoreUse::kText, "PN-0042"},
    {"VYRep", "units", CoreUse::kText, "inches"},
};

void Use(Object& object, const CoreUse& use) {
  SCOPED_TRACE(std::string(use.cls) + " " + use.field);
  const String name(use.field);
  switch (use.form) {
    case CoreUse::kText: {
      ASSERT_TRUE(object.SetAttributeValue(name, String(use.text)).Ok());
      String read;
      ASSERT_TRUE(object.GetAttributeValue(name, read).Ok());
      EXPECT_EQ(Str(read), use.text);
      break;
    }
    case CoreUse::kInt: {
      ASSERT_TRUE(object.SetAttributeValue(name, -17).Ok());
      int read = 0;
      ASSERT_TRUE(object.GetAttributeValue(name, read).Ok());
      EXPECT_EQ(read, -17);
      break;
    }
    case CoreUse::kDouble: {
      ASSERT_TRUE(object.SetAttributeValue(name, 12.5).Ok());
      double read = 0.0;
      ASSERT_TRUE(object.GetAttributeValue(name, read).Ok());
      EXPECT_EQ(read, 12.5);
      break;
    }
    case CoreUse::kChild: {
      const String key((kCore + ":" + use.cls + ":" + use.field).c_str());
      Object* child = nullptr;
      ASSERT_TRUE(object.AddElement(String((kCore + ":" + use.text).c_str()), key, child).Ok());
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child->GetDescriptor(), Find(kCore + ":" + use.text));
      EXPECT_EQ(child->GetOwner(), &object);
      kovra_api::Array<Object*> children;
      ASSERT_TRUE(object.GetElementsByField(key, children).Ok());
      ASSERT_EQ(children.GetCount(), 1);
      EXPECT_EQ(children[0], child);
      break;
    }
  }
}

TEST_F(ModuleTest, EachLoadRegistersTheClassesAndEachUnloadTakesThemOut) {
  const int libraryClasses = Library::GetClassCount();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int strings = kt::LiveStrings();
    const int references = kt::LiveReferences();

    LoadedModule module;
    ASSERT_TRUE(module.IsOpen()) << module.Error();
    const kovra_api::Result result = Library::Initialize();
    EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
    EXPECT_EQ(Library::GetClassCount(), libraryClasses + ClassCount());
    for (const Schema& schema : kSchemas) {
      for (const std::string& name : schema.links) {
        const kovra_api::ClassDescriptor* descriptor = Find(Qualified(schema, name));
        ASSERT_NE(descriptor, nullptr) << name << " is not registered";
        EXPECT_EQ(Str(descriptor->GetName()), name);
        EXPECT_TRUE(descriptor->IsFromLinkNode()) << name;
      }
    }

    for (const CoreUse& use : kCoreUses) {
      const std::string qualified = kCore + ":" + use.cls;
      Object* object = Library::CreateObject(String(qualified.c_str()));
      ASSERT_NE(object, nullptr) << use.cls;
      EXPECT_EQ(object->GetDescriptor(), Find(qualified)) << use.cls;
      Use(*object, use);
      delete object;
    }
    // A typed member is exported under its C++ name.
    EXPECT_NE(module.Symbol("_ZNK7kovra604GUID8GetValueEv"), nullptr);

    ASSERT_EQ(module.Close(), 0) << dlerror();
    EXPECT_EQ(Library::GetClassCount(), libraryClasses);
    for (const Schema& schema : kSchemas) {
      for (const std::string& name : schema.links) {
        EXPECT_EQ(Find(Qualified(schema, name)), nullptr) << name << " outlived the module";
      }
    }
    EXPECT_TRUE(kt::LinkNodeClasses().empty());
    EXPECT_EQ(kt::LiveStrings(), strings);
    EXPECT_EQ(kt::LiveReferences(), references);
  }
}

TEST_F(ModuleTest, LoadBuildsEachSchemasEnumerationsThenItsLinkNodesAndDescribesNothing) {
  kt::StartCallLog();
  LoadedModule module;
  const Log log = kt::CallLog();
  kt::StopCallLog();
  ASSERT_TRUE(module.IsOpen()) << module.Error();

  // The start-up log with the field-kind ids taken out: they are the library's to choose.
  Log expected;
  for (const Schema& schema : kSchemas) {
    for (const Enumeration& e : schema.enums) {
      expected.push_back("Init");
      expected.insert(expected.end(), e.values.size(), "EnumBase()");
    }
    expected.insert(expected.end(), schema.links.size(), "LinkNode()");
  }
  Log shape;
  std::vector<int> ids;
  for (const std::string& entry : log) {
    if (entry.rfind("Init(", 0) == 0) {
      shape.push_back("Init");
      ids.push_back(std::stoi(entry.substr(5)));
    } else {
      shape.push_back(entry);
    }
  }
  EXPECT_EQ(shape, expected);

  // Each exported field-kind id holds what its Init gave, in start-up order; no two are equal,
  // and none is a field-kind code or an id of the library's own enumerations.
  std::vector<int> exported;
  for (const Schema& schema : kSchemas) {
    for (const Enumeration& e : schema.enums) {
      const int* id = module.Variable<int>(schema.cppNamespace, e.fieldKindId);
      exported.push_back(id != nullptr ? *id : 0);
    }
  }
  EXPECT_EQ(exported, ids);
  std::set<int> distinct(exported.begin(), exported.end());
  EXPECT_EQ(distinct.size(), exported.size());
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 20, kovra60::kovraFieldEnumUserValueDataType,
                   kovra60::kovraFieldEnumRepresentationFormatType}) {
    EXPECT_EQ(distinct.count(code), 0u) << code;
  }

  // Every value object holds its own table entry.
  for (const Schema& schema : kSchemas) {
    for (const Enumeration& e : schema.enums) {
      for (std::size_t i = 0; i < e.values.size(); ++i) {
        const std::string& name = e.valueObjects[i];
        const auto* object = module.Variable<kovra_api::EnumBase>(schema.cppNamespace, name);
        if (object == nullptr) continue;
        ASSERT_NE(object->GetValue(), nullptr) << name;
        EXPECT_EQ(object->GetValue(), e.values[i]) << name;
      }
    }
  }

  // The library runs the initializers in node order, schema by schema in the module's order.
  const kovra_api::Result result = Library::Initialize();
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  std::vector<std::string> order;
  for (const Schema& schema : kSchemas)
    order.insert(order.end(), schema.links.begin(), schema.links.end());
  EXPECT_EQ(kt::LinkNodeClasses(), order);
}

TEST_F(ModuleTest, UnloadDestroysLinkNodesThenValueObjectsInReverseSchemaBySchema) {
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered" : "never registered");
    LoadedModule module;
    ASSERT_TRUE(module.IsOpen()) << module.Error();
    if (registered) Library::Initialize();

    kt::StartCallLog();
    ASSERT_EQ(module.Close(), 0) << dlerror();
    const Log log = kt::CallLog();
    kt::StopCallLog();

    // The later schema goes first; within a schema the nodes from last to first (named after
    // their class once registered), then the values from the last one back to the first "unset".
    Log expected;
    for (auto schema = kSchemas.rbegin(); schema != kSchemas.rend(); ++schema) {
      for (auto name = schema->links.rbegin(); name != schema->links.rend(); ++name) {
        expected.push_back("~LinkNode(" + (registered ? *name : std::string()) + ")");
      }
      for (auto e = schema->enums.rbegin(); e != schema->enums.rend(); ++e) {
        for (auto value = e->values.rbegin(); value != e->values.rend(); ++value) {
          expected.push_back("~EnumBase(" + *value + ")");
        }
      }
    }
    EXPECT_EQ(log, expected);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "~LinkNode(" + (registered ? kSchemas.back().links.back() : "") + ")");
    EXPECT_EQ(log.back(), "~EnumBase(unset)");
  }
}

TEST_F(ModuleTest, ClassIdsHoldTheUnregisteredMarkUntilInitializeGivesThemTheDescriptorsId) {
  LoadedModule module;
  ASSERT_TRUE(module.IsOpen()) << module.Error();

  std::vector<std::pair<std::string, const short*>> ids;
  for (const Schema& schema : kSchemas) {
    for (std::size_t i = 0; i < schema.links.size(); ++i) {
      const short* id = module.Variable<short>(schema.cppNamespace, schema.classIds[i]);
      ASSERT_NE(id, nullptr);
      ids.emplace_back(Qualified(schema, schema.links[i]), id);
    }
  }
  for (const auto& [name, id] : ids) EXPECT_EQ(*id, kovra_api::kovraClassUnregistered) << name;

  ASSERT_TRUE(Library::Initialize().Ok());
  std::set<short> distinct;
  for (const auto& [name, id] : ids) {
    const kovra_api::ClassDescriptor* descriptor = Find(name);
    ASSERT_NE(descriptor, nullptr) << name;
    EXPECT_EQ(*id, descriptor->GetId()) << name;
    distinct.insert(*id);
  }
  EXPECT_EQ(distinct.size(), ids.size());
}

}  // namespace
