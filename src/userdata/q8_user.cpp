/*
 * Keeps a teacher's record, exam sheets, course plans and media list in one keyed data file in a
 * stick's or the disk's "data" folder, and loads the same record from the server. SaveToIni and
 * LoadFromIni serialise the record into any IniFile. SaveToFile wraps that output in a binary ini
 * buffer keyed by the file user name and the password stored by SetFileAccess. ReadDataFile
 * reverses this into a temporary TQ8User, whose sheets and media lists are then swapped in.
 * SetFileAccess must come before any file save or load, because the folders and password it stores
 * locate and key the file.
 */
#include "userdata/q8_user.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"
#include "model/course_plan.h"
#include "model/data_level.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/file_format_version.h"
#include "model/media_file.h"
#include "model/signed_in_teacher.h"
#include "model/student_record_container.h"
#include "storage/binary_ini_file.h"
#include "storage/ora_db_ini_file.h"
#include "userdata/data_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"Q8User"_s;
const QString kDataFolder = u"data"_s;

// File times compared at the two-second precision that removable drives keep.
QDateTime fileTime(const QString &path)
{
    // Dividing by 2000 and multiplying back floors the time to an even second: 12345 ms and 13999
    // ms both become 12000 ms. A file restamped at a coarser precision therefore still equals
    // LoadedFileTime.
    const qint64 ms = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms / 2000 * 2000);
}

// The media files of a data file are extracted beside it, into a folder of its name.
QString mediaFolderOf(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    // completeBaseName drops only the last suffix, so a data file /x/data/name.ext gives the
    // folder /x/data/name.med.
    return info.path() + u'/' + info.completeBaseName() + u".med"_s;
}

// The data file is replaced by a rename and never written in place, so a second name of the
// file about to be replaced keeps its content as a copy would, without copying megabytes.
// File systems without such names (FAT on most sticks) get a copy.
void keepBackup(const QString &dataFile, const QString &backup)
{
    // link fails when the new name already exists, so the old backup is removed first.
    QFile::remove(backup);
    // A nonzero result from link means the second name could not be made, and the bytes are copied
    // instead.
    if (::link(QFile::encodeName(dataFile).constData(), QFile::encodeName(backup).constData()) != 0)
        QFile::copy(dataFile, backup);
}

bool excludedFromProgramCopy(const QFileInfo &file)
{
    // All tests ignore case. A name starting with unins, any path through an update folder, and
    // the log, vk and bak suffixes are skipped, so the stick gets no data files or backups from
    // the program folder.
    static const QStringList excludedSuffixes = {u"log"_s, u"vk"_s, u"bak"_s};
    return file.fileName().startsWith(u"unins"_s, Qt::CaseInsensitive)
           || file.filePath().contains(u"/update/"_s, Qt::CaseInsensitive)
           || excludedSuffixes.contains(file.suffix(), Qt::CaseInsensitive);
}

} // namespace

QString DataFileFolders::DataFolderOf(const QString &login) const
{
    const QString name = DataFile::fileName(login);
    // The stick's folder is tried before the program folder, so the stick wins when both hold the
    // file. Empty folder fields are skipped without a lookup.
    for (const QString &folder : {removableInstallFolder, programFolder})
        if (!folder.isEmpty() && QFileInfo(folder + u'/' + kDataFolder + u'/' + name).isFile())
            return folder;
    return {};
}

QString DataFileFolders::StoredLogin(const QString &login) const
{
    // An exact-name file in either folder ends the search before any folder is listed.
    if (!DataFolderOf(login).isEmpty())
        return login;
    for (const QString &folder : {removableInstallFolder, programFolder}) {
        if (folder.isEmpty())
            continue;
        const QDir data(folder + u'/' + kDataFolder);
        // Only names matching *.VK are read. A file whose name yields no user name is passed over.
        for (const QString &file : data.entryList({u"*.VK"_s}, QDir::Files)) {
            const QString stored = DataFile::userNameOf(file);
            // The first case-insensitive match wins, stick before disk. For example, a typed
            // "Smith" finds a file saved under "smith" and answers "smith".
            if (!stored.isEmpty() && stored.compare(login, Qt::CaseInsensitive) == 0)
                return stored;
        }
    }
    return login;
}

// The teacher and hook are kept so that Create, ReadDataFile and Refresh can build sibling records
// tied to the same ones.
TQ8User::TQ8User(const SignedInTeacher *teacher, const AnswerSaveHook *answerSaveHook)
    : m_teacher(teacher),
      m_answerSaveHook(answerSaveHook),
      m_sheets(std::make_unique<TQ8ExamSheetList>(teacher, answerSaveHook)),
      m_coursePlans(std::make_unique<TQ8CoursePlanList>()),
      m_mediaFiles(std::make_unique<TQ8MediaFileList>())
{
}

