/*
 * Each public routine runs one catalogued statement through the statement runner on the shared
 * session and turns its answer into plain values. Single answers come from the statement's output
 * variables (GetVariable); lists come from walking the result rows with Eof and Next and reading
 * named columns through fieldText and fieldInteger. Routines that change data commit through
 * runAndCommit, or by calling Commit on the session. Those that use plain run leave committing to
 * a later call. The two download routines copy a LOB into a local file and throw LecternError
 * naming the file when it cannot be written.
 */
#include "storage/database_operations.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_lob.h"
#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mark in a download caption that the progress text replaces with the rounded percentage, e.g.
// "37%".
const QString kPercentMark = u"#PERCENT"_s;

// Binds of list statements are typed by the first two letters of their names.
QVariant typedByName(const QString &name, const QVariant &value)
{
    // The prefix is lowercased, so "I_count" binds as an integer just like "i_count".
    const QString prefix = name.left(2).toLower();
    if (prefix == u"i_"_s)
        return value.toLongLong();
    if (prefix == u"f_"_s)
        return value.toDouble();
    // An OleDate is passed on unchanged; any other value is read as a date-time and converted, so
    // a QDateTime and a date string both end up as an OleDate bind.
    if (prefix == u"d_"_s)
        return QVariant::fromValue(value.metaType() == QMetaType::fromType<OleDate>()
                                       ? value.value<OleDate>()
                                       : OleDate::fromDateTime(value.toDateTime()));
    // Every other name, including one shorter than two letters, binds as text.
    return value.toString();
}

} // namespace

DatabaseOperations::SignInAnswer DatabaseOperations::SignIn(const QString &loginName, const Computer &computer)
{
    // An empty computer name is sent as kUnknownComputer; the window of 210/86400 ≈ 0.00243 days
    // is passed as a bind of its own.
    const auto query = m_statements.run(
        u"session.sign_in"_s, {u"loginuser"_s, u"cul_t"_s, u"cul_m"_s, u"cul_mu"_s, u"cul_ip"_s, u"cul_pid"_s},
        {loginName, kSignInWindowDays, computer.name.isEmpty() ? kUnknownComputer : computer.name, computer.user,
         computer.address, computer.processId});
    // Every field comes from an output variable of the statement, not from a result row.
    SignInAnswer answer;
    answer.userId = query->GetVariable(u"userid"_s).toInteger();
    answer.realName = query->GetVariable(u"realname"_s).toString();
    answer.orgId = query->GetVariable(u"orgid"_s).toInteger();
    answer.databaseTime = query->GetVariable(u"curtm"_s).toDate();
    answer.duplicateCheckResult = query->GetVariable(u"cul_r"_s).toInteger();
    answer.duplicateCheckMessage = query->GetVariable(u"cul_msg"_s).toString();
    answer.latestVersion = query->GetVariable(u"au_r"_s).toString();
    answer.broadcastMessage = query->GetVariable(u"smsg"_s).toString();
    return answer;
}

void DatabaseOperations::LatestActivity(qint64 sheetId, qint64 classId, qint64 &activityId, QString &typeName)
{
    // A caller that already holds a positive activity id keeps it and its type name; no query is
    // run.
    if (activityId > 0)
        return;
    const auto query = m_statements.run(u"ops.latest_activity"_s, {u"sheetid"_s, u"classid"_s}, {sheetId, classId});
    // With no row, both out-parameters are left exactly as the caller passed them.
    if (query->Eof())
        return;
    activityId = fieldInteger(*query, u"activityid"_s);
    typeName = fieldText(*query, u"typename"_s);
}

DatabaseOperations::QuestionDefaultValues DatabaseOperations::QuestionDefaults(qint64 sheetId, qint64 groupId)
{
    const auto query = m_statements.run(u"ops.question_defaults"_s, {u"sheetid"_s, u"groupid"_s}, {sheetId, groupId});
    QuestionDefaultValues values;
    // No row gives the struct's own defaults: score 0, time limit 0, number 1, no group name.
    if (query->Eof())
        return values;
    values.score = query->Field(u"score"_s).toFloat();
    values.timeLimit = int(fieldInteger(*query, u"timelimit"_s));
    values.qno = int(fieldInteger(*query, u"qno"_s));
    values.groupName = fieldText(*query, u"groupname"_s);
    return values;
}

