#pragma once

#include "app/page_bridge_navigation.h"

#include <functional>

// The portal's own sign-in and sign-out pages end the program's sign-in too: before the
// main page goes to one of them, the teacher is signed out (after the upload question when
// the teacher signs out on the portal).
class PortalNavigation final : public PageNavigationGuard
{
public:
    struct Hooks
    {
        std::function<bool()> signedIn;
        // The question about unsynchronised data; false when the teacher cancelled.
        std::function<bool()> askUpload;
        std::function<void()> signOut;
    };

    explicit PortalNavigation(Hooks hooks) : m_hooks(std::move(hooks)) { }

    bool allowNavigation(const QUrl &url) override;

private:
    Hooks m_hooks;
};
