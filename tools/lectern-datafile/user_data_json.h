#pragma once

#include <QJsonObject>

class TQ8User;

// Everything a teacher's data file holds, for a school's technician to read: the teacher,
// the sheets with questions and activities with their answers, the course plans with their
// classes and the media files. Each record shows its pending database operation (dataLevel:
// 0 stored, 1 new, 2 changed, 3 deleted), so that what is not yet uploaded can be seen.
namespace UserDataJson {

QJsonObject fromUser(const TQ8User &user);

} // namespace UserDataJson
