/*
 * Merges a student's stroke picture onto its background and writes the merged result under the
 * merge folder, returning the JPEG path.
 */
#include "model/answer_picture_merge.h"

#include "model/answer_media.h"

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

QString MergeAnswerPicture(const QString &background, const QString &picture)
{
    // A file that is missing or no picture counts as missing.
    const QImage strokes(picture);
    if (strokes.isNull())
        return {};
    const QImage backdrop(background);
    if (backdrop.isNull())
        return picture;

    QImage merged(strokes.size(), QImage::Format_RGB32);
    // The white fill sits under the backdrop, so transparent areas of the background come out
    // white in the RGB32 result.
    merged.fill(Qt::white);
    {
        QPainter painter(&merged);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(merged.rect(), backdrop);
        painter.drawImage(merged.rect(), strokes);
    }

    QDir().mkpath(AnswerMedia::programFolder() + AnswerMedia::kMergeFolder);
    const QString stem = AnswerMedia::mergedPictureStem(background, picture);
    // The BMP save's result is not checked; only the JPEG save decides the return value.
    merged.save(stem + u".bmp"_s, "BMP");
    const QString jpeg = stem + u".jpg"_s;
    return merged.save(jpeg, "JPG") ? jpeg : QString();
}
