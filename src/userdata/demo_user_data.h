#pragma once

#include <QString>

class TQ8User;

// The demo teacher's offline data, the same teacher, school and class as the demo school's
// database: a class of 40 students with pods and seats, and a sheet with a question of
// every type. For trying Lectern without a school server.
namespace DemoUserData {

inline const QString kLogin = QStringLiteral("teacher");
inline const QString kPassword = QStringLiteral("lectern");
inline constexpr int kClassId = 1;
inline constexpr int kSheetId = 1;

// Fills an empty record.
void Fill(TQ8User &user);

} // namespace DemoUserData
