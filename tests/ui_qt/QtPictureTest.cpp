// Pictures as a user sees them: a window's snapshot carries its frame with the caption; the
// program's icon is drawn with its smooth edges where icon statics stand and on window frames;
// the icon files for a desktop entry read back as the icon.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include "QtTestSupport.h"
#include "platform/ui/VectorIcon.h"
#include "platform/ui_qt/DisplayListPainter.h"
#include "platform/ui_qt/SnapshotWriter.h"
#include "resources/bitmaps/OstracalIcon.h"
#include "tools/icons/IconPng.h"
#include "tools/icons/ProgramIcons.h"

namespace qttest {
namespace {

using plat::SnapshotWriter;

// Steps over the frame at the left and top, then takes the full width between the two side frames,
// one caption high. The frame's own pixels are left out of the comparison.
QImage CaptionBarOf(const QImage& picture) {
    return picture.copy(SnapshotWriter::kFrameWidth, SnapshotWriter::kFrameWidth,
                        picture.width() - 2 * SnapshotWriter::kFrameWidth, SnapshotWriter::kCaptionHeight);
}

// The size must be passed in, since the picture itself is larger than the client area by its frame
// and caption.
QImage ClientOf(const QImage& picture, const QSize& client) {
    return picture.copy(QRect(SnapshotWriter::ClientOrigin(), client));
}

TEST_F(QtDisplayTest, APictureShowsTheWindowsFrameWithItsCaption) {
    QWidget window(nullptr,
                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(240, 80);
    window.setWindowTitle(QStringLiteral("Connecting to OstraCal"));
    window.show();
    const QImage first = SnapshotWriter::Picture(window);
    window.setWindowTitle(QStringLiteral("OSTRACAL"));
    const QImage second = SnapshotWriter::Picture(window);
    EXPECT_EQ(first.size(), QSize(240 + 2 * SnapshotWriter::kFrameWidth,
                                  80 + SnapshotWriter::kCaptionHeight + 2 * SnapshotWriter::kFrameWidth));
    EXPECT_NE(CaptionBarOf(first), CaptionBarOf(second)) << "the caption bar does not show the caption";
    // Only the title changed between the two pictures, so equal client areas show that the
    // difference found above lies in the caption and not in the content.
    EXPECT_EQ(ClientOf(first, window.size()), ClientOf(second, window.size()));
}

// A 32 x 32 icon: opaque red, with a fully transparent top-left quarter and a half-transparent
// pixel at (20, 20).
std::shared_ptr<const plat::BitmapData> TestIcon() {
    // Colours and opacities are two parallel arrays stored row by row: pixel (x, y) is at y * 32 +
    // x in both, so (20, 20) is entry 660.
    auto icon = std::make_shared<plat::BitmapData>();
    icon->width = icon->height = 32;
    icon->pixels.assign(32 * 32, RGB(255, 0, 0));
    icon->alpha.assign(32 * 32, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            icon->alpha[static_cast<size_t>(y * 32 + x)] = 0;
    icon->alpha[20 * 32 + 20] = 128;
    return icon;
}

TEST_F(QtDisplayTest, IconStaticsShowTheProgramsIconWithItsOpacityElseAPlaceholder) {
    plat::PaintOp op;
    op.kind = plat::PaintOp::Kind::Icon;
    // The rectangle is 32 pixels wide and high, the icon's own size, so nothing is scaled and icon
    // pixel n lands on image pixel 4 + n.
    op.rect = CRect(4, 4, 36, 36);
    auto paint = [&op] {
        QImage image(40, 40, QImage::Format_RGB32);
        // A white ground makes opacity measurable: pixels left unpainted stay white, and blended
        // ones keep part of its green and blue.
        image.fill(Qt::white);
        QPainter painter(&image);
        plat::PaintDisplayList(painter, plat::DisplayList{op});
        return image;
    };
    plat::SetProgramIcon(TestIcon());
    const QImage withIcon = paint();
    EXPECT_EQ(withIcon.pixelColor(4 + 24, 4 + 24), QColor(255, 0, 0));
    EXPECT_EQ(withIcon.pixelColor(4 + 2, 4 + 2), QColor(Qt::white)) << "a transparent pixel was painted";
    const QColor half = withIcon.pixelColor(4 + 20, 4 + 20);
    EXPECT_EQ(half.red(), 255);
    // With opacity 128 of 255, white contributes 255 * 127 / 255 = 127 to green and red
    // contributes none. The margin of 2 allows for rounding in the painter.
    EXPECT_NEAR(half.green(), 127, 2) << "a half-transparent pixel is not blended";
    EXPECT_FALSE(plat::ProgramWindowIcon().isNull());

    // The icon is program-wide state, so clearing it serves the placeholder check and also keeps
    // the test icon from later tests.
    plat::SetProgramIcon(nullptr);
    const QImage placeholder = paint();
    EXPECT_NE(placeholder.pixelColor(4 + 24, 4 + 24), QColor(255, 0, 0));
    EXPECT_TRUE(plat::ProgramWindowIcon().isNull());
}

// The desktop entry's icon files: OSTRACAL's drawn at each size, with its transparency.
TEST_F(QtDisplayTest, TheIconFilesForADesktopEntryReadBackAsTheIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int size : {32, 64, 256}) {
        SCOPED_TRACE(size);
        const std::shared_ptr<const plat::BitmapData> icon = ostra_tools::ProgramIconByName("ostracal", size);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->width, size) << "drawn at the size asked for, not scaled up";
        // Each size overwrites the same file, so the size check after reading also shows that the
        // new picture was written.
        const QString path = dir.filePath(QStringLiteral("icon.png"));
        ASSERT_TRUE(ostra_tools::WriteIconPng(*icon, 1, path.toStdString()));
        const QImage read(path);
        ASSERT_EQ(read.size(), QSize(size, size));
        EXPECT_TRUE(read.hasAlphaChannel());
        // Both sides are brought to one pixel format first; otherwise images with the same content
        // could differ merely in how they are stored.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32),
                  plat::ToQImage(*icon, false, 0).convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(qAlpha(read.pixel(0, 0)), 0) << "the corner is transparent";
    }
}

}  // namespace
}  // namespace qttest
