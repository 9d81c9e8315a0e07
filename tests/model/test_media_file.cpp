// Media files carried inside the binary container: collected from the sheets, saved with
// their bytes, extracted on load and named again by the sheets.
#include "core/text_ini_file.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/media_file.h"
#include "storage/binary_ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Creates any missing parent folders first, then returns the path, so a call can be used inline
// where a file path is expected.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Returns "<missing>" when the file cannot be opened, so a missing file never compares equal
    // to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void save(TQ8MediaFileList &media, const QString &container)
{
    // The media list is saved under the section name TQ8MediaFileList, which load() reads back.
    TBinaryIniFile ini(container, QIODevice::WriteOnly);
    media.SaveToIni(ini, u"TQ8MediaFileList"_s);
    ini.UpdateFile();
}

void load(TQ8MediaFileList &media, const QString &container)
{
    TBinaryIniFile ini(container, QIODevice::ReadOnly);
    media.LoadFromIni(ini, u"TQ8MediaFileList"_s);
}

// Each test gets its own temporary folder and its own sheet list, which the folder and list
// members drop after the test.
class MediaFileTest : public testing::Test
{
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    TQ8ExamSheet &addSheet(int id)
    {
        TQ8ExamSheet *sheet = m_sheets.Add();
        sheet->Id = id;
        return *sheet;
    }

    QTemporaryDir m_folder;
    TQ8ExamSheetList m_sheets;
};

} // namespace

TEST_F(MediaFileTest, APictureSharedBySheetsIsStoredOnceAndComesBackAsAnExtractedFile)
{
    const QString picture = writeFile(path(u"teacher/图片.png"_s), "picture bytes");
    TQ8ExamSheet &first = addSheet(7);
    TQ8ExamSheet &second = addSheet(8);
    first.DisplayTemplate = path(u"teacher/gone.jpg"_s);
    first.Questions.Add()->MediaFile = picture;
    second.Questions.Add()->MediaFile = picture;
    TQ8MediaFileList media(path(u"stick/user.med"_s));

    // The picture is used by two questions but yields a single entry, recorded against the first
    // sheet that used it (7). Each question's MediaFile is replaced by the entry's reference.
    MediaAttachments::CollectAttachments(m_sheets, media);
    ASSERT_EQ(media.Count(), 1);
    const QString reference = media.Items(0)->ReferenceText();
    EXPECT_TRUE(reference.startsWith(u"[Q8Q_ATTACH_FILE=图片.png:{"_s)) << reference.toStdString();
    // The reference is the bracketed text plus 38 characters, the length of a braced GUID.
    EXPECT_EQ(reference.size(), QString(u"[Q8Q_ATTACH_FILE=图片.png:]"_s).size() + 38);
    EXPECT_EQ(media.Items(0)->SheetId, 7);
    EXPECT_EQ(first.Questions.Items(0)->MediaFile, reference);
    EXPECT_EQ(second.Questions.Items(0)->MediaFile, reference);
    EXPECT_EQ(first.DisplayTemplate, path(u"teacher/gone.jpg"_s)) << "a missing file is neither collected nor changed";

    // The entry keeps what the picture was when it was collected.
    writeFile(picture, "changed later");
    save(media, path(u"stick/user.dat"_s));
    // Restoring with the collecting list turns the reference back into the teacher's original
    // path.
    MediaAttachments::RestoreAttachments(m_sheets, media);
    EXPECT_EQ(second.Questions.Items(0)->MediaFile, picture);

    second.Questions.Items(0)->MediaFile = reference;
    TQ8MediaFileList loaded(path(u"stick/user.med"_s));
    load(loaded, path(u"stick/user.dat"_s));
    ASSERT_EQ(loaded.Count(), 1);
    const QString extracted = loaded.Items(0)->LocalPath;
    // The .med path is used as a folder: extracted files are placed directly inside it.
    EXPECT_EQ(QFileInfo(extracted).absolutePath(), QFileInfo(path(u"stick/user.med"_s)).absoluteFilePath());
    EXPECT_EQ(readFile(extracted), "picture bytes");
    MediaAttachments::RestoreAttachments(m_sheets, loaded);
    EXPECT_EQ(second.Questions.Items(0)->MediaFile, extracted);

    const QString copy = loaded.Items(0)->CopyPath;
    EXPECT_TRUE(QFileInfo(copy).isFile());
    loaded.Clear();
    // Clearing the list deletes both the extracted file and the entry's copy, and leaves the
    // teacher's file alone.
    EXPECT_FALSE(QFileInfo::exists(extracted)) << "the extracted file lives as long as its entry";
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(readFile(picture), "changed later") << "the teacher's own file is never touched";
}

