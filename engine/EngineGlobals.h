// The display engine's two module-level values, which live as long as the
// program: the undrawn rest of the current line and the text file being
// read. Tests reset both with resetEngineGlobals().
#pragma once

#include <QString>

#include <memory>

namespace tavrin {

// The text file reader of the file-list source; defined by the sequencer.
class SrcFileReader;

// The part of the current line that is not drawn yet.
extern QString CurLine;
// The text file being read; empty while no file is open.
extern std::shared_ptr<SrcFileReader> SrcFile;

// Empties CurLine and closes SrcFile.
void resetEngineGlobals();

} // namespace tavrin
