#pragma once
// Saves a PNG of a window when it is first shown and when it is closed, into the directory named by
// OSTRA_UI_SNAPSHOTS, for tests and documentation. Files are named "<name>-<event>-<n>.png", where
// <name> is the window's template id or caption reduced to file-name-safe characters and <n> counts
// the events of that name, so a window opened twice leaves two pairs of pictures.
//
// A picture shows the whole window as a user sees it: the frame with the caption bar (caption,
// icon, the buttons the window has), drawn in the style's own colours, around the client area.
#include <QPoint>
#include <QString>

#include <map>

class QImage;
class QWidget;

namespace plat {

class SnapshotWriter {
public:
    // An empty directory disables the writer.
    explicit SnapshotWriter(QString directory);

    bool IsEnabled() const { return !m_directory.isEmpty(); }
    // Returns the path written, or an empty string when disabled or the picture could not be saved.
    QString Save(QWidget& window, const QString& name, const QString& event);
    QString SavePicture(const QImage& picture, const QString& name, const QString& event);

    // The window as it shows now, with its frame and caption bar. Drawn straight into an opaque
    // image of the format the PNG writer takes as it is, so no format conversion runs (Qt spreads
    // large conversions over worker threads).
    static QImage Picture(QWidget& window);

    // The frame's size in every picture: the client area starts at ClientOrigin().
    static constexpr int kFrameWidth = 4;
    static constexpr int kCaptionHeight = 24;
    static QPoint ClientOrigin() { return {kFrameWidth, kFrameWidth + kCaptionHeight}; }

    // Letters, digits, '-' and '_' kept, everything else becomes '_'; never empty.
    static QString SafeName(const QString& name);

private:
    QString m_directory;
    std::map<QString, int> m_counts;
};

}  // namespace plat
