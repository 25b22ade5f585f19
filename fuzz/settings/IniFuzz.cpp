// Fuzzes the settings file's document: every key of any file reads without
// fault, one key is written, it reads back as written, and every other key
// still reads as before; the written bytes read back as the same document.
#include "IniDocument.h"
#include "SettingsKeys.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace tavrin;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The values of every key, each with its section and name.
QStringList allValues(const IniDocument &doc, const QList<std::pair<QString, QString>> &keys) {
    QStringList values;
    for (const auto &[section, ident] : keys) {
        values << doc.readString(section, ident, QStringLiteral("<absent>"));
        (void)doc.readInteger(section, ident, 0);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto which = in.ConsumeIntegral<uint8_t>();
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    IniDocument doc(
        QByteArray(reinterpret_cast<const char *>(rest.data()), qsizetype(rest.size())));

    const QList<std::pair<QString, QString>> keys = doc.keys();
    const QStringList before = allValues(doc, keys);

    // A key of the table, or one the file has whose name reads back as a key.
    QString section, ident;
    if (which < SettingKeys.size() * 8 || keys.isEmpty()) {
        const SettingKey &k = SettingKeys[which % SettingKeys.size()];
        section = k.sectionName();
        ident = k.identName();
    } else {
        std::tie(section, ident) = keys[which % keys.size()];
        if (ident.startsWith(u'['))
            return 0; // "[x" with a value holding "]" would be a section header
        if (section.contains(QChar(0xFFFD)) || ident.contains(QChar(0xFFFD)))
            return 0; // a name that never decoded may read otherwise once the file is UTF-16
    }
    const QString written = QString::fromUtf8(value.data(), qsizetype(value.size()));
    const QByteArray old = doc.bytes();
    if (!doc.setValue(section, ident, written)) {
        check(written.contains(u'\r') || written.contains(u'\n'));
        check(doc.bytes() == old);
        return 0;
    }
    check(doc.readString(section, ident, QStringLiteral("<absent>")) == written);

    const QStringList after = allValues(doc, keys);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const bool same = keys[i].first.compare(section, Qt::CaseInsensitive) == 0 &&
                          keys[i].second.compare(ident, Qt::CaseInsensitive) == 0;
        // A name or value that never decoded is none to keep.
        const bool decoded = !before[i].contains(QChar(0xFFFD)) &&
                             !keys[i].first.contains(QChar(0xFFFD)) &&
                             !keys[i].second.contains(QChar(0xFFFD));
        if (!same && decoded)
            check(after[i] == before[i]);
    }

    const IniDocument again(doc.bytes());
    check(again.readString(section, ident, QStringLiteral("<absent>")) == written);
    check(allValues(again, keys) == after);
    return 0;
}
