// The OpenGL report of the application controller: the system, the user,
// the renderer and its limits, the display, the extensions, and the main
// stage view's surface format and context; and the window that shows it.
// Reading it refreshes the limits the program keeps (video memory, the
// most samples, the texture units).
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/GLContext.h"
#include "Platform/Localization.h"

#include <QDialog>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTextEdit>
#include <QVBoxLayout>

#include <GL/gl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {
constexpr GLenum kMaxSamples = 0x8D57;          // GL_MAX_SAMPLES
constexpr GLenum kMax3DTextureSize = 0x8073;    // GL_MAX_3D_TEXTURE_SIZE
constexpr GLenum kMaxCubeMapTextureSize = 0x851C;
constexpr GLenum kMaxTextureUnits = 0x84E2;     // GL_MAX_TEXTURE_UNITS
constexpr GLenum kNvxTotalMemoryKB = 0x9048;    // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
constexpr int kGlxRendererVideoMemoryMB = 0x8187; // GLX_RENDERER_VIDEO_MEMORY_MESA

// What the renderer of the current context says of itself.
struct RendererFacts {
    QString model, vendor, version;
    QStringList extensions;
    GLint viewport[2]{0, 0};
    GLint samples = 0;
    GLint textureUnits = 0;
    GLint textureSize = 0;
    GLint texture3DSize = 0;
    GLint cubeMapSize = 0;
    qint64 videoMemoryBytes = 0;
};

// The video memory of the current context's renderer: the Mesa renderer
// query, else the NVIDIA memory query; 0 when neither answers.
qint64 videoMemoryBytes(QOpenGLContext* context, QOpenGLFunctions* gl)
{
    using QueryRenderer = int (*)(int attribute, unsigned int* value);
    if (context->hasExtension("GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        gl->glGetIntegerv(kNvxTotalMemoryKB, &kb);
        if (kb > 0)
            return qint64(kb) * 1024;
    }
    if (auto query = reinterpret_cast<QueryRenderer>(context->getProcAddress("glXQueryCurrentRendererIntegerMESA"))) {
        unsigned int mb = 0;
        if (query(kGlxRendererVideoMemoryMB, &mb) && mb > 0)
            return qint64(mb) * 1024 * 1024;
    }
    return 0;
}

RendererFacts readRenderer()
{
    RendererFacts f;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QOpenGLFunctions* gl = context ? context->functions() : nullptr;
    if (!gl)
        return f;
    const auto text = [gl](GLenum name) {
        const GLubyte* s = gl->glGetString(name);
        return s ? QString::fromLatin1(reinterpret_cast<const char*>(s)) : QString();
    };
    f.model = text(GL_RENDERER);
    f.vendor = text(GL_VENDOR);
    f.version = text(GL_VERSION);
    for (const QByteArray& e : context->extensions())
        f.extensions << QString::fromLatin1(e);
    f.extensions.sort();
    gl->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, f.viewport);
    gl->glGetIntegerv(kMaxSamples, &f.samples);
    gl->glGetIntegerv(kMaxTextureUnits, &f.textureUnits);
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &f.textureSize);
    gl->glGetIntegerv(kMax3DTextureSize, &f.texture3DSize);
    gl->glGetIntegerv(kMaxCubeMapTextureSize, &f.cubeMapSize);
    // A query the context does not know leaves its value and an error.
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    f.videoMemoryBytes = videoMemoryBytes(context, gl);
    return f;
}

// The user's full name (the first field of the account's comment) and
// login name.
std::pair<QString, QString> currentUser()
{
    QString full, login;
    if (const passwd* pw = getpwuid(getuid())) {
        if (pw->pw_gecos)
            full = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (pw->pw_name)
            login = QString::fromLocal8Bit(pw->pw_name);
    }
    return {full, login};
}

QString line(const char* format, const QString& value)
{
    return QString::fromLatin1(format).arg(value);
}

QString number(const char* format, qint64 value)
{
    return QString::fromLatin1(format).arg(value);
}
} // namespace

