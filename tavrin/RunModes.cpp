#include "RunModes.h"

#include "OsServices.h"
#include "ParentWnd.h"

#include <limits>

namespace tavrin {

QStringList NonEmptyArguments(const QStringList &args) {
    QStringList out;
    for (const QString &a : args)
        if (!a.isEmpty())
            out << a;
    return out;
}

QString MakeModeArg(const QStringList &args) {
    const QStringList a = NonEmptyArguments(args);
    if (a.isEmpty())
        return QStringLiteral("/C");
    QString s = a.first();
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return s;
}

RunMode ChooseMode(const QString &modeArg) {
    if (modeArg.size() < 2)
        return RunMode::FullScreen;
    switch (modeArg.at(1).unicode()) {
    case u'A':
        return RunMode::PasswordChange;
    case u'C':
        return RunMode::Settings;
    case u'P':
        return RunMode::Preview;
    default:
        return RunMode::FullScreen;
    }
}

qint32 ParseParentWnd(const QStringList &args) {
    const QStringList a = NonEmptyArguments(args);
    if (a.size() < 2)
        return 0;
    const QString &s = a.at(1);
    bool ok = false;
    if (s.startsWith(u"0x") || s.startsWith(u"0X")) {
        const QString digits = s.mid(2);
        // Only hexadecimal digits: toUInt would also take a sign or blanks.
        for (QChar c : digits)
            if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
                return 0;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || digits.isEmpty() || v > std::numeric_limits<quint32>::max())
            return 0;
        return static_cast<qint32>(static_cast<quint32>(v));
    }
    // Decimal: an optional minus sign and digits, nothing else.
    const int start = s.startsWith(u'-') ? 1 : 0;
    if (s.size() == start)
        return 0;
    for (int i = start; i < s.size(); ++i)
        if (s.at(i) < u'0' || s.at(i) > u'9')
            return 0;
    const qlonglong v = s.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(v);
}

void RunPasswordChange(OsServices &os, qint32 parentWnd) {
    LibraryHandle lib = os.loadLibrary(QStringLiteral("MPR.DLL"));
    if (!lib)
        return;
    if (PwdChangePasswordFn fn = os.findPwdChangePassword(lib))
        fn("SCRSAVE", parentWnd, 0, 0);
    os.freeLibrary(lib);
}

RunMode RunEntry(const QStringList &args, OsServices &os, const ModeRunners &runners) {
    const RunMode mode = ChooseMode(MakeModeArg(args));
    switch (mode) {
    case RunMode::PasswordChange:
        ParentWnd = ParseParentWnd(args);
        RunPasswordChange(os, ParentWnd);
        break;
    case RunMode::Settings:
        if (runners.settings)
            runners.settings();
        break;
    case RunMode::Preview:
        ParentWnd = ParseParentWnd(args);
        // Also when the window number is missing or invalid and the saver
        // runs over the whole screen.
        if (runners.setTitle)
            runners.setTitle(QString::fromUtf16(PreviewTitle));
        if (runners.saver)
            runners.saver();
        break;
    case RunMode::FullScreen: {
        if (runners.beforeCursorRead)
            runners.beforeCursorRead();
        CursorPoint pt;
        if (!os.getCursorPos(pt))
            pt = CursorPoint{};
        if (pt.x < 1 || pt.y < 1)
            break;
        if (runners.saver)
            runners.saver();
        break;
    }
    }
    return mode;
}

} // namespace tavrin
