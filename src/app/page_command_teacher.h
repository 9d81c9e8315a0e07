#pragma once

#include "app/page_command_services.h"

class TQ8User;

// The page commands about the signed-in teacher and the lists of their classes, courses
// and sheets.
class PageTeacherCommands
{
public:
    static inline const QString kJsonForm = QStringLiteral("json");
    static inline const QString kScriptForm = QStringLiteral("JAVASCRIPT");

    explicit PageTeacherCommands(PageCommandServices &services) : m_services(services) { }

    void addTo(PageCommandMap &commands);

private:
    QString classList(const PageCall &call) const;
    QString courseList(const PageCall &call) const;
    QString sheetsOfClassAndCourse(const PageCall &call) const;
    QString offlineSheets(const PageCall &call) const;
    TQ8User *record() const;

    PageCommandServices &m_services;
};
