#include "Platform/AppSetup.h"

#include <QCoreApplication>
#include <QSurfaceFormat>

#include <clocale>

namespace platform {

void prepareApplicationAttributes()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // A 2.1 request gives a compatibility context on Mesa; asking for a
    // newer compatibility context without DeprecatedFunctions yields Core.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

void finishApplicationSetup()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform
