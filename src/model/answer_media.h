#pragma once

#include <QString>

class TOraDBIniFile;

// The picture or recording a student sent as an answer. Such an answer text is a list of
// key=value lines naming files relative to the program folder; after the answer's row is
// written the file goes into the row's content column.
namespace AnswerMedia {

inline const QString kPictureTag = QStringLiteral("ANSWER_TYPE=UPLOAD_PIC");
inline const QString kRecordingTag = QStringLiteral("ANSWER_TYPE=UPLOAD_MIC");
inline const QString kPictureKey = QStringLiteral("PIC_FILE_NAME=");
inline const QString kBackgroundKey = QStringLiteral("PIC_SRCFILE_NAME=");
inline const QString kRecordingKey = QStringLiteral("MIC_FILE_NAME=");
inline const QString kMergeFolder = QStringLiteral("merge/");

// The folder the file names are relative to; the program's own folder unless set. Ends with '/'.
void setProgramFolder(const QString &folder);
QString programFolder();

// The file of a name relative to the program folder; empty for an empty name or one that
// leads out of the folder (the names come from the students' devices).
QString programFile(const QString &relativeName);

// Where the merge of the two pictures is kept: program folder + "merge/" + background
// name + "-" + picture name, without an extension.
QString mergedPictureStem(const QString &background, const QString &picture);

// The file to upload for an answer text: the recording, the student's strokes merged onto
// the background picture (merged once, then reused), or the strokes alone. Empty for a
// plain answer.
QString uploadFile(const QString &answerText);

// Stores the answer's file in its row; a missing file is skipped. The row is locked
// without waiting; a missing row is ignored.
void upload(TOraDBIniFile &db, int answerId, const QString &answerText);

} // namespace AnswerMedia
