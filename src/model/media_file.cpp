/*
 * Handles media attachments of exam sheets. Each TQ8MediaFile carries one file's metadata and
 * content; the content is stored as a binary stream in the binary container and unpacked into the
 * media folder on load. Loading or creating an entry also makes a copy under the datafiles
 * subfolder, and saving prefers that copy as the content source. Both local files are removed on
 * Clear, on reload and on destruction. CollectAttachments replaces local paths in sheet
 * backgrounds and question files with reference texts and trims the list to the files still named;
 * RestoreAttachments turns references back into local paths.
 */
#include "model/media_file.h"

#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/student_record_container.h"
#include "storage/binary_ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCopyFolder = u"datafiles"_s;

// Takes the bytes of a stored file that cannot be extracted, so that the container reads
// on in step.
class DiscardDevice final : public QIODevice
{
public:
    // Opened at construction so that the container's writes are accepted; reads fail.
    DiscardDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Reports every byte as written and drops it.
    qint64 writeData(const char *, qint64 length) override { return length; }
};

// A stored name is only ever a name inside the media folder: every folder part goes.
QString storedFileName(const QString &name)
{
    // Folder parts of either separator go: "a\\b/c.png" gives "c.png". With no separator both
    // searches give -1 and the whole name stays.
    const QString base = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    // An empty, "." or ".." name would name the folder itself, so it becomes "media".
    return base.isEmpty() || base == u"."_s || base == u".."_s ? u"media"_s : base;
}

void removeFile(QString &path)
{
    // Only a regular file is removed. The path is cleared in any case, so the entry no longer
    // points at it.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
    path.clear();
}

} // namespace

TQ8MediaFile::TQ8MediaFile(QString mediaFolder) : m_mediaFolder(std::move(mediaFolder)) {}

TQ8MediaFile::~TQ8MediaFile()
{
    // An entry owns its extracted file and its copy; they go with it.
    DeleteLocalFiles();
}

std::unique_ptr<TQ8MediaFile> TQ8MediaFile::Create() const
{
    // The new entry takes only the media folder, no fields or files.
    return std::make_unique<TQ8MediaFile>(m_mediaFolder);
}

void TQ8MediaFile::Clear()
{
    DeleteLocalFiles();
    SheetId = 0;
    Guid.clear();
    FileName.clear();
    FileSize = 0;
    Memo.clear();
    PkgFileName.clear();
    PkgFileStart = 0;
    PkgFileSize = 0;
    LocalPath.clear();
}

void TQ8MediaFile::Assign(const TQ8MediaFile *source)
{
    // Only LocalPath is taken over. The source's extracted file and copy stay with the source, so
    // deleting this entry never removes them. A null source leaves a cleared entry.
    Clear();
    if (!source)
        return;
    SheetId = source->SheetId;
    Guid = source->Guid;
    FileName = source->FileName;
    FileSize = source->FileSize;
    Memo = source->Memo;
    PkgFileName = source->PkgFileName;
    PkgFileStart = source->PkgFileStart;
    PkgFileSize = source->PkgFileSize;
    LocalPath = source->LocalPath;
}

