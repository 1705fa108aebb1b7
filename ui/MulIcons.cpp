/*
 * Paints the program's icons at run time. MulImageList fills every slot with the file icon and
 * then overwrites those of the patch, the lettered kinds and the tables, while ProgramIcon paints
 * one motif in three sizes. Tile supplies the coloured square beneath the letters, the grid and
 * the program icon. The list's shapes are laid out for 16 pixels. QPixmap needs a running GUI
 * application, so both functions may be called only once one exists.
 */
#include "ui/MulIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <initializer_list>

namespace
{

constexpr int kIconCount = 26;
constexpr int kIconSize = 16;
constexpr int kPatchIcon = 1;
constexpr int kTableIcon = 21;

// index is a slot of the list and must stay below kIconCount. letter needs a case in
// LetterStrokes, or its tile stays blank. color is 0xRRGGBB; QColor ignores the missing alpha and
// paints it opaque.
struct KindIcon {
    int index;
    char letter;
    QRgb color;
};

// One coloured tile per kind icon; icon 21 is shared by the table kinds
// (hues, light, radar colours) and shows a grid instead of a letter.
constexpr KindIcon kKindIcons[] = {
    {10, 'M', 0x2e7d32}, {11, 'S', 0x8d5524}, {12, 'A', 0x6a1b9a}, {13, 'N', 0xe65100},
    {14, 'W', 0x1565c0}, {15, 'X', 0x00838f}, {16, 'G', 0xc62828}, {17, 'U', 0x455a64},
    {18, 'K', 0x827717}, {19, 'T', 0x00695c}, {20, 'I', 0xad1457},
};

QPixmap Tile(QRgb color, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, and the rounded corners leave pixels that nothing else
    // paints.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(color).darker(140));
    painter.setBrush(QColor(color));
    // The half-pixel offset puts the one-pixel outline on the centres of the outermost pixels,
    // from 0.5 to 15.5 at size 16, so it stays sharp and is not cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    return pixmap;
}

// The letters are drawn as strokes on the tile, not set in a font: the
// tree's icons then need no font of their own and no image file, which
// the window's start-up would wait for.
QPainterPath LetterStrokes(char letter)
{
    QPainterPath path;
    // Each call starts a new subpath, so the bar of an A is not joined to its legs. It needs at
    // least one point, as the first is read unchecked.
    const auto line = [&path](std::initializer_list<QPointF> points) {
        path.moveTo(*points.begin());
        for (auto point = points.begin() + 1; point != points.end(); ++point)
            path.lineTo(*point);
    };
    switch (letter) {
    case 'M':
        line({{4.5, 12.5}, {4.5, 3.5}, {8, 8.5}, {11.5, 3.5}, {11.5, 12.5}});
        break;
    case 'N':
        line({{4.5, 12.5}, {4.5, 3.5}, {11.5, 12.5}, {11.5, 3.5}});
        break;
    case 'A':
        line({{4.5, 12.5}, {8, 3.5}, {11.5, 12.5}});
        line({{5.8, 9.5}, {10.2, 9.5}});
        break;
    case 'W':
        line({{3.8, 3.5}, {5.8, 12.5}, {8, 6.5}, {10.2, 12.5}, {12.2, 3.5}});
        break;
    case 'X':
        line({{4.5, 3.5}, {11.5, 12.5}});
        line({{11.5, 3.5}, {4.5, 12.5}});
        break;
    case 'K':
        line({{5, 3.5}, {5, 12.5}});
        line({{11.5, 3.5}, {5, 9}});
        line({{7.3, 7.2}, {11.5, 12.5}});
        break;
    case 'T':
        line({{4, 3.5}, {12, 3.5}});
        line({{8, 3.5}, {8, 12.5}});
        break;
    case 'I':
        line({{6, 3.5}, {10, 3.5}});
        line({{8, 3.5}, {8, 12.5}});
        line({{6, 12.5}, {10, 12.5}});
        break;
    case 'U':
        path.moveTo(4.5, 3.5);
        path.lineTo(4.5, 9);
        // A cubic does not reach its control points: with both at 13.5 the bowl's lowest point is
        // 12.375, close to the 12.5 on which the straight letters stand.
        path.cubicTo(4.5, 13.5, 11.5, 13.5, 11.5, 9);
        path.lineTo(11.5, 3.5);
        break;
    case 'S':
        path.moveTo(11, 5);
        path.cubicTo(10, 3, 5, 3, 5, 5.8);
        path.cubicTo(5, 8.3, 11, 7.7, 11, 10.3);
        path.cubicTo(11, 13.2, 5.6, 13.2, 4.8, 11);
        break;
    case 'G':
        path.moveTo(11.3, 5);
        path.cubicTo(10, 3, 4.5, 3, 4.5, 8);
        path.cubicTo(4.5, 13.2, 11.5, 13.2, 11.5, 9);
        path.lineTo(11.5, 8.3);
        path.lineTo(8.5, 8.3);
        break;
    }
    return path;
}

QIcon LetterIcon(char letter, QRgb color)
{
    QPixmap pixmap = Tile(color, kIconSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A new painter has no brush, so only the strokes are painted and open shapes such as the U
    // are not filled in.
    painter.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(LetterStrokes(letter));
    return QIcon(pixmap);
}

// A sheet with its corner folded: every node that is no kind.
QIcon FileIcon()
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x707070));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
    painter.setBrush(QColor(0xd8d8d8));
    // Painted after the sheet, so the grey flap covers the sheet's slanted edge with its own
    // outline.
    painter.drawPolygon(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
    return QIcon(pixmap);
}

