/*
 * Builds the body widget of a media tab and keeps the controller behind it in a member, so the
 * controller lives on after the call. The tab number decides: 7 makes the library, any other value
 * the browser.
 */
#include "Classes/Inspector/GVInspectorMediaPages.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/ANSpriteLibrary.h"
#include "Platform/Localization.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// The panes need room for a list or grid above their preview.
constexpr int kMediaPageMinimumHeight = 460;
} // namespace

// Defined here because the header only forward-declares the two controllers, and unique_ptr needs
// their full types to delete them.
GVInspectorMediaPages::~GVInspectorMediaPages() = default;

QWidget* GVInspectorMediaPages::BuildPage(int tab)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    body->setMinimumHeight(kMediaPageMinimumHeight);
    if (tab == 7) {
        // Another call for tab 7 replaces this member and so destroys the earlier controller.
        mSpriteLibrary = std::make_unique<ANSpriteLibrary>(mainObj());
        if (mSpriteLibrary->isValid()) {
            layout->addWidget(mSpriteLibrary->widget());
        } else {
            // Logged by the library; the tab says why it is empty.
            auto* note = new QLabel(platform::localized("The sprite library folder cannot be made."), body);
            note->setWordWrap(true);
            layout->addWidget(note);
        }
    } else {
        mBrowser = std::make_unique<ANBrowser>(mainObj() ? mainObj()->mANUtilObj() : nullptr,
                                               mainObj() ? mainObj()->mGVUtilObj() : nullptr);
        layout->addWidget(mBrowser->widget());
    }
    return body;
}
