#pragma once

#include "core/ole_date.h"

#include <QString>

class IniFile;
class TQ8CStudentInfoList;

// One student of a class roster, with the answer device ("pod") paired to the student.
class TQ8CStudentInfo
{
public:
    // The roster entry of the teacher's own device: never written to the database.
    static constexpr int kTeacherId = 1;
    static inline const QString kTeacherName = QStringLiteral("教师");
    static inline const QString kNotPaired = QStringLiteral("未配对");
    static inline const QString kPairAgain = QStringLiteral("需重新配对");
    // Keys that older offline files lack.
    static constexpr int kStudentNoFromVersion = 21;
    static constexpr int kUserNameFromVersion = 25;
    // Device test grades above the number of distinct keys.
    static constexpr int kTestTooSlow = 9;
    static constexpr int kTestPassed = 10;

    explicit TQ8CStudentInfo(TQ8CStudentInfoList *owner = nullptr) : Owner(owner) {}
    virtual ~TQ8CStudentInfo() = default;
    TQ8CStudentInfo(const TQ8CStudentInfo &) = delete;
    TQ8CStudentInfo &operator=(const TQ8CStudentInfo &) = delete;

    // Every persisted key except UserName.
    virtual void Clear();
    virtual void Assign(const TQ8CStudentInfo *source);
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // With the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Only when Modified: stores PodNo and PodStatus, locking the row first. A row held by
    // another session fails at once and the student keeps Modified and PodChanged.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);

    bool IsTeacher() const { return Id == kTeacherId && Name == kTeacherName; }
    void PrepareUpload(bool on);

    // Device test: one key press as the receiver reported it.
    void AddTestPress(const QString &keyText, int delay);
    void ResetTest();

    TQ8CStudentInfoList *Owner = nullptr;

    int Id = 0;
    int Rid = 0;
    QString Name;
    QString Memo;
    QString Answer;
    int PodNo = 0;
    QString PodStatus;
    int SeatNo = 0;
    QString StudentNo;
    QString StudentPwd;
    QString UserName;
    OleDate CreateDate;
    quint8 Status = 0; // 0 absent, 1 present, 2 and 3 answered
    bool PodChanged = false;

    bool Modified = false;
    bool Responded = false;
    int QuestionPos = 1;
    int AnswerCount = 0;
    OleDate AnswerTime;
    QString TerminalId;
    int TestKeyCount = 0;
    int TestDelayTotal = 0;
    QString TestKeys;
    int TestResult = 0;

private:
    int gradeTest() const;
};
