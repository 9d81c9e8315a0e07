/*
 * Works out the web address behind a "Q8_OPENWEB" call. The device-maker kind takes its site from
 * the local settings. For the hidden kind, the page sends an address that was GBK-encoded,
 * scrambled and carried as Latin-1 text, and addressFor reverses those steps. Every result,
 * whether configured or sent by the page, must pass isWebAddress before it is returned.
 */
#include "app/page_command_links.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/ini_file.h"
#include "core/lectern_error.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

quint16 decimalKey(const QByteArray &keyText)
{
    // The key text is read as a decimal number and cut to 16 bits. For example, "70000" becomes
    // 4464.
    return quint16(keyText.toUInt());
}

} // namespace

namespace PageLinks {

PageLinkSettings load(IniFile &ini)
{
    PageLinkSettings links;
    links.deviceMakerSite = ini.ReadString(kSettingsSection, kDeviceMakerSiteKey, links.deviceMakerSite);
    return links;
}

QString hiddenKind()
{
    const QByteArray &keyText = cipherKeys().openWebKindKeyText;
    // The kind text is the key text scrambled with its own decimal value.
    return QString::fromLatin1(Scramble(keyText, decimalKey(keyText)));
}

QString scrambledAddress(const QString &address)
{
    // Latin-1 keeps each scrambled byte as one character. addressFor relies on this to turn the
    // text back into the same bytes.
    return QString::fromLatin1(Scramble(Gbk::encode(address), decimalKey(cipherKeys().openWebAddressKeyText)));
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

QString addressFor(const QString &kind, const QString &data, const PageLinkSettings &links)
{
    QString address;
    // An unknown kind returns an empty text without checking anything. Both known kinds are
    // checked below, including a site read from the settings file.
    if (kind == kDeviceMakerKind)
        address = links.deviceMakerSite;
    else if (kind == hiddenKind())
        address = Gbk::decode(Unscramble(data.toLatin1(), decimalKey(cipherKeys().openWebAddressKeyText)));
    else
        return QString();
    if (!isWebAddress(address))
        throw LecternError(kRefusedAddress + address);
    return address;
}

} // namespace PageLinks
