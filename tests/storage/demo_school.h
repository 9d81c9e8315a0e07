#pragma once

#include "core/ole_date.h"
#include "dbclient/oracle_session.h"
#include "storage/q8_ora_db_ini_file.h"

#include <QDateTime>
#include <QString>

// The demo school of db/demo: teacher 1001, sheet 1 with its questions and groups,
// classes 1 and 2 of 40 students, attachment 1 of question 111.
constexpr qint64 kDemoTeacher = 1001;
constexpr qint64 kDemoSheet = 1;
constexpr qint64 kDemoClass = 1;
constexpr qint64 kOtherClass = 2;
constexpr qint64 kDemoAttachment = 1;

// A live activity of the sheet and class in the session's open transaction; answers its id.
inline qint64 addActivity(TOracleSession &session, qint64 sheetId, qint64 classId, const QString &typeName)
{
    using namespace Qt::Literals::StringLiterals;
    TQ8OraDBIniFile ini(session);
    ini.ExecuteSection(u"TQ8ExamActivity"_s, u"activities.save"_s,
                       {u"res_id"_s, u"datalevel"_s, u"sheetid"_s, u"classid"_s, u"caption"_s, u"typename"_s, u"memo"_s,
                        u"currentquestion"_s, u"orgid"_s, u"creator"_s, u"createdate"_s, u"examstatus"_s},
                       {-1, 1, sheetId, classId, u"测试活动"_s, typeName, QString(), 0, 100, kDemoTeacher,
                        QVariant::fromValue(OleDate::fromDateTime(QDateTime::currentDateTime())), 0});
    return ini.ReadOutput(u"res_id"_s).toInteger();
}