DatabaseOperations::SheetDefaults DatabaseOperations::SheetDefaultsOfQuestion(qint64 questionId)
{
    const auto query = m_statements.run(u"ops.sheet_defaults_of_question"_s, {u"questionid"_s}, {questionId});
    // No row gives score 0 and time limit 0.
    if (query->Eof())
        return {};
    return {query->Field(u"quesscore"_s).toFloat(), int(fieldInteger(*query, u"deftimelimit"_s))};
}

int DatabaseOperations::NextSubQuestionNo(qint64 parentId)
{
    // Reads the qno column of the first result row as the number to use.
    return int(fieldInteger(*m_statements.run(u"ops.next_sub_question_no"_s, {u"parentid"_s}, {parentId}), u"qno"_s));
}

DatabaseOperations::LibraryShare DatabaseOperations::LibraryQuestionInfo(qint64 id)
{
    const auto query = m_statements.run(u"ops.library_question_info"_s, {u"id"_s}, {id});
    if (query->Eof())
        return {};
    // Here the id of the answer is the library type id; LibraryQuestionShare fills the same field
    // with the question id.
    return {int(fieldInteger(*query, u"sharemode"_s)), fieldInteger(*query, u"libtypeid"_s)};
}

DatabaseOperations::LibraryShare DatabaseOperations::LibraryQuestionShare(qint64 id)
{
    const auto query = m_statements.run(u"ops.library_question_share"_s, {u"id"_s}, {id});
    if (query->Eof())
        return {};
    // The same struct as LibraryQuestionInfo, with id taken from the quesid column.
    return {int(fieldInteger(*query, u"sharemode"_s)), fieldInteger(*query, u"quesid"_s)};
}

void DatabaseOperations::EndActivity(qint64 id)
{
    m_statements.runAndCommit(u"ops.end_activity"_s, {u"id"_s}, {id});
}

DatabaseOperations::ActivityCount DatabaseOperations::ActivityCountAndLatest(qint64 sheetId, qint64 classId)
{
    const auto query =
        m_statements.run(u"ops.activity_count_and_latest"_s, {u"sheetid"_s, u"classid"_s}, {sheetId, classId});
    // latestId stays 0 unless the count is nonzero, so a sheet with no activities in the class
    // never reads latestid.
    ActivityCount count{int(fieldInteger(*query, u"cnt"_s)), 0};
    if (count.count != 0)
        count.latestId = fieldInteger(*query, u"latestid"_s);
    return count;
}

void DatabaseOperations::UpdateAnswerKey(qint64 questionId, const QString &answer)
{
    m_statements.runAndCommit(u"ops.update_answer_key"_s, {u"questionid"_s, u"answer"_s}, {questionId, answer});
}

void DatabaseOperations::EndActivityOfType(qint64 id, const QString &typeName)
{
    // Runs through run, not runAndCommit, so this routine does not commit.
    m_statements.run(u"ops.end_activity_of_type"_s, {u"id"_s, u"typename"_s}, {id, typeName});
}

std::optional<OleDate> DatabaseOperations::DatabaseNow()
{
    // A disconnected session answers nothing without trying to run the statement.
    if (!m_statements.session().connected())
        return std::nullopt;
    return m_statements.run(u"ops.database_now"_s)->Field(u"sysdate"_s).toDate();
}

