#pragma once

#include <QString>

#include <memory>
#include <vector>

class IniFile;
class TQ8ExamSheetList;

// A local file that a sheet or a question points to (a background picture, a question's
// picture, sound or video), carried inside the offline data file so that a sheet taken
// away on a USB stick keeps its pictures. Only the binary container carries entries; with
// any other container loading and saving do nothing.
//
// In the binary container an entry is its keys followed by the file's bytes. Loading
// extracts the file into the list's media folder; the entry keeps a private copy in the
// folder's "datafiles" folder, which later saves read, so that a saved entry keeps its
// content even when its source changes or goes. Both files live as long as the entry.
class TQ8MediaFile
{
public:
    static inline const QString kReferencePrefix = QStringLiteral("[Q8Q_ATTACH_FILE=");

    // mediaFolder: where loads extract files and copies are kept; empty keeps no copies
    // and extracts nothing.
    explicit TQ8MediaFile(QString mediaFolder = {});
    virtual ~TQ8MediaFile();
    TQ8MediaFile(const TQ8MediaFile &) = delete;
    TQ8MediaFile &operator=(const TQ8MediaFile &) = delete;

    virtual std::unique_ptr<TQ8MediaFile> Create() const;
    // Default keys; the extracted file and the copy are deleted.
    virtual void Clear();
    // The keys and the source path; the files of source stay its own.
    virtual void Assign(const TQ8MediaFile *source);
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    virtual void SaveToIni(IniFile &ini, const QString &section);

    // A new entry for the file at path, with a private copy; answers the reference text.
    QString InitFromFile(int sheetId, const QString &path);
    // "[Q8Q_ATTACH_FILE=" + FileName + ":" + Guid + "]": what sheets and questions in the
    // data file carry in place of the local path.
    QString ReferenceText() const;
    void MakeCopy();
    void DeleteLocalFiles();

    int SheetId = 0;
    QString Guid;
    QString FileName;
    int FileSize = 0;
    QString Memo;
    QString PkgFileName;
    int PkgFileStart = 0;
    int PkgFileSize = 0;

    QString LocalPath;     // the file the entry stands for
    QString CopyPath;      // the private copy
    QString ExtractedPath; // the file the last load extracted
    bool Stale = false;
    bool Modified = false;

private:
    QString m_mediaFolder;
};

// The media files of the teacher's data file.
class TQ8MediaFileList
{
public:
    explicit TQ8MediaFileList(QString mediaFolder = {}) : m_mediaFolder(std::move(mediaFolder)) {}

    const QString &MediaFolder() const { return m_mediaFolder; }
    // Entries made from now on extract and copy into this folder.
    void SetMediaFolder(const QString &folder) { m_mediaFolder = folder; }

    TQ8MediaFile *Add();
    int Count() const { return int(m_items.size()); }
    TQ8MediaFile *Items(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }

    // ItemCount, then entry i in section + "Item" + i.
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);

    void MarkAllStale();
    void DeleteStale();
    // A reference text finds the entry with that reference, anything else the entry with
    // that local path.
    TQ8MediaFile *Find(const QString &text) const;

private:
    QString m_mediaFolder;
    std::vector<std::unique_ptr<TQ8MediaFile>> m_items;
};

namespace MediaAttachments {

// Before the data file is written: every existing local file that a sheet's background
// or a question names gets an entry (one per path, found again by its path), and the
// sheet or question carries the entry's reference instead; entries no longer named go.
void CollectAttachments(TQ8ExamSheetList &sheets, TQ8MediaFileList &media);
// After the data file was written or read: references whose entry has a local file name
// that file again; the others stay references.
void RestoreAttachments(TQ8ExamSheetList &sheets, const TQ8MediaFileList &media);

// The path itself when nothing of that name exists, else the first free of
// "name(2).ext", "name(3).ext", ...
QString UniqueFileName(const QString &path);

} // namespace MediaAttachments
