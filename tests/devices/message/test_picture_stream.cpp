/*
 * Checks that a PictureStream serialises as a fixed little-endian header followed by the file
 * bytes, parses back, and that truncated input is rejected.
 */
#include "devices/message/picture_stream.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureStream, HeaderIsLittleEndianAndRoundTrips)
{
    PictureStream picture;
    picture.Kind = PictureStream::AnswerPhoto;
    picture.SheetId = 0x01020304;
    picture.CoursewareNo = 0x01020304;
    picture.Number = 7;
    picture.File = "\xFF\xD8jpeg";
    const QByteArray bytes = picture.ToBytes();
    // 0x01020304 appears as 04030201 and 7 as 07000000, least significant byte first; 06000000
    // matches the 6-byte File.
    const QByteArray header = QByteArray::fromHex("12" "06000000" "02" "04030201" "04030201" "07000000");
    EXPECT_EQ(bytes.left(PictureStream::kHeaderSize), header);
    EXPECT_EQ(bytes.mid(PictureStream::kHeaderSize), picture.File);

    const std::optional<PictureStream> back = PictureStream::FromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Kind, PictureStream::AnswerPhoto);
    EXPECT_EQ(back->SheetId, picture.SheetId);
    EXPECT_EQ(back->Number, 7);
    EXPECT_EQ(back->File, picture.File);
    // One file byte short no longer matches the declared length.
    EXPECT_FALSE(PictureStream::FromBytes(bytes.chopped(1)));
    // 17 bytes is one short of the 18-byte header.
    EXPECT_FALSE(PictureStream::FromBytes(bytes.left(17)));
}

} // namespace
