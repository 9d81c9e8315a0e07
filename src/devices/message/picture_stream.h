#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// A picture as the terminals receive it through the send queue: an 18-byte header, then the
// file. All integers are little-endian.
//   0  1  header length (18)      6  4  sheet id
//   1  4  file size               10 4  courseware number (a non-slide repeats the sheet id)
//   5  1  kind                    14 4  slide or question number
struct PictureStream
{
    static constexpr int kHeaderSize = 18;
    // Also the kind of the send queue item that carries the stream.
    enum Kind : quint8 { Slide = 1, AnswerPhoto = 2 };

    quint8 Kind = Slide;
    qint32 SheetId = 0;
    qint32 CoursewareNo = 0;
    qint32 Number = 0;
    QByteArray File; // JPEG bytes

    QByteArray ToBytes() const;
    // Nothing when the bytes are shorter than the header says or the header is not ours.
    static std::optional<PictureStream> FromBytes(const QByteArray &bytes);
};
