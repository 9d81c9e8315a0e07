/*
 * Reads the teacher's data file with the password, makes sure it is this user's own file, and only
 * then logs on to the server and runs OfflineUpload, which reports each line to out.
 */
#include "sync_command.h"

#include "core/lectern_error.h"
#include "core/unattended_dialogs.h"
#include "dbclient/oracle_session.h"
#include "userdata/offline_upload.h"
#include "userdata/q8_user.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void syncDataFile(const QString &file, const QString &user, const QString &password, const QString &server,
                  QTextStream &out)
{
    const QFileInfo info(file);
    // The file lies in the install folder's "data" folder, where its second save goes.
    const QString installFolder = QFileInfo(info.absolutePath()).absolutePath();
    TQ8User record;
    record.UserName = user;
    record.SetFileAccess({}, password, true);
    record.ReadDataFile(file);
    // The file must be the exact path this user's data file would have under that install folder.
    // Another teacher's file, or a copy kept elsewhere, is refused before any logon.
    if (QFileInfo(record.DataFilePath(installFolder)).absoluteFilePath() != info.absoluteFilePath())
        throw LecternError(u"文件不是用户 %1 的离线数据文件：%2"_s.arg(user, QDir::toNativeSeparators(file)));
    // When there is nothing to upload, the function returns without connecting to the server.
    if (!record.HasPendingUpload() && !record.IsModified()) {
        out << u"数据同步：没有需要上传的数据"_s << Qt::endl;
        return;
    }

    UnattendedDialogs dialogs;
    TOracleSession session(dialogs);
    session.setLogonUsername(user);
    session.setLogonPassword(password);
    session.setLogonDatabase(server);
    session.LogOn();
    OfflineUpload upload(session);
    upload.setProgress([&out](const QString &line) { out << line << Qt::endl; });
    const OfflineUpload::Result result = upload.Run(record, installFolder);
    session.LogOff();
    // The totals are printed before any save error is thrown, so the output still shows what
    // reached the server.
    out << u"数据同步完成，共上传了%1个活动、%2条答案"_s.arg(result.activities).arg(result.answers) << Qt::endl;
    if (!result.fileError.isEmpty())
        throw LecternError(u"数据已上传，但离线数据文件保存失败："_s + result.fileError);
}