TQ8User::~TQ8User() = default;

// Virtual so that a derived class can answer an object of its own type. This one answers a blank
// record sharing the teacher and hook.
std::unique_ptr<TQ8User> TQ8User::Create() const
{
    return std::make_unique<TQ8User>(m_teacher, m_answerSaveHook);
}

// Modified, LoadedFileTime, the media list and the file-access settings are left as they were.
void TQ8User::Clear()
{
    Id = 0;
    UserName.clear();
    Password.clear();
    RealName.clear();
    OrgId = 0;
    CompanyId.clear();
    DepId = 0;
    DepName.clear();
    m_sheets->Clear();
    m_coursePlans->Clear();
}

void TQ8User::Assign(const TQ8User *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    UserName = source->UserName;
    Password = source->Password;
    RealName = source->RealName;
    OrgId = source->OrgId;
    CompanyId = source->CompanyId;
    DepId = source->DepId;
    DepName = source->DepName;
    // Sheets and media files are not copied here; takeContentOf swaps them in separately.
    m_coursePlans->Assign(*source->m_coursePlans);
}

void TQ8User::LoadFromIni(IniFile &ini, const QString &section)
{
    // Inside ReadDataFile this is the file's version, set by its FileFormatVersion::Scope. Each
    // later field is read only past the version that introduced it: CompanyId from 17, DepId and
    // DepName from 22, course plans from 23.
    const int version = FileFormatVersion::current();
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    UserName = ini.ReadString(section, u"UserName"_s, {});
    Password = ini.ReadString(section, u"Password"_s, {});
    RealName = ini.ReadString(section, u"RealName"_s, {});
    OrgId = ini.ReadInteger(section, u"OrgId"_s, 0);
    if (version > 16)
        CompanyId = ini.ReadString(section, u"CompanyId"_s, {});
    if (version > 21) {
        DepId = ini.ReadInteger(section, u"DepId"_s, 0);
        DepName = ini.ReadString(section, u"DepName"_s, {});
    }
    // A non-null answer means ini is the database container. Each list is then read from its own
    // statement keyed by Id, which is why Id is read first.
    TOraDBIniFile *db = StudentRecordContainer::database(ini);
    if (db)
        db->OpenSection(u"TQ8ExamSheet"_s, u"users.sheets"_s, {u"userid"_s}, {Id});
    m_sheets->LoadFromIni(ini, section + u"ExamSheets"_s);
    // Media files are read only from a file-backed ini, and only from version 19 on.
    if (db)
        db->CloseSection();
    else if (version > 18)
        m_mediaFiles->LoadFromIni(ini, section + u"MediaFiles"_s);
    // Files up to version 22 hold no course plans, so the current list keeps what it had.
    if (version <= 22)
        return;
    if (db)
        db->OpenSection(u"TQ8CoursePlan"_s, u"users.course_plans"_s, {u"teacherid"_s}, {Id});
    m_coursePlans->LoadFromIni(ini, section + u"CoursePlans"_s);
    if (db)
        db->CloseSection();
}

void TQ8User::SaveToIni(IniFile &ini, const QString &section)
{
    // Every field and list is written with no version checks, under the same section names that
    // LoadFromIni reads.
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteString(section, u"UserName"_s, UserName);
    ini.WriteString(section, u"Password"_s, Password);
    ini.WriteString(section, u"RealName"_s, RealName);
    ini.WriteInteger(section, u"OrgId"_s, OrgId);
    ini.WriteString(section, u"CompanyId"_s, CompanyId);
    ini.WriteInteger(section, u"DepId"_s, DepId);
    ini.WriteString(section, u"DepName"_s, DepName);
    m_sheets->SaveToIni(ini, section + u"ExamSheets"_s);
    m_mediaFiles->SaveToIni(ini, section + u"MediaFiles"_s);
    m_coursePlans->SaveToIni(ini, section + u"CoursePlans"_s);
}

bool TQ8User::IsModified() const
{
    // The course plans and media files are not consulted.
    return Modified || m_sheets->IsModified();
}

void TQ8User::SetModified(bool on)
{
    Modified = on;
    // Every sheet's flag is set directly, so SetModified(false) after a save marks the whole list
    // unmodified.
    for (TQ8ExamSheet &sheet : *m_sheets)
        sheet.Modified = on;
}

bool TQ8User::HasPendingUpload() const
{
    return m_sheets->HasPendingUpload();
}

void TQ8User::PrepareUpload(bool on)
{
    m_sheets->PrepareUpload(on);
}

void TQ8User::EnsureSheetCount(int n)
{
    // Nothing is added when n is at or below the count. With 3 sheets and n=5, two blank sheets
    // marked DataLevel::New are appended.
    while (m_sheets->Count() < n) {
        TQ8ExamSheet *sheet = m_sheets->Add();
        sheet->Title = u"空白"_s;
        sheet->DataLevel = DataLevel::New;
    }
}

