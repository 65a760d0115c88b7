#include "platform/ui_qt/SnapshotWriter.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdio>

namespace plat {

SnapshotWriter::SnapshotWriter(QString directory) : m_directory(std::move(directory)) {
    if (m_directory.isEmpty())
        return;
    if (!QDir().mkpath(m_directory))
        std::fprintf(stderr, "Cannot create the snapshot directory %s\n", qPrintable(m_directory));
}

QString SnapshotWriter::SafeName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        const bool keep = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'-' || c == u'_';
        safe += keep ? c : QChar(u'_');
    }
    // A caption may be long; the file name stays readable and under every file-system limit.
    safe.truncate(64);
    return safe.isEmpty() ? QStringLiteral("window") : safe;
}

QString SnapshotWriter::Save(QWidget& window, const QString& name, const QString& event) {
    if (!IsEnabled())
        return {};
    return SavePicture(Picture(window), name, event);
}

QImage SnapshotWriter::Picture(QWidget& window) {
    QImage picture(window.size(), QImage::Format_RGB32);
    picture.fill(window.palette().color(QPalette::Window));
    window.render(&picture);
    return picture;
}

QString SnapshotWriter::SavePicture(const QImage& picture, const QString& name, const QString& event) {
    if (!IsEnabled() || picture.isNull())
        return {};
    const QString stem = SafeName(name) + u'-' + event;
    const int n = ++m_counts[stem];
    const QString path =
        QDir(m_directory).filePath(stem + u'-' + QString::number(n) + QStringLiteral(".png"));
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "Cannot save the snapshot %s\n", qPrintable(path));
        return {};
    }
    return path;
}

}  // namespace plat
