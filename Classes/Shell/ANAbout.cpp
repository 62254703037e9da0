/*
 * Builds the About window in code, paints its picture and runs it modally. The constructor creates
 * the window with its labels, and the destructor deletes it. OpenAboutWindow ties this together
 * with a box that lives only for the call. The window is held by a guarded pointer because it may
 * also be destroyed from elsewhere, for instance with its parent.
 */
#include "Classes/Shell/ANAbout.h"

#include "Classes/Shell/ANWindowAbout.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/UiServices.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

#ifndef ANIMORA_VERSION_STRING
// Used only when the build does not define the version itself.
#define ANIMORA_VERSION_STRING "0.0.0"
#endif

namespace {
constexpr int kArtWidth = 480;
constexpr int kArtHeight = 210;
} // namespace

ANAbout::ANAbout(QWidget* parent)
{
    BuildWindow(parent);
    // Has to follow BuildWindow, which creates the badge label emptied here.
    awakeFromNib();
}

ANAbout::~ANAbout()
{
    // Deleting the window takes its layout and labels with it. If it is already gone, the pointer
    // reads null and the delete does nothing.
    delete m_aboutWindow.data();
}

QString ANAbout::InterfaceName() const
{
    return platform::isPlayer() ? QStringLiteral("AboutForPlayer") : QStringLiteral("AboutForEditor");
}

QString ANAbout::ProgramName() const
{
    return platform::isPlayer() ? QStringLiteral("Animora Player") : QStringLiteral("Animora");
}

QString ANAbout::VersionString() const
{
    return platform::localized("Version %1").arg(QStringLiteral(ANIMORA_VERSION_STRING));
}

void ANAbout::BuildWindow(QWidget* parent)
{
    auto* window = new ANWindowAbout(this, parent);
    window->setObjectName(InterfaceName());
    window->setWindowTitle(platform::localized("About %1").arg(ProgramName()));
    m_aboutWindow = window;

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(4);

    auto* art = new QLabel(window);
    art->setObjectName(QStringLiteral("aboutArtField"));
    art->setPixmap(AboutArtwork(QSize(kArtWidth, kArtHeight), ProgramName()));
    art->setFixedSize(kArtWidth, kArtHeight);
    layout->addWidget(art);

    // The badge sits on the picture's top-right corner.
    auto* beta = new QLabel(art);
    beta->setObjectName(QStringLiteral("aboutBetaImageField"));
    // The badge starts at x = 480 - 92 = 388 and is 80 wide, which leaves 12 pixels to the right
    // edge of the picture.
    beta->setGeometry(kArtWidth - 92, 10, 80, 28);
    m_aboutBetaImageField = beta;

    // Lines appear from top to bottom in the order of the calls, since each label is appended to
    // the layout.
    auto addLine = [&](const QString& name, const QString& text, int pixelSize, bool bold, const QColor& color) {
        auto* label = new QLabel(text, window);
        label->setObjectName(name);
        QFont f = label->font();
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    };
    layout->addSpacing(6);
    addLine(QStringLiteral("aboutNameField"), ProgramName(), 22, true, QColor(30, 30, 36));
    addLine(QStringLiteral("aboutVersionField"), VersionString(), 13, false, QColor(60, 60, 68));
    addLine(QStringLiteral("aboutDescriptionField"), platform::localized("3D animations and presentations"), 12,
            false, QColor(60, 60, 68));
    addLine(QStringLiteral("aboutToolkitField"), platform::localized("Built with Qt %1").arg(QString::fromLatin1(qVersion())),
            11, false, QColor(110, 110, 118));
    layout->addSpacing(6);
    addLine(QStringLiteral("aboutHintField"), platform::localized("Click or press any key to close."), 11, false,
            QColor(140, 140, 148));

    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(246, 246, 248));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    // The size hint is taken after all the lines are in, so a long translated text can widen the
    // window, while the picture's width is the minimum.
    window->setFixedSize(window->sizeHint().expandedTo(QSize(kArtWidth, 0)));
}

void ANAbout::awakeFromNib()
{
    if (m_aboutBetaImageField)
        m_aboutBetaImageField->clear();
}

int ANAbout::RunAboutWindow()
{
    if (!m_aboutWindow)
        return 0;
    const int result = platform::UiServices::instance().runModal(m_aboutWindow);
    // The window may have been destroyed while the modal loop ran, so the pointer is tested again.
    if (m_aboutWindow)
        m_aboutWindow->close();
    return result;
}

int ANAbout::OpenAboutWindow(QWidget* parent)
{
    // The box is a local, so its window is deleted on return, after the result has been taken.
    ANAbout about(parent);
    return about.RunAboutWindow();
}

