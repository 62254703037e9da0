// The editor. Until the application controller exists this opens the
// editor's (empty) main window.
#include "Platform/AppSetup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Animora"));
    platform::finishApplicationSetup();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Animora"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
