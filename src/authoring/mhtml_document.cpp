/*
 * Wraps one HTML page as a MIME multipart/related text. The page is encoded to GBK, then base64,
 * and written as lines between fixed part headers and the opening and closing boundary markers.
 */
#include "authoring/mhtml_document.h"

#include "core/gbk.h"

using namespace Qt::Literals::StringLiterals;

namespace MhtmlDocument {

QString fromHtml(const QString &html)
{
    static const QString boundary = u"----=_NextPart_Lectern_Question"_s;
    static constexpr qsizetype kLineLength = 76;
    const QByteArray body = Gbk::encode(html).toBase64();
    QString document = u"MIME-Version: 1.0\r\n"
                       "Content-Type: multipart/related; boundary=\"%1\"; type=\"text/html\"\r\n"
                       "\r\n"
                       "--%1\r\n"
                       "Content-Type: text/html; charset=\"gbk\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "Content-Location: file:///question.htm\r\n"
                       "\r\n"_s.arg(boundary);
    // The base64 text is cut into lines of at most 76 characters; 200 encoded bytes give lines of
    // 76, 76 and 48. Base64 output is ASCII, so fromLatin1 keeps every byte.
    for (qsizetype start = 0; start < body.size(); start += kLineLength)
        document += QString::fromLatin1(body.mid(start, kLineLength)) + u"\r\n"_s;
    // The closing boundary carries the trailing "--" that ends the multipart body.
    document += u"\r\n--%1--\r\n"_s.arg(boundary);
    return document;
}

} // namespace MhtmlDocument
