#pragma once

#include <QString>

// The pictures of the session's welcome screen; an empty path: none, draw the colours.
struct WelcomePictures
{
    QString background;
    QString logo;

    // The configured background (relative paths from the program folder), else
    // "default.jpg" in the program folder; the logo "conf/ImageECLogo.bmp" when present.
    static WelcomePictures find(const QString &programFolder, const QString &configuredBackground);
};
