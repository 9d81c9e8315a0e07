#pragma once

#include <QtGlobal>

// The demo school of db/demo: teacher 1001, sheet 1 with its questions and groups,
// classes 1 and 2 of 40 students, attachment 1 of question 111.
constexpr qint64 kDemoTeacher = 1001;
constexpr qint64 kDemoSheet = 1;
constexpr qint64 kDemoClass = 1;
constexpr qint64 kOtherClass = 2;
constexpr qint64 kDemoAttachment = 1;
