#pragma once

#include "app/selection_menu_state.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

class Dialogs;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The full-screen, touch-friendly chooser: the current level's choices as large buttons,
// page by page, the filters above them and the way back below. It draws what its state
// holds and hands every click to it.
class TfrmQ8CBigMenu final : public QDialog
{
    Q_OBJECT

public:
    static inline const QString kPreviousPage = QStringLiteral("上一页");
    static inline const QString kNextPage = QStringLiteral("下一页");
    static inline const QString kContinue = QStringLiteral("继续");
    static inline const QString kReturn = QStringLiteral("返回");
    static inline const QString kCancel = QStringLiteral("取消");

    // Nothing is owned; the state and the dialogs must outlive the window.
    TfrmQ8CBigMenu(SelectionMenuState &state, Dialogs &dialogs, QWidget *parent = nullptr);

    // A failing query of the first level throws.
    void SetDefinition(const QString &text);
    // Null: the plain background colour.
    void setBackground(const QPixmap &picture);
    void SelectItemByValue(const QString &value);
    QString GetSelectedValue(const QString &name) const { return m_state.selectedValue(name); }
    QString GetSelectedName(const QString &name) const { return m_state.selectedName(name); }

    // The buttons of the current page, in order; what the tests click.
    QList<QPushButton *> choiceButtons() const;
    QPushButton *leaveButton() const { return m_leave; }
    QPushButton *previousPageButton() const { return m_previousPage; }
    QPushButton *nextPageButton() const { return m_nextPage; }
    QComboBox *filterBox(int index) const { return m_filterBoxes.value(index); }
    int page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createHeader();
    void createFilters();
    void createFooter();
    void showState();
    void showFilters();
    void rebuildButtons();
    void layOut();
    void turnPage(int step);
    void paintChoice(int index, bool hovered);
    void onChoiceClicked(int index);
    void onLeave();
    void onFilterChanged(int filter, const QString &text);
    void finish(SelectionMenuState::Outcome outcome);
    // Runs a step of the state; a failing query is shown and the menu stays where it was.
    template <typename Step>
    void guarded(Step step);

    SelectionMenuState &m_state;
    Dialogs &m_dialogs;
    QPixmap m_background;
    QLabel *m_title = nullptr;
    QLabel *m_prompt = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_hint = nullptr;
    QList<QLabel *> m_filterLabels;
    QList<QComboBox *> m_filterBoxes;
    QList<QPushButton *> m_buttons; // one for each choice of the level, all pages
    QFrame *m_hoverFrame = nullptr;
    QPushButton *m_previousPage = nullptr;
    QPushButton *m_nextPage = nullptr;
    QPushButton *m_leave = nullptr;
    int m_page = 0;
    bool m_buildingFilters = false;
};