QString GVMain::GetOpenGLInfo(bool full)
{
    RendererFacts f;
    {
        const platform::gl::SharedContextScope scope;
        if (scope.isValid())
            f = readRenderer();
    }
    m_mVRAMbytes = int(std::min<qint64>(f.videoMemoryBytes, INT_MAX));
    if (f.samples > 0)
        gAntialiasMaxSamples = f.samples;
    if (f.textureUnits > 0)
        gMaxTextureUnits = f.textureUnits;
    if (!full)
        return QString();

    QString r = QStringLiteral("OS Info:");
    if (!m_mSystemVersion.isEmpty()) {
        r += QStringLiteral("\r\tQt version: ") + m_mSystemVersion;
        if (!m_mSystemBuild.isEmpty())
            r += QStringLiteral(" (Build ") + m_mSystemBuild + QLatin1Char(')');
    }
    if (m_mGVUtilObj) {
        const QString address = m_mGVUtilObj->GetLocalMacAddress();
        if (!address.isEmpty())
            r += QStringLiteral("\r\tMacAddress: ") + address;
    }
    const auto [fullName, login] = currentUser();
    r += QStringLiteral("\r\tCurrent User: ") + fullName + QStringLiteral(" (") + login + QStringLiteral(")\r\r");

    r += QStringLiteral("OpenGL Parameters ========================\r");
    r += QStringLiteral("Video Card:\r");
    r += line("\tModel:\t\t%1\r", f.model);
    r += line("\tVendor:\t\t%1\r", f.vendor);
    r += line("\tOpenGL Version:\t\t%1\r", f.version);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->geometry().size() * screen->devicePixelRatio();
        r += QStringLiteral("Display:\r");
        r += QStringLiteral("\tSize:\t\t%1 x %2\r").arg(size.width()).arg(size.height());
        r += number("\tDepth:\t\t%1 bits\r", screen->depth() > 0 ? screen->depth() : -1);
        const int refresh = qRound(screen->refreshRate());
        r += refresh > 0 ? number("\tRefresh:\t\t%1\r", refresh)
                         : QStringLiteral("\tRefresh:\t\tNot Reported (usually 60 FPS)\r");
        r += QStringLiteral("\tMax Size Output:\t\t%1 x %2 pixels\r").arg(f.viewport[0]).arg(f.viewport[1]);
        // Every renderer here can show the stage full screen.
        r += QStringLiteral("\tFull Screen Capable:\t\tYES\r");
        r += number("\tVRAM:\t\t%1 MB\r", f.videoMemoryBytes >> 20);
        r += number("\tVRAM useable for texturing:\t%1 MB\r", f.videoMemoryBytes >> 20);
        r += number("\tMax Samples Buffers:\t\t%1\r", f.samples > 0 ? 1 : 0);
        r += number("\tMax Samples (antialias):\t\t%1\r", f.samples);
        r += number("\tMax Texture Units:\t\t%1\r", f.textureUnits);
        r += number("\tMax Texture Size:\t\t%1\r", f.textureSize);
        r += number("\tMax 3D Texture Size:\t\t%1\r", f.texture3DSize);
        r += number("\tMax CubeMap Texture Size:\t%1\r", f.cubeMapSize);
    }
    r += QStringLiteral("Supported Extension:\t") + f.extensions.join(QStringLiteral("\r\t"));
    r += QStringLiteral("\r======================================\r");
    GVGLView* view = renderingView();
    r += PrintFormatInfo(view ? view->format() : QSurfaceFormat::defaultFormat());
    r += QStringLiteral("======================================\r");
    r += PrintContextInfo(view ? view->context() : nullptr);
    return r;
}

QString GVMain::PrintFormatInfo(const QSurfaceFormat& format)
{
    const auto attribute = [](const char* name, qint64 value) {
        return QStringLiteral("\t%1\t%2\n").arg(QLatin1String(name)).arg(value);
    };
    QString s = QStringLiteral("GL Pixel Format:\n");
    s += attribute("DoubleBuffer", format.swapBehavior() != QSurfaceFormat::SingleBuffer);
    s += attribute("TripleBuffer", format.swapBehavior() == QSurfaceFormat::TripleBuffer);
    s += attribute("ColorSize", std::max(0, format.redBufferSize()) + std::max(0, format.greenBufferSize())
                                    + std::max(0, format.blueBufferSize()));
    s += attribute("AlphaSize", format.alphaBufferSize());
    s += attribute("DepthSize", format.depthBufferSize());
    s += attribute("StencilSize", format.stencilBufferSize());
    s += attribute("Samples", format.samples());
    s += attribute("Stereo", format.stereo());
    s += attribute("SwapInterval", format.swapInterval());
    s += attribute("MajorVersion", format.majorVersion());
    s += attribute("MinorVersion", format.minorVersion());
    s += attribute("Profile", int(format.profile()));
    s += attribute("DeprecatedFunctions", format.testOption(QSurfaceFormat::DeprecatedFunctions));
    s += attribute("Debug", format.testOption(QSurfaceFormat::DebugContext));
    return s;
}

QString GVMain::PrintContextInfo(QOpenGLContext* context)
{
    QString s = QStringLiteral("GL Context Parameters:\n");
    if (!context)
        return s;
    const QSurface* surface = context->surface();
    const QSize size = surface ? surface->size() : QSize();
    s += QStringLiteral("\tSwapRectangle\t(0, 0) (%1 x %2)\n").arg(size.width()).arg(size.height());
    const auto parameter = [](const char* name, qint64 value) {
        return QStringLiteral("\t%1\t%2\n").arg(QLatin1String(name)).arg(value);
    };
    s += parameter("SwapInterval", context->format().swapInterval());
    s += parameter("Shared", context->shareContext() != nullptr);
    s += parameter("OpenGLES", context->isOpenGLES());
    s += parameter("Valid", context->isValid());
    return s;
}

QDialog* GVMain::openGLParametersWindow()
{
    if (mOwned->openGLParametersWindow)
        return mOwned->openGLParametersWindow.get();
    auto window = std::make_unique<QDialog>();
    window->setObjectName(QStringLiteral("openGLParametersWindow"));
    window->setWindowTitle(platform::localized("OpenGL Parameters"));
    auto* layout = new QVBoxLayout(window.get());
    auto* text = new QTextEdit(window.get());
    text->setObjectName(QStringLiteral("openGLParametersTextView"));
    text->setReadOnly(true);
    text->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(text);
    window->resize(560, 520);
    mOwned->openGLParametersTextView = text;
    mOwned->openGLParametersWindow = std::move(window);
    return mOwned->openGLParametersWindow.get();
}

QTextEdit* GVMain::openGLParametersTextView()
{
    openGLParametersWindow();
    return mOwned->openGLParametersTextView;
}

void GVMain::GetOpenGLParameters(QObject*)
{
    QString report = GetOpenGLInfo(true);
    // The report's lines end with a carriage return; the text view breaks
    // lines at line feeds.
    openGLParametersTextView()->setPlainText(report.replace(QLatin1Char('\r'), QLatin1Char('\n')));
    QDialog* window = openGLParametersWindow();
    window->show();
    window->raise();
    window->activateWindow();
}
