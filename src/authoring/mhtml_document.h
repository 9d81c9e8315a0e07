#pragma once

#include <QString>

// A question's page stored as one MIME HTML document: a multipart/related message without
// recipient or subject whose only part is the page, in GBK, base64 encoded.
namespace MhtmlDocument {

QString fromHtml(const QString &html);

} // namespace MhtmlDocument
