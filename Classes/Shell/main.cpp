// The editor: one per user's work folder. A second start hands its
// documents to the running editor and ends.
#include "Classes/Shell/ANApp.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/SingleInstance.h"

#include "Platform/UI/AppSetup.h"
#include "Platform/Paths.h"

#include <QFileInfo>
#include <QStringList>

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    ANApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Animora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Animora"));
    QApplication::setApplicationVersion(QStringLiteral(ANIMORA_VERSION_STRING));
    platform::finishApplicationSetup();

    QStringList documents;
    for (const QString& argument : app.arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            documents << QFileInfo(argument).absoluteFilePath();

    SingleInstance instance(platform::paths::workFolder());
    switch (instance.acquire()) {
    case SingleInstance::Role::Secondary:
        if (!instance.sendOpenRequest(documents))
            qWarning("Another Animora is running but did not answer; nothing was opened.");
        return 0;
    case SingleInstance::Role::Failed:
        qWarning("Cannot lock the work folder %s; it is left as it is.", qPrintable(platform::paths::workFolder()));
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    GVMain mainObj;
    mainObj.setWorkFolderOwned(instance.ownsWorkFolder());
    QObject::connect(&instance, &SingleInstance::openRequested, &mainObj, [&mainObj](const QStringList& paths) {
        for (const QString& path : paths)
            mainObj.application(nullptr, path);
        mainObj.applicationDidBecomeActive();
    });
    mainObj.awakeFromNib();
    mainObj.applicationWillFinishLaunching();
    for (const QString& path : documents)
        mainObj.application(nullptr, path);
    mainObj.applicationDidFinishLaunching();
    if (!gLaunchFinished)
        return 1;
    return app.exec();
}
