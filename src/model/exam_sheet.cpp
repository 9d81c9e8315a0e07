/*
 * Holds one exam sheet's header fields together with its Questions list and Activities, and moves
 * all three between the ini containers and the database. CurrentSet is registered as a view of
 * Questions at construction, so deletions and clears there reach it. BuildPageSet and
 * BuildCompositeSet refill CurrentSet from Questions.Current(). A database save writes the header
 * row first, so a new sheet has its Id before adoptChildren stamps it into every question and
 * activity and the lists save them. Totals, summary text and layout are computed from the
 * questions, with composite parents left out of score and time.
 */
#include "model/exam_sheet.h"

#include "core/diagnostic_log.h"
#include "core/gbk.h"
#include "core/lectern_error.h"
#include "model/exam_activity.h"
#include "model/exam_question.h"
#include "model/exam_sheet_layout.h"
#include "model/exam_sheet_summary.h"
#include "model/question_ini_text.h"
#include "model/question_type.h"
#include "model/save_snapshot.h"
#include "model/signed_in_teacher.h"
#include "storage/ora_db_ini_file.h"

#include <QFontMetrics>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kQuestionsStatement = u"sheets.questions"_s;
const QString kActivitiesStatement = u"sheets.activities"_s;
const QString kSaveStatement = u"sheets.save"_s;
const QString kNextCodeStatement = u"ops.next_sheet_code"_s;
const QString kPreviewCodeStatement = u"ops.preview_sheet_code"_s;

// The content tests take every type after true/false as free text, composite ones included.
constexpr quint8 kLastKeyType = QuestionType::TrueFalse;

// Anything but the database container is refused with a LecternError.
TOraDBIniFile &requireDatabase(IniFile &ini)
{
    auto *db = dynamic_cast<TOraDBIniFile *>(&ini);
    if (!db)
        throw LecternError(u"TOraDBIniFile is Required."_s);
    return *db;
}

// The question statement's id filter: null loads every question of the sheet.
QVariant idFilter(const QList<int> &ids)
{
    // For ids 5 and 9 the filter is a two-element list; an empty QuestionIds gives a null value.
    if (ids.isEmpty())
        return {};
    QVariantList values;
    values.reserve(ids.size());
    for (int id : ids)
        values.append(id);
    return values;
}

// The time of the questions; composite parents do not count, the others without a limit
// of their own take the fallback.
template <typename Questions>
int totalTime(const Questions &questions, int fallback)
{
    // With fallback 60, a composite parent, a sub-question without a limit and one of 30 seconds
    // total 90. The parent is skipped and the limitless sub-question takes the fallback.
    int total = 0;
    for (const TQ8ExamQuestion &question : questions) {
        if (!question.IsMain)
            total += question.TimeLimit > 0 ? question.TimeLimit : fallback;
    }
    return total;
}

} // namespace

TQ8ExamSheet::TQ8ExamSheet(const SignedInTeacher *teacher, const AnswerSaveHook *answerSaveHook)
    : Questions(teacher), Activities(teacher, answerSaveHook), m_teacher(teacher), m_answerSaveHook(answerSaveHook)
{
    // Registering CurrentSet means a question the list deletes or clears also leaves the current
    // set.
    Questions.AddView(&CurrentSet);
}

TQ8ExamSheet::~TQ8ExamSheet() = default;

std::unique_ptr<TQ8ExamSheet> TQ8ExamSheet::Create() const
{
    // Returns a new empty sheet sharing the teacher and hook, not a copy of this one.
    return std::make_unique<TQ8ExamSheet>(m_teacher, m_answerSaveHook);
}

void TQ8ExamSheet::Clear()
{
    // CurrentSet is cleared first because it points into the questions destroyed next.
    CurrentSet.Clear();
    Questions.Clear();
    Activities.Clear();
    // A sheet built without a teacher supplies the header defaults. The creator fields then come
    // from this sheet's own teacher, or nobody, and the date from ServerNow.
    const TQ8ExamSheet defaults;
    assignHeader(defaults);
    CreateDate = ServerNow();
    const SignedInTeacher &teacher = SignedInTeacher::orNobody(m_teacher);
    Orgid = int(teacher.orgId);
    Creator = int(teacher.userId);
    CreatorName = teacher.realName;
    QuesTypeOverride.clear();
    PageNo.clear();
    PageCount.clear();
    PageInfo.clear();
    FileServer.clear();
    LockPassword.clear();
    ShowSlides = true;
    Modified = false;
    DisplayText.clear();
    LayoutRect = defaults.LayoutRect;
}

