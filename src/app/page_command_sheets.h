#pragma once

#include "app/page_command_services.h"
#include "app/session_opener.h"

#include <QStringList>

// The page commands that open sheets, sessions and windows, and the small services the
// pages keep in the program between two calls (a dialog's result, the print list).
class PageSheetCommands
{
public:
    static constexpr int kDataFileTokenWaitMs = 2000;
    static inline const QString kNeedRefresh = QStringLiteral("Q8C_NEED_REFESH");
    static inline const QString kNoDesignOffline = QStringLiteral("对不起！U盘或硬盘模式下不支持行题目设计功能。");
    static inline const QString kNotUploadedSuffix = QStringLiteral("的离线数据尚未同步上传，请上传后再删除");
    static inline const QString kDataFileBusy = QStringLiteral("暂时无法写入数据文件，请稍后重试");
    static inline const QString kBlankTitle = QStringLiteral("空白");
    // The mode of "Q8_OPENSHEET" and "Q8_USB_OPENSHEET" that opens the report of the sheet's
    // stored activities instead of a session (the remote menu's command for the report is 5
    // as well).
    static constexpr int kReportMode = 5;

    explicit PageSheetCommands(PageCommandServices &services) : m_services(services) { }

    void addTo(PageCommandMap &commands);

    static QString deleteQuestion(const QString &title);
    // The pages the print window reported printed since the list was emptied.
    int printedPages() const { return m_printedPages; }

private:
    void addEditorCommands(PageCommandMap &commands);
    void addPrintCommands(PageCommandMap &commands);
    QString openSheet(const PageCall &call, bool offlineSheet);
    QString deleteOfflineSheet(const PageCall &call);
    void refuseDesignOffline() const;

    PageCommandServices &m_services;
    // Remembered for the next sheet opened.
    SessionOpener::SheetOpening m_remembered;
    QString m_dialogResult;
    QStringList m_printList;
    int m_printedPages = 0;
};
