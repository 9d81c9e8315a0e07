#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A query of the selection menu: a catalogue statement and its binds, whose values may
// still hold variables ("%USERID%", "%SELECTEDVALUE[班级]%", ...).
struct MenuQuery
{
    QString statement;
    QStringList bindNames;
    QStringList bindValues;

    bool isEmpty() const { return statement.isEmpty(); }
};

// A choice written into the definition itself.
struct MenuFixedItem
{
    qint64 id = -1;
    QString caption;
    QString value; // the caption when the definition gives none
    bool hasChild = false;
    bool ends = false;
};

// Section "Menu": the whole menu.
struct MenuHeader
{
    QString name;
    QString title;
    QString formTitle;
    QString pathPrompt;
    QString rootName;
};

// Sections "Combo0" … "Combo3": a filter above the buttons; hidden without a name.
struct MenuFilter
{
    QString name;
    QString prompt;
    MenuQuery query;
    QList<MenuFixedItem> items;
    bool canEdit = false;
    QString defaultText;
};

// A level: section "Menu" + n, or a fixed choice's child section (section + "_Item" + id).
struct MenuLevel
{
    QString section;
    QString name;
    QString prompt;
    bool showCombos = false;
    bool multiSelect = false;
    bool ended = false;
    QColor focusColor; // invalid: the normal face colour
    MenuQuery query;
    QList<MenuFixedItem> items;
    QString emptyItem;
    QString multiSelectHint;
};

// The menu definition text the calling window writes: ini lines, section and key names
// without regard to case; of duplicate keys the first one counts.
class SelectionMenuDefinition
{
public:
    static constexpr int kFilterCount = 4;
    static inline const QString kDefaultTitle = QStringLiteral("请选择");
    static inline const QString kDefaultPathPrompt = QStringLiteral("当前选择:");
    static inline const QString kDefaultEmptyItem = QStringLiteral("无");
    static inline const QString kDefaultMultiSelectHint = QStringLiteral("选定内容后请点击继续按钮");
    static QString defaultFormTitle();

    SelectionMenuDefinition() = default;
    explicit SelectionMenuDefinition(const QString &text);

    MenuHeader header() const;
    MenuFilter filter(int index) const;
    MenuLevel level(const QString &section) const;

    static QString levelSection(int levelNumber);
    static QString childSection(const QString &section, qint64 itemId);

private:
    QString text(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int integer(const QString &section, const QString &key, int defaultValue = 0) const;
    // "true" or any number but 0.
    bool flag(const QString &section, const QString &key) const;
    MenuQuery query(const QString &section) const;

    QHash<QString, QHash<QString, QString>> m_sections; // lower-case names
};
