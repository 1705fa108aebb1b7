#pragma once
#include <QImage>
#include <QRect>
#include <QWidget>

class QScrollArea;

// The control the map and statics previews are shown on: a picture of 768
// or 896 x 512 pixels in a thin frame at its top-left corner, scrollable when
// the control is smaller. The left button marks a rectangle (shown
// inverted, also while it is drawn); the right button asks the host for its
// context menu. From the keyboard, a block cursor walks the picture: the
// arrow keys mark the block under it, with Shift they mark the rectangle
// from where the mark began, with Ctrl they jump eight blocks; the popup
// key asks for the menu and Delete for deleting the marked blocks.
class uScrollPicture : public QWidget
{
    Q_OBJECT
  public:
    explicit uScrollPicture(QWidget* parent = nullptr);

    // Shows a new picture and forgets the marked rectangle.
    void SetPicture(const QImage& picture);
    // Clears the picture to its background and forgets the marked rectangle.
    void Cls();
    // The blocks of the marked rectangle have gone: its pixels go back to the
    // background, the rest of the picture stays, and the mark is forgotten.
    void ClearMarked();
    // 768 for the older maps, 896 for today's.
    int PictureWidth() const { return m_picture.width(); }

    // Picture pixel of the last left-button press (X1, Y1) and release
    // (X2, Y2); all -1 while nothing is marked. Release points may lie
    // outside the picture; the host orders and clamps them. The keyboard
    // sets them as a press where the mark begins and a release at the
    // cursor would.
    int X1 = -1;
    int Y1 = -1;
    int X2 = -1;
    int Y2 = -1;

    // The block cursor, a picture pixel, and where it is on the screen.
    QPoint Cursor() const { return m_cursor; }
    QPoint CursorOnScreen() const;
    // The pixel the mouse or the cursor was last on; (-1, -1) before any.
    QPoint Pointed() const { return m_pointed; }

  signals:
    // The right button was pressed on the picture.
    void MenuClick();
    // The popup key (the context-menu key, Shift+F10) was pressed.
    void MenuKey();
    // The Delete key was released.
    void DeleteKey();
    // The mouse or the cursor came onto another pixel.
    void PixelPointed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    class Surface;
    void Press(Qt::MouseButton button, const QPoint& point);
    void Drag(Qt::MouseButtons buttons, const QPoint& point);
    void Release(Qt::MouseButton button, const QPoint& point);
    void MoveCursor(const QPoint& step, bool extend);
    void Mark(const QPoint& from, const QPoint& to);
    void Point(const QPoint& pixel);

    QImage m_picture;
    QPoint m_pressPoint;
    QRect m_highlight; // shown inverted; null while nothing is marked
    bool m_dragging = false;
    QPoint m_cursor{0, 0};
    QPoint m_pointed{-1, -1};
    void FitToPicture();

    QScrollArea* m_scroller;
    QWidget* m_frame;
    Surface* picScroll;
};
