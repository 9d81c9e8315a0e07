#pragma once

#include "model/data_level.h"
#include "model/exam_sheet.h"
#include "model/signed_in_teacher.h"
#include "storage/ora_db_ini_file.h"

// A sheet of the teacher's own, stored in the test's open transaction, for questions that
// need a sheet they may be written to; the test's rollback takes it away again.
inline int makeScratchSheet(TOraDBIniFile &db, const SignedInTeacher &teacher)
{
    TQ8ExamSheet sheet(&teacher);
    sheet.Clear();
    sheet.Title = QStringLiteral("测试用试卷");
    sheet.Id = 0;
    sheet.DataLevel = DataLevel::New;
    sheet.Modified = true;
    sheet.SaveToDatabase(db, {});
    return sheet.Id;
}
