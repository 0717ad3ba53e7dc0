#pragma once

// The class of the benchmarks' documents, registered as a host registers a class of its own: an
// IdObject with an ID reference, children under "A" and "B" and a single one under "One", all
// taking any class. One program includes it once.

#include <kovra60/LibraryClasses.h>
#include <kovra_api/kovra_api.h>

#define DOC_NAMESPACE "urn:kovra-bench"

namespace bench_documents {

inline short g_nodeId = kovra_api::kovraClassUnregistered;

class Node : public kovra60::IdObject {
 public:
  Node() { InitData(g_nodeId); }
  static kovra_api::Object* Make() { return new Node; }
};

inline int DescribeNode(void* record) {
  if (record == nullptr) return 0;
  auto* link = static_cast<kovra_api::LinkRecord*>(record);
  kovra_api::ClassDescriptor& descriptor = *link->descriptor;
  g_nodeId = descriptor.GetClass();
  link->classId = &g_nodeId;
  descriptor.SetName("Node");
  descriptor.SetSchemaName("NodeType");
  descriptor.SetNamespace(kovra_api::String(DOC_NAMESPACE), kovra_api::String(""));
  descriptor.SetMakeFunction(&Node::Make);
  descriptor.SetBaseClass(KOVRA_BASE_NAMESPACE_URI ":IdObject");
  descriptor.SetEquivalenceClass(kovra_api::String::EmptyString());
  descriptor.RegisterField("ref", kovra_api::kovraFieldIdRef);
  descriptor.RegisterField("A", kovra_api::kovraFieldElements);
  descriptor.RegisterField("B", kovra_api::kovraFieldElements);
  descriptor.RegisterField("One", kovra_api::kovraFieldElement);
  return 1;
}

inline kovra_api::LinkNode g_nodeNode(&DescribeNode, 0);

}  // namespace bench_documents
