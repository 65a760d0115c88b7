/*
 * Converts text both ways between the framework's bytes and Qt's strings, with a second pair that
 * builds on the first and swaps line ends.
 */
#include "platform/ui_qt/QtText.h"

#include <QByteArray>
#include <QStringDecoder>

namespace plat {

QString ToQString(const CString& text) {
    const QByteArray bytes(text.GetString(), text.GetLength());
    // Stateless makes a sequence cut off at the end an error too, so a lone byte E9 falls back to
    // Latin-1 "é".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return decoded;
}

CString FromQString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return CString(bytes.constData(), static_cast<int>(bytes.size()));
}

QString ToQtLines(const CString& text) {
    QString lines = ToQString(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

CString FromQtLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQString(lines);
}

}  // namespace plat