void TQ8User::SetFileAccess(DataFileFolders folders, QString password, bool offline)
{
    m_folders = std::move(folders);
    m_password = std::move(password);
    m_offline = offline;
}

QString TQ8User::FileUserName() const
{
    // With CompanyId "7", "lee@[7]" gives "lee". A UserName without that exact suffix, or any name
    // when CompanyId is empty, comes back whole.
    const QString companySuffix = u"@["_s + CompanyId + u']';
    if (!CompanyId.isEmpty() && UserName.endsWith(companySuffix))
        return UserName.chopped(companySuffix.size());
    return UserName;
}

QString TQ8User::DataFilePath(const QString &folder) const
{
    return folder + u'/' + kDataFolder + u'/' + DataFile::fileName(FileUserName());
}

void TQ8User::SaveToFile(const QString &folder, const StatusText &status)
{
    // An explicit folder wins. Otherwise the file goes where it already lies, or else to the
    // program folder, so a first save lands on the disk.
    QString installFolder = folder.isEmpty() ? m_folders.DataFolderOf(FileUserName()) : folder;
    if (installFolder.isEmpty())
        installFolder = m_folders.programFolder;
    // CopyProgramTo returns at once when the target is the running program itself or an up-to-date
    // copy of it.
    if (!m_offline && !m_folders.programPath.isEmpty())
        CopyProgramTo(installFolder + u'/' + QFileInfo(m_folders.programPath).fileName(), status);
    QString target = DataFilePath(installFolder);
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw LecternError(u"无法创建文件夹：\r\n"_s + QFileInfo(target).path());

    // Attachments are collected into the media list before serialising. The guard puts them back
    // on every exit, including the throws below, so the in-memory sheets end as they began.
    m_mediaFiles->SetMediaFolder(mediaFolderOf(target));
    MediaAttachments::CollectAttachments(*m_sheets, *m_mediaFiles);
    const auto restore = qScopeGuard([this] { MediaAttachments::RestoreAttachments(*m_sheets, *m_mediaFiles); });
    // The signed-in teacher's organisation replaces the stored one before writing.
    if (m_teacher)
        OrgId = int(m_teacher->orgId);

    QByteArray plain = DataFile::kMarker;
    // About the size of the last save: the content grows without copying itself over and over.
    plain.reserve(std::max(QFileInfo(target).size(), qint64(plain.size())));
    {
        // The second argument is the marker's size, both here and in ReadDataFile. The ini object
        // is destroyed before plain is keyed.
        TBinaryIniFile ini(plain, plain.size());
        SaveToIni(ini, kSection);
    }
    // The key depends on the file user name and the password, so the file reads back only with
    // both unchanged.
    const QByteArray key = DataFile::fileKey(FileUserName(), m_password);

    // Backup users get a new file per save, named base_yyyyMMddhhmmss.sav by server time. A second
    // save within the same second finds the name taken and keeps the earlier file as .sbk;
    // chopped(4) removes ".sav".
    if (UserName.startsWith(kBackupUserPrefix)) {
        const QFileInfo info(target);
        target = info.path() + u'/' + info.completeBaseName() + u'_'
                 + ServerNow().toDateTime().toString(u"yyyyMMddhhmmss"_s) + u".sav"_s;
        if (QFileInfo(target).isFile())
            keepBackup(target, target.chopped(4) + u".sbk"_s);
    } else if (QFileInfo(target).isFile()) {
        keepBackup(target, QFileInfo(target).path() + u'/' + QFileInfo(target).completeBaseName() + u".bak"_s);
    }

    // QSaveFile writes to a temporary file and renames it over target only on commit. A failed
    // write therefore leaves the previous file in place, and without commit the temporary file is
    // discarded.
    QSaveFile file(target);
    bool written = file.open(QIODevice::WriteOnly);
    try {
        if (written)
            DataFile::write(file, plain, key);
    } catch (const LecternError &) {
        // A write error from DataFile::write ends in the same exception as a failed open or
        // commit.
        written = false;
    }
    if (!written || !file.commit())
        throw LecternError(u"无法保存离线数据文件：\r\n"_s + target + u"\r\n"_s + file.errorString());
}

bool TQ8User::LoadFromFile(const QString &folder)
{
    const QString installFolder = folder.isEmpty() ? m_folders.DataFolderOf(FileUserName()) : folder;
    if (installFolder.isEmpty())
        return false;
    const QString path = DataFilePath(installFolder);
    if (!QFileInfo(path).isFile())
        return false;
    const QDateTime time = fileTime(path);
    // A time equal to the last load's skips the read. LoadedFileTime is set only after a read that
    // did not throw.
    if (time == LoadedFileTime)
        return false;

    ReadDataFile(path);
    LoadedFileTime = time;
    return true;
}

