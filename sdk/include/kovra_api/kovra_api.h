#pragma once

// The whole public interface of the library runtime.
#include "kovra_api/Allocator.h"
#include "kovra_api/Array.h"
#include "kovra_api/ClassDescriptor.h"
#include "kovra_api/Constants.h"
#include "kovra_api/EnumBase.h"
#include "kovra_api/Export.h"
#include "kovra_api/Library.h"
#include "kovra_api/LinkNode.h"
#include "kovra_api/Object.h"
#include "kovra_api/Reference.h"
#include "kovra_api/Result.h"
#include "kovra_api/String.h"
