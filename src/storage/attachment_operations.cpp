/*
 * Copies LOBs from the database into local files through named statements. DownloadAttachment
 * picks the question or courseware statement, writes to an unused name in the temporary Q8C
 * folder, and copies in 4096-byte pieces while reporting progress. DownloadAnswerContent reads the
 * whole LOB at once into a file the caller names. Open and write failures throw LecternError; a
 * missing row gives nullopt or false.
 */
#include "storage/attachment_operations.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_lob.h"
#include "dbclient/oracle_query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPercentMark = u"#PERCENT"_s;

} // namespace

qint64 AttachmentOperations::AttachmentSizes(const QList<qint64> &questionIds)
{
    // The ids are bound as one list to idlist, and the sum comes back through the output variable
    // total.
    QVariantList ids;
    for (qint64 id : questionIds)
        ids.append(id);
    const auto query = m_statements.run(u"ops.attachment_sizes"_s, {u"idlist"_s}, {QVariant(ids)});
    return query->GetVariable(u"total"_s).toInteger();
}

QString AttachmentOperations::downloadFolder()
{
    return QDir::tempPath() + u"/Q8C/"_s;
}

// If "a.doc" exists, the names "a[0].doc", "a[1].doc" and so on are tried until one is free.
// completeBaseName keeps "a.b" for "a.b.doc", and a name with no suffix becomes "readme[0]".
QString AttachmentOperations::freeFileName(const QString &folder, const QString &storedName)
{
    const QFileInfo stored(storedName);
    const QString base = stored.completeBaseName();
    const QString suffix = stored.suffix().isEmpty() ? QString() : u'.' + stored.suffix();
    QString candidate = folder + stored.fileName();
    for (int n = 0; QFileInfo::exists(candidate); ++n)
        candidate = folder + base + u'[' + QString::number(n) + u']' + suffix;
    return candidate;
}

std::optional<QString> AttachmentOperations::DownloadAttachment(const DownloadRequest &request,
                                                                const DownloadProgress &progress)
{
    const bool question = request.table == AttachmentTable::Question;
    const auto query =
        m_statements.run(question ? u"ops.download_question_attachment"_s : u"ops.download_courseware_attachment"_s,
                         {u"id"_s}, {request.id});
    if (query->Eof())
        return std::nullopt;
    const QString folder = downloadFolder();
    QDir().mkpath(folder);
    // fileName() drops any folder part of the stored name, so the file lands in the download
    // folder. An empty name becomes "attachment".
    const QString storedName = QFileInfo(fieldText(*query, u"filename"_s)).fileName();
    const QString localFile = freeFileName(folder, storedName.isEmpty() ? u"attachment"_s : storedName);
    QFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        throw LecternError(u"无法写入文件：\r\n"_s + localFile);

    const OracleLob lob(m_statements.session(), query->Field(u"lobfile"_s));
    const qint64 size = lob.size();
    const QString fileName = QFileInfo(localFile).fileName();
    for (qint64 done = 0; done < size;) {
        const QByteArray piece = lob.read(done, int(std::min<qint64>(kDownloadPieceBytes, size - done)));
        // An empty piece would stop progress and loop forever, so it is treated as a write
        // failure.
        if (piece.isEmpty() || file.write(piece) != piece.size())
            throw LecternError(u"无法写入文件：\r\n"_s + localFile);
        done += piece.size();
        if (!progress)
            continue;
        // Across several files of known total size, the percentage is overall: with 1000 bytes in
        // all, 400 done before and 100 of this file read, it shows 50%. Otherwise it is this
        // file's share.
        const bool overall = request.count >= 2 && request.totalSize > 0;
        const double percent = overall ? 100.0 * double(request.doneBefore + done) / double(request.totalSize)
                                       : 100.0 * double(done) / double(size);
        const int rounded = int(std::lround(percent));
        QString caption = request.caption;
        caption.replace(kPercentMark, u"%1%"_s.arg(rounded));
        // A single file shows the caption with its percentage filled in. Several files show the
        // question number, the file name and the file's index/count instead of the caption.
        const QString line = request.count < 2
                                 ? QString(fileName + u" 正在下载..."_s + caption)
                                 : QString(u"题目"_s + request.questionNo + u". "_s + fileName + u" 正在下载..."_s
                                           + QString::number(request.index) + u'/' + QString::number(request.count));
        if (!progress(line, rounded))
            break;
    }
    return localFile;
}

bool AttachmentOperations::DownloadAnswerContent(qint64 answerId, const QString &fileName)
{
    // The target's folder is created first; failing to create it returns false without running the
    // query.
    if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    const auto query = m_statements.run(u"ops.download_answer_content"_s, {u"id"_s}, {answerId});
    if (query->Eof())
        return false;
    const QByteArray content = OracleLob(m_statements.session(), query->Field(u"answercontent"_s)).readAll();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw LecternError(u"无法写入文件：\r\n"_s + fileName);
    return true;
}