void TQ8User::ReadDataFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LecternError(u"无法读取离线数据文件：\r\n"_s + path + u"\r\n"_s + file.errorString());
    QByteArray plain = DataFile::read(file, DataFile::fileKey(FileUserName(), m_password));
    const int version = DataFile::version(plain);
    // Bytes read with the wrong name or password give no usable version, so this check reports a
    // key failure.
    if (version < DataFile::kOldestVersion)
        throw LecternError(u"密钥验证失败"_s);

    // Loading into a separate record means a throw from LoadFromIni or the checks leaves this
    // record untouched.
    TQ8User loaded(m_teacher, m_answerSaveHook);
    loaded.m_mediaFiles->SetMediaFolder(mediaFolderOf(path));
    {
        // The scope makes FileFormatVersion::current() answer the file's version during
        // LoadFromIni.
        const FileFormatVersion::Scope scope(version);
        TBinaryIniFile ini(plain, DataFile::kMarker.size());
        loaded.LoadFromIni(ini, kSection);
    }
    takeContentOf(loaded);
    // The loaded sheets still reference media by the media list, so their attachments are put back
    // as SaveToFile does after writing.
    MediaAttachments::RestoreAttachments(*m_sheets, *m_mediaFiles);
}

void TQ8User::takeContentOf(TQ8User &other)
{
    // Course plans and keys are copied. Sheets and media lists change owners by swap, leaving
    // other with this record's old lists.
    Assign(&other);
    std::swap(m_sheets, other.m_sheets);
    std::swap(m_mediaFiles, other.m_mediaFiles);
}

void TQ8User::LoadFromServer(TOracleSession &session, int userId)
{
    TOraDBIniFile db(session);
    db.OpenSection(kSection, u"users.load"_s, {u"userid"_s}, {userId});
    // The guard clears the database stack even when the not-found throw or LoadFromIni leaves
    // early.
    const auto clear = qScopeGuard([&db] { db.ClearStack(); });
    // Eof right after opening means no row for userId.
    if (db.Eof())
        throw LecternError(u"找不到用户信息（编号%1）"_s.arg(userId));
    LoadFromIni(db, kSection);
    // This is the suffix that FileUserName strips again for file names and keys.
    if (!CompanyId.isEmpty())
        UserName += u"@["_s + CompanyId + u']';
}

void TQ8User::Refresh(TOracleSession *session)
{
    const QString login = FileUserName();
    try {
        // An empty folder from DataFolderOf makes LoadFromFile return false without reading.
        LoadFromFile(m_folders.DataFolderOf(login));
    } catch (const LecternError &error) {
        WriteLog(login + u" 加载离线数据失败 /"_s + error.text());
    }
    if (!session || !session->connected())
        return;
    TQ8User server(m_teacher, m_answerSaveHook);
    server.LoadFromServer(*session, Id);
    // Assign replaces the keys and course plans but not the sheets, so the sheets read from the
    // file stay.
    Assign(&server);
}

void TQ8User::CopyProgramTo(const QString &targetProgramPath, const StatusText &status) const
{
    const QFileInfo target(targetProgramPath);
    const QFileInfo program(m_folders.programPath);
    // A target equal to the program path, or an existing file with the same time, is taken as up
    // to date.
    if (target.absoluteFilePath().compare(program.absoluteFilePath(), Qt::CaseInsensitive) == 0
        || (target.isFile() && target.lastModified() == program.lastModified()))
        return;
    const QDir source(m_folders.programFolder);
    const QString targetFolder = target.absolutePath();
    // A stick folder inside the program's folder must not be copied into itself.
    const QString insideSource = QDir(targetFolder).absolutePath() + u'/';
    QDirIterator files(source.absolutePath(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (excludedFromProgramCopy(file) || file.absoluteFilePath().startsWith(insideSource))
            continue;
        const QString copy = targetFolder + u'/' + source.relativeFilePath(file.absoluteFilePath());
        // This skip works on later saves because each copy's time is set to its source's below.
        if (QFileInfo(copy).isFile() && QFileInfo(copy).lastModified() == file.lastModified())
            continue;
        if (status)
            status(u"正在拷贝程序文件到U盘..."_s + file.fileName());
        QDir().mkpath(QFileInfo(copy).path());
        // QFile::copy does not overwrite an existing file, hence the remove.
        QFile::remove(copy);
        if (!QFile::copy(file.absoluteFilePath(), copy))
            throw LecternError(u"无法拷贝程序文件：\r\n"_s + copy);
        QFile copied(copy);
        // Opening for append leaves the copied content intact while the modification time is set.
        if (copied.open(QIODevice::Append))
            copied.setFileTime(file.lastModified(), QFileDevice::FileModificationTime);
    }
}
