#pragma once

#include <QObject>
#include <QStringList>

class HostedPage;

// Prints the listed pages (name=URL lines) one after another, each to a PDF file named
// after it in the teacher's documents folder.
class PagePrinter final : public QObject
{
    Q_OBJECT

public:
    // The page loads each listed address; the printer owns it.
    explicit PagePrinter(HostedPage *page, QObject *parent = nullptr);

    void print(const QStringList &nameUrlLines);

    // The file a page of the given name is printed to.
    static QString outputFile(const QString &folder, const QString &name, int index);

signals:
    void finished();

private:
    void printNext();

    HostedPage *m_page;
    QStringList m_pending;
    int m_printed = 0;
    bool m_loading = false;
    QString m_folder;
};
