#pragma once

#include <QString>

// Draws a student's picture (strokes with transparent parts) over the background picture
// it was drawn on, both stretched to the size of the student's picture, and saves the
// result as program folder + "merge/" + background name + "-" + picture name, once as
// ".bmp" and once as ".jpg" (replacing earlier files of those names). Answers the JPEG's
// path; the picture's path when the background is missing; nothing when the picture is.
QString MergeAnswerPicture(const QString &background, const QString &picture);