bool DatabaseOperations::UploadClientLog(const QStringList &lines, const QList<qint64> &creators)
{
    // Gives up at once, returning false, when disconnected or when the session's token is not
    // obtained within the wait.
    if (!m_statements.session().connected() || !m_statements.session().AcquireToken(kClientLogTokenWaitMs))
        return false;
    // Releases the token on every exit after it was acquired, including when runAndCommit throws.
    struct TokenRelease
    {
        TOracleSession &session;
        ~TokenRelease() { session.ReleaseToken(); }
    } release{m_statements.session()};
    QVariantList texts;
    QVariantList creatorIds;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        texts.append(lines[i]);
        // creators.value(i) gives 0 for a line without a creator; creators beyond the last line
        // are ignored.
        creatorIds.append(creators.value(i));
    }
    // Both lists are bound whole as list values in a single run and commit.
    m_statements.runAndCommit(u"ops.upload_client_log"_s, {u"log"_s, u"creator"_s},
                              {QVariant(texts), QVariant(creatorIds)});
    return true;
}

bool DatabaseOperations::StoreRadioForClass(qint64 classId, int channel, const QString &address,
                                            const QString &addressKey)
{
    const auto query = m_statements.run(u"ops.store_radio_for_class"_s,
                                        {u"classid"_s, u"podchannelno"_s, u"podaddress"_s, u"podaddrid"_s},
                                        {classId, channel, address, addressKey});
    // Only an output of exactly 1 answers true; the commit follows this read.
    const bool free = query->GetVariable(u"free"_s).toInteger() == 1;
    m_statements.session().Commit();
    return free;
}

QString DatabaseOperations::NextSheetCode(bool preview)
{
    // preview selects a different statement; both answer through the sheetcode output variable.
    const auto query = m_statements.run(preview ? u"ops.preview_sheet_code"_s : u"ops.next_sheet_code"_s);
    return query->GetVariable(u"sheetcode"_s).toString();
}

QList<QVariantList> DatabaseOperations::NameValueRows(const QString &statement, const QStringList &bindNames,
                                                      const QVariantList &bindValues)
{
    QVariantList typed;
    // Names and values are paired up to the shorter list; any extra names or values are dropped.
    for (qsizetype i = 0; i < bindNames.size() && i < bindValues.size(); ++i)
        typed.append(typedByName(bindNames[i], bindValues[i]));
    const auto query = m_statements.run(statement, bindNames, typed);
    // Column presence is checked once on the query, so every row has the same shape.
    const bool hasValue = query->FieldIndex(u"value"_s) >= 0;
    const bool hasEnded = query->FieldIndex(u"ended"_s) >= 0;
    QList<QVariantList> rows;
    for (; !query->Eof(); query->Next()) {
        QVariantList row{fieldText(*query, u"name"_s)};
        // With an ended column each row has five entries, e.g. ["Math", 1, "x", 1, 0]; without a
        // value column the third entry is a null QVariant. The flags are always 1.
        if (hasEnded)
            row << 1 << (hasValue ? QVariant(fieldText(*query, u"value"_s)) : QVariant()) << 1
                << fieldInteger(*query, u"ended"_s);
        else if (hasValue)
            row << 1 << fieldText(*query, u"value"_s);
        rows.append(row);
    }
    return rows;
}

QList<DatabaseOperations::NamedId> DatabaseOperations::namedIds(const QString &statement, qint64 userId)
{
    // The edition tree statement takes no binds, so the user id is ignored for it.
    const auto query = statement == u"ops.edition_tree"_s ? m_statements.run(statement)
                                                          : m_statements.run(statement, {u"userid"_s}, {userId});
    QList<NamedId> entries;
    for (; !query->Eof(); query->Next())
        entries.append({fieldText(*query, u"name"_s), fieldInteger(*query, u"id"_s)});
    return entries;
}

QList<DatabaseOperations::NamedId> DatabaseOperations::EditionTree()
{
    return namedIds(u"ops.edition_tree"_s, 0);
}

QList<DatabaseOperations::NamedId> DatabaseOperations::GradesForTeacher(qint64 userId)
{
    return namedIds(u"ops.grades_for_teacher"_s, userId);
}

QList<DatabaseOperations::NamedId> DatabaseOperations::CoursesForTeacher(qint64 userId)
{
    return namedIds(u"ops.courses_for_teacher"_s, userId);
}

