// What the application controller reaches outside the program: the
// support page in the desktop's browser.
#include "Classes/Shell/GVMain.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Platform/UI/UiServices.h"

#include <QUrl>

void GVMain::GoToAnimoraSupportPage(QObject*)
{
    if (mSupportPageAddress.isEmpty())
        return;
    const QUrl url(QStringLiteral("%1?sd=animora&ve=%2&tg=%3")
                       .arg(mSupportPageAddress)
                       .arg(GVGLManager::kFileVersion)
                       .arg(105));
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        platform::beep();
        return;
    }
    platform::UiServices::instance().openUrl(url);
}
