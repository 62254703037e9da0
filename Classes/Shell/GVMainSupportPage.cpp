// What the application controller reaches outside the program: the
// support page in the desktop's browser.
#include "Classes/Shell/GVMainSupportPage.h"

#include "Classes/Document/GVGLManager.h"
#include "Platform/UI/UiServices.h"

#include <QUrl>

namespace {
// The page's topic for the program's own questions.
constexpr int kSupportTopic = 105;
} // namespace

GVMainSupportPage::GVMainSupportPage()
    : mAddress(QStringLiteral(ANIMORA_SUPPORT_PAGE_URL))
{
}

void GVMainSupportPage::GoToAnimoraSupportPage() const
{
    if (mAddress.isEmpty())
        return;
    const QUrl url(QStringLiteral("%1?sd=animora&ve=%2&tg=%3")
                       .arg(mAddress)
                       .arg(GVGLManager::kFileVersion)
                       .arg(kSupportTopic));
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        platform::beep();
        return;
    }
    platform::UiServices::instance().openUrl(url);
}
