#include "ParentWnd.h"

namespace tavrin {

qint32 ParentWnd = 0;

} // namespace tavrin
