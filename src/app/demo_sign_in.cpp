/*
 * Prepares the demo teacher's offline sign-in: ensureDataFile writes the demo data file when it is
 * missing, and fillContext supplies the login and password that open it.
 */
#include "app/demo_sign_in.h"

#include "app/sign_in_context.h"
#include "core/diagnostic_log.h"
#include "model/signed_in_teacher.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace DemoSignIn {

void ensureDataFile(const QString &installFolder)
{
    // A user holding only the demo login is enough to find the file's path.
    TQ8User probe;
    probe.UserName = DemoUserData::kLogin;
    if (QFileInfo(probe.DataFilePath(installFolder)).isFile())
        return;
    // The records of the demo data are made by the demo teacher, as lectern-datafile makes them.
    TQ8User demoTeacher;
    DemoUserData::Fill(demoTeacher);
    // The first filled record only supplies the teacher identity; the second user is filled under
    // it, given the demo password and saved.
    const SignedInTeacher teacher {demoTeacher.Id, demoTeacher.OrgId, demoTeacher.RealName};
    TQ8User user(&teacher);
    DemoUserData::Fill(user);
    user.SetFileAccess({}, DemoUserData::kPassword, true);
    user.SaveToFile(installFolder);
    WriteLog(u"已生成演示教师的离线数据文件："_s + user.DataFilePath(installFolder));
}

void fillContext(SignInContext &context)
{
    context.loginName = DemoUserData::kLogin;
    context.displayName = DemoUserData::kLogin;
    context.password = DemoUserData::kPassword;
}

} // namespace DemoSignIn
