#pragma once

#include "storage/attachment_operations.h"

#include <QString>

#include <vector>

class TQ8ExamQuestion;
class TQ8ExamSheet;
class TQ8MediaFileList;

// Brings the media files that questions name by an attachment reference to local files
// before a question is shown or designed: online by downloading the stored attachments,
// offline from the teacher's media files. The work reports a text (whose "#PERCENT" the
// wait window replaces) and a percentage; the callback answers false when the teacher
// cancels. The wait window runs the work as a background job; nothing else touches the
// questions meanwhile.
class TQ8MediaFileDownloader
{
public:
    using Progress = AttachmentOperations::DownloadProgress;

    static inline const QString kCaption = QStringLiteral("媒体文件");
    // The wait window's text and its cancel question.
    static QString waitingText(bool offline);
    static QString cancelQuestion(bool offline);

    // Online: the attachments of the school database.
    explicit TQ8MediaFileDownloader(AttachmentOperations &attachments) : m_attachments(&attachments) {}
    // Offline: the media files of the teacher's data file.
    explicit TQ8MediaFileDownloader(const TQ8MediaFileList &media) : m_media(&media) {}

    // Each question with a reference gets its local file; answers false when the teacher
    // cancelled (the questions not reached keep their references). Errors of a download
    // propagate.
    bool FetchForQuestion(TQ8ExamQuestion &question, const Progress &progress);
    bool FetchForSheet(TQ8ExamSheet &sheet, const Progress &progress);

private:
    bool download(const std::vector<TQ8ExamQuestion *> &questions, qint64 totalSize, const Progress &progress);
    bool extract(const std::vector<TQ8ExamQuestion *> &questions, const Progress &progress);

    AttachmentOperations *m_attachments = nullptr;
    const TQ8MediaFileList *m_media = nullptr;
};