TEST_F(MediaFileTest, EmptyAndVanishedFilesLoadAsEmptyFiles)
{
    TQ8MediaFileList media;
    media.Add()->InitFromFile(1, writeFile(path(u"empty.wav"_s), {}));
    const QString vanished = writeFile(path(u"vanished.mp4"_s), "video");
    media.Add()->InitFromFile(1, vanished);
    // The file is removed between InitFromFile and the save. It still loads, as an empty file.
    QFile::remove(vanished);
    save(media, path(u"user.dat"_s));

    TQ8MediaFileList loaded(path(u"user.med"_s));
    load(loaded, path(u"user.dat"_s));
    ASSERT_EQ(loaded.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.Items(i)->PkgFileSize, 0);
        EXPECT_EQ(readFile(loaded.Items(i)->LocalPath), QByteArray());
    }
}

TEST_F(MediaFileTest, StoredNamesBecomeFilesInsideTheMediaFolderOnly)
{
    TQ8MediaFileList media;
    // Stored names with parent steps, a Windows path, a duplicate and a bare "..". Each file's
    // content is its own name, so the loaded files can be matched to their entries.
    const QStringList storedNames = {u"../../outside.png"_s, u"C:\\teacher\\a.png"_s, u"a.png"_s, u".."_s};
    for (const QString &name : storedNames) {
        TQ8MediaFile *entry = media.Add();
        entry->LocalPath = writeFile(path(u"source%1"_s.arg(media.Count())), name.toUtf8());
        entry->FileName = name;
    }
    save(media, path(u"user.dat"_s));

    TQ8MediaFileList loaded(path(u"deep/user.med"_s));
    load(loaded, path(u"user.dat"_s));
    QStringList names;
    for (int i = 0; i < loaded.Count(); ++i) {
        EXPECT_EQ(QFileInfo(loaded.Items(i)->LocalPath).absolutePath(), QFileInfo(path(u"deep/user.med"_s)).absoluteFilePath());
        EXPECT_EQ(readFile(loaded.Items(i)->LocalPath), storedNames[i].toUtf8());
        names << QFileInfo(loaded.Items(i)->LocalPath).fileName();
    }
    // Only the last path part is kept. The duplicate a.png becomes a(2).png, and ".." becomes
    // media. Nothing is written outside deep/user.med.
    EXPECT_EQ(names, (QStringList{u"outside.png"_s, u"a.png"_s, u"a(2).png"_s, u"media"_s}));
    EXPECT_FALSE(QFileInfo::exists(path(u"outside.png"_s)));
}

TEST_F(MediaFileTest, OtherContainersCarryNoEntries)
{
    TQ8MediaFileList media;
    media.Add()->InitFromFile(1, writeFile(path(u"a.png"_s), "bytes"));
    {
        TextIniFile ini(path(u"user.ini"_s));
        media.SaveToIni(ini, u"Media"_s);
    }
    TextIniFile ini(path(u"user.ini"_s));
    // Saving to a text container leaves only the Media section, and no entry data is read back in
    // this check.
    EXPECT_EQ(ini.ReadSections(), QStringList{u"Media"_s});
}
