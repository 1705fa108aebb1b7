#include "ui/MulIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace
{

constexpr int kIconCount = 26;
constexpr int kIconSize = 16;
constexpr int kPatchIcon = 1;
constexpr int kTableIcon = 21;

struct KindIcon {
    int index;
    const char* letter;
    QRgb color;
};

// One coloured tile per kind icon; icon 21 is shared by the table kinds
// (hues, light, radar colours) and shows a grid instead of a letter.
constexpr KindIcon kKindIcons[] = {
    {10, "M", 0x2e7d32}, {11, "S", 0x8d5524}, {12, "A", 0x6a1b9a}, {13, "N", 0xe65100},
    {14, "W", 0x1565c0}, {15, "X", 0x00838f}, {16, "G", 0xc62828}, {17, "U", 0x455a64},
    {18, "K", 0x827717}, {19, "T", 0x00695c}, {20, "I", 0xad1457},
};

QPixmap Tile(QRgb color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(color).darker(140));
    painter.setBrush(QColor(color));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    return pixmap;
}

QIcon LetterIcon(const char* letter, QRgb color)
{
    QPixmap pixmap = Tile(color, kIconSize);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromLatin1(letter));
    return QIcon(pixmap);
}

QIcon GridIcon(QRgb color)
{
    QPixmap pixmap = Tile(color, kIconSize);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    for (int line = 4; line < kIconSize - 2; line += 4) {
        painter.drawLine(3, line, kIconSize - 4, line);
        painter.drawLine(line, 3, line, kIconSize - 4);
    }
    return QIcon(pixmap);
}

} // namespace

QList<QIcon> MulImageList()
{
    const QIcon file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    QList<QIcon> icons(kIconCount, file);
    icons[kPatchIcon] = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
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
        const qreal inset = size / 4.0;
        QPen stitches(QColor(0x5d4037), qMax(1.0, size / 16.0), Qt::DashLine);
        painter.setPen(stitches);
        painter.setBrush(QColor(0xffe082));
        painter.drawRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
        icon.addPixmap(pixmap);
    }
    return icon;
}
