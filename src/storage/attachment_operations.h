#pragma once

#include "storage/statement_runner.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Files kept in the database: question and courseware attachments with their sizes, and
// the content of a student's answer, each fetched into a local file.
class AttachmentOperations
{
public:
    static constexpr int kDownloadPieceBytes = 4096;

    explicit AttachmentOperations(TOracleSession &session) : m_statements(session) {}

    // The first live attachment of each listed question, summed.
    qint64 AttachmentSizes(const QList<qint64> &questionIds);

    enum class AttachmentTable { Question, Courseware };
    // Progress of a download: the text and the percentage; answers false to cancel.
    using DownloadProgress = std::function<bool(const QString &text, int percent)>;
    struct DownloadRequest
    {
        qint64 id = 0;
        AttachmentTable table = AttachmentTable::Question;
        QString questionNo;
        int count = 1;         // files of the whole download
        int index = 1;         // this file's number
        QString caption;       // "#PERCENT" in it shows the percentage
        qint64 totalSize = 0;  // of all files, when known
        qint64 doneBefore = 0; // bytes of the files before this one
    };
    // Downloads into a new file of the temporary folder's Q8C folder; answers its path,
    // or nothing when there is no such attachment. A cancelled copy leaves the part.
    std::optional<QString> DownloadAttachment(const DownloadRequest &request, const DownloadProgress &progress);
    // The folder downloads go to, ending with '/'.
    static QString downloadFolder();
    // The first free name for the stored name in folder: "a.doc", "a[0].doc", "a[1].doc"...
    static QString freeFileName(const QString &folder, const QString &storedName);

    // False when the name is empty, its folder cannot be made or there is no such answer.
    bool DownloadAnswerContent(qint64 answerId, const QString &fileName);

private:
    StatementRunner m_statements;
};
