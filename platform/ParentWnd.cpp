// The one ParentWnd of the process.
#include "ParentWnd.h"

namespace tavrin {

std::int32_t ParentWnd = 0;

} // namespace tavrin
