#pragma once

#include <QImage>
#include <QString>

// A receipt picture that another local program announced by its path; any local account
// can announce one. What the path names is opened without waiting and taken only when what
// was opened is a regular file, and the picture is decoded only when its header gives a
// size within the bounds, so that no announcement can hold the page's thread on a pipe or
// a device, or make it decode gigabytes.
class ReceiptPicture
{
public:
    // A receipt picture is a few hundred kilobytes at most.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    // A long receipt is a tall strip: a side may be long, the area may not. The area bound
    // holds for the picture as decoded and as shown, since a narrow picture grows.
    static constexpr int MaxSide = 20000;
    static constexpr qint64 MaxPixels = 25 * 1000 * 1000;

    // The picture scaled to the width, the aspect ratio kept; null when the path names no
    // picture or one beyond the bounds, which is logged.
    static QImage load(const QString &path, int width);
};
