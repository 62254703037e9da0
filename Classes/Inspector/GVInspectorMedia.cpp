// The inspector's media tabs: the sprite library (7) and the file browser
// (8), each a controller of its own whose pane the page holds.
#include "Classes/Inspector/GVInspector.h"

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

QWidget* GVInspector::BuildMediaPage(int tab)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    body->setMinimumHeight(kMediaPageMinimumHeight);
    if (tab == 7) {
        mSpriteLibrary = std::make_unique<ANSpriteLibrary>(m_mMainObj);
        if (mSpriteLibrary->isValid()) {
            layout->addWidget(mSpriteLibrary->widget());
        } else {
            // Logged by the library; the tab says why it is empty.
            auto* note = new QLabel(platform::localized("The sprite library folder cannot be made."), body);
            note->setWordWrap(true);
            layout->addWidget(note);
        }
    } else {
        mBrowser = std::make_unique<ANBrowser>(m_mMainObj ? m_mMainObj->mANUtilObj() : nullptr,
                                               m_mMainObj ? m_mMainObj->mGVUtilObj() : nullptr);
        layout->addWidget(mBrowser->widget());
    }
    return body;
}