QPixmap ANAbout::AboutArtwork(const QSize& size, const QString& programName)
{
    // A new pixmap has undefined content; the sky gradient covers all of it before anything else
    // is drawn.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = size.width();
    const double h = size.height();

    // Night sky over a stage floor.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(18, 22, 48));
    sky.setColorAt(0.62, QColor(52, 40, 96));
    sky.setColorAt(1.0, QColor(14, 14, 24));
    p.fillRect(pm.rect(), sky);

    // A floor grid in perspective, vanishing at the horizon.
    const double horizon = h * 0.62;
    p.setPen(QPen(QColor(120, 130, 220, 90), 1.0));
    // The 25 lines are 8 pixels apart at the horizon and 70 at the bottom edge, which makes them
    // fan out towards the viewer.
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(w / 2 + i * 8, horizon), QPointF(w / 2 + i * 70, h));
    for (int j = 1; j <= 6; ++j) {
        // The power crowds the lines near the horizon. For a height of 210 the horizon is at
        // 130.2, and the third of six lines lies at about 153, well above the halfway height of
        // 170.
        const double y = horizon + (h - horizon) * std::pow(j / 6.0, 1.8);
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }

    // A lit sphere.
    const QPointF sc(w * 0.2, h * 0.5);
    const double sr = h * 0.2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(sc.x() + 6, horizon + 26), sr * 0.95, sr * 0.22);
    // The gradient's centre is moved up and left for the highlight. The far edge of the sphere is
    // about 1.53 radii from it, so the darkest colour is reached just inside the lower right rim.
    QRadialGradient sphere(sc - QPointF(sr * 0.35, sr * 0.4), sr * 1.4);
    sphere.setColorAt(0.0, QColor(255, 226, 170));
    sphere.setColorAt(0.35, QColor(255, 140, 30));
    sphere.setColorAt(1.0, QColor(90, 30, 0));
    p.setBrush(sphere);
    p.drawEllipse(sc, sr, sr);

    // A cube in three shades.
    const QPointF cc(w * 0.8, h * 0.5);
    const double s = h * 0.17;
    // The three faces share these corners, with m as the near one, so changing a point moves every
    // face that uses it and no gaps open.
    const QPointF top(cc.x(), cc.y() - s * 1.1), l(cc.x() - s, cc.y() - s * 0.55), r(cc.x() + s, cc.y() - s * 0.55);
    const QPointF m = cc, lb(l.x(), l.y() + s * 1.25), rb(r.x(), r.y() + s * 1.25), mb(m.x(), m.y() + s * 1.25);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(cc.x() + 8, mb.y() + 6), s * 1.2, s * 0.2);
    p.setBrush(QColor(120, 200, 255));
    p.drawPolygon(QPolygonF({top, r, m, l}));
    p.setBrush(QColor(60, 130, 210));
    p.drawPolygon(QPolygonF({l, m, mb, lb}));
    p.setBrush(QColor(30, 80, 160));
    p.drawPolygon(QPolygonF({m, r, rb, mb}));

    // A motion path sweeping across, with its keyframes.
    QPainterPath path(QPointF(w * 0.06, h * 0.86));
    path.cubicTo(QPointF(w * 0.3, h * 0.2), QPointF(w * 0.65, h * 1.05), QPointF(w * 0.95, h * 0.18));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1.5, Qt::DashLine));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 80));
    // The values are fractions of the path's length, not curve parameters, so the dots are spaced
    // almost evenly along it.
    for (double t : {0.0, 0.33, 0.66, 1.0})
        p.drawEllipse(path.pointAtPercent(t), 3.5, 3.5);

    // The name.
    QFont f;
    f.setPixelSize(int(h * 0.2));
    f.setBold(true);
    f.setLetterSpacing(QFont::PercentageSpacing, 108);
    QPainterPath word;
    word.addText(0, 0, f, programName);
    const QRectF wb = word.boundingRect();
    // The text is laid out at the origin first because its bounds are known only afterwards; then
    // its centre is moved to the middle of the width, at 0.32 of the height.
    word.translate(QPointF(w / 2, h * 0.32) - wb.center());
    p.setBrush(QColor(0, 0, 0, 120));
    // The shadow is drawn before the letters so that they cover all but its offset edge.
    p.drawPath(word.translated(2, 3));
    // Taken from the bounds after the move, because the gradient is in picture coordinates and
    // must span the letters where they finally stand.
    QLinearGradient letters(0, word.boundingRect().top(), 0, word.boundingRect().bottom());
    letters.setColorAt(0, Qt::white);
    letters.setColorAt(1, QColor(200, 205, 255));
    p.setBrush(letters);
    p.drawPath(word);
    return pm;
}
