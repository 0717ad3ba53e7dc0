// A module whose one class takes a qualified name the library already registers, so that the
// registry tool's refusal of it can be seen. The generator refuses to write such a module (a
// namespace may not take the library's URI), so its registration is written here by hand, with the
// frame's registration helper as a generated class uses it.

#include <kovra_api/Constants.h>
#include <kovra_api/LinkNode.h>

#include "frame/Registration.h"

namespace {

kovra_api::Object* MakeNothing() { return nullptr; }

const kovra_frame::SchemaIdentity kSchema = {u"6.0 KOVRAClashTest.xsd",
                                             u"" KOVRA_BASE_NAMESPACE_URI, u""};
const kovra_frame::ClassRow kIdObjectRow = {
    &kSchema, "IdObject", "IdObjectType", MakeNothing, "Object", nullptr, -1, 0, nullptr, 0};
short g_classId = kovra_api::kovraClassUnregistered;

int DescribeIdObject(void* record) {
  return kovra_frame::Describe(record, kIdObjectRow, g_classId);
}

kovra_api::LinkNode g_node(DescribeIdObject, 0);

}  // namespace