bool DatabaseOperations::DownloadAnswerContent(qint64 answerId, const QString &fileName)
{
    // An empty name or a folder that cannot be created answers false before any query runs.
    if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    const auto query = m_statements.run(u"ops.download_answer_content"_s, {u"id"_s}, {answerId});
    // No row for the answer id also answers false, and no file is created.
    if (query->Eof())
        return false;
    // The whole content is read into memory before the file is opened.
    const QByteArray content = OracleLob(m_statements.session(), query->Field(u"answercontent"_s)).readAll();
    QFile file(fileName);
    // An open failure or a short write throws instead of answering false.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw LecternError(u"无法写入文件：\r\n"_s + fileName);
    return true;
}

QList<DatabaseOperations::QuestionGroup> DatabaseOperations::QuestionGroups(qint64 sheetId)
{
    const auto query = m_statements.run(u"ops.question_groups"_s, {u"sheetid"_s}, {sheetId});
    QList<QuestionGroup> groups;
    for (; !query->Eof(); query->Next())
        groups.append({fieldText(*query, u"groupcaption"_s), fieldInteger(*query, u"id"_s),
                       int(fieldInteger(*query, u"quesscore"_s)), int(fieldInteger(*query, u"deftimelimit"_s))});
    return groups;
}

void DatabaseOperations::ChangeQuestionSection(qint64 id, qint64 userId, const QString &knowledgePoint)
{
    m_statements.runAndCommit(u"ops.change_question_section"_s, {u"id"_s, u"kp"_s, u"userid"_s},
                              {id, knowledgePoint, userId});
}

void DatabaseOperations::ResortQnoBeforeInsert(qint64 questionId, int count)
{
    // Runs without committing, like EndActivityOfType.
    m_statements.run(u"ops.resort_qno_before_insert"_s, {u"qid"_s, u"qcount"_s}, {questionId, count});
}

QList<DatabaseOperations::QuestionType> DatabaseOperations::questionTypes(const QString &statement,
                                                                          const QString &bindName, qint64 id)
{
    const auto query = m_statements.run(statement, {bindName}, {id});
    QList<QuestionType> types;
    for (; !query->Eof(); query->Next())
        types.append({fieldText(*query, u"name"_s), fieldText(*query, u"relainfo"_s)});
    return types;
}

QList<DatabaseOperations::QuestionType> DatabaseOperations::QuestionTypesForType(qint64 typeId)
{
    return questionTypes(u"ops.question_types_for_type"_s, u"typeid"_s, typeId);
}

QList<DatabaseOperations::QuestionType> DatabaseOperations::QuestionTypesForSheet(qint64 sheetId)
{
    return questionTypes(u"ops.question_types_for_sheet"_s, u"sheetid"_s, sheetId);
}

bool DatabaseOperations::SheetHasActivities(qint64 sheetId)
{
    return m_statements.run(u"ops.sheet_has_activities"_s, {u"sheetid"_s}, {sheetId})
               ->GetVariable(u"cnt"_s)
               .toInteger() > 0;
}

void DatabaseOperations::DeleteSheetNow(qint64 id)
{
    m_statements.runAndCommit(u"ops.delete_sheet_now"_s, {u"id"_s}, {id});
}

qint64 DatabaseOperations::AttachmentSizes(const QList<qint64> &questionIds)
{
    QVariantList ids;
    for (qint64 id : questionIds)
        ids.append(id);
    // The ids go as one list bind; the answer is the total output variable.
    return m_statements.run(u"ops.attachment_sizes"_s, {u"idlist"_s}, {QVariant(ids)})
        ->GetVariable(u"total"_s)
        .toInteger();
}

QString DatabaseOperations::freeFileName(const QString &folder, const QString &storedName)
{
    const QFileInfo stored(storedName);
    const QString base = stored.completeBaseName();
    // An empty suffix adds no dot, so "readme" is tried as "readme", then "readme[0]".
    const QString suffix = stored.suffix().isEmpty() ? QString() : u'.' + stored.suffix();
    // folder is joined without a separator, so it must already end with one, as the download
    // folder does.
    QString candidate = folder + stored.fileName();
    // The counter restarts at 0 for each call; with "a.doc" and "a[0].doc" present the answer is
    // "a[1].doc". completeBaseName keeps inner dots: "a.b.doc" gives "a.b[0].doc".
    for (int n = 0; QFileInfo::exists(candidate); ++n)
        candidate = folder + base + u'[' + QString::number(n) + u']' + suffix;
    return candidate;
}

