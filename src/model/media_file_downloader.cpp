/*
 * Turns the attachment references in questions' MediaFile into local file paths. FetchForQuestion
 * and FetchForSheet first keep only the questions whose MediaFile contains the attachment tag,
 * then hand them to one of two paths. The download path is chosen when the object was built with
 * AttachmentOperations: each reference is parsed into a table and id, one DownloadAttachment call
 * is made per question, and a running byte total feeds the progress. Otherwise the extract path
 * looks each reference up in the media list and takes the entry's local file if it exists. Both
 * paths return false as soon as the progress callback cancels, and leave the questions not yet
 * reached unchanged.
 */
#include "model/media_file_downloader.h"

#include "core/diagnostic_log.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/media_file.h"

#include <QFileInfo>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct AttachmentReference
{
    AttachmentOperations::AttachmentTable table;
    qint64 id = 0;
};

// "[Q8Q_ATTACH_FILE=" table ":" id "]" of a question loaded from the school database.
// Only the attachment tables of the school database are accepted, and only positive ids.
std::optional<AttachmentReference> attachmentReference(const QString &mediaFile)
{
    // Callers pass only texts for which hasReference holds, so the prefix is present.
    const QString &prefix = TQ8ExamQuestion::kAttachmentTagStart;
    const qsizetype start = mediaFile.indexOf(prefix) + prefix.size();
    const qsizetype colon = mediaFile.indexOf(u':', start);
    // With no colon there is no end either, so "[tag=abc]" and "[tag=abc" both give nullopt.
    const qsizetype end = colon < 0 ? -1 : mediaFile.indexOf(u']', colon);
    if (end < 0)
        return std::nullopt;
    const QString table = mediaFile.mid(start, colon - start);
    bool valid = false;
    // For "...=ct_jg_q8examques_att:42]" the digits between colon and bracket are "42", giving id
    // 42. Empty or non-numeric text fails toLongLong, and 0 or negative ids are refused.
    const qint64 id = mediaFile.mid(colon + 1, end - colon - 1).toLongLong(&valid);
    if (!valid || id <= 0)
        return std::nullopt;
    if (table.compare(u"ct_jg_q8examques_att"_s, Qt::CaseInsensitive) == 0)
        return AttachmentReference{AttachmentOperations::AttachmentTable::Question, id};
    if (table.compare(u"ct_jg_q8teachres_att"_s, Qt::CaseInsensitive) == 0)
        return AttachmentReference{AttachmentOperations::AttachmentTable::Courseware, id};
    // Only the first 64 characters of an unknown table name are logged.
    WriteLog(u"媒体文件：不认识的附件表 %1"_s.arg(table.left(64)));
    return std::nullopt;
}

bool hasReference(const TQ8ExamQuestion &question)
{
    return question.MediaFile.contains(TQ8ExamQuestion::kAttachmentTagStart);
}

std::vector<TQ8ExamQuestion *> questionsWithReferences(TQ8ExamSheet &sheet)
{
    std::vector<TQ8ExamQuestion *> questions;
    for (TQ8ExamQuestion &question : sheet.Questions)
        if (hasReference(question))
            questions.push_back(&question);
    return questions;
}

} // namespace

QString TQ8MediaFileDownloader::waitingText(bool offline)
{
    return offline ? u"正在提取媒体文件，请稍候..."_s : u"正在下载媒体文件，请稍候..."_s;
}

QString TQ8MediaFileDownloader::cancelQuestion(bool offline)
{
    return offline ? u"要取消媒体文件提取吗？"_s : u"要取消媒体文件下载吗？"_s;
}

bool TQ8MediaFileDownloader::FetchForQuestion(TQ8ExamQuestion &question, const Progress &progress)
{
    if (!hasReference(question))
        return true;
    // A single question passes 0 as its total size. The sheet path asks the server for the sizes
    // first.
    return m_attachments ? download({&question}, 0, progress) : extract({&question}, progress);
}

bool TQ8MediaFileDownloader::FetchForSheet(TQ8ExamSheet &sheet, const Progress &progress)
{
    const std::vector<TQ8ExamQuestion *> questions = questionsWithReferences(sheet);
    if (questions.empty())
        return true;
    if (!m_attachments)
        return extract(questions, progress);
    QList<qint64> ids;
    for (const TQ8ExamQuestion *question : questions)
        ids.append(question->Id);
    // The sizes are asked by question ids, not attachment ids, in one call for the whole sheet.
    return download(questions, m_attachments->AttachmentSizes(ids), progress);
}

bool TQ8MediaFileDownloader::download(const std::vector<TQ8ExamQuestion *> &questions, qint64 totalSize,
                                      const Progress &progress)
{
    bool cancelled = false;
    // Wraps the caller's callback so the loop can tell, after DownloadAttachment returns, whether
    // the teacher cancelled. A null callback never cancels.
    const Progress watched = [&](const QString &text, int percent) {
        cancelled = progress && !progress(text, percent);
        return !cancelled;
    };
    AttachmentOperations::DownloadRequest request;
    request.count = int(questions.size());
    request.index = 0;
    request.caption = u"#PERCENT"_s;
    request.totalSize = totalSize;
    for (TQ8ExamQuestion *question : questions) {
        // Advances even for a reference that fails to parse, so index stays the question's 1-based
        // place among count.
        ++request.index;
        const std::optional<AttachmentReference> reference = attachmentReference(question->MediaFile);
        if (!reference)
            continue;
        request.id = reference->id;
        request.table = reference->table;
        request.questionNo = QString::number(question->Qno);
        const std::optional<QString> file = m_attachments->DownloadAttachment(request, watched);
        // Checked before the file is used, so the question being downloaded at cancel time keeps
        // its reference too.
        if (cancelled)
            return false;
        if (file) {
            question->MediaFile = *file;
            // doneBefore grows only by the files actually received, so the progress of later
            // questions starts after them. A question with no file keeps its reference.
            request.doneBefore += QFileInfo(*file).size();
        }
    }
    return true;
}

bool TQ8MediaFileDownloader::extract(const std::vector<TQ8ExamQuestion *> &questions, const Progress &progress)
{
    const int count = int(questions.size());
    int index = 0;
    for (TQ8ExamQuestion *question : questions) {
        ++index;
        // An entry whose local file is gone leaves the reference in place.
        if (const TQ8MediaFile *entry = m_media->Find(question->MediaFile);
            entry && QFileInfo(entry->LocalPath).isFile())
            question->MediaFile = entry->LocalPath;
        // The percentage is index over count: with three questions it reports 33, 66 and 100.
        // count is never 0 here, because both callers stop early when there are no questions.
        if (progress && !progress(u"题目"_s + QString::number(question->Qno) + u".  正在提取...#PERCENT"_s,
                                  100 * index / count))
            return false;
    }
    return true;
}