// A folder: the patch, which holds the kinds.
QIcon FolderIcon()
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor folder(0xe8b84a);
    painter.setPen(folder.darker(150));
    painter.setBrush(folder);
    painter.drawPolygon(
        QPolygonF({{1.5, 4.5}, {1.5, 2.5}, {6, 2.5}, {7.5, 4.5}, {14.5, 4.5}, {14.5, 13.5}, {1.5, 13.5}}));
    // The highlight runs one pixel below the folder's upper edge and stops one pixel short of its
    // sides, leaving the dark outline whole.
    painter.setPen(folder.lighter(130));
    painter.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
    return QIcon(pixmap);
}

QIcon GridIcon(QRgb color)
{
    QPixmap pixmap = Tile(color, kIconSize);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    // Lines fall at 4, 8 and 12 and run from 3 to 12. Without antialiasing, whole coordinates give
    // crisp one-pixel lines.
    for (int line = 4; line < kIconSize - 2; line += 4) {
        painter.drawLine(3, line, kIconSize - 4, line);
        painter.drawLine(line, 3, line, kIconSize - 4);
    }
    return QIcon(pixmap);
}

} // namespace

QList<QIcon> MulImageList()
{
    // This must come first, since the steps below replace single slots; the slots they don't name
    // keep the file icon.
    QList<QIcon> icons(kIconCount, FileIcon());
    icons[kPatchIcon] = FolderIcon();
    for (const KindIcon& kind : kKindIcons)
        icons[kind.index] = LetterIcon(kind.letter, kind.color);
    icons[kTableIcon] = GridIcon(0x5c6bc0);
    return icons;
}

// A patch on a map tile: a green square with a light square sewn on.
QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pixmap = Tile(0x2e7d32, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Everything scales with the size: at 16 the patch is inset by 4 with a pen of 1, at 64 by
        // 16 with a pen of 4.
        const qreal inset = size / 4.0;
        QPen stitches(QColor(0x5d4037), qMax(1.0, size / 16.0), Qt::DashLine);
        painter.setPen(stitches);
        painter.setBrush(QColor(0xffe082));
        painter.drawRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
        icon.addPixmap(pixmap);
    }
    return icon;
}