void TQ8MediaFile::LoadFromIni(IniFile &ini, const QString &section)
{
    auto *binary = dynamic_cast<TBinaryIniFile *>(&ini);
    // Other containers leave the entry unchanged, Modified included.
    if (!binary)
        return;
    SheetId = ini.ReadInteger(section, u"SheetId"_s, 0);
    Guid = ini.ReadString(section, u"Guid"_s, {});
    FileName = ini.ReadString(section, u"FileName"_s, {});
    FileSize = ini.ReadInteger(section, u"FileSize"_s, 0);
    Memo = ini.ReadString(section, u"Memo"_s, {});
    PkgFileName = ini.ReadString(section, u"PkgFileName"_s, {});
    PkgFileStart = ini.ReadInteger(section, u"PkgFileStart"_s, 0);
    // The files of the previous load are removed before the new content is unpacked.
    DeleteLocalFiles();
    LocalPath.clear();

    QFile extracted;
    // Without a usable media folder the stream is still consumed, into a DiscardDevice, so the
    // container reads on in step.
    if (!m_mediaFolder.isEmpty() && QDir().mkpath(m_mediaFolder)) {
        // An earlier file of the same name is kept: a second "a.png" becomes "a(2).png".
        extracted.setFileName(MediaAttachments::UniqueFileName(m_mediaFolder + u'/' + storedFileName(FileName)));
        extracted.open(QIODevice::WriteOnly);
    }
    if (extracted.isOpen()) {
        ExtractedPath = extracted.fileName();
        // The size comes back from the stream read, not from the stored key.
        PkgFileSize = binary->ReadBinaryStream(section, u"PkgFileSize"_s, extracted);
        extracted.close();
        // The extracted file becomes the local path and is copied again into datafiles.
        LocalPath = ExtractedPath;
        MakeCopy();
    } else {
        DiscardDevice discard;
        PkgFileSize = binary->ReadBinaryStream(section, u"PkgFileSize"_s, discard);
    }
    Modified = false;
}

void TQ8MediaFile::SaveToIni(IniFile &ini, const QString &section)
{
    auto *binary = dynamic_cast<TBinaryIniFile *>(&ini);
    if (!binary)
        return;
    ini.WriteInteger(section, u"SheetId"_s, SheetId);
    ini.WriteString(section, u"Guid"_s, Guid);
    ini.WriteString(section, u"FileName"_s, FileName);
    ini.WriteInteger(section, u"FileSize"_s, FileSize);
    ini.WriteString(section, u"Memo"_s, Memo);
    ini.WriteString(section, u"PkgFileName"_s, PkgFileName);
    ini.WriteInteger(section, u"PkgFileStart"_s, PkgFileStart);
    // The copy is preferred and the local path is the fallback. With neither readable, PkgFileSize
    // is written as a plain 0 with no stream.
    QFile content(QFileInfo(CopyPath).isFile() ? CopyPath : LocalPath);
    if (QFileInfo(content.fileName()).isFile() && content.open(QIODevice::ReadOnly)) {
        // The size written is the content's current size, not the one loaded earlier.
        PkgFileSize = int(content.size());
        binary->WriteBinaryStream(section, u"PkgFileSize"_s, content);
    } else {
        PkgFileSize = 0;
        ini.WriteInteger(section, u"PkgFileSize"_s, 0);
    }
    Modified = false;
}

QString TQ8MediaFile::InitFromFile(int sheetId, const QString &path)
{
    SheetId = sheetId;
    // FileName keeps only the name; the full path stays in LocalPath.
    FileName = QFileInfo(path).fileName();
    LocalPath = path;
    // Each call makes a new braced, upper-case GUID, so two attachments with the same file name
    // still get different reference texts.
    Guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    MakeCopy();
    return ReferenceText();
}

QString TQ8MediaFile::ReferenceText() const
{
    // The prefix, the file name, a colon, the GUID and a closing bracket; Find matches this text
    // exactly.
    return kReferencePrefix + FileName + u':' + Guid + u']';
}

void TQ8MediaFile::MakeCopy()
{
    // Any earlier copy is removed first. If copying fails, CopyPath stays empty and SaveToIni
    // falls back to LocalPath.
    removeFile(CopyPath);
    if (m_mediaFolder.isEmpty() || !QFileInfo(LocalPath).isFile())
        return;
    const QString folder = m_mediaFolder + u'/' + kCopyFolder;
    if (!QDir().mkpath(folder))
        return;
    const QString copy = MediaAttachments::UniqueFileName(folder + u'/' + storedFileName(FileName));
    if (QFile::copy(LocalPath, copy))
        CopyPath = copy;
}

void TQ8MediaFile::DeleteLocalFiles()
{
    removeFile(ExtractedPath);
    removeFile(CopyPath);
}

TQ8MediaFile *TQ8MediaFileList::Add()
{
    // Each entry gets the list's media folder.
    return m_items.emplace_back(std::make_unique<TQ8MediaFile>(m_mediaFolder)).get();
}

