#pragma once
#include <QImage>
#include <QRect>
#include <QWidget>

// The control the map and statics previews are shown on: a fixed picture of
// 768 x 512 pixels at its top-left corner, scrollable when the control is
// smaller. The left button marks a rectangle (shown inverted); the right
// button asks the host for its context menu.
class uScrollPicture : public QWidget
{
    Q_OBJECT
  public:
    explicit uScrollPicture(QWidget* parent = nullptr);

    // Shows a new picture and forgets the marked rectangle.
    void SetPicture(const QImage& picture);
    // Clears the picture to its background and forgets the marked rectangle.
    void Cls();

    // Picture pixel of the last left-button press (X1, Y1) and release
    // (X2, Y2); all -1 while nothing is marked. Release points may lie
    // outside the picture; the host orders and clamps them.
    int X1 = -1;
    int Y1 = -1;
    int X2 = -1;
    int Y2 = -1;

  signals:
    // The right button was pressed on the picture.
    void MenuClick();

  private:
    class Surface;
    void Press(Qt::MouseButton button, const QPoint& point);
    void Release(Qt::MouseButton button, const QPoint& point);

    QImage m_picture;
    QPoint m_pressPoint;
    QRect m_highlight; // shown inverted; null while nothing is marked
    Surface* picScroll;
};
