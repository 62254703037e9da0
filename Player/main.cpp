// The player: the same libraries in the player flavour.
#include "Classes/Shell/ANApp.h"
#include "Classes/Shell/GVMain.h"

#include "Platform/UI/AppSetup.h"
#include "Platform/PlayerFlavour.h"

#include <QFileInfo>

int main(int argc, char** argv)
{
    platform::setPlayer(true);
    // Runs before ANApp is constructed because some Qt attributes only take effect when set before
    // the application object exists.
    platform::prepareApplicationAttributes();
    ANApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Animora Player"));
    QApplication::setApplicationDisplayName(QStringLiteral("Animora Player"));
    QApplication::setApplicationVersion(QStringLiteral(ANIMORA_VERSION_STRING));
    platform::finishApplicationSetup();

    GVMain mainObj;
    mainObj.awakeFromNib();
    mainObj.applicationWillFinishLaunching();
    // mid(1) skips the program name. Arguments starting with a dash are not opened; relative paths
    // resolve against the working directory.
    for (const QString& argument : app.arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            mainObj.application(nullptr, QFileInfo(argument).absoluteFilePath());
    mainObj.applicationDidFinishLaunching();
    // Without a finished launch the process exits with 1 and never enters the event loop.
    if (!gLaunchFinished)
        return 1;
    return app.exec();
}