void TQ8MediaFileList::LoadFromIni(IniFile &ini, const QString &section)
{
    // Destroying the old entries deletes their local files.
    m_items.clear();
    const int count = ini.ReadInteger(section, StudentRecordContainer::kItemCountKey, 0);
    for (int i = 0; i < count; ++i)
        Add()->LoadFromIni(ini, StudentRecordContainer::itemSection(section, i));
}

void TQ8MediaFileList::SaveToIni(IniFile &ini, const QString &section)
{
    ini.WriteInteger(section, StudentRecordContainer::kItemCountKey, Count());
    for (int i = 0; i < Count(); ++i)
        Items(i)->SaveToIni(ini, StudentRecordContainer::itemSection(section, i));
}

void TQ8MediaFileList::MarkAllStale()
{
    for (const auto &entry : m_items)
        entry->Stale = true;
}

void TQ8MediaFileList::DeleteStale()
{
    // The removed entries are destroyed, and with them their extracted files and copies.
    std::erase_if(m_items, [](const auto &entry) { return entry->Stale; });
}

TQ8MediaFile *TQ8MediaFileList::Find(const QString &text) const
{
    // Text with the reference prefix is matched against reference texts, and any other text
    // against local paths.
    const bool reference = text.contains(TQ8MediaFile::kReferencePrefix);
    for (const auto &entry : m_items)
        if (reference ? entry->ReferenceText() == text : entry->LocalPath == text)
            return entry.get();
    return nullptr;
}

namespace MediaAttachments {

namespace {

// Every place of the sheets that may name a media file: each sheet's background, then
// its questions' files, in order.
template <typename Visit>
void forEachMediaReference(TQ8ExamSheetList &sheets, Visit visit)
{
    // The sheets and questions are visited by reference, so visit can rewrite each value in place.
    for (TQ8ExamSheet &sheet : sheets) {
        visit(sheet, sheet.DisplayTemplate);
        for (TQ8ExamQuestion &question : sheet.Questions)
            visit(sheet, question.MediaFile);
    }
}

} // namespace

void CollectAttachments(TQ8ExamSheetList &sheets, TQ8MediaFileList &media)
{
    media.MarkAllStale();
    forEachMediaReference(sheets, [&media](const TQ8ExamSheet &sheet, QString &value) {
        // Empty values, values that are already references and paths that are not existing files
        // are left alone.
        if (value.isEmpty() || value.contains(TQ8MediaFile::kReferencePrefix) || !QFileInfo(value).isFile())
            return;
        // An entry whose LocalPath equals the value is reused, so a file named in two places gets
        // one entry.
        TQ8MediaFile *entry = media.Find(value);
        if (entry)
            entry->Stale = false;
        else
            (entry = media.Add())->InitFromFile(sheet.Id, value);
        // From here on the value holds the reference text instead of the path.
        value = entry->ReferenceText();
    });
    // Entries that no value names any more go, and with them their local files.
    media.DeleteStale();
}

void RestoreAttachments(TQ8ExamSheetList &sheets, const TQ8MediaFileList &media)
{
    forEachMediaReference(sheets, [&media](const TQ8ExamSheet &, QString &value) {
        if (!value.contains(TQ8MediaFile::kReferencePrefix))
            return;
        // A reference without an entry, or whose local file is gone, stays as it is.
        if (const TQ8MediaFile *entry = media.Find(value); entry && QFileInfo(entry->LocalPath).isFile())
            value = entry->LocalPath;
    });
}

QString UniqueFileName(const QString &path)
{
    // A free path is returned unchanged.
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // completeBaseName keeps inner dots: "a.b.png" tries "a.b(2).png", then "a.b(3).png".
    const QString stem = info.path() + u'/' + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // Counting starts at 2, so the first duplicate reads as the second file.
    for (int n = 2;; ++n) {
        const QString candidate = stem + u'(' + QString::number(n) + u')' + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace MediaAttachments
