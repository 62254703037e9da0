// The editor: one per user's work folder. A second start hands its
// documents to the running editor and ends.
#include "Classes/Shell/ANApp.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/SingleInstance.h"

#include "Platform/UI/AppSetup.h"
#include "Platform/Paths.h"
#include "Platform/TimingTrace.h"

#include <QFileInfo>
#include <QStringList>

#include <chrono>

namespace {

// With the timing trace on, the start's parts are written as spans that
// bench_start reads: the application object (whose start is the program's
// first moment in main), each part of the launch, and from the launch's end
// until the stage view's first frame went to the screen.
void traceFirstFrameShown(GVMain& mainObj)
{
    if (!platform::timing::traceOn())
        return;
    GVGLView* view = mainObj.renderingView();
    if (!view)
        return;
    const auto launched = std::chrono::steady_clock::now();
    QObject::connect(
        view, &QOpenGLWidget::frameSwapped, view,
        [launched] {
            platform::timing::Span::write("start first frame shown", 0, launched, std::chrono::steady_clock::now());
        },
        Qt::SingleShotConnection);
}

} // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    platform::prepareApplicationAttributes();
    ANApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Animora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Animora"));
    QApplication::setApplicationVersion(QStringLiteral(ANIMORA_VERSION_STRING));
    platform::finishApplicationSetup();
    if (platform::timing::traceOn())
        platform::timing::Span::write("start application", 0, started, std::chrono::steady_clock::now());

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
    QObject::connect(&instance, &SingleInstance::openRequested, &mainObj, &GVMain::OpenRequestedByAnotherInstance);
    mainObj.awakeFromNib();
    mainObj.applicationWillFinishLaunching();
    for (const QString& path : documents)
        mainObj.application(nullptr, path);
    mainObj.applicationDidFinishLaunching();
    if (!gLaunchFinished)
        return 1;
    traceFirstFrameShown(mainObj);
    return app.exec();
}
