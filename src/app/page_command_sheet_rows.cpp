/*
 * Builds the offline sheet list that the pages show, in two forms from the same TQ8ExamSheetList:
 * script lines that call addUsbSheet, and HTML table rows. A sheet's position is its list index
 * plus one. A sheet whose Id is below 1 becomes a placeholder: id 0 with empty texts in the
 * script, and a disabled check box in the rows. Every text taken from a sheet passes through
 * PageValues::scriptString or PageValues::htmlText before it is joined in, and both forms take
 * their date column from creationDate.
 */
#include "app/page_command_sheet_rows.h"

#include "app/page_command_values.h"
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps only the date part of the creation time, zero-padded in year-month-day order.
const QString kDateFormat = u"yyyy-MM-dd"_s;

// CreateDate is read through toDateTime, so a value that does not convert gives an invalid
// QDateTime, and Qt turns that into an empty date text.
QString creationDate(const TQ8ExamSheet &sheet)
{
    return sheet.CreateDate.toDateTime().toString(kDateFormat);
}

// Builds one submit button per activity, in list order, each labelled with the activity's class
// name. Clicking a button calls the page's openSheet with the sheet's type, the sheet id and the
// activity's class id. An activity whose Memo contains kRunOverTag gets no button, and a sheet
// with no activities gives an empty string.
QString activityButtons(const TQ8ExamSheet &sheet)
{
    QString buttons;
    for (int i = 0; i < sheet.Activities.Count(); ++i) {
        const TQ8ExamActivity &activity = *sheet.Activities.Items(i);
        if (activity.Memo.contains(TQ8ExamActivity::kRunOverTag))
            continue;
        // The call is first built as script text with a script-quoted type name. The whole call is
        // then HTML-escaped for the double-quoted onclick attribute, so the browser decodes the
        // quotes back before it runs the script.
        const QString call = u"openSheet("_s + PageValues::scriptString(sheet.TypeName) + u',' +
                             QString::number(sheet.Id) + u',' + QString::number(activity.ClassID) + u')';
        buttons += u"<input type=\"submit\" value=\""_s + PageValues::htmlText(activity.ExamClass().ClassName) +
                   u"\" onclick=\""_s + PageValues::htmlText(call) + u"\">"_s;
    }
    return buttons;
}

// Builds the row for a position with no sheet. Its check box is disabled and has no name or id,
// the second div stays empty, and the date and last cells are blank. The sheet's title and school
// name are still shown.
QString emptyRow(int position, const TQ8ExamSheet &sheet)
{
    const QString item = u"sj_gn_"_s + QString::number(position);
    return u"<tr><td><input type=\"checkbox\" disabled></td><td><div id=\""_s + item + u"\">位置"_s +
           QString::number(position) + u' ' + PageValues::htmlText(sheet.Title) + u"</div><div id=\""_s + item +
           u"_on\" style=\"display:none\"></div></td><td>"_s + PageValues::htmlText(sheet.SchoolName) +
           u"</td><td></td><td></td></tr>"_s;
}

// The check box is named after the sheet id, while the div ids use the position: position 3
// holding sheet 42 gives checkbox_42 and sj_gn_3. Hovering calls focusItem with the position, and
// the hidden _on div holds the kind and the class buttons.
QString sheetRow(int position, const TQ8ExamSheet &sheet)
{
    const QString number = QString::number(position);
    const QString item = u"sj_gn_"_s + number;
    const QString checkBox = u"checkbox_"_s + QString::number(sheet.Id);
    const QString kind = PageValues::htmlText(OfflineSheetRows::kindOf(sheet.TypeName));
    return u"<tr><td><input type=\"checkbox\" name=\""_s + checkBox + u"\" id=\""_s + checkBox +
           u"\"></td><td><div id=\""_s + item + u"\" onmouseover=\"focusItem("_s + number + u")\">位置"_s + number +
           u" ["_s + kind + u"] &nbsp;"_s + PageValues::htmlText(sheet.Title) + u"</div><div id=\""_s + item +
           u"_on\" style=\"display:none\"><b>"_s + kind + u"</b> 请选择班级："_s + activityButtons(sheet) +
           u"</div></td><td>"_s + PageValues::htmlText(sheet.SchoolName) + u"</td><td>"_s + creationDate(sheet) +
           u"</td><td></td></tr>"_s;
}

} // namespace

namespace OfflineSheetRows {

// The class-exercise type is shown as the interactive kind and the class-quiz type as itself.
// Every other type, including an empty one, is shown as the standard kind.
QString kindOf(const QString &sheetType)
{
    if (sheetType == kClassExercise)
        return kInteractiveKind;
    if (sheetType == kClassQuiz)
        return sheetType;
    return kStandardKind;
}

// Writes one line per sheet, joined by newlines with no newline after the last; an empty list
// gives an empty string. The id is written as a bare number and each text as a quoted script
// string.
QString scriptCalls(const TQ8ExamSheetList &sheets)
{
    QStringList lines;
    for (int i = 0; i < sheets.Count(); ++i) {
        const TQ8ExamSheet &sheet = *sheets.Items(i);
        const QString position = QString::number(i + 1);
        // A placeholder position still gets its line, with id 0 and four empty strings, so the
        // positions the page receives have no gaps.
        if (sheet.Id < 1) {
            lines.append(u"addUsbSheet("_s + position + u",0,\"\",\"\",\"\",\"\");"_s);
            continue;
        }
        const QStringList texts {PageValues::scriptString(sheet.Title), PageValues::scriptString(sheet.TypeName),
                                 PageValues::scriptString(sheet.SchoolName),
                                 PageValues::scriptString(creationDate(sheet))};
        lines.append(u"addUsbSheet("_s + position + u',' + QString::number(sheet.Id) + u',' + texts.join(u',') +
                     u");"_s);
    }
    return lines.join(u'\n');
}

// Joins the rows with no separator. Positions count from 1 by list index, so the third entry is
// position 3 whether or not the entries before it are placeholders.
QString htmlRows(const TQ8ExamSheetList &sheets)
{
    QString rows;
    for (int i = 0; i < sheets.Count(); ++i) {
        const TQ8ExamSheet &sheet = *sheets.Items(i);
        rows += sheet.Id < 1 ? emptyRow(i + 1, sheet) : sheetRow(i + 1, sheet);
    }
    return rows;
}

} // namespace OfflineSheetRows
