/*
 * Prints a queue of "name=URL" lines one at a time through a single quiet hosted page. printNext
 * loads the first line's address. The load handler takes that line off the queue and starts a PDF
 * print. The print-finished handler calls printNext again until the queue is empty, and then
 * finished is emitted. m_loading keeps loads that printNext did not start from consuming a line.
 */
#include "app/ui/page_printer.h"

#include "app/ui/page_hosted_page.h"
#include "core/diagnostic_log.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

PagePrinter::PagePrinter(HostedPage *page, QObject *parent) : QObject(parent), m_page(page)
{
    m_page->setParent(this);
    // Message boxes of the printed pages are not shown.
    m_page->setQuiet(true);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!m_loading)
            return;
        m_loading = false;
        // The line leaves the queue only here, so lines added by print() while a page loads wait
        // behind it.
        const QString line = m_pending.takeFirst();
        const QString name = line.section(u'=', 0, 0);
        if (!ok) {
            WriteLog(u"打印页面未能打开："_s + name);
            // A page that fails to load gets no file and does not raise the index.
            printNext();
            return;
        }
        // The index is raised before use, so the first file ends in "-1". It is never reset
        // between print calls.
        m_page->printToPdf(outputFile(m_folder, name, ++m_printed),
                           QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    });
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString &file, bool ok) {
        WriteLog((ok ? u"已打印："_s : u"打印失败："_s) + file);
        printNext();
    });
}

void PagePrinter::print(const QStringList &nameUrlLines)
{
    // Only an idle printer starts the chain; a running chain takes up the added lines itself.
    const bool idle = m_pending.isEmpty();
    m_pending += nameUrlLines;
    m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(m_folder);
    if (idle)
        printNext();
}

QString PagePrinter::outputFile(const QString &folder, const QString &name, int index)
{
    // A page's name becomes a file name only: no folder of its own, nothing hidden.
    QString fileName = name;
    // For example, "a/b:c" becomes "a_b_c".
    fileName.replace(QRegularExpression(u"[/\\\\:*?\"<>|\\x00-\\x1f]"_s), u"_"_s);
    // For example, ".report" becomes "report", and ".." becomes empty and is then named "page".
    while (fileName.startsWith(u'.'))
        fileName.remove(0, 1);
    if (fileName.isEmpty())
        fileName = u"page"_s;
    return QDir(folder).filePath(u"%1-%2.pdf"_s.arg(fileName).arg(index));
}

void PagePrinter::printNext()
{
    if (m_pending.isEmpty()) {
        emit finished();
        return;
    }
    m_loading = true;
    // Everything after the first '=' is the address, so query strings containing '=' stay whole.
    m_page->load(QUrl(m_pending.first().section(u'=', 1)));
}