std::optional<QString> DatabaseOperations::DownloadAttachment(const DownloadRequest &request,
                                                              const DownloadProgress &progress)
{
    const bool question = request.table == AttachmentTable::Question;
    const auto query =
        m_statements.run(question ? u"ops.download_question_attachment"_s : u"ops.download_courseware_attachment"_s,
                         {u"id"_s}, {request.id});
    if (query->Eof())
        return std::nullopt;
    // The mkpath result is not checked; a folder that cannot be made shows up as the open failure
    // below.
    const QString folder = QDir::tempPath() + u"/Q8C/"_s;
    QDir().mkpath(folder);
    // Keeping only the file name drops any directory part of the stored name.
    const QString storedName = QFileInfo(fieldText(*query, u"filename"_s)).fileName();
    // A stored name without a file name part is saved as "attachment".
    const QString localFile = freeFileName(folder, storedName.isEmpty() ? u"attachment"_s : storedName);
    QFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        throw LecternError(u"无法写入文件：\r\n"_s + localFile);

    const OracleLob lob(m_statements.session(), query->Field(u"lobfile"_s));
    const qint64 size = lob.size();
    const QString fileName = QFileInfo(localFile).fileName();
    // Copies in pieces of at most kDownloadPieceBytes, calling progress after each piece.
    for (qint64 done = 0; done < size;) {
        const QByteArray piece = lob.read(done, int(std::min<qint64>(kDownloadPieceBytes, size - done)));
        // An empty piece before the size is reached throws, so the loop cannot spin on a LOB that
        // stops returning data.
        if (piece.isEmpty() || file.write(piece) != piece.size())
            throw LecternError(u"无法写入文件：\r\n"_s + localFile);
        done += piece.size();
        if (!progress)
            continue;
        // Overall progress needs several files and a known total: with doneBefore 10000, done 4096
        // and totalSize 28192 the percentage is 50; otherwise it is done over this file's size.
        const bool overall = request.count >= 2 && request.totalSize > 0;
        const double percent = overall ? 100.0 * double(request.doneBefore + done) / double(request.totalSize)
                                       : 100.0 * double(done) / double(size);
        const int rounded = int(std::lround(percent));
        QString caption = request.caption;
        // Every occurrence of the mark is replaced, on a fresh copy of the caption for each piece.
        caption.replace(kPercentMark, u"%1%"_s.arg(rounded));
        // A single file shows its name and caption; several files show the question number, the
        // name and index/count, without the caption.
        const QString line = request.count < 2
                                 ? QString(fileName + u" 正在下载..."_s + caption)
                                 : QString(u"题目"_s + request.questionNo + u". "_s + fileName + u" 正在下载..."_s
                                           + QString::number(request.index) + u'/' + QString::number(request.count));
        // A false answer stops the copy; the partly written path is still returned.
        if (!progress(line, rounded))
            break;
    }
    return localFile;
}

QStringList DatabaseOperations::ListForTeacher(qint64 userId, int kind)
{
    // Indexed by kind for kinds 0 to 2.
    static const QString kStatements[] = {u"ops.list_schools_for_teacher"_s, u"ops.list_grades_for_teacher"_s,
                                          u"ops.list_courses_for_teacher"_s};
    // Kind 3 runs without binds; any other kind is clamped to 0..2, so -1 lists schools and 7
    // lists courses.
    const auto query = kind == 3 ? m_statements.run(u"ops.list_sheet_categories"_s)
                                 : m_statements.run(kStatements[qBound(0, kind, 2)], {u"userid"_s}, {userId});
    QStringList names;
    for (; !query->Eof(); query->Next())
        names.append(fieldText(*query, u"name"_s));
    return names;
}
