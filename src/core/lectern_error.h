#pragma once

#include <QString>

#include <exception>
#include <string>

// An error the teacher sees: it carries the text as it is shown in the error box.
class LecternError : public std::exception
{
public:
    explicit LecternError(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};
