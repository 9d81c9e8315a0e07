#pragma once

#include "app/selection_menu_rows.h"
#include "app/selection_menu_state.h"
#include "core/selection_menu.h"

#include <QPointer>
#include <QString>

class Dialogs;
class LocalSettings;
class QWidget;
struct SignedInTeacher;

// The selection menu as the program shows it: the full-screen chooser, modal over the
// main window, its queries on the school database.
class BigMenuSelection final : public SelectionMenu
{
public:
    // Nothing is owned; everything must outlive the selection. The main window may be null.
    BigMenuSelection(SelectionMenuRows &rows, const SignedInTeacher &teacher, LocalSettings &settings, Dialogs &dialogs,
                     QWidget *mainWindow);

    // The school's background picture (conf/ImageSelBk.jpg); the built-in one when it is missing.
    void setBackgroundFile(const QString &path) { m_backgroundFile = path; }

    // A failing query of the first level throws.
    using SelectionMenu::choose;
    bool choose(const QString &definition, const QString &waitText) override;
    QString selectedValue(const QString &name) const override { return m_state.selectedValue(name); }
    QString selectedName(const QString &name) const override { return m_state.selectedName(name); }

private:
    SelectionMenuState m_state;
    LocalSettings &m_settings;
    Dialogs &m_dialogs;
    QPointer<QWidget> m_mainWindow;
    QString m_backgroundFile;
};
