#pragma once

#include "app/page_command_services.h"

class IniFile;

// What "Q8_OPENWEB" opens: the answer-device maker's site, or for the hidden kind the
// address the page sent scrambled. Only http and https addresses are ever opened.
namespace PageLinks {

inline const QString kDeviceMakerKind = QStringLiteral("88TAP");
inline const QString kSettingsSection = QStringLiteral("Q8Settings");
inline const QString kDeviceMakerSiteKey = QStringLiteral("DeviceMakerSite");
inline const QString kRefusedAddress = QStringLiteral("只能打开以 http:// 或 https:// 开头的网页地址：");

// The settings of this computer; missing keys keep the defaults.
PageLinkSettings load(IniFile &ini);

// The kind text the pages send for a scrambled address.
QString hiddenKind();
QString scrambledAddress(const QString &address);

// The address to open for the kind, empty for an unknown kind; throws the teacher's text
// for an address that is not http or https.
QString addressFor(const QString &kind, const QString &data, const PageLinkSettings &links);

bool isWebAddress(const QString &address);

} // namespace PageLinks