void TQ8ExamSheet::Assign(const TQ8ExamSheet *source, bool withQuestions)
{
    // Self-assignment must return before Clear, which would wipe the source.
    if (source == this)
        return;
    Clear();
    // A null source leaves a cleared sheet.
    if (!source)
        return;
    assignHeader(*source);
    LayoutRect = source->LayoutRect;
    LockPassword = source->LockPassword;
    if (!withQuestions)
        return;
    // Each copy comes from Add, but Assign then copies the source question's Id and DataLevel over
    // the temporary ones. The copies therefore still name the source's rows until MarkAsNew.
    // Activities are not copied.
    for (const TQ8ExamQuestion &question : source->Questions)
        Questions.Add()->Assign(&question);
}

void TQ8ExamSheet::assignHeader(const TQ8ExamSheet &source)
{
    // Copies header fields only; LayoutRect, LockPassword and the page and override fields are
    // left to the callers.
    Id = source.Id;
    Title = source.Title;
    SheetCode = source.SheetCode;
    TypeName = source.TypeName;
    CourseName = source.CourseName;
    SectionName = source.SectionName;
    ShareMode = source.ShareMode;
    CreateDate = source.CreateDate;
    Orgid = source.Orgid;
    GradeName = source.GradeName;
    Creator = source.Creator;
    DataLevel = source.DataLevel;
    SchoolName = source.SchoolName;
    QuesCount = source.QuesCount;
    QuesPerScreen = source.QuesPerScreen;
    QuesScore = source.QuesScore;
    DefTimeLimit = source.DefTimeLimit;
    Comments = source.Comments;
    DisplayTemplate = source.DisplayTemplate;
    CreatorName = source.CreatorName;
}

void TQ8ExamSheet::LoadFromIni(IniFile &ini, const QString &section)
{
    auto *db = dynamic_cast<TOraDBIniFile *>(&ini);
    // Only ini containers carry the Ver tag; a database row is not checked.
    if (!db && ini.ReadString(section, u"Ver"_s, {}) != kVerifyTag)
        throw LecternError(u"Failed to load Q8 Sheet: Verify error"_s);
    loadHeader(ini, section);
    CurrentSet.Clear(); // it points into the questions about to be replaced
    if (db)
        loadChildrenFromDatabase(*db, section);
    else
        loadChildren(ini, section);
    Modified = false;
}

void TQ8ExamSheet::loadHeader(IniFile &ini, const QString &section)
{
    // Each read falls back to the value the sheet already has, so a missing key keeps the previous
    // value rather than a default.
    Id = ini.ReadInteger(section, u"Id"_s, Id);
    Title = ini.ReadString(section, u"Title"_s, Title);
    SheetCode = ini.ReadString(section, u"SheetCode"_s, SheetCode);
    TypeName = ini.ReadString(section, u"TypeName"_s, TypeName);
    CourseName = ini.ReadString(section, u"CourseName"_s, CourseName);
    SectionName = ini.ReadString(section, u"SectionName"_s, SectionName);
    ShareMode = ini.ReadBool(section, u"ShareMode"_s, ShareMode);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, CreateDate);
    Orgid = ini.ReadInteger(section, u"Orgid"_s, Orgid);
    GradeName = ini.ReadString(section, u"GradeName"_s, GradeName);
    Creator = ini.ReadInteger(section, u"Creator"_s, Creator);
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, DataLevel));
    SchoolName = ini.ReadString(section, u"SchoolName"_s, SchoolName);
    QuesCount = ini.ReadInteger(section, u"QuesCount"_s, QuesCount);
    QuesPerScreen = ini.ReadInteger(section, u"QuesPerScreen"_s, QuesPerScreen);
    QuesScore = ini.ReadFloat(section, u"QuesScore"_s, QuesScore);
    DefTimeLimit = ini.ReadInteger(section, u"DefTimeLimit"_s, DefTimeLimit);
    Comments = QuestionIniText::read(ini, section, u"Comments"_s, Comments);
    DisplayTemplate = QuestionIniText::read(ini, section, u"DisplayTemplate"_s, DisplayTemplate);
    CreatorName = ini.ReadString(section, u"CreatorName"_s, CreatorName);
    // A stored 0 means unset and becomes the default score or time limit; any other value,
    // negative included, is kept.
    if (QuesScore == 0)
        QuesScore = kDefaultQuesScore;
    if (DefTimeLimit == 0)
        DefTimeLimit = kDefaultTimeLimitSeconds;
}

