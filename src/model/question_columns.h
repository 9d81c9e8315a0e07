#pragma once

#include <QStringList>
#include <QVariantList>

class TQ8ExamQuestion;

// The binds of one question's write statement, by name; texts stored as BLOBs go as
// GBK bytes.
struct QuestionBinds
{
    QStringList names;
    QVariantList values;

    void add(const QString &name, const QVariant &value)
    {
        names.append(name);
        values.append(value);
    }
};

namespace QuestionColumns {

// "questions.save"; the batch form adds per-row "userid" and "update_kp".
QuestionBinds sheetRow(const TQ8ExamQuestion &question);
// "library.save" (ct_jg_quesman's own column names).
QuestionBinds libraryRow(const TQ8ExamQuestion &question);

} // namespace QuestionColumns
