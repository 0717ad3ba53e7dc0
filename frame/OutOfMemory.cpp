#include "frame/OutOfMemory.h"

#include <kovra_api/Constants.h>

namespace kovra_frame {

void ThrowOutOfMemory() { throw kovra_api::Exception(kovra_api::kovraErrorOutOfMemory); }

bool OutOfMemory(const kovra_api::Result& result) {
  for (int i = 0; i < result.GetErrorCount(); ++i) {
    if (result.GetErrorCode(i) == kovra_api::kovraErrorOutOfMemory) return true;
  }
  return false;
}

}  // namespace kovra_frame
