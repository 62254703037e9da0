// The player: the same libraries in the player flavour.
#include "Platform/AppSetup.h"
#include "Platform/PlayerFlavour.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    platform::setPlayer(true);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Animora Player"));
    platform::finishApplicationSetup();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Animora Player"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
