/*
 * Draws a window inside a frame and caption bar and writes the image as a numbered PNG. Save
 * pictures a live widget at once, while SavePicture takes an image made earlier with Picture; both
 * share the same naming and counting. The counts live in the writer, so a new one starts again at
 * 1.
 */
#include "platform/ui_qt/SnapshotWriter.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <cstdio>

namespace plat {

SnapshotWriter::SnapshotWriter(QString directory) : m_directory(std::move(directory)) {
    if (m_directory.isEmpty())
        return;
    // A directory that already exists counts as success. After a failure the writer stays enabled,
    // and each later save reports its own error.
    if (!QDir().mkpath(m_directory))
        std::fprintf(stderr, "Cannot create the snapshot directory %s\n", qPrintable(m_directory));
}

QString SnapshotWriter::SafeName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        // The limit of 128 is needed because isLetterOrNumber also accepts letters such as "é":
        // "Café 1" becomes "Caf__1".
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

namespace {

// The caption bar as the style draws a window's title: caption, icon, and the buttons its flags
// ask for.
void PaintCaptionBar(QPainter& painter, QWidget& window, const QRect& rect) {
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.rect = rect;
    bar.text = window.windowTitle();
    bar.icon = window.windowIcon();
    bar.titleBarFlags = window.windowFlags();
    bar.titleBarState = Qt::WindowActive;
    bar.state |= QStyle::State_Active;
    bar.subControls = QStyle::SC_TitleBarLabel;
    // The close button is tied to the system menu flag, not to a flag of its own.
    if (window.windowFlags() & Qt::WindowSystemMenuHint)
        bar.subControls |= QStyle::SC_TitleBarSysMenu | QStyle::SC_TitleBarCloseButton;
    if (window.windowFlags() & Qt::WindowMinimizeButtonHint)
        bar.subControls |= QStyle::SC_TitleBarMinButton;
    window.style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &window);
}

}  // namespace

QImage SnapshotWriter::Picture(QWidget& window) {
    const QPoint origin = ClientOrigin();
    // A client area of 200 by 100 gives a picture of 208 by 132: 4 on each side and below, 28
    // above.
    const QSize size(window.width() + 2 * kFrameWidth, window.height() + origin.y() + kFrameWidth);
    QImage picture(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so all of it is filled before the style draws.
    picture.fill(window.palette().color(QPalette::Window));
    {
        // The inner block ends this painter before render() opens its own; an image takes only one
        // active painter at a time.
        QPainter painter(&picture);
        QStyleOptionFrame frame;
        frame.initFrom(&window);
        frame.rect = QRect(QPoint(0, 0), size);
        frame.lineWidth = kFrameWidth;
        frame.state |= QStyle::State_Active;
        window.style()->drawPrimitive(QStyle::PE_FrameWindow, &frame, &painter, &window);
        PaintCaptionBar(painter, window, QRect(kFrameWidth, kFrameWidth, window.width(), kCaptionHeight));
    }
    window.render(&picture, origin);
    return picture;
}

QString SnapshotWriter::SavePicture(const QImage& picture, const QString& name, const QString& event) {
    if (!IsEnabled() || picture.isNull())
        return {};
    const QString stem = SafeName(name) + u'-' + event;
    // Counted by the reduced name, so "A b" and "A_b" share one sequence and do not overwrite each
    // other. A failed save still uses up its number.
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
