// Reading a file only when it is a plain file: a FIFO, a device or a folder
// at the path is refused without blocking, and a symbolic link is not
// followed. For files at fixed paths that another program could replace
// (the help page in the user's cache).
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

struct RegularFileRead {
    enum Status {
        Read,       // bytes hold the file
        Missing,    // nothing at the path
        NotRegular, // a FIFO, device, folder, socket or symbolic link
        Failed,     // reason says why
    };
    Status status = Missing;
    QByteArray bytes;
    QString reason; // the system's reason, for NotRegular and Failed
};

RegularFileRead ReadRegularFile(const QString &path);

// The system's text for an errno value.
QString SystemErrorText(int error);

} // namespace tavrin
