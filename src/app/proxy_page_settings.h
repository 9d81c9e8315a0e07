/*
 * Adapts ProxySelection to the ProxySettings interface that the page commands use.
 */
#pragma once

#include "app/page_command_subsystems.h"

class ProxySelection;

// The pages' view of the proxy selection.
class ProxyPageSettings final : public ProxySettings
{
public:
    explicit ProxyPageSettings(ProxySelection &selection) : m_selection(selection) { }

    QString proxyFor(const QString &protocol, const QString &address) override;
    void setProxyLookupUrl(const QString &url) override;

private:
    // Held by reference: the selection must outlive this object.
    ProxySelection &m_selection;
};
