// A tall scroll bar painted in bands of scan lines, so that none of its
// fills reaches Qt's raster thread pool. The raster engine splits any
// blended fill of 96 scan lines or more over that pool and waits for it;
// the score's vertical bar (a gradient groove, translucent edges) did that
// several times on every page down, a wait that grows with the machine's
// load. The bar is drawn once per band, on a copy of the pixels under the
// band, by the same style with the same options, and put back: its pixels,
// hover and pressed looks are those of the plain bar.
#pragma once

#include <QProxyStyle>

class QScrollBar;

class GVBandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Scan lines of a band: fewer than the 96 the raster engine hands to
    // its thread pool.
    static constexpr int kBandLines = 64;

    // Takes base, as QProxyStyle does.
    explicit GVBandedScrollBarStyle(QStyle* base);

    // Gives bar a banded copy of the application's style, owned by the
    // bar. A style the program made itself cannot be copied by name: the
    // bar then keeps it and paints in one pass. Answers whether it did.
    static bool install(QScrollBar* bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
