#pragma once

#include "kovra_api/Export.h"

namespace kovra_api {

class ClassDescriptor;

// The record the library passes to a descriptor initializer: three pointer-sized words.
struct LinkRecord {
  void* library;                // the library's; initializers leave it alone
  ClassDescriptor* descriptor;  // the descriptor to fill
  short* classId;               // receives the address of the class's id variable
};

typedef int (*DescribeFunction)(void* record);

// A static registration node: an extension module builds one per class at load time; the library
// runs each node's descriptor initializer when it initializes (Library::Initialize), and again for
// nodes built later. A node that goes away (its module unloaded, or its static objects destroyed
// at exit) takes its class out of the registry; objects of the class that are left answer every
// call as objects without a class (kovraErrorNoClass) and may still be destroyed, until a class of
// the same name is registered again: they then read as objects of that class, with no value.
class KOVRA_API LinkNode {
 public:
  LinkNode(DescribeFunction describe, int flags);
  LinkNode(const LinkNode&) = delete;
  LinkNode& operator=(const LinkNode&) = delete;
  virtual ~LinkNode();

  DescribeFunction GetFunction() const;

 private:
  friend class Library;
  friend class LinkNodeAccess;  // the library's internals walk the chain
  DescribeFunction describe_;
  int flags_;
  LinkNode* previous_;
  LinkNode* next_;
  ClassDescriptor* descriptor_;  // what the library registered from this node, if anything
  bool ran_;
};

}  // namespace kovra_api