void TQ8ExamSheet::loadChildren(IniFile &ini, const QString &section)
{
    Questions.LoadFromIni(ini, section + kQuestionsSuffix);
    Activities.LoadFromIni(ini, section + kActivitiesSuffix);
}

void TQ8ExamSheet::loadChildrenFromDatabase(TOraDBIniFile &db, const QString &section)
{
    // Each section stays open only while its list reads the rows. The question statement is
    // filtered by sheet id, type name and QuestionIds, and an empty QuestionIds loads every
    // question.
    db.OpenSection(kQuestionSection, kQuestionsStatement, {u"sheetid"_s, u"typename"_s, u"ids"_s},
                   {Id, TypeName, idFilter(QuestionIds)});
    Questions.LoadFromIni(db, section + kQuestionsSuffix);
    db.CloseSection();
    db.OpenSection(TQ8ExamActivity::kDatabaseSection, kActivitiesStatement, {u"sheetid"_s}, {Id});
    Activities.LoadFromIni(db, section + kActivitiesSuffix);
    db.CloseSection();
}

void TQ8ExamSheet::SaveToIni(IniFile &ini, const QString &section)
{
    if (dynamic_cast<TOraDBIniFile *>(&ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    // QuesCount is refreshed before the header is written, and the Ver tag goes first so
    // LoadFromIni accepts the section.
    QuesCount = Questions.Count();
    ini.WriteString(section, u"Ver"_s, kVerifyTag);
    saveHeader(ini, section);
    Questions.SaveToIni(ini, section + kQuestionsSuffix);
    Activities.SaveToIni(ini, section + kActivitiesSuffix);
    // Only the sheet's own flag is reset here; the questions' Modified flags are left to
    // ClearModified.
    Modified = false;
}

void TQ8ExamSheet::saveHeader(IniFile &ini, const QString &section)
{
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteString(section, u"Title"_s, Title);
    ini.WriteString(section, u"SheetCode"_s, SheetCode);
    ini.WriteString(section, u"TypeName"_s, TypeName);
    ini.WriteString(section, u"CourseName"_s, CourseName);
    ini.WriteString(section, u"SectionName"_s, SectionName);
    ini.WriteBool(section, u"ShareMode"_s, ShareMode);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteInteger(section, u"Orgid"_s, Orgid);
    ini.WriteString(section, u"GradeName"_s, GradeName);
    ini.WriteInteger(section, u"Creator"_s, Creator);
    ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
    ini.WriteString(section, u"SchoolName"_s, SchoolName);
    ini.WriteInteger(section, u"QuesCount"_s, QuesCount);
    ini.WriteInteger(section, u"QuesPerScreen"_s, QuesPerScreen);
    ini.WriteFloat(section, u"QuesScore"_s, QuesScore);
    ini.WriteInteger(section, u"DefTimeLimit"_s, DefTimeLimit);
    QuestionIniText::write(ini, section, u"Comments"_s, Comments);
    QuestionIniText::write(ini, section, u"DisplayTemplate"_s, DisplayTemplate);
    ini.WriteString(section, u"CreatorName"_s, CreatorName);
}

void TQ8ExamSheet::SaveToDatabase(IniFile &ini, const QString &section)
{
    TOraDBIniFile &db = requireDatabase(ini);
    // The header row is written only for a modified sheet that is not LibraryOnly; the children
    // are saved either way.
    const bool writeHeader = Modified && !LibraryOnly;
    SaveSnapshot::guarded(*this, [&] {
        if (writeHeader)
            writeHeaderRow(db);
        // Order matters: writeHeaderRow gives a new sheet its Id, adoptChildren stamps it into the
        // children, and only then are they saved. DataLevel advances last, so a failure part way
        // leaves it, and with it the New path, as it was.
        adoptChildren();
        Questions.SaveToIni(db, section + kQuestionsSuffix);
        Activities.SaveToIni(db, section + kActivitiesSuffix);
        if (writeHeader)
            DataLevel = DataLevel::afterSave(DataLevel);
    });
}

void TQ8ExamSheet::KeepSaveState(SaveSnapshot &snapshot)
{
    snapshot.keep(Id);
    snapshot.keep(DataLevel);
    // SheetCode is kept because saving a new sheet draws a fresh code in writeHeaderRow.
    snapshot.keep(SheetCode);
    snapshot.keep(Modified);
    Questions.KeepSaveState(snapshot);
    Activities.KeepSaveState(snapshot);
}

void TQ8ExamSheet::writeHeaderRow(TOraDBIniFile &db)
{
    // A new sheet draws its code from the non-preview statement before the row is written.
    if (DataLevel == DataLevel::New)
        NextSheetCode(db, false);
    db.ExecuteSection(kDatabaseSection, kSaveStatement,
                      {u"res_id"_s, u"datalevel"_s, u"title"_s, u"sheetcode"_s, u"typename"_s, u"coursename"_s,
                       u"sectionname"_s, u"gradename"_s, u"schoolname"_s, u"sharemode"_s, u"quescount"_s,
                       u"quesperscreen"_s, u"quesscore"_s, u"deftimelimit"_s, u"comments"_s, u"displaytemplate"_s,
                       u"orgid"_s, u"creator"_s, u"creatorname"_s, u"createdate"_s},
                      {Id, int(DataLevel), Title, SheetCode, TypeName, CourseName, SectionName, GradeName, SchoolName,
                       ShareMode ? 1 : 0, QuesCount, QuesPerScreen, QuesScore, DefTimeLimit, Comments, DisplayTemplate,
                       Orgid, Creator, CreatorName, QVariant::fromValue(CreateDate)});
    // Only a new sheet takes the id the statement returns in res_id; an existing sheet keeps its
    // Id.
    if (DataLevel == DataLevel::New)
        Id = int(db.ReadOutput(u"res_id"_s).toInteger());
}

// Questions and activities that do not point at this sheet yet are written with its id.
void TQ8ExamSheet::adoptChildren()
{
    // A question whose ExamSheetId differs is marked Modified so the list save writes the new
    // sheet id. For example, a new sheet given Id 812 turns every question with ExamSheetId 0 into
    // one with 812.
    for (TQ8ExamQuestion &question : Questions) {
        if (question.ExamSheetId != Id) {
            question.ExamSheetId = Id;
            question.Modified = true;
        }
    }
    for (TQ8ExamActivity &activity : Activities) {
        if (activity.SheetID != Id) {
            activity.SheetID = Id;
            activity.SetModified(true);
        }
    }
}

void TQ8ExamSheet::NextSheetCode(TOraDBIniFile &db, bool preview)
{
    // Both statements put their result in the output named sheetcode; preview only selects which
    // statement runs.
    db.ExecuteSection(kDatabaseSection, preview ? kPreviewCodeStatement : kNextCodeStatement);
    SheetCode = db.ReadOutput(u"sheetcode"_s).toString();
}

bool TQ8ExamSheet::IsModified() const
{
    return Modified || Questions.IsModified() || Activities.IsModified();
}

void TQ8ExamSheet::ClearModified(bool keep)
{
    // With keep, the sheet stays modified and the children are not touched. Without it, both lists
    // release their pending state as well.
    Modified = keep;
    if (keep)
        return;
    Questions.ClearModified(false);
    Activities.ClearModified(false);
}

void TQ8ExamSheet::MarkAsNew()
{
    // The sheet becomes the signed-in teacher's, dated now. Id is left to writeHeaderRow, which
    // takes a new one because DataLevel is New. Activities are not renewed.
    DataLevel = DataLevel::New;
    const SignedInTeacher &teacher = SignedInTeacher::orNobody(m_teacher);
    Creator = int(teacher.userId);
    CreatorName = teacher.realName;
    CreateDate = ServerNow();
    Modified = true;
    Questions.MarkAsNew();
}

double TQ8ExamSheet::TotalScore() const
{
    // As in totalTime, composite parents are skipped and a score of 0 or less takes QuesScore.
    // With QuesScore 2, scores 0 and 5 total 7.
    double total = 0;
    for (const TQ8ExamQuestion &question : Questions) {
        if (!question.IsMain)
            total += question.Score > 0 ? question.Score : QuesScore;
    }
    return total;
}

int TQ8ExamSheet::TotalTime() const
{
    // DefTimeLimit is passed as it is here, whereas CurrentSetTime replaces a limit of 0 or less
    // with kDefaultTimeLimitSeconds.
    return totalTime(Questions, DefTimeLimit);
}

int TQ8ExamSheet::CurrentSetTime() const
{
    return totalTime(CurrentSet, DefTimeLimit > 0 ? DefTimeLimit : kDefaultTimeLimitSeconds);
}

QString TQ8ExamSheet::DurationText(int seconds)
{
    return SheetSummary::durationText(seconds);
}

QString TQ8ExamSheet::Summary() const
{
    return SheetSummary::text(*this);
}

void TQ8ExamSheet::Measure(const QFont &canvas)
{
    // QuesCount is refreshed first because Summary reports it.
    QuesCount = Questions.Count();
    DisplayText = Summary();
    const QFontMetrics metrics(canvas);
    const int height = SheetLayout::boxHeight(metrics, DisplayText, SheetLayout::kSheetPadding);
    LayoutRect = QRect(QPoint(0, 0), QPoint(SheetLayout::kWidth, height));
    // The questions are measured in list order starting just below the header box, with top handed
    // to each in turn.
    int top = height;
    for (TQ8ExamQuestion &question : Questions)
        SheetLayout::measureQuestion(question, top, metrics);
}

void TQ8ExamSheet::MarkPages(int n)
{
    // For n of 3 and 7 questions, items 0, 3 and 6 start pages; an n of 1 or less marks none.
    for (int i = 0; i < Questions.Count(); ++i)
        Questions.Items(i)->PageStart = n > 1 && i % n == 0;
}

void TQ8ExamSheet::BuildPageSet(int n)
{
    CurrentSet.Clear();
    TQ8ExamQuestion *current = Questions.Current();
    // Nothing is built unless the current question starts a page.
    if (!current || !current->PageStart)
        return;
    int i = 0;
    // At most n questions are taken from the current one, cut at the end of the list. With 7
    // questions, n of 3 and the current at index 6, the set holds that question alone; a current
    // question not in the list gives an empty set.
    while (i < Questions.Count() && Questions.Items(i) != current)
        ++i;
    for (const int end = std::min(i + n, Questions.Count()); i < end; ++i)
        CurrentSet.Append(Questions.Items(i));
}

void TQ8ExamSheet::BuildCompositeSet()
{
    CurrentSet.Clear();
    TQ8ExamQuestion *parent = Questions.Current();
    // Only a composite parent builds a set: the parent first, then every question whose PID is its
    // Id, in list order.
    if (!parent || !parent->IsMain)
        return;
    CurrentSet.Append(parent);
    for (TQ8ExamQuestion &question : Questions) {
        if (&question != parent && question.PID == parent->Id)
            CurrentSet.Append(&question);
    }
}

bool TQ8ExamSheet::HasMultiCharAnswers() const
{
    return std::any_of(Questions.begin(), Questions.end(), [](const TQ8ExamQuestion &q) {
        // Besides multiple choice and free-text types, an Answer longer than one byte as
        // Gbk::byteLength counts it, such as "AB", also makes this true.
        return q.QuestionType == QuestionType::Multiple || q.QuestionType > kLastKeyType ||
               Gbk::byteLength(q.Answer) > 1;
    });
}

bool TQ8ExamSheet::HasFreeTextQuestions() const
{
    return std::any_of(Questions.begin(), Questions.end(),
                       [](const TQ8ExamQuestion &q) { return q.QuestionType > kLastKeyType; });
}

bool TQ8ExamSheet::HasAttachments() const
{
    return std::any_of(Questions.begin(), Questions.end(), [](const TQ8ExamQuestion &q) {
        // Here the tag may appear anywhere in MediaFile, while TQ8ExamQuestion::HasAttachmentTag
        // requires it at the start.
        return q.MediaFile.contains(TQ8ExamQuestion::kAttachmentTagStart);
    });
}

bool TQ8ExamSheet::HasPendingUpload() const
{
    return Activities.HasPendingUpload();
}

void TQ8ExamSheet::PrepareUpload(bool on)
{
    Activities.PrepareUpload(on);
}
