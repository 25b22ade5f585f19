// Storage of the display engine's module-level values.
#include "EngineGlobals.h"

namespace tavrin {

QString CurLine;
std::shared_ptr<SrcFileReader> SrcFile;

void resetEngineGlobals() {
    CurLine.clear();
    SrcFile.reset();
}

} // namespace tavrin
