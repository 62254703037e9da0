/*
 * Holds the process-wide host as an unowned pointer, so callers without a host of their own can
 * reach it.
 */
#include "Classes/Document/ANDocumentHost.h"

bool gOneWindowLayout = false;
bool gFourViewsLayout = false;

namespace {
ANDocumentHost* gSharedHost = nullptr;
} // namespace

ANDocumentHost::~ANDocumentHost()
{
    // Destroying a host that is not the registered one must leave the registered one in place.
    if (gSharedHost == this)
        gSharedHost = nullptr;
}

ANDocumentHost* ANDocumentHost::shared()
{
    return gSharedHost;
}

void ANDocumentHost::setShared(ANDocumentHost* host)
{
    gSharedHost = host;
}

void ANSystemBeep()
{
    if (ANDocumentHost* host = ANDocumentHost::shared())
        host->SystemBeep();
}
