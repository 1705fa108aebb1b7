#pragma once
// The windows are designed in twips (1/1440 inch): 15 to a pixel at 96 dots
// per inch, more on a screen set to a larger scale.

#include <QWidget>

constexpr double kTwipsPerInch = 1440;

inline int TwipsToPixels(const QWidget* widget, int twips)
{
    return qRound(twips * widget->logicalDpiX() / kTwipsPerInch);
}

inline int PixelsToTwips(const QWidget* widget, int pixels)
{
    return qRound(pixels * kTwipsPerInch / widget->logicalDpiX());
}
