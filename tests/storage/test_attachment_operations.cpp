#include "demo_school.h"

#include "core/gbk.h"
#include "storage/attachment_operations.h"
#include "support/database_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using AttachmentOperationsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(AttachmentOperationsDatabaseTest, SizesCountTheQuestionsWithAnAttachment)
{
    AttachmentOperations operations(m_session);
    EXPECT_EQ(operations.AttachmentSizes({111, 101}), operations.AttachmentSizes({111}));
}

TEST_F(AttachmentOperationsDatabaseTest, AttachmentDownloadsIntoAFreeNameWithProgress)
{
    AttachmentOperations operations(m_session);
    QStringList lines;
    AttachmentOperations::DownloadRequest request;
    request.id = kDemoAttachment;
    request.caption = u"（#PERCENT）"_s;
    const auto first = operations.DownloadAttachment(request, [&](const QString &line, int) {
        lines.append(line);
        return true;
    });
    ASSERT_TRUE(first);
    const auto second = operations.DownloadAttachment(request, {});
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Gbk::encode(u"数轴：←—(-2)—(0)—(3)—→"_s));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(u" 正在下载...（100%）"_s)) << lines.last().toStdString();
    QFile::remove(*first);
    QFile::remove(*second);

    request.id = 987654;
    EXPECT_FALSE(operations.DownloadAttachment(request, {}));
}

TEST(AttachmentOperations, FreeFileNamesCountUp)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(AttachmentOperations::freeFileName(folder, u"a.doc"_s), folder + u"a.doc"_s);
    QFile(folder + u"a.doc"_s).open(QIODevice::WriteOnly);
    EXPECT_EQ(AttachmentOperations::freeFileName(folder, u"a.doc"_s), folder + u"a[0].doc"_s);
    QFile(folder + u"a[0].doc"_s).open(QIODevice::WriteOnly);
    EXPECT_EQ(AttachmentOperations::freeFileName(folder, u"a.doc"_s), folder + u"a[1].doc"_s);
}
