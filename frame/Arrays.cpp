// The module's instantiations of the library's array template.

#include <kovra_api/Array.h>
#include <kovra_api/Object.h>
#include <kovra_api/Reference.h>

template class kovra_api::Array<kovra_api::Reference>;
template class kovra_api::Array<kovra_api::Object*>;
template class kovra_api::Array<double>;
